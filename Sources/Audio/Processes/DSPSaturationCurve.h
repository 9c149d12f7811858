#pragma once
// The saturation stage's per-sample curve, its slopes, and the values its update derives from the
// drive, the bias and the hardness: pure functions of their arguments.
#include "DSPSoftClip.h"

#include <cmath>

namespace lumo {

// The curve's knees at hardness h: the positive knee Scale h, and the negative one
// -Scale (1 - (1 - h) H), which moves towards -1 as the negative hardness grows (H is its
// complement, 1 - hN). The negative half-wave is stretched by 1 / Shrink before clipping and
// shrunk by Shrink after it. Every form of the curve (the one below, the update's models', the
// sample loops' coefficients) takes its knees from here.
struct CSaturationKnees {
    static constexpr double Scale = 0.999999;
    static constexpr double Shrink = 0.9;

    CSaturationKnees(double h, double negComplement)
        : positive(Scale * h), negative(-Scale * (1.0 - (1.0 - h) * negComplement))
    {
    }

    double positive, negative;
};

// S(u; h): the identity up to the knees, then the rational soft clip.
inline double DSP_saturationCurve(double u, double h, double negComplement)
{
    const CSaturationKnees knees(h, negComplement);
    if (u >= 0.0) {
        const double kp = knees.positive;
        if (u <= kp)
            return u;
        return kp + (1.0 - kp) * DSP_softClip((u - kp) / (1.0 - kp));
    }
    const double kn = knees.negative;
    const double z = u / CSaturationKnees::Shrink;
    if (z >= kn)
        return CSaturationKnees::Shrink * z;
    return CSaturationKnees::Shrink * (kn + (1.0 + kn) * DSP_softClip((z - kn) / (1.0 + kn)));
}

// The same curve at one operating point b and hardness h, for the update's models, which evaluate
// it many times there: the negative knee and span shrunk once, so that the negative half-wave is
// clipped where it lies, and each span's reciprocal worked out once. It rounds differently from
// DSP_saturationCurve (a product by a reciprocal for each quotient), by a few units in the last
// place.
struct CSaturationCurveAt {
    CSaturationCurveAt() = default;
    CSaturationCurveAt(double b, double h, double negComplement) : CSaturationCurveAt(b, CSaturationKnees(h, negComplement)) {}

    double operator()(double u) const
    {
        if (u >= 0.0)
            return u <= kp ? u : kp + spanP * DSP_softClip((u - kp) * overP);
        return u >= kn ? u : kn + spanN * DSP_softClip((u - kn) * overN);
    }

    double b = 0.0, kp = 0.0, spanP = 1.0, overP = 1.0, kn = 0.0, spanN = 1.0, overN = 1.0;

private:
    CSaturationCurveAt(double b, const CSaturationKnees& k)
        : b(b), kp(k.positive), spanP(1.0 - kp), overP(1.0 / spanP), kn(CSaturationKnees::Shrink * k.negative),
          spanN(CSaturationKnees::Shrink + kn), overN(1.0 / spanN)
    {
    }
};

// The clipped part beyond a knee, s R(d / s), for a distance d > 0 past the knee and the span
// s = |1 - knee| (the knee's sign side taken care of by the caller), as a quotient: R's factors
// multiplied through by powers of s make it one rational function of d and s, homogeneous of
// degree 1, so a span that is still being computed needs no reciprocal of its own, and d and s
// may both carry a common positive factor that is never divided out. No factor cancels for
// d, s >= 0 (see CSoftClipFactors), however small s is, and s = 0 gives 0 (the limit) where the
// reciprocal form gives inf / inf.
template <class V>
inline CQuotient<V> DSP_saturationKnee(V d, V s)
{
    using F = CSoftClipFactors;
    const V s2 = s * s;
    const V d2 = d * d;
    const V sd = s * d;
    const V num = (sd * (F::C * d + (F::C * F::Rho) * s)) * ((d2 + F::Sigma * sd) + F::Tau * s2);
    const V den = ((d2 + F::P1 * sd) + F::R1 * s2) * ((d2 + F::P2 * sd) + F::R2 * s2);
    return { num, den };
}

// The operating point at the high end of the control range: the curve's output at bias b1 with
// hardness h1 (negative knee -0.999999 h1), carried past the second knee 0.999999 h2 through the
// inverse hyperbolic tangent so that the clip maps it back.
inline double DSP_saturationBiasEnd(double b1, double h1, double h2)
{
    const double l0 = DSP_saturationCurve(b1, h1, 1.0);
    const double a2 = CSaturationKnees(h2, 1.0).positive;
    if (l0 > a2) {
        const double t = (l0 - a2) / (1.0 - a2);
        return a2 + (std::log(1.0 + t) - std::log(1.0 - t)) * 0.5 * (1.0 - a2);
    }
    return l0;
}

// The gain in front of each clipper: the drive below 0 dB, its square root from 0 dB on.
inline double DSP_saturationStageDrive(double drive)
{
    return drive < 1.0 ? drive : std::exp(0.5 * std::log(drive));
}

// The makeup's probes around one operating point b with hardness h, for the stage drive w: the
// squares of the gains that bring six amplitudes, up and down from b, back to their own level,
// added to sum in the makeup's order.
inline void DSP_saturationProbes(double b, double h, double negComplement, double w, double& sum)
{
    const double m = DSP_saturationCurve(b, h, negComplement);
    for (int j = 0; j < 6; ++j) {
        const double a = static_cast<double>(j) * 0.6 / 5.0 + 0.05;
        const double up = a / (DSP_saturationCurve(w * a + b, h, negComplement) - m);
        const double down = a / (DSP_saturationCurve(-a * w + b, h, negComplement) - m);
        sum += up * up;
        sum += down * down;
    }
}

// The makeup gain as the formulas give it: the probes around six operating points along the
// control range (bias b1 to biasEnd, hardness h1 to h1 + hardSpan), their RMS, negative so that
// three stages invert the inverted input back into phase, and above 0 dB of drive (w > 1) times
// w to the power of the output gain correction. Not finite where a probe meets a flat curve.
inline double DSP_saturationMakeup(double b1, double biasEnd, double h1, double hardSpan, double negComplement,
    double w, double outGainCorr)
{
    double sum = 0.0;
    for (int i = 0; i < 6; ++i) {
        const double t = static_cast<double>(i) / 5.0;
        DSP_saturationProbes(t * (biasEnd - b1) + b1, hardSpan * t + h1, negComplement, w, sum);
    }
    double m = -std::sqrt(sum / 72.0);
    if (w > 1.0)
        m *= std::exp(std::log(w) * outGainCorr);
    return m;
}

// The soft clip's slope R'(t), from R's polynomials in |t| (R is odd, so R' is even): at most
// R'(0), about 0.99939, and falling towards 0.
inline double DSP_softClipSlope(double t)
{
    const double a = std::fabs(t);
    const double num = (((0.8785524976458703 * a + 0.9403501925936697) * a + 2.423509618411691) * a + 2.395631787739572) * a;
    const double numSlope = ((4.0 * 0.8785524976458703 * a + 3.0 * 0.9403501925936697) * a + 2.0 * 2.423509618411691) * a
                          + 2.395631787739572;
    constexpr double C = 2.3636579090766805, E = 0.8766349762624457, F = 2.397102514234356;
    const double den = (((E * a + 1.0) * a + C * E) * a + C) * a + F;
    const double denSlope = ((4.0 * E * a + 3.0) * a + 2.0 * C * E) * a + C;
    return (numSlope * den - num * denSlope) / (den * den);
}

// The curve's slopes at (u, h): dS/du (between 0 and 1: 1 inside the knees) and dS/dh, how far
// the output moves with the hardness.
struct CSaturationSlopes {
    double perInput = 1.0;
    double perHardness = 0.0;
};

inline CSaturationSlopes DSP_saturationSlopes(double u, double h, double negComplement)
{
    using K = CSaturationKnees;
    const K knees(h, negComplement);
    if (u >= 0.0) {
        const double kp = knees.positive;
        if (u <= kp)
            return {};
        const double d = (u - kp) / (1.0 - kp);
        const double slope = DSP_softClipSlope(d);
        return { slope, K::Scale * (1.0 - DSP_softClip(d) - slope * (1.0 - d)) };
    }
    const double kn = knees.negative;
    const double z = u / K::Shrink;
    if (z >= kn)
        return {};
    const double d = (z - kn) / (1.0 + kn);
    const double slope = DSP_softClipSlope(d);
    return { slope, -K::Shrink * K::Scale * negComplement * (1.0 + DSP_softClip(d) - slope * (1.0 + d)) };
}

} // namespace lumo
