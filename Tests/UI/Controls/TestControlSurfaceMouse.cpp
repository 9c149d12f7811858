// The left button on the equalizer surface: which gesture a press starts, the double clicks,
// the undo step a release leaves, hovering, entering and leaving.
#include "SurfaceGestureFixture.h"

namespace lumo::cstest {
namespace {

using MouseIndex = GestureIndex;

// Drives a gesture surface through presses, moves, releases and hovers, then reads back its
// selection, gesture flags, undo record and parameters. A press decides the gesture from its
// place, its keys and the surface's enabled modes; moves feed it; the release ends it. Parameter
// updates stay held from the press until after the release, so tests that loop over cases lift the
// hold before the next press.
class ControlSurfaceMouseTest : public SurfaceGestureTest {
protected:
    void SetUp() override
    {
        // A fatal failure inside the base set-up returns only from that function, so it has to be
        // asked for here before anything else is built on it.
        SurfaceGestureTest::SetUp();
        if (HasFatalFailure())
            return;
        // A sweep retitles the unit labels, so the surface names two.
        addInitialised(ui, "core:object", "mouse-units-x", {});
        addInitialised(ui, "core:object", "mouse-units-y", {});
        // The two label objects come first because the surface refers to them by name; the bands
        // can be spread only once the surface exists.
        ASSERT_NO_FATAL_FAILURE(
            makeGestureSurface({{"label-units-x", "ui.mouse-units-x"}, {"label-units-y", "ui.mouse-units-y"}}));
        spreadBands();
    }
    // A place no band's box and no segment reaches: between bands 2 and 3, near the top.
    CPoint emptySpace()
    {
        const CRectangle& area = s->getActualArea();
        return CPoint((band(2).x + band(3).x) / 2.0, area.y + 6.0);
    }
    double gain(int i) { return layer0().paramY->getRealValue(i, -1)[0]; }
};

TEST_F(ControlSurfaceMouseTest, APressStartsTheGestureItsPlaceAndKeysAsk)
{
    const CPoint empty = emptySpace();
    // In a row, the three booleans after the first selection are the modes switched on before the
    // press, and the three after the second selection are the states expected while the button is
    // down. Plain empty space with the selection area off starts no gesture, yet the button still
    // counts as down. Ctrl there sweeps, but with sweeping off it falls back to an area selection.
    const struct {
        const char* name;
        bool onBand;
        Flags flags;
        std::vector<int> before;
        bool selectionArea, sweeping, zooming;
        std::vector<int> after;
        bool areaSelecting, dragging, zoomRectangle;
    } cases[] = {
        {"on a band", true, {}, {}, true, true, false, {2}, false, true, false},
        {"on a band, another selected", true, {}, {1}, true, true, false, {2}, false, true, false},
        {"shift on a band adds it", true, {{"is-shift", 1}}, {1}, true, true, false, {1, 2}, false, true, false},
        {"on empty space", false, {}, {1}, true, true, false, {}, true, true, false},
        {"on empty space, no selection area", false, {}, {}, false, true, false, {}, false, false, false},
        {"alt on empty space, no selection area, zooming", false, {{"is-alt", 1}}, {}, false, true, true, {}, true,
         true, true},
        {"alt on empty space, no zooming", false, {{"is-alt", 1}}, {}, true, true, false, {}, true, true, false},
        {"shift on empty space keeps the selection", false, {{"is-shift", 1}}, {1, 3}, true, true, false, {1, 3},
         true, true, false},
        {"ctrl on empty space sweeps", false, {{"is-ctrl", 1}}, {}, true, true, false, {}, false, true, false},
        {"ctrl on empty space, no sweeping", false, {{"is-ctrl", 1}}, {}, true, false, false, {}, true, true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // One surface serves the whole table, so modes and selection are set afresh and nothing
        // carries over from the previous row.
        s->setIsSelectionAreaEnabled(c.selectionArea);
        s->setIsSweepingEnabled(c.sweeping);
        s->setIsZoomingEnabled(c.zooming);
        CControlSurfaceSelection* sel = s->getSelection();
        sel->clearSelectedPoints(true);
        for (int i : c.before)
            sel->selectPoint(MouseIndex(0, i), true);
        const CPoint at = c.onBand ? CPoint(band(2).x, band(2).y) : empty;
        ASSERT_EQ(firstLine(press(at.x, at.y, c.flags)), "");
        // Compared as a list, so the order counts as well: shift on band 2 with band 1 selected
        // has to give 1, then 2.
        std::vector<MouseIndex> expected;
        for (int i : c.after)
            expected.emplace_back(0, i);
        EXPECT_EQ(selected(), expected);
        EXPECT_TRUE(s->getIsButtonDown());
        EXPECT_EQ(s->getIsAreaSelecting(), c.areaSelecting);
        EXPECT_EQ(s->getDragInfo().getIsStarted(), c.dragging);
        EXPECT_EQ(s->getIsZoomSelecting(), c.zoomRectangle);
        EXPECT_TRUE(layer0().paramX->areUpdatesHeld());
        // Released where it was pressed, with no move between, so what is checked is the press
        // alone and that the release takes down the gesture states.
        ASSERT_EQ(firstLine(release(at.x, at.y)), "");
        EXPECT_FALSE(s->getIsButtonDown());
        EXPECT_FALSE(s->getIsAreaSelecting());
        EXPECT_FALSE(s->getDragInfo().getIsStarted());
        EXPECT_FALSE(s->getIsZoomSelecting());
        liftHold();
    }
}

TEST_F(ControlSurfaceMouseTest, ADoubleClickSwitchesABandOffAndBackOn)
{
    const Flags twice = {{"is-double-click", 1}};
    // The rows depend on their order: the first turns band 2's mode from 1 to 0 and keeps 1 as the
    // previous mode, and the second starts from that state and gets the 1 back.
    const struct {
        const char* name;
        double mode, prevMode;
    } cases[] = {{"off, the type remembered", 0.0, 1.0}, {"back on with the remembered type", 1.0, 1.0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A double click arrives as an ordinary press and release followed by a second press that
        // carries the flag.
        ASSERT_EQ(firstLine(press(band(2).x, band(2).y)), "");
        ASSERT_EQ(firstLine(release(band(2).x, band(2).y)), "");
        ASSERT_EQ(firstLine(press(band(2).x, band(2).y, twice)), "");
        // The double click ends the press: no gesture waits for the release.
        EXPECT_FALSE(s->getIsButtonDown());
        settle();
        EXPECT_EQ(mode(2), c.mode);
        EXPECT_EQ(prevMode(2), c.prevMode);
        // The second release still arrives although no button counts as down, and it must pass
        // without an error.
        ASSERT_EQ(firstLine(release(band(2).x, band(2).y)), "");
        liftHold();
    }
}

TEST_F(ControlSurfaceMouseTest, ADoubleClickOnEmptySpaceAddsNothingWhenTheProductSaysSo)
{
    // The count is taken before the double click and again after the release, so a point added at
    // either step would show.
    int count = 0, maximum = 0;
    ASSERT_EQ(firstLine(s->getPointCount(0, count, maximum, -1)), "");
    const CPoint empty = emptySpace();
    ASSERT_EQ(firstLine(press(empty.x, empty.y, {{"is-double-click", 1}})), "");
    // The press goes on as a plain press on empty space.
    EXPECT_TRUE(s->getIsAreaSelecting());
    ASSERT_EQ(firstLine(release(empty.x, empty.y)), "");
    settle();
    int after = 0;
    ASSERT_EQ(firstLine(s->getPointCount(0, after, maximum, -1)), "");
    EXPECT_EQ(after, count);
}

TEST_F(ControlSurfaceMouseTest, CtrlDoubleClickResetsTheSelectedGainsAndTheReleaseDoesNothingMore)
{
    // Gives bands 1 to 3 a gain of 3.0 at their present frequency. Band 4 is left out on purpose:
    // its gain must still read 1.0 after the reset, which shows that only the selection was
    // touched.
    for (int i : {1, 2, 3})
        writeBand(i, 1.0, layer0().paramX->getRealValue(i, -1)[0], 3.0);
    frame();
    CControlSurfaceSelection* sel = s->getSelection();
    for (int i : {1, 2, 3})
        sel->selectPoint(MouseIndex(0, i), true);
    // The default is an automation value, so the bands are compared through getAutomationValue
    // below and not through their real gains.
    const double def = layer0().paramY->getDefAutomationValue(0, 0);
    // Read before the press, so that finding the same id after the release proves the reset went
    // past the gesture's record.
    const int record = s->getGroupUndo().getUndoId();
    ASSERT_EQ(firstLine(press(band(2).x, band(2).y, {{"is-double-click", 1}, {"is-ctrl", 1}})), "");
    EXPECT_TRUE(s->getIsResetPending());
    settle();
    for (int i : {1, 2, 3})
        EXPECT_NEAR(layer0().paramY->getAutomationValue(i, -1)[0], def, 1e-12) << i;
    EXPECT_DOUBLE_EQ(gain(4), 1.0);
    ASSERT_EQ(firstLine(release(band(2).x, band(2).y)), "");
    EXPECT_FALSE(s->getIsResetPending());
    // The release must not narrow the selection to the band that was clicked.
    EXPECT_EQ(selected().size(), 3u);
    // The gesture's own record was neither used nor submitted; nothing stays held.
    EXPECT_EQ(s->getGroupUndo().getUndoId(), record);
    EXPECT_FALSE(s->hasUnholdTimer());
    EXPECT_FALSE(layer0().paramY->areUpdatesHeld());
}

// The titles themselves are checked on the product's engine (Tests/Host).
TEST_F(ControlSurfaceMouseTest, TheReleaseSubmitsTheGesturesOneRecord)
{
    const struct {
        const char* name;
        std::vector<int> before;
    } cases[] = {{"one point", {}}, {"two points", {1}}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CControlSurfaceSelection* sel = s->getSelection();
        sel->clearSelectedPoints(true);
        for (int i : c.before)
            sel->selectPoint(MouseIndex(0, i), true);
        const double x = band(2).x, y = band(2).y;
        // Without shift, the press would select band 2 alone and drop band 1, and the second case
        // would drag a single point.
        const Flags shift = c.before.empty() ? Flags{} : Flags{{"is-shift", 1}};
        ASSERT_EQ(firstLine(press(x, y, shift)), "");
        // Shift on an unselected band adds it.
        EXPECT_EQ(selected().size(), c.before.size() + 1);
        // Four moves of 5 right and 3 up end at x + 20, y - 12, the very place of the release, so
        // the release adds no movement of its own.
        for (int step = 1; step <= 4; ++step)
            ASSERT_EQ(firstLine(moveTo(x + 5.0 * step, y - 3.0 * step)), "");
        // Has to be read while the button is still down, because the release puts a different,
        // empty record in its place. The bridge of the dragged parameter carries the same id until
        // the surface has settled.
        const int record = s->getGroupUndo().getUndoId();
        ASSERT_NE(record, -1);
        EXPECT_EQ(freqBridge->getUndoDataId(), record);
        // The first move joins the mode (switching on) and x, y and bandwidth.
        EXPECT_EQ(s->getGroupUndo().getParamCount(), 4);
        ASSERT_EQ(firstLine(release(x + 20.0, y - 12.0)), "");
        EXPECT_NE(s->getGroupUndo().getUndoId(), record);
        EXPECT_EQ(s->getGroupUndo().getParamCount(), 0);
        settle();
        EXPECT_EQ(freqBridge->getUndoDataId(), -1);
        CSubDouble written;
        freqBridge->getRealValue(0, 2, written);
        // Turns the point's position from 0 to 1 back into hertz: 0 gives 20, 0.5 gives 8010 and 1
        // gives 16000. The bridge must hold the frequency at which the band is now drawn.
        EXPECT_NEAR(written[0], 20.0 + point(2).x * 15980.0, 1e-6);
        // The hold lifts with the unhold timer.
        EXPECT_TRUE(s->hasUnholdTimer());
        liftHold();
    }
}

TEST_F(ControlSurfaceMouseTest, AClickOnEmptySpaceClearsTheSelection)
{
    CControlSurfaceSelection* sel = s->getSelection();
    sel->selectPoint(MouseIndex(0, 1), true);
    sel->selectPoint(MouseIndex(0, 3), true);
    const CPoint empty = emptySpace();
    ASSERT_EQ(firstLine(press(empty.x, empty.y)), "");
    ASSERT_EQ(firstLine(release(empty.x, empty.y)), "");
    EXPECT_TRUE(selected().empty());
    // A click on a band selects it alone.
    sel->selectPoint(MouseIndex(0, 1), true);
    // Band 1 is selected and shift is not down, so band 3 replaces it instead of joining it.
    ASSERT_EQ(firstLine(press(band(3).x, band(3).y)), "");
    ASSERT_EQ(firstLine(release(band(3).x, band(3).y)), "");
    EXPECT_EQ(selected(), (std::vector<MouseIndex>{MouseIndex(0, 3)}));
}

TEST_F(ControlSurfaceMouseTest, AnAreaSelectsTheBandsInsideIt)
{
    // The rectangle runs from 10 pixels left of band 1 to 10 pixels right of band 2 and over
    // nearly the full height, so a band's gain cannot put it outside; only its x decides.
    const CRectangle& area = s->getActualArea();
    const double top = area.y + 2.0, bottom = area.y + area.height - 2.0;
    const double left = band(1).x - 10.0, right = band(2).x + 10.0;
    // The corner has to miss the bands, since a press on one would start a drag of that band; the
    // assertion after it stops the test in that case.
    ASSERT_EQ(firstLine(press(left, top)), "");
    ASSERT_TRUE(s->getIsAreaSelecting());
    ASSERT_EQ(firstLine(moveTo((left + right) / 2.0, bottom)), "");
    ASSERT_EQ(firstLine(moveTo(right, bottom)), "");
    ASSERT_EQ(firstLine(release(right, bottom)), "");
    EXPECT_EQ(selected(), (std::vector<MouseIndex>{MouseIndex(0, 1), MouseIndex(0, 2)}));
    // No band moved.
    EXPECT_NEAR(point(1).x, freqX(4000.0), 1e-9);
    EXPECT_NEAR(point(2).x, freqX(8000.0), 1e-9);
}

TEST_F(ControlSurfaceMouseTest, HoverEnterAndExit)
{
    // The steps build on each other: the exit at the end has a hovered band to forget only because
    // the hover before it found band 3.
    ASSERT_EQ(firstLine(s->onMouseEnter()), "");
    EXPECT_FALSE(s->getIsMouseOutside());
    ASSERT_EQ(firstLine(hover(band(3).x, band(3).y)), "");
    EXPECT_TRUE(s->getHoveredPoint() == MouseIndex(0, 3));
    EXPECT_FALSE(s->getDragInfo().getIsStarted());
    // A hover moves nothing.
    EXPECT_NEAR(point(3).x, freqX(12000.0), 1e-9);
    ASSERT_EQ(firstLine(s->onMouseExit()), "");
    EXPECT_TRUE(s->getIsMouseOutside());
    // Leaving clears the hovered point, the list of hovered points and the hovered segment, where
    // -1 means none.
    EXPECT_FALSE(s->getHoveredPoint().isDefined());
    EXPECT_EQ(s->getHoveredPoints().getCount(), 0);
    EXPECT_EQ(s->getHoveredSegment(), -1);
}

} // namespace
} // namespace lumo::cstest
