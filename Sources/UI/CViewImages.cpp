#include "CView.h"

#include "CConsole.h"
#include "CImage.h"
#include "CImageSet.h"
#include "CSector.h"
#include "CViewColors.h"
#include "CWindowSharedData.h"

#include <cmath>

LUMO_SOURCE_FILE("Sources/UI/CViewImages")

namespace lumo {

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
    if (imageSet == nullptr)
        return;
    auto& s = const_cast<CSector&>(sector);
    if (useRange) {
        CString range = s.getStateName();
        if (range.isEmpty())
            range = getStringAttribute(CString("image-set-range"));
        index += imageSet->getRangeStartIndex(range);
    }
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
        for (int row = 0; row < ys.count; ++row)
            for (int column = 0; column < xs.count; ++column)
                drawImageLayer(sector, &image->getLayer(k),
                               CPointInt{xs.first + column * pitchX, ys.first + row * pitchY}, clipIndex, prepared[k],
                               opacity, false, fullStrength);
    }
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
