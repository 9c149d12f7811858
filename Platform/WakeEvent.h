#pragma once
// A thread wake-up event: a word of flags that setters OR in and a waiter takes out.
// A set that comes before the wait is kept, so a waiter never misses a wake-up given
// while it was busy. Each wait takes every flag pending at that moment and clears them.
#include <cstdint>
#include <pthread.h>

namespace lumo {

class WakeEvent {
public:
    WakeEvent();
    ~WakeEvent();
    WakeEvent(const WakeEvent&) = delete;
    WakeEvent& operator=(const WakeEvent&) = delete;

    // ORs the flags in and wakes one waiter. Setting no flag does nothing.
    void set(uint32_t flags = 1);

    // Blocks until a flag is set; returns the flags taken (never 0).
    uint32_t wait();

    // Like wait(), but gives up after the time-out: returns 0 then, with nothing taken.
    // A time-out of 0 only takes what is already pending.
    uint32_t waitFor(uint64_t timeoutNs);

    // Takes the pending flags without waiting (0 when none).
    uint32_t take();

private:
    pthread_mutex_t mutex_;
    pthread_cond_t cond_;
    uint32_t flags_ = 0;
};

} // namespace lumo
