#include "InputRouter.h"

#include "NativeView.h"
#include "NativeWindow.h"
#include "WindowSystem.h"

#include <algorithm>

namespace lumo {

namespace {

unsigned buttonBit(int button)
{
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
    if (capturedButtons_ == 0) {
        target = shared(system.viewAt(event.screenLocation));
        captured_ = target;
        if (target) {
            NativeWindow* window = target->window();
            if (window->canBecomeKey())
                window->orderFrontAndMakeKey();
            if (target->acceptsFocus())
                window->setFocusView(target.get());
        }
    }
    capturedButtons_ |= buttonBit(event.button);
    if (target)
        deliver(system, *target, event);
}

void InputRouter::release(WindowSystem& system, const NativeMouseEvent& event)
{
    const std::shared_ptr<NativeView> target = captured_.lock();
    capturedButtons_ &= ~buttonBit(event.button);
    if (capturedButtons_ == 0)
        captured_.reset();
    if (target)
        deliver(system, *target, event);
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
                now.push_back({view, area.id});
    }

    const auto holds = [](const std::vector<Inside>& list, const NativeView* view, int area) {
        return std::any_of(list.begin(), list.end(), [&](const Inside& i) { return i.view.lock().get() == view && i.area == area; });
    };
    const auto areaOf = [](const NativeView& view, int id) -> const TrackingArea* {
        for (const TrackingArea& area : view.trackingAreas())
            if (area.id == id)
                return &area;
        return nullptr;
    };

    const std::vector<Inside> before = std::move(inside_);
    inside_ = now;
    NativeMouseEvent crossing = event;
    crossing.button = 0;
    crossing.clickCount = 0;
    crossing.deltaY = 0.0;
    // Exits first, then entries, then moves; an area removed meanwhile hears nothing.
    for (const Inside& old : before) {
        const std::shared_ptr<NativeView> view = old.view.lock();
        if (!view || holds(now, view.get(), old.area))
            continue;
        const TrackingArea* area = areaOf(*view, old.area);
        if (area && (area->options & TrackingArea::EnterExit)) {
            crossing.kind = MouseEventKind::Exit;
            crossing.trackingArea = old.area;
            deliver(system, *view, crossing);
        }
    }
    for (const Inside& entry : now) {
        const std::shared_ptr<NativeView> view = entry.view.lock();
        if (!view || holds(before, view.get(), entry.area))
            continue;
        const TrackingArea* area = areaOf(*view, entry.area);
        if (area && (area->options & TrackingArea::EnterExit)) {
            crossing.kind = MouseEventKind::Enter;
            crossing.trackingArea = entry.area;
            deliver(system, *view, crossing);
        }
    }
    if (!sendMoves)
        return;
    for (const Inside& entry : now) {
        const std::shared_ptr<NativeView> view = entry.view.lock();
        const TrackingArea* area = view ? areaOf(*view, entry.area) : nullptr;
        if (area && (area->options & TrackingArea::Moves)) {
            crossing.kind = MouseEventKind::Move;
            crossing.trackingArea = entry.area;
            deliver(system, *view, crossing);
        }
    }
}

void InputRouter::routeKey(WindowSystem& system, const NativeKeyEvent& event)
{
    NativeWindow* key = system.keyWindow();
    if (const std::shared_ptr<NativeView> focus = shared(key ? key->focusView() : nullptr))
        focus->onKey(event);
    else
        system.passKeyToHost(event);
}

void InputRouter::deliver(WindowSystem& system, NativeView& view, NativeMouseEvent event)
{
    // A view that left its window (or whose window closed) while input was on its way gets
    // nothing more: whoever it served may be gone.
    if (system.locateInView(view, event.screenLocation, event.locationInView))
        view.handleMouse(event);
}

} // namespace lumo
