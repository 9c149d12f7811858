#pragma once
// The equalizer surface's input and attribute handling. This class holds the handler table and
// the slots the editing gestures fill; the switches the attributes set are the surface's own
// (CControlSurfaceBase), so a handler only stores and asks for a redraw.
//
// Editor thread only.
#include "CControlSurfaceBase.h"
#include "CPointInt.h"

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
    bool getIsAreaSelecting() const { return isAreaSelecting; }
    bool getIsFreehandDrawing() const { return isFreehandDrawing; }
    bool getIsSnapInsertPending() const { return isSnapInsertPending; }
    bool getIsResetPending() const { return isResetPending; }
    bool getIsPointDragStarted() const { return isPointDragStarted; }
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
    virtual long onAutoScrollTimer();
    virtual long onMinMaxUpdate();
    virtual long onPerformCSVLoad();
    virtual long onPerformCSVSave();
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
    // Clamps v into [lo, hi] given as the automation ends 0 and 1 of the axis.
    double clampToAutomationEnds(double v, bool isY, int layer);
    void keepMinDistance(const CCSLayerStruct& layer, int point, bool isY, double& v) const;

    CPoint pressPoint;
    bool isLastPressDoubleClick = false;
    bool isButtonDown = false;
    bool isShiftAtPress = false;
    bool hadSelectionAtPress = false;
    bool isAreaSelecting = false;
    bool isSnapInsertPending = false;
    bool isResetPending = false;
    bool isFreehandDrawing = false;
    bool isListeningUpdateTimer = false;
    // Zoom rectangle flags the press and release set (zoomIn consumes them).
    bool isZoomSelecting = false;
    CPoint zoomStart;

    CPoint dragGrabOffset;
    CInitArray<CPoint, 32> dragOrigins;
    bool isPointDragStarted = false;
    bool isDraggingPoints = false;
    bool isDragSegmentReversed = false;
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
};

} // namespace lumo
