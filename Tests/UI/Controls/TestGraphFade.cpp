// The graph's selection and fade on the editor clock: a new selection fades in while the former
// one fades out, at once after a group change, at the next tick with no fade time, not at all
// for an unchanged selection; colorized bands take the surface's selection list.
#include "TestGraphFixture.h"

LUMO_SOURCE_FILE("Tests/UI/Controls/TestGraphFade")

namespace lumo::graphtest {
namespace {

class GraphFade : public GraphTest {
protected:
    void SetUp() override
    {
        GraphTest::SetUp();
        if (HasFatalFailure())
            return;
        timer = dynamic_cast<CUpdateTimer*>(addInitialised(ui, CUpdateTimer::Tag, "graph-fade-timer", {}));
        ASSERT_NE(timer, nullptr);
    }

    CGraph* fadingGraph(const char* fadeTime)
    {
        return makeGraph({{"fade-time", fadeTime}, {"fade-timer", "ui.graph-fade-timer"}});
    }

    // One tick of the fade timer as the timer group gives it.
    void tick()
    {
        ASSERT_EQ(firstLine(timer->tick()), "");
        pumpEvents();
    }

    // The opacity of band's curve at the current fade position; -1 when it is not built.
    double opacityOf(CGraph* graph, int band)
    {
        const auto& curves = graph->getCurves();
        for (int i = 0; i < curves.getCount(); ++i)
            if (curves[i].bandIndex == band && !curves[i].isSummary)
                return graph->getCurveOpacity(curves[i]);
        return -1.0;
    }

    static std::vector<int> listOf(const CGraph::CIndexList& list)
    {
        return std::vector<int>(list.begin(), list.end());
    }

    CUpdateTimer* timer = nullptr;
};

// The former band fades from 1 to 0 and the new one from 0 to 1 over the fade time; after it the
// former selection is forgotten.
TEST_F(GraphFade, ANewSelectionFadesOverTheFadeTime)
{
    CGraph* graph = fadingGraph("0.1");
    ASSERT_NE(graph, nullptr);
    advance(0.5);
    ASSERT_EQ(firstLine(setInt(graph, "current-graph", 1)), "");
    advance(0.5);
    tick();
    EXPECT_EQ(graph->getFadePosition(), 1.0);
    EXPECT_FALSE(graph->getIsFading());

    ASSERT_EQ(firstLine(setInt(graph, "current-graph", 3)), "");
    EXPECT_TRUE(graph->getIsFading());
    EXPECT_EQ(graph->getFadePosition(), 0.0);
    EXPECT_EQ(graph->getPreviousGraph(), 1);
    EXPECT_EQ(listOf(graph->getCurrentList()), std::vector<int>{3});
    EXPECT_EQ(listOf(graph->getPreviousList()), std::vector<int>{1});
    ASSERT_TRUE(prepare(graph));
    EXPECT_EQ(opacityOf(graph, 1), 1.0);
    EXPECT_EQ(opacityOf(graph, 3), 0.0);

    advance(0.025);
    tick();
    EXPECT_NEAR(graph->getFadePosition(), 0.25, 1e-9);
    EXPECT_NEAR(opacityOf(graph, 1), 0.75, 1e-9);
    EXPECT_NEAR(opacityOf(graph, 3), 0.25, 1e-9);
    advance(0.05);
    tick();
    EXPECT_NEAR(graph->getFadePosition(), 0.75, 1e-9);
    EXPECT_TRUE(graph->getIsFading());
    // The curves are not rebuilt while fading: only the position moves.
    EXPECT_EQ(graph->getCurves().getCount(), 3);

    advance(0.05);
    tick();
    EXPECT_EQ(graph->getFadePosition(), 1.0);
    EXPECT_FALSE(graph->getIsFading());
    EXPECT_EQ(graph->getPreviousGraph(), -1);
    EXPECT_TRUE(graph->getPreviousList().isEmpty());
    // Ticks after the fade change nothing.
    advance(0.05);
    tick();
    EXPECT_EQ(graph->getFadePosition(), 1.0);
}

// A selection change within 0.1 s of a group change (or of init) shows at once; with a fade time
// of 0 it switches at the next tick; the same selection again starts nothing.
TEST_F(GraphFade, WhenNoFadeRuns)
{
    CGraph* graph = fadingGraph("0.1");
    ASSERT_NE(graph, nullptr);
    ASSERT_EQ(firstLine(setInt(graph, "current-graph", 2)), "");
    EXPECT_EQ(graph->getFadePosition(), 1.0);
    EXPECT_FALSE(graph->getIsFading());

    advance(1.0);
    CObject::CAttributeMap params;
    params[CString("index")] = CString("1");
    ASSERT_EQ(firstLine(selector->sendEvent(CString("group-change"), params, true)), "");
    pumpEvents();
    EXPECT_EQ(graph->getCurrentGraph(), 2);
    EXPECT_EQ(graph->getPreviousGraph(), -1);
    EXPECT_EQ(listOf(graph->getCurrentList()), std::vector<int>{2});
    EXPECT_TRUE(graph->getPreviousList().isEmpty());
    EXPECT_EQ(graph->getFadePosition(), 1.0);
    advance(0.05);
    ASSERT_EQ(firstLine(setInt(graph, "current-graph", 4)), "");
    EXPECT_EQ(graph->getFadePosition(), 1.0);
    EXPECT_FALSE(graph->getIsFading());

    // Unchanged: nothing starts, the curves stay as built.
    advance(1.0);
    ASSERT_TRUE(prepare(graph));
    ASSERT_EQ(firstLine(setInt(graph, "current-graph", 4)), "");
    EXPECT_FALSE(graph->getIsFading());
    EXPECT_EQ(listOf(graph->getPreviousList()), std::vector<int>{2});

    CGraph* instant = nullptr;
    graph->release();
    instant = fadingGraph("0");
    ASSERT_NE(instant, nullptr);
    advance(1.0);
    ASSERT_EQ(firstLine(setInt(instant, "current-graph", 0)), "");
    EXPECT_TRUE(instant->getIsFading());
    EXPECT_EQ(instant->getFadePosition(), 0.0);
    advance(0.001);
    tick();
    EXPECT_EQ(instant->getFadePosition(), 1.0);
    EXPECT_FALSE(instant->getIsFading());
}

// With colorized bands on, the surface's selection list is the graph's; an unchanged list starts
// no fade, and selected bands are filled at "colorized-bands-opacity".
TEST_F(GraphFade, ColorizedBandsTakeTheSurfaceSelection)
{
    surface->colorized = true;
    setBand(0, 1, 100.0, 2.0, 1.0);
    setBand(3, 1, 4000.0, 0.5, 1.0);
    drain();
    CGraph* graph = fadingGraph("0.1");
    ASSERT_NE(graph, nullptr);
    advance(0.5);
    surface->selection = {0};
    ASSERT_EQ(firstLine(setInt(graph, "current-graph", 3)), "");
    EXPECT_EQ(listOf(graph->getCurrentList()), (std::vector<int>{0, 3}));
    EXPECT_TRUE(graph->getIsFading());
    advance(0.2);
    tick();
    EXPECT_FALSE(graph->getIsFading());
    // The surface's selection stays {0, 3} with 0 current: no change, no fade.
    surface->selection = {0, 3};
    ASSERT_EQ(firstLine(setInt(graph, "current-graph", 0)), "");
    EXPECT_FALSE(graph->getIsFading());
    EXPECT_EQ(listOf(graph->getCurrentList()), (std::vector<int>{0, 3}));

    ASSERT_TRUE(prepare(graph));
    const auto& curves = graph->getCurves();
    const auto& draw = graph->getDrawData();
    ASSERT_EQ(draw.colors.getCount(), curves.getCount());
    for (int i = 0; i < curves.getCount(); ++i) {
        SCOPED_TRACE(i);
        if (curves[i].bandIndex < 0) {
            EXPECT_EQ(draw.fillOpacities[i], 0.0);
            continue;
        }
        // Each band its own ramp: the spectrum colour of its position, brought to unit brightness.
        CColor::CColorRGB rgb;
        CColor::getSpectrumColor(curves[i].bandIndex / 10.0, rgb);
        CColorizedBandColor expected;
        expected.assign(rgb, nullptr, true);
        CColor::CColorRGBInt drawn, wanted;
        draw.colors[i]->getRGB(drawn, 255);
        expected.getColor().getRGB(wanted, 255);
        EXPECT_EQ(drawn.R, wanted.R);
        EXPECT_EQ(drawn.G, wanted.G);
        EXPECT_EQ(drawn.B, wanted.B);
        EXPECT_EQ(draw.fillOpacities[i], curves[i].isHighlighted ? 0.5 : 0.0);
    }
}

} // namespace
} // namespace lumo::graphtest
