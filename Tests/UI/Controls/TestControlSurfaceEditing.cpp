// Selection, sending in runs, hit testing, filter types, popups, the graph's questions and the
// draw queue of the equalizer surface.
#include "AllocationCounter.h"
#include "TestControlSurfaceFixture.h"

namespace lumo::cstest {
namespace {

using Index = CControlSurfaceStructs::CCSPointIndex;
using Visual = CControlSurfaceVisual;

// Gives each test a surface with five bands on one layer, already past its first frame. Tests call
// the surface and its selection directly, then use settle() to let parameter changes arrive and
// frame() where the result shows only after drawing is prepared.
class ControlSurfaceEditingTest : public ControlSurfaceTest {
protected:
    void SetUp() override
    {
        ControlSurfaceTest::SetUp();
        // A fatal assertion in the base SetUp only returns from that function, so it has to be
        // asked for here before the surface is built on a broken base.
        if (HasFatalFailure())
            return;
        // The two point colours are registered before the surface is made.
        swatchColors({{0, "CSPointOff"}, {1, "CSPoint"}});
        s = makeProductSurface();
        ASSERT_NE(s, nullptr);
        ASSERT_EQ(s->getDrawPoints().getCount(), 5);
        // The first frame switches to the selection of the parameters' context.
        frame();
    }

    // The drawn point of band i (the only layer is drawn in point order).
    const CControlSurfaceStructs::CCSDrawPoint& band(int i) { return s->getDrawPoints()[i]; }
    // The selection parameter counts from 1 and keeps 0 for no band: band 2 reads as 3.
    double selParam() { return layer0().paramSel->getRealValue(0, -1); }
    // Copies the selection into a vector, in its own order, so that it can be compared with a
    // literal list.
    std::vector<Index> selected()
    {
        std::vector<Index> out;
        for (const Index& i : s->getSelection()->getSelectedPoints())
            out.push_back(i);
        return out;
    }
    // The order matters: settle() first delivers the pending parameter changes, then prepareDraw()
    // acts on them, for instance by making the newly selected point active. The result of
    // prepareDraw is dropped, as some callers have nothing to draw.
    void frame()
    {
        settle();
        s->prepareDraw();
    }

    // Stays null if the base SetUp fails; GoogleTest then skips the test body, so tests need no
    // check of their own.
    CSurfaceUnderTest* s = nullptr;
};

// A click takes effect in two stages. Selection and marking change at once and the parameter
// follows after settle(), but the active point and the curpos-band-sel attribute change only in
// prepareDraw().
TEST_F(ControlSurfaceEditingTest, ClickingABandMakesItActiveAtTheNextFrame)
{
    CControlSurfaceSelection* sel = s->getSelection();
    ASSERT_NE(sel, nullptr);
    ASSERT_EQ(sel->selectPointAt(band(2).x, band(2).y, false, true), 0);
    EXPECT_EQ(selected(), (std::vector<Index>{Index(0, 2)}));
    EXPECT_EQ(sel->getMarkedPoints().getCount(), 1);
    settle();
    EXPECT_DOUBLE_EQ(selParam(), 3.0);
    // Still -1 although the parameter already says 3: no frame has been prepared since the click.
    EXPECT_EQ(s->getIntAttribute(CString("curpos-band-sel")), -1);
    s->prepareDraw();
    EXPECT_TRUE(s->getActivePoint() == Index(0, 2));
    EXPECT_EQ(s->getIntAttribute(CString("curpos-band-sel")), 2);

    // Toggling the active band off clears the parameter and the selection.
    ASSERT_EQ(sel->selectPointAt(band(2).x, band(2).y, true, true), 0);
    settle();
    // Back to 0, the parameter's value for no band.
    EXPECT_DOUBLE_EQ(selParam(), 0.0);
    EXPECT_TRUE(selected().empty());
    // A click beside every marker selects nothing.
    ASSERT_EQ(sel->selectPointAt(band(2).x + 40.0, 2.0, false, true), 0);
    EXPECT_TRUE(selected().empty());
}

// Walking past either end wraps around: from point 0 back to 4, and from 4 on to 0.
TEST_F(ControlSurfaceEditingTest, NextAndPreviousWalkTheColumnsAndWrap)
{
    CControlSurfaceSelection* sel = s->getSelection();
    struct Step {
        int direction;
        int expected;
    };
    // No active point: "next" starts at point 0 of the edit layer.
    const std::vector<Step> steps = {{+1, 0}, {+1, 1}, {-1, 0}, {-1, 4}, {+1, 0}};
    for (const Step& step : steps) {
        // Each step starts from the active point, which changes only with a frame, so frame() has
        // to run before the next call.
        ASSERT_EQ(sel->selectNextActivePoint(step.direction), 0);
        frame();
        EXPECT_TRUE(s->getActivePoint() == Index(0, step.expected)) << step.direction << " " << step.expected;
        EXPECT_EQ(selected(), (std::vector<Index>{Index(0, step.expected)}));
    }
}

// Selecting and marking are separate: a marked point is also selected, but a point can be selected
// without being marked. Points that cannot be edited at the moment are refused silently.
TEST_F(ControlSurfaceEditingTest, SelectionTable)
{
    CControlSurfaceSelection* sel = s->getSelection();
    auto* layer = s->getLayer(0);
    struct Case {
        const char* name;
        // Runs after the selection has been cleared. An action that sets a layer flag resets it
        // before it returns, so the following cases find the layer as usual.
        std::function<void()> act;
        std::vector<Index> selected;
        std::vector<Index> marked;
    };
    // The last case has to stay last, because it leaves only three bands behind. Point 5 is one
    // past the end of the five bands, and layer 1 does not exist, so neither gets selected.
    const std::vector<Case> cases = {
        {"marked then unmarked", [&] { sel->selectPoint(Index(0, 1), true); sel->selectPoint(Index(0, 1), false); },
         {Index(0, 1)}, {}},
        {"twice is once", [&] { sel->selectPoint(Index(0, 3), true); sel->selectPoint(Index(0, 3), true); },
         {Index(0, 3)}, {Index(0, 3)}},
        {"beyond the count", [&] { sel->selectPoint(Index(0, 5), true); sel->selectPoint(Index(1, 0), true); }, {}, {}},
        {"hidden points", [&] { layer->isPointsHidden = true; sel->selectPoint(Index(0, 1), true); layer->isPointsHidden = false; },
         {}, {}},
        {"freeform layer", [&] { layer->isFreeformDrawing = true; sel->selectPoint(Index(0, 1), true); layer->isFreeformDrawing = false; },
         {}, {}},
        {"inactive layer", [&] { layer->isInactive = true; sel->selectPoint(Index(0, 1), true); layer->isInactive = false; },
         {}, {}},
        {"validated after a count drop",
         [&] {
             // With the count at 3 the points are 0 to 2, so validation drops point 4 and keeps
             // point 1 in both lists.
             sel->selectPoint(Index(0, 4), true);
             sel->selectPoint(Index(0, 1), true);
             writeBandCount(3.0);
             sel->validateSelectedPoints();
         },
         {Index(0, 1)}, {Index(0, 1)}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        sel->clearSelectedPoints(false);
        c.act();
        EXPECT_EQ(selected(), c.selected);
        std::vector<Index> marked;
        for (const Index& i : sel->getMarkedPoints())
            marked.push_back(i);
        EXPECT_EQ(marked, c.marked);
    }
}

// With nothing selected each point can be scaled; once there is a selection, only its points can.
TEST_F(ControlSurfaceEditingTest, ScalingFollowsTheSelection)
{
    auto* layer = s->getLayer(0);
    for (int i = 0; i < 5; ++i)
        EXPECT_TRUE(s->canScalePoint(layer->paramY, i));
    s->getSelection()->selectPoint(Index(0, 2), true);
    EXPECT_TRUE(s->canScalePoint(layer->paramY, 2));
    EXPECT_FALSE(s->canScalePoint(layer->paramY, 1));
    // Point 2 is selected, but scaling applies to its height: the x parameter is refused.
    EXPECT_FALSE(s->canScalePoint(layer->paramX, 2));
}

// The call replaces the list of current indices, hands the former one back as previous and tells
// by its result whether anything changed.
TEST_F(ControlSurfaceEditingTest, SelectedIndicesSkipSwitchedOffBandsAndAddTheCurrent)
{
    // Band 1 is switched on and band 3 stays off. Both are selected below, but only band 1 gets
    // into the list.
    writeBand(1, 1.0, 125.0, 1.0);
    CControlSurfaceSelection* sel = s->getSelection();
    sel->selectPoint(Index(0, 1), false);
    sel->selectPoint(Index(0, 3), false);
    CArray<int, 32> current;
    CArray<int, 32> previous;
    // A leftover value that is no real band shows that the old contents move to previous.
    current.add(7);
    // Selected bands 1 and 3 with current point 2 give 1 and 2: band 3 is off, and the current
    // point is added although it is not selected.
    ASSERT_TRUE(s->getSelectedPointIndices(2, current, previous));
    ASSERT_EQ(current.getCount(), 2);
    EXPECT_EQ(current[0], 1);
    EXPECT_EQ(current[1], 2);
    ASSERT_EQ(previous.getCount(), 1);
    EXPECT_EQ(previous[0], 7);
    // The same question again finds the same indices, so the answer is false and previous keeps
    // the 7 from before.
    EXPECT_FALSE(s->getSelectedPointIndices(2, current, previous));
    EXPECT_EQ(previous[0], 7);
    // An index of -1, no point, gives position 0 and does not reach into the array.
    EXPECT_DOUBLE_EQ(s->getPointSpectrumPos(-1), 0.0);
    EXPECT_DOUBLE_EQ(s->getPointSpectrumPos(2), layer0().points[2].x);
    // A record may lie outside the range; the position handed out is cut to 1.
    s->getLayer(0)->points[4].x = 1.3;
    EXPECT_DOUBLE_EQ(s->getPointSpectrumPos(4), 1.0);
}

// ---- Sending ----

TEST_F(ControlSurfaceEditingTest, MarkedPointsAreSentInRunsUnderOneUndoStep)
{
    RecordListener& freqs = listen(collector->getParam(CString(Freq)));
    RecordListener& gains = listen(collector->getParam(CString(EqGain)));
    auto* layer = s->getLayer(0);
    // The hold comes before the records are edited. Without it the parameters' own updates could
    // write the old values back over them.
    s->holdEditableLayers();
    EXPECT_TRUE(layer->paramX->areUpdatesHeld());
    // Points 1 and 2 are neighbours and 4 stands apart, so one run of two and one run of one are
    // expected; point 3 is not sent.
    for (int i : {1, 2, 4}) {
        layer->points[i].x = 0.1 * i;
        s->updateLayerPoint(Index(0, i));
    }
    ASSERT_EQ(firstLine(s->sendLayerUpdates()), "");
    drain();
    std::vector<std::pair<int, int>> runs;
    for (const auto& heard : freqs.heard)
        runs.emplace_back(heard.offset, heard.count);
    EXPECT_EQ(runs, (std::vector<std::pair<int, int>>{{1, 2}, {4, 1}}));
    ASSERT_EQ(freqs.heard.size(), 2u);
    // Normalised x maps linearly to 20..16000 Hz: 0.1 becomes 20 + 1598 = 1618 Hz, and 0.4 becomes
    // 6412 Hz.
    EXPECT_NEAR(freqs.heard[0].values[0], 20.0 + 0.1 * 15980.0, 1e-9);
    EXPECT_NEAR(freqs.heard[1].values[0], 20.0 + 0.4 * 15980.0, 1e-9);
    // Only x was edited, yet the gains are sent in two runs as well: a marked point goes out with
    // all its values.
    EXPECT_EQ(gains.heard.size(), 2u);
    // Held: the echo has not overwritten the records.
    EXPECT_DOUBLE_EQ(layer->points[1].x, 0.1);

    // Both parameters wrote into the gesture's one record, which the submit lets go.
    const int record = s->getGroupUndo().getUndoId();
    // An id of -1 means that no undo record is open.
    EXPECT_NE(record, -1);
    EXPECT_EQ(freqBridge->getUndoDataId(), record);
    EXPECT_EQ(gainBridge->getUndoDataId(), record);
    EXPECT_EQ(s->getGroupUndo().getParamCount(), 3); // x, y and bandwidth
    s->getGroupUndo().submit(CString("Control points group position change"));
    drain();
    EXPECT_EQ(freqBridge->getUndoDataId(), -1);
    EXPECT_EQ(s->getGroupUndo().getParamCount(), 0);
    // The hold ends after the values have been sent and drained, so the parameters already agree
    // with the records and point 2 keeps its 0.2.
    ASSERT_EQ(firstLine(s->doUnholdEditableLayers()), "");
    EXPECT_FALSE(layer->paramX->areUpdatesHeld());
    EXPECT_NEAR(layer->points[2].x, 0.2, 1e-12);
}

// Marking the layer overrides the marks on points 2 and 3: one message carries all five values
// from offset 0, and no extra runs follow.
TEST_F(ControlSurfaceEditingTest, AWholeLayerIsSentOnceAndLinkedChangesAreClamped)
{
    RecordListener& freqs = listen(collector->getParam(CString(Freq)));
    s->updateLayerPoint(Index(0, 2));
    s->updateLayerPoint(Index(0, 3));
    s->updateLayer(0);
    CControlSurfaceStructs::CCSLinkedChangeStruct change;
    change.index = Index(0, 4);
    change.changeX = true;
    // A move of 0.6 is large enough to take point 4 past the end of the range when it is applied
    // alone.
    change.deltaX = 0.6;
    s->addLinkedChange(change);
    // The point's own record wins over the linked move queued for it.
    const double own = layer0().points[4].x;
    ASSERT_EQ(firstLine(s->sendLayerUpdates()), "");
    drain();
    ASSERT_EQ(freqs.heard.size(), 1u);
    EXPECT_EQ(freqs.heard[0].offset, 0);
    EXPECT_EQ(freqs.heard[0].count, 5);
    // The value is the point's own x without the 0.6, as the whole layer, and point 4 with it, was
    // sent in the same call.
    EXPECT_NEAR(freqs.heard[0].values[4], 20.0 + own * 15980.0, 1e-9);

    freqs.heard.clear();
    s->addLinkedChange(change);
    ASSERT_EQ(firstLine(s->sendLayerUpdates()), "");
    drain();
    ASSERT_EQ(freqs.heard.size(), 1u);
    EXPECT_EQ(freqs.heard[0].offset, 4);
    // Now only the linked move is queued. It would pass the end, so x is held at 1, which is 20 +
    // 15980 = 16000 Hz.
    EXPECT_NEAR(freqs.heard[0].values[0], 16000.0, 1e-9);
    // Sending empties the queue, so the same move is not applied again by the next send.
    EXPECT_EQ(s->getLinkedChanges().getCount(), 0);
}

// unholdEditableLayers lifts the hold later, through a timer made from a run-time template. When
// the template is missing it reports that, creates no timer and leaves the hold in place;
// doUnholdEditableLayers lifts it directly.
TEST_F(ControlSurfaceEditingTest, UnholdNeedsTheTimerTemplate)
{
    auto* layer = s->getLayer(0);
    s->holdEditableLayers();
    EXPECT_EQ(firstLine(s->unholdEditableLayers()), "Run-time template 'ui:interval-timer' does not exist.");
    EXPECT_FALSE(s->hasUnholdTimer());
    EXPECT_TRUE(layer->paramX->areUpdatesHeld());
    ASSERT_EQ(firstLine(s->doUnholdEditableLayers()), "");
    EXPECT_FALSE(layer->paramX->areUpdatesHeld());
    EXPECT_FALSE(layer->paramBW->areUpdatesHeld());
}

// ---- Hit testing ----

TEST_F(ControlSurfaceEditingTest, DistancesToLinesAndSegments)
{
    using B = CControlSurfaceBase;
    EXPECT_DOUBLE_EQ(B::getDistancePointToLine(CPoint(0, 5), CPoint(-10, 0), CPoint(10, 0)), 5.0);
    // The line goes on beyond its two points: x = 100 is far outside -10..10, and the distance is
    // still the 3 straight up to it.
    EXPECT_DOUBLE_EQ(B::getDistancePointToLine(CPoint(100, -3), CPoint(-10, 0), CPoint(10, 0)), 3.0);
    // Two equal points define no line and the result is NaN. A comparison such as distance < limit
    // is false for it, so a caller must not rely on the opposite test to rule it out.
    EXPECT_TRUE(std::isnan(B::getDistancePointToLine(CPoint(1, 1), CPoint(2, 2), CPoint(2, 2))));
    CPoint nearest;
    EXPECT_DOUBLE_EQ(B::getDistancePointToSegment(CPoint(0, 5), CPoint(-20, 0), CPoint(20, 0), &nearest, true), 5.0);
    EXPECT_DOUBLE_EQ(nearest.x, 0.0);
    // The foot of the perpendicular, at x = -10, is on the segment but only 10 from its end. With
    // the last argument true that counts as a miss, and 1e10 stands for out of reach.
    EXPECT_DOUBLE_EQ(B::getDistancePointToSegment(CPoint(-10, 5), CPoint(-20, 0), CPoint(20, 0), nullptr, true), 1e10);
    // With the last argument false a point past an end is measured to that end: from -30 to -20 is
    // 10.
    EXPECT_DOUBLE_EQ(B::getDistancePointToSegment(CPoint(-30, 0), CPoint(-20, 0), CPoint(20, 0), nullptr, false), 10.0);
    EXPECT_DOUBLE_EQ(B::getDistancePointToSegment(CPoint(30, 0), CPoint(-20, 0), CPoint(20, 0), nullptr, false), 10.0);
}

TEST_F(ControlSurfaceEditingTest, MarkersAreFoundInsideTheirBoxesLaterFirst)
{
    // Hit boxes are 17 pixels wide: just inside and just outside the box.
    EXPECT_EQ(s->getNearestDrawPoint(band(3).x + 8.0, band(3).y, true, false, 1e10, false), 3);
    // The box reaches 8.5 pixels to each side of the centre, so 8 is a hit and 9 is a miss.
    EXPECT_EQ(s->getNearestDrawPoint(band(3).x + 9.0, band(3).y, true, false, 1e10, false), -1);
    // The same 9 pixels count as a hit once the last argument is true, which looks beyond the box
    // for the nearest marker.
    EXPECT_EQ(s->getNearestDrawPoint(band(3).x + 9.0, band(3).y, true, false, 1e10, true), 3);
    // Two bands at one place: the later-drawn wins.
    writeBand(1, 0.0, 31.25, 1.0);
    EXPECT_EQ(s->getNearestDrawPoint(band(0).x, band(0).y, true, false, 1e10, false), 1);
    // Only editable, active, shown layers when asked.
    s->getLayer(0)->isEditable = false;
    EXPECT_EQ(s->getNearestDrawPoint(band(3).x, band(3).y, true, false, 1e10, false), -1);
    // With the third argument false the layer's state is not asked, and the point is found
    // although its layer is not editable.
    EXPECT_EQ(s->getNearestDrawPoint(band(3).x, band(3).y, false, false, 1e10, false), 3);
}

TEST_F(ControlSurfaceEditingTest, HoverFindsAPointElseNothing)
{
    ASSERT_EQ(s->hoverAt(band(4).x, band(4).y), 0);
    EXPECT_TRUE(s->getHoveredPoint() == Index(0, 4));
    EXPECT_EQ(s->getHoveredPoints().getCount(), 1);
    EXPECT_EQ(s->getHoveredSegment(), -1);
    // The second hover misses, and it must also clear what the first one found: the point, the
    // list of points and the snap position.
    ASSERT_EQ(s->hoverAt(band(4).x - 30.0, 1.0), 0);
    EXPECT_FALSE(s->getHoveredPoint().isDefined());
    EXPECT_EQ(s->getHoveredPoints().getCount(), 0);
    EXPECT_DOUBLE_EQ(s->getSnapPoint().x, 0.0);
}

// Hovering runs with each mouse move, so it must work without touching the heap even with all 32
// bands shown.
TEST_F(ControlSurfaceEditingTest, HoverAllocatesNothing)
{
    LUMO_REQUIRE_ALLOCATION_COUNTER();
    writeBandCount(32.0);
    ASSERT_EQ(s->getDrawPoints().getCount(), 32);
    // A few hovers come first, so that buffers which grow once have their size before counting
    // begins.
    for (int i = 0; i < 4; ++i)
        ASSERT_EQ(s->hoverAt(band(i).x, band(i).y), 0);
    testsupport::AllocationCounter counter;
    // The shift of 0 to 2 pixels stays inside the 17 pixel boxes, so these are hits slightly off
    // centre; the call after the loop covers a miss.
    for (int i = 0; i < 32; ++i)
        s->hoverAt(band(i).x + (i % 3), band(i).y);
    s->hoverAt(1.0, 1.0);
    EXPECT_EQ(counter.allocations(), 0) << counter.describe();
    EXPECT_EQ(counter.frees(), 0) << counter.describe();
}

// An area takes in a margin around itself, but an area without width takes in nothing, not even a
// point on its own edge.
TEST_F(ControlSurfaceEditingTest, SelectionAreaMarginNeedsAnArea)
{
    s->setSelectionArea(CRectangle(10, 10, 0, 20));
    EXPECT_FALSE(s->isInsideSelectionArea(5, 15));
    EXPECT_FALSE(s->isInsideSelectionArea(10, 15));
    s->setSelectionArea(CRectangle(10, 10, 20, 20));
    EXPECT_TRUE(s->isInsideSelectionArea(5, 15));
    // The area ends at 10 + 20 = 30. A point 6 pixels beyond it is still inside, while 37, 7
    // pixels beyond, is outside.
    EXPECT_TRUE(s->isInsideSelectionArea(36, 36));
    EXPECT_FALSE(s->isInsideSelectionArea(37, 15));
}

TEST_F(ControlSurfaceEditingTest, DragCoordinatesUseTheGluedHeight)
{
    CPoint at;
    // Without a drag point there are no coordinates and the answer is false, so callers have to
    // check it before they use the result.
    EXPECT_FALSE(s->getDragElementCoords(at));
    s->setDragPoint(Index(0, 2));
    ASSERT_TRUE(s->getDragElementCoords(at));
    const CRectangle& area = s->getActualArea();
    EXPECT_DOUBLE_EQ(at.x, area.x + layer0().points[2].x * area.width);
    // Values grow upwards and pixels downwards: y = 1 is the top of the area and y = 0 its bottom.
    EXPECT_DOUBLE_EQ(at.y, area.y + (1.0 - layer0().points[2].y) * area.height);
    s->setIsGluedMode(true);
    // The graphs are updated after the switch to glued mode and before gluedY is read for the
    // expectation.
    ASSERT_EQ(firstLine(s->updateGraphs()), "");
    ASSERT_TRUE(s->getDragElementCoords(at));
    // A glued height can lie outside 0..1, so it is clamped first and the result stays within the
    // area.
    EXPECT_DOUBLE_EQ(at.y, area.y + (1.0 - std::clamp(layer0().points[2].gluedY, 0.0, 1.0)) * area.height);
}

// ---- Filter types and popups ----

TEST_F(ControlSurfaceEditingTest, AutoTypesTakeTheFirstRuleEndsIncluded)
{
    // Pairs of frequency and expected type, set around the borders: 100 Hz still gives type 2 and
    // 101 Hz gives 1. 7000 Hz fits the second and the third rule, and the earlier one wins with
    // type 1.
    const std::vector<std::pair<double, double>> cases = {{20, 2}, {100, 2}, {101, 1}, {7000, 1}, {7001, 3}, {16000, 3}};
    for (const auto& [hz, type] : cases)
        EXPECT_DOUBLE_EQ(s->getFilterAutoType(0, freqX(hz)), type) << hz;
    // A first argument of 3 has no rules here and gives 0, the type of a band that is off.
    EXPECT_DOUBLE_EQ(s->getFilterAutoType(3, 0.5), 0.0);
}

// Switching off stores the band's type in a second parameter and switching on reads it back; only
// a band without a stored type gets one from its frequency.
TEST_F(ControlSurfaceEditingTest, ToggleSwitchesOffAndBackOnAsOneStepEach)
{
    writeBand(1, 1.0, 125.0, 1.0);
    auto* layer = s->getLayer(0);
    // Starts as true so that the false below shows that the call itself has set it.
    bool glued = true;
    ASSERT_EQ(firstLine(s->togglePointFilterType(Index(0, 1), false, true, glued)), "");
    settle();
    EXPECT_FALSE(glued);
    EXPECT_DOUBLE_EQ(layer->paramFilterMode->getRealValue(1, -1), 0.0);
    // The type the band had, 1, is kept here while the filter mode is 0.
    EXPECT_DOUBLE_EQ(layer->paramPrevFilterMode->getRealValue(1, -1), 1.0);
    // One submitted step: the record is let go and the next is empty.
    EXPECT_EQ(modeBridge->getUndoDataId(), -1);
    EXPECT_EQ(prevModeBridge->getUndoDataId(), -1);
    EXPECT_EQ(s->getGroupUndo().getParamCount(), 0);
    ASSERT_EQ(firstLine(s->togglePointFilterType(Index(0, 1), false, true, glued)), "");
    settle();
    EXPECT_DOUBLE_EQ(layer->paramFilterMode->getRealValue(1, -1), 1.0);
    // The second toggle has closed its own undo record too, so going off and coming back are two
    // separate steps.
    EXPECT_EQ(modeBridge->getUndoDataId(), -1);
    // Only switching on leaves a band that is on alone.
    ASSERT_EQ(firstLine(s->togglePointFilterType(Index(0, 1), true, true, glued)), "");
    settle();
    EXPECT_DOUBLE_EQ(layer->paramFilterMode->getRealValue(1, -1), 1.0);
    EXPECT_EQ(events->heard.back(), "band-mode-changed 1");
    // A band never switched on takes the type its frequency gives.
    writeBand(3, 0.0, 5000.0, 1.0);
    // 5000 Hz lies between 100 and 7000, so the band comes on as type 1; the 8000 Hz band further
    // down gets 3.
    ASSERT_EQ(firstLine(s->togglePointFilterType(Index(0, 3), false, true, glued)), "");
    settle();
    EXPECT_DOUBLE_EQ(layer->paramFilterMode->getRealValue(3, -1), 1.0);
    writeBand(4, 0.0, 8000.0, 1.0);
    ASSERT_EQ(firstLine(s->togglePointFilterType(Index(0, 4), false, true, glued)), "");
    settle();
    EXPECT_DOUBLE_EQ(layer->paramFilterMode->getRealValue(4, -1), 3.0);
}

// The popup offers the layer's list of filter types with the band's present type chosen, and
// asking for it also selects the band under the cursor.
TEST_F(ControlSurfaceEditingTest, PopupOfAHiShelfBandSelectsItsType)
{
    writeBand(2, 3.0, 500.0, 1.0);
    ASSERT_EQ(firstLine(s->showPopupForPointAt(band(2).x, band(2).y)), "");
    ASSERT_EQ(s->popups.size(), 1u);
    auto& popup = s->popups[0];
    EXPECT_EQ(popup["popup-tag"], "ui:window-app-popup-list");
    EXPECT_EQ(popup["popup-inner-border"], "LR6");
    EXPECT_EQ(popup["popup-text-source"], str(layer0().filterModeValueListName));
    EXPECT_EQ(popup["selected-item"], "3");
    EXPECT_EQ(popup["is-manual-coords"], "true");
    EXPECT_EQ(selected(), (std::vector<Index>{Index(0, 2)}));
    // Nothing under the cursor, or slider mode: no popup.
    ASSERT_EQ(firstLine(s->showPopupForPointAt(band(2).x + 40.0, 1.0)), "");
    s->setIsSliderMode(true);
    ASSERT_EQ(firstLine(s->showPopupForPointAt(band(2).x, band(2).y)), "");
    // Still the one popup from the first call: neither the empty place nor slider mode has added
    // another.
    EXPECT_EQ(s->popups.size(), 1u);
}

TEST_F(ControlSurfaceEditingTest, SelectionContextNamesGroupAndBridge)
{
    // A change of the position parameter names the context.
    writeBand(0, 1.0, 40.0, 1.0);
    EXPECT_EQ(str(s->getSelectionContextName()), "Group=0,Bridge=ui.eq-freq-bridge");
    // The context's name is known as soon as the parameter has changed; the current name is
    // checked only after the frame that takes it over.
    s->prepareDraw();
    EXPECT_EQ(str(s->getCurrentSelectionContextName()), "Group=0,Bridge=ui.eq-freq-bridge");
}

// ---- Draw queue ----

TEST_F(ControlSurfaceEditingTest, QueueDumpWithCrosshairAndAnActiveBand)
{
    s->getSelection()->selectPointAndMakeActive(Index(0, 1));
    settle();
    // The crosshair accounts for the two filled rectangles at the head of the queue.
    s->setIsCrosshairShown(true);
    ASSERT_TRUE(s->prepareDraw());
    ASSERT_TRUE(s->getActivePoint() == Index(0, 1));
    std::vector<std::string> dump;
    const auto& queue = s->getDrawQueue();
    for (int i = 0; i < queue.getCount(); ++i) {
        const auto& item = queue[i];
        dump.push_back(item.kind == Visual::DrawFilledRect ? "rect"
                                                           : "image " + std::to_string(item.image) + " " +
                                                                 std::to_string(item.opacity));
    }
    const std::string one = std::to_string(1.0);
    // Drawing order from back to front: two crosshair lines, five markers in point order, then the
    // ring of the active band. That puts band i at index 2 + i and the first ring at index 7.
    EXPECT_EQ(dump, (std::vector<std::string>{"rect", "rect", "image 0 " + one, "image 0 " + one, "image 0 " + one,
                                              "image 0 " + one, "image 0 " + one, "image 20 " + one}));
    EXPECT_EQ(queue[2 + 1].pos.x, band(1).pos.x);
    // The ring sits at the same place as the marker it surrounds.
    EXPECT_EQ(queue[7].pos.x, band(1).pos.x);
    // The base colour name is back to the view's own.
    EXPECT_EQ(str(s->getViewColors()->getBaseColorName()), "Panel");

    // Selected but not active: a ring of image 10 at half opacity; band hiding lifts it.
    s->getSelection()->selectPoint(Index(0, 3), false);
    s->setIsBandHidingEnabled(true);
    ASSERT_TRUE(s->prepareDraw());
    std::vector<int> rings;
    // Starts behind the two lines and the five markers, so only rings are collected.
    for (int i = 7; i < s->getDrawQueue().getCount(); ++i)
        rings.push_back(s->getDrawQueue()[i].image);
    // Band hiding uses images numbered 300 higher: the active ring 20 becomes 320 and the selected
    // ring 10 becomes 310, with the active band's first.
    EXPECT_EQ(rings, (std::vector<int>{320, 310}));
}

TEST_F(ControlSurfaceEditingTest, NothingToDrawKeepsTheQueue)
{
    // A band count of 0 leaves no points to draw, and prepareDraw answers false where it gives
    // true with bands present.
    writeBandCount(0.0);
    ASSERT_EQ(s->getDrawPoints().getCount(), 0);
    EXPECT_FALSE(s->prepareDraw());
}

} // namespace
} // namespace lumo::cstest
