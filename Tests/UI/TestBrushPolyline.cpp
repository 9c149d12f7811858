// Brush polylines: every product brush width along random polylines against a plain reference
// (a coverage array merged by maximum, then blended), and the stated edge cases.
#include "BrushTestSupport.h"
#include "CLineDrawer.h"
#include "RasterTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>

namespace lumo {
namespace {

using uitest::Pixels;
using uitest::refRound;
using uitest::samePixels;

// The polyline as stated, on a coverage array of the raster plus 8 pixels on every side.
void referencePolyline(Pixels& out, const std::vector<CPoint>& pts, int xoff, int yoff, const CBrush& brush,
                       const CRectangleInt& clip, const CColor& ramp, int shade, double opacity)
{
    // The coverage array has an 8-pixel margin on each side, so raster pixel (x, y) lives at
    // column x + 8, row y + 8. Stamps hanging over an edge can then be written whole.
    const int W = out.width + 16, H = out.height + 16, N = brush.stampSize;
    std::vector<int> cover(static_cast<size_t>(W) * H, 0);
    // These bounds limit the stamp's top-left corner in margin coordinates: its left edge may
    // start 8 pixels before the clip and its right edge end 8 pixels after it. For a clip of 0 to
    // 128 and N = 3, corners run from 0 to 141, and the 1e-5 inset keeps the floor below 141, so
    // column 140 + 3 still fits in W = 144.
    const double l = clip.x + 1e-5, r = clip.x + clip.width - N + 16 - 1e-5;
    const double t = clip.y + 1e-5, b = clip.y + clip.height - N + 16 - 1e-5;
    // The shift turns a point on the line into the stamp's top-left corner: 8 for the margin,
    // minus half the brush. Stamps are nominally a quarter of the brush width apart.
    const double shift = 8 - brush.halfWidth, step = 0.25 * brush.width;
    auto stamp = [&](long long x, long long y) {
        const long long col = x >> 22, row = y >> 22;
        // The whole stamp must lie inside the array, because the loops below index it without
        // further checks.
        if (col < 0 || row < 0 || col + N > W || row + N > H)
            return;
        // Positions carry 22 fraction bits, and the top four of them choose one of 16 sub-pixel
        // stamps per axis. A fraction of 0.3 gives floor(0.3 × 16) = 4.
        const unsigned char* s = brush.getStamp(static_cast<int>((x >> 18) & 15), static_cast<int>((y >> 18) & 15));
        for (int i = 0; i < N; ++i)
            for (int j = 0; j < N; ++j) {
                int& c = cover[(row + i) * W + col + j];
                // Taking the maximum instead of adding keeps the many overlapping stamps of a line
                // from building up coverage.
                c = std::max(c, int(s[i * N + j]));
            }
    };
    // Overwritten for each segment, so after the loop it tells whether the final segment was
    // visible. Only then is the closing stamp placed.
    bool last = false;
    double ex = 0, ey = 0;
    for (size_t i = 0; i + 1 < pts.size(); ++i) {
        double x0 = pts[i].x + xoff + shift, y0 = pts[i].y + yoff + shift;
        double x1 = pts[i + 1].x + xoff + shift, y1 = pts[i + 1].y + yoff + shift;
        last = uitest::referenceClip(x0, y0, x1, y1, l, t, r, b);
        if (!last)
            continue;
        const double length = std::sqrt((x1 - x0) * (x1 - x0) + (y1 - y0) * (y1 - y0));
        // At least one step keeps the divisions below valid. With width 2 the nominal step is 0.5:
        // a length of 10.3 gives 20 steps of 0.515, and a length of 0.1 still gives one.
        const int count = std::max(1, static_cast<int>(std::floor(length / step)));
        // 4194304 is 2^22. The start is floored while the increments are rounded to nearest;
        // changing either can move a stamp into another sixteenth of a pixel.
        long long x = static_cast<long long>(std::floor(x0 * 4194304));
        long long y = static_cast<long long>(std::floor(y0 * 4194304));
        const long long dx = std::llround((x1 - x0) / count * 4194304), dy = std::llround((y1 - y0) / count * 4194304);
        // The loop stamps the start but not the end of a segment, since a connected next segment
        // begins there.
        for (int k = 0; k < count; ++k, x += dx, y += dy)
            stamp(x, y);
        ex = x1, ey = y1;
    }
    // The closing stamp uses the saved end point rather than the stepped position, which carries
    // the rounding of each increment.
    if (last)
        stamp(static_cast<long long>(std::floor(ex * 4194304)), static_cast<long long>(std::floor(ey * 4194304)));
    int c[3];
    ramp.getRGB(c[0], c[1], c[2], shade);
    // Opacity becomes a fixed-point factor where 32768 is full strength; a product of 0.6 gives
    // 19661.
    const int g = std::clamp(refRound(32768 * ramp.getOpacity() * opacity), 0, 32768);
    for (int y = clip.y; y < clip.y + clip.height; ++y)
        for (int x = clip.x; x < clip.x + clip.width; ++x) {
            const int v = cover[(y + 8) * W + x + 8];
            if (v == 0)
                continue;
            uint8_t* p = out.at(x, y);
            // The shift by 23 removes 8 bits of coverage and 15 of opacity. From 0 towards 255 at
            // v = 255, full strength gives 65025 >> 8 = 254 and half strength gives 127. The
            // largest product, 255 × 255 × 32767, still fits in 32 bits. The fourth byte is left
            // as it was.
            for (int k = 0; k < 3; ++k)
                p[k] = static_cast<uint8_t>(g >= 32768 ? p[k] + (((c[k] - p[k]) * v) >> 8)
                                                       : p[k] + (((c[k] - p[k]) * v * g) >> 23));
        }
}

// Each point consumes two draws from the shared generator, so changing n shifts all random values
// that follow.
std::vector<CPoint> randomPolyline(int n, double lo, double hi, std::mt19937& random)
{
    std::uniform_real_distribution<double> coord(lo, hi);
    std::vector<CPoint> pts;
    for (int i = 0; i < n; ++i)
        pts.emplace_back(coord(random), coord(random));
    return pts;
}

TEST(BrushPolyline, EveryBrushWidthMatchesTheReference)
{
    std::mt19937 random(31);
    CColor ramp;
    long pixels = 0;
    for (const uitest::BrushShape& shape : uitest::ProductBrushes) {
        const std::unique_ptr<CBrush> brush = uitest::makeBrush(shape.width, shape.stampSize);
        ASSERT_NE(brush, nullptr);
        CLinearBitmap raster;
        for (int round = 0; round < 4; ++round) {
            uitest::assignTestRamp(ramp, round == 3 ? 0.5 : 1.0);
            uitest::fillRandom(raster, 128, 128, random);
            // The copy must be taken after the fill and before drawing, so that both renderers
            // start from the same pixels.
            Pixels expected(raster);
            const CRectangleInt clip = round < 2 ? CRectangleInt{0, 0, 128, 128}
                                                 : (round == 2 ? CRectangleInt{-20, 30, 300, 50}
                                                               : uitest::randomRect(128, 128, random));
            // Points beyond the raster's edges, so that clipping runs on every side.
            const std::vector<CPoint> pts = randomPolyline(12, -40, 170, random);
            const double opacity = round == 1 ? 0.6 : 1.0;
            const int shade = static_cast<int>(random() % 256);
            raster.drawPolyLine(pts.data(), static_cast<int>(pts.size()), 2, -3, brush.get(), clip, &ramp, shade,
                                opacity);
            // The product call receives the raw clip, which in round 2 reaches past the raster.
            // The reference writes to every pixel of its clip without a bounds check, so it needs
            // the restricted one.
            referencePolyline(expected, pts, 2, -3, *brush, raster.clipToRaster(clip), ramp, shade, opacity);
            ASSERT_TRUE(samePixels(raster, expected, {.withFourthByte = true}))
                << "width " << shape.width << " round " << round;
            pixels += 128 * 128;
        }
    }
    // One brush already contributes 4 × 128 × 128 = 65536 pixels, so this fails only when the
    // brush list is empty.
    EXPECT_GE(pixels, 10000);
}

TEST(BrushPolyline, EdgeCases)
{
    const std::unique_ptr<CBrush> brush = uitest::makeBrush(2.0, 3);
    CColor ramp;
    ramp.assignLinear(255, 255, 255);
    const CRectangleInt all{0, 0, 32, 32};
    // Draws white on a cleared raster and counts the pixels whose first byte changed. By the
    // reference formula a coverage of 1 stays invisible (255 >> 8 = 0), while 2 already counts.
    auto drawn = [&](const std::vector<CPoint>& pts, const CRectangleInt& clip, CLinearBitmap& raster) {
        uitest::fillWith(raster, 32, 32, 0, 0, 0);
        raster.drawPolyLine(pts.data(), static_cast<int>(pts.size()), 0, 0, brush.get(), clip, &ramp, 255, 1.0);
        int count = 0;
        for (int y = 0; y < 32; ++y)
            for (int x = 0; x < 32; ++x)
                count += raster.pixelAt(x, y)[0] != 0;
        return count;
    };
    CLinearBitmap raster;
    EXPECT_EQ(drawn({{10, 10}}, all, raster), 0) << "a single point";
    EXPECT_EQ(drawn({{-50, -50}, {-40, -60}}, all, raster), 0) << "outside the clip";
    const CLineDrawer* drawer = raster.getLineDrawer();
    ASSERT_NE(drawer, nullptr);
    // After a polyline wholly outside the clip, no row of the drawer may hold a start; -1 is the
    // value expected for each.
    for (int row = 0; row < drawer->getRowCount(); ++row)
        ASSERT_EQ(drawer->getRowStart(row), -1) << row;
    EXPECT_GT(drawn({{10, 10}, {10.1, 10}}, all, raster), 0) << "shorter than a step";
    // A segment entirely left of a narrow clip, crossing nothing of it.
    EXPECT_EQ(drawn({{2, 2}, {2, 30}}, {20, 0, 12, 32}, raster), 0) << "left of the clip";

    // Full coverage at full opacity moves 255/256 of the way: 0 towards 255 gives 254.
    const std::unique_ptr<CBrush> wide = uitest::makeBrush(4.4, 6);
    uitest::fillWith(raster, 32, 32, 0, 0, 0);
    const CPoint line[] = {{4, 16}, {28, 16}};
    raster.drawPolyLine(line, 2, 0, 0, wide.get(), all, &ramp, 255, 1.0);
    EXPECT_EQ(raster.pixelAt(16, 16)[0], 254);

    // The joint of two segments is blended once: a V drawn as one polyline equals the maximum of
    // its two halves' coverage, never more than one blend of any pixel.
    CColor grey;
    grey.assignLinear(200, 200, 200);
    const CPoint vee[] = {{4, 4}, {16, 20}, {28, 4}};
    CLinearBitmap joined, left, right;
    uitest::fillWith(joined, 32, 32, 0, 0, 0);
    // At half strength a fully covered pixel becomes (200 × 255) >> 9 = 99, and a second blend
    // would lift it to 149, which the bound of 101 at the end rules out.
    joined.drawPolyLine(vee, 3, 0, 0, brush.get(), all, &grey, 255, 0.5);
    uitest::fillWith(left, 32, 32, 0, 0, 0);
    left.drawPolyLine(vee, 2, 0, 0, brush.get(), all, &grey, 255, 0.5);
    uitest::fillWith(right, 32, 32, 0, 0, 0);
    // The right half starts at the vertex, so its first stamp falls where the left half's closing
    // stamp does. Over black the blend never falls as coverage grows, so the larger of the two
    // pixels equals the blend of the larger coverage.
    right.drawPolyLine(vee + 1, 2, 0, 0, brush.get(), all, &grey, 255, 0.5);
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 32; ++x)
            ASSERT_EQ(joined.pixelAt(x, y)[0], std::max(left.pixelAt(x, y)[0], right.pixelAt(x, y)[0]))
                << x << "," << y;
    EXPECT_GT(joined.pixelAt(16, 20)[0], 0);
    EXPECT_LT(joined.pixelAt(16, 20)[0], 101); // one half-strength blend, not two
}

TEST(BrushPolyline, LargeRastersKeepPositionsExact)
{
    // 22-bit positions beyond 512 pixels overflow 32 bits; a line far out on a large raster lands
    // where the same line drawn near the origin does, shifted.
    const std::unique_ptr<CBrush> brush = uitest::makeBrush(1.5, 3);
    CColor ramp;
    ramp.assignLinear(255, 255, 255);
    CLinearBitmap big;
    uitest::fillWith(big, 1200, 40, 0, 0, 0);
    const CPoint far[] = {{1100.25, 10.5}, {1180.75, 30.25}};
    big.drawPolyLine(far, 2, 0, 0, brush.get(), {0, 0, 1200, 40}, &ramp, 255, 1.0);
    CLinearBitmap near;
    uitest::fillWith(near, 1200, 40, 0, 0, 0);
    // Both lines differ by exactly 1024 in x, and the quarter fractions are exact in binary, so
    // the sub-pixel stamps must match.
    const CPoint close[] = {{76.25, 10.5}, {156.75, 30.25}};
    near.drawPolyLine(close, 2, 0, 0, brush.get(), {0, 0, 1200, 40}, &ramp, 255, 1.0);
    int lit = 0;
    // Columns 60 to 175 correspond to 1084 to 1199, the right end of the large raster.
    for (int y = 0; y < 40; ++y)
        for (int x = 60; x < 176; ++x) {
            ASSERT_EQ(near.pixelAt(x, y)[0], big.pixelAt(x + 1024, y)[0]) << x << "," << y;
            lit += near.pixelAt(x, y)[0] != 0;
        }
    // The line spans 80.5 columns, so this count keeps two blank rasters from passing as equal.
    EXPECT_GT(lit, 80);
}

} // namespace
} // namespace lumo
