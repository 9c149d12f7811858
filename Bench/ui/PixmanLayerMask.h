#pragma once
// What the pixman references share: an image layer as a view draws it (white on black at the
// benchmark's visual scale), kept as an A8 mask of the box it covered, so that pixman composites
// exactly the coverage the view layer blends. Layers with shades take their ramp: then the
// image is premultiplied colour with that coverage (a8b8g8r8, the raster's byte order), drawn
// through the same ramp on black, so that pixman composites the same coloured pixels.
#include "CColor.h"
#include "CImage.h"
#include "CLinearBitmap.h"

#include <pixman.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace lumo::bench {

struct PixmanLayerMask {
    pixman_image_t* image = nullptr;
    std::vector<uint8_t> bits;
    std::vector<uint32_t> colourBits; // with a ramp
    int dx = 0; // where the box lies from the layer's drawing point
    int dy = 0;
    int width = 0;
    int height = 0;
};

// Draws the layer once at (origin, origin) of a side × side raster; an empty layer leaves the
// mask without image. With a ramp the image is the premultiplied colour, else an A8 mask.
inline void extractPixmanLayerMask(CImageLayer& layer, double scale, int side, int origin, PixmanLayerMask& mask,
                                   const CColor* ramp = nullptr)
{
    CLinearBitmap raster;
    raster.resize(side, side);
    std::memset(raster.getPixels(), 0, static_cast<size_t>(raster.getStride()) * side);
    CColor white;
    white.assignLinear(255, 255, 255);
    // With a ramp, the plain coverage at the ramp's strength (no table: every shade is white),
    // as the coloured draw weighs it.
    if (ramp != nullptr)
        raster.drawImageLayer(&layer, origin, origin, CRectangleInt{0, 0, side, side}, nullptr, ramp->getOpacity(),
                              false, scale);
    else
        raster.drawImageLayer(&layer, origin, origin, CRectangleInt{0, 0, side, side}, &white, 1.0, false, scale);
    int left = side, top = side, right = -1, bottom = -1;
    for (int y = 0; y < side; ++y)
        for (int x = 0; x < side; ++x)
            if (raster.pixelAt(x, y)[0] != 0) {
                left = std::min(left, x);
                right = std::max(right, x);
                top = std::min(top, y);
                bottom = std::max(bottom, y);
            }
    if (right < 0)
        return;
    mask.width = right - left + 1;
    mask.height = bottom - top + 1;
    mask.dx = left - origin;
    mask.dy = top - origin;
    const int stride = (mask.width + 3) & ~3;
    mask.bits.assign(static_cast<size_t>(stride * mask.height), 0);
    for (int y = 0; y < mask.height; ++y)
        for (int x = 0; x < mask.width; ++x)
            mask.bits[static_cast<size_t>(y * stride + x)] = raster.pixelAt(left + x, top + y)[0];
    if (ramp != nullptr) {
        CLinearBitmap coloured;
        coloured.resize(side, side);
        std::memset(coloured.getPixels(), 0, static_cast<size_t>(coloured.getStride()) * side);
        coloured.drawImageLayer(&layer, origin, origin, CRectangleInt{0, 0, side, side}, ramp, 1.0, false, scale);
        mask.colourBits.assign(static_cast<size_t>(mask.width * mask.height), 0);
        for (int y = 0; y < mask.height; ++y)
            for (int x = 0; x < mask.width; ++x) {
                const unsigned char* c = coloured.pixelAt(left + x, top + y);
                const uint32_t a = raster.pixelAt(left + x, top + y)[0];
                mask.colourBits[static_cast<size_t>(y * mask.width + x)] =
                    a << 24 | uint32_t(c[2]) << 16 | uint32_t(c[1]) << 8 | c[0];
            }
        mask.image = pixman_image_create_bits(PIXMAN_a8b8g8r8, mask.width, mask.height, mask.colourBits.data(),
                                              mask.width * 4);
        return;
    }
    mask.image = pixman_image_create_bits(PIXMAN_a8, mask.width, mask.height,
                                          reinterpret_cast<uint32_t*>(mask.bits.data()), stride);
}

// The sectors of a bench window (128-pixel squares, row by row) filled with one byte value.
template <class Window> void fillWindowSectors(Window& window, int widthPixels, int heightPixels, unsigned char value)
{
    const int sectors = ((widthPixels + 127) / 128) * ((heightPixels + 127) / 128);
    for (int s = 0; s < sectors; ++s) {
        const CLinearBitmap& sector = window.raster(s);
        std::memset(sector.getPixels(), value, static_cast<size_t>(sector.getStride()) * sector.getHeight());
    }
}

// The largest channel difference between a bench window's sectors and pixman's x8r8g8b8 bits of
// the same size: how far "like work" is from the same pixels.
template <class Window>
int largestWindowDifference(const Window& window, const std::vector<uint32_t>& bits, int widthPixels, int heightPixels)
{
    const int sectorColumns = (widthPixels + 127) / 128;
    int largest = 0;
    for (int y = 0; y < heightPixels; ++y)
        for (int x = 0; x < widthPixels; ++x) {
            const unsigned char* ours = window.raster(y / 128 * sectorColumns + x / 128).pixelAt(x % 128, y % 128);
            const uint32_t theirs = bits[static_cast<size_t>(y) * widthPixels + x];
            for (int ch = 0; ch < 3; ++ch)
                largest = std::max(largest, std::abs(ours[ch] - static_cast<int>(theirs >> (8 * ch) & 0xFF)));
        }
    return largest;
}

} // namespace lumo::bench
