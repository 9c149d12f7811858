/*
 * Builds small view trees and window stacks in flat colours, composes them into one picture and
 * checks chosen pixels against positions worked out by hand. Frames are given upward from the
 * bottom-left corner, while pictures and surfaces count rows from the top, so a frame at height y
 * with height h covers rows H - y - h to H - y - 1 of a picture H high. Two tests also write a
 * PNG, read it back and compare it with a picture composed in memory from the same views, which
 * must not change in between.
 */
#include "NativeView.h"
#include "NativeWindow.h"
#include "PngWriter.h"
#include "SnapshotFolder.h"
#include "ViewSnapshot.h"
#include "WindowSystem.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>

namespace lumo {
namespace {

using Rgb = std::array<std::uint8_t, 3>;

// The fourth byte is set to 0xEE, neither clear nor opaque. The tests expect the colours back
// exactly, so composing must copy them and not blend by that byte.
void fill(NativeView& view, Rgb colour)
{
    PixelSurface& s = view.surface();
    for (int y = 0; y < s.height(); ++y)
        for (int x = 0; x < s.width(); ++x) {
            // Four bytes a pixel, rows packed without padding. The cast makes the product size_t
            // before it can overflow an int.
            std::uint8_t* p = s.pixels() + (static_cast<size_t>(y) * s.width() + x) * 4;
            p[0] = colour[0], p[1] = colour[1], p[2] = colour[2], p[3] = 0xEE;
        }
}

std::shared_ptr<NativeView> filledView(const NativeRect& frame, Rgb colour)
{
    auto view = std::make_shared<NativeView>(frame);
    fill(*view, colour);
    return view;
}

// Drops the fourth byte, so comparisons are about colour alone.
Rgb at(const PixelSurface& s, int x, int y)
{
    const std::uint8_t* p = s.pixelAt(x, y);
    return {p[0], p[1], p[2]};
}

const Rgb kRed{200, 0, 0}, kGreen{0, 180, 0}, kBlue{0, 0, 160}, kGrey{90, 90, 90}, kBlack{0, 0, 0};

struct PixelCase {
    const char* name;
    int x, y; // top-down in the picture
    Rgb expected;
};

// The PNG at `path` holds the picture's pixels, byte for byte.
void expectPngHolds(const std::string& path, const PixelSurface& picture)
{
    // An ASSERT in a helper leaves the helper and not the test that called it. The format and size
    // checks come first because the loop below indexes both pictures by the same width and height.
    PngImage image;
    std::string error;
    ASSERT_TRUE(readPng(path, image, &error)) << error;
    ASSERT_EQ(image.format, PngPixels::Rgb);
    ASSERT_EQ(image.width, picture.width());
    ASSERT_EQ(image.height, picture.height());
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x)
            for (int c = 0; c < 3; ++c)
                ASSERT_EQ(image.pixels[(static_cast<size_t>(y) * picture.width() + x) * 3 + c], picture.pixelAt(x, y)[c])
                    << x << "," << y;
}

void expectPixels(const PixelSurface& picture, std::initializer_list<PixelCase> cases)
{
    for (const PixelCase& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(at(picture, c.x, c.y), c.expected) << "at " << c.x << "," << c.y;
    }
}

TEST(ViewSnapshot, AViewIsComposedWithItsSubviewsUpwardAndClipped)
{
    // A 40 × 30 view; a subview at the bottom-left (upward), one over the top-right edge, and a
    // grandchild inside the second.
    auto root = filledView({0, 0, 40, 30}, kGrey);
    // Columns 0 to 9 and, in a picture 30 high, rows 25 to 29.
    auto low = filledView({0, 0, 10, 5}, kRed);
    // Reaches 5 past the root on the right and at the top, so a 5 × 5 square is left: columns 35
    // to 39, rows 0 to 4.
    auto corner = filledView({35, 25, 10, 10}, kGreen);
    // Its frame is relative to `corner`: 35 + 1 = 36 across and 25 + 2 = 27 up, which is columns
    // 36 and 37, rows 1 and 2.
    auto inner = filledView({1, 2, 2, 2}, kBlue);
    root->addSubview(low);
    root->addSubview(corner);
    corner->addSubview(inner);

    const PixelSurface picture = composeView(*root);
    ASSERT_EQ(picture.width(), 40);
    ASSERT_EQ(picture.height(), 30);
    expectPixels(picture, {
        {"bottom-left is the low subview", 0, 29, kRed},
        {"its top row", 9, 25, kRed},
        {"just above it", 9, 24, kGrey},
        {"just right of it", 10, 29, kGrey},
        {"top-right is the corner subview", 39, 0, kGreen},
        {"its bottom-left inside the root", 35, 4, kGreen},
        {"below it", 35, 5, kGrey},
        // The grandchild sits 1 right and 2 up from the corner's bottom-left (35, 25 upward).
        {"the grandchild", 36, 2, kBlue},
        {"the grandchild's other corner", 37, 1, kBlue},
        {"beside the grandchild", 38, 1, kGreen},
    });
    // The root's own pixels are untouched by composing.
    EXPECT_EQ(at(root->surface(), 0, 29), kGrey);
}

TEST(ViewSnapshot, TheMainDisplayShowsVisibleWindowsFrontOverBack)
{
    WindowSystem system;
    // The second rectangle is 8 lower than the first; the picture must still take the full 48.
    system.setScreens({{{0, 0, 64, 48}, {0, 0, 64, 40}}});
    // Upward frames: the back window covers the lower left, the front one overlaps it, a popup
    // level window hangs over the top edge, and a hidden window covers everything.
    const auto back = system.createWindow({0, 0, 40, 30});
    // Upward 10 to 40 on a display 48 high gives rows 8 to 37, columns 20 to 49.
    const auto front = system.createWindow({20, 10, 30, 30});
    // Cut off by the display at the right and the top: columns 50 to 63, rows 0 to 7 remain.
    const auto popup = system.createWindow({50, 40, 30, 20});
    // Never ordered front. It is as large as the display, so if it were drawn, grey would show
    // where black is expected.
    const auto hidden = system.createWindow({0, 0, 64, 48});
    fill(*back->contentView(), kRed);
    fill(*front->contentView(), kGreen);
    fill(*popup->contentView(), kBlue);
    fill(*hidden->contentView(), kGrey);
    popup->setLevel(WindowLevel::PopUpMenu);
    popup->orderFront();
    front->orderFront();
    back->orderFront(); // in front of "front" now; the popup stays above both

    const PixelSurface picture = composeMainDisplay(system);
    ASSERT_EQ(picture.width(), 64);
    ASSERT_EQ(picture.height(), 48);
    expectPixels(picture, {
        {"nothing covers the top-left", 0, 0, kBlack},
        {"the back window's bottom-left", 0, 47, kRed},
        {"the overlap shows the frontmost", 25, 30, kRed},
        {"the rest of the other window", 45, 30, kGreen},
        {"its top row", 45, 8, kGreen},
        {"above it", 45, 7, kBlack},
        {"the popup over everything", 55, 0, kBlue},
        {"the popup's bottom row", 55, 7, kBlue},
    });

    // The file is composed afresh from the system, so this also checks that composing twice gives
    // the same picture.
    const std::string path = testsupport::snapshotPath("platform", "main-display.png");
    ASSERT_TRUE(writeDisplaySnapshot(system, path));
    expectPngHolds(path, picture);
}

TEST(ViewSnapshot, APngReadBackGivesTheViewsPixels)
{
    auto root = std::make_shared<NativeView>(NativeRect{0, 0, 23, 17});
    PixelSurface& s = root->surface();
    for (int y = 0; y < s.height(); ++y)
        for (int x = 0; x < s.width(); ++x) {
            std::uint8_t* p = s.pixels() + (static_cast<size_t>(y) * s.width() + x) * 4;
            // A different colour for every pixel, so a flipped, shifted or transposed picture
            // cannot pass. The largest values, 22 * 11 = 242 and 16 * 15 = 240, still fit a byte.
            // The fourth byte is 0 here and the colours must come through all the same.
            p[0] = static_cast<std::uint8_t>(x * 11), p[1] = static_cast<std::uint8_t>(y * 15), p[2] = 0x5A, p[3] = 0;
        }
    root->addSubview(filledView({3, 4, 5, 6}, kBlue));
    const std::string path = testsupport::snapshotPath("platform", "view-with-subview.png");
    std::string error;
    ASSERT_TRUE(writeViewSnapshot(*root, path, &error)) << error;
    const PixelSurface expected = composeView(*root);
    ASSERT_EQ(expected.width(), 23);
    ASSERT_EQ(expected.height(), 17);
    expectPngHolds(path, expected);
    // The subview's rows are 17 − 4 − 6 = 7 to 12, top-down.
    EXPECT_EQ(at(expected, 3, 12), kBlue);
    // The opposite corner of the subview, which spans columns 3 to 7.
    EXPECT_EQ(at(expected, 7, 7), kBlue);
    // One row above the subview the root shows again: 3 * 11 = 33 and 6 * 15 = 90. The next two
    // lines do the same just below it and just right of it.
    EXPECT_EQ(at(expected, 3, 6), (Rgb{33, 90, 0x5A}));
    EXPECT_EQ(at(expected, 3, 13), (Rgb{33, 195, 0x5A}));
    EXPECT_EQ(at(expected, 8, 7), (Rgb{88, 105, 0x5A}));

    // A folder that does not exist must give false and a message.
    EXPECT_FALSE(writeViewSnapshot(*root, "/nonexistent-folder/x.png", &error));
    EXPECT_FALSE(error.empty());
}

} // namespace
} // namespace lumo
