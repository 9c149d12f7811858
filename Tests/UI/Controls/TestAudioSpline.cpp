// The spline: the weights of both tables, sub-steps by segment length, straight lines between
// sub-points with the first line keeping a sample, points outside 0...1, the fill value, the
// last point, and box averaging, each against values worked out here.
#include "CAudioSpline.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace lumo {
namespace {

std::vector<double> splineBuild(const CAudioSpline& spline, const std::vector<double>& xs, const std::vector<double>& ys,
                                int outLength, double fill = -7.0, int oversampling = 1)
{
    std::vector<double> out(static_cast<size_t>(outLength) + 2, 1234.5); // two guards
    spline.buildSpline(xs.data(), ys.data(), static_cast<int>(xs.size()), out.data(), outLength, fill, oversampling);
    EXPECT_EQ(out[static_cast<size_t>(outLength)], 1234.5);
    EXPECT_EQ(out[static_cast<size_t>(outLength) + 1], 1234.5);
    out.resize(static_cast<size_t>(outLength));
    return out;
}

// The textbook Catmull-Rom point between p1 and p2.
double splineCatmullRom(double p0, double p1, double p2, double p3, double t)
{
    // At t = 0 this gives p1 and at t = 1 it gives p2, so neighbouring segments meet in their
    // shared point; p0 and p3 only bend the curve in between.
    return 0.5 * (2 * p1 + (-p0 + p2) * t + (2 * p0 - 5 * p1 + 4 * p2 - p3) * t * t + (-p0 + 3 * p1 - 3 * p2 + p3) * t * t * t);
}

TEST(AudioSpline, WeightsFollowTheirTables)
{
    for (const int d : {1, 4, 7}) {
        CAudioSpline spline;
        spline.init(d, 0.5, false);
        CAudioSpline linear;
        linear.init(d, 0.5, true);
        // Rows count from 1: the start of a segment is where the previous one ended, so no row is
        // asked for at t = 0.
        for (int s = 1; s <= d; ++s) {
            const double t = static_cast<double>(s) / d;
            const double* w = spline.getWeights(s);
            // The weight of each point is its textbook basis function.
            for (int point = 0; point < 4; ++point) {
                // The curve is linear in its four points, so setting one to 1 and the others to 0
                // isolates that point's weight. For d = 4 and s = 2, t is 0.5 and the four weights
                // are -0.0625, 0.5625, 0.5625 and -0.0625.
                const double unit[4] = {point == 0 ? 1.0 : 0.0, point == 1 ? 1.0 : 0.0, point == 2 ? 1.0 : 0.0,
                                        point == 3 ? 1.0 : 0.0};
                EXPECT_NEAR(w[point], splineCatmullRom(unit[0], unit[1], unit[2], unit[3], t), 1e-15) << d << " " << s;
            }
            const double* l = linear.getWeights(s);
            // The outer weights are compared exactly, as even a tiny one would let a distant
            // neighbour pull a straight line off course.
            EXPECT_EQ(l[0], 0.0);
            EXPECT_NEAR(l[1], 1.0 - t, 1e-15);
            EXPECT_NEAR(l[2], t, 1e-15);
            EXPECT_EQ(l[3], 0.0);
        }
        // The last row is the segment's end.
        EXPECT_NEAR(spline.getWeights(d)[2], 1.0, 1e-15);
    }
    CAudioSpline none;
    // A row count of 0 is raised to 1, and that single row is the segment's end, so a segment
    // still reaches its point.
    none.init(0, 0.5, false);
    EXPECT_EQ(none.stepCount, 1);
    EXPECT_NEAR(none.getWeights(1)[2], 1.0, 1e-15);
}

TEST(AudioSpline, TwoPointsWithClampedNeighboursRiseAlongTheDiagonal)
{
    // L = round(0.5 * 11 * sqrt(2)) = 8 sub-steps, at the rows round(j * 20 / 8).
    CAudioSpline spline;
    spline.init(20, 0.5, false);
    // With the missing neighbours clamped, x and y run through the same polynomial of t. The
    // sub-points are unevenly spaced but all satisfy y = x, so sample k must read k / 10.
    const std::vector<double> out = splineBuild(spline, {0, 1}, {0, 1}, 11);
    for (int k = 0; k <= 10; ++k)
        EXPECT_NEAR(out[static_cast<size_t>(k)], k / 10.0, 1e-12) << k;
}

// What the description gives: the sub-points (Catmull-Rom, or on the straight segment) at the rows
// the segment length picks, joined by lines; a sample takes the first line that reaches it.
std::vector<double> splineReference(const std::vector<double>& xs, const std::vector<double>& ys, int outLength, int d,
                                    double scale, double fill, bool isLinear = false)
{
    const int count = static_cast<int>(xs.size());
    // Sample k stands for x = k / c, so the first sample is x = 0 and the last is x = 1. NAN marks
    // a sample no line has reached yet.
    const double c = outLength - 1;
    std::vector<double> out(static_cast<size_t>(outLength), NAN);
    double px = xs[0], py = ys[0];
    // Draws from the pen position (px, py) to (x, y), then moves the pen there. It writes only
    // samples that are still NAN, which is how the first line to reach a sample keeps it.
    const auto draw = [&](double x, double y) {
        const long a = std::lround(px * c), b = std::lround(x * c);
        if (a == b) {
            if (a >= 0 && a < outLength && std::isnan(out[static_cast<size_t>(a)]))
                out[static_cast<size_t>(a)] = y;
        } else {
            // The ends are swapped when the line runs backwards, so the loop can go upwards. The
            // right end is left out, for the next line or the last point to take. Both ends are
            // clipped to the array. The division is sound because different rounded samples imply
            // different x values.
            const double x0 = a < b ? px : x, y0 = a < b ? py : y, x1 = a < b ? x : px, y1 = a < b ? y : py;
            for (long k = std::max(0L, std::min(a, b)); k < std::min<long>(std::max(a, b), outLength); ++k)
                if (std::isnan(out[static_cast<size_t>(k)]))
                    out[static_cast<size_t>(k)] = y0 + (k / c - x0) * (y1 - y0) / (x1 - x0);
        }
        px = x;
        py = y;
    };
    for (int i = 0; i + 1 < count; ++i) {
        // The first and last segments have no outer neighbour, so the end point itself is used
        // twice.
        const int i0 = std::max(0, i - 1), i3 = std::min(count - 1, i + 2);
        // The length counts a step of 1 in x and a step of 1 in y as outLength samples each. In
        // the tent case below, the first segment gives round(0.5 * 11 * 1.118) = 6, which picks
        // rows 1, 3, 4, 5, 7 and 8 of 8.
        const long length = std::lround(scale * outLength * std::hypot(xs[i + 1] - xs[i], ys[i + 1] - ys[i]));
        std::vector<int> rows;
        // A very short segment can round to length 0. Without this branch its row list would be
        // empty and the pen would never arrive at the segment's end.
        if (length <= 1)
            rows = {d};
        else
            for (long j = 1; j <= std::min<long>(length, d); ++j)
                rows.push_back(length >= d ? static_cast<int>(j) : static_cast<int>(std::lround(static_cast<double>(j) * d / length)));
        for (const int row : rows) {
            const double t = static_cast<double>(row) / d;
            if (isLinear)
                draw(xs[i] + t * (xs[i + 1] - xs[i]), ys[i] + t * (ys[i + 1] - ys[i]));
            else
                draw(splineCatmullRom(xs[i0], xs[i], xs[i + 1], xs[i3], t), splineCatmullRom(ys[i0], ys[i], ys[i + 1], ys[i3], t));
        }
    }
    // Lines leave their right end open, so a curve that ends going right has not written the
    // sample of its final point yet.
    const long last = std::lround(xs.back() * c);
    if (last >= 0 && last < outLength && std::isnan(out[static_cast<size_t>(last)]))
        out[static_cast<size_t>(last)] = ys.back();
    for (double& v : out)
        if (std::isnan(v))
            v = fill;
    return out;
}

TEST(AudioSpline, LinesKeepTheFirstSegmentAndLeaveTheRestToTheFill)
{
    CAudioSpline linear;
    linear.init(8, 0.5, true);
    constexpr double Free = NAN; // left to the reference
    const struct {
        const char* name;
        std::vector<double> xs, ys;
        std::vector<double> expected;
    } cases[] = {
        // Sub-points at t = 1/8, 3/8, 1/2, 5/8, 7/8, 1 (6 of 8 rows). Where two sub-points round to
        // one sample (x 0.25 and 0.3125 to 3, 0.75 and 0.8125 to 8) the second point's y is taken.
        {"tent", {0, 0.5, 1}, {0, 1, 0}, {0, 0.2, 0.4, 0.625, 0.8, 1, 0.8, 0.6, 0.375, 0.2, 0}},
        {"a point left of the array draws only its part inside", {-0.5, 0.5}, {0, 1},
            {Free, Free, Free, Free, Free, 1, -7, -7, -7, -7, -7}},
        {"a point right of it", {0.5, 1.5}, {0, 1}, {-7, -7, -7, -7, -7, 0, Free, Free, Free, Free, Free}},
        {"wholly outside", {1.5, 2.5}, {3, 4}, std::vector<double>(11, -7)},
        // The way back reaches sample 9 only, which is taken; the last point lands on sample 0.
        {"going back keeps the first segment", {0, 1, 0}, {0, 1, 5}, {0, 0.1, 0.2, 0.3, 0.4, 0.5, 0.6, 0.7, 0.8, 0.9, -7}},
        {"left of the first point is filled", {0.3, 1}, {1, 1}, {-7, -7, -7, 1, 1, 1, 1, 1, 1, 1, 1}},
        // Sample 5 is left by the rising line to the next, the step's first sub-point (y 1.25).
        {"a vertical step keeps its first sub-point", {0, 0.5, 0.5, 1}, {0, 1, 3, 3},
            {0, 0.2, 0.4, 0.625, 0.8, 1.25, 3, 3, 3, 3, 3}},
    };
    // Each case is checked twice: against the reference for every sample, and against the numbers
    // worked out by hand where they are given. A mistake in the reference itself would therefore
    // show up here.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<double> out = splineBuild(linear, c.xs, c.ys, 11);
        const std::vector<double> reference = splineReference(c.xs, c.ys, 11, 8, 0.5, -7.0, true);
        for (size_t k = 0; k < out.size(); ++k) {
            EXPECT_NEAR(out[k], reference[k], 1e-12) << k;
            if (!std::isnan(c.expected[k])) {
                EXPECT_NEAR(out[k], c.expected[k], 1e-12) << k;
            }
        }
    }
}

TEST(AudioSpline, CatmullRomSegmentsAreSubdividedByTheirLength)
{
    // The first segment of the first case has length round(0.5 * 201 * 1.077) = 108, below its 200
    // rows, so rows are skipped; with 16 rows the same segment uses them all. In the last case the
    // crowded middle points make x itself run back, from about 0.310 to 0.280, so lines overlap
    // within one segment.
    const struct {
        const char* name;
        int d;
        double scale;
        std::vector<double> xs, ys;
        int outLength;
    } cases[] = {
        {"fewer sub-steps than rows", 200, 0.5, {0, 0.4, 1}, {0, 1, 0.2}, 201},
        {"all rows", 16, 0.5, {0, 0.4, 1}, {0, 1, 0.2}, 201},
        {"a short segment takes only its end", 50, 0.5, {0.1, 0.102, 0.9}, {0.5, 0.5, -1}, 101},
        {"as the surface calls it", 33, 0.5, {0, 0.2, 0.35, 0.6, 1}, {0.1, 0.9, -0.4, 0.3, 0.0}, 33},
        {"overshooting points", 40, 2.0, {0.05, 0.3, 0.32, 0.9}, {1, -2, 4, 0}, 64},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CAudioSpline spline;
        spline.init(c.d, c.scale, false);
        const std::vector<double> out = splineBuild(spline, c.xs, c.ys, c.outLength, 0.25);
        const std::vector<double> expected = splineReference(c.xs, c.ys, c.outLength, c.d, c.scale, 0.25);
        for (size_t k = 0; k < out.size(); ++k)
            ASSERT_NEAR(out[k], expected[k], 1e-9) << k;
    }
}

TEST(AudioSpline, NoPointOrOnePointFillsTheSamplesTheCallerReads)
{
    CAudioSpline spline;
    spline.init(8, 0.5, false);
    const double xs[1] = {0.3}, ys[1] = {2.5};
    // "read" is (outLength - 1) / oversampling + 1, for example 10 / 3 + 1 = 4; entries after it
    // must keep their 99. Without a point the value is 0, not the fill, and a negative count
    // behaves like none.
    const struct {
        int count, outLength, oversampling, read;
        double value;
    } cases[] = {{0, 11, 1, 11, 0.0}, {1, 11, 1, 11, 2.5}, {1, 11, 3, 4, 2.5}, {0, 11, 4, 3, 0.0}, {-2, 5, 1, 5, 0.0}};
    for (const auto& c : cases) {
        std::vector<double> out(static_cast<size_t>(c.outLength), 99.0);
        spline.buildSpline(xs, ys, c.count, out.data(), c.outLength, -7.0, c.oversampling);
        for (int k = 0; k < c.outLength; ++k)
            EXPECT_EQ(out[static_cast<size_t>(k)], k < c.read ? c.value : 99.0) << c.count << " " << c.oversampling << " " << k;
    }
    // A length of 0 must write nothing, not even the single point's value.
    double untouched = 5.0;
    spline.buildSpline(xs, ys, 1, &untouched, 0, 0.0, 1);
    EXPECT_EQ(untouched, 5.0);
}

TEST(AudioSpline, OversamplingAveragesBoxesAndBelowOneMeansOne)
{
    CAudioSpline linear;
    linear.init(16, 0.5, true);
    const std::vector<double> xs = {0, 0.3, 0.7, 1}, ys = {0, 1, -2, 4};
    const std::vector<double> plain = splineBuild(linear, xs, ys, 23);
    for (const int n : {0, -5})
        EXPECT_EQ(splineBuild(linear, xs, ys, 23, -7.0, n), plain) << n;
    // 30 exceeds the 22 steps between the samples, so last is 0 and the end box overwrites the
    // first one in s[0].
    for (const int n : {2, 3, 4, 7, 30}) {
        SCOPED_TRACE(n);
        // In place, in order, as described: each box from the samples as they stand.
        std::vector<double> s = plain;
        // h splits a box around its sample. For n = 4, h is 2 and last is 5: the first box is s[0]
        // three times plus s[1], and box 1 covers samples 2 to 5. The end samples stand in for
        // what lies outside, so every box still weighs n.
        const int c = 22, last = c / n, h = (n + 1) / 2;
        double first = s[0] * (n - h);
        for (int k = 0; k <= std::min(h - 1, c); ++k)
            first += s[static_cast<size_t>(k)];
        s[0] = first / n;
        // Writing in place is harmless: box j starts reading at h + (j - 1) * n, which is never
        // below j, so it meets no average already stored.
        for (int j = 1; j < last; ++j) {
            double box = 0;
            for (int k = h + (j - 1) * n; k <= h + j * n - 1; ++k)
                box += s[static_cast<size_t>(k)];
            s[static_cast<size_t>(j)] = box / n;
        }
        double end = s[static_cast<size_t>(c)] * (n - h);
        for (int k = std::max(0, 23 - h); k <= c; ++k)
            end += s[static_cast<size_t>(k)];
        s[static_cast<size_t>(last)] = end / n;
        const std::vector<double> out = splineBuild(linear, xs, ys, 23, -7.0, n);
        for (int j = 0; j <= last; ++j)
            EXPECT_NEAR(out[static_cast<size_t>(j)], s[static_cast<size_t>(j)], 1e-12) << j;
    }
    // Two samples of a constant stay that constant.
    const std::vector<double> flat = splineBuild(linear, {0, 1}, {3, 3}, 9, -7.0, 2);
    // Nine samples averaged in pairs leave 8 / 2 + 1 = 5 results. Edge boxes whose weights did not
    // add up to n would miss the constant 3.
    for (int j = 0; j <= 4; ++j)
        EXPECT_NEAR(flat[static_cast<size_t>(j)], 3.0, 1e-12) << j;
}

} // namespace
} // namespace lumo
