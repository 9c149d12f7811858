#pragma once
// What the pixman references share: an image layer as a view draws it (white on black at the
// benchmark's visual scale), kept as an A8 mask of the box it covered, so that pixman composites
// exactly the coverage the view layer blends.
#include "CColor.h"
#include "CImage.h"
#include "CLinearBitmap.h"

#include <pixman.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

namespace lumo::bench {

struct PixmanLayerMask {
    pixman_image_t* image = nullptr;
    std::vector<uint8_t> bits;
    int dx = 0; // where the box lies from the layer's drawing point
    int dy = 0;
    int width = 0;
    int height = 0;
};

// Draws the layer once at (origin, origin) of a side × side raster; an empty layer leaves the
// mask without image.
inline void extractPixmanLayerMask(CImageLayer& layer, double scale, int side, int origin, PixmanLayerMask& mask)
{
    CLinearBitmap raster;
    raster.resize(side, side);
    std::memset(raster.getPixels(), 0, static_cast<size_t>(raster.getStride()) * side);
    CColor white;
    white.assignLinear(255, 255, 255);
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
    mask.image = pixman_image_create_bits(PIXMAN_a8, mask.width, mask.height,
                                          reinterpret_cast<uint32_t*>(mask.bits.data()), stride);
}

} // namespace lumo::bench
