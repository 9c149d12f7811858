// The entry points of BenchProbe.h, compiled into the probed product bundle.
#include "BenchProbe.h"

#include "CAppDataLocal.h"
#include "CLinearBitmap.h"
#include "CSector.h"
#include "CSectorBlitObserver.h"
#include "CSectorMap.h"
#include "CView.h"
#include "CWindowRenderer.h"
#include "EditorTreeAccess.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace {

using namespace lumo;

CView* benchMainWindow(HostEffectGUI* editor)
{
    CObject* root = bundleprobe::editorRoot(editor);
    return root != nullptr ? dynamic_cast<CView*>(root->findObject(CString("ui.main-window"))) : nullptr;
}

CWindowRenderer* benchRenderer(CView* window)
{
    return window != nullptr ? dynamic_cast<CWindowRenderer*>(window->findObject(CString("ui.main-window.window-renderer")))
                             : nullptr;
}

void benchFillState(CView* window, CWindowRenderer* renderer, DravelBenchWindowState* state)
{
    if (state == nullptr)
        return;
    const CRectangle& clip = window->getClipRect();
    state->found = 1;
    state->width = static_cast<int>(clip.width);
    state->height = static_cast<int>(clip.height);
    state->threads = renderer->getIntAttribute(CString("num-threads"));
    state->frameNumber = renderer->getFrameNumber();
    CSectorMap* map = renderer->getSectorMap();
    state->sectors = map != nullptr ? map->getRenderedList().getCount() : 0;
}

} // namespace

extern "C" __attribute__((visibility("default"))) bool DravelBenchStoreScale(const char* scale)
{
    if (scale == nullptr)
        return false;
    AppDataLocal.setString(CString("ui-scale"), CString(scale), nullptr);
    return true;
}

extern "C" __attribute__((visibility("default"))) bool DravelBenchThreads(lumo::HostEffectGUI* editor, int threads)
{
    CWindowRenderer* renderer = benchRenderer(benchMainWindow(editor));
    return renderer != nullptr && renderer->setAttribute(CString("num-threads"), threads, true) == 0;
}

extern "C" __attribute__((visibility("default"))) bool DravelBenchFullRedraw(lumo::HostEffectGUI* editor,
                                                                           DravelBenchWindowState* state)
{
    CView* window = benchMainWindow(editor);
    CWindowRenderer* renderer = benchRenderer(window);
    if (renderer == nullptr)
        return false;
    window->redrawAll();
    window->redrawAllChilds();
    if (const long error = renderer->render()) {
        echoErrorChain(error);
        return false;
    }
    benchFillState(window, renderer, state);
    return true;
}

extern "C" __attribute__((visibility("default"))) bool DravelBenchWindow(lumo::HostEffectGUI* editor,
                                                                       DravelBenchWindowState* state)
{
    CView* window = benchMainWindow(editor);
    CWindowRenderer* renderer = benchRenderer(window);
    if (renderer == nullptr || state == nullptr)
        return false;
    benchFillState(window, renderer, state);
    return true;
}

// ---- Recorded blits ----

struct DravelBenchBlits : lumo::CSectorBlitObserver {
    struct Blit {
        lumo::CImageLayer* layer;
        int x, y; // in window pixels
        lumo::CRectangleInt clip;
        const lumo::CColor* ramp;
        double opacity;
        bool fullStrength;
        double scale;
    };
    std::vector<Blit> blits;
    lumo::CLinearBitmap raster;
    int width = 0, height = 0;

    void onImageLayer(const lumo::CSector& sector, lumo::CImageLayer* layer, int x, int y,
                      const lumo::CRectangleInt& clip, const lumo::CColor* ramp, double opacity, bool fullStrength,
                      double scale) override
    {
        // The sector's area is set before its views draw; its own getter is not const.
        const lumo::CRectangleInt area = const_cast<lumo::CSector&>(sector).getArea();
        lumo::CRectangleInt windowClip = clip;
        windowClip.x += area.x;
        windowClip.y += area.y;
        blits.push_back(Blit{layer, x + area.x, y + area.y, windowClip, ramp, opacity, fullStrength, scale});
    }
};

namespace {

void benchSetBlitObserver(lumo::CSectorMap& map, int width, int height, lumo::CSectorBlitObserver* observer)
{
    for (int column = 0; column * lumo::CSector::SectorSize < width; ++column)
        for (int row = 0; row * lumo::CSector::SectorSize < height; ++row)
            if (lumo::CSector* sector = map.getSector(lumo::CPointInt{column, row}))
                sector->setBlitObserver(observer);
}

void benchDrawBlit(lumo::CLinearBitmap& raster, const DravelBenchBlits::Blit& b, int dx, int dy)
{
    lumo::CRectangleInt clip = b.clip;
    clip.x += dx;
    clip.y += dy;
    raster.drawImageLayer(b.layer, b.x + dx, b.y + dy, clip, b.ramp, b.opacity, b.fullStrength, b.scale);
}

} // namespace

extern "C" __attribute__((visibility("default"))) DravelBenchBlits* DravelBenchRecordBlits(lumo::HostEffectGUI* editor,
                                                                                        int* count, int* width,
                                                                                        int* height)
{
    CView* window = benchMainWindow(editor);
    CWindowRenderer* renderer = benchRenderer(window);
    CSectorMap* map = renderer != nullptr ? renderer->getSectorMap() : nullptr;
    if (map == nullptr)
        return nullptr;
    const int threads = renderer->getIntAttribute(CString("num-threads"));
    auto* blits = new DravelBenchBlits;
    blits->width = static_cast<int>(window->getClipRect().width);
    blits->height = static_cast<int>(window->getClipRect().height);
    // One thread: the recording is not shared between workers.
    renderer->setAttribute(CString("num-threads"), 0, true);
    benchSetBlitObserver(*map, blits->width, blits->height, blits);
    window->redrawAll();
    window->redrawAllChilds();
    const long error = renderer->render();
    benchSetBlitObserver(*map, blits->width, blits->height, nullptr);
    renderer->setAttribute(CString("num-threads"), threads, true);
    if (error != 0) {
        echoErrorChain(error);
        delete blits;
        return nullptr;
    }
    if (count != nullptr)
        *count = static_cast<int>(blits->blits.size());
    if (width != nullptr)
        *width = blits->width;
    if (height != nullptr)
        *height = blits->height;
    return blits;
}

extern "C" __attribute__((visibility("default"))) void DravelBenchReleaseBlits(DravelBenchBlits* blits)
{
    delete blits;
}

extern "C" __attribute__((visibility("default"))) const unsigned char* DravelBenchReplayBlits(DravelBenchBlits* blits,
                                                                                           int times)
{
    if (blits == nullptr)
        return nullptr;
    lumo::CLinearBitmap& raster = blits->raster;
    raster.resize(blits->width, blits->height);
    if (raster.getPixels() == nullptr)
        return nullptr;
    std::memset(raster.getPixels(), 0, static_cast<size_t>(raster.getStride()) * raster.getHeight());
    for (int t = 0; t < times; ++t)
        for (const DravelBenchBlits::Blit& b : blits->blits)
            benchDrawBlit(raster, b, 0, 0);
    return raster.getPixels();
}

extern "C" __attribute__((visibility("default"))) bool DravelBenchBlitImage(DravelBenchBlits* blits, int i,
                                                                          DravelBenchBlitPixels* image)
{
    if (blits == nullptr || image == nullptr || i < 0 || i >= static_cast<int>(blits->blits.size()))
        return false;
    const DravelBenchBlits::Blit& b = blits->blits[static_cast<size_t>(i)];
    // The blit drawn over black and over white in a raster of its clip: black gives the
    // premultiplied colour, the difference the coverage.
    const int w = std::max(b.clip.width, 0), h = std::max(b.clip.height, 0);
    lumo::CLinearBitmap black, white;
    black.resize(w, h);
    white.resize(w, h);
    int left = w, top = h, right = -1, bottom = -1;
    if (black.getPixels() != nullptr && white.getPixels() != nullptr) {
        std::memset(black.getPixels(), 0, static_cast<size_t>(black.getStride()) * h);
        std::memset(white.getPixels(), 255, static_cast<size_t>(white.getStride()) * h);
        benchDrawBlit(black, b, -b.clip.x, -b.clip.y);
        benchDrawBlit(white, b, -b.clip.x, -b.clip.y);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                if (std::memcmp(black.pixelAt(x, y), "\0\0\0", 3) != 0 ||
                    std::memcmp(white.pixelAt(x, y), "\xff\xff\xff", 3) != 0) {
                    left = std::min(left, x);
                    right = std::max(right, x);
                    top = std::min(top, y);
                    bottom = std::max(bottom, y);
                }
    }
    if (right < 0) {
        *image = DravelBenchBlitPixels{b.clip.x, b.clip.y, 0, 0, image->pixels};
        return true;
    }
    image->x = b.clip.x + left;
    image->y = b.clip.y + top;
    image->width = right - left + 1;
    image->height = bottom - top + 1;
    if (image->pixels == nullptr)
        return true;
    for (int y = 0; y < image->height; ++y)
        for (int x = 0; x < image->width; ++x) {
            const unsigned char* k = black.pixelAt(left + x, top + y);
            const unsigned char* wh = white.pixelAt(left + x, top + y);
            unsigned char* out = image->pixels + (static_cast<size_t>(y) * image->width + x) * 4;
            // Coverage from the channel that lets through the most of the white below.
            int alpha = 0;
            for (int c = 0; c < 3; ++c)
                alpha = std::max(alpha, 255 - (wh[c] - k[c]));
            for (int c = 0; c < 3; ++c)
                out[c] = static_cast<unsigned char>(std::min<int>(k[c], alpha));
            out[3] = static_cast<unsigned char>(alpha);
        }
    return true;
}
// ---- end of recorded blits ----
