#pragma once
// The one pixel comparison of the editor tests: two rasters, or a raster and a surface, compared
// exactly or within a stated tolerance per channel. A failure names the first differing pixel with
// both values, how many pixels differ and the largest difference, e.g.
//
//     EXPECT_TRUE(samePixels(drawn, expected));
//     EXPECT_TRUE(samePixels(raster, surface, {.tolerance = 1}));
#include "CLinearBitmap.h"
#include "PixelSurface.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace lumo::uitest {

// Any top-down RGBx pixels.
struct PixelView {
    const std::uint8_t* pixels = nullptr;
    int width = 0;
    int height = 0;
    int stride = 0;
};

PixelView viewOf(const CLinearBitmap& raster);
PixelView viewOf(const PixelSurface& surface);

struct PixelCompareOptions {
    int tolerance = 0;          // the largest difference per channel still counted as equal
    bool withFourthByte = false; // colour drawing leaves the fourth byte alone: compare it only when asked
};

::testing::AssertionResult samePixels(const PixelView& actual, const PixelView& expected,
                                      const PixelCompareOptions& options = {});

template <class A, class B>
::testing::AssertionResult samePixels(const A& actual, const B& expected, const PixelCompareOptions& options = {})
{
    return samePixels(viewOf(actual), viewOf(expected), options);
}

} // namespace lumo::uitest
