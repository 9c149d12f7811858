#pragma once
// One 128 × 128 pixel tile of a window: the views that cover it by z-index (each level in the
// order its views were added), the area to redraw since it was last drawn, and the static
// views its snapshot holds (an empty list: the snapshot is not valid). The rendering cycle
// fills the draw list, the drawing state and the rasters, and the covers: the rectangles that
// views drawn later in the pass paint whatever lay below, which a view drawing before them may
// leave alone.
#include "CArray.h"
#include "CLinearBitmap.h"
#include "CLinearBitmapDC.h"
#include "CMap.h"
#include "CPointInt.h"
#include "CRectangle.h"
#include "CRectangleInt.h"
#include "CString.h"

#include <cstdint>

namespace lumo {

class CSectorBlitObserver;
class CViewInterface;

class CSector : public CCheckedObject {
public:
    using CViewList = CArray<CViewInterface*, 8>;
    using CViewsByZ = CMap<int32_t, CViewList>;

    // Side of a sector in pixels; a pixel coordinate c lies in sector c >> SectorShift.
    static constexpr int SectorSize = 128;
    static constexpr int SectorShift = 7;

    // A new sector with its drawing raster and snapshot sized; an error (and no sector) when
    // they cannot be.
    static long create(CSector*& out);

    CSector() = default;
    CSector(const CSector&) = delete;
    CSector& operator=(const CSector&) = delete;

    // Grows the dirty rectangle to the bounding box of both (an empty one takes the other).
    void addDirtyRect(const CRectangle& rect) { dirtyRect.expandBy(rect); }
    const CRectangle& getDirtyRect() const { return dirtyRect; }
    void clearDirtyRect() { dirtyRect = CRectangle(); }

    // The snapshot's static views.
    CViewList& getStaticViews() { return staticViews; }
    const CViewList& getStaticViews() const { return staticViews; }
    bool holdsStaticView(const CViewInterface* view) const;
    void invalidateSnapshot() { staticViews.clear(); }

    CViewsByZ& getViewsByZ() { return viewsByZ; }
    const CViewsByZ& getViewsByZ() const { return viewsByZ; }
    // Files the view in its level unless it is already there.
    void addView(CViewInterface* view, int32_t z);
    // Takes the view out of its level; the level stays, perhaps empty.
    void removeView(CViewInterface* view, int32_t z);
    bool hasLevel(int32_t z) const { return viewsByZ.findNode(z) != nullptr; }

    CLinearBitmapDC& getDrawingRaster() { return drawingRaster; }
    CLinearBitmap& getSnapshot() { return snapshot; }
    // Whether the snapshot is owed a copy of the drawing raster, which still holds exactly what
    // it would: taken only when a later pass is about to draw over the raster.
    bool& getSnapshotPending() { return snapshotPending; }
    // Scratch of view drawing (opacity, state cross-fades); each is sized on first use.
    CLinearBitmap& getTempRaster(int i) { return tempRasters[i]; }
    static constexpr int TempRasterCount = 3;

    // The views (CView, never another kind of view) drawn this pass, bottom first.
    CViewList& getDrawList() { return drawList; }
    CLinearBitmap* getTargetRaster() const { return targetRaster; }
    void setTargetRaster(CLinearBitmap* raster) { targetRaster = raster; }
    CRectangleInt& getArea() { return area; }
    CString& getStateName() { return stateName; }
    CRectangleInt& getLocalDirtyArea() { return localDirtyArea; }
    CPointInt& getIndex() { return index; }

    // ---- Covers ----
    // Beyond this many a sector keeps no more: leaving a cover out only draws more.
    static constexpr int MaxCovers = 16;
    // area is sector-local; position is the view's place in the draw list.
    void addCover(int position, const CRectangleInt& area);
    void clearCovers() { coverCount = 0; }
    // The place in the draw list of the view being drawn.
    void setDrawPosition(int position) { drawPosition = position; }
    // The covers of the views drawn after the current one, copied to out (room for MaxCovers);
    // their count.
    int getLaterCovers(CRectangleInt* out) const;
    // The last place in the draw list whose view's cover holds the whole sector, painting every
    // pixel opaquely; −1 when none does.
    int getWholeCoverPosition() const;
    // area less the bands along its edges that a cover holds across the whole area; false when
    // nothing of it is left.
    static bool trimCoveredEdges(const CRectangleInt* covers, int count, CRectangleInt& area);
    // f(from, to) for each run [from, to) of [x0, x1) on row y that none of the covers holds,
    // left to right.
    template <class F>
    static void forEachUncoveredRun(const CRectangleInt* covers, int count, int y, int x0, int x1, F&& f)
    {
        int x = x0;
        while (x < x1) {
            int next = x1;
            bool covered = false;
            for (int i = 0; i < count && !covered; ++i) {
                const CRectangleInt& c = covers[i];
                if (y < c.y || y >= c.y + c.height || c.x + c.width <= x)
                    continue;
                if (c.x <= x) {
                    x = c.x + c.width;
                    covered = true;
                } else if (c.x < next) {
                    next = c.x;
                }
            }
            if (covered)
                continue;
            f(x, next);
            x = next;
        }
    }

    // ---- Blit observer (benchmarks and tests only; none in the product) ----
    CSectorBlitObserver* getBlitObserver() const { return blitObserver; }
    void setBlitObserver(CSectorBlitObserver* observer) { blitObserver = observer; }
    // ---- end of blit observer ----

private:
    CLinearBitmapDC drawingRaster;
    CRectangle dirtyRect;
    CLinearBitmap snapshot;
    CViewList staticViews;
    CViewsByZ viewsByZ;
    CViewList drawList;
    bool snapshotPending = false;
    CLinearBitmap* targetRaster = nullptr;
    CRectangleInt area;
    CString stateName;
    CRectangleInt localDirtyArea;
    CPointInt index;
    CLinearBitmap tempRasters[TempRasterCount];
    CSectorBlitObserver* blitObserver = nullptr;
    struct CCover {
        int position;
        CRectangleInt area;
    };
    CCover covers[MaxCovers];
    int coverCount = 0;
    int drawPosition = 0;
};

} // namespace lumo
