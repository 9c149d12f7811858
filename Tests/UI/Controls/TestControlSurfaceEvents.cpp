// The surface's handler table, switches, timers and commands: reset, copy to a group, range
// changes, popup answers, next and previous band.
#include "TestControlSurfaceEventsFixture.h"

namespace lumo::cstest {
namespace {

using EventsIndex = CControlSurfaceStructs::CCSPointIndex;

// Two tables are filled side by side, one by the view's registration alone and one by the
// surface's, so that an entry can be compared between them to tell an inherited handler from a
// replaced one.
TEST(ControlSurfaceEventsTable, TakesTheViewsHandlersThenItsOwn)
{
    CObjectHandlers view;
    CView::registerHandlers(view);
    CObjectHandlers surface;
    CControlSurfaceEvents::registerHandlers(surface);

    for (const char* name : {"colorized-bands-enable", "is-band-hiding-enabled", "is-crosshair-shown", "is-glued-mode",
                             "is-slider-mode", "ui-style-shadow-hidden", "update-fps"})
        EXPECT_NE(surface.attrHandlers.findNode(CString(name)), nullptr) << name;

    struct EventRow {
        const char* name;
        bool takesParams;
    };
    // The flag records which of the two handler forms was registered: one taking just the object,
    // or one that also receives the attribute map. An event that reads its sender, index or title
    // needs the second form.
    const std::vector<EventRow> events = {
        {"auto-scroll-timer", false}, {"csv-load", false},        {"csv-save", false},
        {"copy-group", true},         {"disable-freeform-drawing", false}, {"dynamic-palette-updated", false},
        {"freq-notify-timer", false}, {"min-max-update", true},   {"perform-csv-load", true},
        {"perform-csv-save", true},   {"reset", true},            {"sel-next", false},
        {"sel-prev", false},          {"toggle-freeform-drawing", true}, {"unhold-timer", false},
        {"update-timer", false}};
    for (const EventRow& row : events) {
        auto* node = surface.eventHandlers.findNode(CString(row.name));
        // This one stops the test, because the next line reads through the node.
        ASSERT_NE(node, nullptr) << row.name;
        EXPECT_EQ(node->value.takesParams, row.takesParams) << row.name;
    }
    // The palette change is the surface's own; the popup answer stays the view's entry, which
    // reaches the surface's override.
    EXPECT_FALSE(surface.eventHandlers[CString("dynamic-palette-updated")] ==
                 view.eventHandlers[CString("dynamic-palette-updated")]);
    EXPECT_TRUE(surface.eventHandlers[CString("popup-result")] == view.eventHandlers[CString("popup-result")]);
    // Every other entry of the view stays.
    for (auto it = view.eventHandlers.begin(); it != view.eventHandlers.end(); ++it)
        EXPECT_NE(surface.eventHandlers.findNode(it.key()), nullptr);
}

TEST_F(ControlSurfaceEventsTest, ColorizedBandsAreOffInSimpleXYModeAndAnnouncedOnce)
{
    struct Case {
        const char* name;
        bool simpleXY;
        bool expectedSwitch;
        int expectedEvents;
    };
    for (const Case& c : std::vector<Case>{{"bands", false, true, 1}, {"simple x-y", true, false, 0}}) {
        SCOPED_TRACE(c.name);
        makeEventsSurface({{"is-simple-xy-param-mode", c.simpleXY ? "true" : "false"}});
        // The log starts listening before the surface is initialised, so whatever was announced
        // while it was being made has to be dropped before counting.
        events->heard.clear();
        ASSERT_EQ(firstLine(s->setAttribute(CString("colorized-bands-enable"), CString("true"), true)), "");
        // In simple x-y mode the attribute is accepted without an error, yet the getter still
        // answers false and no event goes out.
        EXPECT_EQ(s->getIsColorizedBandsEnable(), c.expectedSwitch);
        EXPECT_EQ(static_cast<int>(events->heard.size()), c.expectedEvents);
        // The same value again changes nothing and tells nobody.
        ASSERT_EQ(firstLine(s->setAttribute(CString("colorized-bands-enable"), CString("true"), true)), "");
        EXPECT_EQ(static_cast<int>(events->heard.size()), c.expectedEvents);
        // The next case adds another surface under the same parent with the same name, so this one
        // has to go first.
        s->release();
    }
}

TEST_F(ControlSurfaceEventsTest, SwitchesStoreTheirValue)
{
    makeEventsSurface();
    ASSERT_EQ(firstLine(s->setAttribute(CString("is-slider-mode"), CString("true"), true)), "");
    EXPECT_TRUE(s->getIsSliderMode());
    ASSERT_EQ(firstLine(s->setAttribute(CString("is-crosshair-shown"), CString("true"), true)), "");
    EXPECT_TRUE(s->getIsCrosshairShown());
    // The switch is on at this point, so the false below can come only from this text and not from
    // a value left untouched.
    ASSERT_EQ(firstLine(s->setAttribute(CString("is-crosshair-shown"), CString("no"), true)), "");
    EXPECT_FALSE(s->getIsCrosshairShown()); // not a bool: false
}

TEST_F(ControlSurfaceEventsTest, UpdateRateMakesRetunesAndReleasesTheUpdateTimer)
{
    makeEventsSurface({{"timer-tag", "ui:update-timer"}});
    ASSERT_EQ(firstLine(s->setAttribute(CString("update-fps"), 40, true)), "");
    CObject* timer = s->getUpdateTimer();
    ASSERT_NE(timer, nullptr);
    EXPECT_EQ(str(timer->getFullName()), str(s->getFullName()) + ".update-timer");
    EXPECT_EQ(timer->getIntAttribute(CString("fps")), 40);
    // Another rate retunes the same timer.
    ASSERT_EQ(firstLine(s->setAttribute(CString("update-fps"), 25, true)), "");
    // Comparing the pointer shows that the timer was kept; a released and remade one could carry
    // the right rate as well.
    EXPECT_EQ(s->getUpdateTimer(), timer);
    EXPECT_EQ(timer->getIntAttribute(CString("fps")), 25);
    // The getter shows one timer at most, so the children are counted to catch a second one left
    // beside it.
    int timers = 0;
    for (int i = 0; i < s->getChilds().getCount(); ++i)
        timers += s->getChilds()[i]->getName() == CString("update-timer") ? 1 : 0;
    EXPECT_EQ(timers, 1);
    // 0 releases it.
    ASSERT_EQ(firstLine(s->setAttribute(CString("update-fps"), 0, true)), "");
    // Both the surface's own pointer and the lookup by name have to come back empty: the timer is
    // gone from the tree and no stale pointer to it is held.
    EXPECT_EQ(s->getUpdateTimer(), nullptr);
    EXPECT_EQ(s->findObject(CString(".update-timer")), nullptr);
}

// The product links the rate to the settings' frame rate, whose text is a decimal: it must give
// the timer that rate, not read as no rate at all.
TEST_F(ControlSurfaceEventsTest, UpdateRateGivenAsADecimalTextMakesTheTimer)
{
    makeEventsSurface({{"timer-tag", "ui:update-timer"}});
    const struct {
        const char* text;
        int fps; // 0: no timer
    } cases[] = {{"40.0000", 40}, {"24.6", 25}, {"25", 25}, {"0.0000", 0}, {"0.4", 0}};
    // The cases share one surface and their order matters: 40 makes the timer, 24.6 retunes it to
    // 25 (cutting off the decimals would give 24), 25 keeps it and 0.0000 releases it. 0.4 then
    // rounds to 0 and must not make a new one.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        ASSERT_EQ(firstLine(s->setAttribute(CString("update-fps"), CString(c.text), true)), "");
        CObject* timer = s->getUpdateTimer();
        if (c.fps == 0) {
            EXPECT_EQ(timer, nullptr);
            // There is no timer to ask for its rate in these cases.
            continue;
        }
        ASSERT_NE(timer, nullptr);
        EXPECT_EQ(timer->getIntAttribute(CString("fps")), c.fps);
    }
}

TEST_F(ControlSurfaceEventsTest, UpdateRateWithoutTheTimerTemplateFailsAndMakesNothing)
{
    makeEventsSurface({{"timer-tag", "ui:no-such-timer"}});
    // The failure to make the timer comes back as the result of setting the attribute. The two
    // checks after it make sure that no half-made child stays behind.
    EXPECT_EQ(firstLine(s->setAttribute(CString("update-fps"), 40, true)),
              "Run-time template 'ui:no-such-timer' does not exist.");
    EXPECT_EQ(s->getUpdateTimer(), nullptr);
    EXPECT_EQ(s->findObject(CString(".update-timer")), nullptr);
    // A rate of 0 without a timer has nothing to release.
    EXPECT_EQ(firstLine(s->setAttribute(CString("update-fps"), 0, true)), "");
}

TEST(ControlSurfaceEventsReset, StepIsNamedAfterTheTitleAndGroup)
{
    struct Case {
        const char* title;
        const char* group;
        const char* expected;
    };
    // An empty title gives the fixed text whatever the group is. With a title the group is put in
    // brackets, and the brackets stay even when the group is empty.
    const std::vector<Case> cases = {{"", "Main", "Control surface reset"},
                                     {"", "", "Control surface reset"},
                                     {"Equalizer", "Aux", "Equalizer (Aux) reset"},
                                     {"Equalizer", "", "Equalizer () reset"}};
    for (const Case& c : cases)
        EXPECT_EQ(str(CControlSurfaceEvents::getResetUndoTitle(CString(c.title), CString(c.group))), c.expected)
            << c.title << "/" << c.group;
}

TEST_F(ControlSurfaceEventsTest, ResetPutsEveryBandBackAtItsDefault)
{
    makeEventsSurface();
    // Both rounds use the same surface, so the bands are written anew each time; after the first
    // reset they are already at their defaults.
    for (const AttrList& entries : std::vector<AttrList>{{{"title", ""}}, {{"title", "Equalizer"}, {"group", "1"}}}) {
        writeBand(2, 1.0, 500.0, 3.0);
        writeBand(4, 2.0, 5000.0, -3.0);
        // Proves that the write arrived at the layer's parameter. Without it the test could pass
        // on bands that had never left their defaults.
        ASSERT_DOUBLE_EQ(mode(2), 1.0);
        CObject::CAttributeMap map = params(entries);
        ASSERT_EQ(firstLine(s->runEvent(CString("reset"), map)), "");
        settle();
        for (int band : {2, 4}) {
            EXPECT_DOUBLE_EQ(mode(band), layer0().paramFilterMode->getDefRealValue(band, 0));
            EXPECT_DOUBLE_EQ(layer0().paramY->getRealValue(band, -1), layer0().paramY->getDefRealValue(band, 0));
        }
        // The step is closed: no bridge still writes into it.
        EXPECT_EQ(modeBridge->getUndoDataId(), -1);
        EXPECT_EQ(gainBridge->getUndoDataId(), -1);
    }
}

TEST_F(ControlSurfaceEventsTest, PopupAnswerSetsTheSelectedBandsTypeInOneStep)
{
    makeEventsSurface();
    // The list has no leading entries, so an answer's index is the filter type itself: 3 is the
    // fourth name and sets mode 3.
    nameFilterTypes({"Off", "Peaking", "Low-shelf", "Hi-shelf", "Low-pass"});
    writeBand(2, 1.0, 500.0, 0.0);
    frame();

    struct Case {
        const char* name;
        bool select;
        int index;
        double expectedMode;
        bool submitted;
    };
    // The cases run in order on band 2, which starts at mode 1: the first sets 3, the second 0,
    // and the last two must leave that 0 alone. Index 4 in the last case is a valid type, so only
    // the missing selection can stop it.
    const std::vector<Case> cases = {
        {"type 3", true, 3, 3.0, true},
        {"type 0", true, 0, 0.0, true},
        // Neither a type nor the delete entry.
        {"index -1 outside simple x-y", true, -1, 0.0, false},
        // Nothing selected: the band the popup was opened for has gone.
        {"nothing selected", false, 4, 0.0, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The selection outlives a case, so it is emptied first; otherwise the last case would
        // still have band 2 selected.
        s->getSelection()->clearSelectedPoints(true);
        if (c.select)
            s->getSelection()->selectPoint(EventsIndex(0, 2), true);
        // Read after the selection is set up and just before the answer, so that a changed id can
        // be put down to the answer alone.
        const int record = undoRecord();
        CObject::CAttributeMap map = params({{"index", std::to_string(c.index)}});
        ASSERT_EQ(firstLine(s->onPopupResult(map)), "");
        settle();
        EXPECT_DOUBLE_EQ(mode(2), c.expectedMode);
        // One submit for the change, none without one.
        EXPECT_EQ(undoRecord() != record, c.submitted);
        EXPECT_EQ(modeBridge->getUndoDataId(), -1);
    }
}

TEST_F(ControlSurfaceEventsTest, RangeChangeFromAMissingSenderIsLogged)
{
    makeEventsSurface();
    // Empties the log, so that the single line expected below is the event's own.
    console.take();
    CObject::CAttributeMap map = params({{"sender", "ui.gone-range"}});
    // A sender that cannot be found is not an error for the caller: the event returns success and
    // only the log tells of it.
    EXPECT_EQ(firstLine(s->runEvent(CString("min-max-update"), map)), "");
    const auto lines = console.take();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines[0].find("Unable to find min/max object: ui.gone-range // " + str(s->getFullName())), std::string::npos)
        << lines[0];
}

TEST_F(ControlSurfaceEventsTest, RangeChangeMovesThePointsOfTheLayersUsingIt)
{
    makeEventsSurface();
    writeBand(2, 1.0, 500.0, 0.0);
    frame();
    // The x range starts at 20 Hz here. Raising its lower end to 100 Hz brings 500 Hz closer to
    // that end, which is why the point's x must become smaller.
    const double before = layer0().points[2].x;
    // The frequency range narrows on its own object; the points follow once it is announced.
    ASSERT_EQ(firstLine(freqRange->setAttribute(CString("min"), 100.0, true)), "");
    // The event identifies the changed range by the full name of its sender, and the layer's x
    // range is this very object.
    CObject::CAttributeMap map = params({{"sender", str(freqRange->getFullName())}});
    ASSERT_EQ(firstLine(s->runEvent(CString("min-max-update"), map)), "");
    EXPECT_LT(layer0().points[2].x, before);
    // The parameter keeps its value.
    EXPECT_NEAR(layer0().paramX->getRealValue(2, -1), 500.0, 1e-9);
}

TEST_F(ControlSurfaceEventsTest, NextAndPreviousAreIgnoredInSimpleXYMode)
{
    // The same commands run in both modes, so that the unchanged value in simple x-y mode is set
    // against one that does move.
    for (bool simpleXY : {false, true}) {
        SCOPED_TRACE(simpleXY ? "simple x-y" : "bands");
        makeEventsSurface({{"is-simple-xy-param-mode", simpleXY ? "true" : "false"}});
        // A layer without the selection parameter reads as 0 both before and after, so the
        // comparison still holds.
        const double before = layer0().paramSel != nullptr ? static_cast<double>(layer0().paramSel->getRealValue(0, -1)) : 0.0;
        // Two steps forward and one back leave a net step of one, so the expected 1 depends on
        // both directions working.
        ASSERT_EQ(firstLine(s->runEvent(CString("sel-next"))), "");
        ASSERT_EQ(firstLine(s->runEvent(CString("sel-next"))), "");
        ASSERT_EQ(firstLine(s->runEvent(CString("sel-prev"))), "");
        // The selection goes through its bridge to the engine and back, so it is read only once
        // that has been delivered.
        settle();
        const double after = layer0().paramSel != nullptr ? static_cast<double>(layer0().paramSel->getRealValue(0, -1)) : 0.0;
        if (simpleXY)
            EXPECT_DOUBLE_EQ(after, before);
        else
            EXPECT_DOUBLE_EQ(after, 1.0); // band 0 is active: the parameter counts from 1
        s->release();
    }
}

} // namespace
} // namespace lumo::cstest
