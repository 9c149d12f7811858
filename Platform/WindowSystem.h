#pragma once
// The headless window system: the screens, the windows and their front-to-back order, the key
// window, the pointer, the routing of injected input, the file chooser, and what the host side
// gets (keys no view took, requests to terminate). Nothing is drawn on a display; snapshots
// (ViewSnapshot) show what the windows hold.
//
// Coordinates: screens and window frames grow upward from the main display's bottom-left, the
// first screen being the main display; the pointer grows downward from the main display's
// top-left. flipY turns one into the other with the main display's height.
//
// One system is made current per process (makeCurrent), the way a program has one display; the
// window code of the editor finds it there, or through the window of a view it was handed. The
// layer is one shared library, so a host program and the plug-ins it loads share the system.
// Everything runs on the UI thread.
#include "FileChooser.h"
#include "InputRouter.h"
#include "NativeKeyEvent.h"
#include "NativeMouseEvent.h"
#include "PointerDevice.h"
#include "ScreenInfo.h"

#include <cstdint>
#include <functional>
#include <limits>
#include <memory>
#include <optional>
#include <vector>

namespace lumo {

class MainLoop;
class NativeWindow;

class WindowSystem {
public:
    // What orderIndex gives for a window that is not shown (or no window at all).
    static constexpr std::int64_t NotFound = std::numeric_limits<std::int64_t>::max();

    // Starts with one display of 1920 × 1080 whose visible frame is the whole display.
    WindowSystem();
    ~WindowSystem();
    WindowSystem(const WindowSystem&) = delete;
    WindowSystem& operator=(const WindowSystem&) = delete;

    // The current system, or null; the destructor of the current one clears it.
    static WindowSystem* current();
    void makeCurrent();

    // The first screen is the main display. An empty list leaves no display (height 0).
    void setScreens(std::vector<ScreenInfo> screens);
    const std::vector<ScreenInfo>& screens() const { return screens_; }
    ScreenInfo mainScreen() const;
    // The main display's height minus y: top-down to upward and back.
    double flipY(double y) const;
    // The first screen whose frame holds the point (upward); none when no screen does.
    std::optional<ScreenInfo> screenContaining(NativePoint point) const;

    // A hidden window with the content rectangle as its frame (upward), the normal level, no
    // shadow, and an empty content view of its size. The system keeps it until it closes.
    std::shared_ptr<NativeWindow> createWindow(const NativeRect& contentRect);
    // Every window made and not yet closed, oldest first.
    const std::vector<std::shared_ptr<NativeWindow>>& windows() const { return windows_; }
    // The visible windows, front to back (higher levels first).
    const std::vector<NativeWindow*>& orderedWindows() const { return ordered_; }
    // The window's place in orderedWindows, or NotFound.
    std::int64_t orderIndex(const NativeWindow* window) const;
    NativeWindow* keyWindow() const { return key_; }
    // The frontmost visible window under a top-down point, or null.
    NativeWindow* windowAt(NativePoint pointer) const;
    // The deepest view under a top-down point in the frontmost window there, or null.
    NativeView* viewAt(NativePoint pointer) const;
    // Converts a top-down screen point into a view's upward coordinates. False when the view
    // is in no window of this system.
    bool locateInView(const NativeView& view, NativePoint pointer, NativePoint& inView) const;
    // Draws what every open window has waiting.
    void displayAll();
    // With a loop, a rectangle invalidated in a window's tree is drawn by one displayAll posted
    // to that loop, so it runs after the work that invalidated it, as a desktop draws between
    // events; invalidations made before it runs share it. Without one (the start), only
    // displayAll and display() draw. The loop must be the UI thread's and outlive the setting.
    void setDisplayLoop(MainLoop* loop) { displayLoop_ = loop; }

    PointerDevice& pointer() { return pointer_; }
    const PointerDevice& pointer() const { return pointer_; }

    // Routes an event as the input device made it (see InputRouter); the pointer state must
    // already say where the pointer is and what is held.
    void deliverMouse(const NativeMouseEvent& event) { router_.routeMouse(*this, event); }
    void deliverKey(const NativeKeyEvent& event) { router_.routeKey(*this, event); }
    // Every live system lets go of a view that is being destroyed (see NativeView's destructor).
    static void forgetViewEverywhere(const NativeView* view);

    // A key that no view took: recorded, then given to the sink when one is set.
    void passKeyToHost(const NativeKeyEvent& event);
    void setHostKeySink(std::function<void(const NativeKeyEvent&)> sink) { keySink_ = std::move(sink); }
    const std::vector<NativeKeyEvent>& keysPassedToHost() const { return passedKeys_; }

    // The application was asked to end. Only recorded: a plug-in never ends its host's process.
    void requestTermination() { ++terminationRequests_; }
    int terminationRequests() const { return terminationRequests_; }

    FileChooser& fileChooser() { return chooser_; }

private:
    friend class NativeWindow;
    friend class NativeView;

    void scheduleDisplay();
    void orderFront(NativeWindow& window);
    void orderOut(NativeWindow& window);
    void makeKey(NativeWindow& window);
    void resignKey(NativeWindow& window);
    void forget(NativeWindow& window);

    std::vector<ScreenInfo> screens_;
    std::vector<std::shared_ptr<NativeWindow>> windows_;
    std::vector<NativeWindow*> ordered_;
    NativeWindow* key_ = nullptr;
    PointerDevice pointer_;
    InputRouter router_;
    FileChooser chooser_;
    std::vector<NativeKeyEvent> passedKeys_;
    std::function<void(const NativeKeyEvent&)> keySink_;
    int terminationRequests_ = 0;
    MainLoop* displayLoop_ = nullptr;
    bool displayScheduled_ = false;
    // Posted displays reach the system through this cell, emptied when the system goes.
    std::shared_ptr<WindowSystem*> self_;
};

} // namespace lumo
