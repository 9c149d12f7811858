#pragma once
// The IIR filter kernels: biquads (five coefficients) and first-order sections (three), each
// family with an initialisation kernel, an update kernel and processing kernels, run through a
// CDCDAWSchedule:
//   initialisation, update: data[0] the section's state block (written), data[1] the coefficient
//     block (b0, b1, b2, a1, a2 or b0, b1, a1, normalised to a0 = 1); value = the sample rate
//     (read by the initialisation kernels only);
//   processing: data[0] the output, data[1] the state, data[2] the input, count samples. Each
//     input sample is read before the output sample of its index is written, so the input and
//     the output may be one block.
//
// A coefficient change never jumps: it glides over N samples (biquads round(0.025 x rate),
// first order round(0.015 x rate), halves away from zero) along a raised cosine. A biquad glide
// mixes a filter with gliding coefficients and the outgoing filter; a first-order glide moves
// the coefficients only. A change that arrives during a glide waits, the last one winning, and
// starts when the running glide ends. A section whose N is below 1 (a rate under 20 Hz) takes
// new coefficients at once: there is no glide of no samples.
//
// Kernels keep nothing outside their blocks and never allocate.
#include "CDCDAWContext.h"

#include <cstddef>
#include <cstdint>

namespace lumo {

// The state block of a biquad (200 bytes). A1 and A2 are the negated denominator terms, so the
// recursion adds them.
// Each coefficient set is b0, b1, b2, A1, A2.
struct CDCDAWBiquadState {
    enum { B0, B1, B2, A1, A2, SetSize };
    double cur[SetSize];          // current coefficients
    double w1, w2;                // the section's state (direct form II)
    double o1, o2;                // the outgoing filter's state during a glide
    double tgt[SetSize];          // the glide's destination
    double s, sPrev, reserved, k; // glide oscillator: s = 0.5 cos(j pi / N), k = 2 cos(pi / N)
    int32_t left;                 // glide samples left; 0 when none runs
    double pend[SetSize];         // a change asked for during a glide
    unsigned char pending;
    int32_t length;               // N
};
static_assert(sizeof(CDCDAWBiquadState) == 200, "the biquad state is 200 bytes");
static_assert(offsetof(CDCDAWBiquadState, pend) == 152 && offsetof(CDCDAWBiquadState, length) == 196,
              "the biquad state keeps its field order");

// The state block of a first-order section (104 bytes): P = 1 + a1, G = b1 / a1.
struct CDCDAWFirstOrderState {
    double P, G;                  // current coefficients
    double m;                     // the section's state
    double tP, tG;                // the glide's destination
    double s, sPrev, reserved, k; // glide oscillator
    int32_t left;
    double pP, pG;                // a change asked for during a glide
    unsigned char pending;
    int32_t length;
};
static_assert(sizeof(CDCDAWFirstOrderState) == 104, "the first-order state is 104 bytes");
static_assert(offsetof(CDCDAWFirstOrderState, pP) == 80 && offsetof(CDCDAWFirstOrderState, length) == 100,
              "the first-order state keeps its field order");

// Glide lengths in seconds.
inline constexpr double BiquadGlideSeconds = 0.025;
inline constexpr double FirstOrderGlideSeconds = 0.015;

void DCDAW_fltbiqi(const CDCDAWSchedule& schedule);
void DCDAW_fltbiqu(const CDCDAWSchedule& schedule);
// Numerators: common b0 w + b1 w1 + b2 w2; lp b0 (w + 2 w1 + w2); hp b0 (w - 2 w1 + w2);
// bp b0 (w - w2); notch b0 (w + w2) + b1 w1. Each reads only the coefficients it names.
void DCDAW_fltbiqcommon(const CDCDAWSchedule& schedule);
void DCDAW_fltbiqlp(const CDCDAWSchedule& schedule);
void DCDAW_fltbiqhp(const CDCDAWSchedule& schedule);
void DCDAW_fltbiqbp(const CDCDAWSchedule& schedule);
void DCDAW_fltbiqnotch(const CDCDAWSchedule& schedule);

void DCDAW_fltlphp1i(const CDCDAWSchedule& schedule);
void DCDAW_fltlphp1u(const CDCDAWSchedule& schedule);
// m = m + (x - m) p; lp1 gives m, hp1 x - m, hp1g (x - m) g.
void DCDAW_fltlp1(const CDCDAWSchedule& schedule);
void DCDAW_flthp1(const CDCDAWSchedule& schedule);
void DCDAW_flthp1g(const CDCDAWSchedule& schedule);

// The descriptors, named after their kernels. The biquad generators of the cookbook and of the
// peaking designs each register their own copy of the initialisation, update and general
// processing descriptors (the "2" copies serve the peaking designs).
extern const CDCDAWFunction DCFunc_DCDAW_fltbiqi;
extern const CDCDAWFunction DCFunc_DCDAW_fltbiqu;
extern const CDCDAWFunction DCFunc_DCDAW_fltbiqcommon;
extern const CDCDAWFunction DCFunc_DCDAW_fltbiqi2;
extern const CDCDAWFunction DCFunc_DCDAW_fltbiqu2;
extern const CDCDAWFunction DCFunc_DCDAW_fltbiqcommon2;
extern const CDCDAWFunction DCFunc_DCDAW_fltbiqlp;
extern const CDCDAWFunction DCFunc_DCDAW_fltbiqhp;
extern const CDCDAWFunction DCFunc_DCDAW_fltbiqbp;
extern const CDCDAWFunction DCFunc_DCDAW_fltbiqnotch;
extern const CDCDAWFunction DCFunc_DCDAW_fltlphp1i;
extern const CDCDAWFunction DCFunc_DCDAW_fltlphp1u;
extern const CDCDAWFunction DCFunc_DCDAW_fltlp1;
extern const CDCDAWFunction DCFunc_DCDAW_flthp1;
extern const CDCDAWFunction DCFunc_DCDAW_flthp1g;

} // namespace lumo
