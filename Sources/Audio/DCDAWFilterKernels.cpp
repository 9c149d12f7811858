/*
 * Runs biquad and first-order filters over sample blocks and glides their coefficients, so that a
 * new setting does not arrive as a step. An init kernel must prepare the state block, passed in
 * data[0], before anything else uses it; the process kernels take that state in data[1] and carry
 * it from block to block. An update kernel starts a raised-cosine glide or, while one is running,
 * parks the new set as pending. The process kernels advance the glide, adopt its target and start
 * a pending one in mid-block if need be, then finish the block with fixed coefficients.
 */
#include "DCDAWFilterKernels.h"

#include "CAttribute.h"

#include <cmath>

namespace lumo {

namespace {

constexpr double Pi = 3.141592653589793;

// Glide samples for a rate; NaN gives 0 and huge values saturate (CAttribute::roundToInt).
int32_t glideLength(double seconds, double sampleRate)
{
    int n = 0;
    CAttribute::roundToInt(seconds * sampleRate, n);
    // A length below 1 means no glide: the update kernels then switch to the new set at once.
    return n;
}

// Raised-cosine oscillator at the start of a glide of n samples.
template <class S>
void resetOscillator(S& st)
{
    // s follows 0.5 cos(pi n / length) through the recurrence next = k s - sPrev, without a cosine
    // per sample. The old set weighs 0.5 + s, the new one 0.5 - s. For length 4 the old weight
    // runs 1, 0.854, 0.5, 0.146, and the next sample is wholly the new set. length must be at
    // least 1, which the update kernels check before any glide starts.
    const double c = std::cos(Pi / st.length);
    st.s = 0.5;
    st.sPrev = 0.5 * c;
    st.k = 2.0 * c;
    st.left = st.length;
}

// ---- Biquads ----

struct NumCommon {
    template <class C>
    static double eval(const C& c, double w, double w1, double w2)
    {
        return c(0) * w + c(1) * w1 + c(2) * w2;
    }
};
// These shortened numerators ignore coefficients they can derive, so the set must have the
// matching shape: here b1 = 2 b0 and b2 = b0.
struct NumLP {
    template <class C>
    static double eval(const C& c, double w, double w1, double w2)
    {
        return c(0) * (w + 2.0 * w1 + w2);
    }
};
// Requires b1 = -2 b0 and b2 = b0.
struct NumHP {
    template <class C>
    static double eval(const C& c, double w, double w1, double w2)
    {
        return c(0) * (w - 2.0 * w1 + w2);
    }
};
// Requires b1 = 0 and b2 = -b0.
struct NumBP {
    template <class C>
    static double eval(const C& c, double w, double, double w2)
    {
        return c(0) * (w - w2);
    }
};
// Requires b2 = b0; b1 is still read.
struct NumNotch {
    template <class C>
    static double eval(const C& c, double w, double w1, double w2)
    {
        return c(0) * (w + w2) + c(1) * w1;
    }
};

using Biquad = CDCDAWBiquadState;

// A coefficient block (b0, b1, b2, a1, a2) as a stored set with the denominator negated.
void storeSet(double* set, const double* c)
{
    // With a1 and a2 negated here, the recursion in biquadProcess consists of additions only.
    set[Biquad::B0] = c[0];
    set[Biquad::B1] = c[1];
    set[Biquad::B2] = c[2];
    set[Biquad::A1] = -c[3];
    set[Biquad::A2] = -c[4];
}

void copySet(double* to, const double* from)
{
    for (int i = 0; i < Biquad::SetSize; ++i)
        to[i] = from[i];
}

// Direct form II: w is the input plus the fed-back history, and Num forms the output from w, w1
// and w2. During a glide two filters run side by side, one on gliding coefficients with history
// w1, w2 and one on the old set with history o1, o2, and their outputs are crossfaded. Input and
// output may be the same block, as each sample is read before it is written.
template <class Num>
void biquadProcess(const CDCDAWSchedule& schedule)
{
    double* out = schedule.data[0];
    auto& st = *reinterpret_cast<CDCDAWBiquadState*>(schedule.data[1]);
    const double* in = schedule.data[2];
    const int count = schedule.count;
    int i = 0;
    double w1 = st.w1, w2 = st.w2;

    // Goes round again when a pending set starts another glide within the block. With length 100
    // and blocks of 64, the second block does the last 36 steps, then either 28 plain samples or
    // the first 28 steps of the pending glide.
    while (st.left > 0 && i < count) {
        // Copied out: the compiler cannot know that the output block does not alias the state.
        const double cur[3] = {st.cur[Biquad::B0], st.cur[Biquad::B1], st.cur[Biquad::B2]};
        const double tgt[3] = {st.tgt[Biquad::B0], st.tgt[Biquad::B1], st.tgt[Biquad::B2]};
        const double A1 = st.cur[Biquad::A1], A2 = st.cur[Biquad::A2];
        const double tA1 = st.tgt[Biquad::A1], tA2 = st.tgt[Biquad::A2];
        const double k = st.k;
        double o1 = st.o1, o2 = st.o2, s = st.s, sPrev = st.sPrev;
        const int steps = st.left < count - i ? st.left : count - i;
        const auto current = [&](int j) { return cur[j]; };
        for (int j = 0; j < steps; ++j, ++i) {
            const double x = in[i];
            // The two weights add up to 1, so both the coefficients and the outputs are blended
            // without a change of level.
            const double cn = 0.5 - s;
            const double co = 0.5 + s;
            const auto glided = [&](int c) { return cn * tgt[c] + co * cur[c]; };
            const double A1g = cn * tA1 + co * A1;
            const double A2g = cn * tA2 + co * A2;
            const double u = x + A1g * w1 + A2g * w2;
            const double yg = Num::eval(glided, u, w1, w2);
            w2 = w1;
            w1 = u;
            // The outgoing filter keeps its own history and unchanged coefficients, so the first
            // glide sample is exactly what it would have given without the update.
            const double o = x + A1 * o1 + A2 * o2;
            const double yo = Num::eval(current, o, o1, o2);
            o2 = o1;
            o1 = o;
            out[i] = cn * yg + co * yo;
            const double next = k * s - sPrev;
            sPrev = s;
            s = next;
        }
        st.o1 = o1;
        st.o2 = o2;
        st.s = s;
        st.sPrev = sPrev;
        st.left -= steps;
        // The block ended inside the glide: the stored oscillator and count resume it in the next
        // call, and the target must not be adopted yet.
        if (st.left > 0)
            break;
        // The target has to become current before the pending set overwrites it.
        copySet(st.cur, st.tgt);
        if (st.pending != 0) {
            st.pending = 0;
            copySet(st.tgt, st.pend);
            // The filter that has just arrived is now the outgoing one, so its history seeds the
            // old path of the new glide.
            st.o1 = w1;
            st.o2 = w2;
            resetOscillator(st);
        }
    }

    // Read after the glide loop, which may have replaced the current set.
    const double c[3] = {st.cur[Biquad::B0], st.cur[Biquad::B1], st.cur[Biquad::B2]};
    const double A1 = st.cur[Biquad::A1], A2 = st.cur[Biquad::A2];
    const auto coeff = [&](int j) { return c[j]; };
    for (; i < count; ++i) {
        const double w = in[i] + A1 * w1 + A2 * w2;
        out[i] = Num::eval(coeff, w, w1, w2);
        w2 = w1;
        w1 = w;
    }
    st.w1 = w1;
    st.w2 = w2;
    // A non-finite sample would recirculate for ever: the section goes back to rest, once a
    // block, so that one bad block is all that is heard of it.
    if (!std::isfinite(w1 + w2 + st.o1 + st.o2))
        st.w1 = st.w2 = st.o1 = st.o2 = 0.0;
}

// ---- First order ----

enum class FirstOrderKind { LowPass, HighPass, HighPassGain };

// One smoothed value m does all three: m moves towards x by the fraction P, the low-pass returns m
// and the high-pass what is left, x - m. Unlike the biquad, a glide needs no second filter; P
// itself is blended, and so stays between its old and new value.
template <FirstOrderKind Kind>
void firstOrderProcess(const CDCDAWSchedule& schedule)
{
    double* out = schedule.data[0];
    auto& st = *reinterpret_cast<CDCDAWFirstOrderState*>(schedule.data[1]);
    const double* in = schedule.data[2];
    const int count = schedule.count;
    int i = 0;
    double m = st.m;

    const auto output = [](double x, double mv, double g) {
        if constexpr (Kind == FirstOrderKind::LowPass)
            return mv;
        else if constexpr (Kind == FirstOrderKind::HighPass)
            return x - mv;
        else
            return (x - mv) * g;
    };

    while (st.left > 0 && i < count) {
        const double P = st.P, tP = st.tP, G = st.G, tG = st.tG, k = st.k;
        double s = st.s, sPrev = st.sPrev;
        const int steps = st.left < count - i ? st.left : count - i;
        for (int j = 0; j < steps; ++j, ++i) {
            const double x = in[i];
            const double cn = 0.5 - s;
            const double co = 0.5 + s;
            const double p = cn * tP + co * P;
            double g = 0.0;
            if constexpr (Kind == FirstOrderKind::HighPassGain)
                g = cn * tG + co * G;
            // m is updated before the output is formed, so the output already includes the present
            // sample.
            m = m + (x - m) * p;
            out[i] = output(x, m, g);
            const double next = k * s - sPrev;
            sPrev = s;
            s = next;
        }
        st.s = s;
        st.sPrev = sPrev;
        st.left -= steps;
        if (st.left > 0)
            break;
        st.P = st.tP;
        if constexpr (Kind == FirstOrderKind::HighPassGain)
            st.G = st.tG;
        // The pending set waits until the running glide has landed, so P never jumps in
        // mid-course.
        if (st.pending != 0) {
            st.pending = 0;
            st.tP = st.pP;
            st.tG = st.pG;
            resetOscillator(st);
        }
    }

    const double P = st.P, G = st.G;
    for (; i < count; ++i) {
        const double x = in[i];
        m = m + (x - m) * P;
        out[i] = output(x, m, G);
    }
    // A NaN or infinity in m would feed itself from block to block; starting again from 0 lets the
    // filter recover in the next block.
    st.m = std::isfinite(m) ? m : 0.0;
}

} // namespace

// The target and pending sets are left unset: they are read only after an update has written them.
void DCDAW_fltbiqi(const CDCDAWSchedule& schedule)
{
    auto& st = *reinterpret_cast<CDCDAWBiquadState*>(schedule.data[0]);
    storeSet(st.cur, schedule.data[1]);
    // The glide state too: every block's non-finite check reads it, glide or not, and a block
    // from the pool may hold anything.
    st.w1 = st.w2 = st.o1 = st.o2 = 0.0;
    st.left = 0;
    st.pending = 0;
    st.length = glideLength(BiquadGlideSeconds, schedule.value);
}

// Call it after DCDAW_fltbiqi, with the same layout of coefficients.
void DCDAW_fltbiqu(const CDCDAWSchedule& schedule)
{
    auto& st = *reinterpret_cast<CDCDAWBiquadState*>(schedule.data[0]);
    if (st.left > 0) {
        // A further update during the same glide overwrites this set, so only the latest one is
        // played.
        storeSet(st.pend, schedule.data[1]);
        st.pending = 1;
        return;
    }
    storeSet(st.tgt, schedule.data[1]);
    if (st.length < 1) {
        copySet(st.cur, st.tgt);
        return;
    }
    // Both paths start the glide from the same history, which makes the handover continuous.
    st.o1 = st.w1;
    st.o2 = st.w2;
    resetOscillator(st);
}

void DCDAW_fltbiqcommon(const CDCDAWSchedule& schedule) { biquadProcess<NumCommon>(schedule); }
void DCDAW_fltbiqlp(const CDCDAWSchedule& schedule) { biquadProcess<NumLP>(schedule); }
void DCDAW_fltbiqhp(const CDCDAWSchedule& schedule) { biquadProcess<NumHP>(schedule); }
void DCDAW_fltbiqbp(const CDCDAWSchedule& schedule) { biquadProcess<NumBP>(schedule); }
void DCDAW_fltbiqnotch(const CDCDAWSchedule& schedule) { biquadProcess<NumNotch>(schedule); }

// Takes b1 from c[1] and a1 from c[2]. P = 1 + a1 puts the pole at -a1, and since x - m equals -a1
// times (x - previous m), the gain G = b1 / a1 leaves a factor of -b1. For b1 = -0.9, a1 = -0.8: P
// = 0.2, G = 1.125, and a first input of 1 gives m = 0.2 and an output of 0.8 x 1.125 = 0.9.
void DCDAW_fltlphp1i(const CDCDAWSchedule& schedule)
{
    auto& st = *reinterpret_cast<CDCDAWFirstOrderState*>(schedule.data[0]);
    const double* c = schedule.data[1];
    st.P = 1.0 + c[2];
    st.G = c[1] / c[2];
    st.m = 0.0;
    st.left = 0;
    st.pending = 0;
    st.length = glideLength(FirstOrderGlideSeconds, schedule.value);
}

void DCDAW_fltlphp1u(const CDCDAWSchedule& schedule)
{
    auto& st = *reinterpret_cast<CDCDAWFirstOrderState*>(schedule.data[0]);
    const double* c = schedule.data[1];
    const double P = 1.0 + c[2];
    const double G = c[1] / c[2];
    // P and G are parked together, so that a gain never meets the pole of another set.
    if (st.left > 0) {
        st.pP = P;
        st.pG = G;
        st.pending = 1;
        return;
    }
    st.tP = P;
    st.tG = G;
    if (st.length < 1) {
        st.P = P;
        st.G = G;
        return;
    }
    // m is left alone: the glide goes on from the filter's present value.
    resetOscillator(st);
}

void DCDAW_fltlp1(const CDCDAWSchedule& schedule) { firstOrderProcess<FirstOrderKind::LowPass>(schedule); }
void DCDAW_flthp1(const CDCDAWSchedule& schedule) { firstOrderProcess<FirstOrderKind::HighPass>(schedule); }
void DCDAW_flthp1g(const CDCDAWSchedule& schedule) { firstOrderProcess<FirstOrderKind::HighPassGain>(schedule); }

// Init and update write only the state in block 0, hence mask 1; the process kernels write the
// output and the state, blocks 0 and 1, hence mask 3.
const CDCDAWFunction DCFunc_DCDAW_fltbiqi = {&DCDAW_fltbiqi, 2, 1, "DCDAW_fltbiqi"};
const CDCDAWFunction DCFunc_DCDAW_fltbiqu = {&DCDAW_fltbiqu, 2, 1, "DCDAW_fltbiqu"};
const CDCDAWFunction DCFunc_DCDAW_fltbiqcommon = {&DCDAW_fltbiqcommon, 3, 3, "DCDAW_fltbiqcommon"};
// The entries ending in 2 run the same functions, and carry the same name strings, as those
// without it.
const CDCDAWFunction DCFunc_DCDAW_fltbiqi2 = {&DCDAW_fltbiqi, 2, 1, "DCDAW_fltbiqi"};
const CDCDAWFunction DCFunc_DCDAW_fltbiqu2 = {&DCDAW_fltbiqu, 2, 1, "DCDAW_fltbiqu"};
const CDCDAWFunction DCFunc_DCDAW_fltbiqcommon2 = {&DCDAW_fltbiqcommon, 3, 3, "DCDAW_fltbiqcommon"};
const CDCDAWFunction DCFunc_DCDAW_fltbiqlp = {&DCDAW_fltbiqlp, 3, 3, "DCDAW_fltbiqlp"};
const CDCDAWFunction DCFunc_DCDAW_fltbiqhp = {&DCDAW_fltbiqhp, 3, 3, "DCDAW_fltbiqhp"};
const CDCDAWFunction DCFunc_DCDAW_fltbiqbp = {&DCDAW_fltbiqbp, 3, 3, "DCDAW_fltbiqbp"};
const CDCDAWFunction DCFunc_DCDAW_fltbiqnotch = {&DCDAW_fltbiqnotch, 3, 3, "DCDAW_fltbiqnotch"};
const CDCDAWFunction DCFunc_DCDAW_fltlphp1i = {&DCDAW_fltlphp1i, 2, 1, "DCDAW_fltlphp1i"};
const CDCDAWFunction DCFunc_DCDAW_fltlphp1u = {&DCDAW_fltlphp1u, 2, 1, "DCDAW_fltlphp1u"};
const CDCDAWFunction DCFunc_DCDAW_fltlp1 = {&DCDAW_fltlp1, 3, 3, "DCDAW_fltlp1"};
const CDCDAWFunction DCFunc_DCDAW_flthp1 = {&DCDAW_flthp1, 3, 3, "DCDAW_flthp1"};
const CDCDAWFunction DCFunc_DCDAW_flthp1g = {&DCDAW_flthp1g, 3, 3, "DCDAW_flthp1g"};

} // namespace lumo
