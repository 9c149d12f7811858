#include "PixelSurface.h"
#include "PngWriter.h"
#include "SnapshotFolder.h"

#include <gtest/gtest.h>

namespace lumo {
namespace {

// A source whose every pixel says where it came from: R = column, G = row, B = 0xB0, x = 0xEE.
std::vector<std::uint8_t> labelled(int width, int height, int stride)
{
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
    const int w = 6, h = 5, stride = w * 4 + 8;
    const auto source = labelled(w, h, stride);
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
    ASSERT_EQ(image.pixels.size(), 4u * 3u * 3u);
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 4; ++x)
            for (int c = 0; c < 3; ++c)
                EXPECT_EQ(image.pixels[(y * 4 + x) * 3 + c], surface.pixelAt(x, y)[c]);

    surface.resize(2, -1);
    EXPECT_EQ(surface.width(), 2);
    EXPECT_EQ(surface.height(), 0);
    surface.resize(2, 2);
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 2; ++x)
            EXPECT_EQ(surface.pixelAt(x, y)[0], 0);
}

} // namespace
} // namespace lumo
