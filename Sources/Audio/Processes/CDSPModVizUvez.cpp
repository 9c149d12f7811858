#include "CDSPModVizUvez.h"

#include "CDoublePair.h"
#include "DSPOnePole.h"
#include "DSPSaturationCurve.h"

#include <cmath>

namespace lumo {

namespace {

constexpr double TwoPi = 6.283185307179586;
constexpr int ControlPoints = 6;
constexpr int ProbeAmplitudes = 6;

} // namespace

void CDSPModVizUvez::applySlots(const double* v, double fs)
{
    drive = v[0];
    hardness1 = v[1];
    hardness2 = v[2];
    hardnessN = v[3];
    bias1 = v[4];
    lpFreq = v[5];
    xhpFreq = v[6];
    xlpFreq = v[7];
    xGain = v[8];
    solo = v[9] >= 0.5;
    outGainCorr = v[10];

    const double radPerHz = TwoPi / fs;
    kD = DSP_onePoleCoeff(10.0 * radPerHz);
    kL = lpFreq > 21000.0 ? 1.0 : DSP_onePoleCoeff(lpFreq * radPerHz);
    kH = DSP_onePoleCoeff(xhpFreq * radPerHz);
    kX = DSP_onePoleCoeff(xlpFreq * radPerHz);

    biasEnd = DSP_saturationBiasEnd(bias1, hardness1, hardness2);
    biasSpan = biasEnd - bias1;
    hardSpan = hardness2 - hardness1;
    negComplement = 1.0 - hardnessN;
    stageDrive = DSP_saturationStageDrive(drive);

    // The gain that brings probes of six amplitudes, around six operating points along the control
    // range, back to their own RMS level; negative, so that three stages invert the inverted input
    // back into phase.
    const double w = stageDrive;
    double sum = 0.0;
    for (int i = 0; i < ControlPoints; ++i) {
        const double t = static_cast<double>(i) / 5.0;
        const double b = t * (biasEnd - bias1) + bias1;
        const double h = hardSpan * t + hardness1;
        const double m = DSP_saturationCurve(b, h, negComplement);
        for (int j = 0; j < ProbeAmplitudes; ++j) {
            const double a = static_cast<double>(j) * 0.6 / 5.0 + 0.05;
            const double up = a / (DSP_saturationCurve(w * a + b, h, negComplement) - m);
            const double down = a / (DSP_saturationCurve(-a * w + b, h, negComplement) - m);
            sum += up * up;
            sum += down * down;
        }
    }
    double m = -std::sqrt(sum / 72.0);
    if (w > 1.0)
        m *= std::exp(std::log(w) * outGainCorr);
    makeup = m >= -MaxMakeupGain ? m : -MaxMakeupGain; // NaN too
    clear();
}

void CDSPModVizUvez::clear()
{
    // The loops' curve at control 0.5 and a silent input, so that silence stays exactly silent.
    restValue = restCurve();
    for (CStage& s : stages) {
        s = CStage();
        s.a = restValue;
    }
}

namespace {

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

} // namespace

// The sample loop's working copy: coefficients and the stages' states in locals, so that the
// loop keeps them in registers; two of them run two channels in one pass.
struct CDSPModVizUvez::CLoop {
    CLoopCoeffs<double> c;
    CStage s1, s2, s3;

    explicit CLoop(const CDSPModVizUvez& m)
        : s1(m.stages[0]), s2(m.stages[1]), s3(m.stages[2])
    {
        const double kp0 = 0.999999 * m.hardness1;
        const double kpE = 0.999999 * m.hardSpan;
        const double kn0 = -0.999999 * (1.0 - (1.0 - m.hardness1) * m.negComplement);
        const double knE = -0.999999 * m.negComplement * m.hardSpan;
        const double qSource = m.kX * (1.0 - m.kH);
        const double qKeep = 1.0 - m.kX;
        const double eNew = 0.5 * m.kX;
        const auto affine = [eNew](double at0, double perE) { return CAffine<double> { at0, perE, eNew * perE }; };
        const double oNew = m.makeup * m.kL * (1.0 - m.kD);
        const double oKeep = m.makeup * (1.0 - m.kL);
        c = { .w = m.stageDrive,
            .oW = oNew * m.stageDrive,
            .kW = oKeep * m.stageDrive,
            .u = affine(m.bias1, m.biasSpan),
            .dP = affine(m.bias1 - kp0, m.biasSpan - kpE),
            .dN = affine(0.9 * kn0 - m.bias1, 0.9 * knE - m.biasSpan),
            .kp = affine(kp0, kpE),
            .sp = affine(1.0 - kp0, -kpE),
            .kn = affine(0.9 * kn0, 0.9 * knE),
            .sn = affine(0.9 + 0.9 * kn0, 0.9 * knE),
            .kd = m.kD,
            .kl = m.kL,
            .kx = m.kX,
            .kh = m.kH,
            .tq = m.xGain * qKeep,
            .tp = -(m.xGain * qSource),
            .ts = m.xGain * qSource,
            .qSource = qSource,
            .qKeep = qKeep,
            .eKeep = 0.5 * (1.0 - m.kX),
            .eNew = eNew,
            .oNew = oNew,
            .oKeep = oKeep };
    }
    void save(CDSPModVizUvez& m) const
    {
        m.stages[0] = s1;
        m.stages[1] = s2;
        m.stages[2] = { s3.a, s3.b, s2.p, s2.q, s2.r, s3.o };
    }

    // The curve at control k for a stage's drive (CEarlyDrive or CLateDrive): the identity up to
    // the knees; beyond one, the knee plus its clipped part, a quotient of two polynomials in the
    // distance past the knee and the knee's span. Below the negative knee the input passes as u.
    // Every value is formed times the control's denominator, which the curve's quotient cancels:
    // one division in all.
    template <class D>
    [[gnu::always_inline]] double clip(const D& drive, const CControl<double>& k) const
    {
        const double u = drive.u;
        if (u >= 0.0) {
            const double d = drive.pastP(c, k);
            if (d <= 0.0)
                return u / k.den;
            const CQuotient<double> q = DSP_saturationKnee(d, std::fabs(timesDen(k, c.sp)));
            return (timesDen(k, c.kp) * q.den + q.num) / (q.den * k.den);
        }
        const double d = drive.pastN(c, k);
        if (d <= 0.0)
            return u / k.den;
        const CQuotient<double> q = DSP_saturationKnee(d, std::fabs(timesDen(k, c.sn)));
        return (timesDen(k, c.kn) * q.den - q.num) / (q.den * k.den);
    }
    [[gnu::always_inline]] CControl<double> detect(CStage& s, double source) const
    {
        return CStageSteps::detect(c, s, source, CStageSteps::clipArgument(c, s, source));
    }
    // One sample; f is the multiplying input, used only with Factor.
    template <bool Factor, bool Solo>
    [[gnu::always_inline]] double sample(double x, double f) { return sampleStages<Factor, Solo>(*this, x, f); }
};

double CDSPModVizUvez::restCurve() const
{
    // What the loop's stages compute from rest: a zero input at the control a detector at rest
    // gives for a zero source (0.5), formed as the loop forms it.
    const CLoop loop(*this);
    CStage rest;
    const CControl<double> k = loop.detect(rest, 0.0);
    return loop.clip(earlyDrive(loop.c, k, 0.0), k);
}

template <bool Factor, bool Solo>
void CDSPModVizUvez::run(const double* in, const double* factor, double* out, int count)
{
    CLoop loop(*this);
    for (int i = 0; i < count; ++i)
        out[i] = loop.sample<Factor, Solo>(in[i], Factor ? factor[i] : 0.0);
    loop.save(*this);
}

template <bool Factor, bool Solo>
void CDSPModVizUvez::runPair(CDSPModVizUvez& a, const double* inA, const double* factorA, double* outA,
    CDSPModVizUvez& b, const double* inB, const double* factorB, double* outB, int count)
{
    CLoop la(a);
    CLoop lb(b);
    for (int i = 0; i < count; ++i) {
        // Every input is read before either output is written: an output may share an input's
        // memory.
        const double xa = inA[i], xb = inB[i];
        const double fa = Factor ? factorA[i] : 0.0, fb = Factor ? factorB[i] : 0.0;
        const double ya = la.sample<Factor, Solo>(xa, fa);
        const double yb = lb.sample<Factor, Solo>(xb, fb);
        outA[i] = ya;
        outB[i] = yb;
    }
    la.save(a);
    lb.save(b);
}

// CLoop for two channels, one per lane, step for step in CLoop's order of operations, so that
// each lane is bit for bit what CLoop gives its channel (see clip for how the lanes' sides are
// taken).
struct CDSPModVizUvez::CLoopPair {
    using P = CDoublePair;

    struct CStagePair {
        P a, b, p, q, r, o;
    };
    static P lanes(double first, double second) { return P::of(first, second); }
    static CAffine<P> lanes(const CAffine<double>& first, const CAffine<double>& second)
    {
        return { lanes(first.at0, second.at0), lanes(first.perE, second.perE), lanes(first.perR, second.perR) };
    }
    static CStagePair lanes(const CStage& first, const CStage& second)
    {
        return { lanes(first.a, second.a), lanes(first.b, second.b), lanes(first.p, second.p),
            lanes(first.q, second.q), lanes(first.r, second.r), lanes(first.o, second.o) };
    }
    static void split(const CStagePair& s, CStage& first, CStage& second)
    {
        first = { s.a.first(), s.b.first(), s.p.first(), s.q.first(), s.r.first(), s.o.first() };
        second = { s.a.second(), s.b.second(), s.p.second(), s.q.second(), s.r.second(), s.o.second() };
    }

    CLoopCoeffs<P> c;
    CStagePair s1, s2, s3;

    CLoopPair(const CLoop& x, const CLoop& y) : s1(lanes(x.s1, y.s1)), s2(lanes(x.s2, y.s2)), s3(lanes(x.s3, y.s3))
    {
        const CLoopCoeffs<double>&cx = x.c, &cy = y.c;
        c = { lanes(cx.w, cy.w), lanes(cx.oW, cy.oW), lanes(cx.kW, cy.kW), lanes(cx.u, cy.u), lanes(cx.dP, cy.dP),
            lanes(cx.dN, cy.dN), lanes(cx.kp, cy.kp), lanes(cx.sp, cy.sp), lanes(cx.kn, cy.kn), lanes(cx.sn, cy.sn),
            lanes(cx.kd, cy.kd), lanes(cx.kl, cy.kl), lanes(cx.kx, cy.kx), lanes(cx.kh, cy.kh), lanes(cx.tq, cy.tq),
            lanes(cx.tp, cy.tp), lanes(cx.ts, cy.ts), lanes(cx.qSource, cy.qSource), lanes(cx.qKeep, cy.qKeep),
            lanes(cx.eKeep, cy.eKeep), lanes(cx.eNew, cy.eNew), lanes(cx.oNew, cy.oNew), lanes(cx.oKeep, cy.oKeep) };
    }
    void save(CLoop& x, CLoop& y) const
    {
        split(s1, x.s1, y.s1);
        split(s2, x.s2, y.s2);
        split(s3, x.s3, y.s3);
    }

    // CLoop::clip. When both lanes' drive points fall on one side of 0, a branch takes that side,
    // as CLoop does: predicted, it lets the knee's arithmetic start without waiting for the sign.
    // Otherwise each lane takes its side's distance, span, knee and clipped part, exactly what
    // CLoop computes there. Past the knee or not is always a select, of the quotient's parts.
    template <class D>
    [[gnu::always_inline]] P clip(const D& drive, const CControl<P>& k) const
    {
        const P u = drive.u;
        const CMaskPair positive = u >= P::both(0.0);
        const int sides = laneBits(positive);
        P d, beyond;
        CQuotient<P> q;
        if (sides == 3) {
            d = drive.pastP(c, k);
            q = DSP_saturationKnee(d, abs(timesDen(k, c.sp)));
            beyond = timesDen(k, c.kp) * q.den + q.num;
        } else if (sides == 0) {
            d = drive.pastN(c, k);
            q = DSP_saturationKnee(d, abs(timesDen(k, c.sn)));
            beyond = timesDen(k, c.kn) * q.den - q.num;
        } else {
            d = select(positive, drive.pastP(c, k), drive.pastN(c, k));
            q = DSP_saturationKnee(d, abs(select(positive, timesDen(k, c.sp), timesDen(k, c.sn))));
            const P knee = select(positive, timesDen(k, c.kp), timesDen(k, c.kn));
            beyond = select(positive, knee * q.den + q.num, knee * q.den - q.num);
        }
        const CMaskPair inside = d <= P::both(0.0);
        return select(inside, u, beyond) / select(inside, k.den, q.den * k.den);
    }
    [[gnu::always_inline]] CControl<P> detect(CStagePair& s, P source) const
    {
        return CStageSteps::detect(c, s, source, CStageSteps::clipArgument(c, s, source));
    }
    template <bool Factor, bool Solo>
    [[gnu::always_inline]] P sample(P x, P f) { return sampleStages<Factor, Solo>(*this, x, f); }
};

template <bool Factor, bool Solo>
void CDSPModVizUvez::runLanes(CDSPModVizUvez& a, const double* inA, const double* factorA, double* outA,
    CDSPModVizUvez& b, const double* inB, const double* factorB, double* outB, int count)
{
    CLoop la(a);
    CLoop lb(b);
    CLoopPair l(la, lb);
    for (int i = 0; i < count; ++i) {
        const CDoublePair x = CDoublePair::of(inA[i], inB[i]);
        const CDoublePair f = Factor ? CDoublePair::of(factorA[i], factorB[i]) : CDoublePair::both(0.0);
        const CDoublePair y = l.sample<Factor, Solo>(x, f);
        outA[i] = y.first();
        outB[i] = y.second();
    }
    l.save(la, lb);
    la.save(a);
    lb.save(b);
}

template <bool Lanes>
void CDSPModVizUvez::pair(CDSPModVizUvez& a, const double* inA, const double* factorA, double* outA,
    CDSPModVizUvez& b, const double* inB, const double* factorB, double* outB, int count)
{
    if (count <= 0)
        return;
    if (a.solo != b.solo || (factorA == nullptr) != (factorB == nullptr)) {
        a.process(inA, factorA, outA, count);
        b.process(inB, factorB, outB, count);
        return;
    }
    const auto run = [&]<bool Factor, bool Solo>() {
        if constexpr (Lanes)
            runLanes<Factor, Solo>(a, inA, factorA, outA, b, inB, factorB, outB, count);
        else
            runPair<Factor, Solo>(a, inA, factorA, outA, b, inB, factorB, outB, count);
    };
    if (factorA != nullptr) {
        if (a.solo)
            run.template operator()<true, true>();
        else
            run.template operator()<true, false>();
    } else {
        if (a.solo)
            run.template operator()<false, true>();
        else
            run.template operator()<false, false>();
    }
}

void CDSPModVizUvez::processPair(CDSPModVizUvez& a, const double* inA, const double* factorA, double* outA,
    CDSPModVizUvez& b, const double* inB, const double* factorB, double* outB, int count)
{
    pair<true>(a, inA, factorA, outA, b, inB, factorB, outB, count);
}

void CDSPModVizUvez::processPairScalar(CDSPModVizUvez& a, const double* inA, const double* factorA, double* outA,
    CDSPModVizUvez& b, const double* inB, const double* factorB, double* outB, int count)
{
    pair<false>(a, inA, factorA, outA, b, inB, factorB, outB, count);
}

void CDSPModVizUvez::process(const double* in, const double* factor, double* out, int count)
{
    if (count <= 0)
        return;
    if (factor != nullptr) {
        if (solo)
            run<true, true>(in, factor, out, count);
        else
            run<true, false>(in, factor, out, count);
    } else {
        if (solo)
            run<false, true>(in, factor, out, count);
        else
            run<false, false>(in, factor, out, count);
    }
}

} // namespace lumo
