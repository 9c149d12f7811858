#pragma once
// Accumulation of spectrum magnitudes from a real FFT in Perm packing, for averaging or holding
// the peak over many transforms. spectrum holds N values: the real parts of bin 0 and bin N/2
// first, then re and im of bins 1 to N/2 - 1. result holds count = N/2 + 1 bins. The magnitude
// of bin 0 is |spectrum[0]|, of bin count - 1 |spectrum[1]|, of bin k between them
// sqrt(re^2 + im^2) of spectrum[2k], spectrum[2k + 1].
// DSP_specadd adds each magnitude to result[k]; DSP_specmax keeps the larger of result[k] and
// the magnitude (a NaN magnitude is not taken). A count below 2 names no Perm layout and
// writes nothing. Neither allocates; both may run on the audio thread.
namespace lumo {

void DSP_specadd(const double* spectrum, double* result, int count);
void DSP_specmax(const double* spectrum, double* result, int count);

} // namespace lumo
