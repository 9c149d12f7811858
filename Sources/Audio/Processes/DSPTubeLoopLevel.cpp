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

} // namespace

double tubeRestLoopGain(const CTubeLoop& l, double loopGain)
{
    const double k0 = 0.5 + 0.5 * CDSPModREZuze::saturateOdd(l.xoverBias);
    const double gain = l.gain + l.gainDiff * k0;
    const double bias = l.bias + l.biasDiff * k0;
    const double outGain = l.outGain + l.outGainDiff * k0;
    double sensitivity;
    if (l.feedback) {
        // The integrator holds the clip's input at 0, where the clip passes it unchanged: only the
        // input's own move with the blend tells.
        sensitivity = gain > 0.0 ? l.biasDiff - bias / gain * l.gainDiff : 0.0;
    } else {
        const double thresh = l.thresh + l.threshDiff * k0;
        const double magnitude = std::fabs(bias);
        if (magnitude <= thresh) {
            sensitivity = l.biasDiff;
        } else {
            // Beyond the threshold the clip is A + B S(c), c = 2 (|z| - A) / B, all three moving
            // with the blend.
            const double knee = l.knee + l.kneeDiff * k0;
            const double side = bias < 0.0 ? -1.0 : 1.0;
            const double c = 2.0 * (magnitude - thresh) / knee;
            const double p = c * (c * (c * (c + 3.0) + 6.0) + 12.0) + 24.0;
            const double dp = c * (c * (4.0 * c + 9.0) + 12.0) + 12.0;
            const double s = 1.0 - 24.0 / p;
            const double slope = 24.0 * dp / (p * p);
            sensitivity = side
                * (l.threshDiff + l.kneeDiff * (s - c * slope) + 2.0 * slope * (side * l.biasDiff - l.threshDiff));
        }
    }
    return 0.5 * tubeControlSlope(l.xoverBias) * loopGain * sensitivity * outGain;
}

double tubeLoopLevel(const CTubeLoop& l, double loopGain)
{
    const double k = tubeRestLoopGain(l, loopGain);
    if (k == 0.0 || !std::isfinite(k))
        return 1.0;
    // With zeta = z - 1, the loop is L = k z^-1 LP(z) HP(z): the crossover low-pass
    // (gamma / 4) (z + 1)^2 / (zeta^2 + beta zeta + gamma) and the DC removal, two high-passes
    // (1 - h)(1 - z^-1) / (1 - (1 - h) z^-1), or in the feedback mode one integrator around the
    // clip, (1 - z^-1) / (1 - (1 - h g) z^-1). On the unit circle z^-1 (z + 1)^2 = 2 + 2 cos w is
    // real, and with both sides times z (per high-pass) L = k' (2 + 2 cos w) zeta^m / (D (z - p)^m):
    // 1 / |1 - L|^2 = |den|^2 / |den - num|^2.
    const double beta = l.lpBeta, gamma = l.lpGamma;
    const bool feedback = l.feedback;
    const double k0 = 0.5 + 0.5 * CDSPModREZuze::saturateOdd(l.xoverBias);
    const double pole = feedback ? 1.0 - l.hpCoeff * (l.gain + l.gainDiff * k0) : 1.0 - l.hpCoeff;
    const double pass = feedback ? 1.0 : (1.0 - l.hpCoeff) * (1.0 - l.hpCoeff);
    const double scale = k * 0.25 * gamma * pass;
    const double omega = TwoPi * LowestFreq / l.sampleRate;
    // Two seeds half an octave apart; squaring each climbs an octave.
    CComplex z[2] = { unitAt(omega), unitAt(omega * 1.4142135623730951) };
    const double highest = HighestFraction * l.sampleRate;
    double sum = 0.0, weights = 0.0, weight = 1.0, freq = LowestFreq;
    for (int i = 0; i < BandPoints && freq < highest; ++i, weight *= PointWeight, freq *= 1.4142135623730951) {
        CComplex& at = z[i & 1];
        const CComplex zeta { at.re - 1.0, at.im };
        const CComplex zeta2 = zeta * zeta;
        const CComplex lowPass { zeta2.re + beta * zeta.re + gamma, zeta2.im + beta * zeta.im };
        const CComplex fromPole { at.re - pole, at.im };
        const double front = scale * (2.0 + 2.0 * at.re);
        CComplex den, num;
        if (feedback) {
            den = lowPass * fromPole;
            num = front * zeta;
        } else {
            den = lowPass * (fromPole * fromPole);
            num = front * zeta2;
        }
        sum += weight * norm(den) / norm(den - num);
        weights += weight;
        at = at * at;
    }
    // Only what the loop adds is taken back: where it attenuates a small signal, its control
    // curve lets go of a loud one, and making the attenuation up would make hard playing louder
    // than the setting.
    const double level = std::sqrt(sum / weights);
    return std::isfinite(level) && level > 1.0 ? level : 1.0;
}

} // namespace lumo
