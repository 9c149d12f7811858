#include "CScrollerBar.h"

#include "CUIParam.h"
#include "CUpdateTimer.h"
#include "CViewArea.h"
#include "CViewColors.h"
#include "DoubleEpsilon.h"
#include "EventParams.h"
#include "NumericHelpers.h"
#include "UIClock.h"
#include "ViewHandlers.h"

#include <algorithm>
#include <cmath>

LUMO_SOURCE_FILE("Sources/UI/Controls/CScrollerBar")

namespace lumo {

namespace {

double clampTo(double v, double low, double high)
{
    return std::max(low, std::min(high, v));
}

// Rounded to a tenth first, so that a position a hair below a whole pixel does not drop a pixel.
double snapped(double v)
{
    return std::round(std::round(v * 10.0) * 0.1);
}

constexpr int ButtonLeft = 'L';
constexpr int ButtonRight = 'R';

} // namespace

CObject* CScrollerBar::create()
{
    return new CScrollerBar;
}

void CScrollerBar::registerHandlers(CObjectHandlers& handlers)
{
    CView::registerHandlers(handlers);
    using Forward = viewhandlers::Forwarders<LUMO_SOURCE_FILE_NAME>;
    using B = CScrollerBar;
    handlers.regEvent(CString("change-ratio-by"), &Forward::params<B, &B::onChangeRatioBy>);
    handlers.regEvent(CString("scroll-start"), &Forward::params<B, &B::onScrollStart>);
    handlers.regEvent(CString("scroll-stop"), &Forward::plain<B, &B::onScrollStop>);
    handlers.regEvent(CString("scroll-timer"), &Forward::plain<B, &B::onScrollTimer>);
    handlers.regEvent(CString("scrolled-view-changed"), &Forward::plain<B, &B::onScrolledViewChanged>);
    handlers.regEvent(CString("switch-snapshot"), &Forward::plain<B, &B::onSwitchSnapshot>);
    handlers.regEvent(CString("update-scroller"), &Forward::plain<B, &B::onUpdateScroller>);
}

CScrollerBar::CScrollerBar() = default;

CScrollerBar::~CScrollerBar()
{
    if (dragInfo.getIsStarted())
        dragInfo.stop();
}

double CScrollerBar::now() const
{
    return uiClockSeconds();
}

double CScrollerBar::getMinThumb() const
{
    const double length = getLength();
    return length > 0.0 ? std::min(length, MinThumbPixels) / length : 1.0;
}

long CScrollerBar::init()
{
    if (long error = CView::init())
        return LUMO_ERROR_PASS(error, getFullName());
    disableWhenAbsent = false;
    offsetSlot = registerUIParam(CString(".ui-param-offset"), true);
    ratioSlot = registerUIParam(CString(".ui-param-ratio"), true);
    isResizeable = getBoolAttribute(CString("is-resizeable"));
    isShowRealRange = getBoolAttribute(CString("is-show-real-range"));
    isSnapshotsEnabled = getBoolAttribute(CString("is-snapshots-enabled"));
    isVertical = getBoolAttribute(CString("is-vertical"));
    scrollFastFps = getDoubleAttribute(CString("scroll-fast-fps"));
    scrollFrameSize = getDoubleAttribute(CString("scroll-frame-size"));
    scrollHoldTime = getDoubleAttribute(CString("scroll-hold-time"));
    scrollScreensPerSecond = getDoubleAttribute(CString("scroll-screens-per-second"));
    scrollStepSize = getDoubleAttribute(CString("scroll-step-size"));
    initTime = now();
    for (int& region : imageRegions)
        region = addClipRegion();
    if (isShowRealRange)
        realRangeRegion = addClipRegion();
    if (colors != nullptr) {
        colors->setSlotColor(0, CString());
        colors->setSlotColor(1, CString("Edge"));
    }
    if (isResizeable)
        if (long error = setShown(true))
            return LUMO_ERROR_PASS(error, getFullName());
    if (CObject* parent = getParent()) {
        scrolledView.bindByAttr(parent, CString("scrolled-view"), CString("scrolled-view-changed"), this);
        listenToScrolledView();
    }
    return 0;
}

long CScrollerBar::initChilds()
{
    if (long error = CView::initChilds())
        return LUMO_ERROR_PASS(error, getFullName());
    scrollTimer.bindByAttr(this, CString("scroll-timer"), CString(), this);
    scrollTimer.listen(CString("tick"), CString("scroll-timer"));
    return 0;
}

void CScrollerBar::listenToScrolledView()
{
    CObject* parent = getParent();
    if (parent == nullptr)
        return;
    const CString name = parent->getStringAttribute(CString("scrolled-view"));
    const CString path = name.isEmpty() ? CString() : parent->buildObjectName(name);
    if (path == listenedViewPath)
        return;
    if (!listenedViewPath.isEmpty())
        unlistenObject(listenedViewPath, CString("update-scroller"));
    listenedViewPath = path;
    if (!path.isEmpty())
        listenObject(path, CString("update-scroller"), CString("update-scroller"));
}

long CScrollerBar::setShown(bool shown)
{
    auto* parent = dynamic_cast<CView*>(getParent());
    if (parent == nullptr)
        return 0;
    const bool immediate = now() - initTime < ImmediateShownSeconds;
    const long error = shown ? parent->setState(CString("shown"), immediate)
                             : parent->unsetState(CString("shown"), immediate);
    return error != 0 ? LUMO_ERROR_PASS(error, getFullName()) : 0;
}

// ---- The window ----

void CScrollerBar::readViewWindow(CView* view, double& viewOffset, double& viewRatio) const
{
    viewOffset = 0.0;
    viewRatio = 1.0;
    const CViewArea* area = view != nullptr ? view->getViewArea() : nullptr;
    if (area == nullptr || !area->isScrollable())
        return;
    viewOffset = area->getValue(isVertical ? CViewArea::VirtualOffsetY : CViewArea::VirtualOffsetX);
    viewRatio = area->getValue(isVertical ? CViewArea::VirtualRatioY : CViewArea::VirtualRatioX);
}

long CScrollerBar::setViewAttribute(CView* view, const char* prefix, double value)
{
    CString name(prefix);
    name += isVertical ? "-y" : "-x";
    if (long error = view->setAttribute(name, value, true))
        return LUMO_ERROR_PASS(error, getFullName());
    return 0;
}

long CScrollerBar::writeParam(int slot, double value)
{
    CUIParam* param = getUIParam(slot);
    if (param == nullptr)
        return 0;
    if (long error = param->setAutomationValue(0, CSubDouble(value), -1))
        return LUMO_ERROR_PASS(error, getFullName());
    return 0;
}

long CScrollerBar::setScrollOffset(double v, bool apply, bool follow)
{
    CView* view = scrolledView.get();
    if (view == nullptr)
        return 0;
    v = v < 0.0 ? 0.0 : std::min(1.0 - ratio, v);
    if (std::fabs(v - offset) <= DoubleEpsilon)
        return 0;
    const double d = v - offset;
    offset = v;
    if (follow) {
        double h = shownOffset + d;
        if (shownLength > ratio) {
            // The enlarged thumb moves at half the speed, keeping the window inside it.
            h = shownOffset + d / 2.0;
            if (d < 0.0 && h > offset)
                h = offset;
            else if (d > 0.0 && offset + ratio > h + shownLength)
                h = offset + ratio - shownLength;
        }
        shownOffset = clampTo(h, 0.0, 1.0 - shownLength);
    }
    if (apply) {
        if (long error = setViewAttribute(view, "offset", offset))
            return LUMO_ERROR_PASS(error, getFullName());
        if (long error = writeParam(offsetSlot, offset))
            return LUMO_ERROR_PASS(error, getFullName());
    }
    updateAreas();
    redrawAll();
    view->redrawAll();
    return 0;
}

long CScrollerBar::setScrollRatio(double r, int anchor, bool apply)
{
    CView* view = scrolledView.get();
    if (view == nullptr || getLength() < MinLength)
        return 0;
    const CViewArea* viewArea = view->getViewArea();
    const double minRatio = viewArea == nullptr ? CViewArea::MinVirtualRatio
                            : isVertical       ? viewArea->getVirtualMinRatioY()
                                               : viewArea->getVirtualMinRatioX();
    r = minRatio > r ? minRatio : std::min(1.0, r);
    if (std::fabs(r - ratio) <= DoubleEpsilon)
        return 0;
    const double oldRatio = ratio;
    const double oldOffset = offset;
    const double d = r - oldRatio;
    const double m = getMinThumb();
    if (anchor < 0) {
        ratio = std::min(r, 1.0 - offset);
        if (ratio > m) {
            shownOffset = offset;
            shownLength = ratio;
        } else {
            shownLength = m;
            if (ratio > oldRatio && offset - m + ratio > shownOffset)
                shownOffset = offset - m + ratio;
        }
    } else if (anchor > 0) {
        const double d2 = oldOffset - d < 0.0 ? oldOffset : d;
        ratio = oldRatio + d2;
        if (ratio > m) {
            shownOffset = clampTo(offset - d2, 0.0, 1.0 - ratio);
            shownLength = ratio;
        } else {
            const double oldShownLength = shownLength;
            shownLength = m;
            if (ratio > oldRatio && shownOffset > oldOffset && shownOffset + shownLength > ratio + oldOffset)
                shownOffset = oldOffset;
            else
                shownOffset = shownOffset - m + oldShownLength;
        }
        if (long error = setScrollOffset(oldOffset - d2, apply, false))
            return LUMO_ERROR_PASS(error, getFullName());
    } else {
        ratio = r;
        const long error = offset > PushBackMargin - ratio ? setScrollOffset(1.0 - ratio, apply, false)
                                                           : setScrollOffset(offset - d * 0.5, apply, false);
        if (error != 0)
            return LUMO_ERROR_PASS(error, getFullName());
        if (m > ratio) {
            shownLength = m;
            shownOffset = clampTo((ratio - m) * 0.5 + offset, 0.0, 1.0 - m);
        } else {
            shownOffset = offset;
            shownLength = ratio;
        }
    }
    if (apply) {
        if (long error = setViewAttribute(view, "ratio", ratio))
            return LUMO_ERROR_PASS(error, getFullName());
        if (long error = writeParam(ratioSlot, ratio))
            return LUMO_ERROR_PASS(error, getFullName());
    }
    if (!isResizeable)
        if (long error = setShown(std::fabs(ratio - 1.0) > DoubleEpsilon))
            return LUMO_ERROR_PASS(error, getFullName());
    updateAreas();
    redrawAll();
    view->redrawAll();
    return 0;
}

long CScrollerBar::updateScroller()
{
    CView* view = scrolledView.get();
    if (view == nullptr)
        return 0;
    double viewOffset = 0.0, viewRatio = 1.0;
    readViewWindow(view, viewOffset, viewRatio);
    if (long error = setScrollOffset(viewOffset, false, true))
        return LUMO_ERROR_PASS(error, getFullName());
    if (long error = setScrollRatio(viewRatio, 0, false))
        return LUMO_ERROR_PASS(error, getFullName());
    if (long error = setScrollOffset(viewOffset, false, true))
        return LUMO_ERROR_PASS(error, getFullName());
    updateAreas();
    return 0;
}

void CScrollerBar::updateAreas()
{
    const double length = getLength();
    if (length < MinLength)
        return;
    const double across = isVertical ? totalArea.width : totalArea.height;
    const double p = shownOffset * length, s = shownLength * length, t = p + s;
    double extents[ImageCount] = {0, 0, 0, 0, 0};
    for (int i = ImageEndCap; i < ImageCount; ++i) {
        if (i >= ImageEndHandle && !isResizeable)
            continue;
        double w = 0.0, h = 0.0;
        getFirstLayerSize(i, true, w, h);
        extents[i] = isVertical ? h : w;
    }
    auto span = [&](double start, double extent) {
        return isVertical ? CRectangle(0.0, start, across, extent) : CRectangle(start, 0.0, extent, across);
    };
    const double startCap = snapped(p);
    const double endCap = snapped(t - extents[ImageEndCap]);
    const double middle = std::round((startCap + extents[ImageStartCap]) * 10.0) * 0.1;
    const double starts[ImageCount] = {middle, endCap, startCap, t - extents[ImageEndHandle], p};
    const double lengths[ImageCount] = {std::round(endCap - (startCap + extents[ImageStartCap])),
                                        extents[ImageEndCap], extents[ImageStartCap], extents[ImageEndHandle],
                                        extents[ImageStartHandle]};
    for (int i = 0; i < ImageCount; ++i) {
        changeClipRegion(imageRegions[i], span(starts[i], std::max(lengths[i], 0.0)));
        getAlignedImageCoords(i, true, isVertical ? 0 : -1, isVertical ? -1 : 0, imageRegions[i], imagePositions[i]);
    }
    hitAreas[AreaStartHandle] = span(p, extents[ImageStartHandle]);
    hitAreas[AreaBody] = span(p + extents[ImageStartHandle], s - extents[ImageStartHandle] - extents[ImageEndHandle]);
    hitAreas[AreaEndHandle] = span(t - extents[ImageEndHandle], extents[ImageEndHandle]);
    if (isShowRealRange) {
        const double thick = across;
        changeClipRegion(realRangeRegion, isVertical ? CRectangle(0.4 * thick, offset * length, 0.2 * thick, ratio * length)
                                                     : CRectangle(offset * length, 0.4 * thick, ratio * length, 0.2 * thick));
    }
}

long CScrollerBar::handleViewAreaUpdate(const CRectangle& total, const CRectangle& clip)
{
    if (long error = CView::handleViewAreaUpdate(total, clip))
        return LUMO_ERROR_PASS(error, getFullName());
    updateAreas();
    return 0;
}

// ---- Drags ----

bool CScrollerBar::isHit(int area, double x, double y) const
{
    const CRectangle& r = hitAreas[area];
    return x >= r.x && y >= r.y && x < r.x + r.width && y < r.y + r.height;
}

void CScrollerBar::setHovered(int area)
{
    if (area != hoveredArea) {
        hoveredArea = area;
        redrawAll();
    }
}

long CScrollerBar::startDrag(double x, double y, bool right, bool pan, bool allowAutoScroll)
{
    const double length = getLength();
    for (int i = AreaBody; i <= AreaStartHandle; ++i) {
        const bool hit = pan ? i == AreaBody : isHit(i, x, y);
        if (!hit || i == draggedArea)
            continue;
        draggedArea = i;
        isCursorHiddenDrag = !isDragBegunByMove &&
                             (right || pan || i != AreaBody || shownLength > ratio + DoubleEpsilon);
        panMoveCount = 0;
        if (long error = dragInfo.start(this, nullptr, isVertical, isCursorHiddenDrag, false))
            return LUMO_ERROR_PASS(error, getFullName());
        if (!isResizeable)
            dragInfo.setMinMax(-offset * length, (1.0 - ratio - offset) * length);
    }
    if (allowAutoScroll && draggedArea == AreaNone && !right) {
        const CRectangle& body = hitAreas[AreaBody];
        const double direction = (isVertical ? y < body.y : x < body.x) ? -1.0 : 1.0;
        const double target = isVertical ? y / totalArea.height : x / totalArea.width;
        if (long error = startAutoScroll(direction, true, target))
            return LUMO_ERROR_PASS(error, getFullName());
    }
    return 0;
}

long CScrollerBar::endMoveDrag()
{
    if (!isDragBegunByMove)
        return 0;
    dragInfo.stop();
    draggedArea = AreaNone;
    isDragBegunByMove = false;
    gestureButton = 0;
    if (CView* view = scrolledView.get())
        view->redrawAll();
    return 0;
}

// ---- Auto-scroll ----

long CScrollerBar::startAutoScroll(double direction, bool fromPress, double target)
{
    CUpdateTimer* timer = scrollTimer.get();
    if (timer == nullptr)
        return 0;
    const double first = fromPress ? scrollFrameSize : scrollStepSize;
    if (long error = setScrollOffset(offset + first * direction * ratio, true, true))
        return LUMO_ERROR_PASS(error, getFullName());
    autoScrollRate = fromPress ? scrollFastFps : EveryTickRate;
    const double step = fromPress ? scrollFrameSize : timer->getInterval() * 0.001 * scrollScreensPerSecond;
    autoScrollStep = direction * ratio * step;
    autoScrollTarget = target;
    isAutoScroll = true;
    nextStepTime = now() + scrollHoldTime;
    return 0;
}

long CScrollerBar::onScrollTimer()
{
    if (!isAutoScroll)
        return 0;
    const double t = now();
    const bool outside = autoScrollTarget < offset || autoScrollTarget > offset + ratio;
    if (t <= nextStepTime || !outside)
        return 0;
    if (long error = setScrollOffset(offset + autoScrollStep, true, true))
        return LUMO_ERROR_PASS(error, getFullName());
    nextStepTime = autoScrollRate > 0.0 ? t + 1.0 / autoScrollRate : t;
    return 0;
}

long CScrollerBar::onScrollStart(CAttributeMap& params)
{
    return startAutoScroll(paramDouble(params, "delta") > 0.0 ? 1.0 : -1.0, false, -1.0);
}

long CScrollerBar::onScrollStop()
{
    stopAutoScroll();
    return 0;
}

long CScrollerBar::onChangeRatioBy(CAttributeMap& params)
{
    if (!isResizeable)
        return 0;
    return setScrollRatio(ratio + paramDouble(params, "delta"), 0, true);
}

// ---- Snapshots and parameters ----

long CScrollerBar::switchSnapshot()
{
    if (!isSnapshotsEnabled)
        return 0;
    CView* view = scrolledView.get();
    if (view == nullptr)
        return 0;
    readViewWindow(view, snapshots[currentSnapshot].offset, snapshots[currentSnapshot].ratio);
    currentSnapshot = 1 - currentSnapshot;
    const CSnapshot& next = snapshots[currentSnapshot];
    if (long error = setViewAttribute(view, "offset", next.offset))
        return LUMO_ERROR_PASS(error, getFullName());
    if (long error = setViewAttribute(view, "ratio", next.ratio))
        return LUMO_ERROR_PASS(error, getFullName());
    if (long error = view->redrawScrollers())
        return LUMO_ERROR_PASS(error, getFullName());
    if (long error = writeParam(offsetSlot, next.offset))
        return LUMO_ERROR_PASS(error, getFullName());
    if (long error = writeParam(ratioSlot, next.ratio))
        return LUMO_ERROR_PASS(error, getFullName());
    setHovered(AreaNone);
    redrawAll();
    return 0;
}

long CScrollerBar::onSwitchSnapshot()
{
    return switchSnapshot();
}

long CScrollerBar::handleUIParam(const CUIParamChangeData& change)
{
    if (change.elementCount != 0)
        return 0;
    CView* view = scrolledView.get();
    CUIParam* offsetParam = getUIParam(offsetSlot);
    CUIParam* ratioParam = getUIParam(ratioSlot);
    if (view == nullptr || offsetParam == nullptr || ratioParam == nullptr)
        return 0;
    const double storedRatio = ratioParam->getAutomationValue(0, -1)[0];
    const double storedOffset = offsetParam->getAutomationValue(0, -1)[0];
    if (long error = setViewAttribute(view, "ratio", storedRatio))
        return LUMO_ERROR_PASS(error, getFullName());
    if (long error = setViewAttribute(view, "offset", storedOffset))
        return LUMO_ERROR_PASS(error, getFullName());
    if (long error = updateScroller())
        return LUMO_ERROR_PASS(error, getFullName());
    return 0;
}

long CScrollerBar::onScrolledViewChanged()
{
    listenToScrolledView();
    if (scrolledView.get() == nullptr)
        return 0;
    if (getUIParam(offsetSlot) != nullptr && getUIParam(ratioSlot) != nullptr) {
        CUIParamChangeData whole;
        if (long error = handleUIParam(whole))
            return LUMO_ERROR_PASS(error, getFullName());
    }
    if (CViewArea* area = getViewArea())
        area->flagForReport();
    return 0;
}

long CScrollerBar::onUpdateScroller()
{
    if (draggedArea != AreaNone)
        return 0;
    return updateScroller();
}

// ---- Mouse ----

long CScrollerBar::onMousePress(CAttributeMap& params)
{
    if (long error = runCommand(CString("mouse-press"), &params))
        return LUMO_ERROR_PASS(error, getFullName());
    if (long error = endMoveDrag())
        return LUMO_ERROR_PASS(error, getFullName());
    isButtonDown = true;
    gestureButton = ButtonLeft;
    if (scrolledView.get() == nullptr)
        return 0;
    const bool pan = paramBool(params, "is-pan");
    if (paramBool(params, "is-double-click") && !pan && isSnapshotsEnabled)
        return switchSnapshot();
    if (long error = startDrag(paramDouble(params, "x"), paramDouble(params, "y"), false, pan, true))
        return LUMO_ERROR_PASS(error, getFullName());
    if (pan && draggedArea == AreaBody)
        setHovered(AreaBody);
    return 0;
}

long CScrollerBar::onMousePressR(CAttributeMap& params)
{
    if (long error = runCommand(CString("mouse-press-r"), &params))
        return LUMO_ERROR_PASS(error, getFullName());
    const bool pan = paramBool(params, "is-pan");
    if (long error = startDrag(paramDouble(params, "x"), paramDouble(params, "y"), true, pan, true))
        return LUMO_ERROR_PASS(error, getFullName());
    if (draggedArea != AreaNone && gestureButton == 0)
        gestureButton = ButtonRight;
    if (pan && draggedArea == AreaBody)
        setHovered(AreaBody);
    return 0;
}

long CScrollerBar::onMouseMove(CAttributeMap& params)
{
    if (long error = runCommand(CString("mouse-move"), &params))
        return LUMO_ERROR_PASS(error, getFullName());
    endLostGesture(params);
    const double length = getLength();
    if (length < MinLength)
        return 0;
    const double x = paramDouble(params, "x"), y = paramDouble(params, "y");
    const bool pan = paramBool(params, "is-pan");
    const int button = paramInt(params, "button");
    const int hoveredBefore = hoveredArea;
    if (button == ButtonLeft && !isButtonDown && draggedArea == AreaNone) {
        CView* root = getRootView();
        if (root != nullptr && root->getBoolAttribute(CString("is-popup-window"))) {
            isDragBegunByMove = true;
            gestureButton = ButtonLeft;
            if (long error = startDrag(x, y, false, pan, false))
                return LUMO_ERROR_PASS(error, getFullName());
        }
    }
    bool overArea = false;
    for (int i = AreaBody; i <= AreaStartHandle; ++i) {
        if (draggedArea == AreaNone) {
            if (isHit(i, x, y) && !pan) {
                overArea = true;
                hoveredArea = i;
            }
            continue;
        }
        if (i != draggedArea)
            continue;
        dragInfo.update(paramBool(params, "is-shift"));
        if (isCursorHiddenDrag) {
            const double along = isVertical ? y : x;
            const bool warp = pan ? ++panMoveCount % PanWarpEvery == 0 : along < 0.0 || along > length;
            if (warp)
                dragInfo.moveCursorToOrigin();
        }
        const CPoint& delta = dragInfo.points[0].delta;
        const double e = (isVertical ? delta.y : delta.x) / length;
        long error = 0;
        if (i == AreaEndHandle)
            error = setScrollRatio(ratio + e, -1, true);
        else if (i == AreaStartHandle)
            error = setScrollRatio(ratio - e, 1, true);
        else if (isResizeable && button == ButtonRight)
            error = setScrollRatio(isVertical ? ratio - e : ratio + e, 0, true);
        else
            error = setScrollOffset(offset + e, true, true);
        if (error != 0)
            return LUMO_ERROR_PASS(error, getFullName());
    }
    if (!overArea && draggedArea == AreaNone)
        hoveredArea = AreaNone;
    if (isAutoScroll) {
        const CRectangle& body = hitAreas[AreaBody];
        const double direction = (isVertical ? y < body.y : x < body.x) ? -1.0 : 1.0;
        autoScrollStep = direction * std::fabs(autoScrollStep);
        autoScrollTarget = isVertical ? y / totalArea.height : x / totalArea.width;
    }
    if (hoveredArea != hoveredBefore)
        redrawAll();
    return 0;
}

long CScrollerBar::onMouseRelease(CAttributeMap& params)
{
    if (long error = runCommand(CString("mouse-release"), &params))
        return LUMO_ERROR_PASS(error, getFullName());
    if (paramBool(params, "is-pan"))
        setHovered(AreaNone);
    endLeftGesture();
    return 0;
}

long CScrollerBar::onMouseCancel()
{
    if (long error = CView::onMouseCancel())
        return LUMO_ERROR_PASS(error, getFullName());
    endLeftGesture();
    return 0;
}

void CScrollerBar::endLeftGesture()
{
    isButtonDown = false;
    draggedArea = AreaNone;
    if (dragInfo.getIsStarted())
        dragInfo.stop();
    isDragBegunByMove = false;
    stopAutoScroll();
    if (gestureButton == ButtonLeft)
        gestureButton = 0;
}

long CScrollerBar::onMouseReleaseR(CAttributeMap& params)
{
    if (long error = runCommand(CString("mouse-release-r"), &params))
        return LUMO_ERROR_PASS(error, getFullName());
    endRightDrag(paramBool(params, "is-pan"));
    return 0;
}

long CScrollerBar::onMouseCancelR()
{
    if (long error = CView::onMouseCancelR())
        return LUMO_ERROR_PASS(error, getFullName());
    endRightDrag(false);
    return 0;
}

void CScrollerBar::endRightDrag(bool pan)
{
    if (draggedArea != AreaNone) {
        if (pan)
            setHovered(AreaNone);
        else
            dragInfo.center(hitAreas[draggedArea]);
        draggedArea = AreaNone;
    }
    if (dragInfo.getIsStarted())
        dragInfo.stop();
    if (gestureButton == ButtonRight)
        gestureButton = 0;
}

void CScrollerBar::endLostGesture(CAttributeMap& params)
{
    // The renderer names the held button in every move and wheel step (none is 63).
    if (gestureButton == 0 || paramInt(params, "button", gestureButton) == gestureButton)
        return;
    if (gestureButton == ButtonLeft)
        endLeftGesture();
    else
        endRightDrag(false);
}

long CScrollerBar::onMouseWheel(CAttributeMap& params)
{
    endLostGesture(params);
    if (draggedArea != AreaNone)
        return 0;
    setHovered(AreaNone);
    const double delta = paramDouble(params, "delta");
    const long error = isResizeable ? setScrollRatio(ratio + 0.1 * delta, 0, true)
                                    : setScrollOffset(offset - 0.1 * delta, true, true);
    if (error != 0)
        return LUMO_ERROR_PASS(error, getFullName());
    return onMouseMove(params);
}

long CScrollerBar::onMouseExit()
{
    setHovered(AreaNone);
    return endMoveDrag();
}

// ---- Drawing ----

bool CScrollerBar::prepareDraw()
{
    drawData.colors.clear();
    if (colors == nullptr)
        return true;
    if (hoveredArea == AreaBody)
        colors->setColorState(CString("Hilite"));
    for (int i = ImageMiddle; i <= ImageStartCap; ++i)
        prepareDrawImage(i, true, drawData.colors[i]);
    if (isResizeable) {
        colors->setColorState(hoveredArea == AreaEndHandle ? CString("Hover") : CString());
        prepareDrawImage(ImageEndHandle, true, drawData.colors[ImageEndHandle]);
        colors->setColorState(hoveredArea == AreaStartHandle ? CString("Hover") : CString());
        prepareDrawImage(ImageStartHandle, true, drawData.colors[ImageStartHandle]);
    }
    return true;
}

void CScrollerBar::draw(const CSector& sector) const
{
    const int last = isResizeable ? ImageStartHandle : ImageStartCap;
    for (int i = ImageMiddle; i <= last; ++i) {
        const CPreparedColors* prepared = CObject::valueOf(drawData.colors, i);
        if (prepared == nullptr)
            continue;
        drawImage(sector, i, true, *prepared, imagePositions[i], imageRegions[i], 1.0,
                  i == ImageMiddle && !isVertical, i == ImageMiddle && isVertical, false);
    }
    if (isShowRealRange)
        drawInvertedRect(sector, realRangeRegion);
}

} // namespace lumo
