// The graph's curves: the visible span handed to the evaluator, the curve rows against an
// independent evaluation of the designed sections, the rebuild order and opacities, missing and
// degenerate data, values out of the view, and the two questions the surface asks.
#include "TestGraphFixture.h"

#include <limits>

LUMO_SOURCE_FILE("Tests/UI/Controls/TestGraphCurves")

namespace lumo::graphtest {
namespace {

// The row of a level on V: the range's lower end on the bottom edge, its upper end on the top.
double graphCurveRow(const CRectangle& v, double level, double lo, double hi)
{
    return v.y + (1.0 - (level - lo) / (hi - lo)) * v.height;
}

// The grid frequency of column i over the view's width at the product's range.
double graphColumnFrequency(int i, int columns)
{
    const double ratio = std::exp(std::log(16000.0 / 20.0) / (columns - 1));
    return 20.0 * std::pow(ratio, i);
}

class GraphCurves : public GraphTest {
protected:
    // Band 2 a peaking band at 500 Hz, +6 dB (a gain factor of 2), bandwidth 1.
    void peakingBand()
    {
        setBand(2, 1, 500.0, 2.0, 1.0);
        drain();
    }

    const CGraph::CGraphStruct* curveOf(CGraph* graph, int band, bool summary = false)
    {
        const auto& curves = graph->getCurves();
        for (int i = 0; i < curves.getCount(); ++i)
            if (summary ? curves[i].isSummary : (curves[i].bandIndex == band && !curves[i].isSummary))
                return &curves[i];
        return nullptr;
    }
};

TEST_F(GraphCurves, TheVisibleSpanGoesToTheEvaluatorOneValuePerColumn)
{
    CGraph* graph = makeGraph();
    ASSERT_NE(graph, nullptr);
    EXPECT_TRUE(prepare(graph));
    EXPECT_DOUBLE_EQ(response->getLowestFrequency(), 20.0);
    EXPECT_NEAR(response->getHighestFrequency(), 16000.0, 1e-9);
    EXPECT_EQ(response->getRequestedPointCount(), 256);
    const CGraph::CGraphStruct* summary = curveOf(graph, -1, true);
    ASSERT_NE(summary, nullptr);
    EXPECT_EQ(summary->points.getCapacity(), 256);
    EXPECT_EQ(summary->kind, CGraph::KindSummary);
    EXPECT_FALSE(summary->isFlat);
}

// The summary and the selected band against the product of the designed sections' transfer
// functions, row by row; the 500 Hz column lies 6 dB up.
TEST_F(GraphCurves, CurveRowsFollowTheDesignedSections)
{
    peakingBand();
    CGraph* graph = makeGraph({{"current-graph", "2"}});
    ASSERT_NE(graph, nullptr);
    ASSERT_TRUE(prepare(graph));
    const CRectangle v = graph->getLayoutRect();
    CAudioFilterStack stack;
    design(stack, 1, 500.0, 2.0, 1.0, 44100.0);
    const CGraph::CGraphStruct* summary = curveOf(graph, -1, true);
    const CGraph::CGraphStruct* band = curveOf(graph, 2);
    ASSERT_NE(summary, nullptr);
    ASSERT_NE(band, nullptr);
    EXPECT_EQ(band->kind, CGraph::KindCurrent);
    EXPECT_EQ(band->brushSize, 1.5);
    EXPECT_EQ(summary->brushSize, 2.25);
    ASSERT_EQ(band->points.getCapacity(), 256);
    int peakColumn = 0;
    // The column nearest the centre frequency is evaluated at the centre itself.
    int centre = 0;
    for (int i = 0; i < 256; ++i)
        if (std::fabs(std::log(graphColumnFrequency(i, 256) / 500.0)) <
            std::fabs(std::log(graphColumnFrequency(centre, 256) / 500.0)))
            centre = i;
    for (int i = 0; i < 256; ++i) {
        const double f = i == centre ? 500.0 : graphColumnFrequency(i, 256);
        const double level = static_cast<double>(referenceDB(stack, 2.0L * 3.14159265358979323846L * f / 44100.0L));
        SCOPED_TRACE(i);
        EXPECT_NEAR(summary->points[i].y, graphCurveRow(v, level, -9.0, 9.0), 1e-6);
        EXPECT_NEAR(band->points[i].y, graphCurveRow(v, level, -9.0, 9.0), 1e-6);
        EXPECT_EQ(band->points[i].x, v.x + i);
        if (band->points[i].y < band->points[peakColumn].y)
            peakColumn = i;
    }
    EXPECT_NEAR(graphColumnFrequency(peakColumn, 256), 500.0, 20.0);
    EXPECT_NEAR(band->points[peakColumn].y, graphCurveRow(v, 6.0206, -9.0, 9.0), 0.05);
}

// Rebuild order and opacities: with everything shown, the summary comes first and every band
// follows with its weighted curve after it when weights are used; unselected bands at half.
TEST_F(GraphCurves, RebuildOrderAndOpacities)
{
    peakingBand();
    CGraph* graph = makeGraph({{"current-graph", "2"}, {"is-use-weights", "true"}});
    ASSERT_NE(graph, nullptr);
    ASSERT_EQ(firstLine(graph->setAttribute(CString("is-show-all-graphs"), CString("true"), true)), "");
    ASSERT_TRUE(prepare(graph));
    struct Row {
        int kind;
        int band;
        double previous, current;
        bool highlighted;
    };
    const std::vector<Row> expected = {{CGraph::KindSummary, -1, 1, 1, false}, {CGraph::KindCurrent, 0, 0.5, 0.5, false},
                                       {CGraph::KindCurrent, 1, 0.5, 0.5, false}, {CGraph::KindCurrent, 2, 0.5, 1, true},
                                       {CGraph::KindWeighted, -1, 0, 1, false},   {CGraph::KindCurrent, 3, 0.5, 0.5, false},
                                       {CGraph::KindCurrent, 4, 0.5, 0.5, false}};
    const auto& curves = graph->getCurves();
    ASSERT_EQ(curves.getCount(), static_cast<int>(expected.size()));
    for (int i = 0; i < curves.getCount(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(curves[i].kind, expected[i].kind);
        EXPECT_EQ(curves[i].bandIndex, expected[i].band);
        EXPECT_EQ(curves[i].previousOpacity, expected[i].previous);
        EXPECT_EQ(curves[i].currentOpacity, expected[i].current);
        EXPECT_EQ(curves[i].isHighlighted, expected[i].highlighted);
    }
    // Bands switched off are flat; the peaking band and the summary are not.
    EXPECT_TRUE(curves[1].isFlat);
    EXPECT_FALSE(curves[3].isFlat);
    EXPECT_FALSE(curves[0].isFlat);

    // Only the selection is built while not everything is shown.
    ASSERT_EQ(firstLine(graph->setAttribute(CString("is-show-all-graphs"), CString("false"), true)), "");
    ASSERT_TRUE(prepare(graph));
    ASSERT_EQ(graph->getCurves().getCount(), 3);
    bool found = true;
    EXPECT_EQ(graph->getValueAtPosition(0.5, -7.0, 3, &found), -7.0);
    EXPECT_FALSE(found);
}

// No data: a line through the middle of V when asked for, else nothing; a gain range of no
// extent builds nothing and answers nothing.
TEST_F(GraphCurves, MissingDataAndADegenerateGainRange)
{
    setBandCount(0);
    drain();
    for (const bool shown : {true, false}) {
        SCOPED_TRACE(shown);
        CGraph* graph = makeGraph({{"is-empty-filter-response-shown", shown ? "true" : "false"}});
        ASSERT_NE(graph, nullptr);
        EXPECT_EQ(prepare(graph), shown);
        const CRectangle v = graph->getLayoutRect();
        ASSERT_EQ(graph->getCurves().getCount(), 1);
        const CGraph::CGraphStruct& summary = graph->getCurves()[0];
        if (shown) {
            ASSERT_EQ(summary.points.getCapacity(), 2);
            EXPECT_EQ(summary.points[0].x, v.x);
            EXPECT_EQ(summary.points[1].x, v.x + v.width);
            EXPECT_EQ(summary.points[0].y, v.y + 0.5 * v.height);
            EXPECT_FALSE(summary.onePointPerColumn);
            bool found = false;
            EXPECT_DOUBLE_EQ(graph->getValueAtPosition(0.3, -1.0, -1, &found), 0.5);
            EXPECT_TRUE(found);
        } else {
            EXPECT_EQ(summary.points.getCapacity(), 0);
        }
        graph->release();
    }

    setBandCount(5);
    drain();
    ASSERT_EQ(firstLine(gainRange->setAttribute(CString("max"), CString("-9"), true)), "");
    CGraph* graph = makeGraph();
    ASSERT_NE(graph, nullptr);
    EXPECT_FALSE(prepare(graph));
    EXPECT_EQ(graph->getCurves().getCount(), 0);
    bool found = true;
    EXPECT_EQ(graph->getValueAtPosition(0.5, 3.0, -1, &found), 3.0);
    EXPECT_FALSE(found);
}

// Levels that are not finite or lie far outside the range stay within one view height beyond
// the edge they pass, so that drawing never converts an infinite or NaN coordinate.
TEST_F(GraphCurves, ValuesOutOfTheViewAreClampedBeyondIt)
{
    CGraph* graph = makeGraph({{"current-graph", "1"}});
    ASSERT_NE(graph, nullptr);
    ASSERT_TRUE(prepare(graph));
    const CRectangle v = graph->getLayoutRect();
    CFilterResponse::CFilterPlot* plot = response->getPlotRecord(1);
    ASSERT_NE(plot, nullptr);
    const double nan = std::numeric_limits<double>::quiet_NaN(), inf = std::numeric_limits<double>::infinity();
    const std::vector<std::pair<double, double>> cases = {{-inf, v.y + 2 * v.height}, {inf, v.y - v.height},
                                                          {nan, v.y + 2 * v.height}, {1e300, v.y - v.height},
                                                          {-500.0, v.y + 2 * v.height}, {0.0, v.y + 0.5 * v.height}};
    plot->stale = false;
    plot->level.allocinit(static_cast<int>(cases.size()));
    for (size_t i = 0; i < cases.size(); ++i)
        plot->level[static_cast<int>(i)] = cases[i].first;
    ASSERT_EQ(firstLine(response->sendEvent(CString("update"), true)), "");
    drain();
    ASSERT_TRUE(prepare(graph));
    const CGraph::CGraphStruct* band = curveOf(graph, 1);
    ASSERT_NE(band, nullptr);
    ASSERT_EQ(band->points.getCapacity(), static_cast<int>(cases.size()));
    for (size_t i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(band->points[static_cast<int>(i)].y, cases[i].second);
    }
    EXPECT_FALSE(band->isFlat);
}

// With A equal to V the height at x = i / (n - 1) is that of point i; past the last column the
// default comes back. A view cut by its parent maps x across V onto its visible columns.
TEST_F(GraphCurves, HeightAtAPositionAcrossTheFullArea)
{
    peakingBand();
    CGraph* graph = makeGraph({{"current-graph", "2"}});
    ASSERT_NE(graph, nullptr);
    ASSERT_TRUE(prepare(graph));
    const CRectangle v = graph->getLayoutRect();
    const CGraph::CGraphStruct* band = curveOf(graph, 2);
    ASSERT_NE(band, nullptr);
    const int n = band->points.getCapacity();
    for (int i : {0, 17, 100, n - 1}) {
        bool found = false;
        const double x = static_cast<double>(i) / (n - 1);
        EXPECT_NEAR(graph->getValueAtPosition(x, -1.0, 2, &found), 1.0 - (band->points[i].y - v.y) / v.height, 1e-12) << i;
        EXPECT_TRUE(found);
    }
    bool found = true;
    EXPECT_EQ(graph->getValueAtPosition(1.01, -2.0, 2, &found), -2.0);
    EXPECT_FALSE(found);
    // The surface read the summary back after the rebuild: flat bands around the peak lie near 0.
    EXPECT_GT(surface->rebuilds, 0);
    EXPECT_TRUE(surface->summaryFound);

    // Half the graph hidden beyond its parent's right edge: the last visible column is at x = 0.5.
    graph->release();
    CView* half = dynamic_cast<CView*>(addInitialised(root, CView::Tag, "half",
                                                      {{"placement", "overlay"}, {"width", "128"}, {"height", "100%"}}));
    ASSERT_NE(half, nullptr);
    CObject::CAttributeMap map;
    for (const auto& [key, value] : std::vector<std::pair<const char*, const char*>>{
             {"placement", "overlay"}, {"width", "256"}, {"height", "100%"}, {"current-graph", "2"},
             {"brush-size-summary", "2.25"}, {"filter-response", "ui.filter-response"}, {"group-selector", "ui.groupsel"},
             {"min-max-freq", "ui.eq-freq-range"}, {"min-max-gain", "ui.eq-gain-range"}})
        map[CString(key)] = CString(value);
    CObject* made = nullptr;
    ASSERT_EQ(firstLine(half->createChild(made, CString(CGraph::Tag), CString("cut"), false, nullptr, &map)), "");
    auto* cut = dynamic_cast<CGraph*>(made);
    ASSERT_NE(cut, nullptr);
    layout();
    ASSERT_TRUE(prepare(cut));
    const CRectangle a = cut->getClipRect(), full = cut->getLayoutRect();
    ASSERT_EQ(a.width, 128.0);
    ASSERT_EQ(full.width, 256.0);
    const CGraph::CGraphStruct* summary = curveOf(cut, -1, true);
    ASSERT_NE(summary, nullptr);
    ASSERT_EQ(summary->points.getCapacity(), 128);
    // The evaluator covers the visible half only.
    EXPECT_NEAR(response->getHighestFrequency(), 20.0 * std::sqrt(800.0), 1e-6);
    EXPECT_NEAR(cut->getValueAtPosition(0.5, -1.0, -1, &found), 1.0 - (summary->points[127].y - full.y) / full.height,
                1e-12);
    EXPECT_TRUE(found);
    EXPECT_NEAR(cut->getValueAtPosition(0.0, -1.0, -1, &found), 1.0 - (summary->points[0].y - full.y) / full.height,
                1e-12);
    cut->getValueAtPosition(0.51, -1.0, -1, &found);
    EXPECT_FALSE(found);
}

// The nearest point of the main summary within 12 pixels (at scale 1), relative to V's origin;
// nothing farther; the middle line of missing data answers on its row.
TEST_F(GraphCurves, NearestPointOfTheSummary)
{
    peakingBand();
    CGraph* graph = makeGraph();
    ASSERT_NE(graph, nullptr);
    ASSERT_TRUE(prepare(graph));
    const CRectangle v = graph->getLayoutRect();
    const CGraph::CGraphStruct* summary = curveOf(graph, -1, true);
    ASSERT_NE(summary, nullptr);
    const CPoint target{summary->points[40].x - v.x, summary->points[40].y - v.y};
    CPoint nearest;
    graph->findNearestPoint(CPoint{target.x, target.y + 3.0}, nearest, 12.0);
    EXPECT_EQ(nearest.x, target.x);
    EXPECT_EQ(nearest.y, target.y);
    graph->findNearestPoint(CPoint{target.x, target.y + 40.0}, nearest, 12.0);
    EXPECT_EQ(nearest.x, 0.0);
    EXPECT_EQ(nearest.y, 0.0);

    setBandCount(0);
    drain();
    ASSERT_TRUE(prepare(graph));
    graph->findNearestPoint(CPoint{30.0, 0.5 * v.height + 5.0}, nearest, 12.0);
    EXPECT_EQ(nearest.x, 30.0);
    EXPECT_EQ(nearest.y, 0.5 * v.height);
    graph->findNearestPoint(CPoint{30.0, 0.5 * v.height + 13.0}, nearest, 12.0);
    EXPECT_EQ(nearest.x, 0.0);
}

// "band-mode-changed" holds off band reports of that band for 1.1 inactive timeouts and shows
// its plain curve; an index beyond the curves changes nothing.
TEST_F(GraphCurves, ABandModeChangeHoldsItsReports)
{
    CGraph* graph = makeGraph();
    ASSERT_NE(graph, nullptr);
    CFilterResponse::CFilterPlot* plot = response->getPlotRecord(3);
    ASSERT_NE(plot, nullptr);
    plot->lastTime = 2.0;
    plot->weight = 0.25;
    for (const char* index : {"3", "5", "-1"}) {
        CObject::CAttributeMap params;
        params[CString("index")] = CString(index);
        ASSERT_EQ(firstLine(surface->sendEvent(CString("band-mode-changed"), params, true)), "");
    }
    drain();
    EXPECT_DOUBLE_EQ(plot->lastTime, 2.0 + 1.1 * 0.25);
    EXPECT_EQ(plot->weight, 1.0);
}

// A failing surface is logged at the frame and the curves built so far are drawn.
TEST_F(GraphCurves, ASurfaceErrorIsLoggedAndTheFrameGoesOn)
{
    surface->failure = true;
    CGraph* graph = makeGraph();
    ASSERT_NE(graph, nullptr);
    console.take();
    EXPECT_TRUE(prepare(graph));
    std::string log;
    for (const std::string& line : console.take())
        log += line + "\n";
    EXPECT_NE(log.find("Surface refused the curves."), std::string::npos) << log;
    EXPECT_NE(log.find("Sources/UI/Controls/CGraphDrawing"), std::string::npos) << log;
}

} // namespace
} // namespace lumo::graphtest

namespace lumo::graphtest {
namespace {

// "group-selector" must name a group selector: empty, missing and of another class each fail
// init with their own message.
TEST_F(GraphTest, TheGroupSelectorMustBeOne)
{
    struct Case {
        const char* value;
        std::string message;
    };
    const std::vector<Case> cases = {
        {"", "Object name attribute 'group-selector' cannot be empty."},
        {"ui.no-such-selector", "Name attribute 'group-selector' refers to a non-existent object 'ui.no-such-selector'"},
        {"ui.eq-freq-range", "Name attribute 'group-selector' refers to object 'ui.eq-freq-range' ('ui.eq-freq-range') of "
                             "incompatible type."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        CObject::CAttributeMap map;
        for (const auto& [key, value] : std::vector<std::pair<const char*, const char*>>{
                 {"placement", "overlay"}, {"width", "100%"}, {"height", "100%"},
                 {"filter-response", "ui.filter-response"}, {"group-selector", c.value}})
            map[CString(key)] = CString(value);
        CObject* made = nullptr;
        const std::string first = firstLine(root->createChild(made, CString(CGraph::Tag), CString("graph"), false, nullptr, &map));
        EXPECT_EQ(first.substr(0, c.message.size()), c.message) << first;
        console.take();
    }
}

} // namespace
} // namespace lumo::graphtest
