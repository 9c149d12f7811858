#include "DSPTubeLoopBound.h"

#include "CDSPModREZuze.h"

#include <algorithm>
#include <cmath>

namespace lumo {

namespace {

// The saturation curve S(c) = 1 - 24 / P(c) and its slope S'(c) = 24 P'(c) / P(c)^2 for the
// quartic P, c >= 0, from one division.
struct CSaturation {
    double value, slope;
};

CSaturation saturation(double c)
{
    const double p = c * (c * (c * (c + 3.0) + 6.0) + 12.0) + 24.0;
    const double dp = c * (c * (4.0 * c + 9.0) + 12.0) + 12.0;
    const double r = 24.0 / p;
    return { 1.0 - r, dp * r / p };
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
        const CSaturation s = saturation(c);
        return da + db * (s.value - c * s.slope) + 2.0 * s.slope * (dx - da);
    }
    if (x >= -b.thresh)
        return dx;
    const double c = 2.0 * (-x - b.thresh) / b.knee;
    const CSaturation s = saturation(c);
    return -(da + db * (s.value - c * s.slope) + 2.0 * s.slope * (-dx - da));
}

void addCrossing(CTubeCrossings& c, double value)
{
    if (value > 0.0)
        c.positive = std::max(c.positive, value);
    else
        c.negative = std::max(c.negative, -value);
}

double signedGain(double k, const CTubeCrossings& c) { return k > 0.0 ? k * c.positive : -k * c.negative; }

} // namespace

// With z = e^jw and s = sin^2(w/2), the loop shape is the delay, the low-pass b0 (1 + z^-1)^2 / D
// and the DC removal. Its denominator times a power of z is a polynomial E in z - 1 whose
// coefficients e_k are sums of products of the small design numbers; the imaginary part of the
// shape is then a factor that vanishes only at 0 and half the rate times a quadratic in s, and at
// its roots the shape is a real quotient of polynomials in s.
CTubeCrossings tubeLoopCrossings(const CTubeLoop& l, double g0)
{
    CTubeCrossings c;
    const double beta = l.lpBeta, gamma = l.lpGamma, b0 = 0.25 * gamma;
    // Both forms: 16 s^2 - 4 b s + d = 0, and the shape at a root s from value(s).
    double b, d;
    const auto roots = [&](auto value) {
        const double disc = b * b - 4.0 * d;
        if (!(disc >= 0.0))
            return;
        const double r = std::sqrt(disc);
        const double large = (b + r) / 8.0;
        // The small root as the product over the large one: no cancellation.
        const double small = large > 0.0 ? d / (16.0 * large) : 0.0;
        for (double s : { small, large })
            if (s > 0.0 && s < 1.0)
                addCrossing(c, value(s));
    };
    if (l.feedback) {
        // One integrator around the clip, pole 1 - h g0: E = (zeta^2 + beta zeta + gamma)(zeta + h g0).
        const double hg = l.hpCoeff * g0;
        const double e2 = beta + hg, e1 = gamma + beta * hg, e0 = gamma * hg;
        b = e2;
        d = e0;
        roots([&](double s) { return 8.0 * b0 * (1.0 - s) / ((2.0 * e1 - e0) - 4.0 * s * e2 - 8.0 * s * (1.0 - 2.0 * s)); });
    } else {
        // Two output high-passes, pole 1 - h: E = (zeta^2 + beta zeta + gamma)(zeta + h)^2.
        const double h = l.hpCoeff;
        const double e3 = beta + 2.0 * h, e2 = gamma + h * (2.0 * beta + h), e1 = h * (2.0 * gamma + beta * h);
        const double e0 = gamma * h * h;
        b = e3;
        d = h * (gamma * (2.0 - h) + beta * h); // e1 - e0
        const double k = 16.0 * b0 * (1.0 - h) * (1.0 - h);
        roots([&](double s) {
            const double r = e0 * (1.0 - 2.0 * s) + 2.0 * (e1 - 2.0 * e2) * s + 8.0 * e3 * s * s
                + 16.0 * s * s * (1.0 - 2.0 * s);
            return -k * s * (1.0 - s) / r;
        });
    }
    return c;
}

double tubeControlSlope(double u) { return 2.0 * saturation(2.0 * std::fabs(u)).slope; }

CTubeLoopGains tubeLoopGains(const CTubeLoop& l)
{
    // The rest: the control value the crossover bias gives, and what the DC removal holds there
    // (the clip's input at zero in feedback, the clip's output in the high-pass path).
    const double k0 = 0.5 + 0.5 * CDSPModREZuze::saturateOdd(l.xoverBias);
    const CBlended b0 = blendAt(l, k0);
    const double restState = l.feedback ? (b0.gain > 0.0 ? b0.bias / b0.gain : 0.0) : 0.0;
    const CTubeCrossings c = tubeLoopCrossings(l, b0.gain);

    CTubeLoopGains gains;
    const double restSlope
        = l.feedback ? l.biasDiff - restState * l.gainDiff : clipSlope(b0.bias, l.biasDiff, b0, l);
    gains.rest = signedGain(0.5 * tubeControlSlope(l.xoverBias) * l.xoverGain * restSlope * b0.outGain, c);

    // The loop's slowest mode without feedback, in samples: the low-pass rings down at about
    // 1 / alpha, the DC removal at 1 / h (1 / (h g0) in feedback); both bounds from above.
    const double slowestMode = 1.0 / std::min(l.lpAlpha, l.feedback ? l.hpCoeff * b0.gain : l.hpCoeff);
    const double margin = std::clamp(1.0 - slowestMode / (TubeTailSeconds * l.sampleRate), 0.0, 1.0);
    gains.restAllowed = std::min(margin, TubeRestBound);
    gains.swingAllowed = margin * TubeSwingBound;

    // Every reachable control value, through the control curve's own input u, and the range the
    // shaped signal sweeps over them with nothing played (both ends of the blend included). In
    // feedback the integrator holds the clip's input near the rest's for fast changes and near the
    // blend's own balance for slow ones: both are taken, with the DC removal as fast as that
    // blend's gain makes it.
    // u in steps of 0.5 from -4 to 4 (where the curve is within 0.4 % of its ends), then both ends
    // of the blend for the range.
    constexpr int Steps = 16;
    constexpr int Half = Steps / 2;
    double local[Steps + 1], control[Steps + 1];
    // In feedback the integrator is slowest, and the loop's low frequencies pass most, at the
    // blend's lower input gain (the crossings grow as h g falls): both ends taken, at every blend.
    CTubeCrossings reach = c;
    if (l.feedback) {
        const CTubeCrossings first = tubeLoopCrossings(l, l.gain), second = tubeLoopCrossings(l, l.gain + l.gainDiff);
        reach.positive = std::max(first.positive, second.positive);
        reach.negative = std::max(first.negative, second.negative);
    }
    const double widest = std::max(reach.positive, reach.negative);
    double low = 0.0, high = 0.0;
    for (int i = 0; i <= Steps + 2; ++i) {
        double k, t = 0.0;
        if (i > Steps) {
            k = i - Steps - 1.0;
        } else {
            const CSaturation curve = saturation(2.0 * std::fabs(4.0 * (i - Half) / Half));
            k = 0.5 + (i < Half ? -0.5 : 0.5) * curve.value;
            t = curve.slope * l.xoverGain;
        }
        const CBlended b = blendAt(l, k);
        const double x = l.feedback ? b.bias - restState * b.gain : b.bias;
        const double w = CDSPModREZuze::clip(x, b.thresh, b.knee);
        low = i == 0 ? w : std::min(low, w);
        high = i == 0 ? w : std::max(high, w);
        if (i > Steps)
            continue;
        const CTubeCrossings& ck = reach;
        double slope = clipSlope(x, l.feedback ? l.biasDiff - restState * l.gainDiff : l.biasDiff, b, l);
        double most = signedGain(t * slope * b.outGain, ck);
        if (l.feedback) {
            const double s1 = b.gain > 0.0 ? b.bias / b.gain : 0.0;
            slope = clipSlope(b.bias - s1 * b.gain, l.biasDiff - s1 * l.gainDiff, b, l);
            most = std::max(most, signedGain(t * slope * b.outGain, ck));
        }
        local[i] = most;
        control[i] = t;
    }
    const double swing = std::fabs(l.outGainDiff) * (high - low);
    for (int i = 0; i <= Steps; ++i)
        gains.swing = std::max(gains.swing, local[i] + control[i] * swing * widest);
    return gains;
}

double tubeLoopScale(const CTubeLoop& l)
{
    const CTubeLoopGains g = tubeLoopGains(l);
    double scale = 1.0;
    if (g.rest > g.restAllowed)
        scale = g.restAllowed / g.rest;
    if (g.swing > g.swingAllowed)
        scale = std::min(scale, g.swingAllowed / g.swing);
    // A loop whose gain cannot be told (a non-finite setting) is opened.
    if (!std::isfinite(g.rest) || !std::isfinite(g.swing))
        scale = 0.0;
    return scale;
}

} // namespace lumo
