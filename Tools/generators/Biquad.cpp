/*
 * Turns a frequency, a Q or a gain in dB into the coefficients of one filter section. Each factory
 * works out six unnormalised terms and passes them to the private constructor, which divides them
 * by a0, so that process() and magnitudeAt() can take a0 as 1. The delay state starts at zero and
 * changes only in process(); magnitudeAt() reads the coefficients alone and can be called at any
 * moment.
 */
#include "Biquad.h"

#include <cmath>
#include <complex>
#include <numbers>

namespace lumo::generators {

namespace {

struct Corner {
    double cosw;
    double alpha;
};

// Needs q above 0 and hz between 0 and rate / 2: beyond that the sine and alpha turn negative, and
// a2 = (1 - alpha) / (1 + alpha) leaves the stable range. At hz = rate / 4, cosw is 0 and alpha is
// 1 / (2q).
Corner corner(double rate, double hz, double q)
{
    const double w = 2.0 * std::numbers::pi * hz / rate;
    return { std::cos(w), std::sin(w) / (2.0 * q) };
}

} // namespace

Biquad::Biquad(double b0, double b1, double b2, double a0, double a1, double a2)
    : b0(b0 / a0), b1(b1 / a0), b2(b2 / a0), a1(a1 / a0), a2(a2 / a0)
{
}

Biquad Biquad::lowPass(double rate, double hz, double q)
{
    const Corner c = corner(rate, hz, q);
    const double b = (1.0 - c.cosw) / 2.0;
    return Biquad(b, 2.0 * b, b, 1.0 + c.alpha, -2.0 * c.cosw, 1.0 - c.alpha);
}

Biquad Biquad::highPass(double rate, double hz, double q)
{
    const Corner c = corner(rate, hz, q);
    const double b = (1.0 + c.cosw) / 2.0;
    return Biquad(b, -2.0 * b, b, 1.0 + c.alpha, -2.0 * c.cosw, 1.0 - c.alpha);
}

Biquad Biquad::peak(double rate, double hz, double q, double db)
{
    const Corner c = corner(rate, hz, q);
    // Divides by 40, not 20, because a multiplies in the numerator and divides in the denominator:
    // 12 dB gives a = 1.995 and a centre gain of a * a = 3.98.
    const double a = std::pow(10.0, db / 40.0);
    return Biquad(1.0 + c.alpha * a, -2.0 * c.cosw, 1.0 - c.alpha * a, 1.0 + c.alpha / a, -2.0 * c.cosw,
                  1.0 - c.alpha / a);
}

Biquad Biquad::lowShelf(double rate, double hz, double db)
{
    const double a = std::pow(10.0, db / 40.0);
    const Corner c = corner(rate, hz, std::numbers::sqrt2 / 2.0);
    const double k = 2.0 * std::sqrt(a) * c.alpha;
    return Biquad(a * ((a + 1.0) - (a - 1.0) * c.cosw + k), 2.0 * a * ((a - 1.0) - (a + 1.0) * c.cosw),
                  a * ((a + 1.0) - (a - 1.0) * c.cosw - k), (a + 1.0) + (a - 1.0) * c.cosw + k,
                  -2.0 * ((a - 1.0) + (a + 1.0) * c.cosw), (a + 1.0) + (a - 1.0) * c.cosw - k);
}

Biquad Biquad::highShelf(double rate, double hz, double db)
{
    const double a = std::pow(10.0, db / 40.0);
    const Corner c = corner(rate, hz, std::numbers::sqrt2 / 2.0);
    const double k = 2.0 * std::sqrt(a) * c.alpha;
    return Biquad(a * ((a + 1.0) + (a - 1.0) * c.cosw + k), -2.0 * a * ((a - 1.0) + (a + 1.0) * c.cosw),
                  a * ((a + 1.0) + (a - 1.0) * c.cosw - k), (a + 1.0) - (a - 1.0) * c.cosw + k,
                  2.0 * ((a - 1.0) - (a + 1.0) * c.cosw), (a + 1.0) - (a - 1.0) * c.cosw - k);
}

Biquad Biquad::onePoleLowPass(double rate, double hz)
{
    // At hz = rate / 4, k is 1, which gives b0 = b1 = 0.5 and a1 = 0.
    const double k = std::tan(std::numbers::pi * hz / rate);
    return Biquad(k, k, 0.0, 1.0 + k, k - 1.0, 0.0);
}

Biquad Biquad::onePoleHighPass(double rate, double hz)
{
    const double k = std::tan(std::numbers::pi * hz / rate);
    return Biquad(1.0, -1.0, 0.0, 1.0 + k, k - 1.0, 0.0);
}

double Biquad::magnitudeAt(double rate, double hz) const
{
    const std::complex<double> z1 = std::polar(1.0, -2.0 * std::numbers::pi * hz / rate);
    const std::complex<double> z2 = z1 * z1;
    return std::abs((b0 + b1 * z1 + b2 * z2) / (1.0 + a1 * z1 + a2 * z2));
}

} // namespace lumo::generators
