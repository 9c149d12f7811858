/*
 * Measures how far the event pointer moved and applies it to one or more points. start clears
 * limits, fixing and modifier, so callers set those after it; each update then takes the way from
 * lastPos, scales it per point and lets applyDeltaLimits settle delta, offsets and position. A
 * follower copies its leader's movement instead of reading the pointer, so the leader has to be
 * updated first. stop unregisters the handler and shows a hidden cursor again.
 */
#include "CDragInfo.h"

#include "CConsole.h"
#include "CDragModifier.h"
#include "CGlobalSettings.h"
#include "CHIDInfo.h"
#include "CView.h"
#include "CWindowSharedData.h"

#include <algorithm>
#include <cmath>

LUMO_SOURCE_FILE("Sources/UI/CDragInfo")

namespace lumo {

CDragInfo::CDragInfo()
{
    resetPoints();
}

CDragInfo::~CDragInfo()
{
    stop();
}

double CDragInfo::fineFactorOf(double shiftKeyPrecision)
{
    // Runs geometrically from 1 / 1.5 = 0.667 at 0 to 1 / 10 = 0.1 at 1, so equal steps of the
    // setting change the speed by equal ratios.
    return 1.0 / std::exp(std::log(1.5) + shiftKeyPrecision * std::log(10.0 / 1.5));
}

double CDragInfo::getFineFactor()
{
    const CGlobalSettings* found = view != nullptr ? settings.get() : nullptr;
    return found != nullptr ? found->shiftKeyPrecision : fineFactorOf(DefaultShiftKeyPrecision);
}

bool CDragInfo::getIsTabletMode()
{
    const CGlobalSettings* found = view != nullptr ? settings.get() : nullptr;
    return found != nullptr && found->isTabletMode;
}

void CDragInfo::resetPoints()
{
    // One point has to remain, since update and setMinMaxAuto read points[0] without a check.
    points.clear();
    points.add();
}

CPoint CDragInfo::eventPosition() const
{
    const CHIDInfo* hid = view != nullptr ? view->getHIDInfo() : nullptr;
    return hid != nullptr ? CPoint(hid->lastX, hid->lastY) : CPoint();
}

long CDragInfo::start(CView* dragged, CDragInfo* leaderInfo, bool vertical, bool hideCursor, bool returnToOrigin)
{
    hasMinX = hasMinY = hasMaxX = hasMaxY = false;
    isDeltaLimits = isFixedX = isFixedY = isCursorHidden = false;
    scale = 1.0;
    modifierValue = 0.0;
    modifier = nullptr;
    view = dragged;
    leader = leaderInfo;
    isVertical = vertical;
    isHideCursor = hideCursor;
    isReturnToOrigin = returnToOrigin;
    resetPoints();
    if (view != nullptr)
        settings.bindRequired(view, CString("ui.global-settings"), CString(), view, CString());
    // A follower shares its leader's origin, so the leader must be started before it.
    origin = leader != nullptr ? leader->origin : eventPosition();
    if (view != nullptr && view->getWindowManager() != nullptr)
        view->getWindowManager()->addHIDInfoUpdateHandler(this);
    lastPos = origin;
    isStarted = true;
    return 0;
}

void CDragInfo::update(bool fine)
{
    if (!isStarted)
        return;
    if (leader != nullptr) {
        // This is the delta the leader's own limits left, one update old if the leader was not
        // updated first; the follower's limits still apply below.
        points[0].delta = leader->points[0].delta;
        lastPos = leader->lastPos;
    } else {
        const double f = fine ? getFineFactor() : 1.0;
        const CPoint now = eventPosition();
        const CPoint d((now.x - lastPos.x) * f, (now.y - lastPos.y) * f);
        for (int i = 0; i < points.getCount(); ++i) {
            CDragPoint& p = points[i];
            p.delta = CPoint(p.factor.x * d.x, p.factor.y * d.y);
            if (modifier != nullptr) {
                double& component = isVertical ? p.delta.y : p.delta.x;
                // The curve works in its own units: with scale 0.01 a delta of 10 enters as 0.1,
                // and a result of 0.05 comes back as 5. scale must not be 0.
                component = modifier->modifyDelta(modifierValue, component * scale) / scale;
            }
        }
        lastPos = now;
    }
    for (int i = 0; i < points.getCount(); ++i)
        applyDeltaLimits(points[i]);
    if (isHideCursor && !isCursorHidden && !getIsTabletMode())
        hideOnce();
}

void CDragInfo::hideOnce()
{
    if (view != nullptr)
        view->showCursor(false);
    isCursorHidden = true;
}

void CDragInfo::applyDeltaLimits(CDragPoint& p)
{
    p.rawOffset.x += p.delta.x;
    p.rawOffset.y += p.delta.y;
    p.offset.x += p.delta.x;
    p.offset.y += p.delta.y;
    bool setX = false, setY = false;
    if (isDeltaLimits) {
        // Compares rawOffset, which counts the whole movement. With a maximum of 10 and both
        // position and rawOffset at 8, a delta of 5 makes rawOffset 13, is cut to 2 and leaves
        // position 10; a following -2 gives rawOffset 11, so delta is 0 and the position stays.
        if (hasMaxX && p.rawOffset.x > limitMax.x) {
            p.delta.x = std::max(0.0, limitMax.x - p.position.x);
            p.position.x = limitMax.x;
            setX = true;
        }
        if (hasMaxY && p.rawOffset.y > limitMax.y) {
            p.delta.y = std::max(0.0, limitMax.y - p.position.y);
            p.position.y = limitMax.y;
            setY = true;
        }
        if (hasMinX && p.rawOffset.x < limitMin.x) {
            p.delta.x = std::min(0.0, limitMin.x - p.position.x);
            p.position.x = limitMin.x;
            setX = true;
        }
        if (hasMinY && p.rawOffset.y < limitMin.y) {
            p.delta.y = std::min(0.0, limitMin.y - p.position.y);
            p.position.y = limitMin.y;
            setY = true;
        }
    }
    if (isFixedX) {
        p.delta.x = 0.0;
        p.position.x = p.fixedPosition.x;
        p.offset.x = p.fixedOffset.x;
        setX = true;
    }
    if (isFixedY) {
        p.delta.y = 0.0;
        p.position.y = p.fixedPosition.y;
        p.offset.y = p.fixedOffset.y;
        setY = true;
    }
    if (!setX)
        p.position.x += p.delta.x;
    if (!setY)
        p.position.y += p.delta.y;
    // Clamp mode corrects the position alone: with a maximum of 10, position 8 and delta 5 give 10
    // while delta still reads 5, and a following -2 moves straight back to 8.
    if (!isDeltaLimits) {
        if (hasMinX)
            p.position.x = std::max(p.position.x, limitMin.x);
        if (hasMaxX)
            p.position.x = std::min(p.position.x, limitMax.x);
        if (hasMinY)
            p.position.y = std::max(p.position.y, limitMin.y);
        if (hasMaxY)
            p.position.y = std::min(p.position.y, limitMax.y);
    }
}

void CDragInfo::stop()
{
    if (!isStarted)
        return;
    // Unregistered first, so the cursor move below no longer reaches handleMouseMove.
    if (view != nullptr && view->getWindowManager() != nullptr)
        view->getWindowManager()->removeHIDInfoUpdateHandler(this);
    leader = nullptr;
    // Clears every delta, offset and position, so final values have to be read before stop.
    resetPoints();
    if (isReturnToOrigin && !getIsTabletMode()) {
        // Hidden before the move, so the jump back to the origin is not seen.
        if (isHideCursor && !isCursorHidden)
            hideOnce();
        if (view != nullptr)
            view->moveCursor(origin);
    }
    if (isCursorHidden) {
        if (view != nullptr)
            view->showCursor(true);
        isCursorHidden = false;
    }
    isStarted = false;
}

void CDragInfo::wrapAroundCursor()
{
    if (!isStarted || view == nullptr || getIsTabletMode())
        return;
    CObject* renderer = view->getWindowObject();
    if (renderer == nullptr)
        return;
    // A failure is only logged and the drag goes on; lastPos is read again either way, so the jump
    // gives no delta.
    if (long error = renderer->runEvent(CString("wrap-around-mouse-cursor")))
        echoErrorChain(LUMO_ERROR_PASS(error, view->getFullName()));
    lastPos = eventPosition();
}

void CDragInfo::moveCursorToOrigin()
{
    if (!isStarted || getIsTabletMode())
        return;
    if (isHideCursor && !isCursorHidden)
        hideOnce();
    if (view != nullptr)
        view->moveCursor(origin);
}

void CDragInfo::center(const CRectangle& rect)
{
    if (view == nullptr || getIsTabletMode())
        return;
    view->moveCursorInView(CPoint(rect.x + rect.width * 0.5, rect.y + rect.height * 0.5));
    // Read back as an event position, the coordinates origin is kept in; stop and
    // getCursorDistance refer to this place from now on.
    origin = eventPosition();
}

double CDragInfo::getCursorDistance() const
{
    if (view == nullptr)
        return 0.0;
    const CPoint now = eventPosition();
    return std::sqrt((now.x - origin.x) * (now.x - origin.x) + (now.y - origin.y) * (now.y - origin.y));
}

void CDragInfo::limitAxis(double min, double max)
{
    hasMinX = hasMaxX = hasMinY = hasMaxY = false;
    if (isVertical) {
        hasMinY = hasMaxY = true;
        limitMin.y = min;
        limitMax.y = max;
    } else {
        hasMinX = hasMaxX = true;
        limitMin.x = min;
        limitMax.x = max;
    }
}

void CDragInfo::setMinMax(double min, double max)
{
    isDeltaLimits = true;
    limitAxis(min, max);
}

void CDragInfo::setMinMaxAuto()
{
    isDeltaLimits = false;
    // The first point decides, but the limit holds for all points: 30 becomes a maximum of 30, -12
    // a minimum of -12, and 0 counts as a minimum.
    const double v = isVertical ? points[0].position.y : points[0].position.x;
    hasMinX = hasMaxX = hasMinY = hasMaxY = false;
    if (v > 0.0) {
        (isVertical ? hasMaxY : hasMaxX) = true;
        (isVertical ? limitMax.y : limitMax.x) = v;
    } else {
        (isVertical ? hasMinY : hasMinX) = true;
        (isVertical ? limitMin.y : limitMin.x) = v;
    }
}

void CDragInfo::setMinMaxOnAxis(double min, double max)
{
    isDeltaLimits = false;
    limitAxis(min, max);
    // At once, so that the next movement counts from inside the range.
    for (int i = 0; i < points.getCount(); ++i) {
        double& at = isVertical ? points[i].position.y : points[i].position.x;
        at = std::min(max, std::max(min, at));
    }
}

void CDragInfo::setMinMaxFromRect(const CRectangle& bounds, const CRectangle& rect)
{
    isDeltaLimits = false;
    hasMinX = hasMaxX = hasMinY = hasMaxY = true;
    // Along x, bounds from 0 to 100 and a rect at 20, 30 wide, allow -50 to 80: there its right
    // edge lies on 0 or its left edge on 100.
    limitMin = CPoint(bounds.x - rect.x - rect.width, bounds.y - rect.y - rect.height);
    limitMax = CPoint(bounds.x + bounds.width - rect.x, bounds.y + bounds.height - rect.y);
}

void CDragInfo::fixAxis(bool fix, bool reset, bool& flag, bool isX)
{
    // A repeated call must not replace the held place with the current one. applyDeltaLimits puts
    // the values stored below back on every update while the flag is set; reset holds the points
    // at 0.
    if (fix == flag)
        return;
    flag = fix;
    for (int i = 0; i < points.getCount(); ++i) {
        CDragPoint& p = points[i];
        (isX ? p.fixedPosition.x : p.fixedPosition.y) = reset ? 0.0 : (isX ? p.position.x : p.position.y);
        (isX ? p.fixedOffset.x : p.fixedOffset.y) = reset ? 0.0 : (isX ? p.offset.x : p.offset.y);
    }
}

void CDragInfo::fixDeltaX(bool fix, bool reset)
{
    fixAxis(fix, reset, isFixedX, true);
}

void CDragInfo::fixDeltaY(bool fix, bool reset)
{
    fixAxis(fix, reset, isFixedY, false);
}

void CDragInfo::handleMouseMove()
{
    lastPos = eventPosition();
}

} // namespace lumo
