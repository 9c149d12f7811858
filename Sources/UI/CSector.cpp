/*
 * Builds a tile with its rasters, files views under their z-index and works out which pixels later
 * views will paint over. For the covers, a pass records rectangles with addCover() and sets the
 * draw position before each view; getLaterCovers() then picks the covers that matter to that view,
 * in the form trimCoveredEdges() takes.
 */
#include "CSector.h"

#include "ErrorCodes.h"

#include <algorithm>

LUMO_SOURCE_FILE("Sources/UI/CSector")

namespace lumo {

long CSector::create(CSector*& out)
{
    out = new CSector;
    if (out == nullptr)
        return LUMO_ERROR(0, CString(), "@lumostr_CSector_create_NoMemory Unable to allocate a sector.");
    out->drawingRaster.resize(SectorSize, SectorSize);
    out->snapshot.resize(SectorSize, SectorSize);
    // The rasters report success whatever happens; an empty one is what a failed size leaves.
    if (out->drawingRaster.getPixels() == nullptr || out->snapshot.getPixels() == nullptr) {
        // The caller gets either a sector with both rasters sized or a null pointer, never one
        // half built.
        delete out;
        out = nullptr;
        return LUMO_ERROR(0, CString(), "@lumostr_CSector_create_NoRaster Unable to size the sector rasters.");
    }
    return 0;
}

bool CSector::holdsStaticView(const CViewInterface* view) const
{
    return staticViews.find(view) >= 0;
}

void CSector::addView(CViewInterface* view, int32_t z)
{
    CViewList& level = viewsByZ[z];
    if (level.find(view) < 0)
        level.add(view);
}

void CSector::removeView(CViewInterface* view, int32_t z)
{
    // Looks the level up instead of indexing the map, so a z-index without a level is left without
    // one.
    if (auto* node = viewsByZ.findNode(z))
        node->value.remove(view);
}

void CSector::addCover(int position, const CRectangleInt& area)
{
    if (coverCount < MaxCovers && area.width > 0 && area.height > 0)
        covers[coverCount++] = CCover{position, area};
}

int CSector::getWholeCoverPosition() const
{
    int position = -1;
    for (int i = 0; i < coverCount; ++i) {
        const CRectangleInt& a = covers[i].area;
        // One cover must hold the whole sector by itself; two halves are not joined. A cover at x
        // = -10 must be at least 138 wide to reach the right edge.
        if (a.x <= 0 && a.y <= 0 && a.x + a.width >= SectorSize && a.y + a.height >= SectorSize)
            position = std::max(position, covers[i].position);
    }
    return position;
}

namespace {

// Cuts [start, start + size) by a cover [from, to) that holds one of its ends; false when the
// cover holds neither.
bool cutCoveredEnd(int& start, int& size, int from, int to)
{
    const int end = start + size;
    if (from <= start && to > start) {
        // [10, 50) cut by [0, 20) becomes [20, 50). A cover reaching past the end, such as [0,
        // 100), leaves size 0 at 50.
        start = std::min(to, end);
        size = end - start;
        return true;
    }
    if (from < end && to >= end) {
        size = std::max(from, start) - start;
        return true;
    }
    // A cover strictly inside, such as [20, 30) in [10, 50), would leave two pieces, which one
    // rectangle cannot describe.
    return false;
}

} // namespace

bool CSector::trimCoveredEdges(const CRectangleInt* covers, int count, CRectangleInt& area)
{
    // Each cut can let another cover reach an edge: at most one pass a cover.
    for (int pass = 0; pass <= count && area.width > 0 && area.height > 0; ++pass) {
        // After a cut the covers are tried again from the first. Take a 100 x 100 area at the
        // origin, cover A at (0, 50) sized 60 x 50 and B at (60, 0) sized 40 x 100: A spans
        // neither side until B has cut the width to 60, then A cuts the height to 50.
        bool cut = false;
        for (int i = 0; i < count && !cut; ++i) {
            const CRectangleInt& c = covers[i];
            if (c.x <= area.x && c.x + c.width >= area.x + area.width)
                cut = cutCoveredEnd(area.y, area.height, c.y, c.y + c.height);
            else if (c.y <= area.y && c.y + c.height >= area.y + area.height)
                cut = cutCoveredEnd(area.x, area.width, c.x, c.x + c.width);
        }
        if (!cut)
            break;
    }
    return area.width > 0 && area.height > 0;
}

int CSector::getLaterCovers(CRectangleInt* out) const
{
    int count = 0;
    for (int i = 0; i < coverCount; ++i)
        if (covers[i].position > drawPosition)
            out[count++] = covers[i].area;
    return count;
}

} // namespace lumo
