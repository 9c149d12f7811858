// The window manager with stub windows (a stub root view holding a renderer) registered by
// full name: modal blocking, the hit test across windows of the headless window system, the
// nested event pump, the accessors, names that no longer resolve, and the visual scale.
#include "CHIDInfoUpdateHandler.h"
#include "CSectorMap.h"
#include "NativeWindow.h"
#include "WindowManagerFixture.h"
#include "WindowSystem.h"

#include <cmath>
#include <memory>

namespace lumo::wmtest {
namespace {

class WindowManager : public WindowManagerTest {
protected:
    struct Window {
        CStubView* root = nullptr;
        CWindowRenderer* renderer = nullptr;
        std::unique_ptr<CSectorMap> map;
        CStubView* content = nullptr;
    };

    // A root view under parent with its renderer "window"; modal when asked.
    Window& window(CObject* parent, const char* name, bool modal = false)
    {
        auto w = std::make_unique<Window>();
        w->root = dynamic_cast<CStubView*>(add(parent, "test:view", name));
        w->root->parentView = nullptr;
        if (modal) {
            EXPECT_EQ(w->root->setAttribute(CString("is-modal-window"), 1, true), 0);
        }
        w->renderer = dynamic_cast<CWindowRenderer*>(add(w->root, CWindowRenderer::Tag, "window"));
        EXPECT_NE(w->renderer, nullptr);
        windows.push_back(std::move(w));
        return *windows.back();
    }

    // Gives the window a size, an origin (top-down), a sector map and one view filling it.
    void place(Window& w, double x, double y, double width, double height)
    {
        w.root->clip = {0, 0, width, height};
        w.renderer->setActualOrigin(x, y);
        w.content = dynamic_cast<CStubView*>(add(w.root, "test:view", "content"));
        w.content->parentView = w.root;
        w.content->clip = {0, 0, width, height};
        w.content->z = 1;
        w.map = std::make_unique<CSectorMap>();
        ASSERT_EQ(w.map->resize(w.root, width, height), 0);
        w.renderer->setSectorMap(w.map.get());
    }

    // A window of the window system at the same place, shown in front of the others.
    void showOwnWindow(Window& w)
    {
        const CRectangle& r = w.root->clip;
        auto native = system.createWindow(
            {w.renderer->getActualX(), system.flipY(w.renderer->getActualY() + r.height), r.width, r.height});
        native->orderFront();
        w.renderer->setOwnWindow(native);
    }

    int blocked(const Window& w) const { return w.root->getIntAttribute(CString("is-blocked")); }

    WindowSystem system;
    std::vector<std::unique_ptr<Window>> windows;
};

TEST_F(WindowManager, ModalBlocking)
{
    // The windows: main, a dialog, a popup below the dialog's root view, a tool window, a
    // second dialog, registered in this order; each case says which are modal and which
    // are registered, and which end up blocked.
    struct Case {
        const char* name;
        std::vector<bool> modal;      // main, dialog, popup, tool, dialog2
        std::vector<bool> registered; // same order
        std::vector<int> blocked;
    };
    const Case cases[] = {
        {"no modal window", {false, false, false, false, false}, {true, true, true, true, true}, {0, 0, 0, 0, 0}},
        {"one modal window", {false, true, false, false, false}, {true, true, true, true, false}, {1, 0, 0, 1, 0}},
        {"two: the later wins", {false, true, false, false, true}, {true, true, true, true, true}, {1, 1, 1, 1, 0}},
        {"modal popup below the dialog", {false, false, true, false, false}, {true, true, true, true, false},
         {1, 1, 0, 1, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        windows.clear();
        Window& main = window(ui, "main", c.modal[0]);
        Window& dialog = window(ui, "dialog", c.modal[1]);
        Window& popup = window(dialog.root, "popup", c.modal[2]);
        Window& tool = window(ui, "tool", c.modal[3]);
        Window& dialog2 = window(ui, "dialog2", c.modal[4]);
        Window* all[] = {&main, &dialog, &popup, &tool, &dialog2};
        for (int i = 0; i < 5; ++i) {
            if (c.registered[i]) {
                ASSERT_EQ(manager->registerWindow(all[i]->renderer), 0);
            }
        }
        for (int i = 0; i < 5; ++i) {
            if (c.registered[i]) {
                EXPECT_EQ(blocked(*all[i]), c.blocked[i]) << i;
            }
        }
        // Unregistering the modal windows unblocks everything.
        for (int i = 0; i < 5; ++i) {
            if (c.modal[i]) {
                ASSERT_EQ(manager->unregisterWindow(all[i]->renderer), 0);
            }
        }
        for (int i = 0; i < 5; ++i) {
            if (c.registered[i] && !c.modal[i]) {
                EXPECT_EQ(blocked(*all[i]), 0) << i;
            }
        }
        for (int i = 0; i < 5; ++i)
            manager->unregisterWindow(all[i]->renderer);
        EXPECT_TRUE(manager->getWindowNames().isEmpty());
        main.root->release();
        dialog.root->release();
        tool.root->release();
        dialog2.root->release();
    }
}

TEST_F(WindowManager, RegistryOrderAndUnregisteringUnknownWindows)
{
    Window& a = window(ui, "a");
    Window& modal = window(ui, "modal", true);
    ASSERT_EQ(manager->registerWindow(a.renderer), 0);
    ASSERT_EQ(manager->registerWindow(a.renderer), 0); // listed twice
    EXPECT_EQ(manager->getWindowNames().getCount(), 2);
    // Never registered: blocking is re-applied all the same, and nothing else changes.
    ASSERT_EQ(blocked(a), 0);
    ASSERT_EQ(a.root->setAttribute(CString("is-blocked"), 1, true), 0);
    ASSERT_EQ(manager->unregisterWindow(modal.renderer), 0);
    EXPECT_EQ(blocked(a), 0);
    EXPECT_EQ(manager->getWindowNames().getCount(), 2);
    ASSERT_EQ(manager->unregisterWindow(a.renderer), 0);
    EXPECT_EQ(manager->getWindowNames().getCount(), 1);
}

TEST_F(WindowManager, NameThatNoLongerResolvesIsPruned)
{
    Window& gone = window(ui, "gone");
    Window& next = window(ui, "next", true);
    Window& other = window(ui, "other");
    ASSERT_EQ(manager->registerWindow(gone.renderer), 0);
    ASSERT_EQ(manager->registerWindow(other.renderer), 0);
    // The window goes without unregistering.
    gone.root->release();
    ASSERT_EQ(manager->registerWindow(next.renderer), 0);
    EXPECT_EQ(blocked(other), 1);
    ASSERT_EQ(manager->getWindowNames().getCount(), 2);
    EXPECT_EQ(str(manager->getWindowNames()[0]), "ui.other.window");
    EXPECT_EQ(str(manager->getWindowNames()[1]), "ui.next.window");
}

TEST_F(WindowManager, Accessors)
{
    Window& main = window(ui, "main");
    Window& popup = window(ui, "popup");
    Window& helper = window(ui, "helper");
    main.renderer->setUniqueName(CString("app-main-window"));
    helper.renderer->setUniqueName(CString("helper"));
    ASSERT_EQ(manager->registerWindow(main.renderer), 0);
    ASSERT_EQ(manager->registerWindow(popup.renderer), 0);
    ASSERT_EQ(manager->registerWindow(helper.renderer), 0);
    EXPECT_EQ(manager->findWindow(CString("app-main-window")), main.renderer);
    EXPECT_EQ(manager->findWindow(CString("helper")), helper.renderer);
    EXPECT_EQ(manager->findWindow(CString("nobody")), nullptr);

    manager->setPopupWindow(main.content, popup.renderer);
    EXPECT_EQ(manager->getPopupWindow(), popup.renderer);
    EXPECT_EQ(manager->getPopupView(), popup.root);
    manager->setRealFocusedWindow(helper.renderer);
    EXPECT_EQ(manager->getRealFocusedWindow(), helper.renderer);
    // A destroyed popup gives null although its name is kept.
    popup.root->release();
    EXPECT_EQ(manager->getPopupWindow(), nullptr);
    EXPECT_EQ(manager->getPopupView(), nullptr);
    manager->setRealFocusedWindow(nullptr);
    EXPECT_EQ(manager->getRealFocusedWindow(), nullptr);

    // Unregistering the embedded main window clears it and ends nothing.
    system.makeCurrent();
    manager->setMainAppWindow(main.renderer);
    main.renderer->setIsEmbedded(true);
    manager->setIsPlaceCursorAfterDrag(true);
    ASSERT_EQ(manager->unregisterWindow(main.renderer), 0);
    EXPECT_EQ(manager->getMainAppWindow(), nullptr);
    EXPECT_EQ(system.terminationRequests(), 0);
    EXPECT_FALSE(manager->getIsPlaceCursorAfterDrag());
    // A stand-alone main window asks the application to end.
    manager->setMainAppWindow(helper.renderer);
    ASSERT_EQ(manager->unregisterWindow(helper.renderer), 0);
    EXPECT_EQ(manager->getMainAppWindow(), nullptr);
    EXPECT_EQ(system.terminationRequests(), 1);

    EXPECT_EQ(manager->getPressedButton(), 63);
    EXPECT_EQ(manager->nextPopupSerial(), 1);
    EXPECT_EQ(manager->nextPopupSerial(), 2);
}

TEST_F(WindowManager, HitTestAcrossWindows)
{
    EXPECT_EQ(manager->getViewAt(10, 10, false), nullptr);
    // The embedded main window (no window of its own) registers first; two windows of their
    // own overlap it, "front" in front of "back".
    Window& main = window(ui, "main");
    place(main, 0, 0, 400, 300);
    Window& back = window(ui, "back");
    place(back, 100, 100, 200, 100);
    Window& front = window(ui, "front");
    place(front, 150, 120, 100, 100);
    showOwnWindow(back);
    showOwnWindow(front);
    for (Window* w : {&main, &front, &back})
        ASSERT_EQ(manager->registerWindow(w->renderer), 0);

    EXPECT_EQ(manager->getViewAt(50, 50, false), main.content);
    EXPECT_EQ(manager->getViewAt(120, 110, false), back.content);
    EXPECT_EQ(manager->getViewAt(200, 150, false), front.content);
    // "back" in front now.
    back.renderer->getOwnWindow()->orderFront();
    EXPECT_EQ(manager->getViewAt(200, 150, false), back.content);
    // A blocked window in front is passed over.
    ASSERT_EQ(back.renderer->setAttribute(CString("is-blocked"), 1, true), 0);
    EXPECT_EQ(manager->getViewAt(200, 150, false), front.content);
    EXPECT_EQ(manager->getViewAt(120, 110, false), main.content);
    EXPECT_EQ(manager->getViewAt(NAN, 110, false), nullptr);
}

TEST_F(WindowManager, InnerBorderRingGivesNoView)
{
    Window& w = window(ui, "w");
    place(w, 100, 50, 200, 100);
    ASSERT_EQ(manager->registerWindow(w.renderer), 0);
    struct Case {
        double left, top, right, bottom;
        double dx, dy;
        bool hit;
    };
    const Case cases[] = {
        {0, 0, 0, 0, 0, 50, false},      {0, 0, 0, 0, 0.99, 50, false},  {0, 0, 0, 0, 1, 50, true},
        {0, 0, 0, 0, 199, 50, true},     {0, 0, 0, 0, 199.01, 50, false}, {0, 0, 0, 0, 100, 0.5, false},
        {0, 0, 0, 0, 100, 99, true},     {0, 0, 0, 0, 100, 99.5, false},  {4, 3, 2, 1, 4.9, 50, false},
        {4, 3, 2, 1, 5, 50, true},       {4, 3, 2, 1, 100, 3.9, false},  {4, 3, 2, 1, 100, 4, true},
        {4, 3, 2, 1, 197, 50, true},     {4, 3, 2, 1, 197.5, 50, false}, {4, 3, 2, 1, 100, 98, true},
        {4, 3, 2, 1, 100, 98.5, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "borders " << c.left << "/" << c.top << "/" << c.right << "/" << c.bottom
                                          << " at " << c.dx << ", " << c.dy);
        w.root->borderLeft = c.left;
        w.root->borderTop = c.top;
        w.root->borderRight = c.right;
        w.root->borderBottom = c.bottom;
        EXPECT_EQ(manager->getViewAt(100 + c.dx, 50 + c.dy, false), c.hit ? w.content : nullptr);
    }
}

TEST_F(WindowManager, EventPump)
{
    EXPECT_FALSE(manager->processApplicationEvents(false, 10));
    Window& w = window(ui, "w");
    ASSERT_EQ(manager->registerWindow(w.renderer), 0);
    // A maximum of 0 only reports.
    EXPECT_TRUE(manager->processApplicationEvents(false, 0));

    // Work posted to the loop runs inside the pump; a pump from inside returns true at once.
    std::vector<bool> inner;
    int ran = 0;
    for (int i = 0; i < 3; ++i)
        loop.post([&] {
            ++ran;
            EXPECT_TRUE(manager->getIsPumpingEvents());
            inner.push_back(manager->processApplicationEvents(false, 10));
            w.renderer->setIsClosePending(true);
        });
    EXPECT_FALSE(manager->processApplicationEvents(false, 2));
    EXPECT_EQ(ran, 2);
    EXPECT_EQ(inner, (std::vector<bool>{true, true}));
    EXPECT_FALSE(manager->getIsPumpingEvents());
    // The rest runs in the next one; a window not pending close keeps the answer true.
    Window& other = window(ui, "other");
    ASSERT_EQ(manager->registerWindow(other.renderer), 0);
    EXPECT_TRUE(manager->processApplicationEvents(false, 10));
    EXPECT_EQ(ran, 3);
    // With waiting asked and nothing posted, a wake ends the wait and the answer is false.
    loop.wake();
    EXPECT_FALSE(manager->processApplicationEvents(true, 10));
}

TEST_F(WindowManager, VisualScale)
{
    struct Case {
        const char* value; // the root's "VisualScale"; null: absent
        double scale;
    };
    // Beyond the host view's bounds (0.25 to 4) the scale is clamped to them.
    const Case cases[] = {{nullptr, 1.0}, {"2", 2.0},   {"1.5", 1.5},    {"0", 1.0},     {"nan", 1.0},
                          {"-1", 1.0},    {"inf", 1.0}, {"text", 1.0},   {"0.001", 0.25}, {"0.25", 0.25},
                          {"4", 4.0},     {"40", 4.0},  {"1e300", 4.0}};
    EXPECT_DOUBLE_EQ(manager->getVisualScale(), 1.0);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value != nullptr ? c.value : "absent");
        if (c.value != nullptr) {
            ASSERT_EQ(root->setAttribute(CString("VisualScale"), CString(c.value), true), 0);
        }
        CWindowSharedData* other = nullptr;
        ASSERT_EQ(ui->createChild(other, CString(CWindowSharedData::Tag), CString("other"), false, nullptr, nullptr), 0);
        EXPECT_DOUBLE_EQ(other->getVisualScale(), c.scale);
        other->release();
    }
}

class CCountingHandler : public CHIDInfoUpdateHandler {
public:
    void handleMouseMove() override { ++moves; }
    int moves = 0;
};

TEST_F(WindowManager, InputStateAndItsHandlers)
{
    const CHIDInfo& state = manager->getHIDInfo();
    EXPECT_EQ(state.x, 0.0);
    EXPECT_EQ(state.cursorHideCount, 0);
    EXPECT_FALSE(state.cursorHidden || state.isButtonL || state.isButtonR || state.isAlt || state.isCtrl ||
                 state.isShift);
    CCountingHandler a, b;
    manager->addHIDInfoUpdateHandler(&a);
    manager->addHIDInfoUpdateHandler(&b);
    manager->addHIDInfoUpdateHandler(&a); // once only
    ASSERT_EQ(manager->getHIDInfoUpdateHandlers().getCount(), 2);
    EXPECT_EQ(manager->getHIDInfoUpdateHandlers()[0], &a);
    manager->removeHIDInfoUpdateHandler(&a);
    manager->removeHIDInfoUpdateHandler(&a); // not there any more: nothing
    ASSERT_EQ(manager->getHIDInfoUpdateHandlers().getCount(), 1);
    EXPECT_EQ(manager->getHIDInfoUpdateHandlers()[0], &b);
}

TEST_F(WindowManager, EditorClockFollowsTheLoopClock)
{
    clock.advanceMs(5000);
    ASSERT_EQ(manager->updateTime(), 0);
    EXPECT_DOUBLE_EQ(manager->getElapsedTime(), 0.0);
    clock.advanceMs(250);
    ASSERT_EQ(manager->updateTime(), 0);
    EXPECT_NEAR(manager->getElapsedTime(), 0.25, 1e-9);
}

} // namespace
} // namespace lumo::wmtest
