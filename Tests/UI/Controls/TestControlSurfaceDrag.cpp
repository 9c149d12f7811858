// Dragging on the equalizer surface: the threshold of the first move and what it switches on,
// the scaling of several points, axis locks, neighbour distances, clamping, linked moves, the
// selection rectangle, freehand strokes and the bandwidth drag.
#include "AllocationCounter.h"
#include "SurfaceGestureFixture.h"

namespace lumo::cstest {
namespace {

using DragIndex = GestureIndex;

using ControlSurfaceDragTest = SurfaceGestureTest;

// The threshold is checked from both sides and on both axes: 0.9 pixels must leave the band
// untouched and off, while 1 pixel across or 1.5 down starts the drag, moves the point and
// switches the band on with the type its frequency gives.
TEST_F(ControlSurfaceDragTest, TheFirstMoveNeedsOnePixelAndSwitchesTheSelectedBandOn)
{
    ASSERT_NO_FATAL_FAILURE(makeGestureSurface());
    spreadBands();
    const struct {
        const char* name;
        double distance;
        bool started;
    } cases[] = {{"0.9 pixels", 0.9, false}, {"1 pixel", 1.0, true}, {"1.5 pixels down", 1.5, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Band 2 goes back to off at 8000 Hz in each round, because a round that started a drag
        // has moved it and switched it on. The frame then refreshes the marker position that the
        // press aims at.
        writeBand(2, 0.0, 8000.0, 1.0);
        frame();
        ASSERT_EQ(mode(2), 0.0);
        // Two units are in play: band() gives the marker in pixels for the mouse events, point()
        // gives the layer's record normalised to 0..1 for the expectations.
        const double x = band(2).x, y = band(2).y;
        const double beforeX = point(2).x, beforeY = point(2).y;
        ASSERT_EQ(firstLine(press(x, y)), "");
        EXPECT_EQ(selected(), (std::vector<DragIndex>{DragIndex(0, 2)}));
        // Only the 1.5 pixel case exceeds 1.0, so it alone moves down; the other two move to the
        // right.
        const bool down = c.distance > 1.0;
        ASSERT_EQ(firstLine(moveTo(down ? x : x + c.distance, down ? y + c.distance : y)), "");
        EXPECT_EQ(s->getIsPointDragStarted(), c.started);
        if (c.started) {
            // 8000 Hz lies in the third rule's range (7000..96000 Hz): the band comes on as type 3.
            EXPECT_EQ(mode(2), 3.0);
            // The pixel that crosses the threshold is not swallowed: the point moves by the full
            // distance since the press, so 1 pixel right gives 1/w().
            EXPECT_NEAR(point(2).x, beforeX + (down ? 0.0 : c.distance / w()), 1e-12);
            // Pixels grow downwards and values upwards, so 1.5 pixels down lowers y by 1.5/h().
            EXPECT_NEAR(point(2).y, beforeY - (down ? c.distance / h() : 0.0), 1e-12);
            EXPECT_EQ(s->getChangedParams().getCount(), 3); // x, y, bandwidth
        } else {
            EXPECT_EQ(mode(2), 0.0);
            EXPECT_DOUBLE_EQ(point(2).x, beforeX);
            EXPECT_DOUBLE_EQ(point(2).y, beforeY);
            EXPECT_EQ(s->getChangedParams().getCount(), 0);
        }
        ASSERT_EQ(firstLine(release(down ? x : x + c.distance, down ? y + c.distance : y)), "");
        EXPECT_FALSE(s->getIsButtonDown());
        liftHold();
    }
}

TEST_F(ControlSurfaceDragTest, SeveralPointsScaleAroundTheMiddleFromTheFarthest)
{
    ASSERT_NO_FATAL_FAILURE(makeGestureSurface());
    spreadBands();
    const struct {
        const char* name;
        double y1, y2;
        int active;
        double dragUp; // fraction of the height, free total
        // The sign is -1 where the active point lies below the middle and the anchor above it.
        // Dragging up by 0.1 then shrinks the anchor's distance from 0.3 to 0.2, ratio 2/3, and
        // the active point still rises with the pointer, from 0.3 to 0.367.
        double sign;
        double expect1, expect2;
    } cases[] = {
        {"both above, first active", 0.8, 0.6, 1, 0.1, 1.0, 0.9, 0.5 + 0.1 * 4.0 / 3.0},
        {"both above, second active", 0.8, 0.6, 2, 0.1, 1.0, 0.9, 0.5 + 0.1 * 4.0 / 3.0},
        {"active below the middle", 0.8, 0.3, 2, 0.1, -1.0, 0.5 + 0.3 * 2.0 / 3.0, 0.5 - 0.2 * 2.0 / 3.0},
        {"dragged down", 0.8, 0.6, 1, -0.15, 1.0, 0.65, 0.5 + 0.1 * 0.5},
        // Bands just switched on sit at 0 dB: no ratio moves points on the middle, they move as one.
        {"both on the middle", 0.5, 0.5, 1, 0.1, 1.0, 0.6, 0.6},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto* layer = s->getLayer(0);
        CControlSurfaceSelection* sel = s->getSelection();
        sel->clearSelectedPoints(true);
        sel->selectPoint(DragIndex(0, 1), true);
        sel->selectPoint(DragIndex(0, 2), true);
        // The heights are written straight into the records, y and visualY alike, so each case
        // starts from its own table values and not from where the case before left the points.
        layer->points[1].y = layer->points[1].visualY = c.y1;
        layer->points[2].y = layer->points[2].visualY = c.y2;
        s->setActivePointRaw(DragIndex(0, c.active));
        s->setNextActivePointRaw(DragIndex());
        // Point 1 is at least as far from the middle as point 2 in each row, so it is the expected
        // anchor even when point 2 is the active one.
        const DragIndex anchor(0, 1);
        pointerAt(200.0, 200.0);
        ASSERT_EQ(firstLine(s->startDragSelectedPoints(200.0, 200.0, 200.0, 200.0, &anchor)), "");
        EXPECT_TRUE(s->getScaleAnchorPoint() == DragIndex(0, 1));
        EXPECT_EQ(s->getScaleSign(), c.sign);
        // Up means a smaller pixel y, hence the subtraction; the row with -0.15 moves the pointer
        // down instead.
        pointerAt(200.0, 200.0 - c.dragUp * h());
        ASSERT_EQ(firstLine(s->handlePointDrag(200.0, 200.0 - c.dragUp * h(), false, false, false)), "");
        EXPECT_NEAR(point(1).y, c.expect1, 1e-9);
        EXPECT_NEAR(point(2).y, c.expect2, 1e-9);
        s->stopDragSelectedPoints();
        // These cases call start and stop directly and send no mouse release, so the group's undo
        // is ended here before the next case begins.
        s->getGroupUndo().submitCancelled();
    }
    // Without the switch every point follows the pointer by the same amount.
    s->setIsScaleMultiplePoints(false);
    // Points 1 and 2 are still selected from the last case; only their heights need setting again.
    auto* layer = s->getLayer(0);
    layer->points[1].y = 0.8;
    layer->points[2].y = 0.6;
    pointerAt(200.0, 200.0);
    ASSERT_EQ(firstLine(s->startDragSelectedPoints(200.0, 200.0, 200.0, 200.0, nullptr)), "");
    EXPECT_FALSE(s->getScaleAnchorPoint().isDefined());
    pointerAt(200.0, 200.0 - 0.1 * h());
    // The position passed in is 0, 0, yet the points are expected to rise by 0.1: the movement
    // comes from the pointer set by pointerAt, measured from the start at 200, 200.
    ASSERT_EQ(firstLine(s->handlePointDrag(0, 0, false, false, false)), "");
    EXPECT_NEAR(point(1).y, 0.9, 1e-9);
    EXPECT_NEAR(point(2).y, 0.7, 1e-9);
    s->stopDragSelectedPoints();
}

// A locked axis must keep its value exactly as it was before the press, while the free one follows
// the pointer by the full distance.
TEST_F(ControlSurfaceDragTest, CtrlLocksTheHorizontalAndCtrlAltTheVerticalMovement)
{
    ASSERT_NO_FATAL_FAILURE(makeGestureSurface());
    spreadBands();
    const struct {
        const char* name;
        Flags flags;
        bool movesX, movesY;
    } cases[] = {
        {"free", {}, true, true},
        {"ctrl: vertical only", {{"is-ctrl", 1}}, false, true},
        {"ctrl+alt: horizontal only", {{"is-ctrl", 1}, {"is-alt", 1}}, true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Positions are read anew in each round, since the case before has left the band somewhere
        // else.
        const double x = band(2).x, y = band(2).y;
        const double beforeX = point(2).x, beforeY = point(2).y;
        ASSERT_EQ(firstLine(press(x, y)), "");
        // Modifiers come with the moves; the press had none.
        ASSERT_EQ(firstLine(moveTo(x + 10.0, y - 8.0, c.flags)), "");
        // The second move is expected to give 20 and 16 pixels in all, not 30 and 24: a move
        // counts from the press, it is not added to the one before.
        ASSERT_EQ(firstLine(moveTo(x + 20.0, y - 16.0, c.flags)), "");
        EXPECT_NEAR(point(2).x, c.movesX ? beforeX + 20.0 / w() : beforeX, 1e-12);
        EXPECT_NEAR(point(2).y, c.movesY ? beforeY + 16.0 / h() : beforeY, 1e-12);
        ASSERT_EQ(firstLine(release(x + 20.0, y - 16.0)), "");
        liftHold();
    }
}

// One gesture pushes band 2 against its left neighbour, its right neighbour and the top in turn. A
// jump far past a neighbour must end at the limit on this side of it, so the order of the points
// never changes.
TEST_F(ControlSurfaceDragTest, PointsStayInsideTheAreaAndMinDistanceFromTheirNeighbours)
{
    // A horizontal layer keeps its neighbours apart along x.
    ASSERT_NO_FATAL_FAILURE(makeGestureSurface({}, {{"is-vertical", "false"}, {"min-distance", "0.05"}}));
    spreadBands();
    const double x = band(2).x, y = band(2).y;
    ASSERT_EQ(firstLine(press(x, y)), "");
    // Far to the left, past band 1 (x 0.249): stops 0.05 right of it.
    ASSERT_EQ(firstLine(moveTo(x - 0.4 * w(), y)), "");
    EXPECT_NEAR(point(2).x, point(1).x + 0.05, 1e-12);
    // And 0.05 left of band 3 on the other side.
    ASSERT_EQ(firstLine(moveTo(x + 0.4 * w(), y)), "");
    EXPECT_NEAR(point(2).x, point(3).x - 0.05, 1e-12);
    // Up past the top: the value stays at the top of the range.
    ASSERT_EQ(firstLine(moveTo(x, y - 2.0 * h())), "");
    // The top itself may not be passed at all, while the check below leaves 1e-9 for rounding
    // underneath it.
    EXPECT_LE(point(2).y, 1.0);
    EXPECT_GE(point(2).y, 1.0 - 1e-9);
    ASSERT_EQ(firstLine(release(x, y - 2.0 * h())), "");
}

// The queued deltas are the start minus the pointer in pixels, divided by the area's size. From
// 100, 100 to 125, 90 that is -25/w() for x and +10/h() for y.
TEST_F(ControlSurfaceDragTest, LinkedMovesAreQueuedAgainstThePointer)
{
    ASSERT_NO_FATAL_FAILURE(makeGestureSurface());
    spreadBands();
    s->getSelection()->selectPoint(DragIndex(0, 3), true);
    pointerAt(100.0, 100.0);
    ASSERT_EQ(firstLine(s->startDragSelectedPoints(100.0, 100.0, 100.0, 100.0, nullptr)), "");
    // The second move replaces the first one's delta in the entry: the total is 25 pixels across,
    // not 10 + 25.
    for (const CPoint& at : {CPoint(110.0, 95.0), CPoint(125.0, 90.0)}) {
        pointerAt(at.x, at.y);
        ASSERT_EQ(firstLine(s->handlePointDrag(at.x, at.y, true, false, false)), "");
    }
    // No linked layer is named: the entry names layer -1; one entry collects both moves.
    ASSERT_EQ(s->getLinkedChanges().getCount(), 1);
    const auto& change = s->getLinkedChanges()[0];
    EXPECT_TRUE(change.index == DragIndex(-1, 3));
    EXPECT_TRUE(change.changeX);
    EXPECT_TRUE(change.changeY);
    EXPECT_NEAR(change.deltaX, -25.0 / w(), 1e-12);
    EXPECT_NEAR(change.deltaY, 10.0 / h(), 1e-12);
    s->stopDragSelectedPoints();
}

// The rectangle gains one pixel on an axis only where the pointer has gone right of or below the
// start.
TEST_F(ControlSurfaceDragTest, TheSelectionRectangleTakesThePixelUnderTheCursor)
{
    ASSERT_NO_FATAL_FAILURE(makeGestureSurface());
    spreadBands();
    const struct {
        const char* name;
        // All three start at 40, 30. Ending at 60, 50 gives 20 + 1 = 21 each way; ending at 20, 10
        // gives a plain 20. Ending at 45, 30 gives 5 + 1 = 6 across but 0 in height, as y has not
        // moved.
        double x, y;
        CRectangle expected;
    } cases[] = {
        {"right and down", 60.0, 50.0, CRectangle(40.0, 30.0, 21.0, 21.0)},
        {"left and up", 20.0, 10.0, CRectangle(20.0, 10.0, 20.0, 20.0)},
        {"right and up", 45.0, 30.0, CRectangle(40.0, 30.0, 6.0, 0.0)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_EQ(firstLine(press(40.0, 30.0)), "");
        EXPECT_TRUE(s->getIsAreaSelecting());
        ASSERT_EQ(firstLine(moveTo(c.x, c.y)), "");
        const CRectangle& area = s->getSelectionArea();
        EXPECT_DOUBLE_EQ(area.x, c.expected.x);
        EXPECT_DOUBLE_EQ(area.y, c.expected.y);
        EXPECT_DOUBLE_EQ(area.width, c.expected.width);
        EXPECT_DOUBLE_EQ(area.height, c.expected.height);
        ASSERT_EQ(firstLine(release(c.x, c.y)), "");
        liftHold();
    }
}

// A stroke sets heights only. It must work between two mouse events that lie far apart, so bands
// passed over on the way are interpolated and not skipped.
TEST_F(ControlSurfaceDragTest, AFreehandStrokeMovesTheBandsItCrosses)
{
    ASSERT_NO_FATAL_FAILURE(makeGestureSurface());
    spreadBands();
    // Band 2 starts off at 8000 Hz, so that its type going from 0 to 3 shows that the stroke
    // switched it on.
    writeBand(2, 0.0, 8000.0, 1.0);
    frame();
    const CRectangle area = s->getActualArea();
    const double before[5] = {point(0).y, point(1).y, point(2).y, point(3).y, point(4).y};

    // Shorter in all than "freehand-right-button-delta" (3 pixels): nothing yet.
    const double x0 = band(2).x - 20.0, y0 = area.y + 0.3 * area.height;
    s->beginFreehand(x0, y0);
    ASSERT_EQ(firstLine(s->handleFreeHandMode(x0 + 1.0, y0, false)), "");
    // One pixel right and then 1.5 down makes a path of 2.5 pixels, still under the 3 that start
    // the stroke.
    ASSERT_EQ(firstLine(s->handleFreeHandMode(x0 + 1.0, y0 + 1.5, false)), "");
    for (int i = 0; i < 5; ++i)
        EXPECT_DOUBLE_EQ(point(i).y, before[i]) << i;
    EXPECT_EQ(mode(2), 0.0);

    // One jump from band 2's cell into band 3's: band 3 takes the end's height, band 2 the
    // height where the stroke crossed it, and band 2 comes on.
    const CPoint prev(x0 + 1.0, y0 + 1.5);
    const CPoint end(band(3).x, area.y + 0.7 * area.height);
    ASSERT_EQ(firstLine(s->handleFreeHandMode(end.x, end.y, false)), "");
    // The weight is the share of the horizontal way from prev to end at which band 2 lies. Band 2
    // is 19 pixels right of prev, so with an end 76 pixels away the weight would be 0.25 and the
    // crossing a quarter of the way down to end.y.
    const double weight = std::fabs((band(2).x - prev.x) / (end.x - prev.x));
    const double crossingY = prev.y - weight * (prev.y - end.y);
    EXPECT_NEAR(point(2).y, 1.0 - (crossingY - area.y) / area.height, 1e-12);
    // The end lies at 0.7 of the height from the top, which is a value of 0.3.
    EXPECT_NEAR(point(3).y, 1.0 - (end.y - area.y) / area.height, 1e-12);
    EXPECT_DOUBLE_EQ(point(1).y, before[1]);
    EXPECT_DOUBLE_EQ(point(4).y, before[4]);
    EXPECT_EQ(mode(2), 3.0);
    // A stroke leaves one changed parameter, where dragging a point leaves three.
    EXPECT_EQ(s->getChangedParams().getCount(), 1);

    // With reset to default the crossed band takes its default gain.
    ASSERT_EQ(firstLine(s->handleFreeHandMode(band(3).x + 2.0, end.y - 20.0, true)), "");
    // The pointer's height, 20 pixels above the last end, has no say here: the expected value
    // comes from the parameter's default alone.
    const double def = layer0().paramY->getDefAutomationValue(3, 0);
    EXPECT_NEAR(point(3).y, s->convertAutomationToNormVisualPos(def, true, 0), 1e-12);
}

// With paramY null there is nothing to write the height to, so the stroke has to return without an
// error, move no point and mark no parameter as changed.
TEST_F(ControlSurfaceDragTest, AFreehandStrokeLeavesALayerWithoutItsParameterAlone)
{
    ASSERT_NO_FATAL_FAILURE(makeGestureSurface());
    spreadBands();
    auto* layer = s->getLayer(0);
    CUIParam* gain = layer->paramY;
    layer->paramY = nullptr;
    const double before = point(3).y;
    s->beginFreehand(band(3).x - 5.0, band(3).y);
    // The step of 5 pixels across and 40 up is well over the stroke's 3 pixel threshold, so it is
    // the missing parameter that keeps the point still.
    ASSERT_EQ(firstLine(s->handleFreeHandMode(band(3).x, band(3).y - 40.0, false)), "");
    EXPECT_DOUBLE_EQ(point(3).y, before);
    EXPECT_EQ(s->getChangedParams().getCount(), 0);
    // The pointer goes back before the fixture is torn down, so nothing that runs later meets a
    // layer without its parameter.
    layer->paramY = gain;
}

// The area's width stands for the whole bandwidth range: 0.05 of it raises 0.9 to 0.95. Movement
// past an end is dropped and not stored up.
TEST_F(ControlSurfaceDragTest, TheBandwidthDragStopsAtTheEndAndTurnsBackAtOnce)
{
    ASSERT_NO_FATAL_FAILURE(makeGestureSurface());
    spreadBands();
    s->getSelection()->selectPoint(DragIndex(0, 2), true);
    auto* layer = s->getLayer(0);
    layer->points[2].bandwidth = 0.9;
    pointerAt(100.0, 100.0);
    ASSERT_EQ(firstLine(s->startBandwidthMode()), "");
    EXPECT_TRUE(s->getIsBandwidthMode());
    // The steps build on each other and must stay in this order. Measured from the start, the
    // fourth would still be far above 1; it gives 1 - 10/w() because the third ended at 1. The
    // fifth runs past 0 in the same way, so the last 5 pixels back give 5/w().
    const struct {
        double x;
        double expected;
    } steps[] = {
        {100.0 + 0.05 * w(), 0.95},
        {100.0 + 0.3 * w(), 1.0},          // past the end: stays at 1
        {100.0 + 0.5 * w(), 1.0},          // further: still 1
        {100.0 + 0.5 * w() - 10.0, 1.0 - 10.0 / w()}, // turning back acts at once
        {100.0 - 0.95 * w(), 0.0},
        {100.0 - 0.95 * w() + 5.0, 5.0 / w()},
    };
    for (const auto& step : steps) {
        pointerAt(step.x, 100.0);
        ASSERT_EQ(firstLine(s->handleBandwidthMode(step.x, 100.0, false)), "");
        EXPECT_NEAR(point(2).bandwidth, step.expected, 1e-9) << step.x;
    }
    s->stopBandwidthMode();
    EXPECT_FALSE(s->getIsBandwidthMode());
}

} // namespace
} // namespace lumo::cstest

namespace lumo::cstest {
namespace {

// After the first moves a drag move allocates nothing, with one band or all 32 selected.
TEST_F(ControlSurfaceDragTest, ADragMoveAllocatesNothing)
{
    LUMO_REQUIRE_ALLOCATION_COUNTER();
    ASSERT_NO_FATAL_FAILURE(makeGestureSurface());
    writeBandCount(32.0);
    frame();
    ASSERT_EQ(s->getDrawPoints().getCount(), 32);
    for (int selectedCount : {1, 32}) {
        SCOPED_TRACE(selectedCount);
        CControlSurfaceSelection* sel = s->getSelection();
        sel->clearSelectedPoints(true);
        for (int i = 0; i < selectedCount; ++i)
            sel->selectPoint(DragIndex(0, i), true);
        const double x = band(0).x, y = band(0).y;
        ASSERT_EQ(firstLine(press(x, y, {{"is-shift", selectedCount > 1 ? 1 : 0}})), "");
        // The events are built ahead of the count, because filling their attribute maps may
        // allocate by itself.
        std::vector<CObject::CAttributeMap> moves;
        for (int step = 0; step < 12; ++step) {
            moves.push_back(mouseEvent(x + 3.0 * step, y - 2.0 * step, {{"button", 'L'}, {"is-button-l", 1}}));
        }
        // Four moves warm up whatever the drag sets up once. Step 0 repeats the press position, so
        // the drag starts with step 1, 3 pixels right and 2 up.
        for (int step = 0; step < 4; ++step) {
            pointerAt(x + 3.0 * step, y - 2.0 * step);
            ASSERT_EQ(firstLine(s->onMouseMove(moves[static_cast<size_t>(step)])), "");
        }
        EXPECT_TRUE(s->getIsPointDragStarted());
        // Counting runs from here over steps 4 to 11, all within a drag that has already started.
        testsupport::AllocationCounter counter;
        for (int step = 4; step < 12; ++step) {
            pointerAt(x + 3.0 * step, y - 2.0 * step);
            // The result goes unchecked here, which keeps the counted stretch down to the pointer
            // and the move.
            s->onMouseMove(moves[static_cast<size_t>(step)]);
        }
        EXPECT_EQ(counter.allocations(), 0) << counter.describe();
        EXPECT_EQ(counter.frees(), 0) << counter.describe();
        // 33 and 22 are 3 and 2 times the last step, 11, so the release comes where the pointer
        // already is.
        ASSERT_EQ(firstLine(release(x + 33.0, y - 22.0)), "");
        liftHold();
    }
}

} // namespace
} // namespace lumo::cstest
