#pragma once
// The saturation stage's per-sample steps, written once for any number type V with double's
// arithmetic: the processor's loop of one channel (double), its loop of two channels in lanes
// (CDoublePair), and tools that follow the loops' arithmetic step by step. The loops themselves
// are CDSPModVizUvez's.
#include "CDoublePair.h"
#include "DSPSaturationCurve.h"

#include <cmath>

namespace lumo::vizuvez {

// A value affine in a stage's control e: X(e) = at0 + e perE. The control is e0 + eNew R with the
// detector's soft clip R = num / den still undivided, so the loops form X(e) den instead, as
// (at0 + e0 perE) den + perR num with perR = eNew perE: no value of the curve waits for the soft
// clip's division, and den joins the curve's own.
template <class V>
struct CAffine {
    V at0, perE, perR;
};

// The sample loop's coefficients, for one channel (V = double) or for two, one per lane. Every
// value the curve needs is affine in the control value e and is formed from e's parts directly,
// so that nothing waits for a hardness or a knee to be formed first.
template <class V>
struct CLoopCoeffs {
    // The stage drive w, and w times oNew and oKeep (see CLateDrive).
    V w, oW, kW;
    // The drive point is v w + u(e), u(e) = b1 + e db.
    CAffine<V> u;
    // Distances past the knees, positive when the input is beyond one: v w + dP(e) past the
    // positive knee kP, dN(e) - v w past the negative one. The negative half-wave is clipped as
    // 0.9 kN - 0.9 (1 + kN) R((0.9 kN - u) / (0.9 (1 + kN))): the curve's stretch by 1 / 0.9 and
    // shrink by 0.9 are folded into its knee 0.9 kN and span 0.9 (1 + kN).
    CAffine<V> dP, dN;
    // The knees and their spans (the spans' magnitudes are taken after forming).
    CAffine<V> kp, sp, kn, sn;
    V kd, kl, kx, kh;
    // The detector's clip argument X q formed straight from the source with q's update folded
    // in: (tq q + tp p) + ts source.
    V tq, tp, ts;
    // q and the control are formed straight from the source and the clipper output: the state
    // updates' nested differences fold into one product each.
    V qSource, qKeep, eKeep, eNew;
    // o = M b with the new b is M (1 - kL) b + M kL (1 - kD)(y - a) with the old a and b,
    // formed as (oKeep b - oNew a) + oNew y so that y waits for one product and one sum; at rest
    // y = a and the two products cancel exactly.
    V oNew, oKeep;
};

// The coefficients in another number type W: f makes each value from the same field of every set
// given, such as one set per lane.
template <class W, class F, class... C>
CLoopCoeffs<W> mapCoeffs(F f, const C&... x)
{
    using K = CLoopCoeffs<double>;
    const auto v = [&](double K::*m) { return f((x.*m)...); };
    const auto a = [&](CAffine<double> K::*m) {
        return CAffine<W> { f((x.*m).at0...), f((x.*m).perE...), f((x.*m).perR...) };
    };
    return { v(&K::w), v(&K::oW), v(&K::kW), a(&K::u), a(&K::dP), a(&K::dN), a(&K::kp), a(&K::sp), a(&K::kn),
        a(&K::sn), v(&K::kd), v(&K::kl), v(&K::kx), v(&K::kh), v(&K::tq), v(&K::tp), v(&K::ts), v(&K::qSource),
        v(&K::qKeep), v(&K::eKeep), v(&K::eNew), v(&K::oNew), v(&K::oKeep) };
}

// A stage's control for this sample: e0 + eNew R with the soft clip R = num / den undivided (den
// is positive), and e itself, formed beside the curve for the solo output.
template <class V>
struct CControl {
    V e0, num, den, e;
};

// X(e) times the control's denominator.
template <class V>
[[gnu::always_inline]] inline V timesDen(const CControl<V>& k, const CAffine<V>& x)
{
    return (x.at0 + k.e0 * x.perE) * k.den + x.perR * k.num;
}

// (X(e) + shift) times the control's denominator, for a shift known before the control is.
template <class V>
[[gnu::always_inline]] inline V timesDen(const CControl<V>& k, const CAffine<V>& x, V shift)
{
    return ((x.at0 + k.e0 * x.perE) + shift) * k.den + x.perR * k.num;
}

// A stage's scaled output before any factor, and what the next stage reads of it: the clipper
// output less the old DC-block state, and the old output state.
template <class V>
struct CStageOut {
    V o, dy, b;
};

// What the curve of a stage reads of its input v, times the control's denominator: the drive
// point u, formed at once, and the distance past the knee on u's side of 0, formed once the side
// is known. Stage 1's input is known before its control, which waits for the previous sample's
// output: v w joins each value before the product with den.
template <class V>
struct CEarlyDrive {
    V u, vw;
    V pastP(const CLoopCoeffs<V>& c, const CControl<V>& k) const { return timesDen(k, c.dP, vw); }
    V pastN(const CLoopCoeffs<V>& c, const CControl<V>& k) const { return timesDen(k, c.dN, 0.0 - vw); }
};

template <class V>
[[gnu::always_inline]] inline CEarlyDrive<V> earlyDrive(const CLoopCoeffs<V>& c, const CControl<V>& k, V v)
{
    const V vw = v * c.w;
    return { timesDen(k, c.u, vw), vw };
}

// Stages 2 and 3 take the output of the stage before, v = oNew dy + oKeep b from that stage's
// CStageOut, which is known after their control: v w den is formed from dy and b themselves, so
// that the clipper output y waits for one product and a sum, not for o first. At rest dy and b
// are 0 and every value is what stage 1 gives at rest, exactly.
template <class V>
struct CLateDrive {
    V u, dyG, bK;
    V pastP(const CLoopCoeffs<V>& c, const CControl<V>& k) const { return dyG + (bK + timesDen(k, c.dP)); }
    V pastN(const CLoopCoeffs<V>& c, const CControl<V>& k) const { return (timesDen(k, c.dN) - bK) - dyG; }
};

template <class V>
[[gnu::always_inline]] inline CLateDrive<V> lateDrive(const CLoopCoeffs<V>& c, const CControl<V>& k,
    const CStageOut<V>& before)
{
    const V dyG = before.dy * (c.oW * k.den);
    const V bK = before.b * (c.kW * k.den);
    return { dyG + (bK + timesDen(k, c.u)), dyG, bK };
}

inline double magnitude(double x) { return std::fabs(x); }
inline CDoublePair magnitude(CDoublePair x) { return abs(x); }

// The curve at control k for a stage's drive (CEarlyDrive or CLateDrive), for one channel: the
// identity up to the knees; beyond one, the knee plus its clipped part, a quotient of two
// polynomials in the distance past the knee and the knee's span. Below the negative knee the
// input passes as u. Every value is formed times the control's denominator, which the curve's
// quotient cancels: one division in all.
template <class V, class D>
[[gnu::always_inline]] inline V curve(const CLoopCoeffs<V>& c, const D& drive, const CControl<V>& k)
{
    const V u = drive.u;
    if (u >= 0.0) {
        const V d = drive.pastP(c, k);
        if (d <= 0.0)
            return u / k.den;
        const CQuotient<V> q = DSP_saturationKnee(d, magnitude(timesDen(k, c.sp)));
        return (timesDen(k, c.kp) * q.den + q.num) / (q.den * k.den);
    }
    const V d = drive.pastN(c, k);
    if (d <= 0.0)
        return u / k.den;
    const CQuotient<V> q = DSP_saturationKnee(d, magnitude(timesDen(k, c.sn)));
    return (timesDen(k, c.kn) * q.den - q.num) / (q.den * k.den);
}

// curve for two channels as the lanes of V (CDoublePair, or a type with its comparisons, laneBits
// and select). When both lanes' drive points fall on one side of 0, a branch takes that side, as
// the one-channel curve does: predicted, it lets the knee's arithmetic start without waiting for
// the sign. Otherwise each lane takes its side's distance, span, knee and clipped part, exactly
// what curve computes there. Where both lanes are inside their knees, a branch passes the drive
// point on without the knee's arithmetic; where either is past its knee, past or not is a select
// of the quotient's parts, which then waits for the knee in both lanes.
template <class V, class D>
[[gnu::always_inline]] inline V laneCurve(const CLoopCoeffs<V>& c, const D& drive, const CControl<V>& k)
{
    const V u = drive.u;
    const auto positive = u >= V::both(0.0);
    const int sides = laneBits(positive);
    V d;
    if (sides == 3)
        d = drive.pastP(c, k);
    else if (sides == 0)
        d = drive.pastN(c, k);
    else
        d = select(positive, drive.pastP(c, k), drive.pastN(c, k));
    const auto inside = d <= V::both(0.0);
    if (laneBits(inside) == 3)
        return u / k.den;
    V beyond;
    CQuotient<V> q;
    if (sides == 3) {
        q = DSP_saturationKnee(d, magnitude(timesDen(k, c.sp)));
        beyond = timesDen(k, c.kp) * q.den + q.num;
    } else if (sides == 0) {
        q = DSP_saturationKnee(d, magnitude(timesDen(k, c.sn)));
        beyond = timesDen(k, c.kn) * q.den - q.num;
    } else {
        q = DSP_saturationKnee(d, magnitude(select(positive, timesDen(k, c.sp), timesDen(k, c.sn))));
        const V knee = select(positive, timesDen(k, c.kp), timesDen(k, c.kn));
        beyond = select(positive, knee * q.den + q.num, knee * q.den - q.num);
    }
    return select(inside, u, beyond) / select(inside, k.den, q.den * k.den);
}

// The steps of a stage that are the same arithmetic in one channel and in lanes, so that both
// keep one order of operations.
struct CStageSteps {
    // The control, from the detector's source signal and t, clipArgument's X q of the updated q.
    // The soft clip's division feeds only the envelope, which the next sample reads, and e.
    template <class V, class S>
    [[gnu::always_inline]] static CControl<V> detect(const CLoopCoeffs<V>& c, S& s, V source, V t)
    {
        const V d = source - s.p;
        s.p = d * c.kh + s.p;
        s.q = s.q * c.qKeep + c.qSource * d;
        const CQuotient<V> clip = DSP_softClipParts(t, magnitude(t));
        const V r = clip.num / clip.den;
        const V e0 = 0.5 + c.eKeep * s.r;
        s.r = (r - s.r) * c.kx + s.r;
        return { e0, clip.num, clip.den, e0 + c.eNew * r };
    }
    template <class V, class S>
    [[gnu::always_inline]] static V clipArgument(const CLoopCoeffs<V>& c, const S& s, V source)
    {
        return (c.tq * s.q + c.tp * s.p) + c.ts * source;
    }
    // The clipper output y through the DC block and the low-pass.
    template <class V, class S>
    [[gnu::always_inline]] static CStageOut<V> filter(const CLoopCoeffs<V>& c, S& s, V y)
    {
        const V o = (c.oKeep * s.b - c.oNew * s.a) + c.oNew * y;
        const V dy = y - s.a;
        const V b = s.b;
        s.a = dy * c.kd + s.a;
        s.b = ((y - s.a) - s.b) * c.kl + s.b;
        return { o, dy, b };
    }
};

// One sample through the three stages, for the one-channel loop (V = double) and the two-lane
// loop alike. f is the multiplying input, used only with Factor. The detectors read the previous
// sample's outputs: stage 1 that of stage 2, stages 2 and 3 that of stage 3. Stages 2 and 3 thus
// run one detector on one source from one rest, so their detector states are always equal: the
// loops run stage 2's for both and copy its states to stage 3's record when they save.
template <bool Factor, bool Solo, class Loop, class V>
[[gnu::always_inline]] inline V sampleStages(Loop& l, V x, V f)
{
    const auto& c = l.c;
    const CControl<V> k1 = l.detect(l.s1, l.s2.o);
    const CStageOut<V> y1 = CStageSteps::filter(c, l.s1, l.clip(earlyDrive(c, k1, 0.0 - x), k1));
    l.s1.o = y1.o;
    const CControl<V> k3 = l.detect(l.s2, l.s3.o);
    const CStageOut<V> y2 = CStageSteps::filter(c, l.s2, l.clip(lateDrive(c, k3, y1), k3));
    l.s2.o = y2.o;
    const V o3 = CStageSteps::filter(c, l.s3, l.clip(lateDrive(c, k3, y2), k3)).o;
    if constexpr (Factor)
        l.s3.o = f * o3;
    else
        l.s3.o = o3;
    return Solo ? k3.e - 0.5 : l.s3.o;
}

} // namespace lumo::vizuvez
