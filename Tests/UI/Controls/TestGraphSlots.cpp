// The graph's colour slots in attribute order, the renamed events that bring range and
// evaluator changes into its curves, and its two drawing passes (every fill before any line).
#include "TestGraphFixture.h"

#include <utility>

LUMO_SOURCE_FILE("Tests/UI/Controls/TestGraphSlots")

namespace lumo::graphtest {
namespace {

using viewtest::makeSector;

constexpr unsigned char GraphSlotsGround = 40;

class GraphSlots : public GraphTest {
protected:
    static int greyOf(const CColor* colour)
    {
        if (colour == nullptr)
            return -1;
        CColor::CColorRGBInt rgb;
        colour->getRGB(rgb, 255);
        return rgb.R == rgb.G && rgb.G == rgb.B ? rgb.R : -2;
    }
    // The column of the grid point nearest a frequency on the 256 columns of the root.
    static int slotsColumnOf(double frequency)
    {
        return static_cast<int>(std::lround(std::log(frequency / 20.0) / std::log(800.0) * 255.0));
    }
    const CGraph::CGraphStruct* curveOfBand(CGraph* graph, int band)
    {
        const auto& curves = graph->getCurves();
        for (int i = 0; i < curves.getCount(); ++i)
            if (curves[i].bandIndex == band && curves[i].kind == CGraph::KindCurrent)
                return &curves[i];
        return nullptr;
    }
    // The root's two sectors with the graph drawn into them.
    std::vector<std::unique_ptr<CSector>> slotsDraw(CView* view)
    {
        std::vector<std::unique_ptr<CSector>> sectors;
        for (int column : {0, 1}) {
            sectors.push_back(makeSector(column, 0, GraphSlotsGround));
            view->drawAll(*sectors.back());
        }
        return sectors;
    }
    static const unsigned char* slotsPixel(const std::vector<std::unique_ptr<CSector>>& sectors, int x, int y)
    {
        return sectors[static_cast<size_t>(x / CSector::SectorSize)]->getDrawingRaster().pixelAt(x % CSector::SectorSize, y);
    }
};

// Each of the six colour attributes fills its own slot, in the order the attributes are listed,
// and the curves of each kind are drawn in their slot's colour.
TEST_F(GraphSlots, SixColourSlotsInAttributeOrder)
{
    const std::pair<const char*, unsigned char> slots[CGraph::KindCount] = {
        {"/GraphLines", GraphGrid},    {"/ActionError", GraphMarker},       {"/GraphWeightedLines", GraphWeighted},
        {"/Panel", GraphBackground}, {"/GraphCurrentLines", GraphCurrent}, {"/GraphSummaryLines", GraphSummary}};
    std::vector<std::pair<const char*, const char*>> attrs = {{"current-graph", "2"}, {"is-use-weights", "true"}};
    for (int k = 0; k < CGraph::KindCount; ++k)
        attrs.emplace_back(CGraph::ColorAttributes[k], slots[k].first);
    EXPECT_EQ(std::string(CGraph::ColorAttributes[0]), "current-color");
    EXPECT_EQ(std::string(CGraph::ColorAttributes[5]), "line-color");
    setBand(2, 1, 500.0, 2.0, 1.0);
    drain();
    CGraph* graph = makeGraph(attrs);
    ASSERT_NE(graph, nullptr);
    CViewColors* colors = graph->getViewColors();
    ASSERT_NE(colors, nullptr);
    for (int k = 0; k < CGraph::KindCount; ++k)
        EXPECT_EQ(greyOf(colors->getColor(k)), slots[k].second) << CGraph::ColorAttributes[k];

    ASSERT_TRUE(prepare(graph));
    const auto& curves = graph->getCurves();
    const auto& draw = graph->getDrawData();
    ASSERT_EQ(draw.colors.getCount(), curves.getCount());
    int kinds = 0;
    for (int i = 0; i < curves.getCount(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(greyOf(draw.colors[i]), slots[curves[i].kind].second);
        kinds |= 1 << curves[i].kind;
    }
    // The summary, the selected band and its weighted curve.
    EXPECT_EQ(kinds, (1 << CGraph::KindSummary) | (1 << CGraph::KindCurrent) | (1 << CGraph::KindWeighted));
}

// A changed gain range moves the rows, a changed frequency range the evaluator's span (but only
// to a span from a positive frequency up), a changed band the curves.
TEST_F(GraphSlots, RangeAndBandChangesReachTheCurves)
{
    setBand(2, 1, 500.0, 2.0, 1.0);
    drain();
    CGraph* graph = makeGraph();
    ASSERT_NE(graph, nullptr);
    ASSERT_TRUE(prepare(graph));
    ASSERT_GE(graph->getCurves().getCount(), 1);
    EXPECT_NEAR(graph->getCurves()[0].points[0].y, 64.0, 0.05);

    // -9 .. 15 dB: the 0 dB row now lies 15 / 24 of the height down.
    ASSERT_EQ(firstLine(gainRange->setAttribute(CString("max"), CString("15"), true)), "");
    drain();
    ASSERT_TRUE(prepare(graph));
    EXPECT_NEAR(graph->getCurves()[0].points[0].y, 128.0 * 15.0 / 24.0, 0.05);

    // 20 .. 8000 Hz.
    ASSERT_EQ(firstLine(freqRange->setAttribute(CString("max"), CString("8000"), true)), "");
    drain();
    ASSERT_TRUE(prepare(graph));
    EXPECT_NEAR(response->getHighestFrequency(), 8000.0, 1e-9);
    EXPECT_DOUBLE_EQ(response->getLowestFrequency(), 20.0);
    // A linear range from below zero gives no span the evaluator can take: it keeps the last.
    ASSERT_EQ(firstLine(freqRange->setAttribute(CString("is-log"), CString("false"), true)), "");
    ASSERT_EQ(firstLine(freqRange->setAttribute(CString("min"), CString("-100"), true)), "");
    drain();
    prepare(graph);
    EXPECT_DOUBLE_EQ(response->getLowestFrequency(), 20.0);
    EXPECT_NEAR(response->getHighestFrequency(), 8000.0, 1e-9);
    ASSERT_EQ(firstLine(freqRange->setAttribute(CString("min"), CString("20"), true)), "");
    ASSERT_EQ(firstLine(freqRange->setAttribute(CString("is-log"), CString("true"), true)), "");
    ASSERT_EQ(firstLine(freqRange->setAttribute(CString("max"), CString("16000"), true)), "");
    drain();
    ASSERT_TRUE(prepare(graph));
    EXPECT_NEAR(response->getHighestFrequency(), 16000.0, 1e-9);

    // Band 2 to +12 dB: the summary's peak follows.
    const int centre = slotsColumnOf(500.0);
    const double before = graph->getCurves()[0].points[centre].y;
    setBand(2, 1, 500.0, factorOf(12.0), 1.0);
    drain();
    ASSERT_TRUE(prepare(graph));
    const double after = graph->getCurves()[0].points[centre].y;
    EXPECT_NEAR(before - after, 6.0 / 24.0 * 128.0, 0.5);
}

// Fills are the first pass, lines the second: the summary line lies inside a selected band's
// fill and keeps its own colour there.
TEST_F(GraphSlots, EveryFillIsDrawnBeforeAnyLine)
{
    // A broad boost with a narrower cut inside it: the sum lies between the boost's curve and
    // the 0 dB row, inside the boost's fill.
    setBand(1, 1, 300.0, factorOf(8.0), 3.0);
    setBand(3, 1, 700.0, factorOf(-5.0), 1.0);
    drain();
    std::vector<std::vector<std::unique_ptr<CSector>>> drawn;
    std::vector<double> summaryRows, bandRows;
    for (const bool colorized : {false, true}) {
        surface->colorized = colorized;
        surface->selection = {1};
        CGraph* graph = makeGraph();
        ASSERT_NE(graph, nullptr);
        advance(0.5);
        ASSERT_EQ(firstLine(setInt(graph, "current-graph", 1)), "");
        advance(0.5);
        ASSERT_EQ(firstLine(graph->runEvent(CString("fade-timer"))), "");
        ASSERT_TRUE(prepare(graph));
        if (colorized) {
            const auto& draw = graph->getDrawData();
            int filled = 0;
            for (int i = 0; i < draw.fillOpacities.getCount(); ++i)
                filled += draw.fillOpacities[i] > 0.0 ? 1 : 0;
            ASSERT_EQ(filled, 1);
        }
        const CGraph::CGraphStruct* band = curveOfBand(graph, 1);
        ASSERT_NE(band, nullptr);
        summaryRows.clear();
        bandRows.clear();
        for (int x = 0; x < 256; ++x) {
            summaryRows.push_back(graph->getCurves()[0].points[x].y);
            bandRows.push_back(band->points[x].y);
        }
        drawn.push_back(slotsDraw(graph));
        graph->release();
    }
    // Columns where the sum lies well inside the fill, away from the band's own line and the 0 dB
    // row. At the summary's most covered pixel the line's own share is the same with and without
    // the fill under it: only the uncovered rest may differ (a fill drawn over the line would move
    // it by half the fill's distance from it).
    int columns = 0, underFilled = 0;
    for (int x = 0; x < 256; ++x) {
        if (!(summaryRows[x] > bandRows[x] + 5.0 && summaryRows[x] < 64.0 - 5.0))
            continue;
        SCOPED_TRACE(x);
        ++columns;
        int peak = static_cast<int>(summaryRows[x]) - 2;
        for (int y = peak; y <= static_cast<int>(summaryRows[x]) + 2; ++y)
            if (slotsPixel(drawn[0], x, y)[0] > slotsPixel(drawn[0], x, peak)[0])
                peak = y;
        const int plain = slotsPixel(drawn[0], x, peak)[0];
        ASSERT_GE(plain, 200) << "row " << peak;
        for (int c = 0; c < 3; ++c)
            EXPECT_LE(std::abs(slotsPixel(drawn[1], x, peak)[c] - plain), (GraphSummary - plain) * 1.03 + 2.0)
                << "row " << peak << " channel " << c;
        // The fill is there, on the first row below the line that is bare without it.
        int below = peak + 1;
        while (below < 64 && slotsPixel(drawn[0], x, below)[0] != GraphSlotsGround)
            ++below;
        if (below < 62) {
            ++underFilled;
            EXPECT_NE(slotsPixel(drawn[1], x, below)[0], GraphSlotsGround) << "row " << below;
        }
    }
    EXPECT_GE(underFilled, 10);
    EXPECT_GE(columns, 10);
}

} // namespace
} // namespace lumo::graphtest
