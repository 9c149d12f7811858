#include "NativeView.h"

#include "NativeWindow.h"
#include "WindowSystem.h"

#include <algorithm>

namespace lumo {

namespace {

// No display takes a larger picture; a damaged size must not become a huge allocation.
constexpr int kMaxPixelExtent = 16384;

int pixelExtent(double extent)
{
    return std::clamp(toPixels(extent), 0, kMaxPixelExtent);
}

} // namespace

NativeView::NativeView(const NativeRect& frame) : frame_(frame)
{
    hasPixels_ = surface_.resize(pixelExtent(frame.width), pixelExtent(frame.height));
    invalidateAll(); // never drawn yet
}

NativeView::~NativeView()
{
    // A view that goes while its handler is armed was let go by its holders without being taken
    // out by its maker: that is a drop too.
    runDropped();
    WindowSystem::forgetViewEverywhere(this);
    for (const auto& child : subviews_)
        child->superview_ = nullptr;
    // The subviews left the tree with this view; whoever still holds one hears of it.
    for (const auto& child : subviews_)
        child->runDropped();
}

void NativeView::setFrame(const NativeRect& frame)
{
    const bool resized = frame.width != frame_.width || frame.height != frame_.height;
    frame_ = frame;
    if (resized) {
        hasPixels_ = surface_.resize(pixelExtent(frame.width), pixelExtent(frame.height));
        invalid_.clear();
        invalidateAll();
    }
}

void NativeView::setFrameOrigin(NativePoint origin)
{
    setFrame({origin.x, origin.y, frame_.width, frame_.height});
}

void NativeView::setFrameSize(double width, double height)
{
    setFrame({frame_.x, frame_.y, width, height});
}

void NativeView::addSubview(const std::shared_ptr<NativeView>& view)
{
    if (!view || view.get() == this || isDescendantOf(view.get()))
        return;
    const std::shared_ptr<NativeView> keep = view;
    view->detach(false);
    view->superview_ = this;
    subviews_.push_back(view);
    if (NativeWindow* window = this->window(); window && window->system())
        window->system()->scheduleDisplay(); // what it has waiting shows now
}

void NativeView::addSubview(const std::shared_ptr<NativeView>& view, NativePoint origin)
{
    if (!view || view.get() == this || isDescendantOf(view.get()))
        return;
    view->setFrameOrigin(origin);
    addSubview(view);
}

void NativeView::removeFromSuperview()
{
    detach(true);
}

void NativeView::detach(bool dropped)
{
    const std::shared_ptr<NativeView> keep = weak_from_this().lock(); // survive our own removal
    if (superview_) {
        auto& siblings = superview_->subviews_;
        const auto found = std::find_if(siblings.begin(), siblings.end(), [this](const auto& v) { return v.get() == this; });
        superview_ = nullptr;
        if (found != siblings.end())
            siblings.erase(found);
    } else if (window_) {
        NativeWindow* window = window_;
        window_ = nullptr;
        window->forgetContentView(this);
    }
    if (dropped)
        runDropped();
}

void NativeView::runDropped()
{
    if (!dropped_)
        return;
    // Cleared before the call: the handler runs once even when it touches the view again.
    const std::function<void()> handler = std::move(dropped_);
    dropped_ = nullptr;
    handler();
}

NativeWindow* NativeView::window() const
{
    const NativeView* view = this;
    while (view->superview_)
        view = view->superview_;
    return view->window_;
}

bool NativeView::isDescendantOf(const NativeView* ancestor) const
{
    for (const NativeView* view = this; view; view = view->superview_)
        if (view == ancestor)
            return true;
    return false;
}

NativeRect NativeView::convertToWindow(const NativeRect& rect) const
{
    NativeRect result = rect;
    for (const NativeView* view = this; view; view = view->superview_) {
        result.x += view->frame_.x;
        result.y += view->frame_.y;
    }
    return result;
}

void NativeView::invalidate(const NativeRect& rect)
{
    if (rect.isEmpty())
        return;
    if (std::find(invalid_.begin(), invalid_.end(), rect) == invalid_.end())
        invalid_.push_back(rect);
    if (NativeWindow* window = this->window(); window && window->system())
        window->system()->scheduleDisplay();
}

void NativeView::display()
{
    const std::shared_ptr<NativeView> keep = weak_from_this().lock(); // a handler may drop us
    std::vector<NativeRect> pending;
    pending.swap(invalid_);
    for (const NativeRect& rect : pending) {
        const NativeRect inside = rect.intersection(bounds());
        if (!inside.isEmpty())
            draw(inside);
    }
    // The list's room goes back when drawing recorded nothing new, so that a steady cycle of
    // invalidating and drawing allocates nothing.
    if (invalid_.empty()) {
        pending.clear();
        invalid_.swap(pending);
    }
    // Drawing may change the tree: walk a copy, skipping views that left it meanwhile.
    const std::vector<std::shared_ptr<NativeView>> children = subviews_;
    for (const auto& child : children)
        if (child->superview_ == this)
            child->display();
}

int NativeView::addTrackingArea(const NativeRect& rect, unsigned options)
{
    const int id = nextTrackingId_++;
    tracking_.push_back({id, rect, options});
    return id;
}

bool NativeView::removeTrackingArea(int id)
{
    const auto found = std::find_if(tracking_.begin(), tracking_.end(), [id](const TrackingArea& a) { return a.id == id; });
    if (found == tracking_.end())
        return false;
    tracking_.erase(found);
    return true;
}

void NativeView::draw(const NativeRect&) {}

void NativeView::onPress(const NativeMouseEvent& event) { passMouseOn(event); }
void NativeView::onRelease(const NativeMouseEvent& event) { passMouseOn(event); }
void NativeView::onDrag(const NativeMouseEvent& event) { passMouseOn(event); }
void NativeView::onMove(const NativeMouseEvent& event) { passMouseOn(event); }
void NativeView::onEnter(const NativeMouseEvent&) {}
void NativeView::onExit(const NativeMouseEvent&) {}
void NativeView::onWheel(const NativeMouseEvent& event) { passMouseOn(event); }
void NativeView::onKey(const NativeKeyEvent& event) { passKeyOn(event); }

void NativeView::handleMouse(const NativeMouseEvent& event)
{
    switch (event.kind) {
    case MouseEventKind::Press: onPress(event); break;
    case MouseEventKind::Release: onRelease(event); break;
    case MouseEventKind::Drag: onDrag(event); break;
    case MouseEventKind::Move: onMove(event); break;
    case MouseEventKind::Enter: onEnter(event); break;
    case MouseEventKind::Exit: onExit(event); break;
    case MouseEventKind::Wheel: onWheel(event); break;
    }
}

void NativeView::passMouseOn(const NativeMouseEvent& event)
{
    if (!superview_)
        return;
    NativeMouseEvent passed = event;
    passed.locationInView.x += frame_.x;
    passed.locationInView.y += frame_.y;
    superview_->handleMouse(passed);
}

void NativeView::passKeyOn(const NativeKeyEvent& event)
{
    if (superview_) {
        superview_->onKey(event);
        return;
    }
    NativeWindow* window = window_;
    WindowSystem* system = window ? window->system() : WindowSystem::current();
    if (system)
        system->passKeyToHost(event);
}

} // namespace lumo
