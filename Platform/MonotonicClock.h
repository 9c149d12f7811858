#pragma once
// The system's monotonic clock as a raw tick count, with the ratio that turns ticks into
// nanoseconds. Ticks are CLOCK_MONOTONIC nanoseconds, so the ratio is 1/1; callers still go
// through it so that elapsed time is computed the same way whatever the tick source.
#include <cstdint>

namespace lumo {

class MonotonicClock {
public:
    struct TickRatio {
        double numer; // nanoseconds = ticks * numer / denom
        double denom;
    };

    // Ticks now. Never goes backwards; unaffected by changes of the wall clock.
    static uint64_t now();

    static TickRatio ratio() { return TickRatio{1.0, 1.0}; }

    // Seconds from `from` to `to`, the difference taken as an unsigned 64-bit count.
    static double secondsBetween(uint64_t from, uint64_t to)
    {
        const TickRatio r = ratio();
        return static_cast<double>(to - from) * r.numer / r.denom * 1e-9;
    }

    static double secondsSince(uint64_t from) { return secondsBetween(from, now()); }
};

} // namespace lumo
