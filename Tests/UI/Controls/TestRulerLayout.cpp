// The ruler's layout pass through the window's layout: the three label orders on real views,
// anchors, label views made once and hidden when not needed, hidden labels and hairlines, grid
// positions for graphs, and the ticks drawn at the stated geometry.
#include "TestRulerFixture.h"

#include <gtest/gtest.h>

#include <cmath>

namespace lumo::rulertest {
namespace {

int rulerSnap(double x)
{
    return static_cast<int>(std::round(std::round(x * 10.0) * 0.1));
}

// The distance of a value from the maximum end on a linear scale of extent pixels.
double rulerOffsetFromMax(double value, double min, double max, double extent)
{
    return (max - value) / (max - min) * extent;
}

struct RulerOrderCase {
    const char* name;
    const char* placement;
    const char* width;
    const char* height;
    const char* min;
    const char* max;
    const char* isLog;
    const char* labelSize;
    const char* stepping;
    std::vector<std::string> labels;
};

TEST_F(RulerTest, LabelOrdersOnRealViews)
{
    const RulerOrderCase cases[] = {
        {"meter scale -60..6 on 200 px",
         "left", "300", "200", "-60", "6", "false", "12.5", "0.5/1/3 1/3/6 3/6/12",
         {"6", "-60", "0", "-12", "-24", "-36", "-48", "-6", "-18", "-30", "-42", "-54"}},
        {"gain -9..9 on 300 px",
         "left", "300", "300", "-9", "9", "false", "13", "0.5/1/3 1/3/6 3/6/12 6/12/24",
         {"9", "-9", "0", "6", "-6", "3", "-3"}},
        {"frequency 20..16000 on 600 px",
         "bottom", "600", "200", "20", "16000", "true", "20", "0.5/1/3 1/3/6 3/6/12 6/12/24",
         {"16k", "20", "10k", "7k", "5k", "3k", "2k", "1k", "700", "500", "300", "200", "100", "70", "50", "30"}},
    };
    for (const RulerOrderCase& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_NE(openWindow({{"width", c.width}, {"height", c.height}}), nullptr);
        CRuler* ruler = makeRuler(with(rulerAttrs(c.placement), {{"label-size", c.labelSize}, {"ruler-stepping", c.stepping}}),
                                  c.min, c.max, c.isLog);
        ASSERT_NE(ruler, nullptr) << ::testing::PrintToString(lastError);
        EXPECT_EQ(calcTitles(ruler), c.labels);
        EXPECT_EQ(shownTitles(ruler), c.labels);
        EXPECT_EQ(ruler->getLabelViewCount(), static_cast<int>(c.labels.size()));
        const CRectangle f = ruled->getLayoutRect();
        if (ruler->getIsVertical()) {
            EXPECT_EQ(ruler->calc.coordMax, 0.0);
            EXPECT_EQ(ruler->calc.coordMin, f.height - 1);
        } else {
            EXPECT_EQ(ruler->calc.coordMin, 0.0);
            EXPECT_EQ(ruler->calc.coordMax, f.width - 1);
        }
        window->release();
        window = nullptr;
        palettedRoots.clear();
        layout();
    }
}

TEST_F(RulerTest, AnchorsSitOnTheRuledViewsEdge)
{
    CRuler* ruler = makeRuler(rulerAttrs("left"));
    ASSERT_NE(ruler, nullptr);
    const CRectangle f = ruled->getLayoutRect();
    ASSERT_EQ(f.height, 200.0);
    EXPECT_EQ(ruler->getLayoutRect().width, 20.0);
    const auto& points = ruler->getHairlinePoints();
    ASSERT_EQ(points.count(CRulerCalc::LevelMain), 1u);
    const auto& main = points.at(CRulerCalc::LevelMain);
    ASSERT_EQ(main.getCount(), 3);
    // The maximum at coordinate 0, the minimum at 199, zero in between; x on the view's left edge.
    const int expectedY[3] = {rulerSnap(f.y), rulerSnap(f.y + 199),
                              rulerSnap(f.y + rulerOffsetFromMax(0, -60, 6, 199))};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(main[i].x, rulerSnap(f.x));
        EXPECT_EQ(main[i].y, expectedY[i]);
    }
    // Fine hairlines every 3 units between the labelled ones.
    ASSERT_EQ(points.count(CRulerCalc::LevelFine), 1u);
    EXPECT_GT(points.at(CRulerCalc::LevelFine).getCount(), 0);
}

TEST_F(RulerTest, LabelViewsAreMadeOnceAndHiddenWhenNotNeeded)
{
    CRuler* ruler = makeRuler(rulerAttrs("left"));
    ASSERT_NE(ruler, nullptr);
    const int made = ruler->getLabelViewCount();
    ASSERT_EQ(made, 12);
    std::vector<CView*> views;
    for (int i = 0; i < made; ++i)
        views.push_back(ruler->getLabelView(i));
    // A narrower range needs fewer labels: the rest are hidden, none is released.
    ASSERT_EQ(range->setAttribute(CString("min"), CString("-6"), true), 0);
    layout();
    const auto fewer = calcTitles(ruler);
    ASSERT_LT(fewer.size(), 12u);
    EXPECT_EQ(shownTitles(ruler), fewer);
    EXPECT_EQ(ruler->getLabelViewCount(), made);
    for (int i = static_cast<int>(fewer.size()); i < made; ++i)
        EXPECT_EQ(ruler->getLabelView(i)->getOpacity(), 0.0) << i;
    // Back to the full range: the same views show again.
    ASSERT_EQ(range->setAttribute(CString("min"), CString("-60"), true), 0);
    layout();
    EXPECT_EQ(shownTitles(ruler).size(), 12u);
    for (int i = 0; i < made; ++i)
        EXPECT_EQ(ruler->getLabelView(i), views[static_cast<size_t>(i)]);
    // Each label view carries its index and the ruler's keyboard tag.
    EXPECT_EQ(ruler->getLabelView(3)->getIntAttribute(CString("element")), 3);
    EXPECT_EQ(str(ruler->getLabelView(3)->getStringAttribute(CString("text-alignment-v"))), "center");
}

TEST_F(RulerTest, LabelsAndTicksCanBeSwitchedOff)
{
    CRuler* ruler = makeRuler(with(rulerAttrs("left"), {{"is-show-labels", "false"}, {"is-show-hairlines", "false"}}));
    ASSERT_NE(ruler, nullptr);
    EXPECT_EQ(ruler->getLabelViewCount(), 0);
    EXPECT_EQ(ruler->calc.labels.getCount(), 0);
    EXPECT_FALSE(ruler->prepareDraw());
    // The grid still serves graphs.
    CArray<double, 32> coords;
    ruler->getLineCoords(coords);
    EXPECT_GT(coords.getCount(), 3);
}

TEST_F(RulerTest, AMissingLabelTemplateEndsThePass)
{
    struct Case {
        const char* tag;
        const char* message;
    };
    const Case cases[] = {
        {"test:no-such-label", "Run-time template 'test:no-such-label' does not exist."},
        {"test:ruler-not-a-view", "Object of invalid class created (child tag 'test:ruler-not-a-view', child name 'label')."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.tag);
        ASSERT_NE(openWindow(), nullptr);
        ASSERT_NE(makeObject(window, CMinMax::Tag, "range", {{"min", "-60"}, {"max", "6"}, {"scale-power", "1"}}), nullptr);
        auto* ruler = dynamic_cast<CRuler*>(
            makeObject(window, CRuler::Tag, "ruler", with(rulerAttrs("left"), {{"label-tag", c.tag}})));
        ASSERT_NE(ruler, nullptr);
        ASSERT_NE(makeObject(window, CView::Tag, "ruled", {{"placement", "full"}, {"width", "full"}, {"height", "full"}}),
                  nullptr);
        const long error = window->updateDelayedOperations();
        const auto lines = errorLines(error);
        ASSERT_FALSE(lines.empty());
        EXPECT_EQ(lines[0], c.message);
        EXPECT_EQ(ruler->getLabelViewCount(), 0);
        window->release();
        window = nullptr;
        palettedRoots.clear();
    }
}

TEST_F(RulerTest, GridPositionsForGraphs)
{
    // A horizontal ruler over a 600-pixel-wide view: the zero of -299..300 sits at 299.
    ASSERT_NE(openWindow({{"width", "600"}, {"height", "200"}}), nullptr);
    CRuler* ruler = makeRuler(with(rulerAttrs("bottom"), {{"ruler-stepping", "50/1000/1000"}}), "-299", "300");
    ASSERT_NE(ruler, nullptr);
    ASSERT_EQ(ruled->getLayoutRect().width, 600.0);
    CArray<double, 32> coords;
    ruler->getLineCoords(coords);
    ASSERT_EQ(coords.getCount(), 3);
    EXPECT_DOUBLE_EQ(coords[0], 1.0);
    EXPECT_DOUBLE_EQ(coords[1], 0.0);
    EXPECT_DOUBLE_EQ(coords[2], 299.0 / 599.0);
    // The fine hairlines are drawn, but are no grid.
    EXPECT_GT(ruler->getHairlinePoints().at(CRulerCalc::LevelFine).getCount(), 0);
    // Ends set by the owner measure from 0.
    ruler->isEndsSetByOwner = true;
    ruler->calc.coordMax = 0;
    ruler->calc.coordMin = 599;
    ruler->getLineCoords(coords);
    ASSERT_EQ(coords.getCount(), 3);
    EXPECT_DOUBLE_EQ(coords[0], 599.0 / 599.0);
}

TEST_F(RulerTest, TicksAreDrawnAtTheirLengthsBesideTheView)
{
    // Labels off: their glyphs share the tick colour.
    CRuler* ruler = makeRuler(with(rulerAttrs("left"), {{"is-show-labels", "false"}}));
    ASSERT_NE(ruler, nullptr);
    const PixelSurface& s = frame();
    const int edge = rulerSnap(ruled->getLayoutRect().x);
    auto grey = [&](int x, int y) { return s.pixels()[static_cast<size_t>(y * s.stride() + x * 4)]; };
    struct Tick {
        const char* name;
        double value;
        int length;
    };
    // "4 5 6 8": ends and zero 8, the major step (12) 6, the labelled step (6) 5, the fine one 4.
    const Tick ticks[] = {{"maximum", 6, 8}, {"zero", 0, 8}, {"major -12", -12, 6}, {"labelled -18", -18, 5},
                          {"fine -21", -21, 4}};
    for (const Tick& t : ticks) {
        SCOPED_TRACE(t.name);
        const int y = rulerSnap(rulerOffsetFromMax(t.value, -60, 6, 199));
        // From four pixels off the edge, l pixels long.
        for (int x = edge - 4 - t.length + 1; x <= edge - 4; ++x)
            EXPECT_EQ(grey(x, y), textviewtest::TextGrey) << x;
        EXPECT_NE(grey(edge - 4 - t.length, y), textviewtest::TextGrey);
        EXPECT_NE(grey(edge - 3, y), textviewtest::TextGrey);
    }
}

} // namespace
} // namespace lumo::rulertest
