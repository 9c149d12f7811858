/*
 * Keeps a window's frame, content view, focus and parent consistent, and leaves front-to-back
 * order, the key window and display scheduling to the WindowSystem. The window changes its own
 * state first and tells the system after, and only while system_ is set. A content view points
 * back through a raw window_ pointer, cleared when that view leaves; focus and parent are weak
 * references checked on each read.
 */
#include "NativeWindow.h"

#include "NativeView.h"
#include "WindowSystem.h"

namespace lumo {

NativeWindow::NativeWindow(WindowSystem& system, const NativeRect& contentRect)
    : system_(&system), frame_(contentRect),
      content_(std::make_shared<NativeView>(NativeRect{0.0, 0.0, contentRect.width, contentRect.height}))
{
    content_->window_ = this;
}

NativeWindow::~NativeWindow()
{
    // Others may still hold the content view, so its raw pointer must not outlive the window.
    if (content_ && content_->window_ == this)
        content_->window_ = nullptr;
}

void NativeWindow::setFrame(const NativeRect& frame, bool display)
{
    frame_ = frame;
    if (content_)
        content_->setFrame({0.0, 0.0, frame.width, frame.height});
    if (display)
        this->display();
}

std::optional<ScreenInfo> NativeWindow::screen() const
{
    if (!system_)
        return std::nullopt;
    std::optional<ScreenInfo> best;
    double bestArea = 0.0;
    for (const ScreenInfo& screen : system_->screens()) {
        const NativeRect common = screen.frame.intersection(frame_);
        const double area = common.width * common.height;
        // Strictly above a start of 0: a window off every screen yields none, and equal shares
        // keep the earlier screen. With 120 by 100 points on one screen and 280 by 100 on the
        // next, 28000 beats 12000.
        if (area > bestArea)
            best = screen, bestArea = area;
    }
    return best;
}

void NativeWindow::setLevel(WindowLevel level)
{
    level_ = level;
    if (visible_ && system_)
        system_->orderFront(*this);
}

void NativeWindow::setCanBecomeKey(bool canBecomeKey)
{
    canBecomeKey_ = canBecomeKey;
    if (!canBecomeKey && system_)
        system_->resignKey(*this);
}

void NativeWindow::setContentView(const std::shared_ptr<NativeView>& view)
{
    if (view == content_)
        return;
    const std::shared_ptr<NativeView> former = content_;
    if (former)
        former->window_ = nullptr;
    content_ = view;
    focus_.reset();
    if (view) {
        // Must come before window_ is set: otherwise detach, for a view without a superview, would
        // call this window's forgetContentView and empty content_ again.
        view->detach(false);
        view->window_ = this;
        view->setFrame({0.0, 0.0, frame_.width, frame_.height});
        // setFrame does not invalidate a view that already has this size, so what it has waiting
        // is scheduled here.
        if (system_)
            system_->scheduleDisplay();
    }
}

void NativeWindow::forgetContentView(const NativeView* view)
{
    if (content_.get() == view) {
        content_.reset();
        focus_.reset();
    }
}

bool NativeWindow::setFocusView(NativeView* view)
{
    if (!view) {
        focus_.reset();
        return true;
    }
    if (view->window() != this)
        return false;
    focus_ = view->weak_from_this();
    return true;
}

// focus_ stays set when its view is taken out, so a view put back into this window has the focus
// again unless it was reset meanwhile.
NativeView* NativeWindow::focusView() const
{
    NativeView* view = focus_.lock().get();
    // A focus view taken out of the window no longer gets its keys.
    return view && view->window() == this ? view : nullptr;
}

bool NativeWindow::isKey() const
{
    return system_ && system_->keyWindow() == this;
}

void NativeWindow::orderFront()
{
    if (closed_ || !system_)
        return;
    visible_ = true;
    system_->orderFront(*this);
    system_->scheduleDisplay();
}

// The walk starts at the parent itself. If B belongs to A, giving A the parent B reaches A on the
// way up and leaves A's parent unchanged.
void NativeWindow::setParentWindow(NativeWindow* parent)
{
    // A window is never its own ancestor: the order would have no end.
    for (NativeWindow* above = parent; above != nullptr; above = above->parentWindow())
        if (above == this)
            return;
    parent_ = parent != nullptr ? parent->weak_from_this() : std::weak_ptr<NativeWindow>();
    if (visible_ && system_)
        system_->orderFront(*this);
}

NativeWindow* NativeWindow::parentWindow() const
{
    const std::shared_ptr<NativeWindow> parent = parent_.lock();
    return parent != nullptr && !parent->closed_ ? parent.get() : nullptr;
}

void NativeWindow::orderFrontAndMakeKey()
{
    orderFront();
    // orderFront does nothing for a closed window, so visible_ stays false and it cannot become
    // key.
    if (visible_ && canBecomeKey_ && system_)
        system_->makeKey(*this);
}

void NativeWindow::orderOut()
{
    visible_ = false;
    if (system_)
        system_->orderOut(*this);
}

void NativeWindow::close()
{
    if (closed_)
        return;
    const std::shared_ptr<NativeWindow> keep = weak_from_this().lock(); // the system lets go below
    // Set first, so a dropped handler that calls close or orderFront returns at once.
    closed_ = true;
    orderOut();
    const std::shared_ptr<NativeView> content = std::move(content_);
    content_.reset();
    focus_.reset();
    if (content) {
        content->window_ = nullptr;
        content->runDropped();
    }
    if (system_)
        system_->forget(*this);
}

void NativeWindow::display()
{
    // The local share keeps the content view alive if drawing replaces it.
    if (const std::shared_ptr<NativeView> content = content_)
        content->display();
}

} // namespace lumo
