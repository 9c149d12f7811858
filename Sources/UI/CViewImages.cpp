#include "CView.h"

#include "CConsole.h"
#include "CImage.h"
#include "CImageSet.h"
#include "CSector.h"
#include "CSectorBlitObserver.h"
#include "CViewColors.h"
#include "CWindowSharedData.h"

#include <cmath>

LUMO_SOURCE_FILE("Sources/UI/CViewImages")

namespace lumo {

namespace {

// The pixels a layer drawn at position 0 may touch along one axis, [lo, hi), with a pixel of
// margin either side for rounding; false when the scale gives no span (nothing is narrowed).
bool layerSpan(int offset, int size, double layerScale, double scale, int& lo, int& hi)
{
    const double k = scale / layerScale;
    if (!(std::isfinite(k) && k > 0) || std::fabs(offset * k) > 1e8 || std::fabs(size * k) > 1e8)
        return false;
    const double first = std::floor(offset * k);
    lo = static_cast<int>(first) - 1;
    hi = static_cast<int>(first + std::ceil((size - (first / k - offset)) * k)) + 1;
    return true;
}

// Narrows tiles [begin, end) at first + i × pitch to those whose span can reach [start, stop):
// the rest are clipped away whole and need not be drawn.
void narrowTiles(int first, int pitch, int lo, int hi, int start, int stop, int& begin, int& end)
{
    while (begin < end && first + begin * pitch + hi <= start)
        ++begin;
    while (end > begin && first + (end - 1) * pitch + lo >= stop)
        --end;
}

} // namespace

// ---- Images ----

CImage* CView::getImageNoContext(int index, bool useRange) const
{
    if (imageSet == nullptr)
        return nullptr;
    if (useRange) {
        CString range = getCurrentImageSetRange();
        if (range.isEmpty())
            range = getStringAttribute(CString("image-set-range"));
        index += imageSet->getRangeStartIndex(range);
    }
    return imageSet->getImage(index);
}

void CView::prepareDrawImage(int index, bool useRange, CPreparedColors& prepared)
{
    prepared.clear();
    const CImage* image = getImageNoContext(index, useRange);
    if (image == nullptr || colors == nullptr)
        return;
    for (int k = 0; k < image->getLayerCount(); ++k) {
        if (isDisabledCached) {
            prepared.add(colors->getDisabledColor());
            continue;
        }
        const int slot = image->getLayer(k).colorSlot;
        if (colors->isSlotResolved(slot)) {
            prepared.add(colors->getSlotColor(slot));
            continue;
        }
        CConsole::log(getFullName(), "WRONG SLOT INDEX %i", slot);
        prepared.add(colors->getPaletteDefaultColor());
    }
}

void CView::drawImage(const CSector& sector, int index, bool useRange, const CPreparedColors& prepared,
                      const CPointInt& position, int clipIndex, double opacity, bool tileX, bool tileY,
                      bool fullStrength) const
{
    // Below full strength every blend weighs by the opacity: at none, nothing changes.
    if (imageSet == nullptr || (!fullStrength && !(opacity * cumulativeDrawOpacity > 0.0)))
        return;
    auto& s = const_cast<CSector&>(sector);
    if (useRange)
        index += getDrawRangeStart(sector);
    CImage* image = imageSet->getImage(index);
    if (image == nullptr || image->getLayerCount() == 0)
        return;
    if (image->getLayerCount() != prepared.getCount()) {
        CConsole::log(getFullName(), "PreparedColors mismatch");
        return;
    }
    CRectangleInt area;
    if (!getSectorDrawArea(sector, clipIndex, area))
        return;
    // Tiles fill large areas (a panel's texture): what later opaque views paint over along the
    // area's edges need not be drawn.
    if (tileX || tileY) {
        CRectangleInt covers[CSector::MaxCovers];
        if (!CSector::trimCoveredEdges(covers, sector.getLaterCovers(covers), area))
            return;
    }

    // One axis of the tile grid: the first tile at or before the sector's start, and the count
    // reaching past its end.
    struct CAxis {
        int first = 0;
        int count = 1;
    };
    auto grid = [](int p, int pitch, int start, bool tiled) {
        CAxis axis{p, 1};
        if (!tiled)
            return axis;
        if (p < start)
            p += (start - p) / pitch * pitch;
        while (p > start)
            p -= pitch;
        axis.first = p;
        axis.count = 1;
        while (p + axis.count * pitch < start + CSector::SectorSize)
            ++axis.count;
        return axis;
    };
    const double scale = windowManager != nullptr ? windowManager->getVisualScale() : 1.0;
    int pitchX = 0, pitchY = 0;
    if (tileX || tileY) {
        const CImageLayer* first = image->getFirstLayer();
        pitchX = first->primary.getDrawWidth(scale);
        pitchY = first->primary.getDrawHeight(scale);
        if (pitchX <= 0 || pitchY <= 0)
            return;
    }
    const CAxis xs = grid(position.x, pitchX, s.getArea().x, tileX);
    const CAxis ys = grid(position.y, pitchY, s.getArea().y, tileY);
    for (int k = 0; k < image->getLayerCount(); ++k) {
        if (prepared[k] == nullptr)
            continue;
        // A piece narrower than the sector (a frame's edge) keeps only the tiles that reach
        // its draw area: the grid spans the whole sector.
        const CImageLayerData& d = image->getLayer(k).primary;
        int columnBegin = 0, columnEnd = xs.count, rowBegin = 0, rowEnd = ys.count;
        int lo = 0, hi = 0;
        if (tileX && layerSpan(d.offsetX, d.width, d.scale, scale, lo, hi))
            narrowTiles(xs.first, pitchX, lo, hi, s.getArea().x + area.x, s.getArea().x + area.x + area.width,
                        columnBegin, columnEnd);
        if (tileY && layerSpan(d.offsetY, d.height, d.scale, scale, lo, hi))
            narrowTiles(ys.first, pitchY, lo, hi, s.getArea().y + area.y, s.getArea().y + area.y + area.height,
                        rowBegin, rowEnd);
        // A row of tiles goes to the raster at once, which blends abutting tiles as one span; a
        // blit observer sees each tile.
        if (tileX && columnEnd - columnBegin > 1 && sector.getBlitObserver() == nullptr) {
            for (int row = rowBegin; row < rowEnd; ++row)
                sector.getTargetRaster()->drawImageLayerTilesX(
                    &image->getLayer(k), xs.first + columnBegin * pitchX - s.getArea().x, pitchX,
                    columnEnd - columnBegin, ys.first + row * pitchY - s.getArea().y, area,
                    disabledOr(prepared[k], false), opacity * cumulativeDrawOpacity, fullStrength, scale);
            continue;
        }
        // As drawImageLayer draws each, with the draw area found above.
        const CColor* color = disabledOr(prepared[k], false);
        CSectorBlitObserver* observer = sector.getBlitObserver();
        for (int row = rowBegin; row < rowEnd; ++row)
            for (int column = columnBegin; column < columnEnd; ++column) {
                const int x = xs.first + column * pitchX - s.getArea().x, y = ys.first + row * pitchY - s.getArea().y;
                if (observer != nullptr)
                    observer->onImageLayer(sector, &image->getLayer(k), x, y, area, color,
                                           opacity * cumulativeDrawOpacity, fullStrength, scale);
                sector.getTargetRaster()->drawImageLayer(&image->getLayer(k), x, y, area, color,
                                                         opacity * cumulativeDrawOpacity, fullStrength, scale);
            }
    }
}

int CView::getDrawRangeStart(const CSector& sector) const
{
    if (imageSet == nullptr)
        return 0;
    const CString& state = const_cast<CSector&>(sector).getStateName();
    if (!state.isEmpty())
        return imageSet->getRangeStartIndex(state);
    return imageSet->getRangeStartIndex(getStringAttribute(CString("image-set-range")));
}

void CView::getFirstLayerSize(int index, bool useRange, double& width, double& height)
{
    width = height = 0.0;
    const CImage* image = getImageNoContext(index, useRange);
    const CImageLayer* first = image != nullptr ? image->getFirstLayer() : nullptr;
    if (first == nullptr)
        return;
    const double scale = windowManager != nullptr ? windowManager->getVisualScale() : 1.0;
    width = first->primary.getDrawWidth(scale);
    height = first->primary.getDrawHeight(scale);
}

void CView::getFirstLayerColor(int index, bool useRange, const CColor*& color, int& shade)
{
    color = nullptr;
    shade = 0;
    const CImage* image = getImageNoContext(index, useRange);
    const CImageLayer* first = image != nullptr ? image->getFirstLayer() : nullptr;
    if (first == nullptr || colors == nullptr)
        return;
    color = colors->getColor(first->colorSlot);
    shade = static_cast<int>((static_cast<long long>(first->primary.meanShade) * 8388480) >> 23);
}

void CView::getAlignedImageCoords(int index, bool useRange, int alignX, int alignY, int clipIndex,
                                  CPointInt& position)
{
    if (clipIndex == 0)
        CConsole::log(getFullName(), "getAlignedImageCoords CLIP 0");
    const CImage* image = getImageNoContext(index, useRange);
    const CImageLayer* first = image != nullptr ? image->getFirstLayer() : nullptr;
    const CViewClipRegion* region = getClipRegion(clipIndex);
    if (first == nullptr || region == nullptr)
        return;
    const double scale = windowManager != nullptr ? windowManager->getVisualScale() : 1.0;
    const CRectangleShort& r = region->requestedArea;
    auto align = [](int start, int extent, int size, int mode) {
        if (mode == 0)
            return start + static_cast<int>(std::round((extent - size) * 0.5));
        if (mode == 1)
            return start + extent - size;
        return start;
    };
    position.x = align(r.x, r.width, first->primary.getDrawWidth(scale), alignX);
    position.y = align(r.y, r.height, first->primary.getDrawHeight(scale), alignY);
}

} // namespace lumo
