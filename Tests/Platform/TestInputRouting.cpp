#include "InputInjector.h"
#include "NativeModifiers.h"
#include "NativeWindow.h"
#include "RecordingView.h"
#include "WindowSystem.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <memory>
#include <string>

namespace lumo {
namespace {

using testsupport::RecordingView;
using testsupport::summary;
using testsupport::ViewLog;

// On an 800 × 600 display (top-down pointer positions in the comments):
// - "host": a normal window, x 0–400, y 300–600, whose plain content view holds
//   - "editor" at x 50–250, y 450–550, which holds "knob" at x 60–80, y 520–540;
// - "panel": a modal-panel window, x 300–500, y 200–400, content "panelView";
// - "popup": a pop-up-menu window that cannot become key, x 200–300, y 450–500, over the editor,
//   content "popupView".
struct Desk {
    WindowSystem system;
    InputInjector input{system};
    std::shared_ptr<ViewLog> log = std::make_shared<ViewLog>();
    std::shared_ptr<NativeWindow> host, panel, popup;
    std::shared_ptr<RecordingView> editor, knob, panelView, popupView;

    Desk()
    {
        system.setScreens({{{0, 0, 800, 600}, {0, 0, 800, 575}}});
        host = system.createWindow({0, 0, 400, 300});
        editor = std::make_shared<RecordingView>("editor", NativeRect{50, 50, 200, 100}, log);
        knob = std::make_shared<RecordingView>("knob", NativeRect{10, 10, 20, 20}, log);
        host->contentView()->addSubview(editor);
        editor->addSubview(knob);

        panel = system.createWindow({300, 200, 200, 200});
        panelView = std::make_shared<RecordingView>("panelView", NativeRect{}, log);
        panel->setContentView(panelView);
        panel->setLevel(WindowLevel::ModalPanel);

        popup = system.createWindow({200, 100, 100, 50});
        popupView = std::make_shared<RecordingView>("popupView", NativeRect{}, log);
        popup->setContentView(popupView);
        popup->setLevel(WindowLevel::PopUpMenu);
        popup->setCanBecomeKey(false);

        popup->orderFront();
        panel->orderFront();
        host->orderFront(); // last, yet below the other two levels
    }

    std::string keyName() const
    {
        NativeWindow* key = system.keyWindow();
        return key == host.get() ? "host" : key == panel.get() ? "panel" : key == popup.get() ? "popup" : "-";
    }
};

TEST(InputRouting, APressGoesToTheDeepestViewOfTheTopmostWindow)
{
    struct Case {
        const char* name;
        double x, y;
        const char* log;  // what the views got
        const char* key;  // the key window afterwards
        double vx, vy;    // the press in the receiving view's upward coordinates
    };
    const Case cases[] = {
        {"the knob inside the editor", 70, 530, "knob:press", "host", 10, 10},
        {"the editor beside the knob", 100, 500, "editor:press", "host", 50, 50},
        {"the host's top edge row", 10, 300, "", "host", 0, 0},
        {"the modal panel over the host", 350, 350, "panelView:press", "panel", 50, 50},
        {"the popup over the editor stays not key", 220, 470, "popupView:press", "-", 20, 30},
        {"below the host", 10, 600, "", "-", 0, 0},
        {"right of the host, below the panel", 400, 450, "", "-", 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Desk desk;
        desk.input.moveTo(c.x, c.y);
        desk.log->clear();
        desk.input.press(0);
        EXPECT_EQ(summary(*desk.log), c.log);
        EXPECT_EQ(desk.keyName(), c.key);
        if (!desk.log->empty()) {
            const NativeMouseEvent& e = desk.log->back().mouse;
            EXPECT_EQ(e.locationInView, (NativePoint{c.vx, c.vy}));
            EXPECT_EQ(e.screenLocation, (NativePoint{c.x, c.y}));
        }
    }
}

TEST(InputRouting, PressingAWindowBringsItForwardWithinItsLevel)
{
    Desk desk;
    const auto other = desk.system.createWindow({0, 0, 400, 300}); // exactly over the host
    other->orderFront();
    EXPECT_EQ(desk.system.orderIndex(other.get()), 2);
    desk.input.click(10, 310);
    EXPECT_TRUE(other->isKey());
    EXPECT_EQ(desk.system.orderIndex(other.get()), 2);
    other->orderOut();
    desk.input.click(10, 310);
    EXPECT_EQ(desk.keyName(), "host");
    other->orderFront();
    desk.host->orderFront();
    EXPECT_EQ(desk.system.orderIndex(desk.host.get()), 2);
    // A press on a window that may not become key leaves the order and the key alone.
    desk.input.click(220, 470);
    EXPECT_EQ(desk.keyName(), "host");
    EXPECT_EQ(desk.system.orderIndex(desk.popup.get()), 0);
}

TEST(InputRouting, DragsAndTheReleaseGoToTheViewThatTookThePressEvenOutsideItsWindow)
{
    Desk desk;
    desk.editor->addTrackingArea(desk.editor->bounds(), 0x43);
    desk.input.moveTo(70, 530);
    desk.log->clear();
    desk.input.press(0);
    desk.input.moveTo(700, 20); // off every window
    desk.input.moveTo(350, 350); // over the panel
    desk.input.press(1);         // a second button while captured
    desk.input.moveTo(351, 350);
    desk.input.release(0);
    desk.input.moveTo(352, 350); // the right button is still held
    desk.input.release(1);
    // The last release follows the areas again: the pointer is no longer over the editor.
    EXPECT_EQ(summary(*desk.log),
        "knob:press knob:drag knob:drag knob:press knob:drag knob:release knob:drag knob:release editor:exit");
    const auto& log = *desk.log;
    EXPECT_EQ(log[1].mouse.button, 0);
    EXPECT_EQ(log[1].mouse.locationInView, (NativePoint{640, 520})); // (700, 600 − 20) less the knob's place
    EXPECT_EQ(log[3].mouse.button, 1);
    EXPECT_EQ(log[4].mouse.button, 0); // the lowest held button names the drag
    EXPECT_EQ(log[6].mouse.button, 1);
    EXPECT_EQ(log[7].mouse.button, 1);
    EXPECT_EQ(desk.system.pointer().buttons(), 0u);

    // Capture ends with the last release: the next move is followed through tracking areas.
    desk.log->clear();
    desk.input.moveTo(100, 500);
    EXPECT_EQ(summary(*desk.log), "editor:enter editor:move");
}

TEST(InputRouting, APressOutsideEveryWindowCapturesNothing)
{
    Desk desk;
    desk.input.moveTo(750, 50);
    desk.input.press(0);
    desk.input.moveTo(70, 530); // a drag over the knob goes nowhere
    desk.input.release(0);
    EXPECT_EQ(summary(*desk.log), "");
    desk.input.press(0); // the next press is routed afresh
    EXPECT_EQ(summary(*desk.log), "knob:press");
}

TEST(InputRouting, MovesFollowTrackingAreasWithEnterAndExit)
{
    Desk desk;
    const int editorArea = desk.editor->addTrackingArea(desk.editor->bounds(), TrackingArea::EnterExit | TrackingArea::Moves);
    desk.knob->addTrackingArea(desk.knob->bounds(), TrackingArea::Moves);
    desk.panelView->addTrackingArea({0, 0, 100, 100}, TrackingArea::EnterExit); // its lower-left quarter

    struct Step {
        const char* name;
        double x, y;
        const char* log;
    };
    const Step steps[] = {
        {"the host outside the editor", 10, 310, ""},
        {"into the editor", 100, 500, "editor:enter editor:move"},
        {"within it", 110, 500, "editor:move"},
        {"over the knob: its area has moves only", 70, 530, "editor:move knob:move"},
        {"the editor's top edge row belongs to it", 70, 450, "editor:move"},
        {"just above it", 70, 449, "editor:exit"},
        {"back in", 70, 451, "editor:enter editor:move"},
        {"under the popup: the editor is covered", 220, 470, "editor:exit"},
        {"into the panel's quarter", 350, 350, "panelView:enter"},
        {"out of it, still in the panel", 450, 250, "panelView:exit"},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.name);
        desk.log->clear();
        desk.input.moveTo(s.x, s.y);
        EXPECT_EQ(summary(*desk.log), s.log);
        for (const auto& entry : *desk.log) {
            if (entry.view == "editor") {
                EXPECT_EQ(entry.mouse.trackingArea, editorArea);
            }
        }
    }

    // An area removed while the pointer is inside it says nothing more.
    desk.input.moveTo(100, 500);
    desk.log->clear();
    ASSERT_TRUE(desk.editor->removeTrackingArea(editorArea));
    desk.input.moveTo(10, 310);
    EXPECT_EQ(summary(*desk.log), "");
    // A replacement area (after a resize) is entered afresh.
    desk.editor->addTrackingArea(desk.editor->bounds(), 0x43);
    desk.input.moveTo(100, 500);
    EXPECT_EQ(summary(*desk.log), "editor:enter editor:move");
}

TEST(InputRouting, ReleasingFollowsTheAreasAgainWithoutMoves)
{
    Desk desk;
    desk.editor->addTrackingArea(desk.editor->bounds(), 0x43);
    desk.input.moveTo(100, 500);
    desk.input.press(0);
    desk.input.moveTo(10, 310); // dragged out: no exit while captured
    desk.log->clear();
    desk.input.release(0);
    EXPECT_EQ(summary(*desk.log), "editor:release editor:exit");
}

TEST(InputRouting, TheWheelGoesToTheViewUnderThePointerAndOnUp)
{
    Desk desk;
    desk.input.moveTo(70, 530);
    desk.input.wheel(-0.5);
    desk.knob->takesMouse = false; // the knob passes it to the editor
    desk.input.wheel(3);
    desk.input.moveTo(750, 50);
    desk.input.wheel(1); // nothing there
    EXPECT_EQ(summary(*desk.log), "knob:wheel editor:wheel");
    EXPECT_EQ((*desk.log)[0].mouse.deltaY, -0.5);
    EXPECT_EQ((*desk.log)[0].mouse.locationInView, (NativePoint{10, 10}));
    EXPECT_EQ((*desk.log)[1].mouse.deltaY, 3);
    EXPECT_EQ((*desk.log)[1].mouse.locationInView, (NativePoint{20, 20})); // in the editor's coordinates
}

TEST(InputRouting, KeysGoToTheKeyWindowsFocusViewAndWhatIsPassedOnReachesTheHost)
{
    Desk desk;
    std::vector<std::u16string> sink;
    desk.system.setHostKeySink([&sink](const NativeKeyEvent& e) { sink.push_back(e.characters); });
    desk.knob->takesFocus = true;

    struct Step {
        const char* name;
        const char* log; // what the views got for the key
        size_t passed;   // keys the host has had so far
    };
    const auto key = [&](const Step& step, auto&& before) {
        SCOPED_TRACE(step.name);
        before();
        desk.log->clear();
        desk.input.key(6, u"z");
        EXPECT_EQ(summary(*desk.log), step.log);
        EXPECT_EQ(desk.system.keysPassedToHost().size(), step.passed);
        EXPECT_EQ(sink.size(), step.passed);
    };
    key({"no key window", "", 1}, [] {});
    key({"the pressed knob takes the focus", "knob:key", 1}, [&] { desk.input.click(70, 530); });
    key({"a popup press keeps the key window", "knob:key", 1}, [&] { desk.input.click(220, 470); });
    key({"the knob passes it to the editor", "editor:key", 1}, [&] { desk.knob->takesKeys = false; });
    key({"the editor passes it on to the host", "", 2}, [&] { desk.editor->takesKeys = false; });
    key({"a press on a view that takes no focus leaves the focus", "editor:key", 2}, [&] {
        desk.editor->takesKeys = true;
        desk.input.click(100, 500);
    });
    key({"the focus view left the window", "", 3}, [&] {
        desk.knob->takesFocus = true;
        desk.knob->takesKeys = true;
        desk.input.click(70, 530);
        desk.knob->removeFromSuperview();
    });
    key({"the key window was hidden", "", 4}, [&] { desk.host->orderOut(); });
    EXPECT_EQ(sink.back(), u"z");
}

TEST(InputRouting, TheInjectorKeepsThePointerStateAfterEachEvent)
{
    Desk desk;
    desk.knob->takesFocus = true;
    const std::uint32_t mods = NativeModifiers::Shift | NativeModifiers::Command;
    EXPECT_EQ(mods, (1u << 17) | (1u << 20));
    desk.input.setModifiers(mods);
    desk.input.moveTo(70, 530);
    desk.input.press(0, 2);
    const PointerDevice& pointer = desk.system.pointer();
    EXPECT_EQ(pointer.location(), (NativePoint{70, 530}));
    EXPECT_EQ(pointer.modifierFlags(), mods);
    EXPECT_EQ(pointer.buttons(), 1u);
    EXPECT_TRUE(pointer.isButtonDown(0));
    ASSERT_EQ(desk.log->size(), 1u);
    EXPECT_EQ(desk.log->back().mouse.clickCount, 2);
    EXPECT_EQ(desk.log->back().mouse.modifierFlags, mods);
    desk.input.press(4);
    EXPECT_EQ(pointer.buttons(), 0x11u);
    desk.input.release(0, 2);
    desk.input.release(4);
    EXPECT_EQ(pointer.buttons(), 0u);
    EXPECT_EQ(desk.log->back().mouse.button, 4);
    desk.input.press(40); // beyond what is tracked: delivered, not held
    EXPECT_EQ(pointer.buttons(), 0u);
    desk.input.setModifiers(NativeModifiers::Control);
    desk.input.key(36, u"\r");
    EXPECT_EQ(desk.log->back().key.modifierFlags, NativeModifiers::Control);
    EXPECT_EQ(desk.log->back().key.keyCode, 36);
}

// A view that closes its own window when pressed, and takes itself out of the tree on entry.
class UnrulyView : public RecordingView {
public:
    using RecordingView::RecordingView;
    void onPress(const NativeMouseEvent& e) override
    {
        RecordingView::onPress(e);
        window()->close();
    }
    void onEnter(const NativeMouseEvent& e) override
    {
        RecordingView::onEnter(e);
        removeFromSuperview();
    }
};

TEST(InputRouting, ViewsMayCloseOrLeaveWhileTheyHandleInput)
{
    Desk desk;
    auto unruly = std::make_shared<UnrulyView>("unruly", NativeRect{300, 0, 50, 50}, desk.log);
    desk.host->contentView()->addSubview(unruly);
    unruly->addTrackingArea(unruly->bounds(), 0x43);
    desk.input.moveTo(310, 590);
    EXPECT_EQ(unruly->superview(), nullptr);
    desk.host->contentView()->addSubview(unruly);
    desk.input.press(0);
    EXPECT_TRUE(desk.host->isClosed());
    desk.input.moveTo(320, 590);
    desk.input.release(0);
    // Once its window closed the view hears nothing more, though the capture held it.
    EXPECT_EQ(summary(*desk.log), "unruly:enter unruly:press");
    EXPECT_EQ(desk.system.keyWindow(), nullptr);
    EXPECT_EQ(desk.system.windowAt({310, 590}), nullptr);
}

// Counts the control blocks of views made through it that are still allocated: a block stays
// while any weak reference does, and in a host its code may belong to an unloaded bundle.
struct BlockCount {
    int live = 0;
};

template <class T>
struct CountingAllocator {
    using value_type = T;
    BlockCount* count;
    explicit CountingAllocator(BlockCount* c) : count(c) {}
    template <class U>
    CountingAllocator(const CountingAllocator<U>& other) : count(other.count) {}
    T* allocate(std::size_t n)
    {
        ++count->live;
        return std::allocator<T>().allocate(n);
    }
    void deallocate(T* p, std::size_t n)
    {
        --count->live;
        std::allocator<T>().deallocate(p, n);
    }
    template <class U>
    bool operator==(const CountingAllocator<U>& other) const { return count == other.count; }
};

TEST(InputRouting, AViewThatGoesLeavesNoReferenceInTheRouter)
{
    enum class Held { Hovered, Captured };
    for (const Held held : {Held::Hovered, Held::Captured}) {
        SCOPED_TRACE(held == Held::Hovered ? "hovered" : "captured");
        Desk desk;
        BlockCount blocks;
        {
            auto gone = std::allocate_shared<RecordingView>(CountingAllocator<RecordingView>(&blocks), "gone",
                                                            NativeRect{300, 0, 50, 50}, desk.log);
            desk.host->contentView()->addSubview(gone);
            gone->addTrackingArea(gone->bounds(), TrackingArea::EnterExit | TrackingArea::Moves);
            desk.input.moveTo(310, 590);
            if (held == Held::Captured)
                desk.input.press(0);
            gone->removeFromSuperview();
            ASSERT_EQ(blocks.live, 1);
        }
        EXPECT_EQ(blocks.live, 0);
        // The router goes on as before: the press still held goes nowhere, the next one lands.
        if (held == Held::Captured)
            desk.input.release(0);
        desk.input.moveTo(100, 480);
        desk.input.press(0);
        desk.input.release(0);
        EXPECT_NE(summary(*desk.log).find("editor:press editor:release"), std::string::npos) << summary(*desk.log);
    }
}

} // namespace
} // namespace lumo
