/*
 * Compares two images of four bytes per pixel within a tolerance and gives the outcome as a
 * GoogleTest result. The viewOf overloads reduce a bitmap or a surface to one common view, so
 * samePixels works on either kind. A mismatch is reported with the number of differing pixels, the
 * largest difference and the first differing pixel from both sides.
 */
#include "PixelCompare.h"

#include <cstdlib>
#include <sstream>

namespace lumo::uitest {

PixelView viewOf(const CLinearBitmap& raster)
{
    return {raster.getPixels(), raster.getWidth(), raster.getHeight(), raster.getStride()};
}

PixelView viewOf(const PixelSurface& surface)
{
    return {surface.pixels(), surface.width(), surface.height(), surface.stride()};
}

namespace {

void describePixel(std::ostream& out, const std::uint8_t* p, int channels)
{
    out << "(";
    // The int cast makes the stream print a number; a uint8_t would come out as a character.
    for (int k = 0; k < channels; ++k)
        out << (k ? ", " : "") << int(p[k]);
    out << ")";
}

} // namespace

::testing::AssertionResult samePixels(const PixelView& actual, const PixelView& expected,
                                      const PixelCompareOptions& options)
{
    // The loops below walk both images with the size of actual, so unequal sizes must return here;
    // strides may differ.
    if (actual.width != expected.width || actual.height != expected.height)
        return ::testing::AssertionFailure() << "sizes differ: " << actual.width << " x " << actual.height
                                             << " against " << expected.width << " x " << expected.height;
    const int channels = options.withFourthByte ? 4 : 3;
    long differing = 0;
    int largest = 0;
    int firstX = -1;
    int firstY = -1;
    for (int y = 0; y < actual.height; ++y) {
        const std::uint8_t* a = actual.pixels + static_cast<long>(y) * actual.stride;
        const std::uint8_t* e = expected.pixels + static_cast<long>(y) * expected.stride;
        for (int x = 0; x < actual.width; ++x, a += 4, e += 4) {
            // A pixel counts once, by its worst channel: with tolerance 2, differences of 1, 3 and
            // 0 give 3, so it differs.
            int worst = 0;
            for (int k = 0; k < channels; ++k) {
                const int d = std::abs(int(a[k]) - int(e[k]));
                worst = d > worst ? d : worst;
            }
            if (worst <= options.tolerance)
                continue;
            // The count is tested before it grows, so only the first hit in row order sets the
            // position.
            if (differing++ == 0) {
                firstX = x;
                firstY = y;
            }
            largest = worst > largest ? worst : largest;
        }
    }
    if (differing == 0)
        return ::testing::AssertionSuccess();
    std::ostringstream text;
    text << differing << " pixel(s) differ by more than " << options.tolerance << ", largest difference " << largest
         << "; first at (" << firstX << ", " << firstY << "): ";
    describePixel(text, actual.pixels + static_cast<long>(firstY) * actual.stride + firstX * 4, channels);
    text << " against expected ";
    describePixel(text, expected.pixels + static_cast<long>(firstY) * expected.stride + firstX * 4, channels);
    return ::testing::AssertionFailure() << text.str();
}

} // namespace lumo::uitest
