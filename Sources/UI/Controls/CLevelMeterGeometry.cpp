/*
 * Turns a meter's pixel sizes and levels into lamps, rows, shades and opacities. layoutLamps and
 * layoutRows fix the grid; lampRange turns two lamp coordinates into touched lamps with lit
 * fractions, which normalAreas cuts into areas and addDensity sums per lamp. densityAreas groups
 * such sums into runs, and areaOpacity maps an intensity to an opacity. No state is kept between
 * calls.
 */
#include "CLevelMeterGeometry.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdint>

namespace lumo::levelmeter {

namespace {

int roundInt(double v)
{
    return static_cast<int>(std::lround(v));
}

} // namespace

LampAxis layoutLamps(const LampAxisInput& in)
{
    LampAxis out;
    const double L = in.length;
    const int a = in.lampSize;
    double lo = 0.0, hi = 0.0;
    if (in.isFlat) {
        hi = L - 1.0;
        // An odd last index is dropped so that the lamp count is odd and one lamp is the middle:
        // 100 pixels give 99 lamps.
        if (in.isZeroBase && (roundInt(hi) & 1) != 0)
            hi -= 1.0;
        out.lampCount = roundInt(hi + 1.0);
    } else if (in.isZeroBase) {
        // Lamps grow both ways from the lamp of value 0, which sits on the view's centre.
        const int t = roundInt(std::round(10.0 * (in.origin + (L - 1.0) / 2.0)) * 0.1);
        const int u = roundInt(std::round(10.0 * in.origin) * 0.1);
        const int s = static_cast<int>(std::floor((a - 0.5) * 0.5));
        // P is the zero lamp's first pixel in the view, Q the pixels after that lamp. With L 101,
        // origin 0 and a 10, P is 46, Q 45 and D 4: nine lamps on pixels 6 to 95.
        const int P = t - u - s;
        const int Q = roundInt(L) - a - P;
        int D = std::min(Q, P) / a;
        int F = P - a * D;
        int G = Q - a * D;
        // Two leftovers above two thirds of a lamp each take one more, cut lamp; F and G turn
        // negative, hence the clamping of lo and hi below.
        if (F > 2.0 * a / 3.0 && G > 2.0 * a / 3.0) {
            F -= a;
            G -= a;
            D += 1;
        }
        out.lampCount = 2 * D + 1;
        out.lampOffset = in.isFlipped ? F : -G;
        lo = std::max(0.0, static_cast<double>(P - a * D));
        hi = std::min(L - 1.0, static_cast<double>(P + a * (D + 1) - 1));
    } else {
        out.lampCount = std::max(1, static_cast<int>(std::ceil(L / a)));
        if (in.isUpdateRulerScale) {
            const int over = a * out.lampCount - static_cast<int>(std::floor(L));
            // An overhang of up to a third of a lamp is ignored. Beyond it the ruler ends at the
            // last whole lamp: 95 pixels with a 10 give over 5, hi 89 and a partial lamp of 5.
            if (over > a / 3) {
                hi = a * (out.lampCount - 1) - 1;
                out.partialLampSize = a - over;
            } else
                hi = L - 1.0;
            if (in.isFlipped) {
                lo = (L - 1.0) - hi;
                hi = L - 1.0;
            }
        }
    }
    if (in.isFlipped && !in.isVertical) {
        out.rulerStart = (L - 1.0) - lo;
        out.rulerEnd = (L - 1.0) - hi;
    } else {
        out.rulerStart = (L - 1.0) - hi;
        out.rulerEnd = (L - 1.0) - lo;
    }
    return out;
}

int layoutRows(double across, int rows, bool isHalfLampMargin, CArray<int, 32>& widthExtra)
{
    auto cell = [rows](double size) {
        return rows < 2 ? roundInt(size) : static_cast<int>(std::floor(size / rows));
    };
    int w = cell(across);
    if (isHalfLampMargin) {
        across += w;
        w = cell(across);
    }
    widthExtra.clear();
    // Widths are differences of rounded edges, so rounding errors do not add up: 100 pixels in 3
    // rows have edges 33, 67, 100 and extras 0, 1, 0.
    const double step = std::floor(across) / std::max(rows, 1);
    for (int i = 0; i < rows; ++i)
        widthExtra.add(rows >= 2 && roundInt(step * (i + 1)) - roundInt(step * i) != w ? 1 : 0);
    return w;
}

void lampLineShades(int size, int lines, CArray<int, 32>& shades)
{
    shades.clear();
    const int n = size < 3 ? 2 : static_cast<int>(std::ceil(0.99 * (size - 2)));
    const int64_t m = 2147483647 / n;
    int64_t o = 0;
    for (int k = 0; k < lines; ++k) {
        shades.add(255 - static_cast<int>(o >> 25));
        o = n - (k + 1) >= 0 ? o + m : o - m;
    }
}

double zoneMix(double t, double red, double yellow, bool isZeroBase)
{
    // c is the place within one half of the scale and is squared at the end: red 0.9 and yellow
    // 0.6 turn t 0.3 into 0.125 and t 0.75 into 0.625.
    double c = 0.0;
    bool upper = false;
    if (red > yellow) {
        if (t < yellow || std::fabs(red - yellow) <= DBL_EPSILON)
            c = std::fabs(yellow) <= DBL_EPSILON ? 0.0 : t / yellow;
        else if (t < red) {
            c = (t - yellow) / (red - yellow);
            upper = true;
        } else {
            c = 1.0;
            upper = true;
        }
    } else if (!isZeroBase) {
        if (t < red || std::fabs(yellow - red) <= DBL_EPSILON) {
            c = 1.0;
            upper = true;
        } else if (t < yellow) {
            c = 1.0 - (t - red) / (yellow - red);
            upper = true;
        } else
            c = std::fabs(1.0 - yellow) <= DBL_EPSILON ? 1.0 : 1.0 - (t - yellow) / (1.0 - yellow);
    } else {
        if (t < red || std::fabs(yellow - red) <= DBL_EPSILON) {
            c = std::fabs(red) <= DBL_EPSILON ? 1.0 : 1.0 - t / red;
            upper = true;
        } else if (t < yellow) {
            const double s = std::sqrt(1.0 - (t - red) / (yellow - red));
            c = (s + std::sqrt(s)) * 0.5;
        } else
            c = 0.0;
    }
    return c * c * 0.5 + (upper ? 0.5 : 0.0);
}

// The ends may come in either order: 2.25 and 5.5 give lamp 2 lit by 0.75 and lamp 6 lit by 0.5.
LampRange lampRange(double a, double b)
{
    double lo = a, hi = b;
    if (lo > hi + DBL_EPSILON)
        std::swap(lo, hi);
    LampRange r;
    r.first = static_cast<int>(std::floor(lo));
    r.firstPart = 1.0 - (lo - std::floor(lo));
    r.last = static_cast<int>(std::floor(hi)) + 1;
    r.lastPart = hi - std::floor(hi);
    return r;
}

void normalAreas(const LampRange& r, int lampCount, CArray<LampArea, 32>& out)
{
    out.clear();
    const LampArea areas[] = {{0, r.first - 1, 0.0},
                              {r.first, r.first, r.firstPart},
                              {r.first + 1, r.last - 1, 1.0},
                              {r.last, r.last, r.lastPart},
                              {r.last + 1, lampCount - 1, 0.0}};
    for (const LampArea& area : areas)
        if (area.last >= area.first)
            out.add(area);
}

void densityAreas(const double* densities, int count, int lampCount, CArray<LampArea, 32>& out)
{
    out.clear();
    int runStart = -1;
    double runIntensity = 0.0;
    for (int lamp = 0; lamp <= lampCount; ++lamp) {
        const double intensity = lamp < count ? std::clamp(densities[lamp], 0.0, 1.0) : 0.0;
        // Compares with the run's first intensity, not the previous lamp's, so a slow slope still
        // splits. Densities 0, 0.5, 0.5, 0 on four lamps give runs -1 to 0, 1 to 2 and 3 to 4.
        if (std::fabs(intensity - runIntensity) > 0.001) {
            out.add(LampArea{runStart, lamp - 1, runIntensity});
            runStart = lamp;
            runIntensity = intensity;
        }
    }
    out.add(LampArea{runStart, lampCount, runIntensity});
}

double densityDecay(double dt, double peakTime)
{
    return std::pow(0.1, dt / peakTime);
}

void addDensity(double* densities, int lampCount, const LampRange& r, double dt, bool isFlat)
{
    const double gain = 10.0 * dt;
    int first = r.first;
    double firstPart = r.firstPart;
    if (isFlat && r.last - r.first > 1) {
        first += 1;
        firstPart = 1.0;
    }
    // Comparing i with the unclamped first gives lamp 0 the full gain when the range starts below
    // it. Sums may pass 1; densityAreas clamps them.
    for (int i = std::max(first, 0); i <= r.last && i < lampCount; ++i)
        densities[i] += gain * (i == first ? firstPart : i == r.last ? r.lastPart : 1.0);
}

// Intensity 0.5 at view opacity 0.8 gives 0.55 * 0.8 = 0.44, or 0.11 when disabled.
double areaOpacity(double intensity, double viewOpacity, bool isDisabled)
{
    return std::min(1.0, 0.1 + 0.9 * intensity) * viewOpacity * (isDisabled ? 0.25 : 1.0);
}

} // namespace lumo::levelmeter
