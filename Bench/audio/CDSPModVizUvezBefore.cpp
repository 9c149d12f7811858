#include "CDSPModVizUvezBefore.h"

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

void CDSPModVizUvezBefore::applySlots(const double* v, double fs)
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

void CDSPModVizUvezBefore::clear()
{
    // The loops' curve at control 0.5 and a silent input, so that silence stays exactly silent.
    restValue = restCurve();
    for (CStage& s : stages) {
        s = CStage();
        s.a = restValue;
    }
}

namespace {

// The curve at one control value, arranged for the sample loop: the knees' divisions become
// products with reciprocals formed from the control alone, which is known before the stage's
// input is. Only the side the input falls on forms its reciprocal: a division is the loop's
// costliest operation, and the branch lets the core start it before the input is known.
struct CCurveAt {
    double kp, spanP; // positive knee, 1 - kp
    double kn, spanN; // negative knee, 1 + kn

    CCurveAt(double h, double negComplement)
        : kp(0.999999 * h), spanP(1.0 - kp), kn(-0.999999 * (1.0 - (1.0 - h) * negComplement)), spanN(1.0 + kn)
    {
    }

    [[gnu::always_inline]] double operator()(double u) const
    {
        if (u >= 0.0)
            return u <= kp ? u : kp + spanP * DSP_softClip((u - kp) * (1.0 / spanP));
        const double z = u * (1.0 / 0.9);
        if (z >= kn)
            return 0.9 * z;
        return 0.9 * (kn + spanN * DSP_softClip((z - kn) * (1.0 / spanN)));
    }
};

} // namespace

double CDSPModVizUvezBefore::restCurve() const
{
    return CCurveAt(hardSpan * 0.5 + hardness1, negComplement)(0.0 * stageDrive + (bias1 + 0.5 * biasSpan));
}

namespace {

// One sample through the three stages, for the one-channel loop (V = double) and the two-lane
// loop alike, so that both keep one order of operations. f is the multiplying input, used only
// with Factor. The detectors read the previous sample's outputs: stage 1 that of stage 2,
// stages 2 and 3 that of stage 3.
template <bool Factor, bool Solo, class Loop, class V>
[[gnu::always_inline]] inline V sampleStages(Loop& l, V x, V f)
{
    const V e1 = l.detect(l.s1, l.s2.o);
    l.s1.o = l.shape(l.s1, 0.0 - x, e1);
    const V e2 = l.detect(l.s2, l.s3.o);
    l.s2.o = l.shape(l.s2, l.s1.o, e2);
    const V e3 = l.detect(l.s3, l.s3.o);
    const V o3 = l.shape(l.s3, l.s2.o, e3);
    if constexpr (Factor)
        l.s3.o = f * o3;
    else
        l.s3.o = o3;
    return Solo ? e3 - 0.5 : l.s3.o;
}

} // namespace

// The sample loop's working copy: coefficients and the stages' states in locals, so that the
// loop keeps them in registers; two of them run two channels in one pass.
struct CDSPModVizUvezBefore::CLoop {
    double w, b1, db, h1, dh, nc, kd, kl, kx, kh, xg;
    // q and the control are formed straight from the source and the clipper output: the state
    // updates' nested differences fold into one product each.
    double qSource, qKeep, eKeep, eNew;
    // o = M b with the new b is M (1 - kL) b + M kL (1 - kD)(y - a) with the old a and b.
    double oNew, oKeep;
    CStage s1, s2, s3;

    explicit CLoop(const CDSPModVizUvezBefore& m)
        : w(m.stageDrive), b1(m.bias1), db(m.biasSpan), h1(m.hardness1), dh(m.hardSpan), nc(m.negComplement), kd(m.kD),
          kl(m.kL), kx(m.kX), kh(m.kH), xg(m.xGain), qSource(kx * (1.0 - kh)), qKeep(1.0 - kx), eKeep(0.5 * (1.0 - kx)),
          eNew(0.5 * kx), oNew(m.makeup * kl * (1.0 - kd)), oKeep(m.makeup * (1.0 - kl)), s1(m.stages[0]),
          s2(m.stages[1]), s3(m.stages[2])
    {
    }
    void save(CDSPModVizUvezBefore& m) const
    {
        m.stages[0] = s1;
        m.stages[1] = s2;
        m.stages[2] = s3;
    }

    // The control value, from the detector's source signal.
    [[gnu::always_inline]] double detect(CStage& s, double source) const
    {
        const double d = source - s.p;
        s.p = d * kh + s.p;
        s.q = s.q * qKeep + qSource * d;
        const double r = DSP_softClip(xg * s.q);
        const double e = (0.5 + eKeep * s.r) + eNew * r;
        s.r = (r - s.r) * kx + s.r;
        return e;
    }
    // Clips input v at control e; returns the scaled output before any factor.
    [[gnu::always_inline]] double shape(CStage& s, double v, double e) const
    {
        const CCurveAt curve(dh * e + h1, nc);
        const double y = curve(v * w + (b1 + e * db));
        const double fresh = y - s.a;
        const double o = oKeep * s.b + oNew * fresh;
        s.a = fresh * kd + s.a;
        s.b = ((y - s.a) - s.b) * kl + s.b;
        return o;
    }
    // One sample; f is the multiplying input, used only with Factor.
    template <bool Factor, bool Solo>
    [[gnu::always_inline]] double sample(double x, double f) { return sampleStages<Factor, Solo>(*this, x, f); }
};

template <bool Factor, bool Solo>
void CDSPModVizUvezBefore::run(const double* in, const double* factor, double* out, int count)
{
    CLoop loop(*this);
    for (int i = 0; i < count; ++i)
        out[i] = loop.sample<Factor, Solo>(in[i], Factor ? factor[i] : 0.0);
    loop.save(*this);
}

template <bool Factor, bool Solo>
void CDSPModVizUvezBefore::runPair(CDSPModVizUvezBefore& a, const double* inA, const double* factorA, double* outA,
    CDSPModVizUvezBefore& b, const double* inB, const double* factorB, double* outB, int count)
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

// CLoop for two channels, one per lane, step for step in CLoop's order of operations. The curve
// evaluates its clipped branch in every lane and selects: a lane's sign and knee are no longer
// guessed, so a signal crossing zero costs no mispredicted branch.
struct CDSPModVizUvezBefore::CLoopPair {
    using P = CDoublePair;

    struct CStagePair {
        P a, b, p, q, r, o;
    };
    static P lanes(double first, double second) { return P::of(first, second); }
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

    P w, b1, db, h1, dh, nc, kd, kl, kx, kh, xg;
    P qSource, qKeep, eKeep, eNew, oNew, oKeep;
    CStagePair s1, s2, s3;

    CLoopPair(const CLoop& x, const CLoop& y)
        : w(lanes(x.w, y.w)), b1(lanes(x.b1, y.b1)), db(lanes(x.db, y.db)), h1(lanes(x.h1, y.h1)),
          dh(lanes(x.dh, y.dh)), nc(lanes(x.nc, y.nc)), kd(lanes(x.kd, y.kd)), kl(lanes(x.kl, y.kl)),
          kx(lanes(x.kx, y.kx)), kh(lanes(x.kh, y.kh)), xg(lanes(x.xg, y.xg)), qSource(lanes(x.qSource, y.qSource)),
          qKeep(lanes(x.qKeep, y.qKeep)), eKeep(lanes(x.eKeep, y.eKeep)), eNew(lanes(x.eNew, y.eNew)),
          oNew(lanes(x.oNew, y.oNew)), oKeep(lanes(x.oKeep, y.oKeep)), s1(lanes(x.s1, y.s1)), s2(lanes(x.s2, y.s2)),
          s3(lanes(x.s3, y.s3))
    {
    }
    void save(CLoop& x, CLoop& y) const
    {
        split(s1, x.s1, y.s1);
        split(s2, x.s2, y.s2);
        split(s3, x.s3, y.s3);
    }

    // DSP_softClip, written the same way.
    [[gnu::always_inline]] static P softClip(P t)
    {
        const P a = abs(t);
        return (2.423509618411691 * a + 2.395631787739572 + (0.8785524976458703 * a + 0.9403501925936697) * t * t) * t
            / ((t * t + 2.3636579090766805) * abs(t + 0.8766349762624457 * t * a) + 2.397102514234356);
    }
    // CCurveAt(h, nc)(u).
    [[gnu::always_inline]] P curve(P u, P h) const
    {
        const P kp = 0.999999 * h;
        const P spanP = 1.0 - kp;
        const P kn = -0.999999 * (1.0 - (1.0 - h) * nc);
        const P spanN = 1.0 + kn;
        const CMaskPair positive = u >= P::both(0.0);
        const P z = select(positive, u, u * (1.0 / 0.9));
        const P k = select(positive, kp, kn);
        const P span = select(positive, spanP, spanN);
        const P clipped = k + span * softClip((z - k) * (1.0 / span));
        const P up = select(u <= kp, u, clipped);
        const P down = 0.9 * select(z >= kn, z, clipped);
        return select(positive, up, down);
    }
    [[gnu::always_inline]] P detect(CStagePair& s, P source) const
    {
        const P d = source - s.p;
        s.p = d * kh + s.p;
        s.q = s.q * qKeep + qSource * d;
        const P r = softClip(xg * s.q);
        const P e = (0.5 + eKeep * s.r) + eNew * r;
        s.r = (r - s.r) * kx + s.r;
        return e;
    }
    [[gnu::always_inline]] P shape(CStagePair& s, P v, P e) const
    {
        const P y = curve(v * w + (b1 + e * db), dh * e + h1);
        const P fresh = y - s.a;
        const P o = oKeep * s.b + oNew * fresh;
        s.a = fresh * kd + s.a;
        s.b = ((y - s.a) - s.b) * kl + s.b;
        return o;
    }
    template <bool Factor, bool Solo>
    [[gnu::always_inline]] P sample(P x, P f) { return sampleStages<Factor, Solo>(*this, x, f); }
};

template <bool Factor, bool Solo>
void CDSPModVizUvezBefore::runLanes(CDSPModVizUvezBefore& a, const double* inA, const double* factorA, double* outA,
    CDSPModVizUvezBefore& b, const double* inB, const double* factorB, double* outB, int count)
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
void CDSPModVizUvezBefore::pair(CDSPModVizUvezBefore& a, const double* inA, const double* factorA, double* outA,
    CDSPModVizUvezBefore& b, const double* inB, const double* factorB, double* outB, int count)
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

void CDSPModVizUvezBefore::processPair(CDSPModVizUvezBefore& a, const double* inA, const double* factorA, double* outA,
    CDSPModVizUvezBefore& b, const double* inB, const double* factorB, double* outB, int count)
{
    pair<true>(a, inA, factorA, outA, b, inB, factorB, outB, count);
}

void CDSPModVizUvezBefore::processPairScalar(CDSPModVizUvezBefore& a, const double* inA, const double* factorA, double* outA,
    CDSPModVizUvezBefore& b, const double* inB, const double* factorB, double* outB, int count)
{
    pair<false>(a, inA, factorA, outA, b, inB, factorB, outB, count);
}

void CDSPModVizUvezBefore::process(const double* in, const double* factor, double* out, int count)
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
