#include "CDSPModREZuze.h"

#include "CDoublePair.h"
#include "DSPOnePole.h"
#include "DSPTubeLoopBound.h"
#include "DSPTubeLoopLevel.h"
#include "MathConstants.h"

#include <cmath>

namespace lumo {

static_assert(TubeHeldNepers == TwoPi * CDSPModREZuze::MinHighPassFreq * TubeRestShare * TubeFallSeconds);

namespace {

// The input low-pass's gain at its frequency, e^-0.05 (about -0.434 dB).
constexpr double LowPassTarget = 0.951229424500714;
// ln 2 / 2, for the bandwidth in octaves.
constexpr double HalfLn2 = 0.34657359027997264;

// The probe amplitudes the makeup gain is measured with.
constexpr double Probes[8] = { -0.6, -0.3, -0.15, -0.075, 0.6, 0.3, 0.15, 0.075 };
// The loud ones, which hold nine tenths of their power: enough to tell a shape's makeup within
// 0.02 dB where it only bounds the lines', for half the work.
constexpr double LoudProbes[4] = { -0.6, -0.3, 0.6, 0.3 };

// The probes' power, summed in their order as the makeup once summed it at run time.
template <size_t N>
constexpr double probePower(const double (&probes)[N])
{
    double p = 0.0;
    for (double v : probes)
        p += v * v;
    return p;
}

// The makeup gain of a shape over these probes (see makeupGain).
template <const auto& Over>
double makeupOver(double gain, double bias, double thresh, double knee)
{
    constexpr double p = probePower(Over);
    const double rest = CDSPModREZuze::clip(bias, thresh, knee);
    double q = 0.0;
#pragma GCC unroll 8
    for (double v : Over) {
        const double d = CDSPModREZuze::clip(v * gain + bias, thresh, knee) - rest;
        q += d * d;
    }
    // Shaped probes with too little power left (none, or not a number) get the bound.
    if (!(q * (CDSPModREZuze::MaxMakeupGain * CDSPModREZuze::MaxMakeupGain) > p))
        return CDSPModREZuze::MaxMakeupGain;
    return std::sqrt(p / q);
}

} // namespace

void CDSPModREZuze::setLoadLine(int line, double limit, double bias, double knee, double gain)
{
    CLoadLine& l = setLineShape(line, limit, bias, knee, gain);
    l.outGain = makeupGain(gain, l.bias, l.thresh, l.knee);
}

CDSPModREZuze::CLoadLine& CDSPModREZuze::setLineShape(int line, double limit, double bias, double knee, double gain)
{
    CLoadLine& l = line == 0 ? line1 : line2;
    const double a = limit / std::fmax(1.0001, knee);
    l.gain = gain;
    l.bias = bias * limit;
    l.thresh = a;
    l.knee = limit - a;
    return l;
}

double CDSPModREZuze::makeupGain(double gain, double bias, double thresh, double knee)
{
    return makeupOver<Probes>(gain, bias, thresh, knee);
}

void CDSPModREZuze::init(double sampleRate)
{
    if (!lpEnable) {
        lpCoeff = 1.0;
    } else {
        const double w = TwoPi * lpFreq / sampleRate;
        const double cw = std::cos(w);
        const double sw = std::sin(w);
        double lo = 0.0;
        double hi = 1.0;
        double c = 0.5;
        for (int i = 0; i < MaxBisections; ++i) {
            c = (lo + hi) / 2.0;
            const double re = 1.0 - (1.0 - c) * cw;
            const double im = (c - 1.0) * sw;
            const double r = std::sqrt(re * re + im * im) * LowPassTarget / c;
            if (r < 1.0) {
                if (r >= 0.999)
                    break;
                hi = c;
            } else {
                if (r <= 1.001)
                    break;
                lo = c;
            }
        }
        lpCoeff = c;
    }

    // Both lines' makeup gains are measured where the blend rests: at its bias, or in the feedback
    // mode at no bias at all, since the integrator takes the blend's bias away there. A line
    // measured at its own bias would, flattened by it, bring its bounded makeup into the blend and
    // lend it to the other line, and in the feedback mode it would make up for a clipping that
    // never happens: a bias knob would then be a volume knob.
    const double k0 = 0.5 + 0.5 * saturateOdd(xoverBias);
    if (!hpFeedback)
        holdRestDepth(k0);
    const double at = hpFeedback ? 0.0 : line1.bias + (line2.bias - line1.bias) * k0;
    // Line 2's makeup makes up for the saturation of a line 2 driven harder than line 1, never
    // for a line 2 turned down, so that turning it down never makes the blend louder. Line 1's
    // output gain is its own makeup (times og1 when that is on): Load 2 gain leaves it alone.
    // The stage clips through the blend of the two lines' shapes, not through either line: a line
    // whose limit the rest lies near or past flattens its probes, and its makeup, lent to the blend,
    // plays the half-wave that still passes that much louder (a bias knob at its end a volume knob).
    // Each line's makeup is kept within MaxMakeupOverBlend of the blended shape's own.
    const double m1 = makeupGain(line1.gain, at, line1.thresh, line1.knee);
    const double m2 = makeupGain(line1.gain, at, line2.thresh, line2.knee);
    // The blend's makeup is at least 1 / In gain (the clip's slope is at most 1): below that
    // bound times MaxMakeupOverBlend neither line's needs it.
    double most = MaxMakeupOverBlend / line1.gain;
    if (std::fmax(m1, m2) > most)
        most = MaxMakeupOverBlend
            * makeupOver<LoudProbes>(line1.gain, at, line1.thresh + (line2.thresh - line1.thresh) * k0,
                line1.knee + (line2.knee - line1.knee) * k0);
    const double o1 = std::fmin(m1, most) * (outGain1Enable ? outGain1 : 1.0);
    // Above line 1's gain, Load 2 gain lifts line 2 as In gain lifts the stage.
    const double o2 = std::fmin(m2, most);

    // The makeup holds the level as In gain drives the lines harder; a correction below
    // MinDriveLift dB per dB would let the saturation make the stage quieter as it is turned up.
    const double level = std::log(line1.gain) * DbPerNeper;
    double m = level < 0.0 ? level * outGainCorr1 : level * std::fmax(outGainCorr2, MinDriveLift);
    if (level > 30.0)
        m += (level - 30.0) * outGainCorr3;
    const double r = std::exp(m / DbPerNeper) * outGain;

    line1.outGain = r * o1;
    line2.outGain = r * o2;
    dOutGain = r * o2 - r * o1;
    dThresh = line2.thresh - line1.thresh;
    dKnee = line2.knee - line1.knee;
    dBias = line2.bias - line1.bias;
    dGain = line2.gain - line1.gain;

    loop.gain = line1.gain;
    loop.gainDiff = dGain;
    loop.bias = line1.bias;
    loop.biasDiff = dBias;
    loop.outGain = line1.outGain;
    loop.outGainDiff = dOutGain;
    loop.thresh = line1.thresh;
    loop.threshDiff = dThresh;
    loop.knee = line1.knee;
    loop.kneeDiff = dKnee;
    loop.xoverGain = xoverGain;
    loop.xoverBias = xoverBias;
    loop.feedback = hpFeedback;
    // The DC removal's floor follows how loud the stage plays as set, and so does the crossover's
    // longest ring: its mode reaches the output through the loop, and the equalizer after the stage
    // lifts it as it lifts the drift, from a start as much louder, and as much louder again as the
    // clip is driven harder than the voicings (more of a phrase falls on the crossover's resonance),
    // the pre-equalizer's lift counted in the drive as far as that excess reaches (TubePreLift).
    // It falls that much further in the time, past what alike narrow bands about the crossover lift
    // it by at its own rate (tubeRingRate).
    driftFloor = tubeDriftFloor(loop);
    const double excess = tubeLoudExcess(loop);
    const double driven = tubeDriveExcess(loop);
    const double louder = excess + std::fmin(excess, std::log(TubeLagExcess)) + driven
        + std::fmin(driven, std::log(TubePreLift));
    xoverRing = louder > 0.0 ? 1.0 / tubeRingRate(1.0 / MaxXoverRing, louder) : MaxXoverRing;
    designLoop(sampleRate);
    if (louder > 0.0) {
        // The loop at rest slows the ring by 1 / (1 - K), K its gain where the ring crosses the
        // real axis: the ring is shortened by as much more, so that it dies as fast as asked as
        // closed, and the loop is kept from slowing it more than it did.
        CTubeLoop running = loop;
        running.xoverGain = loopGain;
        const double slowed = tubeRestGain(running);
        if (slowed > 0.0 && slowed < 1.0) {
            xoverRing *= 1.0 - slowed;
            designLoop(sampleRate);
            running = loop;
            running.xoverGain = loopGain;
            const double now = tubeRestGain(running);
            if (now > slowed)
                loopGain *= slowed / now;
        }
    }
    // The loop amplifies (or attenuates) what is played, by what the lines' makeup cannot see: the
    // output is divided by that, and the crossover's gain from the output multiplied by it, so that
    // the loop runs exactly as bounded. Where it would pass close to the critical point at some
    // phase, its gain is scaled down first: a sharp peak plays the notes there far louder.
    // The level is worked out on the filters as designed at LevelRate whatever the rate: a setting
    // then plays at one level at every rate, and the voicings, whose crossover gain was stored to
    // take the level back at that rate, render as they did at every rate.
    const CTubeLoopLevel closed = tubeLoopLevel(loop, loopGain);
    loopLevel = closed.level;
    if (sampleRate != LevelRate && closed.quietScale >= 1.0) {
        CTubeLoop atLevelRate = loop;
        setFilters(atLevelRate, crossoverAt(LevelRate), highPassAt(LevelRate), LevelRate);
        loopLevel = tubeLoopLevel(atLevelRate, loopGain).level;
    }
    if (closed.scale < 1.0)
        loopGain *= closed.scale;
    if (closed.quietScale < 1.0)
        loopGain *= closed.quietScale;
    line1.outGain /= loopLevel;
    line2.outGain /= loopLevel;
    dOutGain = line2.outGain - line1.outGain;

    const auto blend = [](double first, double difference, double scale) {
        return CBlend { (first + difference * 0.5) * scale, difference * 0.5 * scale };
    };
    blendGain2 = blend(line1.gain, dGain, 2.0);
    blendBias2 = blend(line1.bias, dBias, 2.0);
    blendThresh = blend(line1.thresh, dThresh, 1.0);
    blendKnee = blend(line1.knee, dKnee, 1.0);
    blendOutGain = blend(line1.outGain, dOutGain, 1.0);

    // The rest's crossover input and the offset of T from T0 on either side of 0 (see CSide).
    restInput = 2.0 * xoverBias;
    const double c0 = std::fabs(restInput);
    cubic2 = c0 + 3.0;
    cubic1 = c0 * cubic2 + 6.0;
    cubic0 = c0 * cubic1 + 12.0;
    const double p0 = quartic(c0);
    const double rho0 = c0 * cubic0 / p0;
    // Zero lies on either side: S(0) = 0 from both. The side is told by the sign bit, which the
    // pair's lanes read in one step.
    const double s0 = std::signbit(restInput) ? -1.0 : 1.0;
    const double t0 = s0 * rho0;
    const double kappa = 24.0 / p0;
    const double oneMinusH = 1.0 - hpCoeff;
    const double yGain = 2.0 * xb0 * loopGain * loopLevel;
    for (int i = 0; i < 2; ++i) {
        CSide& k = sides[i];
        // The other side: T - T0 = -s0 (2 S(c0) + kappa r), so that T = -T0 - s0 kappa r.
        k.tc = i == 0 ? t0 : -t0;
        k.td = i == 0 ? s0 * kappa : -s0 * kappa;
        k.gs = 0.5 * blendGain2.at(k.tc);
        k.zs = 0.5 * blendBias2.at(k.tc);
        k.gb = 0.5 * (k.td * blendGain2.half);
        k.zb = 0.5 * (k.td * blendBias2.half);
        k.thc = blendThresh.at(k.tc);
        k.thd = k.td * blendThresh.half;
        k.knc = blendKnee.at(k.tc);
        k.knd = k.td * blendKnee.half;
        k.lmc = k.thc + k.knc;
        k.lmd = k.thd + k.knd;
        const double outC = blendOutGain.at(k.tc);
        const double outD = k.td * blendOutGain.half;
        if (hpFeedback) {
            k.n1c = outC;
            k.n1d = outD;
            k.n2c = outC;
            k.n2d = outD;
        } else {
            k.n1c = outC * oneMinusH;
            k.n1d = outD * oneMinusH;
            k.n2c = k.n1c * oneMinusH;
            k.n2d = k.n1d * oneMinusH;
        }
        k.gnc = yGain * k.n2c;
        k.gnd = yGain * k.n2d;
        k.mc = 0.5 + 0.5 * k.tc;
        k.md = 0.5 * k.td;
    }

    // Evaluated exactly as the loops evaluate it at rest, so that silence stays exactly silent.
    const CSide& k = sides[0];
    if (hpFeedback) {
        restValue = blendBias2.at(t0) / blendGain2.at(t0);
        clipAtRest(k, -restValue * k.gs + k.zs, p0, restClipped);
    } else {
        restValue = clipAtRest(k, k.zs, p0, restClipped);
    }

    if (xoverMonitor)
        kernel = &CDSPModREZuze::processBlockX;
    else if (hpFeedback)
        kernel = &CDSPModREZuze::processBlockFB;
    else
        kernel = &CDSPModREZuze::processBlock;
}

void CDSPModREZuze::designLoop(double sampleRate)
{
    const CCrossover x = crossoverAt(sampleRate);
    xb0 = x.b0;
    xb1 = x.b1;
    xb2 = xb0;
    xa1 = x.a1;
    xa2 = x.a2;
    hpCoeff = highPassAt(sampleRate);
    setFilters(loop, x, hpCoeff, sampleRate);
    loopGain = xoverGain * tubeLoopScale(loop);
    // Where the rest lies past the threshold, a hard note swings the clip back towards it, where
    // the blend moves what it shapes more: the loop's gain grows with playing, and so does what it
    // adds to a note (with Load 1 bias low, a rest deep in the knee made the stage rise up to 1.3 LU
    // a dB of input). The loop is kept from the critical point there as at rest.
    loopGain *= tubeSwingPeakScale(loop, loopGain);
}

double CDSPModREZuze::highPassAt(double rate) const
{
    // The DC removal lets go of a note's DC shift at no less than MinHighPassFreq, or the rate the
    // loudest output the stage can give asks for (driftFloor), whichever is faster: the output
    // high-passes' own rate, or the feedback integrator's at rest, which is its rate times the
    // input gain blended there (below 1, that is slower than its own rate, however high). Slower,
    // a tail would take seconds to die, and a loud stage's under a lifting equalizer sound on.
    double h = DSP_onePoleCoeff(TwoPi * hpFreq / rate);
    const double restGain
        = hpFeedback ? line1.gain + (line2.gain - line1.gain) * (0.5 + 0.5 * saturateOdd(xoverBias)) : 1.0;
    const double lowest = std::fmax(MinHighPassFreq, driftFloor / TwoPi);
    if (hpFreq < lowest || restGain < 1.0)
        h = std::fmax(h, DSP_onePoleCoeff(TwoPi * lowest / rate) / restGain);
    const double widestGain = std::fmax(line1.gain, line2.gain);
    if (hpFeedback && h * widestGain > MaxFeedbackRate)
        h = MaxFeedbackRate / widestGain;
    return h;
}

CDSPModREZuze::CCrossover CDSPModREZuze::crossoverAt(double rate) const
{
    // At half the rate the low-pass has no design (the bandwidth term divides by sin t, which is
    // 0 there): the frequency stays below it, and above 0 for the same reason.
    const double fx = std::fmin(std::fmax(xoverFreq, MinXoverFreq), MaxXoverFraction * rate);
    const double t = TwoPi * fx / rate;
    const double st = std::fmax(std::sin(t), 1e-300);
    const double ct = std::cos(t);
    // A narrow band at a low frequency rings for seconds (its poles lie within alpha of the unit
    // circle): it is widened to ring down within xoverRing (MaxXoverRing, or less for a stage
    // louder than the voicings). A band so wide that the design
    // degenerates lags as long, on a real pole near 1 (or near -1, ringing at half the rate): the
    // poles lie within 1 - rho of 0 while alpha is at most
    // (rho^2 + 2 (1 - rho)(1 - |cos t|)) / (rho (2 - rho)), and it is narrowed to that, for rho
    // from MaxXoverLag.
    const double lag = 1.0 / (MaxXoverLag * rate);
    const double widest = (lag * lag + 2.0 * (1.0 - lag) * (st * st / (1.0 + std::fabs(ct)))) / (lag * (2.0 - lag));
    const double alpha = std::fmax(std::fmin(st * std::sinh(HalfLn2 * t * xoverBw / st), widest),
        1.0 / (xoverRing * rate));
    const double a0 = 1.0 + alpha;
    CCrossover x;
    x.b0 = 0.5 * (1.0 - ct) / a0;
    x.b1 = (1.0 - ct) / a0;
    x.a1 = 2.0 * ct / a0;
    x.a2 = (alpha - 1.0) / a0;
    // 1 - cos t without its cancellation at low frequencies.
    const double oneMinusCos = st * st / (1.0 + ct);
    x.beta = 2.0 * (alpha + oneMinusCos) / a0;
    x.gamma = 2.0 * oneMinusCos / a0;
    x.cos = ct;
    x.sin = st;
    return x;
}

void CDSPModREZuze::setFilters(CTubeLoop& loop, const CCrossover& x, double hp, double rate)
{
    loop.lpBeta = x.beta;
    loop.lpGamma = x.gamma;
    loop.lpCos = x.cos;
    loop.lpSin = x.sin;
    loop.hpCoeff = hp;
    loop.sampleRate = rate;
}


void CDSPModREZuze::holdRestDepth(double k0)
{
    const double thresh = line1.thresh + (line2.thresh - line1.thresh) * k0;
    const double knee = line1.knee + (line2.knee - line1.knee) * k0;
    const double bias = line1.bias + (line2.bias - line1.bias) * k0;
    // How far the rest lies past the threshold, and how far back a full-scale input swings from it.
    const double depth = 2.0 * (std::fabs(bias) - thresh) / knee;
    const double swing = 2.0 * std::fabs(line1.gain + (line2.gain - line1.gain) * k0) / knee;
    // What no input swings back across stays: a quiet note and a hard one both play there.
    const double crossed = std::fmin(depth, swing);
    if (!(crossed > FreeRestDepth))
        return;
    const double eased = FreeRestDepth
        + tubeEased(RestDepthShare * (crossed - FreeRestDepth), MostRestDepth - FreeRestDepth);
    const double shift = std::copysign(0.5 * (crossed - eased) * knee, bias);
    line1.bias -= shift;
    line2.bias -= shift;
}

double CDSPModREZuze::clipAtRest(const CSide& k, double w, double p, bool& clipped)
{
    // At rest the offset is 0, of numerator 0 and denominator p: the loops' own clip, with no
    // share of the offset in w.
    const rezuze::CClip<CLoop> clip(k, { 0.0, p }, w, 0.0);
    clipped = clip.beyond();
    if (!clipped)
        return w;
    const CQuotient<double> cut = clip.cut(0.0);
    return clip.limit(0.0) - cut.num / cut.den;
}

void CDSPModREZuze::reset()
{
    s1 = restValue;
    s2 = 0.0;
    q = 0.0;
    yp = 0.0;
    p1 = 0.0;
    p2 = 0.0;
    u = restInput;
}

void CDSPModREZuze::applySlots(const double* v, double sampleRate)
{
    const double inBias = v[16];
    const double inGain = v[15];
    // init measures both lines' makeup where the blend rests: the one at each line's own bias,
    // which setLoadLine measures, would be thrown away.
    setLineShape(0, v[0], v[1] + inBias, v[2], inGain);
    setLineShape(1, v[3], v[4] + inBias, v[5], inGain * v[6]);
    hpFreq = v[7];
    hpFeedback = v[8] >= 0.5;
    lpEnable = v[9] >= 0.5;
    lpFreq = v[10];
    xoverMonitor = v[17] >= 0.5;
    xoverGain = v[11];
    xoverBias = v[12];
    xoverFreq = v[13];
    xoverBw = v[14];
    outGain1Enable = v[19] >= 0.5;
    outGain1 = v[18];
    outGainCorr1 = v[20];
    outGainCorr2 = v[21];
    outGainCorr3 = v[22];
    outGain = v[23];
    init(sampleRate);
    reset();
}

void CDSPModREZuze::processBlockFB(const double* in, double* out, int count)
{
    if (count <= 0)
        return;
    CLoop loop(*this);
    double k;
    for (int i = 0; i < count; ++i)
        out[i] = loop.stepFB(in[i], k);
    loop.save(*this);
}

template <bool Feedback>
void CDSPModREZuze::processMonitor(const double* in, double* out, int count)
{
    CLoop loop(*this);
    for (int i = 0; i < count; ++i) {
        double k;
        if constexpr (Feedback)
            loop.stepFB(in[i], k);
        else
            loop.step(in[i], k);
        out[i] = k;
    }
    loop.save(*this);
}

void CDSPModREZuze::processBlockX(const double* in, double* out, int count)
{
    if (count <= 0)
        return;
    // The FB setting is fixed between inits: one branch per block.
    if (hpFeedback)
        processMonitor<true>(in, out, count);
    else
        processMonitor<false>(in, out, count);
}

int CDSPModREZuze::mode() const
{
    if (kernel == &CDSPModREZuze::processBlockX)
        return hpFeedback ? 3 : 2;
    return kernel == &CDSPModREZuze::processBlockFB ? 1 : 0;
}

// The two loops as lanes of one: each line is CLoop's for both channels at once, in the same
// order, so that each lane is bit for bit what CLoop gives its channel. The side constants come
// from a table of the four combinations of the lanes' sides. The steps are inlined whatever
// their size, so that the state stays in registers.
struct CDSPModREZuze::CLoopPair {
    struct CSidePair {
        CDoublePair gs, zs, gb, zb, thc, thd, knc, knd, lmc, lmd, n1c, n1d, n2c, n2d, gnc, gnd, mc, md;
    };

    CLoopPair(const CLoop& a, const CLoop& b)
    {
        const auto pair = [](double x, double y) { return CDoublePair::of(x, y); };
        yGain = pair(a.yGain, b.yGain);
        a1 = pair(a.a1, b.a1);
        a2 = pair(a.a2, b.a2);
        xb2 = pair(a.xb2, b.xb2);
        c = pair(a.c, b.c);
        h = pair(a.h, b.h);
        omh = pair(a.omh, b.omh);
        gainH = pair(a.gainH, b.gainH);
        c0 = pair(a.c0, b.c0);
        q2 = pair(a.q2, b.q2);
        q1 = pair(a.q1, b.q1);
        q0 = pair(a.q0, b.q0);
        restSigns = (a.restNegative ? 1 : 0) | (b.restNegative ? 2 : 0);
        restClipped = a.restClipped;
        for (int i = 0; i < 4; ++i) {
            const CSide& x = a.sides[i & 1];
            const CSide& y = b.sides[i >> 1];
            table[i] = { pair(x.gs, y.gs), pair(x.zs, y.zs), pair(x.gb, y.gb), pair(x.zb, y.zb), pair(x.thc, y.thc),
                pair(x.thd, y.thd), pair(x.knc, y.knc), pair(x.knd, y.knd), pair(x.lmc, y.lmc), pair(x.lmd, y.lmd),
                pair(x.n1c, y.n1c), pair(x.n1d, y.n1d), pair(x.n2c, y.n2c), pair(x.n2d, y.n2d), pair(x.gnc, y.gnc),
                pair(x.gnd, y.gnd), pair(x.mc, y.mc), pair(x.md, y.md) };
        }
        s1 = pair(a.s1, b.s1);
        s2 = pair(a.s2, b.s2);
        q = pair(a.q, b.q);
        yp = pair(a.yp, b.yp);
        p1 = pair(a.p1, b.p1);
        p2 = pair(a.p2, b.p2);
        u = pair(a.u, b.u);
        older = pair(a.older, b.older);
    }

    void save(CLoop& a, CLoop& b) const
    {
        a.s1 = s1.first();
        b.s1 = s1.second();
        a.s2 = s2.first();
        b.s2 = s2.second();
        a.q = q.first();
        b.q = q.second();
        a.yp = yp.first();
        b.yp = yp.second();
        a.p1 = p1.first();
        b.p1 = p1.second();
        a.p2 = p2.first();
        b.p2 = p2.second();
        a.u = u.first();
        b.u = u.second();
    }

    using Value = CDoublePair;
    using Side = CSidePair;
    // Runs step with the constants of both lanes' sides, told by the pair of sign bits of u. A way
    // for each of the four pairs, as u keeps its signs for stretches of samples: predicted, the
    // branch lets the step read its constants from a fixed place, where an index from the signs
    // would put the signs' extraction and a load on the chain from one control value to the next.
    template <class Step>
    [[gnu::always_inline]] CDoublePair bySide(Step step) const
    {
        switch (signBits(u) ^ restSigns) {
        case 0:
            return step(table[0]);
        case 1:
            return step(table[1]);
        case 2:
            return step(table[2]);
        default:
            return step(table[3]);
        }
    }
    static CDoublePair magnitude(CDoublePair v) { return abs(v); }
    static CDoublePair withSign(CDoublePair v, CDoublePair sign) { return copySign(v, sign); }
    static bool any(CMaskPair m) { return laneBits(m) != 0; }
    static CDoublePair select(CMaskPair m, CDoublePair chosen, CDoublePair other) { return lumo::select(m, chosen, other); }

    [[gnu::always_inline]] CDoublePair step(CDoublePair x, CDoublePair& control)
    {
        return bySide([&](const CSidePair& k)
                          __attribute__((always_inline)) { return rezuze::step(*this, k, x, control); });
    }
    [[gnu::always_inline]] CDoublePair stepFB(CDoublePair x, CDoublePair& control)
    {
        return bySide([&](const CSidePair& k)
                          __attribute__((always_inline)) { return rezuze::stepFB(*this, k, x, control); });
    }

    CDoublePair yGain, a1, a2, xb2;
    CDoublePair c, h, omh, gainH;
    CDoublePair c0, q2, q1, q0;
    int restSigns; // the rests' sign bits, as signBits gives them
    bool restClipped;
    CSidePair table[4];
    CDoublePair s1, s2, q, yp, p1, p2, u, older;
};

template <int Mode>
void CDSPModREZuze::runPair(CDSPModREZuze& a, const double* inA, double* outA, CDSPModREZuze& b, const double* inB,
    double* outB, int count)
{
    CLoop la(a);
    CLoop lb(b);
    CLoopPair lanes(la, lb);
    for (int i = 0; i < count; ++i) {
        // Both inputs are read before either output is written: an output may share an input's
        // memory.
        const CDoublePair x = CDoublePair::of(inA[i], inB[i]);
        CDoublePair k;
        CDoublePair y;
        if constexpr (Mode == 0 || Mode == 2)
            y = lanes.step(x, k);
        else
            y = lanes.stepFB(x, k);
        if constexpr (Mode >= 2)
            y = k;
        outA[i] = y.first();
        outB[i] = y.second();
    }
    lanes.save(la, lb);
    la.save(a);
    lb.save(b);
}

void CDSPModREZuze::processPair(CDSPModREZuze& a, const double* inA, double* outA, CDSPModREZuze& b,
    const double* inB, double* outB, int count)
{
    if (count <= 0)
        return;
    const int m = a.mode();
    if (m != b.mode() || a.restClipped != b.restClipped) {
        a.process(inA, outA, count);
        b.process(inB, outB, count);
        return;
    }
    switch (m) {
    case 0:
        runPair<0>(a, inA, outA, b, inB, outB, count);
        break;
    case 1:
        runPair<1>(a, inA, outA, b, inB, outB, count);
        break;
    case 2:
        runPair<2>(a, inA, outA, b, inB, outB, count);
        break;
    default:
        runPair<3>(a, inA, outA, b, inB, outB, count);
        break;
    }
}

} // namespace lumo
