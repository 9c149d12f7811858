/*
 * Checks how pixels get into a surface and out again: blitting with clipping, resizing, writing a
 * PNG and refusing frames that are too large. The sources are labelled with their own coordinates,
 * so a pixel read back tells which source pixel landed there. A new or resized surface is all
 * zero, which makes stray writes visible. The last test follows a refused size through to the view
 * that owns the surface.
 */
#include "NativeView.h"
#include "PixelSurface.h"
#include "PngWriter.h"
#include "SnapshotFolder.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace lumo {
namespace {

// A source whose every pixel says where it came from: R = column, G = row, B = 0xB0, x = 0xEE.
std::vector<std::uint8_t> labelled(int width, int height, int stride)
{
    // Bytes between the end of a row and the next stride keep 0x55, a value unlike the labels in
    // blue and x. A blit that ignores the stride would bring them into view.
    std::vector<std::uint8_t> pixels(static_cast<size_t>(stride) * height, 0x55);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            std::uint8_t* p = pixels.data() + y * stride + x * 4;
            p[0] = static_cast<std::uint8_t>(x), p[1] = static_cast<std::uint8_t>(y), p[2] = 0xB0, p[3] = 0xEE;
        }
    return pixels;
}

struct BlitCase {
    const char* name;
    int x, y;
};

TEST(PixelSurface, BlitLandsTopDownAndIsClippedToTheFrame)
{
    // A row is 24 bytes of pixels and 8 of padding, so the stride is 32 and can't be mistaken for
    // the width times four.
    const int w = 6, h = 5, stride = w * 4 + 8;
    const auto source = labelled(w, h, stride);
    // At (-3, -2) the surface pixel (0, 0) shows source pixel (3, 2). At (7, 8) three columns and
    // two rows remain visible. The last two lie wholly outside, and an offset of four bytes per
    // pixel from them would overflow an int.
    const BlitCase cases[] = {
        {"inside", 2, 3}, {"over the left and top", -3, -2}, {"over the right and bottom", 7, 8},
        {"far outside", 100000, -100000}, {"extreme position", 2147483600, 2147483600},
    };
    for (const BlitCase& c : cases) {
        SCOPED_TRACE(c.name);
        PixelSurface surface(10, 10);
        surface.blit(source.data(), w, h, stride, c.x, c.y);
        for (int y = 0; y < 10; ++y)
            for (int x = 0; x < 10; ++x) {
                const std::uint8_t* p = surface.pixelAt(x, y);
                // Turns the surface position back into a source position, in 64 bits so that no
                // int offset can overflow.
                const long long sx = static_cast<long long>(x) - c.x, sy = static_cast<long long>(y) - c.y;
                if (sx >= 0 && sx < w && sy >= 0 && sy < h) {
                    ASSERT_EQ(p[0], sx) << x << "," << y;
                    ASSERT_EQ(p[1], sy) << x << "," << y;
                    ASSERT_EQ(p[2], 0xB0);
                    ASSERT_EQ(p[3], 0xEE); // copied as given, never changed
                } else {
                    ASSERT_EQ(p[0] | p[1] | p[2] | p[3], 0) << "touched outside the blit at " << x << "," << y;
                }
            }
    }
}

TEST(PixelSurface, ResizeClearsAndPngHoldsTheFrame)
{
    PixelSurface surface(4, 3);
    const auto source = labelled(4, 3, 16);
    surface.blit(source.data(), 4, 3, 16, 0, 0);
    const std::string path = testsupport::snapshotPath("platform", "pixel-surface.png");
    ASSERT_TRUE(surface.writePng(path));
    PngImage image;
    ASSERT_TRUE(readPng(path, image));
    ASSERT_EQ(image.format, PngPixels::Rgb);
    // Three bytes per pixel: the fourth byte of the surface isn't written to the file.
    ASSERT_EQ(image.pixels.size(), 4u * 3u * 3u);
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 4; ++x)
            for (int c = 0; c < 3; ++c)
                EXPECT_EQ(image.pixels[(y * 4 + x) * 3 + c], surface.pixelAt(x, y)[c]);

    // A negative side counts as zero, while the other side is kept.
    surface.resize(2, -1);
    EXPECT_EQ(surface.width(), 2);
    EXPECT_EQ(surface.height(), 0);
    surface.resize(2, 2);
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 2; ++x)
            EXPECT_EQ(surface.pixelAt(x, y)[0], 0);
}

} // namespace
// A frame no memory holds, as a wild scale asks for, is refused and leaves the surface empty
// instead of ending the host; a sane size afterwards is taken again.
TEST(PixelSurface, AFrameAboveTheLimitIsRefusedAndLeavesItEmpty)
{
    PixelSurface surface(8, 8);
    struct Case {
        int width, height;
        bool taken;
    };
    // The second case has sides that are harmless alone; it is their product that is refused. For
    // INT32_MAX the product doesn't fit in 32 bits, so a wrapped result must not pass as small.
    // The accepted sizes come last to show that the same surface recovers.
    const Case cases[] = {{16384, 16384, false}, {8192, 8193, false}, {INT32_MAX, INT32_MAX, false},
                          {2048, 1024, true},    {3, 2, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.width << " x " << c.height);
        EXPECT_EQ(surface.resize(c.width, c.height), c.taken);
        EXPECT_EQ(surface.width(), c.taken ? c.width : 0);
        EXPECT_EQ(surface.height(), c.taken ? c.height : 0);
        // Holds for the empty surface too, where both are 0.
        EXPECT_EQ(surface.stride(), surface.width() * 4);
    }
    NativeView view({0, 0, 30, 20});
    EXPECT_TRUE(view.hasPixels());
    // Each side is within the 16384 bound of a view, so the size reaches the surface unchanged and
    // is refused there for its area.
    view.setFrameSize(16384, 16384);
    EXPECT_FALSE(view.hasPixels());
    EXPECT_EQ(view.surface().width(), 0);
    view.setFrameSize(40, 10);
    EXPECT_TRUE(view.hasPixels());
    EXPECT_EQ(view.surface().width(), 40);
}

} // namespace lumo
