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

// The same function as its numerator and denominator, each summed from independent products
// (t |t| = sign(t) t^2, |t|^3 = |t| t^2), so that either is ready a few operations after t is.
// Their quotient rounds differently from DSP_softClip. The denominator is at least
// 2.397102514234356. magnitude is |t|; V is double or a type with the same arithmetic, such as
// two lanes of doubles.
template <class V>
inline CQuotient<V> DSP_softClipParts(V t, V magnitude)
{
    const V t2 = t * t;
    const V num = (2.395631787739572 * t + 2.423509618411691 * (t * magnitude))
        + (t2 * t) * (0.9403501925936697 + 0.8785524976458703 * magnitude);
    const V den = ((2.397102514234356 + 2.3636579090766805 * magnitude)
                      + t2 * (2.3636579090766805 * 0.8766349762624457 + magnitude))
        + (0.8766349762624457 * t2) * t2;
    return { num, den };
}

} // namespace lumo
