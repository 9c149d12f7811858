#pragma once
// Element-wise product and quotient of two sample arrays, the multiply node's kernels.
// out[i] = a[i] * b[i] (DSP_mul2) or a[i] / b[i] (DSP_div2) for i = 0 ... count - 1, in
// increasing order; a count of 0 or less writes nothing. out may be a or b: each element is
// read before it is written. Division has no guard: a zero divisor gives the IEEE result
// (an infinity, or NaN for 0 / 0).
namespace lumo {

void DSP_mul2(const double* a, const double* b, double* out, int count);
void DSP_div2(const double* a, const double* b, double* out, int count);

} // namespace lumo
