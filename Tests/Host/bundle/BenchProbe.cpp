// The entry points of BenchProbe.h, compiled into the probed product bundle.
#include "BenchProbe.h"

#include "CAppDataLocal.h"
#include "CColor.h"
#include "CImageLayer.h"
#include "CImageTexture.h"
#include "CImageTextureProvider.h"
#include "CLinearBitmap.h"
#include "CSector.h"
#include "CSectorBlitObserver.h"
#include "CSectorMap.h"
#include "CView.h"
#include "CWindowRenderer.h"
#include "EditorTreeAccess.h"
#include "RasterMath.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

namespace {

using namespace lumo;

// Null when the editor has no root, when nothing is registered under that name, or when the object
// found there is not a view, so callers test a single pointer.
CView* benchMainWindow(HostEffectGUI* editor)
{
    CObject* root = bundleprobe::editorRoot(editor);
    return root != nullptr ? dynamic_cast<CView*>(root->findObject(CString("ui.main-window"))) : nullptr;
}

// Takes the result of benchMainWindow unchecked: a null window gives a null renderer, so a caller
// that has tested the renderer may use the window too.
CWindowRenderer* benchRenderer(CView* window)
{
    return window != nullptr ? dynamic_cast<CWindowRenderer*>(window->findObject(CString("ui.main-window.window-renderer")))
                             : nullptr;
}

// Window and renderer must not be null; a null state is accepted and leaves nothing to do. The
// clip size is cut to whole pixels, and a renderer without a sector map reports 0 sectors.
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
    // The scale is stored as the text it came in, with no parsing or range check here.
    AppDataLocal.setString(CString("ui-scale"), CString(scale), nullptr);
    return true;
}

extern "C" __attribute__((visibility("default"))) bool DravelBenchThreads(lumo::HostEffectGUI* editor, int threads)
{
    CWindowRenderer* renderer = benchRenderer(benchMainWindow(editor));
    // The attribute call answers 0 for success, which becomes true here; a missing window or
    // renderer gives false.
    return renderer != nullptr && renderer->setAttribute(CString("num-threads"), threads, true) == 0;
}

extern "C" __attribute__((visibility("default"))) bool DravelBenchFullRedraw(lumo::HostEffectGUI* editor,
                                                                           DravelBenchWindowState* state)
{
    CView* window = benchMainWindow(editor);
    CWindowRenderer* renderer = benchRenderer(window);
    if (renderer == nullptr)
        return false;
    // The window and its children are both marked before the render, so the frame repaints the
    // whole tree and not just what had changed since the last one.
    window->redrawAll();
    window->redrawAllChilds();
    if (const long error = renderer->render()) {
        echoErrorChain(error);
        return false;
    }
    // Read after the render, so the frame number and the sector count include this redraw. A
    // caller that wants only the redraw may pass a null state.
    benchFillState(window, renderer, state);
    return true;
}

extern "C" __attribute__((visibility("default"))) bool DravelBenchWindow(lumo::HostEffectGUI* editor,
                                                                       DravelBenchWindowState* state)
{
    CView* window = benchMainWindow(editor);
    CWindowRenderer* renderer = benchRenderer(window);
    // Unlike the full redraw, this call renders nothing and exists only for its answer, so a null
    // state is a failure.
    if (renderer == nullptr || state == nullptr)
        return false;
    benchFillState(window, renderer, state);
    return true;
}

// ---- Recorded blits ----

struct DravelBenchBlits : lumo::CSectorBlitObserver {
    // One draw call as the sector received it. The layer and the ramp are plain pointers and the
    // recording takes no reference to them, so both must stay alive for as long as the blit is
    // replayed or queried.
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
    // Target of DravelBenchReplayBlits, kept here so that the pixels it returns outlive the call.
    lumo::CLinearBitmap raster;
    int width = 0, height = 0;

    void onImageLayer(const lumo::CSector& sector, lumo::CImageLayer* layer, int x, int y,
                      const lumo::CRectangleInt& clip, const lumo::CColor* ramp, double opacity, bool fullStrength,
                      double scale) override
    {
        // The sector's area is set before its views draw; its own getter is not const.
        const lumo::CRectangleInt area = const_cast<lumo::CSector&>(sector).getArea();
        // Positions arrive relative to the sector and are stored relative to the window: a blit at
        // x 10 in a sector whose area starts at x 256 is kept at 266, and its clip moves by the
        // same amount. An image that spans several sectors is recorded once for each sector that
        // draws it, in drawing order.
        lumo::CRectangleInt windowClip = clip;
        windowClip.x += area.x;
        windowClip.y += area.y;
        blits.push_back(Blit{layer, x + area.x, y + area.y, windowClip, ramp, opacity, fullStrength, scale});
    }
};

namespace {

// Visits each sector that overlaps the given size, partly covered ones at the right and bottom
// edges included: were a sector 128 wide, a width of 300 would take columns 0 to 2. Places without
// a sector are skipped. A null observer detaches.
void benchSetBlitObserver(lumo::CSectorMap& map, int width, int height, lumo::CSectorBlitObserver* observer)
{
    for (int column = 0; column * lumo::CSector::SectorSize < width; ++column)
        for (int row = 0; row * lumo::CSector::SectorSize < height; ++row)
            if (lumo::CSector* sector = map.getSector(lumo::CPointInt{column, row}))
                sector->setBlitObserver(observer);
}

// Draws a recorded blit moved by dx and dy. Position and clip move together, so the same part of
// the image stays visible.
void benchDrawBlit(lumo::CLinearBitmap& raster, const DravelBenchBlits::Blit& b, int dx, int dy)
{
    lumo::CRectangleInt clip = b.clip;
    clip.x += dx;
    clip.y += dy;
    raster.drawImageLayer(b.layer, b.x + dx, b.y + dy, clip, b.ramp, b.opacity, b.fullStrength, b.scale);
}

} // namespace

// Renders one full frame with an observer on the sectors and returns what they drew. The caller
// owns the result and hands it back to DravelBenchReleaseBlits. On failure the result is null and
// count, width and height are left unwritten.
extern "C" __attribute__((visibility("default"))) DravelBenchBlits* DravelBenchRecordBlits(lumo::HostEffectGUI* editor,
                                                                                        int* count, int* width,
                                                                                        int* height)
{
    CView* window = benchMainWindow(editor);
    CWindowRenderer* renderer = benchRenderer(window);
    CSectorMap* map = renderer != nullptr ? renderer->getSectorMap() : nullptr;
    if (map == nullptr)
        return nullptr;
    // Read before the count is forced to 0 below, so that the renderer gets its own setting back
    // afterwards.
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
    // Detached and restored before the error is looked at, so both outcomes leave the renderer as
    // it was and no sector keeps a pointer to a recording that is about to be deleted or handed
    // out.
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

// Replays the recording in its original order into a raster of the window's size. The pixels
// returned belong to the recording: they last until it is released, and the next replay overwrites
// them.
extern "C" __attribute__((visibility("default"))) const unsigned char* DravelBenchReplayBlits(DravelBenchBlits* blits,
                                                                                           int times)
{
    if (blits == nullptr)
        return nullptr;
    lumo::CLinearBitmap& raster = blits->raster;
    raster.resize(blits->width, blits->height);
    if (raster.getPixels() == nullptr)
        return nullptr;
    // Cleared once and not between passes, so later passes blend over the result of earlier ones.
    // With times at 0 the caller gets the blank raster.
    std::memset(raster.getPixels(), 0, static_cast<size_t>(raster.getStride()) * raster.getHeight());
    for (int t = 0; t < times; ++t)
        for (const DravelBenchBlits::Blit& b : blits->blits)
            benchDrawBlit(raster, b, 0, 0);
    return raster.getPixels();
}

// Can be called twice: with null pixels it reports only the bounds of what the blit touches, then
// with a buffer of width * height * 4 bytes it fills in the image, rows packed without padding.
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
    // The bounds start inside out, so the first touched pixel sets all four, and right still at -1
    // means that nothing was touched.
    int left = w, top = h, right = -1, bottom = -1;
    if (black.getPixels() != nullptr && white.getPixels() != nullptr) {
        std::memset(black.getPixels(), 0, static_cast<size_t>(black.getStride()) * h);
        std::memset(white.getPixels(), 255, static_cast<size_t>(white.getStride()) * h);
        // Moving by minus the clip's origin puts the clip at 0,0 of the small raster: with the
        // clip at x 300, a blit at 290 is drawn at -10.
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
    // A blit that leaves no mark is a valid answer with zero size, placed at its clip, and the
    // caller's buffer pointer is carried over.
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
            // A channel reading 100 over black and 227 over white let 127 of the white through, so
            // its coverage is 255 - 127 = 128. Equal readings mean 255, fully opaque.
            for (int c = 0; c < 3; ++c)
                alpha = std::max(alpha, 255 - (wh[c] - k[c]));
            // Capped at the coverage, since a premultiplied colour may not exceed its alpha and
            // rounding in the two draws could push it over.
            for (int c = 0; c < 3; ++c)
                out[c] = static_cast<unsigned char>(std::min<int>(k[c], alpha));
            out[3] = static_cast<unsigned char>(alpha);
        }
    return true;
}

// Describes a blit that needs resampling: target rectangle, source crop and the mapping between
// them. True with filtered left at its default means the blit is valid but has no such
// description. Like DravelBenchBlitImage it may be called first without pixels, to learn the
// source size.
extern "C" __attribute__((visibility("default"))) bool DravelBenchBlitSource(DravelBenchBlits* blits, int i,
                                                                           DravelBenchLayerSource* source)
{
    if (blits == nullptr || source == nullptr || i < 0 || i >= static_cast<int>(blits->blits.size()))
        return false;
    const DravelBenchBlits::Blit& b = blits->blits[static_cast<size_t>(i)];
    // The caller's buffer pointer is saved across the reset of the other fields.
    unsigned char* const out = source->pixels;
    *source = DravelBenchLayerSource{};
    source->pixels = out;
    const lumo::CImageLayerData& d = b.layer->primary;
    const lumo::CImageTexture* page =
        b.layer->textureProvider != nullptr ? b.layer->textureProvider->getTexture(d.page) : nullptr;
    const int bpp = d.bytesPerPixel;
    if (d.page < 0 || page == nullptr || page->channels != bpp || d.width <= 0 || d.height <= 0)
        return true;
    // Where the raster puts the layer and where it samples it, worked out afresh: a reference
    // that shared the raster's own placement would not check it.
    const double k = b.scale / d.scale, step = d.scale / b.scale;
    if (!(std::isfinite(k) && k > 0))
        return true;
    // The layer starts on a whole output pixel, and fx0 is how far that lies from its true edge in
    // source pixels, never above zero. With offsetX 3 and k 0.5, ax is 1 and fx0 is 1 / 0.5 - 3 =
    // -1; step is 2, so half is 0.5 and sampling starts at pageX - 0.5.
    const double ax = std::floor(d.offsetX * k), ay = std::floor(d.offsetY * k);
    const double fx0 = ax / k - d.offsetX, fy0 = ay / k - d.offsetY;
    const double half = step >= 1 ? (step - 1) / 2 : step / 2;
    const double sx0 = d.pageX + fx0 + half, sy0 = d.pageY + fy0 + half;
    // One source pixel per output pixel, starting on a whole pixel, is a plain copy without
    // filtering. A fractional offset at the same scale still goes on.
    if (step == 1 && sx0 == std::floor(sx0) && sy0 == std::floor(sy0))
        return true;
    const int X = b.x + static_cast<int>(ax), Y = b.y + static_cast<int>(ay);
    const int dw = static_cast<int>(std::ceil((d.width - fx0) * k));
    const int dh = static_cast<int>(std::ceil((d.height - fy0) * k));
    const int left = std::max({X, b.clip.x, 0}), top = std::max({Y, b.clip.y, 0});
    const int right = std::min({X + dw, b.clip.x + b.clip.width, blits->width});
    const int bottom = std::min({Y + dh, b.clip.y + b.clip.height, blits->height});
    if (right <= left || bottom <= top)
        return true;
    // The crop keeps the margin around the layer, as far as the page reaches, so that filtering at
    // the edges has the neighbouring pixels to read.
    const int ox = std::max(d.pageX - lumo::CImageTexture::MarginBefore, 0);
    const int oy = std::max(d.pageY - lumo::CImageTexture::MarginBefore, 0);
    const int ox1 = std::min(d.pageX + d.width + lumo::CImageTexture::MarginAfter, page->width);
    const int oy1 = std::min(d.pageY + d.height + lumo::CImageTexture::MarginAfter, page->height);
    source->filtered = 1;
    source->x = left;
    source->y = top;
    source->width = right - left;
    source->height = bottom - top;
    source->sourceWidth = ox1 - ox;
    source->sourceHeight = oy1 - oy;
    source->step = step;
    // Maps an output pixel's centre into the crop as centre * step + tx. With sx0 9.5, X 1, step 2
    // and ox 8, tx is -1, and the centre 1.5 lands on 2, which is sx0 - ox + 0.5.
    source->tx = sx0 - X * step - ox - 0.5 * step + 0.5;
    source->ty = sy0 - Y * step - oy - 0.5 * step + 0.5;
    const double rampOpacity = b.ramp != nullptr ? b.ramp->getOpacity() : 1.0;
    // Strength counts in 64ths: a ramp opacity of 0.5 and a blit opacity of 0.5 pass 16 to
    // weightFrom. A full-strength blit ignores both.
    source->strength = b.fullStrength ? 64 : lumo::raster::weightFrom(64 * rampOpacity * b.opacity, 64);
    if (out == nullptr)
        return true;
    const unsigned char* table = b.ramp != nullptr ? b.ramp->getTable() : nullptr;
    // The ramp's table holds 256 entries for each channel, one channel after another; without a
    // table the colour is white.
    auto shade = [table](int channel, int s) { return table != nullptr ? table[256 * channel + s] : 255; };
    for (int y = 0; y < source->sourceHeight; ++y)
        for (int x = 0; x < source->sourceWidth; ++x) {
            const unsigned char* px =
                page->pixels.getPtr() + (static_cast<long>(oy + y) * page->width + ox + x) * bpp;
            const int a = px[bpp - 1];
            int rgb[3];
            // Four-byte pixels carry their own colour, with the first and third bytes swapped on
            // the way out. Two-byte pixels look their first byte up in the ramp, and one-byte
            // pixels are coverage only and take the ramp's last entry.
            for (int c = 0; c < 3; ++c)
                rgb[c] = bpp == 4 ? px[2 - c] : shade(c, bpp == 2 ? px[0] : 255);
            unsigned char* o = out + (static_cast<size_t>(y) * source->sourceWidth + x) * 4;
            // Premultiplied with rounding to nearest: 200 at alpha 128 gives (25600 + 127) / 255 =
            // 100.
            for (int c = 0; c < 3; ++c)
                o[c] = static_cast<unsigned char>((rgb[c] * a + 127) / 255);
            o[3] = static_cast<unsigned char>(a);
        }
    return true;
}
// ---- end of recorded blits ----
