// The button driven by injected input: its commands, its view states and shadow around them, the
// right-button forms (a Ctrl-click arrives as one), hovering, the wheel and extra buttons
// stepping through its list, short lists toggling on release, the popup, the empty and
// undefined flags and the shared-attribute toggle.
#include "ButtonFixture.h"
#include "CAppDataLocal.h"
#include "CSharedAttribute.h"
#include "TempPrefsFolders.h"

namespace lumo::buttontest {
namespace {

using Journal = std::vector<std::string>;
using CAttributeMap = CObject::CAttributeMap;
using testsupport::str;

// The journal less the hover commands, which the pointer's way to a button adds.
Journal withoutHover(const Journal& journal)
{
    Journal out;
    for (const std::string& entry : journal)
        if (entry != "entered" && entry != "exited")
            out.push_back(entry);
    return out;
}

TEST_F(ButtonTest, AClickRunsItsCommandsAndShowsThePushedLookOnlyWhileHeld)
{
    CView* window = openButtons();
    ASSERT_NE(window, nullptr);
    CButton* plain = button(window, "plain");
    ASSERT_NE(plain, nullptr);
    EXPECT_FALSE(plain->getBoolAttribute(CString("is-shadow-hidden")));

    pressOn(plain);
    EXPECT_EQ(CButtonProbe::take(), (Journal{"entered", "entered", "pressed"}));
    EXPECT_TRUE(plain->getIsMousePushed());
    EXPECT_TRUE(isSet(plain, "pushed"));
    EXPECT_TRUE(isSet(plain, "hover"));
    EXPECT_TRUE(plain->getBoolAttribute(CString("is-shadow-hidden")));

    inject.release(0);
    EXPECT_EQ(CButtonProbe::take(), (Journal{"released"}));
    EXPECT_FALSE(plain->getIsMousePushed());
    EXPECT_FALSE(isSet(plain, "pushed"));
    EXPECT_TRUE(isSet(plain, "hover"));
    EXPECT_FALSE(plain->getBoolAttribute(CString("is-shadow-hidden")));
    EXPECT_TRUE(console.take().empty());
}

// Leaving a held button takes the pushed look away, coming back gives it back, and the release
// outside cancels.
TEST_F(ButtonTest, ExitAndEnterWhileHeldFollowThePointer)
{
    CView* window = openButtons();
    ASSERT_NE(window, nullptr);
    CButton* plain = button(window, "plain");
    ASSERT_NE(plain, nullptr);
    pressOn(plain);
    CButtonProbe::take();

    inject.moveTo(150.0, 150.0);
    EXPECT_FALSE(isSet(plain, "hover"));
    EXPECT_FALSE(isSet(plain, "pushed"));
    EXPECT_TRUE(plain->getIsMousePushed());
    EXPECT_FALSE(plain->getBoolAttribute(CString("is-shadow-hidden")));
    EXPECT_EQ(CButtonProbe::take(), (Journal{"exited", "exited"}));

    inject.moveTo(30.0, 22.0);
    EXPECT_TRUE(isSet(plain, "hover"));
    EXPECT_TRUE(isSet(plain, "pushed"));
    EXPECT_TRUE(plain->getBoolAttribute(CString("is-shadow-hidden")));
    EXPECT_EQ(CButtonProbe::take(), (Journal{"entered", "entered"}));

    inject.release(0);
    EXPECT_FALSE(isSet(plain, "pushed"));
    EXPECT_TRUE(isSet(plain, "hover"));
    EXPECT_EQ(CButtonProbe::take(), (Journal{"released"}));
}

// A disabled button ignores enter-top and exit-top: no state and no command of its own; the
// plain enter of every view still runs its command once.
TEST_F(ButtonTest, ADisabledButtonDoesNotHover)
{
    CView* window = openButtons();
    ASSERT_NE(window, nullptr);
    CButton* plain = button(window, "plain");
    ASSERT_NE(plain, nullptr);
    ASSERT_EQ(plain->setAttribute(CString("is-disabled"), 1, true), 0);
    ASSERT_TRUE(plain->getIsDisabled());
    CButtonProbe::take();
    EXPECT_EQ(plain->runEvent(CString("mouse-enter-top")), 0);
    EXPECT_FALSE(isSet(plain, "hover"));
    EXPECT_EQ(plain->runEvent(CString("mouse-exit-top")), 0);
    EXPECT_TRUE(CButtonProbe::take().empty());

    ASSERT_EQ(plain->setAttribute(CString("is-disabled"), 0, true), 0);
    EXPECT_FALSE(plain->getIsDisabled());
    CButtonProbe::take();
    EXPECT_EQ(plain->runEvent(CString("mouse-enter-top")), 0);
    EXPECT_TRUE(isSet(plain, "hover"));
    EXPECT_EQ(CButtonProbe::take(), (Journal{"entered"}));
}

// The right button, and a Ctrl-click that arrives as it, reach only a button that allows right
// clicks; elsewhere nothing runs and no look changes.
TEST_F(ButtonTest, RightClicksAndCtrlClicksNeedTheirPermission)
{
    CView* window = openButtons();
    ASSERT_NE(window, nullptr);
    struct Case {
        const char* name;
        const char* view;
        bool ctrl;
        Journal commands;
    };
    const Case cases[] = {
        {"right button on a plain button", "plain", false, {}},
        {"ctrl-click on a plain button", "plain", true, {}},
        {"right button where allowed", "right", false, {"pressed-r", "released-r"}},
        {"ctrl-click where allowed", "right", true, {"pressed-r", "released-r"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CButton* b = button(window, c.view);
        ASSERT_NE(b, nullptr);
        double x = 0.0, y = 0.0;
        centre(b, x, y);
        inject.moveTo(x, y);
        CButtonProbe::take();
        inject.setModifiers(c.ctrl ? NativeModifiers::Control : 0);
        const int mouseButton = c.ctrl ? 0 : 1;
        inject.press(mouseButton);
        EXPECT_EQ(isSet(b, "pushed"), !c.commands.empty());
        inject.release(mouseButton);
        inject.setModifiers(0);
        EXPECT_FALSE(isSet(b, "pushed"));
        EXPECT_FALSE(b->getIsMousePushed());
        EXPECT_EQ(CButtonProbe::take(), c.commands);
        inject.moveTo(150.0, 150.0);
    }
}

// The release command of a switch toggles "is-active": the state "active" follows it (or its
// opposite for an inverse button), and the shadow hides while active except on a check box.
TEST_F(ButtonTest, SwitchesShowTheirStateAndShadow)
{
    CView* window = openButtons();
    ASSERT_NE(window, nullptr);
    struct Case {
        const char* view;
        bool activeStateWhenOn;
        bool shadowHiddenWhenOn;
    };
    const Case cases[] = {{"switch", true, true}, {"inverse", false, true}, {"checkbox", true, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.view);
        CButton* b = button(window, c.view);
        ASSERT_NE(b, nullptr);
        EXPECT_EQ(isSet(b, "active"), !c.activeStateWhenOn);
        clickOn(b);
        EXPECT_TRUE(b->getIsActive());
        EXPECT_TRUE(b->getBoolAttribute(CString("is-active")));
        EXPECT_EQ(isSet(b, "active"), c.activeStateWhenOn);
        EXPECT_EQ(b->getBoolAttribute(CString("is-shadow-hidden")), c.shadowHiddenWhenOn);
        clickOn(b);
        EXPECT_FALSE(b->getIsActive());
        EXPECT_EQ(isSet(b, "active"), !c.activeStateWhenOn);
        EXPECT_FALSE(b->getBoolAttribute(CString("is-shadow-hidden")));
    }
    // The style's shadow switch hides it whatever the state.
    CButton* sw = button(window, "switch");
    ASSERT_EQ(sw->setAttribute(CString("ui-style-shadow-hidden"), 1, true), 0);
    EXPECT_TRUE(sw->getBoolAttribute(CString("is-shadow-hidden")));
    // "is-temp-pushed" sets and clears its own state.
    ASSERT_EQ(sw->setAttribute(CString("is-temp-pushed"), 1, true), 0);
    EXPECT_TRUE(isSet(sw, "temp-pushed"));
    ASSERT_EQ(sw->setAttribute(CString("is-temp-pushed"), 0, true), 0);
    EXPECT_FALSE(isSet(sw, "temp-pushed"));
}

// The wheel steps the list only with "is-mouse-wheel-on-lists": up to the next acceptable item,
// down (a delta of 0 included) to the previous one, wrapping, with the changes combined.
TEST_F(ButtonTest, TheWheelStepsThroughTheList)
{
    setItems({"One", "[N/A]Two", "Three", "[IMG=is.button#HR:Action]", "Five"});
    CView* window = openButtons();
    ASSERT_NE(window, nullptr);
    CButton* list = button(window, "list");
    ASSERT_NE(list, nullptr);
    double x = 0.0, y = 0.0;
    centre(list, x, y);
    inject.moveTo(x, y);

    struct Case {
        const char* name;
        bool onLists;
        int selected;
        double delta;
        Journal journal;
    };
    const Case cases[] = {
        {"off by the setting", false, 0, 1.0, {}},
        {"up skips the unavailable item", true, 0, 1.0, {"xbutton xbutton=1", "popup-result index=2 combine-changes=1"}},
        {"down wraps to the last", true, 0, -1.0, {"xbutton xbutton=2", "popup-result index=4 combine-changes=1"}},
        {"a delta of 0 goes down", true, 2, 0.0, {"xbutton xbutton=2", "popup-result index=0 combine-changes=1"}},
        {"up skips the separator and wraps", true, 2, 1.0,
         {"xbutton xbutton=1", "popup-result index=4 combine-changes=1"}},
        {"up from the last wraps to the first", true, 4, 1.0,
         {"xbutton xbutton=1", "popup-result index=0 combine-changes=1"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_EQ(settings->setAttribute(CString("is-mouse-wheel-on-lists"), static_cast<int>(c.onLists), true), 0);
        ASSERT_EQ(list->setAttribute(CString("selected-item"), c.selected, true), 0);
        CButtonProbe::take();
        CAttributeMap wheel;
        wheel[CString("delta")] = c.delta;
        ASSERT_EQ(list->runEvent(CString("mouse-wheel"), wheel), 0);
        EXPECT_EQ(CButtonProbe::take(), c.journal);
    }

    // Injected: the window sends the turn to the button under the pointer.
    ASSERT_EQ(list->setAttribute(CString("selected-item"), 0, true), 0);
    CButtonProbe::take();
    inject.wheel(1.0);
    EXPECT_EQ(CButtonProbe::take(), (Journal{"xbutton xbutton=1", "popup-result index=2 combine-changes=1"}));
}

TEST_F(ButtonTest, WheelAndExtraButtonsAreSilencedOrKeptFromStepping)
{
    setItems({"One", "Two", "Three"});
    CView* window = openButtons();
    ASSERT_NE(window, nullptr);
    ASSERT_EQ(settings->setAttribute(CString("is-mouse-wheel-on-lists"), 1, true), 0);
    struct Case {
        const char* view;
        const char* event;
        double value;
        Journal journal;
    };
    const Case cases[] = {
        {"quiet-wheel", "mouse-wheel", 1.0, {}},
        {"quiet-wheel", "mouse-xbutton-release", 1, {}},
        {"no-step", "mouse-wheel", 1.0, {"xbutton xbutton=1"}},
        {"no-step", "mouse-xbutton-release", 2, {"xbutton xbutton=2"}},
        {"list", "mouse-xbutton-release", 2, {"xbutton xbutton=2", "popup-result index=2 combine-changes=1"}},
        {"list", "mouse-xbutton-release", 3, {"xbutton xbutton=3"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.view) + " " + c.event);
        CButton* b = button(window, c.view);
        ASSERT_NE(b, nullptr);
        CAttributeMap params;
        if (std::string(c.event) == "mouse-wheel")
            params[CString("delta")] = c.value;
        else
            params[CString("xbutton")] = static_cast<int>(c.value);
        ASSERT_EQ(b->runEvent(CString(c.event), params), 0);
        EXPECT_EQ(CButtonProbe::take(), c.journal);
    }
}

// When no other item can be chosen, stepping sends nothing.
TEST_F(ButtonTest, SteppingWithoutAnotherAcceptableItemSendsNothing)
{
    setItems({"One", "[N/A]Two", "[N/A]Three"});
    CView* window = openButtons();
    ASSERT_NE(window, nullptr);
    CButton* list = button(window, "list");
    ASSERT_NE(list, nullptr);
    for (int step : {1, -1, 2}) {
        SCOPED_TRACE(step);
        EXPECT_EQ(list->selectNextItem(step, false), 0);
        EXPECT_TRUE(CButtonProbe::take().empty());
    }
}

// A list of one or two items toggles on release instead of opening a popup: the index after the
// current one, wrapped into the list whatever the selection holds, with "index" alone.
TEST_F(ButtonTest, ShortListsToggleOnRelease)
{
    struct Case {
        const char* name;
        std::vector<const char*> texts;
        int selected;
        Journal picked;
    };
    const Case cases[] = {
        {"first to second", {"A", "B"}, 0, {"popup-result index=1"}},
        {"second back to first", {"A", "B"}, 1, {"popup-result index=0"}},
        {"a stale selection beyond the list", {"A", "B"}, 6, {"popup-result index=1"}},
        {"a selection below the list", {"A", "B"}, -4, {"popup-result index=1"}},
        {"a single item picks itself", {"A"}, 0, {"popup-result index=0"}},
        {"an unavailable next item", {"A", "[N/A]B"}, 0, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CValueList::Strings values;
        for (const char* text : c.texts)
            values.add(CString(text));
        ASSERT_EQ(items->setValues(values), 0);
        CView* window = openButtons();
        ASSERT_NE(window, nullptr);
        CButton* list = button(window, "list");
        ASSERT_NE(list, nullptr);
        ASSERT_EQ(list->setAttribute(CString("selected-item"), c.selected, true), 0);
        clickOn(list);
        Journal expected = {"pressed", "released"};
        expected.insert(expected.end(), c.picked.begin(), c.picked.end());
        EXPECT_EQ(withoutHover(CButtonProbe::take()), expected);
        EXPECT_EQ(manager->getPopupSerial(), 0) << "no popup opens";
        inject.moveTo(-500.0, -500.0);
        window->release();
        tick();
    }
}

TEST(ButtonToggleIndex, WrapsIntoTheListWhateverTheSelection)
{
    const struct {
        int selected, count, next;
    } cases[] = {{0, 2, 1}, {1, 2, 0}, {2, 2, 1}, {7, 2, 0}, {-1, 2, 0}, {-2, 2, 1}, {-5, 2, 0},
                 {0, 1, 0}, {-3, 1, 0}, {0, 0, -1}, {3, -1, -1}};
    for (const auto& c : cases)
        EXPECT_EQ(CButton::nextToggleIndex(c.selected, c.count), c.next) << c.selected << " of " << c.count;
}

// A longer list opens its popup on press; the button shows itself active while the popup it
// opened is open, without the pushed look, and turns inactive when the popup closes.
TEST_F(ButtonTest, LongerListsOpenTheirPopup)
{
    setItems({"A", "B", "C"});
    CView* window = openButtons();
    ASSERT_NE(window, nullptr);
    CButton* list = button(window, "list");
    ASSERT_NE(list, nullptr);
    const int before = manager->getPopupSerial();
    pressOn(list);
    EXPECT_EQ(manager->getPopupSerial(), before + 1);
    EXPECT_EQ(withoutHover(CButtonProbe::take()), (Journal{"pressed"}));
    // The popup opened inside the press: the button shows itself active, not pushed.
    EXPECT_TRUE(list->getIsPopupOpen());
    EXPECT_TRUE(list->getIsActive());
    EXPECT_FALSE(list->getIsMousePushed());
    EXPECT_FALSE(isSet(list, "pushed"));
    // Its close makes the button inactive again.
    ASSERT_EQ(list->runEvent(CString("popup-closed")), 0);
    EXPECT_FALSE(list->getIsActive());
    EXPECT_FALSE(list->getBoolAttribute(CString("is-active")));
}

// A press whose toggle leaves a local popup open (one that every press opens afresh) sets no
// pushed look: the button shows itself active while the popup is open.
TEST_F(ButtonTest, APressThatLeavesAPopupOpenShowsActiveNotPushed)
{
    setItems({"A", "B", "C"});
    CView* window = openButtons();
    ASSERT_NE(window, nullptr);
    CButton* local = button(window, "local");
    ASSERT_NE(local, nullptr);
    CAttributeMap created;
    created[CString("is-local-popup")] = 1;
    created[CString("window")] = CString("ui.probe");
    ASSERT_EQ(local->runEvent(CString("popup-created"), created), 0);
    ASSERT_TRUE(local->getIsPopupOpen());
    pressOn(local);
    EXPECT_EQ(withoutHover(CButtonProbe::take()), (Journal{"pressed", "close-window"}));
    EXPECT_TRUE(local->getIsPopupOpen());
    EXPECT_TRUE(local->getIsActive());
    EXPECT_FALSE(local->getIsMousePushed());
    EXPECT_FALSE(isSet(local, "pushed"));
    EXPECT_TRUE(local->getBoolAttribute(CString("is-shadow-hidden")));
    ASSERT_EQ(local->runEvent(CString("popup-closed")), 0);
    EXPECT_FALSE(local->getIsActive());
}

// "---" as the only item empties the list and disables the button; a title of "---" or "?" marks
// the value undefined without disabling.
TEST_F(ButtonTest, EmptyListsAndUndefinedValues)
{
    struct Case {
        const char* name;
        std::vector<const char*> texts;
        const char* title;
        bool empty, undefined;
    };
    const Case cases[] = {
        {"an ordinary list", {"A", "B"}, "A", false, false},
        {"no items", {}, "A", true, true},
        {"the one item ---", {"---"}, "A", true, true},
        {"--- beside another item", {"---", "B"}, "A", false, false},
        {"the title ?", {"A"}, "?", false, true},
        {"the title ---", {"A"}, "---", false, true},
    };
    CView* window = openButtons();
    ASSERT_NE(window, nullptr);
    CButton* list = button(window, "list");
    ASSERT_NE(list, nullptr);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CValueList::Strings values;
        for (const char* text : c.texts)
            values.add(CString(text));
        ASSERT_EQ(items->setValues(values), 0);
        ASSERT_EQ(list->setAttribute(CString("title"), CString(c.title), true), 0);
        EXPECT_EQ(list->getBoolAttribute(CString("is-item-list-empty")), c.empty);
        EXPECT_EQ(list->getBoolAttribute(CString("is-value-undefined")), c.undefined);
        EXPECT_EQ(list->getIsDisabled(), c.empty);
    }
    // "is-disabled" and the empty list each keep the button disabled.
    ASSERT_EQ(items->setValues(CValueList::Strings()), 0);
    ASSERT_EQ(list->setAttribute(CString("is-disabled"), 0, true), 0);
    EXPECT_TRUE(list->getIsDisabled());
    ASSERT_EQ(list->setAttribute(CString("is-disabled"), 1, true), 0);
    CValueList::Strings one;
    one.add(CString("A"));
    ASSERT_EQ(items->setValues(one), 0);
    EXPECT_TRUE(list->getIsDisabled());
    ASSERT_EQ(list->setAttribute(CString("is-disabled"), 0, true), 0);
    EXPECT_FALSE(list->getIsDisabled());
}

// The toggle flips the stored setting, and every button following it sees the new value.
TEST_F(ButtonTest, TheSharedAttributeToggleFlipsTheSetting)
{
    testsupport::TempPrefsFolders prefs;
    ASSERT_TRUE(prefs.make("lumo-button"));
    AppDataLocal.reset();
    reg("core:shared-attribute", &CSharedAttribute::create, &CSharedAttribute::registerHandlers);
    auto* flag = dynamic_cast<CSharedAttribute*>(makeObject(
        ui, "core:shared-attribute", "shared-flag", {{"storage-type", "local"}, {"attribute", "value"},
                                                     {"data-name", "button-flag"}, {"def-value", "false"}}));
    ASSERT_NE(flag, nullptr) << ::testing::PrintToString(lastError);
    CView* window = openButtons();
    ASSERT_NE(window, nullptr);
    CButton* shared = button(window, "shared");
    ASSERT_NE(shared, nullptr);
    for (const char* expected : {"true", "false", "true"}) {
        clickOn(shared);
        loop.pump();
        EXPECT_EQ(str(flag->getStringAttribute(CString("value"))), expected);
    }
    // Without a shared attribute the toggle does nothing.
    CButton* plain = button(window, "plain");
    EXPECT_EQ(plain->runEvent(CString("shared-attr-toggle")), 0);
    EXPECT_TRUE(console.take().empty());
    window->release();
    flag->release();
    AppDataLocal.reset();
    prefs.remove();
}

} // namespace
} // namespace lumo::buttontest
