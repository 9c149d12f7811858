/*
 * Divides a window into 128 × 128 pixel sectors and files each visible view, by z-index, in the
 * sectors its clip rectangle touches. Changes to a view come in as rectangles: getSectorRange
 * turns them into sector indices, and each sector met is told what to redraw and put once on the
 * dirty list. Hit tests go the other way, from a point to one sector and down through its z
 * levels. A view is found again through its rectangle and z-index, so both must still be the ones
 * it was filed under when it moves or leaves.
 */
#include "CSectorMap.h"

#include "CAttribute.h"
#include "CObject.h"
#include "CSector.h"
#include "CViewInterface.h"
#include "ErrorCodes.h"

#include <cmath>
#include <cstdint>
#include <vector>

LUMO_SOURCE_FILE("Sources/UI/CSectorMap")

namespace lumo {

namespace {

// Covers no sector: too narrow or low, or holding a value that must not reach the rounding.
bool coversNothing(const CRectangle& r)
{
    // Tested first because comparisons with NaN are false: a NaN width would pass the test below
    // as wide enough.
    if (!(std::isfinite(r.x) && std::isfinite(r.y) && std::isfinite(r.width) && std::isfinite(r.height)))
        return true;
    return r.width < CRectangle::MinExtent || r.height < CRectangle::MinExtent;
}

// Half away from zero, saturating at the int range (the values are finite here).
int32_t roundCoord(double v)
{
    int out = 0;
    CAttribute::roundToInt(v, out);
    return out;
}

// Pixels beyond the grid land in its edge sectors. With 9 columns, pixel -5 gives 0, pixel 300
// gives 300 >> 7 = 2, and pixel 5000 gives 8 instead of 39. The count must be at least 1, or the
// result is -1.
int32_t sectorOf(int32_t pixel, int32_t count)
{
    if (pixel < 0)
        pixel = 0;
    pixel >>= CSector::SectorShift;
    return pixel < count - 1 ? pixel : count - 1;
}

// A size of 1024 gives 1024 >> 7 = 8, plus 1, so 9 sectors. Negative and non-finite sizes count as
// 0 pixels and still give one sector.
int32_t sectorCount(double size)
{
    int32_t pixels = std::isfinite(size) ? roundCoord(size) : 0;
    if (pixels < 0)
        pixels = 0;
    return (pixels >> CSector::SectorShift) + 1;
}

// The level just below z, or null.
CSector::CViewsByZ::CNodeData* nextLower(const CSector::CViewsByZ& levels, int32_t z)
{
    // No key can be lower, and z - 1 would overflow.
    if (z == INT32_MIN)
        return nullptr;
    auto* below = levels.findNodeEqualOrSmaller(z - 1);
    // At the lowest level the lookup returns that same level; without the key test the loop in
    // getViewAt would not end.
    return below != nullptr && below->key < z ? below : nullptr;
}

bool sameIndex(const CPointInt& a, const CPointInt& b)
{
    return a.x == b.x && a.y == b.y;
}

} // namespace

CSectorMap::CSectorMap() : makeSector(&CSector::create) {}

// The array holds plain pointers, so its sectors are deleted by hand.
CSectorMap::~CSectorMap()
{
    destroySectors();
}

void CSectorMap::destroySectors()
{
    for (int i = sectors.getCount() - 1; i >= 0; --i)
        delete sectors[i];
    sectors.clear();
}

CSectorMap::CRange CSectorMap::getSectorRange(const CRectangle& rect) const
{
    CRange range;
    // The default range runs from 0 to -1, so loops over it do nothing. Every other index returned
    // here is clamped into the grid, which is why callers use getSector's result without a null
    // test.
    if (coversNothing(rect) || columnCount == 0 || rowCount == 0)
        return range;
    range.firstColumn = sectorOf(roundCoord(rect.x), columnCount);
    // The last pixel covered, not the one after it: x 100 and width 28 end at pixel 127, still
    // column 0, while width 29 reaches pixel 128 and column 1.
    range.lastColumn = sectorOf(roundCoord(rect.x - 1.0 + rect.width), columnCount);
    range.firstRow = sectorOf(roundCoord(rect.y), rowCount);
    range.lastRow = sectorOf(roundCoord(rect.y - 1.0 + rect.height), rowCount);
    return range;
}

void CSectorMap::convertAreaToSectorRange(const CRectangle& rect, int32_t& firstColumn, int32_t& lastColumn,
                                          int32_t& firstRow, int32_t& lastRow) const
{
    const CRange range = getSectorRange(rect);
    firstColumn = range.firstColumn;
    lastColumn = range.lastColumn;
    firstRow = range.firstRow;
    lastRow = range.lastRow;
}

// Sectors are stored row by row: in a grid of 9 columns, column 2 of row 1 is item 11.
CSector* CSectorMap::getSector(CPointInt index) const
{
    if (index.x < 0 || index.y < 0 || index.x >= columnCount || index.y >= rowCount)
        return nullptr;
    return sectors[index.x + index.y * columnCount];
}

// Keeps each index on the list once, in the order of first marking.
void CSectorMap::markDirty(CPointInt index)
{
    for (const CPointInt& entry : dirtyList)
        if (sameIndex(entry, index))
            return;
    dirtyList.add(index);
}

bool CSectorMap::getIsViewStatic(CPointInt index, const CViewInterface* view) const
{
    if (view == nullptr || view->getIsDynamic())
        return false;
    const CSector* sector = getSector(index);
    return sector != nullptr && sector->holdsStaticView(view);
}

// Works in two stages. The new array is filled first, taking over the sectors that both grids
// share and making the rest; only then are the old sectors that fall outside deleted, the members
// switched, and all sectors emptied and filed again from the root view.
long CSectorMap::resize(CViewInterface* rootView, double width, double height)
{
    const int32_t newColumns = sectorCount(width);
    const int32_t newRows = sectorCount(height);
    if (newColumns == columnCount && newRows == rowCount)
        return 0;
    // Counted in 64 bits: the counts come from sizes that other software may have scaled.
    if (newColumns > MaxSectorsPerSide || newRows > MaxSectorsPerSide ||
        static_cast<int64_t>(newColumns) * newRows > MaxSectors)
        return LUMO_ERROR(0, CString(),
                          "@lumostr_CSectorMap_resize_TooLarge A window of %1 x %2 pixels is more than the editor draws.",
                          CString::ftos(width, 0), CString::ftos(height, 0));
    isResizing = true;
    // Every new sector is made before anything changes, so that a failure keeps the old grid
    // whole and the map usable.
    CArray<CSector*, 16> grid;
    // The limits above keep this product at 2048 or less.
    grid.setItemCount(newColumns * newRows);
    for (int32_t row = 0; row < newRows; ++row) {
        for (int32_t column = 0; column < newColumns; ++column) {
            CSector*& slot = grid[column + row * newColumns];
            // A kept sector changes its place in the array when the column count changes: column 1
            // of row 1 is item 3 in a grid of 2 columns and item 4 in one of 3.
            if (column < columnCount && row < rowCount) {
                slot = sectors[column + row * columnCount];
                continue;
            }
            slot = nullptr;
            if (const long error = makeSector(slot)) {
                // Deletes just the sectors made by this call, up to the slot that failed. The
                // others still belong to the old grid, which stays in use.
                for (int32_t r = 0; r < newRows; ++r)
                    for (int32_t c = 0; c < newColumns; ++c)
                        if ((c >= columnCount || r >= rowCount) && (r < row || (r == row && c < column)))
                            delete grid[c + r * newColumns];
                isResizing = false;
                return LUMO_ERROR_PASS(error, CString());
            }
        }
    }
    // Must run before the members are switched, since it reads the old array with the old column
    // count.
    for (int32_t row = 0; row < rowCount; ++row)
        for (int32_t column = 0; column < columnCount; ++column)
            if (column >= newColumns || row >= newRows)
                delete sectors[column + row * columnCount];
    sectors = grid;
    columnCount = newColumns;
    rowCount = newRows;
    // Sectors that left the grid have nothing left to draw.
    for (int i = dirtyList.getCount() - 1; i >= 0; --i)
        if (getSector(dirtyList[i]) == nullptr)
            dirtyList.erase(i);
    // Every sector turns dirty: those already listed keep their place, the others follow in
    // grid order, found by one pass over the list instead of one scan per sector.
    std::vector<bool> listed(static_cast<size_t>(columnCount) * rowCount, false);
    for (const CPointInt& entry : dirtyList)
        listed[static_cast<size_t>(entry.x) + static_cast<size_t>(entry.y) * columnCount] = true;
    for (int32_t row = 0; row < rowCount; ++row) {
        for (int32_t column = 0; column < columnCount; ++column) {
            CSector* sector = sectors[column + row * columnCount];
            sector->invalidateSnapshot();
            // Emptied before refiling, so that no entry from the former layout remains. Without a
            // root view the sectors stay empty.
            sector->getViewsByZ().clear();
            const CPointInt index{column, row};
            if (rootView != nullptr)
                populateSector(index, rootView);
            if (!listed[static_cast<size_t>(column) + static_cast<size_t>(row) * columnCount])
                dirtyList.add(index);
        }
    }
    isResizing = false;
    return 0;
}

// Walks the whole tree below the view for one sector. The descent does not depend on the view's
// own visibility or position, so a child is filed even where its parent is not.
void CSectorMap::populateSector(CPointInt index, CViewInterface* view)
{
    CSector* sector = getSector(index);
    if (sector == nullptr || view == nullptr)
        return;
    if (view->getIsCumulativeVisible() && getSectorRange(view->getClipRect()).contains(index.x, index.y))
        sector->addView(view, view->getZIndex());
    CObject* object = view->getViewObject();
    if (object == nullptr)
        return;
    const CObject::CChildArray& children = object->getChilds();
    for (int i = 0; i < children.getCount(); ++i) {
        auto* child = dynamic_cast<CViewInterface*>(static_cast<CObject*>(children[i]));
        // A child that is not a view, or has no parent view yet, is passed over together with
        // everything below it.
        if (child != nullptr && child->getParentView() != nullptr)
            populateSector(index, child);
    }
}

void CSectorMap::updateSectors(const CRectangle& rect, CViewInterface* view)
{
    const CRange range = getSectorRange(rect);
    for (int32_t column = range.firstColumn; column <= range.lastColumn; ++column) {
        for (int32_t row = range.firstRow; row <= range.lastRow; ++row) {
            const CPointInt index{column, row};
            CSector* sector = getSector(index);
            // The snapshot contains this view's old image, so drawing over it would show stale
            // content. If the view is not in it, the snapshot is kept and only the rectangle is
            // redrawn.
            if (getIsViewStatic(index, view))
                sector->invalidateSnapshot();
            sector->addDirtyRect(rect);
            markDirty(index);
        }
    }
}

void CSectorMap::leaveSector(CSector& sector, CPointInt index, CViewInterface* view, const CRectangle& oldRect)
{
    // Dropping the snapshot takes the place of the dirty rectangle here. A move has already added
    // that rectangle in its first loop; for a deletion this is the one place that does.
    if (getIsViewStatic(index, view))
        sector.invalidateSnapshot();
    else
        sector.addDirtyRect(oldRect);
    markDirty(index);
    sector.removeView(view, view->getZIndex());
}

// Marks the area the view leaves, then compares the two ranges and changes the filing only in
// sectors that are in one but not the other.
void CSectorMap::moveView(CViewInterface* view, const CRectangle& oldRect, const CRectangle& newRect)
{
    if (view == nullptr)
        return;
    const CRange oldRange = getSectorRange(oldRect);
    const CRange newRange = getSectorRange(newRect);
    for (int32_t column = oldRange.firstColumn; column <= oldRange.lastColumn; ++column) {
        for (int32_t row = oldRange.firstRow; row <= oldRange.lastRow; ++row) {
            getSector({column, row})->addDirtyRect(oldRect);
            markDirty({column, row});
        }
    }
    // Same sectors before and after, so the view is already filed correctly.
    if (oldRange == newRange)
        return;
    const int32_t z = view->getZIndex();
    for (int32_t column = newRange.firstColumn; column <= newRange.lastColumn; ++column)
        for (int32_t row = newRange.firstRow; row <= newRange.lastRow; ++row)
            if (!oldRange.contains(column, row))
                getSector({column, row})->addView(view, z);
    for (int32_t column = oldRange.firstColumn; column <= oldRange.lastColumn; ++column) {
        for (int32_t row = oldRange.firstRow; row <= oldRange.lastRow; ++row) {
            CSector* sector = getSector({column, row});
            // Without a level at this z the view cannot be filed in the sector, so there is
            // nothing to remove.
            if (!newRange.contains(column, row) && sector->hasLevel(z))
                leaveSector(*sector, {column, row}, view, oldRect);
        }
    }
}

// The rectangle has to be the one the view was filed with; sectors outside it would keep their
// pointer to the view.
void CSectorMap::deleteView(CViewInterface* view, const CRectangle& rect)
{
    if (view == nullptr)
        return;
    const CRange range = getSectorRange(rect);
    const int32_t z = view->getZIndex();
    for (int32_t column = range.firstColumn; column <= range.lastColumn; ++column) {
        for (int32_t row = range.firstRow; row <= range.lastRow; ++row) {
            CSector* sector = getSector({column, row});
            if (sector->hasLevel(z))
                leaveSector(*sector, {column, row}, view, rect);
        }
    }
}

// Each sector in the range turns dirty, including those whose snapshot does not hold the view and
// is therefore kept.
void CSectorMap::clearSnapshot(const CRectangle& rect, CViewInterface* view)
{
    const CRange range = getSectorRange(rect);
    for (int32_t column = range.firstColumn; column <= range.lastColumn; ++column) {
        for (int32_t row = range.firstRow; row <= range.lastRow; ++row) {
            CSector* sector = getSector({column, row});
            if (sector->holdsStaticView(view))
                sector->invalidateSnapshot();
            markDirty({column, row});
        }
    }
}

CViewInterface* CSectorMap::getViewAt(double x, double y, bool hintLookup) const
{
    if (!std::isfinite(x) || !std::isfinite(y))
        return nullptr;
    const int32_t px = roundCoord(x);
    const int32_t py = roundCoord(y);
    if (px < 0 || py < 0)
        return nullptr;
    // Not clamped, unlike a rectangle: a point beyond the last sector finds no view.
    const CSector* sector = getSector({px >> CSector::SectorShift, py >> CSector::SectorShift});
    if (sector == nullptr)
        return nullptr;
    const CSector::CViewsByZ& levels = sector->getViewsByZ();
    // Highest z first: the map walks only forward, so each step asks for the next lower key
    // (the lookup gives the lowest level when there is none below).
    for (auto* level = levels.back().getNode(); level != nullptr; level = nextLower(levels, level->key)) {
        const CSector::CViewList& views = level->value;
        // Within a level the view filed last is tried first.
        for (int i = views.getCount() - 1; i >= 0; --i) {
            CViewInterface* view = views[i];
            if (!view->getIsCumulativeVisible())
                continue;
            // Decorative views let the point through to what lies below, except in a hint lookup
            // when they carry a hint themselves.
            if (view->getIsDecorative() && !(hintLookup && !view->getHint().isEmpty()))
                continue;
            const CRectangle& r = view->getClipRect();
            // Left and top edges belong to the view, right and bottom ones do not, so of two
            // adjoining views only one matches a point on their border.
            if (!(r.x <= x && x < r.x + r.width && r.y <= y && y < r.y + r.height))
                continue;
            CViewInterface* found = view;
            if (hintLookup) {
                // A view without a hint answers with its nearest ancestor that has one. If there
                // is none, the search goes on with the views beneath.
                while (found != nullptr && found->getHint().isEmpty())
                    found = found->getParentView();
                if (found == nullptr)
                    continue;
            }
            const CString redirect = found->getRedirectGetViewAt();
            if (!redirect.isEmpty() && found->getViewObject() != nullptr) {
                // A redirect that leads to no view is ignored, and the view found is returned
                // itself.
                if (auto* target = dynamic_cast<CViewInterface*>(found->getViewObject()->findObjectInternal(redirect)))
                    return target;
            }
            return found;
        }
    }
    return nullptr;
}

} // namespace lumo
