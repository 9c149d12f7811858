#pragma once
// How far the saturation stage's makeup gain and detector gain may go, and the gain after its
// third stage. The stage's update holds the two, in this order, where its formulas would play a
// guitar far louder than the setting beside it, start a tone that outlives the note, or let
// silence oscillate; it brings the output up where the holds leave a stage passing one half-wave
// far below it, and down where a loud or a quiet note would still play far louder than the
// symmetric, soft stage. A setting within all the holds, above the floor and below the ceilings
// keeps both gains exactly as the formulas make them and an output gain of 1. Which amp modes and
// factory presets each hold touches, and by how much, is measured in docs/saturation-stage.md.
//
// - Level. The makeup brings probes back to their level one stage at a time, and where a half-wave
//   of a probe is clipped (an operating point near the curve's ceiling) it amplifies the other
//   half many times over, and three such stages in a row play a guitar far louder than the same
//   stage with its bias at rest. The makeup is held so that the three stages together, at
//   rest, give a sine of amplitude LevelProbe back at most LevelHeadroomDb louder than a
//   symmetric, soft stage at the same drive and drive level (the product's default drive level
//   at least) gives it back. Each stage's DC blocker is the removal of its mean over the sine's
//   period and its low-pass is left out; so modelled, the three stages' gain follows a rendered
//   guitar's within a few dB over bias, hardness, drive and the amp modes. Bias and hardness then
//   change the character and at most about that much of the level.
// - Expansion. The level hold looks at one playing strength. Where the operating point sits past
//   the curve's ceiling, a small signal barely moves the output (the curve is flat there) and a
//   larger one reaches down into its steep part: the stage is a threshold, and every decibel more
//   of guitar gives two or three more of output, which no gain after the clip can undo. The three
//   stages at rest are therefore also modelled on sines from the loudest a guitar gives (-1 dBFS
//   peaks, LoudestProbe) down to -25 dBFS in 6 dB steps, with the formulas' makeup held to the
//   forward limit; where the power gain rises by more than ExpansionLimit from one of them to the
//   next louder, the bias is held back to one that stays within it (found by steps down from the
//   stored bias, then false position), and everything else is derived from that bias.
//   The bias is what moves the operating point into the ceiling, and lowering it keeps the
//   character of the knob's upper travel (the clip's asymmetry) while the stage again compresses
//   as a guitarist expects.
// - Expansion with the detectors' swing. The model at rest leaves the detectors out, and where
//   they listen hard a note moves each operating point with it: detectors that listen hard push
//   a hard note's operating points into the ceiling that a quiet note's leave alone. Where the
//   detector gain times its band's peak gain passes SwingGate, a search trial whose rest is
//   within its limit models the three stages on square waves with each control moved as its
//   detector would move it, and holds the bias to a rise within SwingLimit there too.
// - Level floor. Where an operating point nears the curve's ceiling, each stage passes one
//   half-wave of a note and the forward hold (below) keeps the makeup from forcing the rest
//   through: the stage plays far quieter than the setting beside it. Outside the loop, where it
//   feeds neither a detector nor a later stage, the output is brought up to LevelFloorDb below
//   the symmetric, soft stage at the same drive and drive level (the same model of the three
//   stages on the probe, both half-waves together). Where the forward hold took the makeup down,
//   the output gives back the level the makeup would have played at before it (the level hold's),
//   up to the soft stage's own level at the default drive level at least. The output gain is at
//   most OutputGainLimit (where the curve is flat at rest the model passes nothing of the probe,
//   and a note still passes a little), and it lifts a small signal at rest, with the three stages'
//   gain (|M| w S_u)^3, by no more than the forward hold lets the stages alone: ForwardGainLimit
//   cubed. The floor is 0.5 dB below the soft stage so that the band between it and the level
//   hold (5.3 dB) leaves a knob that moves a setting from one to the other within 6 LU on a guitar.
// - Loud and quiet notes. The level hold looks at a guitar played hard, not at its loudest nor its
//   softest. Played at its loudest the stages clip a note between the curve's ceilings, and the
//   level is the makeup's: a bias at the ceiling, whose makeup the formulas raise well above the
//   soft stage's, plays it far louder than a symmetric setting, and so does a mode whose bias rests
//   there; no bound of the stage's values alone tells a knob moved to the ceiling from a mode that
//   sits at it. A quiet note passes the stages where their curve is steepest, and a hardness at its
//   top, which moves the knee away from the operating point, plays it far above the soft stage. The three stages at rest are modelled on LoudProbe
//   and on QuietProbe as on the level probe, and where either would play more than its headroom
//   (LoudHeadroomDb, QuietHeadroomDb) above the soft stage at the same drive and drive level, the
//   output gain, outside the loop, brings the output down to it: every playing strength by the
//   same amount, and the clips' character as the formulas have it. A gain rather than the makeup
//   or the bias: either would change how the stages clip and with it the level of a soft note
//   more than a loud one, so that the knob beside the setting held plays louder than it by as much
//   again.
// - Forward gain. Each stage amplifies a small signal by |M| w where the curve is steepest (slope
//   1, inside its knees), and a note reaches that part of the curve from any operating point. An
//   operating point at the curve's ceiling asks for a makeup of hundreds, and a note then starts
//   the detectors switching the stages between their ceilings, a tone at full scale that never
//   ends. |M| w is held to ForwardGainLimit.
// - Detector loop at rest. Linearised at rest, a disturbance passes each stage with G(z) = M H(z)
//   S_u w (H the stage's DC blocker and low-pass, S_u the curve's slope at rest) and reaches the
//   operating points through the detectors with C(z) = M H(z) kappa X D(z): kappa = S_u db + S_h
//   dh is how far the curve's output moves with the control, D(z) = R'(0) / 2 LPx(z)^2 HPh(z)
//   z^-1 the detector's band-pass, soft-clip slope and one-sample delay. Stage 1 listening to
//   stage 2 and stages 2 and 3 to stage 3 close the loop 1 - F(z), F = C (1 + 2 G - G C); with
//   every filter stable, |F| below 1 on the unit circle keeps silence silent. The detector gain X
//   is held so that |X c (1 + 2 G)| + X^2 |c^2 G| (c = C / X), which bounds |F|, stays within
//   LoopPeakLimit at every frequency examined: a quadratic in X, solved per frequency.
//
// Pure arithmetic on values of the update: no allocation, no lock, and a bounded amount of work.
// The bias's search runs at most 1 + 4 + BiasSteps trials, each the formulas' makeup (78 points of
// the curve) and the model at rest (5 probes of 18 points), with the swing's model (4 probes of 12)
// past SwingGate, and the level hold's search at most LevelSteps passes: about 17,000 instructions
// a change for half of all settings, and at most 115,000 (the costliest of 600,000 swept settings
// takes 109,424; BM_SaturationChange holds it, and docs/saturation-stage.md gives the spread).
// CSaturationHoldCache keeps the results of the settings seen last, so that a setting seen again
// costs a lookup, about 1,000.

namespace lumo {

// The curve's settings, as the stage's update derives them.
struct CSaturationShape {
    double bias1 = 0.5;         // b1
    double biasEnd = 0.5;       // l
    double hardness1 = 0.1;     // h1
    double hardness2 = 0.1;     // h2
    double negComplement = 1.0; // H = 1 - hN
};

// What the expansion hold reads of the detectors: how far a stage's control moves with the signal
// its detector listens to, at the frequency the detector's band passes most.
struct CSaturationSwing {
    double detectorGain = 0.0; // X
    double band = 1.0;         // the band's gain there, its high-pass times its low-pass
    double smoothing = 1.0;    // the envelope's low-pass there
};

// What the detector loop's hold reads of a stage at rest.
struct CSaturationLoop {
    double slope = 1.0;       // S_u: the curve's slope at rest
    double controlGain = 0.0; // kappa: the curve's output per unit of control at rest
    double stageDrive = 1.0;  // w
    double makeup = -1.0;     // M
    double kD = 0.0, kL = 1.0, kH = 0.0, kX = 0.0;
};

namespace saturationbounds {

// The probe's amplitude: a guitar played hard, about -20 dBFS RMS.
constexpr double LevelProbe = 0.1;
// The expansion model's probes: the loudest a guitar gives (-1 dBFS peaks), then each 6 dB below it
// down to -25 dBFS. The limit lets the gain rise by 0.5 dB a step (1.08 dB of output per dB of
// input): a sine's level stands for a guitar's only roughly.
constexpr double LoudestProbe = 0.89;
constexpr int ExpansionProbes = 5;
// The most the three stages' power gain may rise from one probe to the next, 6 dB louder: 0.5 dB.
constexpr double ExpansionLimit = 1.1220184543019633;
// The detectors' swing: where the detector gain times its band's peak gain passes SwingGate (the
// gate lies between the detectors the amp modes give a detector gain of 1 and those that listen
// hard), the three stages are also modelled with it, on square waves from -1 dBFS down to
// -19 dBFS in 6 dB steps (the SwingProbes loudest expansion probes), and their power gain may rise
// by at most SwingLimit, 0.8 dB, from one to the next louder: chosen so that no setting rises by
// more than 1.1 LU per dB of input on a guitar.
constexpr double SwingGate = 1.5;
constexpr int SwingProbes = 4;
constexpr double SwingLimit = 1.2022644346174129;
// The bias's search: its first step down from the stored bias (a fraction of it, doubling until
// within the limit), then at most BiasSteps steps of false position, until the interval is within
// BiasResolution of the stored bias.
constexpr double FirstBiasStep = 0.125;
constexpr int BiasSteps = 6;
constexpr double BiasResolution = 1.0 / 32.0;
// It stops too at a bias whose rise is within 0.15 dB below the limit (a log power ratio).
constexpr double BiasTolerance = -0.035;
// How much louder than the symmetric, soft stage the three stages may play the probe.
constexpr double LevelHeadroomDb = 4.8;
// The loud note: a sine that peaks at -10.5 dBFS, the level a guitar's loudest notes hold (a phrase
// peaking at -1 dBFS holds about -12 dBFS of power over its loudest 50 ms, as this sine does), and
// the quiet one, the expansion model's softest probe (-25 dBFS peaks, what a guitar picked softly,
// peaking at -18 dBFS, holds), with how much louder than the symmetric, soft stage the three
// stages may play each.
constexpr double LoudProbe = 0.3;
constexpr double LoudHeadroomDb = 6.0;
constexpr double QuietProbe = LoudestProbe / 16.0;
constexpr double QuietHeadroomDb = 5.2;
// The drive level the reference stage has at least: the product's default.
constexpr double ReferenceDriveLevel = -0.42;
constexpr double ForwardGainLimit = 4.0;
// How far below the symmetric, soft stage at the same drive and drive level the three stages may
// play the probe before the output is brought up.
constexpr double LevelFloorDb = 0.5;
// The most the output is brought up by, 12 dB.
constexpr double OutputGainLimit = 4.0;
// Below 1 by a margin for the frequencies between the grid's points and for the curve's bend away
// from its slope at rest.
constexpr double LoopPeakLimit = 0.7;
// The frequencies examined: from 1 Hz to 0.45 of the rate, spaced evenly in log(1 - cos omega),
// which for the one-pole filters of F is close to log-spaced, and needs no cosine per point.
constexpr int GridPoints = 32;
constexpr double GridLowHz = 1.0;
constexpr double GridHighFraction = 0.45;
// The soft clip's slope at 0.
constexpr double ClipSlope = 2.395631787739572 / 2.397102514234356;

} // namespace saturationbounds

// The makeup held to |M| w <= ForwardGainLimit, its sign kept.
double DSP_saturationForwardHeld(double makeup, double stageDrive);

// The makeup as held (its sign kept) and the output gain.
struct CSaturationHeld {
    double makeup = -1.0;
    double outputGain = 1.0;
};

// The makeup held where the three stages would play the level probe more than LevelHeadroomDb
// louder than the reference stage, then to the forward limit, and the output gain that brings
// them up to the level floor, or down to the loud and the quiet note's ceilings (exactly 1 where
// they play between). driveLevel is the output gain correction, restSlope the curve's slope at rest
// (S_u). A makeup that is not finite is returned as it is, with an output gain of 1.
CSaturationHeld DSP_saturationMakeupHeld(const CSaturationShape& shape, double stageDrive, double makeup,
    double driveLevel, double restSlope);

// The largest detector gain up to the one given whose loop at rest stays within LoopPeakLimit;
// the one given when a value of the loop is not finite.
double DSP_saturationDetectorHeld(const CSaturationLoop& loop, double detectorGain, double sampleRate);

// The bias the stage uses, and the formulas' makeup with it (not yet bounded).
struct CSaturationBias {
    double bias = 0.5;
    double makeup = -1.0;
};

// The detectors' swing for the detector gain and the one-pole coefficients of the detector's
// high-pass (kH) and low-pass (kX).
CSaturationSwing DSP_saturationSwing(double detectorGain, double kH, double kX);

// bias1, or less where the stages with it would expand, at rest by more than ExpansionLimit or,
// past SwingGate, with the detectors' swing by more than SwingLimit (and with a bias of 0 would
// not). mostMakeup bounds the formulas' makeup as the stage does. A bias that is not finite is
// returned as it is.
CSaturationBias DSP_saturationBiasHeld(double bias1, double hardness1, double hardness2, double negComplement,
    double stageDrive, double driveLevel, double mostMakeup, const CSaturationSwing& swing);

// For tests and tools: the power gain of the three stages at rest on a sine of that amplitude (the
// level probe unless given).
double DSP_saturationCascadeGain(const CSaturationShape& shape, double stageDrive, double makeup,
    double amplitude = saturationbounds::LevelProbe);
// The largest rise of the three stages' power gain at rest from one expansion probe to the next
// louder, as a power ratio (at most 1 where the stages never expand); once one passes
// ExpansionLimit, that one, the louder probes left unexamined.
double DSP_saturationExpansion(const CSaturationShape& shape, double stageDrive, double makeup);
// The same with the detectors' swing, from one swing probe to the next louder; once one passes
// SwingLimit, that one.
double DSP_saturationSwingExpansion(const CSaturationShape& shape, double stageDrive, double makeup,
    const CSaturationSwing& swing);
// The bound on |F| of the loop at rest with the detector gain given, its largest over the
// frequencies examined.
double DSP_saturationLoopPeak(const CSaturationLoop& loop, double detectorGain, double sampleRate);

} // namespace lumo
