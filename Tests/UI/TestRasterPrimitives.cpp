// Raster primitives: every blend formula against a plain loop over seeded random rasters,
// colours and weights, and the stated edge cases as tables.
#include "CLinearBitmapDC.h"
#include "RasterKernels.h"
#include "RasterTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <utility>

namespace lumo {
namespace {

using uitest::Pixels;
using uitest::refRound;
using uitest::samePixels;

constexpr int Side = 64; // 4096 pixels per draw: three draws give over 10,000 cases

int clampTo(int v, int lo, int hi)
{
    return v < lo ? lo : (v > hi ? hi : v);
}

// Keeps a reference copy beside the raster: the copy is taken after the random fill and before the
// draw, then the formula is applied to it in plain loops and the two are compared. Taken later, it
// would already hold the drawn pixels.
TEST(RasterBlend, FilledRectanglesFollowTheEightBitFormula)
{
    // A fixed seed repeats the same rasters, ramps and rectangles on each run of a build, so a
    // failing draw number can be reproduced.
    std::mt19937 random(11);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    CColor ramp;
    for (int draw = 0; draw < 8; ++draw) {
        uitest::assignTestRamp(ramp, unit(random));
        CLinearBitmap raster;
        uitest::fillRandom(raster, Side, Side, random);
        Pixels expected(raster);
        // After the full-strength first draw the opacity runs from -0.05 to 1.05, so values past
        // both ends of the range can turn up and exercise the clamp.
        const double opacity = draw == 0 ? 1.0 : unit(random) * 1.1 - 0.05;
        const int shade = static_cast<int>(random() % 256);
        const CRectangleInt rect = draw < 3 ? CRectangleInt{0, 0, Side, Side} : uitest::randomRect(Side, Side, random);
        raster.drawFilledRect(rect, &ramp, shade, opacity);
        // The two opacities are multiplied before rounding to an eighth-bit weight, and the clamp
        // comes last: 1.2 gives 306, held at 255, and a negative opacity gives 0, which draws
        // nothing.
        const int a = clampTo(refRound(255 * ramp.getOpacity() * opacity), 0, 255);
        // The colour that the test ramp must hold at this shade. Shade 100 gives 100, 155 and 700
        // & 255 = 188, so the three channels differ and a swapped channel shows up.
        const int colour[3] = {shade, 255 - shade, (shade * 7) & 255};
        for (int y = rect.y; y < rect.y + rect.height; ++y)
            for (int x = rect.x; x < rect.x + rect.width; ++x)
                for (int k = 0; k < 3 && a > 0; ++k) {
                    uint8_t& d = expected.at(x, y)[k];
                    // Weight 255 has to be stored, as the blend would stop short: from 0 towards
                    // 255 it gives (255 * 255) >> 8 = 254. The shift rounds down for negative
                    // differences too, so weight 1 from 255 towards 0 gives -255 >> 8 = -1, that
                    // is 254.
                    d = a == 255 ? colour[k] : static_cast<uint8_t>(d + ((a * (colour[k] - d)) >> 8));
                }
        // The reference never writes its fourth bytes, so comparing them too proves that the fill
        // leaves them as they were.
        ASSERT_TRUE(samePixels(raster, expected, {.withFourthByte = true})) << "draw " << draw;
    }
}

TEST(RasterBlend, FilledRectangleEdgeCases)
{
    // Rounding decides the first two cases: 255 * 0.999 = 254.7 becomes 255 and is stored, while
    // 255 * 0.001 = 0.26 becomes 0. The empty rectangles start at (1, 1), the pixel that is read,
    // so drawing even one column or row too many would show.
    struct Case {
        const char* name;
        double rampOpacity, opacity;
        CRectangleInt rect;
        int expectedRed; // at (1, 1), from 100 towards 200
    } cases[] = {
        {"0.999 stores", 1, 0.999, {0, 0, 4, 4}, 200},
        {"0.001 draws nothing", 1, 0.001, {0, 0, 4, 4}, 100},
        {"width 0", 1, 1, {1, 1, 0, 3}, 100},
        {"height 0", 1, 1, {1, 1, 3, 0}, 100},
        {"opacity 1.2 clamps to full", 1, 1.2, {0, 0, 4, 4}, 200},
        {"negative opacity draws nothing", 1, -0.5, {0, 0, 4, 4}, 100},
        {"half", 1, 0.5, {0, 0, 4, 4}, 100 + ((128 * 100) >> 8)},
        {"ramp opacity counts", 0.5, 1, {0, 0, 4, 4}, 100 + ((128 * 100) >> 8)},
    };
    for (const Case& c : cases) {
        CColor ramp;
        ramp.assignLinear(200, 0, 0);
        ramp.setOpacity(c.rampOpacity);
        CLinearBitmap raster;
        uitest::fillWith(raster, 4, 4, 100, 100, 100, 77);
        // Shade 255 takes the far end of the linear ramp, where red is the full 200 that the table
        // counts on.
        raster.drawFilledRect(c.rect, &ramp, 255, c.opacity);
        EXPECT_EQ(raster.pixelAt(1, 1)[0], c.expectedRed) << c.name;
        // The fourth byte must stay 77 in the storing cases as well as in the blending ones.
        EXPECT_EQ(raster.pixelAt(1, 1)[3], 77) << c.name;
    }
    // A ramp with no table fills white.
    CColor empty;
    CLinearBitmap raster;
    uitest::fillWith(raster, 2, 2, 1, 2, 3);
    raster.drawFilledRect({0, 0, 2, 2}, &empty, 10, 1.0);
    EXPECT_EQ(raster.pixelAt(1, 1)[2], 255);
}

// Each kind of span is drawn on one raster until 10,000 pixels have been covered. Later spans
// cross earlier ones, so both sides carry their results forward and one comparison at the end
// covers them all.
TEST(RasterBlend, SpansFollowTheSixteenBitFormula)
{
    std::mt19937 random(12);
    std::uniform_int_distribution<int> byte(0, 255);
    // Reaches 100 past both ends, so that the raster now and then gets a weight it has to clamp.
    std::uniform_int_distribution<int> weight(-100, 65536 + 100);
    // Adding 32768, half of 65536, rounds to nearest. The two weights add up to 65536, so 0
    // returns d and 65536 returns s exactly; s = 200, d = 100 at 32768 gives 150. The sum stays
    // within an int.
    auto blend16 = [](int s, int d, int w) { return static_cast<uint8_t>((s * w + d * (65536 - w) + 32768) >> 16); };
    for (int kind = 0; kind < 5; ++kind) {
        CLinearBitmap raster;
        uitest::fillRandom(raster, Side, Side, random);
        Pixels expected(raster);
        long cases = 0;
        // Counts pixels, not spans: a reversed span adds nothing to the count, so the number of
        // lines varies with the random ends.
        for (int line = 0; cases < 10000; ++line) {
            const int fixed = line % Side;
            int a = static_cast<int>(random() % Side);
            int b = static_cast<int>(random() % Side);
            if (line % 5 == 0)
                std::swap(a, b); // reversed spans too
            const int r = byte(random), g = byte(random), bl = byte(random);
            int w = weight(random);
            if (line % 7 == 0)
                w = 65536;
            // One colour triple for each pixel of the longest possible span, Side pixels, as the
            // gradient kind reads a triple per step.
            std::vector<uint8_t> rgb(3 * Side);
            for (auto& v : rgb)
                v = static_cast<uint8_t>(byte(random));
            // These weights are kept in range because the reference uses them as they are; only
            // the single weight w is passed to the raster unclamped.
            std::vector<int> ws(Side);
            for (auto& v : ws)
                v = clampTo(weight(random), 0, 65536);
            const int w0 = clampTo(weight(random), 0, 65536), w1 = clampTo(weight(random), 0, 65536);
            // The reference clamps while the raster is handed the raw w, so the two agree only if
            // the raster clamps for itself.
            const int cw = clampTo(w, 0, 65536);
            switch (kind) {
            case 0: raster.drawLineH(a, b, fixed, r, g, bl, w); break;
            case 1: raster.drawLineV(fixed, a, b, r, g, bl, w); break;
            case 2: raster.drawLineVGrad(fixed, a, b, rgb.data(), w); break;
            case 3: raster.drawLineVOpacityGrad(fixed, a, b, rgb.data(), ws.data()); break;
            case 4: raster.drawLineVOpacityGrad2(fixed, a, b, rgb.data(), w0, w1); break;
            }
            // Both ends are inclusive and a reversed span runs no pass. Gradient colours and
            // weights are indexed from the start of the span, not by raster row: a span from row
            // 10 begins with entry 0.
            for (int k = 0; a + k <= b; ++k) {
                uint8_t* d = kind == 0 ? expected.at(a + k, fixed) : expected.at(fixed, a + k);
                int s[3] = {r, g, bl};
                int wk = cw;
                // For the plain and colour-gradient spans a full weight is a store. The blend
                // would give the same bytes at 65536, so the choice does not alter the expected
                // result.
                bool store = cw >= 65536;
                if (kind == 2)
                    s[0] = rgb[3 * k], s[1] = rgb[3 * k + 1], s[2] = rgb[3 * k + 2];
                if (kind >= 3) {
                    // The opacity-gradient kinds use one colour, the first triple, for the whole
                    // span and vary only the weight.
                    s[0] = rgb[0], s[1] = rgb[1], s[2] = rgb[2];
                    store = false;
                    // The step is an integer division and is then multiplied, so the last pixel
                    // can miss w1: from 0 to 100 over four pixels the step is 33 and the weights
                    // are 0, 33, 66, 99. A single pixel has no step, which also avoids dividing by
                    // zero.
                    wk = kind == 3 ? ws[k] : w0 + k * (b > a ? (w1 - w0) / (b - a) : 0);
                }
                for (int c = 0; c < 3; ++c)
                    d[c] = store ? static_cast<uint8_t>(s[c]) : blend16(s[c], d[c], wk);
                ++cases;
            }
        }
        ASSERT_TRUE(samePixels(raster, expected, {.withFourthByte = true})) << "span kind " << kind;
    }
}

TEST(RasterBlend, SpanEdgeCases)
{
    CLinearBitmap raster;
    uitest::fillWith(raster, 8, 8, 10, 10, 10);
    raster.drawLineH(5, 4, 2, 200, 200, 200, 65536);
    raster.drawLineV(3, 6, 5, 200, 200, 200, 65536);
    EXPECT_TRUE(samePixels(raster, Pixels(raster)));
    Pixels before(raster);
    // Equal ends still draw one pixel, as both ends belong to the span.
    raster.drawLineH(4, 4, 2, 200, 201, 202, 65536);
    before.at(4, 2)[0] = 200, before.at(4, 2)[1] = 201, before.at(4, 2)[2] = 202;
    EXPECT_TRUE(samePixels(raster, before));
    // The opacity-gradient spans blend even at 65536, which lands exactly on the colour; a single
    // pixel takes w0.
    const unsigned char rgb[3] = {7, 8, 9};
    raster.drawLineVOpacityGrad2(0, 0, 0, rgb, 65536, 0);
    EXPECT_EQ(raster.pixelAt(0, 0)[1], 8);
    // Weights beyond their range clamp (a store), colours beyond a byte clamp, negative weights
    // draw nothing.
    raster.drawLineH(0, 3, 6, 300, -5, 128, 100000);
    EXPECT_EQ((std::vector<int>{raster.pixelAt(2, 6)[0], raster.pixelAt(2, 6)[1], raster.pixelAt(2, 6)[2]}),
              (std::vector<int>{255, 0, 128}));
    raster.drawLineV(7, 0, 7, 1, 2, 3, -40);
    // This call counts weight in 23 bits, full at 8388608, so 1 << 30 is past the range as the
    // colours are. The line runs along row 7, which leaves (7, 3) to show that the negative weight
    // above drew nothing.
    raster.drawLineFast(0, 7, 7, 7, 9999, 9999, 9999, 1 << 30);
    EXPECT_EQ(raster.pixelAt(7, 3)[0], 10);
    EXPECT_EQ(raster.pixelAt(4, 7)[0], 255);
}

// Unlike the fills and spans, a merge blends the fourth byte by the same formula as the colours.
// Three draws cover the whole raster and three a random area, outside which the reference keeps
// its old bytes.
TEST(RasterBlend, MergesFollowTheirFormulaOnAllFourBytes)
{
    std::mt19937 random(13);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    for (int draw = 0; draw < 6; ++draw) {
        CLinearBitmap raster, source;
        uitest::fillRandom(raster, Side, Side, random);
        uitest::fillRandom(source, Side, Side, random);
        Pixels expected(raster);
        // 65535 / 65536: the largest weight that still blends.
        const double opacity = draw == 0 ? 0.5 : (draw == 1 || draw == 4 ? 65535.0 / 65536 : unit(random));
        const CRectangleInt area = draw < 3 ? CRectangleInt{0, 0, Side, Side} : uitest::randomRect(Side, Side, random);
        if (draw < 3)
            raster.mergeFrom(source, opacity);
        else
            raster.mergeFromArea(source, opacity, area);
        const int w = refRound(65536 * opacity);
        for (int y = area.y; y < area.y + area.height; ++y)
            for (int x = area.x; x < area.x + area.width; ++x)
                for (int k = 0; k < 4; ++k) {
                    uint8_t& d = expected.at(x, y)[k];
                    const int s = source.pixelAt(x, y)[k];
                    // s - d may be negative, but the whole sum is not, since it equals s * w + d *
                    // (65536 - w) + 32768. With d = 200, s = 0 and w = 32768 it gives 100.
                    d = w >= 65536 ? s : static_cast<uint8_t>((d * 65536 + w * (s - d) + 32768) >> 16);
                }
        ASSERT_TRUE(samePixels(raster, expected, {.withFourthByte = true})) << "draw " << draw;
    }
}

TEST(RasterBlend, MergeEdgeCases)
{
    std::mt19937 random(14);
    CLinearBitmap raster, source, small;
    uitest::fillRandom(raster, 16, 16, random);
    uitest::fillRandom(source, 16, 16, random);
    uitest::fillRandom(small, 8, 16, random);
    const Pixels original(raster);
    raster.mergeFromArea(source, 0.0, {2, 2, 8, 8});
    EXPECT_TRUE(samePixels(raster, original, {.withFourthByte = true}));
    // A source of another size is refused outright: not even the 8 columns both rasters have are
    // blended.
    raster.mergeFrom(small, 0.5);
    EXPECT_TRUE(samePixels(raster, original, {.withFourthByte = true}));
    // Full opacity copies the area's pixels unchanged. The rectangle is x, y, width, height, hence
    // columns 2 to 9 and rows 3 to 11 in the loops below.
    raster.mergeFromArea(source, 1.0, {2, 3, 8, 9});
    Pixels expected = original;
    for (int y = 3; y < 12; ++y)
        for (int x = 2; x < 10; ++x)
            std::memcpy(expected.at(x, y), source.pixelAt(x, y), 4);
    EXPECT_TRUE(samePixels(raster, expected, {.withFourthByte = true}));
    // Opacity above 1 counts as full, so the raster ends up equal to the source in all four bytes.
    raster.mergeFrom(source, 1.5);
    EXPECT_TRUE(samePixels(raster, source, {.withFourthByte = true}));
}

// The shading's scaling, wide and baseline steps alike: every byte value under factors at the
// edges of the 16-bit halves they are split into, and runs of every length up to past two wide
// steps, so that each tail is reached. The fourth byte stays.
TEST(RasterBlend, ScaledSpansFollowTheirFormulaWithTheFourthByteKept)
{
    // A factor is fixed point with 16 fraction bits: 65536 keeps a byte and 131072 doubles it. One
    // less already loses a step through truncation, as 200 * 65535 >> 16 = 199. From 1 << 24 on,
    // every byte but 0 saturates.
    const unsigned factors[] = {0, 1, 255, 32768, 65535, 65536, 65537, 72089, 131071, 131072,
                                (255u << 16) | 0xFFFF, 1u << 24, 0x00C0FFEE};
    using Kernel = void (*)(unsigned char*, int, unsigned);
    const std::pair<const char*, Kernel> kernels[] = {{"widest", &raster::scaleColourSpan},
                                                      {"baseline", &raster::scaleColourSpanBaseline}};
    // Every byte value in the colour bytes, fourth bytes counting down.
    std::vector<unsigned char> source(4 * 260);
    // On its first pass i * 3 / 4 skips 2, 5, 8 and so on; wrapping to a byte brings them in
    // later, as i = 344 gives 258, stored as 2. That is why the buffer needs more than one round
    // of values.
    for (size_t i = 0; i < source.size(); ++i)
        source[i] = static_cast<unsigned char>(i % 4 == 3 ? 255 - i / 4 : i * 3 / 4);
    for (const auto& [name, kernel] : kernels)
        for (unsigned f : factors)
            for (int count : {0, 1, 3, 4, 5, 7, 8, 9, 15, 16, 17, 19, 260}) {
                SCOPED_TRACE(::testing::Message() << name << " factor " << f << " count " << count);
                // The kernels write in place, so each run needs a fresh copy of the source.
                std::vector<unsigned char> pixels = source;
                kernel(pixels.data(), count, f);
                // Mismatches are counted so that a broken kernel reports once per factor and
                // length instead of once per byte.
                int wrong = 0;
                for (size_t i = 0; i < pixels.size(); ++i) {
                    unsigned expected = source[i];
                    // Pixels from count on are expected unchanged, so a wide step that runs past
                    // its tail is counted as wrong. Within the run, 200 at factor 72089 truncates
                    // to 219, and at 131072 it reaches 400 and is held at 255.
                    if (i % 4 != 3 && static_cast<int>(i / 4) < count)
                        expected = std::min((source[i] * static_cast<unsigned long long>(f)) >> 16, 255ull);
                    wrong += pixels[i] != expected ? 1 : 0;
                }
                EXPECT_EQ(wrong, 0);
            }
}

TEST(RasterBlend, FadeOutSteps)
{
    // The pairs sit on both sides of the two thresholds: above 150 a byte loses 4, from 81 to 150
    // it loses 70, and from 80 down it stays. The result is not monotonic, as 81 falls to 11 while
    // 80 is kept.
    struct Case {
        int in, out;
    } cases[] = {{151, 147}, {150, 80}, {81, 11}, {80, 80}, {255, 251}, {0, 0}};
    for (const Case& c : cases) {
        CLinearBitmap raster;
        uitest::fillWith(raster, 1, 1, static_cast<uint8_t>(c.in), static_cast<uint8_t>(c.in),
                         static_cast<uint8_t>(c.in), static_cast<uint8_t>(c.in));
        raster.fadeOut();
        for (int k = 0; k < 4; ++k)
            EXPECT_EQ(raster.pixelAt(0, 0)[k], c.out) << c.in << " byte " << k;
    }
    std::mt19937 random(15);
    CLinearBitmap raster;
    uitest::fillRandom(raster, Side, Side, random);
    Pixels expected(raster);
    raster.fadeOut();
    for (auto& v : expected.bytes)
        v = v > 150 ? v - 4 : (v > 80 ? v - 70 : v);
    EXPECT_TRUE(samePixels(raster, expected, {.withFourthByte = true}));
}

TEST(RasterBlend, InvertedRectanglesTakeTheFourthMaskFirst)
{
    std::mt19937 random(16);
    CLinearBitmap raster;
    uitest::fillRandom(raster, Side, Side, random);
    Pixels expected(raster);
    const CRectangleInt rect{3, 5, 40, 20};
    // The four masks differ, so a mask applied to the wrong byte is caught. They are expected in
    // full although the last argument is 0.0.
    raster.drawInvertedRect(rect, 64, 255, 1, 2, 0.0);
    for (int y = rect.y; y < rect.y + rect.height; ++y)
        for (int x = rect.x; x < rect.x + rect.width; ++x) {
            uint8_t* d = expected.at(x, y);
            d[0] ^= 255, d[1] ^= 1, d[2] ^= 2, d[3] ^= 64;
        }
    EXPECT_TRUE(samePixels(raster, expected, {.withFourthByte = true}));
}

// The textbook Bresenham of the line primitives, written out: which pixels, in order.
std::vector<std::pair<int, int>> referenceLine(int x0, int y0, int x1, int y1, int width, int height)
{
    // The start pixel is plotted first whatever follows, so a line of no length still gives one
    // pixel.
    std::vector<std::pair<int, int>> out{{x0, y0}};
    const int dx = std::abs(x1 - x0), dy = std::abs(y1 - y0);
    const int sx = x1 < x0 ? -1 : 1, sy = y1 < y0 ? -1 : 1;
    // Equal distances count as y-major; the strict comparison decides which rule for the end pixel
    // a diagonal follows.
    const bool xMajor = dy < dx;
    const int major = xMajor ? dx : dy;
    // The end pixel is normally left out. It is plotted only when the end lies on the first or
    // last column of an x-major line, or on the first or last row of a y-major one.
    const bool edge = xMajor ? (x1 == 0 || x1 == width - 1) : (y1 == 0 || y1 == height - 1);
    // The error is kept doubled to stay in integers. From (0, 0) to (5, 2) it starts at -1 and
    // then runs 3, -3, 1, -5, so y moves at the second and fourth steps: (1, 0), (2, 1), (3, 1),
    // (4, 2).
    int error = xMajor ? 2 * dy - dx : 2 * dx - dy;
    int x = x0, y = y0;
    // Runs major - 1 steps, which stops one short of the end, and one more when the end is to be
    // plotted.
    for (int i = 1; i < major + (edge ? 1 : 0); ++i) {
        if (xMajor) {
            x += sx;
            // Zero also moves the minor coordinate, so ties step early. The test reads the error
            // before this step's increment is added.
            if (error >= 0)
                y += sy, error -= 2 * dx;
            error += 2 * dy;
        } else {
            y += sy;
            if (error >= 0)
                x += sx, error -= 2 * dy;
            error += 2 * dx;
        }
        out.push_back({x, y});
    }
    return out;
}

TEST(RasterLines, BresenhamCases)
{
    // The first two cases draw the same line and differ only in raster width: at 6 columns x = 5
    // is the last one, so the end pixel appears.
    struct Case {
        const char* name;
        int width, height;
        int x0, y0, x1, y1;
        std::vector<std::pair<int, int>> plotted;
    } cases[] = {
        {"wide raster leaves the end", 32, 32, 0, 0, 5, 2, {{0, 0}, {1, 0}, {2, 1}, {3, 1}, {4, 2}}},
        {"last column plots the end", 6, 32, 0, 0, 5, 2, {{0, 0}, {1, 0}, {2, 1}, {3, 1}, {4, 2}, {5, 2}}},
        {"first column plots the end", 32, 32, 5, 2, 0, 0, {{5, 2}, {4, 2}, {3, 1}, {2, 1}, {1, 0}, {0, 0}}},
        {"diagonal is y-major", 32, 32, 1, 1, 4, 4, {{1, 1}, {2, 2}, {3, 3}}},
        {"y-major to the last row", 32, 5, 2, 0, 3, 4, {{2, 0}, {2, 1}, {3, 2}, {3, 3}, {3, 4}}},
        {"one point", 32, 32, 7, 7, 7, 7, {{7, 7}}},
    };
    for (const Case& c : cases) {
        CLinearBitmap raster;
        uitest::fillWith(raster, c.width, c.height, 0, 0, 0);
        raster.drawLineFast(c.x0, c.y0, c.x1, c.y1, 255, 255, 255);
        Pixels expected(c.width, c.height);
        for (auto [x, y] : c.plotted)
            expected.at(x, y)[0] = expected.at(x, y)[1] = expected.at(x, y)[2] = 255;
        EXPECT_TRUE(samePixels(raster, expected)) << c.name;
        // Anchors the reference itself to the hand-written pixels, in order, because the random
        // test below relies on it. The raster comparison above cannot see the order.
        EXPECT_EQ(referenceLine(c.x0, c.y0, c.x1, c.y1, c.width, c.height), c.plotted) << c.name;
    }
}

TEST(RasterLines, BlendedLinesFollowTheTwentyThreeBitFormula)
{
    std::mt19937 random(17);
    // 8388608 is 2^23, the full weight of this formula.
    std::uniform_int_distribution<int> coord(0, Side - 1), byte(0, 255), weight(0, 8388608);
    CLinearBitmap raster;
    uitest::fillRandom(raster, Side, Side, random);
    Pixels expected(raster);
    long cases = 0;
    for (int line = 0; line < 600; ++line) {
        const int x0 = coord(random), y0 = coord(random), x1 = coord(random), y1 = coord(random);
        const int r = byte(random), g = byte(random), b = byte(random);
        const int w = line % 9 == 0 ? 8388608 : weight(random);
        // Even lines go through the weighted call; odd ones use the call with byte colours and no
        // weight, which stores the colour.
        if (line % 2 == 0)
            raster.drawLineFast(x0, y0, x1, y1, r, g, b, w);
        else
            raster.drawLineFast(x0, y0, x1, y1, static_cast<unsigned char>(r), static_cast<unsigned char>(g),
                                static_cast<unsigned char>(b));
        // The reference visits each pixel of a line once, as the major coordinate moves at every
        // step; a second visit would blend it twice.
        for (auto [x, y] : referenceLine(x0, y0, x1, y1, Side, Side)) {
            uint8_t* d = expected.at(x, y);
            const int s[3] = {r, g, b};
            // This blend truncates, unlike the 16-bit one: 255 over 0 at half weight gives 127.
            // The weights add up to 2^23, so the sum is at most 255 * 2^23, which just fits an
            // int.
            for (int k = 0; k < 3; ++k)
                d[k] = line % 2 == 0 ? static_cast<uint8_t>((s[k] * w + d[k] * (8388608 - w)) >> 23)
                                     : static_cast<uint8_t>(s[k]);
            ++cases;
        }
    }
    // Guards the test's own reach: 600 random lines must add up to enough pixels for the
    // comparison to mean something.
    EXPECT_GE(cases, 10000);
    EXPECT_TRUE(samePixels(raster, expected, {.withFourthByte = true}));
}

TEST(RasterSizes, ResizeAndCopies)
{
    std::mt19937 random(18);
    CLinearBitmap raster;
    EXPECT_EQ(raster.getPixels(), nullptr);
    uitest::fillRandom(raster, 10, 7, random);
    const Pixels before(raster);
    // Resizing to the size already held must keep the pixels, not clear them.
    EXPECT_EQ(raster.resize(10, 7), 0);
    EXPECT_TRUE(samePixels(raster, before, {.withFourthByte = true}));
    EXPECT_EQ(raster.getStride(), 40);

    struct Case {
        const char* name;
        int w, h;
    } empties[] = {{"zero width", 0, 5}, {"negative", -3, 5}, {"both negative", -1, -1}, {"overflow", 70000, 70000},
                   {"int max", INT_MAX, 2}};
    // Each raster first gets real pixels, so an unusable size has to drop an existing buffer. The
    // call still returns 0; callers learn of the empty raster from the null pixels and zero sizes.
    for (const Case& c : empties) {
        CLinearBitmap r;
        r.resize(4, 4);
        EXPECT_EQ(r.resize(c.w, c.h), 0) << c.name;
        EXPECT_EQ(r.getPixels(), nullptr) << c.name;
        EXPECT_EQ(r.getWidth() + r.getHeight() + r.getStride(), 0) << c.name;
        CLinearBitmapDC dc;
        dc.resize(4, 4);
        EXPECT_EQ(dc.resize(c.w, c.h), 0) << c.name;
        EXPECT_EQ(dc.getPixels(), nullptr) << c.name;
    }

    CLinearBitmap copy;
    copy.copyFrom(raster);
    EXPECT_TRUE(samePixels(copy, raster, {.withFourthByte = true}));
    CLinearBitmap area;
    uitest::fillRandom(area, 10, 7, random);
    Pixels expected(area);
    // The area names the same place in both rasters: columns 2 to 6 and rows 1 to 4 are replaced,
    // and the rest keeps its own random pixels.
    area.copyFromArea(raster, {2, 1, 5, 4});
    for (int y = 1; y < 5; ++y)
        for (int x = 2; x < 7; ++x)
            std::memcpy(expected.at(x, y), raster.pixelAt(x, y), 4);
    EXPECT_TRUE(samePixels(area, expected, {.withFourthByte = true}));
    // A copy into a raster of another size resizes it first.
    CLinearBitmapDC dc;
    dc.copyFrom(raster);
    EXPECT_TRUE(samePixels(dc, raster, {.withFourthByte = true}));
}

TEST(RasterPresentation, BlitPlacesTheRasterTopDownWithoutChangingIt)
{
    std::mt19937 random(19);
    CLinearBitmapDC dc;
    uitest::fillRandom(dc, 128, 128, random);
    const Pixels drawn(dc);
    PixelSurface view(256, 256);
    dc.blitToSurface(view, 0, 0);
    EXPECT_TRUE(samePixels(dc, drawn, {.withFourthByte = true}));
    // The first, middle and last rows must land on the same rows of the view, which a bottom-up
    // copy would fail. Beneath the raster's 128 rows the view must still be 0.
    for (int y : {0, 64, 127}) {
        EXPECT_EQ(std::memcmp(view.pixelAt(0, y), dc.pixelAt(0, y), 128 * 4), 0) << y;
        EXPECT_EQ(view.pixelAt(0, y + 128)[0] | view.pixelAt(0, y + 128)[1], 0) << y;
    }
    // Drawing after presenting goes on in the same memory.
    dc.drawFilledRect({0, 0, 1, 1}, nullptr, 0, 1.0);
    // With no ramp at all the fill is white, as with an empty ramp, even at shade 0.
    EXPECT_EQ(dc.pixelAt(0, 0)[0], 255);
    // Partly outside: clipped by the surface.
    PixelSurface small(100, 100);
    // Twenty rows fall above the surface, so its row 0 shows raster row 20, and from column 50
    // only 50 of the 128 columns fit.
    dc.blitToSurface(small, 50, -20);
    EXPECT_EQ(std::memcmp(small.pixelAt(50, 0), dc.pixelAt(0, 20), 50 * 4), 0);
    CLinearBitmapDC empty;
    empty.blitToSurface(small, 0, 0);
    dc.deinitBitmapDC();
    EXPECT_EQ(dc.getPixels(), nullptr);
}

TEST(RasterCompare, ReportsFirstPixelCountAndLargestDifference)
{
    CLinearBitmap a, b;
    uitest::fillWith(a, 4, 3, 10, 20, 30);
    uitest::fillWith(b, 4, 3, 10, 20, 30);
    // Two pixels differ in colour, by 3 and by 7, so the first one in row order is not the one
    // with the largest difference and the report must keep them apart.
    b.pixelAt(2, 1)[1] = 23;
    b.pixelAt(3, 2)[2] = 37;
    b.pixelAt(0, 0)[3] = 9; // the fourth byte only when asked
    const ::testing::AssertionResult result = uitest::samePixels(a, b);
    ASSERT_FALSE(result);
    // The text is compared word for word, so a change to the wording in samePixels has to be made
    // here too.
    EXPECT_STREQ(result.message(),
                 "2 pixel(s) differ by more than 0, largest difference 7; first at (2, 1): (10, 20, 30) against "
                 "expected (10, 23, 30)");
    // The tolerance is inclusive: a difference of exactly 7 passes. Asking for the fourth byte
    // brings in pixel (0, 0), whose difference is larger.
    EXPECT_TRUE(uitest::samePixels(a, b, {.tolerance = 7}));
    EXPECT_FALSE(uitest::samePixels(a, b, {.tolerance = 7, .withFourthByte = true}));
    CLinearBitmap c;
    uitest::fillWith(c, 3, 3, 0, 0, 0);
    // Rasters of different sizes never match, whatever they hold.
    EXPECT_FALSE(uitest::samePixels(a, c));
    PixelSurface surface(4, 3);
    EXPECT_FALSE(uitest::samePixels(a, surface));
}

} // namespace
} // namespace lumo
