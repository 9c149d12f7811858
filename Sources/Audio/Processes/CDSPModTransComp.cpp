#include "CDSPModTransComp.h"

#include "CDoublePair.h"
#include "DSPOnePole.h"
#include "DSPSoftClip.h"
#include "MathConstants.h"
#include "NumericHelpers.h"

#include <cmath>
#include <limits>

namespace lumo {

namespace {

constexpr double Pi = 3.141592653589793;
// ln 10 / 20: decibels to natural logarithms.
constexpr double NeperPerDb = 0.11512925464970228;
// 6 dB as an amplitude ratio, 10^(6/20).
constexpr double OnsetRise = 1.9952623149688795;
// A level that clears a decibel bound by this ratio, compared by a product, decides as the
// logarithm would: the decibel comparisons round far finer.
constexpr double DecisionMargin = 1e-9;

// The one-pole coefficient of a time constant tau (seconds) at rate fs.
double coeff(double tau, double fs)
{
    return DSP_onePoleCoeff(std::fmin((TwoPi / fs) / tau, Pi));
}

// The New detector's four stages chase the static gain l with coefficient k, one after the other
// in the order given: from the last stage on while the gain lies under the first (attack), from
// the first stage on otherwise. Written once for a channel (double) and for two in lockstep
// (CDoublePair), so that both give the same bits.
template <class T>
inline void chaseStages(T& first, T& second, T& third, T& fourth, T l, T k)
{
    first = first + (l - first) * k;
    second = second + (first - second) * k;
    third = third + (second - third) * k;
    fourth = fourth + (third - fourth) * k;
}

// The stages' mean w and the output gain's glide to its target: returns the gain factor.
template <class T>
inline T envelopeOutput(T s0, T s1, T s2, T s3, T& outGain, T target, T k, T& w)
{
    w = (s0 + s1 + s2 + s3) * 0.25;
    outGain = outGain + (target - outGain) * k;
    return w * outGain;
}

} // namespace

void CDSPModTransComp::updateEnvs(double fs)
{
    // The gate opens with the release time and closes with the attack time's counterpart.
    const double a = gate ? release : attack;
    const double b = gate ? attack : release;
    kA1 = coeff(a * 0.35 * 2.72875264, fs);
    kR1 = coeff(b * 0.5 * 2.72875264, fs);
    kOut = coeff(0.008, fs);
    kOnset = coeff(0.045, fs);
    kPeak = DSP_onePoleCoeff(std::fmin(200.0 * (TwoPi / fs) / b, Pi));
    kA2 = coeff(feedback ? 8.0 * a : 4.0 * a, fs);
    kR2 = coeff(b * 1.5, fs);
    kA3 = coeff(4.0 * a, fs);
    kL3 = coeff(9.77, fs);
    kR3 = coeff(b, fs);
    kA4 = coeff(4.0 * a * 1.4389, fs);
    kL4 = coeff(13.698328, fs);
    kR4 = coeff(b * 7.7 * 1.4389, fs);
}

void CDSPModTransComp::deriveCurve()
{
    if (ratio > 0.9999)
        slope = 0.9999 - 1.0;
    else if (ratio > 0.002)
        slope = ratio - 1.0;
    else
        slope = -1.0; // at or below 0.002, and NaN
    kneeLo = -0.5 * kneeWidth;
    const double theta = std::atan(-slope);
    const double a = (Pi - theta) * 0.5;
    const double t = std::tan(a);
    kneeC = t * kneeLo;
    kneeC2 = kneeC * kneeC;
    kneeHi = kneeLo + std::sin(2.0 * a) * (-kneeC);
    polarity = gate ? -1.0 : 1.0;
    // kneeLo >= u is level <= threshold + kneeLo for a compressor, level >= threshold - kneeLo
    // for a gate. The level's rounding is far below 1e-11 dB, a ratio within 1e-12 of the exact
    // one: inputs that clear the bound by 1e-9 decide as the logarithm would.
    passBound = std::exp((threshold + polarity * kneeLo) * NeperPerDb) * (1.0 - polarity * DecisionMargin);
    detSource = feedback ? &CDSPModTransComp::detGain : &CDSPModTransComp::one;
    lastOver = std::numeric_limits<double>::quiet_NaN();
}

void CDSPModTransComp::setRest(double gain)
{
    env.s0 = env.s1 = env.s2 = env.s3 = 1.0;
    detGain = 1.0;
    p1 = p2 = p3 = 1e-15;
    redFactor = 1.0;
    i1 = 1e-10;
    i2 = 1e-10;
    y = 2e-10;
    e = 1e-10;
    env.outGain = gain;
}

void CDSPModTransComp::calibrate()
{
    updateEnvs(200.0);
    uint32_t s = 0;
    for (int i = 0; i < 70; ++i)
        process(nextCalibrationInput(s));
    double acc = 0.0;
    for (int i = 0; i < 20; ++i)
        acc -= DbPerNeper * std::log(process(nextCalibrationInput(s)));
    outTarget = autoGain ? std::exp(acc / 20.0 * NeperPerDb) * outGain2 : outGain1;
}

void CDSPModTransComp::applySlots(const double* v, double sampleRate, bool restart)
{
    threshold = v[0];
    ratio = v[1];
    kneeWidth = v[2];
    attack = v[3];
    release = v[4];
    autoGain = v[5] >= 0.5;
    outGain1 = v[6];
    outGain2 = v[7];
    feedback = v[8] >= 0.5;
    gate = v[9] >= 0.5;
    mode = roundToIntSaturated(v[10]);
    if (gate) {
        autoGain = false;
        feedback = false;
        mode = 0;
    }

    if (restart || !initialised) {
        one = 1.0;
        outTarget = 1.0;
        env.s0 = env.s1 = env.s2 = env.s3 = 1.0;
        deriveCurve();
        setRest(outTarget);
        calibrate();
        updateEnvs(sampleRate);
        setRest(outTarget);
        initialised = true;
        return;
    }

    const Envelope savedEnv = env;
    const double saved[] = { detGain, p1, p2, p3, redFactor, i1, i2, y, e };
    deriveCurve();
    outTarget = 1.0;
    setRest(1.0);
    calibrate();
    updateEnvs(sampleRate);
    double* const restore[] = { &detGain, &p1, &p2, &p3, &redFactor, &i1, &i2, &y, &e };
    for (int i = 0; i < 9; ++i)
        *restore[i] = saved[i];
    // The onset average is never reset: it keeps what the calibration's run made of it.
    const double onsetAvg = env.onsetAvg;
    env = savedEnv;
    env.onsetAvg = onsetAvg;
}

double CDSPModTransComp::curveInput(double d) const
{
    return (DbPerNeper * std::log(d) - threshold) * polarity;
}

[[gnu::always_inline]] inline double CDSPModTransComp::gainComputer(double x, double& u) const
{
    const double d = x * (this->*detSource);
    // Below the knee the gain is exp(0), exactly 1: neither logarithm nor exponential for the
    // samples that pass untouched, which are most of them in a gate.
    if (polarity > 0.0 ? d < passBound : d > passBound) {
        u = std::numeric_limits<double>::quiet_NaN();
        return 1.0;
    }
    if (d == lastOver) {
        u = lastOverInput;
        return lastOverGain;
    }
    return gainOverBound(d, u);
}

double CDSPModTransComp::targetGain(double x) const
{
    double u;
    return gainComputer(sanitize(x), u);
}

// Out of line, so that the loops over samples that pass stay small.
[[gnu::noinline]] double CDSPModTransComp::gainOverBound(double d, double& u) const
{
    u = curveInput(d);
    double gain = 1.0;
    if (kneeLo < u) {
        double h;
        if (u >= kneeHi) {
            h = slope * u;
        } else {
            const double o = u - kneeLo;
            h = std::sqrt(kneeC2 - o * o) + kneeC;
        }
        gain = std::exp(h * NeperPerDb);
    }
    lastOver = d;
    lastOverInput = u;
    lastOverGain = gain;
    return gain;
}

// Out of line: the envelope's loop keeps its state in registers across the common case.
[[gnu::noinline]] bool CDSPModTransComp::underOnsetRiseInDb(double u, double average, double threshold)
{
    return (DbPerNeper * std::log(average) - threshold) * -1.0 - u < 6.0;
}

template <class FCurveInput>
[[gnu::always_inline]] inline bool CDSPModTransComp::underOnsetRiseBy(double x, FCurveInput curveInputOf,
    double average, double threshold)
{
    // The decibel comparison's rounding is below 1e-12 dB, a ratio within 1e-13 of the exact
    // one: a product that clears the bound by 1e-9 decides as the logarithm would, and the
    // logarithm is left to the near ties and to bounds out of the normal range.
    const double bound = average * OnsetRise;
    if (bound >= std::numeric_limits<double>::min() && bound <= std::numeric_limits<double>::max()) {
        if (x < bound * (1.0 - DecisionMargin))
            return true;
        if (x > bound * (1.0 + DecisionMargin))
            return false;
    }
    return underOnsetRiseInDb(curveInputOf(), average, threshold);
}

bool CDSPModTransComp::underOnsetRise(double x, double u, double average, double threshold)
{
    return underOnsetRiseBy(x, [u] { return u; }, average, threshold);
}

[[gnu::always_inline]] inline bool CDSPModTransComp::underOnsetRiseOf(double x, double u, double average) const
{
    const auto curveInputOfX = [&] { return u == u ? u : curveInput(x * (this->*detSource)); };
    return underOnsetRiseBy(x, curveInputOfX, average, threshold);
}

// Inlined into the block loops, so that the envelope stays in registers from sample to sample.
[[gnu::always_inline]] inline double CDSPModTransComp::stepNew(Envelope& v, double x, double l, double u, double& w) const
{
    if (v.s0 > l) {
        chaseStages(v.s3, v.s2, v.s1, v.s0, l, kA1);
    } else {
        double k = kR1;
        if (gate) {
            // Opens fast only on an onset of 6 dB or more over the 45 ms average.
            v.onsetAvg += (x - v.onsetAvg) * kOnset;
            k = underOnsetRiseOf(x, u, v.onsetAvg) ? kA1 : kR1;
        }
        chaseStages(v.s0, v.s1, v.s2, v.s3, l, k);
    }
    return envelopeOutput(v.s0, v.s1, v.s2, v.s3, v.outGain, outTarget, kOut, w);
}

double CDSPModTransComp::processNew(double x)
{
    double u;
    const double l = gainComputer(x, u);
    double w;
    const double gain = stepNew(env, x, l, u, w);
    detGain = std::sqrt(w);
    return gain;
}

double CDSPModTransComp::processLegacy1(double x)
{
    p1 += (x - p1) * (x >= p1 ? 1.0 : kPeak);
    p2 += (p1 - p2) * (p1 >= p2 ? 1.0 : kPeak);
    p3 += (p2 - p3) * (p2 >= p3 ? 1.0 : kPeak);
    double u;
    const double q = 1.0 / gainComputer(x, u);
    if (q >= redFactor) {
        redFactor += (q - redFactor) * kA2;
    } else {
        // The release speeds up as the input nears its held peak; below about 0.46 of it the
        // factor moves away from q.
        const double c = (x + 1e-15) / (p3 + 1e-15);
        const double c2 = c * c;
        const double c4 = c2 * c2;
        const double z1 = 2.7185737183958 * (c4 * c4);
        const double z2 = 14.041918428777 * (c4 * c2) - 3.02519170597311 * c4;
        const double o = 1.00997771928565 * c * DSP_softClip(z1) * DSP_softClip(z2);
        redFactor += (q - redFactor) * o * kR2;
    }
    detGain = 1.0 / redFactor;
    env.outGain += (outTarget - env.outGain) * kOut;
    return detGain * (this->*detSource) * env.outGain;
}

double CDSPModTransComp::processLegacy3(double x)
{
    double u;
    const double l = gainComputer(x, u);
    if (e >= y) {
        const double d = e - y;
        i1 = i1 + kA3 * d - kR3 * i1;
        i2 = d * kA4 + i2 - i2 * kR4;
    } else {
        i1 = i1 - kL3 * y - kR3 * i1;
        i2 = i2 - y * kL4 - i2 * kR4;
    }
    y = std::fmin(i1 + i2, 0.999999);
    e = 1.0000000001 - l;
    detGain = 1.0000000001 - y;
    env.outGain += (outTarget - env.outGain) * kOut;
    return detGain * (this->*detSource) * env.outGain;
}

// The static curve does not depend on the state without feedback (which the New detector's gate
// forces off, and which is the costly part: a logarithm and an exponential): a first pass over a
// stretch lets the core overlap them, the second runs the envelope.
struct CDSPModTransComp::CurveStretch {
    static constexpr int Length = 64;
    double magnitude[Length];
    double level[Length];
    double over[Length];
};

void CDSPModTransComp::staticCurve(const double* x, CurveStretch& c, int n) const
{
    for (int i = 0; i < n; ++i)
        c.magnitude[i] = sanitize(x[i]);
    for (int i = 0; i < n; ++i)
        c.level[i] = gainComputer(c.magnitude[i], c.over[i]);
}

void CDSPModTransComp::runEnvelope(const CurveStretch& c, double* out, int n)
{
    Envelope v = env;
    double w = 0.0;
    for (int i = 0; i < n; ++i)
        out[i] = stepNew(v, c.magnitude[i], c.level[i], c.over[i], w);
    env = v;
    if (n > 0)
        detGain = std::sqrt(w);
}

void CDSPModTransComp::processBlock(const double* in, double* out, int count)
{
    if (!curveAhead()) {
        for (int i = 0; i < count; ++i)
            out[i] = process(in[i]);
        return;
    }
    CurveStretch c;
    for (int at = 0; at < count; at += CurveStretch::Length) {
        const int n = count - at < CurveStretch::Length ? count - at : CurveStretch::Length;
        staticCurve(in + at, c, n);
        runEnvelope(c, out + at, n);
    }
}

void CDSPModTransComp::runEnvelopePair(CDSPModTransComp& a, const CurveStretch& ca, double* outA,
    CDSPModTransComp& b, const CurveStretch& cb, double* outB, int n)
{
    using P = CDoublePair;
    const P kA = P::of(a.kA1, b.kA1);
    const P kR = P::of(a.kR1, b.kR1);
    const P kOnset = P::of(a.kOnset, b.kOnset);
    const P kOut = P::of(a.kOut, b.kOut);
    const P target = P::of(a.outTarget, b.outTarget);
    const P normalMin = P::both(std::numeric_limits<double>::min());
    const P normalMax = P::both(std::numeric_limits<double>::max());
    P s0 = P::of(a.env.s0, b.env.s0);
    P s1 = P::of(a.env.s1, b.env.s1);
    P s2 = P::of(a.env.s2, b.env.s2);
    P s3 = P::of(a.env.s3, b.env.s3);
    P average = P::of(a.env.onsetAvg, b.env.onsetAvg);
    P outGain = P::of(a.env.outGain, b.env.outGain);
    P w = P::both(0.0);
    const bool gate = a.gate;
    for (int i = 0; i < n; ++i) {
        const P x = P::of(ca.magnitude[i], cb.magnitude[i]);
        const P l = P::of(ca.level[i], cb.level[i]);
        const CMaskPair attack = s0 > l;
        const int attackLanes = laneBits(attack);
        // Both lanes on one side run that side alone, as the scalar branch does; lanes that
        // differ run both sides and keep each lane's own.
        if (attackLanes == 3) {
            chaseStages(s3, s2, s1, s0, l, kA);
        } else {
            P k = kR;
            P nextAverage = average;
            if (gate) {
                // The onset test of stepNew, decided by the product in both lanes but for near ties
                // and bounds out of the normal range, which take the scalar test.
                nextAverage = average + (x - average) * kOnset;
                const P bound = nextAverage * OnsetRise;
                const CMaskPair under = bound * (1.0 - DecisionMargin) > x;
                const int decided = (laneBits(under) | laneBits(x > bound * (1.0 + DecisionMargin)))
                                    & laneBits(bound >= normalMin) & laneBits(normalMax >= bound);
                if (decided == 3) {
                    k = select(under, kA, kR);
                } else {
                    const bool underA = a.underOnsetRiseOf(x.first(), ca.over[i], nextAverage.first());
                    const bool underB = b.underOnsetRiseOf(x.second(), cb.over[i], nextAverage.second());
                    k = P::of(underA ? a.kA1 : a.kR1, underB ? b.kA1 : b.kR1);
                }
            }
            if (attackLanes == 0) {
                chaseStages(s0, s1, s2, s3, l, k);
                average = nextAverage;
            } else {
                P a0 = s0, a1 = s1, a2 = s2, a3 = s3;
                chaseStages(a3, a2, a1, a0, l, kA);
                chaseStages(s0, s1, s2, s3, l, k);
                s0 = select(attack, a0, s0);
                s1 = select(attack, a1, s1);
                s2 = select(attack, a2, s2);
                s3 = select(attack, a3, s3);
                average = select(attack, average, nextAverage);
            }
        }
        const P gain = envelopeOutput(s0, s1, s2, s3, outGain, target, kOut, w);
        outA[i] = gain.first();
        outB[i] = gain.second();
    }
    a.env = { s0.first(), s1.first(), s2.first(), s3.first(), average.first(), outGain.first() };
    b.env = { s0.second(), s1.second(), s2.second(), s3.second(), average.second(), outGain.second() };
    if (n > 0) {
        a.detGain = std::sqrt(w.first());
        b.detGain = std::sqrt(w.second());
    }
}

void CDSPModTransComp::processPair(CDSPModTransComp& a, const double* x, double* outA, CDSPModTransComp& b,
    const double* y, double* outB, int count)
{
    // The lanes share one path: the New detector without feedback in both, gates in both or in
    // neither.
    if (!a.curveAhead() || !b.curveAhead() || a.gate != b.gate) {
        a.processBlock(x, outA, count);
        b.processBlock(y, outB, count);
        return;
    }
    CurveStretch ca, cb;
    for (int at = 0; at < count; at += CurveStretch::Length) {
        const int n = count - at < CurveStretch::Length ? count - at : CurveStretch::Length;
        a.staticCurve(x + at, ca, n);
        b.staticCurve(y + at, cb, n);
        runEnvelopePair(a, ca, outA + at, b, cb, outB + at, n);
    }
}

double CDSPModTransComp::process(double x)
{
    x = sanitize(x);
    switch (mode) {
    case 0:
        return processNew(x);
    case 1:
        return processLegacy1(x);
    default:
        return processLegacy3(x);
    }
}

} // namespace lumo
