/*
 * Rasterises a curve through points into a sample array. buildSpline marks the samples unset,
 * blends each segment's sub-points from the weights init computed and hands them to drawLine, then
 * fills the gaps and, when oversampling, averages in place. The pen position is passed by
 * reference, so consecutive lines join. The first-come rule rests on the unset mark, so marking
 * must precede drawing, and filling must precede averaging.
 */
#include "CAudioSpline.h"

#include "NumericHelpers.h"

#include <algorithm>
#include <cmath>

namespace lumo {

// The rows sum to 0, 0, 0 and 1, so the weights add up to 1 at any t. At t = 1 the columns give 0,
// 0, 1, 0, which ends the piece exactly on P(i+1).
const double CAudioSpline::CatmullRomBias[4][4] = {
    {-0.5, 1.5, -1.5, 0.5},
    {1.0, -2.5, 2.0, -0.5},
    {-0.5, 0.0, 0.5, 0.0},
    {0.0, 1.0, 0.0, 0.0},
};

// Works out to (1 - t) * P(i) + t * P(i+1); the outer neighbours get weight 0.
const double CAudioSpline::LinearBias[4][4] = {
    {0.0, 0.0, 0.0, 0.0},
    {0.0, 0.0, 0.0, 0.0},
    {0.0, -1.0, 1.0, 0.0},
    {0.0, 1.0, 0.0, 0.0},
};

void CAudioSpline::init(int steps, double scale, bool isLinear)
{
    // A segment always has at least its end point to draw to.
    stepCount = std::max(1, steps);
    lengthScale = scale;
    weights.allocinit(4 * stepCount);
    const double(*table)[4] = isLinear ? LinearBias : CatmullRomBias;
    for (int s = 1; s <= stepCount; ++s) {
        // t = 0 is not stored because the pen already stands there; 4 steps give 0.25, 0.5, 0.75
        // and 1.
        const double t = static_cast<double>(s) / stepCount;
        const double powers[4] = {t * t * t, t * t, t, 1.0};
        double* row = weights.getPtr() + 4 * (s - 1);
        for (int c = 0; c < 4; ++c) {
            double w = 0.0;
            for (int r = 0; r < 4; ++r)
                w += table[r][c] * powers[r];
            row[c] = w;
        }
    }
}

void CAudioSpline::drawLine(double& penX, double& penY, double x, double y, double* out, int outLength) const
{
    const double c = outLength - 1;
    const int a = roundToIntSaturated(penX * c);
    const int b = roundToIntSaturated(x * c);
    if (a == b) {
        if (a >= 0 && a < outLength && out[a] > UnsetLimit)
            out[a] = y;
    } else {
        // Sorting the ends by sample lets one loop serve both directions. With outLength 11, a
        // line from x 0.12 to 0.48 has ends 1 and 5 and fills samples 1 to 4. Different rounded
        // ends imply different x, so the slope's divisor is not 0.
        const bool forward = a < b;
        const int left = forward ? a : b;
        const int right = forward ? b : a;
        const double leftX = forward ? penX : x;
        const double leftY = forward ? penY : y;
        const double rightX = forward ? x : penX;
        const double rightY = forward ? y : penY;
        if (left < outLength && right > 0) {
            // Per sample, between the unrounded ends; the line's value at the left end's sample.
            const double slope = (rightY - leftY) / ((rightX - leftX) * c);
            const double start = leftY + (left - leftX * c) * slope;
            const int end = std::min(right, outLength);
            // The right end's own sample is left to the next line.
            for (int k = std::max(left, 0); k < end; ++k)
                if (out[k] > UnsetLimit)
                    out[k] = start + (k - static_cast<double>(left)) * slope;
        }
    }
    // The pen moves even when nothing was written, so a line outside the array still sets the
    // start of the next.
    penX = x;
    penY = y;
}

void CAudioSpline::average(double* out, int outLength, int n)
{
    // With 17 samples and n = 4, h is 2 and last is 4: out[1] averages samples 2 to 5, while the
    // end boxes count samples 0 and 16 two extra times to reach a weight of 4.
    const int c = outLength - 1;
    const int last = c / n;
    const int h = (n + 1) / 2;
    const auto sum = [&](int from, int to) {
        double s = 0.0;
        for (int k = from; k <= to; ++k)
            s += out[k];
        return s;
    };
    // In place, in order: every box reads only samples at or after the one it writes.
    out[0] = (out[0] * (n - h) + sum(0, std::min(h - 1, c))) / n;
    for (int j = 1; j < last; ++j)
        out[j] = sum(h + (j - 1) * n, h + j * n - 1) / n;
    out[last] = (out[c] * (n - h) + sum(std::max(0, outLength - h), c)) / n;
}

void CAudioSpline::buildSpline(const double* xs, const double* ys, int count, double* out, int outLength,
                               double fillValue, int oversampling) const
{
    if (outLength < 1)
        return;
    const int n = std::max(1, oversampling);
    const int c = outLength - 1;
    if (count < 2) {
        std::fill(out, out + c / n + 1, count == 1 ? ys[0] : 0.0);
        return;
    }
    std::fill(out, out + outLength, Unset);
    // Without init every segment goes straight to its end.
    static const double EndOnly[4] = {0.0, 0.0, 1.0, 0.0};
    const int d = stepCount;
    double penX = xs[0];
    double penY = ys[0];
    for (int i = 0; i + 1 < count; ++i) {
        // The first and last segments lack an outer neighbour, so their own end point is used
        // twice.
        const int p0 = std::max(i - 1, 0);
        const int p3 = std::min(i + 2, count - 1);
        const double dx = xs[i + 1] - xs[i];
        const double dy = ys[i + 1] - ys[i];
        const int length = roundToIntSaturated(lengthScale * outLength * std::sqrt(dx * dx + dy * dy));
        const int steps = d < 1 || length <= 1 ? 1 : std::min(length, d);
        for (int j = 1; j <= steps; ++j) {
            // The default row d is t = 1, the segment's end. A length of 25 with d = 64 spreads 25
            // steps over the table: j = 1 takes row 3, j = 25 row 64.
            int row = d;
            if (length > 1 && length < d)
                row = roundToIntSaturated(static_cast<double>(j) * d / length);
            else if (length >= d)
                row = j;
            const double* w = d < 1 ? EndOnly : getWeights(row);
            const double qx = w[0] * xs[p0] + w[1] * xs[i] + w[2] * xs[i + 1] + w[3] * xs[p3];
            const double qy = w[0] * ys[p0] + w[1] * ys[i] + w[2] * ys[i + 1] + w[3] * ys[p3];
            drawLine(penX, penY, qx, qy, out, outLength);
        }
    }
    // drawLine leaves out a right end's sample, so the last point sets its own here.
    const int end = roundToIntSaturated(xs[count - 1] * c);
    if (end >= 0 && end < outLength && out[end] > UnsetLimit)
        out[end] = ys[count - 1];
    // Must run before averaging, or the huge unset mark would swamp its box.
    for (int k = 0; k < outLength; ++k)
        if (out[k] > UnsetLimit)
            out[k] = fillValue;
    if (n >= 2)
        average(out, outLength, n);
}

} // namespace lumo
