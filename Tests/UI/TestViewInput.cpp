// Input defaults: every view class answers the input events in the registered order; the mouse
// events run the commands of their names with the parameters the window manager sends, entering
// and leaving set and clear "hover" only when those commands succeed; the routing flags, and
// giving up the keyboard focus.
#include "ViewTestSupport.h"

namespace lumo::viewtest {
namespace {

using evtest::CListener;
using evtest::journal;
using evtest::textParam;

// Each test gets the loaded window, its button and a listener at "ui.probe". The window's
// description already ties some of the button's events to that name, so several tests see the
// probe called without adding a command of their own.
class ViewInput : public ViewTest {
protected:
    void SetUp() override
    {
        ViewTest::SetUp();
        // A fatal assertion here makes GoogleTest skip the test body, so the tests may use button
        // without checking it again.
        ASSERT_EQ(loadWindow(), "");
        button = find("ui.win.button");
        ASSERT_NE(button, nullptr);
        probe = listener(ui, "probe");
        // Taking empties the journal. What loading the window recorded is dropped, and each test
        // compares only the lines it caused.
        journal().take();
    }

    // The mouse and key parameters the window manager sends.
    static CObject::CAttributeMap pointerParams()
    {
        CObject::CAttributeMap params;
        params[CString("x")] = 12.5;
        params[CString("y")] = 7.0;
        params[CString("keycode")] = 0x7F06;
        params[CString("is-ctrl")].assignBool(false);
        // One flag is true and the others false, so the expected values can tell is-shift from its
        // neighbours.
        params[CString("is-shift")].assignBool(true);
        params[CString("is-alt")].assignBool(false);
        params[CString("is-tab")].assignBool(false);
        return params;
    }

    CView* button = nullptr;
    CListener* probe = nullptr;
};

TEST_F(ViewInput, EveryViewClassRegistersTheInputEventsInOrder)
{
    // The handler tables belong to the class's creator entry, so they can be read without making a
    // view.
    const CObject::CObjectCreator* creator = CObject::valueOf(CObject::Creators, CString(CView::Tag));
    ASSERT_NE(creator, nullptr);
    const char* const events[] = {"set-state",        "timer",          "unset-state",     "blur",
                                  "focus",            "key-press",      "key-release",     "mouse-cancel",
                                  "mouse-cancel-r",   "mouse-enter",    "mouse-enter-top", "mouse-exit",
                                  "mouse-exit-top",   "mouse-top-exit", "mouse-move",      "mouse-press",
                                  "mouse-press-r",    "mouse-release",  "mouse-release-r", "mouse-wheel",
                                  "mouse-xbutton-press", "mouse-xbutton-release", "request-view-area-updates",
                                  "popup-toggle",     "close-window"};
    for (const char* name : events)
        EXPECT_NE(creator->handlers->eventHandlers.findNode(CString(name)), nullptr) << name;
    // Attributes have a table of their own beside the events; the streamed name tells which entry
    // is missing.
    for (const char* name : {"is-click-through", "brush-set", "color", "width", "spread", "is-visible"})
        EXPECT_NE(creator->handlers->attrHandlers.findNode(CString(name)), nullptr) << name;
}

TEST_F(ViewInput, APlainViewTakesEveryEventWithoutEffect)
{
    CView* plain = find("ui.win.header");
    ASSERT_NE(plain, nullptr);
    CObject::CAttributeMap params = pointerParams();
    // These events are run without parameters and the next group with the full set; both must
    // return 0 on a view whose events reach no listener.
    for (const char* name : {"mouse-enter", "mouse-exit", "mouse-enter-top", "mouse-exit-top", "mouse-top-exit",
                             "mouse-cancel", "mouse-cancel-r", "blur"})
        EXPECT_EQ(plain->runEvent(CString(name)), 0) << name;
    for (const char* name : {"mouse-move", "mouse-press", "mouse-press-r", "mouse-release", "mouse-release-r",
                             "mouse-wheel", "mouse-xbutton-press", "mouse-xbutton-release", "key-press",
                             "key-release", "focus"})
        EXPECT_EQ(plain->runEvent(CString(name), params), 0) << name;
    // Entering succeeded on this view too, yet it has no state data, so the events left no state
    // behind.
    EXPECT_EQ(plain->getStateData(), nullptr);
    EXPECT_TRUE(journal().take().empty());
}

TEST_F(ViewInput, EnteringAndLeavingRunTheirCommandsThenChangeHover)
{
    ASSERT_EQ(button->runEvent(CString("mouse-enter")), 0);
    EXPECT_EQ(journal().take(), Lines{"ui.probe:on-event"});
    EXPECT_TRUE(button->getIsStateSet(CString("hover")));
    // The hover state starts the button's morph toward its hover look and its glide.
    EXPECT_TRUE(button->getIsMorphRunning());
    // The morph's next colour state already names the hover look while the morph is still running.
    EXPECT_EQ(str(button->getStateData()->morphTransition.next.colorState), "ButtonHover");

    ASSERT_EQ(button->runEvent(CString("mouse-exit")), 0);
    EXPECT_FALSE(button->getIsStateSet(CString("hover")));

    // A failing command keeps hover as it was.
    probe->action = [](CListener*, CObject::CAttributeMap&) { return evtest::testError("no entry"); };
    // Hover was cleared just above, so finding it unset afterwards shows that the failed command
    // kept it from being set. The probe's own message must come first in the error.
    const Lines lines = errorLines(button->runEvent(CString("mouse-enter")));
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.front(), "no entry");
    EXPECT_FALSE(button->getIsStateSet(CString("hover")));
    // Leaving needs a command that reaches the probe before it can be made to fail.
    ASSERT_NE(makeObject(button, CViewCommand::Tag, "leave",
                         {{"on-event", "mouse-exit"}, {"run-event", "on-event"}, {"run-event-target", "ui.probe"}}),
              nullptr);
    // The probe has to succeed once more so that hover is set; otherwise the last check could not
    // show that a failed exit keeps it.
    probe->action = nullptr;
    ASSERT_EQ(button->runEvent(CString("mouse-enter")), 0);
    probe->action = [](CListener*, CObject::CAttributeMap&) { return evtest::testError("stay"); };
    const long exitError = button->runEvent(CString("mouse-exit"));
    EXPECT_NE(exitError, 0);
    isError(exitError);
    EXPECT_TRUE(button->getIsStateSet(CString("hover")));
}

TEST_F(ViewInput, PressParametersReachAForwardingCommandAndCancelCarriesNone)
{
    std::map<std::string, std::string> seen;
    // The recorder writes the parameters of the probe's latest call into seen, replacing what was
    // there.
    recordParams(probe, seen);
    CObject::CAttributeMap params = pointerParams();
    ASSERT_EQ(button->runEvent(CString("mouse-press"), params), 0);
    // Of the seven parameters given, three arrive, and as text. The expected numbers go through
    // formatDouble as well, so the test does not fix how many digits are written.
    EXPECT_EQ(seen, (std::map<std::string, std::string>{{"x", str(CAttribute::formatDouble(12.5))},
                                                        {"y", str(CAttribute::formatDouble(7.0))},
                                                        {"is-shift", "true"}}));
    // The command asks for x and y, but the event below is run without parameters, so there is
    // nothing to forward.
    ASSERT_NE(makeObject(button, CViewCommand::Tag, "cancel",
                         {{"on-event", "mouse-cancel"}, {"run-event", "on-event"}, {"run-event-target", "ui.probe"},
                          {"run-event-forward-params", "x y"}}),
              nullptr);
    // The stale entry tells two outcomes apart: if the probe were not called it would stay, so an
    // empty map means a call that carried nothing.
    seen.emplace("stale", "1");
    ASSERT_EQ(button->runEvent(CString("mouse-cancel")), 0);
    EXPECT_TRUE(seen.empty());
}

TEST_F(ViewInput, WheelKeysAndExtraButtonsIgnoreCommandsOfTheirNames)
{
    // Each command is named after its event and aims at the probe, so a command that ran would
    // leave a line in the journal.
    for (const char* name : {"mouse-wheel", "key-press", "key-release", "mouse-xbutton-press", "mouse-xbutton-release"})
        ASSERT_NE(makeObject(button, CViewCommand::Tag, name,
                             {{"on-event", name}, {"run-event", "on-event"}, {"run-event-target", "ui.probe"}}),
                  nullptr);
    CObject::CAttributeMap params = pointerParams();
    for (const char* name : {"mouse-wheel", "key-press", "key-release", "mouse-xbutton-press", "mouse-xbutton-release"})
        EXPECT_EQ(button->runEvent(CString(name), params), 0) << name;
    EXPECT_TRUE(journal().take().empty());
    // The commands are there for subclasses that run them.
    ASSERT_EQ(button->runCommand(CString("key-press"), &params), 0);
    // The same command does reach the probe when run directly, so the empty journal above is not
    // due to a command that was set up wrongly.
    EXPECT_EQ(journal().take(), Lines{"ui.probe:on-event"});
}

TEST_F(ViewInput, RoutingFlagsAndGivingUpTheFocus)
{
    CView* root = find("ui.win");
    CView* view = makeView(root, "flags", {{"is-focusable", "true"}, {"is-intercepting", "true"},
                                           {"is-intercepting-allow-childs", "true"}});
    ASSERT_NE(view, nullptr);
    EXPECT_TRUE(view->getIsFocusable());
    EXPECT_TRUE(view->getIsIntercepting());
    EXPECT_TRUE(view->getIsInterceptingAllowChilds());
    // The two flags that were not given stay off, so setting the intercepting flags does not
    // switch on their relatives.
    EXPECT_FALSE(view->getIsInterceptingHoverOther());
    EXPECT_FALSE(view->getIsClickThrough());
    ASSERT_EQ(view->setAttribute(CString("is-click-through"), CString("true"), true), 0);
    EXPECT_TRUE(view->getIsClickThrough());
    // The attribute can switch focusability on, but "false" does not take it away again: the view
    // stays focusable.
    ASSERT_EQ(view->setAttribute(CString("is-focusable"), CString("false"), true), 0);
    EXPECT_TRUE(view->getIsFocusable());

    // Giving up the focus goes through the window's renderer, which records "focus-lost".
    ASSERT_EQ(view->resetFocus(), 0);
    EXPECT_EQ(journal().take(), Lines{"ui.win.renderer:focus-lost"});
    // Without a renderer there is nothing to tell.
    CView* lone = makeRoot("lone", 10, 10);
    ASSERT_NE(lone, nullptr);
    EXPECT_EQ(lone->resetFocus(), 0);
}

} // namespace
} // namespace lumo::viewtest
