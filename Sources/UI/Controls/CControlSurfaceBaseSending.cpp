// Held updates and sending the records' values to the layers' params in runs.
#include "CControlSurfaceBase.h"

#include "CAudioInterfaceClient.h"
#include "CUIParam.h"
#include "DoubleEpsilon.h"

#include <algorithm>
#include <cmath>

// Collects point changes from the surface, sends them to the params in batches, and controls when
// held params are let go. updateLayer and updateLayerPoint only mark what changed;
// sendLayerUpdates later gathers the values per param and element and sends neighbouring elements
// in one call. holdEditableLayers and unholdEditableLayers bracket an edit, with the release
// delayed by a timer whose tick has to lead to doUnholdEditableLayers. calcWeakUpdates is
// separate: it compares the drawn points with a snapshot and redraws only the slider bars that
// differ.
LUMO_SOURCE_FILE("Sources/UI/Controls/CControlSurfaceBase")

namespace lumo {

CUIParamGroupUndo& CControlSurfaceBase::getGroupUndo()
{
    // The client may be made after the surface; the record opens once it is there.
    if (groupUndo.getUndoId() == -1)
        if (CAudioInterfaceClient* client = interfaceClient.get())
            groupUndo.setInterfaceClient(client);
    return groupUndo;
}

// Calls apply for each value param of the editable layers and stops at the first error, leaving
// the remaining params unvisited. Null entries of the array are skipped, since a layer need not
// have every kind of param.
template <class F>
long CControlSurfaceBase::forEachEditableValueParam(F&& apply)
{
    for (int l = 0; l < layers.getCount(); ++l) {
        if (!layers[l].isEditable)
            continue;
        CUIParam* params[7];
        layerValueParams(layers[l], params);
        for (CUIParam* param : params)
            if (param != nullptr)
                if (long error = apply(param))
                    return error;
    }
    return 0;
}

// The test for an existing hold keeps repeated calls from holding a param twice, so the single
// unhold per param in doUnholdEditableLayers is enough. The lambda returns 0 throughout, so there
// is no result to check.
void CControlSurfaceBase::holdEditableLayers()
{
    forEachEditableValueParam([](CUIParam* param) {
        if (!param->areUpdatesHeld())
            param->holdUpdates();
        return 0L;
    });
}

// A delayed release that is still running is carried out at once before a new timer is made, so no
// more than one timer is bound at a time. The params stay held until the new timer's tick is
// handled.
long CControlSurfaceBase::unholdEditableLayers()
{
    if (unholdTimer.get() != nullptr)
        if (long error = doUnholdEditableLayers())
            return LUMO_ERROR_PASS(error, getFullName());
    CAttributeMap attrs;
    attrs[CString("interval")] = getDoubleAttribute(CString("unhold-time"));
    CObject* timer = nullptr;
    // Creation attributes, so that the unhold time wins over the template's interval.
    if (long error = createChild(timer, getStringAttribute(CString("interval-timer-tag")), CString("unhold-timer"), true,
                                 &attrs, nullptr))
        return LUMO_ERROR_PASS(error, getFullName());
    unholdTimer.bindRequired(this, timer->getFullName(), CString(), nullptr, CString());
    unholdTimer.listen(CString("tick"), CString("unhold-timer"));
    return 0;
}

long CControlSurfaceBase::doUnholdEditableLayers()
{
    // The target is reset before the timer is released, so unholdTimer does not point at a
    // released object while the params are let go. Called without a timer, this simply unholds.
    if (CObject* timer = unholdTimer.get()) {
        unholdTimer.reset();
        timer->release();
    }
    if (long error = forEachEditableValueParam([](CUIParam* param) { return param->unholdUpdates(); }))
        return LUMO_ERROR_PASS(error, getFullName());
    return 0;
}

// A whole layer covers its points, so the single marks are dropped and no point is sent twice.
void CControlSurfaceBase::updateLayer(int layer)
{
    pendingLayers[layer] = true;
    pendingPoints.erase(layer);
}

void CControlSurfaceBase::updateLayerPoint(const CCSPointIndex& index)
{
    // In this mode a change of one point is widened to its whole layer.
    if (isSimpleXYParamMode && isXYFromBridge) {
        updateLayer(index.layer);
        return;
    }
    // A layer that is already marked as a whole includes this point, so nothing is added.
    if (pendingLayers.findNode(index.layer) == nullptr)
        pendingPoints[index.layer][index.point] = true;
}

// The layer's entry goes with its last point, so pendingPoints holds no empty sets. A layer marked
// as a whole is not affected.
void CControlSurfaceBase::forgetPendingPoint(const CCSPointIndex& index)
{
    auto* points = pendingPoints.findNode(index.layer);
    if (points == nullptr)
        return;
    points->value.erase(index.point);
    if (points->value.isEmpty())
        pendingPoints.erase(index.layer);
}

long CControlSurfaceBase::sendLayerUpdates()
{
    CValueMap values;
    CMap<int, bool> changedLayers;
    // Linked changes go into the map first, as offsets to the param's present value. A pending
    // record of the same element is written later and replaces them.
    for (const CCSLinkedChangeStruct& change : linkedChanges) {
        if (!checkPointIndex(change.index))
            continue;
        CCSLayerStruct& layer = layers[change.index.layer];
        const int element = change.index.point;
        if ((change.changeX || change.changeY) && layer.paramXY != nullptr) {
            CSubDouble value = layer.paramXY->getAutomationValue(element, -1);
            value[0] = std::clamp(value[0] + change.deltaX, 0.0, 1.0);
            value[1] = std::clamp(value[1] + change.deltaY, 0.0, 1.0);
            values[layer.paramXY][element] = value;
        }
        // The clamp keeps the sum in the automation range: 0.95 moved by 0.1 gives 1.0.
        if (change.changeX && layer.paramX != nullptr)
            values[layer.paramX][element] =
                CSubDouble(std::clamp(layer.paramX->getAutomationValue(element, -1) + change.deltaX, 0.0, 1.0));
        if (change.changeY && layer.paramY != nullptr)
            values[layer.paramY][element] =
                CSubDouble(std::clamp(layer.paramY->getAutomationValue(element, -1) + change.deltaY, 0.0, 1.0));
    }
    linkedChanges.clear();

    // A layer or point may have gone since it was marked, so each index is checked again before
    // use.
    for (auto it = pendingLayers.begin(); it != pendingLayers.end(); ++it)
        if (isLayer(it.key()))
            for (int i = 0; i < layers[it.key()].pointCount; ++i)
                sendLayerUpdatesSinglePoint(it.key(), i, values, changedLayers);
    pendingLayers.clear();
    for (auto it = pendingPoints.begin(); it != pendingPoints.end(); ++it)
        if (isLayer(it.key()))
            for (auto point = it.value().begin(); point != it.value().end(); ++point)
                sendLayerUpdatesSinglePoint(it.key(), point.key(), values, changedLayers);
    // All queues are empty before the first param is set. A change marked while the params are
    // being set therefore stays queued for the next call.
    pendingPoints.clear();

    CInitArray<CSubDouble, 32> run;
    for (auto it = values.begin(); it != values.end(); ++it) {
        CUIParam* param = it.key();
        const CMap<int, CSubDouble>& elements = it.value();
        auto element = elements.begin();
        // Splits the elements into runs of consecutive indices, which relies on the map being
        // walked in ascending order. Elements 2, 3, 4 and 7 become one call for three values from
        // 2 and one for a single value at 7.
        while (element != elements.end()) {
            const int first = element.key();
            run.clear();
            int next = first;
            while (element != elements.end() && element.key() == next) {
                run.add(element.value());
                ++element;
                ++next;
            }
            // The param is registered with the undo group before its value changes.
            getGroupUndo().registerParamChange(param);
            if (long error = param->setAutomationValues(first, run.getCount(), run.getItems(), false, -1))
                return LUMO_ERROR_PASS(error, getFullName());
        }
    }
    // Simple x-y layers keep their points sorted by x; the sorting belongs to the point
    // operations of the editing half and has nothing to do for the band layers.
    (void)changedLayers;
    return 0;
}

// Copies one point record into the map and sends nothing itself. Positions are converted from
// visual to automation values, whereas bandwidth and dyn are stored as they are. A paramXY takes
// both axes as sub-values 0 and 1 of one element.
void CControlSurfaceBase::sendLayerUpdatesSinglePoint(int layer, int point, CValueMap& values,
                                                      CMap<int, bool>& changedLayers)
{
    CCSLayerStruct* record = getLayer(layer);
    if (record == nullptr || point < 0)
        return;
    const CCSPointStruct& p = record->getPoint(point);
    const double ax = convertNormVisualPosToAutomation(p.x, false, layer);
    const double ay = convertNormVisualPosToAutomation(p.y, true, layer);
    if (record->paramXY != nullptr) {
        CSubDouble value(ax);
        value[1] = ay;
        values[record->paramXY][point] = value;
        changedLayers[layer] = true;
    }
    if (record->paramX != nullptr) {
        values[record->paramX][point] = CSubDouble(ax);
        changedLayers[layer] = true;
    }
    if (record->paramY != nullptr)
        values[record->paramY][point] = CSubDouble(ay);
    if (record->paramBW != nullptr)
        values[record->paramBW][point] = CSubDouble(p.bandwidth);
    if (record->paramDyn != nullptr)
        values[record->paramDyn][point] = CSubDouble(p.dyn);
}

// Outside the slider mode, or when the number of drawn points changed, a full layout is requested.
// Otherwise only bars whose position, hover or selection differs from the snapshot are redrawn.
void CControlSurfaceBase::calcWeakUpdates()
{
    if (!isSliderMode) {
        requestLayout();
        return;
    }
    const auto isHovered = [&](const CCSPointIndex& index) { return hoveredPoints.find(index) >= 0; };
    const auto isSelected = [&](const CCSPointIndex& index) {
        return selection != nullptr && selection->isPointSelected(index);
    };
    // A different count means the entries no longer match one to one, so the snapshot is built
    // anew. The layout request makes redrawing single bars unnecessary here.
    if (lastDrawPoints.getCount() != drawPoints.getCount()) {
        lastDrawPoints.clear();
        for (int i = 0; i < drawPoints.getCount(); ++i) {
            const CCSDrawPoint& drawn = drawPoints[i];
            CCSDrawPointLast& last = lastDrawPoints.add();
            last.index = drawn.index;
            last.isHovered = isHovered(drawn.index);
            last.isSelected = isSelected(drawn.index);
            if (const CCSPointStruct* point = getPointStruct(drawn.index)) {
                last.x = point->x;
                last.y = point->y;
            }
        }
        requestLayout();
        return;
    }
    const CRectangle& view = getLayoutRect();
    for (CCSDrawPointLast& last : lastDrawPoints) {
        const CCSPointStruct* point = getPointStruct(last.index);
        if (point == nullptr)
            continue;
        const bool hovered = isHovered(last.index);
        const bool selected = isSelected(last.index);
        if (std::fabs(point->x - last.x) <= DoubleEpsilon && std::fabs(point->y - last.y) <= DoubleEpsilon &&
            hovered == last.isHovered && selected == last.isSelected)
            continue;
        // The snapshot is updated before the bar index is checked, so a point without a bar is not
        // reported as changed on each call.
        last.x = point->x;
        last.y = point->y;
        last.isHovered = hovered;
        last.isSelected = selected;
        const int bar = last.index.point;
        if (bar < 0 || bar >= sliderBarCount)
            continue;
        // The redrawn strip spans the whole view along the bar's direction, not just the bar's
        // rectangle, so a bar that became shorter is also cleared where it used to be.
        needsRebuild = true;
        const CRectangle& rect = sliderBarRects[bar];
        const CCSLayerStruct* layer = getLayer(last.index.layer);
        if (layer != nullptr && layer->isVertical)
            redrawArea(CRectangle(rect.x, 0.0, rect.width, view.height));
        else
            redrawArea(CRectangle(0.0, rect.y, view.width, rect.height));
    }
}

} // namespace lumo
