#pragma once
// Where the saturation stage's formulas run away, and how far its detector gain and makeup gain
// may go before they do: pure functions of the stage's derived values, used by its update.
//
// Linearised at rest (silence in, every control at 0.5), a disturbance passes each stage with the
// forward gain G(z) = M H(z) S_u w, H being the stage's DC blocker and low-pass and S_u the curve's
// slope at the rest point, and reaches the stages' operating points through the detectors with
// C(z) = M H(z) kappa D(z): kappa = S_u db + S_h dh is how far the curve's output moves with the
// control, and D(z) = X R'(0) / 2 LPx(z)^2 HPh(z) z^-1 the detector's band-pass, soft-clip slope
// and one-sample delay. With stage 1 listening to stage 2 and stages 2 and 3 to stage 3, the
// closed loop is 1 - F(z), F = C (1 + 2 G - G C), and the input reaches the output through
// T(z) = -G^3 / (1 - F(z)).
//
// The formulas keep neither bounded: a high detector gain with the operating point near a knee
// makes |F| pass 1, and the stage then oscillates out of the anti-denormal noise; an operating
// point at the ceiling of the curve (bias and knees near 1) or a high drive with a rising output
// correction make the makeup gain lift silence's noise floor by 80 dB and more. Every filter of F
// is stable, so |F| below 1 on the unit circle keeps 1 - F free of zeros outside it: the loop
// stays stable at rest. The bounds below lower the detector gain until the peak of |F| is at most
// LoopPeakLimit, then scale the makeup gain until the peak of |T| is at most GainPeakLimit; a
// setting within both is left exactly as the formulas make it.
#include "DSPSaturationCurve.h"

#include <algorithm>
#include <cmath>
#include <complex>

namespace lumo {

// What the bounds read of a stage's derived values.
struct CSaturationLinear {
    double slope = 1.0;          // S_u: the curve's slope at the rest point
    double controlGain = 0.0;    // kappa: the curve's output per unit of control at rest
    double stageDrive = 1.0;     // w
    double makeup = -1.0;        // M
    double detectorGain = 0.0;   // X
    double kD = 0.0, kL = 1.0, kH = 0.0, kX = 0.0;
};

namespace saturationbounds {

// The peak of |F| that the detector gain is held to, below 1 by a margin for the frequencies
// between the grid's points and for the curve's bend away from its slope at rest.
constexpr double LoopPeakLimit = 0.7;
// The peak of |T| that the makeup gain is held to: 36 dB, so that noise at -140 dBFS stays below
// -90 dBFS at the chain's output with the cabinet's and the emphasis filters' gains on top; the amp
// modes reach 34 dB at the full drive and keep their gain.
constexpr double GainPeakLimit = 63.09573444801933;
// The frequencies examined: log-spaced from 1 Hz to 0.45 of the rate. Every filter in F and T is a
// one-pole with a real pole, so their magnitudes move smoothly along a log-frequency axis.
constexpr int GridPoints = 64;
constexpr double GridLowHz = 1.0;
constexpr double GridHighFraction = 0.45;
constexpr int BisectionSteps = 30;
// The soft clip's slope at 0.
constexpr double ClipSlope = 2.395631787739572 / 2.397102514234356;

using Complex = std::complex<double>;

// The low-pass state s <- (v - s) k + s: k / (1 - (1 - k) z^-1).
inline Complex lowPass(double k, Complex zi)
{
    return k / (1.0 - (1.0 - k) * zi);
}

// What the loops take as the high-passed value after their low-pass state moved: v minus the new
// state, (1 - k)(1 - z^-1) / (1 - (1 - k) z^-1).
inline Complex highPass(double k, Complex zi)
{
    return (1.0 - k) * (1.0 - zi) / (1.0 - (1.0 - k) * zi);
}

// The frequency responses the peaks are made of, at every point of the grid: H, and the
// detector's path per unit of detector gain.
struct CGrid {
    Complex stage[GridPoints];
    Complex detector[GridPoints];

    CGrid(const CSaturationLinear& s, double sampleRate)
    {
        const double top = GridHighFraction * sampleRate;
        for (int i = 0; i < GridPoints; ++i) {
            const double hz = GridLowHz * std::pow(top / GridLowHz, static_cast<double>(i) / (GridPoints - 1));
            const Complex zi = std::polar(1.0, -6.283185307179586 * hz / sampleRate);
            stage[i] = highPass(s.kD, zi) * (s.kL >= 1.0 ? Complex(1.0) : lowPass(s.kL, zi));
            const Complex lx = lowPass(s.kX, zi);
            detector[i] = 0.5 * ClipSlope * lx * lx * highPass(s.kH, zi) * zi;
        }
    }
};

// The peaks of |F| and |T| over the grid.
struct CPeaks {
    double loop = 0.0, gain = 0.0;
};

inline CPeaks peaksOf(const CSaturationLinear& s, const CGrid& grid)
{
    CPeaks peaks;
    for (int i = 0; i < GridPoints; ++i) {
        const Complex forward = s.makeup * s.slope * s.stageDrive * grid.stage[i];
        const Complex control = s.makeup * s.controlGain * s.detectorGain * grid.stage[i] * grid.detector[i];
        const Complex f = control * (1.0 + 2.0 * forward - forward * control);
        const Complex t = -(forward * forward * forward) / (1.0 - f);
        peaks.loop = std::max(peaks.loop, std::abs(f));
        peaks.gain = std::max(peaks.gain, std::abs(t));
    }
    return peaks;
}

} // namespace saturationbounds

// The peaks of |F| and |T| of the stage as it stands.
inline saturationbounds::CPeaks DSP_saturationPeaks(const CSaturationLinear& s, double sampleRate)
{
    return saturationbounds::peaksOf(s, saturationbounds::CGrid(s, sampleRate));
}

// The stage's detector gain and makeup gain held to the limits: the largest detector gain up to
// the given one whose loop peak is within LoopPeakLimit, then the largest part of the makeup gain
// whose gain peak is within GainPeakLimit (its sign kept). Unchanged when both hold already. A
// non-finite value leaves the stage's values as they are.
inline CSaturationLinear DSP_saturationBounded(CSaturationLinear s, double sampleRate)
{
    using namespace saturationbounds;
    if (!std::isfinite(s.slope) || !std::isfinite(s.controlGain) || !std::isfinite(s.makeup))
        return s;
    const CGrid grid(s, sampleRate);
    if (peaksOf(s, grid).loop > LoopPeakLimit) {
        CSaturationLinear trial = s;
        double low = 0.0, high = s.detectorGain;
        for (int i = 0; i < BisectionSteps; ++i) {
            trial.detectorGain = 0.5 * (low + high);
            (peaksOf(trial, grid).loop > LoopPeakLimit ? high : low) = trial.detectorGain;
        }
        s.detectorGain = low;
    }
    if (peaksOf(s, grid).gain > GainPeakLimit) {
        CSaturationLinear trial = s;
        double low = 0.0, high = 1.0;
        for (int i = 0; i < BisectionSteps; ++i) {
            const double part = 0.5 * (low + high);
            trial.makeup = s.makeup * part;
            (peaksOf(trial, grid).gain > GainPeakLimit ? high : low) = part;
        }
        s.makeup *= low;
    }
    return s;
}

} // namespace lumo
