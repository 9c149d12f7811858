// Injected device input through the headless window system to the window input records the
// content view runs on its renderer: buttons with the right-click simulation, click counts,
// other buttons, the wheel threshold, positions and modifier keys, the key table with dead
// keys, and keys that go to the host while the keyboard hook names another window. Also the
// input state's updates and the keyboard hook itself.
#include "InputTestSupport.h"

#include <functional>

namespace lumo::inputtest {
namespace {

// Each windowed test opens a window, drives it through the shared injector, then drains the
// renderer's recorded events and compares their parameters as text. Draining matters as much as
// injecting: a test first takes and discards what its own setup recorded, so that the counts it
// checks belong to the step under test. Focus, pointer position, modifier flags and the global
// keyboard hook carry over from one step to the next, so the order of the calls is part of each
// test. The last two tests need no window and work directly on an input state and a hook of their
// own.
class InputTranslation : public InputTest {};

// The records of one event name, in order.
std::vector<Record> named(const std::vector<Record>& records, const std::string& event)
{
    // Copies are returned because callers pass the temporary from take(). That call has already
    // drained every event, so the records under other names are gone once this returns.
    std::vector<Record> out;
    for (const Record& r : records)
        if (r.event == event)
            out.push_back(r);
    return out;
}

TEST_F(InputTranslation, InjectedMouseInputBecomesTheWindowRecords)
{
    using P = std::map<std::string, std::string>;
    // The number of records must match exactly, but within a record only the listed parameters are
    // compared. A case can therefore leave out parameters that do not concern it.
    struct Case {
        const char* name;
        std::function<void(InputInjector&)> act;
        std::string event;
        // Expected records of that event, each checked on the parameters given; "<missing>"
        // asks that a parameter is absent.
        std::vector<P> expected;
    };
    const std::vector<Case> cases = {
        {"control-left press is a simulated right press, its release a left one",
         [](InputInjector& in) {
             // Control stays down through the release as well, so the 76 and the absent flag there
             // come from the release itself and not from a lifted modifier.
             in.setModifiers(NativeModifiers::Control);
             in.moveTo(20.0, 150.0);
             in.press(0);
             in.release(0);
         },
         "mouse-button",
         {P{{"button", "82"}, {"is-button-down", "1"}, {"is-right-click-simulated", "1"}, {"is-button-l", "1"}},
          P{{"button", "76"}, {"is-button-down", "0"}, {"is-right-click-simulated", "<missing>"},
            {"is-button-l", "0"}}}},
        {"a control drag carries the flag",
         [](InputInjector& in) {
             // The pointer moves before Control goes down and the button is pressed, which gives
             // an unflagged record to compare. The second move falls between press and release and
             // is the one that must carry the flag.
             in.moveTo(20.0, 150.0);
             in.setModifiers(NativeModifiers::Control);
             in.press(0);
             in.moveTo(30.0, 155.0);
             in.release(0);
         },
         "mouse-move",
         {P{{"x", "20.00"}, {"is-right-click-simulated", "<missing>"}, {"is-button-l", "0"}},
          P{{"x", "30.00"}, {"y", "155.00"}, {"is-right-click-simulated", "1"}, {"is-button-l", "1"},
            {"button", "<missing>"}}}},
        {"an even click count is a double click",
         [](InputInjector& in) {
             // The click count is passed in, so no timing is involved. Count 3 is odd and gives
             // "0", count 4 is even and gives "1", on the press and the release alike.
             in.click(20.0, 150.0, 0, 3);
             in.click(20.0, 150.0, 0, 4);
         },
         "mouse-button",
         {P{{"is-button-down", "1"}, {"is-double-click", "0"}}, P{{"is-button-down", "0"}, {"is-double-click", "0"}},
          P{{"is-button-down", "1"}, {"is-double-click", "1"}}, P{{"is-button-down", "0"}, {"is-double-click", "1"}}}},
        {"the right button",
         [](InputInjector& in) { in.click(20.0, 150.0, 1); },
         "mouse-button",
         {P{{"button", "82"}, {"is-button-r", "1"}, {"is-button-l", "0"}}, P{{"button", "82"}, {"is-button-r", "0"}}}},
        {"the middle button keeps its number",
         [](InputInjector& in) { in.click(20.0, 150.0, 2); },
         "mouse-button",
         {P{{"button", "2"}, {"is-button-down", "1"}}, P{{"button", "2"}, {"is-button-down", "0"}}}},
        {"buttons 3 and 4 are extra buttons 2 and 1",
         [](InputInjector& in) {
             // The two numberings run in opposite directions: 3 gives "xbutton" 2 and 4 gives 1,
             // while "button" keeps the injected number.
             in.click(20.0, 150.0, 3);
             in.click(20.0, 150.0, 4);
         },
         "mouse-xbutton",
         {P{{"button", "3"}, {"xbutton", "2"}, {"is-button-down", "1"}}, P{{"button", "3"}, {"xbutton", "2"}},
          P{{"button", "4"}, {"xbutton", "1"}, {"is-button-down", "1"}}, P{{"button", "4"}, {"xbutton", "1"}}}},
        {"a tiny wheel is dropped, others give their sign",
         [](InputInjector& in) {
             // The wheel calls carry no position, so this move supplies the 20 and 150 found in
             // the records. Of the five turns, 0.005 and -0.005 vanish, -0.5 becomes -1, and 0.01
             // and 3.0 both become 1. The limit of 0.01 itself still counts, and the size of the
             // turn is lost.
             in.moveTo(20.0, 150.0);
             in.wheel(0.005);
             in.wheel(-0.005);
             in.wheel(-0.5);
             in.wheel(0.01);
             in.wheel(3.0);
         },
         "mouse-wheel",
         {P{{"delta", "-1"}, {"x", "20.00"}, {"y", "150.00"}, {"button", "<missing>"}}, P{{"delta", "1"}},
          P{{"delta", "1"}}}},
        {"modifier keys: Option, Command, Shift",
         [](InputInjector& in) {
             // Each call replaces the whole set of modifiers, so "is-alt" is back to 0 once
             // Command is set. Command is reported as "is-ctrl", just as Control would be expected
             // to be.
             in.setModifiers(NativeModifiers::Option);
             in.moveTo(20.0, 150.0);
             in.setModifiers(NativeModifiers::Command);
             in.moveTo(21.0, 150.0);
             in.setModifiers(NativeModifiers::Shift);
             in.moveTo(22.0, 150.0);
         },
         "mouse-move",
         {P{{"is-alt", "1"}, {"is-ctrl", "0"}, {"is-shift", "0"}}, P{{"is-alt", "0"}, {"is-ctrl", "1"}, {"is-shift", "0"}},
          P{{"is-alt", "0"}, {"is-ctrl", "0"}, {"is-shift", "1"}}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The first letter of the case name picks the window name, so rewording a case can move it
        // to the other window.
        CView* window = openInput(c.name[0] == 'a' ? "input-a" : "input-b");
        ASSERT_NE(window, nullptr);
        inject.setModifiers(0);
        // The pointer is parked away from the 20, 150 that the cases use, and the take() below
        // discards whatever opening and parking recorded. Without it a "mouse-move" case would
        // count extra records.
        inject.moveTo(600.0, 600.0);
        CRecordingRenderer::take();
        c.act(inject);
        inject.setModifiers(0);
        const std::vector<Record> got = named(CRecordingRenderer::take(), c.event);
        // This must stop the test on a mismatch, because the loop below indexes both lists with
        // the same i.
        ASSERT_EQ(got.size(), c.expected.size());
        for (size_t i = 0; i < got.size(); ++i)
            for (const auto& [key, value] : c.expected[i])
                EXPECT_EQ(got[i][key.c_str()], value) << c.event << " #" << i << " " << key;
        // Later cases open a window of the same name again, so this one is given up before the
        // next round.
        window->release();
        events();
    }
}

TEST_F(InputTranslation, PositionsAreThePointersWhenTheRecordIsMade)
{
    CView* window = openInput();
    ASSERT_NE(window, nullptr);
    // Both values are exact in binary, so their two-decimal texts, 40.50 and 120.25, involve no
    // rounding.
    inject.moveTo(40.5, 120.25);
    inject.press(0);
    // The device moved meanwhile without an event: the release reads where the pointer is now.
    system.pointer().setLocation({44.0, 121.0});
    inject.release(0);
    const std::vector<Record> buttons = named(CRecordingRenderer::take(), "mouse-button");
    ASSERT_EQ(buttons.size(), 2u);
    EXPECT_EQ(buttons[0]["x"], "40.50");
    EXPECT_EQ(buttons[0]["y"], "120.25");
    EXPECT_EQ(buttons[1]["x"], "44.00");
    EXPECT_EQ(buttons[1]["y"], "121.00");
}

TEST_F(InputTranslation, EnteringMakesTheViewFirstResponderAndLeavingRunsMouseExit)
{
    CView* window = openInput();
    ASSERT_NE(window, nullptr);
    CWindowRenderer* renderer = rendererOf(window);
    NativeWindow* native = renderer->getOwnWindow().get();
    ASSERT_NE(native, nullptr);
    // Focus is cleared and the pointer put outside first. Otherwise the checks after the move
    // could pass on a state left over from opening the window.
    native->setFocusView(nullptr);
    inject.moveTo(600.0, 600.0);
    CRecordingRenderer::take();
    inject.moveTo(20.0, 150.0);
    EXPECT_TRUE(native->acceptsMoveEvents());
    EXPECT_EQ(native->focusView(), renderer->getContentView());
    inject.moveTo(600.0, 600.0);
    EXPECT_FALSE(native->acceptsMoveEvents());
    // One take() covers both the entry and the exit, so earlier records may be present and only
    // the last one is checked.
    const std::vector<Record> records = CRecordingRenderer::take();
    ASSERT_FALSE(records.empty());
    EXPECT_EQ(records.back().event, "mouse-exit");
}

TEST_F(InputTranslation, KeysBecomeFrameworkCodesThroughTheTable)
{
    CView* window = openInput();
    ASSERT_NE(window, nullptr);
    // A press on a focusable view makes the window key and hands it the keyboard hook.
    inject.click(20.0, 150.0);
    // The hook holds the address of the window's renderer, not of the CView. The keys below depend
    // on this, so a failure here ends the test.
    ASSERT_EQ(KeyboardHook.getHookedWindow(), static_cast<void*>(rendererOf(window)));
    CRecordingRenderer::take();
    struct Case {
        std::uint16_t keyCode;
        std::u16string characters;
        int expected; // -1: nothing reaches the renderer
    };
    // The table wins over the typed character: key 51 types 0x7F but must give 0x7F04. Keys 36 and
    // 76 share one code. The 0xFFFF row must read 65535, whereas a signed 16-bit value would turn
    // into -1.
    const std::vector<Case> cases = {
        {51, u"\x7f", 0x7F04},  {48, u"\t", 0x7F05},     {36, u"\r", 0x7F06},     {76, u"\x03", 0x7F06},
        {53, u"\x1b", 0x7F01},  {117, u"\xf728", 0x7F03}, {115, u"\xf729", 0x7F07}, {119, u"\xf72b", 0x7F08},
        {116, u"\xf72c", 0x7F09}, {121, u"\xf72d", 0x7F0A}, {123, u"\xf702", 0x7F0B}, {124, u"\xf703", 0x7F0C},
        {126, u"\xf700", 0x7F0D}, {125, u"\xf701", 0x7F0E},
        // Outside the table the typed character counts, as an unsigned 16-bit code.
        {0, u"a", 'a'}, {6, u"Z", 'Z'}, {41, u"\xe9", 0xE9}, {1, u"\xffff", 0xFFFF},
        // A dead key typed nothing: the table still speaks for its keys, the others give none.
        {36, u"", 0x7F06}, {33, u"", -1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "key " << c.keyCode);
        inject.key(c.keyCode, c.characters);
        const std::vector<Record> got = named(CRecordingRenderer::take(), "key-press");
        if (c.expected < 0) {
            EXPECT_TRUE(got.empty());
            continue;
        }
        ASSERT_EQ(got.size(), 1u);
        EXPECT_EQ(got[0]["keycode"], std::to_string(c.expected));
        EXPECT_EQ(got[0]["is-ctrl"], "0");
    }
    // This covers the dead key 33 too: it makes no record, yet it is not passed to the host
    // either.
    EXPECT_TRUE(system.keysPassedToHost().empty());
    // Command + z arrives as the letter with "is-ctrl"; the editing command is the dispatch's.
    inject.setModifiers(NativeModifiers::Command | NativeModifiers::Option);
    // Key 6 gave 'Z' above and gives 122, the code of 'z', here, so the code follows the typed
    // character even with modifiers held.
    inject.key(6, u"z");
    const std::vector<Record> got = named(CRecordingRenderer::take(), "key-press");
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0]["keycode"], "122");
    EXPECT_EQ(got[0]["is-ctrl"], "1");
    EXPECT_EQ(got[0]["is-alt"], "1");
    EXPECT_EQ(got[0]["is-shift"], "0");
}

TEST_F(InputTranslation, KeysGoToTheHostUnlessTheHookNamesTheWindow)
{
    CView* window = openInput();
    CView* second = openInput("second", {{"window-x", "400"}});
    ASSERT_NE(window, nullptr);
    ASSERT_NE(second, nullptr);
    // The click makes the first window the key window although the second was opened later. From
    // here on only the hook changes.
    inject.click(20.0, 150.0);
    CRecordingRenderer::take();
    const std::vector<std::pair<const char*, void*>> cases = {
        {"no window", nullptr}, {"another window", rendererOf(second)}};
    size_t passed = 0;
    for (const auto& [name, hooked] : cases) {
        SCOPED_TRACE(name);
        KeyboardHook.setHook(hooked);
        inject.key(0, u"a");
        EXPECT_TRUE(named(CRecordingRenderer::take(), "key-press").empty());
        // The host's list grows over the whole test, so the expected size is 1 in the first round
        // and 2 in the second.
        ASSERT_EQ(system.keysPassedToHost().size(), ++passed);
        EXPECT_EQ(system.keysPassedToHost().back(), (NativeKeyEvent{0, u"a", 0}));
    }
    KeyboardHook.setHook(rendererOf(window));
    inject.key(0, u"a");
    EXPECT_EQ(named(CRecordingRenderer::take(), "key-press").size(), 1u);
    // The size is still 2: a key that reaches the renderer is not also given to the host.
    EXPECT_EQ(system.keysPassedToHost().size(), passed);
}

TEST(InputState, UpdatesFromRecordsAndFromTheDevice)
{
    CHIDInfo hid;
    CObject::CAttributeMap mouse;
    // Attributes may arrive as numbers or as text: 12.5 and "7" both become coordinates, while the
    // unreadable "nonsense" counts as not pressed.
    mouse[CString("x")] = 12.5;
    mouse[CString("y")] = CString("7");
    mouse[CString("is-button-l")] = 1;
    mouse[CString("is-ctrl")] = 1;
    mouse[CString("is-shift")] = CString("nonsense");
    hid.updateFromMouseEvent(mouse);
    EXPECT_EQ(hid.x, 12.5);
    EXPECT_EQ(hid.y, 7.0);
    EXPECT_EQ(hid.lastX, 12.5);
    EXPECT_EQ(hid.lastY, 7.0);
    EXPECT_TRUE(hid.isButtonL);
    EXPECT_FALSE(hid.isButtonR);
    EXPECT_TRUE(hid.isCtrl);
    EXPECT_FALSE(hid.isAlt);
    EXPECT_FALSE(hid.isShift);

    // A key record touches only the modifier keys; missing ones read as up.
    CObject::CAttributeMap key;
    key[CString("is-alt")] = 1;
    // Control was down from the mouse record and is absent here, so it drops to false, while the
    // position and the left button stay.
    hid.updateFromKeyEvent(key);
    EXPECT_TRUE(hid.isAlt);
    EXPECT_FALSE(hid.isCtrl);
    EXPECT_EQ(hid.x, 12.5);
    EXPECT_TRUE(hid.isButtonL);

    // The device: the position only when asked, the last position only with both flags.
    WindowSystem system;
    system.pointer().setLocation({300.0, 400.0});
    system.pointer().setModifierFlags(NativeModifiers::Shift | NativeModifiers::Command);
    system.pointer().setButtonDown(1, true);
    // Buttons and modifiers are refreshed even with both flags false. The left button, held since
    // the mouse record, clears because the device reports only button 1, which is the right one.
    hid.updateFromCurrentState(&system, false, false);
    EXPECT_EQ(hid.x, 12.5);
    EXPECT_TRUE(hid.isShift);
    EXPECT_TRUE(hid.isCtrl);
    EXPECT_FALSE(hid.isAlt);
    EXPECT_FALSE(hid.isButtonL);
    EXPECT_TRUE(hid.isButtonR);
    // The current position jumps to 300 while lastX stays at 12.5, so the distance moved, 287.5,
    // can still be worked out until the last position is updated too.
    hid.updateFromCurrentState(&system, true, false);
    EXPECT_EQ(hid.x, 300.0);
    EXPECT_EQ(hid.y, 400.0);
    EXPECT_EQ(hid.lastX, 12.5);
    hid.updateFromCurrentState(&system, true, true);
    EXPECT_EQ(hid.lastX, 300.0);
    EXPECT_EQ(hid.lastY, 400.0);
}

TEST(KeyboardHookTest, NamesOneWindowAndIsNeverASystemHook)
{
    CKeyboardHook hook;
    // The hook takes an untyped pointer, so the address of a plain int can stand in for a window.
    int window = 0;
    EXPECT_EQ(hook.getHookedWindow(), nullptr);
    hook.setHook(&window);
    EXPECT_EQ(hook.getHookedWindow(), &window);
    // Checked while a window is named, since naming one must not make the hook report itself as
    // active.
    EXPECT_FALSE(hook.getIsHookActive());
    hook.resetHook();
    EXPECT_EQ(hook.getHookedWindow(), nullptr);
}

} // namespace
} // namespace lumo::inputtest
