/*
 * Checks PNG writing and reading by sending a computed pixel pattern through a file and comparing
 * it byte by byte. The source rows carry padding while the image read back is tightly packed, so
 * the two sides are indexed differently. A second test gives the writer arguments it must refuse
 * and the reader a text file. The files go to paths supplied by the snapshot folder helper.
 */
#include "PngWriter.h"
#include "SnapshotFolder.h"

#include <gtest/gtest.h>

#include <cstdio>

namespace lumo {
namespace {

// Fills each pixel byte from its column, row and channel, so a shifted row or swapped channels
// would show. Sums above 255 wrap in the cast: x 12, y 6, channel 3 gives 192 + 18 + 210 = 420,
// stored as 164.
std::vector<std::uint8_t> gradient(int width, int height, int bytesPerPixel, int stride)
{
    // Bytes between the end of a row and the next stride keep 0xEE, since the loops write only
    // width * bytesPerPixel bytes in each row.
    std::vector<std::uint8_t> pixels(static_cast<size_t>(stride) * height, 0xEE);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            for (int c = 0; c < bytesPerPixel; ++c)
                pixels[y * stride + x * bytesPerPixel + c] = static_cast<std::uint8_t>(x * 16 + y * 3 + c * 70);
    return pixels;
}

// Layout in memory and layout in the file are kept apart because they may differ, as they do for
// rgbx with 4 bytes against 3.
struct PngCase {
    const char* name;
    PngPixels written;
    int bytesInMemory;
    PngPixels read;
    int bytesInFile;
};

TEST(PngWriter, WrittenPixelsReadBackUnchanged)
{
    const PngCase cases[] = {
        {"grey", PngPixels::Grey, 1, PngPixels::Grey, 1},
        {"rgb", PngPixels::Rgb, 3, PngPixels::Rgb, 3},
        {"rgba", PngPixels::Rgba, 4, PngPixels::Rgba, 4},
        {"rgbx", PngPixels::Rgbx, 4, PngPixels::Rgb, 3}, // the fourth byte is dropped
    };
    const int width = 13, height = 7;
    for (const PngCase& c : cases) {
        SCOPED_TRACE(c.name);
        // For rgb this is 13 * 3 + 5 = 44 bytes, of which 39 are pixels.
        const int stride = width * c.bytesInMemory + 5; // rows padded: the stride is honoured
        const auto pixels = gradient(width, height, c.bytesInMemory, stride);
        const std::string path = testsupport::snapshotPath("platform", std::string("png-") + c.name + ".png");
        std::string error;
        ASSERT_TRUE(writePng(path, pixels.data(), width, height, stride, c.written, &error)) << error;
        PngImage image;
        ASSERT_TRUE(readPng(path, image, &error)) << error;
        EXPECT_EQ(image.width, width);
        EXPECT_EQ(image.height, height);
        EXPECT_EQ(image.format, c.read);
        // Rows read back have no padding, so rgb needs exactly 13 * 7 * 3 = 273 bytes. The size is
        // asserted first because the loops below index up to it.
        ASSERT_EQ(image.pixels.size(), static_cast<size_t>(width * height * c.bytesInFile));
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                for (int ch = 0; ch < c.bytesInFile; ++ch)
                    ASSERT_EQ(image.pixels[(y * width + x) * c.bytesInFile + ch],
                        pixels[y * stride + x * c.bytesInMemory + ch])
                        << "pixel " << x << "," << y << " channel " << ch;
    }
}

TEST(PngWriter, RefusesUnusableArgumentsAndFiles)
{
    // Enough for a 4 by 4 grey image at stride 4, which takes 16 bytes, so each refusal is due to
    // the argument under test.
    const std::vector<std::uint8_t> pixels(64, 0);
    const std::string path = testsupport::snapshotPath("platform", "png-refused.png");
    std::string error;
    EXPECT_FALSE(writePng(path, pixels.data(), 0, 4, 4, PngPixels::Grey, &error));
    EXPECT_FALSE(writePng(path, pixels.data(), 4, 4, 3, PngPixels::Grey, &error));
    EXPECT_EQ(error, "row stride shorter than a row");
    EXPECT_FALSE(writePng(path, nullptr, 4, 4, 4, PngPixels::Grey, &error));
    EXPECT_FALSE(writePng("/nonexistent-folder/x.png", pixels.data(), 4, 4, 4, PngPixels::Grey, &error));
    EXPECT_EQ(error, "cannot create /nonexistent-folder/x.png");

    // Not a PNG: refused, and the image left empty.
    const std::string text = testsupport::snapshotPath("platform", "not-a-png.png");
    std::FILE* f = std::fopen(text.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    std::fputs("plain text, no picture", f);
    // Closing flushes the text to disk before readPng opens the same path.
    std::fclose(f);
    PngImage image;
    // A width set beforehand shows that a failed read resets the image instead of merely leaving
    // it as it was.
    image.width = 3;
    EXPECT_FALSE(readPng(text, image, &error));
    EXPECT_EQ(image.width, 0);
    EXPECT_TRUE(image.pixels.empty());
}

} // namespace
} // namespace lumo
