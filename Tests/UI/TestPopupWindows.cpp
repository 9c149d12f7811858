// The window side of popups: activation keeps a popup, deactivation closes it at the next
// deactivate tick, the anchor's move closes popups and helpers, "popup-changed" and
// "popup-close" go through the manager's registration, and the performed close tells the opener,
// clears the registration and releases the window, outside the nested pump only. The input
// window at (0, 0) stands for the main window and its "button" opens the popups.
#include "OpenerTestSupport.h"

namespace lumo::inputtest {
namespace {

// An input view that also journals "popup-closed" and can fail it.
class CPopupOpenerView : public CInputView {
public:
    static CObject* create() { return new CPopupOpenerView; }
    // The call is journalled before the failure is returned, so a test sees that the opener was
    // told in both cases.
    long onPopupClosed() override
    {
        record(this, "popup-closed");
        if (failPopupClosed)
            return createErrorCode(0, CString("Tests/UI/TestPopupWindows"), 1, getFullName(),
                                   CString("@test_closed Opener refused."));
        return 0;
    }
    // Journals first and then lets the base class forward the result, so a view that the result
    // reaches a second time shows up twice in the journal.
    long onPopupResult(CAttributeMap& params) override
    {
        record(this, "popup-result");
        return CInputView::onPopupResult(params);
    }
    // With recordToggle set the toggle ends here: its parameters are journalled and the base
    // class, which would act on it, is not called.
    long onPopupToggle(CAttributeMap& params) override
    {
        if (recordToggle) {
            record(this, "popup-toggle", &params);
            return 0;
        }
        return CInputView::onPopupToggle(params);
    }
    bool failPopupClosed = false;
    bool recordToggle = false;
};

// A window closer stand-in that journals the answers it gets.
class CAnswerSink : public CObject {
public:
    static CObject* create() { return new CAnswerSink; }
    // Both events share one handler template, and the template argument decides which word is
    // journalled: "confirm" for true and "deny" for false.
    static void registerHandlers(CObjectHandlers& handlers)
    {
        CObject::registerHandlers(handlers);
        handlers.regEvent(CString("confirm-close-window"), &onAnswer<true>);
        handlers.regEvent(CString("deny-close-window"), &onAnswer<false>);
    }

private:
    template <bool Confirmed>
    static long onAnswer(CObject* object, CAttributeMap& params)
    {
        // The parameters are journalled too, so a test can check that the queue id and window name
        // it sent come back in the answer.
        record(object, Confirmed ? "confirm" : "deny", &params);
        return 0;
    }
};

// A renderer that journals "close-window" and "focus-lost" and can fail the latter.
class CClosingRenderer : public CRecordingRenderer {
public:
    static CObject* create() { return new CClosingRenderer; }
    // Entries carry the name of the root view, so "popup:renderer-close-window" and
    // "input:renderer-close-window" tell the two windows apart. The base class still handles the
    // request, so the close really goes ahead.
    long onCloseWindow() override
    {
        evtest::journal().add(str(getRootViewObject()->getName()) + ":renderer-close-window");
        return CRecordingRenderer::onCloseWindow();
    }
    // The entry is added before the failure is returned, which lets a test check the order of
    // focus loss and closing even in the failing round.
    long onFocusLost() override
    {
        evtest::journal().add(str(getRootViewObject()->getName()) + ":renderer-focus-lost");
        if (failFocusLost)
            return createErrorCode(0, CString("Tests/UI/TestPopupWindows"), 2, getFullName(),
                                   CString("@test_focus Focus refused."));
        return CRecordingRenderer::onFocusLost();
    }
    bool failFocusLost = false;
};

// With the window manager's closer and opener in place, a close asked for is a close done.
class PopupWindows : public openertest::WindowClosingTest {
protected:
    void SetUp() override
    {
        WindowClosingTest::SetUp();
        // Both creators must be replaced before the input window is opened: its views and its
        // renderer are made through this table, and the tests cast them to the recording classes.
        CObject::Creators[CString("test:input-view")] =
            CObject::CObjectCreator{&CPopupOpenerView::create, &handlers("popup-view", &CView::registerHandlers)};
        CObject::Creators[CString(CWindowRenderer::Tag)] = CObject::CObjectCreator{
            &CClosingRenderer::create, &handlers("closing-renderer", &CWindowRenderer::registerHandlers)};
        window = openInput();
        ASSERT_NE(window, nullptr);
        renderer = rendererOf(window);
        renderer->getOwnWindow()->setLevel(WindowLevel::Normal);
        events();
    }

    CView* openPopup(const char* name = "popup")
    {
        // The popup gets its opener as a full object name, and "button" is therefore the view that
        // hears "popup-closed" later.
        const std::string opener = str(view(window, "button")->getFullName());
        CView* popup = open(ui, "test:input-popup", name,
                            {{"opener", opener.c_str()}, {"window-x", "60"}, {"window-y", "50"}});
        EXPECT_NE(popup, nullptr) << ::testing::PrintToString(lastError);
        events();
        return popup;
    }

    // Gives null for a null root, for a window without a renderer and for a renderer of another
    // class.
    static CClosingRenderer* closingOf(CView* root)
    {
        return root != nullptr ? dynamic_cast<CClosingRenderer*>(root->findObject(CString(".window-renderer")))
                               : nullptr;
    }

    // The mark is set by "deactivate-window" and taken off by "activate-window"; the deactivate
    // tick reads it to decide on closing.
    static bool deactivated(CWindowRenderer* r) { return r->getBoolAttribute(CString("popup-deactivated")); }

    // Moves the native window itself and tells the renderer nothing, so the tick has to find the
    // move by comparing positions.
    void moveBy(CWindowRenderer* r, double dx, double dy)
    {
        NativeRect frame = r->getOwnWindow()->frame();
        frame.x += dx;
        frame.y += dy;
        r->getOwnWindow()->setFrame(frame, false);
    }

    // Empties the journal on each call, so a result covers what happened since the last look.
    // Entries outside the three prefixes are dropped with it.
    std::vector<std::string> closes() { return only(events(), {"popup:renderer-", "input:renderer-", "button:popup-closed"}); }
};

// Deactivating does no more than mark the popup. The delay until the tick leaves time for the
// focus to come back and clear the mark.
TEST_F(PopupWindows, ADeactivatedPopupClosesAtTheNextDeactivateTickUnlessActivatedFirst)
{
    CView* popup = openPopup();
    ASSERT_NE(popup, nullptr);
    CWindowRenderer* popupRenderer = rendererOf(popup);
    ASSERT_EQ(manager->getPopupWindow(), popupRenderer);

    // Deactivated, then activated again before the tick: it stays.
    EXPECT_EQ(popupRenderer->runEvent(CString("deactivate-window")), 0);
    EXPECT_TRUE(deactivated(popupRenderer));
    EXPECT_EQ(popupRenderer->runEvent(CString("activate-window")), 0);
    EXPECT_FALSE(deactivated(popupRenderer));
    // Ticks after the mark is gone must not act on the earlier deactivation.
    tick();
    tick();
    EXPECT_EQ(closes(), std::vector<std::string>{});

    // Deactivated and left so: the next tick asks it to close.
    EXPECT_EQ(popupRenderer->runEvent(CString("deactivate-window")), 0);
    EXPECT_EQ(closes(), std::vector<std::string>{});
    tick();
    const std::vector<std::string> got = closes();
    ASSERT_FALSE(got.empty());
    // Checks the first entry alone, since the close may go on to journal more after the request.
    EXPECT_EQ(got.front(), "popup:renderer-close-window");
}

// Whether the popup survives depends on the object tree: a window hung below one of its views
// counts as part of it. No tick runs in this test, so the mark can be read while the popup stays
// open.
TEST_F(PopupWindows, AWindowOpenedFromInsideThePopupKeepsItAliveAndOthersDoNot)
{
    CView* popup = openPopup();
    ASSERT_NE(popup, nullptr);
    CWindowRenderer* popupRenderer = rendererOf(popup);
    // A helper hung below the popup's item, as a window opened from a view of the popup is.
    CView* inner = open(view(popup, "item"), "test:helper-window", "inner");
    ASSERT_NE(inner, nullptr) << ::testing::PrintToString(lastError);

    EXPECT_EQ(popupRenderer->runEvent(CString("deactivate-window")), 0);
    // The helper takes the activation, yet it is the popup's mark that is cleared.
    EXPECT_EQ(rendererOf(inner)->runEvent(CString("activate-window")), 0);
    EXPECT_FALSE(deactivated(popupRenderer));

    // Activating a window outside the popup's tree, and deactivating one that is not the popup,
    // change nothing.
    EXPECT_EQ(popupRenderer->runEvent(CString("deactivate-window")), 0);
    EXPECT_EQ(renderer->runEvent(CString("activate-window")), 0);
    // The main window is not below the popup, so its activation leaves the mark standing.
    EXPECT_TRUE(deactivated(popupRenderer));
    EXPECT_EQ(popupRenderer->runEvent(CString("activate-window")), 0);
    EXPECT_EQ(renderer->runEvent(CString("deactivate-window")), 0);
    EXPECT_FALSE(deactivated(popupRenderer));
    // Deactivating the main window marks neither window: the mark belongs to the registered popup.
    EXPECT_FALSE(deactivated(renderer));
}

TEST_F(PopupWindows, AStillAnchorKeepsThePopupAndAnyMoveOfItClosesItAtTheNextTick)
{
    CView* popup = openPopup();
    ASSERT_NE(popup, nullptr);
    // Several ticks with nothing moved show that the tick compares positions and does not close a
    // popup merely for its age.
    for (int i = 0; i < 5; ++i)
        tick();
    EXPECT_EQ(closes(), std::vector<std::string>{});

    // A move undone before the tick goes unnoticed.
    moveBy(renderer, 1.0, 0.0);
    // The tick sees only where the anchor is now, so +1 and -1 cancel out.
    moveBy(renderer, -1.0, 0.0);
    tick();
    EXPECT_EQ(closes(), std::vector<std::string>{});

    // The input window's anchor was taken at (0, 0): its very first move closes the popup.
    ASSERT_EQ(renderer->getOwnWindow()->frame().x, 0.0);
    // One unit along one axis is enough. As the anchor's stored position is (0, 0), this also
    // shows that zero is kept as a real position and not taken to mean that none was stored.
    moveBy(renderer, 0.0, 1.0);
    tick();
    const std::vector<std::string> got = closes();
    ASSERT_FALSE(got.empty());
    EXPECT_EQ(got.front(), "popup:renderer-close-window");
}

// The second round makes the parent's focus-lost handler return an error; the helper must be asked
// to close all the same, or it would stay behind at the old place.
TEST_F(PopupWindows, AHelperClosesWhenItsParentMovesAfterTheParentLostFocusEvenWhenThatFails)
{
    for (const bool fail : {false, true}) {
        SCOPED_TRACE(fail ? "focus-lost fails" : "focus-lost succeeds");
        closingOf(window)->failFocusLost = fail;
        CView* helper = open(view(window, "button"), "test:helper-window", "helper");
        ASSERT_NE(helper, nullptr) << ::testing::PrintToString(lastError);
        events();
        // A tick with nothing moved comes first, so the entries checked later can only stem from
        // the move.
        tick();
        EXPECT_EQ(only(events(), {"helper:renderer-", "input:renderer-"}), std::vector<std::string>{});
        moveBy(renderer, 2.0, 0.0);
        tick();
        const std::vector<std::string> got = only(events(), {"helper:renderer-", "input:renderer-"});
        ASSERT_GE(got.size(), 2u);
        // The parent loses focus before the helper is asked to close, in the failing round as
        // well.
        EXPECT_EQ(got[0], "input:renderer-focus-lost");
        EXPECT_EQ(got[1], "helper:renderer-close-window");
        // The helper is released and the loop pumped so the next round can open one under the same
        // name. The window is moved back only afterwards, when no helper is left to react.
        helper->release();
        loop.pump();
        moveBy(renderer, -2.0, 0.0);
        // Drops what the failing round may have logged.
        console.take();
    }
}

TEST_F(PopupWindows, PopupChangedRegistersWhatResolvesAndPopupCloseClosesTheCurrentPopup)
{
    // No popup: "popup-close" does nothing.
    EXPECT_EQ(renderer->runEvent(CString("popup-close")), 0);
    EXPECT_EQ(closes(), std::vector<std::string>{});

    CView* popup = openPopup();
    ASSERT_NE(popup, nullptr);
    CObject::CAttributeMap params;
    // The popup was opened by "button", so finding "knob" as the opener below proves that this
    // event changed the registration.
    params[CString("opener")] = view(window, "knob")->getFullName();
    // The event names the popup's root view, while the manager stores the renderer belonging to
    // it.
    params[CString("popup")] = popup->getFullName();
    EXPECT_EQ(renderer->runEvent(CString("popup-changed"), params), 0);
    EXPECT_EQ(manager->getPopupWindow(), rendererOf(popup));
    EXPECT_EQ(manager->getPopupOpener(), view(window, "knob"));

    // Any window's "popup-close" closes the editor's popup.
    EXPECT_EQ(renderer->runEvent(CString("popup-close")), 0);
    // The request is journalled but the loop is not pumped, so the popup still exists and can be
    // registered again in the rounds below.
    EXPECT_EQ(closes(), std::vector<std::string>{"popup:renderer-close-window"});

    // An empty or unknown popup clears the window but keeps the opener.
    for (const char* name : {"", "ui.nowhere"}) {
        SCOPED_TRACE(name);
        // Registers the real popup first; otherwise the null found below could be left over from
        // the round before.
        EXPECT_EQ(renderer->runEvent(CString("popup-changed"), params), 0);
        params[CString("popup")] = CString(name);
        EXPECT_EQ(renderer->runEvent(CString("popup-changed"), params), 0);
        EXPECT_EQ(manager->getPopupWindow(), nullptr);
        EXPECT_EQ(manager->getPopupOpener(), view(window, "knob"));
        // Puts the real name back, since the next round begins by registering with the same map.
        params[CString("popup")] = popup->getFullName();
    }
}

// An opener that fails must not keep the popup alive. Its error goes to the log while the event
// itself still returns 0, so the two rounds differ in nothing but the logged line.
TEST_F(PopupWindows, APerformedCloseTellsTheOpenerFirstAndReleasesThePopupEvenWhenTheOpenerFails)
{
    for (const bool fail : {false, true}) {
        SCOPED_TRACE(fail ? "popup-closed fails" : "popup-closed succeeds");
        dynamic_cast<CPopupOpenerView*>(view(window, "button"))->failPopupClosed = fail;
        CView* popup = openPopup();
        ASSERT_NE(popup, nullptr);
        CWindowRenderer* popupRenderer = rendererOf(popup);
        // The name is copied now because the popup is gone by the time it is looked up again.
        const std::string name = str(popup->getFullName());
        const std::shared_ptr<NativeWindow> native = popupRenderer->getOwnWindow();

        EXPECT_EQ(popupRenderer->runEvent(CString("perform-close-window")), 0);
        EXPECT_EQ(only(events(), {"button:popup-closed"}), std::vector<std::string>{"button:popup-closed"});
        // The registration is cleared within the event, before the loop has run and released the
        // window.
        EXPECT_EQ(manager->getPopupWindow(), nullptr);
        EXPECT_EQ(manager->getPopupOpener(), nullptr);
        loop.pump();
        loop.pump();
        EXPECT_EQ(ui->findObject(CString(name.c_str())), nullptr);
        const Lines logged = console.take();
        EXPECT_EQ(countLines(logged, "Opener refused."), fail ? 1 : 0);
    }
}

// Releasing a window in the nested pump could destroy objects that callers further up the stack
// still use. There the close is only marked as pending, and the main loop carries it out.
TEST_F(PopupWindows, APerformedCloseInsideTheNestedPumpWaitsForTheMainLoop)
{
    CView* popup = openPopup();
    ASSERT_NE(popup, nullptr);
    CWindowRenderer* popupRenderer = rendererOf(popup);
    const std::string name = str(popup->getFullName());
    CObject::CAttributeMap none;
    // Bridging puts the event in the queue instead of running it here, so the nested pump below is
    // the one that meets it.
    popupRenderer->runEventBridged(popupRenderer->getFullName(), CString("perform-close-window"), none);

    manager->processApplicationEvents(false, 10);
    // Must be an ASSERT: the lines below use popupRenderer, which would dangle if the popup had
    // been released.
    ASSERT_EQ(ui->findObject(CString(name.c_str())), popup);
    EXPECT_TRUE(popupRenderer->getIsClosePending());
    EXPECT_EQ(manager->getPopupWindow(), popupRenderer);

    loop.pump();
    loop.pump();
    EXPECT_EQ(ui->findObject(CString(name.c_str())), nullptr);
    EXPECT_EQ(manager->getPopupWindow(), nullptr);
}

// A result is passed along the chain of "popup-result-target" names, which can lead back to where
// it began. For three views the journal holds knob, button, other and knob again: 4 entries for 3
// targets.
TEST_F(PopupWindows, AResultForwardedRoundACycleStopsAtTheFirstViewMetTwiceAndStillClosesThePopup)
{
    const std::vector<std::pair<std::string, std::vector<std::pair<const char*, const char*>>>> cases = {
        {"self", {{"knob", "knob"}}},
        {"two views", {{"knob", "button"}, {"button", "knob"}}},
        {"three views", {{"knob", "button"}, {"button", "other"}, {"other", "knob"}}},
    };
    for (const auto& [label, targets] : cases) {
        SCOPED_TRACE(label);
        CView* popup = openPopup();
        ASSERT_NE(popup, nullptr);
        for (const auto& [from, to] : targets)
            ASSERT_EQ(view(window, from)->setAttribute(CString("popup-result-target"), view(window, to)->getFullName(),
                                                      true),
                      0);
        CObject::CAttributeMap result;
        result[CString("value")] = 3;
        // The cycle is not an error for the sender: the event returns 0, and the log gets a single
        // line about it.
        EXPECT_EQ(view(window, "knob")->runEvent(CString("popup-result"), result), 0);
        const std::vector<std::string> got = events();
        // Every view of the cycle takes the result once, the first one a second time when it
        // comes back, and that is where it stops.
        EXPECT_EQ(static_cast<int>(only(got, {"knob:popup-result", "button:popup-result", "other:popup-result"}).size()),
                  static_cast<int>(targets.size()) + 1);
        EXPECT_EQ(countLines(console.take(), "Infinite loop caused by popup-result-target"), 1);
        // The result must close the popup even though the forwarding was cut short.
        EXPECT_GE(only(got, {"popup:renderer-close-window"}).size(), 1u);
        // Takes the links out again, so the next case runs with its own targets and no others.
        for (const auto& [from, to] : targets)
            view(window, from)->setAttribute(CString("popup-result-target"), CString(), true);
        // Releases the popup and pumps the loop because the next case opens another one under the
        // same name.
        popup->release();
        loop.pump();
        events();
    }
}

// A local popup is remembered by the view that got the event, and a shared one in the root view's
// map from tag to window. The two records exclude each other, so both are checked after each
// event.
TEST_F(PopupWindows, ACreatedPopupIsRecordedAsLocalOrByTagOnTheMainRoot)
{
    CView* knob = view(window, "knob");
    CObject::CAttributeMap local;
    local[CString("is-local-popup")] = 1;
    local[CString("window")] = CString("ui.somewhere.window-renderer");
    local[CString("window-tag")] = CString("test:list");
    EXPECT_EQ(knob->runEvent(CString("popup-created"), local), 0);
    EXPECT_TRUE(knob->getIsPopupOpen());
    // The tag was sent as well, but a local popup must not enter the shared map.
    EXPECT_EQ(window->getPopupWindowsByTag().getCount(), 0);

    // The local popup's window is gone: a toggle forgets it and closes nothing.
    CObject::CAttributeMap toggle;
    toggle[CString("popup-tag")] = CString();
    EXPECT_EQ(knob->runEvent(CString("popup-toggle"), toggle), 0);
    // The named window does not exist, so the toggle has nothing to close; it must still clear the
    // record, or the view would go on believing its popup open.
    EXPECT_FALSE(knob->getIsPopupOpen());

    CObject::CAttributeMap shared;
    shared[CString("window")] = CString("ui.list.window-renderer");
    shared[CString("window-tag")] = CString("test:list");
    EXPECT_EQ(knob->runEvent(CString("popup-created"), shared), 0);
    EXPECT_FALSE(knob->getIsPopupOpen());
    const CString* recorded = CObject::valueOf(window->getPopupWindowsByTag(), CString("test:list"));
    // The lookup gives a pointer, so an absent tag has to stop the test before the value is read.
    ASSERT_NE(recorded, nullptr);
    EXPECT_EQ(str(*recorded), "ui.list.window-renderer");
}

TEST_F(PopupWindows, ATogglePassesTheOpenLocalPopupACloseAndForgetsIt)
{
    CView* popup = openPopup();
    ASSERT_NE(popup, nullptr);
    CView* button = view(window, "button");
    CObject::CAttributeMap created;
    created[CString("is-local-popup")] = 1;
    // Here the window is given by its renderer's name, whereas "popup-changed" takes the name of
    // the root view.
    created[CString("window")] = rendererOf(popup)->getFullName();
    ASSERT_EQ(button->runEvent(CString("popup-created"), created), 0);
    ASSERT_TRUE(button->getIsPopupOpen());

    CObject::CAttributeMap toggle;
    toggle[CString("popup-tag")] = CString("test:input-popup");
    EXPECT_EQ(button->runEvent(CString("popup-toggle"), toggle), 0);
    // No pump is needed between the toggle and this check: the close request and the message to
    // the opener both happen within the event, in this order.
    EXPECT_EQ(closes(), (std::vector<std::string>{"popup:renderer-close-window", "button:popup-closed"}));
    EXPECT_FALSE(button->getIsPopupOpen());
}

// The closer is found by the name in "window-closer", and the queue id is handed back unchanged so
// that it can match the answer to its question. The same map serves for the confirmation, the
// denial and the missing closer.
TEST_F(PopupWindows, ClosingAViewsWindowAndAnsweringTheCloser)
{
    registerCreator("test:answer-sink", &CAnswerSink::create, &CAnswerSink::registerHandlers);
    CObject* sink = nullptr;
    ASSERT_EQ(ui->createChild(sink, CString("test:answer-sink"), CString("closer"), false, nullptr, nullptr), 0);
    CView* knob = view(window, "knob");
    events();

    CObject::CAttributeMap ask;
    ask[CString("queue-id")] = 7;
    ask[CString("window-closer")] = sink->getFullName();
    const std::string answer = "queue-id=7 window=" + str(knob->getFullName());
    // "pre-close-window" confirms at once.
    EXPECT_EQ(knob->runEvent(CString("pre-close-window"), ask), 0);
    EXPECT_EQ(only(events(), {"closer:"}), std::vector<std::string>{"closer:confirm " + answer});
    // A bridged denial arrives with a later loop pass.
    EXPECT_EQ(knob->confirmCloseWindow(ask, false, true), 0);
    // Nothing has arrived yet, as the denial is still in the queue.
    EXPECT_EQ(only(events(), {"closer:"}), std::vector<std::string>{});
    loop.pump();
    loop.pump();
    const std::vector<std::string> denied = only(events(), {"closer:"});
    ASSERT_EQ(denied.size(), 1u);
    // A bridged answer also carries the sender's name, so the start and the known part are
    // compared instead of the whole line.
    EXPECT_EQ(denied[0].rfind("closer:deny ", 0), 0u);
    const std::string name = str(knob->getFullName());
    EXPECT_NE(denied[0].find(" queue-id=7 sender=" + name + " window=" + name), std::string::npos);

    // A closer that is not there is an error naming it.
    ask[CString("window-closer")] = CString("ui.gone");
    // The error comes back to the caller, because with no closer there is nobody to send an answer
    // to.
    const long error = knob->runEvent(CString("pre-close-window"), ask);
    ASSERT_NE(error, 0);
    const Lines lines = errorLines(error);
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.front(), "Unable to find object 'ui.gone' ('ui.gone')");
    sink->release();

    // The base view's close goes to its window's renderer, which closes the window once its
    // views agree.
    const std::string windowName = str(window->getFullName());
    // The qualified call runs the base class version directly, passing over overrides in derived
    // views. The knob is not the root, yet the request ends up at the renderer of the window it
    // sits in.
    EXPECT_EQ(knob->CView::onCloseWindow(), 0);
    EXPECT_EQ(closes(), (std::vector<std::string>{"input:renderer-close-window"}));
    loop.pump();
    loop.pump();
    EXPECT_EQ(ui->findObject(CString(windowName.c_str())), nullptr);
}

// The error window is opened by an ordinary "popup-toggle" event whose parameters describe the
// message. Catching the toggle in the journal checks them without opening a window.
TEST_F(PopupWindows, AnErrorIsShownThroughAToggleOfTheErrorWindow)
{
    auto* button = dynamic_cast<CPopupOpenerView*>(view(window, "button"));
    button->recordToggle = true;
    const std::string owner = str(window->getFullName());
    struct Case {
        const char* title;
        bool allowCopy;
        std::string expected;
    };
    // Message and title are trimmed: " Disk full.\n" becomes "Disk full." and "  Saving " becomes
    // "Saving". An empty title leaves out the "title" parameter altogether, and allowing the copy
    // turns is-copy-to-clipboard-hidden from 1 to 0.
    const std::vector<Case> cases = {
        {"", false,
         "button:popup-toggle do-showerror=0 is-copy-to-clipboard-hidden=1 is-error-message=1 "
         "is-popup-toggle-always-create=1 "
         "owner-window=" + owner + " popup-tag=ui:win-error-message title-message=Disk full."},
        {"  Saving ", true,
         "button:popup-toggle do-showerror=0 is-copy-to-clipboard-hidden=0 is-error-message=1 "
         "is-popup-toggle-always-create=1 "
         "owner-window=" + owner + " popup-tag=ui:win-error-message title=Saving title-message=Disk full."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.title);
        button->showError(CString(" Disk full.\n"), CString(c.title), c.allowCopy);
        EXPECT_EQ(only(events(), {"button:popup-toggle"}), std::vector<std::string>{c.expected});
    }

    // The error form: nothing for 0, else the chain's first line.
    EXPECT_FALSE(button->showError(0L, CString(), false));
    EXPECT_EQ(only(events(), {"button:popup-toggle"}), std::vector<std::string>{});
    const long error = createErrorCode(0, CString("Tests/UI/TestPopupWindows"), 3, CString(), CString("Broken file."));
    // The return value tells whether there was an error to show: true here, false for the code 0
    // above.
    EXPECT_TRUE(button->showError(error, CString(), false));
    const std::vector<std::string> got = only(events(), {"button:popup-toggle"});
    ASSERT_EQ(got.size(), 1u);
    const std::string tail = " title-message=Broken file.";
    // Compares the end of the entry alone, as the other parameters were covered by the cases
    // above.
    EXPECT_EQ(got[0].substr(got[0].size() - tail.size()), tail);
}

// The wheel has to find its way from the view through "scroller-v" to the child named "bar". If
// the view is not scrollable or the bar is absent, the event is dropped and the call still returns
// 0.
TEST_F(PopupWindows, AWheelIsResentToTheVerticalScrollersBarOfAScrollableViewOnly)
{
    struct Case {
        const char* label;
        const char* scrollable;
        bool withBar;
        bool reaches;
    };
    const std::vector<Case> cases = {
        {"scrollable with a bar", "true", true, true},
        {"not scrollable", "false", true, false},
        {"scrollable without a bar", "true", false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        CObject* area = makeObject(window, "test:input-view", "area",
                                   {{"placement", "overlay"}, {"width", "50"}, {"height", "50"},
                                    {"is-scrollable", c.scrollable}});
        ASSERT_NE(area, nullptr) << ::testing::PrintToString(lastError);
        CObject* scroller = makeObject(area, "test:input-view", "scroller-v",
                                       {{"placement", "overlay"}, {"width", "8"}, {"height", "full"}});
        ASSERT_NE(scroller, nullptr) << ::testing::PrintToString(lastError);
        if (c.withBar) {
            ASSERT_NE(makeObject(scroller, "test:input-view", "bar",
                                 {{"placement", "overlay"}, {"width", "full"}, {"height", "10"}}),
                      nullptr)
                << ::testing::PrintToString(lastError);
        }
        events();
        CObject::CAttributeMap wheel;
        wheel[CString("delta")] = 3;
        EXPECT_EQ(dynamic_cast<CView*>(area)->resendWheelEventToScroller(wheel), 0);
        // All three views are in the filter, so a wheel that landed on the scroller or on the area
        // itself would fail the test too.
        EXPECT_EQ(only(events(), {"bar:", "scroller-v:", "area:"}),
                  c.reaches ? std::vector<std::string>{"bar:mouse-wheel delta=3"} : std::vector<std::string>{});
        // Releases the area so the next case can build its views under the same names.
        area->release();
    }
}

} // namespace
} // namespace lumo::inputtest
