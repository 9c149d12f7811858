#include "PixelSurface.h"

#include "PngWriter.h"

#include <algorithm>
#include <cstring>

namespace lumo {

void PixelSurface::resize(int width, int height)
{
    mWidth = std::max(width, 0);
    mHeight = std::max(height, 0);
    mPixels.assign(static_cast<size_t>(mWidth) * mHeight * 4, 0);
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
