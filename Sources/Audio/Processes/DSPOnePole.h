#pragma once
// The one-pole coefficient the amplifier and metering kernels derive their smoothing and filter
// coefficients from: for a normalised angular frequency omega, d = 2 - cos omega and
// k = 1 - d + sqrt(d^2 - 1); a low-pass then moves its state by (input - state) k per sample.
// For small omega both differences cancel (a relative error of about 1e-16 / omega^2): the double
// result, evaluated in this order, is what defines the kernels' responses.
#include <cmath>

namespace lumo {

inline double DSP_onePoleCoeff(double omega)
{
    const double d = 2.0 - std::cos(omega);
    return 1.0 - d + std::sqrt(d * d - 1.0);
}

} // namespace lumo
