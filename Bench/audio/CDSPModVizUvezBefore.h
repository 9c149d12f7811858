#pragma once
// The saturation processor in its earlier form (a reciprocal of the knee's span, then the soft
// clip's own division), kept unchanged beside CDSPModVizUvez only so that the benchmark can time
// the shortened loops against it on the same work. Nothing else uses it.
namespace lumo {

class CDSPModVizUvezBefore {
public:
    // The module's 11 slot values in stored form, in slot order: drive (ratio), hardness1,
    // hardness2, hardnessN, bias1, lp-freq (Hz), x-hp-freq (Hz), x-lp-freq (Hz), x-gain (ratio),
    // x-solo, out-gain-corr.
    static constexpr int SlotCount = 11;
    // The makeup gain's magnitude is bounded to +60 dB: a drive of 0 flattens every probe and
    // would give an infinite gain, whose product with the silent stage is NaN.
    static constexpr double MaxMakeupGain = 1000.0;

    // One clipper stage's state.
    struct CStage {
        double a = 0.0; // DC-block state (10 Hz low-pass of the clipper output)
        double b = 0.0; // output low-pass state
        double p = 0.0; // detector high-pass state
        double q = 0.0; // detector band state
        double r = 0.0; // detector envelope
        double o = 0.0; // scaled output
    };

    // Stores the slots, derives the coefficients, the bias end point, the stage drive and the
    // makeup gain for sampleRate, then puts the stages at rest.
    void applySlots(const double* slots, double sampleRate);
    // The stages back to rest; the coefficients stay.
    void clear();

    // count samples of in into out (which may be the same array). factor, when not null, carries
    // the second input that multiplies the output (and what the detectors see of it). A count of
    // 0 or less does nothing.
    void process(const double* in, const double* factor, double* out, int count);
    // Two processors (two channels) in one pass, each with its own input, factor and output:
    // their chains are independent, so the core overlaps them, and each channel's arithmetic is
    // exactly what process gives it. Processors that differ in solo or in having a factor run
    // one after the other.
    // The two channels share SSE2 registers, one per lane, with the curve's branches as selects.
    static void processPair(CDSPModVizUvezBefore& a, const double* inA, const double* factorA, double* outA,
        CDSPModVizUvezBefore& b, const double* inB, const double* factorB, double* outB, int count);
    // The same pass with the channels' scalar steps interleaved: what the lanes are held to, bit
    // for bit, and timed against.
    static void processPairScalar(CDSPModVizUvezBefore& a, const double* inA, const double* factorA, double* outA,
        CDSPModVizUvezBefore& b, const double* inB, const double* factorB, double* outB, int count);

    const CStage& getStage(int i) const { return stages[i]; }
    double getStageDrive() const { return stageDrive; }
    double getMakeupGain() const { return makeup; }
    double getBiasEnd() const { return biasEnd; }
    double getRestValue() const { return restValue; }
    double getDcCoeff() const { return kD; }
    double getLowPassCoeff() const { return kL; }
    double getDetectorLowPassCoeff() const { return kX; }
    double getDetectorHighPassCoeff() const { return kH; }
    bool isSolo() const { return solo; }

private:
    double restCurve() const;
    struct CLoop;
    template <bool Factor, bool Solo>
    void run(const double* in, const double* factor, double* out, int count);
    struct CLoopPair;
    template <bool Factor, bool Solo>
    static void runLanes(CDSPModVizUvezBefore& a, const double* inA, const double* factorA, double* outA, CDSPModVizUvezBefore& b,
        const double* inB, const double* factorB, double* outB, int count);
    template <bool Lanes>
    static void pair(CDSPModVizUvezBefore& a, const double* inA, const double* factorA, double* outA, CDSPModVizUvezBefore& b,
        const double* inB, const double* factorB, double* outB, int count);
    template <bool Factor, bool Solo>
    static void runPair(CDSPModVizUvezBefore& a, const double* inA, const double* factorA, double* outA, CDSPModVizUvezBefore& b,
        const double* inB, const double* factorB, double* outB, int count);

    double drive = 1.0;      // D
    double hardness1 = 0.1;  // h1
    double hardness2 = 0.1;  // h2
    double hardnessN = 0.0;  // hN
    double bias1 = 0.5;      // b1
    double lpFreq = 1000.0;  // fL
    double xhpFreq = 200.0;  // fH
    double xlpFreq = 1000.0; // fX
    double xGain = 0.5;      // X
    bool solo = false;
    double outGainCorr = 0.0; // g
    double biasEnd = 0.5;     // l
    double biasSpan = 0.0;    // delta b
    double hardSpan = 0.0;    // delta h
    double negComplement = 1.0; // H
    double stageDrive = 1.0;    // w
    double makeup = -1.0;       // M
    double kD = 0.0;
    double kL = 1.0;
    double kX = 0.0;
    double kH = 0.0;
    double restValue = 0.0; // y0
    CStage stages[3];
};

} // namespace lumo
