/*
 * Draws a view into one sector at a time, in two phases. getIsPrepareDraw must come first in each
 * frame and caches the disabled state and the colour ramps; drawAll then sets up the scratch
 * rasters for translucency and cross-fades and calls the virtual draw. The drawing services clip
 * to a region through getSectorDrawArea, turn window coordinates into sector-local ones by way of
 * the sector's origin, and paint into the sector's current target raster. Because that target can
 * be a scratch raster, drawing code must fetch it from the sector and not hold on to it.
 */
#include "CView.h"

#include "CBrush.h"
#include "CBrushSet.h"
#include "CLinearBitmap.h"
#include "CSector.h"
#include "CSectorBlitObserver.h"
#include "CViewColors.h"
#include "CWaveform.h"
#include "CWindowSharedData.h"
#include "DoubleEpsilon.h"

#include <algorithm>
#include <cmath>

LUMO_SOURCE_FILE("Sources/UI/CViewDrawing")

namespace lumo {

namespace {

// round(round(v × 10) × 0.1), halves away from zero.
double roundViaTenth(double v)
{
    // Rounds up a little early: 0.46 becomes 4.6, 5, 0.5 and then 1, where plain rounding gives 0.
    return std::round(std::round(v * 10.0) * 0.1);
}

// roundViaTenth as a whole offset; far beyond any window it only needs to stay far (NaN gives 0).
int32_t wholeOffsetViaTenth(double v)
{
    const double r = roundViaTenth(v);
    // r == r is false only for NaN; the clamp comes before the cast because converting an
    // out-of-range double to an integer is undefined.
    return r == r ? static_cast<int32_t>(std::clamp(r, -1e9, 1e9)) : 0;
}

void ensureSectorSize(CLinearBitmap& raster)
{
    if (raster.getWidth() != CSector::SectorSize || raster.getHeight() != CSector::SectorSize)
        raster.resize(CSector::SectorSize, CSector::SectorSize);
}

} // namespace

// ---- Frame ----

void CView::draw(const CSector&) const {}

bool CView::prepareDraw()
{
    return true;
}

bool CView::getIsPrepareDraw(int frame)
{
    // Only the first call with a higher frame number does the work; repeated calls return the
    // stored result, so frame numbers must rise.
    if (frame > lastPreparePass) {
        lastPreparePass = frame;
        isDisabledCached = getIsDisabled();
        // A shared table is left alone, since switching its state would change the current colours
        // of the other views using it.
        if (colors != nullptr && !isColorsShared)
            colors->setColorState(getCurrentColorState());
        resolveDrawColors();
        prepareResult = prepareDraw();
    }
    return prepareResult;
}

// Every ramp a draw call of this frame may ask for, so that drawing threads only read.
void CView::resolveDrawColors()
{
    for (CLookColors& look : lookColors)
        look.colors.clear();
    disabledColor = disabledTextColor = nullptr;
    if (colors == nullptr)
        return;
    disabledColor = colors->getDisabledColor();
    disabledTextColor = colors->getDisabledTextColor();
    const CStateData* data = getStateData();
    // Look 0 is the current state, look 1 the state a running cross-fade leads to; without one,
    // look 1 stays empty.
    const CString states[LookCount] = {getCurrentColorState(),
                                       data != nullptr ? data->morphTransition.next.colorState : CString()};
    const int looks = data != nullptr && data->morphRunning ? LookCount : 1;
    for (int look = 0; look < looks; ++look)
        for (int i = 0; i < colors->getColorNameCount(); ++i)
            lookColors[look].colors.add(colors->getColorForState(i, states[look]));
}

int CView::getDrawLook(const CSector& sector)
{
    // A sector's scratch rasters are its own; only the address is compared.
    auto& mutableSector = const_cast<CSector&>(sector);
    // drawAll points the target at MorphRasterB for the second pass of a cross-fade, so the
    // target's address tells which ramps the same draw code should get.
    return sector.getTargetRaster() == &mutableSector.getTempRaster(MorphRasterB) ? 1 : 0;
}

const CColor* CView::getDrawColor(const CSector& sector, int index) const
{
    const CLookColors& look = lookColors[getDrawLook(sector)];
    if (index < 0 || index >= look.colors.getCount() || look.colors[index] == nullptr)
        return &CViewColors::getFallbackColor();
    return look.colors[index];
}

void CView::drawAll(CSector& sector)
{
    if (clipArea.width <= MinDrawExtent || clipArea.height <= MinDrawExtent || cumulativeOpacity < MinDrawOpacity)
        return;
    CLinearBitmap* target = sector.getTargetRaster();
    if (target == nullptr)
        return;
    // Every service keeps within the visible region, so the copies and merges need cover only
    // its part of the dirty area: outside it the scratch rasters equal the target, and merging
    // equal bytes changes nothing. A sector where the view shows nothing costs nothing.
    CRectangleInt dirty;
    // Index 0 is the visible region. The size test is needed besides the result, since a true
    // result can carry an empty area.
    if (!getSectorDrawArea(sector, 0, dirty) || dirty.width <= 0 || dirty.height <= 0)
        return;
    const bool translucent = cumulativeOpacity < OpaqueOpacity;
    CLinearBitmap* working = target;
    if (translucent) {
        CLinearBitmap& scratch = sector.getTempRaster(TranslucencyRaster);
        ensureSectorSize(scratch);
        // The scratch starts as a copy of what lies below, so blending inside draw sees the real
        // background; the view's cumulativeOpacity is applied once, in the final merge.
        scratch.copyFromArea(*target, dirty);
        sector.setTargetRaster(&scratch);
        working = &scratch;
    }
    const CStateData* data = getStateData();
    if (data != nullptr && data->morphRunning) {
        const CMorphTransition& morph = data->morphTransition;
        CLinearBitmap& lookA = sector.getTempRaster(MorphRasterA);
        ensureSectorSize(lookA);
        lookA.copyFromArea(*working, dirty);
        sector.setTargetRaster(&lookA);
        sector.getStateName() = morph.current.imageSetRange;
        // With blendFactor 0.25 the current look is merged at 0.75 and the next at 0.25; a look
        // with a weight of MinMorphWeight or less is not drawn.
        const double currentWeight = 1.0 - morph.blendFactor;
        if (currentWeight > MinMorphWeight) {
            draw(sector);
            working->mergeFromArea(lookA, currentWeight, dirty);
        }
        CLinearBitmap& lookB = sector.getTempRaster(MorphRasterB);
        ensureSectorSize(lookB);
        // Copied after the first merge, so the next look is drawn over a background that already
        // holds the current one.
        lookB.copyFromArea(*working, dirty);
        sector.setTargetRaster(&lookB);
        sector.getStateName() = morph.next.imageSetRange;
        if (morph.blendFactor > MinMorphWeight) {
            draw(sector);
            working->mergeFromArea(lookB, morph.blendFactor, dirty);
        }
        sector.setTargetRaster(working);
    } else {
        sector.getStateName() = getCurrentImageSetRange();
        draw(sector);
    }
    // Undoes the redirection on both paths; otherwise whatever draws into the sector next would
    // land in a scratch raster.
    sector.setTargetRaster(target);
    if (isDebugArea)
        drawInvertedRect(sector, fullAreaIndex);
    if (translucent)
        target->mergeFromArea(sector.getTempRaster(TranslucencyRaster), cumulativeOpacity, dirty);
}

bool CView::getSectorCover(const CSector& sector, CRectangleInt& area) const
{
    // drawAll's own conditions for drawing straight into the target: a translucent view or a
    // cross-fade merges with what lay below.
    if (clipArea.width <= MinDrawExtent || clipArea.height <= MinDrawExtent || cumulativeOpacity < OpaqueOpacity)
        return false;
    const CStateData* data = getStateData();
    if (data != nullptr && data->morphRunning)
        return false;
    return getOpaqueDrawArea(sector, area) && area.width > 0 && area.height > 0;
}

bool CView::getOpaqueDrawArea(const CSector&, CRectangleInt&) const
{
    // A view that paints opaque pixels has to override this to be counted as cover.
    return false;
}

// ---- Clip regions ----

int CView::addClipRegion()
{
    auto* region = new CViewClipRegion;
    // The first region added has no parent and becomes the parent of the later ones, so the
    // visible region must be added first.
    if (!clipRegions.isEmpty())
        region->parentRegion = clipRegions[0];
    clipRegions.add(region);
    return clipRegions.getCount() - 1;
}

const CViewClipRegion* CView::getClipRegion(int index) const
{
    return index >= 0 && index < clipRegions.getCount() ? clipRegions[index] : nullptr;
}

void CView::changeClipRegion(int index, const CRectangle& area)
{
    if (index <= fullAreaIndex || index >= clipRegions.getCount())
        return;
    CViewClipRegion& region = *clipRegions[index];
    // The position as last reported, which the full-area region follows too.
    region.requestedArea.importRound(area, wholeOffsetViaTenth(totalArea.x), wholeOffsetViaTenth(totalArea.y));
    region.doUpdate();
}

void CView::clearClipRegion(int index)
{
    if (index <= fullAreaIndex || index >= clipRegions.getCount())
        return;
    // The region is emptied but kept in the list, so the indices of the others do not shift.
    clipRegions[index]->requestedArea = CRectangleShort();
    clipRegions[index]->doUpdate();
}

bool CView::getSectorDrawArea(const CSector& sector, int clipIndex, CRectangleInt& area) const
{
    const CViewClipRegion* region = getClipRegion(clipIndex);
    if (region == nullptr)
        return false;
    auto& s = const_cast<CSector&>(sector);
    return region->getSectorDrawArea(s.getIndex().x, s.getIndex().y, s.getLocalDirtyArea(), area);
}

// ---- Drawing services ----

const CColor* CView::disabledOr(const CColor* color, bool textColor) const
{
    // A disabled view replaces even a null colour, so the result is null only for an enabled view.
    if (!isDisabledCached)
        return color;
    const CColor* replacement = textColor ? disabledTextColor : disabledColor;
    return replacement != nullptr ? replacement : &CViewColors::getFallbackColor();
}

void CView::drawFilledRect(const CSector& sector, int clipIndex, const CColor* color, int shade) const
{
    CRectangleInt area;
    if (!getSectorDrawArea(sector, clipIndex, area))
        return;
    // Replaced before the null test, so that a disabled view still fills when no colour was given.
    color = disabledOr(color, false);
    if (color == nullptr)
        return;
    sector.getTargetRaster()->drawFilledRect(area, color, shade, cumulativeDrawOpacity);
}

bool CView::getFilledRectCover(const CSector& sector, int clipIndex, const CColor* color,
                               CRectangleInt& area) const
{
    // Uses the same colour replacement, opacity and clipping as drawFilledRect; if the two drifted
    // apart, pixels could be reported as covered that the fill leaves see-through.
    color = disabledOr(color, false);
    return color != nullptr && CLinearBitmap::getFillWeight(color, cumulativeDrawOpacity) == 255
           && getSectorDrawArea(sector, clipIndex, area);
}

void CView::drawInvertedRect(const CSector& sector, int clipIndex) const
{
    CRectangleInt area;
    if (!getSectorDrawArea(sector, clipIndex, area))
        return;
    sector.getTargetRaster()->drawInvertedRect(area, 255, 255, 255, 64, 0.0);
}

void CView::drawImageLayer(const CSector& sector, CImageLayer* layer, const CPointInt& position, int clipIndex,
                           const CColor* color, double opacity, bool textColor, bool fullStrength) const
{
    CRectangleInt area;
    if (layer == nullptr || !getSectorDrawArea(sector, clipIndex, area))
        return;
    // Window positions become sector-local: x = 300 is 44 in the sector starting at 256 and -84 in
    // the one at 384, with area doing the clipping.
    auto& s = const_cast<CSector&>(sector);
    color = disabledOr(color, textColor);
    const double scale = windowManager != nullptr ? windowManager->getVisualScale() : 1.0;
    // ---- Blit observer ----
    if (CSectorBlitObserver* observer = sector.getBlitObserver())
        observer->onImageLayer(sector, layer, position.x - s.getArea().x, position.y - s.getArea().y, area, color,
                               opacity * cumulativeDrawOpacity, fullStrength, scale);
    // ---- end of blit observer ----
    sector.getTargetRaster()->drawImageLayer(layer, position.x - s.getArea().x, position.y - s.getArea().y, area,
                                             color, opacity * cumulativeDrawOpacity, fullStrength, scale);
}

void CView::drawSimpleLine(const CSector& sector, const CPointInt& from, const CPointInt& to, double opacity,
                           const CColor* color, int shade) const
{
    if (color == nullptr)
        return;
    // Fixed point with 65536 as full weight: opacity 0.5 with a colour opacity of 1 gives 32768.
    // Anything that rounds to 0 draws nothing.
    const int weight = static_cast<int>(std::round(opacity * color->getOpacity() * 65536.0));
    if (weight == 0)
        return;
    CRectangleInt area;
    if (!getSectorDrawArea(sector, fullAreaIndex, area))
        return;
    int r, g, b;
    color->getRGB(r, g, b, shade);
    auto& s = const_cast<CSector&>(sector);
    const int originX = s.getArea().x;
    const int originY = s.getArea().y;
    const int areaRight = area.x + area.width;
    const int areaBottom = area.y + area.height;
    // Lines are vertical or horizontal only: unequal x draws a horizontal line at from.y and
    // ignores to.y.
    if (from.x == to.x) {
        const int x = to.x - originX;
        if (x < area.x || x >= areaRight)
            return;
        const int y0 = std::min(from.y, to.y) - originY;
        const int y1 = std::max(from.y, to.y) - originY;
        if (y1 < area.y || y0 >= areaBottom)
            return;
        // The end is inclusive, hence the - 1: with an area from 0 to 128, y from -20 to 200
        // becomes 0 to 127.
        sector.getTargetRaster()->drawLineV(x, std::max(y0, area.y), std::min(y1, areaBottom - 1), r, g, b, weight);
    } else {
        const int y = from.y - originY;
        if (y < area.y || y >= areaBottom)
            return;
        const int x0 = std::min(from.x, to.x) - originX;
        const int x1 = std::max(from.x, to.x) - originX;
        if (x1 < area.x || x0 >= areaRight)
            return;
        sector.getTargetRaster()->drawLineH(std::max(x0, area.x), std::min(x1, areaRight - 1), y, r, g, b, weight);
    }
}

void CView::drawPolyLine(const CSector& sector, const CBuffer<CPoint, 48>& points, const CBrush* brush,
                         double opacity, const CColor* color, int shade, bool onePointPerColumn) const
{
    const int count = points.getCapacity();
    if (brush == nullptr || count <= 0 || color == nullptr)
        return;
    CRectangleInt area;
    if (!getSectorDrawArea(sector, fullAreaIndex, area))
        return;
    auto& s = const_cast<CSector&>(sector);
    const int originX = s.getArea().x;
    const int originY = s.getArea().y;
    int first = 0;
    int used = count;
    if (onePointPerColumn) {
        // Point i lies in column floor(points[0].x) + i, so the range is found by arithmetic. The
        // margin keeps points whose brush reaches into the area from outside: width 3 gives 2 + 1
        // = 3.
        const int margin = static_cast<int>(std::ceil(0.5 * brush->width)) + 1;
        const int leftLimit = area.x + originX - margin;
        const int rightLimit = area.x + area.width + originX + margin + 1;
        const int x0 = static_cast<int>(std::floor(points[0].x));
        if (x0 >= rightLimit)
            return;
        if (x0 < leftLimit) {
            // A sector at 256 with a full 128 area and margin 3 has the limits 253 and 388. With
            // x0 = 100 and 1000 points, first is 153 and used drops from 847 to 135.
            first = leftLimit - x0;
            used = count - first;
            if (used <= 0)
                return;
        }
        if (x0 + first + used > rightLimit)
            used = rightLimit - x0 - first;
        if (used <= 0)
            return;
    }
    sector.getTargetRaster()->drawPolyLine(points.getPtr() + first, used, -originX, -originY, brush, area, color,
                                           shade, opacity * cumulativeDrawOpacity);
}

namespace {

// The points of a one-point-per-column list near the area: one beyond each edge is kept.
bool cutColumns(const CBuffer<CPoint, 48>& points, int originX, const CRectangleInt& area, int& first, int& used)
{
    const int count = points.getCapacity();
    first = 0;
    used = count;
    // Callers must pass at least one point, as points[0] is read here.
    const int x0 = static_cast<int>(std::floor(points[0].x - originX));
    const int right = area.x + area.width;
    if (x0 >= right)
        return false;
    if (x0 < area.x - 1) {
        // With x0 = -50, an area of 0 to 128 and 500 points, first is 49 and used ends as 130:
        // columns -1 to 128. The outer two are kept so that the segments crossing the edges are
        // drawn.
        first = area.x - x0 - 1;
        used = count - first;
        if (used <= 0)
            return false;
    }
    // Columns x0 + first ... up to column right inclusive.
    const int last = right - (x0 + first);
    if (used > last + 1)
        used = last + 1;
    return used > 0;
}

} // namespace

void CView::drawPolyLineFast(const CSector& sector, const CBuffer<CPoint, 48>& points, double opacity,
                             const CColor* color, int shade, bool onePointPerColumn, bool filled, double edgeValue,
                             double baseValue, bool gradientAsOpacity, double baseLevel) const
{
    const int count = points.getCapacity();
    if (count <= 0 || color == nullptr)
        return;
    CRectangleInt area;
    if (!getSectorDrawArea(sector, fullAreaIndex, area))
        return;
    auto& s = const_cast<CSector&>(sector);
    const int originX = s.getArea().x;
    const int originY = s.getArea().y;
    int first = 0;
    int used = count;
    // Only a list with one point per column can be cut by index; others are passed whole.
    if (onePointPerColumn && !cutColumns(points, originX, area, first, used))
        return;
    const CPoint* pts = points.getPtr() + first;
    const double weight = opacity * cumulativeDrawOpacity;
    CLinearBitmap* raster = sector.getTargetRaster();
    if (!filled) {
        if (onePointPerColumn)
            raster->drawPolyLineFastPerPixel(pts, used, -originX, -originY, area, color, shade, weight);
        else
            raster->drawPolyLineFast(pts, used, -originX, -originY, area, color, shade, weight);
        return;
    }
    // The fill has two parts that meet at baseLevel, a fraction of the view's height. With height
    // 200 and baseLevel 0.5 the first gets 101 from the top and the second 100 from top + 100;
    // edge and base values are swapped so that both parts have the base value where they meet.
    const double top = totalArea.y;
    const double height = totalArea.height;
    raster->drawPolyLineFilled(pts, used, -originX, -originY, area, color, shade, weight, baseLevel * height + 1.0,
                               top, edgeValue, baseValue, gradientAsOpacity, false);
    // At baseLevel 1 the second part would have no height and is left out; the tolerance absorbs
    // rounding in the fraction.
    if (std::fabs(baseLevel - 1.0) > DoubleEpsilon)
        raster->drawPolyLineFilled(pts, used, -originX, -originY, area, color, shade, weight,
                                   (1.0 - baseLevel) * height, top + baseLevel * height, baseValue, edgeValue,
                                   gradientAsOpacity, true);
}

void CView::drawPolyLineFast2(const CSector& sector, const CBuffer<CPoint, 48>& upper,
                              const CBuffer<CPoint, 48>& lower, double opacity, const CColor* color, int shade,
                              bool onePointPerColumn, double topValue, double bottomValue,
                              bool gradientAsOpacity) const
{
    const int count = upper.getCapacity();
    if (count <= 0 || lower.getCapacity() != count || color == nullptr)
        return;
    CRectangleInt area;
    if (!getSectorDrawArea(sector, fullAreaIndex, area))
        return;
    auto& s = const_cast<CSector&>(sector);
    const int originX = s.getArea().x;
    const int originY = s.getArea().y;
    int first = 0;
    int used = count;
    // The cut is computed from upper and applied to both lists, so lower must start in the same
    // column.
    if (onePointPerColumn && !cutColumns(upper, originX, area, first, used))
        return;
    sector.getTargetRaster()->drawPolyLineFilled2(upper.getPtr() + first, lower.getPtr() + first, used, -originX,
                                                  -originY, area, color, shade, opacity * cumulativeDrawOpacity,
                                                  totalArea.height + 1.0, totalArea.y, topValue, bottomValue,
                                                  gradientAsOpacity);
}

const CBrush* CView::getBrush(double width) const
{
    if (brushSet == nullptr)
        return nullptr;
    const CBrush* best = nullptr;
    double bestDistance = 99999.0;
    for (int i = 0; i < brushSet->getBrushCount(); ++i) {
        const CBrush* brush = brushSet->getBrush(i);
        const double distance = std::fabs(brush->width - width);
        // Strictly nearer wins, so a tie keeps the earlier brush: widths 1, 2 and 3 asked for 2.5
        // give 2.
        if (distance < bestDistance) {
            bestDistance = distance;
            best = brush;
        }
    }
    return best;
}

void CView::drawWaveform(const CSector& sector, const CRectangle& rect, const CWaveform& waveform,
                         const CBrush* brush, const CColor* color, int shade, const CColor* markerColor,
                         int markerShade, bool columnMode) const
{
    CRectangleInt area;
    if (brush == nullptr || !getSectorDrawArea(sector, fullAreaIndex, area))
        return;
    auto& s = const_cast<CSector&>(sector);
    // Passes the negated sector origin as the offset that moves window pixels into the sector;
    // area limits what is painted.
    waveform.drawWaveform(rect, sector.getTargetRaster(), -s.getArea().x, -s.getArea().y, area, color, shade,
                          cumulativeDrawOpacity, markerColor, markerShade, brush, columnMode);
}

long CView::redrawScrollers()
{
    // Only sends the event and leaves the redrawing to whatever handles it; an error is passed on
    // with the view's name.
    if (long error = sendEvent(CString("update-scroller"), false))
        return LUMO_ERROR_PASS(error, getFullName());
    return 0;
}

} // namespace lumo
