/*
 * Decides which view hears each mouse or key event. A press with no button captured picks the view
 * under the pointer, and until the last button is up, further presses, drags and releases go to
 * that view. With nothing captured, moves go to tracking areas, whose enter and exit events come
 * from comparing the areas now under the pointer with those kept from the last time. Views are
 * held weakly between events.
 */
#include "InputRouter.h"

#include "NativeView.h"
#include "NativeWindow.h"
#include "WindowSystem.h"

#include <algorithm>

namespace lumo {

namespace {

unsigned buttonBit(int button)
{
    // Button 2 gives 4. One outside the range gives no bit, so its press is delivered but holds no
    // capture against later moves.
    return button >= 0 && button <= PointerDevice::MaxButton ? 1u << button : 0u;
}

int lowestButton(unsigned buttons)
{
    for (int button = 0; button <= PointerDevice::MaxButton; ++button)
        if (buttons & (1u << button))
            return button;
    return 0;
}

std::shared_ptr<NativeView> shared(NativeView* view)
{
    // The returned owner keeps the view alive while its handler runs, even if the handler drops it
    // from its window.
    return view ? view->weak_from_this().lock() : nullptr;
}

// Every view of a tree with its tracking areas, parents before children.
void collectTracked(const std::shared_ptr<NativeView>& view, std::vector<std::shared_ptr<NativeView>>& out)
{
    if (!view->trackingAreas().empty())
        out.push_back(view);
    for (const auto& child : view->subviews())
        collectTracked(child, out);
}

} // namespace

void InputRouter::routeMouse(WindowSystem& system, const NativeMouseEvent& event)
{
    switch (event.kind) {
    case MouseEventKind::Press: press(system, event); break;
    case MouseEventKind::Release: release(system, event); break;
    case MouseEventKind::Move:
    case MouseEventKind::Drag: move(system, event); break;
    case MouseEventKind::Wheel:
        // The wheel goes by position alone, even during a capture.
        if (const auto target = shared(system.viewAt(event.screenLocation)))
            deliver(system, *target, event);
        break;
    case MouseEventKind::Enter:
    case MouseEventKind::Exit: break; // the router makes these itself
    }
}

void InputRouter::press(WindowSystem& system, const NativeMouseEvent& event)
{
    std::shared_ptr<NativeView> target = captured_.lock();
    // Only the first button picks a view. A press over no view still sets its bit below, so later
    // drags go nowhere instead of reaching tracking areas.
    if (capturedButtons_ == 0) {
        target = shared(system.viewAt(event.screenLocation));
        captured_ = target;
        capturedRaw_ = target.get();
        if (target) {
            NativeWindow* window = target->window();
            if (window->canBecomeKey())
                window->orderFrontAndMakeKey();
            if (target->acceptsFocus())
                window->setFocusView(target.get());
        }
    }
    // Set before delivery, so input routed from inside the handler already finds the capture.
    capturedButtons_ |= buttonBit(event.button);
    if (target)
        deliver(system, *target, event);
}

void InputRouter::release(WindowSystem& system, const NativeMouseEvent& event)
{
    // Locked before the reset below, so the captured view also hears the last release.
    const std::shared_ptr<NativeView> target = captured_.lock();
    capturedButtons_ &= ~buttonBit(event.button);
    if (capturedButtons_ == 0) {
        captured_.reset();
        capturedRaw_ = nullptr;
    }
    if (target)
        deliver(system, *target, event);
    // No crossings are sent during a capture, so this catches up on them, without a Move. The
    // buttons are tested again because the handler may have started a new capture.
    if (capturedButtons_ == 0)
        track(system, event, false);
}

void InputRouter::move(WindowSystem& system, const NativeMouseEvent& event)
{
    if (capturedButtons_ == 0) {
        track(system, event, true);
        return;
    }
    if (const std::shared_ptr<NativeView> target = captured_.lock()) {
        NativeMouseEvent drag = event;
        drag.kind = MouseEventKind::Drag;
        // A drag names one button: with 1 and 2 held the bits are 6, which gives 1.
        drag.button = lowestButton(capturedButtons_);
        deliver(system, *target, drag);
    }
}

void InputRouter::track(WindowSystem& system, const NativeMouseEvent& event, bool sendMoves)
{
    std::vector<Inside> now;
    std::vector<std::shared_ptr<NativeView>> views;
    if (NativeWindow* window = system.windowAt(event.screenLocation); window && window->contentView())
        collectTracked(window->contentView(), views);
    for (const auto& view : views) {
        NativePoint at;
        if (!system.locateInView(*view, event.screenLocation, at))
            continue;
        for (const TrackingArea& area : view->trackingAreas())
            if (area.rect.containsFromTop(at))
                now.push_back({view, view.get(), area.id});
    }

    // Entries match when both view and area id do. Going from areas 1 and 2 of a view to 2 and 3
    // can send an Exit for 1 and an Enter for 3, and no crossing for 2.
    const auto holds = [](const std::vector<Inside>& list, const NativeView* view, int area) {
        return std::any_of(list.begin(), list.end(), [&](const Inside& i) { return i.view.lock().get() == view && i.area == area; });
    };
    const std::vector<Inside> before = std::move(inside_);
    // Stored before any handler runs, so a nested track or forget works on the new set while the
    // loops below go over local lists.
    inside_ = now;
    NativeMouseEvent crossing = event;
    // The event may be a release, whose button and click count do not belong to a crossing.
    crossing.button = 0;
    crossing.clickCount = 0;
    crossing.deltaY = 0.0;
    // Tells each entry of `list` that `skip` does not hold, when its area (still there) has
    // `option`.
    const auto tell = [&](const std::vector<Inside>& list, const std::vector<Inside>* skip, unsigned option, MouseEventKind kind) {
        for (const Inside& entry : list) {
            const std::shared_ptr<NativeView> view = entry.view.lock();
            if (!view || (skip && holds(*skip, view.get(), entry.area)))
                continue;
            // Looked up afresh for each entry, since an earlier handler may have changed the
            // view's areas.
            const auto& areas = view->trackingAreas();
            const auto area = std::find_if(areas.begin(), areas.end(), [&](const TrackingArea& a) { return a.id == entry.area; });
            if (area == areas.end() || !(area->options & option))
                continue;
            crossing.kind = kind;
            crossing.trackingArea = entry.area;
            deliver(system, *view, crossing);
        }
    };
    // Exits first, then entries, then moves; an area removed meanwhile hears nothing.
    tell(before, &now, TrackingArea::EnterExit, MouseEventKind::Exit);
    tell(now, &before, TrackingArea::EnterExit, MouseEventKind::Enter);
    if (sendMoves)
        tell(now, nullptr, TrackingArea::Moves, MouseEventKind::Move);
}

void InputRouter::forget(const NativeView* view)
{
    // The capture itself stays until its buttons are up, so a press during it still goes nowhere.
    if (capturedRaw_ == view) {
        captured_.reset();
        capturedRaw_ = nullptr;
    }
    // Matched by raw address, because the weak pointer no longer locks once the view's last owner
    // is gone.
    std::erase_if(inside_, [view](const Inside& entry) { return entry.raw == view; });
}

void InputRouter::routeKey(WindowSystem& system, const NativeKeyEvent& event)
{
    // Without a key window, or a focus view in it, the key goes to the host. The mouse capture
    // plays no part.
    NativeWindow* key = system.keyWindow();
    if (const std::shared_ptr<NativeView> focus = shared(key ? key->focusView() : nullptr))
        focus->onKey(event);
    else
        system.passKeyToHost(event);
}

// The event is taken by value: locateInView writes the view's own position into this copy, and
// track reuses its event for several views.
void InputRouter::deliver(WindowSystem& system, NativeView& view, NativeMouseEvent event)
{
    // A view that left its window (or whose window closed) while input was on its way gets
    // nothing more: whoever it served may be gone.
    if (system.locateInView(view, event.screenLocation, event.locationInView))
        view.handleMouse(event);
}

} // namespace lumo
