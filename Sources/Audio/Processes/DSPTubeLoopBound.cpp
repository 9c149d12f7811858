#include "DSPTubeLoopBound.h"

#include "CDSPModREZuze.h"
#include "MathConstants.h"

#include <algorithm>
#include <cmath>
#include <complex>

namespace lumo {

namespace {

using Complex = std::complex<double>;

// S'(c) = 24 P'(c) / P(c)^2 for the quartic P of the saturation curve, c >= 0.
double saturationSlope(double c)
{
    const double p = c * (c * (c * (c + 3.0) + 6.0) + 12.0) + 24.0;
    const double dp = c * (c * (4.0 * c + 9.0) + 12.0) + 12.0;
    return 24.0 * dp / (p * p);
}

// The load lines blended at control value k.
struct CBlended {
    double gain, bias, outGain, thresh, knee;
};

CBlended blendAt(const CTubeLoop& l, double k)
{
    return { l.gain + l.gainDiff * k, l.bias + l.biasDiff * k, l.outGain + l.outGainDiff * k,
        l.thresh + l.threshDiff * k, l.knee + l.kneeDiff * k };
}

// d/dk of the knee clip of x(k) with threshold A(k) and knee width B(k), from x, dx/dk and the
// blend's differences.
double clipSlope(double x, double dx, const CBlended& b, const CTubeLoop& l)
{
    const double da = l.threshDiff, db = l.kneeDiff;
    if (x > b.thresh) {
        const double c = 2.0 * (x - b.thresh) / b.knee;
        const double s = saturationSlope(c);
        return da + db * (CDSPModREZuze::saturate(c) - c * s) + 2.0 * s * (dx - da);
    }
    if (x >= -b.thresh)
        return dx;
    const double c = 2.0 * (-x - b.thresh) / b.knee;
    const double s = saturationSlope(c);
    return -(da + db * (CDSPModREZuze::saturate(c) - c * s) + 2.0 * s * (-dx - da));
}

// The loop's filters and its one-sample delay from the output back to the blend, at angular
// frequency w: the crossover low-pass, then the DC removal (two high-passes of the output, or
// the feedback integrator around the clip with its input gain g0). One quotient of the products
// of the numerators and of the denominators, divided out by hand: the library's complex division
// guards against overflow that these bounded values cannot reach, at several times the cost.
Complex loopShape(const CTubeLoop& l, double g0, double w)
{
    const Complex z1 = std::polar(1.0, -w);
    const Complex one(1.0, 0.0);
    const Complex zero = one - z1;
    Complex num = z1 * (l.lpB0 * (one + z1) * (one + z1));
    Complex den = one - l.lpA1 * z1 - l.lpA2 * z1 * z1;
    if (l.feedback) {
        num *= zero;
        den *= one - (1.0 - l.hpCoeff * g0) * z1;
    } else {
        const Complex hpDen = one - (1.0 - l.hpCoeff) * z1;
        num *= (1.0 - l.hpCoeff) * (1.0 - l.hpCoeff) * zero * zero;
        den *= hpDen * hpDen;
    }
    return num * std::conj(den) / std::norm(den);
}

// The largest real values where the loop shape crosses the real axis, positive and negative: a
// loop gain K makes the loop unstable once K times such a crossing of K's sign reaches 1.
struct CCrossings {
    double positive = 0.0;
    double negative = 0.0;
};

class CCrossingScan {
public:
    CCrossingScan(const CTubeLoop& l, double g0) : loop(l), g0(g0) { }
    void restart() { started = false; }
    void at(double w)
    {
        const Complex f = loopShape(loop, g0, w);
        if (started && std::signbit(f.imag()) != std::signbit(previous.imag())) {
            const double t = previous.imag() / (previous.imag() - f.imag());
            const double re = previous.real() + t * (f.real() - previous.real());
            if (re > 0.0)
                found.positive = std::max(found.positive, re);
            else
                found.negative = std::max(found.negative, -re);
        }
        previous = f;
        started = true;
    }
    CCrossings found;

private:
    const CTubeLoop& loop;
    double g0;
    Complex previous;
    bool started = false;
};

// On a logarithmic grid from below the slowest corner to half the rate, and closely around the
// low-pass's resonance, whose phase turns within a width of 1/Q.
CCrossings crossings(const CTubeLoop& l, double g0)
{
    constexpr double Pi = TwoPi / 2.0;
    constexpr double CoarseStep = 0.1; // in ln(w)
    constexpr int FinePoints = 96;
    CCrossingScan scan(l, g0);
    double lowest = std::min(l.hpCoeff, l.lpOmega);
    if (l.feedback)
        lowest = std::min(lowest, l.hpCoeff * g0);
    lowest = std::max(lowest / 50.0, 1e-9);
    const double decades = std::log(Pi / lowest);
    const int coarse = static_cast<int>(std::ceil(decades / CoarseStep));
    const double coarseRatio = std::exp(decades / coarse);
    double w = lowest;
    for (int i = 0; i <= coarse; ++i, w *= coarseRatio)
        scan.at(std::fmin(w, Pi));
    scan.restart();
    const double span = std::min(4.0 / std::max(l.lpQuality, 1e-3), 2.0);
    const double fineRatio = std::exp(2.0 * span / FinePoints);
    w = l.lpOmega * std::exp(-span);
    for (int i = 0; i <= FinePoints && w < Pi; ++i, w *= fineRatio)
        scan.at(w);
    return scan.found;
}

double signedGain(double k, const CCrossings& c) { return k > 0.0 ? k * c.positive : -k * c.negative; }

} // namespace

double tubeControlSlope(double u) { return 2.0 * saturationSlope(2.0 * std::fabs(u)); }

CTubeLoopGains tubeLoopGains(const CTubeLoop& l)
{
    // The rest: the control value the crossover bias gives, and what the DC removal holds there
    // (the clip's input at zero in feedback, the clip's output in the high-pass path).
    const double k0 = 0.5 + 0.5 * CDSPModREZuze::saturateOdd(l.xoverBias);
    const CBlended b0 = blendAt(l, k0);
    const double restState = l.feedback ? (b0.gain > 0.0 ? b0.bias / b0.gain : 0.0) : 0.0;
    const CCrossings c = crossings(l, b0.gain);
    const double widest = std::max(c.positive, c.negative);

    CTubeLoopGains gains;
    const double restSlope
        = l.feedback ? l.biasDiff - restState * l.gainDiff : clipSlope(b0.bias, l.biasDiff, b0, l);
    gains.rest = signedGain(0.5 * tubeControlSlope(l.xoverBias) * l.xoverGain * restSlope * b0.outGain, c);

    // The range the shaped signal sweeps as the control value moves with nothing played.
    constexpr int Steps = 64;
    double low = 0.0, high = 0.0;
    for (int i = 0; i <= Steps; ++i) {
        const CBlended b = blendAt(l, static_cast<double>(i) / Steps);
        const double x = l.feedback ? b.bias - restState * b.gain : b.bias;
        const double w = CDSPModREZuze::clip(x, b.thresh, b.knee);
        low = i == 0 ? w : std::min(low, w);
        high = i == 0 ? w : std::max(high, w);
    }
    const double swing = std::fabs(l.outGainDiff) * (high - low) * widest;

    // Every reachable control value, through the control curve's own input u. In feedback the
    // integrator holds the clip's input near the rest's for fast changes and near the blend's own
    // balance for slow ones: both are taken.
    for (int i = 0; i <= Steps; ++i) {
        const double u = -4.0 + 8.0 * i / Steps;
        const double k = 0.5 + 0.5 * CDSPModREZuze::saturateOdd(u);
        const CBlended b = blendAt(l, k);
        const double t = 0.5 * tubeControlSlope(u) * l.xoverGain;
        for (int side = 0; side < (l.feedback ? 2 : 1); ++side) {
            double slope;
            if (l.feedback) {
                const double s1 = side == 0 ? restState : (b.gain > 0.0 ? b.bias / b.gain : 0.0);
                slope = clipSlope(b.bias - s1 * b.gain, l.biasDiff - s1 * l.gainDiff, b, l);
            } else {
                slope = clipSlope(b.bias, l.biasDiff, b, l);
            }
            gains.swing = std::max(gains.swing, signedGain(t * slope * b.outGain, c) + t * swing);
        }
    }
    return gains;
}

double tubeLoopScale(const CTubeLoop& l)
{
    const CTubeLoopGains g = tubeLoopGains(l);
    double scale = 1.0;
    if (g.rest > TubeRestBound)
        scale = TubeRestBound / g.rest;
    if (g.swing > TubeSwingBound)
        scale = std::min(scale, TubeSwingBound / g.swing);
    // A loop whose gain cannot be told (a non-finite setting) is opened.
    if (!std::isfinite(g.rest) || !std::isfinite(g.swing))
        scale = 0.0;
    return scale;
}

} // namespace lumo
