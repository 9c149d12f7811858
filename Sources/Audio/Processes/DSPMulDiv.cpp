#include "DSPMulDiv.h"

namespace lumo {

// Two elements per step: both are read before either is written, so in-place calls stay exact.
void DSP_mul2(const double* a, const double* b, double* out, int count)
{
    int i = 0;
    for (; i + 1 < count; i += 2) {
        const double p0 = a[i] * b[i];
        const double p1 = a[i + 1] * b[i + 1];
        out[i] = p0;
        out[i + 1] = p1;
    }
    if (i < count)
        out[i] = a[i] * b[i];
}

void DSP_div2(const double* a, const double* b, double* out, int count)
{
    int i = 0;
    for (; i + 1 < count; i += 2) {
        const double q0 = a[i] / b[i];
        const double q1 = a[i + 1] / b[i + 1];
        out[i] = q0;
        out[i + 1] = q1;
    }
    if (i < count)
        out[i] = a[i] / b[i];
}

} // namespace lumo
