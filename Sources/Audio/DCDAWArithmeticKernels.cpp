/*
 * Fills an output block sample by sample from up to four input blocks and a scalar. Each kernel
 * takes its scalars out of the schedule and hands a small lambda to elementwise, whose template
 * arguments say how many input blocks to load and whether the old output is an operand too.
 * elementwise compares the output with those inputs and picks the unrolled or the one-by-one loop;
 * both evaluate the lambda through the same helper, so a formula is written once. Long zero fills,
 * and long copies without overlap, go to memset and memcpy instead. No state is kept between
 * calls.
 */
#include "DCDAWArithmeticKernels.h"

#include <cmath>
#include <cstdint>
#include <cstring>

namespace lumo {

namespace {

// Samples per unrolled step; the output is first aligned to this many bytes.
constexpr int Step = 8;
// Must stay a power of two, since the alignment test masks with this value minus one.
constexpr uintptr_t OutputAlignment = 16;
// Above this many samples copy and fill0 hand the work to the C library.
constexpr int BlockCallThreshold = 12;

// Half-open byte ranges, so blocks that merely touch do not overlap. With count 16 (128 bytes), p
// starting 8 samples after x overlaps, p starting 16 samples after x does not. The same block
// given twice counts as overlapping. count must be above 0; both callers check that first.
bool overlaps(const double* x, const double* p, int count)
{
    // Compared as integers because ordering pointers into unrelated arrays has no specified result
    // in C++.
    const auto xs = reinterpret_cast<uintptr_t>(x);
    const auto ps = reinterpret_cast<uintptr_t>(p);
    const uintptr_t bytes = static_cast<uintptr_t>(count) * sizeof(double);
    return xs < ps + bytes && ps < xs + bytes;
}

// The operation at sample n; only the operands the kernel uses are read.
template <int Ins, bool ReadsX, class Op>
inline double at(const Op& op, const double* x, const double* a, const double* b, const double* c, const double* d,
                 int n)
{
    // Operands that are not loaded reach the lambda as 0. The tests are resolved at compile time,
    // which matters for more than speed: elementwise leaves the unused input pointers null, so
    // reading them would crash.
    double xv = 0.0, av = 0.0, bv = 0.0, cv = 0.0, dv = 0.0;
    if constexpr (ReadsX)
        xv = x[n];
    if constexpr (Ins > 0)
        av = a[n];
    if constexpr (Ins > 1)
        bv = b[n];
    if constexpr (Ins > 2)
        cv = c[n];
    if constexpr (Ins > 3)
        dv = d[n];
    return op(xv, av, bv, cv, dv);
}

// No operand overlaps the output: the compiler may keep eight samples in flight.
template <int Ins, bool ReadsX, class Op>
void runSeparate(const Op& op, double* __restrict x, const double* __restrict a, const double* __restrict b,
                 const double* __restrict c, const double* __restrict d, int count)
{
    int n = 0;
    // An output address that is a multiple of 8 needs at most one single sample here. Only the
    // output is aligned; the inputs may still sit at any offset.
    while (n < count && (reinterpret_cast<uintptr_t>(x + n) & (OutputAlignment - 1)) != 0) {
        x[n] = at<Ins, ReadsX>(op, x, a, b, c, d, n);
        ++n;
    }
    // With count 21 and an output 8 bytes off alignment, one sample is done above, two steps cover
    // samples 1 to 16, and the loop below finishes 17 to 20.
    for (; n + Step <= count; n += Step)
        for (int j = 0; j < Step; ++j)
            x[n + j] = at<Ins, ReadsX>(op, x, a, b, c, d, n + j);
    for (; n < count; ++n)
        x[n] = at<Ins, ReadsX>(op, x, a, b, c, d, n);
}

// The output overlaps an operand: strictly one sample after the other, as the table reads.
template <int Ins, bool ReadsX, class Op>
void runSequential(const Op& op, double* x, const double* a, const double* b, const double* c, const double* d,
                   int count)
{
    // A sample may read what an earlier one wrote. Copying 1, 2, 3 to a place one sample further
    // on gives 1, 1, 1, because each read finds the value just stored. Unrolling could change that
    // result.
    for (int n = 0; n < count; ++n)
        x[n] = at<Ins, ReadsX>(op, x, a, b, c, d, n);
}

// Ins element-wise inputs taken from data[first] on.
template <int Ins, bool ReadsX, class Op>
void elementwise(const CDCDAWSchedule& s, const Op& op, int first = 1)
{
    const int count = s.count;
    // Needed before overlaps, which turns count into an unsigned size.
    if (count <= 0)
        return;
    double* x = s.data[0];
    // Entries past Ins stay null and are passed on, but never read.
    const double* in[4] = {};
    bool shared = false;
    for (int i = 0; i < Ins; ++i) {
        in[i] = s.data[first + i];
        // One overlapping input is enough to choose the sequential loop. Inputs may overlap each
        // other freely, as nothing is written through them. An in-place kernel's read of x needs
        // no test, since it goes through the output pointer itself.
        shared = shared || overlaps(x, in[i], count);
    }
    if (shared)
        runSequential<Ins, ReadsX>(op, x, in[0], in[1], in[2], in[3], count);
    else
        runSeparate<Ins, ReadsX>(op, x, in[0], in[1], in[2], in[3], count);
}

// Not the same as std::fmax: equal values and NaN both fall to b, so max2(NaN, 3) is 3 but max2(3,
// NaN) is NaN. Swapping the arguments at a call therefore changes results.
inline double max2(double a, double b) { return a > b ? a : b; }
inline double min2(double a, double b) { return a < b ? a : b; }

} // namespace

void DCDAW_copy(const CDCDAWSchedule& s)
{
    const int count = s.count;
    // memcpy is undefined for overlapping blocks, and memmove would give other values than the
    // sequential loop, so an overlap takes the path below. The threshold test comes first and also
    // keeps a negative count away from the size conversion.
    if (count > BlockCallThreshold && !overlaps(s.data[0], s.data[1], count)) {
        std::memcpy(s.data[0], s.data[1], static_cast<size_t>(count) * sizeof(double));
        return;
    }
    elementwise<1, false>(s, [](double, double a, double, double, double) { return a; });
}

void DCDAW_fill0(const CDCDAWSchedule& s)
{
    const int count = s.count;
    if (count > BlockCallThreshold) {
        // All bytes zero is the double +0.0, the same value the short path stores. With no input
        // there is nothing to check for overlap.
        std::memset(s.data[0], 0, static_cast<size_t>(count) * sizeof(double));
        return;
    }
    elementwise<0, false>(s, [](double, double, double, double, double) { return 0.0; });
}

void DCDAW_fillc(const CDCDAWSchedule& s)
{
    const double k = s.value;
    elementwise<0, false>(s, [k](double, double, double, double, double) { return k; });
}

void DCDAW_filld(const CDCDAWSchedule& s)
{
    // Tested here as well as in elementwise, because the next line already reads a sample, which
    // an empty block need not have.
    if (s.count <= 0)
        return;
    const double v = s.data[1][0];
    elementwise<0, false>(s, [v](double, double, double, double, double) { return v; });
}

void DCDAW_addc(const CDCDAWSchedule& s)
{
    const double k = s.value;
    elementwise<1, false>(s, [k](double, double a, double, double, double) { return a + k; });
}

void DCDAW_addcid(const CDCDAWSchedule& s)
{
    if (s.count <= 0)
        return;
    // Held in a local because a may be the output itself. With x = a = 1, 2, 3 the result is 2, 3,
    // 4; reading a[0] again for every sample would give 2, 4, 5.
    const double v = s.data[1][0];
    elementwise<0, true>(s, [v](double x, double, double, double, double) { return x + v; });
}

void DCDAW_add2(const CDCDAWSchedule& s)
{
    elementwise<2, false>(s, [](double, double a, double b, double, double) { return a + b; });
}

void DCDAW_add2i(const CDCDAWSchedule& s)
{
    elementwise<1, true>(s, [](double x, double a, double, double, double) { return x + a; });
}

void DCDAW_add3(const CDCDAWSchedule& s)
{
    // Summed from left to right, which matters for rounding: 1e16, -1e16 and 1 give 1, while
    // adding the last two first would give 0.
    elementwise<3, false>(s, [](double, double a, double b, double c, double) { return a + b + c; });
}

void DCDAW_add4(const CDCDAWSchedule& s)
{
    elementwise<4, false>(s, [](double, double a, double b, double c, double d) { return a + b + c + d; });
}

void DCDAW_sub2(const CDCDAWSchedule& s)
{
    elementwise<2, false>(s, [](double, double a, double b, double, double) { return a - b; });
}

void DCDAW_add2mul(const CDCDAWSchedule& s)
{
    const double k = s.value;
    elementwise<2, false>(s, [k](double, double a, double b, double, double) { return (a + b) * k; });
}

void DCDAW_add3mul(const CDCDAWSchedule& s)
{
    const double k = s.value;
    elementwise<3, false>(s, [k](double, double a, double b, double c, double) { return (a + b + c) * k; });
}

void DCDAW_add2mul1c(const CDCDAWSchedule& s)
{
    const double k = s.value;
    // Only a is scaled. For a = 4, b = 1, k = 0.5 this gives 3, where DCDAW_add2mul gives 2.5.
    elementwise<2, false>(s, [k](double, double a, double b, double, double) { return a * k + b; });
}

void DCDAW_add2mul1ci(const CDCDAWSchedule& s)
{
    const double k = s.value;
    // Adds a scaled block to what the output already holds, so the output must contain valid
    // samples beforehand: x = 0.5, a = 0.8, k = 0.25 gives 0.7.
    elementwise<1, true>(s, [k](double x, double a, double, double, double) { return a * k + x; });
}

void DCDAW_mulc(const CDCDAWSchedule& s)
{
    const double k = s.value;
    elementwise<1, false>(s, [k](double, double a, double, double, double) { return a * k; });
}

void DCDAW_mulci(const CDCDAWSchedule& s)
{
    const double k = s.value;
    elementwise<0, true>(s, [k](double x, double, double, double, double) { return x * k; });
}

void DCDAW_mul2(const CDCDAWSchedule& s)
{
    elementwise<2, false>(s, [](double, double a, double b, double, double) { return a * b; });
}

void DCDAW_mul2i(const CDCDAWSchedule& s)
{
    elementwise<1, true>(s, [](double x, double a, double, double, double) { return x * a; });
}

void DCDAW_mul2addi(const CDCDAWSchedule& s)
{
    // Multiply and accumulate: repeated calls on one output sum their products, so the output has
    // to be cleared or filled before the first.
    elementwise<2, true>(s, [](double x, double a, double b, double, double) { return a * b + x; });
}

void DCDAW_div2(const CDCDAWSchedule& s)
{
    elementwise<2, false>(s, [](double, double a, double b, double, double) { return a / b; });
}

void DCDAW_max2(const CDCDAWSchedule& s)
{
    elementwise<2, false>(s, [](double, double a, double b, double, double) { return max2(a, b); });
}

void DCDAW_max2i(const CDCDAWSchedule& s)
{
    // x stands second so that a tie or a NaN in either operand leaves the output as it was.
    elementwise<1, true>(s, [](double x, double a, double, double, double) { return max2(a, x); });
}

void DCDAW_max3(const CDCDAWSchedule& s)
{
    elementwise<3, false>(s, [](double, double a, double b, double c, double) { return max2(max2(a, b), c); });
}

void DCDAW_max4(const CDCDAWSchedule& s)
{
    // Compared as two pairs. The grouping decides which operand survives a NaN, so it is part of
    // the result.
    elementwise<4, false>(s,
                          [](double, double a, double b, double c, double d) { return max2(max2(a, b), max2(c, d)); });
}

void DCDAW_min2(const CDCDAWSchedule& s)
{
    elementwise<2, false>(s, [](double, double a, double b, double, double) { return min2(a, b); });
}

void DCDAW_min3(const CDCDAWSchedule& s)
{
    elementwise<3, false>(s, [](double, double a, double b, double c, double) { return min2(min2(a, b), c); });
}

void DCDAW_min4(const CDCDAWSchedule& s)
{
    elementwise<4, false>(s,
                          [](double, double a, double b, double c, double d) { return min2(min2(a, b), min2(c, d)); });
}

void DCDAW_mix(const CDCDAWSchedule& s)
{
    const double k = s.value;
    // A crossfade with one multiplication: k = 0 gives b, k = 1 gives a up to rounding, and a = 8,
    // b = 4, k = 0.25 gives 5. k is not limited, so values outside 0 to 1 extrapolate.
    elementwise<2, false>(s, [k](double, double a, double b, double, double) { return (a - b) * k + b; });
}

void DCDAW_mix2(const CDCDAWSchedule& s)
{
    if (s.count <= 0)
        return;
    // The gain block needs two samples even when count is 1. It is not one of the two element-wise
    // inputs, so it takes no part in the overlap test; reading both gains first keeps them
    // constant even if the output covers them.
    const double ga = s.data[3][0];
    const double gb = s.data[3][1];
    elementwise<2, false>(s, [ga, gb](double, double a, double b, double, double) { return a * ga + b * gb; });
}

void DCDAW_mixb(const CDCDAWSchedule& s)
{
    // The crossfade of DCDAW_mix with a weight for each sample, taken from c.
    elementwise<3, false>(s, [](double, double a, double b, double c, double) { return (a - b) * c + b; });
}

void DCDAW_mixbc(const CDCDAWSchedule& s)
{
    const double k = s.value;
    // k scales the finished blend, not the weight: a = 8, b = 4, c = 0.25, k = 0.5 gives 5 x 0.5 =
    // 2.5.
    elementwise<3, false>(s, [k](double, double a, double b, double c, double) { return ((a - b) * c + b) * k; });
}

void DCDAW_abs(const CDCDAWSchedule& s)
{
    elementwise<1, false>(s, [](double, double a, double, double, double) { return std::fabs(a); });
}

void DCDAW_sqrt(const CDCDAWSchedule& s)
{
    // A negative sample gives NaN rather than 0.
    elementwise<1, false>(s, [](double, double a, double, double, double) { return std::sqrt(a); });
}

void DCDAW_clip(const CDCDAWSchedule& s)
{
    const double k = s.value;
    // With k = 1, 1.5 becomes 1, -2 becomes -1 and 0.3 passes. The limits are -k and k only for k
    // at or above 0; with k = -1 an input of 0 comes out as -1.
    elementwise<1, false>(s, [k](double, double a, double, double, double) { return k < a ? k : (-k > a ? -k : a); });
}

// Namespace-scope constants are local to their source file by default; the extern declarations in
// the included header are what make these visible elsewhere. Fields are the function, the block
// count, the written-block mask and the name.
const CDCDAWFunction DCFunc_DCDAW_copy = {&DCDAW_copy, 2, 1, "DCDAW_copy"};
const CDCDAWFunction DCFunc_DCDAW_fill0 = {&DCDAW_fill0, 1, 1, "DCDAW_fill0"};
const CDCDAWFunction DCFunc_DCDAW_fillc = {&DCDAW_fillc, 1, 1, "DCDAW_fillc"};
const CDCDAWFunction DCFunc_DCDAW_filld = {&DCDAW_filld, 2, 1, "DCDAW_filld"};
const CDCDAWFunction DCFunc_DCDAW_addc = {&DCDAW_addc, 2, 1, "DCDAW_addc"};
// Two blocks although the kernel has no element-wise input: the one holding the scalar counts too.
const CDCDAWFunction DCFunc_DCDAW_addcid = {&DCDAW_addcid, 2, 1, "DCDAW_addcid"};
const CDCDAWFunction DCFunc_DCDAW_add2 = {&DCDAW_add2, 3, 1, "DCDAW_add2"};
const CDCDAWFunction DCFunc_DCDAW_add2i = {&DCDAW_add2i, 2, 1, "DCDAW_add2i"};
const CDCDAWFunction DCFunc_DCDAW_add3 = {&DCDAW_add3, 4, 1, "DCDAW_add3"};
const CDCDAWFunction DCFunc_DCDAW_add4 = {&DCDAW_add4, 5, 1, "DCDAW_add4"};
const CDCDAWFunction DCFunc_DCDAW_sub2 = {&DCDAW_sub2, 3, 1, "DCDAW_sub2"};
const CDCDAWFunction DCFunc_DCDAW_add2mul = {&DCDAW_add2mul, 3, 1, "DCDAW_add2mul"};
const CDCDAWFunction DCFunc_DCDAW_add3mul = {&DCDAW_add3mul, 4, 1, "DCDAW_add3mul"};
const CDCDAWFunction DCFunc_DCDAW_add2mul1c = {&DCDAW_add2mul1c, 3, 1, "DCDAW_add2mul1c"};
const CDCDAWFunction DCFunc_DCDAW_add2mul1ci = {&DCDAW_add2mul1ci, 2, 1, "DCDAW_add2mul1ci"};
const CDCDAWFunction DCFunc_DCDAW_mulc = {&DCDAW_mulc, 2, 1, "DCDAW_mulc"};
const CDCDAWFunction DCFunc_DCDAW_mulci = {&DCDAW_mulci, 1, 1, "DCDAW_mulci"};
const CDCDAWFunction DCFunc_DCDAW_mul2 = {&DCDAW_mul2, 3, 1, "DCDAW_mul2"};
const CDCDAWFunction DCFunc_DCDAW_mul2i = {&DCDAW_mul2i, 2, 1, "DCDAW_mul2i"};
const CDCDAWFunction DCFunc_DCDAW_mul2addi = {&DCDAW_mul2addi, 3, 1, "DCDAW_mul2addi"};
const CDCDAWFunction DCFunc_DCDAW_div2 = {&DCDAW_div2, 3, 1, "DCDAW_div2"};
const CDCDAWFunction DCFunc_DCDAW_max2 = {&DCDAW_max2, 3, 1, "DCDAW_max2"};
const CDCDAWFunction DCFunc_DCDAW_max2i = {&DCDAW_max2i, 2, 1, "DCDAW_max2i"};
const CDCDAWFunction DCFunc_DCDAW_max3 = {&DCDAW_max3, 4, 1, "DCDAW_max3"};
const CDCDAWFunction DCFunc_DCDAW_max4 = {&DCDAW_max4, 5, 1, "DCDAW_max4"};
const CDCDAWFunction DCFunc_DCDAW_min2 = {&DCDAW_min2, 3, 1, "DCDAW_min2"};
const CDCDAWFunction DCFunc_DCDAW_min3 = {&DCDAW_min3, 4, 1, "DCDAW_min3"};
const CDCDAWFunction DCFunc_DCDAW_min4 = {&DCDAW_min4, 5, 1, "DCDAW_min4"};
const CDCDAWFunction DCFunc_DCDAW_mix = {&DCDAW_mix, 3, 1, "DCDAW_mix"};
// Output, a, b and the block with the two gains.
const CDCDAWFunction DCFunc_DCDAW_mix2 = {&DCDAW_mix2, 4, 1, "DCDAW_mix2"};
const CDCDAWFunction DCFunc_DCDAW_mixb = {&DCDAW_mixb, 4, 1, "DCDAW_mixb"};
const CDCDAWFunction DCFunc_DCDAW_mixbc = {&DCDAW_mixbc, 4, 1, "DCDAW_mixbc"};
const CDCDAWFunction DCFunc_DCDAW_abs = {&DCDAW_abs, 2, 1, "DCDAW_abs"};
const CDCDAWFunction DCFunc_DCDAW_sqrt = {&DCDAW_sqrt, 2, 1, "DCDAW_sqrt"};
const CDCDAWFunction DCFunc_DCDAW_clip = {&DCDAW_clip, 2, 1, "DCDAW_clip"};

} // namespace lumo
