#pragma once
// The pixels a native view shows: a top-down frame of RGBx pixels (R, G, B and a byte nobody
// reads), rows width × 4 bytes apart. Drawing code renders elsewhere and blits here; the surface
// never changes or caches what it is given.
#include <cstdint>
#include <string>
#include <vector>

namespace lumo {

class PixelSurface {
public:
    PixelSurface() = default;
    PixelSurface(int width, int height) { resize(width, height); }

    // Largest frame taken, in pixels (256 MiB of RGBx): 8192 × 8192, twice a 4K screen each way.
    static constexpr long long MaxPixels = 1LL << 26;

    // A new size clears every pixel to 0. Negative sizes count as 0. A frame above MaxPixels, or
    // one the allocator refuses, leaves the surface empty (0 × 0) and returns false.
    bool resize(int width, int height);

    int width() const { return mWidth; }
    int height() const { return mHeight; }
    int stride() const { return mWidth * 4; }
    std::uint8_t* pixels() { return mPixels.data(); }
    const std::uint8_t* pixels() const { return mPixels.data(); }
    // The four bytes of the pixel at (x, y); the point must lie inside the frame.
    const std::uint8_t* pixelAt(int x, int y) const { return mPixels.data() + (static_cast<size_t>(y) * mWidth + x) * 4; }

    // Copies `height` rows of `width` RGBx pixels, rows `stride` bytes apart, so that the first
    // pixel lands at (x, y) (top-down); what falls outside the frame is dropped.
    void blit(const std::uint8_t* source, int width, int height, int stride, int x, int y);

    // Writes the frame as an RGB PNG (the fourth byte dropped).
    bool writePng(const std::string& path, std::string* error = nullptr) const;

private:
    int mWidth = 0;
    int mHeight = 0;
    std::vector<std::uint8_t> mPixels;
};

} // namespace lumo
