/*
 * Holds which points and which segment of the surface are selected, and carries changes of the
 * active point. Points enter the selection through selectPoint, which turns away those that
 * isSelectable refuses. The active point itself lives in the surface: requestActivePoint only
 * writes the layers' selection params, while setNextActivePoint leaves a point waiting that
 * actualizeNextActivePoint later applies through updateActivePoint. Separate copies of the
 * selection let a segment press or a sweep be undone. Indices can go stale when layers or points
 * change, and validateSelectedPoints drops those.
 */
#include "CControlSurfaceSelection.h"

#include "CControlSurfaceBase.h"
#include "CMap.h"
#include "CUIParam.h"

LUMO_SOURCE_FILE("Sources/UI/Controls/CControlSurfaceSelection")

namespace lumo {

long CControlSurfaceSelection::setControlSurface(CControlSurfaceBase* owner)
{
    // May be null; the methods that use the surface test for it.
    surface = owner;
    return 0;
}

bool CControlSurfaceSelection::isSelectable(const CCSPointIndex& point) const
{
    // The index check comes first, because the layer is used below without a null test.
    if (surface == nullptr || !surface->checkPointIndex(point))
        return false;
    const CControlSurfaceStructs::CCSLayerStruct* layer = surface->getLayer(point.layer);
    return !layer->isInactive && !layer->isPointsHidden && !layer->isFreeformDrawing;
}

CUIParam* CControlSurfaceSelection::selectionParamOf(int layer) const
{
    const CControlSurfaceStructs::CCSLayerStruct* record = surface != nullptr ? surface->getLayer(layer) : nullptr;
    return record != nullptr ? record->paramSel : nullptr;
}

// Marked points are a second list beside the selection. Selecting a point again with mark false
// keeps it selected but takes its mark away.
void CControlSurfaceSelection::selectPoint(const CCSPointIndex& point, bool mark)
{
    if (!isSelectable(point))
        return;
    selectedPoints.addUnique(point);
    if (mark)
        markedPoints.addUnique(point);
    else
        markedPoints.remove(point);
}

void CControlSurfaceSelection::clearSelectedPoint(const CCSPointIndex& point)
{
    selectedPoints.remove(point);
    markedPoints.remove(point);
}

// A selected segment is not reset here; clearSelectedSegment does that.
void CControlSurfaceSelection::clearSelectedPoints(bool clearActive)
{
    selectedPoints.clear();
    markedPoints.clear();
    if (clearActive)
        requestActivePoint(CCSPointIndex());
    if (surface != nullptr) {
        surface->markNeedsUpdate();
        surface->redrawAll();
    }
}

void CControlSurfaceSelection::clearSelectedSegment()
{
    // Without this test a call with no segment selected would overwrite the current selection with
    // the older copy.
    if (selectedSegment == -1)
        return;
    selectedPoints = selectionBeforePress;
    selectedSegment = -1;
    segmentEndPoints.clear();
}

void CControlSurfaceSelection::selectPointAndMakeActive(const CCSPointIndex& point)
{
    // Passing false keeps the active point out of the clearing, so the params are written by the
    // single request below and not first reset to 0.
    clearSelectedPoints(false);
    selectPoint(point, false);
    requestActivePoint(point);
}

// A drawn point wins over a segment, which is looked for only when no point is found. With toggle,
// a selected point is dropped, and if it was the active one, the request for no active point goes
// out too. Any other point is requested as active and selected with a mark.
long CControlSurfaceSelection::selectPointAt(double x, double y, bool toggle, bool editableOnly)
{
    if (surface == nullptr)
        return 0;
    surface->markNeedsUpdate();
    surface->redrawAll();
    const auto& drawn = surface->getDrawPoints();
    if (drawn.isEmpty())
        return 0;
    const int n = surface->getNearestDrawPoint(x, y, editableOnly, false, 1e10, false);
    if (n >= 0) {
        const CCSPointIndex p = drawn[n].index;
        if (toggle && isPointSelected(p)) {
            if (p == surface->getActivePoint())
                requestActivePoint(CCSPointIndex());
            clearSelectedPoint(p);
        } else {
            requestActivePoint(p);
            selectPoint(p, true);
        }
    } else {
        // A miss stores a negative index, so a segment selected before does not linger. A hit
        // selects both ends unmarked and requests no active point.
        selectedSegment = surface->getNearestSegment(x, y, editableOnly);
        if (selectedSegment >= 0) {
            const CControlSurfaceStructs::CCSSegmentStruct& segment = surface->getSegments()[selectedSegment];
            surface->getDragInfo().fixDeltaX(true, false);
            selectPoint(segment.from, false);
            selectPoint(segment.to, false);
            segmentEndPoints.clear();
            segmentEndPoints.add(segment.from);
            segmentEndPoints.add(segment.to);
        }
    }
    surface->calcWeakUpdates();
    return 0;
}

bool CControlSurfaceSelection::hasSelectedPointsAt(double x, double y) const
{
    if (surface == nullptr)
        return false;
    const auto& drawn = surface->getDrawPoints();
    for (int i = 0; i < drawn.getCount(); ++i) {
        const auto& point = drawn[i];
        const CRectangle& a = point.area;
        // The left and top edges belong to the area, the right and bottom ones do not: with x 10
        // and width 8, 10 hits and 18 misses. The search goes on past unselected points, so a
        // selected one in an overlapping area is still found.
        if (x >= a.x && y >= a.y && x < a.x + a.width && y < a.y + a.height && isPointSelected(point.index))
            return true;
    }
    return false;
}

// Steps through the drawn points by horizontal position, across layers, and wraps at both ends.
// With no active point it starts at point 0 of the edit layer, whatever the direction.
long CControlSurfaceSelection::selectNextActivePoint(int direction)
{
    if (surface == nullptr || surface->getLayerCount() == 0)
        return 0;
    const CCSPointIndex& active = surface->getActivePoint();
    CCSPointIndex target;
    if (active.layer == -1 || active.point == -1) {
        target = CCSPointIndex(surface->getEditLayer(), 0);
    } else {
        CMap<int, CCSPointIndex> byColumn;
        const auto& drawn = surface->getDrawPoints();
        for (int i = 0; i < drawn.getCount(); ++i) {
            const auto& point = drawn[i];
            // The key is the x position in whole thousandths. Points that share a key would
            // replace each other in the map, so a later one moves to the next free key: two points
            // at 0.25 get 250 and 251.
            int key = point.pos.x * 1000;
            while (byColumn.findNode(key) != nullptr)
                ++key;
            byColumn[key] = point.index;
        }
        CIndexList list;
        for (auto it = byColumn.begin(); it != byColumn.end(); ++it)
            list.add(it.value());
        const int e = list.find(active);
        int i = e + direction;
        // With five entries, a step of 1 from index 4 goes to 0 and a step of -1 from 0 goes to 4.
        // An empty list gives -1 here, which the test below keeps from being used.
        if (i < 0)
            i = list.getCount() - 1;
        else if (i >= list.getCount())
            i = 0;
        if (list.isEmpty()) {
            target = active;
        } else {
            target = list[i];
            if (!surface->checkPointIndex(target)) {
                const auto* edit = surface->getLayer(surface->getEditLayer());
                target.point = direction > 0 ? 0 : (edit != nullptr ? edit->pointCount - 1 : -1);
            }
        }
    }
    selectPointAndMakeActive(target);
    return 0;
}

// Writes the params and leaves the surface's active point as it is. The value is the point's index
// plus one, with 0 for none: point 4 is written as 5.
void CControlSurfaceSelection::requestActivePoint(const CCSPointIndex& point)
{
    if (surface == nullptr)
        return;
    CUIParam* former = selectionParamOf(surface->getActivePoint().layer);
    CUIParam* next = selectionParamOf(point.layer);
    // The former layer's param is set to 0 only if the next one has another bridge; with a shared
    // bridge the write below already replaces the value.
    if (former != nullptr && former->getBridge() != (next != nullptr ? next->getBridge() : nullptr))
        former->setRealValue(0, CSubDouble(0.0), -1);
    if (next != nullptr)
        next->setRealValue(0, CSubDouble(point.point + 1.0), -1);
}

void CControlSurfaceSelection::setNextActivePoint(const CCSPointIndex& point)
{
    if (surface != nullptr)
        surface->setNextActivePointRaw(point);
}

// Applies the waiting point, if there is one, and then empties the slot. With no return value to
// carry them, errors are echoed, and a failed step does not stop the next.
void CControlSurfaceSelection::actualizeNextActivePoint()
{
    if (surface == nullptr)
        return;
    const CCSPointIndex next = surface->getNextActivePoint();
    if (next.layer != -1 && next.point != -1) {
        if (long error = updateActivePoint(next, false))
            echoErrorChain(error);
        if (long error = surface->updateExportedReadouts())
            echoErrorChain(error);
        if (long error = surface->updateCurrentGraphPointAttr(false))
            echoErrorChain(error);
    }
    surface->setNextActivePointRaw(CCSPointIndex());
}

long CControlSurfaceSelection::updateActivePoint(const CCSPointIndex& point, bool dropPending)
{
    if (surface == nullptr)
        return 0;
    // Done before the early return, so a waiting point is dropped in simple XY mode as well.
    if (dropPending)
        surface->setNextActivePointRaw(CCSPointIndex());
    if (surface->getIsSimpleXYParamMode())
        return 0;
    const CCSPointIndex former = surface->getActivePoint();
    if (surface->checkPointIndex(point)) {
        surface->setActivePointRaw(point);
        // This attribute counts from 0 and uses -1 for none, unlike the selection param, which
        // counts from 1.
        if (long error = surface->setAttribute(CString("curpos-band-sel"), point.point, true))
            return LUMO_ERROR_PASS(error, surface->getFullName());
        selectPoint(point, false);
    } else {
        if (long error = surface->setAttribute(CString("curpos-band-sel"), -1, true))
            return LUMO_ERROR_PASS(error, surface->getFullName());
        surface->setActivePointRaw(CCSPointIndex());
    }
    if (surface->getActivePoint() != former)
        surface->requestLayout();
    return 0;
}

const CControlSurfaceSelection::CCSPointIndex& CControlSurfaceSelection::getActivePoint() const
{
    // Static, so the returned reference stays valid after the call.
    static const CCSPointIndex none;
    return surface != nullptr ? surface->getActivePoint() : none;
}

const CControlSurfaceSelection::CCSPointIndex& CControlSurfaceSelection::getSelectedPoint(int i, bool marked) const
{
    // The index is not checked here; it must lie below getSelectedPointCount for the same list.
    return marked ? markedPoints[i] : selectedPoints[i];
}

int CControlSurfaceSelection::getSelectedPointCount(bool marked) const
{
    return marked ? markedPoints.getCount() : selectedPoints.getCount();
}

bool CControlSurfaceSelection::canScalePoint(CUIParam* param, int element) const
{
    if (selectedPoints.isEmpty())
        return true;
    if (surface == nullptr)
        return false;
    for (int l = 0; l < surface->getLayerCount(); ++l) {
        const auto* layer = surface->getLayer(l);
        // Several layers may use the same param, so the search goes on: with the param on layers 0
        // and 2 and point 3 of layer 2 selected, element 3 may move and element 4 may not.
        if (layer->paramXY != param && layer->paramY != param)
            continue;
        for (const CCSPointIndex& index : selectedPoints)
            if (index.layer == l && index.point == element)
                return true;
    }
    return false;
}

// Saves the selection and the active point, but not the marks.
void CControlSurfaceSelection::rememberStateBeforeSweep()
{
    if (surface != nullptr)
        surface->rememberActivePointBeforeSweep();
    selectionBeforeSweep = selectedPoints;
}

void CControlSurfaceSelection::restoreStateBeforeSweep()
{
    selectedPoints = selectionBeforeSweep;
    // The copy is used up, so each restore needs its own rememberStateBeforeSweep; a second
    // restore would empty the selection.
    selectionBeforeSweep.clear();
    if (surface != nullptr)
        requestActivePoint(surface->getActivePointBeforeSweep());
}

void CControlSurfaceSelection::validateSelectedPoints()
{
    if (surface == nullptr)
        return;
    // Walks from the end, because erasing an entry shifts only those already checked.
    for (CIndexList* list : {&selectedPoints, &markedPoints})
        for (int i = list->getCount() - 1; i >= 0; --i)
            if (!surface->checkPointIndex((*list)[i]))
                list->erase(i);
}

} // namespace lumo
