// The window side of popups: activation keeps a popup, deactivation closes it at the next
// deactivate tick, the anchor's move closes popups and helpers, "popup-changed" and
// "popup-close" go through the manager's registration, and the performed close tells the opener,
// clears the registration and releases the window, outside the nested pump only. The input
// window at (0, 0) stands for the main window and its "button" opens the popups.
#include "InputTestSupport.h"

namespace lumo::inputtest {
namespace {

// An input view that also journals "popup-closed" and can fail it.
class CPopupOpenerView : public CInputView {
public:
    static CObject* create() { return new CPopupOpenerView; }
    long onPopupClosed() override
    {
        record(this, "popup-closed");
        if (failPopupClosed)
            return createErrorCode(0, CString("Tests/UI/TestPopupWindows"), 1, getFullName(),
                                   CString("@test_closed Opener refused."));
        return 0;
    }
    bool failPopupClosed = false;
};

// A renderer that journals "close-window" and "focus-lost" and can fail the latter.
class CClosingRenderer : public CRecordingRenderer {
public:
    static CObject* create() { return new CClosingRenderer; }
    long onCloseWindow() override
    {
        evtest::journal().add(str(getRootViewObject()->getName()) + ":renderer-close-window");
        return CRecordingRenderer::onCloseWindow();
    }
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

class PopupWindows : public InputTest {
protected:
    void SetUp() override
    {
        InputTest::SetUp();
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
        const std::string opener = str(view(window, "button")->getFullName());
        CView* popup = open(ui, "test:input-popup", name,
                            {{"opener", opener.c_str()}, {"window-x", "60"}, {"window-y", "50"}});
        EXPECT_NE(popup, nullptr) << ::testing::PrintToString(lastError);
        events();
        return popup;
    }

    static CClosingRenderer* closingOf(CView* root)
    {
        return root != nullptr ? dynamic_cast<CClosingRenderer*>(root->findObject(CString(".window-renderer")))
                               : nullptr;
    }

    static bool deactivated(CWindowRenderer* r) { return r->getBoolAttribute(CString("popup-deactivated")); }

    void moveBy(CWindowRenderer* r, double dx, double dy)
    {
        NativeRect frame = r->getOwnWindow()->frame();
        frame.x += dx;
        frame.y += dy;
        r->getOwnWindow()->setFrame(frame, false);
    }

    std::vector<std::string> closes() { return only(events(), {"popup:renderer-", "input:renderer-", "button:popup-closed"}); }

    CView* window = nullptr;
    CWindowRenderer* renderer = nullptr;
};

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
    tick();
    tick();
    EXPECT_EQ(closes(), std::vector<std::string>{});

    // Deactivated and left so: the next tick asks it to close.
    EXPECT_EQ(popupRenderer->runEvent(CString("deactivate-window")), 0);
    EXPECT_EQ(closes(), std::vector<std::string>{});
    tick();
    const std::vector<std::string> got = closes();
    ASSERT_FALSE(got.empty());
    EXPECT_EQ(got.front(), "popup:renderer-close-window");
}

TEST_F(PopupWindows, AWindowOpenedFromInsideThePopupKeepsItAliveAndOthersDoNot)
{
    CView* popup = openPopup();
    ASSERT_NE(popup, nullptr);
    CWindowRenderer* popupRenderer = rendererOf(popup);
    // A helper hung below the popup's item, as a window opened from a view of the popup is.
    CView* inner = open(view(popup, "item"), "test:helper-window", "inner");
    ASSERT_NE(inner, nullptr) << ::testing::PrintToString(lastError);

    EXPECT_EQ(popupRenderer->runEvent(CString("deactivate-window")), 0);
    EXPECT_EQ(rendererOf(inner)->runEvent(CString("activate-window")), 0);
    EXPECT_FALSE(deactivated(popupRenderer));

    // Activating a window outside the popup's tree, and deactivating one that is not the popup,
    // change nothing.
    EXPECT_EQ(popupRenderer->runEvent(CString("deactivate-window")), 0);
    EXPECT_EQ(renderer->runEvent(CString("activate-window")), 0);
    EXPECT_TRUE(deactivated(popupRenderer));
    EXPECT_EQ(popupRenderer->runEvent(CString("activate-window")), 0);
    EXPECT_EQ(renderer->runEvent(CString("deactivate-window")), 0);
    EXPECT_FALSE(deactivated(popupRenderer));
    EXPECT_FALSE(deactivated(renderer));
}

TEST_F(PopupWindows, AStillAnchorKeepsThePopupAndAnyMoveOfItClosesItAtTheNextTick)
{
    CView* popup = openPopup();
    ASSERT_NE(popup, nullptr);
    for (int i = 0; i < 5; ++i)
        tick();
    EXPECT_EQ(closes(), std::vector<std::string>{});

    // A move undone before the tick goes unnoticed.
    moveBy(renderer, 1.0, 0.0);
    moveBy(renderer, -1.0, 0.0);
    tick();
    EXPECT_EQ(closes(), std::vector<std::string>{});

    // The input window's anchor was taken at (0, 0): its very first move closes the popup.
    ASSERT_EQ(renderer->getOwnWindow()->frame().x, 0.0);
    moveBy(renderer, 0.0, 1.0);
    tick();
    const std::vector<std::string> got = closes();
    ASSERT_FALSE(got.empty());
    EXPECT_EQ(got.front(), "popup:renderer-close-window");
}

TEST_F(PopupWindows, AHelperClosesWhenItsParentMovesAfterTheParentLostFocusEvenWhenThatFails)
{
    for (const bool fail : {false, true}) {
        SCOPED_TRACE(fail ? "focus-lost fails" : "focus-lost succeeds");
        closingOf(window)->failFocusLost = fail;
        CView* helper = open(view(window, "button"), "test:helper-window", "helper");
        ASSERT_NE(helper, nullptr) << ::testing::PrintToString(lastError);
        events();
        tick();
        EXPECT_EQ(only(events(), {"helper:renderer-", "input:renderer-"}), std::vector<std::string>{});
        moveBy(renderer, 2.0, 0.0);
        tick();
        const std::vector<std::string> got = only(events(), {"helper:renderer-", "input:renderer-"});
        ASSERT_GE(got.size(), 2u);
        EXPECT_EQ(got[0], "input:renderer-focus-lost");
        EXPECT_EQ(got[1], "helper:renderer-close-window");
        helper->release();
        loop.pump();
        moveBy(renderer, -2.0, 0.0);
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
    params[CString("opener")] = view(window, "knob")->getFullName();
    params[CString("popup")] = popup->getFullName();
    EXPECT_EQ(renderer->runEvent(CString("popup-changed"), params), 0);
    EXPECT_EQ(manager->getPopupWindow(), rendererOf(popup));
    EXPECT_EQ(manager->getPopupOpener(), view(window, "knob"));

    // Any window's "popup-close" closes the editor's popup.
    EXPECT_EQ(renderer->runEvent(CString("popup-close")), 0);
    EXPECT_EQ(closes(), std::vector<std::string>{"popup:renderer-close-window"});

    // An empty or unknown popup clears the window but keeps the opener.
    for (const char* name : {"", "ui.nowhere"}) {
        SCOPED_TRACE(name);
        EXPECT_EQ(renderer->runEvent(CString("popup-changed"), params), 0);
        params[CString("popup")] = CString(name);
        EXPECT_EQ(renderer->runEvent(CString("popup-changed"), params), 0);
        EXPECT_EQ(manager->getPopupWindow(), nullptr);
        EXPECT_EQ(manager->getPopupOpener(), view(window, "knob"));
        params[CString("popup")] = popup->getFullName();
    }
}

TEST_F(PopupWindows, APerformedCloseTellsTheOpenerFirstAndReleasesThePopupEvenWhenTheOpenerFails)
{
    for (const bool fail : {false, true}) {
        SCOPED_TRACE(fail ? "popup-closed fails" : "popup-closed succeeds");
        dynamic_cast<CPopupOpenerView*>(view(window, "button"))->failPopupClosed = fail;
        CView* popup = openPopup();
        ASSERT_NE(popup, nullptr);
        CWindowRenderer* popupRenderer = rendererOf(popup);
        const std::string name = str(popup->getFullName());
        const std::shared_ptr<NativeWindow> native = popupRenderer->getOwnWindow();

        EXPECT_EQ(popupRenderer->runEvent(CString("perform-close-window")), 0);
        EXPECT_EQ(only(events(), {"button:popup-closed"}), std::vector<std::string>{"button:popup-closed"});
        EXPECT_EQ(manager->getPopupWindow(), nullptr);
        EXPECT_EQ(manager->getPopupOpener(), nullptr);
        loop.pump();
        loop.pump();
        EXPECT_EQ(ui->findObject(CString(name.c_str())), nullptr);
        const Lines logged = console.take();
        EXPECT_EQ(countLines(logged, "Opener refused."), fail ? 1 : 0);
    }
}

TEST_F(PopupWindows, APerformedCloseInsideTheNestedPumpWaitsForTheMainLoop)
{
    CView* popup = openPopup();
    ASSERT_NE(popup, nullptr);
    CWindowRenderer* popupRenderer = rendererOf(popup);
    const std::string name = str(popup->getFullName());
    CObject::CAttributeMap none;
    popupRenderer->runEventBridged(popupRenderer->getFullName(), CString("perform-close-window"), none);

    manager->processApplicationEvents(false, 10);
    ASSERT_EQ(ui->findObject(CString(name.c_str())), popup);
    EXPECT_TRUE(popupRenderer->getIsClosePending());
    EXPECT_EQ(manager->getPopupWindow(), popupRenderer);

    loop.pump();
    loop.pump();
    EXPECT_EQ(ui->findObject(CString(name.c_str())), nullptr);
    EXPECT_EQ(manager->getPopupWindow(), nullptr);
}

} // namespace
} // namespace lumo::inputtest
