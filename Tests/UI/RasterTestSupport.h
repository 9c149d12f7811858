#pragma once
// What the raster tests share: rasters filled from a seed, a plain copy of a raster's pixels on
// which the tests' reference loops work, and ramps with known shades.
#include "CColor.h"
#include "CLinearBitmap.h"
#include "CMemoryReader.h"
#include "PixelCompare.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <random>
#include <vector>

namespace lumo::uitest {

// Pixels the reference loops draw into: RGBx, top-down, stride width × 4.
struct Pixels {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> bytes;

    Pixels() = default;
    Pixels(int w, int h) : width(w), height(h), bytes(static_cast<size_t>(w) * h * 4) { }
    explicit Pixels(const CLinearBitmap& raster)
        : width(raster.getWidth()), height(raster.getHeight()),
          bytes(raster.getPixels(), raster.getPixels() + static_cast<size_t>(raster.getStride()) * raster.getHeight())
    {
    }
    std::uint8_t* at(int x, int y) { return bytes.data() + (static_cast<size_t>(y) * width + x) * 4; }
    PixelView view() const { return {bytes.data(), width, height, width * 4}; }
};

inline PixelView viewOf(const Pixels& p)
{
    return p.view();
}

inline void fillRandom(CLinearBitmap& raster, int width, int height, std::mt19937& random)
{
    raster.resize(width, height);
    std::uniform_int_distribution<int> byte(0, 255);
    for (int i = 0; i < raster.getStride() * raster.getHeight(); ++i)
        raster.getPixels()[i] = static_cast<std::uint8_t>(byte(random));
}

inline void fillWith(CLinearBitmap& raster, int width, int height, std::uint8_t r, std::uint8_t g, std::uint8_t b,
                     std::uint8_t x = 0)
{
    raster.resize(width, height);
    for (int i = 0; i < width * height; ++i) {
        std::uint8_t* p = raster.getPixels() + 4 * i;
        p[0] = r;
        p[1] = g;
        p[2] = b;
        p[3] = x;
    }
}

// A ramp whose shade i is (i, 255 - i, i * 7 mod 256): every shade different in some channel.
inline void assignTestRamp(CColor& ramp, double opacity = 1.0)
{
    std::vector<unsigned char> stream(8);
    std::memcpy(stream.data(), &opacity, 8);
    for (int i = 0; i < 256; ++i)
        stream.push_back(static_cast<unsigned char>(i));
    for (int i = 0; i < 256; ++i)
        stream.push_back(static_cast<unsigned char>(255 - i));
    for (int i = 0; i < 256; ++i)
        stream.push_back(static_cast<unsigned char>(i * 7));
    CMemoryReader in(stream.data(), static_cast<int>(stream.size()));
    if (ramp.readFromStream(in) != 0)
        std::abort();
}

// Half away from zero, written out for the references.
inline int refRound(double v)
{
    return static_cast<int>(v >= 0 ? v + 0.5 : v - 0.5);
}

// A random rectangle inside w × h, possibly empty.
inline CRectangleInt randomRect(int w, int h, std::mt19937& random)
{
    std::uniform_int_distribution<int> xs(0, w), ys(0, h);
    int x0 = xs(random), x1 = xs(random), y0 = ys(random), y1 = ys(random);
    if (x1 < x0)
        std::swap(x0, x1);
    if (y1 < y0)
        std::swap(y0, y1);
    return CRectangleInt{x0, y0, x1 - x0, y1 - y0};
}

inline bool inside(const CRectangleInt& r, int x, int y)
{
    return x >= r.x && x < r.x + r.width && y >= r.y && y < r.y + r.height;
}

// Cohen–Sutherland as stated: 8 left, 4 right, 2 above, 1 below; the start moves first.
inline bool referenceClip(double& x0, double& y0, double& x1, double& y1, double l, double t, double r, double b)
{
    auto code = [&](double x, double y) {
        return (x < l ? 8 : x > r ? 4 : 0) | (y < t ? 2 : y > b ? 1 : 0);
    };
    int c0 = code(x0, y0), c1 = code(x1, y1);
    while (c0 | c1) {
        if (c0 & c1)
            return false;
        const int c = c0 ? c0 : c1;
        double x, y;
        if (c & 8)
            x = l, y = y0 + (y1 - y0) * (l - x0) / (x1 - x0);
        else if (c & 4)
            x = r, y = y0 + (y1 - y0) * (r - x0) / (x1 - x0);
        else if (c & 2)
            y = t, x = x0 + (x1 - x0) * (t - y0) / (y1 - y0);
        else
            y = b, x = x0 + (x1 - x0) * (b - y0) / (y1 - y0);
        if (c0)
            x0 = x, y0 = y, c0 = code(x, y);
        else
            x1 = x, y1 = y, c1 = code(x, y);
    }
    return true;
}

} // namespace lumo::uitest
