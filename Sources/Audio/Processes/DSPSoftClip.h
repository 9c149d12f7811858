#pragma once
// The rational soft clip shared by the saturation stage and the transient compressor's legacy
// detector: odd, 0 at 0 with slope 2.395631787739572 / 2.397102514234356 there, within 0.002 of
// tanh for |t| up to 200, and tending to +-0.8785524976458703 / 0.8766349762624457 (about
// +-1.00219). Only arithmetic and absolute values: cheap enough for a sample loop.
#include "DSPQuotient.h"

#include <cmath>

namespace lumo {

inline double DSP_softClip(double t)
{
    const double a = std::fabs(t);
    return (2.423509618411691 * a + 2.395631787739572 + (0.8785524976458703 * a + 0.9403501925936697) * t * t) * t
        / ((t * t + 2.3636579090766805) * std::fabs(t + 0.8766349762624457 * t * a) + 2.397102514234356);
}

// R's polynomials in a = |t| as products of their real factors: the numerator's cubic (one
// negative root and a complex pair) and the denominator's quartic (two complex pairs), with the
// quartic's leading coefficient moved into c. Every factor stays well away from 0 for a >= 0 (the
// one negative coefficient, p2, cancels at most a fifth of its factor), so the products lose
// nothing to cancellation, and they cost fewer products and levels than the expanded sums.
struct CSoftClipFactors {
    // R(t) = t c (a + rho)(a^2 + sigma a + tau) / ((a^2 + p1 a + r1)(a^2 + p2 a + r2))
    static constexpr double C = 0.8785524976458703 / 0.8766349762624457;
    static constexpr double Rho = 1.0106113807255147;
    static constexpr double Sigma = 0.05972897470388729;
    static constexpr double Tau = 2.6981628897858006;
    static constexpr double P1 = 1.7260653857659584;
    static constexpr double R1 = 1.3530499522281288;
    static constexpr double P2 = -0.5853397393132877;
    static constexpr double R2 = 2.020942619790487;
};

// The same function as its numerator and denominator, from those factors, so that either is
// ready a few operations after t is. Their quotient rounds differently from DSP_softClip. The
// denominator is at least r1 r2 (about 2.734). magnitude is |t|; V is double or a type with the
// same arithmetic, such as two lanes of doubles.
template <class V>
inline CQuotient<V> DSP_softClipParts(V t, V magnitude)
{
    using F = CSoftClipFactors;
    const V a2 = t * t;
    const V num = (t * (F::C * magnitude + F::C * F::Rho)) * (a2 + (F::Sigma * magnitude + F::Tau));
    const V den = (a2 + (F::P1 * magnitude + F::R1)) * (a2 + (F::P2 * magnitude + F::R2));
    return { num, den };
}

} // namespace lumo
