#pragma once
// A window's index of its 128 × 128 pixel sectors: the views filed in each sector by z-index,
// the sectors waiting to be drawn, and per sector the static views its snapshot holds. The map
// belongs to the window's root view. Coordinates are window pixels, origin top-left, y down.
//
// Everything here runs on the UI thread. The map mutex guards the dirty and rendered lists
// only while a render pass runs, when workers take sectors too; nothing here takes it.
//
// A rectangle narrower or lower than 1e-5, or with a value that is not finite, covers no
// sector. A failed resize leaves the former grid whole.
#include "CArray.h"
#include "CPointInt.h"
#include "CRectangle.h"
#include "CSyncObject.h"

#include <cstdint>

namespace lumo {

class CSector;
class CViewInterface;

class CSectorMap : public CCheckedObject {
public:
    using CSectorList = CArray<CPointInt, 32>;
    // How a sector is made; tests give one that fails.
    using SectorMaker = long (*)(CSector*& out);

    // An inclusive range of sectors; empty when a last index is below its first.
    struct CRange {
        int32_t firstColumn = 0;
        int32_t lastColumn = -1;
        int32_t firstRow = 0;
        int32_t lastRow = -1;

        bool contains(int32_t column, int32_t row) const
        {
            return column >= firstColumn && column <= lastColumn && row >= firstRow && row <= lastRow;
        }
        bool operator==(const CRange&) const = default;
    };

    CSectorMap();
    ~CSectorMap();
    CSectorMap(const CSectorMap&) = delete;
    CSectorMap& operator=(const CSectorMap&) = delete;

    // Largest grid: each sector holds two 64 KiB rasters, so a damaged size must not become a
    // huge allocation.
    static constexpr int32_t MaxSectorsPerSide = 129; // 16384 pixels
    static constexpr int32_t MaxSectors = 2048;

    // A grid of (round(size) >> 7) + 1 sectors each way; an unchanged count changes nothing.
    // Otherwise every sector loses its snapshot, is refiled from the root view and is dirty.
    // A grid above the limits is refused with an error and the former grid kept.
    long resize(CViewInterface* rootView, double width, double height);
    // Marks the sectors under the rectangle for redraw on behalf of the view.
    void updateSectors(const CRectangle& rect, CViewInterface* view);
    // Re-files a view whose clip rectangle changed.
    void moveView(CViewInterface* view, const CRectangle& oldRect, const CRectangle& newRect);
    void deleteView(CViewInterface* view, const CRectangle& rect);
    // Drops the snapshots that hold the view (a static view being hidden).
    void clearSnapshot(const CRectangle& rect, CViewInterface* view);
    // The view under the point, or null; with hintLookup the view whose hint shows there.
    CViewInterface* getViewAt(double x, double y, bool hintLookup) const;
    // Files the view and its initialised descendants into one sector.
    void populateSector(CPointInt index, CViewInterface* view);
    void convertAreaToSectorRange(const CRectangle& rect, int32_t& firstColumn, int32_t& lastColumn,
                                  int32_t& firstRow, int32_t& lastRow) const;
    CRange getSectorRange(const CRectangle& rect) const;
    // The view is static and the sector's snapshot holds it.
    bool getIsViewStatic(CPointInt index, const CViewInterface* view) const;
    // Null outside the grid.
    CSector* getSector(CPointInt index) const;

    int32_t getColumnCount() const { return columnCount; }
    int32_t getRowCount() const { return rowCount; }
    bool getIsResizing() const { return isResizing; }
    CSectorList& getDirtyList() { return dirtyList; }
    CSectorList& getRenderedList() { return renderedList; }
    CSyncObject& getMapMutex() { return mapMutex; }
    void setSectorMaker(SectorMaker maker) { makeSector = maker; }

private:
    void markDirty(CPointInt index);
    // Step shared by moving and deleting: the view leaves a sector it covered.
    void leaveSector(CSector& sector, CPointInt index, CViewInterface* view, const CRectangle& oldRect);
    void destroySectors();

    CSectorList renderedList;
    bool isResizing = false;
    int32_t columnCount = 0;
    int32_t rowCount = 0;
    CSyncObject mapMutex;
    CSectorList dirtyList;
    CArray<CSector*, 16> sectors;
    SectorMaker makeSector;
};

} // namespace lumo
