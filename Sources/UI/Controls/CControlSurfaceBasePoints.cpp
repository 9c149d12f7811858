// Layers, points and their binding to the layers' UI params.
#include "CControlSurfaceBase.h"

#include "CGraph.h"
#include "CParamBridge.h"
#include "CAudioParamStorage.h"
#include "CUIParam.h"
#include "CValueConverter.h"
#include "DoubleEpsilon.h"
#include "NumericHelpers.h"

#include <algorithm>
#include <cmath>

// Keeps each layer's point records in step with the UI params that hold the real values.
// updateParamState is the entry for a param change: it handles flags, count and selection first,
// then has updatePointFromParam refill the affected records, and finally renews the sort order and
// the glued values. Positions pass through a pair of converters between the param's own range and
// the layer's visible range. Records never move when sorted; a separate order list carries the
// sequence, so a point's index stays equal to its param element. The layer's pointCount, not the
// number of records, decides which points exist.
LUMO_SOURCE_FILE("Sources/UI/Controls/CControlSurfaceBase")

namespace lumo {

// The returned index is the handle the other layer methods take. Names are not checked for
// duplicates, and getLayerByName finds the first match.
int CControlSurfaceBase::addLayer(const CString& name)
{
    CCSLayerStruct& layer = layers.add();
    layer.name = name;
    return layers.getCount() - 1;
}

int CControlSurfaceBase::getLayerByName(const CString& name) const
{
    for (int i = 0; i < layers.getCount(); ++i)
        if (layers[i].name == name)
            return i;
    return -1;
}

// Compares with pointCount, which can run ahead of the records actually made. A valid index
// therefore does not prove that points[index] exists; go through getPoint, or check the record
// count as updatePointFromParam does.
bool CControlSurfaceBase::checkPointIndex(const CCSPointIndex& index) const
{
    return isLayer(index.layer) && index.point >= 0 && index.point < layers[index.layer].pointCount;
}

CControlSurfaceBase::CCSPointStruct* CControlSurfaceBase::getPointStruct(const CCSPointIndex& index)
{
    return checkPointIndex(index) ? &layers[index.layer].getPoint(index.point) : nullptr;
}

// A count param decides both numbers. Without one, simple x-y mode takes the element count of the
// first bound position param, with 999 as the maximum; outside that mode it is an error. An
// unknown layer gives zeros and no error.
long CControlSurfaceBase::getPointCount(int layer, int& count, int& maximum, int group)
{
    count = 0;
    maximum = 0;
    CCSLayerStruct* record = getLayer(layer);
    if (record == nullptr)
        return 0;
    if (record->paramCount != nullptr) {
        count = roundToIntSaturated(record->paramCount->getRealValue(0, group));
        maximum = roundToIntSaturated(record->paramCount->getMaxValue(0));
        return 0;
    }
    if (!isSimpleXYParamMode)
        return LUMO_ERROR(0, getFullName(), CString("@lumostr_CControlSurfaceBase_getPointCount_NoUIParamCount UIParamCount not defined."));
    for (CUIParam* param : {record->paramXY, record->paramX, record->paramY})
        if (param != nullptr) {
            count = param->getElementCount(group);
            maximum = 999;
            break;
        }
    return 0;
}

CString CControlSurfaceBase::getPointNumber(const CCSPointIndex& index) const
{
    if (isSweepTempPoint(index) || !checkPointIndex(index))
        return CString();
    const int group = getAudioGroup(index.layer);
    if (group < 0 || group >= maxPointNumberShownGroups || index.point >= maxPointNumberShown)
        return CString();
    // A point whose record has not been made yet takes its label base from the layer's default
    // point.
    const CCSLayerStruct& layer = layers[index.layer];
    const int base = index.point < layer.points.getCount() ? layer.points[index.point].labelBaseChar
                                                           : layer.defaultPoint.labelBaseChar;
    CString text;
    text += base + index.point;
    return text;
}

// The first bound param among x, y and x-y decides the group. The -1 for a layer without any makes
// getPointNumber return an empty label.
int CControlSurfaceBase::getAudioGroup(int layer) const
{
    const CCSLayerStruct* record = getLayer(layer);
    if (record == nullptr)
        return -1;
    for (CUIParam* param : {record->paramX, record->paramY, record->paramXY})
        if (param != nullptr)
            return param->getGroup();
    return -1;
}

// Goes through the real value: the position is read on the layer's visible range, then expressed
// on the param's full display range. With linear scales, a visible range of 0 to 10 and a param
// range of 0 to 20, position 0.5 is 5 and becomes 0.25. Without a range or a param the position
// passes through unchanged.
double CControlSurfaceBase::convertNormVisualPosToAutomation(double position, bool isY, int layer)
{
    if (isSimpleXYParamMode && isSimpleXYIgnoreMinMax)
        return position;
    CCSLayerStruct* record = getLayer(layer);
    if (record == nullptr)
        return position;
    CMinMax* range = isY ? record->minMaxY.get() : record->minMaxX.get();
    CUIParam* param = record->paramXY != nullptr ? record->paramXY : (isY ? record->paramY : record->paramX);
    if (range == nullptr || param == nullptr)
        return position;
    // A combined param carries x as sub-value 0 and y as sub-value 1; separate params have their
    // value at 0.
    const int sub = record->paramXY != nullptr && isY ? 1 : 0;
    const double lo = param->getDisplayValue(0.0, sub);
    const double hi = param->getDisplayValue(1.0, sub);
    const double real = CValueConverter::convertAutomationToReal(position, range->getMin(), range->getMax(),
                                                                 range->getIsLog(), range->getScalePower());
    return CValueConverter::convertRealToAutomation(real, lo, hi, range->getIsLog(), 1.0);
}

// The reverse of convertNormVisualPosToAutomation, and the two must be changed together or a drag
// would not read back where it was dropped. With the same ranges, 0.25 is 5 and becomes 0.5. A
// param value beyond the visible range can land outside 0 to 1, which is why updatePointFromParam
// clamps the result.
double CControlSurfaceBase::convertAutomationToNormVisualPos(double value, bool isY, int layer)
{
    if (isSimpleXYParamMode && isSimpleXYIgnoreMinMax)
        return value;
    CCSLayerStruct* record = getLayer(layer);
    if (record == nullptr)
        return value;
    CMinMax* range = isY ? record->minMaxY.get() : record->minMaxX.get();
    CUIParam* param = record->paramXY != nullptr ? record->paramXY : (isY ? record->paramY : record->paramX);
    if (range == nullptr || param == nullptr)
        return value;
    const int sub = record->paramXY != nullptr && isY ? 1 : 0;
    const double lo = param->getDisplayValue(0.0, sub);
    const double hi = param->getDisplayValue(1.0, sub);
    const double real = CValueConverter::convertAutomationToReal(value, lo, hi, range->getIsLog(), 1.0);
    return CValueConverter::convertRealToAutomation(real, range->getMin(), range->getMax(), range->getIsLog(),
                                                    range->getScalePower());
}

// Once glued values are valid, y may leave the 0 to 1 range.
double CControlSurfaceBase::clampVisualPosY(double y) const
{
    return isGluedYValid ? y : std::clamp(y, 0.0, 1.0);
}

// One param turning active is not enough: all bound params are asked again, and a single inactive
// one keeps the layer inactive. The param argument is therefore not needed.
void CControlSurfaceBase::activateParam(int layer, CUIParam*)
{
    CCSLayerStruct* record = getLayer(layer);
    if (record == nullptr)
        return;
    record->isInactive = false;
    for (CUIParam* param : {record->paramXY, record->paramX, record->paramY, record->paramBW, record->paramDyn,
                            record->paramFilterMode, record->paramPrevFilterMode})
        if (param != nullptr && !param->checkActiveState())
            record->isInactive = true;
    requestLayout();
}

// A single inactive param is enough to switch the layer off, so there is no scan here.
void CControlSurfaceBase::deactivateParam(int layer, CUIParam*)
{
    if (CCSLayerStruct* record = getLayer(layer)) {
        record->isInactive = true;
        requestLayout();
    }
}

// A null param means refresh from every bound param. The record must already exist, otherwise the
// call does nothing. The changed flag is raised for x-y and x values and never lowered, so a
// caller can collect it over a whole loop.
void CControlSurfaceBase::updatePointFromParam(const CCSPointIndex& index, CUIParam* param, bool& changed)
{
    CCSLayerStruct* layer = getLayer(index.layer);
    if (layer == nullptr || index.point < 0 || index.point >= layer->points.getCount())
        return;
    CCSPointStruct& point = layer->points[index.point];
    const bool all = param == nullptr;
    if ((all || param == layer->paramXY) && layer->paramXY != nullptr) {
        const CSubDouble value = layer->paramXY->getAutomationValue(index.point, -1);
        point.visualX = convertAutomationToNormVisualPos(value[0], false, index.layer);
        point.visualY = convertAutomationToNormVisualPos(value[1], true, index.layer);
        // Both forms are kept: visualX and visualY hold the unclamped position that updateGluedY
        // looks up on the curve, while x and y stay within 0 to 1 for drawing and sorting.
        point.x = std::clamp(point.visualX, 0.0, 1.0);
        point.y = std::clamp(point.visualY, 0.0, 1.0);
        changed = true;
    }
    if ((all || param == layer->paramX) && layer->paramX != nullptr) {
        point.visualX = convertAutomationToNormVisualPos(layer->paramX->getAutomationValue(index.point, -1), false,
                                                         index.layer);
        point.x = std::clamp(point.visualX, 0.0, 1.0);
        changed = true;
    }
    if ((all || param == layer->paramY) && layer->paramY != nullptr) {
        point.visualY = convertAutomationToNormVisualPos(layer->paramY->getAutomationValue(index.point, -1), true,
                                                         index.layer);
        point.y = clampVisualPosY(point.visualY);
    }
    if ((all || param == layer->paramBW) && layer->paramBW != nullptr)
        point.bandwidth = layer->paramBW->getAutomationValue(index.point, -1);
    if ((all || param == layer->paramDyn) && layer->paramDyn != nullptr)
        point.dyn = layer->paramDyn->getAutomationValue(index.point, -1);
}

// Takes a param's new value into the layer. A count of 0 means all elements; otherwise first and
// count name the changed ones. The special params return early, and what remains is treated as
// per-point data.
long CControlSurfaceBase::updateParamState(int layer, CUIParam* param, int first, int count)
{
    CCSLayerStruct* record = getLayer(layer);
    if (record == nullptr || param == nullptr)
        return 0;
    if (param == record->paramHover)
        return 0;
    if (param == record->paramFreeformDrawing) {
        record->isFreeformDrawing = static_cast<double>(param->getRealValue(0, -1)) > 0.5;
        requestLayout();
        return 0;
    }
    if (param == record->paramHidePoints) {
        const bool hidden = static_cast<double>(param->getRealValue(0, -1)) > 0.5;
        // The selection is dropped just on the change from shown to hidden, so a repeated
        // notification does not clear it again.
        const bool became = hidden && !record->isPointsHidden;
        record->isPointsHidden = hidden;
        if (became && selection != nullptr)
            selection->clearSelectedPoints(false);
        requestLayout();
        return 0;
    }
    rebuildSelectionContextName(layer);
    if (param == record->paramCount) {
        if (long error = setLayerPointCount(layer, roundToIntSaturated(param->getRealValue(0, -1))))
            return LUMO_ERROR_PASS(error, getFullName());
        // The selection param is read again after a count change, because its number has to be
        // matched against the new set of points.
        if (record->paramSel != nullptr)
            if (long error = updateParamState(layer, record->paramSel, 0, 0))
                return LUMO_ERROR_PASS(error, getFullName());
        return 0;
    }
    // This mode can have no count param to announce a change, so the count is checked on each
    // update before any element is read.
    if (isSimpleXYParamMode) {
        int points = 0;
        int maximum = 0;
        if (long error = getPointCount(layer, points, maximum, -1))
            return LUMO_ERROR_PASS(error, getFullName());
        if (long error = setLayerPointCount(layer, points))
            return LUMO_ERROR_PASS(error, getFullName());
    }
    if (param == record->paramSel) {
        // The param counts from 1 and uses 0 for no selection: 3 selects point 2, while 0 gives -1
        // and clears the active point if it belongs to this layer.
        const int number = roundToIntSaturated(param->getRealValue(0, -1)) - 1;
        if (selection == nullptr)
            return 0;
        if (layer != -1 && number != -1) {
            selection->setNextActivePoint(CCSPointIndex(layer, number));
        } else if (activePoint.layer == layer) {
            if (long error = selection->updateActivePoint(noPoint, false))
                return LUMO_ERROR_PASS(error, getFullName());
        }
        return 0;
    }
    int from = 0;
    int to = 0;
    // A range that does not fit falls back to all points. With 8 points, first 2 and count 3 give
    // 2 to 4, but first 6 and count 3 would end at 8, so 0 to 7 is refreshed instead.
    if (count > 0 && first >= 0 && first + count - 1 < record->pointCount) {
        from = first;
        to = first + count - 1;
    } else if (count > 0) {
        to = record->pointCount - 1;
    } else {
        // The param may hold more elements than the layer has points. Their records are filled
        // too, but stay outside the order list and checkPointIndex until pointCount reaches them.
        // With no elements and no points this is -1 and the loops below do not run.
        to = std::max(record->pointCount, param->getElementCount(-1)) - 1;
    }
    if (param == record->paramFilterMode) {
        if (long error = updateCurrentGraphPointAttr(false))
            return LUMO_ERROR_PASS(error, getFullName());
        for (int i = from; i <= to; ++i)
            record->getPoint(i).filterMode = roundToIntSaturated(param->getRealValue(i, -1));
    }
    // Covers an active x-y param that has no elements of its own while its bridge does. The range
    // is then empty, and the points come from the first bridge group that has values; later groups
    // are not read.
    CParamBridge* bridge = param->getBridge();
    if (isSimpleXYParamMode && to < from && record->paramXY != nullptr && param == record->paramXY &&
        record->paramXY->isActive() && bridge != nullptr) {
        isXYFromBridge = true;
        const int groups = bridge->getValues().getGroupCount();
        for (int g = 0; g < groups; ++g) {
            const int n = bridge->getElementCount(g);
            if (n <= 0)
                continue;
            record->pointCount = n;
            for (int j = 0; j < n; ++j) {
                CSubDouble pair;
                bridge->getRealValue(g, j, pair);
                CCSPointStruct& point = record->getPoint(j);
                point.x = bridge->convertRealToAutomationValue(pair[0], 0);
                point.y = bridge->convertRealToAutomationValue(pair[1], 1);
            }
            break;
        }
        reorderLayerPoints(layer);
        requestLayout();
        return 0;
    }
    isXYFromBridge = false;
    bool changed = false;
    for (int i = from; i <= to; ++i) {
        // Called for its side effect: it makes the record that updatePointFromParam would
        // otherwise refuse as out of range.
        record->getPoint(i);
        updatePointFromParam(CCSPointIndex(layer, i), param, changed);
    }
    if (long error = updateExportedReadouts())
        return LUMO_ERROR_PASS(error, getFullName());
    calcWeakUpdates();
    reorderLayerPoints(layer);
    // Glued values depend on where the points sit along the curve, so they are renewed after the
    // loop has stored every new position.
    if (changed)
        if (long error = updateGluedY())
            return LUMO_ERROR_PASS(error, getFullName());
    requestLayout();
    return scrollToPointStart();
}

void CControlSurfaceBase::updateLayerPointsFromParams(int layer)
{
    CCSLayerStruct* record = getLayer(layer);
    if (record == nullptr)
        return;
    reorderLayerPoints(layer);
    // The count param comes first so that the layer has its final size before the values are read.
    // An error is reported and the remaining params are still processed.
    for (CUIParam* param : {record->paramCount, record->paramXY, record->paramX, record->paramY, record->paramBW,
                            record->paramDyn, record->paramFilterMode, record->paramPrevFilterMode})
        if (param != nullptr)
            if (long error = updateParamState(layer, param, 0, 0))
                echoErrorChain(LUMO_ERROR_PASS(error, getFullName()));
    requestLayout();
}

// Shrinking only lowers the count; the surplus records stay in place and drop out of the order
// list. Growing reads the added elements from the params, so stale records are refreshed before
// use.
long CControlSurfaceBase::setLayerPointCount(int layer, int count)
{
    CCSLayerStruct* record = getLayer(layer);
    if (record == nullptr || record->pointCount == count)
        return 0;
    const int former = record->pointCount;
    // Must be stored before the updates below. Going from 3 to 5 points asks for elements 3 and 4,
    // a range updateParamState accepts only if the count is already 5. In simple x-y mode that
    // call also comes back here, and the equal count ends the recursion.
    record->pointCount = count;
    if (count > former)
        for (CUIParam* param : {record->paramXY, record->paramX, record->paramY, record->paramBW, record->paramDyn})
            if (param != nullptr)
                if (long error = updateParamState(layer, param, former, count - former))
                    return LUMO_ERROR_PASS(error, getFullName());
    reorderLayerPoints(layer);
    requestLayout();
    return 0;
}

// Swaps in new point definitions without losing live state. Indices present in both lists keep
// their drag index, filter mode and any coordinate the new definition does not fix; further points
// start from their definition. pointCount is not set here.
void CControlSurfaceBase::setLayerPoints(int layer, const CInitArray<CCSPointStruct, 32>& points)
{
    CCSLayerStruct* record = getLayer(layer);
    if (record == nullptr)
        return;
    const CInitArray<CCSPointStruct, 32> former = record->points;
    record->points = points;
    for (int i = 0; i < std::min(former.getCount(), points.getCount()); ++i) {
        CCSPointStruct& point = record->points[i];
        if (!point.isFixedX)
            point.x = former[i].x;
        if (!point.isFixedY)
            point.y = former[i].y;
        point.dragIndex = former[i].dragIndex;
        point.filterMode = former[i].filterMode;
    }
    hoveredPoints.clear();
    hoveredPoint = noPoint;
    needsUpdate = true;
    redrawAll();
    if (selection != nullptr && checkPointIndex(activePoint))
        selection->selectPoint(activePoint, false);
    // Comes last so that the param values override what was carried over, and so that visualX and
    // visualY, which are not carried over, are filled again.
    updateLayerPointsFromParams(layer);
}

// Rebuilds the list of point indices in drawing sequence. For x values 0.7, 0.2 and 0.5 a sorted
// layer gets 1, 2, 0; an unsorted one keeps 0, 1, 2. The stable sort leaves points at equal
// positions in index order, so they do not swap between calls.
void CControlSurfaceBase::reorderLayerPoints(int layer)
{
    CCSLayerStruct* record = getLayer(layer);
    if (record == nullptr)
        return;
    record->order.clear();
    for (int i = 0; i < record->pointCount; ++i)
        record->order.add(i);
    if (!record->isSorted)
        return;
    // Sorting reads the records without growing them: the records a count change adds are made
    // by the point definitions that follow it.
    const bool vertical = record->isVertical;
    const auto at = [record](int i) -> const CCSPointStruct& {
        return i < record->points.getCount() ? record->points[i] : record->defaultPoint;
    };
    std::stable_sort(record->order.begin(), record->order.end(), [&](int a, int b) {
        return vertical ? at(a).y < at(b).y : at(a).x < at(b).x;
    });
}

// A null swatch is ignored, so this cannot remove a binding. The swatch is bound by its full name.
void CControlSurfaceBase::setLayerColorSwatch(int layer, CColorSwatch* swatch)
{
    CCSLayerStruct* record = getLayer(layer);
    if (record == nullptr || swatch == nullptr || record->colorSwatch.get() == swatch)
        return;
    record->colorSwatch.bindRequired(this, swatch->getFullName(), CString(), nullptr, CString());
    requestLayout();
}

// setFreeformDrawingMode reads this when the mode is switched off: a middle point closer than this
// to the line through its neighbours is removed. Storing it leaves existing points alone.
void CControlSurfaceBase::setLayerFreeformDrawingDistanceThreshold(int layer, double value)
{
    if (CCSLayerStruct* record = getLayer(layer))
        record->freeformDrawingDistanceThreshold = value;
}

// Used when freeform mode is switched on, where values below 2 are raised to 2.
void CControlSurfaceBase::setLayerFreeformDrawingPointCount(int layer, int value)
{
    if (CCSLayerStruct* record = getLayer(layer))
        record->freeformDrawingPointCount = value;
}

namespace {

// Reports whether the value differed, so that the setters below request a layout only for a real
// change.
template <class T>
bool controlSurfaceStore(T& field, T value)
{
    if (field == value)
        return false;
    field = value;
    return true;
}

} // namespace

void CControlSurfaceBase::setLayerIsDragSegments(int layer, bool value)
{
    if (CCSLayerStruct* record = getLayer(layer); record != nullptr && controlSurfaceStore(record->isDragSegments, value))
        requestLayout();
}

void CControlSurfaceBase::setLayerIsEditable(int layer, bool value)
{
    if (CCSLayerStruct* record = getLayer(layer); record != nullptr && controlSurfaceStore(record->isEditable, value))
        requestLayout();
}

void CControlSurfaceBase::setLayerIsVisible(int layer, bool value)
{
    if (CCSLayerStruct* record = getLayer(layer); record != nullptr && controlSurfaceStore(record->isVisible, value))
        requestLayout();
}

// Switching sorting off leaves the present order in place until the next reorderLayerPoints.
void CControlSurfaceBase::setLayerIsSorted(int layer, bool value)
{
    CCSLayerStruct* record = getLayer(layer);
    if (record == nullptr)
        return;
    record->isSorted = value;
    if (value)
        reorderLayerPoints(layer);
}

// The direction selects the sort key, y or x, so a sorted layer needs its order rebuilt.
void CControlSurfaceBase::setLayerIsVertical(int layer, bool value)
{
    CCSLayerStruct* record = getLayer(layer);
    if (record == nullptr)
        return;
    record->isVertical = value;
    if (record->isSorted)
        reorderLayerPoints(layer);
}

// Places each point of the edit layer on the graph's curve and works out how much a drag should be
// slowed on steep parts.
long CControlSurfaceBase::updateGluedY()
{
    // Asked once per dragged point: outside glued mode it returns before resolving the graph,
    // a lookup by name.
    if (!isGluedMode || isSimpleXYParamMode)
        return 0;
    CCSLayerStruct* layer = getLayer(editLayer);
    auto* curves = dynamic_cast<CGraph*>(graph.get());
    if (layer == nullptr || curves == nullptr)
        return 0;
    const CRectangle& area = getLayoutRect();
    // Before the first layout the view has no extent: the slope would divide by zero and the
    // drags that scale by it would turn to NaN. The values stay as they were until it has one.
    if (area.width < 1.0 || area.height < 1.0)
        return 0;
    const double dx = 1.0 / area.width;
    const double h = area.height;
    for (int i = 0; i < layer->pointCount; ++i) {
        CCSPointStruct& point = layer->getPoint(i);
        point.gluedY = curves->getValueAtPosition(point.visualX, point.visualY, -1, nullptr);
        bool leftFound = false;
        bool rightFound = false;
        // Samples the curve one view unit to each side and scales by the height, so that half the
        // difference is the slope in view units.
        const double left = curves->getValueAtPosition(point.visualX - dx, point.visualY, i, &leftFound) * h;
        const double right = curves->getValueAtPosition(point.visualX + dx, point.visualY, i, &rightFound) * h;
        // With a neighbour missing on either side there is no slope to measure, so drags run at
        // full speed.
        if (!leftFound || !rightFound) {
            point.gluedDragFactor = 1.0;
        } else {
            const double a = std::min(GluedSlopeLimit, std::fabs((right - left) * 0.5));
            // A flat curve gives 1. A slope of 1 gives the square root of 1 / 1.414, about 0.84,
            // and the slope limit keeps the factor from approaching zero.
            point.gluedDragFactor = std::sqrt(1.0 / std::sqrt(a * a + 1.0));
        }
    }
    // Set before the updates below; from here on getDragElementCoords uses gluedY and
    // clampVisualPosY stops clamping.
    isGluedYValid = true;
    if (long error = updateControlSurface())
        return LUMO_ERROR_PASS(error, getFullName());
    if (long error = updateDelayedOperations())
        return LUMO_ERROR_PASS(error, getFullName());
    return 0;
}

// Offers a place on the curve for a new band while the cursor is near it and no point is hovered
// or dragged. The old value is dropped first, so any failed condition also removes the mark.
void CControlSurfaceBase::updateSnapPoint()
{
    const CPoint former = snapPoint;
    snapPoint = CPoint();
    const CRectangle& area = getLayoutRect();
    const CCSLayerStruct* layer = getLayer(editLayer);
    auto* curves = dynamic_cast<CGraph*>(graph.get());
    CPoint cursor;
    if (isSnapAddBand && area.width >= 1.0 && area.height >= 1.0 && hoveredPoints.isEmpty() && !dragPoint.isDefined() &&
        curves != nullptr && !getIsMouseOutside() && (layer == nullptr || !layer->isPointsHidden) &&
        getCursorCoords(cursor, false)) {
        CPoint nearest;
        curves->findNearestPoint(cursor, nearest, SnapDistance);
        // Zero coordinates are read as no curve found within reach.
        if (std::fabs(nearest.x) > DoubleEpsilon || std::fabs(nearest.y) > DoubleEpsilon) {
            // An existing point of any layer within the snap distance blocks the offer. The result
            // is normalised with y pointing up: (50,30) in a 200 by 100 view becomes (0.25, 0.7).
            if (getNearestDrawPoint(nearest.x, nearest.y, false, false, SnapDistance, true) < 0)
                snapPoint = CPoint(nearest.x / area.width, 1.0 - nearest.y / area.height);
        }
    }
    // This runs on mouse moves, so it redraws only when the mark appeared, moved or vanished.
    if (std::fabs(snapPoint.x - former.x) > DoubleEpsilon || std::fabs(snapPoint.y - former.y) > DoubleEpsilon)
        redrawAll();
}

// Clears the list and the single index together, as hoverAt does, so they cannot disagree. Segment
// and slider hover are left as they are.
long CControlSurfaceBase::clearHoveredPoints()
{
    hoveredPoints.clear();
    hoveredPoint = noPoint;
    needsUpdate = true;
    redrawAll();
    return 0;
}

} // namespace lumo
