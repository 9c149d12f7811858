// The steps of the surface's draw queue that the product's switches leave off or that only a
// gesture reaches: the selection area's fill and tiled edges, the brush of a hovered segment
// dragged by its other end and the horizon line of a curve without segments; and the end of a
// gesture whose button comes up over another view.
#include "SurfaceGestureFixture.h"
#include "TestControlSurfaceCurveFixture.h"

#include <string>
#include <vector>

namespace lumo::cstest {
namespace {

using StepIndex = GestureIndex;
using Visual = CControlSurfaceVisual;

class ControlSurfaceDrawStepsTest : public SurfaceGestureTest {
protected:
    const Visual::CDrawQueueItem& item(int i) { return s->getDrawQueue()[i]; }
    int queueCount() { return s->getDrawQueue().getCount(); }
    // The queue's images at that opacity, in order.
    std::vector<int> imagesAt(double opacity)
    {
        std::vector<int> out;
        for (int i = 0; i < queueCount(); ++i)
            if (item(i).kind == Visual::DrawImage && item(i).opacity == opacity)
                out.push_back(item(i).image);
        return out;
    }
};

// A press on empty space dragged across: after the markers and rings come the area's fill and
// its four edges, all in the area's clip region, images 50 tiled across at the top-left and
// bottom-right corners, images 60 tiled down at the same corners.
TEST_F(ControlSurfaceDrawStepsTest, TheSelectionAreaIsAFillUnderFourTiledEdges)
{
    ASSERT_NO_FATAL_FAILURE(makeGestureSurface());
    spreadBands();
    const CRectangle& area = s->getActualArea();
    const double left = band(1).x - 10.0, top = area.y + 2.0;
    ASSERT_EQ(firstLine(press(left, top)), "");
    ASSERT_EQ(firstLine(moveTo(band(2).x + 10.0, area.y + area.height - 2.0)), "");
    ASSERT_TRUE(s->prepareDraw());
    const int n = queueCount();
    ASSERT_GE(n, 5);
    const Visual::CDrawQueueItem& fill = item(n - 5);
    EXPECT_EQ(fill.kind, Visual::DrawFilledRect);
    EXPECT_EQ(fill.alpha, 255);
    const struct {
        int image;
        bool tileX, tileY;
    } edges[] = {{50, true, false}, {50, true, false}, {60, false, true}, {60, false, true}};
    for (int k = 0; k < 4; ++k) {
        SCOPED_TRACE(k);
        const Visual::CDrawQueueItem& edge = item(n - 4 + k);
        EXPECT_EQ(edge.kind, Visual::DrawImage);
        EXPECT_EQ(edge.image, edges[k].image);
        EXPECT_EQ(edge.tileX, edges[k].tileX);
        EXPECT_EQ(edge.tileY, edges[k].tileY);
        EXPECT_EQ(edge.opacity, 1.0);
        EXPECT_EQ(edge.clipRegion, fill.clipRegion);
    }
    // The top and left edges start at the area's top-left corner (in the window's pixels).
    EXPECT_EQ(item(n - 4).pos.y, item(n - 2).pos.y);
    EXPECT_EQ(item(n - 4).pos.x, item(n - 2).pos.x);
    EXPECT_LT(item(n - 4).pos.y, item(n - 3).pos.y);
    EXPECT_LT(item(n - 2).pos.x, item(n - 1).pos.x);

    // After the release no area is drawn.
    ASSERT_EQ(firstLine(release(band(2).x + 10.0, area.y + area.height - 2.0)), "");
    ASSERT_TRUE(s->prepareDraw());
    for (int i = 0; i < queueCount(); ++i)
        EXPECT_NE(item(i).kind, Visual::DrawFilledRect) << i;
    liftHold();
}

// Segments drawn between the bands: the hovered one takes the thicker brush, unless the drag
// holds its ends the other way round.
TEST_F(ControlSurfaceDrawStepsTest, AHoveredSegmentDraggedByItsOtherEndKeepsTheThinBrush)
{
    ASSERT_NO_FATAL_FAILURE(makeGestureSurface({{"is-draw-segments", "true"}}, {{"is-drag-segments", "true"}}));
    s->useBrushes(&brushes);
    spreadBands();
    ASSERT_EQ(s->getSegments().getCount(), 4);
    const CBrush* thick = s->getBrush(3.5);
    const CBrush* thin = s->getBrush(2.5);
    ASSERT_NE(thick, nullptr);
    ASSERT_NE(thin, thick);
    // The middle of the segment from band 2 to band 3.
    ASSERT_EQ(firstLine(hover((band(2).x + band(3).x) / 2.0, (band(2).y + band(3).y) / 2.0)), "");
    const int hovered = s->getHoveredSegment();
    ASSERT_GE(hovered, 0);
    const auto brushes = [&] {
        std::vector<const CBrush*> out;
        for (int i = 0; i < queueCount(); ++i)
            if (item(i).kind == Visual::DrawPolyLine)
                out.push_back(item(i).brush);
        return out;
    };
    ASSERT_TRUE(s->prepareDraw());
    std::vector<const CBrush*> expected(4, thin);
    expected[static_cast<size_t>(hovered)] = thick;
    EXPECT_EQ(brushes(), expected);
    s->setIsDragSegmentReversed(true);
    ASSERT_TRUE(s->prepareDraw());
    EXPECT_EQ(brushes(), std::vector<const CBrush*>(4, thin));
    s->setIsDragSegmentReversed(false);
}

// A press on a band whose release comes over another view: the cancel ends the drag as a
// release where the pointer last was (the band stays there, the step is submitted and the
// hold lifts); a sweep's cancel takes its band away without a step.
TEST_F(ControlSurfaceDrawStepsTest, ACancelEndsTheGestureAsAReleaseWouldWithoutIt)
{
    addInitialised(ui, "core:object", "steps-units-x", {});
    addInitialised(ui, "core:object", "steps-units-y", {});
    auto* groups = dynamic_cast<CValueList*>(addInitialised(ui, CValueList::Tag, "steps-groups", {}));
    ASSERT_NE(groups, nullptr);
    CValueList::Strings list;
    list.add(CString("Main;1"));
    ASSERT_EQ(groups->setValues(list), 0);
    ASSERT_NO_FATAL_FAILURE(makeGestureSurface({{"label-units-x", "ui.steps-units-x"},
                                                {"label-units-y", "ui.steps-units-y"},
                                                {"temp-point-filter-mode", "10"},
                                                {"temp-point-audio-groups", "ui.steps-groups"}}));
    spreadBands();
    const double x = band(2).x, y = band(2).y;
    ASSERT_EQ(firstLine(press(x, y)), "");
    ASSERT_EQ(firstLine(moveTo(x + 10.0, y - 20.0)), "");
    const double movedX = point(2).x, movedY = point(2).y;
    ASSERT_GT(s->getGroupUndo().getParamCount(), 0);
    ASSERT_EQ(firstLine(s->onMouseCancel()), "");
    EXPECT_FALSE(s->getIsButtonDown());
    EXPECT_FALSE(s->getDragInfo().getIsStarted());
    EXPECT_EQ(s->getGroupUndo().getParamCount(), 0) << "submitted";
    EXPECT_TRUE(s->hasUnholdTimer());
    liftHold();
    EXPECT_NEAR(point(2).x, movedX, 1e-9);
    EXPECT_NEAR(point(2).y, movedY, 1e-9);

    // A cancel with no gesture under way changes nothing.
    ASSERT_EQ(firstLine(s->onMouseCancel()), "");
    EXPECT_FALSE(s->hasUnholdTimer());

    const CRectangle& area = s->getActualArea();
    const double ex = (band(3).x + band(4).x) / 2.0, ey = area.y + 6.0;
    ASSERT_EQ(firstLine(press(ex, ey, {{"is-ctrl", 1}})), "");
    settle();
    ASSERT_TRUE(s->getSweep().isRunning());
    ASSERT_DOUBLE_EQ(layer0().paramCount->getRealValue(0, -1), 6.0);
    ASSERT_EQ(firstLine(moveTo(ex + 15.0, ey + 20.0)), "");
    ASSERT_EQ(firstLine(s->onMouseCancel()), "");
    settle();
    EXPECT_FALSE(s->getSweep().isRunning());
    EXPECT_FALSE(s->getIsButtonDown());
    EXPECT_DOUBLE_EQ(layer0().paramCount->getRealValue(0, -1), 5.0);
    EXPECT_EQ(s->getGroupUndo().getParamCount(), 0);
    liftHold();

    // A release lost over another window, neither release nor cancel: the next move names no held
    // button, and the sweep ends there as the cancel ends it.
    ASSERT_EQ(firstLine(press(ex, ey, {{"is-ctrl", 1}})), "");
    settle();
    ASSERT_TRUE(s->getSweep().isRunning());
    ASSERT_EQ(firstLine(moveTo(ex + 15.0, ey + 20.0)), "");
    ASSERT_EQ(firstLine(hover(ex + 30.0, ey + 10.0)), "");
    settle();
    EXPECT_FALSE(s->getSweep().isRunning());
    EXPECT_FALSE(s->getIsButtonDown());
    EXPECT_DOUBLE_EQ(layer0().paramCount->getRealValue(0, -1), 5.0);
    liftHold();
}

// Panning the zoomed view with Alt and the right button counts as the pointer being outside
// until its release, or a release over another view.
TEST_F(ControlSurfaceDrawStepsTest, AZoomPanCountsAsThePointerOutsideUntilItEnds)
{
    ASSERT_NO_FATAL_FAILURE(makeGestureSurface({{"is-zooming-enabled", "true"}}));
    ASSERT_EQ(firstLine(s->onMouseEnter()), "");
    for (const bool cancelled : {false, true}) {
        SCOPED_TRACE(cancelled ? "cancelled" : "released");
        ASSERT_FALSE(s->getIsMouseOutside());
        pointerAt(100.0, 60.0);
        CObject::CAttributeMap press = mouseEvent(100.0, 60.0, {{"is-alt", 1}});
        ASSERT_EQ(firstLine(s->onMousePressR(press)), "");
        EXPECT_TRUE(s->getIsMouseOutside());
        if (cancelled) {
            ASSERT_EQ(firstLine(s->onMouseCancelR()), "");
        } else {
            CObject::CAttributeMap release = mouseEvent(100.0, 60.0);
            ASSERT_EQ(firstLine(s->onMouseReleaseR(release)), "");
        }
        EXPECT_FALSE(s->getIsMouseOutside());
    }
}

// ---- A curve in simple x-y mode ----

using ControlSurfaceCurveDrawStepsTest = ControlSurfaceCurveTest;

// A curve layer whose points make no segments draws the horizon: one line across the middle of
// the area with the horizon brush in the segment colour; once its points make segments, those
// are drawn instead.
TEST_F(ControlSurfaceCurveDrawStepsTest, ACurveWithoutSegmentsDrawsTheHorizon)
{
    s = makeSurface({{"is-simple-xy-param-mode", "true"}, {"is-draw-segments", "true"}}, [&](CObject* surface) {
        CObject* layer = plainChild(surface, CControlSurfaceLayer::Tag, "curve", productLayerAttrs());
        plainChild(layer, CUIParam::Tag, "ui-param-xy", {{"bridge", "ui.eq-curve-bridge"}, {"element", "0"}});
    });
    ASSERT_NE(s, nullptr);
    s->useBrushes(&brushes);
    settle();
    const auto lines = [&] {
        std::vector<const CControlSurfaceVisual::CDrawQueueItem*> out;
        for (int i = 0; i < s->getDrawQueue().getCount(); ++i)
            if (s->getDrawQueue()[i].kind == CControlSurfaceVisual::DrawPolyLine)
                out.push_back(&s->getDrawQueue()[i]);
        return out;
    };
    ASSERT_TRUE(s->prepareDraw());
    ASSERT_EQ(s->getSegments().getCount(), 0);
    const auto drawn = lines();
    ASSERT_EQ(drawn.size(), 1u);
    const CControlSurfaceVisual::CDrawQueueItem& horizon = *drawn[0];
    EXPECT_NE(horizon.brush, nullptr);
    EXPECT_EQ(horizon.brush, s->getBrush(1.5));
    EXPECT_EQ(horizon.opacity, 1.0);
    EXPECT_EQ(horizon.alpha, 255);
    EXPECT_EQ(horizon.color, s->getViewColors()->getColor(2));
    ASSERT_EQ(horizon.points.getCapacity(), 2);
    const CRectangle& area = s->getActualArea();
    const double y = s->getDrawOriginY() + area.y + area.height / 2.0;
    EXPECT_DOUBLE_EQ(horizon.points[0].y, y);
    EXPECT_DOUBLE_EQ(horizon.points[1].y, y);
    EXPECT_DOUBLE_EQ(horizon.points[0].x, s->getDrawOriginX() + area.x);
    EXPECT_DOUBLE_EQ(horizon.points[1].x - horizon.points[0].x, area.width);

    CObject* layer = s->findObject(CString(".curve"));
    ASSERT_NE(layer, nullptr);
    ASSERT_EQ(firstLine(layer->setAttribute(CString("is-drag-segments"), CString("true"), true)), "");
    settle();
    ASSERT_TRUE(s->prepareDraw());
    EXPECT_EQ(s->getSegments().getCount(), 2);
    EXPECT_EQ(static_cast<int>(lines().size()), 2) << "the segments, no horizon";
}

} // namespace
} // namespace lumo::cstest
