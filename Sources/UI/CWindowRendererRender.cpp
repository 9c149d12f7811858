#include "CWindowRenderer.h"

#include "CConsole.h"
#include "CEditorContentView.h"
#include "CExpressionSystem.h"
#include "CSector.h"
#include "CSectorMap.h"
#include "CSystem.h"
#include "CView.h"
#include "CViewArea.h"
#include "CWindowRendererThread.h"
#include "CWindowSharedData.h"
#include "CWorkerThreadPool.h"
#include "DoubleEpsilon.h"
#include "EventParams.h"
#include "NativeWindow.h"

#include <cmath>
#include <cstring>

LUMO_SOURCE_FILE("Sources/UI/CWindowRendererRender")

namespace lumo {

// ---- Rendering ----

namespace {

// The side of a sector and the shift that turns a pixel into its sector index.
constexpr int kSide = CSector::SectorSize;

int clampToSector(int value)
{
    return value < 0 ? 0 : (value > kSide ? kSide : value);
}

} // namespace

long CWindowRenderer::onRenderTimer()
{
    if (const long error = render())
        return LUMO_ERROR_PASS(error, getFullName());
    return 0;
}

long CWindowRenderer::render()
{
    ++frameNumber;
    if (const long error = sendEvent(CString("render"), false))
        return LUMO_ERROR_PASS(error, getFullName());
    if (CWindowSharedData* manager = windowManager.get()) {
        if (const long error = manager->updateTime())
            return LUMO_ERROR_PASS(error, getFullName());
        // What a gesture had to tell, once its button is up and what the release closed is gone.
        if (manager->getPressedButton() == CWindowSharedData::NoButton)
            if (const long error = manager->tellWaitingErrorMessages())
                return LUMO_ERROR_PASS(error, getFullName());
    }
    if (sectorMap == nullptr || sectorMap->getIsResizing())
        return 0;
    if (const long error = renderCalcUpdates())
        return LUMO_ERROR_PASS(error, getFullName());
    CSectorMap::CSectorList& dirty = sectorMap->getDirtyList();
    for (int i = 0; i < dirty.getCount(); ++i)
        prepareSector(dirty[i]);
    if (!isEmbedded)
        updateWindowBoundsReal();
    if (dirty.isEmpty())
        return 0;
    sectorMap->getRenderedList().clear();
    const int threadCount = getIntAttribute(CString("num-threads"));

    long error = 0;
    {
        // The pool lives for this pass: its destructor waits until every started worker is
        // idle and only then gives the threads back and deletes the items.
        CWorkerThreadPool pool;
        bool started = false;
        if (dirty.getCount() > 2 && threadCount > 0) {
            for (int i = 0; i < threadCount; ++i) {
                // add deletes the item itself when no thread can be had.
                if (const long addError = pool.add(new CWindowRendererThread(this)))
                    return LUMO_ERROR_PASS(addError, getFullName());
            }
            pool.startJobs();
            started = true;
        }
        for (bool more = true; more && error == 0;)
            error = renderNextSector(more);
        if (started) {
            // Every worker is waited for, whatever the UI thread met; the first error counts.
            const long workerError = pool.waitJobs();
            if (error == 0)
                error = workerError;
            else
                isError(workerError);
        }
    }
    if (error != 0)
        return LUMO_ERROR_PASS(error, getFullName());
    const CSectorMap::CSectorList& rendered = sectorMap->getRenderedList();
    for (int i = 0; i < rendered.getCount(); ++i)
        invalidateSector(rendered[i]);
    return 0;
}

long CWindowRenderer::renderCalcUpdates()
{
    if (const long error = rootView->updateDelayedOperations())
        return LUMO_ERROR_PASS(error, getFullName());
    CViewArea* area = rootView->getViewArea();
    CExpressionSystem* system = area != nullptr ? area->getSystem() : nullptr;
    CExpressionSystem::CPendingList* queue = system != nullptr ? system->detachRedrawList() : nullptr;
    if (queue == nullptr)
        return 0;
    for (int i = 0; i < queue->getCount(); ++i) {
        auto* queued = static_cast<CViewArea*>((*queue)[i]);
        auto* view = queued != nullptr ? dynamic_cast<CView*>(queued->getHandler()) : nullptr;
        if (view == nullptr)
            continue;
        const auto& rects = view->getDirtyRects();
        if (view->getIsRedrawAll() || rects.isEmpty())
            sectorMap->updateSectors(view->getClipRect(), view);
        else
            for (int r = 0; r < rects.getCount(); ++r)
                sectorMap->updateSectors(rects[r], view);
        view->clearRedrawRequests();
    }
    delete queue;
    return 0;
}

void CWindowRenderer::prepareSector(CPointInt index)
{
    CSector* sector = sectorMap->getSector(index);
    if (sector == nullptr)
        return;
    // Every view prepares before any is kept (a preparation may show or hide another view); the
    // list then keeps the visible ones that draw. It holds views only, so that drawing needs no
    // further checked casts.
    CSector::CViewsByZ& byZ = sector->getViewsByZ();
    CSector::CViewList& drawList = sector->getDrawList();
    drawList.clear();
    for (auto level = byZ.begin(); level != byZ.end(); ++level)
        for (CViewInterface* view : level.value())
            if (auto* typed = dynamic_cast<CView*>(view)) {
                typed->getIsPrepareDraw(frameNumber);
                drawList.add(view);
            }
    int kept = 0;
    for (int i = 0; i < drawList.getCount(); ++i) {
        auto* typed = static_cast<CView*>(drawList[i]);
        if (typed->getIsCumulativeVisible() && typed->getIsPrepareDraw(frameNumber))
            drawList[kept++] = drawList[i];
    }
    drawList.setItemCount(kept);
}

long CWindowRenderer::renderNextSector(bool& more)
{
    CSyncObject& mutex = sectorMap->getMapMutex();
    for (;;) {
        more = true;
        mutex.acquire();
        CSectorMap::CSectorList& dirty = sectorMap->getDirtyList();
        if (dirty.isEmpty()) {
            more = false;
            mutex.release();
            return 0;
        }
        const CPointInt index = dirty[dirty.getCount() - 1];
        dirty.erase(dirty.getCount() - 1);
        CSector* sector = sectorMap->getSector(index);
        if (sector != nullptr && !sector->getDrawList().isEmpty()) {
            sectorMap->getRenderedList().add(index);
            if (dirty.isEmpty())
                more = false;
            mutex.release();
            if (const long error = renderSector(index, *sector))
                return LUMO_ERROR_PASS(error, getFullName());
            return 0;
        }
        mutex.release();
    }
}

// Only static views drawn in this pass cover: a change to one of them redraws the whole sector,
// so what the views below left undone never outlives it in the snapshot, while a dynamic view
// redraws over the snapshot alone and may move or fade without that.
void CWindowRenderer::findCovers(CSector& sector, bool skipping)
{
    sector.clearCovers();
    CSector::CViewList& drawList = sector.getDrawList();
    for (int i = 0; i < drawList.getCount(); ++i) {
        CViewInterface* view = drawList[i];
        if (view->getIsDynamic()) {
            skipping = false;
            continue;
        }
        auto* typed = static_cast<CView*>(view);
        CRectangleInt area;
        if (!(skipping && sector.holdsStaticView(view)) && typed->getSectorCover(sector, area))
            sector.addCover(i, area);
    }
}

long CWindowRenderer::renderSector(CPointInt index, CSector& sector)
{
    CLinearBitmap& drawing = sector.getDrawingRaster();
    CLinearBitmap& snapshot = sector.getSnapshot();
    sector.setTargetRaster(&drawing);
    sector.getIndex() = index;
    sector.getArea() = CRectangleInt{index.x * kSide, index.y * kSide, kSide, kSide};
    CRectangleInt& local = sector.getLocalDirtyArea();
    CSector::CViewList& statics = sector.getStaticViews();
    bool snapshotExists = !statics.isEmpty();
    bool skipping = snapshotExists;
    bool& pending = sector.getSnapshotPending();
    if (snapshotExists && pending)
        snapshot.copyFrom(drawing);
    pending = false;
    if (snapshotExists) {
        const CRectangle& dirty = sector.getDirtyRect();
        local.x = static_cast<int32_t>(std::floor(dirty.x)) - index.x * kSide;
        local.y = static_cast<int32_t>(std::floor(dirty.y)) - index.y * kSide;
        local.width = static_cast<int32_t>(std::floor(dirty.width)) + 1;
        local.height = static_cast<int32_t>(std::floor(dirty.height)) + 1;
        if (local.width != 0 && local.height != 0) {
            const int x1 = clampToSector(local.x + local.width);
            const int y1 = clampToSector(local.y + local.height);
            local.x = clampToSector(local.x);
            local.y = clampToSector(local.y);
            local.width = x1 - local.x;
            local.height = y1 - local.y;
        }
        drawing.copyFromArea(snapshot, local);
    } else {
        local = CRectangleInt{0, 0, kSide, kSide};
    }
    findCovers(sector, skipping);
    // A view that paints every pixel opaquely leaves nothing of what was drawn before it: the
    // static views below it need not be drawn, nor the raster cleared.
    const int wholeCover = sector.getWholeCoverPosition();
    // Every view is drawn again: from the cleared raster the first drawing started on, so that
    // translucent edges are not blended over what the sector showed before.
    if (!snapshotExists && drawing.getPixels() != nullptr && wholeCover < 0)
        std::memset(drawing.getPixels(), 0, static_cast<size_t>(drawing.getStride()) * drawing.getHeight());

    CSector::CViewList& drawList = sector.getDrawList();
    for (int i = 0; i < drawList.getCount(); ++i) {
        CViewInterface* view = drawList[i];
        auto* typed = static_cast<CView*>(view);
        sector.setDrawPosition(i);
        if (view->getIsDynamic()) {
            skipping = false;
            if (!snapshotExists) {
                snapshot.copyFrom(drawing);
                snapshotExists = true;
            }
            typed->drawAll(sector);
        } else if (skipping && sector.holdsStaticView(view)) {
            continue;
        } else {
            // Kept among the statics all the same: the snapshot holds what covers it.
            if (!snapshotExists)
                statics.add(view);
            if (i < wholeCover)
                continue;
            typed->drawAll(sector);
        }
    }
    // The raster holds the snapshot's picture until a pass draws over it: most sectors are not
    // drawn again before the next full redraw, which leaves the copy never needed.
    if (!snapshotExists)
        pending = true;
    sector.clearDirtyRect();
    return 0;
}

void CWindowRenderer::invalidateSector(CPointInt index)
{
    if (!contentView)
        return;
    const double height = contentView->bounds().height;
    contentView->invalidate(NativeRect{static_cast<double>(index.x * kSide),
                                       height - static_cast<double>(index.y * kSide + kSide), kSide, kSide});
}

long CWindowRenderer::onPaint(CAttributeMap& params)
{
    // Once per window: the paint call comes once per rectangle, and the first pass paints many.
    if (frameNumber == 1 && !isFirstPaintLogged) {
        isFirstPaintLogged = true;
        CConsole::log(getFullName(), "First paint on: %.4f s", CSystem::getClockDiffSec(CSystem::AppInitClock));
    }
    if (sectorMap == nullptr || sectorMap->getIsResizing() || !contentView)
        return 0;
    const CRectangle area(paramDouble(params, "x"), paramDouble(params, "y"), paramDouble(params, "width"),
                          paramDouble(params, "height"));
    int32_t firstColumn = 0, lastColumn = -1, firstRow = 0, lastRow = -1;
    sectorMap->convertAreaToSectorRange(area, firstColumn, lastColumn, firstRow, lastRow);
    PixelSurface& surface = contentView->surface();
    for (int32_t column = firstColumn; column <= lastColumn; ++column)
        for (int32_t row = firstRow; row <= lastRow; ++row)
            if (CSector* sector = sectorMap->getSector(CPointInt{column, row}))
                // The surface is top-down like the rasters: the upward flip of the system's
                // presenting call is already undone by the paint rectangle.
                sector->getDrawingRaster().blitToSurface(surface, column * kSide, row * kSide);
    return 0;
}

long CWindowRenderer::updateWindowBoundsReal()
{
    if (!isBoundsPending)
        return 0;
    isBoundsPending = false;
    double width = 0.0, height = 0.0;
    getWindowSize(width, height);
    if (!contentView)
        return 0;
    if (ownWindow) {
        ownWindow->setFrame(NativeRect{windowX, flipY(windowY + height), width, height}, true);
        if (std::fabs(ownWindow->frame().width - width) > DoubleEpsilon)
            ownWindow->setFrame(NativeRect{windowX, flipY(windowY + height), width - 1.0, height}, true);
    } else
        contentView->setFrameSize(width, height);
    contentView->updateTrackingAreaSize();
    if (!contentView->hasPixels())
        return noPixels(width, height);
    return 0;
}

long CWindowRenderer::attrFPS(CAttribute& attr)
{
    const double fps = attr.getDouble(NAN);
    if (std::isfinite(fps) && fps >= MinFPS && fps <= MaxFPS)
        return 0;
    CConsole::log(getFullName(), "Frame rate '%s' is no number in 1 ... 1000: rendering at 40 per second",
                  attr.getString().convertToASCII().getASCIIPtr());
    attr = FallbackFPS;
    return 0;
}

} // namespace lumo
