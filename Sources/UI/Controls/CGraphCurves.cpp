// The graph's curves: the visible frequency span handed to the evaluators, the curve list built
// from their plots, and the two questions the surface asks of the summary curve.
#include "CGraph.h"

#include "CValueConverter.h"
#include "CViewArea.h"

#include <algorithm>
#include <cmath>

LUMO_SOURCE_FILE("Sources/UI/Controls/CGraphCurves")

namespace lumo {

namespace {

bool holds(const CGraph::CIndexList& list, int value)
{
    return list.find(value) >= 0;
}

} // namespace

// Tells the evaluators which frequencies the visible columns cover. prepareDraw calls it before
// updateGraphs, so that the plots are read after the span was set. On an early return the
// evaluators keep their former span.
void CGraph::updateArea()
{
    const CRectangle& a = clipArea;
    const CRectangle& v = totalArea;
    if (v.width < MinExtent || v.height < MinExtent)
        return;
    origin = CPoint{a.x, a.y};
    // The visible part as fractions of the full width: with V at x = 100 and 400 wide, and A at x
    // = 200 and 200 wide, lo is 0.25, hi is 0.75 and there are 200 columns.
    const double lo = (a.x - v.x) / v.width;
    const double hi = lo + a.width / v.width;
    const int columns = static_cast<int>(std::lround(a.width));
    CMinMax* range = minMaxFreq.get();
    if (range == nullptr)
        return;
    const double fLo = CValueConverter::convertAutomationToReal(std::clamp(lo, 0.0, 1.0), range->getMin(),
                                                                range->getMax(), range->getIsLog(), range->getScalePower());
    const double fHi = CValueConverter::convertAutomationToReal(std::clamp(hi, 0.0, 1.0), range->getMin(),
                                                                range->getMax(), range->getIsLog(), range->getScalePower());
    // Written as a negated test so that NaN is refused along with an empty, reversed or
    // non-positive span.
    if (!(0.0 < fLo && fLo < fHi))
        return;
    for (CTarget<CFilterResponse*>* evaluator : {&response, &responseAltCurrent, &responseAltSummary})
        if (CFilterResponse* found = evaluator->get())
            found->updateVisibleArea(fLo, fHi, columns);
    isCurvesDirty = true;
}

// Builds the list in drawing order, later curves lying over earlier ones of the same pass: the
// alternatives, the main summary, then the bands. The list is emptied first, so pointers to curves
// must not be kept across a call.
long CGraph::updateGraphs()
{
    curves.clear();
    CFilterResponse* altCurrent = responseAltCurrent.get();
    // Plot 0 is the summary, so filter 3 is plot 4. The band index of -1 keeps alternative curves
    // out of lookups by band and out of the band colours.
    if (altCurrent != nullptr && currentAltGroup >= 0 && currentAltFilter >= 0)
        updateSingleGraph(altCurrent, currentAltFilter + 1, false, -1);
    CFilterResponse* altSummary = responseAltSummary.get();
    if (altSummary != nullptr && summaryAltGroup >= 0)
        updateSingleGraph(altSummary, 0, false, -1);
    if (CFilterResponse* main = response.get()) {
        const int count = main->getPlotCount();
        for (int i = 0; i <= count; ++i) {
            updateSingleGraph(main, i, false, i - 1);
            const int k = i - 1;
            // The former band is included so that its weighted curve can fade out. The weighted
            // copy has band index -1, so getValueAtPosition finds the plain curve of the band.
            if (i > 0 && isUseWeights && (k == currentGraph || k == previousGraph))
                updateSingleGraph(main, i, true, -1);
        }
    }
    // Comes last because the surface reads the finished curves back.
    if (CControlSurfaceExtern* found = surface.get())
        if (long error = found->updateGraphs())
            return LUMO_ERROR_PASS(error, getFullName());
    return 0;
}

double CGraph::valueToY(double value, double lo, double r) const
{
    const CRectangle& v = totalArea;
    // With a range of -12 to 12 (lo = -12, r = 24) on a view 200 high at y = 0, the value 6 gives
    // 1 - 18 / 24 = 0.25, so y = 50. A value of 100 would give about -733 and is held at -200.
    const double y = v.y + (1.0 - (value - lo) / r) * v.height;
    const double top = v.y - ClampSpan * v.height;
    const double bottom = v.y + v.height + ClampSpan * v.height;
    // NaN (no level at all) goes where the lowest levels go: below the view.
    if (std::isnan(y))
        return r > 0.0 ? bottom : top;
    return std::clamp(y, top, bottom);
}

// Adds at most one curve. plot 0 means the summary and plot k + 1 band k; bandIndex is what
// lookups and colouring see, and may be -1 for a band's plot.
void CGraph::updateSingleGraph(CFilterResponse* evaluator, int plot, bool weighted, int bandIndex)
{
    CMinMax* gain = minMaxGain.get();
    const double lo = gain != nullptr ? gain->getMin() : 0.0;
    const double r = gain != nullptr ? gain->getMax() - lo : 0.0;
    // Without a gain range, or with an empty or NaN one, valueToY would have no usable divisor, so
    // no curve is added.
    if (!(std::fabs(r) > Epsilon))
        return;
    const CRectangle& a = clipArea;
    const CRectangle& v = totalArea;
    const double yoff = (a.y - v.y) / v.height;
    const bool isMain = evaluator == response.get();
    const bool isSummary = plot == 0;
    const int k = plot - 1;
    if (!isSummary && isMain && !isShowAllGraphs) {
        // While single bands are shown, the main evaluator's bands outside both lists would be
        // invisible, so they are left out.
        if (!holds(currentList, k) && !holds(previousList, k))
            return;
        // A weighted curve of the former selection is needed only while it fades out.
        if (weighted && !holds(currentList, k) && !isFading)
            return;
    }
    const CFilterResponse::CPointBuffer* data = nullptr;
    const CFilterResponse::CPointBuffer* glue = nullptr;
    if (isSummary)
        data = evaluator->getSumPlot();
    else if (weighted)
        data = evaluator->getWeightedPlot(k);
    else {
        data = evaluator->getPlot(k);
        if (isGluedMode)
            glue = evaluator->getSumPlot();
    }
    CGraphStruct& curve = curves.add();
    curve.bandIndex = bandIndex;
    if (isSummary) {
        curve.brushSize = brushSizeSummary;
        curve.isSummary = true;
        curve.kind = isMain ? KindSummary : KindSummaryAlt;
        curve.isAlternative = !isMain;
    } else if (weighted) {
        curve.kind = KindWeighted;
        curve.brushSize = brushSizeWeighted;
    } else {
        curve.brushSize = brushSizeCurrent;
        curve.kind = isMain ? KindCurrent : KindCurrentAlt;
        curve.isAlternative = !isMain;
    }
    if (!isSummary && isMain) {
        // Summary and alternative curves skip this block and keep both opacities at 1, so the fade
        // doesn't touch them. With all bands shown, a band losing its selection goes from 1.0 to
        // 0.5 instead of to 0.
        const double base = isShowAllGraphs && !weighted ? ShowAllOpacity : 0.0;
        const bool inPrevious = holds(previousList, k);
        // Several bands may be in currentList, but the weighted curve belongs to the current graph
        // alone.
        const bool inCurrent = weighted ? k == currentGraph : holds(currentList, k);
        curve.previousOpacity = inPrevious ? 1.0 : base;
        curve.currentOpacity = inCurrent ? 1.0 : base;
        curve.isHighlighted = (inPrevious || inCurrent) && bandIndex >= 0;
    }
    const int n = data != nullptr ? data->getCapacity() : 0;
    if (n >= 2) {
        const double* values = data->getPtr();
        const int glueCount = glue != nullptr ? glue->getCapacity() : 0;
        curve.points.allocinit(n);
        if (glueCount > 0)
            curve.gluePoints.allocinit(std::min(n, glueCount));
        bool flat = true;
        for (int i = 0; i < n; ++i) {
            double value = values[i];
            // Judged on the band's own value, before gluing: a band at zero is flat even where the
            // summary under it isn't. NaN counts as not flat.
            if (!(std::fabs(value) <= Epsilon))
                flat = false;
            if (i < glueCount) {
                const double under = glue->getPtr()[i];
                curve.gluePoints[i] = CPoint{origin.x + i, valueToY(under, lo, r)};
                // A glued band hangs from the summary by its own value: with the summary at 5 and
                // the band at 3 the curve runs at 2, and the gap between the two shows the band's
                // share.
                value = under - value;
            }
            curve.points[i] = CPoint{origin.x + i, valueToY(value, lo, r)};
        }
        curve.isFlat = flat;
        curve.onePointPerColumn = true;
    } else if (!isEmptyShown) {
        // The curve stays in the list without points; prepareDraw doesn't count it as something to
        // draw.
        curve.isFlat = true;
    } else {
        // Half the height of V in window pixels: with V at y = 0 and 200 high, and A starting at y
        // = 50, yoff is 0.25 and ym is 0.25 × 200 + 50 = 100.
        const double ym = (0.5 - yoff) * v.height + origin.y;
        curve.points.allocinit(2);
        curve.points[0] = CPoint{origin.x, ym};
        curve.points[1] = CPoint{origin.x + v.width, ym};
        curve.isFlat = false;
        curve.onePointPerColumn = false;
    }
    // draw leaves out flat curves while all bands are shown; the summary must remain visible even
    // when it is zero throughout.
    if (curve.isSummary)
        curve.isFlat = false;
}

double CGraph::getValueAtPosition(double x, double def, int band, bool* found) const
{
    const CRectangle& a = clipArea;
    const CRectangle& v = totalArea;
    if (found != nullptr)
        *found = false;
    if (a.width < MinExtent || a.height < MinExtent)
        return def;
    const CGraphStruct* curve = nullptr;
    for (int i = 0; i < curves.getCount() && curve == nullptr; ++i)
        if (band >= 0 ? curves[i].bandIndex == band : curves[i].isSummary)
            curve = &curves[i];
    if (curve == nullptr || curve->points.getCapacity() <= 0)
        return def;
    const int n = curve->points.getCapacity();
    // Positions across V mapped onto the visible columns, which are the curve's points.
    const double t = ((v.x - a.x) + x * v.width) / a.width;
    // With V at x = 0 and 400 wide, and A at x = 100 and 200 wide, x = 0.5 gives t = 0.5.
    // Positions right of the visible part, and NaN, return def; those left of it use the first
    // column.
    if (!(t <= 1.0 || std::fabs(t - 1.0) <= Epsilon))
        return def;
    const int m = n - 1;
    const double s = std::max(t, 0.0) * m;
    const int i = std::min(static_cast<int>(std::floor(s)), m);
    const double u = s - i;
    const CPoint* p = curve->points.getPtr();
    // A Catmull-Rom cubic through four neighbouring points: it passes through y1 at u = 0 and y2
    // at u = 1. At the ends the outermost point is repeated, so no index leaves the buffer.
    const double y0 = p[std::max(i - 1, 0)].y, y1 = p[i].y, y2 = p[std::min(i + 1, m)].y, y3 = p[std::min(i + 2, m)].y;
    const double yc =
        y1 + u * ((y2 - y0) / 2 + u * ((y0 - 2.5 * y1 + 2 * y2 - y3 / 2) + u * (1.5 * (y1 - y2) + (y3 - y0) / 2)));
    if (found != nullptr)
        *found = true;
    // Turns window pixels back into a fraction counted from the bottom: y = 50 in a view 200 high
    // at y = 0 gives 0.75. Clamped curve points can give results outside 0..1.
    return 1.0 - (yc - v.y) / v.height;
}

void CGraph::findNearestPoint(const CPoint& p, CPoint& nearest, double distance) const
{
    nearest = CPoint{0.0, 0.0};
    const CRectangle& a = clipArea;
    const CRectangle& v = totalArea;
    if (a.width < MinExtent || a.height < MinExtent)
        return;
    const CGraphStruct* curve = nullptr;
    for (int i = 0; i < curves.getCount() && curve == nullptr; ++i)
        if (curves[i].isSummary && !curves[i].isAlternative)
            curve = &curves[i];
    if (curve == nullptr)
        return;
    const double scale = getViewArea() != nullptr ? getViewArea()->getUIScale() : 1.0;
    // Distances are compared squared, which saves the root: a distance of 10 at scale 1.5 gives a
    // limit of 225.
    const double limit = (distance * scale) * (distance * scale);
    const int n = curve->points.getCapacity();
    // With two points or fewer a level line stands in for the curve, and only the vertical
    // distance counts against the limit.
    if (n <= 2) {
        nearest = CPoint{origin.x + p.x - v.x, 0.5 * v.height + origin.y - v.y};
        if ((nearest.y - p.y) * (nearest.y - p.y) > limit)
            nearest = CPoint{0.0, 0.0};
        return;
    }
    double best = limit;
    for (int i = 0; i < n; ++i) {
        const CPoint q{curve->points[i].x - v.x, curve->points[i].y - v.y};
        const double d = (q.x - p.x) * (q.x - p.x) + (q.y - p.y) * (q.y - p.y);
        // The strict comparison leaves out a point exactly at the limit, and among equally near
        // points the leftmost wins.
        if (d < best) {
            best = d;
            nearest = q;
        }
    }
}

} // namespace lumo
