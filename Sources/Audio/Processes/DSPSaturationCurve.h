#pragma once
// The saturation stage's per-sample curve and the two values its update derives from the drive
// and the bias: pure functions of their arguments.
#include "DSPSoftClip.h"

#include <cmath>

namespace lumo {

// S(u; h): the identity up to the knees, then the rational soft clip. The positive knee is
// 0.999999 h; the negative half-wave is stretched by 1 / 0.9 before clipping and shrunk by 0.9
// after it, with its knee -0.999999 (1 - (1 - h) H) moving towards -1 as the negative hardness
// grows (H is its complement, 1 - hN).
inline double DSP_saturationCurve(double u, double h, double negComplement)
{
    if (u >= 0.0) {
        const double kp = 0.999999 * h;
        if (u <= kp)
            return u;
        return kp + (1.0 - kp) * DSP_softClip((u - kp) / (1.0 - kp));
    }
    const double kn = -0.999999 * (1.0 - (1.0 - h) * negComplement);
    const double z = u / 0.9;
    if (z >= kn)
        return 0.9 * z;
    return 0.9 * (kn + (1.0 + kn) * DSP_softClip((z - kn) / (1.0 + kn)));
}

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
    const double a2 = 0.999999 * h2;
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

} // namespace lumo
