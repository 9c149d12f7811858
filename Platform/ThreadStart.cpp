/*
 * Sends thread starts through one swappable atomic pointer, null meaning pthread_create.
 */
#include "ThreadStart.h"

#include <atomic>

namespace lumo {

namespace {

std::atomic<ThreadStartRoutine> Routine{nullptr};

} // namespace

int startThread(pthread_t* thread, const pthread_attr_t* attrs, void* (*body)(void*), void* argument)
{
    // Read once, so the null test and the call use the same routine even during a swap.
    const ThreadStartRoutine routine = Routine.load(std::memory_order_acquire);
    return routine != nullptr ? routine(thread, attrs, body, argument) : pthread_create(thread, attrs, body, argument);
}

ThreadStartRoutine replaceThreadStart(ThreadStartRoutine routine)
{
    return Routine.exchange(routine, std::memory_order_acq_rel);
}

} // namespace lumo
