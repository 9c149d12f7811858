#pragma once
// Element-wise kernels on sample blocks, run through a CDCDAWSchedule: data[0] is the output x
// (also read by the in-place kernels, whose names end in "i"), data[1] to data[4] the inputs
// a, b, c, d, value the scalar k, count the samples; a count of 0 or less writes nothing.
//
// Each sample n is computed exactly as written below, in that order of operations, so a
// comparison with NaN selects its second candidate (max2 gives b, max2i keeps x) and clip
// passes NaN through. filld and addcid take their scalar from a[0], mix2 its two gains from
// c[0] and c[1]; these are read once, before any output is written.
//
// When the output does not overlap an input within count samples the kernels run unrolled
// steps of eight samples after aligning the output to 16 bytes; otherwise one sample after the
// other in increasing order. Both give the same values. Nothing allocates.
#include "CDCDAWContext.h"

namespace lumo {

void DCDAW_copy(const CDCDAWSchedule& schedule);       // x = a
void DCDAW_fill0(const CDCDAWSchedule& schedule);      // x = 0
void DCDAW_fillc(const CDCDAWSchedule& schedule);      // x = k
void DCDAW_filld(const CDCDAWSchedule& schedule);      // x = a[0]
void DCDAW_addc(const CDCDAWSchedule& schedule);       // x = a + k
void DCDAW_addcid(const CDCDAWSchedule& schedule);     // x = x + a[0]
void DCDAW_add2(const CDCDAWSchedule& schedule);       // x = a + b
void DCDAW_add2i(const CDCDAWSchedule& schedule);      // x = x + a
void DCDAW_add3(const CDCDAWSchedule& schedule);       // x = a + b + c
void DCDAW_add4(const CDCDAWSchedule& schedule);       // x = a + b + c + d
void DCDAW_sub2(const CDCDAWSchedule& schedule);       // x = a - b
void DCDAW_add2mul(const CDCDAWSchedule& schedule);    // x = (a + b) k
void DCDAW_add3mul(const CDCDAWSchedule& schedule);    // x = (a + b + c) k
void DCDAW_add2mul1c(const CDCDAWSchedule& schedule);  // x = a k + b
void DCDAW_add2mul1ci(const CDCDAWSchedule& schedule); // x = a k + x
void DCDAW_mulc(const CDCDAWSchedule& schedule);       // x = a k
void DCDAW_mulci(const CDCDAWSchedule& schedule);      // x = x k
void DCDAW_mul2(const CDCDAWSchedule& schedule);       // x = a b
void DCDAW_mul2i(const CDCDAWSchedule& schedule);      // x = x a
void DCDAW_mul2addi(const CDCDAWSchedule& schedule);   // x = a b + x
void DCDAW_div2(const CDCDAWSchedule& schedule);       // x = a / b (IEEE: a zero b gives inf or NaN)
void DCDAW_max2(const CDCDAWSchedule& schedule);       // x = a > b ? a : b
void DCDAW_max2i(const CDCDAWSchedule& schedule);      // x = a > x ? a : x
void DCDAW_max3(const CDCDAWSchedule& schedule);       // m = max2(a, b); x = m > c ? m : c
void DCDAW_max4(const CDCDAWSchedule& schedule);       // max2(max2(a, b), max2(c, d))
void DCDAW_min2(const CDCDAWSchedule& schedule);       // x = a < b ? a : b
void DCDAW_min3(const CDCDAWSchedule& schedule);
void DCDAW_min4(const CDCDAWSchedule& schedule);
void DCDAW_mix(const CDCDAWSchedule& schedule);        // x = (a - b) k + b
void DCDAW_mix2(const CDCDAWSchedule& schedule);       // x = a c[0] + b c[1]
void DCDAW_mixb(const CDCDAWSchedule& schedule);       // x = (a - b) c + b
void DCDAW_mixbc(const CDCDAWSchedule& schedule);      // x = ((a - b) c + b) k
void DCDAW_abs(const CDCDAWSchedule& schedule);        // x = a with its sign bit cleared
void DCDAW_sqrt(const CDCDAWSchedule& schedule);       // x = sqrt(a)
void DCDAW_clip(const CDCDAWSchedule& schedule);       // x = k < a ? k : (-k > a ? -k : a)

// Descriptors for running them through the context: the block count is the output plus the
// blocks the kernel reads, the written-block mask 1.
extern const CDCDAWFunction DCFunc_DCDAW_copy;
extern const CDCDAWFunction DCFunc_DCDAW_fill0;
extern const CDCDAWFunction DCFunc_DCDAW_fillc;
extern const CDCDAWFunction DCFunc_DCDAW_filld;
extern const CDCDAWFunction DCFunc_DCDAW_addc;
extern const CDCDAWFunction DCFunc_DCDAW_addcid;
extern const CDCDAWFunction DCFunc_DCDAW_add2;
extern const CDCDAWFunction DCFunc_DCDAW_add2i;
extern const CDCDAWFunction DCFunc_DCDAW_add3;
extern const CDCDAWFunction DCFunc_DCDAW_add4;
extern const CDCDAWFunction DCFunc_DCDAW_sub2;
extern const CDCDAWFunction DCFunc_DCDAW_add2mul;
extern const CDCDAWFunction DCFunc_DCDAW_add3mul;
extern const CDCDAWFunction DCFunc_DCDAW_add2mul1c;
extern const CDCDAWFunction DCFunc_DCDAW_add2mul1ci;
extern const CDCDAWFunction DCFunc_DCDAW_mulc;
extern const CDCDAWFunction DCFunc_DCDAW_mulci;
extern const CDCDAWFunction DCFunc_DCDAW_mul2;
extern const CDCDAWFunction DCFunc_DCDAW_mul2i;
extern const CDCDAWFunction DCFunc_DCDAW_mul2addi;
extern const CDCDAWFunction DCFunc_DCDAW_div2;
extern const CDCDAWFunction DCFunc_DCDAW_max2;
extern const CDCDAWFunction DCFunc_DCDAW_max2i;
extern const CDCDAWFunction DCFunc_DCDAW_max3;
extern const CDCDAWFunction DCFunc_DCDAW_max4;
extern const CDCDAWFunction DCFunc_DCDAW_min2;
extern const CDCDAWFunction DCFunc_DCDAW_min3;
extern const CDCDAWFunction DCFunc_DCDAW_min4;
extern const CDCDAWFunction DCFunc_DCDAW_mix;
extern const CDCDAWFunction DCFunc_DCDAW_mix2;
extern const CDCDAWFunction DCFunc_DCDAW_mixb;
extern const CDCDAWFunction DCFunc_DCDAW_mixbc;
extern const CDCDAWFunction DCFunc_DCDAW_abs;
extern const CDCDAWFunction DCFunc_DCDAW_sqrt;
extern const CDCDAWFunction DCFunc_DCDAW_clip;

} // namespace lumo
