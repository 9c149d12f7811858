// The gestures of the equalizer surface: moving the selected points, the selection rectangle,
// freehand strokes over the points, and the bandwidth and "dyn" drags. Values go into the point
// records and reach the parameters through the held updates; the release submits the undo step.
#include "CControlSurfaceEvents.h"

#include "CConsole.h"
#include "CHIDInfo.h"
#include "CMinMax.h"
#include "CTextView.h"
#include "CUIParam.h"
#include "CViewArea.h"

#include <algorithm>
#include <cmath>

// Turns pointer movement into new point values for the drags on the surface, working from state
// captured when a gesture starts. Start methods store the selected points' origins or start
// values, and the handlers compute each dragged value from those rather than from the last move,
// so clamping and rounding don't build up. The freehand stroke instead works from one pointer
// position to the next. Changed points are reported through updateLayerPoint. Entries in
// dragOrigins are matched to the selection by position, so the selection and the origins have to
// stay in step while a drag runs.
LUMO_SOURCE_FILE("Sources/UI/Controls/CControlSurfaceEvents")

namespace lumo {

namespace {

// Differences no larger than this count as zero, which keeps the scaling ratio and the stroke
// weight below from dividing by nothing.
constexpr double DragEpsilon = 2.220446049250313e-16;

} // namespace

// Prepares a point drag but moves nothing; the first real move in handlePointDrag does the rest.
// The thing being dragged is settled first, then the origins are taken, and only then is the scale
// anchor chosen, because that choice reads the origins.
long CControlSurfaceEvents::startDragSelectedPoints(double x, double y, double ox, double oy,
                                                    const CCSPointIndex* pressed)
{
    // The drag measures from (ox, oy) while the cursor stays where it is.
    CHIDInfo* hid = getHIDInfo();
    CPoint saved;
    if (hid != nullptr) {
        saved = CPoint(hid->lastX, hid->lastY);
        // Shifts the recorded pointer position by the distance from the cursor to (ox, oy) just
        // while dragInfo starts. With x = 110 and ox = 100, lastX is 10 lower during the call.
        hid->lastX += ox - x;
        hid->lastY += oy - y;
    }
    const CCSLayerStruct* edit = getLayer(editLayer);
    const long started = dragInfo.start(this, nullptr, edit != nullptr && edit->isVertical, true, false);
    // The recorded position is put back before the result is checked, so a failed start doesn't
    // leave it shifted.
    if (hid != nullptr) {
        hid->lastX = saved.x;
        hid->lastY = saved.y;
    }
    if (started)
        return LUMO_ERROR_PASS(started, getFullName());

    isPointDragStarted = false;
    isDragSegmentReversed = false;

    // The dragged thing is the sweep's temporary point, else the pressed point, else the nearest
    // drawn point, else a place on the nearest segment. dragSegment stays -1 in all but the last
    // case, and there dragPoint is undefined, so later code can tell the two apart.
    dragSegment = -1;
    dragSegmentPos = 0.0;
    if (sweep.isRunning())
        dragPoint = sweep.getTempPoint();
    else if (pressed != nullptr)
        dragPoint = *pressed;
    else {
        const int drawn = getNearestDrawPoint(x, y, true, false, 1e10, false);
        if (drawn >= 0)
            dragPoint = drawPoints[drawn].index;
        else {
            dragPoint = CCSPointIndex();
            const int s = getNearestSegment(x, y, true);
            if (s >= 0 && s < segments.getCount()) {
                CPoint nearest;
                dragSegment = s;
                dragSegmentPos = getPositionOnSegment(x, y, segments[s], nearest);
            }
        }
    }

    updateDragOrigins(pressed == nullptr);

    // Picks the selected point farthest from the middle line as the one that sets the scale. The
    // comparison is strict, so among equally distant points the first in the selection wins. The
    // anchor stays undefined for fewer than two points, and the drag then moves without scaling.
    scaleAnchorPoint = CCSPointIndex();
    const int n = selection != nullptr ? selection->getSelectedPointCount(false) : 0;
    if (isScaleMultiplePoints && !isSimpleXYParamMode && n >= 2) {
        const auto& selected = selection->getSelectedPoints();
        double farthest = -1.0;
        bool below = false;
        for (int i = 0; i < selected.getCount() && i < dragOrigins.getCount(); ++i) {
            const double distance = std::fabs(dragOrigins[i].y - 0.5);
            if (distance > farthest) {
                farthest = distance;
                scaleAnchorPoint = selected[i];
                below = dragOrigins[i].y < 0.5;
            }
        }
        // The reference point decides which way the drag scales. If it lies across the middle from
        // the anchor, scaleSign is -1, so the reference still follows the pointer while the anchor
        // moves the opposite way. A reference on the middle line counts as being on the anchor's
        // side.
        const CCSPointIndex& ref =
            nextActivePoint.layer != -1 && nextActivePoint.point != -1 ? nextActivePoint : activePoint;
        bool refBelow = false;
        const int k = selected.find(ref);
        if (k >= 0 && k < dragOrigins.getCount()) {
            const double originY = dragOrigins[k].y;
            refBelow = std::fabs(originY - 0.5) <= DragEpsilon ? below : originY < 0.5;
        }
        scaleSign = below == refBelow ? 1.0 : -1.0;
    }

    hoveredPoints.clear();
    if (selection != nullptr)
        for (const CCSPointIndex& point : selection->getSelectedPoints())
            hoveredPoints.add(point);

    isDraggingPoints = !isAreaSelecting;
    return 0;
}

// Takes the positions the drag is measured from and rebuilds the per-point drag entries and
// limits. It runs at the start and again from handlePointDrag when a point's height has been
// reset, so it first clears whatever an earlier call left.
void CControlSurfaceEvents::updateDragOrigins(bool useGrabOffset)
{
    CPoint element;
    dragGrabOffset = useGrabOffset && getDragElementCoords(element)
                         ? CPoint(pressPoint.x - element.x, pressPoint.y - element.y)
                         : CPoint();

    dragOrigins.clear();
    for (int l = 0; l < layers.getCount(); ++l)
        for (CCSPointStruct& point : layers[l].points)
            point.dragIndex = 0;
    // Origins taken again replace the drag points of the former ones.
    if (dragInfo.points.getCount() > 1)
        dragInfo.points.setItemCount(1);

    double minX = 1.0, maxX = 0.0, minU = 1.0, maxU = 0.0;
    if (selection != nullptr)
        for (const CCSPointIndex& index : selection->getSelectedPoints()) {
            // An origin is added before the point is looked up, so an unresolved index still fills
            // its slot. Skipping it would shift the later origins against the selection, and
            // points would jump to each other's places.
            CPoint& origin = dragOrigins.add(CPoint());
            CCSPointStruct* point = getPointStruct(index);
            if (point == nullptr)
                continue;
            origin = CPoint(std::clamp(point->x, 0.0, 1.0), clampVisualPosY(point->y));
            minX = std::min(minX, origin.x);
            maxX = std::max(maxX, origin.x);
            // Point values grow upwards while screen coordinates grow downwards, hence 1 - y. A
            // point at y = 0.8 lies 0.2 of the height below the top.
            minU = std::min(minU, 1.0 - origin.y);
            maxU = std::max(maxU, 1.0 - origin.y);
            dragInfo.points.add();
            point->dragIndex = dragInfo.points.getCount() - 1;
        }

    const double x0 = actualArea.x, y0 = actualArea.y, w = actualArea.width, h = actualArea.height;
    CRectangle outer(x0, y0, w, h);
    const CRectangle inner(x0 + minX * w, y0 + minU * h, (maxX - minX) * w, (maxU - minU) * h);
    if (isGluedYValid && isLayer(editLayer)) {
        CCSLayerStruct& layer = layers[editLayer];
        const CMinMax* range = layer.minMaxY.get();
        // Equal range ends would make the divisions below divide by zero; the plain area then
        // remains the limit.
        if (range != nullptr && layer.paramY != nullptr && range->getMax() != range->getMin()) {
            const double lo = range->getMin(), hi = range->getMax();
            const double a = layer.paramY->getDisplayValue(0.0, 0);
            const double b = layer.paramY->getDisplayValue(1.0, 0);
            // Expresses the parameter's full display span as fractions of the layer's visible
            // range. With a range of -12 to 12 and a parameter running from -24 to 24, ta is -0.5
            // and tb is 1.5, so the limit becomes twice the area's height.
            const double ta = (a - lo) / (hi - lo), tb = (b - lo) / (hi - lo);
            outer.y = h * ta;
            outer.height = h * (tb - ta);
        }
    }
    dragInfo.setMinMaxFromRect(outer, inner);
}

// Converts the parameter ends to visual positions and keeps them for one layer at a time.
// Consecutive points of the same layer reuse them, and a different layer overwrites them. The
// caller keeps the cache local to one move, so it never outlives a change of view.
void CControlSurfaceEvents::updateAutomationEnds(CAutomationEnds& ends, int layer)
{
    if (ends.layer == layer)
        return;
    ends.layer = layer;
    ends.loX = convertAutomationToNormVisualPos(0.0, false, layer);
    ends.hiX = convertAutomationToNormVisualPos(1.0, false, layer);
    ends.loY = convertAutomationToNormVisualPos(0.0, true, layer);
    ends.hiY = convertAutomationToNormVisualPos(1.0, true, layer);
}

// Keeps a coordinate at least minDistance from its neighbours, which requires the layer's points
// to be ordered along that axis. Neighbours are read where they are now, so one already moved in
// the same pass counts at its new place.
void CControlSurfaceEvents::keepMinDistance(const CCSLayerStruct& layer, int point, bool isY, double& v) const
{
    if (layer.minDistance <= 0.0)
        return;
    const auto coordinate = [&](int i) {
        const CCSPointStruct& p = layer.points[i];
        return isY ? p.y : p.x;
    };
    if (point > 0 && point - 1 < layer.points.getCount())
        v = std::max(v, coordinate(point - 1) + layer.minDistance);
    // The upper limit comes last and wins when the gap is too narrow. With neighbours at 0.40 and
    // 0.41 and a distance of 0.01, 0.405 is raised to 0.41 and then lowered to 0.40. The array may
    // hold more entries than pointCount, so both are checked.
    if (point + 1 < layer.pointCount && point + 1 < layer.points.getCount())
        v = std::min(v, coordinate(point + 1) - layer.minDistance);
}

// Places every selected point from its origin plus the total drag, then reorders the affected
// layers. The coordinates passed in are unused because dragInfo follows the pointer itself.
long CControlSurfaceEvents::handlePointDrag(double x, double y, bool recordLinked, bool fine, bool)
{
    (void)x;
    (void)y;
    const double w = actualArea.width, h = actualArea.height;
    // The width and height are divisors below, so an area smaller than one pixel ends the move
    // here.
    if (w < 1.0 || h < 1.0 || selection == nullptr)
        return 0;
    const CControlSurfaceSelection::CIndexList& selected = selection->getSelectedPoints();

    if (isGluedYValid)
        for (const CCSPointIndex& index : selected)
            if (const CCSPointStruct* point = getPointStruct(index))
                if (point->dragIndex >= 0 && point->dragIndex < dragInfo.points.getCount())
                    dragInfo.points[point->dragIndex].factor = CPoint(point->gluedDragFactor, 1.0);

    // The pointer is not wrapped around the screen here, unlike a knob's: every place of the
    // area lies on the screen, so the pointer never has to leave it, and a pointer sent to the
    // far edge would leave the band it drags, with the release coming far from where the band is
    // shown (over no view of the editor, or, from a device that reports where it is, as one
    // jump to the area's edge).
    dragInfo.update(fine);
    // Until the pointer has moved a pixel nothing is toggled, registered for undo or written, so a
    // plain click leaves the points as they are.
    if (dragInfo.getCursorDistance() < 1.0)
        return 0;

    if (!isPointDragStarted && (dragPoint.isDefined() || dragSegment >= 0)) {
        // The preparation below runs once per drag, on the first move that gets this far. Its flag
        // is cleared by startDragSelectedPoints.
        isPointDragStarted = true;
        const int n = selected.getCount();
        for (int i = 0; i < n; ++i) {
            const CCSPointIndex index = selected[i];
            if (!index.isDefined())
                continue;
            bool gluedRestore = false;
            if (long error = togglePointFilterType(index, true, i == n - 1, gluedRestore))
                return LUMO_ERROR_PASS(error, getFullName());
            CCSLayerStruct* layer = getLayer(index.layer);
            CCSPointStruct* point = getPointStruct(index);
            if (gluedRestore && layer != nullptr && layer->paramY != nullptr && point != nullptr) {
                getGroupUndo().registerParamChange(layer->paramY);
                if (long error = layer->paramY->setAutomationValue(index.point, CSubDouble(0.5), -1))
                    return LUMO_ERROR_PASS(error, getFullName());
                point->y = point->visualY = 0.5;
                // The point has just been put at 0.5, so the origins are taken again; otherwise
                // this same move would place it from its former height.
                updateDragOrigins(true);
                updateLayerPoint(index);
            }
        }
        const int anchorLayer =
            dragSegment >= 0 && dragSegment < segments.getCount() ? segments[dragSegment].from.layer : dragPoint.layer;
        if (!isLayer(anchorLayer))
            return 0;
        changedParams.clear();
        const CCSLayerStruct& anchor = layers[anchorLayer];
        for (CUIParam* param : {anchor.paramXY, anchor.paramX, anchor.paramY, anchor.paramBW, anchor.paramDyn})
            if (param != nullptr) {
                // These parameters are registered before the loop below writes any point, so the
                // undo group learns of them ahead of the drag's changes.
                changedParams.add(param);
                getGroupUndo().registerParamChange(param);
            }
    }

    const double f = dragInfo.scale;
    // This reference is taken only now because updateDragOrigins above may remove and add entries
    // in dragInfo.points, which could leave an earlier reference dangling.
    const CDragInfo::CDragPoint& first = dragInfo.points[0];
    const double dy = f * first.position.y / h;
    // Several points scale about the middle, following the one farthest from it. With that
    // one on the middle every selected point is (bands just switched on all sit at 0 dB): no
    // ratio moves them, and they move together as one point does.
    double ratio = 1.0;
    bool scaling = false;
    if (isScaleMultiplePoints && !isSimpleXYParamMode && selected.getCount() > 1) {
        const int k = selected.find(scaleAnchorPoint);
        if (k >= 0 && k < dragOrigins.getCount() && getPointStruct(scaleAnchorPoint) != nullptr) {
            const double du = f * first.offset.y / h;
            const double base = dragOrigins[k].y - 0.5;
            if (std::fabs(base) > DragEpsilon) {
                // Makes the anchor follow the pointer exactly and the others in proportion. With
                // the anchor at 0.9 and a drag of 0.1 downwards, the ratio is (0.4 - 0.1) / 0.4 =
                // 0.75, so the anchor goes to 0.8 and a point at 0.3 goes to 0.35.
                ratio = (base - du * scaleSign) / base;
                scaling = true;
            }
        }
    }

    bool segmentLayerDragged = false;
    CAutomationEnds ends;
    for (int i = 0; i < selected.getCount(); ++i) {
        const CCSPointIndex index = selected[i];
        CCSPointStruct* p = getPointStruct(index);
        if (p == nullptr)
            continue;
        CCSLayerStruct& layer = layers[index.layer];
        if (layer.isDragSegments)
            segmentLayerDragged = true;
        const bool isEnd = index.point == 0 || index.point == layer.pointCount - 1;
        // In the simple XY mode the first and last points of a layer keep their x, except in the
        // sweep's temporary layer.
        const bool fixedX = p->isFixedX || (isSimpleXYParamMode && index.layer != sweep.getTempLayer() && isEnd);
        const bool hasOrigin = i < dragOrigins.getCount();
        if (!fixedX) {
            if (hasOrigin) {
                // With glued y each point has its own drag entry, whose factor was set above, so
                // points can travel different distances for the same pointer movement. Otherwise
                // all share the first entry.
                const bool perPoint = isGluedYValid && p->dragIndex >= 0 && p->dragIndex < dragInfo.points.getCount();
                const double total = perPoint ? dragInfo.points[p->dragIndex].position.x : first.position.x;
                p->x = dragOrigins[i].x + f * total / w;
            }
            if (isSimpleXYParamMode && !sweep.isRunning() && layer.pointCount > 0) {
                const double lo = layer.getPoint(0).x + 0.001;
                // Inner points stay 0.001 inside the end points. When the ends are closer than
                // 0.002 the bounds cross; the nested min and max then yield hi, whereas std::clamp
                // would be undefined.
                const double hi = layer.getPoint(layer.pointCount - 1).x - 0.001;
                p = getPointStruct(index);
                p->x = std::min(hi, std::max(lo, p->x));
            }
            // Spacing applies along the axis the layer is ordered by: x here, y for vertical
            // layers further down. The range limits follow it and so take precedence over the
            // spacing.
            if (!layer.isVertical)
                keepMinDistance(layer, index.point, false, p->x);
            updateAutomationEnds(ends, index.layer);
            p->x = clampToAutomationEnds(std::clamp(p->x, 0.0, 1.0), ends.loX, ends.hiX);
            p->visualX = p->x;
            if (long error = updateGluedY())
                return LUMO_ERROR_PASS(error, getFullName());
            updateLayerPoint(index);
        }
        if (!p->isFixedY) {
            // When scaling, the distance from the middle is multiplied by the ratio; otherwise the
            // shared movement is subtracted, since dragging down the screen lowers y.
            if (hasOrigin)
                p->y = scaling ? (dragOrigins[i].y - 0.5) * ratio + 0.5 : dragOrigins[i].y - dy;
            if (layer.isVertical)
                keepMinDistance(layer, index.point, true, p->y);
            if (!isGluedYValid) {
                updateAutomationEnds(ends, index.layer);
                p->y = clampToAutomationEnds(clampVisualPosY(p->y), ends.loY, ends.hiY);
            }
            p->visualY = p->y;
            updateLayerPoint(index);
        }
        if (recordLinked) {
            // The linked counterpart is the point with the same number in the layer named by
            // linkedLayerName. Each counterpart has one entry, whose deltas add up from move to
            // move, unlike x and y, which are computed afresh from the origins.
            const CCSPointIndex linked(getLayerByName(layer.linkedLayerName), index.point);
            CCSLinkedChangeStruct* change = nullptr;
            for (CCSLinkedChangeStruct& entry : linkedChanges)
                if (entry.index == linked) {
                    change = &entry;
                    break;
                }
            if (change == nullptr) {
                CCSLinkedChangeStruct added;
                added.index = linked;
                change = &linkedChanges.add(added);
            }
            change->changeX = change->changeX || !p->isFixedX;
            change->changeY = change->changeY || !p->isFixedY;
            change->deltaX -= f * first.delta.x / w;
            change->deltaY -= f * first.delta.y / h;
        }
    }

    // Reordering waits until every selected point has been placed. The loop above pairs selection
    // entries with origins and point numbers, and changing the order in the middle could send a
    // value to the wrong point.
    for (auto it = pendingLayers.begin(); it != pendingLayers.end(); ++it)
        reorderLayerPoints(it.key());
    for (auto it = pendingPoints.begin(); it != pendingPoints.end(); ++it)
        reorderLayerPoints(it.key());
    if (long error = scrollToPointStart())
        return LUMO_ERROR_PASS(error, getFullName());
    if (isSimpleXYParamMode && segmentLayerDragged)
        if (long error = sendLayerUpdates())
            return LUMO_ERROR_PASS(error, getFullName());
    return 0;
}

void CControlSurfaceEvents::stopDragSelectedPoints()
{
    changedParams.clear();
    dragInfo.stop();
    // The dragged point and segment are reset only if points were really being dragged; with area
    // selection the flag was never set and they are left alone.
    if (isDraggingPoints) {
        isDraggingPoints = false;
        dragPoint = CCSPointIndex();
        dragSegment = -1;
    }
}

// Rebuilds the rectangle from its fixed start corner on each move, whichever way the pointer goes.
// Starting at 10 and moving right to 14 gives an end of 15 and a width of 5; moving left to 6
// gives a width of 4.
long CControlSurfaceEvents::handleSelectArea(double x, double y)
{
    // The pixel under the cursor belongs to the area.
    selectionAreaEnd = CPoint(x > selectionAreaStart.x ? x + 1.0 : x, y > selectionAreaStart.y ? y + 1.0 : y);
    selectionArea = CRectangle(std::min(selectionAreaStart.x, selectionAreaEnd.x),
                               std::min(selectionAreaStart.y, selectionAreaEnd.y),
                               std::fabs(selectionAreaEnd.x - selectionAreaStart.x),
                               std::fabs(selectionAreaEnd.y - selectionAreaStart.y));
    isDrawingSelectionArea = true;
    if (selectionAreaRegion >= 0) {
        changeClipRegion(selectionAreaRegion, selectionArea);
        getAlignedImageCoords(50, false, -1, -1, selectionAreaRegion, selectionFrameTopLeft50);
        getAlignedImageCoords(60, false, -1, -1, selectionAreaRegion, selectionFrameTopLeft60);
        getAlignedImageCoords(50, false, 1, 1, selectionAreaRegion, selectionFrameBottomRight50);
        getAlignedImageCoords(60, false, 1, 1, selectionAreaRegion, selectionFrameBottomRight60);
    }
    redrawAll();

    if (!isZoomSelecting)
        return 0;
    CTextView* label = zoomInLabel.get();
    if (label == nullptr)
        return 0;
    const double width = selectionArea.width;
    // Only the width decides, through the diagonal of a square of that width. A width of 7 gives
    // about 9.9 and hides the label, while 8 gives about 11.3 and shows it, however flat the
    // rectangle is.
    const bool hidden = std::sqrt(2.0 * width * width) < 10.0;
    if (long error = label->setAttribute(CString("is-hidden"), hidden ? 1 : 0, true))
        return LUMO_ERROR_PASS(error, getFullName());
    if (!hidden)
        if (CViewArea* area = label->getViewArea()) {
            area->setOuterBorderLeft(selectionArea.x + applyScale(4.0));
            area->setOuterBorderTop(selectionArea.y + applyScale(1.0));
        }
    return 0;
}

// Draws the stroke piece between the last pointer position and this one onto the points it passes.
// Points near the pointer take its position, and those skipped by a fast move get a value
// interpolated along the piece.
long CControlSurfaceEvents::handleFreeHandMode(double x, double y, bool resetToDefault)
{
    const CPoint prev = freehandLastPos;
    // The threshold is on the length of the path, not the distance from its start: 3 pixels out
    // and 3 back count as 6. The last position advances even below it, so the stroke begins where
    // the threshold is passed. Slider mode has no threshold.
    freehandDistance += std::hypot(prev.x - x, prev.y - y);
    freehandLastPos = CPoint(x, y);
    if (freehandDistance < freehandRightButtonDelta && !isSliderMode)
        return 0;

    const double minX = std::min(prev.x, x), maxX = std::max(prev.x, x);
    const double minY = std::min(prev.y, y), maxY = std::max(prev.y, y);
    const double x0 = actualArea.x, y0 = actualArea.y, w = actualArea.width, h = actualArea.height;

    // A layer without the parameter of its free axis has nothing a stroke could change: its
    // points are left alone rather than shown moved where no value follows them.
    const auto writtenParam = [](const CCSLayerStruct& layer) {
        if (layer.paramXY != nullptr)
            return layer.paramXY;
        return layer.isVertical ? layer.paramY : layer.paramX;
    };
    // Candidates are gathered before any is changed, so the gaps below are measured between points
    // the stroke can write, and locked or inactive ones don't narrow a neighbour's reach.
    freehandCandidates.clear();
    for (int i = 0; i < drawPoints.getCount(); ++i) {
        const CCSDrawPoint& drawn = drawPoints[i];
        const CCSLayerStruct* layer = getLayer(drawn.index.layer);
        if (layer == nullptr || !layer->isEditable || layer->isInactive || getPointStruct(drawn.index) == nullptr ||
            writtenParam(*layer) == nullptr)
            continue;
        CFreehandCandidate& candidate = freehandCandidates.add();
        // This is the coordinate the stroke does not change: x for vertical layers, whose points
        // move in y, and y for the others.
        candidate.c = layer->isVertical ? drawn.x : drawn.y;
        candidate.drawIndex = i;
    }

    for (const CFreehandCandidate& candidate : freehandCandidates) {
        const CCSDrawPoint& drawn = drawPoints[candidate.drawIndex];
        const CCSPointIndex index = drawn.index;
        const bool v = layers[index.layer].isVertical;
        const double c = candidate.c;
        // A candidate with no neighbour on one side keeps this huge gap, so its reach on that side
        // is practically unlimited. Candidates at the same coordinate ignore each other and are
        // all reached together.
        double gapBelow = 1e10, gapAbove = 1e10;
        for (const CFreehandCandidate& other : freehandCandidates) {
            if (&other == &candidate)
                continue;
            if (c - other.c > 0.0)
                gapBelow = std::min(gapBelow, c - other.c);
            if (other.c - c > 0.0)
                gapAbove = std::min(gapAbove, other.c - c);
        }
        const double q = v ? x : y;
        const double q0 = v ? prev.x : prev.y;
        const double boxMin = v ? minX : minY, boxMax = v ? maxX : maxY;
        double weight = -1.0;
        // A point whose half-way borders enclose the pointer gets weight 1. One merely crossed
        // gets its fraction along the piece: going from x = 100 to 200 with points at 150 and 200,
        // the first gets 0.5, so a stroke from y = 40 to 60 sets it at 50.
        if (c - gapBelow / 2.0 < q && q < c + gapAbove / 2.0)
            weight = 1.0;
        else if (boxMin < c && c < boxMax)
            weight = std::fabs(q - q0) > DragEpsilon ? std::fabs((c - q0) / (q - q0)) : 1.0;
        if (weight <= 0.0)
            continue;

        if (index.isDefined()) {
            bool gluedRestore = false;
            if (long error = togglePointFilterType(index, true, true, gluedRestore))
                return LUMO_ERROR_PASS(error, getFullName());
        }
        CCSLayerStruct& layer = layers[index.layer];
        CCSPointStruct* p = getPointStruct(index);
        if (p == nullptr)
            continue;
        CUIParam* param = writtenParam(layer);
        double& field = v ? p->y : p->x;
        field = v ? 1.0 - (prev.y - weight * (prev.y - y) - y0) / h : (prev.x - weight * (prev.x - x) - x0) / w;
        field = std::clamp(field, 0.0, 1.0);
        if (resetToDefault && layer.paramY != nullptr)
            field = convertAutomationToNormVisualPos(layer.paramY->getDefAutomationValue(index.point, 0), true,
                                                     index.layer);
        (v ? p->visualY : p->visualX) = field;
        updateLayerPoint(index);
        if (changedParams.isEmpty()) {
            getGroupUndo().registerParamChange(param);
            changedParams.add(param);
        }
    }
    return 0;
}

// ---- Bandwidth and "dyn" drags ----

CControlSurfaceEvents::CValueDragFamily CControlSurfaceEvents::bandwidthFamily()
{
    // Bundles the mode flag, drag state, start values and point field, so the same three value
    // drag methods serve both kinds of drag. The pointers refer to members of this object.
    return {&isBandwidthMode, &bandwidthDrag, &bandwidthStartValues, &CCSPointStruct::bandwidth};
}

CControlSurfaceEvents::CValueDragFamily CControlSurfaceEvents::dynFamily()
{
    return {&isDynMode, &dynDrag, &dynStartValues, &CCSPointStruct::dyn};
}

// Does nothing when the mode is already on, so a repeated call keeps the running drag's start
// values.
long CControlSurfaceEvents::startValueDrag(const CValueDragFamily& family)
{
    if (*family.mode)
        return 0;
    *family.mode = true;
    if (long error = family.drag->start(this, nullptr, false, true, false))
        return LUMO_ERROR_PASS(error, getFullName());
    family.startValues->clear();
    if (selection != nullptr)
        for (const CCSPointIndex& index : selection->getSelectedPoints())
            if (const CCSPointStruct* point = getPointStruct(index))
                family.startValues->add(point->*family.field);
    return 0;
}

// Adds one common change to the start values of all selected points, starting the drag itself if
// needed. A drag across the full area width at scale 1 covers the whole range from 0 to 1.
long CControlSurfaceEvents::handleValueDrag(const CValueDragFamily& family, bool fine)
{
    if (!*family.mode)
        if (long error = startValueDrag(family))
            return LUMO_ERROR_PASS(error, getFullName());
    CDragInfo& drag = *family.drag;
    drag.update(fine);
    drag.wrapAroundCursor();
    const double w = actualArea.width;
    if (w < 1.0 || selection == nullptr)
        return 0;
    const double f = drag.scale;
    double d = f * drag.points[0].position.x / w;

    // Where a value runs out the drag's limit is pinned at the move that reaches the end, not
    // past it, so turning back acts at once.
    const CInitArray<double, 32>& start = *family.startValues;
    double dLo = -1e300, dHi = 1e300;
    bool outside = false;
    int k = 0;
    for (const CCSPointIndex& index : selection->getSelectedPoints()) {
        if (getPointStruct(index) == nullptr || k >= start.getCount())
            continue;
        const double v = start[k++] + d;
        if (v < -0.0001 || v > 1.0001)
            outside = true;
        // Narrows the change to what every point can take, which keeps their differences. Starts
        // of 0.2 and 0.7 allow -0.2 to 0.3; a change of 0.5 is cut to 0.3 and gives 0.5 and 1.0.
        dLo = std::max(dLo, -start[k - 1]);
        dHi = std::min(dHi, 1.0 - start[k - 1]);
    }
    if (outside) {
        // The inner min keeps the lower bound from exceeding the upper one, which std::clamp
        // requires; they could cross if start values lay outside 0 to 1.
        d = std::clamp(d, std::min(dLo, dHi), dHi);
        // Reverses the formula for d, so the stored travel matches the limited change. With a
        // width of 800 and scale 1, 0.3 becomes 240 pixels, and moving back 8 gives 0.29 at once.
        drag.points[0].position.x = d * w / f;
        drag.setMinMaxAuto();
    }

    // The second pass starts counting again and skips the same points as the first, so each point
    // gets back its own start value.
    k = 0;
    for (const CCSPointIndex& index : selection->getSelectedPoints()) {
        CCSPointStruct* point = getPointStruct(index);
        if (point == nullptr || k >= start.getCount())
            continue;
        point->*family.field = std::clamp(start[k++] + d, 0.0, 1.0);
        updateLayerPoint(index);
    }
    return 0;
}

void CControlSurfaceEvents::stopValueDrag(const CValueDragFamily& family)
{
    // Without a running drag this returns early, so a stray stop doesn't move the cursor.
    if (!*family.mode)
        return;
    *family.mode = false;
    family.drag->stop();
    dragInfo.moveCursorToOrigin();
}

long CControlSurfaceEvents::startBandwidthMode()
{
    return startValueDrag(bandwidthFamily());
}

// The coordinates are unnamed because the value drag reads its travel from its own drag state.
long CControlSurfaceEvents::handleBandwidthMode(double, double, bool fine)
{
    return handleValueDrag(bandwidthFamily(), fine);
}

void CControlSurfaceEvents::stopBandwidthMode()
{
    stopValueDrag(bandwidthFamily());
}

long CControlSurfaceEvents::startDynMode()
{
    return startValueDrag(dynFamily());
}

long CControlSurfaceEvents::handleDynMode(double, double, bool fine)
{
    return handleValueDrag(dynFamily(), fine);
}

void CControlSurfaceEvents::stopDynMode()
{
    stopValueDrag(dynFamily());
}

} // namespace lumo
