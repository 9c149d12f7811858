/*
 * Builds the grid in two lazy stages and then fills it. Events and area changes only set flags;
 * prepareDraw turns them into work, first refreshing the relative positions in vertical and
 * horizontal, then laying one clip region per position. draw reads the resulting drawn list and
 * lineColor, so prepareDraw has to run before it.
 */
#include "CGraphLogLines.h"

#include "CGraphRulerLink.h"
#include "CValueConverter.h"
#include "CViewColors.h"
#include "ViewHandlers.h"

#include <algorithm>
#include <cmath>

LUMO_SOURCE_FILE("Sources/UI/Controls/CGraphLogLines")

namespace lumo {

CObject* CGraphLogLines::create()
{
    return new CGraphLogLines;
}

void CGraphLogLines::registerHandlers(CObjectHandlers& handlers)
{
    using Forward = viewhandlers::Forwarders<LUMO_SOURCE_FILE_NAME>;
    CView::registerHandlers(handlers);
    handlers.regEvent(CString("lines-update"), &Forward::plain<CGraphLogLines, &CGraphLogLines::onLinesUpdate>);
}

CGraphLogLines::~CGraphLogLines()
{
    minMaxFreq.reset();
    minMaxGain.reset();
    rulerFreq.reset();
    rulerGain.reset();
}

long CGraphLogLines::init()
{
    if (long error = CView::init())
        return LUMO_ERROR_PASS(error, getFullName());
    gainStep = getDoubleAttribute(CString("gain-step"));
    if (colors != nullptr)
        colors->setColor(0, getStringAttribute(CString("line-color")));
    isLinesDirty = true;
    isAreaDirty = true;
    return 0;
}

long CGraphLogLines::initChilds()
{
    if (long error = CView::initChilds())
        return LUMO_ERROR_PASS(error, getFullName());
    minMaxFreq.bindByAttr(this, CString("min-max-freq"), CString(), nullptr);
    minMaxFreq.listen(CString("min-max-update"), CString("lines-update"));
    minMaxGain.bindByAttr(this, CString("min-max-gain"), CString(), nullptr);
    minMaxGain.listen(CString("min-max-update"), CString("lines-update"));
    rulerFreq.bindByAttr(this, CString("ruler-freq"), CString(), nullptr);
    rulerFreq.listen(CString("hairlines-update"), CString("lines-update"));
    rulerGain.bindByAttr(this, CString("ruler-gain"), CString(), nullptr);
    rulerGain.listen(CString("hairlines-update"), CString("lines-update"));
    return 0;
}

long CGraphLogLines::handleViewAreaUpdate(const CRectangle& total, const CRectangle& clip)
{
    if (long error = CView::handleViewAreaUpdate(total, clip))
        return LUMO_ERROR_PASS(error, getFullName());
    isAreaDirty = true;
    return 0;
}

long CGraphLogLines::onLinesUpdate()
{
    isLinesDirty = true;
    redrawAll();
    return 0;
}

void CGraphLogLines::updateLogLines()
{
    vertical.clear();
    horizontal.clear();
    // The ruler call empties its output even when it fails, so the fallback starts from an empty
    // list. A bound ruler wins even if it returns no positions.
    if (!graphRulerLineCoords(rulerFreq.get(), vertical)) {
        if (CMinMax* range = minMaxFreq.get()) {
            // Both edges get a line of their own, so the loop leaves out decade positions that
            // fall on 0 or 1. For a range of 20 to 20000, k * m = 20 and 20000 are skipped as
            // duplicates.
            vertical.add(0.0);
            vertical.add(1.0);
            for (double m : DecadeMultipliers)
                for (int k = 1; k <= 9; ++k) {
                    const double p = CValueConverter::convertRealToAutomation(
                        k * m, range->getMin(), range->getMax(), range->getIsLog(), range->getScalePower());
                    if (std::fabs(p) > Epsilon && std::fabs(p - 1.0) > Epsilon)
                        vertical.add(p);
                }
        }
    }
    if (!graphRulerLineCoords(rulerGain.get(), horizontal)) {
        CMinMax* range = minMaxGain.get();
        if (range != nullptr && std::fabs(gainStep) > Epsilon) {
            // A range of -12 to 12 with a gain-step of 5 gives 24 / 5 = 4.8, rounded to 5
            // intervals and six lines, so the real spacing is 4.8. A negative count, from a step
            // of the opposite sign, adds no lines.
            const double intervals = std::round((range->getMax() - range->getMin()) / gainStep);
            if (intervals == 0.0)
                horizontal.add(0.0);
            // A step far below the range would ask for more lines than there are pixels.
            else if (intervals > 0.0 && intervals <= 65536.0) {
                const int n = static_cast<int>(intervals);
                for (int i = 0; i <= n; ++i)
                    horizontal.add(static_cast<double>(i) / n);
            }
        }
    }
    isAreaDirty = true;
}

void CGraphLogLines::updateArea()
{
    const int total = vertical.getCount() + horizontal.getCount();
    // The pool of regions grows and does not shrink. With fewer lines than before, the surplus
    // regions stay allocated but are left out of drawn.
    while (regions.getCount() < total)
        regions.add(addClipRegion());
    drawn.clear();
    // Position 1 maps to extent - 1, the last pixel: in a view 400 wide the line starts at 399.
    const double w = totalArea.width, h = totalArea.height;
    // A position far outside the view would overflow the regions' 16-bit coordinates and wrap
    // back into it: one pixel beyond the edge is just as invisible.
    const auto place = [](double p, double extent) { return std::clamp(p * (extent - 1.0), -1.0, extent); };
    for (int i = 0; i < vertical.getCount(); ++i) {
        changeClipRegion(regions[i], CRectangle{place(vertical[i], w), 0.0, 1.0, h});
        drawn.add(regions[i]);
    }
    for (int j = 0; j < horizontal.getCount(); ++j) {
        const int region = regions[vertical.getCount() + j];
        changeClipRegion(region, CRectangle{0.0, place(horizontal[j], h), w, 1.0});
        drawn.add(region);
    }
}

bool CGraphLogLines::prepareDraw()
{
    // Positions come first because updateLogLines sets isAreaDirty, which the next test picks up
    // in the same pass.
    if (isLinesDirty) {
        isLinesDirty = false;
        updateLogLines();
    }
    if (isAreaDirty) {
        isAreaDirty = false;
        updateArea();
    }
    lineColor = colors != nullptr ? colors->getColor(0) : &CViewColors::getFallbackColor();
    return !drawn.isEmpty();
}

void CGraphLogLines::draw(const CSector& sector) const
{
    for (int region : drawn)
        drawFilledRect(sector, region, lineColor, 255);
}

} // namespace lumo
