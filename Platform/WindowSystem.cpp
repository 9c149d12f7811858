/*
 * Keeps two lists of windows: windows_ owns each one made and not yet forgotten, while ordered_
 * holds plain pointers to the visible ones, front to back. orderFront, orderOut and forget change
 * ordered_, and hit testing walks it from the front, turning a pointer position into upward screen
 * coordinates, then window coordinates, then view coordinates. A request to draw goes through
 * scheduleDisplay, which posts a single displayAll to the loop and reaches the system through a
 * shared cell that the destructor empties. A list of live systems lets a view that is going away
 * be dropped from each system's router.
 */
#include "WindowSystem.h"

#include "MainLoop.h"
#include "NativeView.h"
#include "NativeWindow.h"

#include <algorithm>

namespace lumo {

namespace {

// Not owned. It stays null until makeCurrent and becomes null again when the current system is
// destroyed, even if other systems are still alive.
WindowSystem* sCurrent = nullptr;
// Every system alive (tests make several); UI thread only, like everything here.
std::vector<WindowSystem*> sLive;

// The point is relative to the view's own origin. The result is the view itself when the point is
// inside it but in none of its subviews, and null when it is outside.
NativeView* deepestViewAt(NativeView& view, NativePoint point)
{
    // Tested before the subviews, so a part of a subview that sticks out of its parent cannot be
    // hit.
    if (!view.bounds().containsFromTop(point))
        return nullptr;
    // Walked from the last subview to the first, so where siblings overlap the later one wins.
    const auto& children = view.subviews();
    for (auto it = children.rbegin(); it != children.rend(); ++it) {
        // A subview's frame is in its parent's coordinates, so taking off the frame's origin gives
        // the point in the subview: (50, 40) with a frame at (30, 10) becomes (20, 30).
        const NativeRect& frame = (*it)->frame();
        if (NativeView* found = deepestViewAt(**it, {point.x - frame.x, point.y - frame.y}))
            return found;
    }
    return &view;
}

} // namespace

// The cell in self_ holds this object's address. Posted work shares the cell, not the address, so
// it can tell later whether the system still exists.
WindowSystem::WindowSystem() : self_(std::make_shared<WindowSystem*>(this))
{
    const NativeRect display{0.0, 0.0, 1920.0, 1080.0};
    screens_.push_back({display, display});
    // From here on forgetViewEverywhere reaches this system's router, whether or not the system is
    // ever made current.
    sLive.push_back(this);
}

WindowSystem::~WindowSystem()
{
    if (sCurrent == this)
        sCurrent = nullptr;
    // Must happen before the members are destroyed. router_ is declared after windows_ and so is
    // destroyed first; a view that dies with the last reference to its window would otherwise lead
    // forgetViewEverywhere to a router that is gone.
    sLive.erase(std::remove(sLive.begin(), sLive.end(), this), sLive.end());
    *self_ = nullptr;
    // Windows still held elsewhere outlive the system: they must not reach back into it.
    for (const auto& window : windows_)
        window->system_ = nullptr;
}

WindowSystem* WindowSystem::current()
{
    return sCurrent;
}

// Asks each live system and not just the current one, because the router that still refers to the
// view may belong to another system.
void WindowSystem::forgetViewEverywhere(const NativeView* view)
{
    for (WindowSystem* system : sLive)
        system->router_.forget(view);
}

// Replaces whichever system was current; the earlier one stays alive and in sLive.
void WindowSystem::makeCurrent()
{
    sCurrent = this;
}

// Window frames are left as they are. flipY reads the main display's height on each call, so later
// conversions use the new first screen at once.
void WindowSystem::setScreens(std::vector<ScreenInfo> screens)
{
    screens_ = std::move(screens);
}

ScreenInfo WindowSystem::mainScreen() const
{
    return screens_.empty() ? ScreenInfo{} : screens_.front();
}

// Its own inverse: with a height of 1080, 100 becomes 980 and 980 becomes 100. With no screens the
// height is 0 and the result is -y.
double WindowSystem::flipY(double y) const
{
    return mainScreen().frame.height - y;
}

// Where screens overlap, the one earlier in the list wins. The caller gets a copy, so it stays
// valid after setScreens.
std::optional<ScreenInfo> WindowSystem::screenContaining(NativePoint point) const
{
    for (const ScreenInfo& screen : screens_)
        if (screen.frame.contains(point))
            return screen;
    return std::nullopt;
}

// The window goes into windows_ only; it takes no part in hit testing or ordering until orderFront
// puts it into ordered_.
std::shared_ptr<NativeWindow> WindowSystem::createWindow(const NativeRect& contentRect)
{
    std::shared_ptr<NativeWindow> window(new NativeWindow(*this, contentRect));
    windows_.push_back(window);
    return window;
}

// A smaller index is nearer the front. Since NotFound is the largest value, comparing two indices
// places a window that is not shown behind each shown one.
std::int64_t WindowSystem::orderIndex(const NativeWindow* window) const
{
    if (!window)
        return NotFound;
    const auto found = std::find(ordered_.begin(), ordered_.end(), window);
    return found == ordered_.end() ? NotFound : static_cast<std::int64_t>(found - ordered_.begin());
}

// ordered_ runs front to back, so the first frame that holds the point belongs to the frontmost
// window. On a 1080 high display a pointer y of 100 is tested as 980.
NativeWindow* WindowSystem::windowAt(NativePoint pointer) const
{
    const NativePoint upward{pointer.x, flipY(pointer.y)};
    for (NativeWindow* window : ordered_)
        if (window->frame().containsFromTop(upward))
            return window;
    return nullptr;
}

// Looks only in the frontmost window under the pointer: if that one has no content view, or its
// views miss the point, windows behind it are not tried.
NativeView* WindowSystem::viewAt(NativePoint pointer) const
{
    NativeWindow* window = windowAt(pointer);
    if (!window || !window->contentView())
        return nullptr;
    const NativeRect& frame = window->frame();
    // Window coordinates start at the frame's origin: on a 1080 high display, with the frame at
    // (200, 300), pointer (250, 100) becomes (50, 680).
    return deepestViewAt(*window->contentView(), {pointer.x - frame.x, flipY(pointer.y) - frame.y});
}

// Does not check that the point lies inside the view, so the result may be negative or beyond its
// size. When it returns false, inView is left untouched.
bool WindowSystem::locateInView(const NativeView& view, NativePoint pointer, NativePoint& inView) const
{
    const NativeWindow* window = view.window();
    if (!window || window->system() != this)
        return false;
    // Converting an empty rectangle gives the place of the view's origin in its window. With a
    // 1080 high display, the window at (200, 300) and the view's origin at (20, 30), pointer (250,
    // 100) becomes (30, 650).
    const NativeRect origin = view.convertToWindow({});
    inView = {pointer.x - window->frame().x - origin.x, flipY(pointer.y) - window->frame().y - origin.y};
    return true;
}

void WindowSystem::displayAll()
{
    // The copy shares ownership, so a window that forget removes meanwhile neither upsets this
    // loop nor is destroyed before its turn; isClosed then skips it.
    const auto open = windows_; // drawing may close windows
    for (const auto& window : open)
        if (!window->isClosed())
            window->display();
}

void WindowSystem::scheduleDisplay()
{
    // While a display is already posted, further requests are covered by it. Without a loop
    // nothing is remembered here, and drawing waits for an explicit call.
    if (!displayLoop_ || displayScheduled_)
        return;
    displayScheduled_ = true;
    // The closure holds its own reference to the cell, so reading it is valid even after the
    // system is destroyed; it then finds null and does nothing.
    displayLoop_->post([self = self_] {
        WindowSystem* system = *self;
        if (!system)
            return;
        system->displayScheduled_ = false; // what drawing invalidates waits for the next pass
        system->displayAll();
    });
}

// Recorded before the sink is called, so a sink that reads keysPassedToHost already finds this
// event at the end.
void WindowSystem::passKeyToHost(const NativeKeyEvent& event)
{
    passedKeys_.push_back(event);
    if (keySink_)
        keySink_(event);
}

// Also shows a hidden window, since being in ordered_ is what makes it visible. It calls itself
// for child windows, so parent links must not form a circle.
void WindowSystem::orderFront(NativeWindow& window)
{
    // Taken out first, so the window is never listed twice and is not compared with itself when
    // its place is sought. With the remaining levels 2, 1, 0, a window of level 1 goes in at index
    // 1, in front of the other one of its level.
    ordered_.erase(std::remove(ordered_.begin(), ordered_.end(), &window), ordered_.end());
    // In front of every window of its level or a lower one, behind the higher levels; a child
    // window at least right in front of its parent.
    auto place = std::find_if(ordered_.begin(), ordered_.end(),
        [&window](const NativeWindow* other) { return other->level() <= window.level(); });
    // Matters when the parent's level is higher than the child's: for a parent of level 1 at index
    // 0 and a child of level 0, the level rule alone gives index 1, and this moves the child to
    // index 0.
    if (NativeWindow* parent = window.parentWindow()) {
        const auto at = std::find(ordered_.begin(), ordered_.end(), parent);
        if (at != ordered_.end() && at < place)
            place = at;
    }
    ordered_.insert(place, &window);
    // Its visible children follow it, in their order among themselves.
    std::vector<NativeWindow*> children;
    // Collected before any is moved, because each nested call changes ordered_ and would
    // invalidate this loop's iterators. Hidden children are not in ordered_ and so stay hidden.
    for (NativeWindow* other : ordered_)
        if (other != &window && other->parentWindow() == &window)
            children.push_back(other);
    // Rearmost child first, as each one moved lands in front of its equals: children A, B of one
    // level are moved as B, then A, and end up as A, B again. The nested call brings their own
    // children along.
    for (auto child = children.rbegin(); child != children.rend(); ++child)
        orderFront(**child);
}

// Harmless for a window that is already hidden. If it was the key window, no other window takes
// its place and key_ becomes null. Its child windows are not hidden with it.
void WindowSystem::orderOut(NativeWindow& window)
{
    ordered_.erase(std::remove(ordered_.begin(), ordered_.end(), &window), ordered_.end());
    resignKey(window);
}

// Simply replaces the previous key window; it does not check that the window is visible.
void WindowSystem::makeKey(NativeWindow& window)
{
    key_ = &window;
}

// Compares first, so hiding or closing some other window does not take the key state from the one
// that has it.
void WindowSystem::resignKey(NativeWindow& window)
{
    if (key_ == &window)
        key_ = nullptr;
}

// ordered_ and key_ hold plain pointers, so orderOut clears them before the owning reference is
// dropped; otherwise they could point to a destroyed window.
void WindowSystem::forget(NativeWindow& window)
{
    orderOut(window);
    // The caller holds the window while it closes; the system lets go of it here.
    windows_.erase(std::remove_if(windows_.begin(), windows_.end(), [&window](const auto& w) { return w.get() == &window; }),
        windows_.end());
}

} // namespace lumo
