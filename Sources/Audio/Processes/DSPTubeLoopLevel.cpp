#include "DSPTubeLoopLevel.h"

#include "CDSPModREZuze.h"
#include "MathConstants.h"

#include <cmath>

namespace lumo {

namespace {

struct CComplex {
    double re, im;
};

CComplex operator*(CComplex a, CComplex b) { return { a.re * b.re - a.im * b.im, a.re * b.im + a.im * b.re }; }
CComplex operator-(CComplex a, CComplex b) { return { a.re - b.re, a.im - b.im }; }
CComplex operator*(double a, CComplex b) { return { a * b.re, a * b.im }; }
double norm(CComplex a) { return a.re * a.re + a.im * a.im; }

// e^(j omega) for omega below about 0.1 (a guitar's lowest frequency at any usual rate), from its
// series: no library call, and exact to the last bit there.
CComplex unitAt(double omega)
{
    const double w2 = omega * omega;
    const double c = 1.0 - w2 / 2.0 * (1.0 - w2 / 12.0 * (1.0 - w2 / 30.0 * (1.0 - w2 / 56.0)));
    const double s = omega * (1.0 - w2 / 6.0 * (1.0 - w2 / 20.0 * (1.0 - w2 / 42.0 * (1.0 - w2 / 72.0))));
    return { c, s };
}

// The band: LowestFreq times each half octave up to 2^(BandPoints - 1)/2 of it, the lower points
// weighted by 2^(-1/4) a half octave (a string's energy falls with frequency, the ear's loudness
// rises: both only in part).
constexpr double LowestFreq = 80.0;
constexpr int BandPoints = 11;
constexpr double PointWeight = 0.8408964152537145; // 2^(-1/4)
// Points this close to half the rate are left out: they are not a guitar's.
constexpr double HighestFraction = 0.45;
// The share of the loop's gain that attenuates no more than it may is found from below, within
// this share of its gain, in at most QuietSteps steps.
constexpr double QuietTolerance = 1e-8;
constexpr int QuietSteps = 40;
// The power the loop leaves a small signal where it takes TubeQuietFreeDb, 10^(-1.5 / 10).
constexpr double FreePower = 0.7079457843841379;

// The blended values where the blend rests.
struct CRest {
    double gain, bias, outGain, thresh, knee;

    explicit CRest(const CTubeLoop& l)
    {
        const double k0 = 0.5 + 0.5 * CDSPModREZuze::saturateOdd(l.xoverBias);
        gain = l.gain + l.gainDiff * k0;
        bias = l.bias + l.biasDiff * k0;
        outGain = l.outGain + l.outGainDiff * k0;
        thresh = l.thresh + l.threshDiff * k0;
        knee = l.knee + l.kneeDiff * k0;
    }
};

// The shaped signal's sensitivity to the blend with the clip's input c = 2 (|z| - A) / B into the
// knee on the rest's side: the clip is A + B S(c) there, all three moving with the blend.
double kneeSensitivity(const CTubeLoop& l, double c, double side)
{
    const double p = c * (c * (c * (c + 3.0) + 6.0) + 12.0) + 24.0;
    const double dp = c * (c * (4.0 * c + 9.0) + 12.0) + 12.0;
    const double s = 1.0 - 24.0 / p;
    const double slope = 24.0 * dp / (p * p);
    return side * (l.threshDiff + l.kneeDiff * (s - c * slope) + 2.0 * slope * (side * l.biasDiff - l.threshDiff));
}

// The loop's gain without its filters for a sensitivity to the blend.
double loopGainFor(const CTubeLoop& l, const CRest& r, double loopGain, double sensitivity)
{
    return 0.5 * tubeControlSlope(l.xoverBias) * loopGain * sensitivity * r.outGain;
}

} // namespace

double tubeRestLoopGain(const CTubeLoop& l, double loopGain)
{
    const CRest r(l);
    double sensitivity;
    if (l.feedback) {
        // The integrator holds the clip's input at 0, where the clip passes it unchanged: only the
        // input's own move with the blend tells.
        sensitivity = r.gain > 0.0 ? l.biasDiff - r.bias / r.gain * l.gainDiff : 0.0;
    } else {
        const double magnitude = std::fabs(r.bias);
        if (magnitude <= r.thresh)
            sensitivity = l.biasDiff;
        else
            sensitivity = kneeSensitivity(l, 2.0 * (magnitude - r.thresh) / r.knee, r.bias < 0.0 ? -1.0 : 1.0);
    }
    return loopGainFor(l, r, loopGain, sensitivity);
}

namespace {

// The loop at a point z of the unit circle as the quotient L = num / den (see tubeLoopLevel).
struct CLoopPoint {
    CComplex den, num;
};

struct CLoopShape {
    double beta, gamma, pole, scale;
    bool feedback;

    CLoopPoint at(CComplex z) const
    {
        const CComplex zeta { z.re - 1.0, z.im };
        const CComplex zeta2 = zeta * zeta;
        const CComplex lowPass { zeta2.re + beta * zeta.re + gamma, zeta2.im + beta * zeta.im };
        const CComplex fromPole { z.re - pole, z.im };
        const double front = scale * (2.0 + 2.0 * z.re);
        if (feedback)
            return { lowPass * fromPole, front * zeta };
        return { lowPass * (fromPole * fromPole), front * zeta2 };
    }
};

// 1 - 1 / TubePeakBound^2: |1 - s L| >= 1 / TubePeakBound is |den - s num|^2 >= |den|^2 / bound^2.
constexpr double PeakShare = 1.0 - 1.0 / (TubePeakBound * TubePeakBound);

// The largest share s <= 1 of the loop's gain that keeps it that far from 1 at a point, on the way
// from s = 0: |num|^2 s^2 - 2 Re(den conj num) s + PeakShare |den|^2 stays positive below its
// smaller root. Most points lie more than a quarter turn from 1 or far enough: a square root only
// where the root lies below 1.
[[gnu::always_inline]] inline double peakScaleAt(const CLoopPoint& p, double scale)
{
    const double b = p.den.re * p.num.re + p.den.im * p.num.im;
    if (!(b > 0.0))
        return scale;
    const double a = norm(p.num);
    const double c = PeakShare * norm(p.den);
    if (b * b <= a * c || (a - 2.0 * b + c > 0.0 && b > a))
        return scale;
    const double at = c / (b + std::sqrt(b * b - a * c));
    return at < scale ? at : scale;
}

// A narrow band's resonance traces nearly a circle from 0 to L at its centre, at the crossover's
// frequency, and the guitar's band points miss it. Over a circle of diameter D, |1 - s L'| is
// least at |1 - s c| - s |c|, c = D / 2, which stays at or above 1 / bound for
// s <= PeakShare / (2 (Re c + |c| / bound)). The loop's other factors (the low-pass's other pole
// and its zeros, the DC removal) move the loop off that circle, by up to a sixth where the
// resonance has turned by 76 degrees (4 half-widths) for the narrowest band at 200 Hz: the circle
// is taken with CircleAllowance times L as its diameter.
constexpr double CircleAllowance = 1.25;
// A band is narrow, a circle, where its half-width (the poles' distance from the unit circle,
// alpha / a0 = (beta - gamma) / 2) is less than this share of the sine of its frequency (about 0.3
// octave); a wider one is no circle, and the guitar's band points see it.
constexpr double NarrowShare = 0.1;

double circleScale(const CLoopPoint& p, double scale)
{
    const double dd = norm(p.den);
    const double re = p.den.re * p.num.re + p.den.im * p.num.im;
    const double reach = CircleAllowance * (re + std::sqrt(norm(p.num) * dd) / TubePeakBound);
    return reach * scale > PeakShare * dd ? PeakShare * dd / reach : scale;
}

// The loop over the guitar's band and at the crossover's resonance, and the share of its gain that
// keeps it from the critical point there.
struct CBandLoop {
    CLoopPoint band[BandPoints];
    int points = 0;
    double scale = 1.0; // the share of the gain that keeps the loop's peak bounded
    double sum = 0.0;   // the weighted power gain of the closed loop over the band
    double weights = 0.0;

    // k: the loop's gain without its filters (see tubeRestLoopGain).
    CBandLoop(const CTubeLoop& l, double k)
    {
        // With zeta = z - 1, the loop is L = k z^-1 LP(z) HP(z): the crossover low-pass
        // (gamma / 4) (z + 1)^2 / (zeta^2 + beta zeta + gamma) and the DC removal, two high-passes
        // (1 - h)(1 - z^-1) / (1 - (1 - h) z^-1), or in the feedback mode one integrator around the
        // clip, (1 - z^-1) / (1 - (1 - h g) z^-1). On the unit circle z^-1 (z + 1)^2 = 2 + 2 cos w
        // is real, and with both sides times z (per high-pass)
        // L = k' (2 + 2 cos w) zeta^m / (D (z - p)^m): 1 / |1 - L|^2 = |den|^2 / |den - num|^2.
        const double beta = l.lpBeta, gamma = l.lpGamma;
        const double k0 = 0.5 + 0.5 * CDSPModREZuze::saturateOdd(l.xoverBias);
        const double pole = l.feedback ? 1.0 - l.hpCoeff * (l.gain + l.gainDiff * k0) : 1.0 - l.hpCoeff;
        const double pass = l.feedback ? 1.0 : (1.0 - l.hpCoeff) * (1.0 - l.hpCoeff);
        const CLoopShape shape { beta, gamma, pole, k * 0.25 * gamma * pass, l.feedback };

        // The guitar's band: two seeds half an octave apart; squaring each climbs an octave.
        const double omega = TwoPi * LowestFreq / l.sampleRate;
        CComplex z[2] = { unitAt(omega), unitAt(omega * 1.4142135623730951) };
        const double highest = HighestFraction * l.sampleRate;
        double weight = 1.0;
        for (double freq = LowestFreq; points < BandPoints && freq < highest;
             ++points, weight *= PointWeight, freq *= 1.4142135623730951) {
            CComplex& at = z[points & 1];
            const CLoopPoint& p = band[points] = shape.at(at);
            scale = peakScaleAt(p, scale);
            sum += weight * norm(p.den) / norm(p.den - p.num);
            weights += weight;
            at = at * at;
        }
        // The crossover's resonance: its centre, and the circle a narrow one traces.
        const CLoopPoint peak = shape.at(CComplex { l.lpCos, l.lpSin });
        scale = peakScaleAt(peak, scale);
        if (0.5 * (beta - gamma) < NarrowShare * l.lpSin)
            scale = circleScale(peak, scale);
        if (!(scale >= 0.0))
            scale = 0.0;
    }
};

} // namespace

CTubeLoopLevel tubeLoopLevel(const CTubeLoop& l, double loopGain)
{
    CTubeLoopLevel out;
    const double k = tubeRestLoopGain(l, loopGain);
    if (k == 0.0 || !std::isfinite(k))
        return out;
    const CBandLoop b(l, k);
    const CLoopPoint* band = b.band;
    const int points = b.points;
    const double scale = b.scale, sum = b.sum, weights = b.weights;
    out.scale = scale;
    // Only what the loop adds is taken back: where it attenuates a small signal, its control
    // curve lets go of a loud one, and making the attenuation up would make hard playing louder
    // than the setting.
    const double level = std::sqrt(sum / weights);
    out.level = std::isfinite(level) && level > 1.0 ? level : 1.0;
    if (scale < 1.0) {
        // The loop kept from the critical point plays at the level the loop as set played: its
        // peak was what came too close, not its level; where it attenuated, it attenuates less
        // now, and that is taken back.
        double bounded = 0.0;
        double weight = 1.0;
        for (int i = 0; i < points; ++i, weight *= PointWeight)
            bounded += weight * norm(band[i].den) / norm(band[i].den - scale * band[i].num);
        const double held = out.level * std::sqrt(bounded / sum);
        out.level = std::isfinite(held) && held > 1.0 ? held : 1.0;
    }
    // What the loop takes from a small signal it gives back to a loud one, as its control curve
    // lets go: where it takes more than tubeQuietAllowedDb allows, its gain is scaled down until it
    // takes no more than that (no loop takes nothing), and the level is its own.
    const auto powerAt = [&](double s) {
        double at = 0.0;
        double w = 1.0;
        for (int i = 0; i < points; ++i, w *= PointWeight)
            at += w * norm(band[i].den) / norm(band[i].den - s * band[i].num);
        return at / weights;
    };
    const double atScale = powerAt(scale);
    if (!(atScale < FreePower))
        return out;
    // Powers and their dB: 10 log10 p = (DbPerNeper / 2) ln p.
    const double least = std::exp(-2.0 * tubeQuietAllowedDb(-0.5 * DbPerNeper * std::log(atScale)) / DbPerNeper);
    if (!(atScale < least))
        return out;
    // Regula falsi, the end that stays halving its weight (the Illinois rule): the power is smooth
    // in the share, and this ends in a few steps where halvings took two dozen. With no loop the
    // power is 1.
    double lo = 0.0, fLo = 1.0 - least;
    double hi = scale, fHi = atScale - least;
    int kept = 0;
    for (int i = 0; i < QuietSteps && hi - lo > QuietTolerance * scale; ++i) {
        const double at = hi - fHi * (hi - lo) / (fHi - fLo);
        const double f = powerAt(at) - least;
        if (!(f == f))
            break;
        if (f < 0.0) {
            hi = at;
            fHi = f;
            fLo *= kept == -1 ? 0.5 : 1.0;
            kept = -1;
        } else {
            lo = at;
            fLo = f;
            fHi *= kept == 1 ? 0.5 : 1.0;
            kept = 1;
        }
    }
    out.quietScale = scale > 0.0 ? lo / scale : 1.0;
    out.level = 1.0;
    return out;
}

double tubeSwingPeakScale(const CTubeLoop& l, double loopGain)
{
    if (l.feedback)
        return 1.0;
    const CRest r(l);
    const double magnitude = std::fabs(r.bias);
    if (!(magnitude > r.thresh))
        return 1.0;
    // A full-scale input moves the clip's input by the blended gain: from the rest back towards
    // the threshold as far as that reaches, at most to the threshold (past it, in the linear part,
    // the sensitivity is the bias's own, as at the threshold).
    const double c = 2.0 * (magnitude - r.thresh) / r.knee;
    const double reach = std::fmax(0.0, c - 2.0 * std::fabs(r.gain) / r.knee);
    const double k = loopGainFor(l, r, loopGain, kneeSensitivity(l, reach, r.bias < 0.0 ? -1.0 : 1.0));
    if (k == 0.0 || !std::isfinite(k))
        return 1.0;
    return CBandLoop(l, k).scale;
}

} // namespace lumo
