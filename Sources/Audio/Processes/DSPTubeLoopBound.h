#pragma once
// How far the tube kernel's control loop may be driven before it sounds by itself. The loop runs
// from the output through the crossover low-pass and the control curve to the blend of the two
// load lines and back to the output; with nothing played its gain decides whether silence stays
// silent and whether a note's tail dies away. tubeLoopScale gives the factor (at most 1) by which
// the crossover gain is scaled so that the loop stays inside its bound:
//
// - at rest, the loop gain (the control curve's slope at the crossover bias, the blended curve's
//   sensitivity to the control value there, the output gain, and the loop's filters at the
//   frequencies where their phase turns the feedback positive or negative) stays below
//   RestBound;
// - over every control value the loop can reach once playing has moved it (the control curve at
//   its steepest, the blended curve's sensitivity at that value, and the swing of the output gain
//   over the shaped signal's range), it stays below SwingBound, so that a tail dies away rather
//   than settling into a tone of its own.
//
// Pure arithmetic on numbers of init: no allocation, a fixed amount of work.

namespace lumo {

// What the bound reads of the kernel after init, with the blend written as a value at k = 0 plus
// k times the difference to the value at k = 1.
struct CTubeLoop {
    double gain = 1.0, gainDiff = 0.0;     // the clip's input gain
    double bias = 0.0, biasDiff = 0.0;     // the bias offset
    double outGain = 1.0, outGainDiff = 0.0; // the final output gain
    double thresh = 1.0, threshDiff = 0.0; // the knee's threshold
    double knee = 0.0, kneeDiff = 0.0;     // the knee's width
    double xoverGain = 0.0;                // xg
    double xoverBias = 0.0;                // xb
    // The crossover low-pass (b1 = 2 b0, b2 = b0, feedback a1', a2') and the angular frequency and
    // quality it was designed for.
    double lpB0 = 0.0, lpA1 = 0.0, lpA2 = 0.0;
    double lpOmega = 0.1, lpQuality = 0.7;
    double hpCoeff = 0.0;                  // h
    bool feedback = false;                 // DC removal by feedback
};

// The loop gain allowed at rest and over the reachable control values.
inline constexpr double TubeRestBound = 0.7;
inline constexpr double TubeSwingBound = 1.5;

// The factor in [0, 1] for the crossover gain: 0, which opens the loop, only for settings that are
// not finite.
double tubeLoopScale(const CTubeLoop& loop);

// The parts of the bound, for tests and tools: the loop gain at rest and over the swing, with the
// crossover gain as given.
struct CTubeLoopGains {
    double rest = 0.0;
    double swing = 0.0;
};
CTubeLoopGains tubeLoopGains(const CTubeLoop& loop);

// The slope of the odd control curve T(u) = S(2u) (1 at 0, falling towards 0).
double tubeControlSlope(double u);

} // namespace lumo
