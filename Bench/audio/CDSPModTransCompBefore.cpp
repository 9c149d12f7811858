#include "CDSPModTransCompBefore.h"

#include "DSPOnePole.h"
#include "DSPSoftClip.h"
#include "NumericHelpers.h"

#include <cmath>
#include <limits>

namespace lumo {

namespace {

constexpr double TwoPi = 6.283185307179586;
constexpr double Pi = 3.141592653589793;
// 20 / ln 10 and its inverse: natural logarithms to decibels and back.
constexpr double DbPerNeper = 8.685889638065037;
constexpr double NeperPerDb = 0.11512925464970228;
// 6 dB as an amplitude ratio, 10^(6/20).
constexpr double OnsetRise = 1.9952623149688795;

// The one-pole coefficient of a time constant tau (seconds) at rate fs.
double coeff(double tau, double fs)
{
    return DSP_onePoleCoeff(std::fmin((TwoPi / fs) / tau, Pi));
}

} // namespace

void CDSPModTransCompBefore::updateEnvs(double fs)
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

void CDSPModTransCompBefore::deriveCurve()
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
    passBound = std::exp((threshold + polarity * kneeLo) * NeperPerDb) * (1.0 - polarity * 1e-9);
    detSource = feedback ? &CDSPModTransCompBefore::detGain : &CDSPModTransCompBefore::one;
}

void CDSPModTransCompBefore::setRest(double gain)
{
    s0 = s1 = s2 = s3 = 1.0;
    detGain = 1.0;
    p1 = p2 = p3 = 1e-15;
    redFactor = 1.0;
    i1 = 1e-10;
    i2 = 1e-10;
    y = 2e-10;
    e = 1e-10;
    outGain = gain;
}

void CDSPModTransCompBefore::calibrate()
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

void CDSPModTransCompBefore::applySlots(const double* v, double sampleRate, bool restart)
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
        s0 = s1 = s2 = s3 = 1.0;
        deriveCurve();
        setRest(outTarget);
        calibrate();
        updateEnvs(sampleRate);
        setRest(outTarget);
        initialised = true;
        return;
    }

    const double saved[] = { s0, s1, s2, s3, detGain, outGain, p1, p2, p3, redFactor, i1, i2, y, e };
    deriveCurve();
    outTarget = 1.0;
    setRest(1.0);
    calibrate();
    updateEnvs(sampleRate);
    double* const restore[] = { &s0, &s1, &s2, &s3, &detGain, &outGain, &p1, &p2, &p3, &redFactor, &i1, &i2, &y, &e };
    for (int i = 0; i < 14; ++i)
        *restore[i] = saved[i];
}

double CDSPModTransCompBefore::curveInput(double d) const
{
    return (DbPerNeper * std::log(d) - threshold) * polarity;
}

double CDSPModTransCompBefore::gainComputer(double x, double& u) const
{
    const double d = x * (this->*detSource);
    // Below the knee the gain is exp(0), exactly 1: neither logarithm nor exponential for the
    // samples that pass untouched, which are most of them in a gate.
    if (polarity > 0.0 ? d < passBound : d > passBound) {
        u = std::numeric_limits<double>::quiet_NaN();
        return 1.0;
    }
    u = curveInput(d);
    if (kneeLo >= u)
        return 1.0;
    double h;
    if (u >= kneeHi) {
        h = slope * u;
    } else {
        const double o = u - kneeLo;
        h = std::sqrt(kneeC2 - o * o) + kneeC;
    }
    return std::exp(h * NeperPerDb);
}

template <class FCurveInput>
bool CDSPModTransCompBefore::underOnsetRiseBy(double x, FCurveInput curveInputOf, double average, double threshold)
{
    // The decibel comparison's rounding is below 1e-12 dB, a ratio within 1e-13 of the exact
    // one: a product that clears the bound by 1e-9 decides as the logarithm would, and the
    // logarithm is left to the near ties and to bounds out of the normal range.
    const double bound = average * OnsetRise;
    if (bound >= std::numeric_limits<double>::min() && bound <= std::numeric_limits<double>::max()) {
        if (x < bound * (1.0 - 1e-9))
            return true;
        if (x > bound * (1.0 + 1e-9))
            return false;
    }
    return (DbPerNeper * std::log(average) - threshold) * -1.0 - curveInputOf() < 6.0;
}

bool CDSPModTransCompBefore::underOnsetRise(double x, double u, double average, double threshold)
{
    return underOnsetRiseBy(x, [u] { return u; }, average, threshold);
}

double CDSPModTransCompBefore::processNew(double x)
{
    double u;
    const double l = gainComputer(x, u);
    return stepNew(x, l, u);
}

double CDSPModTransCompBefore::stepNew(double x, double l, double u)
{
    if (s0 > l) {
        s3 += (l - s3) * kA1;
        s2 += (s3 - s2) * kA1;
        s1 += (s2 - s1) * kA1;
        s0 += (s1 - s0) * kA1;
    } else {
        double k = kR1;
        if (gate) {
            // Opens fast only on an onset of 6 dB or more over the 45 ms average.
            onsetAvg += (x - onsetAvg) * kOnset;
            const auto curveInputOfX = [&] { return u == u ? u : curveInput(x * (this->*detSource)); };
            k = underOnsetRiseBy(x, curveInputOfX, onsetAvg, threshold) ? kA1 : kR1;
        }
        s0 += (l - s0) * k;
        s1 += (s0 - s1) * k;
        s2 += (s1 - s2) * k;
        s3 += (s2 - s3) * k;
    }
    const double w = (s0 + s1 + s2 + s3) * 0.25;
    detGain = std::sqrt(w);
    outGain += (outTarget - outGain) * kOut;
    return w * outGain;
}

double CDSPModTransCompBefore::processLegacy1(double x)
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
    outGain += (outTarget - outGain) * kOut;
    return detGain * (this->*detSource) * outGain;
}

double CDSPModTransCompBefore::processLegacy3(double x)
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
    outGain += (outTarget - outGain) * kOut;
    return detGain * (this->*detSource) * outGain;
}

void CDSPModTransCompBefore::processBlock(const double* in, double* out, int count)
{
    if (mode != 0) {
        for (int i = 0; i < count; ++i)
            out[i] = process(in[i]);
        return;
    }
    // The static curve does not depend on the state without feedback (which the New detector's
    // gate forces off, and which is the costly part: a logarithm and an exponential): a first
    // pass over a stretch lets the core overlap them, the second runs the envelope.
    constexpr int Stretch = 64;
    double magnitude[Stretch];
    double level[Stretch];
    double over[Stretch];
    for (int at = 0; at < count; at += Stretch) {
        const int n = count - at < Stretch ? count - at : Stretch;
        const double* x = in + at;
        if (feedback) {
            for (int i = 0; i < n; ++i)
                out[at + i] = processNew(sanitize(x[i]));
            continue;
        }
        for (int i = 0; i < n; ++i) {
            magnitude[i] = sanitize(x[i]);
            level[i] = gainComputer(magnitude[i], over[i]);
        }
        for (int i = 0; i < n; ++i)
            out[at + i] = stepNew(magnitude[i], level[i], over[i]);
    }
}

double CDSPModTransCompBefore::process(double x)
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
