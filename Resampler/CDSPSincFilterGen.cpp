/*
 * Computes windowed-sinc filter taps: either the centre and right half of a symmetric low-pass, or
 * a whole fractional-delay filter. A setter picks the window function and resets its running
 * state; the generator then calls it through windowFunc tap by tap, passes the value through
 * applyPower and multiplies it by the sinc. Each window call advances that state by one sample, so
 * the window has to be set again before every generation.
 */
#include "CDSPSincFilterGen.h"

#include <algorithm>
#include <cmath>

namespace q4s {

// One row per halfLenInt from OskellFirstRow up: four cosine frequency factors, then the power.
const double CDSPSincFilterGen::OskellCoeffs[OskellLastRow - OskellFirstRow + 1][5] = {
    {0.35926104, 0.66154037, 0.79264845, 0.31897879, 0.18844972},
    {0.81690764, 0.39409966, 0.01546567, 0.02067949, 1.15143},
    {0.2654514, 0.84346586, 0.12114879, 0.2364023, 0.72659219},
    {0.56254211, 0.32615646, 0.8837569, 0.46944169, 0.32862728},
    {0.51926261, 0.41265523, 0.89552919, 0.47699008, 0.37308306},
    {0.55650321, 0.92583533, 0.58934379, 0.16399064, 0.67129777},
    {0.27930548, 0.94898807, 0.70335882, 0.3208018, 0.59102482},
    {0.12620836, 0.94993219, 0.70209891, 0.34747431, 0.64429174},
    {0.8359586, 0.95040751, 0.64127591, 0.30856013, 0.69692727},
    {0.41252871, 0.96236749, 0.74895429, 0.41669175, 0.65996102},
    {0.98567539, 0.88907131, 0.65652775, 0.34585902, 0.77265757},
    {0.64526843, 0.67729329, 0.91813705, 0.43972488, 0.68332682},
    {0.65310281, 0.66723395, 0.91751074, 0.43956737, 0.73651421},
};

double CDSPSincFilterGen::besselI0(double x)
{
    const double ax = std::fabs(x);
    if (ax < 3.75) {
        const double t = x / 3.75;
        const double t2 = t * t;
        return 1.0 + t2 * (3.5156229 + t2 * (3.0899424 + t2 * (1.2067492 + t2 * (0.2659732
            + t2 * (0.0360768 + t2 * 0.0045813)))));
    }
    const double u = 3.75 / ax;
    const double poly = 0.39894228 + u * (0.01328592 + u * (0.00225319 + u * (-0.00157565
        + u * (0.00916281 + u * (-0.02057706 + u * (0.02635537 + u * (-0.01647633
        + u * 0.00392377)))))));
    return std::exp(ax) / std::sqrt(ax) * poly;
}

// Starts the window at the leftmost tap, as generateFracDelay needs. With usePower, params must
// hold a second entry for Kaiser and a fifth for Oskell; a power of -1 makes applyPower pass
// values through. On false, windowFunc is unchanged.
bool CDSPSincFilterGen::setWindow(EWindowFunctionType type, const double* params, bool usePower,
    bool isCentered, double aFracDelay)
{
    if (isCentered || !(halfLen > 0.0)) {
        return false;
    }
    fracDelay = aFracDelay;

    if (type == wftKaiser) {
        if (params == nullptr) {
            return false;
        }
        beta = params[0];
        power = usePower ? params[1] : -1.0;
        besselDiv = besselI0(beta);
        kaiserOffset = fracDelay / halfLen;
        windowPos = -halfLenInt;
        windowFunc = &CDSPSincFilterGen::calcWindowKaiser;
        return true;
    }
    if (type != wftOskell) {
        return false;
    }

    double k[4];
    if (params == nullptr) {
        if (halfLenInt < OskellFirstRow || halfLenInt > OskellLastRow) {
            return false;
        }
        const double* row = OskellCoeffs[halfLenInt - OskellFirstRow];
        std::copy(row, row + 4, k);
        power = row[4];
    } else {
        for (int i = 0; i < 4; i++) {
            k[i] = std::clamp(params[i], -4.0, 4.0);
        }
        power = usePower ? params[4] : -1.0;
    }
    // Each cosine is a sine shifted by a quarter turn; its values at the first tap and one step
    // before seed the recurrence in calcWindowOskell.
    for (int i = 0; i < 4; i++) {
        const double step = k[i] * M_PI / halfLen;
        const double a0 = (-halfLenInt + fracDelay) * step + M_PI / 2;
        winCur[i] = std::sin(a0);
        winPrev[i] = std::sin(a0 - step);
        winTwoCos[i] = 2.0 * std::cos(step);
    }
    windowFunc = &CDSPSincFilterGen::calcWindowOskell;
    return true;
}

// Starts at the centre, since generateLowPassHalf writes only taps 0 to halfLenInt; halfLen must
// already be nonzero, as the window divides by it.
void CDSPSincFilterGen::setKaiserHalfWindow(double aBeta, double aPower)
{
    beta = aBeta;
    power = aPower;
    besselDiv = besselI0(beta);
    windowPos = 0;
    kaiserOffset = 0.0;
    windowFunc = &CDSPSincFilterGen::calcWindowKaiser;
}

double CDSPSincFilterGen::calcWindowKaiser()
{
    const double x = windowPos / halfLen + kaiserOffset;
    windowPos++;
    const double r = 1.0 - x * x;
    // Beyond the window's span the square root would get a negative number; windowPos has already
    // advanced, so later taps stay aligned.
    if (r < 0.0) {
        return 0.0;
    }
    return besselI0(beta * std::sqrt(r)) / besselDiv;
}

double CDSPSincFilterGen::calcWindowOskell()
{
    const double w1 = 0.5 + 0.5 * winCur[0];
    const double w2 = 0.5 + 0.5 * winCur[1];
    const double w3 = 0.5 + 0.5 * winCur[2];
    const double w4 = 0.5 + 0.5 * winCur[3];
    const double w2s = w2 * w2;
    const double w3s = w3 * w3;
    const double w4s = w4 * w4;
    const double w4q = w4s * w4s;
    const double v = w1 * w2s * (w3s * w3s) * (w4q * w4q);

    for (int i = 0; i < 4; i++) {
        const double next = winTwoCos[i] * winCur[i] - winPrev[i];
        winPrev[i] = winCur[i];
        winCur[i] = next;
    }
    return v;
}

double CDSPSincFilterGen::applyPower(double w) const
{
    if (power < 0.0) {
        return w;
    }
    // The sign is handled apart because pow of a negative base with a fractional exponent is NaN.
    return w < 0.0 ? -std::pow(-w, power) : std::pow(w, power);
}

void CDSPSincFilterGen::generateLowPassHalf(double* op)
{
    sincPrev = 0.0;
    sincCur = std::sin(cutoff);
    sincTwoCos = 2.0 * std::cos(cutoff);

    // The limit of sin(cutoff * n) / (pi * n) at n = 0, where the loop's formula would divide by
    // zero.
    op[0] = cutoff / M_PI * applyPower((this->*windowFunc)());
    for (int n = 1; n <= halfLenInt; n++) {
        const double w = applyPower((this->*windowFunc)());
        op[n] = sincCur / (M_PI * n) * w;
        // sin((n + 1)c) = 2cos(c)sin(nc) - sin((n - 1)c), so no sine call is needed per tap.
        const double next = sincTwoCos * sincCur - sincPrev;
        sincPrev = sincCur;
        sincCur = next;
    }
}

void CDSPSincFilterGen::generateFracDelay(double* op)
{
    const double sinFrac = std::sin(M_PI * fracDelay);
    for (int j = 0; j < tapCount; j++) {
        const double t = j - halfLenInt + fracDelay;
        if (j == tapCount - 1 && t > halfLen) {
            op[j] = 0.0;
            continue;
        }
        // Called even when the tap is then zeroed, so that the window's state keeps pace with j.
        const double w = applyPower((this->*windowFunc)());
        if (t < -halfLen || t > halfLen) {
            op[j] = 0.0;
        } else if (std::fabs(t) <= 1e-13) {
            op[j] = w;
        } else {
            // sin(pi * t) equals sinFrac, negated at odd whole offsets: with halfLenInt 9,
            // fracDelay 0.25 and j 8, t is -0.75 and both give about -0.707.
            const double s = ((j - halfLenInt) & 1) != 0 ? -sinFrac : sinFrac;
            op[j] = w * s / (M_PI * t);
        }
    }
}

} // namespace q4s
