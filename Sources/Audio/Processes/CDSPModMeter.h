#pragma once
// The level meter's analysis of one channel: a smoothed level (the value) and the best extreme
// of the last N analysis windows (the peak), on squared samples. Three kinds: level (mean square
// with release, maxima), compression (the same on a gain signal, minima, optionally relative to
// the gain's long-term average) and difference (the ratio of two inputs' mean squares,
// optionally relative to its own long-term average, then with held minima too).
//
// Plain state, owned by its module; the ring of window extremes is the module's storage. The
// per-sample steps are straight-line arithmetic; the held extreme costs one ring write and one
// comparison per window, with a linear rescan only when the held entry leaves the ring.
//
// A meter's recursions leave the arithmetic units idle while each step waits for the one
// before, so two meters of one kind (a stereo node's channels) run in the two lanes of one
// vector: each lane does its own meter's operations in the same order, so both end bit for bit
// where analyse would leave them.
#include <cstdint>

namespace lumo {

class CDSPModMeter {
public:
    using CAnalyse = void (CDSPModMeter::*)(const double* x, const double* y, int count);

    // The frame rate used when the given one is not a positive finite number.
    static constexpr double DefaultFps = 30.0;
    // Frames are at least this many samples: the frame rate is clamped to rate / 32.
    static constexpr int MinFrameSamples = 32;
    // A bias time at or below 0 counts as this many seconds.
    static constexpr double MinBiasTime = 0.001;

    // Set by the module's init; the two gains act at readout only.
    bool difference = false;
    bool compression = false;
    bool inverted = false;
    double gain = 1.0;
    double peakGain = 1.0;

    // fps made usable: DefaultFps unless positive and finite, then at most rate / 32.
    static double usableFps(double fps, double rate);
    // W = rate / fps rounded half away from zero (not made even), at least 1.
    static int windowLength(double rate, double fps);
    // N = rate * peakTime / W rounded, at least 1: the ring's size.
    static int holdLength(double rate, double fps, double peakTime);

    // Restarts the analysis; ring holds at least holdLength(rate, fps, peakTime) doubles.
    void setup(double rate, double fps, double peakTime, double integrationTime, double releaseTime,
        double biasTime, bool useBias, double* ring);

    // The analysis operation setup chose, over count samples of x (and y for the difference kind).
    void analyse(const double* x, const double* y, int count) { (this->*analysis)(x, y, count); }
    void analyseLevel(const double* x, const double* y, int count);
    void analyseCompression(const double* x, const double* y, int count);
    void analyseDifference(const double* x, const double* y, int count);

    // Whether analysePair can take a and b: set up, and of the same kind and bias switch.
    static bool canPair(const CDSPModMeter& a, const CDSPModMeter& b);
    // a.analyse(xa, ya, count) and b.analyse(xb, yb, count) in one pass, with the same results;
    // their windows need not line up. Only for meters canPair accepts.
    static void analysePair(CDSPModMeter& a, const double* xa, const double* ya, CDSPModMeter& b, const double* xb,
        const double* yb, int count);

    // The value and the peak: linear amplitudes or ratios, with the gains; reciprocals when
    // inverted.
    void readout(double& value, double& peak) const;

    CAnalyse getAnalysis() const { return analysis; }
    int getHoldLength() const { return holdLen; }
    int getWindowLength() const { return windowLen; }
    int getSamplesLeft() const { return samplesLeft; }
    int getWritePosition() const { return writePos; }
    double getIntegrationCoeff() const { return integrationCoeff; }
    double getReleaseCoeff() const { return releaseCoeff; }
    double getBiasCoeff() const { return biasCoeff; }
    double getMeanSquare() const { return meanSquare1; }
    double getEnvelope() const { return envelope; }
    double getHoldOutput() const { return holdOutput; }

private:
    // Runs step(x, y, i0, n) over count samples in pieces that end at window ends.
    template <class TStep>
    void runWindows(const double* x, const double* y, int count, TStep step);
    // The same for two meters: step(at, n) runs both over samples at..at+n-1, and each meter's
    // window ends where its own falls.
    template <class TStep>
    static void runWindowsPair(CDSPModMeter& a, CDSPModMeter& b, int count, TStep step);
    // The end of this meter's window, of its kind.
    void windowEndOfKind();
    // Extremes are maxima in the level kind and minima otherwise.
    template <bool Max>
    void windowEnd();
    template <bool Bias>
    void compressionSteps(const double* in, int n);
    // Before the first setup there is no ring: nothing is analysed.
    void analyseNothing(const double*, const double*, int) {}

    int32_t holdLen = 1;
    int32_t windowLen = 1;
    double integrationTime = 0.0;
    double releaseTime = 0.0;
    double biasTime = 0.0;
    bool useBias = false;
    CAnalyse analysis = &CDSPModMeter::analyseNothing;
    double initialValue = 0.0;
    double integrationCoeff = 0.0;
    double releaseCoeff = 1.0;
    double biasCoeff = 0.0;
    double meanSquare1 = 0.0;
    double meanSquare2 = 0.0;
    double envelope = 0.0;
    double biasAverage = 0.0;
    double holdOutput = 0.0;
    double windowExtreme = 0.0;
    int32_t samplesLeft = 1;
    double* ring = nullptr;
    double heldExtreme = 0.0;
    int32_t holdCount = 0;
    int32_t writePos = 0;
    int32_t lastIndex = 0;
};

} // namespace lumo
