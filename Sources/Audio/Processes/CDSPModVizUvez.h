#pragma once
// The saturation stage's per-channel processor: three envelope-controlled, asymmetric soft
// clippers in a row, each followed by a DC blocker, a low-pass and a (negative) makeup gain. Each
// stage's operating point and hardness move with a detector on the band-passed, soft-clipped
// output of a later stage, read one sample late.
//
// A plain record: it owns and allocates nothing. applySlots derives everything transcendental;
// the sample loops use only arithmetic, specialised for the optional multiplying input and the
// detector solo switch so that neither is tested per sample.
#include "CSaturationHoldCache.h"

namespace lumo {

namespace vizuvez {
template <class V>
struct CLoopCoeffs;
} // namespace vizuvez

class CDSPModVizUvez {
public:
    // The module's 11 slot values in stored form, in slot order: drive (ratio), hardness1,
    // hardness2, hardnessN, bias1, lp-freq (Hz), x-hp-freq (Hz), x-lp-freq (Hz), x-gain (ratio),
    // x-solo, out-gain-corr.
    static constexpr int SlotCount = 11;
    // Each stage's DC blocker, below every string.
    static constexpr double DcBlockHz = 10.0;
    // The makeup gain's magnitude is bounded to +60 dB: a drive of 0 flattens every probe and
    // would give an infinite gain, whose product with the silent stage is NaN.
    static constexpr double MaxMakeupGain = 1000.0;
    // Where the formulas would run away, applySlots holds the makeup gain and the detector gain
    // back (DSPSaturationBounds.h): the three stages play a guitar at most a few dB louder than a
    // symmetric, soft stage at the same drive, no stage amplifies more than 4 times where its
    // curve is steepest, so that a note's tail dies away, and the loop through the detectors
    // stays stable at rest. Where the three stages would expand (a louder guitar giving more than
    // that much louder output), the bias is held back first, and everything is derived from the
    // held bias. Other settings keep both as the formulas give
    // them. Where the stages would play far below the symmetric, soft stage (an operating point at
    // the curve's ceiling passes one half-wave), a gain after the third stage, outside the loop,
    // brings the output up to a floor, and where a loud or a quiet note would still play far
    // above it, down to a ceiling; it is exactly 1 elsewhere, and the detector solo output never
    // takes it.

    // One clipper stage's state.
    struct CStage {
        double a = 0.0; // DC-block state (DcBlockHz low-pass of the clipper output)
        double b = 0.0; // output low-pass state
        double p = 0.0; // detector high-pass state
        double q = 0.0; // detector band state
        double r = 0.0; // detector envelope
        double o = 0.0; // scaled output
    };

    // Stores the slots, derives the coefficients, the bias end point, the stage drive and the
    // makeup gain for sampleRate, then puts the stages at rest. Where a processor sharing kept
    // derived the same slots at the same rate lately, the holds' results come from kept, exactly
    // as working them out gives them; without kept they are always worked out. Neither allocates
    // nor locks.
    void applySlots(const double* slots, double sampleRate, CSaturationHoldCache* kept = nullptr);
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
    // The two channels share SSE2 registers, one per lane; the curve branches on the sign only
    // when both lanes agree, and selects otherwise.
    static void processPair(CDSPModVizUvez& a, const double* inA, const double* factorA, double* outA,
        CDSPModVizUvez& b, const double* inB, const double* factorB, double* outB, int count);
    // The same pass with the channels' scalar steps interleaved: what the lanes are held to, bit
    // for bit, and timed against.
    static void processPairScalar(CDSPModVizUvez& a, const double* inA, const double* factorA, double* outA,
        CDSPModVizUvez& b, const double* inB, const double* factorB, double* outB, int count);

    const CStage& getStage(int i) const { return stages[i]; }
    double getStageDrive() const { return stageDrive; }
    double getMakeupGain() const { return makeup; }
    // The gain after the third stage (DSPSaturationBounds.h): 1, more where the level floor
    // brings the output up, less where a loud or a quiet note's ceiling brings it down.
    double getOutputGain() const { return outputGain; }
    // The detector gain the loops use: x-gain, or less where the loop would run away.
    double getDetectorGain() const { return detectorGain; }
    // The bias the loops use: bias1 as stored, or less where it is held.
    double getBias() const { return bias1; }
    double getBiasEnd() const { return biasEnd; }
    double getRestValue() const { return restValue; }
    double getDcCoeff() const { return kD; }
    double getLowPassCoeff() const { return kL; }
    double getDetectorLowPassCoeff() const { return kX; }
    double getDetectorHighPassCoeff() const { return kH; }
    bool isSolo() const { return solo; }
    // The sample loops' coefficients (DSPSaturationSteps.h), for tools that follow the loops'
    // arithmetic from getStage's states.
    vizuvez::CLoopCoeffs<double> getLoopCoeffs() const;

private:
    // The bias, makeup, output gain and detector gain for the values stored, as the holds give
    // them: the update's costly part, which a setting seen before takes from
    // CSaturationHoldCache instead.
    CSaturationHoldCache::CHolds workOutHolds(double fs) const;
    double restCurve() const;
    // out times the output gain, unless it is 1 or the output is the detector's.
    void scaleOutput(double* out, int count) const;
    struct CLoop;
    template <bool Factor, bool Solo>
    void run(const double* in, const double* factor, double* out, int count);
    struct CLoopPair;
    template <bool Factor, bool Solo>
    static void runLanes(CDSPModVizUvez& a, const double* inA, const double* factorA, double* outA, CDSPModVizUvez& b,
        const double* inB, const double* factorB, double* outB, int count);
    template <bool Lanes>
    static void pair(CDSPModVizUvez& a, const double* inA, const double* factorA, double* outA, CDSPModVizUvez& b,
        const double* inB, const double* factorB, double* outB, int count);
    template <bool Factor, bool Solo>
    static void runPair(CDSPModVizUvez& a, const double* inA, const double* factorA, double* outA, CDSPModVizUvez& b,
        const double* inB, const double* factorB, double* outB, int count);

    double drive = 1.0;      // D
    double hardness1 = 0.1;  // h1
    double hardness2 = 0.1;  // h2
    double hardnessN = 0.0;  // hN
    double bias1 = 0.5;      // b1 as the loops use it
    double lpFreq = 1000.0;  // fL
    double xhpFreq = 200.0;  // fH
    double xlpFreq = 1000.0; // fX
    double xGain = 0.5;      // X as stored
    double detectorGain = 0.5; // X as the loops use it
    bool solo = false;
    double outGainCorr = 0.0; // g
    double biasEnd = 0.5;     // l
    double biasSpan = 0.0;    // delta b
    double hardSpan = 0.0;    // delta h
    double negComplement = 1.0; // H
    double stageDrive = 1.0;    // w
    double makeup = -1.0;       // M
    double outputGain = 1.0;
    double kD = 0.0;
    double kL = 1.0;
    double kX = 0.0;
    double kH = 0.0;
    double restValue = 0.0; // y0
    CStage stages[3];
};

} // namespace lumo
