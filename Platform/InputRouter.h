#pragma once
// Routes injected input to views, the way a window system does:
// - a press goes to the deepest view under the pointer in the frontmost window there, which it
//   brings to the front and makes key when it may become key (and gives the view the window's
//   focus when the view accepts it);
// - from that press until every button is up the pointer is captured: drags, further presses
//   and releases go to the view that took the first press, inside its window or not;
// - a move with no button held goes through tracking areas: areas the pointer left get Exit,
//   areas it came into get Enter, and every area holding it with the Moves option gets Move
//   (the areas of the frontmost window under the pointer only); releasing the last button
//   follows the areas again at the release point;
// - the wheel goes to the deepest view under the pointer;
// - a key goes to the focus view of the key window, and to the host when there is none.
// A view that is no longer in a shown or hidden window of the system gets no mouse event.
// Views may add, remove or close anything from inside a handler: routing holds what it needs.
#include "NativeKeyEvent.h"
#include "NativeMouseEvent.h"

#include <memory>
#include <vector>

namespace lumo {

class NativeView;
class WindowSystem;

class InputRouter {
public:
    void routeMouse(WindowSystem& system, const NativeMouseEvent& event);
    void routeKey(WindowSystem& system, const NativeKeyEvent& event);

    // Drops every reference to a view being destroyed. The router's weak references would
    // otherwise keep the view's control block, whose code may live in a bundle that is unloaded
    // before the router lets go.
    void forget(const NativeView* view);

    // The view that holds the pointer captured, or null.
    NativeView* capturingView() const { return captured_.lock().get(); }

private:
    struct Inside {
        std::weak_ptr<NativeView> view;
        const NativeView* raw; // identity only, for forget
        int area;
    };

    void press(WindowSystem& system, const NativeMouseEvent& event);
    void release(WindowSystem& system, const NativeMouseEvent& event);
    void move(WindowSystem& system, const NativeMouseEvent& event);
    void track(WindowSystem& system, const NativeMouseEvent& event, bool sendMoves);
    static void deliver(WindowSystem& system, NativeView& view, NativeMouseEvent event);

    std::weak_ptr<NativeView> captured_;
    const NativeView* capturedRaw_ = nullptr; // identity only, for forget
    unsigned capturedButtons_ = 0;
    std::vector<Inside> inside_;
};

} // namespace lumo
