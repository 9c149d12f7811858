/*
 * Clips a region to its parent and precomputes, per sector, the piece it covers in sector-local
 * pixels. doUpdate fills the grid and getSectorDrawArea only looks it up, so doUpdate must run
 * after each change of the requested or parent area. A parent has to be updated before its
 * children, whose clipping reads its effectiveArea.
 */
#include "CViewClipRegion.h"

#include "CSector.h"

namespace lumo {

namespace {

int clampInto(int v, int lo, int hi)
{
    return v < lo ? lo : (v > hi ? hi : v);
}

int firstSectorOf(int coordinate)
{
    return (coordinate > 0 ? coordinate : 0) >> CSector::SectorShift;
}

} // namespace

void CViewClipRegion::doUpdate()
{
    effectiveArea = requestedArea;
    if (parentRegion != nullptr)
        effectiveArea.clipBy(parentRegion->effectiveArea);
    if (effectiveArea.isEmpty()) {
        // Zero columns alone marks the region as empty; rowCount and the old pieces stay behind.
        columnCount = 0;
        return;
    }
    const int x = effectiveArea.x;
    const int y = effectiveArea.y;
    const int right = x + effectiveArea.width;
    const int bottom = y + effectiveArea.height;
    firstColumn = firstSectorOf(x);
    firstRow = firstSectorOf(y);
    // With x = 100 and width = 200, right is 300: columns 0 to 2, whose pieces are 28, 128 and 44
    // wide.
    columnCount = firstSectorOf(right) - firstColumn + 1;
    rowCount = firstSectorOf(bottom) - firstRow + 1;
    sectorAreas.setItemCount(columnCount * rowCount);
    constexpr int Size = CSector::SectorSize;
    for (int r = 0; r < rowCount; ++r) {
        const int top = (firstRow + r) * Size;
        for (int c = 0; c < columnCount; ++c) {
            const int left = (firstColumn + c) * Size;
            const int l = clampInto(x, left, left + Size);
            const int rr = clampInto(right, left, left + Size);
            const int t = clampInto(y, top, top + Size);
            const int b = clampInto(bottom, top, top + Size);
            sectorAreas[r * columnCount + c] = CRectangleShort(static_cast<int16_t>(l - left), static_cast<int16_t>(t - top),
                                                               static_cast<int16_t>(rr - l), static_cast<int16_t>(b - t));
        }
    }
}

bool CViewClipRegion::getSectorDrawArea(int column, int row, const CRectangleInt& dirty, CRectangleInt& area) const
{
    if (dirty.width == 0 || dirty.height == 0 || columnCount == 0)
        return false;
    const int c = column - firstColumn;
    const int r = row - firstRow;
    if (c < 0 || c >= columnCount || r < 0 || r >= rowCount)
        return false;
    const CRectangleShort& piece = sectorAreas[r * columnCount + c];
    if (piece.isEmpty())
        return false;
    const int dirtyRight = dirty.x + dirty.width;
    const int dirtyBottom = dirty.y + dirty.height;
    const int left = clampInto(piece.x, dirty.x, dirtyRight);
    const int top = clampInto(piece.y, dirty.y, dirtyBottom);
    const int right = clampInto(piece.x + piece.width, dirty.x, dirtyRight);
    const int bottom = clampInto(piece.y + piece.height, dirty.y, dirtyBottom);
    // A piece that misses dirty clamps to zero size yet still returns true: piece 100 to 128
    // against dirty 0 to 64 gives left = right = 64, so callers must cope with an empty area.
    area = CRectangleInt{left, top, right - left, bottom - top};
    return true;
}

} // namespace lumo
