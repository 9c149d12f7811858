// The graph's pixels in the window's 128-pixel sectors: the summary line on its computed row, a
// band's fill continuous across a sector border, curves at opacity 0 left out, and the grid and
// Nyquist lines on their columns.
#include "PixelCompare.h"
#include "TestGraphFixture.h"

#include <thread>

LUMO_SOURCE_FILE("Tests/UI/Controls/TestGraphPixels")

namespace lumo::graphtest {
namespace {

using viewtest::makeSector;
using viewtest::writeSnapshot;

constexpr unsigned char GraphPixelsGround = 40;

class GraphPixels : public GraphTest {
protected:
    // The root's two sectors with view drawn into them.
    std::vector<std::unique_ptr<CSector>> drawSectors(CView* view)
    {
        std::vector<std::unique_ptr<CSector>> sectors;
        for (int column : {0, 1}) {
            sectors.push_back(makeSector(column, 0, GraphPixelsGround));
            view->drawAll(*sectors.back());
        }
        return sectors;
    }
    static const unsigned char* pixelOf(const std::vector<std::unique_ptr<CSector>>& sectors, int x, int y)
    {
        return sectors[static_cast<size_t>(x / CSector::SectorSize)]->getDrawingRaster().pixelAt(x % CSector::SectorSize, y);
    }
    // The row whose pixel in column x is the brightest.
    static int brightestRow(const std::vector<std::unique_ptr<CSector>>& sectors, int x, int height)
    {
        int best = 0;
        for (int y = 1; y < height; ++y)
            if (pixelOf(sectors, x, y)[0] > pixelOf(sectors, x, best)[0])
                best = y;
        return best;
    }
};

TEST_F(GraphPixels, TheSummaryLineLiesOnItsRow)
{
    // Band 2 set as the editor sets it, through the evaluator's own handles: Peaking, 500 Hz,
    // +6 dB (a gain factor of 2), bandwidth 1.
    for (const auto& [param, value] : std::vector<std::pair<CUIParam*, double>>{
             {typeParam, 1.0}, {freqParam, 500.0}, {gainParam, 2.0}, {bwParam, 1.0}})
        ASSERT_EQ(firstLine(param->setRealValue(2, CSubDouble(value), -1)), "");
    drain();
    CGraph* graph = makeGraph({{"current-graph", "-1"}});
    ASSERT_NE(graph, nullptr);
    ASSERT_TRUE(prepare(graph));
    const auto sectors = drawSectors(graph);
    writeSnapshot("Graph", "summary-left", sectors[0]->getDrawingRaster());
    const CGraph::CGraphStruct& summary = graph->getCurves()[0];
    ASSERT_TRUE(summary.isSummary);
    // The engine took the values: the column of 500 Hz lies 6 dB up.
    const int centre = static_cast<int>(std::lround(std::log(500.0 / 20.0) / std::log(800.0) * 255.0));
    EXPECT_NEAR(summary.points[centre].y, 64.0 - 6.0206 / 18.0 * 128.0, 0.3);
    for (int x : {10, 60, 123, 127, 128, 200, 250}) {
        SCOPED_TRACE(x);
        const double row = summary.points[x].y;
        EXPECT_LE(std::fabs(brightestRow(sectors, x, 128) + 0.5 - row), 1.0);
        // The wide brush covers its middle row almost fully.
        EXPECT_GT(pixelOf(sectors, x, brightestRow(sectors, x, 128))[0], 220);
    }
}

// A selected colorized band filled toward the zero line: every row of the fill is the same on
// both sides of the border between the sectors at x = 128.
TEST_F(GraphPixels, AFillHasNoSeamAtASectorBorder)
{
    surface->colorized = true;
    // The peak sits on the border: 20 Hz times 800^(128/255).
    setBand(1, 1, 20.0 * std::pow(800.0, 128.0 / 255.0), 2.5, 3.0);
    drain();
    CGraph* graph = makeGraph({{"colorized-bands-opacity", "0.5"}});
    ASSERT_NE(graph, nullptr);
    advance(0.5);
    ASSERT_EQ(firstLine(setInt(graph, "current-graph", 1)), "");
    advance(0.5);
    ASSERT_EQ(firstLine(graph->runEvent(CString("fade-timer"))), "");
    ASSERT_EQ(graph->getFadePosition(), 1.0);
    ASSERT_TRUE(prepare(graph));
    const auto sectors = drawSectors(graph);
    writeSnapshot("Graph", "fill-border", sectors[1]->getDrawingRaster());
    // Rows strictly between the band's curve and the zero line, away from the outline.
    const int top = std::max(static_cast<int>(std::ceil(graph->getCurves()[1].points[128].y)) + 4, 0);
    int checked = 0;
    for (int y = top; y < 60; ++y) {
        SCOPED_TRACE(y);
        for (int c = 0; c < 3; ++c) {
            EXPECT_LE(std::abs(pixelOf(sectors, 127, y)[c] - pixelOf(sectors, 128, y)[c]), 1);
            EXPECT_LE(std::abs(pixelOf(sectors, 126, y)[c] - pixelOf(sectors, 127, y)[c]), 1);
        }
        EXPECT_NE(pixelOf(sectors, 128, y)[0], GraphPixelsGround);
        ++checked;
    }
    EXPECT_GT(checked, 10);
}

// Sectors drawn at once on two threads equal the same sectors drawn one after the other.
TEST_F(GraphPixels, TwoThreadsDrawWhatOneDraws)
{
    surface->colorized = true;
    setBand(1, 1, 300.0, 2.5, 2.0);
    setBand(3, 3, 3000.0, 0.5, 1.0);
    drain();
    CGraph* graph = makeGraph({{"is-glued-mode", "true"}});
    ASSERT_NE(graph, nullptr);
    advance(0.5);
    surface->selection = {1};
    ASSERT_EQ(firstLine(setInt(graph, "current-graph", 3)), "");
    ASSERT_TRUE(prepare(graph));
    const auto serial = drawSectors(graph);
    std::vector<std::unique_ptr<CSector>> parallel;
    parallel.push_back(makeSector(0, 0, GraphPixelsGround));
    parallel.push_back(makeSector(1, 0, GraphPixelsGround));
    std::thread other([&] { graph->drawAll(*parallel[1]); });
    graph->drawAll(*parallel[0]);
    other.join();
    for (size_t i = 0; i < serial.size(); ++i)
        EXPECT_TRUE(uitest::samePixels(parallel[i]->getDrawingRaster(), serial[i]->getDrawingRaster())) << i;
    // Something was drawn in both.
    bool drawn = false;
    for (int y = 0; y < 128 && !drawn; ++y)
        drawn = pixelOf(serial, 200, y)[0] != GraphPixelsGround;
    EXPECT_TRUE(drawn);
}

// The grid: lines at 100, 1000 and 10000 Hz on the columns of their positions, gain lines every
// 3 dB; the marker: the host rate's Nyquist line on the last column when it equals the range's
// upper end, nothing for a rate above the range.
TEST_F(GraphPixels, GridAndNyquistLines)
{
    CGraphLogLines* grid = makeGrid({{"gain-step", "3"}, {"min-max-freq", "ui.eq-freq-range"}, {"min-max-gain", "ui.eq-gain-range"}});
    ASSERT_NE(grid, nullptr);
    ASSERT_TRUE(prepare(grid));
    EXPECT_EQ(grid->getHorizontalPositions().getCount(), 7);
    const auto sectors = drawSectors(grid);
    for (double f : {100.0, 1000.0, 10000.0}) {
        const int column = static_cast<int>(std::lround(std::log(f / 20.0) / std::log(800.0) * 255.0));
        SCOPED_TRACE(f);
        EXPECT_EQ(pixelOf(sectors, column, 5)[0], GraphGrid);
        EXPECT_EQ(pixelOf(sectors, column + 2, 5)[0], GraphPixelsGround);
    }
    for (int row : {0, 21, 42, 64, 85, 106, 127})
        EXPECT_EQ(pixelOf(sectors, 3, row)[0], GraphGrid) << row;
    EXPECT_EQ(pixelOf(sectors, 3, 30)[0], GraphPixelsGround);
    grid->release();

    CGraphSampleRate* marker = makeMarker();
    ASSERT_NE(marker, nullptr);
    setRate(32000.0);
    ASSERT_TRUE(prepare(marker));
    auto lines = drawSectors(marker);
    EXPECT_EQ(pixelOf(lines, 255, 40)[0], GraphMarker);
    EXPECT_EQ(pixelOf(lines, 254, 40)[0], GraphPixelsGround);
    setRate(44100.0);
    ASSERT_TRUE(prepare(marker));
    lines = drawSectors(marker);
    for (int x = 0; x < 256; ++x)
        ASSERT_EQ(pixelOf(lines, x, 40)[0], GraphPixelsGround) << x;
}

} // namespace
} // namespace lumo::graphtest
