// The window manager's hover chain with its five events, the keyboard focus with the hook, and
// the hint shown in the window's status object, on the views of the input window.
#include "InputTestSupport.h"

namespace lumo::inputtest {
namespace {

// Fixture with one input window open and its opening events already discarded, so that a test sees
// only the events it causes itself.
class HoverFocusHint : public InputTest {
protected:
    void SetUp() override
    {
        InputTest::SetUp();
        window = openInput();
        ASSERT_NE(window, nullptr);
        // Reading the events also empties the record; the tests call it without using the result
        // to start from a clean one.
        events();
    }

    // A null path asks for no hovered view, which is how the pointer leaving all views is
    // expressed.
    long hover(const char* path) { return manager->setHoverView(path != nullptr ? view<CView>(window, path) : nullptr); }

    // The chain as short names, starting with the hovered view and going up to the window's root,
    // for example inner, group, input.
    std::vector<std::string> chain() const
    {
        std::vector<std::string> out;
        for (int i = 0; i < manager->getHoverChain().getCount(); ++i) {
            const std::string name = str(manager->getHoverChain()[i]);
            // Keeps the part after the last dot. In a name without a dot rfind gives npos, and
            // npos + 1 wraps to 0, so the whole name is kept.
            out.push_back(name.substr(name.rfind('.') + 1));
        }
        return out;
    }

    std::string statusTitle() { return str(view(window, "status")->getStringAttribute(CString("title"))); }

    CView* window = nullptr;
};

// The order within one change is fixed: exits of the views left, enters of the views reached,
// "mouse-top-exit" for ancestors under which another view is on top, then "mouse-exit-top" and
// "mouse-enter-top" for the old and new hovered view. From inner to deco the common parents group
// and input get neither exit nor enter, only the top-exit. When group itself becomes the hovered
// view it gets "mouse-enter-top" instead.
TEST_F(HoverFocusHint, HoverEventsFollowTheChain)
{
    struct Case {
        const char* name;
        const char* from; // null: nothing hovered
        const char* to;
        std::vector<std::string> expected;
    };
    const std::vector<Case> cases = {
        {"onto a view from nothing", nullptr, "group.inner",
         {"inner:mouse-enter", "group:mouse-enter", "input:mouse-enter", "group:mouse-top-exit", "input:mouse-top-exit",
          "inner:mouse-enter-top"}},
        {"to a sibling", "group.inner", "group.deco",
         {"inner:mouse-exit", "deco:mouse-enter", "group:mouse-top-exit", "input:mouse-top-exit", "inner:mouse-exit-top",
          "deco:mouse-enter-top"}},
        {"from a child to its parent", "group.inner", "group",
         {"inner:mouse-exit", "input:mouse-top-exit", "inner:mouse-exit-top", "group:mouse-enter-top"}},
        {"to another branch", "group.inner", "knob",
         {"inner:mouse-exit", "group:mouse-exit", "knob:mouse-enter", "input:mouse-top-exit", "inner:mouse-exit-top",
          "knob:mouse-enter-top"}},
        {"off every view", "knob", nullptr, {"knob:mouse-exit", "input:mouse-exit", "knob:mouse-exit-top"}},
        {"the view already hovered", "knob", "knob", {}},
        {"nothing when nothing is hovered", nullptr, nullptr, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Going through no view at all makes each case independent of the one before.
        ASSERT_EQ(hover(nullptr), 0);
        if (c.from != nullptr) {
            ASSERT_EQ(hover(c.from), 0);
        }
        // The events of reaching the starting view are not part of the case.
        events();
        ASSERT_EQ(hover(c.to), 0);
        EXPECT_EQ(events(), c.expected);
    }
    EXPECT_TRUE(manager->getHoverChain().isEmpty());
}

// Disabling suppresses the plain enter alone: the view still stands first in the chain and still
// gets "mouse-enter-top". On leaving it receives both exit events, although it never had the enter
// that goes with the first.
TEST_F(HoverFocusHint, ADisabledViewIsRecordedButNotEntered)
{
    CView* inner = view<CView>(window, "group.inner");
    ASSERT_EQ(inner->setIsDisabled(true), 0);
    events();
    ASSERT_EQ(hover("group.inner"), 0);
    EXPECT_EQ(events(), (std::vector<std::string>{"group:mouse-enter", "input:mouse-enter", "group:mouse-top-exit",
                                                  "input:mouse-top-exit", "inner:mouse-enter-top"}));
    EXPECT_EQ(chain(), (std::vector<std::string>{"inner", "group", "input"}));
    ASSERT_EQ(hover("knob"), 0);
    EXPECT_EQ(only(events(), {"inner:"}), (std::vector<std::string>{"inner:mouse-exit", "inner:mouse-exit-top"}));
}

TEST_F(HoverFocusHint, AHoveredViewThatWentDropsOutSilently)
{
    CView* made = makeView(window, "passing", {{"placement", "overlay"}, {"width", "10"}, {"height", "10"}});
    ASSERT_NE(made, nullptr);
    ASSERT_EQ(manager->setHoverView(made), 0);
    // The view goes away while it is still the hovered one, which leaves its name in the chain
    // with no object behind it.
    made->release();
    events();
    // With the hovered view gone, asking for none counts as no change, so the manager returns
    // without events and without clearing the chain.
    ASSERT_EQ(hover(nullptr), 0);
    EXPECT_TRUE(events().empty());
    EXPECT_EQ(chain().size(), 2u) << "the chain stays until a view is asked for";
    ASSERT_EQ(hover("knob"), 0);
    // The old chain is compared by what it still holds: input is in both chains and gets no second
    // enter, and the view that went gets no exit.
    EXPECT_EQ(events(), (std::vector<std::string>{"knob:mouse-enter", "input:mouse-top-exit", "knob:mouse-enter-top"}));
}

TEST_F(HoverFocusHint, RequestsDuringDeliveryWaitAndTheLastWins)
{
    // A view with hoverOnEnter set asks the manager to hover the named view as soon as it is
    // entered, that is, from inside the delivery of a change.
    CInputView* inner = view(window, "group.inner");
    inner->hoverOnEnter = str(view(window, "button")->getFullName());
    CInputView* deco = view(window, "group.deco");
    // A later request from the same delivery replaces the earlier one.
    deco->hoverOnEnter = str(view(window, "knob")->getFullName());
    ASSERT_EQ(hover("group.inner"), 0);
    const std::vector<std::string> got = events();
    ASSERT_FALSE(got.empty());
    // The first change is complete before the requested one starts.
    EXPECT_EQ(got.front(), "inner:mouse-enter");
    // The request is carried out after the running change has sent its last event, so inner still
    // becomes the top view before button does.
    EXPECT_EQ(only(got, {"button:mouse-enter-top", "inner:mouse-enter-top"}),
              (std::vector<std::string>{"inner:mouse-enter-top", "button:mouse-enter-top"}));
    EXPECT_EQ(chain(), (std::vector<std::string>{"button", "input"}));
    inner->hoverOnEnter.clear();

    // Two requests inside one delivery: only the last one is delivered.
    CInputView* group = view(window, "group");
    // Enters go from the hovered view upwards: inner asks for other first, then group asks for
    // knob. The later request replaces the waiting one, so knob wins.
    group->hoverOnEnter = str(view(window, "knob")->getFullName());
    inner->hoverOnEnter = str(view(window, "other")->getFullName());
    events();
    ASSERT_EQ(hover("group.inner"), 0);
    const std::vector<std::string> second = events();
    // The replaced request leaves no trace; other is not even entered for a moment.
    EXPECT_TRUE(only(second, {"other:mouse-enter"}).empty());
    EXPECT_EQ(only(second, {"knob:mouse-enter-top"}).size(), 1u);
    EXPECT_EQ(chain(), (std::vector<std::string>{"knob", "input"}));
    // The requests are cleared so that later hover changes in this window do not set them off
    // again.
    group->hoverOnEnter.clear();
    inner->hoverOnEnter.clear();
    deco->hoverOnEnter.clear();
}

// Each of the two views asks for the other on entering, so the changes would go on without end.
// The cap turns this into a bounded number of changes and a log line.
TEST_F(HoverFocusHint, ViewsThatKeepAskingEachOtherStopAtTheCap)
{
    CInputView* knob = view(window, "knob");
    CInputView* button = view(window, "button");
    knob->hoverOnEnter = str(button->getFullName());
    button->hoverOnEnter = str(knob->getFullName());
    ASSERT_EQ(hover("knob"), 0);
    const std::vector<std::string> got = events();
    // The first change, then the pending ones up to the cap.
    EXPECT_EQ(only(got, {"knob:mouse-enter-top", "button:mouse-enter-top"}).size(),
              static_cast<size_t>(1 + CWindowSharedData::MaxPendingHoverChanges));
    const Lines log = console.take();
    // The whole loop is logged once, not once for each change.
    ASSERT_EQ(log.size(), 1u);
    EXPECT_EQ(log[0].rfind("Hover changes keep asking for more: '", 0), 0u) << log[0];
    knob->hoverOnEnter.clear();
    button->hoverOnEnter.clear();
    // The manager is usable afterwards.
    ASSERT_EQ(hover("other"), 0);
    EXPECT_EQ(chain(), (std::vector<std::string>{"other", "input"}));
}

// The steps run on one window and build on each other, so their order matters: each starts with
// the focus the previous one left.
TEST_F(HoverFocusHint, FocusMovesWithBlurFocusAndTheHook)
{
    CWindowRenderer* renderer = rendererOf(window);
    struct Step {
        const char* name;
        const char* path;
        bool isTab;
        std::vector<std::string> expected;
        const char* focused; // last part of the focused view's name, "" for none
        bool hooked;
    };
    // The blur of the old view comes before the focus of the new one, and the tab flag is passed
    // through to the focus event. Asking for the focused view again sends nothing, even with a
    // different flag. The status view takes no focus, so asking for it clears the focus and
    // releases the keyboard hook.
    const std::vector<Step> steps = {
        {"a focusable view takes it", "knob", true, {"knob:focus is-tab=1"}, "knob", true},
        {"the same view again changes nothing", "knob", false, {}, "knob", true},
        {"another view", "other", false, {"knob:blur", "other:focus is-tab=0"}, "other", true},
        {"a view that takes no focus clears it", "status", false, {"other:blur"}, "", false},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.name);
        events();
        ASSERT_EQ(manager->setFocusedView(renderer, view<CView>(window, s.path), s.isTab), 0);
        EXPECT_EQ(events(), s.expected);
        const std::string name = str(manager->getFocusedViewName());
        EXPECT_EQ(name.empty() ? name : name.substr(name.rfind('.') + 1), s.focused);
        EXPECT_EQ(KeyboardHook.getHookedWindow(), s.hooked ? static_cast<void*>(renderer) : nullptr);
        // The focused window is remembered apart from the focused view: it stays set in the last
        // step, where no view has the focus.
        EXPECT_EQ(str(manager->getFocusedWindowName()), str(renderer->getFullName()));
    }
}

// Unlike a hover request, which waits for the running change to end, a focus request made from
// inside a change is lost. Code that wants to redirect the focus on blur cannot do it this way.
TEST_F(HoverFocusHint, AFocusRequestDuringAChangeIsDropped)
{
    CWindowRenderer* renderer = rendererOf(window);
    CInputView* knob = view(window, "knob");
    ASSERT_EQ(manager->setFocusedView(renderer, knob, false), 0);
    // The old view's blur asks for a third view: dropped, the change asked first completes.
    knob->focusOnBlur = str(view(window, "button")->getFullName());
    events();
    // Blurs knob, whose request for button arrives while other is still on its way to the focus.
    ASSERT_EQ(manager->setFocusedView(renderer, view<CView>(window, "other"), false), 0);
    EXPECT_EQ(events(), (std::vector<std::string>{"knob:blur", "other:focus is-tab=0"}));
    EXPECT_EQ(str(manager->getFocusedViewName()), str(view(window, "other")->getFullName()));
    knob->focusOnBlur.clear();
}

// The old focus is looked up through its window. Once that window is unregistered, its view cannot
// be told of the blur, and the hook stays with the window that held it, where clearing the focus
// within one window would have released it.
TEST_F(HoverFocusHint, AnOldFocusInAWindowGoneGetsNoBlurAndKeepsTheHook)
{
    CView* second = openInput("second");
    ASSERT_NE(second, nullptr);
    CWindowRenderer* secondRenderer = rendererOf(second);
    ASSERT_EQ(manager->setFocusedView(secondRenderer, view<CView>(second, "knob"), false), 0);
    ASSERT_EQ(manager->unregisterWindow(secondRenderer), 0);
    events();
    ASSERT_EQ(manager->setFocusedView(rendererOf(window), view<CView>(window, "status"), false), 0);
    EXPECT_TRUE(events().empty());
    EXPECT_EQ(KeyboardHook.getHookedWindow(), static_cast<void*>(secondRenderer));
    // Registered again so that the window can go the ordinary way when the test ends.
    ASSERT_EQ(manager->registerWindow(secondRenderer), 0);
}

// Whether closing a window releases the hook depends on who holds it. The three windows closed in
// turn are a helper, an ordinary window without the hook, and the one that has it.
TEST_F(HoverFocusHint, AWindowGoingReleasesTheHookUnlessItIsAHelper)
{
    CView* helper = open(ui, "test:helper-window", "helper");
    ASSERT_NE(helper, nullptr) << ::testing::PrintToString(lastError);
    ASSERT_EQ(manager->setFocusedView(rendererOf(window), view<CView>(window, "knob"), false), 0);
    // Asserted first, since the checks after each release mean something only if the hook was held
    // to begin with.
    ASSERT_EQ(KeyboardHook.getHookedWindow(), static_cast<void*>(rendererOf(window)));
    // An on-screen keyboard closing leaves the keys where they were.
    helper->release();
    EXPECT_EQ(KeyboardHook.getHookedWindow(), static_cast<void*>(rendererOf(window)));
    // A window the hook does not name leaves it where it is: the focus stays elsewhere.
    CView* second = openInput("second", {{"window-x", "400"}});
    ASSERT_NE(second, nullptr);
    second->release();
    EXPECT_EQ(KeyboardHook.getHookedWindow(), static_cast<void*>(rendererOf(window)));
    // The window that holds it releases it when it goes.
    CView* third = openInput("third", {{"window-x", "400"}});
    ASSERT_NE(third, nullptr);
    // Focusing a view of the third window moves the hook over to it, so the release below is that
    // of the holder.
    ASSERT_EQ(manager->setFocusedView(rendererOf(third), view<CView>(third, "knob"), false), 0);
    ASSERT_EQ(KeyboardHook.getHookedWindow(), static_cast<void*>(rendererOf(third)));
    third->release();
    // The hook is left empty and does not fall back to the first window, although that one is
    // still open.
    EXPECT_EQ(KeyboardHook.getHookedWindow(), nullptr);
}

// The hint is looked for in the view and then in its parents, so inner shows the hint of group. A
// view that finds none empties the status, which keeps the text of an earlier view from staying
// there.
TEST_F(HoverFocusHint, TheHintShowsInTheStatusObject)
{
    struct Step {
        const char* name;
        const char* path;
        std::string title;
    };
    const std::vector<Step> steps = {
        {"a view with its own hint", "knob", "knob hint"},
        {"a view without one inside a parent with one", "group.inner", "group hint"},
        {"a view without any", "button", ""},
        {"the hint again", "knob", "knob hint"},
        {"no view empties the last window's status", nullptr, ""},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.name);
        ASSERT_EQ(manager->setHintView(s.path != nullptr ? view<CView>(window, s.path) : nullptr, nullptr), 0);
        EXPECT_EQ(statusTitle(), s.title);
    }
    // Hinting no view empties the text but leaves the window's name recorded; that record is what
    // tells the manager whose status to empty.
    EXPECT_EQ(str(manager->getHintWindowName()), str(rendererOf(window)->getFullName()));
}

// The path names the status object starting from the window's root. An empty path means the root
// itself, so the hint lands in the window's own title.
TEST_F(HoverFocusHint, AnEmptyStatusPathShowsInTheRootAndAMissingOneFails)
{
    ASSERT_EQ(window->setAttribute(CString("window-status-path"), CString(), true), 0);
    ASSERT_EQ(manager->setHintView(view<CView>(window, "knob"), nullptr), 0);
    EXPECT_EQ(str(window->getStringAttribute(CString("title"))), "knob hint");
    ASSERT_EQ(window->setAttribute(CString("window-status-path"), CString("nowhere"), true), 0);
    // The call reports the missing object as an error and does not silently skip the hint.
    const long error = manager->setHintView(view<CView>(window, "group"), nullptr);
    const Lines lines = errorLines(error);
    ASSERT_FALSE(lines.empty());
    // The first line carries the cause, and only that one is compared.
    EXPECT_EQ(lines[0], "Unable to find window status object.");
    // Stored before the failure.
    EXPECT_EQ(str(manager->getHintViewName()), str(view(window, "group")->getFullName()));
}

} // namespace
} // namespace lumo::inputtest
