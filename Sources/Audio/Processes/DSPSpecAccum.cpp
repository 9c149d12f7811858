/*
 * Folds one packed spectrum per call into the caller's running sum or peak, keeping no state of
 * its own, so whatever result already holds counts.
 */
#include "DSPSpecAccum.h"

#include <cmath>

namespace lumo {

namespace {

// The magnitude of bin k of count bins, 0 < k < count - 1.
inline double specAccumInner(const double* spectrum, int k)
{
    // With count 5, k = 3 reads spectrum[6] and spectrum[7], the last of 8 values.
    const double re = spectrum[2 * k];
    const double im = spectrum[2 * k + 1];
    return std::sqrt(re * re + im * im);
}

} // namespace

void DSP_specadd(const double* spectrum, double* result, int count)
{
    if (count < 2)
        return;
    result[0] += std::fabs(spectrum[0]);
    for (int k = 1; k < count - 1; ++k)
        result[k] += specAccumInner(spectrum, k);
    result[count - 1] += std::fabs(spectrum[1]);
}

void DSP_specmax(const double* spectrum, double* result, int count)
{
    if (count < 2)
        return;
    // The comparison is false for NaN on either side, so a NaN already held stays.
    const auto keep = [](double& held, double magnitude) {
        if (magnitude > held)
            held = magnitude;
    };
    keep(result[0], std::fabs(spectrum[0]));
    for (int k = 1; k < count - 1; ++k)
        keep(result[k], specAccumInner(spectrum, k));
    keep(result[count - 1], std::fabs(spectrum[1]));
}

} // namespace lumo
