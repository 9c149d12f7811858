// Freeform drawing mode of a simple x-y layer: resampled to evenly spaced points on the way in,
// thinned on the way out.
#include "TestControlSurfaceCurveFixture.h"

#include <cmath>

namespace lumo::cstest {
namespace {

// Checks what switching freeform drawing on and off does to a layer's points, its mode flag and
// the undo history. Switching on replaces the points with evenly spaced samples; switching off
// drops points that barely leave a straight line. The tests call the switch, settle, and only then
// read the points back.
class ControlSurfaceFreeformTest : public ControlSurfaceCurveTest {};

TEST_F(ControlSurfaceFreeformTest, SwitchingOnResamplesToEvenlySpacedPoints)
{
    make();
    ASSERT_EQ(points().size(), 3u);
    const Strings before = surfaceUndoHistory(s);
    ASSERT_EQ(firstLine(s->setFreeformDrawingMode(0, true)), "");
    settle();
    const auto resampled = points();
    ASSERT_EQ(resampled.size(), 60u);
    for (int j = 0; j < 60; ++j) {
        // Sixty points that include both ends leave 59 gaps, so j = 0 lands on 0.0 and j = 59 on
        // 1.0.
        EXPECT_NEAR(resampled[j].first, j / 59.0, 1e-12) << j;
        EXPECT_GE(resampled[j].second, 0.0) << j;
        EXPECT_LE(resampled[j].second, 1.0) << j;
    }
    // The curve passes its middle point near x = 0.5 and rises from its ends towards it.
    EXPECT_NEAR(resampled[0].second, 0.5, 0.05);
    // Index 29 lies at 29 / 59, about 0.49, the last sample left of the middle.
    EXPECT_GT(resampled[29].second, 0.8);
    EXPECT_TRUE(layer0().isFreeformDrawing);
    EXPECT_DOUBLE_EQ(layer0().paramFreeformDrawing->getRealValue(0, -1), 1.0);
    Strings expected = before;
    // The step names the channel group it changed.
    expected.push_back("Freeform drawing mode toggle (Main)");
    EXPECT_EQ(surfaceUndoHistory(s), expected);

    // Asking again changes nothing and adds no step.
    ASSERT_EQ(firstLine(s->setFreeformDrawingMode(0, true)), "");
    settle();
    EXPECT_EQ(points(), resampled);
    EXPECT_EQ(surfaceUndoHistory(s), expected);
}

TEST_F(ControlSurfaceFreeformTest, SwitchingOffThinsToWhatBends)
{
    make();
    struct Case {
        const char* name;
        std::vector<std::pair<double, double>> in;
        std::vector<std::pair<double, double>> out;
    };
    std::vector<std::pair<double, double>> line;
    for (int j = 0; j < 60; ++j)
        line.emplace_back(j / 59.0, 0.2 + 0.5 * j / 59.0);
    // What counts as a bend: the small bump's middle point is 0.02 off the line between its
    // neighbours and goes, while the zig-zag's second point is 0.6 off (0.9 against 0.3) and
    // stays.
    const std::vector<Case> cases = {
        {"straight line", line, {line.front(), line.back()}},
        {"zig-zag", {{0.0, 0.5}, {0.25, 0.9}, {0.5, 0.1}, {0.75, 0.9}, {1.0, 0.5}},
         {{0.0, 0.5}, {0.25, 0.9}, {0.5, 0.1}, {0.75, 0.9}, {1.0, 0.5}}},
        {"small bump", {{0.0, 0.5}, {0.5, 0.52}, {1.0, 0.5}}, {{0.0, 0.5}, {1.0, 0.5}}},
        {"two points", {{0.0, 0.3}, {1.0, 0.7}}, {{0.0, 0.3}, {1.0, 0.7}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The cases share one layer, and switching on when already on does nothing, so a pass
        // relies on the previous one having ended with the mode off.
        ASSERT_EQ(firstLine(s->setFreeformDrawingMode(0, true)), "");
        settle();
        // Overwrites the points that switching on has just resampled, so the thinning starts from
        // exactly the case's input.
        setPoints(c.in);
        ASSERT_EQ(firstLine(s->setFreeformDrawingMode(0, false)), "");
        settle();
        const auto thinned = points();
        ASSERT_EQ(thinned.size(), c.out.size());
        for (size_t i = 0; i < thinned.size(); ++i) {
            EXPECT_NEAR(thinned[i].first, c.out[i].first, 1e-9) << i;
            EXPECT_NEAR(thinned[i].second, c.out[i].second, 1e-9) << i;
        }
        EXPECT_FALSE(layer0().isFreeformDrawing);
    }
}

TEST_F(ControlSurfaceFreeformTest, PointCountBelowTwoStillKeepsBothEnds)
{
    // Spacing by j / (count - 1) would divide by zero for a count of 1; two finite points at 0.0
    // and 1.0 are expected instead.
    make({{"freeform-drawing-point-count", "1"}});
    ASSERT_EQ(firstLine(s->setFreeformDrawingMode(0, true)), "");
    settle();
    const auto resampled = points();
    ASSERT_EQ(resampled.size(), 2u);
    EXPECT_DOUBLE_EQ(resampled[0].first, 0.0);
    EXPECT_DOUBLE_EQ(resampled[1].first, 1.0);
    for (const auto& p : resampled)
        EXPECT_TRUE(std::isfinite(p.second));
}

TEST_F(ControlSurfaceFreeformTest, LayersWithoutTheirParamsAreLeftAlone)
{
    make({}, false);
    const auto before = points();
    const Strings steps = surfaceUndoHistory(s);
    ASSERT_EQ(firstLine(s->setFreeformDrawingMode(0, true)), "");
    // Indices 5 and -1 name no layer here; the calls must still report nothing and leave layer 0's
    // points and the undo history as they were.
    ASSERT_EQ(firstLine(s->setFreeformDrawingMode(5, true)), "");
    ASSERT_EQ(firstLine(s->setFreeformDrawingMode(-1, true)), "");
    settle();
    EXPECT_FALSE(layer0().isFreeformDrawing);
    EXPECT_EQ(points(), before);
    EXPECT_EQ(surfaceUndoHistory(s), steps);
}

} // namespace
} // namespace lumo::cstest
