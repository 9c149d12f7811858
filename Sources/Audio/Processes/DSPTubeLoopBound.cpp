#include "DSPTubeLoopBound.h"

#include "BandRingBound.h"
#include "CDSPModREZuze.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>

namespace lumo {

namespace {

// The saturation curve S(c) = 1 - 24 / P(c) and its slope S'(c) = 24 P'(c) / P(c)^2 for the
// quartic P, c >= 0, from one division.
struct CSaturation {
    double value, slope;
};

constexpr CSaturation saturation(double c)
{
    const double p = c * (c * (c * (c + 3.0) + 6.0) + 12.0) + 24.0;
    const double dp = c * (c * (4.0 * c + 9.0) + 12.0) + 12.0;
    const double r = 24.0 / p;
    return { 1.0 - r, dp * r / p };
}

// The control curve at the swing's steps: u from -4 to 4 in steps of 0.5 (where the curve is
// within 0.4 % of its ends), T(u) = S(2 |u|) and its slope, made once.
constexpr int SwingSteps = 16;
constexpr auto SwingCurve = [] {
    std::array<CSaturation, SwingSteps + 1> curve {};
    for (int i = 0; i <= SwingSteps; ++i) {
        const double u = 8.0 * (i - SwingSteps / 2) / SwingSteps;
        curve[static_cast<size_t>(i)] = saturation(2.0 * (u < 0.0 ? -u : u));
    }
    return curve;
}();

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

// The crossover low-pass's slower pole, as 1 - |z|, from its denominator (z - 1)^2 + beta (z - 1)
// + gamma: a complex pair lies at |z|^2 = 1 - beta + gamma; of two real poles the one near 1 is slow
// for a narrow band and the one near -1 for a band so wide that the design degenerates.
double lowPassRate(double beta, double gamma)
{
    const double disc = beta * beta - 4.0 * gamma;
    if (disc < 0.0)
        return (beta - gamma) / (1.0 + std::sqrt(1.0 - beta + gamma));
    const double wide = beta + std::sqrt(disc);
    return std::min(2.0 * gamma / wide, 1.0 - std::fabs(1.0 - 0.5 * wide));
}

// The slowest time constant, in samples, that lets a tail starting this many nepers above
// TubeSilence fall to it within TubeFallSeconds, and never more than TubeTailSeconds.
double tailSamples(const CTubeLoop& l, double nepers)
{
    return l.sampleRate * std::min(TubeTailSeconds, TubeFallSeconds / std::max(nepers, 1.0));
}

// The largest loop gain K at rest, up to most, for which a tail that starts at K times the
// loudest output (ln(loudest / TubeSilence) nepers above silence) and dies with the slowest mode
// slowed by 1 / (1 - K) falls to silence in time: K <= 1 - a (ln K + nepers), a being the slowest
// mode over the time allowed. The right side falls as K grows, so the bound is the root of
// K + a ln K - (1 - a nepers), concave and rising: Newton's steps from above land below it and
// climb to it, each a gain the bound allows.
double restGainAllowed(double most, double a, double nepers)
{
    double k = most;
    const double c = 1.0 - a * nepers;
    if (!(k > 0.0) || k + a * std::log(k) <= c)
        return std::max(k, 0.0);
    for (int i = 0; i < 4 && k > 0.0; ++i)
        k -= (k + a * std::log(k) - c) / (1.0 + a / k);
    return std::max(k, 0.0);
}

// The loudest output the stage gives an input at full scale: over the blend, the output gain
// times what the clip can swing by, its limit or its input gain, whichever is less (its slope is
// never more than 1). That product of a linear gain and the smaller of two linear swings is
// largest at an end of the blend, where the swings cross, or where a piece of it turns.
double loudestOver(const CTubeLoop& l)
{
    const double n0 = l.outGain, dn = l.outGainDiff;
    const double m0 = l.thresh + l.knee, dm = l.threshDiff + l.kneeDiff;
    const double g0 = l.gain, dg = l.gainDiff;
    const auto at = [&](double k) {
        k = std::clamp(k, 0.0, 1.0);
        return std::fabs(n0 + dn * k) * std::min(m0 + dm * k, g0 + dg * k);
    };
    // (n0 + dn k)(s0 + ds k) turns at k = -(n0 ds + s0 dn) / (2 dn ds).
    const auto turn = [&](double s0, double ds) {
        const double den = 2.0 * dn * ds;
        return den != 0.0 ? at(-(n0 * ds + s0 * dn) / den) : 0.0;
    };
    const double cross = dm != dg ? at((g0 - m0) / (dm - dg)) : 0.0;
    return std::max({ at(0.0), at(1.0), cross, turn(m0, dm), turn(g0, dg) });
}

// The rate the slowest modes below the crossover's band are held to: the rate asked, but a rate
// the open loop nearly misses already is out of the loop's reach, and the range then keeps each
// mode within share of what it is (at rest, where a tail ends, within 10 %).
double slowestAllowed(double dcRate, double lambda, double rate, double share = TubeRestShare)
{
    return std::min(rate, share * std::min(dcRate, lambda));
}

// The feedback mode's range (see tubeStaticRange): (zeta + d)(zeta + lambda) - K lambda zeta
// shifted by rho is a Hurwitz quadratic while both its lower coefficients are positive.
CTubeStaticRange feedbackRange(double d, double lambda, double rate, double share = TubeRestShare)
{
    const double rho = slowestAllowed(d, lambda, rate, share);
    return { -(d - rho) * (lambda - rho) / (rho * lambda), (d + lambda - 2.0 * rho) / lambda };
}

// The share of its range below the crossover's band that a loop gain K takes: above 1 the slowest
// modes die too slowly. A range that cannot be told (no DC removal at that blend) bounds nothing.
double rangeShare(double k, const CTubeStaticRange& r)
{
    if (k < 0.0 && r.low < 0.0)
        return k / r.low;
    if (k > 0.0 && r.high > 0.0)
        return k / r.high;
    return k == 0.0 || !(r.low < 0.0 && r.high > 0.0) ? 0.0 : std::numeric_limits<double>::infinity();
}

} // namespace

double tubeLoudest(const CTubeLoop& l) { return loudestOver(l); }

namespace {

// The nepers the loudest output, lifted, lies above TubeSilence.
double liftedNepers(const CTubeLoop& l)
{
    return std::log(loudestOver(l) * TubeLiftAfter * TubeGainAfter / TubeSilence);
}

// What a stage louder than the fixed bounds hold adds for the shelves' lag: as much of it as its
// excess reaches, so that the floor rises without a step from where the fixed one ends.
double lagNepers(double nepers)
{
    return std::min(std::log(TubeLagExcess), std::max(nepers - TubeHeldNepers, 0.0));
}

} // namespace

double tubeLoudExcess(const CTubeLoop& l)
{
    const double nepers = liftedNepers(l);
    return std::isfinite(nepers) ? std::max(nepers - TubeHeldNepers, 0.0) : 0.0;
}

double tubeDrive(const CTubeLoop& l)
{
    const double first = l.gain / (l.thresh + l.knee);
    const double second = (l.gain + l.gainDiff) / (l.thresh + l.threshDiff + l.knee + l.kneeDiff);
    return std::max(std::fabs(first), std::fabs(second));
}

double tubeDriveExcess(const CTubeLoop& l)
{
    const double nepers = std::log(tubeDrive(l) / TubeHeldDrive);
    return std::isfinite(nepers) ? std::max(nepers, 0.0) : 0.0;
}

namespace {

// What a ring dying at x a second falls within TubeFallSeconds less what the bands lift it by past
// their gain, up to a constant: x T - n ln((A p - x) / (p - x)). Below p it is concave, rising to
// its peak at ringRatePeak.
double ringFall(double x, double p)
{
    return x * TubeFallSeconds - TubeLiftBands * std::log((TubeBandGain * p - x) / (p - x));
}

// Where the fall's slope, T - n (A - 1) p / ((A p - x)(p - x)), is 0 below p.
double ringRatePeak(double p)
{
    const double a = TubeBandGain, c = TubeLiftBands * (a - 1.0) * p / TubeFallSeconds;
    return 0.5 * ((a + 1.0) * p - std::sqrt((a - 1.0) * (a - 1.0) * p * p + 4.0 * c));
}

} // namespace

double tubeRingRate(double baseRate, double nepers)
{
    const double p = 1.0 / MaxBandRingSeconds;
    const double peak = ringRatePeak(p);
    if (!(nepers > 0.0) || !(baseRate < peak))
        return baseRate;
    const double target = ringFall(baseRate, p) + nepers;
    if (!(ringFall(peak, p) > target))
        return peak;
    // Newton's steps on a concave rising curve from below stay below the root and climb to it.
    double x = baseRate;
    for (int i = 0; i < 6; ++i) {
        const double slope = TubeFallSeconds - TubeLiftBands * (TubeBandGain - 1.0) * p / ((TubeBandGain * p - x) * (p - x));
        x = std::min(x + (target - ringFall(x, p)) / slope, peak);
    }
    return x;
}

double tubeDriftFloor(const CTubeLoop& l)
{
    const double nepers = liftedNepers(l);
    if (!std::isfinite(nepers))
        return 0.0;
    return std::max(nepers + lagNepers(nepers), 0.0) / (TubeRestShare * TubeFallSeconds);
}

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

// Below the crossover's band the loop is its slowest parts alone, in zeta = z - 1 (near 0 a
// sample's delay and the low-pass's numerator cancel to first order): the low-pass as one pole,
// gamma / (beta zeta + gamma), and the DC removal, a pole at -d with a zero at 0 (two, each
// pole at -h, in the high-pass path). With loop gain K the modes are the roots of
//     feedback:  (zeta + d)(zeta + lambda) - K lambda zeta,
//     high-pass: (zeta + h)^2 (zeta + lambda) - K (1 - h)^2 lambda zeta^2,
// and they die at rate rho or faster when the polynomial in zeta + rho is a Hurwitz polynomial:
// conditions linear in K, and for the cubic one quadratic, so the range of K is closed form.
CTubeStaticRange tubeStaticRange(const CTubeLoop& l, double dcRate, double tail)
{
    const double lambda = l.lpGamma / l.lpBeta;
    if (l.feedback)
        return feedbackRange(dcRate, lambda, 1.0 / tail);
    const double rho = slowestAllowed(dcRate, lambda, 1.0 / tail);
    const double h = l.hpCoeff;
    const double a2 = 2.0 * h + lambda, a1 = h * (h + 2.0 * lambda), a0 = h * h * lambda;
    // The cubic in v = zeta + rho, with x = K (1 - h)^2 lambda:
    //     v^3 + (p - x) v^2 + (q + 2 rho x) v + (r - rho^2 x).
    const double p = a2 - 3.0 * rho;
    const double q = a1 + rho * (3.0 * rho - 2.0 * a2);
    const double r = a0 - rho * (a1 + rho * (rho - a2));
    // (p - x)(q + 2 rho x) > r - rho^2 x: -2 rho x^2 + b x + c > 0, between the roots.
    const double b = 2.0 * rho * p - q + rho * rho, c = p * q - r;
    const double root = std::sqrt(b * b + 8.0 * rho * c);
    const double big = b >= 0.0 ? b + root : b - root;
    const double x1 = big / (4.0 * rho), x2 = -2.0 * c / big;
    const double unit = (1.0 - h) * (1.0 - h) * lambda;
    return { std::min(x1, x2) / unit, std::min({ std::max(x1, x2), p, r / (rho * rho) }) / unit };
}

double tubeControlSlope(double u) { return 2.0 * saturation(2.0 * std::fabs(u)).slope; }

namespace {

// The loop at rest: the control value the crossover bias gives, and what the DC removal holds
// there (the clip's input at zero in feedback, the clip's output in the high-pass path).
struct CRest {
    CBlended b0;
    double state;
    CTubeCrossings crossings;
    double slope; // of the loop below the crossover's band, signed
};

CRest restOf(const CTubeLoop& l)
{
    const double k0 = 0.5 + 0.5 * CDSPModREZuze::saturateOdd(l.xoverBias);
    CRest r { blendAt(l, k0), 0.0, {}, 0.0 };
    r.state = l.feedback ? (r.b0.gain > 0.0 ? r.b0.bias / r.b0.gain : 0.0) : 0.0;
    r.crossings = tubeLoopCrossings(l, r.b0.gain);
    const double restSlope
        = l.feedback ? l.biasDiff - r.state * l.gainDiff : clipSlope(r.b0.bias, l.biasDiff, r.b0, l);
    r.slope = 0.5 * tubeControlSlope(l.xoverBias) * l.xoverGain * restSlope * r.b0.outGain;
    return r;
}

} // namespace

double tubeRestGain(const CTubeLoop& l)
{
    const CRest r = restOf(l);
    return signedGain(r.slope, r.crossings);
}

CTubeLoopGains tubeLoopGains(const CTubeLoop& l)
{
    const CRest r = restOf(l);
    const CBlended& b0 = r.b0;
    const double restState = r.state;
    const CTubeCrossings& c = r.crossings;
    CTubeLoopGains gains;
    const double restStatic = r.slope;
    gains.rest = signedGain(restStatic, c);

    // The loop's slowest modes without feedback, in samples: the crossover's slower pole and the
    // DC removal (h, or h g0 in feedback). Feedback of gain K at the crossings slows the first by
    // 1 / (1 - K). Over the swing it is kept to what lets that mode die within TubeTailSeconds; at
    // rest, where a tail ends, also to what lets what it holds of a note (reaching the output
    // through the loop, so scaled by K) fall to silence in time.
    const double dcRate = l.feedback ? l.hpCoeff * b0.gain : l.hpCoeff;
    const double slowestMode = 1.0 / std::min(lowPassRate(l.lpBeta, l.lpGamma), dcRate);
    const double nepers = std::log(loudestOver(l) / TubeSilence);
    const double lifted = nepers + std::log(TubeLiftAfter * TubeGainAfter);
    // A stage louder than the fixed bounds hold starts that tail louder by its excess and the
    // bands' lag as far as it reaches (its crossover rings down faster by as much, CDSPModREZuze):
    // the loop may slow it only as far as that leaves.
    const double excess = std::max(lifted - TubeHeldNepers, 0.0) + lagNepers(lifted);
    const double margin = std::max(1.0 - slowestMode / (TubeTailSeconds * l.sampleRate), 0.0);
    gains.restAllowed = restGainAllowed(
        std::min(margin, TubeRestBound), slowestMode / (TubeFallSeconds * l.sampleRate), nepers + excess);
    gains.swingAllowed = margin * TubeSwingBound;
    // The DC removal holds a note's shift of the output's mean, and the loop's gain below the
    // crossover's band slows it: it must fall from the loudest output in time too, at rest and, in
    // feedback, at every blend a tail passes on its way there, with the DC removal at that blend's
    // own rate and the loop's gain with the integrator settled there. A tail only passes those:
    // where the DC removal is slow by itself, the loop may halve its rate there. Down there the
    // equalizer after the stage may lift the shift by TubeLiftAfter and the output gain by
    // TubeGainAfter, so it falls that much further.
    const double tail = tailSamples(l, lifted + lagNepers(lifted));
    gains.belowBand = rangeShare(restStatic, tubeStaticRange(l, dcRate, tail));
    const double lambda = l.lpGamma / l.lpBeta, rate = 1.0 / tail;

    // Every reachable control value, through the control curve's own input u, and the range the
    // shaped signal sweeps over them with nothing played (both ends of the blend included). In
    // feedback the integrator holds the clip's input near the rest's for fast changes and near the
    // blend's own balance for slow ones: both are taken, with the DC removal as fast as that
    // blend's gain makes it.
    // The swing's steps of u (SwingCurve), then both ends of the blend for the range.
    constexpr int Steps = SwingSteps;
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
            const CSaturation& curve = SwingCurve[static_cast<size_t>(i)];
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
            // At the blend's own balance the clip's input is 0, inside its threshold: the clip
            // passes its input's slope.
            const double s1 = b.gain > 0.0 ? b.bias / b.gain : 0.0;
            slope = b.gain > 0.0 ? l.biasDiff - s1 * l.gainDiff : clipSlope(b.bias, l.biasDiff, b, l);
            most = std::max(most, signedGain(t * slope * b.outGain, ck));
            const CTubeStaticRange passing = feedbackRange(l.hpCoeff * b.gain, lambda, rate, 0.5);
            gains.belowBand = std::max(gains.belowBand, rangeShare(t * slope * b.outGain, passing));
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
    if (g.belowBand > 1.0)
        scale = std::min(scale, 1.0 / g.belowBand);
    // A loop whose gain cannot be told (a non-finite setting) is opened.
    if (!std::isfinite(g.rest) || !std::isfinite(g.swing))
        scale = 0.0;
    return scale;
}

} // namespace lumo
