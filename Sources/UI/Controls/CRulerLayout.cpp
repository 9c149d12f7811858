// The ruler's layout pass, drawing and grid positions.
#include "CRuler.h"

#include "CMinMax.h"
#include "CPoint.h"
#include "CSector.h"
#include "CUIParam.h"
#include "CViewArea.h"
#include "CViewColors.h"
#include "ErrorCodes.h"
#include "NumericHelpers.h"

#include <algorithm>
#include <cmath>

LUMO_SOURCE_FILE("Sources/UI/Controls/CRuler")

namespace lumo {

namespace {

// A coordinate snapped to its pixel: rounded to a tenth first, so that a stray ten-thousandth
// left by the layout never moves a tick.
int snap(double x)
{
    return roundToIntSaturated(CPoint::preroundCoord(x));
}

bool isSideways(CViewArea::EPlacement placement)
{
    return placement == CViewArea::PlacementLeft || placement == CViewArea::PlacementRight;
}

bool isAlong(CViewArea::EPlacement placement)
{
    return placement == CViewArea::PlacementTop || placement == CViewArea::PlacementBottom;
}

// Setting the same value again would queue the area for another pass. The area keeps its
// values as floats and rounds sizes to whole pixels.
void setSizeIfChanged(CViewArea* area, int variable, double value, void (CViewArea::*set)(double))
{
    constexpr double FloatTolerance = 1e-3;
    if (area != nullptr && std::fabs(area->getValue(variable) - value) > FloatTolerance)
        (area->*set)(value);
}

// Moves a label that would be cut by the area it may show in (start to start + size along the
// ruler) just inside it, so that the end labels of a ruler flush with its panel stay readable.
int keepInside(int start, int size, double areaStart, double areaSize)
{
    // Rounding inwards leaves only whole visible pixels. In an area of 0 to 100 a label of 20 at
    // -9 moves to 0 and one at 89 to 80.
    const int first = roundToIntSaturated(std::ceil(areaStart));
    const int last = roundToIntSaturated(std::floor(areaStart + areaSize));
    if (last - first < size)
        return start;
    if (start < first)
        return first;
    if (start + size > last)
        return last - size;
    return start;
}

} // namespace

// Fills the calculator from the ruled view and the range object, lets it compute the scale, turns
// its coordinates into pixel points and then places the label views. The order is binding: the
// calculator needs the ends and the visible window first, and the points must be ready before
// listeners are told.
long CRuler::handleViewAreaUpdate(const CRectangle& total, const CRectangle& clip)
{
    if (const long error = CView::handleViewAreaUpdate(total, clip))
        return LUMO_ERROR_PASS(error, getFullName());
    CView* ruled = ruledView.get();
    // Without a ruled view there is no axis to measure, so the points and labels of the last pass
    // stay.
    if (ruled == nullptr)
        return 0;
    if (CMinMax* range = minMax.get()) {
        calc.isLog = range->getIsLog();
        calc.scalePower = range->getScalePower();
        calc.minValue = range->getMin();
        calc.maxValue = range->getMax();
    }
    const CRectangle f = ruled->getLayoutRect();
    const CRectangle v = ruled->getClipRect();
    const CViewArea::EPlacement placement = getPlacement();
    isVertical = isSideways(placement);
    if (isVertical)
        setSizeIfChanged(getViewArea(), CViewArea::SizeX, std::round(applyScale(rulerSize)), &CViewArea::setSizeXManual);
    else
        setSizeIfChanged(getViewArea(), CViewArea::SizeY, std::round(applyScale(rulerSize)), &CViewArea::setSizeYManual);
    // The ends are the first and last pixel, hence the - 1: a height of 200 puts the maximum at 0
    // and the minimum at 199, a width of 300 puts the minimum at 0 and the maximum at 299.
    if (!isEndsSetByOwner) {
        if (isVertical) {
            calc.coordMax = 0.0;
            calc.coordMin = f.height - 1.0;
        } else {
            calc.coordMin = 0.0;
            calc.coordMax = f.width - 1.0;
        }
    }
    // r is the full area along the axis and the visible part across it: coordinates count from the
    // full area's start, while ticks and labels have to sit at the edge that can be seen. A full
    // area starting at -100 and a visible part starting at 0 with height 200 make the window 100
    // to 300.
    CRectangle r = f;
    if (isVertical) {
        r.x = v.x;
        r.width = v.width;
        calc.visibleStart = v.y - f.y;
        calc.visibleEnd = calc.visibleStart + v.height;
    } else {
        r.y = v.y;
        r.height = v.height;
        calc.visibleStart = v.x - f.x;
        calc.visibleEnd = calc.visibleStart + v.width;
    }
    const CString& lineCountPath = getStringAttribute(CString("line-count-ui-param"));
    if (calc.lineCountParam == nullptr && !lineCountPath.isEmpty())
        calc.lineCountParam = dynamic_cast<CUIParam*>(findObject(lineCountPath));
    if (calc.scaleParam == nullptr)
        calc.scaleParam = getUIParam(scaleParamSlot);
    calc.updatePositions(isVertical);

    hairlinePoints.clear();
    gridPoints.clear();
    const double baseX = placement == CViewArea::PlacementRight ? r.x + r.width : r.x;
    const double baseY = placement == CViewArea::PlacementBottom ? r.y + r.height : r.y;
    const int anchorX = snap(baseX);
    const int anchorY = snap(baseY);
    for (const auto& [level, items] : calc.hairlines) {
        for (int i = 0; i < items.getCount(); ++i) {
            CPointInt point;
            bool visible = true;
            if (isVertical) {
                point = {anchorX, snap(items[i].coord + baseY)};
                // The far edge itself is outside: a visible part from 0 to 200 accepts rows 0 to
                // 199. Both sides of the test are snapped, so a tick is judged by the pixel it is
                // drawn on.
                visible = snap(v.y) <= point.y && point.y <= snap(v.y + v.height) - 1;
            } else if (isAlong(placement)) {
                point = {snap(items[i].coord + baseX), anchorY};
                visible = snap(v.x) <= point.x && point.x <= snap(v.x + v.width) - 1;
            }
            if (!visible)
                continue;
            hairlinePoints[level].add(point);
            if (!items[i].isFine)
                gridPoints[level].add(point);
        }
    }
    // Sent once both point maps are rebuilt, since a listener may call getLineCoords at once; an
    // error from it ends the pass before the labels are touched.
    if (const long error = sendEvent(CString("hairlines-update"), false))
        return LUMO_ERROR_PASS(error, getFullName());
    redrawAll();

    int n = calc.labels.getCount();
    if (!isShowLabels) {
        calc.labels.clear();
        n = 0;
    }
    for (int i = n; i < labelViews.getCount(); ++i)
        labelViews[i]->setOpacity(0.0);
    if (const long error = growLabelViews(n))
        return LUMO_ERROR_PASS(error, getFullName());
    // Each placeLabel call may raise one of these flags. They are applied after the loop, so a
    // read-out whose end label is not shown in this pass gets hidden.
    bool minShown = false;
    bool maxShown = false;
    for (int i = 0; i < n; ++i)
        if (const long error = placeLabel(i, r, v, minShown, maxShown))
            return LUMO_ERROR_PASS(error, getFullName());
    if (CView* view = readoutMin.get())
        view->setOpacity(minShown ? 1.0 : 0.0);
    if (CView* view = readoutMax.get())
        view->setOpacity(maxShown ? 1.0 : 0.0);
    return 0;
}

// The area the labels may show in: the clip of the view their unclip level reaches (the ruler
// itself at 0, its parent at 1...). Null for labels clipped by a scrolling view or the root only.
const CRectangle* CRuler::labelClip() const
{
    const int level = getIntAttribute(CString("label-unclip-level"));
    if (level < 0 || getStringAttribute(CString("label-unclip-level")).isEmpty())
        return nullptr;
    const CView* view = this;
    for (int k = 0; k < level && view != nullptr; ++k)
        view = view->getParentViewTyped();
    const CViewArea* area = view != nullptr ? view->getViewArea() : nullptr;
    return area != nullptr ? &area->getClipRect() : nullptr;
}

// Titles and views grow together so that one index serves both. A new view is invisible until
// placeLabel has given it a title, size and position.
long CRuler::growLabelViews(int count)
{
    while (labelViews.getCount() < count) {
        CAttributeMap params;
        params[CString("element")] = labelViews.getCount();
        params[CString("opacity")] = 0;
        params[CString("title")] = CString();
        params[CString("tab-group")] = getStringAttribute(CString("tab-group"));
        if (isVertical)
            params[CString("text-alignment-v")] = CString("center");
        params[CString("virtual-keyboard-tag")] = getStringAttribute(CString("virtual-keyboard-tag"));
        CView* view = nullptr;
        if (const long error = createChild(view, labelTag, CString("label"), true, &params, nullptr))
            return LUMO_ERROR_PASS(error, getFullName());
        labelViews.add(view);
        labelTitles.add(CString());
    }
    return 0;
}

// Moves label i to its tick, writes its title only if it changed, and shows it. While the mouse is
// inside or the edit box is open, a label at an end of the range also passes its place to the
// matching read-out and raises that end's flag. A label scrolled out of view returns early and
// raises no flag, so it does not bring up a read-out.
long CRuler::placeLabel(int i, const CRectangle& r, const CRectangle& v, bool& minShown, bool& maxShown)
{
    CView* view = labelViews[i];
    const double c = calc.labels[i].first;
    const CString& title = calc.labels[i].second;
    // The tick the label belongs to: labels of integer formats may stand for a nearby value.
    double s = c;
    // The label is drawn at s, the nearest hairline, while the end test further down uses c.
    // Layouts without hairlines, such as one label per title, leave s at c.
    double nearest = 999999.0;
    for (const auto& entry : calc.hairlines) {
        const CRulerCalc::Hairlines& items = entry.second;
        for (int k = 0; k < items.getCount(); ++k)
            if (std::fabs(items[k].coord - c) < nearest) {
                nearest = std::fabs(items[k].coord - c);
                s = items[k].coord;
            }
    }
    const CViewArea::EPlacement placement = getPlacement();
    const int lastPixel = isShowHairlines ? 1 : 0;
    int left = 0;
    int top = 0;
    if (isAlong(placement)) {
        int x = snap(r.x + s);
        const int first = snap(v.x), last = snap(v.x + v.width) - lastPixel;
        if (x < first - 1 || x > last + 1) {
            view->setOpacity(0.0);
            return 0;
        }
        x = std::clamp(x, first, std::max(first, last));
        left = snap(r.x + s - 0.5 * calc.labelSize);
        if (placement == CViewArea::PlacementBottom)
            top = snap(r.y) + roundToIntSaturated(applyScale(labelShift) + r.height);
        else
            top = snap(r.y) - roundToIntSaturated(applyScale(labelFontHeight + labelShift));
    } else if (isSideways(placement)) {
        int y = snap(r.y + s);
        // An end of the range lies on the first or last pixel of the visible part, but the view's
        // edges are rounded apart from it at some scales: a pixel past it is that edge still.
        const int first = snap(v.y), last = snap(v.y + v.height) - lastPixel;
        if (y < first - 1 || y > last + 1) {
            view->setOpacity(0.0);
            return 0;
        }
        // std::clamp needs its lower bound not above the upper one, yet an area of no height with
        // ticks shown has last = first - 1.
        y = std::clamp(y, first, std::max(first, last));
        // Centres the label on the tick: at y 50 with a label size of 12 it covers 45 to 56.
        top = y - roundToIntSaturated(0.5 * calc.labelSize) + 1;
        if (placement == CViewArea::PlacementRight)
            left = snap(r.x) + roundToIntSaturated(applyScale(labelShift) + r.width);
        else
            left = snap(r.x) - roundToIntSaturated(applyScale(rulerSize + labelShift));
    } else {
        left = snap(r.x);
        top = snap(r.y);
    }
    const double width = std::round(isVertical ? applyScale(rulerSize) : calc.labelSize);
    const double height = std::round(isVertical ? calc.labelSize : applyScale(rulerSize));
    if (const CRectangle* shown = labelClip()) {
        if (isSideways(placement))
            top = keepInside(top, roundToIntSaturated(height), shown->y, shown->height);
        else if (isAlong(placement))
            left = keepInside(left, roundToIntSaturated(width), shown->x, shown->width);
    }
    if (title != labelTitles[i]) {
        labelTitles[i] = title;
        if (const long error = view->setAttribute(CString("title"), title, true))
            return LUMO_ERROR_PASS(error, getFullName());
    }
    // left and top share the coordinates of the layout rectangles, while the borders count from
    // the ruler's draw origin.
    const double outerLeft = left - getDrawOriginX();
    const double outerTop = top - getDrawOriginY();
    if (CViewArea* area = view->getViewArea()) {
        setSizeIfChanged(area, CViewArea::SizeX, width, &CViewArea::setSizeXManual);
        setSizeIfChanged(area, CViewArea::SizeY, height, &CViewArea::setSizeYManual);
        setSizeIfChanged(area, CViewArea::OuterBorderLeft, outerLeft, &CViewArea::setOuterBorderLeft);
        setSizeIfChanged(area, CViewArea::OuterBorderTop, outerTop, &CViewArea::setOuterBorderTop);
    }
    view->setOpacity(1.0);
    if (!isMouseInside && !isReadoutEditboxShown)
        return 0;
    // Read-outs work as a pair: if one is missing, neither is placed.
    CView* minView = readoutMin.get();
    CView* maxView = readoutMax.get();
    if (minView == nullptr || maxView == nullptr)
        return 0;
    // Tested with c and not with the moved position: addMainLabels puts the end labels on coordMax
    // and coordMin, while clamping or snapping could bring a neighbour to the same pixel.
    const bool atMax = std::fabs(c - calc.coordMax) <= CRulerCalc::Epsilon;
    if (!atMax && std::fabs(c - calc.coordMin) > CRulerCalc::Epsilon)
        return 0;
    CView* readout = atMax ? maxView : minView;
    (atMax ? maxShown : minShown) = true;
    // The read-out takes the place and width of the label it stands for; its height is left as it
    // was.
    if (CViewArea* area = readout->getViewArea()) {
        setSizeIfChanged(area, CViewArea::SizeX, width, &CViewArea::setSizeXManual);
        setSizeIfChanged(area, CViewArea::OuterBorderLeft, outerLeft, &CViewArea::setOuterBorderLeft);
        setSizeIfChanged(area, CViewArea::OuterBorderTop, outerTop, &CViewArea::setOuterBorderTop);
    }
    return 0;
}

bool CRuler::prepareDraw()
{
    CView::prepareDraw();
    if (!isShowHairlines)
        return false;
    hairlineColor = colors != nullptr ? colors->findColor(getStringAttribute(CString("color"))) : nullptr;
    return true;
}

void CRuler::draw(const CSector& sector) const
{
    const CViewArea::EPlacement placement = getPlacement();
    for (const auto& [level, points] : hairlinePoints) {
        // A list with two lengths draws only levels 0 and 1; a level without a length is skipped.
        if (level < 0 || level >= hairlineLengths.getCount())
            continue;
        const int l = hairlineLengths[level];
        for (int i = 0; i < points.getCount(); ++i) {
            const int x = points[i].x;
            const int y = points[i].y;
            CPointInt from = {x, y};
            CPointInt to = {x, y};
            // Ticks point away from the ruled view and leave a small gap to it. Counting both
            // ends, a length of 5 at y = 100 runs from 97 to 93 in the top case, five pixels.
            switch (placement) {
            case CViewArea::PlacementTop:
                from = {x, y - 3};
                to = {x, y - l - 2};
                break;
            case CViewArea::PlacementBottom:
                from = {x, y + 3};
                to = {x, y + l + 2};
                break;
            case CViewArea::PlacementLeft:
                from = {x - 4, y};
                to = {x - l - 3, y};
                break;
            case CViewArea::PlacementRight:
                from = {x + 3, y};
                to = {x + l + 2, y};
                break;
            default:
                break;
            }
            drawSimpleLine(sector, from, to, 1.0, hairlineColor, 255);
        }
    }
}

// Works back from the snapped points, so graph lines meet the drawn ticks and not the unrounded
// scale. The results come grouped by level, not sorted by position.
void CRuler::getLineCoords(CArray<double, 32>& out)
{
    out.clear();
    const double d = calc.coordMin - calc.coordMax;
    if (std::fabs(d) < 1.0)
        return;
    double origin = 0.0;
    CView* ruled = isEndsSetByOwner ? nullptr : ruledView.get();
    if (ruled != nullptr)
        origin = isVertical ? ruled->getLayoutRect().y : ruled->getLayoutRect().x;
    for (const auto& entry : gridPoints) {
        const Points& points = entry.second;
        for (int i = 0; i < points.getCount(); ++i) {
            const double p = isVertical ? points[i].y : points[i].x;
            // Both branches measure from the top or left end. Ends 0 and 199 with origin 50 turn a
            // point at 249 into 199 / 199 = 1; in the horizontal case d is negative, and the minus
            // sign makes the result positive again.
            out.add(d > 0 ? (p - calc.coordMax - origin) / d : -(p - calc.coordMin - origin) / d);
        }
    }
}

} // namespace lumo
