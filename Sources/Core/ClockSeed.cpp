/*
 * Folds the clock into less than 10^9 microseconds, so it fits 32 bits before the stack address is
 * mixed in.
 */
#include "ClockSeed.h"

#include <sys/time.h>

namespace lumo {

int32_t seedFromClock()
{
    struct timeval now;
    gettimeofday(&now, nullptr);
    int local = 0;
    const auto address = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(&local));
    const auto clock = static_cast<uint32_t>((now.tv_sec % 1000) * 1000000 + now.tv_usec);
    return static_cast<int32_t>(clock ^ address);
}

} // namespace lumo
