#pragma once
// A thread's wake-up event. A signal given before the wait is kept, so the waiter never misses
// a wake-up that came while it was busy; several signals before one wait wake it once.
#include "WakeEvent.h"

#include <cstdint>

namespace lumo {

class COSEvent {
public:
    COSEvent() = default;
    COSEvent(const COSEvent&) = delete;
    COSEvent& operator=(const COSEvent&) = delete;

    void set(uint32_t flags = 1) { event.set(flags); }
    // Blocks until signalled; returns the flags taken.
    uint32_t wait() { return event.wait(); }
    // Drops a pending signal without waiting.
    void clear() { event.take(); }

private:
    WakeEvent event;
};

} // namespace lumo
