/*
 * Solves a quadratic's damping b for a root of limiting radius e^(-x), and measures how fast the
 * roots of given coefficients decay. The first three functions set bounds for a design; the last
 * two measure one already made. Nothing is kept between calls.
 */
#include "BandRingBound.h"

#include <cmath>

namespace lumo {

double leastRootDamping(double sampleRate, double X)
{
    return X * std::tanh(leastRootDecay(sampleRate));
}

double mostRootDamping(double sampleRate, double X, double Y)
{
    const double x = leastRootDecay(sampleRate);
    return X / std::tanh(x) - Y / (2.0 * std::sinh(x));
}

double mostLagDamping(double sampleRate, double seconds, double X, double Y)
{
    const double x = 1.0 / (seconds * sampleRate);
    return X / std::tanh(x) + Y / (2.0 * std::sinh(x));
}

double ringingRootDecay(double c0, double c1, double c2, bool& isPair)
{
    isPair = false;
    if (c0 == 0.0)
        return NAN;
    const double q1 = c1 / c0, q2 = c2 / c0;
    const double disc = q1 * q1 - 4.0 * q2;
    // A complex pair shares the radius sqrt(q2); log1p keeps the decay of a radius near 1 exact.
    if (disc < 0.0) {
        isPair = true;
        return -0.5 * std::log1p(q2 - 1.0);
    }
    // The more negative of the two real roots; if it is not negative, neither is the other. For 1,
    // 0, -0.25 it is -0.5, a decay of ln 2 = 0.693.
    const double lower = -0.5 * (q1 + std::sqrt(disc));
    if (!(lower < 0.0))
        return lower >= 0.0 ? HUGE_VAL : NAN;
    return -std::log(-lower);
}

double laggingRootDecay(double c0, double c1, double c2)
{
    // Tested up front, since a NaN would fail both comparisons below and come out as +inf, no
    // lagging root.
    if (c0 == 0.0 || !std::isfinite(c0) || !std::isfinite(c1) || !std::isfinite(c2))
        return NAN;
    const double q1 = c1 / c0, q2 = c2 / c0;
    const double disc = q1 * q1 - 4.0 * q2;
    if (disc < 0.0)
        return HUGE_VAL;
    const double upper = -0.5 * (q1 - std::sqrt(disc));
    return upper > 0.0 ? -std::log(upper) : HUGE_VAL;
}

} // namespace lumo
