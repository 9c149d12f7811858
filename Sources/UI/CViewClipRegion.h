#pragma once
// One clip region of a view: a rectangle in whole window pixels, clipped by the view's visible
// region (index 0) unless it is that region, and cut into one piece per 128 × 128 sector it
// touches, so that a drawing call clips with one lookup. Every view has the visible region and
// the full-area region (index 1); controls add regions of their own.
//
// The pieces are recomputed only by doUpdate, on the UI thread; drawing threads read them.
#include "CArray.h"
#include "CCheckedObject.h"
#include "CRectangleInt.h"
#include "CRectangleShort.h"

namespace lumo {

class CViewClipRegion : public CCheckedObject {
public:
    CViewClipRegion() = default;
    CViewClipRegion(const CViewClipRegion&) = delete;
    CViewClipRegion& operator=(const CViewClipRegion&) = delete;

    // The effective area and its pieces, from the requested area and the parent's effective area.
    // An area ending exactly on a sector boundary also counts the next sector, whose piece is empty.
    void doUpdate();
    // The region's part of the sector (column, row), clamped into dirty (sector-local pixels);
    // false when there is nothing of the region in that sector.
    bool getSectorDrawArea(int column, int row, const CRectangleInt& dirty, CRectangleInt& area) const;

    CViewClipRegion* parentRegion = nullptr;
    CRectangleShort effectiveArea;
    int columnCount = 0;
    int rowCount = 0;
    int firstColumn = 0;
    int firstRow = 0;
    CArray<CRectangleShort, 4> sectorAreas;
    CRectangleShort requestedArea;
};

} // namespace lumo
