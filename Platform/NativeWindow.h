#pragma once
// A borderless window of the headless window system: a frame on the screens (upward, from the
// main display's bottom-left), a level, a shadow, whether it may become the key window, and the
// content view that fills it. Windows are made and kept by a WindowSystem, which orders the
// visible ones front to back; a closed window leaves the system and shows nothing again.
#include "NativeRect.h"
#include "ScreenInfo.h"
#include "WindowLevel.h"

#include <memory>
#include <optional>

namespace lumo {

class NativeView;
class WindowSystem;

class NativeWindow : public std::enable_shared_from_this<NativeWindow> {
public:
    ~NativeWindow();
    NativeWindow(const NativeWindow&) = delete;
    NativeWindow& operator=(const NativeWindow&) = delete;

    // The system that made the window; null once the system is gone.
    WindowSystem* system() const { return system_; }

    // Borderless: the frame is the content rectangle. The content view follows its size.
    const NativeRect& frame() const { return frame_; }
    // With `display`, what the content tree has waiting is drawn at once.
    void setFrame(const NativeRect& frame, bool display);
    // A point of the window's own coordinates (upward from its bottom-left) on the screens.
    NativePoint convertToScreen(NativePoint point) const { return {frame_.x + point.x, frame_.y + point.y}; }
    // The screen that holds the largest part of the window; none when it lies off every screen.
    std::optional<ScreenInfo> screen() const;

    WindowLevel level() const { return level_; }
    // A visible window moves to the front of its new level.
    void setLevel(WindowLevel level);
    bool hasShadow() const { return shadow_; }
    void setHasShadow(bool shadow) { shadow_ = shadow; }
    bool canBecomeKey() const { return canBecomeKey_; }
    // A key window that may no longer be key stops being key.
    void setCanBecomeKey(bool canBecomeKey);
    bool acceptsMoveEvents() const { return acceptsMoves_; }
    void setAcceptsMoveEvents(bool accepts) { acceptsMoves_ = accepts; }

    // The content view fills the window at (0, 0). Setting one takes it out of its former place;
    // the former content view leaves the window (no drop: the window's maker replaced it).
    const std::shared_ptr<NativeView>& contentView() const { return content_; }
    void setContentView(const std::shared_ptr<NativeView>& view);

    // The view that gets the keys when the window is key; it must lie in the content tree.
    // Returns whether it was taken (null clears it).
    bool setFocusView(NativeView* view);
    NativeView* focusView() const;

    // A window that belongs to another (an on-screen keyboard to the window it types into) stays
    // right in front of it: whenever the parent comes to the front, its children follow. Null
    // makes the window stand alone again, as does the parent's closing.
    void setParentWindow(NativeWindow* parent);
    // The parent while it is open; null otherwise.
    NativeWindow* parentWindow() const;

    bool isVisible() const { return visible_; }
    bool isKey() const;
    // Shows the window in front of the others of its level.
    void orderFront();
    // As orderFront, and makes it the key window when it may become key.
    void orderFrontAndMakeKey();
    void orderOut();
    // Hides the window, takes it out of the system and lets its content view go (a drop for a
    // content view whose handler is still set). Closing twice does nothing.
    void close();
    bool isClosed() const { return closed_; }

    // Draws what the content tree has waiting.
    void display();

private:
    friend class WindowSystem;
    friend class NativeView;

    NativeWindow(WindowSystem& system, const NativeRect& contentRect);
    void forgetContentView(const NativeView* view);

    WindowSystem* system_;
    NativeRect frame_;
    WindowLevel level_ = WindowLevel::Normal;
    bool shadow_ = false;
    bool canBecomeKey_ = true;
    bool acceptsMoves_ = false;
    bool visible_ = false;
    bool closed_ = false;
    std::shared_ptr<NativeView> content_;
    std::weak_ptr<NativeView> focus_;
    std::weak_ptr<NativeWindow> parent_;
};

} // namespace lumo
