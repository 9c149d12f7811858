#include "PixelSurface.h"

#include "PngWriter.h"

#include <algorithm>
#include <cstring>
#include <new>

namespace lumo {

bool PixelSurface::resize(int width, int height)
{
    const int w = std::max(width, 0);
    const int h = std::max(height, 0);
    mWidth = 0;
    mHeight = 0;
    if (static_cast<long long>(w) * h > MaxPixels) {
        std::vector<std::uint8_t>().swap(mPixels);
        return false;
    }
    // A host that runs low on memory must keep its session: a refused frame is reported, not thrown.
    try {
        mPixels.assign(static_cast<size_t>(w) * h * 4, 0);
    } catch (const std::bad_alloc&) {
        std::vector<std::uint8_t>().swap(mPixels);
        return false;
    }
    mWidth = w;
    mHeight = h;
    return true;
}

void PixelSurface::blit(const std::uint8_t* source, int width, int height, int stride, int x, int y)
{
    if (!source || width <= 0 || height <= 0)
        return;
    // Clip in 64 bits: positions far outside the frame must not wrap into it.
    const long long left = std::max<long long>(x, 0);
    const long long top = std::max<long long>(y, 0);
    const long long right = std::min<long long>(static_cast<long long>(x) + width, mWidth);
    const long long bottom = std::min<long long>(static_cast<long long>(y) + height, mHeight);
    if (left >= right || top >= bottom)
        return;
    const size_t rowBytes = static_cast<size_t>(right - left) * 4;
    for (long long row = top; row < bottom; ++row) {
        const std::uint8_t* from = source + (row - y) * stride + (left - x) * 4;
        std::memcpy(mPixels.data() + (static_cast<size_t>(row) * mWidth + left) * 4, from, rowBytes);
    }
}

bool PixelSurface::writePng(const std::string& path, std::string* error) const
{
    return lumo::writePng(path, mPixels.data(), mWidth, mHeight, stride(), PngPixels::Rgbx, error);
}

} // namespace lumo
