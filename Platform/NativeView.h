#pragma once
// A view of the headless window system: a rectangle in its superview (or its window), the pixels
// it shows, the rectangles waiting to be drawn, the areas in which it follows the pointer, and
// the input it is handed.
//
// Coordinates grow upward, as the system's always do: a view's frame is its bottom-left corner
// and size in its superview's coordinates, its bounds are (0, 0, width, height). The pixels are
// a top-down PixelSurface of the frame's size in whole pixels (at most 16384 a side); a new view
// and a resized one wait to be drawn whole.
//
// Views are shared: make them with std::make_shared. A superview holds its subviews, a window
// holds its content view, and whoever made a view may hold it too. The "dropped" handler tells
// the maker that the view left the tree it was put in while the maker still counted on it (it
// was removed, its superview went, its window closed, or its last holder let it go): it runs at
// most once, and the maker clears it before taking the view out itself.
//
// Drawing: invalidate() records a rectangle; display() then calls draw() once per recorded
// rectangle, in the order recorded, each clipped to the bounds. Repeats of a rectangle already
// waiting are dropped, and rectangles are never merged into their union, so a view that draws
// exactly what it is asked draws nothing twice and nothing more.
//
// Input: every handler but onEnter and onExit passes the event on to the superview unless a
// derived view takes it; a key that no view takes reaches the host through the window system.
//
// Everything here runs on the thread that drives the window system (the UI thread).
#include "NativeKeyEvent.h"
#include "NativeMouseEvent.h"
#include "NativeRect.h"
#include "PixelSurface.h"
#include "TrackingArea.h"

#include <functional>
#include <memory>
#include <vector>

namespace lumo {

class NativeWindow;

class NativeView : public std::enable_shared_from_this<NativeView> {
public:
    explicit NativeView(const NativeRect& frame = {});
    virtual ~NativeView();
    NativeView(const NativeView&) = delete;
    NativeView& operator=(const NativeView&) = delete;

    const NativeRect& frame() const { return frame_; }
    NativeRect bounds() const { return {0.0, 0.0, frame_.width, frame_.height}; }
    // A new size resizes (and clears) the pixels and invalidates the whole view.
    void setFrame(const NativeRect& frame);
    void setFrameOrigin(NativePoint origin);
    void setFrameSize(double width, double height);

    // Puts the view in front of the other subviews, taking it out of its former tree first (which
    // is no drop: the view moves on purpose). The second form places it at `origin` as well.
    void addSubview(const std::shared_ptr<NativeView>& view);
    void addSubview(const std::shared_ptr<NativeView>& view, NativePoint origin);
    // Takes the view out of its superview or window; with the dropped handler set, a drop.
    void removeFromSuperview();
    NativeView* superview() const { return superview_; }
    const std::vector<std::shared_ptr<NativeView>>& subviews() const { return subviews_; }
    // The window whose content tree holds the view, or null.
    NativeWindow* window() const;
    // Whether `ancestor` is this view or lies above it.
    bool isDescendantOf(const NativeView* ancestor) const;
    // A rectangle of this view in its window's upward coordinates (or in the coordinates of the
    // top of its tree when it is in no window).
    NativeRect convertToWindow(const NativeRect& rect) const;

    // False when the surface could not take the frame's size and stays empty.
    bool hasPixels() const { return hasPixels_; }
    PixelSurface& surface() { return surface_; }
    const PixelSurface& surface() const { return surface_; }

    void invalidate(const NativeRect& rect);
    void invalidateAll() { invalidate(bounds()); }
    const std::vector<NativeRect>& invalidRects() const { return invalid_; }
    // Draws what this view and then its subviews have waiting. Rectangles recorded while drawing
    // wait for the next display.
    void display();

    // Returns the new area's id: never 0, never reused by this view.
    int addTrackingArea(const NativeRect& rect, unsigned options);
    bool removeTrackingArea(int id);
    const std::vector<TrackingArea>& trackingAreas() const { return tracking_; }

    void setDroppedHandler(std::function<void()> handler) { dropped_ = std::move(handler); }
    void clearDroppedHandler() { dropped_ = nullptr; }
    bool hasDroppedHandler() const { return static_cast<bool>(dropped_); }

    // Whether a press makes the view its window's focus view (the first to get keys).
    virtual bool acceptsFocus() const { return false; }

    // Draws `rect` (upward, inside the bounds) into surface().
    virtual void draw(const NativeRect& rect);

    virtual void onPress(const NativeMouseEvent& event);
    virtual void onRelease(const NativeMouseEvent& event);
    virtual void onDrag(const NativeMouseEvent& event);
    virtual void onMove(const NativeMouseEvent& event);
    virtual void onEnter(const NativeMouseEvent& event);
    virtual void onExit(const NativeMouseEvent& event);
    virtual void onWheel(const NativeMouseEvent& event);
    virtual void onKey(const NativeKeyEvent& event);

    // Calls the handler that `event.kind` names.
    void handleMouse(const NativeMouseEvent& event);

protected:
    // What the default handlers do: the superview gets the event, in its own coordinates.
    void passMouseOn(const NativeMouseEvent& event);
    void passKeyOn(const NativeKeyEvent& event);

private:
    friend class NativeWindow;

    void detach(bool dropped);
    void runDropped();

    NativeRect frame_;
    PixelSurface surface_;
    bool hasPixels_ = true;
    NativeView* superview_ = nullptr;
    NativeWindow* window_ = nullptr; // set on a window's content view only
    std::vector<std::shared_ptr<NativeView>> subviews_;
    std::vector<NativeRect> invalid_;
    std::vector<TrackingArea> tracking_;
    int nextTrackingId_ = 1;
    std::function<void()> dropped_;
};

} // namespace lumo
