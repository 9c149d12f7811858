// Adding, removing and resetting points: every operation writes the layer's params through the
// gesture's group undo and reads the points back from them.
#include "CControlSurfaceBase.h"

#include "CParamBridge.h"
#include "CUIParam.h"
#include "NumericHelpers.h"

#include <algorithm>
#include <cmath>

// Adds, removes, resets and sorts the points of a surface layer, with the layer's UI params as the
// source of truth. Adding and removing take one of two paths: a simple x-y layer keeps its points
// ordered by x in one x-y param, while any other layer holds one element per band in several
// params plus a count. Lasting changes are registered with the group undo before the write, and
// the points are read back from the params afterwards. Temporary points, which belong to the
// sweep, skip the undo. Indices can change in each of these operations, so hover is cleared and
// selection marks are cleared or renumbered along the way.
LUMO_SOURCE_FILE("Sources/UI/Controls/CControlSurfaceBase")

namespace lumo {

namespace {

// A new band's bandwidth never leaves this range of octaves.
constexpr double AddingSnapMinOctaves = 0.25;
// Also the bandwidth a snapped band gets when there is no usable neighbour to measure against.
constexpr double AddingSnapMaxOctaves = 2.5;
// A new point of a simple x-y layer stays this far inside the two end points.
constexpr double AddingEndMargin = 0.001;

} // namespace

// The result is not clamped, so a position outside the area gives values below 0 or above 1. With
// an area at y 100 and height 200, view y 150 becomes 1 - 50 / 200 = 0.75. An area without width
// or height gives 0 on that axis instead of dividing by zero.
CPoint CControlSurfaceBase::normaliseViewPos(double x, double y) const
{
    const double w = actualArea.width;
    const double h = actualArea.height;
    return CPoint(w != 0.0 ? (x - actualArea.x) / w : 0.0, h != 0.0 ? 1.0 - (y - actualArea.y) / h : 0.0);
}

// A refused insert returns 0 just as a successful one does. Callers tell them apart through
// getLastInsertedPoint, which is emptied first and set only once everything has succeeded.
long CControlSurfaceBase::insertPointAt(int layer, double x, double y, bool isTemporary, int group)
{
    lastInsertedPoint = noPoint;
    CCSLayerStruct* record = getLayer(layer);
    if (record == nullptr)
        return 0;
    if (record->paramCount == nullptr && !isSimpleXYParamMode)
        return 0;

    clearHoveredPoints();
    if (selection != nullptr)
        selection->clearSelectedPoints(true);
    // The sort below may read the points from the x-y param, so the shown points are sent there
    // first.
    if (isSimpleXYParamMode && isXYFromBridge) {
        updateLayer(layer);
        if (long error = sendLayerUpdates())
            return LUMO_ERROR_PASS(error, getFullName());
    }
    const CPoint norm = normaliseViewPos(x, y);
    const bool sortedInsert = isSimpleXYParamMode && !isTemporary;
    int index = -1;

    if (sortedInsert) {
        if (record->pointCount < 1 || record->points.getCount() < record->pointCount)
            return 0;
        const double first = record->points[0].x;
        const double last = record->points[record->pointCount - 1].x;
        // The end points stay the outermost ones: with ends at 0 and 1, x must lie from 0.001 to
        // 0.999. A layer with a single point takes no new one, because no x satisfies both
        // conditions.
        if (first + AddingEndMargin > norm.x || norm.x > last - AddingEndMargin)
            return 0;
        int count = 0;
        int maximum = 0;
        if (long error = getPointCount(layer, count, maximum, group))
            return LUMO_ERROR_PASS(error, getFullName());
        if (count >= maximum)
            return 0;
        const CPoint automation(convertNormVisualPosToAutomation(norm.x, false, layer),
                                convertNormVisualPosToAutomation(norm.y, true, layer));
        if (record->paramXY != nullptr)
            getGroupUndo().registerParamChange(record->paramXY);
        // The sort adds the new point and writes the whole list, but does not report where the
        // point landed. That is why its index is searched for afterwards.
        if (long error = sortSimpleXYPoints(layer, true, group, &automation))
            return LUMO_ERROR_PASS(error, getFullName());
        updateLayerPointsFromParams(layer);
        // The target goes through the same conversion and clamping that the sort applies to its
        // points, so the new point can be matched by distance. The raw click position could differ
        // after the round trip.
        const double nx = std::clamp(convertAutomationToNormVisualPos(automation.x, false, layer), 0.0, 1.0);
        const double ny = std::clamp(convertAutomationToNormVisualPos(automation.y, true, layer), 0.0, 1.0);
        double best = 1e10;
        for (int i = 0; i < std::min(record->pointCount, record->points.getCount()); ++i) {
            const double d = std::hypot(record->points[i].x - nx, record->points[i].y - ny);
            if (d < best) {
                best = d;
                index = i;
            }
        }
    } else {
        CUIParam* count = record->paramCount;
        if (count == nullptr)
            return 0;
        // The old count is the index of the new element: with 3 bands the new one is element 3 and
        // the count becomes 4.
        const int n = roundToIntSaturated(count->getRealValue(0, group));
        // The count's range is the band maximum: an element beyond it has no band behind it.
        if (n < 0 || n >= roundToIntSaturated(count->getMaxValue(0)))
            return 0;
        const double ax = convertNormVisualPosToAutomation(norm.x, false, layer);
        bool snapped = false;
        // The count comes last, so the new element is filled in before the count includes it. An
        // error on an earlier param returns with the count still unraised.
        CUIParam* order[] = {record->paramX,          record->paramY,
                             record->paramBW,         record->paramDyn,
                             record->paramFilterMode, record->paramPrevFilterMode,
                             record->paramCount};
        for (CUIParam* param : order) {
            if (param == nullptr)
                continue;
            if (!isTemporary)
                getGroupUndo().registerParamChange(param);
            long error = 0;
            if (param == record->paramCount) {
                error = param->setRealValue(0, CSubDouble(static_cast<double>(count->getRealValue(0, group)) + 1.0),
                                            group);
            } else if (param == record->paramX) {
                error = param->setAutomationValue(n, CSubDouble(ax), group);
            } else if (param == record->paramY) {
                error = param->setAutomationValue(n, CSubDouble(convertNormVisualPosToAutomation(norm.y, true, layer)),
                                                  group);
            } else if (param == record->paramFilterMode && record->paramX != nullptr) {
                // A forced type of -1 means the sweep asks for none. Only a temporary band takes a
                // forced type; otherwise the type follows from the automation x through the auto
                // type rules.
                const int forced = sweep.getTempFilterMode();
                const double type = isTemporary && forced != -1 ? forced : getFilterAutoType(layer, ax);
                error = param->setRealValue(n, CSubDouble(type), group);
            } else if (param == record->paramBW && isTemporary) {
                error = param->setRealValue(n, CSubDouble(sweep.getTempBandwidth()), group);
            } else if (param == record->paramBW && isSnapAddBand) {
                error = param->setRealValue(n, CSubDouble(getSnapBandwidth(layer, norm.x, AddingSnapMaxOctaves)),
                                            group);
                // Remembered so that the bandwidth reset after the loop does not replace the value
                // just measured.
                snapped = true;
            } else {
                // Whatever has no rule of its own starts at its param's default, including the
                // bandwidth when the band is neither temporary nor snapped.
                error = param->setAutomationValue(n, CSubDouble(param->getDefAutomationValue(n, 0)), group);
            }
            if (error)
                return LUMO_ERROR_PASS(error, getFullName());
        }
        if (!isTemporary)
            getGroupUndo().submit(CString("Control point add"));
        if (!snapped && record->paramBW != nullptr && !isTemporary)
            if (long error = record->paramBW->reset(n, false, true, -1, -1))
                return LUMO_ERROR_PASS(error, getFullName());
        if (record->paramDyn != nullptr)
            if (long error = record->paramDyn->reset(n, false, true, -1, -1))
                return LUMO_ERROR_PASS(error, getFullName());
        updateLayerPointsFromParams(layer);
        index = n;
    }

    if (!isSimpleXYParamMode && selection != nullptr)
        selection->requestActivePoint(CCSPointIndex(layer, index));
    if (long error = updateControlSurface())
        return LUMO_ERROR_PASS(error, getFullName());
    if (index >= 0)
        lastInsertedPoint = CCSPointIndex(layer, index);
    return 0;
}

// Measures the distance in octaves from a new band at normX to the nearest band that has a filter
// type, and limits it to the range above. A band at 1000 with a neighbour at 2000 gets 1 octave; a
// neighbour at 1100 gives about 0.14, raised to 0.25, and one at 8000 gives 3, cut to 2.5.
double CControlSurfaceBase::getSnapBandwidth(int layer, double normX, double fallback)
{
    CCSLayerStruct* record = getLayer(layer);
    if (record == nullptr || record->paramX == nullptr || record->paramX->getBridge() == nullptr)
        return fallback;
    CParamBridge* bridge = record->paramX->getBridge();
    const auto frequencyAt = [&](double position) {
        return bridge->convertAutomationToRealValue(convertNormVisualPosToAutomation(position, false, layer), 0);
    };
    const double fNew = frequencyAt(normX);
    // Written as a negated comparison so that NaN is refused too. It also keeps zero and negative
    // values out of the division and the logarithm below.
    if (!(fNew >= 1.0))
        return fallback;
    int nearest = -1;
    double best = 1e10;
    for (int i = 0; i < std::min(record->pointCount, record->points.getCount()); ++i) {
        const CCSPointStruct& point = record->points[i];
        if (point.filterMode == 0)
            continue;
        // Nearness is judged on the visual x; only the winner is converted to a frequency.
        const double d = std::fabs(normX - point.x);
        if (d < best) {
            best = d;
            nearest = i;
        }
    }
    if (nearest < 0)
        return fallback;
    const double fNear = frequencyAt(record->points[nearest].x);
    if (!(fNear >= 1.0))
        return fallback;
    const double octaves = std::fabs(std::log(fNear / fNew)) / std::log(2.0);
    if (octaves > AddingSnapMaxOctaves)
        return AddingSnapMaxOctaves;
    return std::max(AddingSnapMinOctaves, octaves);
}

// A simple x-y layer closes the gap and keeps its order. Any other layer copies its last band over
// the removed one and lowers the count: removing band 1 of 5 moves band 4 to index 1 and leaves 4.
// An index kept for the last band is therefore stale afterwards.
long CControlSurfaceBase::deletePoint(const CCSPointIndex& point, bool isTemporary, int group)
{
    CCSLayerStruct* record = getLayer(point.layer);
    if (record == nullptr || point.point < 0)
        return 0;
    clearHoveredPoints();
    if (selection != nullptr)
        selection->clearSelectedPoints(true);
    if (isSimpleXYParamMode && isXYFromBridge) {
        updateLayer(point.layer);
        if (long error = sendLayerUpdates())
            return LUMO_ERROR_PASS(error, getFullName());
    }
    // The sweep's layer keeps its count parameter, but only the sweep's own deletes are temporary:
    // the layer index alone (0 when no layer is named) would take every curve of layer 0 for it.
    const bool shifting = isSimpleXYParamMode && !isTemporary;
    int n = 0;
    if (shifting) {
        // The two end points of a simple x-y layer are never removed; deleting one puts its y back
        // to the default.
        if (point.point == 0 || point.point == record->pointCount - 1)
            return restoreDefValue(point);
        int maximum = 0;
        if (long error = getPointCount(point.layer, n, maximum, group))
            return LUMO_ERROR_PASS(error, getFullName());
    } else {
        if (record->paramCount == nullptr)
            return 0;
        n = roundToIntSaturated(record->paramCount->getRealValue(0, group));
    }
    // Without a band at that index the last band would be copied over nothing and the count
    // would drop all the same: nothing is removed instead.
    if (n < 1 || point.point >= n)
        return 0;
    // A temporary delete goes ahead only if the element still has the filter type the sweep
    // forces. This keeps it from removing a different band that now sits at that index.
    if (isTemporary && sweep.getTempFilterMode() != -1 && record->paramFilterMode != nullptr &&
        roundToIntSaturated(record->paramFilterMode->getRealValue(point.point, group)) != sweep.getTempFilterMode())
        return 0;

    // As when adding, the count comes last, so the last band is copied while the count still
    // covers it.
    CUIParam* order[] = {record->paramXY, record->paramX, record->paramY, record->paramBW,
                         record->paramDyn, record->paramFilterMode, record->paramPrevFilterMode, record->paramCount};
    for (CUIParam* param : order) {
        if (param == nullptr)
            continue;
        if (!isTemporary)
            getGroupUndo().registerParamChange(param);
        long error = 0;
        if (shifting) {
            if (param == record->paramCount)
                continue;
            // With 4 points and point 1 removed, values 0, 2 and 3 are collected and written to
            // elements 0 to 2.
            CInitArray<CSubDouble, 32> kept;
            for (int i = 0; i < n; ++i)
                if (i != point.point)
                    kept.add(param->getAutomationValue(i, group));
            error = param->setAutomationValues(0, n - 1, kept.getItems(), true, group);
        } else if (param == record->paramCount) {
            error = param->setRealValue(0, CSubDouble(std::max(0, n - 1)), group);
        } else {
            // If the removed band is itself the last one, this copies it onto itself and the lower
            // count alone removes it.
            error = param->setAutomationValue(point.point, param->getAutomationValue(n - 1, group), group);
        }
        if (error)
            return LUMO_ERROR_PASS(error, getFullName());
    }
    if (!isTemporary)
        getGroupUndo().submit(CString("Control point remove"));
    updateLayerPointsFromParams(point.layer);
    return 0;
}

// Only y returns to its default; x stays where it is. The value is set on the surface's point and
// then sent as a held update, rather than written to the param directly.
long CControlSurfaceBase::restoreDefValue(const CCSPointIndex& point)
{
    if (!isSimpleXYParamMode)
        return 0;
    CCSPointStruct* record = getPointStruct(point);
    CCSLayerStruct* layer = getLayer(point.layer);
    if (record == nullptr || layer == nullptr || layer->paramXY == nullptr)
        return 0;
    // Component 1 of an x-y value is y, as in the sort below.
    record->y = std::clamp(
        convertAutomationToNormVisualPos(layer->paramXY->getDefAutomationValue(point.point, 1), true, point.layer), 0.0,
        1.0);
    updateLayerPoint(point);
    if (long error = sendLayerUpdates())
        return LUMO_ERROR_PASS(error, getFullName());
    if (selection != nullptr)
        selection->clearSelectedPoints(true);
    clearHoveredPoints();
    requestLayout();
    return 0;
}

// An error on one param is reported and the remaining params are still reset. The index check
// comes first because the layer is then accessed without another test.
void CControlSurfaceBase::resetLayerPoint(const CCSPointIndex& point)
{
    if (!checkPointIndex(point))
        return;
    CUIParam* params[7];
    layerValueParams(layers[point.layer], params);
    for (CUIParam* param : params)
        if (param != nullptr)
            if (long error = param->reset(point.point, true, false, -1, -1))
                echoErrorChain(LUMO_ERROR_PASS(error, getFullName()));
}

void CControlSurfaceBase::resetSliderAt(double x, double y, bool alsoLinked)
{
    if (!isSliderMode)
        return;
    // The bound of 1e10 is far beyond any pixel distance, so the nearest selectable point is taken
    // however far away the click is.
    const int i = getNearestDrawPoint(x, y, true, false, 1e10, false);
    if (i >= 0) {
        const CCSPointIndex point = drawPoints[i].index;
        resetLayerPoint(point);
        // The linked layer is reset at the same point index; resetLayerPoint checks whether that
        // index exists there.
        if (alsoLinked && isLayer(point.layer))
            resetLayerPoint(CCSPointIndex(getLayerByName(layers[point.layer].linkedLayerName), point.point));
    }
    clearHoveredPoints();
    hoveredSliderPoint = noPoint;
}

// Orders the points by automation x, adds the extra one if given, and writes the list back only if
// an index changed or a point was added. It works in stages: collect everything into a map keyed
// by x, walk the map to assign the new indices, then store the result.
long CControlSurfaceBase::sortSimpleXYPoints(int layer, bool apply, int group, const CPoint* extra)
{
    CCSLayerStruct* record = getLayer(layer);
    if (!isSimpleXYParamMode || !apply || record == nullptr || record->paramXY == nullptr)
        return 0;
    int n = 0;
    int maximum = 0;
    if (long error = getPointCount(layer, n, maximum, group))
        return LUMO_ERROR_PASS(error, getFullName());

    CMap<int, CPointSortMapItem> sorted;
    const auto insert = [&sorted](int index, double ax, double ay) {
        // The key is x in steps of 1/10000, and a taken key moves up to the next free one so that
        // no point is lost. Two points at 0.25 get 2500 and 2501, in the order they were inserted.
        // The walk below relies on the map running in ascending key order.
        int key = roundToIntSaturated(ax * 10000.0);
        while (sorted.findNode(key) != nullptr)
            ++key;
        CPointSortMapItem& item = sorted[key];
        item.index = index;
        item.x = ax;
        item.y = ay;
    };
    const bool fromPoints = getIsPointDragStarted();
    for (int i = 0; i < n; ++i) {
        // During a point drag the positions come from the surface's points; otherwise they come
        // from the param.
        if (fromPoints) {
            const CCSPointStruct& point = record->getPoint(i);
            insert(i, convertNormVisualPosToAutomation(point.x, false, layer),
                   convertNormVisualPosToAutomation(point.y, true, layer));
        } else {
            const CSubDouble value = record->paramXY->getAutomationValue(i, group);
            insert(i, value[0], value[1]);
        }
    }
    // Inserted last, so at an equal x the new point lands after the existing ones. Index -1 marks
    // it as having no former position.
    if (extra != nullptr)
        insert(-1, extra->x, extra->y);

    // These are working copies; the members are replaced only after the walk has shown that
    // something changed.
    CInitArray<CCSPointIndex, 32> hovered = hoveredPoints;
    CControlSurfaceSelection::CIndexList selected;
    CControlSurfaceSelection::CIndexList segmentEnds;
    if (selection != nullptr) {
        selected = selection->getSelectedPoints();
        segmentEnds = selection->getSegmentEndPoints();
    }
    CCSPointIndex hovered1 = hoveredPoint;
    CCSPointIndex dragged = dragPoint;
    const bool dragging = dragInfo.getIsStarted();
    const auto renumber = [layer](CInitArray<CCSPointIndex, 32>& list, int from, int to) {
        for (CCSPointIndex& entry : list)
            if (entry.layer == layer && entry.point == from) {
                entry.point = to;
                return;
            }
    };

    CInitArray<CSubDouble, 32> values;
    bool changed = false;
    int j = 0;
    for (auto it = sorted.begin(); it != sorted.end(); ++it, ++j) {
        const CPointSortMapItem& item = it.value();
        CSubDouble& value = values.add();
        value[0] = item.x;
        value[1] = item.y;
        // Overwriting the points in place is possible because all positions were already copied
        // into the map.
        CCSPointStruct& point = record->getPoint(j);
        point.x = std::clamp(convertAutomationToNormVisualPos(item.x, false, layer), 0.0, 1.0);
        point.y = std::clamp(convertAutomationToNormVisualPos(item.y, true, layer), 0.0, 1.0);
        // The added point's -1 never equals j, so an insert always counts as a change and gets
        // written.
        if (item.index == j)
            continue;
        changed = true;
        if (item.index < 0)
            continue;
        renumber(hovered, item.index, j);
        renumber(selected, item.index, j);
        if (segmentEnds.getCount() == 2)
            renumber(segmentEnds, item.index, j);
        if (dragging) {
            if (dragged == CCSPointIndex(layer, item.index))
                dragged.point = j;
            if (hovered1 == CCSPointIndex(layer, item.index))
                hovered1.point = j;
        }
    }
    // A sort that leaves the order as it was writes no param, even if the positions came from a
    // running drag.
    if (!changed)
        return 0;
    hoveredPoints = hovered;
    hoveredPoint = hovered1;
    dragPoint = dragged;
    if (selection != nullptr)
        selection->replaceIndices(selected, segmentEnds);
    // The flag becomes true unless both ends match in the same order: a segment from 2 to 3 with
    // ends 3 and 2 counts as reversed.
    if (dragSegment >= 0 && dragSegment < segments.getCount() && segmentEnds.getCount() == 2)
        isDragSegmentReversed = !(segments[dragSegment].from == segmentEnds[0] && segments[dragSegment].to == segmentEnds[1]);
    // The whole list goes out from element 0, so 4 points and an added one are written as 5
    // values.
    if (long error = record->paramXY->setAutomationValues(0, values.getCount(), values.getItems(), true, group))
        return LUMO_ERROR_PASS(error, getFullName());
    return 0;
}

} // namespace lumo

namespace lumo {

// Compares against the values of the sweep's map, not its keys, so it walks all entries until one
// matches.
bool CControlSurfaceBase::isSweepTempPoint(const CCSPointIndex& point) const
{
    const CMap<int, CCSPointIndex>& temp = sweep.getTempPoints();
    for (auto it = temp.begin(); it != temp.end(); ++it)
        if (it.value() == point)
            return true;
    return false;
}

} // namespace lumo
