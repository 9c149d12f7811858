// The left button on the equalizer surface: which gesture a press starts, which handler a move
// feeds and what a release commits. The tests run in a fixed order; the first that matches
// decides.
#include "CControlSurfaceEvents.h"

#include "CGlobalSettings.h"
#include "CTextView.h"
#include "CUIParam.h"
#include "CWindowSharedData.h"

#include <algorithm>
#include <cmath>

// Turns mouse events on the surface into one gesture at a time. A press tests for zooming out,
// freehand drawing and a double click, then updates the selection and records in member flags
// whether an area, a sweep, a snap insertion or a drag begins. Each move reads those flags and the
// held buttons and feeds a handler. Release, cancel and a move with no button held meet in
// finishLeftGesture, which commits the result and then clears the flags, so that function has to
// read them before it resets them. Layers held at the press are let go there too.
LUMO_SOURCE_FILE("Sources/UI/Controls/CControlSurfaceEvents")

namespace lumo {

namespace {

// The spacing of doubles at 1.0. A snapPoint with both coordinates within this of zero counts as
// no snap, which is why resetting it to CPoint() is enough to forget one.
constexpr double MouseEpsilon = 2.220446049250313e-16;
// "button" carries the character code of the button that started the drag.
constexpr int MouseButtonLeft = 76;

// The event keys, made once so that reading an event allocates nothing.
struct CSurfaceMouseKeys {
    CString x{"x"};
    CString y{"y"};
    CString alt{"is-alt"};
    CString ctrl{"is-ctrl"};
    CString shift{"is-shift"};
    CString doubleClick{"is-double-click"};
    CString button{"button"};
    CString buttonL{"is-button-l"};
    CString buttonR{"is-button-r"};
    CString tick{"tick"};
    CString updateTimer{"update-timer"};
};

const CSurfaceMouseKeys& surfaceMouseKeys()
{
    // Built on the first call and kept for the life of the program; the language guarantees that
    // the construction happens once.
    static const CSurfaceMouseKeys keys;
    return keys;
}

// A missing key reads as false, so an event without the modifier keys behaves as if none were
// held. The two readers below fall back to zero in the same way.
bool surfaceMouseBool(CObject::CAttributeMap& params, const CString& key)
{
    CAttribute* value = CObject::valueOf(params, key);
    return value != nullptr && value->getBool(false);
}

double surfaceMouseDouble(CObject::CAttributeMap& params, const CString& key)
{
    CAttribute* value = CObject::valueOf(params, key);
    return value != nullptr ? value->getDouble(0.0) : 0.0;
}

int surfaceMouseInt(CObject::CAttributeMap& params, const CString& key)
{
    CAttribute* value = CObject::valueOf(params, key);
    return value != nullptr ? value->getInt(0) : 0;
}

} // namespace

// Safe to call repeatedly with the same value: isListeningUpdateTimer makes the second call a
// no-op, so press and release need not know whether the timer was already on.
void CControlSurfaceEvents::listenUpdateTimer(bool on)
{
    if (on == isListeningUpdateTimer)
        return;
    CObject* timer = updateTimer.get();
    if (timer == nullptr) {
        // With the timer object gone there is nothing to unregister from. Dropping the flag lets a
        // later call with true register anew once a timer exists.
        isListeningUpdateTimer = false;
        return;
    }
    const CSurfaceMouseKeys& keys = surfaceMouseKeys();
    if (on)
        listenObject(timer->getFullName(), keys.tick, keys.updateTimer);
    else
        unlistenObject(timer->getFullName(), keys.tick);
    isListeningUpdateTimer = on;
}

long CControlSurfaceEvents::onMouseEnter()
{
    if (long error = CControlSurfaceBase::onMouseEnter())
        return LUMO_ERROR_PASS(error, getFullName());
    isMouseOutside = false;
    if (long error = updateExportedReadouts())
        return LUMO_ERROR_PASS(error, getFullName());
    return 0;
}

long CControlSurfaceEvents::onMouseExit()
{
    if (long error = CControlSurfaceBase::onMouseExit())
        return LUMO_ERROR_PASS(error, getFullName());
    hoveredPoints.clear();
    hoveredPoint = CCSPointIndex();
    needsUpdate = true;
    redrawAll();
    // A snap found while hovering must not outlive the pointer's stay, or a later press with
    // nothing selected would take it for a band to insert.
    snapPoint = CPoint();
    hoveredSegment = -1;
    isMouseOutside = true;
    if (long error = updateExportedReadouts())
        return LUMO_ERROR_PASS(error, getFullName());
    calcWeakUpdates();
    return 0;
}

// Uses a double click by the first case that fits: slider reset, ctrl reset of the selected
// points, a hit on a point, then insertion on empty space. done starts true and turns false only
// at the end, where no case applied; the caller then treats the press as an ordinary one.
long CControlSurfaceEvents::handleDoubleClickPress(double x, double y, bool ctrl, bool& done)
{
    done = true;
    if (isSliderMode) {
        resetSliderAt(x, y, ctrl);
        return 0;
    }
    if (ctrl) {
        // The selected points' gain back to its default, each with an undo step of its own.
        if (isSimpleXYParamMode && selection->getSelectedPointCount(false) == 1) {
            if (long error = restoreDefValue(selection->getSelectedPoint(0, false)))
                return LUMO_ERROR_PASS(error, getFullName());
        } else
            for (const CCSPointIndex& index : selection->getSelectedPoints()) {
                const CCSLayerStruct* layer = getLayer(index.layer);
                if (layer != nullptr && layer->paramY != nullptr)
                    if (long error = layer->paramY->reset(index.point, true, false, -1, -1))
                        return LUMO_ERROR_PASS(error, getFullName());
            }
        // Makes the coming release a no-op: finishLeftGesture sees the flag and returns before its
        // selection and undo steps, and onMouseRelease then skips the base class as well.
        isResetPending = true;
        return 0;
    }
    // A negative result means that no point is near enough, so h has to be tested before it
    // indexes drawPoints.
    const int h = getNearestDrawPoint(x, y, true, false, 1e10, false);
    if (h >= 0 && drawPoints[h].index.isDefined()) {
        const CCSPointIndex index = drawPoints[h].index;
        if (isSimpleXYParamMode) {
            if (long error = deletePoint(index, false, -1))
                return LUMO_ERROR_PASS(error, getFullName());
        } else {
            bool gluedRestore = false;
            if (long error = togglePointFilterType(index, false, true, gluedRestore))
                return LUMO_ERROR_PASS(error, getFullName());
        }
        return 0;
    }
    if (h < 0 && isDblclickAddPoint && getLayerCount() > 0) {
        const CCSLayerStruct* edit = getLayer(editLayer);
        if (edit == nullptr || edit->isPointsHidden)
            return 0;
        int count = 0, maximum = 0;
        if (long error = getPointCount(editLayer, count, maximum, -1))
            return LUMO_ERROR_PASS(error, getFullName());
        // A full layer still uses up the double click, since done is true here; the press does not
        // turn into an area selection.
        if (count >= maximum)
            return 0;
        const double py = isGluedYValid ? getLayoutRect().height * 0.5 : y;
        if (long error = insertPointAt(editLayer, x, py, false, -1))
            return LUMO_ERROR_PASS(error, getFullName());
        // The insertion reports its point through lastInsertedPoint. If that is undefined, nothing
        // was added and the press goes on as an ordinary one.
        if (lastInsertedPoint.isDefined())
            return 0;
    }
    done = false;
    return 0;
}

long CControlSurfaceEvents::selectAtPress(double x, double y, bool shift)
{
    selection->rememberStateBeforeSweep();
    // Taken before anything below changes the selection. releaseSelection needs it to tell a click
    // that merely dropped a selection from one made with nothing selected; only the latter may
    // fire the reset parameter.
    hadSelectionAtPress = selection->getSelectedPointCount(false) > 0;
    isAreaSelecting = false;
    if (!selection->hasSelectedPointsAt(x, y)) {
        const int remembered = selection->getSelectedPointCount(false);
        const int h = getNearestDrawPoint(x, y, true, false, 1e10, false);
        const int segment = getNearestSegment(x, y, true);
        if (!shift) {
            selection->rememberSelectionBeforePress();
            if (segment == -1)
                selection->clearSelectedPoints(h < 0);
        }
        // Pressing a segment keeps the selection, except a lone selected point, which is dropped
        // so that it does not stay selected next to the segment.
        if (segment != -1 && selection->getSelectedPointCount(false) == 1)
            selection->clearSelectedPoints(true);
        if (long error = selection->selectPointAt(x, y, shift, true))
            return LUMO_ERROR_PASS(error, getFullName());
        // A shift press that added nothing starts an area. With 2 points selected, shift on empty
        // space leaves 2 and sets the flag; shift on a third point gives 3 and leaves it clear.
        if (shift && selection->getSelectedPointCount(false) == remembered)
            isAreaSelecting = true;
        return 0;
    }
    // The press hit a selected point. With two or more selected the selection is not cleared, so
    // the whole group can be dragged; a single one is cleared and picked again below.
    if (!shift && selection->getSelectedPointCount(false) <= 1) {
        const int h = getNearestDrawPoint(x, y, true, false, 1e10, false);
        selection->clearSelectedPoints(h < 0);
    }
    if (long error = selection->selectPointAt(x, y, shift, true))
        return LUMO_ERROR_PASS(error, getFullName());
    return 0;
}

long CControlSurfaceEvents::onMousePress(CAttributeMap& params)
{
    if (long error = CControlSurfaceBase::onMousePress(params))
        return LUMO_ERROR_PASS(error, getFullName());
    const CSurfaceMouseKeys& keys = surfaceMouseKeys();
    const bool alt = surfaceMouseBool(params, keys.alt);
    const bool ctrl = surfaceMouseBool(params, keys.ctrl);
    const bool shift = surfaceMouseBool(params, keys.shift);
    const double x = surfaceMouseDouble(params, keys.x);
    const double y = surfaceMouseDouble(params, keys.y);
    pressPoint = CPoint(x, y);
    lastPointerPoint = pressPoint;
    isLastPressDoubleClick = surfaceMouseBool(params, keys.doubleClick);

    if (alt && isZoomingEnabled && isLastPressDoubleClick) {
        isZoomSelecting = false;
        if (long error = zoomOut())
            return LUMO_ERROR_PASS(error, getFullName());
        return 0;
    }
    const CCSLayerStruct* edit = getLayer(editLayer);
    // Freehand drawing returns before the selection is touched and never sets isButtonDown. Code
    // that asks whether a gesture is live therefore has to test isFreehandDrawing separately, as
    // onMouseMove and onMouseCancel do.
    if (isSimpleXYParamMode && edit != nullptr && edit->isFreeformDrawing && !ctrl && !shift) {
        freehandDistance = 0.0;
        freehandLastPos = CPoint(x, y);
        if (long error = clearHoveredPoints())
            return LUMO_ERROR_PASS(error, getFullName());
        hoveredSliderPoint = CCSPointIndex();
        isFreehandDrawing = true;
        changedParams.clear();
        if (long error = handleFreeHandMode(x, y, false))
            return LUMO_ERROR_PASS(error, getFullName());
        listenUpdateTimer(true);
        return 0;
    }
    if (selection == nullptr)
        return 0;
    if (isLastPressDoubleClick) {
        bool done = false;
        if (long error = handleDoubleClickPress(x, y, ctrl, done))
            return LUMO_ERROR_PASS(error, getFullName());
        // Returning before isButtonDown is set keeps the moves that follow a used-up double click
        // from dragging points.
        if (done)
            return 0;
    }

    if (long error = selectAtPress(x, y, shift))
        return LUMO_ERROR_PASS(error, getFullName());

    // Paired with unholdEditableLayers in finishLeftGesture. A path that returns earlier than this
    // has not held the layers.
    holdEditableLayers();
    isButtonDown = true;
    isShiftAtPress = shift;

    if (selection->getSelectedPointCount(false) == 0) {
        // With nothing selected the order decides: a snapped band waits for the pointer to move,
        // ctrl starts a sweep, and everything else becomes an area. The insertion is only noted
        // here, so a click without movement adds no point.
        if (isSnapAddBand && (std::fabs(snapPoint.x) > MouseEpsilon || std::fabs(snapPoint.y) > MouseEpsilon))
            isSnapInsertPending = true;
        else if (ctrl && isSweepingEnabled && !isSliderMode &&
                 !(isSimpleXYParamMode && sweep.getTempFilterMode() == -1)) {
            // A shift press that selected nothing has already set this in selectAtPress; left on,
            // the area would compete with the sweep.
            isAreaSelecting = false;
            if (long error = sweep.startSweepingMode(x, y))
                return LUMO_ERROR_PASS(error, getFullName());
        } else
            isAreaSelecting = true;
    }

    selectionArea = CRectangle();
    selectionAreaStart = CPoint(x, y);
    isDrawingSelectionArea = false;
    if (selectionAreaRegion >= 0)
        clearClipRegion(selectionAreaRegion);

    // The zoom rectangle is drawn by the same area code, so an alt press passes even where
    // selecting by area is disabled.
    if (isAreaSelecting && !isSelectionAreaEnabled && !(isZoomingEnabled && alt)) {
        isAreaSelecting = false;
        return 0;
    }
    if (long error = startDragSelectedPoints(x, y, x, y, nullptr))
        return LUMO_ERROR_PASS(error, getFullName());
    if (isAreaSelecting && alt && isZoomingEnabled) {
        isZoomSelecting = true;
        const double w = actualArea.width, h = actualArea.height;
        // The corner is stored as a fraction of the drawing area: x = 150 in a width of 600 gives
        // 0.25. Clamping keeps a press outside the area at its edge, and an empty area gives 0
        // instead of a division by zero.
        zoomStart = CPoint(w > 0.0 ? std::clamp(x / w, 0.0, 1.0) : 0.0, h > 0.0 ? std::clamp(y / h, 0.0, 1.0) : 0.0);
    }
    listenUpdateTimer(true);
    if (long error = updateExportedReadouts())
        return LUMO_ERROR_PASS(error, getFullName());
    return 0;
}

long CControlSurfaceEvents::onMouseMove(CAttributeMap& params)
{
    if (long error = CControlSurfaceBase::onMouseMove(params))
        return LUMO_ERROR_PASS(error, getFullName());
    const CSurfaceMouseKeys& keys = surfaceMouseKeys();
    const int button = surfaceMouseInt(params, keys.button);
    const bool l = surfaceMouseBool(params, keys.buttonL);
    const bool r = surfaceMouseBool(params, keys.buttonR);
    const bool alt = surfaceMouseBool(params, keys.alt);
    const bool ctrl = surfaceMouseBool(params, keys.ctrl);
    const bool shift = surfaceMouseBool(params, keys.shift);
    const double x = surfaceMouseDouble(params, keys.x);
    const double y = surfaceMouseDouble(params, keys.y);
    const bool isLeftDrag = button == MouseButtonLeft;
    // Every move names the buttons held: one with none held comes after a release the surface
    // never heard of (the button came up over another window). The gesture ends as a cancel
    // ends it, or the sweep's band would stay and be stored.
    if (!l && !r && (isButtonDown || isFreehandDrawing || sweep.isRunning()))
        if (long error = finishLeftGesture(lastPointerPoint.x, lastPointerPoint.y, false, false))
            return LUMO_ERROR_PASS(error, getFullName());
    const bool fine = shift || (isSliderMode && isLeftDrag && r);
    const bool linked = isSliderMode && ctrl;
    const bool sweeping = sweep.isRunning();
    // Stored only after the check for a lost release, which ends the old gesture at the previous
    // position, not at this one.
    lastPointerPoint = CPoint(x, y);

    if (isZoomPanning) {
        dragInfo.update(fine);
        dragInfo.wrapAroundCursor();
        const double f = dragInfo.scale;
        if (long error = zoomPanPixels(f * dragInfo.points[0].delta.x, f * dragInfo.points[0].delta.y))
            return LUMO_ERROR_PASS(error, getFullName());
        return 0;
    }

    // The conditions are passed on every move, not just at the press, so a modifier pressed or let
    // go in mid-drag reaches dragInfo. Ctrl alone concerns X, ctrl with alt concerns Y, never
    // both.
    if (!isSliderMode && !sweeping) {
        dragInfo.fixDeltaX(ctrl && !alt, false);
        dragInfo.fixDeltaY(ctrl && alt, false);
    }
    if (dragInfo.getIsStarted()) {
        if (dragSegment >= 0)
            dragInfo.fixDeltaX(!ctrl, true);
        else if (isSimpleXYParamMode && isDrawSegments && selection != nullptr &&
                 selection->getSelectedPointCount(false) >= 2) {
            const int layer = selection->getSelectedPoint(0, false).layer;
            int drawn = 0;
            for (int i = 0; i < drawPoints.getCount(); ++i)
                if (drawPoints[i].index.layer == layer)
                    ++drawn;
            // Counts the drawn points of the first selected point's layer. With two drawn points
            // the call is skipped; from three on ctrl works in reverse, its absence being what
            // requests the fixed Y.
            if (drawn > 2)
                dragInfo.fixDeltaY(!ctrl, true);
        }
    }

    bool bandwidthGesture = false, dynGesture = false;
    if (!isSimpleXYParamMode || sweeping) {
        // A left drag with both buttons and ctrl satisfies both tests; the chain below asks for
        // dynGesture first, so that one wins.
        bandwidthGesture = (l && r && isLeftDrag) || (l && !r && isLeftDrag && alt && !ctrl);
        dynGesture = l && r && ctrl;
    }
    if (isBandwidthMode && !bandwidthGesture)
        stopBandwidthMode();
    if (isDynMode && !dynGesture)
        stopDynMode();

    bool weakUpdates = isButtonDown;
    // Both modes need a hovered point to start. If one is already running but no point is hovered,
    // the empty branch further down swallows the move so that it does not fall through to a point
    // drag.
    if (!isSliderMode && dynGesture && !hoveredPoints.isEmpty()) {
        if (long error = handleDynMode(x, y, shift))
            return LUMO_ERROR_PASS(error, getFullName());
    } else if (!isSliderMode && bandwidthGesture && !hoveredPoints.isEmpty()) {
        if (long error = handleBandwidthMode(x, y, shift))
            return LUMO_ERROR_PASS(error, getFullName());
    } else if (isBandwidthMode || isDynMode) {
    } else if (isFreehandDrawing) {
        if (long error = handleFreeHandMode(x, y, ctrl))
            return LUMO_ERROR_PASS(error, getFullName());
        weakUpdates = true;
    } else if (isSnapInsertPending && std::hypot(x - pressPoint.x, y - pressPoint.y) > 1.0) {
        // Cleared first so that the insertion happens once per press. The drag begun at the press
        // is stopped, the new point becomes the only selection, and a new drag starts from the
        // press position, so the distance already covered is not lost.
        isSnapInsertPending = false;
        const CCSLayerStruct* edit = getLayer(editLayer);
        if (edit != nullptr && !edit->isPointsHidden) {
            stopDragSelectedPoints();
            const CRectangle& view = getLayoutRect();
            // snapPoint holds fractions with Y pointing up, while the view counts downwards: 0.25
            // in a height of 400 becomes 300. Outside simple XY mode the point goes to the middle.
            const double py = isSimpleXYParamMode ? (1.0 - snapPoint.y) * view.height : view.height * 0.5;
            if (long error = insertPointAt(editLayer, snapPoint.x * view.width, py, false, -1))
                return LUMO_ERROR_PASS(error, getFullName());
            snapPoint = CPoint();
            if (selection != nullptr) {
                selection->clearSelectedPoints(true);
                selection->selectPoint(lastInsertedPoint, true);
            }
            const CCSPointIndex inserted = lastInsertedPoint;
            if (long error = startDragSelectedPoints(x, y, pressPoint.x, pressPoint.y, &inserted))
                return LUMO_ERROR_PASS(error, getFullName());
            if (long error = handlePointDrag(x, y, linked, fine, ctrl))
                return LUMO_ERROR_PASS(error, getFullName());
        }
    } else if (isAreaSelecting) {
        if (long error = handleSelectArea(x, y))
            return LUMO_ERROR_PASS(error, getFullName());
    } else if (isButtonDown) {
        if (long error = handlePointDrag(x, y, linked, fine, ctrl))
            return LUMO_ERROR_PASS(error, getFullName());
    } else {
        if (long error = hoverAt(x, y))
            return LUMO_ERROR_PASS(error, getFullName());
        weakUpdates = false;
    }

    if (weakUpdates)
        calcWeakUpdates();
    if (long error = updateExportedReadouts())
        return LUMO_ERROR_PASS(error, getFullName());
    return 0;
}

long CControlSurfaceEvents::releaseSelection(double x, double y, bool alt)
{
    const int h = getNearestDrawPoint(x, y, true, false, 1e10, false);
    // A click is a release whose scaled travel stays below 1, without shift at the press and
    // outside both modes. The mode flags are still valid here because finishLeftGesture stops the
    // modes only after this call.
    const bool isClick = !isShiftAtPress && !isBandwidthMode && !isDynMode &&
                         dragInfo.scale * std::hypot(dragInfo.points[0].position.x, dragInfo.points[0].position.y) < 1.0;
    if (isClick) {
        // Clicking a member of a group leaves the group to selectPointAt; clicking anything else
        // clears it first. The test of h comes first because a negative index must not reach
        // drawPoints.
        if (h < 0 || !selection->isPointSelected(drawPoints[h].index))
            selection->clearSelectedPoints(true);
        if (!(isSimpleXYParamMode && lastInsertedPoint.isDefined()))
            if (long error = selection->selectPointAt(x, y, false, true))
                return LUMO_ERROR_PASS(error, getFullName());
        // A plain click on empty space with nothing selected resets what the edit layer's
        // reset parameter drives (the spectrum, in the product).
        const CCSLayerStruct* edit = getLayer(editLayer);
        if (!alt && !isLastPressDoubleClick && !hadSelectionAtPress &&
            (selectionArea.width < 1e-5 || selectionArea.height < 1e-5) &&
            selection->getSelectedPointCount(false) == 0 && getLayerCount() > 0 && !isSnapInsertPending &&
            edit != nullptr && edit->paramReset != nullptr)
            if (long error = edit->paramReset->setRealValue(0, CSubDouble(0.0), -1))
                return LUMO_ERROR_PASS(error, getFullName());
    }

    hadSelectionAtPress = false;
    if (isAreaSelecting) {
        if (isZoomSelecting) {
            const double w = actualArea.width, hh = actualArea.height;
            const CPoint end(w > 0.0 ? std::clamp(x / w, 0.0, 1.0) : 0.0, hh > 0.0 ? std::clamp(y / hh, 0.0, 1.0) : 0.0);
            if (long error = zoomIn(end))
                return LUMO_ERROR_PASS(error, getFullName());
        } else {
            // Points inside the area are added one by one to whatever is selected already, and
            // those of layers that are not editable are passed over.
            for (int i = 0; i < drawPoints.getCount(); ++i) {
                const CCSDrawPoint& drawn = drawPoints[i];
                const CCSLayerStruct* layer = getLayer(drawn.index.layer);
                if (layer != nullptr && layer->isEditable && isInsideSelectionArea(drawn.x, drawn.y))
                    selection->selectPoint(drawn.index, true);
            }
            if (selection->getSelectedPointCount(false) == 1 && !checkPointIndex(selection->getActivePoint()))
                selection->requestActivePoint(selection->getSelectedPoint(0, false));
        }
    } else
        selection->clearSelectedSegment();
    return 0;
}

long CControlSurfaceEvents::onMouseRelease(CAttributeMap& params)
{
    const CSurfaceMouseKeys& keys = surfaceMouseKeys();
    // The release after a reset of the selected gains does nothing more.
    const bool afterReset = isResetPending;
    if (long error = finishLeftGesture(surfaceMouseDouble(params, keys.x), surfaceMouseDouble(params, keys.y),
                                       surfaceMouseBool(params, keys.alt), surfaceMouseBool(params, keys.shift)))
        return LUMO_ERROR_PASS(error, getFullName());
    if (!afterReset)
        if (long error = CControlSurfaceBase::onMouseRelease(params))
            return LUMO_ERROR_PASS(error, getFullName());
    return 0;
}

long CControlSurfaceEvents::onMouseCancel()
{
    // The button came up over another view: a press whose release never reaches the surface
    // would leave the sweep's band in place and the layers held. The gesture ends as a release
    // where the pointer last was over the surface, without the keys.
    const bool live = isButtonDown || isFreehandDrawing || sweep.isRunning();
    // Without this test a cancel with no gesture under way would still reset the focus, send layer
    // updates and submit an undo group.
    if (live)
        if (long error = finishLeftGesture(lastPointerPoint.x, lastPointerPoint.y, false, false))
            return LUMO_ERROR_PASS(error, getFullName());
    if (long error = CControlSurfaceBase::onMouseCancel())
        return LUMO_ERROR_PASS(error, getFullName());
    return 0;
}

long CControlSurfaceEvents::finishLeftGesture(double x, double y, bool alt, bool shift)
{
    isFreehandDrawing = false;
    if (isResetPending) {
        isResetPending = false;
        return 0;
    }

    bool placeCursor = false;
    CPoint cursorTarget;
    const CGlobalSettings* settings = globalSettings.get();
    const CWindowSharedData* manager = getWindowManager();
    if ((settings == nullptr || !settings->isTabletMode) && manager != nullptr && manager->getIsPlaceCursorAfterDrag()) {
        // Runs the drag once more at the release position, so the element coordinates read next
        // belong to the final place. The grab offset is then added: an element at (200, 80)
        // grabbed at (3, -2) puts the cursor at (203, 78).
        if (long error = handlePointDrag(x, y, false, false, false))
            return LUMO_ERROR_PASS(error, getFullName());
        CPoint element;
        if (getDragElementCoords(element)) {
            cursorTarget = CPoint(element.x + dragGrabOffset.x, element.y + dragGrabOffset.y);
            placeCursor = true;
        }
    }

    // Remembered because the sweep no longer runs by the time the undo group and the saved
    // selection are dealt with below.
    const bool sweepStopped = sweep.isRunning();
    if (sweepStopped)
        if (long error = sweep.stopSweepingMode())
            return LUMO_ERROR_PASS(error, getFullName());

    if (selection != nullptr)
        if (long error = releaseSelection(x, y, alt))
            return LUMO_ERROR_PASS(error, getFullName());

    // A shift click on empty space adds a point, provided the pointer moved less than 1 since the
    // press. A full layer is left as it is, without an error.
    if (isDblclickAddPoint && !isSliderMode && shift && getNearestDrawPoint(x, y, true, false, 1e10, false) < 0 &&
        std::hypot(x - pressPoint.x, y - pressPoint.y) < 1.0 && getLayerCount() > 0) {
        int count = 0, maximum = 0;
        if (long error = getPointCount(editLayer, count, maximum, -1))
            return LUMO_ERROR_PASS(error, getFullName());
        if (count < maximum)
            if (long error = insertPointAt(editLayer, x, y, false, -1))
                return LUMO_ERROR_PASS(error, getFullName());
    }

    // Counted before slider mode empties the selection, since the undo text depends on it: 3
    // points give the group wording, 1 gives the single one.
    const int n = selection != nullptr ? selection->getSelectedPointCount(false) : 0;
    if (isSliderMode && selection != nullptr)
        selection->clearSelectedPoints(true);
    // Has to come before stopDragSelectedPoints, while isDraggingPoints still describes this
    // gesture.
    if (isDraggingPoints && placeCursor)
        moveCursorInView(cursorTarget);
    stopDragSelectedPoints();
    stopBandwidthMode();
    stopDynMode();

    isButtonDown = false;
    isShiftAtPress = false;
    isAreaSelecting = false;
    isDragSegmentReversed = false;
    isSnapInsertPending = false;
    isDrawingSelectionArea = false;
    snapPoint = CPoint();
    // releaseSelection needed this flag to choose between zooming and selecting, so it is reset
    // only now, together with hiding the label.
    if (isZoomSelecting) {
        isZoomSelecting = false;
        if (CTextView* label = zoomInLabel.get())
            if (long error = label->setAttribute(CString("is-hidden"), 1, true))
                return LUMO_ERROR_PASS(error, getFullName());
    }
    if (placeCursor)
        if (long error = hoverAt(cursorTarget.x, cursorTarget.y))
            return LUMO_ERROR_PASS(error, getFullName());

    if (long error = resetFocus())
        return LUMO_ERROR_PASS(error, getFullName());
    if (long error = sendLayerUpdates())
        return LUMO_ERROR_PASS(error, getFullName());
    // A sweep changes nothing that should be undone as a point move, so its group is submitted as
    // cancelled.
    if (sweepStopped)
        getGroupUndo().submitCancelled();
    else
        getGroupUndo().submit(CString(n > 1 ? "Control points group position change" : "Control point position change"));

    listenUpdateTimer(false);
    if (long error = unholdEditableLayers())
        return LUMO_ERROR_PASS(error, getFullName());
    if (long error = updateExportedReadouts())
        return LUMO_ERROR_PASS(error, getFullName());
    calcWeakUpdates();
    if (isSimpleXYParamMode)
        for (int l = 0; l < getLayerCount(); ++l)
            if (long error = sortSimpleXYPoints(l, true, -1, nullptr))
                return LUMO_ERROR_PASS(error, getFullName());
    // Left defined, it would make the next click in simple XY mode skip selectPointAt in
    // releaseSelection.
    lastInsertedPoint = CCSPointIndex();
    // Counterpart of rememberStateBeforeSweep in selectAtPress. It comes last so that none of the
    // steps above can alter the restored state.
    if (sweepStopped && selection != nullptr)
        selection->restoreStateBeforeSweep();
    return 0;
}

} // namespace lumo
