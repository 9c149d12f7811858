/*
 * Keeps a block of four-byte pixels, from the pool or supplied from outside, and copies, merges
 * and draws into it. Allocation goes through resize and setPixelMemory, which set the size and
 * stride that all pixel access depends on. Rectangle and span methods leave it to the caller to
 * stay inside the raster, with only an assert to check. Weights differ by method: 65536 is full
 * for spans and merges, 8388608 for weighted lines and 255 for fills. Brush polylines go through a
 * CLineDrawer that is kept between calls.
 */
#include "CLinearBitmap.h"

#include "BresenhamWalk.h"
#include "CColor.h"
#include "CLineDrawer.h"
#include "CMemoryBlockPoolAllocator.h"
#include "NumericHelpers.h"
#include "RasterKernels.h"
#include "RasterMath.h"

#include <cassert>
#include <climits>
#include <cstring>

namespace lumo {

namespace {

// Adding 32768 rounds to nearest: 255 over 0 at half weight gives 128. Weight 0 returns d and
// weight 65536 returns s exactly, so weights must stay in that range.
inline unsigned char blend16(int s, int d, int w)
{
    return static_cast<unsigned char>((s * w + d * (65536 - w) + 32768) >> 16);
}

// Stores the colour at a full weight, else blends with it.
inline void putOrBlend16(unsigned char* p, int r, int g, int b, int w)
{
    if (w >= 65536) {
        p[0] = static_cast<unsigned char>(r);
        p[1] = static_cast<unsigned char>(g);
        p[2] = static_cast<unsigned char>(b);
    } else {
        p[0] = blend16(r, p[0], w);
        p[1] = blend16(g, p[1], w);
        p[2] = blend16(b, p[2], w);
    }
}

// Rounds down, so 255 over 0 at half weight gives 127. For bytes and a weight of 0 to 8388608 the
// sum is at most 255 * 8388608, which fits an int; a scale one bit wider would not.
inline unsigned char blend23(int s, int d, int w)
{
    return static_cast<unsigned char>((s * w + d * (8388608 - w)) >> 23);
}

// Colours passed as ints are bytes; anything else would overflow the weighted products.
inline void clampColour(int& r, int& g, int& b)
{
    r = r < 0 ? 0 : (r > 255 ? 255 : r);
    g = g < 0 ? 0 : (g > 255 ? 255 : g);
    b = b < 0 ? 0 : (b > 255 ? 255 : b);
}

// Keeps both the weight and its complement from going negative in the blends.
inline int clampWeight(int w, int full)
{
    return w < 0 ? 0 : (w > full ? full : w);
}

} // namespace

// The line drawer belongs to the bitmap. Pixel memory goes back only if it came from the pool.
CLinearBitmap::~CLinearBitmap()
{
    delete lineDrawer;
    freePoolPixels();
}

void CLinearBitmap::assertInside([[maybe_unused]] int x, [[maybe_unused]] int y, [[maybe_unused]] int w,
                                 [[maybe_unused]] int h) const
{
    // An empty area passes wherever it lies. The sums are made in 64 bits so that a huge x + w
    // cannot wrap round and pass.
    assert(w <= 0 || h <= 0
           || (x >= 0 && y >= 0 && static_cast<long long>(x) + w <= width && static_cast<long long>(y) + h <= height));
}

// Neither frees the old block nor changes poolPixels, so a pool block must be released first, as
// resize does. Null memory forces the size to 0 by 0 whatever is passed, and rows are packed
// without padding.
void CLinearBitmap::setPixelMemory(unsigned char* memory, int w, int h)
{
    pixels = memory;
    width = memory != nullptr ? w : 0;
    height = memory != nullptr ? h : 0;
    stride = width * 4;
}

// Memory from outside is only let go of. Clearing the flag and the pointer makes a second call
// harmless.
void CLinearBitmap::freePoolPixels()
{
    if (poolPixels && pixels != nullptr)
        CMemoryBlockPoolAllocator::freemem_inner(pixels);
    poolPixels = false;
    setPixelMemory(nullptr, 0, 0);
}

long CLinearBitmap::resize(int w, int h)
{
    // An unchanged size keeps the block and its contents, even when the block is not from the
    // pool. Any other size loses the old pixels.
    if (w == width && h == height && (pixels != nullptr || w == 0 || h == 0))
        return 0;
    freePoolPixels();
    // Such sizes leave an empty bitmap but still return 0, so callers have to compare width and
    // height afterwards. 20000 by 30000 would need 2.4 billion bytes and is refused. The limit
    // also keeps byte offsets and width * height within an int.
    if (w <= 0 || h <= 0 || static_cast<long long>(w) * 4 * h > INT_MAX)
        return 0;
    const unsigned long bytes = static_cast<unsigned long>(w) * 4 * static_cast<unsigned long>(h);
    auto* memory = static_cast<unsigned char*>(CMemoryBlockPoolAllocator::allocmem(bytes));
    poolPixels = true;
    setPixelMemory(memory, w, h);
    return 0;
}

// A clip at x = -5 of width 20 becomes x = 0, width 15. One wholly to the right of the raster
// keeps its x and gets width 0, so test the size, not the position. The sums are 64-bit because x
// + width may exceed 32 bits.
CRectangleInt CLinearBitmap::clipToRaster(const CRectangleInt& clip) const
{
    const long long x0 = clip.x > 0 ? clip.x : 0;
    const long long y0 = clip.y > 0 ? clip.y : 0;
    long long x1 = static_cast<long long>(clip.x) + clip.width;
    long long y1 = static_cast<long long>(clip.y) + clip.height;
    if (x1 > width)
        x1 = width;
    if (y1 > height)
        y1 = height;
    CRectangleInt out;
    out.x = static_cast<int32_t>(x0);
    out.y = static_cast<int32_t>(y0);
    out.width = x1 > x0 ? static_cast<int32_t>(x1 - x0) : 0;
    out.height = y1 > y0 ? static_cast<int32_t>(y1 - y0) : 0;
    return out;
}

// ---- Sizes and copies ----

void CLinearBitmap::copyFrom(const CLinearBitmap& src)
{
    // The sizes are compared again because resize also returns 0 when it leaves the bitmap empty.
    if (&src == this || resize(src.width, src.height) != 0 || width != src.width || height != src.height)
        return;
    if (pixels == nullptr)
        return;
    // One block copy is possible only with equal strides; otherwise rows would shift against each
    // other.
    if (stride == src.stride)
        std::memcpy(pixels, src.pixels, static_cast<size_t>(stride) * height);
    else
        for (int y = 0; y < height; ++y)
            std::memcpy(pixelAt(0, y), src.pixelAt(0, y), static_cast<size_t>(width) * 4);
}

void CLinearBitmap::copyFromArea(const CLinearBitmap& src, const CRectangleInt& area)
{
    // If the sizes differ, resize drops the old pixels, and afterwards only the area holds content
    // from src.
    if (&src == this || resize(src.width, src.height) != 0 || width != src.width || height != src.height)
        return;
    if (pixels == nullptr || area.width <= 0 || area.height <= 0)
        return;
    assertInside(area.x, area.y, area.width, area.height);
    if (stride == src.stride && area.width == width && area.height == height) {
        std::memcpy(pixels, src.pixels, static_cast<size_t>(stride) * height);
        return;
    }
    for (int y = area.y; y < area.y + area.height; ++y)
        std::memcpy(pixelAt(area.x, y), src.pixelAt(area.x, y), static_cast<size_t>(area.width) * 4);
}

void CLinearBitmap::mergeFrom(const CLinearBitmap& src, double opacity)
{
    mergeFromArea(src, opacity, CRectangleInt{0, 0, width, height});
}

void CLinearBitmap::mergeFromArea(const CLinearBitmap& src, double opacity, const CRectangleInt& area)
{
    // Unlike the copies, a merge does not resize: bitmaps of different sizes are left as they are.
    if (src.width != width || src.height != height || &src == this)
        return;
    const int w = raster::weightFrom(65536 * opacity, 65536);
    // At full weight nothing of the old pixels remains, so a plain copy does.
    if (w >= 65536) {
        if (area.x == 0 && area.y == 0 && area.width == width && area.height == height)
            copyFrom(src);
        else
            copyFromArea(src, area);
        return;
    }
    if (pixels == nullptr || area.width <= 0 || area.height <= 0)
        return;
    assertInside(area.x, area.y, area.width, area.height);
    // Four bytes per pixel are merged, so the fourth takes part here, though the colour drawing
    // methods leave it alone.
    for (int y = area.y; y < area.y + area.height; ++y)
        raster::mergeBytes(pixelAt(area.x, y), src.pixelAt(area.x, y), area.width * 4, w);
}

void CLinearBitmap::fadeOut()
{
    const size_t bytes = static_cast<size_t>(stride) * height;
    // Works on every byte, the fourth of each pixel included. High values sink slowly, then drop
    // once and stay: 160, 156, 152, 148, 78. The smallest value reduced is 81, which gives 11, so
    // nothing wraps below 0.
    for (size_t i = 0; i < bytes; ++i) {
        const unsigned char v = pixels[i];
        if (v > 150)
            pixels[i] = static_cast<unsigned char>(v - 4);
        else if (v > 80)
            pixels[i] = static_cast<unsigned char>(v - 70);
    }
}

// ---- Rectangles ----

int CLinearBitmap::getFillWeight(const CColor* ramp, double opacity)
{
    const double rampOpacity = ramp != nullptr ? ramp->getOpacity() : 1.0;
    return raster::weightFrom(255 * rampOpacity * opacity, 255);
}

void CLinearBitmap::drawFilledRect(const CRectangleInt& rect, const CColor* ramp, int shade, double opacity) const
{
    if (rect.width <= 0 || rect.height <= 0)
        return;
    assertInside(rect.x, rect.y, rect.width, rect.height);
    const int a = getFillWeight(ramp, opacity);
    if (a == 0)
        return;
    int c[3] = {255, 255, 255};
    if (ramp != nullptr)
        ramp->getRGB(c[0], c[1], c[2], shade);
    const auto r = static_cast<unsigned char>(c[0]);
    const auto g = static_cast<unsigned char>(c[1]);
    const auto b = static_cast<unsigned char>(c[2]);
    // Rows of the full width follow each other without a gap: one span covers them all.
    const bool whole = rect.x == 0 && rect.width == width;
    const int spans = whole ? 1 : rect.height;
    // A full-width rectangle of 100 by 20 is one span of 2000 pixels. This depends on the stride
    // being exactly width * 4.
    const int length = whole ? rect.width * rect.height : rect.width;
    for (int i = 0; i < spans; ++i) {
        unsigned char* p = pixelAt(rect.x, rect.y + i);
        if (a == 255)
            raster::storeColourSpan(p, length, r, g, b);
        else
            raster::blendColourSpan8(p, length, r, g, b, a);
    }
}

// Applying the same masks twice restores the pixels. A mask of 255 turns 200 into 55 and a mask of
// 0 leaves the byte as it is. The first mask argument goes to the fourth byte, and the last
// argument is ignored.
void CLinearBitmap::drawInvertedRect(const CRectangleInt& rect, unsigned char m3, unsigned char m0,
                                     unsigned char m1, unsigned char m2, double) const
{
    if (rect.width <= 0 || rect.height <= 0)
        return;
    assertInside(rect.x, rect.y, rect.width, rect.height);
    for (int y = rect.y; y < rect.y + rect.height; ++y) {
        unsigned char* p = pixelAt(rect.x, y);
        for (int i = 0; i < rect.width; ++i, p += 4) {
            p[0] ^= m0;
            p[1] ^= m1;
            p[2] ^= m2;
            p[3] ^= m3;
        }
    }
}

// ---- Spans ----

void CLinearBitmap::drawLineH(int x0, int x1, int y, int r, int g, int b, int w) const
{
    // Both ends are included, so 3 to 5 paints three pixels and x0 == x1 paints one.
    if (x1 < x0)
        return;
    assertInside(x0, y, x1 - x0 + 1, 1);
    w = clampWeight(w, 65536);
    clampColour(r, g, b);
    unsigned char* p = pixelAt(x0, y);
    for (int x = x0; x <= x1; ++x, p += 4)
        putOrBlend16(p, r, g, b, w);
}

void CLinearBitmap::drawLineV(int x, int y0, int y1, int r, int g, int b, int w) const
{
    if (y1 < y0)
        return;
    assertInside(x, y0, 1, y1 - y0 + 1);
    w = clampWeight(w, 65536);
    clampColour(r, g, b);
    unsigned char* p = pixelAt(x, y0);
    for (int y = y0; y <= y1; ++y, p += stride)
        putOrBlend16(p, r, g, b, w);
}

void CLinearBitmap::drawLineVGrad(int x, int y0, int y1, const unsigned char* rgb, int w) const
{
    if (y1 < y0)
        return;
    assertInside(x, y0, 1, y1 - y0 + 1);
    w = clampWeight(w, 65536);
    unsigned char* p = pixelAt(x, y0);
    // Reads one colour triple per pixel from the top down: y0 = 10 and y1 = 12 need 9 bytes.
    for (int y = y0; y <= y1; ++y, p += stride, rgb += 3)
        putOrBlend16(p, rgb[0], rgb[1], rgb[2], w);
}

void CLinearBitmap::drawLineVOpacityGrad(int x, int y0, int y1, const unsigned char* rgb, const int* w) const
{
    if (y1 < y0)
        return;
    assertInside(x, y0, 1, y1 - y0 + 1);
    unsigned char* p = pixelAt(x, y0);
    // One colour, with w[0] for the pixel at y0; the array needs y1 - y0 + 1 weights.
    for (int k = 0; k <= y1 - y0; ++k, p += stride) {
        const int wk = clampWeight(w[k], 65536);
        p[0] = blend16(rgb[0], p[0], wk);
        p[1] = blend16(rgb[1], p[1], wk);
        p[2] = blend16(rgb[2], p[2], wk);
    }
}

void CLinearBitmap::drawLineVOpacityGrad2(int x, int y0, int y1, const unsigned char* rgb, int w0, int w1) const
{
    if (y1 < y0)
        return;
    assertInside(x, y0, 1, y1 - y0 + 1);
    // The division truncates, so the last weight can fall short of w1: 0 to 65536 over four pixels
    // steps by 21845 and ends at 65535. A single pixel takes w0, which avoids dividing by zero.
    const long long step = y1 > y0 ? (static_cast<long long>(w1) - w0) / (y1 - y0) : 0;
    unsigned char* p = pixelAt(x, y0);
    for (int k = 0; k <= y1 - y0; ++k, p += stride) {
        const long long wk = w0 + k * step;
        // Clamped after stepping, so ends outside the range give flat stretches: -65536 to 65536
        // over three pixels yields 0, 0, 65536.
        const int w = wk < 0 ? 0 : (wk > 65536 ? 65536 : static_cast<int>(wk));
        p[0] = blend16(rgb[0], p[0], w);
        p[1] = blend16(rgb[1], p[1], w);
        p[2] = blend16(rgb[2], p[2], w);
    }
}

// ---- Lines ----

void CLinearBitmap::drawLineFast(int x0, int y0, int x1, int y1, unsigned char r, unsigned char g,
                                 unsigned char b) const
{
    raster::walkLine(x0, y0, x1, y1, width, height, [&](int x, int y) {
        assertInside(x, y, 1, 1);
        unsigned char* p = pixelAt(x, y);
        p[0] = r;
        p[1] = g;
        p[2] = b;
    });
}

void CLinearBitmap::drawLineFast(int x0, int y0, int x1, int y1, int r, int g, int b, int w) const
{
    // Full weight is 128 times that of the span methods; a 65536 passed here would paint at less
    // than one percent.
    w = clampWeight(w, 8388608);
    clampColour(r, g, b);
    raster::walkLine(x0, y0, x1, y1, width, height, [&](int x, int y) {
        assertInside(x, y, 1, 1);
        unsigned char* p = pixelAt(x, y);
        p[0] = blend23(r, p[0], w);
        p[1] = blend23(g, p[1], w);
        p[2] = blend23(b, p[2], w);
    });
}

// ---- Brush polylines ----

void CLinearBitmap::drawPolyLine(const CPoint* pts, int n, int xoff, int yoff, const CBrush* brush,
                                 const CRectangleInt& clip, const CColor* ramp, int shade, double opacity)
{
    if (brush == nullptr || pixels == nullptr)
        return;
    const int e = getBitOccupancy(width);
    const int f = getBitOccupancy(height);
    // The drawer depends only on the bit lengths of the size, so going from 800 to 1000 pixels
    // wide keeps it, while 1100 needs a new one.
    if (lineDrawer == nullptr || lineDrawer->getWidthBits() != e || lineDrawer->getHeightBits() != f) {
        delete lineDrawer;
        lineDrawer = new CLineDrawer(e, f);
    }
    // The same cut clip serves both calls: the drawer requires one inside the raster, and blending
    // has to cover the area that was stamped.
    const CRectangleInt box = clipToRaster(clip);
    lineDrawer->drawPolyLine(pts, n, xoff, yoff, brush, box);
    lineDrawer->putToLinearBitmap(*this, box, ramp, shade, opacity);
}

} // namespace lumo
