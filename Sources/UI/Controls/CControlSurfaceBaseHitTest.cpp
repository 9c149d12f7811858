// Hit testing on the drawing model. These run on every mouse move: linear searches that allocate
// nothing.
#include "CControlSurfaceBase.h"

#include "DoubleEpsilon.h"

#include <algorithm>
#include <cmath>

// Works out what the cursor is over, using the lists of drawn points, segments and slider bars.
// hoverAt drives the search: getNearestDrawPoint comes first, getNearestSegment runs if no point
// was hit, and the snap point is looked up if nothing at all was found. Segment ends are stored
// with the draw origin included and cursor positions without it, so each segment test shifts one
// side before measuring. The distance helpers are pure geometry and report a useless hit as 1e10.
LUMO_SOURCE_FILE("Sources/UI/Controls/CControlSurfaceBase")

namespace lumo {

namespace {

// Half-open test: the left and top edges belong to the rectangle, the right and bottom edges do
// not, so a position on a shared edge hits one of two neighbours.
bool controlSurfaceRectHolds(const CRectangle& r, double x, double y)
{
    return r.x <= x && x < r.x + r.width && r.y <= y && y < r.y + r.height;
}

} // namespace

// Measures to the endless line through a and b, not to the piece between them: for p (1,3), a
// (0,0), b (4,0) it computes 12 / 16 * 4 = 3.
double CControlSurfaceBase::getDistancePointToLine(const CPoint& p, const CPoint& a, const CPoint& b)
{
    const double dx = b.x - a.x;
    const double dy = b.y - a.y;
    const double l2 = dx * dx + dy * dy;
    // Coinciding ends give NaN, which no bound accepts.
    return std::fabs((a.y - p.y) * dx - (a.x - p.x) * dy) / l2 * std::sqrt(l2);
}

double CControlSurfaceBase::getDistancePointToSegment(const CPoint& p, const CPoint& a, const CPoint& b,
                                                      CPoint* nearest, bool excludeEnds)
{
    // A cursor this close to an end belongs to the vertex, not the segment. This exit leaves
    // nearest unwritten.
    if (excludeEnds && (p.getDistanceTo(a.x, a.y) < MinDistToSegmentVertex ||
                        p.getDistanceTo(b.x, b.y) < MinDistToSegmentVertex))
        return 1e10;
    // t is the projection onto a-b times the squared length, so it is compared with l2 before any
    // division. For a (0,0), b (10,0), p (4,3), t is 40 and l2 is 100, which gives (4,0) and a
    // distance of 3.
    const double t = (p.x - a.x) * (b.x - a.x) + (p.y - a.y) * (b.y - a.y);
    CPoint at = a;
    if (t > 0.0) {
        const double l2 = (b.x - a.x) * (b.x - a.x) + (b.y - a.y) * (b.y - a.y);
        if (t >= l2)
            at = b;
        else if (std::fabs(l2) <= DoubleEpsilon)
            return 1e10;
        else
            at = CPoint(a.x + (b.x - a.x) * t / l2, a.y + (b.y - a.y) * t / l2);
    }
    if (nearest != nullptr)
        *nearest = at;
    return p.getDistanceTo(at.x, at.y);
}

double CControlSurfaceBase::getPositionOnSegment(double x, double y, const CCSSegmentStruct& segment,
                                                 CPoint& nearest) const
{
    if (segment.points.getCapacity() < 2)
        return 0.0;
    // The caller's x and y do not include the draw origin, so it is taken off the ends. The
    // nearest point comes out in the caller's coordinates too.
    const CPoint a(segment.points[0].x - getDrawOriginX(), segment.points[0].y - getDrawOriginY());
    const CPoint b(segment.points[1].x - getDrawOriginX(), segment.points[1].y - getDrawOriginY());
    getDistancePointToSegment(CPoint(x, y), a, b, &nearest, false);
    const double length = a.getDistanceTo(b.x, b.y);
    if (length < 0.001)
        return 0.0;
    return nearest.getDistanceTo(a.x, a.y) / length;
}

bool CControlSurfaceBase::isLayerSelectable(int layer) const
{
    const CCSLayerStruct* record = getLayer(layer);
    return record != nullptr && record->isEditable && !record->isInactive && !record->isPointsHidden;
}

// Returns an index into drawPoints, or -1. With xOnly neither y nor the point's hit area counts;
// otherwise the cursor must be inside that area unless ignoreHitRect is set. The bound shrinks
// with each closer point.
int CControlSurfaceBase::getNearestDrawPoint(double x, double y, bool onlySelectable, bool xOnly, double bound,
                                             bool ignoreHitRect) const
{
    bound = applyScale(bound);
    int best = -1;
    for (int i = drawPoints.getCount() - 1; i >= 0; --i) {
        const CCSDrawPoint& point = drawPoints[i];
        if (onlySelectable && !isLayerSelectable(point.index.layer))
            continue;
        double distance = 0.0;
        if (xOnly)
            distance = std::fabs(point.x - x);
        else if (ignoreHitRect || controlSurfaceRectHolds(point.area, x, y))
            distance = CPoint(point.x, point.y).getDistanceTo(x, y);
        else
            continue;
        // Walking backwards, an equal distance keeps the later-drawn point.
        if (distance < bound) {
            best = i;
            bound = distance;
        }
    }
    return best;
}

int CControlSurfaceBase::getNearestSegment(double x, double y, bool onlySelectable) const
{
    const CPoint p(x + getDrawOriginX(), y + getDrawOriginY());
    double bound = MaxDistToSegment;
    int best = -1;
    for (int i = 0; i < segments.getCount(); ++i) {
        const CCSSegmentStruct& segment = segments[i];
        if (onlySelectable && !isLayerSelectable(segment.from.layer))
            continue;
        if (segment.points.getCapacity() < 2)
            continue;
        const double d = getDistancePointToSegment(p, segment.points[0], segment.points[1], nullptr, true);
        if (d < bound) {
            best = i;
            bound = d;
        }
    }
    return best;
}

bool CControlSurfaceBase::getDragElementCoords(CPoint& out)
{
    double x = 0.0;
    double y = 0.0;
    const CControlSurfaceSelection::CIndexList* ends = selection != nullptr ? &selection->getSegmentEndPoints() : nullptr;
    if (dragSegment >= 0 && ends != nullptr && ends->getCount() == 2) {
        const CCSPointStruct* p0 = getPointStruct((*ends)[0]);
        const CCSPointStruct* p1 = getPointStruct((*ends)[1]);
        if (p0 == nullptr || p1 == nullptr)
            return false;
        double t = dragSegmentPos;
        // The selection can list the ends in the opposite order to the drawn segment. The position
        // is then mirrored, so 0.25 becomes 0.75.
        if (dragSegment < segments.getCount() && segments[dragSegment].from != (*ends)[0] &&
            segments[dragSegment].to != (*ends)[1])
            t = 1.0 - t;
        x = std::clamp(p0->x + (p1->x - p0->x) * t, 0.0, 1.0);
        y = std::clamp(p0->y + (p1->y - p0->y) * t, 0.0, 1.0);
    } else {
        const CCSPointStruct* point = getPointStruct(dragPoint);
        if (point == nullptr)
            return false;
        x = std::clamp(point->x, 0.0, 1.0);
        y = std::clamp(isGluedYValid ? point->gluedY : point->y, 0.0, 1.0);
    }
    // Point values grow upwards and view coordinates downwards: with an area at y 10 and height
    // 200, a value of 0.25 lands at 160.
    out = CPoint(actualArea.x + x * actualArea.width, actualArea.y + (1.0 - y) * actualArea.height);
    return true;
}

bool CControlSurfaceBase::isInsideSelectionArea(double x, double y) const
{
    CRectangle area = selectionArea;
    // The 7 unit margin is added only to a real area; an empty one would otherwise grow to 14 by
    // 14 and accept clicks.
    if (area.width >= 1e-5 && area.height >= 1e-5)
        area = CRectangle(area.x - 7.0, area.y - 7.0, area.width + 14.0, area.height + 14.0);
    return controlSurfaceRectHolds(area, x, y);
}

long CControlSurfaceBase::hoverAt(double x, double y)
{
    hoveredSegment = -1;
    const int i = getNearestDrawPoint(x, y, true, false, 1e10, false);
    hoveredPoints.clear();
    if (i >= 0) {
        hoveredPoints.add(drawPoints[i].index);
        hoveredPoint = drawPoints[i].index;
    } else {
        hoveredPoint = noPoint;
    }
    needsUpdate = true;
    redrawAll();
    if (i < 0)
        hoveredSegment = getNearestSegment(x, y, true);
    hoveredSliderPoint = noPoint;
    for (int bar = 0; bar < sliderBarCount; ++bar)
        if (controlSurfaceRectHolds(sliderBarRects[bar], x, y)) {
            hoveredSliderPoint = sliderBarPoints[bar];
            break;
        }
    // updateSnapPoint reads hoveredPoints, so it has to run after that list is refreshed.
    if (i < 0 && hoveredSegment < 0 && !hoveredSliderPoint.isDefined())
        updateSnapPoint();
    else
        snapPoint = CPoint();
    return 0;
}

} // namespace lumo
