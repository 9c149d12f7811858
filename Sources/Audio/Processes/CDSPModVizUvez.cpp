/*
 * Runs the saturation stage for one channel, or for two in a single pass. applySlots has to come
 * first: it turns the slots into coefficients, takes the held bias and gains from the cache or
 * from workOutHolds, and puts the stages at rest. process and the pair functions then pick a loop
 * specialised for the factor and solo switches. That loop copies coefficients and states out of
 * the record, runs the samples and saves the states, and scaleOutput finishes the block.
 */
#include "CDSPModVizUvez.h"

#include "CDoublePair.h"
#include "DSPOnePole.h"
#include "DSPSaturationBounds.h"
#include "DSPSaturationCurve.h"
#include "DSPSaturationSteps.h"
#include "MathConstants.h"

#include <cmath>

namespace lumo {

using namespace vizuvez;

// The order matters: workOutHolds reads the slots and coefficients from the members, and clear
// reads the held values as well, so it comes last. Because of clear, even unchanged slots cut off
// what still sounds in the stages.
void CDSPModVizUvez::applySlots(const double* v, double fs, CSaturationHoldCache* cache)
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
    kD = DSP_onePoleCoeff(DcBlockHz * radPerHz);
    // A coefficient of 1 takes the low-pass out: oKeep becomes makeup * (1 - 1) = 0, so nothing of
    // its state carries over.
    kL = lpFreq > 21000.0 ? 1.0 : DSP_onePoleCoeff(lpFreq * radPerHz);
    kH = DSP_onePoleCoeff(xhpFreq * radPerHz);
    kX = DSP_onePoleCoeff(xlpFreq * radPerHz);

    // Sets how far the negative knee follows the hardness. With hardnessN 0 it is 1 and the knee
    // moves in proportion to the positive one; with hardnessN 1 it is 0 and knE vanishes, so the
    // detector no longer moves that knee.
    negComplement = 1.0 - hardnessN;
    stageDrive = DSP_saturationStageDrive(drive);
    hardSpan = hardness2 - hardness1;
    // The holds read every slot but the solo, and the rate.
    const double key[CSaturationHoldCache::KeyValues] = { v[0], v[1], v[2], v[3], v[4], v[5], v[6], v[7], v[8], v[10], fs };
    CSaturationHoldCache::CHolds holds;
    const bool kept = cache != nullptr && cache->find(key, holds);
    if (!kept)
        holds = workOutHolds(fs);
    // From here on bias1 is the held bias and no longer the slot's value, so end point and span
    // are derived from it. The cache key was filled from v, and so still names the slot's own
    // bias.
    bias1 = holds.bias;
    biasEnd = DSP_saturationBiasEnd(bias1, hardness1, hardness2);
    biasSpan = biasEnd - bias1;
    makeup = holds.makeup;
    outputGain = holds.outputGain;
    detectorGain = holds.detectorGain;
    if (!kept && cache != nullptr)
        cache->store(key, holds);
    clear();
}

CSaturationHoldCache::CHolds CDSPModVizUvez::workOutHolds(double fs) const
{
    // The bias is settled first, since the makeup and detector holds work on the curve it gives.
    // bias1 is still the slot's value here.
    const CSaturationBias bias = DSP_saturationBiasHeld(bias1, hardness1, hardness2, negComplement, stageDrive, outGainCorr,
        MaxMakeupGain, DSP_saturationSwing(xGain, kH, kX));
    const double end = DSP_saturationBiasEnd(bias.bias, hardness1, hardness2);
    const double span = end - bias.bias;

    // The formulas' makeup, then held where it would play a guitar far louder than the stage beside
    // it or start a tone that outlives the note, and the detector gain held where silence would
    // oscillate (DSPSaturationBounds.h); every other setting keeps both as the formulas give them.
    const double formulas = bias.makeup >= -MaxMakeupGain ? bias.makeup : -MaxMakeupGain; // NaN too
    const CSaturationShape shape { bias.bias, end, hardness1, hardness2, negComplement };
    // The slopes at control 0.5, where a detector rests: bias 0.2 with end 0.6 and hardness 0.1 to
    // 0.5 are taken at 0.4 and 0.3.
    const CSaturationSlopes rest = DSP_saturationSlopes(bias.bias + 0.5 * span, hardness1 + 0.5 * hardSpan, negComplement);
    const CSaturationHeld held = DSP_saturationMakeupHeld(shape, stageDrive, formulas, outGainCorr, rest.perInput);
    // The second value is the curve's slope against the control: a control going from 0 to 1
    // shifts the bias by span and the hardness by hardSpan, and the chain rule adds both effects.
    // It takes the held makeup, the one the loop will run with.
    const CSaturationLoop loop { rest.perInput, rest.perInput * span + rest.perHardness * hardSpan, stageDrive, held.makeup,
        kD, kL, kH, kX };
    return { bias.bias, held.makeup, held.outputGain, DSP_saturationDetectorHeld(loop, xGain, fs) };
}

void CDSPModVizUvez::clear()
{
    // The loops' curve at control 0.5 and a silent input, so that silence stays exactly silent.
    restValue = restCurve();
    // Only a may start away from zero: it is what the DC blocker subtracts. Started at 0, it would
    // let the clipper's resting output through as an offset that dies away at the blocker's slow
    // rate.
    for (CStage& s : stages) {
        s = CStage();
        s.a = restValue;
    }
}

// The sample loop's working copy: coefficients and the stages' states in locals, so that the
// loop keeps them in registers; two of them run two channels in one pass.
struct CDSPModVizUvez::CLoop {
    CLoopCoeffs<double> c;
    CStage s1, s2, s3;

    explicit CLoop(const CDSPModVizUvez& m)
        : s1(m.stages[0]), s2(m.stages[1]), s3(m.stages[2])
    {
        // The knees at control 0, and their change up to control 1. The factor keeps a hardness of
        // 1 from closing the span above the knee: sp is then 0.000001 and not 0.
        const double kp0 = 0.999999 * m.hardness1;
        const double kpE = 0.999999 * m.hardSpan;
        const double kn0 = -0.999999 * (1.0 - (1.0 - m.hardness1) * m.negComplement);
        const double knE = -0.999999 * m.negComplement * m.hardSpan;
        const double qSource = m.kX * (1.0 - m.kH);
        const double qKeep = 1.0 - m.kX;
        const double eNew = 0.5 * m.kX;
        const auto affine = [eNew](double at0, double perE) { return CAffine<double> { at0, perE, eNew * perE }; };
        // Makeup, low-pass and DC blocker folded into one factor. After a step a += kD * (x - a),
        // the difference x - a is (1 - kD) times what it was, hence that term.
        const double oNew = m.makeup * m.kL * (1.0 - m.kD);
        const double oKeep = m.makeup * (1.0 - m.kL);
        // The negative half is scaled by 0.9, and sn is the distance from its knee to -0.9. With
        // hardness1 0.1 and hardnessN 0, control 0 gives kp about 0.1 and sp 0.9, against kn -0.09
        // and sn 0.81.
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
            .tq = m.detectorGain * qKeep,
            .tp = -(m.detectorGain * qSource),
            .ts = m.detectorGain * qSource,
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
        // The third stage is stored with the second one's detector state, and whatever s3 holds in
        // p, q and r is dropped. getStage(2) and the next block's loop therefore see the second
        // stage's detector there.
        m.stages[2] = { s3.a, s3.b, s2.p, s2.q, s2.r, s3.o };
        // A non-finite sample would stay in the stages for ever: back to rest, once a block.
        double sum = 0.0;
        // One NaN or infinity makes the whole sum non-finite, as infinities of opposite sign give
        // NaN, so a single test covers the three stages.
        for (const CStage& s : m.stages)
            sum += s.a + s.b + s.p + s.q + s.r + s.o;
        if (!std::isfinite(sum)) [[unlikely]]
            m.clear();
    }

    template <class D>
    [[gnu::always_inline]] double clip(const D& drive, const CControl<double>& k) const { return curve(c, drive, k); }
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
    // A fresh stage and not one of the loop's copies: clear calls this while the record may still
    // hold the non-finite states that save found, and the rest value must not depend on them.
    CStage rest;
    const CControl<double> k = loop.detect(rest, 0.0);
    return loop.clip(earlyDrive(loop.c, k, 0.0), k);
}

// Works on the finished block, so the gain never enters the stages' states or what the detectors
// see.
void CDSPModVizUvez::scaleOutput(double* out, int count) const
{
    if (outputGain == 1.0 || solo)
        return;
    for (int i = 0; i < count; ++i)
        out[i] *= outputGain;
}

CLoopCoeffs<double> CDSPModVizUvez::getLoopCoeffs() const
{
    return CLoop(*this).c;
}

template <bool Factor, bool Solo>
void CDSPModVizUvez::run(const double* in, const double* factor, double* out, int count)
{
    CLoop loop(*this);
    // Without Factor the pointer is never read, so it may be null.
    for (int i = 0; i < count; ++i)
        out[i] = loop.sample<Factor, Solo>(in[i], Factor ? factor[i] : 0.0);
    loop.save(*this);
    scaleOutput(out, count);
}

template <bool Factor, bool Solo>
void CDSPModVizUvez::runPair(CDSPModVizUvez& a, const double* inA, const double* factorA, double* outA,
    CDSPModVizUvez& b, const double* inB, const double* factorB, double* outB, int count)
{
    // a and b have to be different records: both states are copied out before the pass, and with a
    // single record the second save would overwrite the first.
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
    a.scaleOutput(outA, count);
    b.scaleOutput(outB, count);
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
        // Coefficients are paired one by one, so the channels may differ in every setting except
        // solo, which is a template argument here.
        c = mapCoeffs<P>([](double first, double second) { return lanes(first, second); }, x.c, y.c);
    }
    // The states go back to the scalar loops and not straight to the records, so that CLoop::save
    // stays the one place that fills the third detector and resets non-finite states, for each
    // channel by itself.
    void save(CLoop& x, CLoop& y) const
    {
        split(s1, x.s1, y.s1);
        split(s2, x.s2, y.s2);
        split(s3, x.s3, y.s3);
    }

    template <class D>
    [[gnu::always_inline]] P clip(const D& drive, const CControl<P>& k) const
    {
        return laneCurve(c, drive, k);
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
    // Has to come before the two saves below: until then la and lb hold the states from before the
    // block.
    l.save(la, lb);
    la.save(a);
    lb.save(b);
    a.scaleOutput(outA, count);
    b.scaleOutput(outB, count);
}

template <bool Lanes>
void CDSPModVizUvez::pair(CDSPModVizUvez& a, const double* inA, const double* factorA, double* outA,
    CDSPModVizUvez& b, const double* inB, const double* factorB, double* outB, int count)
{
    if (count <= 0)
        return;
    // One instantiation serves both channels, so their switches must agree. If only a had a
    // factor, the shared loop would read through b's null pointer.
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
    // An empty block returns before any state is copied or checked, which leaves the record
    // exactly as it was.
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
