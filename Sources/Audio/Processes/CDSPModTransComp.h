#pragma once
// The transient compressor's gain computer: turns a level signal (the rectified input) into the
// gain factor a compressor, or with the gate switch a downward expander, would apply at each
// sample. A static curve with a circular soft knee, three detectors ("New", "Legacy T1",
// "Legacy T3"), optional feedback detection, and an output gain whose automatic makeup part is
// measured by running the detector on a fixed noise sequence at a 200 Hz rate.
//
// A plain record: it owns and allocates nothing, and everything runs on the audio thread.
#include <cmath>
#include <cstdint>
#include <limits>

namespace lumo {

class CDSPModTransComp {
public:
    // The module's 11 slot values in stored form, in slot order: threshold (dB), ratio (the
    // inverse b/a), knee (dB), attack (s), release (s), auto-gain, outgain1, outgain2, feedback,
    // gate, mode.
    static constexpr int SlotCount = 11;
    // 2^-24: turns a 24-bit integer into a value in [0, 1).
    static constexpr double RandomMulValue = 1.0 / 16777216.0;

    // Stores the settings (the gate switch forcing auto-gain, feedback and mode off), derives the
    // curve, measures the makeup gain and computes the coefficients for sampleRate. With restart
    // (a gate or mode change, a new configuration) or before the first one, the state returns to
    // rest with the output gain at its target; otherwise the envelope runs on and the output gain
    // glides to the new target.
    void applySlots(const double* slots, double sampleRate, bool restart);
    // The 13 coefficients from the rate, the times and the gate and feedback switches.
    void updateEnvs(double sampleRate);
    // Back to rest with the output gain at its target; settings and coefficients stay.
    void clear() { setRest(outTarget); }

    // One level sample in, its gain factor out. A negative input counts by its magnitude, NaN and
    // infinity as 0, so that none can poison the state.
    double process(double x);
    // process for each sample, with the same results.
    void processBlock(const double* in, double* out, int count);
    // processBlock on two independent records in one pass, with the same results: their
    // envelopes are chains of dependent steps, and two of them side by side overlap.
    static void processPair(CDSPModTransComp& a, const double* x, double* outA, CDSPModTransComp& b,
        const double* y, double* outB, int count);

    // The static curve's target gain for input x, as the detector would see it now.
    double targetGain(double x) const;

    // The gate's onset test: whether level x, whose curve input is u (the gate's polarity, -1),
    // lies less than 6 dB over the onset average; (20 log10(average) - threshold) * -1 - u < 6.
    static bool underOnsetRise(double x, double u, double average, double threshold);
    bool isInitialised() const { return initialised; }
    bool isGate() const { return gate; }
    bool isFeedback() const { return feedback; }
    bool isAutoGain() const { return autoGain; }
    int getMode() const { return mode; }
    double getOutTarget() const { return outTarget; }
    double getOutGain() const { return env.outGain; }
    double getSlope() const { return slope; }
    double getKneeLo() const { return kneeLo; }
    double getKneeHi() const { return kneeHi; }
    double getDetectorGain() const { return detGain; }
    double getOnsetAverage() const { return env.onsetAvg; }

    // The calibration's noise: advances the generator state and returns the next input, in
    // [1e-10, 0.5 + 1e-10).
    static double nextCalibrationInput(uint32_t& state)
    {
        state = state * 30013u + 30011u;
        return static_cast<double>(state & 0xFFFFFFu) * 0.5 * RandomMulValue + 1e-10;
    }

    // |x|, with NaN and infinity as 0: either would stay in the averages and peaks for good.
    static double sanitize(double x)
    {
        const double a = std::fabs(x);
        return a <= std::numeric_limits<double>::max() ? a : 0.0;
    }

private:
    // The New detector's four stages and onset average, and the output gain: the values each
    // sample carries to the next, which a block keeps in registers as a local copy.
    struct Envelope {
        double s0 = 1.0, s1 = 1.0, s2 = 1.0, s3 = 1.0;
        double onsetAvg = 0.0;
        double outGain = 1.0;
    };

    // underOnsetRise with u formed by curveInputOf() only when the comparison needs it.
    template <class FCurveInput>
    static bool underOnsetRiseBy(double x, FCurveInput curveInputOf, double average, double threshold);
    // The onset test by the decibel comparison itself.
    static bool underOnsetRiseInDb(double u, double average, double threshold);
    // The onset test of the gate's envelope, for input x with curve input u (NaN where the static
    // curve did not form it).
    bool underOnsetRiseOf(double x, double u, double average) const;
    // The static curve's gain for input x. u is its curve input, or NaN where the gain is 1 by
    // passBound and u was not formed.
    double gainComputer(double x, double& u) const;
    // gainComputer for a detector input d at or over the knee's bound: through the logarithm.
    double gainOverBound(double d, double& u) const;
    double curveInput(double d) const;
    double processNew(double x);
    // The New detector's step on v from the input, its static gain l and its curve input u:
    // returns the gain factor, and in w the stages' mean, whose root is the detector gain.
    double stepNew(Envelope& v, double x, double l, double u, double& w) const;
    // A block's first pass over a stretch of samples: their magnitudes, static gains and curve
    // inputs.
    struct CurveStretch;
    void staticCurve(const double* x, CurveStretch& c, int n) const;
    // The second pass: the envelope over the stretch's first n samples.
    void runEnvelope(const CurveStretch& c, double* out, int n);
    // runEnvelope on two records, their envelopes in the two lanes of a pair.
    static void runEnvelopePair(CDSPModTransComp& a, const CurveStretch& ca, double* outA, CDSPModTransComp& b,
        const CurveStretch& cb, double* outB, int n);
    // Whether blocks take the static curve ahead of the envelope: the New detector without
    // feedback, whose curve does not depend on the state.
    bool curveAhead() const { return mode == 0 && !feedback; }
    double processLegacy1(double x);
    double processLegacy3(double x);
    void deriveCurve();
    // The rest state, with the output gain given.
    void setRest(double gain);
    // Runs the detector at 200 Hz on the fixed sequence and sets the output target.
    void calibrate();

    bool initialised = false;
    bool autoGain = false; // AG
    double outGain1 = 1.0;
    double outGain2 = 1.0;
    double outTarget = 1.0;
    double threshold = 0.0; // T, dB
    double ratio = 1.0;     // r, the inverse ratio
    double kneeWidth = 0.0; // K, dB
    double attack = 0.0;    // s
    double release = 0.0;   // s
    bool gate = false;
    bool feedback = false;
    int32_t mode = 0;
    double slope = 0.0;
    double kneeLo = 0.0;
    double kneeC = 0.0;
    double kneeHi = 0.0;
    double kneeC2 = 0.0;
    Envelope env;
    double kA1 = 0.0;
    double kR1 = 0.0;
    double detGain = 1.0; // D
    double one = 1.0;
    double kOut = 0.0;
    double polarity = 1.0;
    // Detector inputs beyond this bound (below it for a compressor, above it for a gate) lie
    // under the knee by a clear margin: their gain is 1 without a logarithm.
    double passBound = 0.0;
    // What the detector multiplies its input by: D with feedback, else the constant one. A member
    // pointer keeps a copied record pointing at its own fields.
    double CDSPModTransComp::*detSource = &CDSPModTransComp::one;
    // The last detector input that took the logarithm, its curve input and its gain: digital
    // silence behind the anti-denormal noise repeats one input, which a closing gate would
    // otherwise take a logarithm and an exponential for at every sample. deriveCurve clears it.
    mutable double lastOver = std::numeric_limits<double>::quiet_NaN();
    mutable double lastOverInput = 0.0;
    mutable double lastOverGain = 1.0;
    double kOnset = 0.0;
    double p1 = 1e-15, p2 = 1e-15, p3 = 1e-15;
    double kPeak = 0.0;
    double redFactor = 1.0;
    double kA2 = 0.0;
    double kR2 = 0.0;
    double i1 = 1e-10;
    double kA3 = 0.0;
    double kL3 = 0.0;
    double kR3 = 0.0;
    double i2 = 1e-10;
    double kA4 = 0.0;
    double kL4 = 0.0;
    double kR4 = 0.0;
    double y = 2e-10;
    double e = 1e-10;
};

} // namespace lumo
