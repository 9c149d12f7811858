// Pixel polylines and curve fills against plain loops written from their rules, and the stated
// edge cases.
#include "RasterTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>

namespace lumo {
namespace {

using uitest::Pixels;
using uitest::refRound;
using uitest::samePixels;

// Checks the pixel polylines and area fills of CLinearBitmap against slow loops that work out rows
// and weights for themselves. A random test fills a raster with noise, copies it into a Pixels,
// draws on the raster and, as a rule, runs the matching loop on the copy with the same arguments.
// The copy has to be taken before the drawing, because both sides blend over what is already
// there. Other tests use small plain rasters with results worked out by hand. The generators have
// fixed seeds, so a failing round comes back on the next run.
struct Colour {
    int c[3];
};

// Reads the three colour channels only. The ramp's opacity stays out, and the loops below take
// their weight as a separate argument.
Colour shadeOf(const CColor& ramp, int shade)
{
    Colour out;
    ramp.getRGB(out.c[0], out.c[1], out.c[2], shade);
    return out;
}

// Blends with a weight in 23-bit fixed point, where 8388608 is full. The shift rounds down, also
// for negative differences: from 51 towards 0 at half weight the step is -25.5, taken as -26,
// which gives 25. The fourth byte is left alone.
void plot23(Pixels& out, int x, int y, const Colour& c, int W)
{
    uint8_t* p = out.at(x, y);
    // The largest product, 255 * 8388607, still fits a 32-bit int. A wider weight would overflow
    // here.
    for (int k = 0; k < 3; ++k)
        p[k] = static_cast<uint8_t>(W >= 8388608 ? c.c[k] : p[k] + (((c.c[k] - p[k]) * W) >> 23));
}

// Blends with a 16-bit weight from 0 to 65536 and rounds to nearest, unlike plot23, which rounds
// down. Weight 0 gives back the old byte and 65536 gives exactly s, so neither end needs a case of
// its own.
void blend16(Pixels& out, int x, int y, const int* s, int w)
{
    uint8_t* p = out.at(x, y);
    for (int k = 0; k < 3; ++k)
        p[k] = static_cast<uint8_t>((s[k] * w + p[k] * (65536 - w) + 32768) >> 16);
}

// The points lie exactly one column apart, which is what lets the loops use the point's index as
// its column.
std::vector<CPoint> randomCurve(int n, double x0, double lo, double hi, std::mt19937& random)
{
    std::uniform_real_distribution<double> y(lo, hi);
    std::vector<CPoint> pts;
    for (int i = 0; i < n; ++i)
        pts.emplace_back(x0 + i, y(random));
    return pts;
}

// Takes only the first point's x; point j then stands in column x0 + j whatever its own x says. A
// single point has no segment and draws nothing.
void referencePerPixel(Pixels& out, const std::vector<CPoint>& pts, int xoff, int yoff, const CRectangleInt& clip,
                       const Colour& c, int W)
{
    const int x0 = static_cast<int>(std::floor(xoff + pts[0].x));
    const int n = static_cast<int>(pts.size());
    auto put = [&](int x, int y) {
        if (uitest::inside(clip, x, y))
            plot23(out, x, y, c, W);
    };
    // Columns left of the clip are still walked and dropped by put, because a segment starting
    // there can reach into the clip's first column.
    for (int j = 0; j + 1 < n && x0 + j < clip.x + clip.width; ++j) {
        const int y = refRound(pts[j].y + yoff), y2 = refRound(pts[j + 1].y + yoff);
        // An inner segment leaves its end pixel to the next one, which starts there. Plotting it
        // from both would blend it twice and show at partial opacity.
        const bool last = j == n - 2;
        if (y == y2) {
            put(x0 + j, y);
            if (last)
                put(x0 + j + 1, y);
            continue;
        }
        // A counts the rows with both ends included, and B is its lower half. From 10 to 14, A is
        // 5 and B is 2: rows 10 and 11 go in this column and 12 to 14 in the next, or 12 and 13 if
        // another segment follows.
        const int A = std::abs(y2 - y) + 1, B = A >> 1, dir = y2 > y ? 1 : -1;
        // The first B rows from y towards y2 in this column, the rest in the next.
        std::vector<int> rows;
        for (int k = 0; k < A - (last ? 0 : 1); ++k)
            rows.push_back(y + dir * k);
        // The rows differ here, so A is at least 2 and B at most A - 1. The split therefore stays
        // within rows even when the end row was left out. Where a curve turns back, as in 10, 14,
        // 10, row 13 of the middle column is plotted by both segments and blended twice.
        std::vector<int> first(rows.begin(), rows.begin() + B), second(rows.begin() + B, rows.end());
        std::sort(first.begin(), first.end());
        std::sort(second.begin(), second.end());
        for (int r : first)
            put(x0 + j, r);
        for (int r : second)
            put(x0 + j + 1, r);
    }
}

// The topmost row the curve covers in column j, split between neighbours as referencePerPixel does
// it. With the point at row 14 and its left neighbour at 10, the column starts at 10 + 5 / 2 = 12;
// with the right neighbour at 10, it starts at 14 - 2 + 1 = 13. Neighbours further down do not
// count.
int reach(const std::vector<CPoint>& pts, int j, int yoff)
{
    const int n = static_cast<int>(pts.size());
    const int y = refRound(pts[j].y + yoff);
    // At either end the missing neighbour is the point itself, which adds no rows.
    const int p = refRound(pts[std::max(j - 1, 0)].y + yoff);
    const int q = refRound(pts[std::min(j + 1, n - 1)].y + yoff);
    int e = y;
    if (p < y)
        e = p + (y - p + 1) / 2;
    if (q < y)
        e = std::min(e, y - ((y - q + 1) >> 1) + 1);
    return e;
}

// The band starts at top, is height rows tall and runs from valueTop to valueBottom. With
// fixedColour the value fades the colour's weight; without it the value scales the shade and the
// opacity alone sets the weight. The two-curve loop does not look at fillAbove.
struct FillArgs {
    double opacity, height, top, valueTop, valueBottom;
    bool fixedColour, fillAbove;
};

void referenceFilled(Pixels& out, const std::vector<CPoint>& pts, int xoff, int yoff, const CRectangleInt& clip,
                     const Colour& c, const FillArgs& a)
{
    const double T = a.top + yoff, E = a.top + a.height + yoff;
    // The rows are rounded from T and E, but the gradient further down keeps the unrounded T, so
    // the first row can lie up to half a row away from valueTop.
    const int first = refRound(T), end = refRound(E);
    if (end <= clip.y || first >= clip.y + clip.height)
        return;
    // The clip narrows the rows only. Values are still measured from T, so a clipped fill shows
    // the same gradient as a whole one.
    const int r0 = std::max(first, clip.y), rEnd = std::min(end, clip.y + clip.height);
    const int x0 = static_cast<int>(std::floor(xoff + pts[0].x));
    const int D = std::clamp(refRound(65536 * a.opacity), 0, 65536);
    for (int j = 0; j < static_cast<int>(pts.size()) && x0 + j < clip.x + clip.width; ++j) {
        if (x0 + j < clip.x)
            continue;
        const int e = reach(pts, j, yoff);
        // The curve's own topmost row belongs to the fill in both directions: below, it is the
        // first row filled, and above, the last.
        const int lo = a.fillAbove ? r0 : std::max(r0, e);
        const int hi = a.fillAbove ? std::min(e, rEnd - 1) : rEnd - 1;
        // Filling above skips a column whose curve lies on the first visible row, not just beyond
        // it, although lo and hi would still name that one row.
        if (a.fillAbove ? e <= r0 : e >= rEnd)
            continue;
        for (int r = lo; r <= hi; ++r) {
            // Dividing by height - 1 puts valueBottom on the last row: with height 10, top 5 and
            // values 1 to 0, row 5 gets 1 and row 14 gets 1 - 9 / 9 = 0. A height of 1 would
            // divide by zero, so it takes the top value.
            const double v = a.height <= 1 ? a.valueTop
                                           : a.valueTop - (r - T) * (a.valueTop - a.valueBottom) / (a.height - 1);
            if (a.fixedColour) {
                // The product is clamped, not the value: a value of 1.2 at opacity 0.5 weighs 0.6.
                const int w = refRound(65536 * std::clamp(v * a.opacity, 0.0, 1.0));
                blend16(out, x0 + j, r, c.c, w);
            } else {
                int s[3];
                // Values above 1 brighten the shade until a channel stops at 255; negative ones
                // give black.
                for (int k = 0; k < 3; ++k)
                    s[k] = std::clamp(refRound(c.c[k] * v), 0, 255);
                if (D >= 65536) {
                    uint8_t* p = out.at(x0 + j, r);
                    for (int k = 0; k < 3; ++k)
                        p[k] = static_cast<uint8_t>(s[k]);
                } else
                    blend16(out, x0 + j, r, s, D);
            }
        }
    }
}

// Fills the rows between two curves, from the upper one down to just before the lower one. The
// order of the curves matters for the gradient: valueBottom lies on p1 and valueTop on p2,
// whichever is higher.
void referenceFilled2(Pixels& out, const std::vector<CPoint>& p1, const std::vector<CPoint>& p2, int xoff, int yoff,
                      const CRectangleInt& clip, const Colour& c, const FillArgs& a)
{
    const double T = a.top + yoff, E = a.top + a.height + yoff;
    const int first = refRound(T), end = refRound(E);
    if (end <= clip.y || first >= clip.y + clip.height)
        return;
    const int r0 = std::max(first, clip.y), rEnd = std::min(end, clip.y + clip.height);
    const int x0 = static_cast<int>(std::floor(xoff + p1[0].x));
    for (int j = 0; j < static_cast<int>(p1.size()) && x0 + j < clip.x + clip.width; ++j) {
        if (x0 + j < clip.x)
            continue;
        const int e1 = reach(p1, j, yoff), e2 = reach(p2, j, yoff);
        if (e1 >= rEnd && e2 >= rEnd)
            continue;
        // Both edges are held between r0 and rEnd. With hi one row short of the lower edge, curves
        // that meet in a column, or both lie above the visible rows, leave hi below lo and fill
        // nothing.
        const int P1 = e1 <= rEnd ? std::max(r0, e1) : rEnd, P2 = e2 <= rEnd ? std::max(r0, e2) : rEnd;
        const int lo = std::min(P1, P2), hi = std::max(P1, P2) - 1;
        if (hi < lo)
            continue;
        // Held to the band and not to the clip, so that clipping does not shift the ends of the
        // gradient.
        const double S1 = std::clamp<double>(e1, T, E), S2 = std::clamp<double>(e2, T, E);
        auto weight = [&](int r) {
            const double spread = (r - S1) * (a.valueTop - a.valueBottom) / (S2 - S1);
            // Equal ends would divide by zero, so they take the bottom value.
            const double v = S1 == S2 ? a.valueBottom * a.opacity : (spread + a.valueBottom) * a.opacity;
            return refRound(65536 * std::clamp(v, 0.0, 1.0));
        };
        const int w0 = weight(lo), w1 = weight(hi);
        // The weight moves by a whole step per row, cut towards zero. From 0 to 100 over three
        // steps it goes 0, 33, 66, 99 and misses the end slightly. It cannot leave the range
        // between w0 and w1, which blend16 relies on.
        const int step = hi > lo ? (w1 - w0) / (hi - lo) : 0;
        for (int r = lo; r <= hi; ++r)
            blend16(out, x0 + j, r, c.c, w0 + (r - lo) * step);
    }
}

TEST(Curves, OnePointPerColumnMatchesTheReference)
{
    std::mt19937 random(41);
    CColor ramp;
    uitest::assignTestRamp(ramp, 0.25); // the ramp's opacity is never used here
    long cases = 0;
    for (int round = 0; round < 40; ++round) {
        CLinearBitmap raster;
        uitest::fillRandom(raster, 96, 64, random);
        Pixels expected(raster);
        const auto pts = randomCurve(2 + static_cast<int>(random() % 120), -10.0 + static_cast<double>(random() % 20),
                                     -30, 100, random);
        // Every fourth round uses the whole raster as the clip, so its own edges are met as well
        // as random ones.
        const CRectangleInt clip = round % 4 == 0 ? CRectangleInt{0, 0, 96, 64} : uitest::randomRect(96, 64, random);
        const double opacity = round % 3 == 0 ? 1.0 : (random() % 1000) / 1000.0;
        const int shade = static_cast<int>(random() % 256);
        raster.drawPolyLineFastPerPixel(pts.data(), static_cast<int>(pts.size()), 1, -2, clip, &ramp, shade, opacity);
        referencePerPixel(expected, pts, 1, -2, clip, shadeOf(ramp, shade),
                          std::clamp(refRound(8388608 * opacity), 0, 8388608));
        ASSERT_TRUE(samePixels(raster, expected, {.withFourthByte = true})) << "round " << round;
        // An estimate of twelve pixels per clip column, not a count of the pixels compared.
        cases += clip.width * 12;
    }
    EXPECT_GE(cases, 10000);
}

TEST(Curves, OnePointPerColumnCases)
{
    CColor ramp;
    ramp.assignLinear(255, 255, 255);
    // The pixels lit, as column and row. In the last case the inner segment from 10 to 13 gives
    // rows 10 and 11, then 12, and the flat segment after it plots row 13 in both its columns.
    struct Case {
        const char* name;
        std::vector<CPoint> pts;
        std::vector<std::pair<int, int>> lit;
    } cases[] = {
        {"10 to 14", {{0, 10}, {1, 14}}, {{0, 10}, {0, 11}, {1, 12}, {1, 13}, {1, 14}}},
        {"14 to 10", {{0, 14}, {1, 10}}, {{0, 14}, {0, 13}, {1, 12}, {1, 11}, {1, 10}}},
        {"flat", {{0, 5}, {1, 5}}, {{0, 5}, {1, 5}}},
        {"single point", {{0, 5}}, {}},
        {"inner segment leaves its end", {{0, 10}, {1, 13}, {2, 13}}, {{0, 10}, {0, 11}, {1, 12}, {1, 13}, {2, 13}}},
    };
    for (const Case& c : cases) {
        CLinearBitmap raster;
        uitest::fillWith(raster, 8, 20, 0, 0, 0);
        raster.drawPolyLineFastPerPixel(c.pts.data(), static_cast<int>(c.pts.size()), 0, 0, {0, 0, 8, 20}, &ramp, 255,
                                        1.0);
        Pixels expected(8, 20);
        for (auto [x, y] : c.lit)
            expected.at(x, y)[0] = expected.at(x, y)[1] = expected.at(x, y)[2] = 255;
        EXPECT_TRUE(samePixels(raster, expected)) << c.name;
    }
}

TEST(Curves, OnePixelPolylinesUseTheCallsOpacity)
{
    CColor ramp;
    ramp.assignLinear(200, 100, 0);
    ramp.setOpacity(0.1);
    struct Case {
        double opacity;
        // At half opacity the step is 150 * 4194304 >> 23 = 75, which gives 125. An opacity of 2
        // is held to 1.
        int red; // from 50
    } cases[] = {{1.0, 200}, {0.5, 50 + ((150 * 4194304) >> 23)}, {0.0, 50}, {2.0, 200}};
    for (const Case& c : cases) {
        CLinearBitmap raster;
        uitest::fillWith(raster, 32, 32, 50, 50, 50);
        // The halves keep each point well inside its pixel, so flooring leaves no doubt about the
        // column or row.
        const CPoint pts[] = {{2.5, 3.5}, {20.5, 3.5}, {20.5, 25.5}};
        raster.drawPolyLineFast(pts, 3, 0, 0, {0, 0, 32, 32}, &ramp, 255, c.opacity);
        EXPECT_EQ(raster.pixelAt(10, 3)[0], c.red) << c.opacity;
        // The end pixel has to be blended once. A second blend at half opacity would give 162 in
        // place of 125.
        EXPECT_EQ(raster.pixelAt(20, 25)[0], c.red) << "end pixel " << c.opacity;
        EXPECT_EQ(raster.pixelAt(2, 4)[0], 50);
    }
    // A single point draws nothing; so does a polyline outside the clip.
    CLinearBitmap raster;
    uitest::fillWith(raster, 32, 32, 50, 50, 50);
    const Pixels blank(raster);
    const CPoint one[] = {{5, 5}};
    raster.drawPolyLineFast(one, 1, 0, 0, {0, 0, 32, 32}, &ramp, 255, 1.0);
    const CPoint away[] = {{-10, 5}, {-3, 30}};
    raster.drawPolyLineFast(away, 2, 0, 0, {0, 0, 32, 32}, &ramp, 255, 1.0);
    EXPECT_TRUE(samePixels(raster, blank));
}

// The one-pixel polyline as stated: each clipped segment walked from floor to floor, the end
// pixel only on the raster's edge, and the last accepted end plotted.
void referenceFast(Pixels& out, const std::vector<CPoint>& pts, const CRectangleInt& clip, const Colour& c, int W)
{
    bool last = false;
    int ex = 0, ey = 0;
    for (size_t i = 0; i + 1 < pts.size(); ++i) {
        double x0 = pts[i].x, y0 = pts[i].y, x1 = pts[i + 1].x, y1 = pts[i + 1].y;
        // The ends are pulled in by 1e-5 because a point exactly on the clip's right or bottom
        // side would floor to the pixel beyond it, and plot23 checks no bounds. The coordinates
        // are copies, so the next segment starts again from the unclipped point.
        last = uitest::referenceClip(x0, y0, x1, y1, clip.x + 1e-5, clip.y + 1e-5, clip.x + clip.width - 1e-5,
                                     clip.y + clip.height - 1e-5);
        if (!last)
            continue;
        const int ax = static_cast<int>(std::floor(x0)), ay = static_cast<int>(std::floor(y0));
        ex = static_cast<int>(std::floor(x1)), ey = static_cast<int>(std::floor(y1));
        const int dx = std::abs(ex - ax), dy = std::abs(ey - ay), sx = ex < ax ? -1 : 1, sy = ey < ay ? -1 : 1;
        int x = ax, y = ay;
        plot23(out, x, y, c, W);
        if (dy < dx) {
            // For dx 4 and dy 2, e starts at 0 and the walk goes (0,0), (1,1), (2,1), (3,2),
            // leaving (4,2) to the next segment or the closing plot.
            int e = 2 * dy - dx;
            // An end in the raster's first or last column is plotted here too. The next segment's
            // start or the closing plot then blends it again.
            for (int k = 1; k < dx + (ex == 0 || ex == out.width - 1 ? 1 : 0); ++k) {
                x += sx;
                if (e >= 0)
                    y += sy, e -= 2 * dx;
                plot23(out, x, y, c, W);
                e += 2 * dy;
            }
        } else {
            // Also takes equal dx and dy, and segments within a single pixel, which plot just
            // their start.
            int e = 2 * dx - dy;
            for (int k = 1; k < dy + (ey == 0 || ey == out.height - 1 ? 1 : 0); ++k) {
                y += sy;
                if (e >= 0)
                    x += sx, e -= 2 * dy;
                plot23(out, x, y, c, W);
                e += 2 * dx;
            }
        }
    }
    if (last)
        plot23(out, ex, ey, c, W);
}

TEST(Curves, OnePixelPolylinesMatchTheReference)
{
    std::mt19937 random(44);
    CColor ramp;
    uitest::assignTestRamp(ramp, 0.1);
    long cases = 0;
    for (int round = 0; round < 60; ++round) {
        CLinearBitmap raster;
        uitest::fillRandom(raster, 96, 64, random);
        Pixels expected(raster);
        // The range goes well past the 96 by 64 raster on all sides, so segments cross the clip,
        // miss it or end inside it.
        std::uniform_real_distribution<double> coord(-30, 120);
        std::vector<CPoint> pts;
        for (int i = 0; i < 40; ++i)
            pts.emplace_back(coord(random), coord(random));
        const CRectangleInt clip = round % 3 == 0 ? CRectangleInt{0, 0, 96, 64} : uitest::randomRect(96, 64, random);
        const double opacity = round % 4 == 0 ? 1.0 : (random() % 1001) / 1000.0;
        const int shade = static_cast<int>(random() % 256);
        raster.drawPolyLineFast(pts.data(), 40, 0, 0, clip, &ramp, shade, opacity);
        referenceFast(expected, pts, clip, shadeOf(ramp, shade), std::clamp(refRound(8388608 * opacity), 0, 8388608));
        ASSERT_TRUE(samePixels(raster, expected, {.withFourthByte = true})) << "round " << round;
        cases += 40 * 20;
    }
    EXPECT_GE(cases, 10000);
}

TEST(Curves, OnePixelPolylinesMatchBresenhamUnderClips)
{
    std::mt19937 random(42);
    CColor ramp;
    uitest::assignTestRamp(ramp);
    for (int round = 0; round < 30; ++round) {
        CLinearBitmap raster;
        uitest::fillRandom(raster, 64, 48, random);
        const Pixels before(raster);
        const CRectangleInt clip = uitest::randomRect(64, 48, random);
        std::uniform_real_distribution<double> coord(-20, 80);
        std::vector<CPoint> pts;
        for (int i = 0; i < 6; ++i)
            pts.emplace_back(coord(random), coord(random));
        // Full opacity replaces the colour, so a changed pixel has to show the shade itself and
        // not a mix with the noise.
        raster.drawPolyLineFast(pts.data(), 6, 0, 0, clip, &ramp, 9, 1.0);
        // Only pixels inside the clip change, each to the shade.
        for (int y = 0; y < 48; ++y)
            for (int x = 0; x < 64; ++x) {
                const uint8_t* p = raster.pixelAt(x, y);
                // The temporary copy lives until the end of this statement, so its pointer is
                // still good while memcmp reads it. Taking the pointer out into a variable of its
                // own would leave it dangling.
                const bool changed = std::memcmp(p, Pixels(before).at(x, y), 4) != 0;
                if (changed) {
                    ASSERT_TRUE(uitest::inside(clip, x, y)) << x << "," << y;
                    ASSERT_EQ(p[0], 9);
                }
            }
    }
}

TEST(Curves, AreaFillsMatchTheReference)
{
    std::mt19937 random(43);
    CColor ramp;
    uitest::assignTestRamp(ramp, 0.3);
    long cases = 0;
    for (int round = 0; round < 96; ++round) {
        CLinearBitmap raster;
        uitest::fillRandom(raster, 80, 70, random);
        Pixels expected(raster);
        const int n = 1 + static_cast<int>(random() % 100);
        const auto pts = randomCurve(n, -5.0 + static_cast<double>(random() % 15), -10, 80, random);
        // Starts at the first curve's x and has as many points, so both curves share their
        // columns.
        const auto pts2 = randomCurve(n, pts[0].x, -10, 80, random);
        const CRectangleInt clip = round % 4 == 0 ? CRectangleInt{0, 0, 80, 70} : uitest::randomRect(80, 70, random);
        std::uniform_real_distribution<double> unit(0, 1);
        // Opacity goes up to 1.2 and the values from -0.2 to 1.2, so the clamps at both ends are
        // reached. The braces are evaluated in order, which keeps the random draws in a fixed
        // sequence.
        FillArgs a{round % 5 == 0 ? 1.0 : unit(random) * 1.2, 10 + unit(random) * 70, unit(random) * 30 - 10,
                   unit(random) * 1.4 - 0.2, unit(random) * 1.4 - 0.2, round % 2 == 0, round % 3 != 0};
        if (round % 16 == 7)
            a.height = 1; // one row: the top value throughout
        const int shade = static_cast<int>(random() % 256);
        const Colour c = shadeOf(ramp, shade);
        if (round % 4 == 3) {
            raster.drawPolyLineFilled2(pts.data(), pts2.data(), n, 1, 2, clip, &ramp, shade, a.opacity, a.height, a.top,
                                       a.valueTop, a.valueBottom, a.fixedColour);
            if (a.fixedColour)
                referenceFilled2(expected, pts, pts2, 1, 2, clip, c, a);
        } else {
            raster.drawPolyLineFilled(pts.data(), n, 1, 2, clip, &ramp, shade, a.opacity, a.height, a.top, a.valueTop,
                                      a.valueBottom, a.fixedColour, a.fillAbove);
            referenceFilled(expected, pts, 1, 2, clip, c, a);
        }
        ASSERT_TRUE(samePixels(raster, expected, {.withFourthByte = true})) << "round " << round;
        cases += clip.width * clip.height / 2;
    }
    EXPECT_GE(cases, 10000);
}

TEST(Curves, AreaFillCases)
{
    CColor ramp;
    ramp.assignLinear(200, 200, 200);
    // Counts by the red byte, which is enough with a grey ramp on black.
    auto count = [](const CLinearBitmap& r) {
        int lit = 0;
        for (int y = 0; y < r.getHeight(); ++y)
            for (int x = 0; x < r.getWidth(); ++x)
                lit += r.pixelAt(x, y)[0] != 0;
        return lit;
    };
    const std::vector<CPoint> above = {{0, -5}, {1, -5}, {2, -5}};
    CLinearBitmap raster;
    uitest::fillWith(raster, 8, 20, 0, 0, 0);
    raster.drawPolyLineFilled(above.data(), 3, 0, 0, {0, 0, 8, 20}, &ramp, 255, 1, 10, 5, 1, 1, true, true);
    EXPECT_EQ(count(raster), 0) << "curve above the band, filling above";
    // The band covers rows 5 to 14, so three columns give 30 pixels. The raster needs no clearing
    // first, as the call before left it black.
    raster.drawPolyLineFilled(above.data(), 3, 0, 0, {0, 0, 8, 20}, &ramp, 255, 1, 10, 5, 1, 1, true, false);
    EXPECT_EQ(count(raster), 30) << "curve above the band, filling below: the whole band in 3 columns";
    uitest::fillWith(raster, 8, 20, 0, 0, 0);
    const std::vector<CPoint> one = {{2, 8}};
    raster.drawPolyLineFilled(one.data(), 1, 0, 0, {0, 0, 8, 20}, &ramp, 255, 1, 10, 5, 1, 1, false, false);
    EXPECT_EQ(count(raster), 7) << "one point fills its column from row 8 to 14";
    uitest::fillWith(raster, 8, 20, 0, 0, 0);
    raster.drawPolyLineFilled2(one.data(), above.data(), 1, 0, 0, {0, 0, 8, 20}, &ramp, 255, 1, 10, 5, 1, 1, false);
    EXPECT_EQ(count(raster), 0) << "two-curve fill without fixed colour";
    raster.drawPolyLineFilled2(one.data(), above.data(), 1, 0, 0, {0, 0, 8, 20}, &ramp, 255, 1, 10, 5, 1, 1, true);
    EXPECT_EQ(count(raster), 3) << "two-curve fill of one column: rows 5 to 7";
    // Curves meeting in one row and a band of height 1 divide by nothing.
    uitest::fillWith(raster, 8, 20, 0, 0, 0);
    // Both curves stand in row 8, so there are no rows between them. The fill after it has a band
    // of one row and takes the top value: 200 * 0.5 = 100.
    raster.drawPolyLineFilled2(one.data(), one.data(), 1, 0, 0, {0, 0, 8, 20}, &ramp, 255, 1, 1, 8, 1, 0.5, true);
    raster.drawPolyLineFilled(one.data(), 1, 0, 0, {0, 0, 8, 20}, &ramp, 255, 1, 1, 8, 0.5, 0, false, false);
    EXPECT_EQ(raster.pixelAt(2, 8)[0], 100);
}

} // namespace
} // namespace lumo
