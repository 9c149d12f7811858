/*
 * Holds a set of flag bits that set() adds to and a waiter takes whole. Each taking method reads
 * and clears the flags within one locked section, so no bit is lost between the two steps, while a
 * bit set twice before being taken arrives once.
 */
#include "WakeEvent.h"

#include "Fatal.h"

#include <cerrno>
#include <ctime>

namespace lumo {

WakeEvent::WakeEvent()
{
    if (pthread_mutex_init(&mutex_, nullptr) != 0)
        fatalError("cannot create the mutex of a wake-up event");
    // Time-outs run on the monotonic clock, so a change of the wall clock cannot stretch them.
    pthread_condattr_t attrs;
    if (pthread_condattr_init(&attrs) != 0 || pthread_condattr_setclock(&attrs, CLOCK_MONOTONIC) != 0
        || pthread_cond_init(&cond_, &attrs) != 0)
        fatalError("cannot create the condition of a wake-up event");
    pthread_condattr_destroy(&attrs);
}

WakeEvent::~WakeEvent()
{
    pthread_cond_destroy(&cond_);
    pthread_mutex_destroy(&mutex_);
}

void WakeEvent::set(uint32_t flags)
{
    // Zero adds no bit, so a waiter woken for it would only sleep again.
    if (flags == 0)
        return;
    pthread_mutex_lock(&mutex_);
    flags_ |= flags;
    pthread_mutex_unlock(&mutex_);
    pthread_cond_signal(&cond_);
}

uint32_t WakeEvent::wait()
{
    pthread_mutex_lock(&mutex_);
    // The loop guards against spurious wake-ups; flags set before the call return without
    // sleeping.
    while (flags_ == 0)
        pthread_cond_wait(&cond_, &mutex_);
    const uint32_t taken = flags_;
    flags_ = 0;
    pthread_mutex_unlock(&mutex_);
    return taken;
}

uint32_t WakeEvent::waitFor(uint64_t timeoutNs)
{
    timespec deadline;
    clock_gettime(CLOCK_MONOTONIC, &deadline);
    // Split before adding so that a huge time-out cannot overflow the seconds.
    const uint64_t maxSeconds = 1ull << 40;
    uint64_t seconds = timeoutNs / 1000000000u;
    if (seconds > maxSeconds)
        seconds = maxSeconds;
    deadline.tv_sec += static_cast<time_t>(seconds);
    // Both parts are below one second, so a single carry is enough: 0.7 s plus 0.6 s gives 0.3 s
    // and one more second.
    deadline.tv_nsec += static_cast<long>(timeoutNs % 1000000000u);
    if (deadline.tv_nsec >= 1000000000L) {
        deadline.tv_nsec -= 1000000000L;
        ++deadline.tv_sec;
    }

    pthread_mutex_lock(&mutex_);
    while (flags_ == 0) {
        // The deadline is absolute, so waiting again after a spurious wake-up does not lengthen
        // the time-out. After ETIMEDOUT the flags are still read, and 0 means none came.
        if (pthread_cond_timedwait(&cond_, &mutex_, &deadline) == ETIMEDOUT)
            break;
    }
    const uint32_t taken = flags_;
    flags_ = 0;
    pthread_mutex_unlock(&mutex_);
    return taken;
}

uint32_t WakeEvent::take()
{
    pthread_mutex_lock(&mutex_);
    const uint32_t taken = flags_;
    flags_ = 0;
    pthread_mutex_unlock(&mutex_);
    return taken;
}

} // namespace lumo
