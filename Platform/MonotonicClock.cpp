#include "MonotonicClock.h"

#include "Fatal.h"

#include <ctime>

namespace lumo {

uint64_t MonotonicClock::now()
{
    timespec ts;
    // Fails only for an unknown clock id, which CLOCK_MONOTONIC is not on Linux.
    if (clock_gettime(CLOCK_MONOTONIC, &ts) != 0)
        fatalError("CLOCK_MONOTONIC is not available");
    return static_cast<uint64_t>(ts.tv_sec) * 1000000000u + static_cast<uint64_t>(ts.tv_nsec);
}

} // namespace lumo
