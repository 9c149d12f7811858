// The window renderer and the native side of its window, with windows opened from the compiled
// fixture: initialisation and its failures with their exact messages, the timer lookups, the
// chain of parent windows, the release of a popup listed by tag, the embedded view inside the
// host's view, windows of their own with their level, shadow and key rules, the content view's
// life (tracking area, a drop by the host, destruction) and a damaged shared frame rate.
#include "CStdEventBridge.h"
#include "CWindowSharedData.h"
#include "WindowRendererFixture.h"

#include <thread>

namespace lumo::rendertest {
namespace {

class WindowRenderer : public WindowRendererTest {
protected:
    void SetUp() override
    {
        WindowRendererTest::SetUp();
        host = std::make_shared<NativeView>(NativeRect{0.0, 0.0, 800.0, 700.0});
    }

    // From now on the main window embeds into the host view, as a host's editor does.
    void giveHostView() { ASSERT_EQ(root->setAttribute(CString("ParentWindow"), static_cast<void*>(host.get()), true), 0); }

    std::shared_ptr<NativeView> host;
};

TEST_F(WindowRenderer, InitialisationFailuresNameTheirCause)
{
    CView* plainRoot = makeRoot("plain-root", 100, 100);
    ASSERT_NE(plainRoot, nullptr);
    CView* inner = makeView(plainRoot, "inner", {});
    ASSERT_NE(inner, nullptr);
    // A bridge whose thread is not the one opening the window.
    CObject* elsewhere = nullptr;
    std::thread other([&] { elsewhere = add(ui, CStdEventBridge::Tag, "elsewhere"); });
    other.join();
    ASSERT_NE(elsewhere, nullptr);

    struct Case {
        const char* name;
        std::function<long()> make;
        std::string message;
    };
    auto rendererUnder = [](CObject* parent) {
        return [parent] {
            CWindowRenderer* made = nullptr;
            return parent->createChild(made, CString(CWindowRenderer::Tag), CString("window-renderer"), false,
                                       nullptr, nullptr);
        };
    };
    const std::vector<Case> cases = {
        {"parent not a view", rendererUnder(ui), "Unable to find root view."},
        {"root without sector map", rendererUnder(inner), "Unable to find sector map."},
        {"bridge of another thread",
         [elsewhere] {
             CView* made = nullptr;
             return elsewhere->createChild(made, CString("test:window"), CString("w"), true, nullptr, nullptr);
         },
         "Unable to locate a suitable event bridge."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        console.take();
        const Lines lines = errorLines(c.make());
        ASSERT_FALSE(lines.empty());
        EXPECT_EQ(lines.front(), c.message);
        // The message's position names the renderer's source and the renderer.
        ASSERT_GE(lines.size(), 2u);
        EXPECT_EQ(lines[1].rfind("Sources/UI/CWindowRenderer( ", 0), 0u) << lines[1];
        EXPECT_NE(lines[1].find(".window-renderer"), std::string::npos) << lines[1];
        // The failure comes after the start was logged and the references were bound.
        const Lines log = console.take();
        EXPECT_EQ(countLines(log, "Open window on: "), 1) << ::testing::PrintToString(log);
    }
}

TEST_F(WindowRenderer, TimerLookupsFollowTheRootViewsSettings)
{
    struct Case {
        const char* name;
        const char* tmpl;
        Attrs attrs;
        std::string message; // empty: opens
    };
    const std::vector<Case> cases = {
        {"auto-click off below zero", "test:window", {{"auto-click-timeout", "-1"}}, ""},
        {"auto-click off at zero", "test:window", {{"auto-click-timeout", "0"}}, ""},
        {"auto-click on without timer", "test:window", {{"auto-click-timeout", "0.5"}},
         "Unable to find object '.auto-click-timer' ('ui.w.window-renderer.auto-click-timer')"},
        {"popup without deactivate timer", "test:window", {{"is-popup-window", "true"}},
         "Unable to find object '.deactivate-timer' ('ui.w.window-renderer.deactivate-timer')"},
        {"popup with its timers", "test:popup", {}, ""},
        {"no actual-position timer", "test:no-pos-timer", {},
         "Unable to find object '.update-actual-pos-timer' ('ui.w.window-renderer.update-actual-pos-timer')"},
        {"actual-position timer of another class", "test:wrong-pos-timer", {},
         "Incompatible type of object '.update-actual-pos-timer' ('ui.w.window-renderer.update-actual-pos-timer')"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CView* window = open(ui, c.tmpl, "w", c.attrs);
        if (c.message.empty()) {
            ASSERT_NE(window, nullptr) << ::testing::PrintToString(lastError);
            CWindowRenderer* renderer = rendererOf(window);
            ASSERT_NE(renderer, nullptr);
            EXPECT_NE(renderer->getRenderTimer(), nullptr);
            EXPECT_NE(renderer->getActualPosTimer(), nullptr);
            EXPECT_EQ(renderer->getAutoClickTimer(), nullptr);
            EXPECT_EQ(renderer->getDeactivateTimer() != nullptr, renderer->getIsPopupWindow());
            EXPECT_TRUE(renderer->getIsWindowCreated());
            window->release();
        } else {
            EXPECT_EQ(window, nullptr);
            ASSERT_FALSE(lastError.empty());
            EXPECT_EQ(lastError.front(), c.message);
        }
        EXPECT_EQ(manager->getWindowNames().getCount(), 0);
    }
}

TEST_F(WindowRenderer, TheEmbeddedMainWindowSitsInTheHostViewAndIsNotOrdered)
{
    giveHostView();
    CView* main = open(ui, "test:main-window", "main", {{"unique-name", "app-main-window"}});
    ASSERT_NE(main, nullptr) << ::testing::PrintToString(lastError);
    CWindowRenderer* renderer = rendererOf(main);
    ASSERT_NE(renderer, nullptr);

    EXPECT_EQ(text(main, "window"), "ui.main.window-renderer");
    EXPECT_EQ(manager->getMainAppWindow(), renderer);
    EXPECT_EQ(manager->findWindow(CString("app-main-window")), renderer);
    EXPECT_EQ(renderer->getMainWindow(), renderer);
    EXPECT_EQ(renderer->getParentWindow(), nullptr);

    EXPECT_TRUE(renderer->getIsEmbedded());
    EXPECT_EQ(renderer->getOwnWindow(), nullptr);
    EXPECT_EQ(renderer->getHostView(), host.get());
    CEditorContentView* content = renderer->getContentView();
    ASSERT_NE(content, nullptr);
    ASSERT_EQ(host->subviews().size(), 1u);
    EXPECT_EQ(host->subviews().front().get(), content);
    EXPECT_EQ(content->frame(), (NativeRect{0, 0, 300, 200}));
    EXPECT_TRUE(system.orderedWindows().empty());
    EXPECT_TRUE(system.windows().empty());
    // One tracking area over the bounds: enter and exit, moves, while active.
    ASSERT_EQ(content->trackingAreas().size(), 1u);
    EXPECT_EQ(content->trackingAreas().front().options, 0x43u);
    EXPECT_EQ(content->trackingAreas().front().rect, content->bounds());
    EXPECT_TRUE(content->isOpaque());

    const Lines log = console.take();
    EXPECT_EQ(countLines(log, "Open window on: "), 1);
    for (const std::string& line : log) {
        if (line.rfind("Open window on: ", 0) == 0) {
            EXPECT_NE(line.find(" s // ui.main.window-renderer"), std::string::npos) << line;
        }
    }

    // A second "content-ready" only updates the bounds.
    ASSERT_EQ(renderer->runEvent(CString("content-ready")), 0);
    EXPECT_EQ(renderer->getContentView(), content);
    EXPECT_EQ(host->subviews().size(), 1u);

    // Releasing the window takes the view out of the host and the window off the registry.
    main->release();
    EXPECT_TRUE(host->subviews().empty());
    EXPECT_EQ(manager->getWindowNames().getCount(), 0);
    EXPECT_EQ(system.terminationRequests(), 0);
}

TEST_F(WindowRenderer, WindowsOfTheirOwnTakeTheirPlaceLevelAndKeyRules)
{
    CView* main = open(ui, "test:main-window", "main");
    ASSERT_NE(main, nullptr) << ::testing::PrintToString(lastError);
    CView* dialog = open(child(main, "panel"), "test:window", "dialog", {{"window-x", "40"}, {"window-y", "50"}});
    ASSERT_NE(dialog, nullptr) << ::testing::PrintToString(lastError);
    CView* modal = open(child(main, "panel"), "test:window", "modal", {{"is-modal-window", "true"}});
    ASSERT_NE(modal, nullptr) << ::testing::PrintToString(lastError);
    CView* popup = open(child(dialog, "panel"), "test:popup", "popup", {{"window-tag", "test:list"}});
    ASSERT_NE(popup, nullptr) << ::testing::PrintToString(lastError);

    struct Case {
        const char* name;
        CView* root;
        WindowLevel level;
        bool canBecomeKey;
    };
    const double top = system.mainScreen().frame.height;
    for (const Case& c : {Case{"main", main, WindowLevel::Normal, true},
                          Case{"dialog", dialog, WindowLevel::ModalPanel, true},
                          Case{"modal", modal, WindowLevel::PopUpMenu, true},
                          Case{"popup", popup, WindowLevel::ModalPanel, false}}) {
        SCOPED_TRACE(c.name);
        CWindowRenderer* renderer = rendererOf(c.root);
        ASSERT_NE(renderer, nullptr);
        EXPECT_FALSE(renderer->getIsEmbedded());
        const std::shared_ptr<NativeWindow>& window = renderer->getOwnWindow();
        ASSERT_NE(window, nullptr);
        EXPECT_EQ(window->level(), c.level);
        EXPECT_TRUE(window->hasShadow());
        EXPECT_EQ(window->canBecomeKey(), c.canBecomeKey);
        EXPECT_TRUE(window->isVisible());
        EXPECT_EQ(window->contentView().get(), renderer->getContentView());
        EXPECT_EQ(window->focusView(), renderer->getContentView());
        EXPECT_EQ(renderer->getEditorWindow()->worksWhenModal(), true);
    }
    // The frame at the flipped position: top-down (40, 50) with a height of 200.
    EXPECT_EQ(rendererOf(dialog)->getOwnWindow()->frame(), (NativeRect{40, top - 250, 300, 200}));
    // A popup never becomes key, and gets its position timer.
    EXPECT_FALSE(rendererOf(popup)->getOwnWindow()->isKey());
    EXPECT_NE(dynamic_cast<CUpdateTimer*>(popup->findObject(CString(".window-renderer.popup-position-timer"))),
              nullptr);
    EXPECT_EQ(dialog->findObject(CString(".window-renderer.popup-position-timer")), nullptr);
    EXPECT_EQ(manager->getPopupWindow(), rendererOf(popup));

    // The chain of parent windows ends at the main window.
    EXPECT_EQ(rendererOf(popup)->getParentWindow(), rendererOf(dialog));
    EXPECT_EQ(rendererOf(popup)->getMainWindow(), rendererOf(main));
    EXPECT_EQ(rendererOf(dialog)->getMainWindow(), rendererOf(main));
    EXPECT_EQ(rendererOf(main)->getMainWindow(), rendererOf(main));
    EXPECT_TRUE(rendererOf(dialog)->isBelowWindow(rendererOf(modal)));
    EXPECT_FALSE(rendererOf(modal)->isBelowWindow(rendererOf(dialog)));

    // The main window lists the popup under its tag (as the popup's opening will); the
    // released popup leaves no entry.
    struct CByTag : CView {
        static CMap<CString, CString>& of(CView* view) { return view->*(&CByTag::popupWindowsByTag); }
    };
    CByTag::of(main)[CString("test:list")] = CString("ui.main.panel.dialog.panel.popup.window-renderer");
    CByTag::of(main)[CString("test:other")] = CString("ui.main.panel.dialog.window-renderer");
    ASSERT_EQ(main->getPopupWindowsByTag().getCount(), 2);
    NativeWindow* popupWindow = rendererOf(popup)->getOwnWindow().get();
    popup->release();
    EXPECT_EQ(main->getPopupWindowsByTag().getCount(), 1);
    EXPECT_EQ(main->getPopupWindowsByTag().findNode(CString("test:list")), nullptr);
    EXPECT_EQ(system.orderIndex(popupWindow), WindowSystem::NotFound);
    EXPECT_EQ(manager->getWindowNames().getCount(), 3);
}

TEST_F(WindowRenderer, AViewDroppedByTheHostClosesOnceAndNeverAfterDestruction)
{
    giveHostView();
    CView* main = open(ui, "test:main-window", "main");
    ASSERT_NE(main, nullptr) << ::testing::PrintToString(lastError);
    CCountingRenderer* renderer = rendererOf(main);
    // The host takes the view out (and would let it go): "close-window", once.
    std::shared_ptr<NativeView> kept = host->subviews().front();
    kept->removeFromSuperview();
    EXPECT_EQ(renderer->closeRequests, 1);
    kept.reset();
    EXPECT_EQ(renderer->closeRequests, 1);
    main->release();

    // Destroyed by the renderer itself: letting the last holder go runs nothing.
    main = open(ui, "test:main-window", "main");
    ASSERT_NE(main, nullptr) << ::testing::PrintToString(lastError);
    renderer = rendererOf(main);
    std::shared_ptr<NativeView> stillHeld = host->subviews().front();
    ASSERT_EQ(renderer->destroyWindow(true), 0);
    EXPECT_FALSE(renderer->getIsWindowCreated());
    EXPECT_TRUE(host->subviews().empty());
    stillHeld.reset();
    EXPECT_EQ(renderer->closeRequests, 0);
    // The render timer is no longer listened to.
    const int frame = renderer->getFrameNumber();
    tick();
    EXPECT_EQ(renderer->getFrameNumber(), frame);
}

TEST_F(WindowRenderer, AHiddenCursorIsShownAgainWhenTheWindowGoes)
{
    CView* main = open(ui, "test:main-window", "main");
    ASSERT_NE(main, nullptr) << ::testing::PrintToString(lastError);
    CWindowRenderer* renderer = rendererOf(main);
    system.pointer().hideCursor();
    manager->getHIDInfo().cursorHideCount = 1;
    manager->getHIDInfo().cursorHidden = true;
    console.take();
    ASSERT_EQ(renderer->destroyWindow(true), 0);
    EXPECT_EQ(console.take(), Lines{"Cursor is hidden at destroyWindow() // ui.main.window-renderer"});
    EXPECT_TRUE(system.pointer().isCursorVisible());
    EXPECT_EQ(manager->getHIDInfo().cursorHideCount, 0);
    EXPECT_FALSE(manager->getHIDInfo().cursorHidden);
    // Nothing hidden: nothing logged.
    main->release();
    EXPECT_EQ(countLines(console.take(), "Cursor is hidden"), 0);
}

TEST_F(WindowRenderer, ADamagedSharedFrameRateStillRendersFortyTimesPerSecond)
{
    CObject* globalData = ui->findObject(CString(".global-data"));
    ASSERT_NE(globalData, nullptr);
    ASSERT_EQ(globalData->setAttribute(CString("frames-per-second"), 0, true), 0);
    CView* main = open(ui, "test:main-window", "main");
    ASSERT_NE(main, nullptr) << ::testing::PrintToString(lastError);
    CWindowRenderer* renderer = rendererOf(main);
    EXPECT_EQ(renderer->getRenderTimer()->getInterval(), 25);
    // The settings object sanitises the stored rate once; the renderer never sees the 0.
    EXPECT_EQ(countLines(console.take(), "Frame rate '0' is no number in 0 ... 1000"), 1);
    const int frame = renderer->getFrameNumber();
    tick(25);
    EXPECT_EQ(renderer->getFrameNumber(), frame + 1);

    struct Case {
        const char* value;
        int interval;
        int lines;
    };
    for (const Case& c : {Case{"60", 17, 0}, Case{"text", 25, 1}, Case{"2000", 25, 1}, Case{"1000", 1, 0},
                          Case{"-5", 25, 1}, Case{"25", 40, 0}}) {
        SCOPED_TRACE(c.value);
        ASSERT_EQ(globalData->setAttribute(CString("frames-per-second"), CString(c.value), true), 0);
        EXPECT_EQ(renderer->getRenderTimer()->getInterval(), c.interval);
        EXPECT_EQ(countLines(console.take(), "Frame rate "), c.lines);
    }
}

TEST_F(WindowRenderer, EndingTheApplicationClosesItsOwnMainWindowAndNeverTheProcess)
{
    // The manager's closer runs the agreement the close needs.
    registerCreator(CWindowCloser::Tag, &CWindowCloser::create, &CWindowCloser::registerHandlers);
    ASSERT_NE(makeObject(manager, CWindowCloser::Tag, "window-closer", {}), nullptr);
    CView* main = open(ui, "test:main-window", "main");
    ASSERT_NE(main, nullptr) << ::testing::PrintToString(lastError);
    CCountingRenderer* renderer = rendererOf(main);
    console.take();
    ASSERT_EQ(renderer->runEvent(CString("close-app")), 0);
    EXPECT_EQ(renderer->closeRequests, 1);
    EXPECT_EQ(countLines(console.take(), "Application end requested: closing the main window"), 1);
    // The window going is recorded as a request to end, nothing more.
    main->release();
    EXPECT_EQ(system.terminationRequests(), 1);

    // An embedded main window ignores it.
    giveHostView();
    main = open(ui, "test:main-window", "main");
    ASSERT_NE(main, nullptr) << ::testing::PrintToString(lastError);
    ASSERT_EQ(rendererOf(main)->runEvent(CString("close-app")), 0);
    EXPECT_EQ(rendererOf(main)->closeRequests, 0);
}

} // namespace
} // namespace lumo::rendertest
