#pragma once
// The tube stage's per-channel sample processor: a memoryless waveshaper blended, sample by
// sample, between two load lines by a control signal taken from its own previous output through
// a band-limited crossover low-pass, then DC removal and a blended output gain. An optional
// one-pole low-pass shapes the input; the feedback mode integrates the shaped signal back into
// the input instead of high-passing the output; the monitor mode outputs the control signal.
//
// Calling order, kept by the owner: the settings; setLoadLine for line 0 and line 1; init; reset;
// then process once per block. Everything transcendental happens in init: the loops use only
// arithmetic, and the mode is chosen once through a member-function pointer.
#include "CDSPMod.h"
#include "DSPQuotient.h"
#include "DSPTubeLoopBound.h"

#include <cmath>

namespace lumo {

class CDSPModREZuze : public CDSPMod<CDSPModREZuze> {
public:
    // One load line: input gain, bias offset, output gain (the makeup gain after setLoadLine,
    // the final output gain after init), threshold and knee width.
    struct CLoadLine {
        double gain = 1.0;    // G
        double bias = 0.0;    // Z
        double outGain = 1.0; // M
        double thresh = 0.0;  // A
        double knee = 0.0;    // B
    };

    using CKernel = void (CDSPModREZuze::*)(const double* in, double* out, int count);

    // The module's 24 slot values in stored form, in slot order.
    static constexpr int SlotCount = 24;
    // The makeup gain is bounded to +18 dB: a bias far beyond the threshold flattens the probes,
    // and the quotient grows without bound (infinite for a knee near 0 dB). Beyond what the
    // voicings use (+15 dB at most) it only turned silence and noise into sound.
    static constexpr double MaxMakeupGain = 8.0;
    // A line's makeup over the blended shape's at rest, at most (+4.2 dB; the voicings reach 3.9).
    static constexpr double MaxMakeupOverBlend = 1.6218100973589298;
    // In gain raises the level by at least this many dB per dB (the output gain correction above
    // 0 dB is read as no less): the makeup alone would hold it, and saturation then lowers it.
    static constexpr double MinDriveLift = 0.3;
    // In the feedback mode the DC removal's integrator runs at h times the clip's input gain: kept
    // at or below this it stays a slow, smooth DC removal at any gain.
    static constexpr double MaxFeedbackRate = 0.5;
    // The low-pass bisection ends within this many halvings even when the target is out of reach.
    static constexpr int MaxBisections = 60;
    // The crossover low-pass is designed at no more than this fraction of the rate and no less
    // than MinXoverFreq (Hz).
    static constexpr double MaxXoverFraction = 0.45;
    static constexpr double MinXoverFreq = 1.0;
    // The crossover low-pass rings down by 1/e within this many seconds at most (the voicings'
    // narrowest rings 0.121 s): a narrower band would hold a note's control signal for seconds,
    // and a loud stage's tail with it. A stage louder or driven harder than the voicings rings
    // down faster (getXoverRing).
    static constexpr double MaxXoverRing = 0.125;
    // A band so wide that the low-pass degenerates is narrowed so that its slower pole dies by 1/e
    // within this many seconds (the voicings' real poles die within 1 ms): slower, it would hold
    // the control signal, and the DC removal's mode with it, past a note.
    static constexpr double MaxXoverLag = 0.02;
    // The DC removal's lowest rate, as the frequency (Hz) of a one-pole high-pass, where the stage's
    // loudest output asks for no faster (tubeDriftFloor); the voicings run at 1.94 Hz and above.
    static constexpr double MinHighPassFreq = 1.9;
    // How deep into the blended knee the rest lies, as c = 2 (|Z| - A) / B, in the part of its depth
    // a full-scale input swings back across. Deep in the knee a quiet note plays through the knee's
    // shallow slope and a hard one through the linear part, and the stage expands (a bias knob at its
    // end rose up to 1.18 LU a dB of input). Up to FreeRestDepth the rest lies where it is set (the
    // voicings' loudest notes swing back across at most 1.16 of theirs); beyond, RestDepthShare of
    // each unit more, eased into MostRestDepth (where the knee's slope is half the linear part's):
    // each tenth of a bias knob still moves the rest, and is heard.
    static constexpr double FreeRestDepth = 1.17;
    static constexpr double RestDepthShare = 0.6;
    static constexpr double MostRestDepth = 1.77;
    // The rate whose filter designs the loop's level is worked out on (see init).
    static constexpr double LevelRate = 48000.0;

    // Settings, in stored form (Hz, octaves, amplitude ratios, fractions); init reads them.
    double hpFreq = 5.0;          // fh
    bool hpFeedback = false;      // FB
    bool lpEnable = false;        // LPE
    double lpFreq = 20000.0;      // fl
    bool xoverMonitor = false;    // XM
    double xoverGain = 1.0;       // xg
    double xoverBias = 0.0;       // xb
    double xoverFreq = 3000.0;    // fx
    double xoverBw = 2.0;         // bw
    bool outGain1Enable = false;  // OGE
    double outGain1 = 1.0;        // og1
    double outGainCorr1 = 0.0;    // k1, dB of output per dB of input gain below 0 dB
    double outGainCorr2 = 0.0;    // k2, at or above 0 dB
    double outGainCorr3 = 0.0;    // k3, extra above 30 dB
    double outGain = 1.0;         // og

    // line 0 fills load line 1, any other value load line 2. limit, knee and gain are amplitude
    // ratios, bias a fraction of the limit.
    void setLoadLine(int line, double limit, double bias, double knee, double gain);
    // Derives every coefficient from the settings and both load lines and selects the kernel;
    // leaves the state alone. Both lines are made up at line 1's gain where the blend rests, so
    // that Load 2 gain only drives line 2 (turned down it never makes the stage louder, turned up
    // never quieter); the feedback mode's integrator stays slow (MaxFeedbackRate); the crossover
    // gain is scaled down where the control loop would sound by itself (DSPTubeLoopBound.h), and
    // the level the loop adds is taken from the output (DSPTubeLoopLevel.h).
    void init(double sampleRate);
    // The makeup gain of a line with this gain, bias offset, threshold and knee width: the probes'
    // power over the power of the shaped probes with the rest output removed, bounded.
    static double makeupGain(double gain, double bias, double thresh, double knee);
    // s1 = the rest value, every other state 0: a silent input then gives silence.
    void reset();

    // What the module's update does with its slot values: both load lines, the settings, init
    // and reset.
    void applySlots(const double* slots, double sampleRate);

    // The kernel init selected.
    void process(const double* in, double* out, int count) { (this->*kernel)(in, out, count); }
    // processBlock (from CDSPMod) high-passes the output; processBlockFB removes DC by feedback;
    // processBlockX runs the audio path of the FB setting but outputs the control signal.
    void processBlockFB(const double* in, double* out, int count);
    void processBlockX(const double* in, double* out, int count);
    // Two kernels (two channels) in one pass, each with its own input and output, as the two
    // lanes of one register: their feedback chains are independent, so one chain's latency serves
    // both, and each channel's arithmetic is exactly what process gives it. Kernels that init set
    // to different modes run one after the other.
    static void processPair(CDSPModREZuze& a, const double* inA, double* outA, CDSPModREZuze& b, const double* inB,
        double* outB, int count);

    CKernel getKernel() const { return kernel; }
    const CLoadLine& getLoadLine(int line) const { return line == 0 ? line1 : line2; }
    double getLowPassCoeff() const { return lpCoeff; }
    double getHighPassCoeff() const { return hpCoeff; }
    double getDriftFloor() const { return driftFloor; }
    // The crossover's longest ring by 1/e, in seconds: MaxXoverRing, shortened for a stage louder
    // than the voicings (tubeLoudExcess, and as much of the bands' lag, TubeLagExcess, as that
    // reaches) or driven harder (tubeDriveExcess, and as much of the pre-equalizer's lift,
    // TubePreLift, as that reaches), to the rate that falls that much further within
    // TubeFallSeconds past the bands' lift at that rate (tubeRingRate).
    double getXoverRing() const { return xoverRing; }
    // The crossover gain the loop runs with: xoverGain, scaled down where the loop bound requires.
    double getLoopGain() const { return loopGain; }
    // The factor by which the loop changes the stage's level, which the output gains take back.
    double getLoopLevel() const { return loopLevel; }
    // What the loop bound was given by the last init (the crossover gain as set).
    const CTubeLoop& getLoop() const { return loop; }
    double getRestValue() const { return restValue; }
    double getS1() const { return s1; }
    double getS2() const { return s2; }

    // S(c) = 1 - 24 / (c^4 + 3c^3 + 6c^2 + 12c + 24), for c >= 0, with the quartic as
    // c^2 (c^2 + (3c + 6)) + (12c + 24). The loops reach it through CSide instead.
    static double saturate(double c)
    {
        const double cc = c * c;
        return 1.0 - 24.0 / (cc * (cc + (3.0 * c + 6.0)) + (12.0 * c + 24.0));
    }
    // T(u): S(2u) made odd; slope 1 at 0, limits +-1.
    static double saturateOdd(double u)
    {
        const double a = u < 0.0 ? -u : u;
        const double s = saturate(2.0 * a);
        return u < 0.0 ? -s : s;
    }
    // The knee clip with threshold a and knee width b; its magnitude stays below a + b.
    static double clip(double w, double a, double b)
    {
        if (w > a)
            return a + b * saturate(2.0 * (w - a) / b);
        if (w >= -a)
            return w;
        return -(a + b * saturate(2.0 * (-w - a) / b));
    }

    // The part of the knee clip beyond its threshold as the loops evaluate it, from |w|, A and B
    // scaled by one factor p > 0 (the denominator of the control's offset, so that the clip starts
    // before that offset's division is done) and from B itself. With e = |w| - A,
    // B S(2e/B) = B - 24 B^5 / Q(2e, B), where Q(d, B) = d^4 + 3 d^3 B + 6 d^2 B^2 + 12 d B^3 + 24 B^4
    // is 16 times the product of quartic()'s quadratic factors in e and B/2. Q is homogeneous of
    // degree 4, so the clip's magnitude is (A + B) - num / den with
    //     num = 1.5 B (pB)^4,  den = Q(2pe, pB) / 16.
    template <class V>
    static CQuotient<V> kneeBeyond(V mp, V ap, V bp, V b)
    {
        const V e = mp - ap;
        const V bb = bp * bp;
        const V ee = e * e;
        const V q = ((ee + (0.5 * QuarticP1 * bp) * e) + (0.25 * QuarticR1) * bb)
            * ((ee + (0.5 * QuarticP2 * bp) * e) + (0.25 * QuarticR2) * bb);
        return { 1.5 * (bb * bb) * b, q };
    }

    // A value blended between the load lines, as mid + T half: mid is its value at k = 0.5 and
    // half half the difference of the lines, so that k = 0.5 + 0.5 T never has to be formed.
    struct CBlend {
        double mid = 0.0;
        double half = 0.0;
        double at(double t) const { return mid + t * half; }
    };

    // The quartic of S, P(c) = c^4 + 3c^3 + 6c^2 + 12c + 24, as the product of its two real
    // quadratic factors (from its two pairs of complex roots): two levels of products instead of
    // four. Every coefficient but the -0.97 is positive and that factor stays above 4 for c >= 0,
    // so the form is as well conditioned as the nested one.
    static constexpr double QuarticP1 = -0.972434128280405;
    static constexpr double QuarticR1 = 4.366355000981369;
    static constexpr double QuarticP2 = 3.9724341282804048;
    static constexpr double QuarticR2 = 5.496575517704316;
    template <class V>
    static V quartic(V c)
    {
        const V cc = c * c;
        return (cc + (QuarticP1 * c + QuarticR1)) * (cc + (QuarticP2 * c + QuarticR2));
    }

    // Each sample's control value T leaves the feedback chain as one quotient, the offset of T
    // from its rest value T0 = T(u0) (u0 = 2 xb, what the crossover gives at rest). With
    // D(c) = P(c) - 24 and S = D / P,
    //     S(c) - S(c0) = (24 / P(c0)) (D(c) - D(c0)) / P(c),
    // and D(c) - D(c0) = (c - c0) Q(c) with a cubic Q of positive coefficients: the quotient is
    // exactly 0 at rest, and loses nothing to cancellation near it. On the other side of 0 from
    // u0, T - T0 = -s0 (2 S(c0) + that same offset). Either way T - T0 = a + b r with
    // r = (c - c0) Q(c) / P(c), and every blend X(T) of the loops is Xc + Xd r with constants of
    // that side, all made in init; the next sample's crossover input is a quadratic in r whose
    // coefficients are ready before r is. The chain from one control value to the next is then
    // |u|, four operations, the division and three more, where the direct form waited for T,
    // then the clip's input, the output and the crossover in turn.
    struct CSide {
        double tc = 0.0, td = 0.0;   // T0 + a and b: T = tc + td r
        double gs = 0.0, zs = 0.0;   // the clip's input w (half of w2) = x gs + zs + (x gb + zb) r
        double gb = 0.0, zb = 0.0;
        double thc = 0.0, thd = 0.0; // threshold
        double knc = 0.0, knd = 0.0; // knee width
        double lmc = 0.0, lmd = 0.0; // the clip's limit, threshold plus knee width
        double n1c = 0.0, n1d = 0.0; // output gain times (1 - h), or the output gain in feedback
        double n2c = 0.0, n2d = 0.0; // the high-pass path's output gain times (1 - h)^2
        double gnc = 0.0, gnd = 0.0; // the crossover's gain from the output times n2 (n1 in feedback)
        double mc = 0.0, md = 0.0;   // the monitor output 0.5 + 0.5 T
    };

    // The loop's working copy; see CDSPMod.
    struct CLoop {
        explicit CLoop(const CDSPModREZuze& m);
        void save(CDSPModREZuze& m) const;
        // One sample of the high-pass path or the feedback path, with the monitor output of that
        // sample in control; both store the next control value.
        double step(double x, double& control);
        double stepFB(double x, double& control);
        [[gnu::always_inline]] double sample(double x)
        {
            double k;
            return step(x, k);
        }

        // What the shared steps need of a loop of one channel; the pair supplies the same in lanes.
        using Value = double;
        using Side = CSide;
        static double magnitude(double v) { return std::fabs(v); }
        static double withSign(double v, double sign) { return std::copysign(v, sign); }
        static bool any(bool m) { return m; }
        static double select(bool m, double chosen, double other) { return m ? chosen : other; }

        double yGain, a1, a2, xb2;
        double c, h, omh, gainH;
        double c0, q2, q1, q0;
        bool restNegative; // the sign bit of the rest's crossover input
        bool restClipped;
        CSide sides[2];
        double s1, s2, q, yp, p1, p2, u, older;
    };

private:
    // The crossover low-pass designed at a rate: its coefficients, and the loop's view of it.
    struct CCrossover {
        double b0, b1, a1, a2;
        double beta, gamma, cos, sin;
    };
    CCrossover crossoverAt(double rate) const;
    // The DC removal's coefficient at a rate, within its bounds.
    double highPassAt(double rate) const;
    static void setFilters(CTubeLoop& loop, const CCrossover& x, double hp, double rate);
    // The crossover as xoverRing lets it ring, the DC removal, the loop's filters and its gain,
    // bounded (tubeLoopScale, tubeSwingPeakScale).
    void designLoop(double sampleRate);
    // Moves both lines' biases by one amount, so that the rest lies as deep into the blended knee as
    // FreeRestDepth and its easing allow (high-pass path only: the feedback mode's integrator holds
    // the clip's input at no bias). Moved alike, the lines keep their difference, and with it the
    // loop's sensitivity to the blend.
    void holdRestDepth(double k0);
    // setLoadLine but for the makeup gain.
    CLoadLine& setLineShape(int line, double limit, double bias, double knee, double gain);
    // The clip at rest, as the loops evaluate it; also whether the rest lies beyond the threshold.
    static double clipAtRest(const CSide& k, double w, double p, bool& clipped);
    template <bool Feedback>
    void processMonitor(const double* in, double* out, int count);
    // 0 high-pass, 1 feedback, 2 monitor of the high-pass path, 3 monitor of the feedback path.
    int mode() const;
    struct CLoopPair;
    template <int Mode>
    static void runPair(CDSPModREZuze& a, const double* inA, double* outA, CDSPModREZuze& b, const double* inB,
        double* outB, int count);

    CLoadLine line1;
    CLoadLine line2;
    CKernel kernel = &CDSPModREZuze::processBlock;
    double dBias = 0.0;    // dZ
    double dGain = 0.0;    // dG
    double dOutGain = 0.0; // dM
    double dThresh = 0.0;  // dA
    double dKnee = 0.0;    // dB
    double hpCoeff = 0.0;  // h
    double driftFloor = 0.0; // the DC removal's slowest rate as set, nepers a second (tubeDriftFloor)
    double xoverRing = MaxXoverRing; // the crossover's longest ring as set, seconds
    double loopGain = 1.0; // the crossover gain after the loop bound
    double loopLevel = 1.0; // what the loop does to the level (DSPTubeLoopLevel.h), taken from the output
    CTubeLoop loop;
    double s1 = 0.0;
    double s2 = 0.0;
    double lpCoeff = 1.0;  // c
    double q = 0.0;
    double yp = 0.0;
    double xb0 = 0.0, xb1 = 0.0, xb2 = 0.0, xa1 = 0.0, xa2 = 0.0;
    double p1 = 0.0;
    double p2 = 0.0;
    double u = 0.0; // the next sample's crossover input, doubled
    double restValue = 0.0; // R
    // The rest lies beyond the knee's threshold: the loops then take the clipped samples' next
    // control value through the output, which keeps silence exact.
    bool restClipped = false;
    // The loops' blends, from init: twice the input gain and the bias, the threshold, the knee
    // width and the output gain.
    CBlend blendGain2, blendBias2, blendThresh, blendKnee, blendOutGain;
    // The rest's crossover input u0 and the cubic Q(c) = c^3 + q2 c^2 + q1 c + q0 of its offset.
    double restInput = 0.0;
    double cubic2 = 0.0, cubic1 = 0.0, cubic0 = 0.0;
    // The constants of u0's side of 0 and of the other side.
    CSide sides[2];
};

// The per-sample steps, here so that CDSPMod's loop inlines them wherever it is instantiated.
inline CDSPModREZuze::CLoop::CLoop(const CDSPModREZuze& m)
    : yGain(2.0 * m.xb0 * m.loopGain * m.loopLevel), a1(m.xa1), a2(m.xa2), xb2(2.0 * m.xoverBias), c(m.lpCoeff), h(m.hpCoeff),
      omh(1.0 - m.hpCoeff), gainH(yGain * omh), c0(std::fabs(m.restInput)), q2(m.cubic2), q1(m.cubic1), q0(m.cubic0),
      restNegative(std::signbit(m.restInput)), restClipped(m.restClipped), sides { m.sides[0], m.sides[1] }, s1(m.s1),
      s2(m.s2), q(m.q), yp(m.yp), p1(m.p1), p2(m.p2), u(m.u), older(m.xa1 * m.p1 + m.xa2 * m.p2)
{
}

inline void CDSPModREZuze::CLoop::save(CDSPModREZuze& m) const
{
    m.s1 = s1;
    m.s2 = s2;
    m.q = q;
    m.yp = yp;
    m.p1 = p1;
    m.p2 = p2;
    m.u = u;
    // A non-finite sample would stay in the feedback chain for ever: back to rest, once a block.
    if (!std::isfinite(s1 + s2 + q + yp + p1 + p2 + u)) [[unlikely]]
        m.reset();
}

// The per-sample steps, written once for the loop of one channel (L::Value double) and for the
// pair's two lanes: each lane then does exactly what the one-channel loop does for its channel.
// The knee clip is the rarer case: its result replaces the plain one where it applies.
namespace rezuze {

// This sample's control offset r = num / den, in its parts.
template <class L>
[[gnu::always_inline]] inline CQuotient<typename L::Value> offset(const L& l)
{
    using V = typename L::Value;
    const V a = L::magnitude(l.u);
    const V cubic = (a + l.q2) * (a * a) + (l.q1 * a + l.q0);
    return { (a - l.c0) * cubic, CDSPModREZuze::quartic(a) };
}

// The crossover's input for the next sample but for this sample's output's share (yGain y):
// advances the crossover filter with the output of the sample before.
template <class L>
[[gnu::always_inline]] inline typename L::Value crossover(L& l)
{
    using V = typename L::Value;
    const V v = l.yp + l.older;
    l.p2 = l.p1;
    l.p1 = v;
    l.older = l.a1 * l.p1 + l.a2 * l.p2;
    // 2 (f xg + xb) without b0's share of the output, f = b0 v' + b1 p1 + b2 p2: the low-pass's
    // b1 is exactly 2 b0 and b2 is b0, so that f = b0 (v' + 2 p1 + p2), and yGain is 2 xg b0.
    return l.yGain * ((l.older + (l.p1 + l.p1)) + l.p2) + l.xb2;
}

// The knee clip of a sample whose clip input is w = wc + wd r, from the offset's parts: w and the
// threshold scaled by the offset's denominator, so that the test and the clip need not wait for r.
template <class L>
struct CClip {
    using V = typename L::Value;
    [[gnu::always_inline]] CClip(const typename L::Side& k, CQuotient<V> o, V wc, V wd)
        : o(o), k(k), wp(wc * o.den + wd * o.num), ap(k.thc * o.den + k.thd * o.num)
    {
    }
    [[gnu::always_inline]] auto beyond() const { return L::magnitude(wp) > ap; }
    // The clip's limit with w's sign, and the part beyond the threshold taken from it with w's sign
    // (num / den); the clip is limit - num / den.
    [[gnu::always_inline]] V limit(V r) const { return L::withSign(k.lmc + k.lmd * r, wp); }
    [[gnu::always_inline]] CQuotient<V> cut(V r) const
    {
        const auto q
            = CDSPModREZuze::kneeBeyond(L::magnitude(wp), ap, k.knc * o.den + k.knd * o.num, k.knc + k.knd * r);
        return { L::withSign(q.num, wp), q.den };
    }

    CQuotient<V> o;
    const typename L::Side& k;
    V wp, ap;
};

// What both paths do first: this sample's offset r, the monitor output and the input low-pass.
// k holds the constants of the side of 0 that the crossover input u lies on, which the caller
// chooses.
template <class L>
[[gnu::always_inline]] inline typename L::Value begin(L& l, const typename L::Side& k, typename L::Value x,
    CQuotient<typename L::Value> o, typename L::Value& control)
{
    const typename L::Value r = o.num / o.den;
    control = k.mc + k.md * r;
    l.q = l.q + (x - l.q) * l.c;
    return r;
}

// On a clipped sample the next control value is g c + u0, with c the clip less the state it is
// taken from (the clip itself in feedback) and g its gain. As (g (limit - state) + u0) - g num / den
// (beforeCut less the cut) it waits for one quotient, not for the clip's difference and its
// product too; but at a rest beyond the threshold only g c + u0 (exact) cancels to exactly the
// rest's input, as c is then 0.
template <class L>
[[gnu::always_inline]] inline typename L::Value clippedControl(const L& l, typename L::Value exact,
    typename L::Value beforeCut, typename L::Value g, CQuotient<typename L::Value> cut)
{
    if (l.restClipped)
        return exact;
    return beforeCut - g * cut.num / cut.den;
}

template <class L>
[[gnu::always_inline]] inline typename L::Value step(L& l, const typename L::Side& k, typename L::Value x,
    typename L::Value& control)
{
    using V = typename L::Value;
    const auto o = offset(l);
    const V r = begin(l, k, x, o, control);
    const V wc = l.q * k.gs + k.zs;
    const V wd = l.q * k.gb + k.zb;
    const V rest = crossover(l);
    const V e0 = wc - l.s1;
    // yGain y + rest, expanded in r. The next control value comes first: the other products
    // with r would otherwise take the multipliers ahead of it, and it alone is waited for.
    const V f0 = (k.gnc * e0 - l.gainH * l.s2) + rest;
    const V f1 = k.gnc * wd + k.gnd * e0;
    const V f2 = k.gnd * wd;
    l.u = (f0 + f1 * r) + f2 * (r * r);
    // e = n (w - s1) with the new s1 is n (1 - h)(w - s1) with the old one, and the output
    // (e - s2)(1 - h) with the new s2 is n (1 - h)^2 (w - s1) - (1 - h) s2.
    const V n1 = k.n1c + k.n1d * r;
    const V n2 = k.n2c + k.n2d * r;
    V dw = e0 + wd * r;
    V y = n2 * dw - l.omh * l.s2;
    const CClip<L> clip(k, o, wc, wd);
    const auto clipped = clip.beyond();
    if (L::any(clipped)) [[unlikely]] {
        const V limit = clip.limit(r);
        const auto cut = clip.cut(r);
        const V dwClip = (limit - cut.num / cut.den) - l.s1;
        const V yClip = n2 * dwClip - l.omh * l.s2;
        dw = L::select(clipped, dwClip, dw);
        y = L::select(clipped, yClip, y);
        // yGain y + rest, as g dw + (rest - yGain (1 - h) s2).
        const V g = l.yGain * n2;
        const V base = rest - l.gainH * l.s2;
        l.u = L::select(clipped, clippedControl(l, g * dwClip + base, g * (limit - l.s1) + base, g, cut), l.u);
    }
    l.s1 = l.s1 + dw * l.h;
    l.s2 = l.s2 + l.h * (n1 * dw - l.s2);
    l.yp = y;
    return y;
}

template <class L>
[[gnu::always_inline]] inline typename L::Value stepFB(L& l, const typename L::Side& k, typename L::Value x,
    typename L::Value& control)
{
    using V = typename L::Value;
    const auto o = offset(l);
    const V r = begin(l, k, x, o, control);
    const V d = l.q - l.s1;
    const V wc = d * k.gs + k.zs;
    const V wd = d * k.gb + k.zb;
    const V rest = crossover(l);
    l.u = (k.gnc * wc + rest + (k.gnc * wd + k.gnd * wc) * r) + (k.gnd * wd) * (r * r);
    V w = wc + wd * r;
    const V n1 = k.n1c + k.n1d * r;
    const CClip<L> clip(k, o, wc, wd);
    const auto clipped = clip.beyond();
    if (L::any(clipped)) [[unlikely]] {
        const V limit = clip.limit(r);
        const auto cut = clip.cut(r);
        const V wClip = limit - cut.num / cut.den;
        w = L::select(clipped, wClip, w);
        const V g = l.yGain * n1;
        l.u = L::select(clipped, clippedControl(l, g * wClip + rest, g * limit + rest, g, cut), l.u);
    }
    const V y = w * n1;
    l.s1 = l.s1 + l.h * w;
    l.yp = y;
    return y;
}

} // namespace rezuze

// Forced inline, as the steps themselves are: a call per sample would pass the loop's state
// through memory. The side is taken by a branch, and each way reads its constants from a fixed
// place: an index from u would put a comparison and a load on the chain from one control value
// to the next, where the branch is predicted, as u keeps its sign for stretches of samples.
// u takes the rest's side when their sign bits agree.
[[gnu::always_inline]] inline double CDSPModREZuze::CLoop::step(double x, double& control)
{
    if (std::signbit(u) != restNegative)
        return rezuze::step(*this, sides[1], x, control);
    return rezuze::step(*this, sides[0], x, control);
}

[[gnu::always_inline]] inline double CDSPModREZuze::CLoop::stepFB(double x, double& control)
{
    if (std::signbit(u) != restNegative)
        return rezuze::stepFB(*this, sides[1], x, control);
    return rezuze::stepFB(*this, sides[0], x, control);
}

} // namespace lumo
