// The lamp meter's arithmetic: lamps along the axis in the four layouts (lamp meter with and
// without a cut last lamp, flat, zero-based), rows across it, the lamp cell's shading, the zone
// mix, the lamps between two values, the areas of a row in normal and density mode, and the
// density's decay and gain.
#include "CLevelMeterGeometry.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace lumo::levelmeter {
namespace {

TEST(LevelMeterGeometry, LampsAlongTheAxis)
{
    struct Case {
        const char* name;
        double length;
        int lampSize;
        bool isFlat, isZeroBase;
        int lampCount, lampOffset, partial;
        double rulerStart, rulerEnd;
    };
    const Case cases[] = {
        {"lamps fill the height", 100, 4, false, false, 25, 0, 0, 0, 99},
        {"a cut lamp above a third", 102, 4, false, false, 26, 0, 2, 2, 101},
        {"a cut lamp of one pixel", 103, 4, false, false, 26, 0, 0, 0, 102},
        {"lamp size 6", 99, 6, false, false, 17, 0, 3, 3, 98},
        {"flat zero-based, even end", 101, 1, true, true, 101, 0, 0, 0, 100},
        {"flat zero-based, odd end", 100, 1, true, true, 99, 0, 0, 1, 99},
        {"flat", 100, 1, true, false, 100, 0, 0, 0, 99},
        // Zero lamp at pixels 49..52 (centre 50 less floor(3.5/2)); 12 lamps each way after the
        // margins of 5 and 3 pixels both exceed 2/3 of a lamp.
        {"zero-based lamps", 100, 4, false, true, 25, 1, 0, 0, 98},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LampAxisInput in;
        in.length = c.length;
        in.lampSize = c.lampSize;
        in.isFlat = c.isFlat;
        in.isZeroBase = c.isZeroBase;
        const LampAxis out = layoutLamps(in);
        EXPECT_EQ(out.lampCount, c.lampCount);
        EXPECT_EQ(out.lampOffset, c.lampOffset);
        EXPECT_EQ(out.partialLampSize, c.partial);
        EXPECT_DOUBLE_EQ(out.rulerStart, c.rulerStart);
        EXPECT_DOUBLE_EQ(out.rulerEnd, c.rulerEnd);
    }
    // A flipped meter takes the range from its start edge; a flipped horizontal one reversed.
    LampAxisInput in;
    in.length = 102;
    in.lampSize = 4;
    in.isFlipped = true;
    LampAxis out = layoutLamps(in);
    EXPECT_DOUBLE_EQ(out.rulerStart, 0.0);
    EXPECT_DOUBLE_EQ(out.rulerEnd, 99.0);
    in.isVertical = false;
    out = layoutLamps(in);
    EXPECT_DOUBLE_EQ(out.rulerStart, 99.0);
    EXPECT_DOUBLE_EQ(out.rulerEnd, 0.0);
}

TEST(LevelMeterGeometry, RowsFillTheWidth)
{
    struct Case {
        double across;
        int rows;
        int width;
        std::vector<int> starts; // every row's start, then the end of the last
    };
    const Case cases[] = {
        {10, 3, 3, {0, 3, 7, 10}}, {10, 0, 10, {}},      {10, 1, 10, {0, 10}},
        {12, 2, 6, {0, 6, 12}},    {9.6, 1, 10, {0, 10}}, {8, 3, 2, {0, 3, 5, 8}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.across) + " / " + std::to_string(c.rows));
        CArray<int, 32> extra;
        const int w = layoutRows(c.across, c.rows, false, extra);
        EXPECT_EQ(w, c.width);
        ASSERT_EQ(extra.getCount(), c.rows);
        std::vector<int> starts;
        int at = 0;
        for (int i = 0; i < c.rows; ++i) {
            starts.push_back(at);
            at += w + extra[i];
        }
        if (c.rows > 0)
            starts.push_back(at);
        EXPECT_EQ(starts, c.starts);
    }
}

TEST(LevelMeterGeometry, LampCellShading)
{
    struct Case {
        int size;
        std::vector<int> shades;
    };
    // m = 2^31 / n; a line is 255 - (o >> 25); beyond the n-th line the shade rises again.
    const Case cases[] = {{4, {255, 224, 192}}, {2, {255}}, {6, {255, 240, 224, 208, 192}}, {3, {255, 192}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.size);
        CArray<int, 32> shades;
        lampLineShades(c.size, c.size - 1, shades);
        std::vector<int> got(shades.begin(), shades.end());
        EXPECT_EQ(got, c.shades);
    }
}

TEST(LevelMeterGeometry, ZoneMix)
{
    // "zone-yellow" -12 and "zone-red" 0 on -60..6.
    const double yellow = 48.0 / 66.0, red = 60.0 / 66.0;
    struct Case {
        double t;
        double e;
    };
    const Case cases[] = {{0.0, 0.0},
                          {yellow / 2, 0.125},
                          {yellow, 0.5},
                          {(yellow + red) / 2, 0.625},
                          {red, 1.0},
                          {1.0, 1.0}};
    for (const Case& c : cases)
        EXPECT_NEAR(zoneMix(c.t, red, yellow, false), c.e, 1e-12) << c.t;
    // The gate meter's limits (red below yellow): red at the bottom, fading to Zone1 at the top.
    EXPECT_DOUBLE_EQ(zoneMix(0.0, 0.2, 0.5, false), 1.0);
    EXPECT_DOUBLE_EQ(zoneMix(0.35, 0.2, 0.5, false), 0.625);
    EXPECT_DOUBLE_EQ(zoneMix(0.5, 0.2, 0.5, false), 0.5);
    EXPECT_DOUBLE_EQ(zoneMix(0.75, 0.2, 0.5, false), 0.125);
    EXPECT_DOUBLE_EQ(zoneMix(1.0, 0.2, 0.5, false), 0.0);
}

TEST(LevelMeterGeometry, LampsBetweenTwoValues)
{
    // The scale's start at -0.5, a value at the centre of lamp 3: lamps 0..3 lit, lamp 4 unlit.
    CArray<LampArea, 32> areas;
    normalAreas(lampRange(3.0, -0.5), 25, areas);
    ASSERT_EQ(areas.getCount(), 4);
    const LampArea expected[] = {{-1, -1, 0.5}, {0, 3, 1.0}, {4, 4, 0.0}, {5, 24, 0.0}};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(areas[i].first, expected[i].first) << i;
        EXPECT_EQ(areas[i].last, expected[i].last) << i;
        EXPECT_DOUBLE_EQ(areas[i].intensity, expected[i].intensity) << i;
    }
    // The scale's end on a 100-pixel meter of 25 lamps: 99/4 - 0.5 = 24.25; all 25 lamps lit, the
    // partial area lies on lamp 25, outside the view.
    normalAreas(lampRange(24.25, -0.5), 25, areas);
    ASSERT_EQ(areas.getCount(), 3);
    EXPECT_EQ(areas[1].first, 0);
    EXPECT_EQ(areas[1].last, 24);
    EXPECT_EQ(areas[2].first, 25);
    EXPECT_DOUBLE_EQ(areas[2].intensity, 0.25);
    // Nothing lit: the level at the scale's start.
    normalAreas(lampRange(-0.5, -0.5), 25, areas);
    for (int i = 0; i < areas.getCount(); ++i)
        EXPECT_LE(areas[i].intensity, 0.5) << i;
    // Never more than five areas, whatever the two values.
    for (double a = -2.0; a < 30.0; a += 0.37)
        for (double b = -2.0; b < 30.0; b += 1.13) {
            normalAreas(lampRange(a, b), 25, areas);
            ASSERT_LE(areas.getCount(), 5) << a << " " << b;
        }
}

TEST(LevelMeterGeometry, DensityDecaysFeedsAndMergesRuns)
{
    // One value every 25 ms with a peak time of 1 s.
    EXPECT_DOUBLE_EQ(densityDecay(0.025, 1.0), std::pow(0.1, 0.025));
    EXPECT_DOUBLE_EQ(densityDecay(1.0, 1.0), 0.1);
    // A held level adds 0.25 per value, split by the fractional part of its coordinate.
    double d[8] = {};
    addDensity(d, 8, lampRange(2.25, 2.25), 0.025, false);
    EXPECT_DOUBLE_EQ(d[2], 0.25 * 0.75);
    EXPECT_DOUBLE_EQ(d[3], 0.25 * 0.25);
    EXPECT_DOUBLE_EQ(d[0] + d[1] + d[4] + d[5] + d[6] + d[7], 0.0);
    // A level that moved sweeps every lamp it crossed.
    double sweep[8] = {};
    addDensity(sweep, 8, lampRange(1.5, 5.5), 0.1, false);
    const double swept[8] = {0.0, 0.5, 1.0, 1.0, 1.0, 1.0, 0.5, 0.0};
    for (int i = 0; i < 8; ++i)
        EXPECT_DOUBLE_EQ(sweep[i], swept[i]) << i;

    // Runs of equal intensity within 0.001 make one area each, covering -1 .. lampCount.
    const double densities[6] = {0.0, 0.5, 0.5005, 2.0, 1.0, 0.0};
    CArray<LampArea, 32> areas;
    densityAreas(densities, 6, 6, areas);
    const LampArea expected[] = {{-1, 0, 0.0}, {1, 2, 0.5}, {3, 4, 1.0}, {5, 6, 0.0}};
    ASSERT_EQ(areas.getCount(), 4);
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(areas[i].first, expected[i].first) << i;
        EXPECT_EQ(areas[i].last, expected[i].last) << i;
        EXPECT_DOUBLE_EQ(areas[i].intensity, expected[i].intensity) << i;
    }
    // Unlit lamps show at 10 %, a disabled view at a quarter.
    EXPECT_DOUBLE_EQ(areaOpacity(0.0, 1.0, false), 0.1);
    EXPECT_DOUBLE_EQ(areaOpacity(1.0, 0.5, true), 0.125);
}

} // namespace
} // namespace lumo::levelmeter
