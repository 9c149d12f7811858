#pragma once
// The saturation stage's holds as plain arithmetic: the curve, the formulas' makeup and the holds'
// searches, each worked out in full with nothing skipped, kept or shared, so that a test can hold
// the update's cheaper paths to them bit for bit. The holds that have no cheaper path (the forward
// hold, the detectors' swing and the loop's detector hold) are called, not written again.
#include "DSPSaturationBounds.h"
#include "DSPSaturationCurve.h"

#include <algorithm>
#include <cmath>

namespace lumo::heldreference {

using namespace saturationbounds;

inline double DSP_saturationCurve(double u, double h, double negComplement)
{
    if (u >= 0.0) {
        const double kp = 0.999999 * h;
        if (u <= kp)
            return u;
        return kp + (1.0 - kp) * DSP_softClip((u - kp) / (1.0 - kp));
    }
    const double kn = -0.999999 * (1.0 - (1.0 - h) * negComplement);
    const double z = u / 0.9;
    if (z >= kn)
        return 0.9 * z;
    return 0.9 * (kn + (1.0 + kn) * DSP_softClip((z - kn) / (1.0 + kn)));
}

inline double DSP_saturationBiasEnd(double b1, double h1, double h2)
{
    const double l0 = DSP_saturationCurve(b1, h1, 1.0);
    const double a2 = 0.999999 * h2;
    if (l0 > a2) {
        const double t = (l0 - a2) / (1.0 - a2);
        return a2 + (std::log(1.0 + t) - std::log(1.0 - t)) * 0.5 * (1.0 - a2);
    }
    return l0;
}

inline void DSP_saturationProbes(double b, double h, double negComplement, double w, double& sum)
{
    const double m = DSP_saturationCurve(b, h, negComplement);
    for (int j = 0; j < 6; ++j) {
        const double a = static_cast<double>(j) * 0.6 / 5.0 + 0.05;
        const double up = a / (DSP_saturationCurve(w * a + b, h, negComplement) - m);
        const double down = a / (DSP_saturationCurve(-a * w + b, h, negComplement) - m);
        sum += up * up;
        sum += down * down;
    }
}

inline double DSP_saturationMakeup(double b1, double biasEnd, double h1, double hardSpan, double negComplement,
    double w, double outGainCorr)
{
    double sum = 0.0;
    for (int i = 0; i < 6; ++i) {
        const double t = static_cast<double>(i) / 5.0;
        DSP_saturationProbes(t * (biasEnd - b1) + b1, hardSpan * t + h1, negComplement, w, sum);
    }
    double m = -std::sqrt(sum / 72.0);
    if (w > 1.0)
        m *= std::exp(std::log(w) * outGainCorr);
    return m;
}

inline CSaturationSlopes DSP_saturationSlopes(double u, double h, double negComplement)
{
    if (u >= 0.0) {
        const double kp = 0.999999 * h;
        if (u <= kp)
            return {};
        const double d = (u - kp) / (1.0 - kp);
        const double slope = DSP_softClipSlope(d);
        return { slope, 0.999999 * (1.0 - DSP_softClip(d) - slope * (1.0 - d)) };
    }
    const double kn = -0.999999 * (1.0 - (1.0 - h) * negComplement);
    const double z = u / 0.9;
    if (z >= kn)
        return {};
    const double d = (z - kn) / (1.0 + kn);
    const double slope = DSP_softClipSlope(d);
    return { slope, -0.9 * 0.999999 * negComplement * (1.0 + DSP_softClip(d) - slope * (1.0 + d)) };
}


// The level probe's phases: sin((2k + 1) pi / 12), k = 0 to 11, so that the probe's mean is
// exactly 0. Each value comes twice in the period (rising and falling), and the model's stages
// have no memory (a DC blocker is the removal of the mean): each output comes twice too, and the
// period's six distinct phases, the first quarter's and their negatives, stand for all twelve.
constexpr int Phases = 6;
constexpr double ProbePhases[Phases] = { 0.25881904510252074, 0.7071067811865476, 0.9659258262890683,
    -0.25881904510252074, -0.7071067811865476, -0.9659258262890683 };
// The probe's power, and the level limit's headroom as a power ratio (10^(LevelHeadroomDb / 10)).
constexpr double HeadroomPower = 3.019951720402016;
static_assert(LevelHeadroomDb == 4.8, "HeadroomPower is 10^(LevelHeadroomDb / 10)");
// The loud and the quiet note's headroom as power ratios, 10^(LoudHeadroomDb / 10) and
// 10^(QuietHeadroomDb / 10).
constexpr double LoudHeadroomPower = 3.9810717055349722;
static_assert(LoudHeadroomDb == 6.0, "LoudHeadroomPower is 10^(LoudHeadroomDb / 10)");
constexpr double QuietHeadroomPower = 3.311311214825911;
static_assert(QuietHeadroomDb == 5.2, "QuietHeadroomPower is 10^(QuietHeadroomDb / 10)");
// The level floor as a power ratio, 10^(-LevelFloorDb / 10).
constexpr double FloorPower = 0.8912509381337456;
static_assert(LevelFloorDb == 0.5, "FloorPower is 10^(-LevelFloorDb / 10)");
// The symmetric, soft stage the level is measured against: bias 0 and both knees and the
// negative hardness at their softest, so that its six operating points coincide at 0.
constexpr double SoftHardness = 0.001;
// Steps of the level hold's search, each one pass of the probe through the three stages.
constexpr int LevelSteps = 6;
// The search stops once the held level is within 0.1 dB below the limit (a log power ratio), aims
// at the middle of that band once it has the limit between two magnitudes, and 0.5 dB below the
// limit while it comes from above.
constexpr double LevelTolerance = -0.023;
constexpr double LevelTarget = 0.5 * LevelTolerance;
constexpr double LevelAim = -0.115;
// The power of the makeup the gain goes with is taken as at least this while coming from above.
constexpr double MinLevelExponent = 0.5;



// The curve at one operating point b and hardness h: its knees and their reciprocals, the curve's
// 0.9 for the negative half-wave folded in.
struct CKnees {
    CKnees() = default;
    CKnees(double b, double h, double negComplement)
        : b(b), kp(0.999999 * h), spanP(1.0 - kp), overP(1.0 / spanP),
          kn(0.9 * (-0.999999 * (1.0 - (1.0 - h) * negComplement))), spanN(0.9 + kn), overN(1.0 / spanN)
    {
    }
    double curve(double u) const
    {
        if (u >= 0.0)
            return u <= kp ? u : kp + spanP * DSP_softClip((u - kp) * overP);
        return u >= kn ? u : kn + spanN * DSP_softClip((u - kn) * overN);
    }

    double b = 0.0, kp = 0.0, spanP = 1.0, overP = 1.0, kn = 0.0, spanN = 1.0, overN = 1.0;
};

// The three stages at rest on the level probe, for any makeup. The first stage's output does not
// depend on the makeup and is worked out once; the curve's knees and their reciprocals once too.
class CCascade {
public:
    CCascade(const CSaturationShape& s, double w, double amplitude = LevelProbe)
        : w(w), power(0.5 * amplitude * amplitude),
          knees(s.bias1 + 0.5 * (s.biasEnd - s.bias1), s.hardness1 + 0.5 * (s.hardness2 - s.hardness1),
              s.negComplement)
    {
        // Stage 1 takes the inverted probe.
        for (int i = 0; i < Phases; ++i)
            first[i] = knees.curve(amplitude * ProbePhases[i] * w + knees.b);
        removeMean(first);
    }

    // The output power per unit of the probe's power: stages 2 and 3 each take the stage before's
    // output, less its mean, times the makeup.
    double gain(double makeup) const
    {
        double v[Phases];
        for (int i = 0; i < Phases; ++i)
            v[i] = knees.curve(makeup * first[i] * w + knees.b);
        removeMean(v);
        for (double& x : v)
            x = knees.curve(makeup * x * w + knees.b);
        removeMean(v);
        double sum = 0.0;
        for (double x : v)
            sum += x * x;
        return makeup * makeup * sum / Phases / power;
    }

private:
    static void removeMean(double (&v)[Phases])
    {
        double mean = 0.0;
        for (double x : v)
            mean += x;
        mean /= Phases;
        for (double& x : v)
            x -= mean;
    }

    double w, power;
    CKnees knees;
    double first[Phases];
};


inline double expansion(const CSaturationShape& s, double w, double makeup)
{
    // From the softest probe up, where a stage at the curve's ceiling first lets a note through.
    double amplitude = LoudestProbe * std::ldexp(1.0, 1 - ExpansionProbes);
    double softer = CCascade(s, w, amplitude).gain(makeup);
    double most = 0.0;
    for (int k = 1; k < ExpansionProbes && !(most > ExpansionLimit); ++k) {
        amplitude *= 2.0;
        const double g = CCascade(s, w, amplitude).gain(makeup);
        most = std::max(most, g / softer);
        softer = g;
    }
    return most;
}


// The three stages with the detectors' swing, on a probe of two values, +a and -a (a square wave:
// the model has no memory but the means its DC blockers remove, so only the values a period holds
// matter, not their order). Each stage's control e follows its detector's source at the same
// value, 0.5 + 0.5 s R(X g o) (g the band's gain and s the envelope's smoothing at the band's peak,
// where its phase is small): stage 1 listens to stage 2, stages 2 and 3 to stage 3, and e moves the
// operating point and the hardness between (b1, h1) and (l, h2). A first pass has every control at
// rest (0.5), a second takes them from the first's outputs: one pass is what shows "Broken"'s
// detectors pushing a hard note's operating points into the ceiling, and more would cost a search
// trial as much again.
class CSwingCascade {
public:
    CSwingCascade(const CSaturationShape& s, double w, double makeup, const CSaturationSwing& d)
        : s(s), w(w), makeup(makeup), source(makeup * d.detectorGain * d.band), swing(0.5 * d.smoothing),
          rest(at(0.5))
    {
    }

    // The output's power per unit of the probe's at that amplitude.
    double gain(double amplitude) const
    {
        const double in[2] = { amplitude, -amplitude };
        const CKnees* const atRest[2] = { &rest, &rest };
        double o1[2], o2[2], o3[2];
        stage(in, w, atRest, o1);
        stage(o1, makeup * w, atRest, o2);
        stage(o2, makeup * w, atRest, o3);
        const CKnees swung[4] = { at(swing * DSP_softClip(source * o2[0]) + 0.5),
            at(swing * DSP_softClip(source * o2[1]) + 0.5), at(swing * DSP_softClip(source * o3[0]) + 0.5),
            at(swing * DSP_softClip(source * o3[1]) + 0.5) };
        const CKnees* const first[2] = { &swung[0], &swung[1] };
        const CKnees* const later[2] = { &swung[2], &swung[3] };
        stage(in, w, first, o1);
        stage(o1, makeup * w, later, o2);
        stage(o2, makeup * w, later, o3);
        return makeup * makeup * (o3[0] * o3[0] + o3[1] * o3[1]) / (2.0 * amplitude * amplitude);
    }

private:
    CKnees at(double e) const
    {
        return CKnees(s.bias1 + e * (s.biasEnd - s.bias1), s.hardness1 + e * (s.hardness2 - s.hardness1),
            s.negComplement);
    }
    // One stage: the curve at each value's control, less the mean (not yet times the makeup).
    static void stage(const double (&in)[2], double scale, const CKnees* const (&k)[2], double (&out)[2])
    {
        for (int i = 0; i < 2; ++i)
            out[i] = k[i]->curve(scale * in[i] + k[i]->b);
        const double mean = 0.5 * (out[0] + out[1]);
        out[0] -= mean;
        out[1] -= mean;
    }

    CSaturationShape s;
    double w, makeup, source, swing;
    CKnees rest;
};


inline double swingExpansion(const CSaturationShape& s, double w, double makeup, const CSaturationSwing& d)
{
    const CSwingCascade swinging(s, w, makeup, d);
    double amplitude = LoudestProbe * std::ldexp(1.0, 1 - SwingProbes);
    double softer = swinging.gain(amplitude);
    double most = 0.0;
    for (int k = 1; k < SwingProbes && !(most > SwingLimit); ++k) {
        amplitude *= 2.0;
        const double g = swinging.gain(amplitude);
        most = std::max(most, g / softer);
        softer = g;
    }
    return most;
}

inline CSaturationBias biasHeld(double bias1, double hardness1, double hardness2, double negComplement,
    double w, double driveLevel, double mostMakeup, const CSaturationSwing& swing)
{
    // How far the stages with bias b rise beyond the limit (a log ratio, above 0 where they
    // expand), and the formulas' makeup there. Where the detectors swing the operating points far,
    // the rise with the swing counts too; it is worked out only where the rest is within its
    // limit, since a bias whose rest expands is past the one held anyway.
    const bool swings = std::fabs(swing.detectorGain * swing.band) > SwingGate;
    const auto excess = [&](CSaturationBias& b) {
        const double l = DSP_saturationBiasEnd(b.bias, hardness1, hardness2);
        b.makeup = DSP_saturationMakeup(b.bias, l, hardness1, hardness2 - hardness1, negComplement, w, driveLevel);
        const double bounded = DSP_saturationForwardHeld(b.makeup >= -mostMakeup ? b.makeup : -mostMakeup, w);
        const CSaturationShape shape { b.bias, l, hardness1, hardness2, negComplement };
        const double atRest = std::log(expansion(shape, w, bounded) / ExpansionLimit);
        if (!swings || !(atRest <= 0.0)) // NaN too
            return atRest;
        return std::max(atRest, std::log(swingExpansion(shape, w, bounded, swing) / SwingLimit));
    };
    CSaturationBias high { bias1, 0.0 };
    double highExcess = excess(high);
    // NaN, and a bias that takes nothing lower along: as it is.
    if (!(highExcess > 0.0) || !(bias1 > 0.0))
        return high;
    const CSaturationBias stored = high;
    // The bias held is near the stored one on every setting seen (within about a fifth of it): steps
    // down from it that double find a bias within the limit in one or two passes, where a search
    // from 0 would spend its first passes on the flat excess of the symmetric half.
    CSaturationBias low;
    double lowExcess = 0.0;
    for (double step = bias1 * FirstBiasStep;; step *= 2.0) {
        low.bias = std::max(0.0, high.bias - step);
        lowExcess = excess(low);
        if (!(lowExcess > 0.0)) // NaN too, as within
            break;
        if (low.bias == 0.0) // even the symmetric stage expands: not the bias's doing
            return stored;
        high = low;
        highExcess = lowExcess;
    }
    // Then a false position between the two (Illinois: a side kept twice in a row has the other's
    // excess halved), its trial kept a tenth of the interval off either end, until the interval is
    // narrow or a bias within the limit rises by nearly as much as the limit allows; the result is
    // the largest bias found within the limit.
    int side = 0;
    for (int step = 0; step < BiasSteps && high.bias - low.bias > bias1 * BiasResolution && lowExcess < BiasTolerance;
         ++step) {
        const double width = high.bias - low.bias;
        CSaturationBias trial;
        trial.bias = high.bias - highExcess * width / (highExcess - lowExcess);
        if (!(trial.bias >= low.bias + 0.1 * width)) // NaN too
            trial.bias = low.bias + 0.1 * width;
        trial.bias = std::min(trial.bias, high.bias - 0.1 * width);
        const double e = excess(trial);
        if (e > 0.0) {
            if (side > 0)
                lowExcess *= 0.5;
            high = trial;
            highExcess = e;
            side = 1;
        } else {
            if (side < 0)
                highExcess *= 0.5;
            low = trial;
            lowExcess = e >= -1.0 ? e : -1.0; // NaN too
            side = -1;
        }
    }
    return low;
}


// The symmetric, soft stage the levels are measured against, on the probe: its cascade and its
// formulas' makeup before the drive level (its six operating points coincide: one point's probes
// stand for all six).
class CSoftStage {
public:
    explicit CSoftStage(double w, double amplitude = LevelProbe) : w(w), cascade(Shape, w, amplitude)
    {
        double sum = 0.0;
        DSP_saturationProbes(0.0, SoftHardness, 1.0 - SoftHardness, w, sum);
        makeup = -std::sqrt(sum / 12.0);
    }
    // Its makeup and its power gain with the drive level given.
    double makeupAt(double driveLevel) const { return w > 1.0 ? makeup * std::exp(std::log(w) * driveLevel) : makeup; }
    double gain(double driveLevel) const { return cascade.gain(makeupAt(driveLevel)); }

    static constexpr CSaturationShape Shape { 0.0, 0.0, SoftHardness, SoftHardness, 1.0 - SoftHardness };

private:
    double w;
    CCascade cascade;
    double makeup;
};

// The level hold's search: the largest makeup magnitude whose gain is within the limit, given the
// makeup and its gain beyond it; its gain is returned in heldGain.
inline double levelSearch(const CCascade& cascade, double makeup, double gain, double limit, double& heldGain)
{
    // The gain rises with the makeup's magnitude, close to a power of it whose exponent falls from
    // 6 (three stages passing the probe unclipped) towards 2 and below (the last stage clipped): a
    // search on the logarithms of both. Until a magnitude within the limit is known, each step
    // follows the line through the last two points (the first assumes the power 2) and aims a
    // little below the limit, so that it gets there from above; then a false position between the
    // largest magnitude known within the limit and the smallest known beyond it, halving the weight
    // of a side kept twice in a row (Illinois). The result is the largest magnitude found within.
    double low = 0.0, lowLog = 0.0;
    double high = std::fabs(makeup), highLog = std::log(gain / limit);
    double last = high, lastLog = highLog, exponent = 2.0;
    double trial = high * std::exp((LevelAim - highLog) / exponent);
    int side = 0;
    for (int step = 0; step < LevelSteps; ++step) {
        const double g = cascade.gain(-trial);
        const double r = std::log(g / limit);
        if (r <= 0.0) {
            low = trial;
            lowLog = r;
            if (r >= LevelTolerance)
                break;
            side = side < 0 ? side - 1 : -1;
        } else {
            high = trial;
            highLog = r;
            side = side > 0 ? side + 1 : 1;
        }
        if (low <= 0.0) {
            exponent = std::max(MinLevelExponent, (lastLog - r) / (std::log(last) - std::log(trial)));
            last = trial;
            lastLog = r;
            trial *= std::exp((LevelAim - r) / exponent);
            continue;
        }
        // Aimed at the middle of the band the search stops in.
        const double weightLow = (side >= 2 ? 0.5 : 1.0) * (lowLog - LevelTarget);
        const double weightHigh = (side <= -2 ? 0.5 : 1.0) * (highLog - LevelTarget);
        const double at = weightHigh / (weightHigh - weightLow);
        trial = high * std::exp(at * (std::log(low) - std::log(high)));
    }
    if (low <= 0.0) { // never seen within the limit: the smallest magnitude tried, a hair beyond it
        heldGain = limit * std::exp(highLog);
        return makeup < 0.0 ? -high : high;
    }
    heldGain = limit * std::exp(lowLog);
    return makeup < 0.0 ? -low : low;
}


inline CSaturationHeld makeupHeld(const CSaturationShape& shape, double w, double makeup, double driveLevel,
    double restSlope)
{
    if (!std::isfinite(makeup))
        return { makeup, 1.0 };
    const CSoftStage soft(w);
    const double referenceLevel = std::max(driveLevel, ReferenceDriveLevel);
    const double reference = soft.gain(referenceLevel);
    const double limit = reference * HeadroomPower;
    const CCascade cascade(shape, w);
    double gain = cascade.gain(makeup);
    double held = makeup;
    if (limit > 0.0 && std::isfinite(limit) && gain > limit)
        held = levelSearch(cascade, makeup, gain, limit, gain);
    const double levelHeld = held, levelGain = gain;
    held = DSP_saturationForwardHeld(held, w);
    if (held != levelHeld)
        gain = cascade.gain(held);
    // The floor, below the soft stage at the setting's own drive level; where the forward hold
    // acted, the level-held makeup's level up to the reference.
    double floor = reference * FloorPower;
    if (!(gain >= floor) && driveLevel < ReferenceDriveLevel)
        floor = soft.gain(driveLevel) * FloorPower;
    if (held != levelHeld)
        floor = std::max(floor, std::min(levelGain, reference));
    // Not finite, or no level to bring up (a drive of 0): brought down where a loud or a quiet note
    // plays beyond its ceiling, outside the loop as the floor's gain is, so that the stages clip the
    // note as the formulas have them and every playing strength comes down alike.
    if (!(gain > 0.0) || !(floor > gain) || !std::isfinite(floor)) {
        const double softMakeup = soft.makeupAt(referenceLevel);
        // The ceiling over the stages' power gain on a sine of that amplitude.
        const auto room = [&](double amplitude, double headroom) {
            return CCascade(CSoftStage::Shape, w, amplitude).gain(softMakeup) * headroom
                / CCascade(shape, w, amplitude).gain(held);
        };
        const double down = std::sqrt(std::min(room(LoudProbe, LoudHeadroomPower), room(QuietProbe, QuietHeadroomPower)));
        return { held, down < 1.0 ? down : 1.0 }; // NaN too
    }
    const double stage = std::fabs(held) * w * restSlope / ForwardGainLimit;
    const double most = std::min(OutputGainLimit, 1.0 / (stage * stage * stage)); // inf at a flat rest
    return { held, std::max(1.0, std::min(std::sqrt(floor / gain), most)) };
}

} // namespace lumo::heldreference
