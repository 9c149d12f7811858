// The grid's line positions and the Nyquist marker's rectangles: the decade grid of a frequency
// range with positions outside it kept, the gain steps with the degenerate cases, nothing without
// a source, and the two rates' lines following the monitor.
#include "TestGraphFixture.h"

LUMO_SOURCE_FILE("Tests/UI/Controls/TestGraphLines")

namespace lumo::graphtest {
namespace {

class GraphLines : public GraphTest {
protected:
    static double logPosition(double f) { return std::log(f / 20.0) / std::log(800.0); }
};

TEST_F(GraphLines, DecadesOfAFrequencyRange)
{
    CGraphLogLines* lines = makeGrid({{"min-max-freq", "ui.eq-freq-range"}});
    ASSERT_NE(lines, nullptr);
    ASSERT_TRUE(prepare(lines));
    const auto& p = lines->getVerticalPositions();
    // Both edges, then 1..9 times each decade but 20 Hz, which is the left edge itself.
    ASSERT_EQ(p.getCount(), 2 + 45 - 1);
    EXPECT_EQ(p[0], 0.0);
    EXPECT_EQ(p[1], 1.0);
    std::vector<double> expected;
    for (double m : {1.0, 10.0, 100.0, 1000.0, 10000.0})
        for (int k = 1; k <= 9; ++k)
            if (k * m != 20.0)
                expected.push_back(logPosition(k * m));
    for (size_t i = 0; i < expected.size(); ++i)
        EXPECT_NEAR(p[static_cast<int>(i) + 2], expected[i], 1e-12) << i;
    EXPECT_TRUE(lines->getHorizontalPositions().isEmpty());
    // Every line has its region; those outside the view draw nothing there.
    ASSERT_EQ(lines->getDrawnRegions().getCount(), p.getCount());
    const CViewClipRegion* last = lines->getClipRegion(lines->getDrawnRegions()[1]);
    ASSERT_NE(last, nullptr);
    EXPECT_EQ(last->requestedArea.x, 255);
    EXPECT_EQ(last->requestedArea.width, 1);
}

// A range so narrow that 10000 Hz lies 257.5 widths to the right: its line stays outside the
// view instead of wrapping around the regions' coordinates into the middle of it.
TEST_F(GraphLines, FarPositionsStayOutsideTheView)
{
    ASSERT_EQ(firstLine(freqRange->setAttribute(CString("max"), CString("20.4886"), true)), "");
    CGraphLogLines* lines = makeGrid({{"min-max-freq", "ui.eq-freq-range"}});
    ASSERT_NE(lines, nullptr);
    ASSERT_TRUE(prepare(lines));
    const auto& p = lines->getVerticalPositions();
    bool far = false;
    for (int i = 0; i < p.getCount(); ++i)
        far = far || p[i] * 255.0 > 65536.0;
    EXPECT_TRUE(far);
    const auto& drawn = lines->getDrawnRegions();
    for (int i = 0; i < drawn.getCount(); ++i) {
        const CRectangleShort& area = lines->getClipRegion(drawn[i])->requestedArea;
        SCOPED_TRACE(i);
        // Only the two edges lie inside the view's columns 0 to 255.
        if (i >= 2) {
            EXPECT_TRUE(area.x < 0 || area.x > 255) << area.x;
        }
    }
}

TEST_F(GraphLines, GainStepsAndTheirDegenerateRanges)
{
    struct Case {
        const char* name;
        const char* min;
        const char* max;
        const char* step;
        std::vector<double> positions;
    };
    const std::vector<Case> cases = {
        {"-9..9 by 3", "-9", "9", "3", {0.0, 1.0 / 6, 2.0 / 6, 3.0 / 6, 4.0 / 6, 5.0 / 6, 1.0}},
        {"shorter than half a step", "-1", "0.4", "3", {0.0}},
        {"reversed", "9", "-9", "3", {}},
        {"no step", "-9", "9", "0", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_EQ(firstLine(gainRange->setAttribute(CString("min"), CString(c.min), true)), "");
        ASSERT_EQ(firstLine(gainRange->setAttribute(CString("max"), CString(c.max), true)), "");
        CGraphLogLines* lines = makeGrid({{"min-max-gain", "ui.eq-gain-range"}, {"gain-step", c.step}});
        ASSERT_NE(lines, nullptr);
        EXPECT_EQ(prepare(lines), !c.positions.empty());
        const auto& p = lines->getHorizontalPositions();
        ASSERT_EQ(p.getCount(), static_cast<int>(c.positions.size()));
        for (int i = 0; i < p.getCount(); ++i) {
            EXPECT_TRUE(std::isfinite(p[i]));
            EXPECT_NEAR(p[i], c.positions[static_cast<size_t>(i)], 1e-12);
        }
        lines->release();
    }
}

// A range change moves the lines at the next frame; without any source nothing is drawn.
TEST_F(GraphLines, LinesFollowTheirRangeAndNeedASource)
{
    CGraphLogLines* none = makeGrid({});
    ASSERT_NE(none, nullptr);
    EXPECT_FALSE(prepare(none));
    none->release();

    CGraphLogLines* lines = makeGrid({{"min-max-gain", "ui.eq-gain-range"}, {"gain-step", "3"}});
    ASSERT_NE(lines, nullptr);
    ASSERT_TRUE(prepare(lines));
    EXPECT_EQ(lines->getHorizontalPositions().getCount(), 7);
    ASSERT_EQ(firstLine(gainRange->setAttribute(CString("max"), CString("15"), true)), "");
    drain();
    ASSERT_TRUE(prepare(lines));
    EXPECT_EQ(lines->getHorizontalPositions().getCount(), 9);
}

// The processing rate's line and the host rate's follow the monitor; a rate above the range
// hides its line, a rate not yet known keeps it where it was.
TEST_F(GraphLines, NyquistLinesFollowTheMonitor)
{
    ASSERT_EQ(firstLine(freqRange->setAttribute(CString("max"), CString("48000"), true)), "");
    CGraphSampleRate* marker = makeMarker();
    ASSERT_NE(marker, nullptr);
    const auto regionX = [&](int line) {
        return marker->getClipRegion(marker->getLineRegion(line))->requestedArea;
    };
    const double span = std::log(48000.0 / 20.0);
    setRate(44100.0);
    ASSERT_TRUE(prepare(marker));
    EXPECT_EQ(regionX(CGraphSampleRate::HostLine).x, std::lround(std::log(22050.0 / 20.0) / span * 255.0));
    EXPECT_EQ(regionX(CGraphSampleRate::HostLine).width, 1);
    EXPECT_EQ(regionX(CGraphSampleRate::HostLine).height, 128);
    EXPECT_EQ(regionX(CGraphSampleRate::ProcessingLine).x, regionX(CGraphSampleRate::HostLine).x);

    setRate(192000.0);
    ASSERT_TRUE(prepare(marker));
    EXPECT_EQ(regionX(CGraphSampleRate::HostLine).width, 0);

    setRate(32000.0);
    ASSERT_TRUE(prepare(marker));
    const int16_t x = regionX(CGraphSampleRate::HostLine).x;
    EXPECT_EQ(x, std::lround(std::log(16000.0 / 20.0) / span * 255.0));
    marker->calcSampleRate(CGraphSampleRate::HostLine, -1.0);
    marker->calcSampleRate(CGraphSampleRate::HostLine, 0.0);
    EXPECT_EQ(regionX(CGraphSampleRate::HostLine).x, x);
    EXPECT_EQ(regionX(CGraphSampleRate::HostLine).width, 1);
}

} // namespace
} // namespace lumo::graphtest
