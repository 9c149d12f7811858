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
//   RestBound, and positive feedback stays low enough that the loop's slowest mode still dies
//   within TubeTailSeconds (feedback of gain K slows a mode by 1 / (1 - K)), and that what that
//   mode holds of a note (K times the loudest output the stage can give) falls to TubeSilence
//   within TubeFallSeconds;
// - below the crossover's band, where the DC removal holds a note's shift of the output's mean,
//   the loop's gain (signed: there negative feedback slows that mode) stays within the range
//   that lets the DC removal and the crossover's slower pole, closed by the loop, fall from the
//   loudest output, lifted by TubeLiftAfter and TubeGainAfter, to TubeSilence within
//   TubeFallSeconds;
// - over every control value the loop can reach once playing has moved it (the control curve at
//   its steepest, the blended curve's sensitivity at that value, and the swing of the output gain
//   over the shaped signal's range), it stays below SwingBound, so that a tail dies away rather
//   than settling into a tone of its own, and within the same share of SwingBound as at rest.
//   In the feedback mode the DC removal's speed follows the
//   blended input gain, so the filters are taken at each control value's own gain.
//
// The filters' crossings of the real axis are found in closed form (at most two, the roots of a
// quadratic in sin^2(w/2)), and so is the range below the band (a Hurwitz test of a quadratic or a
// cubic): pure arithmetic on numbers of init, no allocation, a fixed and small amount of work.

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
    // The crossover low-pass z^2 - a1' z - a2' written around z = 1, as (z - 1)^2 + beta (z - 1)
    // + gamma, from the design's own small quantities (no cancellation at low frequencies); its
    // b0 is gamma / 4.
    double lpBeta = 0.0, lpGamma = 0.0;
    double lpCos = 1.0, lpSin = 0.0;       // cos t and sin t at the crossover's frequency t
    double hpCoeff = 0.0;                  // h
    bool feedback = false;                 // DC removal by feedback
    double sampleRate = 48000.0;
};

// The loop gain allowed at rest and over the reachable control values.
inline constexpr double TubeRestBound = 0.7;
inline constexpr double TubeSwingBound = 1.5;
// The slowest ring-down the loop's feedback may leave at rest, in seconds; and the time within
// which the loudest output the stage can give falls to TubeSilence: -93 dB of full scale, 3 dB
// below where a tail is silent, for what the reckoning of the tail's start leaves out.
inline constexpr double TubeTailSeconds = 0.25;
inline constexpr double TubeFallSeconds = 2.0;
inline constexpr double TubeSilence = 2.2387211385683394e-05;
// The most the emphasis equalizer after the stage lifts what the stage makes, at any frequency:
// five bands, each undoing a cut of up to 15 dB before the stage (75 dB). A note's drift below the
// crossover's band is reckoned to fall to TubeSilence after that lift: five Lo-shelves cutting
// 15 dB lift the slow shift of the stage's mean by all of it, and a loop slowing the DC removal to
// what the stage's own output allowed left the chain sounding long after a phrase.
inline constexpr double TubeLiftAfter = 5623.413251903491;
// The most the output gain after the equalizer raises it all (+12 dB, the panel's output at its
// top): a drift reckoned to fall silent at the stage's own output played 12 dB too loud there.
inline constexpr double TubeGainAfter = 3.9810717055349722;
// The share of the DC removal's rate below which the loop, at rest, may not slow a note's shift of
// the output's mean where the rate the shift needs is out of its reach (see tubeStaticRange).
inline constexpr double TubeRestShare = 0.9;
// The DC removal's lowest rate (CDSPModREZuze::MinHighPassFreq, 1.9 Hz) and the crossover's
// longest ring (CDSPModREZuze::MaxXoverRing) hold the tails of a stage as loud as the voicings;
// they meet tubeDriftFloor where the loudest output, lifted as above, lies this many nepers above
// TubeSilence (2 pi 1.9 Hz x TubeRestShare x TubeFallSeconds). A louder stage starts its tails
// louder by the excess (tubeLoudExcess) and has them fall that much further in the same time.
inline constexpr double TubeHeldNepers = 2.0 * 3.141592653589793 * 1.9 * TubeRestShare * TubeFallSeconds;
// What the bands after the stage lift a decaying mode by past their gain, as it meets their own
// (+17 dB): five to 32 shelves lift a shift at 1.9 Hz 12.5 dB past it, as their lower edges lag
// (docs/equalizer.md), and more at the faster floor a loud stage runs at, nearer their lag; alike
// narrow bands about the crossover lift its ring likewise. Counted only for a stage louder than
// the voicings, by as much of it as the stage's excess reaches: at the voicings' loudness the
// fixed floor's margin holds it, and counted there it would move a voicing's DC removal.
inline constexpr double TubeLagExcess = 7.079457843841379;

// How hard a full-scale input drives the clip: its input gain over its limit (threshold and knee),
// at the blend's harder end (a quotient of two linear functions of the blend is monotone in it).
// Driven harder, the clip puts more of a phrase into the crossover's resonance (products of the
// notes falling on it), and the crossover's ring starts louder than the loudest output says: "Soft"
// at In gain 30 dB starts it 47 dB louder than as voiced, on a loop alike to the last digit.
double tubeDrive(const CTubeLoop& loop);
// The drive the fixed ring bound (CDSPModREZuze::MaxXoverRing) holds: a full-scale input at the
// clip's limit. The voicings reach 0.97 ("Medium"); factory presets drive harder, up to 20, on
// crossovers that ring far faster than that bound shortened.
inline constexpr double TubeHeldDrive = 1.0;
// How many nepers the drive lies past TubeHeldDrive; 0 for a stage driven no harder, or a setting
// that is not finite.
double tubeDriveExcess(const CTubeLoop& loop);
// The most the pre-equalizer before the stage lifts its input at any frequency (+36 dB): three
// bands of at most +12 dB each, its shelves stepping without overshoot. The stage is not told their
// gains, and a full-scale input lifted so drives the clip that much harder. Counted only for a
// stage driven past TubeHeldDrive, by as much of it as the drive excess reaches: the voicings
// keep their ring, and the excess rises without a step from where the held drive ends.
inline constexpr double TubePreLift = 63.09573444801933;

// The bands after the stage that lift its crossover's ring the most past their gain: five alike
// Peaking bands cutting 15 dB (TubeLiftAfter), their inverse ringing as long as the bands may
// (MaxBandRingSeconds). Each lifts a mode dying at x a second by (A p - x) / (p - x), p its
// ring's rate and A its gain, which grows without bound as x nears p: a faster ring falls further
// in the time but is lifted more. More bands share the ring bound and ring faster, and lift a
// mode slower than p less.
inline constexpr int TubeLiftBands = 5;
inline constexpr double TubeBandGain = 5.623413251903491;

// The rate, in nepers a second, the crossover's ring must die at for a ring starting this many
// nepers louder than the fixed bound (MaxXoverRing) holds to fall as far past the bands' lift at
// its own rate within TubeFallSeconds: baseRate when nothing more is asked, and no faster than the
// rate at which the lift grows as fast as the fall (beyond it a faster ring holds less).
double tubeRingRate(double baseRate, double nepers);

// The factor in [0, 1] for the crossover gain: 0, which opens the loop, only for settings that are
// not finite.
double tubeLoopScale(const CTubeLoop& loop);

// The parts of the bound, for tests and tools: the loop gain at rest and over the swing, with the
// crossover gain as given, and what the tail allows of each (the bounds, less what the loop's
// slowest mode needs to die within TubeTailSeconds).
struct CTubeLoopGains {
    double rest = 0.0;
    double swing = 0.0;
    double restAllowed = TubeRestBound;
    double swingAllowed = TubeSwingBound;
    // The largest share, at rest and over the swing, that the loop's gain below the crossover's
    // band takes of the range tubeStaticRange allows it (at most 1 once bounded).
    double belowBand = 0.0;
};
CTubeLoopGains tubeLoopGains(const CTubeLoop& loop);
// Its gain at rest alone (CTubeLoopGains::rest): the feedback that slows the crossover's ring.
double tubeRestGain(const CTubeLoop& loop);

// The range of the loop's gain below the crossover's band (signed) that lets the slowest modes,
// the DC removal's of rate dcRate with the low-pass's, die with a time constant of tail samples
// or less.
struct CTubeStaticRange {
    double low = 0.0;
    double high = 0.0;
};
CTubeStaticRange tubeStaticRange(const CTubeLoop& loop, double dcRate, double tail);

// The loudest output the stage gives an input at full scale, over the blend: the output gain times
// what the clip can swing by, its limit or its input gain, whichever is less.
double tubeLoudest(const CTubeLoop& loop);

// The slowest rate, in nepers a second, at which the DC removal may let go of a note's shift of the
// output's mean: the rate at which the shift, from the loudest output lifted by TubeLiftAfter and
// TubeGainAfter, falls to TubeSilence within TubeFallSeconds, over TubeRestShare. At that rate or
// faster the loop's bound below the crossover's band can hold the shift to that fall (it may slow
// it only as far as the fall allows); slower, the loop may slow it by a tenth of a rate already too
// slow. A setting that is not finite asks for nothing. Past TubeHeldNepers it also counts the shelves' lag (TubeLagExcess), as far
// as the stage's excess reaches.
double tubeDriftFloor(const CTubeLoop& loop);

// How many nepers the loudest output, lifted by TubeLiftAfter and TubeGainAfter, lies above what
// the fixed bounds hold (TubeHeldNepers); 0 for a stage no louder, or a setting that is not finite.
double tubeLoudExcess(const CTubeLoop& loop);

// The slope of the odd control curve T(u) = S(2u) (1 at 0, falling towards 0).
double tubeControlSlope(double u);

// The largest real values at which the loop's filters (with the one-sample delay) cross the real
// axis, positive and negative; g0 is the clip's input gain, which sets the speed of the DC removal
// in the feedback mode. Loop gain K is unstable once K times a crossing of K's sign reaches 1.
struct CTubeCrossings {
    double positive = 0.0;
    double negative = 0.0;
};
CTubeCrossings tubeLoopCrossings(const CTubeLoop& loop, double g0);

} // namespace lumo
