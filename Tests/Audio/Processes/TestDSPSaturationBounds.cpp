// The saturation stage held back where its formulas run away: settings that oscillated out of the
// anti-denormal noise stay silent, settings that lifted a noise floor far below hearing by 80 dB
// and more keep it within 36 dB, a note no longer starts a tone that never ends, a bias at the
// curve's ceiling no longer plays a guitar tens of dB louder, nor (passing one half-wave) far
// quieter, and the amp modes at every drive and the factory presets keep the detector gain and the
// makeup gain the formulas give them and an output gain of 1, so that they sound as they did.
#include "CDSPModVizUvez.h"
#include "DSPOnePole.h"
#include "DSPSaturationBounds.h"
#include "DSPSaturationCurve.h"

#include "SaturationReference.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <string>
#include <vector>

namespace lumo {
namespace {

using namespace sattest;

constexpr double Rate = 48000.0;

// The peak of the last of two seconds of uniform noise of that RMS through the processor, in dBFS.
double lastSecondPeakDb(const Slots& v, double noiseDb)
{
    CDSPModVizUvez s;
    s.applySlots(v.data(), Rate);
    std::mt19937 random(11);
    const double peak = std::sqrt(3.0) * std::pow(10.0, noiseDb / 20.0);
    std::uniform_real_distribution<double> uniform(-peak, peak);
    std::vector<double> in(480), out(480);
    double largest = 0.0;
    for (int block = 0; block < 200; ++block) {
        for (double& x : in)
            x = uniform(random);
        s.process(in.data(), nullptr, out.data(), static_cast<int>(in.size()));
        if (block >= 100)
            for (double y : out)
                largest = std::max(largest, std::fabs(y));
    }
    return 20.0 * std::log10(largest + 1e-300);
}

// Slots from the drive and x-gain in dB.
Slots slotsOf(double driveDb, double h1, double h2, double hN, double b1, double lp, double xhp, double xlp,
              double xGainDb, double g)
{
    return { std::pow(10.0, driveDb / 20.0), h1, h2, hN, b1, lp, xhp, xlp, std::pow(10.0, xGainDb / 20.0), 0, g };
}

// The makeup the formulas give the slots, before any hold, with the bias given (the stored one
// unless the stage holds it).
double formulaMakeup(const Slots& v, double bias)
{
    const double biasEnd = DSP_saturationBiasEnd(bias, v[1], v[2]);
    const double m = DSP_saturationMakeup(bias, biasEnd, v[1], v[2] - v[1], 1.0 - v[3], DSP_saturationStageDrive(v[0]), v[10]);
    return m >= -CDSPModVizUvez::MaxMakeupGain ? m : -CDSPModVizUvez::MaxMakeupGain;
}

// The loop at rest as the stage holds it.
CSaturationLoop heldLoop(const Slots& v, const CDSPModVizUvez& s)
{
    const double h0 = v[1] + 0.5 * (v[2] - v[1]);
    const CSaturationSlopes rest = DSP_saturationSlopes(s.getBias() + 0.5 * (s.getBiasEnd() - s.getBias()), h0, 1.0 - v[3]);
    return { rest.perInput, rest.perInput * (s.getBiasEnd() - s.getBias()) + rest.perHardness * (v[2] - v[1]), s.getStageDrive(),
        s.getMakeupGain(), s.getDcCoeff(), s.getLowPassCoeff(), s.getDetectorHighPassCoeff(), s.getDetectorLowPassCoeff() };
}

// The expansion models' rise at the bias given (the formulas' makeup held to the forward limit), at
// rest or with the detectors' swing.
double expansionAt(const Slots& v, double bias, bool swinging)
{
    const double w = DSP_saturationStageDrive(v[0]);
    const double m = DSP_saturationForwardHeld(formulaMakeup(v, bias), w);
    const CSaturationShape shape { bias, DSP_saturationBiasEnd(bias, v[1], v[2]), v[1], v[2], 1.0 - v[3] };
    if (!swinging)
        return DSP_saturationExpansion(shape, w, m);
    const double radPerHz = 2.0 * 3.141592653589793 / Rate;
    const CSaturationSwing swing =
        DSP_saturationSwing(v[8], DSP_onePoleCoeff(v[6] * radPerHz), DSP_onePoleCoeff(v[7] * radPerHz));
    return DSP_saturationSwingExpansion(shape, w, m, swing);
}

struct Runaway {
    const char* name;
    Slots slots;
};

// Found by sampling the whole range: each rose out of noise far below hearing to full scale.
const Runaway Oscillating[] = {
    { "bias and knees at the top, crossover +36 dB", slotsOf(0, 0.001, 0.999, 0.25, 1.0, 10200, 300, 5150, 36, -0.42) },
    { "moderate drive, crossover +21 dB", slotsOf(0.9, 0.142, 0.999, 0.757, 1.0, 6866, 195.3, 852.6, 20.8, -0.75) },
    { "high drive, rising output correction", slotsOf(45.9, 0.811, 0.253, 0.370, 0.548, 2883, 133.1, 2800.5, 28.2, 0.18) },
    { "drive +53 dB, knee 1 at the top", slotsOf(52.7, 0.999, 0.572, 0.001, 1.0, 3259, 95.1, 18328, 27.4, 0.198) },
    { "crossover +24 dB, output correction at its top", slotsOf(35.5, 0.999, 0.001, 0.036, 0.543, 4990, 2.4, 10568, 24, 0.2) },
    { "knee 2 and negative hardness at the top", slotsOf(-10, 0.112, 0.999, 0.999, 0.930, 22000, 2.1, 12907, 15.8, 0.2) },
};

// Each is held back, by its detector gain or by its makeup, to a loop within the limit at rest,
// and plays silence and noise far below hearing as silence.
TEST(DSPSaturationBounds, SettingsThatOscillatedStaySilentWithAGainHeldBack)
{
    for (const Runaway& r : Oscillating) {
        SCOPED_TRACE(r.name);
        CDSPModVizUvez s;
        s.applySlots(r.slots.data(), Rate);
        EXPECT_TRUE(s.getDetectorGain() < r.slots[8] || s.getMakeupGain() > formulaMakeup(r.slots, s.getBias()));
        EXPECT_GT(s.getDetectorGain(), 0.0);
        EXPECT_LE(DSP_saturationLoopPeak(heldLoop(r.slots, s), s.getDetectorGain(), Rate), saturationbounds::LoopPeakLimit * (1 + 1e-12));
        EXPECT_LE(lastSecondPeakDb(r.slots, -220.0), -150.0);
        EXPECT_LE(lastSecondPeakDb(r.slots, -140.0), -90.0);
    }
}

// Linear, not runaway: noise 80 dB louder comes out 80 dB louder. The formulas lifted it by 80 to
// 100 dB: an operating point at the curve's ceiling (bias and knees near 1), or the full drive
// with a rising output correction.
const Runaway Loud[] = {
    { "bias and knees at the top, crossover +28 dB", slotsOf(5.8, 0.978, 0.999, 0.598, 1.0, 12112, 15.0, 1.6, 27.9, -0.456) },
    { "full drive, output correction +0.14", slotsOf(60, 0.481, 0.0256, 0.0016, 0.4306, 18083, 1, 16.68, 10.8, 0.1369) },
    { "full drive, knees at the top", slotsOf(56.7, 0.999, 0.869, 0.626, 0.986, 1302, 1133.2, 3048, 0, -0.618) },
};

TEST(DSPSaturationBounds, SmallSignalsAreLiftedByThirtySixDecibelsAtMost)
{
    for (const Runaway& r : Loud) {
        SCOPED_TRACE(r.name);
        const double quiet = lastSecondPeakDb(r.slots, -220.0);
        const double louder = lastSecondPeakDb(r.slots, -140.0);
        EXPECT_NEAR(louder - quiet, 80.0, 1.0) << "linear";
        // Uniform noise peaks 4.8 dB above its RMS; a peak of the held gain and the noise's own
        // crest leave the rest of the margin.
        EXPECT_LE(louder, -140.0 + 4.8 + 36.0 + 6.0);
    }
}

// The forward gain |M| w, the gain of a stage where its curve is steepest, whatever the operating
// point: within the limit for every setting, the makeup's magnitude the formulas' or less.
TEST(DSPSaturationBounds, NoStageAmplifiesMoreThanTheForwardLimitWhereItsCurveIsSteepest)
{
    std::mt19937 random(5);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    for (int n = 0; n < 300; ++n) {
        const auto pick = [&](double low, double high) {
            const double p = unit(random);
            return p < 1.0 / 6.0 ? low : p < 1.0 / 3.0 ? high : low + (high - low) * unit(random);
        };
        const Slots v = slotsOf(pick(-10, 60), pick(0.001, 0.999), pick(0.001, 0.999), pick(0.001, 0.999), pick(0, 1),
            10200, 300, 5150, pick(0, 24), pick(-0.75, 0.2));
        CDSPModVizUvez s;
        s.applySlots(v.data(), Rate);
        EXPECT_LE(std::fabs(s.getMakeupGain()) * s.getStageDrive(), saturationbounds::ForwardGainLimit * (1 + 1e-15)) << n;
        EXPECT_LT(s.getMakeupGain(), 0.0) << n;
        EXPECT_GE(s.getMakeupGain(), formulaMakeup(v, v[4])) << n;
    }
}

// A note then silence: the stage as the formulas made it switched between its ceilings for as long
// as it ran (about 705 Hz at +60 dBFS and more); held, its tail dies away. The note is a plucked
// string's decaying tone with its overtones, played at a guitar's level.
TEST(DSPSaturationBounds, ANoteNoLongerStartsAToneThatNeverEnds)
{
    const Runaway ringing[] = {
        { "hardness1 0.999 and bias1 1.0", slotsOf(0, 0.999, 0.58, 0.25, 1.0, 10200, 300, 5150, 0, -0.42) },
        { "full drive, knee 2 low", slotsOf(60, 0.999, 0.0948, 0.622, 1.0, 2076, 5.8, 9035, 4.7, -0.043) },
        { "drive +50 dB, crossover +24 dB", slotsOf(50.3, 0.999, 0.373, 0.736, 1.0, 13724, 296.9, 697.7, 24, -0.487) },
    };
    std::vector<double> note(static_cast<size_t>(Rate), 0.0), tail(static_cast<size_t>(2 * Rate), 0.0);
    for (size_t i = 0; i < note.size(); ++i) {
        const double t = static_cast<double>(i) / Rate;
        for (int k = 1; k <= 6; ++k)
            note[i] += 0.4 / k * std::exp(-3.0 * k * t) * std::sin(2.0 * 3.141592653589793 * 110.0 * k * t);
    }
    for (const Runaway& r : ringing) {
        SCOPED_TRACE(r.name);
        CDSPModVizUvez s;
        s.applySlots(r.slots.data(), Rate);
        EXPECT_GT(s.getMakeupGain(), formulaMakeup(r.slots, s.getBias()));
        std::vector<double> out(note.size());
        s.process(note.data(), nullptr, out.data(), static_cast<int>(note.size()));
        out.resize(tail.size());
        s.process(tail.data(), nullptr, out.data(), static_cast<int>(tail.size()));
        double last = 0.0;
        for (size_t i = tail.size() / 2; i < tail.size(); ++i)
            last = std::max(last, std::fabs(out[i]));
        EXPECT_LE(20.0 * std::log10(last + 1e-300), -90.0);
    }
}

// A setting, and whether the hold a test is about acts on it.
struct HoldCase {
    const char* name;
    Slots slots;
    bool acts;
};

// The symmetric, soft stage the holds measure against: its three stages' level on a probe (the
// level probe unless given), in dB, with the formulas' makeup at the stage drive and drive level
// given.
double softStageDb(double w, double driveLevel, double amplitude = saturationbounds::LevelProbe)
{
    const CSaturationShape soft { 0.0, 0.0, 0.001, 0.001, 0.999 };
    double sum = 0.0;
    DSP_saturationProbes(0.0, 0.001, 0.999, w, sum);
    const double reference = -std::sqrt(sum / 12.0) * (w > 1.0 ? std::pow(w, driveLevel) : 1.0);
    return 10.0 * std::log10(DSP_saturationCascadeGain(soft, w, reference, amplitude));
}

// The processor made from the slots, and the three stages' level on the probe in dB, with a makeup
// given, for the curve its update derived.
struct MadeStage {
    explicit MadeStage(const Slots& v)
    {
        s.applySlots(v.data(), Rate);
        shape = { s.getBias(), s.getBiasEnd(), v[1], v[2], 1.0 - v[3] };
    }
    double levelDb(double makeup, double amplitude = saturationbounds::LevelProbe) const
    {
        return 10.0 * std::log10(DSP_saturationCascadeGain(shape, s.getStageDrive(), makeup, amplitude));
    }

    CDSPModVizUvez s;
    CSaturationShape shape;
};

// The level hold's model: the three stages' gain on the probe where the formulas' makeup asks for
// far more than the reference stage's, held to the reference's plus the headroom; where it is
// within, the makeup is the formulas'.
TEST(DSPSaturationBounds, TheLevelHoldKeepsTheThreeStagesWithinTheHeadroomOfTheSoftStage)
{
    const HoldCase cases[] = {
        { "Harder, bias at the top, +25 dB", slotsOf(25, 0.68, 0.0075, 0.75, 1.0, 9175, 117, 4053, 0, -0.524), true },
        { "Softer, bias at the top, +12 dB", slotsOf(12, 0.001, 0.603, 0.001, 1.0, 7213, 20.6, 1653, 0, -0.375), true },
        { "Broken, both knobs at the top, 0 dB", slotsOf(0, 0.68, 0.999, 0.496, 1.0, 9175, 117, 605, 13.5, -0.75), true },
        { "Medium, +25 dB", slotsOf(25, 0.001, 0.58, 0.252, 0.33, 10200, 300, 5150, 0, -0.419), false },
        { "Broken, +40 dB", slotsOf(40, 0.68, 0.197, 0.496, 0.802, 9175, 117, 605, 13.5, -0.75), false },
    };
    for (const HoldCase& c : cases) {
        SCOPED_TRACE(c.name);
        const Slots& v = c.slots;
        const MadeStage made(v);
        const CDSPModVizUvez& s = made.s;
        const double w = s.getStageDrive();
        const double limitDb = softStageDb(w, std::max(v[10], -0.42)) + saturationbounds::LevelHeadroomDb;
        const double formulaDb = made.levelDb(formulaMakeup(v, s.getBias()));
        const double heldDb = made.levelDb(s.getMakeupGain());
        if (c.acts) {
            EXPECT_GT(formulaDb, limitDb + 1.0);
            EXPECT_LE(heldDb, limitDb + 1e-9);
            // At the limit, unless the forward hold took the makeup further down.
            if (std::fabs(s.getMakeupGain()) * w < saturationbounds::ForwardGainLimit * (1.0 - 1e-12)) {
                EXPECT_GE(heldDb, limitDb - 0.25);
            }
        } else {
            EXPECT_LE(formulaDb, limitDb);
            EXPECT_EQ(s.getMakeupGain(), formulaMakeup(v, s.getBias()));
        }
    }
}

// Where the operating point at the top of Bias sits past the curve's ceiling, the stages pass
// little of a soft note and far more of a hard one: 12 dB more guitar gave 24 dB more output
// ("Harder" at +25 dB). The bias is held back to one whose three stages at rest no longer expand on
// the probes, either with a bias that does within the search's resolution above it or rising by
// nearly as much as the limit allows, and on a decaying note played 12 dB harder the stage's output
// rises by no more than 1.1 dB per dB.
TEST(DSPSaturationBounds, ABiasThatWouldMakeTheStagesExpandIsHeldBack)
{
    const Runaway cases[] = {
        { "Harder, bias at the top, +25 dB", slotsOf(25, 0.68, 0.0075, 0.75, 1.0, 9175, 117, 4053, 0, -0.524) },
        { "Harder, bias at 0.94, +16 dB", slotsOf(16, 0.68, 0.0075, 0.75, 0.94, 9175, 117, 4053, 0, -0.524) },
        { "Harder, bias at the top, +12 dB", slotsOf(12, 0.68, 0.0075, 0.75, 1.0, 9175, 117, 4053, 0, -0.524) },
        { "Broken, bias at the top, +25 dB", slotsOf(25, 0.68, 0.197, 0.496, 1.0, 9175, 117, 605, 13.5, -0.75) },
        { "Broken, bias at 0.94, +16 dB", slotsOf(16, 0.68, 0.197, 0.496, 0.94, 9175, 117, 605, 13.5, -0.75) },
        { "hardness1 0.999 and bias1 1.0", slotsOf(0, 0.999, 0.58, 0.25, 1.0, 10200, 300, 5150, 0, -0.42) },
    };
    const auto expansion = [](const Slots& v, double bias) { return expansionAt(v, bias, false); };
    // A string's decaying tone with its overtones, its peak at -13 or at -1 dBFS: the output's
    // power in dB.
    const auto playedDb = [](const Slots& v, double peakDbfs) {
        std::vector<double> note(static_cast<size_t>(Rate)), out(note.size());
        double peak = 0.0;
        for (size_t i = 0; i < note.size(); ++i) {
            const double t = static_cast<double>(i) / Rate;
            for (int k = 1; k <= 6; ++k)
                note[i] += 1.0 / k * std::exp(-3.0 * k * t) * std::sin(2.0 * 3.141592653589793 * 98.0 * k * t);
            peak = std::max(peak, std::fabs(note[i]));
        }
        for (double& x : note)
            x *= std::pow(10.0, peakDbfs / 20.0) / peak;
        CDSPModVizUvez s;
        s.applySlots(v.data(), Rate);
        s.process(note.data(), nullptr, out.data(), static_cast<int>(note.size()));
        double power = 0.0;
        for (double y : out)
            power += y * y;
        return 10.0 * std::log10(power / static_cast<double>(out.size()));
    };
    for (const Runaway& c : cases) {
        SCOPED_TRACE(c.name);
        CDSPModVizUvez s;
        s.applySlots(c.slots.data(), Rate);
        EXPECT_GT(expansion(c.slots, c.slots[4]), saturationbounds::ExpansionLimit);
        EXPECT_LT(s.getBias(), c.slots[4]);
        EXPECT_LE(expansion(c.slots, s.getBias()), saturationbounds::ExpansionLimit);
        double above = 0.0;
        for (int k = 1; k <= 8; ++k)
            above = std::max(above, expansion(c.slots, s.getBias() + k * c.slots[4] * saturationbounds::BiasResolution / 8));
        const double held = std::log(expansion(c.slots, s.getBias()) / saturationbounds::ExpansionLimit);
        EXPECT_TRUE(above > saturationbounds::ExpansionLimit || held >= saturationbounds::BiasTolerance)
            << "held further than the search's resolution: " << held;
        const double rise = playedDb(c.slots, -1.0) - playedDb(c.slots, -13.0);
        EXPECT_LE(rise, 12.0 * 1.1) << "12 dB harder";
    }
}

// "Broken"'s detectors listen four times harder than the other modes', and a hard note swings its
// operating points into the ceiling that a quiet note's stay clear of: below 0 dB of drive the
// model at rest finds it within its limit, and it played a sampled guitar 1.15 LU louder per dB of
// input. The model with the swing holds the bias back to within SwingLimit. The same stage with its
// detector gain below the gate (as every other mode's) keeps its bias, and so does "Broken" where
// the swing does not expand it.
TEST(DSPSaturationBounds, TheDetectorsSwingHoldsBackABiasTheModelAtRestKeeps)
{
    using namespace saturationbounds;
    const Slots broken = slotsOf(-10, 0.68, 0.197, 0.496, 0.802, 9175, 117, 605, 13.5, -0.75);
    const double radPerHz = 2.0 * 3.141592653589793 / Rate;
    const auto swingOf = [&](const Slots& v) {
        return DSP_saturationSwing(v[8], DSP_onePoleCoeff(v[6] * radPerHz), DSP_onePoleCoeff(v[7] * radPerHz));
    };
    const CSaturationSwing swing = swingOf(broken);
    EXPECT_GT(swing.detectorGain * swing.band, SwingGate);
    EXPECT_LE(expansionAt(broken, broken[4], false), ExpansionLimit);
    EXPECT_GT(expansionAt(broken, broken[4], true), SwingLimit);
    CDSPModVizUvez s;
    s.applySlots(broken.data(), Rate);
    EXPECT_LT(s.getBias(), broken[4]);
    EXPECT_LE(expansionAt(broken, s.getBias(), true), SwingLimit);
    EXPECT_LE(expansionAt(broken, s.getBias(), false), ExpansionLimit);

    // Just below the gate the swing is not modelled: the bias stays as stored.
    Slots quieter = broken;
    quieter[8] = 0.99 * SwingGate / swingOf(broken).band;
    const CSaturationSwing below = swingOf(quieter);
    EXPECT_LT(below.detectorGain * below.band, SwingGate);
    s.applySlots(quieter.data(), Rate);
    EXPECT_EQ(s.getBias(), broken[4]);

    // Past the gate, a bias the swing does not expand is kept.
    Slots lower = broken;
    lower[4] = 0.6;
    EXPECT_LE(expansionAt(lower, lower[4], true), SwingLimit);
    s.applySlots(lower.data(), Rate);
    EXPECT_EQ(s.getBias(), lower[4]);
}

// The amp modes at every drive, and the saturation settings of the factory presets at their own
// drives, keep their bias, the detector gain and the makeup the formulas give them, but for the few
// the level hold reaches ("Crisp Saturation", "Broken" between +12 and +22 dB of drive): their
// makeup is at most 0.2 dB below the formulas', which they play about 0.4 dB quieter for at most.
// Their output gain is 1 but where the level's bounds act on two amp modes: "Softer", the one
// that plays below the symmetric, soft stage, is brought up to the floor between -2.5 and +17.5 dB
// of drive (by 0.9 dB at most), and "Broken", whose loud notes play as loud as a bias at the
// curve's ceiling makes any setting play, is brought down to the loud note's ceiling between
// +12.5 and +35 dB (by 2 dB at most). "Broken" below 0 dB of drive is the one whose bias is held,
// by its detectors' swing: down by at most 17 % (its makeup the formulas' at the bias held); from
// 0 dB up it keeps its bias.
TEST(DSPSaturationBounds, TheAmpModesAndTheFactoryPresetsKeepTheFormulasGains)
{
    std::vector<std::pair<std::string, Slots>> settings;
    for (const CAmpMode& mode : ampModes())
        for (double driveDb = -10.0; driveDb <= 60.0; driveDb += 2.5) {
            Slots v = mode.slots;
            v[0] = std::pow(10.0, driveDb / 20.0);
            settings.push_back({ std::string(mode.name) + " at " + std::to_string(driveDb) + " dB", v });
        }
    for (const CAmpMode& preset : factoryPresetStages())
        settings.push_back({ preset.name, preset.slots });
    std::vector<std::string> biasHeld, held, lifted, lowered;
    for (const auto& [name, v] : settings) {
        SCOPED_TRACE(name);
        CDSPModVizUvez s;
        s.applySlots(v.data(), Rate);
        const double bias = s.getBias();
        if (bias != v[4]) {
            biasHeld.push_back(name);
            EXPECT_LT(bias, v[4]);
            EXPECT_GE(bias, 0.83 * v[4]);
        }
        EXPECT_EQ(s.getDetectorGain(), v[8]);
        const double t = s.getOutputGain();
        if (t > 1.0) {
            lifted.push_back(name);
            EXPECT_LE(t, std::pow(10.0, 0.9 / 20.0));
        } else if (t < 1.0) {
            lowered.push_back(name);
            EXPECT_GE(t, std::pow(10.0, -2.0 / 20.0));
        }
        const CRefSat<long double> ref(v, Rate);
        EXPECT_NEAR(formulaMakeup(v, v[4]), static_cast<double>(ref.getMakeup()), 1e-9 * std::fabs(formulaMakeup(v, v[4])));
        if (s.getMakeupGain() == formulaMakeup(v, bias))
            continue;
        held.push_back(name);
        EXPECT_LE(s.getMakeupGain() / formulaMakeup(v, bias), 1.0);
        EXPECT_GE(s.getMakeupGain() / formulaMakeup(v, bias), std::pow(10.0, -0.2 / 20.0));
    }
    const std::vector<std::string> expected = { "Broken at 12.500000 dB", "Broken at 15.000000 dB",
        "Broken at 17.500000 dB", "Broken at 20.000000 dB", "Broken at 22.500000 dB", "Crisp Saturation" };
    EXPECT_EQ(held, expected);
    const auto named = [](const char* mode, double fromDb, double toDb) {
        std::vector<std::string> names;
        for (double driveDb = fromDb; driveDb <= toDb; driveDb += 2.5)
            names.push_back(std::string(mode) + " at " + std::to_string(driveDb) + " dB");
        return names;
    };
    EXPECT_EQ(biasHeld, named("Broken", -10.0, -2.5));
    EXPECT_EQ(lifted, named("Softer", -2.5, 17.5));
    EXPECT_EQ(lowered, named("Broken", 12.5, 35.0));
}

// The level floor: the three stages on the probe (the level hold's model) with the output gain
// play no quieter than LevelFloorDb below the symmetric, soft stage at the same drive and drive
// level, and where the forward hold took the makeup down, at the level the level-held makeup gives,
// up to the soft stage's at the default drive level; within the output gain's limit, and with
// nothing lifted where the stages play above the floor.
TEST(DSPSaturationBounds, TheOutputGainBringsAStagePassingOneHalfWaveUpToTheFloor)
{
    const HoldCase cases[] = {
        { "bias at the top, knees soft, +55 dB", slotsOf(55.1, 0.105, 0.021, 0.246, 1.0, 9175, 117, 4053, 0, 0.089), true },
        { "bias near the top, +58 dB", slotsOf(57.7, 0.006, 0.194, 0.424, 0.894, 9175, 117, 4053, 0, 0.163), true },
        { "hard knees, bias near 0, +6 dB", slotsOf(6.1, 0.928, 0.838, 0.395, 0.07, 9175, 117, 4053, 0, -0.425), true },
        { "bias at the top, +55 dB", slotsOf(55.3, 0.763, 0.161, 0.975, 1.0, 9175, 117, 4053, 0, 0.073), true },
        { "Medium, bias at 0, +25 dB", slotsOf(25, 0.001, 0.58, 0.252, 0.0, 10200, 300, 5150, 0, -0.419), false },
        { "Softer, +10 dB", slotsOf(10, 0.001, 0.603, 0.001, 0.0, 7213, 20.6, 1653, 0, -0.375), true },
        { "Softer, +25 dB", slotsOf(25, 0.001, 0.603, 0.001, 0.0, 7213, 20.6, 1653, 0, -0.375), false },
    };
    for (const HoldCase& c : cases) {
        SCOPED_TRACE(c.name);
        const Slots& v = c.slots;
        const MadeStage made(v);
        const double w = made.s.getStageDrive(), t = made.s.getOutputGain();
        const double playedDb = made.levelDb(made.s.getMakeupGain());
        const double floorDb = softStageDb(w, v[10]) - saturationbounds::LevelFloorDb;
        if (!c.acts) {
            EXPECT_EQ(t, 1.0);
            EXPECT_GE(playedDb, floorDb);
            continue;
        }
        EXPECT_GT(t, 1.0);
        EXPECT_LE(t, saturationbounds::OutputGainLimit);
        // At the floor at least, unless the limit stopped it; at most the soft stage's level at the
        // default drive level.
        const double liftedDb = playedDb + 20.0 * std::log10(t);
        if (t < saturationbounds::OutputGainLimit) {
            EXPECT_GE(liftedDb, floorDb - 1e-9);
        }
        EXPECT_LE(liftedDb, softStageDb(w, std::max(v[10], saturationbounds::ReferenceDriveLevel)) + 1e-9);
    }
}

// A loud note and a quiet one: where the three stages on the loud probe or on the quiet probe
// would play more than that probe's headroom louder than the symmetric, soft stage at the same drive
// and drive level (the default drive level at least), the output gain brings them down to it,
// whatever made them loud: a bias at the curve's ceiling on "Medium" or "Softer", or "Broken" as
// picked at +25 dB, which plays a loud note as they do; Hardness at its top on "Broken", which plays
// a quiet note louder than the mode. The other modes as picked, and "Broken" at 0 dB, keep an
// output gain of 1.
TEST(DSPSaturationBounds, TheOutputGainBringsALoudOrAQuietNoteDownToItsCeiling)
{
    const HoldCase cases[] = {
        { "Medium, bias at the top, +25 dB", slotsOf(25, 0.001, 0.58, 0.252, 1.0, 10200, 300, 5150, 0, -0.419), true },
        { "Softer, bias at the top, +16 dB", slotsOf(16, 0.001, 0.603, 0.001, 1.0, 7213, 20.6, 1653, 0, -0.375), true },
        { "Broken, +25 dB", slotsOf(25, 0.68, 0.197, 0.496, 0.802, 9175, 117, 605, 13.5, -0.75), true },
        { "Broken, Hardness at the top, +25 dB", slotsOf(25, 0.68, 0.999, 0.496, 0.802, 9175, 117, 605, 13.5, -0.75), true },
        { "Medium, +25 dB", slotsOf(25, 0.001, 0.58, 0.252, 0.33, 10200, 300, 5150, 0, -0.419), false },
        { "Harder, +25 dB", slotsOf(25, 0.68, 0.0075, 0.75, 0.579, 9175, 117, 4053, 0, -0.524), false },
        { "Broken, 0 dB", slotsOf(0, 0.68, 0.197, 0.496, 0.802, 9175, 117, 605, 13.5, -0.75), false },
    };
    using namespace saturationbounds;
    for (const HoldCase& c : cases) {
        SCOPED_TRACE(c.name);
        const Slots& v = c.slots;
        const MadeStage made(v);
        const double t = made.s.getOutputGain();
        // How far each probe plays beyond its ceiling, with the output gain.
        const auto beyondDb = [&](double amplitude, double headroomDb) {
            const double playedDb = made.levelDb(made.s.getMakeupGain(), amplitude) + 20.0 * std::log10(t);
            return playedDb - softStageDb(made.s.getStageDrive(), std::max(v[10], ReferenceDriveLevel), amplitude) - headroomDb;
        };
        const double beyond = std::max(beyondDb(LoudProbe, LoudHeadroomDb), beyondDb(QuietProbe, QuietHeadroomDb));
        if (c.acts) {
            EXPECT_LT(t, 1.0);
            EXPECT_NEAR(beyond, 0.0, 1e-9);
        } else {
            EXPECT_EQ(t, 1.0);
            EXPECT_LE(beyond, 0.0);
        }
    }
}

// The output gain acts on the output alone: the last output sample is stage 3's scaled output times
// the gain, the detector solo output is the envelope as ever, and two channels in one pass (in
// lanes and interleaved) give each exactly what one channel alone gives.
TEST(DSPSaturationBounds, TheOutputGainScalesTheOutputAloneAndEveryPathAlike)
{
    Slots v = slotsOf(6.1, 0.928, 0.838, 0.395, 0.07, 9175, 117, 4053, 0, -0.425);
    std::vector<double> x(4000);
    for (size_t i = 0; i < x.size(); ++i)
        x[i] = 0.5 * std::sin(0.03 * static_cast<double>(i)) * std::exp(-0.0005 * static_cast<double>(i));
    CDSPModVizUvez one;
    one.applySlots(v.data(), Rate);
    ASSERT_GT(one.getOutputGain(), 1.0);
    std::vector<double> y(x.size());
    one.process(x.data(), nullptr, y.data(), static_cast<int>(x.size()));
    EXPECT_EQ(y.back(), one.getStage(2).o * one.getOutputGain());
    for (const auto run : { &CDSPModVizUvez::processPair, &CDSPModVizUvez::processPairScalar }) {
        CDSPModVizUvez a, b;
        a.applySlots(v.data(), Rate);
        b.applySlots(v.data(), Rate);
        std::vector<double> ya(x.size()), yb = x; // b in place
        run(a, x.data(), nullptr, ya.data(), b, yb.data(), nullptr, yb.data(), static_cast<int>(x.size()));
        EXPECT_EQ(ya, y);
        EXPECT_EQ(yb, y);
    }
    v[9] = 1.0;
    CDSPModVizUvez solo;
    solo.applySlots(v.data(), Rate);
    solo.process(x.data(), nullptr, y.data(), static_cast<int>(x.size()));
    EXPECT_NEAR(y.back(), 0.5 * solo.getStage(2).r, 1e-15); // not times the output gain (1.17 here)
}

} // namespace
} // namespace lumo
