// Zooming into a rectangle, zooming out, panning, and the automatic scrolling that brings points
// into view, through two scrollable views beside the surface.
#include "CViewArea.h"
#include "TestControlSurfaceEventsFixture.h"

#include <algorithm>

namespace lumo::cstest {
namespace {

class ControlSurfaceZoomTest : public ControlSurfaceEventsTest {
protected:
    void SetUp() override
    {
        ControlSurfaceEventsTest::SetUp();
        if (HasFatalFailure())
            return;
    }

    // The x view 200 pixels wide and the y view 100 high, each showing part of its content.
    void makeZoomViews(const AttrList& xMore = {}, const AttrList& yMore = {})
    {
        AttrList xAttrs = {{"placement", "overlay"}, {"width", "200"}, {"height", "100"}, {"is-scrollable", "true"}};
        AttrList yAttrs = xAttrs;
        replace(xAttrs, xMore);
        replace(yAttrs, yMore);
        CObject* made = nullptr;
        ASSERT_EQ(firstLine(makeWithChildren(made, root, CView::Tag, "zoom-x", xAttrs, nullptr)), "");
        zoomX = dynamic_cast<CView*>(made);
        ASSERT_EQ(firstLine(makeWithChildren(made, root, CView::Tag, "zoom-y", yAttrs, nullptr)), "");
        zoomY = dynamic_cast<CView*>(made);
        ASSERT_NE(zoomX, nullptr);
        ASSERT_NE(zoomY, nullptr);
        makeEventsSurface({{"scroller-base-view-x", "^zoom-x"}, {"scroller-base-view-y", "^zoom-y"},
                           {"scroller-base-view-y-alt", "^zoom-y"}, {"is-zooming-enabled", "true"}});
        layout();
        width = s->getActualArea().width;
        height = s->getActualArea().height;
        ASSERT_GT(width, 20.0);
        ASSERT_GT(height, 20.0);
    }

    static double attr(CView* view, const char* name)
    {
        CAttribute* found = view->findAttribute(CString(name));
        return found != nullptr ? found->getDouble(-1.0) : -1.0;
    }
    static double offsetOf(CView* view, bool isX)
    {
        return view->getViewArea()->getValue(isX ? CViewArea::VirtualOffsetX : CViewArea::VirtualOffsetY);
    }

    CView* zoomX = nullptr;
    CView* zoomY = nullptr;
    double width = 0.0;
    double height = 0.0;
};

TEST_F(ControlSurfaceZoomTest, ARectangleShorterThanTenPixelsDoesNotZoom)
{
    makeZoomViews();
    struct Case {
        double pixels;
        bool zooms;
    };
    for (const Case& c : std::vector<Case>{{9.0, false}, {10.0, true}}) {
        SCOPED_TRACE(c.pixels);
        ASSERT_EQ(firstLine(zoomX->setAttribute(CString("ratio-x"), 1.0, true)), "");
        s->setZoomStart(CPoint(0.2, 0.5));
        ASSERT_EQ(firstLine(s->zoomIn(CPoint(0.2 + c.pixels / width, 0.5))), "");
        EXPECT_EQ(attr(zoomX, "ratio-x") < 1.0, c.zooms);
    }
    // The diagonal counts: 6 by 8 pixels is 10 across.
    ASSERT_EQ(firstLine(zoomX->setAttribute(CString("ratio-x"), 1.0, true)), "");
    s->setZoomStart(CPoint(0.2, 0.2));
    ASSERT_EQ(firstLine(s->zoomIn(CPoint(0.2 + 6.0 / width, 0.2 + 8.0 / height))), "");
    EXPECT_LT(attr(zoomX, "ratio-x"), 1.0);
}

TEST_F(ControlSurfaceZoomTest, ANarrowRectangleWidensAroundItsCentreAndStaysInside)
{
    makeZoomViews({{"min-ratio-x", "0.2"}}, {{"min-ratio-y", "0.1"}});
    struct Case {
        const char* name;
        CPoint start, end;
        double ratioX, offsetX, ratioY, offsetY;
    };
    const std::vector<Case> cases = {
        {"wide enough", {0.1, 0.2}, {0.5, 0.6}, 0.4, 0.1, 0.4, 0.2},
        {"drawn backwards", {0.5, 0.6}, {0.1, 0.2}, 0.4, 0.1, 0.4, 0.2},
        {"narrow in the middle", {0.5, 0.1}, {0.6, 0.9}, 0.2, 0.45, 0.8, 0.1},
        {"narrow at the right edge", {0.9, 0.1}, {1.0, 0.9}, 0.2, 0.8, 0.8, 0.1},
        // Widened around its centre it would start before the whole: it starts at the start.
        {"narrow at the left edge", {0.0, 0.1}, {0.1, 0.9}, 0.2, 0.0, 0.8, 0.1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each rectangle is drawn on the whole.
        ASSERT_EQ(firstLine(s->zoomOut()), "");
        s->setZoomStart(c.start);
        ASSERT_EQ(firstLine(s->zoomIn(c.end)), "");
        EXPECT_NEAR(attr(zoomX, "ratio-x"), c.ratioX, 1e-12);
        EXPECT_NEAR(attr(zoomX, "offset-x"), c.offsetX, 1e-12);
        EXPECT_NEAR(attr(zoomY, "ratio-y"), c.ratioY, 1e-12);
        EXPECT_NEAR(attr(zoomY, "offset-y"), c.offsetY, 1e-12);
    }
    ASSERT_EQ(firstLine(s->zoomOut()), "");
    EXPECT_EQ(attr(zoomX, "offset-x"), 0.0);
    EXPECT_EQ(attr(zoomX, "ratio-x"), 1.0);
    EXPECT_EQ(attr(zoomY, "offset-y"), 0.0);
    EXPECT_EQ(attr(zoomY, "ratio-y"), 1.0);
}

// The views lie beside the surface, which shows their visible windows: a rectangle drawn on a
// zoomed view zooms into what it shows, and a pan moves the content as far as the pointer.
TEST_F(ControlSurfaceZoomTest, ASecondRectangleZoomsIntoWhatTheZoomedViewShows)
{
    makeZoomViews();
    s->setZoomStart(CPoint(0.2, 0.2));
    ASSERT_EQ(firstLine(s->zoomIn(CPoint(0.6, 0.6))), "");
    ASSERT_NEAR(attr(zoomX, "ratio-x"), 0.4, 1e-12);
    ASSERT_NEAR(attr(zoomY, "offset-y"), 0.2, 1e-12);
    // The right half across and the top half down of what shows: 0.4 to 0.6 of the whole across,
    // 0.2 to 0.4 down.
    s->setZoomStart(CPoint(0.5, 0.0));
    ASSERT_EQ(firstLine(s->zoomIn(CPoint(1.0, 0.5))), "");
    EXPECT_NEAR(attr(zoomX, "ratio-x"), 0.2, 1e-6);
    EXPECT_NEAR(attr(zoomX, "offset-x"), 0.4, 1e-6);
    EXPECT_NEAR(attr(zoomY, "ratio-y"), 0.2, 1e-6);
    EXPECT_NEAR(attr(zoomY, "offset-y"), 0.2, 1e-6);

    // A quarter of the drawing area's width to the right is a quarter of the 0.2 that shows.
    ASSERT_EQ(firstLine(s->zoomPanPixels(0.25 * width, -0.5 * height)), "");
    EXPECT_NEAR(attr(zoomX, "offset-x"), 0.45, 1e-6);
    EXPECT_NEAR(attr(zoomY, "offset-y"), 0.1, 1e-6);
}

// Following the cursor while the rectangle is drawn arms the scrolling towards the offsets of
// then; the zoom disarms it, or the next ticks would carry the new window back. A rectangle too
// small to zoom leaves it as it was.
TEST_F(ControlSurfaceZoomTest, AZoomEndsTheScrollingTheRectangleArmed)
{
    makeZoomViews();
    s->markBuilt();
    for (const bool zooms : {false, true}) {
        SCOPED_TRACE(zooms);
        ASSERT_EQ(firstLine(s->scrollToPointStart()), "");
        ASSERT_TRUE(s->getIsAutoScrolling());
        s->setZoomStart(CPoint(0.2, 0.2));
        ASSERT_EQ(firstLine(s->zoomIn(zooms ? CPoint(0.6, 0.6) : CPoint(0.2 + 5.0 / width, 0.2))), "");
        EXPECT_EQ(s->getIsAutoScrolling(), !zooms);
    }
    ASSERT_NEAR(attr(zoomX, "offset-x"), 0.2, 1e-12);
    for (int tick = 0; tick < 3; ++tick)
        ASSERT_EQ(firstLine(s->onAutoScrollTimer()), "");
    EXPECT_NEAR(attr(zoomX, "offset-x"), 0.2, 1e-12) << "the window stays where the zoom put it";
}

TEST_F(ControlSurfaceZoomTest, PanningStopsAtBothEnds)
{
    makeZoomViews({{"ratio-x", "0.5"}, {"offset-x", "0.2"}}, {{"ratio-y", "0.25"}, {"offset-y", "0.5"}});
    ASSERT_NEAR(offsetOf(zoomX, true), 0.2, 1e-6);
    struct Case {
        double dx, dy, offsetX, offsetY;
    };
    const std::vector<Case> cases = {{-0.1, 0.1, 0.1, 0.6}, {-0.5, 0.0, 0.0, 0.6}, {0.8, 0.8, 0.5, 0.75}};
    for (const Case& c : cases) {
        ASSERT_EQ(firstLine(s->zoomPan(c.dx, c.dy)), "");
        EXPECT_NEAR(attr(zoomX, "offset-x"), c.offsetX, 1e-6);
        EXPECT_NEAR(attr(zoomY, "offset-y"), c.offsetY, 1e-6);
    }
}

TEST_F(ControlSurfaceZoomTest, TheTargetKeepsAPointTwentyPixelsInside)
{
    // 200 pixels, a quarter visible: the visible part spans 0..50 pixels.
    makeZoomViews({{"ratio-x", "0.25"}}, {{"ratio-y", "1"}});
    s->markBuilt();
    ASSERT_EQ(firstLine(s->scrollToPointStart()), "");
    EXPECT_TRUE(s->getIsAutoScrolling());
    struct Case {
        const char* name;
        double pixelX;
        double targetX;
    };
    const std::vector<Case> cases = {
        {"well inside", 25.0, 0.0},
        // 10 pixels inside the right edge: the target puts it 20 pixels inside.
        {"near the right edge", 40.0, (40.0 + 20.0) / 200.0 - 0.25},
        {"beyond the end", 199.0, 0.75}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        s->scrollToPoint(c.pixelX / 200.0, 0.5, true);
        EXPECT_NEAR(s->getScrollTarget().x, c.targetX, 1e-12);
    }
}

TEST_F(ControlSurfaceZoomTest, EachTickMovesFifteenPercentOfTheWayUntilNothingChanges)
{
    makeZoomViews({{"ratio-x", "0.25"}}, {{"ratio-y", "1"}});
    s->markBuilt();
    ASSERT_EQ(firstLine(s->scrollToPointStart()), "");
    // A point at 130 of 200 pixels, beyond the visible quarter: kept 20 pixels inside the right
    // edge, the visible part starts at 100 pixels.
    s->scrollToPoint(0.65, 0.5, true);
    ASSERT_NEAR(s->getScrollTarget().x, 0.5, 1e-12);
    std::vector<double> offsets;
    for (int tick = 0; tick < 1000 && s->getIsAutoScrolling(); ++tick) {
        ASSERT_EQ(firstLine(s->scrollToPointAdvance()), "");
        offsets.push_back(attr(zoomX, "offset-x"));
    }
    EXPECT_FALSE(s->getIsAutoScrolling());
    ASSERT_GE(offsets.size(), 3u);
    // The view keeps its offset as a float, which the next step starts from.
    EXPECT_NEAR(offsets[0], 0.075, 1e-7);
    EXPECT_NEAR(offsets[1], 0.13875, 1e-7);
    EXPECT_NEAR(offsets[2], 0.85 * 0.13875 + 0.075, 1e-7);
    // The view places its content on whole pixels, which ends the approach just short of it.
    EXPECT_NEAR(offsets.back(), 0.5, 0.005);
    // The last tick changed nothing.
    EXPECT_EQ(offsets[offsets.size() - 1], offsets[offsets.size() - 2]);
}

TEST_F(ControlSurfaceZoomTest, NothingScrollsBeforeTheSurfaceIsBuiltOrOnATinyView)
{
    makeZoomViews({{"ratio-x", "0.25"}}, {{"ratio-y", "1"}});
    ASSERT_EQ(firstLine(s->scrollToPointStart()), "");
    EXPECT_FALSE(s->getIsAutoScrolling());

    zoomX->setAttribute(CString("width"), CString("0.05"), true);
    layout();
    s->markBuilt();
    ASSERT_EQ(firstLine(s->scrollToPointStart()), "");
    s->scrollToPoint(0.9, 0.5, true);
    EXPECT_EQ(s->getScrollTarget().x, 0.0);
}

TEST_F(ControlSurfaceZoomTest, TheTimerBringsTheSelectedBandIntoView)
{
    makeZoomViews({{"ratio-x", "0.25"}}, {{"ratio-y", "1"}});
    s->markBuilt();
    writeBand(2, 1.0, 12000.0, 1.0);
    frame();
    s->getSelection()->clearSelectedPoints(true);
    s->getSelection()->selectPoint(CControlSurfaceStructs::CCSPointIndex(0, 2), true);
    const double x = layer0().points[2].x;
    ASSERT_GT(x * 200.0, 50.0);

    // In slider mode the timer leaves the views alone.
    s->setIsSliderMode(true);
    ASSERT_EQ(firstLine(s->scrollToPointStart()), "");
    ASSERT_EQ(firstLine(s->runEvent(CString("auto-scroll-timer"))), "");
    EXPECT_EQ(attr(zoomX, "offset-x"), -1.0);
    s->setIsSliderMode(false);

    double previous = 0.0;
    int ticks = 0;
    for (; ticks < 1000 && s->getIsAutoScrolling(); ++ticks) {
        ASSERT_EQ(firstLine(s->runEvent(CString("auto-scroll-timer"))), "");
        const double now = std::max(0.0, attr(zoomX, "offset-x"));
        EXPECT_GE(now, previous);
        previous = now;
    }
    EXPECT_FALSE(s->getIsAutoScrolling());
    EXPECT_GT(ticks, 3);
    // The band ends up inside the visible quarter, 20 pixels from its right edge or more.
    const double start = offsetOf(zoomX, true) * 200.0;
    EXPECT_GT(x * 200.0, start);
    EXPECT_LT(x * 200.0, start + 50.0 - 19.0);
}

} // namespace
} // namespace lumo::cstest
