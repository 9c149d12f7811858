/*
 * Turns drag, wheel, scale and reset requests for a range of elements into writes of the bound
 * parameter's automation values. A drag runs through startDrag, then move or setValueManually,
 * then finish; move works from the captured start values and the tracker's distance, so rounding
 * does not add up. With an update timer the drag's values wait in pendingValues until a tick or
 * finish writes them, otherwise they go out at once. The drag's change step opens with its first
 * write and closes in finish, while shift and scale open and close their own. The parameter and
 * its helpers are looked up on first use and kept.
 */
#include "CUIParamController.h"

#include "ActiveGroupEntry.h"
#include "CControlSurfaceExtern.h"
#include "CDragModifier.h"
#include "CGlobalSettings.h"
#include "CParamBridge.h"
#include "CUIParam.h"
#include "CValueList.h"
#include "EventParams.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

LUMO_SOURCE_FILE("Sources/UI/Controls/CUIParamController")

namespace lumo {

namespace {

// A value held to the automation range; NaN passes, for the write to refuse it.
double withinValueEnds(double v)
{
    // Both comparisons are false for NaN, which is how it gets through unchanged.
    return v < 0.0 ? 0.0 : (v > 1.0 ? 1.0 : v);
}

// The shift distances d that keep every start value minus d within 0..1: false when none does
// (starts further apart than the whole range).
bool distanceWithinValueEnds(const CArray<double>& starts, double& low, double& high)
{
    // A start s allows d from s − 1 to s, and the running max and min intersect these intervals.
    // Starts 0.2 and 0.7 allow −0.8..0.2 and −0.3..0.7, so d may lie in −0.3..0.2.
    low = -std::numeric_limits<double>::infinity();
    high = std::numeric_limits<double>::infinity();
    for (int i = 0; i < starts.getCount(); ++i) {
        low = std::max(low, starts[i] - 1.0);
        high = std::min(high, starts[i]);
    }
    // Without starts the limits stay infinite and would pass the comparison, hence the count test.
    return starts.getCount() > 0 && low <= high;
}

} // namespace

CObject* CUIParamController::create()
{
    return new CUIParamController;
}

// The registered functions are static and cast the plain object back to this class, so they may be
// registered for this class and its descendants only. "scale" acts at once, while the start,
// advance and finish events form a gesture.
void CUIParamController::registerHandlers(CObjectHandlers& handlers)
{
    CView::registerHandlers(handlers);
    handlers.regAttribute(CString("update-fps"), &_attrUpdateFPS);
    handlers.regEvent(CString("advance-scale"), &_onAdvanceScale);
    handlers.regEvent(CString("advance-shift"), &_onAdvanceShift);
    handlers.regEvent(CString("finish-scale"), &_onFinishScale);
    handlers.regEvent(CString("finish-shift"), &_onFinishShift);
    handlers.regEvent(CString("scale"), &_onScale);
    handlers.regEvent(CString("start-scale"), &_onStartScale);
    handlers.regEvent(CString("start-shift"), &_onStartShift);
    handlers.regEvent(CString("update-timer"), &_onUpdateTimer);
}

long CUIParamController::_attrUpdateFPS(CObject* object, CAttribute& attr)
{
    if (const long error = static_cast<CUIParamController*>(object)->attrUpdateFPS(attr))
        return LUMO_ERROR_PASS(error, CString());
    return 0;
}

long CUIParamController::_onAdvanceScale(CObject* object, CAttributeMap& params)
{
    if (const long error = static_cast<CUIParamController*>(object)->onAdvanceScale(params))
        return LUMO_ERROR_PASS(error, CString());
    return 0;
}

long CUIParamController::_onAdvanceShift(CObject* object, CAttributeMap& params)
{
    if (const long error = static_cast<CUIParamController*>(object)->onAdvanceShift(params))
        return LUMO_ERROR_PASS(error, CString());
    return 0;
}

long CUIParamController::_onFinishScale(CObject* object)
{
    if (const long error = static_cast<CUIParamController*>(object)->onFinishScale())
        return LUMO_ERROR_PASS(error, CString());
    return 0;
}

long CUIParamController::_onFinishShift(CObject* object)
{
    if (const long error = static_cast<CUIParamController*>(object)->onFinishShift())
        return LUMO_ERROR_PASS(error, CString());
    return 0;
}

long CUIParamController::_onScale(CObject* object, CAttributeMap& params)
{
    if (const long error = static_cast<CUIParamController*>(object)->onScale(params))
        return LUMO_ERROR_PASS(error, CString());
    return 0;
}

long CUIParamController::_onStartScale(CObject* object, CAttributeMap& params)
{
    if (const long error = static_cast<CUIParamController*>(object)->onStartScale(params))
        return LUMO_ERROR_PASS(error, CString());
    return 0;
}

long CUIParamController::_onStartShift(CObject* object, CAttributeMap& params)
{
    if (const long error = static_cast<CUIParamController*>(object)->onStartShift(params))
        return LUMO_ERROR_PASS(error, CString());
    return 0;
}

long CUIParamController::_onUpdateTimer(CObject* object)
{
    if (const long error = static_cast<CUIParamController*>(object)->onUpdateTimer())
        return LUMO_ERROR_PASS(error, CString());
    return 0;
}

CUIParamController::~CUIParamController()
{
    // The tracker leaves the window manager's handlers before the view goes.
    dragInfo.stop();
    forcedMaster.reset();
    settings.reset();
}

long CUIParamController::init()
{
    if (const long error = CView::init())
        return LUMO_ERROR_PASS(error, getFullName());
    isAxisZero = getBoolAttribute(CString("is-axis-zero"));
    isParamMinMaxEnabled = getBoolAttribute(CString("is-param-min-max-enabled"));
    isUseFirstElementReset = getBoolAttribute(CString("use-first-element-reset"));
    isVertical = getBoolAttribute(CString("is-vertical"));
    // Absent, the sensitivity is 0 and a drag moves nothing; the template gives 1.0.
    sensitivity = getDoubleAttribute(CString("sensitivity"));
    forcedMaster.bindByAttr(this, CString("forced-master-controller"), CString(), this);
    // The factor functions below fall back to the default precisions while no settings object is
    // bound, so gestures do not depend on it.
    settings.bindRequired(this, CString("ui.global-settings"), CString(), this, CString());
    return 0;
}

void CUIParamController::removeChild(CObject* child)
{
    // Drag code takes a non-null updateTimer as the sign to queue values, so the pointer must not
    // outlive the child. Once it is cleared, values are written immediately.
    if (child == updateTimer)
        updateTimer = nullptr;
    CView::removeChild(child);
}

// ---- Lazy binding ----

template <class T>
void CUIParamController::bindLazily(T*& field, const char* attrName)
{
    // A binding that was found is kept and not looked up again. A failed lookup is echoed and
    // leaves the field null, so the next call tries again.
    if (field != nullptr)
        return;
    cptr<T*> found;
    if (const long error = findObjectByAttr(found, CString(attrName), false)) {
        echoErrorChain(error);
        return;
    }
    field = found;
}

void CUIParamController::updateUIParams()
{
    // The surface's rate is applied once, at the moment the surface is bound. From then on
    // attrUpdateFPS ignores this controller's own attribute, so the two cannot compete for the
    // timer.
    if (controlSurface == nullptr) {
        bindLazily(controlSurface, "control-surface");
        if (controlSurface != nullptr)
            if (const long error = setFPS(controlSurface->getIntAttribute(CString("update-fps"))))
                echoErrorChain(LUMO_ERROR_PASS(error, getFullName()));
    }
    bindLazily(dragModifier, "drag-modifier");
    // Whether elements have exactly two sub-values is decided once, when the parameter is bound.
    if (uiParam == nullptr) {
        bindLazily(uiParam, "ui-param");
        if (uiParam != nullptr)
            isSecondSubValue = uiParam->getElementSize() == 2;
    }
    bindLazily(countParam, "ui-param-count");
}

// ---- Settings ----

double CUIParamController::dragFactor()
{
    // The bound settings hold a ready factor; without them it is worked out from the default
    // precision.
    if (const CGlobalSettings* found = settings.get())
        return found->dragPrecision;
    return CGlobalSettings::interpolate(CGlobalSettings::DragPrecisionA, CGlobalSettings::DragPrecisionR,
                                        CGlobalSettings::DefaultDragPrecision, CGlobalSettings::DefaultDragPrecision);
}

double CUIParamController::wheelFactor()
{
    if (const CGlobalSettings* found = settings.get())
        return found->mouseWheelPrecision;
    return CGlobalSettings::interpolate(CGlobalSettings::MouseWheelPrecisionA, CGlobalSettings::MouseWheelPrecisionR,
                                        CGlobalSettings::DefaultMouseWheelPrecision,
                                        CGlobalSettings::DefaultMouseWheelPrecision);
}

double CUIParamController::shiftFactor()
{
    // The fallback is a reciprocal because callers multiply by this factor: an interpolated
    // precision of 4 gives 0.25, a quarter of the normal step.
    if (const CGlobalSettings* found = settings.get())
        return found->shiftKeyPrecision;
    return 1.0 / CGlobalSettings::interpolate(CGlobalSettings::ShiftKeyPrecisionA, CGlobalSettings::ShiftKeyPrecisionR,
                                              CGlobalSettings::DefaultShiftKeyPrecision,
                                              CGlobalSettings::DefaultShiftKeyPrecision);
}

// ---- Elements ----

int CUIParamController::getUIElementCount()
{
    // A bound count parameter wins over the element count of uiParam. With neither, the count is
    // 0.
    int count = 0;
    if (countParam != nullptr) {
        // Saturating would turn an infinite count into the cap: no number, no elements.
        const double real = countParam->getRealValue(0, -1)[0];
        if (!std::isfinite(real) || !CAttribute::roundToInt(real, count))
            count = 0;
    } else if (uiParam != nullptr) {
        count = uiParam->getElementCount(-1);
    }
    // The clamp also turns a negative count into 0, so callers can size arrays and run loops with
    // the result.
    return std::clamp(count, 0, MaxElementCount);
}

// A negative first or count selects the whole parameter, even when the other one is given. The
// event handlers read a missing "element" or "element-count" as −1 and so get everything. An
// explicit range is kept apart from the two caps below.
void CUIParamController::resolveRange(int& first, int& count)
{
    if (first < 0 || count < 0) {
        first = 0;
        count = getUIElementCount();
    }
    count = std::min(count, MaxElementCount);
    // Keeps first + count within int, so that first + i cannot overflow in the callers' loops:
    // with first two below the largest int, at most 2 elements remain. It relies on first not
    // being negative here.
    count = std::min(count, std::numeric_limits<int>::max() - first);
}

double CUIParamController::getParamAutomation(int element)
{
    // Group −1 is the parameter's own group. Without a parameter the value reads as 0, so calcAxis
    // and the others need no test.
    return uiParam != nullptr ? uiParam->getAutomationValue(element, -1)[workingSubValue()] : 0.0;
}

double CUIParamController::getParamReal(int element)
{
    return uiParam != nullptr ? uiParam->getRealValue(element, -1)[workingSubValue()] : 0.0;
}

// Writes one element in the own group and moves the other chosen groups by the same difference,
// not to the same value, so their offsets survive: 0.5 to 0.6 here takes a group at 0.2 to 0.3.
// The groups come from the last prepareMultiChange.
void CUIParamController::setParamAutomation(int element, double value)
{
    if (uiParam == nullptr)
        return;
    const int s = workingSubValue();
    // The whole element is read and only the working sub-value replaced, so the remaining
    // sub-values are written back as they were. The old value has to be saved before that, as the
    // difference for the other groups is taken from it.
    CSubDouble own = uiParam->getAutomationValue(element, -1);
    const double old = own[s];
    // Held here whatever the target: a handle bound to an attribute has no bridge to clamp it.
    // The other groups still get the whole difference, each clamped by the bridge.
    own[s] = withinValueEnds(value);
    if (const long error = uiParam->setAutomationValue(element, own, -1))
        echoErrorChain(LUMO_ERROR_PASS(error, getFullName()));
    const int ownGroup = uiParam->getGroup();
    for (int i = 0; i < multiGroupIndexes.getCount(); ++i) {
        const int g = multiGroupIndexes[i];
        // A negative entry stands for the own group, which has its value already.
        if (g < 0 || g == ownGroup)
            continue;
        CSubDouble other = uiParam->getAutomationValue(element, g);
        // The difference comes from the requested value, not the held one: a request of 1.2 at 0.9
        // writes 1.0 here, while a group at 0.4 is still sent 0.7.
        other[s] += value - old;
        if (const long error = uiParam->setAutomationValue(element, other, g))
            echoErrorChain(LUMO_ERROR_PASS(error, getFullName()));
    }
}

// Finds the value that scaling leaves in place: the automation value of a real zero if isAxisZero
// is set, otherwise, or when forced, the middle between the lowest and highest element. The middle
// covers the whole parameter, also when only some elements are scaled.
double CUIParamController::calcAxis(bool forceMiddle)
{
    if (!isAxisZero || forceMiddle) {
        // The extremes start crossed over so that any value within 0..1 replaces them: 0.2 and 0.6
        // give 0.4. With no elements they stay at 1 and 0 and give 0.5.
        double lowest = 1.0, highest = 0.0;
        const int count = getUIElementCount();
        for (int e = 0; e < count; ++e) {
            const double v = getParamAutomation(e);
            lowest = std::min(lowest, v);
            highest = std::max(highest, v);
        }
        return (lowest + highest) * 0.5;
    }
    CParamBridge* bridge = uiParam != nullptr ? uiParam->getBridge() : nullptr;
    if (bridge == nullptr)
        return 0.5;
    // Zero is not simply automation 0: the bridge parses the text "0" to a real value and then
    // maps that into the automation range, so a parameter running from negative to positive can
    // have its axis inside the range.
    return bridge->convertRealToAutomationValue(bridge->convertStringToRealValue(CString("0"), 0), 0);
}

void CUIParamController::prepareMultiChange()
{
    // The list is rebuilt from nothing each time, and every early return leaves it empty, which
    // the writing code takes as the own group alone.
    multiGroupIndexes.clear();
    if (!isMultiGroupArmed)
        return;
    cptr<CValueList*> list;
    if (const long error = findObjectByAttr(list, CString("active-audio-groups"), false)) {
        echoErrorChain(error);
        return;
    }
    if (list == nullptr)
        return;
    const CValueList::Strings& values = list->getValues(true);
    for (int i = 0; i < values.getCount(); ++i) {
        // Entries that cannot be split into name and number are skipped.
        CString name, number;
        if (splitActiveGroupEntry(values[i], name, number))
            multiGroupIndexes.add(groupFromPiece(number));
    }
}

void CUIParamController::startUIParamChange()
{
    // Called before each write, but only the first one opens the step; the later ones return here.
    // As startDrag opens none, a gesture that writes nothing leaves no step behind.
    if (isChangeOpen || uiParam == nullptr)
        return;
    prepareMultiChange();
    // With several groups the step is opened before the master is looked at, since it has to carry
    // this controller's own list of groups.
    if (!multiGroupIndexes.isEmpty()) {
        if (const long error = uiParam->startChange(false, -1, &multiGroupIndexes))
            echoErrorChain(LUMO_ERROR_PASS(error, getFullName()));
        isChangeOpen = true;
        return;
    }
    // The master's open step covers the writes of a follower on the same bridge.
    if (masterController != nullptr && masterController->uiParam != nullptr &&
        masterController->uiParam->getBridge() == uiParam->getBridge())
        return;
    // Only here and in the branch above is isChangeOpen set. A follower covered by its master
    // leaves it false, so its finish does not close a step that belongs to the master.
    if (const long error = uiParam->startChange(false, -1, &multiGroupIndexes))
        echoErrorChain(LUMO_ERROR_PASS(error, getFullName()));
    isChangeOpen = true;
}

// ---- Gestures ----

void CUIParamController::startDrag(EChangeMode mode, int first, int count, CUIParamController* master)
{
    updateUIParams();
    if (uiParam == nullptr)
        return;
    // A gesture that was never finished would keep its bracket open for good.
    if (isDragging || isChangeOpen)
        finish();
    // Mode, range and start values are fixed here for the whole gesture; move and setValueManually
    // take them from these fields and not from their arguments.
    changeMode = mode;
    resolveRange(first, count);
    firstElement = first;
    startValues.setItemCount(count);
    for (int i = 0; i < count; ++i)
        startValues[i] = getParamAutomation(first + i);
    // Kept for the whole gesture. The middle of the values would wander if it were taken anew
    // after writes that were rounded or held at the ends.
    axis = calcAxis(false);
    // A master passed in wins over the forced one. A controller that turns out to be its own
    // master is treated as having none, or its tracker would be linked to itself.
    masterController = master != nullptr ? master : forcedMaster.get();
    if (masterController == this)
        masterController = nullptr;
    // In manual mode the values arrive through setValueManually, so the tracker is started without
    // pointer handling.
    isPointerHandling = mode != ChangeModeManual;
    if (const long error = dragInfo.start(dynamic_cast<CView*>(getParent()),
                                          masterController != nullptr ? &masterController->dragInfo : nullptr,
                                          isVertical, isPointerHandling, isPointerHandling))
        echoErrorChain(LUMO_ERROR_PASS(error, getFullName()));
    isChangeOpen = false;
    isDragging = true;
    // The sensitivity of a master passed in leads; a forced master does not.
    dragInfo.scale = dragFactor() * (master != nullptr ? master->sensitivity : sensitivity);
}

void CUIParamController::showScale(double d)
{
    // d is the share taken away: 0.25 shows 75%, −0.5 shows 150%, and 1.5 shows −50%, a mirrored
    // scaling. If the conversion fails, 0% is shown.
    int percent = 0;
    if (!CAttribute::roundToInt(100.0 * (1.0 - d), percent))
        percent = 0;
    CString title = CString::itos(percent);
    title += CString("%");
    if (const long error = scaleReadout->setAttribute(CString("title"), title, true))
        echoErrorChain(LUMO_ERROR_PASS(error, getFullName()));
}

// Recomputes every element of the gesture from its start value and the total distance so far, so
// calling it again with an unmoved pointer gives the same values. It does nothing outside a
// gesture or in manual mode.
void CUIParamController::move(bool fine, bool invert, bool holdAtEnds)
{
    if (!isDragging || changeMode == ChangeModeManual)
        return;
    updateUIParams();
    if (uiParam == nullptr)
        return;
    // The modifier is handed over before dragInfo.update and gets the first element's present
    // value, not its start value.
    if (dragModifier != nullptr) {
        dragInfo.modifier = dragModifier;
        dragInfo.modifierValue = getParamAutomation(firstElement);
    }
    // Distance along the drag axis times this gives d.
    const double perUnit = dragInfo.scale * (isVertical ? 1.0 : -1.0) * (invert ? -1.0 : 1.0);
    // For a shift the limits follow from the start values, so they can be set before the tracker
    // is updated. For scaling the loop below watches the results instead.
    if (holdAtEnds && changeMode == ChangeModeShift)
        holdAtValueEnds(perUnit);
    dragInfo.update(fine);
    // Only a controller without a master wraps the cursor, so a master and its follower do not
    // both move it.
    if (isPointerHandling && masterController == nullptr)
        dragInfo.wrapAroundCursor();
    const CDragInfo::CDragPoint& point = dragInfo.points[0];
    // With a scale of 0.01 and a distance of 20, d is 0.2 on the vertical axis and a shift takes
    // 0.7 to 0.5. On the horizontal axis the sign turns, d is −0.2 and 0.7 becomes 0.9.
    const double d = (isVertical ? point.position.y : point.position.x) * perUnit;
    const int s = workingSubValue();
    for (int i = 0; i < startValues.getCount(); ++i) {
        const int e = firstElement + i;
        double v;
        if (changeMode == ChangeModeShift) {
            v = startValues[i] - d;
        } else {
            // The surface can exclude single points from scaling; such a point gets no write from
            // this move.
            if (controlSurface != nullptr && !controlSurface->canScalePoint(uiParam, e))
                continue;
            // With the axis at 0.5 and d at 0.25, a start of 0.9 goes to 0.5 + 0.4 · 0.75 = 0.8.
            // At d = 1 all values meet on the axis, and beyond that they come out mirrored.
            v = axis + (startValues[i] - axis) * (1.0 - d);
            if (scaleReadout != nullptr)
                showScale(d);
        }
        if (holdAtEnds && changeMode != ChangeModeShift && (v < HoldLow || v > HoldHigh))
            dragInfo.setMinMaxAuto();
        // Keyed by element, a later move replaces the waiting value, so a tick writes the newest
        // one only.
        if (updateTimer != nullptr) {
            pendingValues[e] = v;
            continue;
        }
        startUIParamChange();
        CParamBridge* bridge = uiParam->getBridge();
        // Discrete parameters are rounded in real units and converted back. On a linear range of
        // 0..10, 0.33 becomes 3.3, then 3, then 0.3.
        if (bridge != nullptr && uiParam->isDiscrete(0)) {
            int whole = 0;
            if (!CAttribute::roundToInt(bridge->convertAutomationToRealValue(v, s), whole))
                whole = 0;
            v = bridge->convertRealToAutomationValue(whole, s);
        }
        if (isParamMinMaxEnabled) {
            const int limitSub = uiParam->getElementSize() >= 2 && isVertical ? 1 : 0;
            // With a bridge the limits are real values and must be converted before they can be
            // compared with v; without one they are used as they are.
            double low = uiParam->getMinValue(limitSub);
            double high = uiParam->getMaxValue(limitSub);
            if (bridge != nullptr) {
                low = bridge->convertRealToAutomationValue(low, limitSub);
                high = bridge->convertRealToAutomationValue(high, limitSub);
            }
            // The upper limit is applied last, so it wins should low lie above high.
            v = std::min(high, std::max(low, v));
        }
        setParamAutomation(e, v);
    }
}

// Turns the allowed shift distances into limits on the pointer's distance. A factor of zero or a
// non-finite one has no such distance, and starts spread wider than the range have no common
// shift; in these cases no limits are set.
void CUIParamController::holdAtValueEnds(double perUnit)
{
    double low = 0.0, high = 0.0;
    if (!std::isfinite(perUnit) || perUnit == 0.0 || !distanceWithinValueEnds(startValues, low, high))
        return;
    // A negative factor reverses the ends: −0.3..0.2 at −0.01 gives 30 and −20, so they are sorted
    // into −20..30.
    const double a = low / perUnit, b = high / perUnit;
    dragInfo.setMinMaxOnAxis(std::min(a, b), std::max(a, b));
}

// Gives every element of the gesture the same automation value. It takes effect only between a
// startDrag in manual mode and finish.
void CUIParamController::setValueManually(double value)
{
    updateUIParams();
    if (uiParam == nullptr || !isDragging || changeMode != ChangeModeManual)
        return;
    for (int i = 0; i < startValues.getCount(); ++i) {
        const int e = firstElement + i;
        if (updateTimer != nullptr) {
            pendingValues[e] = value;
            continue;
        }
        startUIParamChange();
        setParamAutomation(e, value);
    }
}

void CUIParamController::finish()
{
    // Waiting values go first, while their step can still be closed below. Written after
    // finishChange, they would open a new step that this call no longer ends.
    if (updateTimer != nullptr)
        if (const long error = onUpdateTimer())
            echoErrorChain(LUMO_ERROR_PASS(error, getFullName()));
    if (isChangeOpen) {
        // Cleared before the call, so that a finish re-entered from finishChange does not close
        // the step twice.
        isChangeOpen = false;
        if (uiParam != nullptr)
            if (const long error = uiParam->finishChange())
                echoErrorChain(LUMO_ERROR_PASS(error, getFullName()));
    }
    if (isDragging)
        dragInfo.stop();
    startValues.clear();
    isDragging = false;
    // Dropped last, because the flush above still asks startUIParamChange whether the master's
    // step covers its writes.
    masterController = nullptr;
}

void CUIParamController::shift(double steps, int first, int count, bool fine)
{
    // This method opens and closes a step of its own, so a request is dropped while a gesture's
    // step is open.
    if (isChangeOpen)
        return;
    updateUIParams();
    if (uiParam == nullptr)
        return;
    const int s = workingSubValue();
    double step;
    CParamBridge* bridge = uiParam->getBridge();
    // For a discrete parameter the size of steps only picks the direction: above
    // DiscreteStepThreshold it is one real unit up, anything else one down. Otherwise the step
    // grows with steps and is reduced by the shift factor if fine is set.
    if (bridge != nullptr && uiParam->isDiscrete(0))
        step = bridge->convertRealToAutomationValue(steps > DiscreteStepThreshold ? 1.0 : -1.0, s);
    else
        step = steps * wheelFactor() * (fine ? shiftFactor() : 1.0);
    // Unlike in resolveRange, a negative bound selects no elements here instead of all of them.
    if (first < 0 || count < 0)
        count = 0;
    count = std::min(std::min(count, MaxElementCount), std::numeric_limits<int>::max() - std::max(first, 0));
    prepareMultiChange();
    if (const long error = uiParam->startChange(true, count == 1 ? first : -1, &multiGroupIndexes))
        echoErrorChain(LUMO_ERROR_PASS(error, getFullName()));
    for (int i = 0; i < count; ++i) {
        const int e = first + i;
        // The target is held to 0..1 before the write, so other groups move by the held
        // difference, unlike in a drag: 0.95 + 0.1 is cut to 1.0 and they move by 0.05.
        setParamAutomation(e, std::min(1.0, std::max(0.0, getParamAutomation(e) + step)));
    }
    if (const long error = uiParam->finishChange())
        echoErrorChain(LUMO_ERROR_PASS(error, getFullName()));
    if (!isDragging)
        return;
    // A drag that has not opened its step yet still computes from its start values. Those inside
    // the shifted range take the step along, or the next move would undo it.
    for (int i = 0; i < startValues.getCount(); ++i) {
        const long long e = static_cast<long long>(firstElement) + i;
        if (e >= first && e < static_cast<long long>(first) + count)
            startValues[i] += step;
    }
}

void CUIParamController::reset(int first, int count)
{
    updateUIParams();
    if (uiParam == nullptr)
        return;
    resolveRange(first, count);
    prepareMultiChange();
    for (int i = 0; i < count; ++i) {
        const int e = first + i;
        // An empty list means the own group, addressed as −1; otherwise each listed group is
        // reset.
        if (multiGroupIndexes.isEmpty()) {
            if (const long error = uiParam->reset(e, true, isUseFirstElementReset, -1, -1))
                echoErrorChain(LUMO_ERROR_PASS(error, getFullName()));
            continue;
        }
        for (int k = 0; k < multiGroupIndexes.getCount(); ++k)
            if (const long error = uiParam->reset(e, true, isUseFirstElementReset, multiGroupIndexes[k], -1))
                echoErrorChain(LUMO_ERROR_PASS(error, getFullName()));
    }
}

void CUIParamController::scale(double factor, int first, int count)
{
    updateUIParams();
    if (uiParam == nullptr)
        return;
    // A factor of about −1 is a mirroring and turns around the middle even if isAxisZero is set,
    // so 0.2 and 0.6 swap places. The axis is taken before the first write, as writes change the
    // values it depends on.
    const double around = calcAxis(std::fabs(factor + 1.0) <= MirrorEpsilon);
    resolveRange(first, count);
    prepareMultiChange();
    if (const long error = uiParam->startChange(false, -1, &multiGroupIndexes))
        echoErrorChain(LUMO_ERROR_PASS(error, getFullName()));
    for (int i = 0; i < count; ++i) {
        const int e = first + i;
        // Around 0.5 with factor 1.5, 0.9 gives 1.1, which setParamAutomation holds at 1 for the
        // own group.
        setParamAutomation(e, (getParamAutomation(e) - around) * factor + around);
    }
    if (const long error = uiParam->finishChange())
        echoErrorChain(LUMO_ERROR_PASS(error, getFullName()));
}

// ---- The update rate ----

long CUIParamController::setFPS(int fps)
{
    const CString fpsName("fps");
    // A positive rate creates the timer or retunes the existing one; zero or less removes it and
    // makes writes immediate again.
    if (fps > 0) {
        if (updateTimer != nullptr) {
            if (const long error = updateTimer->setAttribute(fpsName, fps, true))
                return LUMO_ERROR_PASS(error, getFullName());
            return 0;
        }
        CAttributeMap createAttrs;
        createAttrs[fpsName] = fps;
        CObject* child = nullptr;
        const long error = createChild(child, getStringAttribute(CString("timer-tag")), CString("update-timer"), true,
                                       &createAttrs, nullptr);
        if (error != 0) {
            // A timer that could not start would never tick: writes stay immediate.
            if (child != nullptr)
                child->release();
            return LUMO_ERROR_PASS(error, getFullName());
        }
        // Set only after the creation has succeeded, since from here on drag values wait for the
        // tick, which arrives as this controller's "update-timer" event.
        updateTimer = child;
        listenObject(updateTimer->getFullName(), CString("tick"), CString("update-timer"));
        return 0;
    }
    if (updateTimer == nullptr)
        return 0;
    // What waits belongs to the running gesture: written now, into its step, instead of into
    // whichever step a later timer finds open.
    if (!pendingValues.isEmpty())
        if (const long error = onUpdateTimer())
            echoErrorChain(LUMO_ERROR_PASS(error, getFullName()));
    // The listener is removed while the timer still exists to give its name. The field is cleared
    // before the release, so code running during it already sees immediate writes.
    CObject* timer = updateTimer;
    unlistenObject(timer->getFullName(), CString("tick"));
    updateTimer = nullptr;
    timer->release();
    return 0;
}

long CUIParamController::attrUpdateFPS(CAttribute& attr)
{
    if (controlSurface != nullptr)
        return 0;
    if (const long error = setFPS(attr.getInt(0)))
        return LUMO_ERROR_PASS(error, getFullName());
    return 0;
}

long CUIParamController::onUpdateTimer()
{
    // Runs on a tick, from finish and when setFPS removes the timer. An idle tick returns here and
    // opens no change step.
    if (pendingValues.isEmpty())
        return 0;
    // Taken out first: a write drains the engine's updates, which may re-enter this controller.
    const CMap<int, double> values(std::move(pendingValues));
    for (auto it = values.begin(); it != values.end(); ++it) {
        startUIParamChange();
        setParamAutomation(it.key(), it.value());
    }
    return 0;
}

// ---- Events ----

long CUIParamController::onAdvanceScale(CAttributeMap& params)
{
    // Both advance events make the same call, because the mode chosen at the start decides between
    // scaling and shifting. The shift key makes the movement fine.
    move(paramBool(params, "is-shift"), false, false);
    return 0;
}

long CUIParamController::onAdvanceShift(CAttributeMap& params)
{
    move(paramBool(params, "is-shift"), false, false);
    return 0;
}

long CUIParamController::onFinishScale()
{
    // The gesture is ended before the readout is hidden, so an error from the hiding cannot leave
    // it open.
    finish();
    if (scaleReadout != nullptr && scaleReadout->getParent() != nullptr)
        if (const long error = scaleReadout->getParent()->setAttribute(CString("is-hidden"), 1, true))
            return LUMO_ERROR_PASS(error, getFullName());
    return 0;
}

long CUIParamController::onFinishShift()
{
    finish();
    return 0;
}

long CUIParamController::onScale(CAttributeMap& params)
{
    scale(paramDouble(params, "scale"), paramIntFromText(params, "element", -1),
          paramIntFromText(params, "element-count", -1));
    return 0;
}

long CUIParamController::onStartScale(CAttributeMap& params)
{
    // Bound here and not in updateUIParams, as only scaling shows a readout. Without one the
    // gesture still runs.
    if (scaleReadout == nullptr)
        bindLazily(scaleReadout, "scale-readout");
    if (scaleReadout != nullptr) {
        // The text is set before its holder is shown, so the percentage of the previous gesture
        // does not appear. An error here or in showing the holder returns before the drag starts.
        if (const long error = scaleReadout->setAttribute(CString("title"), CString("100%"), true))
            return LUMO_ERROR_PASS(error, getFullName());
        if (CObject* holder = scaleReadout->getParent())
            if (const long error = holder->setAttribute(CString("is-hidden"), 0, true))
                return LUMO_ERROR_PASS(error, getFullName());
    }
    startDrag(ChangeModeScale, paramIntFromText(params, "element", -1), paramIntFromText(params, "element-count", -1), nullptr);
    return 0;
}

long CUIParamController::onStartShift(CAttributeMap& params)
{
    // With no master passed in, startDrag falls back to the forced one, if any, and uses this
    // controller's own sensitivity.
    startDrag(ChangeModeShift, paramIntFromText(params, "element", -1), paramIntFromText(params, "element-count", -1), nullptr);
    return 0;
}

} // namespace lumo
