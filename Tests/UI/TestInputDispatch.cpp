// Injected input through translation to the views: interception, cancels, one button at a
// time, the right-click simulation, focus on press (middle button, text views, helper windows),
// popups closing on an outside press and taking the release from their opener, coordinates
// relative to the target, the wheel, the editing commands of keys, cursor wrapping and blocked
// windows. Every scenario opens the input window at (0, 0), where window and screen points
// agree.
#include "InputTestSupport.h"

#include <functional>

namespace lumo::inputtest {
namespace {

// The tests share one window and log what the views receive. events() hands over the entries
// gathered since the last call, so a bare events() throws away what the setup caused and the next
// call shows just the scenario's own entries.
class InputDispatch : public InputTest {
protected:
    // The base fixture is set up first, then the window, then its renderer. The ASSERT is fatal,
    // and GoogleTest skips the test body after a fatal failure in SetUp, so the tests use window
    // without checking it again.
    void SetUp() override
    {
        InputTest::SetUp();
        window = openInput();
        ASSERT_NE(window, nullptr);
        renderer = rendererOf(window);
        // The pointer is parked at (600, 600), beyond the views of the layout test, which end at x
        // = 300 and y = 200. The first move of a test thus enters its view from outside.
        inject.moveTo(600.0, 600.0);
        events();
    }

    // The popup opened by the button, below it, through the manager's popup registration. The
    // input window stands for the main window, below the editor's other windows.
    CView* openPopup()
    {
        renderer->getOwnWindow()->setLevel(WindowLevel::Normal);
        // The full name is kept in a local string because the attribute list below takes its
        // c_str(), which has to stay valid until open() returns.
        const std::string opener = str(view(window, "button")->getFullName());
        // The popup starts at (60, 50), the lower left corner of the button, which covers y 10 to
        // 50. A point such as (110, 90) is therefore (50, 40) inside the popup's corner.
        CView* popup = open(ui, "test:input-popup", "popup",
                            {{"opener", opener.c_str()}, {"window-x", "60"}, {"window-y", "50"}});
        // These are EXPECTs because a fatal GoogleTest assertion can't be used in a function that
        // returns a value. Callers check the returned pointer with ASSERT_NE themselves.
        EXPECT_NE(popup, nullptr) << ::testing::PrintToString(lastError);
        EXPECT_EQ(manager->getPopupWindow(), rendererOf(popup));
        events();
        return popup;
    }

    // Keeps the entries that contain the text anywhere, not just at their start, in their original
    // order. The wheel test depends on this, since the delta stands in the middle of an entry.
    static std::vector<std::string> withPrefix(const std::vector<std::string>& entries, const std::string& prefix)
    {
        std::vector<std::string> out;
        for (const std::string& e : entries)
            if (e.find(prefix) != std::string::npos)
                out.push_back(e);
        return out;
    }

    CView* window = nullptr;
    CWindowRenderer* renderer = nullptr;
};

// The coordinates expected in the other tests follow from these rectangles: a point at (80, 30) on
// the button at (60, 10) arrives as x=20, y=20. Children are listed in window coordinates too, so
// group.inner at (115, 15) lies 5 by 5 inside the group. Moving a view in the fixture means
// recomputing the expected entries.
TEST_F(InputDispatch, TheFixtureViewsLieWhereTheScenariosExpectThem)
{
    const std::vector<std::pair<const char*, CRectangle>> places = {
        {"knob", {10, 10, 40, 40}},     {"button", {60, 10, 40, 40}},   {"group", {110, 10, 100, 60}},
        {"group.inner", {115, 15, 30, 30}}, {"group.deco", {150, 15, 20, 20}}, {"group.through", {180, 15, 20, 20}},
        {"slider", {220, 10, 60, 40}},  {"slider.thumb", {225, 15, 20, 20}}, {"meter", {10, 80, 40, 40}},
        {"text", {60, 80, 60, 30}},     {"other", {130, 80, 60, 30}},   {"status", {0, 180, 300, 20}}};
    for (const auto& [path, rect] : places) {
        SCOPED_TRACE(path);
        CView* v = view<CView>(window, path);
        ASSERT_NE(v, nullptr);
        EXPECT_EQ(v->getLayoutRect().x, rect.x);
        EXPECT_EQ(v->getLayoutRect().y, rect.y);
        EXPECT_EQ(v->getLayoutRect().width, rect.width);
        EXPECT_EQ(v->getLayoutRect().height, rect.height);
    }
    // Injected points are screen points while the table holds window points; they can be compared
    // directly just because the window's origin is at zero.
    EXPECT_EQ(renderer->getActualX(), 0.0);
    EXPECT_EQ(renderer->getActualY(), 0.0);
}

// The cases run one after another in the same window, so each has to leave no button held, no
// interception and no clicked view behind. The loop at the end checks this after every case.
TEST_F(InputDispatch, MouseScenarios)
{
    struct Case {
        const char* name;
        std::function<void()> act;
        // The entries with these prefixes, in order.
        std::vector<std::string> prefixes;
        // The filtered log must equal this list exactly. A prefix that is filtered for but has no
        // entry here states that the event must not occur.
        std::vector<std::string> expected;
    };
    // The short prefixes take in several events: mouse-p covers a left and a right press, mouse-r
    // both releases, and mouse-c a cancel, so a stray one of these fails the comparison.
    const std::vector<std::string> buttonEvents = {"knob:mouse-p", "knob:mouse-r", "knob:mouse-c", "knob:mouse-move"};
    const std::vector<Case> cases = {
        {"an intercepting view keeps the mouse out of its window and gets the release there",
         [&] {
             // The knob starts at (10, 10), so this point is (20, 20) in it. The last move, to
             // (400, 300), is far outside its 40 by 40 area and still arrives, as (390, 290),
             // followed by the release at the same place and no cancel.
             inject.moveTo(30.0, 30.0);
             inject.press(0);
             inject.moveTo(35.0, 32.0);
             inject.moveTo(400.0, 300.0);
             inject.release(0);
         },
         buttonEvents,
         {"knob:mouse-move button=63 is-alt=0 is-button-l=0 is-button-r=0 is-ctrl=0 is-shift=0 x=20.00 y=20.00",
          "knob:mouse-press is-alt=0 is-ctrl=0 is-double-click=0 is-shift=0 x=20.00 y=20.00",
          "knob:mouse-move button=76 is-alt=0 is-button-l=1 is-button-r=0 is-ctrl=0 is-shift=0 x=25.00 y=22.00",
          "knob:mouse-move button=76 is-alt=0 is-button-l=1 is-button-r=0 is-ctrl=0 is-shift=0 x=390.00 y=290.00",
          "knob:mouse-release is-alt=0 is-ctrl=0 is-shift=0 x=390.00 y=290.00"}},
        {"a press on one view and a release on another cancels the first and releases nothing",
         [&] {
             // The pointer goes from the button to (150, 95), which lies in "other" (x 130 to 190,
             // y 80 to 110). The button gets a cancel in place of its release, and "other" gets
             // neither press nor release, since the press didn't begin there.
             inject.moveTo(80.0, 30.0);
             inject.press(0);
             inject.moveTo(150.0, 95.0);
             inject.release(0);
         },
         {"button:mouse-p", "button:mouse-c", "other:mouse-p", "other:mouse-r", "button:mouse-r"},
         {"button:mouse-press is-alt=0 is-ctrl=0 is-double-click=0 is-shift=0 x=20.00 y=20.00",
          "button:mouse-cancel"}},
        {"while the left button is held the right one is ignored",
         [&] {
             // The right press and release between the left ones must leave no trace. The right
             // release must not end the left press either, or the button's own release would be
             // missing.
             inject.moveTo(80.0, 30.0);
             inject.press(0);
             inject.press(1);
             inject.release(1);
             inject.release(0);
         },
         {"button:mouse-p", "button:mouse-r", "button:mouse-c"},
         {"button:mouse-press is-alt=0 is-ctrl=0 is-double-click=0 is-shift=0 x=20.00 y=20.00",
          "button:mouse-release is-alt=0 is-ctrl=0 is-shift=0 x=20.00 y=20.00"}},
        {"control-left is a right click, its release too",
         [&] {
             // With Control held, both halves of the click arrive under their right-button names.
             // The entries still carry is-ctrl=0, because Control itself doesn't set that flag.
             inject.setModifiers(NativeModifiers::Control);
             inject.click(80.0, 30.0);
             // The modifiers stay set in the injector until changed, so they are cleared for the
             // cases that follow.
             inject.setModifiers(0);
         },
         {"button:mouse-p", "button:mouse-r", "button:mouse-c"},
         {"button:mouse-press-r is-alt=0 is-ctrl=0 is-double-click=0 is-shift=0 x=20.00 y=20.00",
          "button:mouse-release-r is-alt=0 is-ctrl=0 is-shift=0 x=20.00 y=20.00"}},
        {"a release inside the clicked view is its release, without a cancel",
         [&] {
             // The press at (200, 60) hits the group itself, at (90, 50). The release at (120, 20)
             // is over its child "inner", yet it counts as inside the group and goes to the group
             // as (10, 10); the child gets nothing.
             inject.moveTo(200.0, 60.0);
             inject.press(0);
             inject.moveTo(120.0, 20.0);
             inject.release(0);
         },
         {"group:mouse-p", "group:mouse-r", "group:mouse-c", "inner:mouse-p", "inner:mouse-r", "inner:mouse-c"},
         {"group:mouse-press is-alt=0 is-ctrl=0 is-double-click=0 is-shift=0 x=90.00 y=50.00",
          "group:mouse-release is-alt=0 is-ctrl=0 is-shift=0 x=10.00 y=10.00"}},
        {"moves over a decorative view and presses on a click-through one reach the parent",
         [&] {
             // (160, 20) is over "deco" and (190, 20) over "through", both children of the group
             // at (110, 10). The group therefore sees x=50 for the move and x=80 for the click.
             // Moves that "through" itself may get are not in the filter, just its presses and
             // releases.
             inject.moveTo(160.0, 20.0);
             inject.click(190.0, 20.0);
         },
         {"group:mouse-move", "group:mouse-p", "group:mouse-rel", "deco:mouse-move", "through:mouse-p",
          "through:mouse-rel"},
         {"group:mouse-move button=63 is-alt=0 is-button-l=0 is-button-r=0 is-ctrl=0 is-shift=0 x=50.00 y=10.00",
          "group:mouse-press is-alt=0 is-ctrl=0 is-double-click=0 is-shift=0 x=80.00 y=10.00",
          "group:mouse-release is-alt=0 is-ctrl=0 is-shift=0 x=80.00 y=10.00"}},
        {"an interception that allows its children lets them have their moves",
         [&] {
             // The press at (270, 40) misses the thumb and starts the slider's interception at
             // (50, 30). The move to (230, 20) is over the thumb, which gets it as (5, 5) instead
             // of the slider. At (100, 150) no child is under the pointer, so the slider gets the
             // move as (-120, 140) and the backdrop gets none.
             inject.moveTo(270.0, 40.0);
             inject.press(0);
             inject.moveTo(230.0, 20.0);
             inject.moveTo(100.0, 150.0);
             inject.release(0);
         },
         {"slider:mouse-p", "slider:mouse-r", "slider:mouse-move", "thumb:mouse-move", "backdrop:mouse-move"},
         {"slider:mouse-move button=63 is-alt=0 is-button-l=0 is-button-r=0 is-ctrl=0 is-shift=0 x=50.00 y=30.00",
          "slider:mouse-press is-alt=0 is-ctrl=0 is-double-click=0 is-shift=0 x=50.00 y=30.00",
          "thumb:mouse-move button=76 is-alt=0 is-button-l=1 is-button-r=0 is-ctrl=0 is-shift=0 x=5.00 y=5.00",
          "slider:mouse-move button=76 is-alt=0 is-button-l=1 is-button-r=0 is-ctrl=0 is-shift=0 x=-120.00 "
          "y=140.00",
          "slider:mouse-release is-alt=0 is-ctrl=0 is-shift=0 x=-120.00 y=140.00"}},
        {"a hover-other interception: the view under the pointer gets the same map",
         [&] {
             // The press makes the meter at (10, 80) intercept, so the move to (140, 90) is (130,
             // 10) for it. "other" gets the same numbers, relative to the meter: in its own
             // coordinates the point would be (10, 10).
             inject.moveTo(20.0, 90.0);
             inject.press(0);
             inject.moveTo(140.0, 90.0);
             inject.release(0);
         },
         {"meter:mouse-move", "other:mouse-move"},
         {"meter:mouse-move button=63 is-alt=0 is-button-l=0 is-button-r=0 is-ctrl=0 is-shift=0 x=10.00 y=10.00",
          "meter:mouse-move button=76 is-alt=0 is-button-l=1 is-button-r=0 is-ctrl=0 is-shift=0 x=130.00 y=10.00",
          "other:mouse-move button=76 is-alt=0 is-button-l=1 is-button-r=0 is-ctrl=0 is-shift=0 x=130.00 "
          "y=10.00"}},
        {"the wheel goes to the view under the pointer as one step",
         [&] {
             // Just the sign of the wheel movement survives: 3.0 becomes 1, and -0.2 becomes -1
             // rather than being rounded to 0.
             inject.moveTo(80.0, 30.0);
             inject.wheel(3.0);
             inject.wheel(-0.2);
         },
         {"button:mouse-wheel"},
         {"button:mouse-wheel button=63 delta=1 is-alt=0 is-button-l=0 is-button-r=0 is-ctrl=0 is-shift=0 x=20.00 "
          "y=20.00",
          "button:mouse-wheel button=63 delta=-1 is-alt=0 is-button-l=0 is-button-r=0 is-ctrl=0 is-shift=0 x=20.00 "
          "y=20.00"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Parking the pointer and dropping the log first keeps entries caused by leaving the
        // previous case's view out of this case's result.
        inject.moveTo(600.0, 600.0);
        events();
        c.act();
        EXPECT_EQ(only(events(), c.prefixes), c.expected);
        // State left over here would misdirect the next case: a held button makes a later press be
        // ignored, and an interception draws the moves to the wrong view.
        EXPECT_EQ(manager->getPressedButton(), CWindowSharedData::NoButton);
        EXPECT_TRUE(manager->getInterceptingViewName().isEmpty());
        EXPECT_TRUE(manager->getClickedViewName().isEmpty());
    }
}

// This goes straight to the renderer with whole-number deltas, past the injected native event, so
// it checks the reduction to one step on the renderer's side. The position in the map is in window
// points.
TEST_F(InputDispatch, WheelDeltasAreReducedToOneStep)
{
    inject.moveTo(80.0, 30.0);
    events();
    for (const auto& [delta, expected] : std::vector<std::pair<int, std::string>>{{3, "1"}, {-2, "-1"}}) {
        CObject::CAttributeMap params;
        params[CString("delta")] = delta;
        params[CString("x")] = 80.0;
        params[CString("y")] = 30.0;
        ASSERT_EQ(renderer->runEvent(CString("mouse-wheel"), params), 0);
        // The space after the number ends the match, so "delta=1 " accepts neither delta=10 nor
        // delta=1.5.
        const auto got = withPrefix(only(events(), {"button:mouse-wheel"}), "delta=" + expected + " ");
        EXPECT_EQ(got.size(), 1u) << delta;
    }
}

// The steps build on each other: where a press must leave the focus alone, the expected name is
// the one the step before established. Reordering them changes the expectations.
TEST_F(InputDispatch, FocusFollowsPressesWithTheirExceptions)
{
    CView* helper = open(ui, "test:helper-window", "helper");
    ASSERT_NE(helper, nullptr) << ::testing::PrintToString(lastError);
    // Cuts the full name down to the part after its last dot. Without a dot rfind gives npos, and
    // npos + 1 wraps to 0, so the whole name is returned.
    const auto focused = [this] {
        const std::string name = str(manager->getFocusedViewName());
        return name.substr(name.rfind('.') + 1);
    };
    struct Step {
        const char* name;
        std::function<void()> act;
        std::string focus;
    };
    const std::vector<Step> steps = {
        {"a left press focuses", [&] { inject.click(150.0, 95.0); }, "other"},
        {"a middle press leaves the focus", [&] { inject.click(80.0, 30.0, 2); }, "other"},
        {"a right press on a text view leaves it", [&] { inject.click(90.0, 95.0, 1); }, "other"},
        {"a right press elsewhere moves it", [&] { inject.click(80.0, 30.0, 1); }, "button"},
        {"a press in a helper window keeps it", [&] { inject.click(450.0, 330.0); }, "button"},
        {"a press on a view that takes no focus clears it", [&] { inject.click(150.0, 190.0); }, ""},
    };
    // The log is not emptied between the steps, because the whole sequence is compared once after
    // the loop.
    for (const Step& s : steps) {
        SCOPED_TRACE(s.name);
        s.act();
        EXPECT_EQ(s.focus.empty() ? std::string() : focused(), s.focus);
        // For an empty expectation the decision is made here, on the full name the manager holds.
        if (s.focus.empty()) {
            EXPECT_TRUE(manager->getFocusedViewName().isEmpty());
        }
    }
    const std::vector<std::string> all = events();
    // The first entry comes from the middle press: it reaches the view as mouse-press-r, so what
    // sets it apart from a right press is that the focus stays. The left press on "other" is not
    // filtered for.
    EXPECT_EQ(only(all, {"button:mouse-press", "text:mouse-press", "key:mouse-press"}),
              (std::vector<std::string>{
                  "button:mouse-press-r is-alt=0 is-ctrl=0 is-double-click=0 is-shift=0 x=20.00 y=20.00",
                  "text:mouse-press-r is-alt=0 is-ctrl=0 is-double-click=0 is-shift=0 x=30.00 y=15.00",
                  "button:mouse-press-r is-alt=0 is-ctrl=0 is-double-click=0 is-shift=0 x=20.00 y=20.00",
                  "key:mouse-press is-alt=0 is-ctrl=0 is-double-click=0 is-shift=0 x=50.00 y=30.00"}));
    // One focus and one blur per view show that the presses meant to leave the focus alone didn't
    // take it away and give it back. The old view's blur comes before the new view's focus.
    EXPECT_EQ(only(all, {"other:focus", "other:blur", "button:focus", "button:blur"}),
              (std::vector<std::string>{"other:focus is-tab=0", "other:blur", "button:focus is-tab=0", "button:blur"}));
}

TEST_F(InputDispatch, AReleaseWithNoButtonHeldClearsTheInterceptionAndSendsNothing)
{
    inject.moveTo(30.0, 30.0);
    inject.press(0);
    // The knob must be intercepting at this point, or the check at the end would hold without the
    // release having done anything.
    ASSERT_FALSE(manager->getInterceptingViewName().isEmpty());
    // The press was lost on the way (the window was blocked meanwhile, say).
    manager->setPressedButton(CWindowSharedData::NoButton);
    events();
    // With no button recorded as held there is nobody to send a release or cancel to. The
    // interception must end all the same, or later moves would go on reaching the knob wherever
    // the pointer is.
    inject.release(0);
    EXPECT_TRUE(only(events(), {"knob:mouse-r", "knob:mouse-c"}).empty());
    EXPECT_TRUE(manager->getInterceptingViewName().isEmpty());
}

TEST_F(InputDispatch, APressOutsideThePopupClosesItAndIsDispatched)
{
    CView* popup = openPopup();
    ASSERT_NE(popup, nullptr);
    // A press inside it closes nothing.
    inject.click(110.0, 90.0);
    // The filter includes close-window so that its absence is checked. The item reports (50, 40),
    // which is (110, 90) less the popup's corner (60, 50).
    EXPECT_EQ(only(events(), {"popup:close-window", "item:mouse-press"}),
              (std::vector<std::string>{
                  "item:mouse-press is-alt=0 is-ctrl=0 is-double-click=0 is-shift=0 x=50.00 y=40.00"}));
    // x = 30 is left of the popup, which begins at 60. The popup is told to close first, and then
    // the same press goes on to the view below it; it isn't used up by the closing.
    inject.click(30.0, 150.0);
    EXPECT_EQ(only(events(), {"popup:close-window", "backdrop:mouse-press"}),
              (std::vector<std::string>{
                  "popup:close-window",
                  "backdrop:mouse-press is-alt=0 is-ctrl=0 is-double-click=0 is-shift=0 x=30.00 y=150.00"}));
}

TEST_F(InputDispatch, AReleaseOverTheOpenerIsIgnoredUnlessDropDownBehaviourIsDisabled)
{
    CView* popup = openPopup();
    ASSERT_NE(popup, nullptr);
    // The popup is opened once for both passes. The second pass expects close-window again, so the
    // popup is still registered after merely having been sent that event.
    for (const bool disabled : {false, true}) {
        SCOPED_TRACE(disabled);
        ASSERT_EQ(view(window, "button")->setAttribute(CString("is-drop-down-behavior-disabled"), disabled ? 1 : 0, true),
                  0);
        // The press on the opener closes the popup and reaches the button in both passes. What
        // differs is the release: it is swallowed while drop-down behaviour is on and delivered
        // when it is disabled.
        inject.click(80.0, 30.0);
        const std::vector<std::string> got = only(events(), {"button:mouse-", "popup:close-window"});
        std::vector<std::string> expected = {
            "popup:close-window", "button:mouse-press is-alt=0 is-ctrl=0 is-double-click=0 is-shift=0 x=20.00 y=20.00"};
        if (disabled)
            expected.push_back("button:mouse-release is-alt=0 is-ctrl=0 is-shift=0 x=20.00 y=20.00");
        // The second filter removes the moves that "button:mouse-" let through. Cancels stay in,
        // so a cancel sent in place of the swallowed release would fail the test.
        EXPECT_EQ(only(got, {"popup:", "button:mouse-press", "button:mouse-release", "button:mouse-cancel"}), expected);
    }
}

// Between ordinary views the first would get a cancel and the second nothing. From an opener into
// its popup, the item gets a release without ever having had a press, and the opener gets neither
// release nor cancel.
TEST_F(InputDispatch, FromTheOpenerToAnItemOfItsPopupTheItemGetsTheRelease)
{
    CView* popup = openPopup();
    ASSERT_NE(popup, nullptr);
    inject.moveTo(80.0, 30.0);
    inject.press(0);
    inject.moveTo(110.0, 90.0);
    inject.release(0);
    EXPECT_EQ(only(events(), {"button:mouse-press", "button:mouse-release", "button:mouse-cancel", "item:mouse-r"}),
              (std::vector<std::string>{
                  "button:mouse-press is-alt=0 is-ctrl=0 is-double-click=0 is-shift=0 x=20.00 y=20.00",
                  "item:mouse-release is-alt=0 is-ctrl=0 is-shift=0 x=50.00 y=40.00"}));
}

TEST_F(InputDispatch, KeysReachTheFocusedViewWithTheEditingCommands)
{
    // Keys go to the focused view, so a click gives the button the focus first; its entries are
    // then dropped.
    inject.click(80.0, 30.0);
    ASSERT_EQ(str(manager->getFocusedViewName()), str(view(window, "button")->getFullName()));
    events();
    struct Case {
        const char* name;
        std::uint32_t modifiers;
        std::uint16_t keyCode;
        std::u16string characters;
        int expected; // -1: nothing
    };
    const std::uint32_t command = NativeModifiers::Command, shift = NativeModifiers::Shift;
    // The rows mix upper and lower case: Command with "A" selects all without Shift. Shift matters
    // for z, where it turns undo (0x7F18) into redo (0x7F19).
    const std::vector<Case> cases = {
        {"Command + q is no command", command, 12, u"q", -1},
        {"Command + z undoes", command, 6, u"z", 0x7F18},
        {"Command + Shift + Z redoes", command | shift, 6, u"Z", 0x7F19},
        {"Command + A selects all", command, 0, u"A", 0x7F14},
        {"Command + x cuts", command, 7, u"x", 0x7F15},
        {"Command + c copies", command, 8, u"c", 0x7F16},
        {"Command + v pastes", command, 9, u"v", 0x7F17},
        {"Command + y redoes", command, 16, u"y", 0x7F19},
        {"a plain letter", 0, 0, u"a", 'a'},
        {"Return", 0, 36, u"\r", 0x7F06},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        inject.setModifiers(c.modifiers);
        inject.key(c.keyCode, c.characters);
        const std::vector<std::string> got = only(events(), {"button:key-press"});
        // A combination that is no command must not reach the view at all, not even as a plain q.
        if (c.expected < 0) {
            EXPECT_TRUE(got.empty());
            continue;
        }
        ASSERT_EQ(got.size(), 1u);
        // The log writes key codes in decimal, so 0x7F18 is looked for as keycode=32536 and 'a' as
        // keycode=97.
        EXPECT_NE(got[0].find("keycode=" + std::to_string(c.expected)), std::string::npos) << got[0];
    }
    inject.setModifiers(0);
    // Codes no native key makes: Insert with Shift pastes, with Command copies; two are dropped.
    const std::vector<std::tuple<int, bool, bool, int>> direct = {
        {0x7F02, true, false, 0x7F17}, {0x7F02, false, true, 0x7F16}, {0x7F18, true, false, 0x7F19},
        {0x7F0F, false, false, -1},    {0x7F10, false, false, -1},    {0, false, false, -1}};
    // Going by the table above, 0x7F17 is paste, 0x7F16 copy and 0x7F18 undo, so the third row is
    // undo with Shift becoming redo. The Command key travels in the map as is-ctrl. A code of 0 is
    // dropped as well.
    for (const auto& [code, withShift, withCommand, expected] : direct) {
        SCOPED_TRACE(code);
        CObject::CAttributeMap params;
        params[CString("keycode")] = code;
        params[CString("is-shift")] = withShift ? 1 : 0;
        params[CString("is-ctrl")] = withCommand ? 1 : 0;
        // The return value is 0 for dropped codes too, so it doesn't tell whether the key was
        // delivered; the log has to.
        ASSERT_EQ(renderer->runEvent(CString("key-press"), params), 0);
        const std::vector<std::string> got = only(events(), {"button:key-press"});
        if (expected < 0) {
            EXPECT_TRUE(got.empty());
            continue;
        }
        ASSERT_EQ(got.size(), 1u);
        EXPECT_NE(got[0].find("keycode=" + std::to_string(expected)), std::string::npos) << got[0];
    }
}

TEST_F(InputDispatch, FocusRequestsByPathAndFocusLoss)
{
    // A relative path and the full name must lead to the same view. Each pass ends with the focus
    // cleared, so the second one produces a fresh focus entry rather than finding the view already
    // focused.
    for (const std::string& path : {std::string("^.other"), str(view(window, "other")->getFullName())}) {
        SCOPED_TRACE(path);
        CObject::CAttributeMap params;
        params[CString("key-focus-view")] = CString(path.c_str());
        params[CString("is-tab")] = 1;
        ASSERT_EQ(renderer->runEvent(CString("change-key-focus"), params), 0);
        EXPECT_EQ(str(manager->getFocusedViewName()), str(view(window, "other")->getFullName()));
        EXPECT_EQ(only(events(), {"other:focus"}), (std::vector<std::string>{"other:focus is-tab=1"}));
        // Lost once the editor clock has run past the renderer's focus time.
        renderer->setFocusTime(manager->getElapsedTime() + 10.0);
        // The focus time is 10 ahead of the clock here, so the loss is ignored and the view keeps
        // the focus.
        ASSERT_EQ(renderer->runEvent(CString("focus-lost")), 0);
        EXPECT_FALSE(manager->getFocusedViewName().isEmpty());
        // Now the focus time is 1 behind the clock, and the same event clears the focus.
        renderer->setFocusTime(manager->getElapsedTime() - 1.0);
        ASSERT_EQ(renderer->runEvent(CString("focus-lost")), 0);
        EXPECT_TRUE(manager->getFocusedViewName().isEmpty());
        // The log covers both focus-lost events, so a single blur also shows that the ignored one
        // sent nothing.
        EXPECT_EQ(only(events(), {"other:blur"}), (std::vector<std::string>{"other:blur"}));
    }
}

// The timer events are sent by hand and the clock is moved with tick(), so the outcome doesn't
// depend on real waiting.
TEST_F(InputDispatch, AutoClickGoesToTheTextViewUnderThePointer)
{
    ASSERT_EQ(window->setAttribute(CString("auto-click-timeout"), 0.5, true), 0);
    inject.moveTo(90.0, 95.0);
    // Never armed: the first tick arms it.
    ASSERT_EQ(renderer->runEvent(CString("auto-click-timer")), 0);
    EXPECT_TRUE(only(events(), {"text:auto-click"}).empty());
    tick(600);
    ASSERT_EQ(renderer->runEvent(CString("auto-click-timer")), 0);
    EXPECT_TRUE(only(events(), {"text:auto-click"}).empty()) << "armed before the clock ran";
    // After this reset and a further run of the clock, the same timer event that sent nothing
    // before delivers the click.
    ASSERT_EQ(renderer->runEvent(CString("reset-auto-click")), 0);
    tick(600);
    ASSERT_EQ(renderer->runEvent(CString("auto-click-timer")), 0);
    // The text view starts at (60, 80), so the pointer at (90, 95) is reported as (30, 15).
    EXPECT_EQ(only(events(), {"text:auto-click"}), (std::vector<std::string>{"text:auto-click x=30.00 y=15.00"}));
    // Not on another view.
    inject.moveTo(150.0, 95.0);
    tick(600);
    ASSERT_EQ(renderer->runEvent(CString("auto-click-timer")), 0);
    EXPECT_TRUE(only(events(), {"auto-click"}).empty());
}

// Follows programmatic moves of the pointer, as a drag tracker does.
class CountingHandler : public CHIDInfoUpdateHandler {
public:
    explicit CountingHandler(CWindowSharedData* m) : manager(m) {}
    // Stores the position at each call, so the test can check how often it was notified as well as
    // where the pointer was.
    void handleMouseMove() override { seen.push_back({manager->getHIDInfo().lastX, manager->getHIDInfo().lastY}); }
    // Borrowed, not owned; it must stay valid for as long as the handler is registered.
    CWindowSharedData* manager;
    std::vector<std::pair<double, double>> seen;
};

TEST_F(InputDispatch, MovingAndWrappingTheCursor)
{
    CountingHandler handler(manager);
    manager->addHIDInfoUpdateHandler(&handler);
    system.pointer().clearCalls();
    CObject::CAttributeMap params;
    params[CString("x")] = 1900.0;
    params[CString("y")] = 500.0;
    params[CString("is-skip-update")] = 1;
    params[CString("is-wrap-around")] = 1;
    // x = 1900 is already within 70 of the right edge, yet the pointer is warped to exactly that
    // point even with is-wrap-around set. The wrapping is left to the separate event below.
    ASSERT_EQ(renderer->runEvent(CString("move-mouse-cursor"), params), 0);
    EXPECT_EQ(handler.seen, (std::vector<std::pair<double, double>>{{1900.0, 500.0}}));
    const std::vector<PointerCall> moved = {
        {PointerCall::FollowMouse, {}, false}, {PointerCall::Warp, {1900.0, 500.0}, false},
        {PointerCall::FollowMouse, {}, true}};
    // The calls are compared in order: following the mouse goes off before the warp and comes back
    // on after it.
    EXPECT_EQ(system.pointer().calls(), moved);

    // On the 1920 × 1080 desktop: 70 from the right edge wraps by 1920 − 140.
    system.pointer().clearCalls();
    // The subtraction gives 1900 − 1780 = 120, and y = 500 is left alone because it is near
    // neither the top nor the bottom.
    ASSERT_EQ(renderer->runEvent(CString("wrap-around-mouse-cursor")), 0);
    const std::vector<PointerCall> wrapped = {
        {PointerCall::FollowMouse, {}, false}, {PointerCall::Warp, {120.0, 500.0}, false},
        {PointerCall::FollowMouse, {}, true}};
    EXPECT_EQ(system.pointer().calls(), wrapped);
    // The stored position must follow the warp, since the next wrap test is made on it.
    EXPECT_EQ(manager->getHIDInfo().x, 120.0);
    system.pointer().clearCalls();
    // 100 is outside the 70-point margin, so the pointer stays, and following isn't even switched
    // off and on.
    manager->getHIDInfo().x = 100.0;
    ASSERT_EQ(renderer->runEvent(CString("wrap-around-mouse-cursor")), 0);
    EXPECT_TRUE(system.pointer().calls().empty());
    // Top and bottom, and a corner, each test on what the earlier ones left.
    for (const auto& [from, to] : std::vector<std::pair<CPoint, CPoint>>{
             {{500.0, 1015.0}, {500.0, 75.0}}, {{500.0, 69.0}, {500.0, 1009.0}}, {{1851.0, 1011.0}, {71.0, 71.0}}}) {
        // Vertically the shift is 1080 − 140 = 940: 1015 becomes 75 and 69 becomes 1009. In the
        // corner 1851 − 1780 and 1011 − 940 both give 71, just outside the left and top margins,
        // so the later tests don't send the pointer back.
        manager->getHIDInfo().x = from.x;
        manager->getHIDInfo().y = from.y;
        ASSERT_EQ(renderer->runEvent(CString("wrap-around-mouse-cursor")), 0);
        EXPECT_EQ(manager->getHIDInfo().x, to.x);
        EXPECT_EQ(manager->getHIDInfo().y, to.y);
    }
    // The handler lives on the stack and was registered by address, so it is taken out before it
    // goes out of scope.
    manager->removeHIDInfoUpdateHandler(&handler);
}

TEST_F(InputDispatch, AHandlerErrorIsLoggedLineByLineAndInputGoesOn)
{
    view(window, "button")->refusePress = true;
    // Empties the console first, so that log[0] is the first line of this error.
    console.take();
    inject.click(80.0, 30.0);
    const Lines log = console.take();
    // Fatal, because the lines below index into the log.
    ASSERT_GE(log.size(), 3u) << ::testing::PrintToString(log);
    EXPECT_EQ(log[0], "Press refused.");
    // Each level the error passed through adds its position, up to the content view that logged it.
    EXPECT_EQ(log[1].rfind("Tests/UI/InputTestSupport(", 0), 0u) << log[1];
    EXPECT_GE(countLines(log, "Sources/UI/CWindowRenderer("), 1) << ::testing::PrintToString(log);
    // rfind with a start of 0 can match at position 0 alone, which makes it a test for how the
    // line begins.
    EXPECT_EQ(log.back().rfind("Sources/UI/CEditorContentView(", 0), 0u) << log.back();
    // The press held the button before it failed; the release ends it as usual.
    EXPECT_EQ(only(events(), {"button:mouse-press", "button:mouse-release"}),
              (std::vector<std::string>{"button:mouse-press refused",
                                        "button:mouse-release is-alt=0 is-ctrl=0 is-shift=0 x=20.00 y=20.00"}));
    // The failed press must not leave the button recorded as held, or the next press would be
    // ignored.
    EXPECT_EQ(manager->getPressedButton(), CWindowSharedData::NoButton);
    view(window, "button")->refusePress = false;
}

TEST_F(InputDispatch, EventsForABlockedWindowAreDropped)
{
    ASSERT_EQ(window->setAttribute(CString("is-blocked"), 1, true), 0);
    // The attribute is set on the view, but the renderer is what takes the events, so the flag
    // must have arrived there.
    ASSERT_TRUE(renderer->getIsBlocked());
    inject.click(80.0, 30.0);
    inject.moveTo(150.0, 95.0);
    inject.key(0, u"a");
    // The filter names whole views rather than events, so a move, key or focus entry would fail it
    // as well as a press.
    EXPECT_TRUE(only(events(), {"button:", "other:"}).empty());
    ASSERT_EQ(window->setAttribute(CString("is-blocked"), 0, true), 0);
    inject.click(80.0, 30.0);
    // Exactly one press shows that the events sent while the window was blocked were discarded,
    // not kept and delivered afterwards.
    EXPECT_EQ(only(events(), {"button:mouse-press"}).size(), 1u);
}

} // namespace
} // namespace lumo::inputtest
