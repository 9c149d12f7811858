/*
 * Holds the clock to CLOCK_MONOTONIC in plain nanoseconds and checks the conversion of tick
 * differences to seconds. Direct system readings taken around the call serve as the reference, so
 * no tolerance is needed.
 */
#include "MonotonicClock.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <ctime>
#include <limits>

using namespace lumo;

namespace {

uint64_t rawMonotonicNs()
{
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<uint64_t>(ts.tv_sec) * 1000000000u + static_cast<uint64_t>(ts.tv_nsec);
}

} // namespace

TEST(MonotonicClock, ReadsTheMonotonicClockInNanoseconds)
{
    for (int i = 0; i < 1000; ++i) {
        const uint64_t before = rawMonotonicNs();
        const uint64_t ticks = MonotonicClock::now();
        const uint64_t after = rawMonotonicNs();
        // Equality is allowed on both sides, since neighbouring readings may fall on the same
        // nanosecond.
        ASSERT_LE(before, ticks);
        ASSERT_LE(ticks, after);
    }
}

TEST(MonotonicClock, RatioTurnsTicksIntoNanoseconds)
{
    const MonotonicClock::TickRatio r = MonotonicClock::ratio();
    // One to one: a tick is already a nanosecond.
    EXPECT_EQ(r.numer, 1.0);
    EXPECT_EQ(r.denom, 1.0);
}

TEST(MonotonicClock, SecondsBetweenTakesTheUnsignedDifference)
{
    struct Case {
        uint64_t from;
        uint64_t to;
        double seconds;
    };
    const uint64_t max = std::numeric_limits<uint64_t>::max();
    // In the last case 999999999 - (2^64 - 1) wraps to 1000000000 ticks, which is 1.0 second. A
    // signed or floating-point subtraction would give a huge negative time.
    const Case cases[] = {
        {0, 1000000000u, 1.0},
        {5, 5, 0.0},
        {1000, 1000 + 250000000u, 0.25},
        {max, 999999999u, 1.0}, // the count wrapped between the two readings
    };
    for (const Case& c : cases)
        EXPECT_DOUBLE_EQ(MonotonicClock::secondsBetween(c.from, c.to), c.seconds) << c.from << " -> " << c.to;
}

TEST(MonotonicClock, SecondsSinceAFreshReadingIsSmallAndNotNegative)
{
    const uint64_t start = MonotonicClock::now();
    const double elapsed = MonotonicClock::secondsSince(start);
    EXPECT_GE(elapsed, 0.0);
    EXPECT_LT(elapsed, 3600.0); // a wrapped difference would be centuries
}
