#pragma once
// All state of the equalizer surface ("ui:control-surface") and the operations that need no
// input or drawing: the layers and their points read back from the layers' UI params, the
// conversion between visual positions and automation values, selections per context, held
// updates and sending in runs under one undo step, hit testing on the drawing model, filter
// types and the answers the graph asks for through CControlSurfaceExtern.
//
// The surface stores no value of its own: a point is a copy of the elements of its layer's
// params. Every operation that changes what is shown asks for a new layout of the view area; the
// drawing (CControlSurfaceVisual) rebuilds its model there.
//
// Editor thread only; draw alone runs on renderer threads and reads only the draw queue.
#include "CArray.h"
#include "CControlSurfaceSelection.h"
#include "CControlSurfaceStructs.h"
#include "CControlSurfaceSweep.h"
#include "CDragInfo.h"
#include "CMap.h"
#include "CPoint.h"
#include "CRectangle.h"
#include "CSubDouble.h"
#include "CStructArray.h"
#include "CTarget.h"
#include "CUIParamGroupUndo.h"

namespace lumo {

class CAudioInterfaceClient;
class CDynamicPalette;
class CGlobalSettings;
class CRuler;
class CTextView;

class CControlSurfaceBase : public CControlSurfaceStructs {
public:
    static constexpr const char* Tag = "ui:control-surface";
    // The nearest curve point and drawn point a click snaps to, in pixels.
    static constexpr double SnapDistance = 12.0;
    static constexpr double GluedSlopeLimit = 3.0;

    using CIndexList = CArray<int, 32>;
    // param -> element -> value: the values one send writes.
    using CValueMap = CMap<CUIParam*, CMap<int, CSubDouble>>;

    CControlSurfaceBase();
    ~CControlSurfaceBase() override;

    long init() override;
    long initChilds() override;
    // Discards the group undo's open record before the surface goes.
    void releaseListeners() override;

    // ---- The graph's view (CControlSurfaceExtern) ----
    bool canScalePoint(CUIParam* param, int element) override;
    bool getIsColorizedBandsEnable() const override { return isColorizedBandsEnable; }
    double getPointSpectrumPos(int index) override;
    bool getSelectedPointIndices(int current, CIndexList& currentList, CIndexList& previousList) override;
    long updateGraphs() override;
    virtual long scrollToPointStart() { return 0; }
    virtual long updateControlSurface() { return 0; }

    // ---- Layers and points ----
    int addLayer(const CString& name);
    int getLayerByName(const CString& name) const;
    int getLayerCount() const { return layers.getCount(); }
    CCSLayerStruct* getLayer(int layer) { return isLayer(layer) ? &layers[layer] : nullptr; }
    const CCSLayerStruct* getLayer(int layer) const { return isLayer(layer) ? &layers[layer] : nullptr; }
    bool isLayer(int layer) const { return layer >= 0 && layer < layers.getCount(); }
    CCSPointStruct* getPointStruct(const CCSPointIndex& index);
    bool checkPointIndex(const CCSPointIndex& index) const;
    long getPointCount(int layer, int& count, int& maximum, int group);
    CString getPointNumber(const CCSPointIndex& index) const;
    int getAudioGroup(int layer) const;
    double convertNormVisualPosToAutomation(double position, bool isY, int layer);
    double convertAutomationToNormVisualPos(double value, bool isY, int layer);
    double clampVisualPosY(double y) const;
    void activateParam(int layer, CUIParam* param);
    void deactivateParam(int layer, CUIParam* param);
    long updateParamState(int layer, CUIParam* param, int first, int count);
    void updatePointFromParam(const CCSPointIndex& index, CUIParam* param, bool& changed);
    void updateLayerPointsFromParams(int layer);
    long setLayerPointCount(int layer, int count);
    void setLayerPoints(int layer, const CInitArray<CCSPointStruct, 32>& points);
    void reorderLayerPoints(int layer);
    void setLayerColorSwatch(int layer, CColorSwatch* swatch);
    void setLayerFreeformDrawingDistanceThreshold(int layer, double value);
    void setLayerFreeformDrawingPointCount(int layer, int value);
    void setLayerIsDragSegments(int layer, bool value);
    void setLayerIsEditable(int layer, bool value);
    void setLayerIsSorted(int layer, bool value);
    void setLayerIsVertical(int layer, bool value);
    void setLayerIsVisible(int layer, bool value);
    long updateGluedY();
    void updateSnapPoint();
    long clearHoveredPoints();
    // The filter type of a band added at that automation x: the first rule whose range holds the
    // frequency, ends included; 0 for none.
    double getFilterAutoType(int layer, double automationX);

    // ---- Selection (the current context's) ----
    CControlSurfaceSelection* getSelection() const { return selection; }
    const CCSPointIndex& getActivePoint() const { return activePoint; }
    void setActivePointRaw(const CCSPointIndex& point) { activePoint = point; }
    const CCSPointIndex& getNextActivePoint() const { return nextActivePoint; }
    void setNextActivePointRaw(const CCSPointIndex& point) { nextActivePoint = point; }
    long updateSelectionContext();
    const CString& getSelectionContextName() const { return selectionContextName; }
    const CString& getCurrentSelectionContextName() const { return currentSelectionContextName; }
    bool getIsDrawPointSelectedOrActive(const CCSDrawPoint& point) const;

    // ---- Held updates and sending ----
    void holdEditableLayers();
    long unholdEditableLayers();
    long doUnholdEditableLayers();
    void updateLayer(int layer);
    void updateLayerPoint(const CCSPointIndex& index);
    // Drops a marked point unsent: a point removed before the next send (the sweep's band).
    void forgetPendingPoint(const CCSPointIndex& index);
    long sendLayerUpdates();
    void sendLayerUpdatesSinglePoint(int layer, int point, CValueMap& values, CMap<int, bool>& changedLayers);
    void calcWeakUpdates();
    void addLinkedChange(const CCSLinkedChangeStruct& change) { linkedChanges.add(change); }
    // The gesture's undo record; it takes the interface client as soon as that resolves.
    CUIParamGroupUndo& getGroupUndo();
    bool hasUnholdTimer() { return unholdTimer.get() != nullptr; }

    // ---- Hit testing ----
    static double getDistancePointToLine(const CPoint& p, const CPoint& a, const CPoint& b);
    static double getDistancePointToSegment(const CPoint& p, const CPoint& a, const CPoint& b, CPoint* nearest,
                                            bool excludeEnds);
    double getPositionOnSegment(double x, double y, const CCSSegmentStruct& segment, CPoint& nearest) const;
    int getNearestDrawPoint(double x, double y, bool onlySelectable, bool xOnly, double bound, bool ignoreHitRect) const;
    int getNearestSegment(double x, double y, bool onlySelectable) const;
    bool getDragElementCoords(CPoint& out);
    bool isInsideSelectionArea(double x, double y) const;
    long hoverAt(double x, double y);
    // A layer whose points the mouse may pick: editable, active and shown.
    bool isLayerSelectable(int layer) const;

    // ---- Filter types and popups ----
    long togglePointFilterType(const CCSPointIndex& point, bool onlySwitchOn, bool submitUndo, bool& gluedRestore);
    long showPopupForPointAt(double x, double y);

    // ---- Adding, removing and resetting points ----
    // x, y are view pixels; group -1 is each parameter's own channel group.
    long insertPointAt(int layer, double x, double y, bool isTemporary, int group);
    long deletePoint(const CCSPointIndex& point, bool isTemporary, int group);
    void resetLayerPoint(const CCSPointIndex& point);
    long restoreDefValue(const CCSPointIndex& point);
    void resetSliderAt(double x, double y, bool alsoLinked);
    // extra: an automation (x, y) to add before sorting, or null.
    long sortSimpleXYPoints(int layer, bool apply, int group, const CPoint* extra);
    double getSnapBandwidth(int layer, double normX, double fallback);
    const CCSPointIndex& getLastInsertedPoint() const { return lastInsertedPoint; }
    void clearLastInsertedPoint() { lastInsertedPoint = CCSPointIndex(); }
    // One entry of the map that renumbers a simple x-y layer: the point's index before sorting
    // (-1 for the point being added) and its automation x and y.
    struct CPointSortMapItem {
        int index = -1;
        double x = 0.0;
        double y = 0.0;
    };
    // View pixels to normalised positions over the drawing area, y growing upwards.
    CPoint normaliseViewPos(double x, double y) const;
    // The mouse gestures answer these; the surface alone drags nothing and selects no area.
    virtual bool getIsPointDragStarted() const { return false; }
    virtual bool getIsAreaSelecting() const { return false; }
    virtual bool getIsZoomSelecting() const { return false; }
    bool getIsDragSegmentReversed() const { return isDragSegmentReversed; }

    // ---- Freeform drawing ----
    long setFreeformDrawingMode(int layer, bool on);

    // ---- Read-outs ----
    long updateExportedReadouts();
    long updateExportedDBDelta();
    long updateCurrentGraphPointAttr(bool force);
    long setReadoutAttr(const char* name, const CString& value);
    long setReadoutAttr(const char* name, double value);
    long setReadoutAttr(const char* name, int value);

    // ---- Sweeping ----
    CControlSurfaceSweep& getSweep() { return sweep; }
    bool isSweepTempPoint(const CCSPointIndex& point) const;

    // ---- State the drawing, the gestures and the tests read ----
    const CStructArray<CCSDrawPoint, 32>& getDrawPoints() const { return drawPoints; }
    const CStructArray<CCSSegmentStruct, 32>& getSegments() const { return segments; }
    const CInitArray<CAddBandAutoTypeStruct, 32>& getAddBandAutoTypes() const { return addBandAutoTypes; }
    const CStructArray<CTarget<CRuler*>, 32>& getRulers() const { return rulers; }
    const CRectangle& getActualArea() const { return actualArea; }
    const CCSPointIndex& getHoveredPoint() const { return hoveredPoint; }
    const CInitArray<CCSPointIndex, 32>& getHoveredPoints() const { return hoveredPoints; }
    int getHoveredSegment() const { return hoveredSegment; }
    const CCSPointIndex& getHoveredSliderPoint() const { return hoveredSliderPoint; }
    const CPoint& getSnapPoint() const { return snapPoint; }
    int getEditLayer() const { return editLayer; }
    bool getIsGluedYValid() const { return isGluedYValid; }
    bool getIsXYFromBridge() const { return isXYFromBridge; }
    bool getIsSimpleXYParamMode() const { return isSimpleXYParamMode; }
    bool getIsFreehandModeAllowed() const { return isFreehandModeAllowed; }
    bool getIsSliderMode() const { return isSliderMode; }
    bool getIsCrosshairShown() const { return isCrosshairShown; }
    // Panning the zoomed views with the right button takes the pointer away from what it
    // points at: the read-outs then behave as if it were outside.
    bool getIsMouseOutside() const { return isMouseOutside || isZoomPanning; }
    bool getNeedsUpdate() const { return needsUpdate; }
    bool getNeedsRebuild() const { return needsRebuild; }
    int getSliderBarCount() const { return sliderBarCount; }
    const CInitArray<CCSLinkedChangeStruct, 32>& getLinkedChanges() const { return linkedChanges; }

    // Switches that the attribute handlers of the editing half set; tests set them the same way.
    void setIsGluedMode(bool on);
    void setIsSliderMode(bool on);
    void setIsCrosshairShown(bool on);
    void setIsColorizedBandsEnable(bool on) { isColorizedBandsEnable = on; }
    void setIsBandHidingEnabled(bool on) { isBandHidingEnabled = on; }
    void setIsMouseOutside(bool outside) { isMouseOutside = outside; }
    void setDragPoint(const CCSPointIndex& point) { dragPoint = point; }
    void setSelectionArea(const CRectangle& area) { selectionArea = area; }
    void setEditLayer(int layer) { editLayer = layer; }

    void markNeedsUpdate() { needsUpdate = true; }
    // Asks for a new layout of the view area; the drawing model follows.
    void requestLayout();
    CDragInfo& getDragInfo() { return dragInfo; }
    void rememberActivePointBeforeSweep() { activePointBeforeSweep = activePoint; }
    const CCSPointIndex& getActivePointBeforeSweep() const { return activePointBeforeSweep; }

protected:
    // The x parameter of a layer: x-y in simple x-y mode, else x.
    CUIParam* positionParamOf(const CCSLayerStruct& layer) const;
    CUIParam* xParamOf(const CCSLayerStruct& layer) const;
    void rebuildSelectionContextName(int layer);
    // One selection per context; carries the shared layers' marks from the former one.
    long switchSelection(CControlSurfaceSelection* former);
    void layerValueParams(const CCSLayerStruct& layer, CUIParam* (&out)[7]) const;
    // Runs apply on every present value param of the editable layers; the first error ends it.
    template <class F>
    long forEachEditableValueParam(F&& apply);

    CCSPointIndex activePointBeforeSweep;
    CCSPointIndex activePoint;
    CCSPointIndex nextActivePoint;
    CRectangle actualArea;
    CInitArray<CAddBandAutoTypeStruct, 32> addBandAutoTypes;
    bool skipNextPointUpdate = false;
    CArray<int, 32> currentLineRegions;
    CTarget<CObject*> autoScrollTimer;
    double brushSizeHorizonSegment = 0.0;
    double brushSizeHoveredSegment = 0.0;
    double brushSizeSegment = 0.0;
    int crosshairRegionX = -1;
    int crosshairRegionY = -1;
    CDragInfo dragInfo;
    CCSPointIndex dragPoint;
    int dragSegment = -1;
    double dragSegmentPos = 0.0;
    CStructArray<CCSDrawPoint, 32> drawPoints;
    CInitArray<CCSDrawPointLast, 32> lastDrawPoints;
    CTarget<CDynamicPalette*> palette;
    const CCSPointIndex noPoint{};
    double freehandRightButtonDelta = 0.0;
    CTarget<CGlobalSettings*> globalSettings;
    CTarget<CObject*> graph;
    CStructArray<CTarget<CView*>, 32> hairlineViews;
    CCSPointIndex hoveredPoint;
    CInitArray<CCSPointIndex, 32> hoveredPoints;
    int hoveredSegment = -1;
    CCSPointIndex hoveredSliderPoint;
    CTarget<CAudioInterfaceClient*> interfaceClient;

    bool isBandHidingEnabled = false;
    bool isColorizedBandsEnable = false;
    bool copyFreqToClipboard = false;
    bool isCrosshairShown = false;
    bool isDblclickAddPoint = false;
    bool isDrawSegments = false;
    bool isExportX = false;
    bool isExportY = false;
    bool isExportBW = false;
    bool isExportDyn = false;
    bool isFreehandModeAllowed = false;
    bool isGainShown = false;
    bool isGluedMode = false;
    bool isGluedYValid = false;
    bool isMouseOutside = true;
    bool isReadoutPositionFixed = false;
    bool isScaleMultiplePoints = false;
    bool isSelectionAreaEnabled = false;
    bool isUIStyleShadowHidden = true;
    bool isShowHairlines = false;
    bool isXYFromBridge = false;
    bool isSimpleXYIgnoreMinMax = false;
    bool isSimpleXYParamMode = false;
    bool isSliderMode = false;
    bool isSnapAddBand = false;
    bool isSweepingEnabled = false;
    bool isZoomingEnabled = false;
    bool isZoomPanning = false;
    bool isDrawingSelectionArea = false;

    CCSPointIndex lastInsertedPoint;
    bool isDragSegmentReversed = false;
    CStructArray<CCSLayerStruct, 32> layers;
    CInitArray<CCSLinkedChangeStruct, 32> linkedChanges;
    CTarget<CColorSwatch*> colorSwatch;
    int editLayer = 0;
    int maxPointNumberShown = 0;
    int maxPointNumberShownGroups = 0;
    bool needsUpdate = false;
    bool needsRebuild = false;
    CUIParamGroupUndo groupUndo;
    CStructArray<CTarget<CView*>, 32> pointNumberViews;
    // Slider bars grow with the points: a slider-mode layer may hold any number of them.
    CInitArray<CCSSliderBar, 32> sliderBars;
    int sliderBarCount = 0;
    CInitArray<CPointInt, 32> sliderBarPos;
    CInitArray<CRectangle, 32> sliderBarRects;
    CInitArray<CCSPointIndex, 32> sliderBarPoints;
    CStructArray<CTarget<CRuler*>, 32> rulers;
    CTarget<CView*> scrollerBaseViewX;
    CTarget<CView*> scrollerBaseViewY;
    CTarget<CView*> scrollerBaseViewYAlt;
    CStructArray<CCSSegmentStruct, 32> segments;
    CControlSurfaceSelection* selection = nullptr;
    CRectangle selectionArea;
    int selectionAreaRegion = -1;
    CString currentSelectionContextName;
    CString selectionContextName;
    CMap<CString, CControlSurfaceSelection*> selections;
    CPoint snapPoint;
    CTarget<CObject*> spectrumContainer;
    CMap<int, bool> pendingLayers;
    CMap<int, CMap<int, bool>> pendingPoints;
    CTarget<CObject*> unholdTimer;
    CTarget<CObject*> updateTimer;
    CTarget<CTextView*> zoomInLabel;
    CControlSurfaceSweep sweep;
};

} // namespace lumo
