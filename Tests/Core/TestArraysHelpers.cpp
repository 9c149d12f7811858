/*
 * Checks the strided copy and fill helpers and the scalar helpers for comparing, clamping, bit
 * counting and saturating rounding. Each test walks a table of inputs and expected results and
 * names the failing row through a trace or a streamed value. The array tests fill the target with
 * a marker first, so a stray write shows up when the whole vector is compared. The tests share no
 * state.
 */
#include "ArrayHelpers.h"
#include "NumericHelpers.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <iomanip>
#include <limits>
#include <vector>

using namespace lumo;

TEST(ArrayHelpersTest, CopyArrayFollowsBothSteps)
{
    const double src[] = {0, 1, 2, 3, 4, 5, 6, 7};
    struct Case {
        int count, srcStep, dstStep, srcStart;
        std::vector<double> expected;
    };
    const Case cases[] = {
        {4, 2, 1, 0, {0, 2, 4, 6, -1, -1, -1, -1}},  // gathers every second value
        {3, 1, 2, 0, {0, -1, 1, -1, 2, -1, -1, -1}}, // scatters
        {3, 0, 1, 5, {5, 5, 5, -1, -1, -1, -1, -1}}, // a step of 0 repeats one value
        {4, -1, 1, 7, {7, 6, 5, 4, -1, -1, -1, -1}}, // backwards
        {0, 1, 1, 0, {-1, -1, -1, -1, -1, -1, -1, -1}},
        {-3, 1, 1, 0, {-1, -1, -1, -1, -1, -1, -1, -1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.count);
        // No element of src is -1, so the value marks what copyArray must leave alone. With count
        // 3 and dstStep 2, only elements 0, 2 and 4 are written.
        std::vector<double> dst(8, -1);
        // srcStart shifts the pointer so that a negative step stays inside src: starting at 7 with
        // step -1 reads 7, 6, 5, 4.
        copyArray(src + c.srcStart, dst.data(), c.count, c.srcStep, c.dstStep);
        EXPECT_EQ(dst, c.expected);
    }
    const double fractions[] = {1.75, -2.5};
    int converted[2] = {};
    copyArray(fractions, converted, 2, 1, 1);
    // Conversion to the target's element type cuts the fraction off toward zero: 1.75 gives 1 and
    // -2.5 gives -2.
    EXPECT_EQ(converted[0], 1);
    EXPECT_EQ(converted[1], -2);
}

TEST(ArrayHelpersTest, FillArrayWritesCountElementsAtTheStep)
{
    struct Case {
        int count, step;
        std::vector<double> expected;
    };
    // A step of 0 sends all five writes to element 0, and a zero or negative count writes nothing.
    const Case cases[] = {
        {3, 1, {9, 9, 9, 0, 0, 0}},
        {3, 2, {9, 0, 9, 0, 9, 0}},
        {5, 0, {9, 0, 0, 0, 0, 0}},
        {0, 1, {0, 0, 0, 0, 0, 0}},
        {-1, 1, {0, 0, 0, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.count);
        std::vector<double> dst(6, 0);
        fillArray(dst.data(), c.count, 9.0, c.step);
        EXPECT_EQ(dst, c.expected);
    }
}

TEST(NumericHelpersTest, IsEqualComparesTheDistanceWithEpsilon)
{
    const double inf = std::numeric_limits<double>::infinity();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case {
        double a, b, eps;
        bool equal;
    };
    // A distance equal to eps still counts as equal, as 2.0 and 1.0 with eps 1.0 show. Infinities
    // of the same sign are unequal because their difference is NaN, and a comparison with NaN is
    // false even when eps is infinite.
    const Case cases[] = {
        {1.0, 1.1, 0.1, false}, // 1.1 - 1.0 rounds to 0.10000000000000009
        {1.0, 1.05, 0.1, true},  {2.0, 1.0, 1.0, true}, {1.0, 2.0, 0.5, false}, {3.25, 3.25, 0.0, true},
        {-7.5, -7.5, 0.0, true}, {inf, inf, 0.0, false}, {-inf, -inf, 1.0, false}, {nan, nan, 1.0, false},
        {nan, 1.0, inf, false},  {1.0, nan, inf, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.a << " " << c.b << " " << c.eps);
        EXPECT_EQ(isEqual(c.a, c.b, c.eps), c.equal);
    }
}

TEST(NumericHelpersTest, ClampAndClamprLimitTheValue)
{
    struct Case {
        double v, lo, hi, expected;
    };
    const Case cases[] = {
        {-0.5, 0, 1, 0}, {1.5, 0, 1, 1}, {0.25, 0, 1, 0.25}, {0, 0, 1, 0}, {1, 0, 1, 1},
        // lo above hi: below lo gives lo, anything else above hi gives hi
        {0.5, 2, 1, 2}, {1.5, 2, 1, 2}, {2, 2, 1, 1}, {3, 2, 1, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.v);
        double v = c.v;
        clamp(v, c.lo, c.hi);
        EXPECT_EQ(v, c.expected);
        const double original = c.v;
        EXPECT_EQ(clampr(original, c.lo, c.hi), c.expected);
        EXPECT_EQ(original, c.v);
    }
    double nan = std::numeric_limits<double>::quiet_NaN();
    // NaN is neither below 0 nor above 1, so both the in-place and the returning form must let it
    // through.
    clamp(nan, 0.0, 1.0);
    EXPECT_TRUE(std::isnan(nan));
    EXPECT_TRUE(std::isnan(clampr(std::numeric_limits<double>::quiet_NaN(), 0.0, 1.0)));
    int i = 12;
    clamp(i, 0, 10);
    EXPECT_EQ(i, 10);
}

TEST(NumericHelpersTest, BitOccupancyCountsSignificantBits)
{
    struct Case {
        int v, bits;
    };
    const Case cases[] = {{0, 1}, {1, 1}, {2, 2}, {3, 2}, {4, 3}, {255, 8}, {256, 9}, {65535, 16}, {65536, 17},
                          {(1 << 24) - 1, 24}, {1 << 24, 25}, {0x7fffffff, 31}};
    for (const Case& c : cases)
        EXPECT_EQ(getBitOccupancy(c.v), c.bits) << c.v;
    // Compares with a plain shift loop for every seventh value below 2^20. It starts at 1 because
    // 0 is reported as 1 bit, whereas the loop would count none.
    for (int v = 1; v < (1 << 20); v += 7) {
        int bits = 0;
        for (int x = v; x != 0; x >>= 1)
            ++bits;
        ASSERT_EQ(getBitOccupancy(v), bits) << v;
    }
    EXPECT_EQ(OccupancyTable[0], 1);
    EXPECT_EQ(OccupancyTable[128], 8);
    EXPECT_EQ(OccupancyTable[127], 7);
}

TEST(NumericHelpersTest, SaturatedRoundingGoesHalfAwayFromZeroAndStaysInTheIntRange)
{
    const double inf = std::numeric_limits<double>::infinity();
    struct Case {
        double v;
        int expected;
    };
    // 0.49999999999999994 must give 0; adding 0.5 and flooring would yield 1, as the sum rounds up
    // to 1.0. 2147483646.5 reaches INT_MAX by ordinary rounding, larger values by saturation.
    const Case cases[] = {
        {0.5, 1}, {-0.5, -1}, {2.5, 3}, {-2.5, -3}, {0.49999999999999994, 0}, {-0.0, 0}, {1e-300, 0},
        {std::numeric_limits<double>::quiet_NaN(), 0}, {inf, INT_MAX}, {-inf, INT_MIN},
        {2147483646.5, INT_MAX}, {2147483647.0, INT_MAX}, {2147483647.5, INT_MAX}, {2147483648.0, INT_MAX},
        {1e300, INT_MAX}, {-2147483647.5, INT_MIN}, {-2147483648.0, INT_MIN}, {-2147483648.5, INT_MIN},
        {-2147483649.0, INT_MIN}, {-1e300, INT_MIN}, {2147483646.4, 2147483646}, {-2147483647.4, -2147483647},
    };
    for (const Case& c : cases)
        EXPECT_EQ(roundToIntSaturated(c.v), c.expected) << std::setprecision(17) << c.v;
}

TEST(NumericHelpersTest, SaturatedLongLongRoundingGoesHalfAwayFromZeroAndStaysInRange)
{
    const double inf = std::numeric_limits<double>::infinity();
    struct Case {
        double v;
        long long expected;
    };
    // 2^63 is one more than LLONG_MAX, so it has to saturate. 2^62 + 2^10 is the next double after
    // 2^62 and must come back exactly.
    const Case cases[] = {
        {0.5, 1}, {-0.5, -1}, {2.5, 3}, {-2.5, -3}, {661500.0, 661500}, {2366.4999999999995, 2366},
        {6.4e10, 64000000000LL}, {std::numeric_limits<double>::quiet_NaN(), 0}, {inf, LLONG_MAX}, {-inf, LLONG_MIN},
        {0x1p63, LLONG_MAX}, {-0x1p63, LLONG_MIN}, {1e300, LLONG_MAX}, {-1e300, LLONG_MIN},
        {0x1p62 + 0x1p10, 4611686018427388928LL},
    };
    for (const Case& c : cases)
        EXPECT_EQ(roundToLongLongSaturated(c.v), c.expected) << std::setprecision(17) << c.v;
}
