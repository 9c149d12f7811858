#pragma once
// The equalizer surface's input and attribute handling. This class holds the handler table and
// the slots the editing gestures fill; the switches the attributes set are the surface's own
// (CControlSurfaceBase), so a handler only stores and asks for a redraw.
//
// Editor thread only.
#include "CControlSurfaceBase.h"
#include "CCSVTable.h"
#include "CFileReplacer.h"
#include "CPointInt.h"

#include <algorithm>

namespace lumo {

class CControlSurfaceEvents : public CControlSurfaceBase {
public:
    static void registerHandlers(CObjectHandlers& handlers);

    CControlSurfaceEvents();
    ~CControlSurfaceEvents() override;

    long scrollToPointStart() override;

    // ---- Mouse input ----
    long onMouseEnter() override;
    long onMouseExit() override;
    long onMousePress(CAttributeMap& params) override;
    long onMouseMove(CAttributeMap& params) override;
    long onMouseRelease(CAttributeMap& params) override;
    long onMouseCancel() override;

    // ---- Dragging points, areas and freehand strokes ----
    // x, y: the cursor; ox, oy: where the drag is taken to start (view pixels). pressed: the
    // anchor, else the point or segment under (x, y).
    long startDragSelectedPoints(double x, double y, double ox, double oy, const CCSPointIndex* pressed);
    void updateDragOrigins(bool useGrabOffset);
    long handlePointDrag(double x, double y, bool recordLinked, bool fine, bool unused);
    void stopDragSelectedPoints();
    long handleSelectArea(double x, double y);
    long handleFreeHandMode(double x, double y, bool resetToDefault);
    long startBandwidthMode();
    long handleBandwidthMode(double x, double y, bool fine);
    void stopBandwidthMode();
    long startDynMode();
    long handleDynMode(double x, double y, bool fine);
    void stopDynMode();

    // Gesture state the other input handlers, the drawing and the tests read.
    const CPoint& getPressPoint() const { return pressPoint; }
    bool getIsButtonDown() const { return isButtonDown; }
    bool getIsAreaSelecting() const override { return isAreaSelecting; }
    bool getIsFreehandDrawing() const { return isFreehandDrawing; }
    bool getIsSnapInsertPending() const { return isSnapInsertPending; }
    bool getIsResetPending() const { return isResetPending; }
    bool getIsPointDragStarted() const override { return isPointDragStarted; }
    bool getIsBandwidthMode() const { return isBandwidthMode; }
    bool getIsDynMode() const { return isDynMode; }
    const CCSPointIndex& getDragPoint() const { return dragPoint; }
    const CCSPointIndex& getScaleAnchorPoint() const { return scaleAnchorPoint; }
    double getScaleSign() const { return scaleSign; }
    const CInitArray<CPoint, 32>& getDragOrigins() const { return dragOrigins; }
    const CArray<CUIParam*, 32>& getChangedParams() const { return changedParams; }
    const CRectangle& getSelectionArea() const { return selectionArea; }
    void setIsDragSegmentReversed(bool reversed) { isDragSegmentReversed = reversed; }

    // ---- Zoom and scrolling ----
    // end: the rectangle's end corner as fractions of the drawing area, y from the top.
    long zoomIn(const CPoint& end);
    long zoomOut();
    long zoomPan(double dx, double dy);
    // A pan by the pointer's movement in pixels of the drawing area.
    long zoomPanPixels(double dx, double dy);
    void scrollToPoint(double x, double y, bool fromCurrent);
    long scrollToPointAdvance();

    // ---- Attributes ----
    virtual long attrColorizedBandsEnable(CAttribute& attr);
    virtual long attrIsBandHidingEnabled(CAttribute& attr);
    virtual long attrIsCrosshairShown(CAttribute& attr);
    virtual long attrIsGluedMode(CAttribute& attr);
    virtual long attrIsSliderMode(CAttribute& attr);
    virtual long attrUIStyleShadowHidden(CAttribute& attr);
    virtual long attrUpdateFPS(CAttribute& attr);
    // ---- Events ----
    virtual long onUnholdTimer();

protected:
    // ---- Mouse input and dragging: state ----
    // The bandwidth and "dyn" drags share their steps; the family tells which field and drag.
    struct CValueDragFamily {
        bool* mode;
        CDragInfo* drag;
        CInitArray<double, 32>* startValues;
        double CCSPointStruct::*field;
    };
    CValueDragFamily bandwidthFamily();
    CValueDragFamily dynFamily();
    long startValueDrag(const CValueDragFamily& family);
    long handleValueDrag(const CValueDragFamily& family, bool fine);
    void stopValueDrag(const CValueDragFamily& family);
    // The update timer's "tick" reaches "update-timer" while a gesture runs.
    void listenUpdateTimer(bool on);
    // True when the press wants nothing more (the double-click gestures).
    long handleDoubleClickPress(double x, double y, bool ctrl, bool& done);
    long selectAtPress(double x, double y, bool shift);
    long releaseSelection(double x, double y, bool alt);
    // What a left release commits, at (x, y) in view pixels; a cancel ends the gesture the same way.
    long finishLeftGesture(double x, double y, bool alt, bool shift);
    // The automation ends 0 and 1 of a layer's axes in visual units. Finding the ranges is a
    // lookup by name, so a drag resolves them once per layer and move, not once per point.
    struct CAutomationEnds {
        int layer = -1;
        double loX = 0.0, hiX = 1.0, loY = 0.0, hiY = 1.0;
    };
    void updateAutomationEnds(CAutomationEnds& ends, int layer);
    static double clampToAutomationEnds(double v, double lo, double hi) { return lo > v ? lo : std::min(hi, v); }
    void keepMinDistance(const CCSLayerStruct& layer, int point, bool isY, double& v) const;

    CPoint pressPoint;
    // Where the last press or move put the pointer, for a release that comes elsewhere.
    CPoint lastPointerPoint;
    bool isLastPressDoubleClick = false;
    bool isButtonDown = false;
    bool isShiftAtPress = false;
    bool hadSelectionAtPress = false;
    bool isAreaSelecting = false;
    bool isSnapInsertPending = false;
    bool isResetPending = false;
    bool isFreehandDrawing = false;
    bool isListeningUpdateTimer = false;
    // A right press on the surface whose release has not come yet.
    bool isRightButtonDown = false;

    CPoint dragGrabOffset;
    CInitArray<CPoint, 32> dragOrigins;
    bool isPointDragStarted = false;
    bool isDraggingPoints = false;
    CCSPointIndex scaleAnchorPoint;
    double scaleSign = 1.0;
    CArray<CUIParam*, 32> changedParams;
    bool isBandwidthMode = false;
    bool isDynMode = false;
    CDragInfo bandwidthDrag;
    CDragInfo dynDrag;
    CInitArray<double, 32> bandwidthStartValues;
    CInitArray<double, 32> dynStartValues;
    CPoint freehandLastPos;
    double freehandDistance = 0.0;
    CPoint selectionAreaStart;
    CPoint selectionAreaEnd;
    // The selection frame's corner images: 50 and 60 at the top-left and bottom-right.
    CPointInt selectionFrameTopLeft50;
    CPointInt selectionFrameTopLeft60;
    CPointInt selectionFrameBottomRight50;
    CPointInt selectionFrameBottomRight60;
    // The freehand candidates of one stroke step; kept to reuse their storage.
    struct CFreehandCandidate {
        double c = 0.0;
        int drawIndex = 0;
    };
    CInitArray<CFreehandCandidate, 32> freehandCandidates;

public:
    // ---- Timers, right button, wheel, zoom, CSV ----
    // One imported CSV row.
    struct CPointData {
        double frequency = 0.0;
        CString valueText;
        double gain = 0.0;
        double bandwidth = 0.0;
        double dyn = 0.0;
        CString filterTypeText;
    };

    long onDynamicPaletteUpdated() override;
    long onPopupResult(CAttributeMap& params) override;
    long onMousePressR(CAttributeMap& params) override;
    long onMouseReleaseR(CAttributeMap& params) override;
    long onMouseCancelR() override;
    long onMouseWheel(CAttributeMap& params) override;
    long onMouseXButtonRelease(CAttributeMap& params) override;

    virtual long onAutoScrollTimer();
    virtual long onCopyGroup(CAttributeMap& params);
    virtual long onCSVLoad();
    virtual long onCSVSave();
    virtual long onDisableFreeformDrawing();
    virtual long onFreqNotifyTimer();
    virtual long onMinMaxUpdate(CAttributeMap& params);
    virtual long onPerformCSVLoad(CAttributeMap& params);
    virtual long onPerformCSVSave(CAttributeMap& params);
    virtual long onReset(CAttributeMap& params);
    virtual long onSelNext();
    virtual long onSelPrev();
    virtual long onToggleFreeformDrawing(CAttributeMap& params);
    virtual long onUpdateTimer();

    // The rows of a CSV file's table as points: curve (form 1) or bands (form 2), sorted by
    // frequency; dyn is given to bands whose row has no dyn cell. False for another form. The
    // table's rows are sorted in place (a curve's two end rows are added when missing).
    static bool collectCSVPoints(CCSVTable& table, int form, double defaultDyn, CStructArray<CPointData, 32>& out);
    // The dyn a band row without one gets: the default of the edit layer's dyn parameter, or 0.
    double getCSVDefaultDyn();
    // The edit layer's points as a table; false when the form or the layer does not allow it.
    bool buildCSVTable(int form, CCSVTable& table);
    long writeCSVFile(const CString& file, const CCSVTable& table);
    CFileReplacer& getCSVFileReplacer() { return csvFileReplacer; }

    // The undo step of a reset: "Control surface reset", or title and the channel group's name.
    static CString getResetUndoTitle(const CString& title, const CString& groupName);

    bool getIsZoomSelecting() const override { return isZoomSelecting; }
    void setIsZoomSelecting(bool on) { isZoomSelecting = on; }
    const CPoint& getZoomStart() const { return zoomStart; }
    void setZoomStart(const CPoint& start) { zoomStart = start; }
    bool getIsAutoScrolling() const { return isAutoScrolling; }
    const CPoint& getScrollTarget() const { return scrollTarget; }
    CObject* getFreqNotice() const { return freqNotice; }
    CObject* getUpdateTimer() { return updateTimer.get(); }

protected:
    // What a right release commits; a cancel ends the gesture the same way without selecting.
    long finishRightGesture(double x, double y, bool selectAll);
    // The frequency under the cursor as text with two decimals, to the clipboard, and the notice.
    long showFreqNotice();
    // One axis of the scroll-to-point movement; target is that axis of scrollTarget.
    void scrollAxisToPoint(CView* view, bool isX, double position, bool fromCurrent, double& target);
    long advanceAxis(CView* view, bool isX, double target, bool& changed);
    long zoomAxis(CView* view, bool isX, double start, double end);
    long applyCSVPoints(const CStructArray<CPointData, 32>& items, int form);

    CObject* freqNotice = nullptr;
    CTarget<CObject*> freqNoticeTimer;
    bool isZoomSelecting = false;
    CPoint zoomStart;
    CPoint scrollTarget;
    bool isAutoScrolling = false;
    CFileReplacer csvFileReplacer;
};

} // namespace lumo
