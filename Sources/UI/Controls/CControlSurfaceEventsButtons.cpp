// The right button, the wheel and the side buttons on the surface.
#include "CClipboard.h"
#include "CControlSurfaceEvents.h"
#include "CGlobalSettings.h"
#include "CMinMax.h"
#include "CUIParam.h"
#include "CValueConverter.h"
#include "CValueList.h"
#include "CWindowSharedData.h"
#include "NumericHelpers.h"

#include <algorithm>
#include <cmath>

// Turns right-button, wheel and side-button input into edits of the surface's points. A right
// press becomes a frequency copy, a zoom pan, a popup or a freehand stroke, and both release and
// cancel close it through finishRightGesture. That method depends on what the press set up: the
// held layers, the update timer subscription, the stroke distance and isRightButtonDown. The wheel
// and the side buttons act at once and wrap their change in a named undo step, except that a wheel
// turn during a left-button gesture leaves the step to that gesture.
LUMO_SOURCE_FILE("Sources/UI/Controls/CControlSurfaceEvents")

namespace lumo {

namespace {

// The wheel and the side buttons name their steps as the surface's other gestures do. Left
// unnamed, the step took the name of the first parameter in it, and a band's gesture rewrites
// its frequency and gain with the value it changed: a bandwidth turn came out as " change" (the
// product's band parameters have no names of their own) or as a frequency change.
constexpr const char* WheelBandwidthTitle = "Bandwidth change";
constexpr const char* WheelPositionTitle = "Control point position change";
constexpr const char* SideButtonTypeTitle = "Filter type change";

// An attribute that is missing from the event reads as false.
bool readBoolParam(CObject::CAttributeMap& params, const char* name)
{
    CAttribute* attr = CObject::valueOf(params, CString(name));
    return attr != nullptr && attr->getBool(false);
}

// An attribute that is missing reads as 0, so a wheel event without a delta moves nothing.
double readDoubleParam(CObject::CAttributeMap& params, const char* name)
{
    CAttribute* attr = CObject::valueOf(params, CString(name));
    return attr != nullptr ? attr->getDouble(0.0) : 0.0;
}

} // namespace

// The text reaches the clipboard before the notice is built, so a surface without a notify parent
// still copies the frequency.
long CControlSurfaceEvents::showFreqNotice()
{
    CPoint cursor;
    getCursorCoords(cursor, false);
    // Dividing by the width less one puts the last pixel column at 1: with a width of 501, a
    // cursor 250 pixels in gives 250 / 500 = 0.5. The lower limit of 1.1 keeps the divisor above
    // zero for an empty area.
    double f = (cursor.x - actualArea.x) / (std::max(1.1, actualArea.width) - 1.0);
    if (CCSLayerStruct* layer = getLayer(editLayer))
        if (CMinMax* range = layer->minMaxX.get())
            f = CValueConverter::convertAutomationToReal(f, range->getMin(), range->getMax(), range->getIsLog(),
                                                         range->getScalePower());
    // Scaled to hundredths, rounded, then printed with two decimals: 1234.567 becomes 123457 and
    // then 1234.57.
    CClipboard::setText(CString::convertIntToStringDec(roundToLongLongSaturated(f * 100.0), 2));

    cptr<CObject*> parent;
    if (long error = findObjectByAttr(parent, CString("freq-notify-parent"), true))
        return LUMO_ERROR_PASS(error, getFullName());
    if (parent.get() == nullptr)
        return 0;
    // One notice exists at a time. The member and its timer are cleared before the old object is
    // released, so neither refers to it afterwards.
    if (freqNotice != nullptr) {
        CObject* former = freqNotice;
        freqNotice = nullptr;
        freqNoticeTimer.reset();
        former->releaseBridged();
    }
    CObject* notice = nullptr;
    if (long error = parent->createChild(notice, getStringAttribute(CString("freq-notify-tag")),
                                         CString("freq-notify"), true, nullptr, nullptr)) {
        // A failed creation may still have handed back an object; it is released here and
        // freqNotice stays null.
        if (notice != nullptr)
            notice->release();
        return LUMO_ERROR_PASS(error, getFullName());
    }
    freqNotice = notice;
    // The timer is found through the new notice's own name, so this has to follow createChild. Its
    // tick arrives as "freq-notify-timer".
    freqNoticeTimer.bind(this, notice->getFullName() + ".timer", CString(), nullptr, CString());
    freqNoticeTimer.listen(CString("tick"), CString("freq-notify-timer"));
    return 0;
}

long CControlSurfaceEvents::onMousePressR(CAttributeMap& params)
{
    const double x = readDoubleParam(params, "x");
    const double y = readDoubleParam(params, "y");
    const bool isAlt = readBoolParam(params, "is-alt");
    const bool isCtrl = readBoolParam(params, "is-ctrl");
    // In this mode the press is nothing but a copy: isRightButtonDown stays false, no command
    // runs, and release and cancel find no gesture to finish.
    if (copyFreqToClipboard) {
        if (long error = showFreqNotice())
            return LUMO_ERROR_PASS(error, getFullName());
        return 0;
    }
    // Runs before any gesture state is set, so an error here leaves no gesture open.
    if (long error = runCommand(CString("mouse-press-r"), &params))
        return LUMO_ERROR_PASS(error, getFullName());
    isRightButtonDown = true;
    // onMouseCancelR has no coordinates of its own and ends the gesture at this point.
    lastPointerPoint = CPoint(x, y);
    // A pan returns before the layers are held and the timer is listened to, which is why
    // finishRightGesture also leaves early for it.
    if (isAlt && isZoomingEnabled) {
        const CCSLayerStruct* layer = getLayer(editLayer);
        if (long error = dragInfo.start(this, nullptr, layer != nullptr && layer->isVertical, true, true))
            return LUMO_ERROR_PASS(error, getFullName());
        isZoomPanning = true;
        return 0;
    }
    holdEditableLayers();
    if (!isFreehandModeAllowed) {
        // Without freehand drawing the press opens a popup. The interception is dropped and the
        // layers are let go first, so neither is in force while the popup is being shown.
        if (CWindowSharedData* manager = getWindowManager())
            manager->setInterceptingView(nullptr);
        if (long error = unholdEditableLayers())
            return LUMO_ERROR_PASS(error, getFullName());
        if (long error = showPopupForPointAt(x, y))
            return LUMO_ERROR_PASS(error, getFullName());
    } else {
        // The distance starts at zero because finishRightGesture compares it with
        // freehandRightButtonDelta to tell a click from a stroke.
        freehandDistance = 0.0;
        freehandLastPos = CPoint(x, y);
        hoveredPoints.clear();
        hoveredPoint = CCSPointIndex();
        needsUpdate = true;
        redrawAll();
        hoveredSliderPoint = CCSPointIndex();
        isFreehandDrawing = true;
        changedParams.clear();
        // The stroke's first step is taken at the press itself, without waiting for a move. Ctrl
        // is passed as the reset-to-default flag.
        if (long error = handleFreeHandMode(x, y, isCtrl))
            return LUMO_ERROR_PASS(error, getFullName());
    }
    // Paired with the unlisten in finishRightGesture.
    if (CObject* timer = updateTimer.get())
        listenObject(timer->getFullName(), CString("tick"), CString("update-timer"));
    requestLayout();
    return 0;
}

long CControlSurfaceEvents::onMouseReleaseR(CAttributeMap& params)
{
    if (copyFreqToClipboard)
        return 0;
    // Read first, because finishRightGesture clears the flag. A pan sends no "mouse-release-r"
    // command.
    const bool panned = isZoomPanning;
    if (long error = finishRightGesture(readDoubleParam(params, "x"), readDoubleParam(params, "y"), true))
        return LUMO_ERROR_PASS(error, getFullName());
    if (!panned)
        if (long error = runCommand(CString("mouse-release-r"), &params))
            return LUMO_ERROR_PASS(error, getFullName());
    return 0;
}

long CControlSurfaceEvents::onMouseCancelR()
{
    // Released over another view: the pan or the stroke ends and the layers are let go, but
    // nothing is selected where the pointer is not.
    if (!copyFreqToClipboard && isRightButtonDown)
        if (long error = finishRightGesture(lastPointerPoint.x, lastPointerPoint.y, false))
            return LUMO_ERROR_PASS(error, getFullName());
    // The base handler runs even when no gesture was open.
    if (long error = CControlSurfaceBase::onMouseCancelR())
        return LUMO_ERROR_PASS(error, getFullName());
    return 0;
}

// Ends whichever gesture the right press began. The pan branch must come first, since a pan has
// changed no points and holds no layers.
long CControlSurfaceEvents::finishRightGesture(double x, double y, bool selectAll)
{
    isRightButtonDown = false;
    if (isZoomPanning) {
        dragInfo.stop();
        isZoomPanning = false;
        return 0;
    }
    // Pending point changes go out before the undo step is submitted, so that they belong to it.
    if (long error = sendLayerUpdates())
        return LUMO_ERROR_PASS(error, getFullName());
    getGroupUndo().submit(CString("Control point position change"));
    changedParams.clear();
    isFreehandDrawing = false;
    requestLayout();
    if (CObject* timer = updateTimer.get())
        unlistenObject(timer->getFullName(), CString("tick"));
    if (long error = unholdEditableLayers())
        return LUMO_ERROR_PASS(error, getFullName());
    stopBandwidthMode();
    // A short stroke counts as a click. Where freehand drawing is not allowed there is no stroke
    // to measure, so the release always counts as one.
    const bool shortStroke = !isFreehandModeAllowed || freehandDistance < freehandRightButtonDelta;
    // A click away from the selected points selects the edit layer's drawn points; a click on a
    // selected point keeps the selection as it is.
    if (selectAll && selection != nullptr && !selection->hasSelectedPointsAt(x, y) && !isSliderMode && shortStroke) {
        selection->clearSelectedPoints(false);
        for (int i = 0; i < drawPoints.getCount(); ++i) {
            const CCSPointIndex& index = drawPoints[i].index;
            const CCSLayerStruct* layer = getLayer(index.layer);
            if (index.layer == editLayer && layer != nullptr && layer->isEditable)
                selection->selectPoint(index, true);
        }
        redrawAll();
    }
    return 0;
}

// The wheel changes bandwidth in the normal mode, and also in simple XY mode while a sweep runs.
// Otherwise it moves one point: the nearest in simple XY mode, the hovered slider in slider mode.
long CControlSurfaceEvents::onMouseWheel(CAttributeMap& params)
{
    CGlobalSettings* settings = globalSettings.get();
    const double shift = settings != nullptr ? settings->shiftKeyPrecision : 0.0;
    const double wheel = settings != nullptr ? settings->mouseWheelPrecision : 0.0;
    const double step = readBoolParam(params, "is-shift") ? shift : 1.0;
    // Shift multiplies the wheel precision and does not replace it: a delta of 1 with precisions
    // 0.05 and 0.1 gives 0.005. Without the settings object the step is 0.
    const double d = readDoubleParam(params, "delta") * step * wheel;
    CUIParamGroupUndo& undo = getGroupUndo();

    if (!isSliderMode && (!isSimpleXYParamMode || sweep.isRunning())) {
        // The bandwidth of the hovered band, or of every selected band while the left button
        // holds a gesture (whose undo step then takes these changes too).
        CControlSurfaceSelection::CIndexList targets;
        if (isButtonDown) {
            if (selection != nullptr)
                targets = selection->getSelectedPoints();
        } else if (getPointStruct(hoveredPoint) != nullptr) {
            targets.add(hoveredPoint);
        }
        if (targets.getCount() > 0) {
            // While the left button is down, the undo step belongs to the running gesture, so this
            // handler neither starts nor submits one.
            if (!isButtonDown)
                undo.startCombining();
            bool activated = false;
            for (const CCSPointIndex& index : targets) {
                CCSPointStruct* point = getPointStruct(index);
                if (point == nullptr)
                    continue;
                // Bandwidth is kept within 0 to 1, so 0.98 plus 0.05 stops at 1.
                point->bandwidth = std::clamp(point->bandwidth + d, 0.0, 1.0);
                updateLayerPoint(index);
                if (long error = sendLayerUpdates())
                    return LUMO_ERROR_PASS(error, getFullName());
                // Turning the wheel over a band that is not active makes it the active one. This
                // is skipped during a left-button gesture, whose selection has to survive.
                if (!isButtonDown && !activated && !(index == activePoint) && selection != nullptr) {
                    selection->clearSelectedPoints(false);
                    selection->requestActivePoint(index);
                    activated = true;
                }
            }
            if (!isButtonDown)
                undo.submit(CString(WheelBandwidthTitle));
        }
    } else if (!(isSimpleXYParamMode && isButtonDown)) {
        CCSPointIndex index;
        if (isSimpleXYParamMode) {
            const int i = getNearestDrawPoint(readDoubleParam(params, "x"), readDoubleParam(params, "y"), true, true,
                                              1e10, false);
            if (i >= 0)
                index = drawPoints[i].index;
        } else if (hoveredSliderPoint.isDefined() && !isButtonDown) {
            index = hoveredSliderPoint;
        }
        if (!index.isDefined())
            return 0;
        CCSPointStruct* point = getPointStruct(index);
        const CCSLayerStruct* layer = getLayer(index.layer);
        // Points of layers that are locked, inactive or hidden do not react.
        if (point != nullptr && layer != nullptr && layer->isEditable && !layer->isInactive && !layer->isPointsHidden) {
            if (!isButtonDown)
                undo.startCombining();
            // A slider's point moves along X unless its X is fixed; simple XY mode always changes
            // Y.
            if (!isSimpleXYParamMode && !point->isFixedX)
                point->x = std::clamp(point->x + d, 0.0, 1.0);
            else
                point->y = std::clamp(point->y + d, 0.0, 1.0);
            updateLayerPoint(index);
            if (long error = sendLayerUpdates())
                return LUMO_ERROR_PASS(error, getFullName());
            calcWeakUpdates();
            if (!isButtonDown)
                undo.submit(CString(WheelPositionTitle));
        }
    }
    // The hovered point's values may have changed although the pointer has not moved, so the
    // readouts are refreshed here.
    if (hoveredPoint.isDefined())
        if (long error = updateExportedReadouts())
            return LUMO_ERROR_PASS(error, getFullName());
    return 0;
}

long CControlSurfaceEvents::onMouseXButtonRelease(CAttributeMap& params)
{
    if (!hoveredPoint.isDefined())
        return 0;
    CAttribute* button = valueOf(params, CString("xbutton"));
    const int which = button != nullptr ? button->getInt(0) : 0;
    const CCSLayerStruct* layer = getLayer(hoveredPoint.layer);
    if (layer == nullptr || layer->paramFilterMode == nullptr)
        return 0;
    const auto* list = dynamic_cast<const CValueList*>(findObject(layer->filterModeValueListName));
    if (list == nullptr)
        return 0;
    // The fixed items are left out of the cycle: 10 values with 2 fixed items make 7 the last
    // index.
    const int last = list->getValues(true).getCount() - list->getFixedItemCount() - 1;
    // A list without types has nothing to step to.
    if (last < 0)
        return 0;
    CUIParam* mode = layer->paramFilterMode;
    int v = roundToIntSaturated(mode->getRealValue(hoveredPoint.point, -1));
    // Button 1 steps forward and button 2 back, wrapping at both ends: with a last index of 7, 7
    // goes on to 0 and 0 goes back to 7.
    if (which == 1)
        ++v;
    else if (which == 2)
        --v;
    if (v < 0)
        v = last;
    else if (v > last)
        v = 0;
    CUIParamGroupUndo& undo = getGroupUndo();
    undo.startCombining();
    // Registered while the parameter still has its old value.
    undo.registerParamChange(mode);
    const long error = mode->setRealValue(hoveredPoint.point, CSubDouble(v), -1);
    // Submitted before the error is looked at, so a failed write does not leave the combining
    // open.
    undo.submit(CString(SideButtonTypeTitle));
    if (error != 0)
        return LUMO_ERROR_PASS(error, getFullName());
    return 0;
}

} // namespace lumo
