#pragma once
// The time source of a main loop, in nanoseconds. The default is the monotonic clock;
// tests hand the loop a manual clock and move time themselves.
#include <cstdint>

namespace lumo {

class LoopClock {
public:
    virtual ~LoopClock() = default;
    virtual uint64_t nowNs() const = 0;
};

} // namespace lumo
