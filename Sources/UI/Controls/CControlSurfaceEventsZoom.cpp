// Zooming and scrolling through the scrollable views around the surface: the surface sets their
// "ratio-*" and "offset-*" attributes and never moves itself.
#include "CControlSurfaceEvents.h"
#include "CViewArea.h"

#include <algorithm>
#include <cmath>
#include <limits>

LUMO_SOURCE_FILE("Sources/UI/Controls/CControlSurfaceEvents")

namespace lumo {

namespace {

// A rectangle shorter than this across, in pixels, is a click rather than a zoom.
constexpr double MinZoomPixels = 10.0;
// How close to the visible edge, in pixels, a point may come before the view scrolls.
constexpr double ScrollMarginPixels = 20.0;
// The share of the remaining way each tick of the automatic scrolling moves.
constexpr double ScrollStep = 0.15;

struct ScrollAxis {
    double offset = 0.0;
    double ratio = 1.0;
    double size = 0.0;
};

ScrollAxis readAxis(CView* view, bool isX)
{
    ScrollAxis axis;
    const CViewArea* area = view->getViewArea();
    if (area == nullptr)
        return axis;
    axis.size = area->getValue(isX ? CViewArea::SizeX : CViewArea::SizeY);
    if (area->isScrollable()) {
        axis.offset = area->getValue(isX ? CViewArea::VirtualOffsetX : CViewArea::VirtualOffsetY);
        axis.ratio = area->getValue(isX ? CViewArea::VirtualRatioX : CViewArea::VirtualRatioY);
    }
    return axis;
}

// An offset that keeps the visible part inside the whole.
double limitOffset(double offset, double ratio)
{
    offset = std::max(0.0, offset);
    return ratio + offset > 1.0 ? 1.0 - ratio : offset;
}

// The window of the view's whole that the surface's drawing area shows. A surface inside the view
// scrolls with its content: its fractions are already fractions of the whole. One beside it (the
// spectrum's levels beside the gains) shows the view's visible window, so its fractions are of
// that window; read as fractions of the whole, a second zoom or a pan of a zoomed view would go
// astray.
ScrollAxis shownWindow(const CObject* surface, CView* view, bool isX)
{
    for (const CObject* up = surface; up != nullptr; up = up->getParent())
        if (up == view)
            return ScrollAxis{};
    return readAxis(view, isX);
}

} // namespace

long CControlSurfaceEvents::zoomAxis(CView* view, bool isX, double start, double end)
{
    const ScrollAxis shown = shownWindow(this, view, isX);
    start = shown.offset + start * shown.ratio;
    end = shown.offset + end * shown.ratio;
    double low = std::min(start, end);
    double span = std::fabs(end - start);
    const CViewArea* area = view->getViewArea();
    const double least =
        area != nullptr ? (isX ? area->getVirtualMinRatioX() : area->getVirtualMinRatioY()) : CViewArea::MinVirtualRatio;
    if (span < least) {
        low += (span - least) * 0.5;
        span = least;
    }
    // Widened at the start of the whole, the window would begin before it.
    const double offset = limitOffset(low, span);
    if (long error = view->setAttribute(CString(isX ? "ratio-x" : "ratio-y"), span, true))
        return LUMO_ERROR_PASS(error, getFullName());
    if (long error = view->setAttribute(CString(isX ? "offset-x" : "offset-y"), offset, true))
        return LUMO_ERROR_PASS(error, getFullName());
    return 0;
}

long CControlSurfaceEvents::zoomIn(const CPoint& end)
{
    const double dx = (end.x - zoomStart.x) * actualArea.width;
    const double dy = (end.y - zoomStart.y) * actualArea.height;
    if (std::sqrt(dx * dx + dy * dy) < MinZoomPixels)
        return 0;
    if (CView* view = scrollerBaseViewX.get())
        if (long error = zoomAxis(view, true, zoomStart.x, end.x))
            return LUMO_ERROR_PASS(error, getFullName());
    if (CView* view = scrollerBaseViewYAlt.get())
        if (long error = zoomAxis(view, false, zoomStart.y, end.y))
            return LUMO_ERROR_PASS(error, getFullName());
    // Following the cursor while the rectangle was drawn armed the scrolling towards the offsets
    // of then: left armed, it would carry the new window back to them.
    isAutoScrolling = false;
    return 0;
}

long CControlSurfaceEvents::zoomOut()
{
    if (CView* view = scrollerBaseViewX.get()) {
        if (long error = view->setAttribute(CString("offset-x"), 0.0, true))
            return LUMO_ERROR_PASS(error, getFullName());
        if (long error = view->setAttribute(CString("ratio-x"), 1.0, true))
            return LUMO_ERROR_PASS(error, getFullName());
    }
    if (CView* view = scrollerBaseViewYAlt.get()) {
        if (long error = view->setAttribute(CString("offset-y"), 0.0, true))
            return LUMO_ERROR_PASS(error, getFullName());
        if (long error = view->setAttribute(CString("ratio-y"), 1.0, true))
            return LUMO_ERROR_PASS(error, getFullName());
    }
    isAutoScrolling = false;
    return 0;
}

long CControlSurfaceEvents::zoomPan(double dx, double dy)
{
    if (CView* view = scrollerBaseViewX.get()) {
        const ScrollAxis axis = readAxis(view, true);
        if (long error = view->setAttribute(CString("offset-x"), limitOffset(axis.offset + dx, axis.ratio), true))
            return LUMO_ERROR_PASS(error, getFullName());
    }
    if (CView* view = scrollerBaseViewYAlt.get()) {
        const ScrollAxis axis = readAxis(view, false);
        if (long error = view->setAttribute(CString("offset-y"), limitOffset(axis.offset + dy, axis.ratio), true))
            return LUMO_ERROR_PASS(error, getFullName());
    }
    return 0;
}

long CControlSurfaceEvents::zoomPanPixels(double dx, double dy)
{
    const double w = actualArea.width, h = actualArea.height;
    if (w < 1.0 || h < 1.0)
        return 0;
    CView* x = scrollerBaseViewX.get();
    CView* y = scrollerBaseViewYAlt.get();
    const double shareX = x != nullptr ? shownWindow(this, x, true).ratio : 1.0;
    const double shareY = y != nullptr ? shownWindow(this, y, false).ratio : 1.0;
    if (long error = zoomPan(dx / w * shareX, dy / h * shareY))
        return LUMO_ERROR_PASS(error, getFullName());
    return 0;
}

long CControlSurfaceEvents::scrollToPointStart()
{
    // The loader marks the object built last; views scrolled before would be scrolled again.
    if (getInitState() < 4)
        return 0;
    CView* x = scrollerBaseViewX.get();
    CView* y = scrollerBaseViewY.get();
    scrollTarget = CPoint(x != nullptr ? readAxis(x, true).offset : 0.0, y != nullptr ? readAxis(y, false).offset : 0.0);
    isAutoScrolling = true;
    return 0;
}

void CControlSurfaceEvents::scrollAxisToPoint(CView* view, bool isX, double position, bool fromCurrent, double& target)
{
    const ScrollAxis axis = readAxis(view, isX);
    const double s = axis.size;
    if (s < 0.1)
        return;
    const double o = fromCurrent ? axis.offset : target;
    const double r = axis.ratio;
    const double p = (isX ? position : 1.0 - position) * s;
    double next;
    if (p > s * o + s * r - ScrollMarginPixels)
        next = (p + ScrollMarginPixels) / s - r;
    else if (p < s * o + ScrollMarginPixels)
        next = (p - ScrollMarginPixels) / s;
    else
        return;
    target = limitOffset(next, r);
}

void CControlSurfaceEvents::scrollToPoint(double x, double y, bool fromCurrent)
{
    if (CView* view = scrollerBaseViewX.get())
        scrollAxisToPoint(view, true, x, fromCurrent, scrollTarget.x);
    if (CView* view = scrollerBaseViewY.get())
        scrollAxisToPoint(view, false, y, fromCurrent, scrollTarget.y);
}

long CControlSurfaceEvents::advanceAxis(CView* view, bool isX, double target, bool& changed)
{
    const ScrollAxis axis = readAxis(view, isX);
    double next = (1.0 - ScrollStep) * axis.offset + ScrollStep * target;
    if (axis.ratio + next > 1.0)
        next = 1.0 - axis.ratio;
    const CString name(isX ? "offset-x" : "offset-y");
    CAttribute* stored = view->findAttribute(name);
    const double current = stored != nullptr ? stored->getDouble(0.0) : 0.0;
    if (std::fabs(current - next) > std::numeric_limits<double>::epsilon()) {
        if (long error = view->setAttribute(name, next, true))
            return LUMO_ERROR_PASS(error, getFullName());
        changed = true;
    }
    return 0;
}

long CControlSurfaceEvents::scrollToPointAdvance()
{
    bool changed = false;
    if (CView* view = scrollerBaseViewX.get())
        if (long error = advanceAxis(view, true, scrollTarget.x, changed))
            return LUMO_ERROR_PASS(error, getFullName());
    if (CView* view = scrollerBaseViewY.get())
        if (long error = advanceAxis(view, false, scrollTarget.y, changed))
            return LUMO_ERROR_PASS(error, getFullName());
    if (!changed)
        isAutoScrolling = false;
    return 0;
}

} // namespace lumo
