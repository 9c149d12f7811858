#pragma once
// The tube kernel as it stood before its loops carried the next control value through one
// division: kept for the benchmarks, which run it beside CDSPModREZuze on the same signal.
//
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

#include <cmath>

namespace lumo {

class CDSPModREZuzeBefore : public CDSPMod<CDSPModREZuzeBefore> {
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

    using CKernel = void (CDSPModREZuzeBefore::*)(const double* in, double* out, int count);

    // The module's 24 slot values in stored form, in slot order.
    static constexpr int SlotCount = 24;
    // The makeup gain is bounded to +60 dB: a knee near 0 dB with a bias far beyond the threshold
    // flattens every probe, and the unbounded quotient would be infinite.
    static constexpr double MaxMakeupGain = 1000.0;
    // The low-pass bisection ends within this many halvings even when the target is out of reach.
    static constexpr int MaxBisections = 60;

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
    // leaves the state alone.
    void init(double sampleRate);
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
    // Two kernels (two channels) in one pass, each with its own input and output: their
    // feedback chains are independent, so the core overlaps them, and each channel's arithmetic
    // is exactly what process gives it. Kernels that init set to different modes run one after
    // the other.
    static void processPair(CDSPModREZuzeBefore& a, const double* inA, double* outA, CDSPModREZuzeBefore& b, const double* inB,
        double* outB, int count);

    CKernel getKernel() const { return kernel; }
    const CLoadLine& getLoadLine(int line) const { return line == 0 ? line1 : line2; }
    double getLowPassCoeff() const { return lpCoeff; }
    double getHighPassCoeff() const { return hpCoeff; }
    double getRestValue() const { return restValue; }
    double getS1() const { return s1; }
    double getS2() const { return s2; }

    // S(c) = 1 - 24 / (c^4 + 3c^3 + 6c^2 + 12c + 24), for c >= 0, with the quartic as
    // c^2 (c^2 + (3c + 6)) + (12c + 24): it lies on every sample's feedback chain, and this form
    // is four operations deep where nested multiplication is seven.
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

    // The knee clip as the loops evaluate it, from twice its input (2w): B S(2(w - A)/B) is
    // B - 24 B^5 / Q with Q = d^4 + 3 d^3 B + 6 d^2 B^2 + 12 d B^3 + 24 B^4 and d = 2(|w| - A),
    // evaluated as d^2 (d^2 + 3 d B + 6 B^2) + (12 d B^3 + 24 B^4). One division instead of two,
    // and a short chain: every sample waits for the previous one through the crossover, so the
    // loops' speed is the length of that chain. Inside +-A it returns w exactly.
    static double clipTwice(double w2, double a, double b)
    {
        const double m2 = std::fabs(w2);
        const double a2 = a + a;
        if (!(m2 > a2))
            return 0.5 * w2;
        const double d = m2 - a2;
        const double bb = b * b;
        const double dd = d * d;
        const double q = dd * (dd + 3.0 * b * d + 6.0 * bb) + (12.0 * (bb * b) * d + 24.0 * (bb * bb));
        return std::copysign((a + b) - 24.0 * (bb * bb * b) / q, w2);
    }

    // A value blended between the load lines, as mid + T half: mid is its value at k = 0.5 and
    // half half the difference of the lines, so that k = 0.5 + 0.5 T never has to be formed.
    struct CBlend {
        double mid = 0.0;
        double half = 0.0;
        double at(double t) const { return mid + t * half; }
    };

    // The loop's working copy; see CDSPMod.
    struct CLoop {
        explicit CLoop(const CDSPModREZuzeBefore& m);
        void save(CDSPModREZuzeBefore& m) const;
        // T(u) of the next sample's crossover output u, advancing the crossover filter; the
        // control value k is 0.5 + 0.5 T.
        double control();
        // One sample of the output high-pass or the feedback path, at T.
        double step(double x, double t);
        double stepFB(double x, double t);
        double sample(double x) { return step(x, control()); }

        // The crossover output doubled, straight from the previous output: (2 b0 xg) yp plus what
        // the older state contributes, so that the previous output reaches it in one product.
        double yGain, b0, b1, b2, a1, a2, xg2, xb2;
        double c, h, omh;
        CBlend g2, z2, th, kn, gainOut;
        double s1, s2, q, yp, p1, p2;
    };

private:
    template <bool Feedback>
    void processMonitor(const double* in, double* out, int count);
    // 0 high-pass, 1 feedback, 2 monitor of the high-pass path, 3 monitor of the feedback path.
    int mode() const;
    template <int Mode>
    static void runPair(CDSPModREZuzeBefore& a, const double* inA, double* outA, CDSPModREZuzeBefore& b, const double* inB,
        double* outB, int count);

    CLoadLine line1;
    CLoadLine line2;
    CKernel kernel = &CDSPModREZuzeBefore::processBlock;
    double dBias = 0.0;    // dZ
    double dGain = 0.0;    // dG
    double dOutGain = 0.0; // dM
    double dThresh = 0.0;  // dA
    double dKnee = 0.0;    // dB
    double hpCoeff = 0.0;  // h
    double s1 = 0.0;
    double s2 = 0.0;
    double lpCoeff = 1.0;  // c
    double q = 0.0;
    double yp = 0.0;
    double xb0 = 0.0, xb1 = 0.0, xb2 = 0.0, xa1 = 0.0, xa2 = 0.0;
    double p1 = 0.0;
    double p2 = 0.0;
    double restValue = 0.0; // R
    // The loops' blends, from init: twice the input gain and the bias, the threshold, the knee
    // width and the output gain.
    CBlend blendGain2, blendBias2, blendThresh, blendKnee, blendOutGain;
};

// The per-sample steps, here so that CDSPMod's loop inlines them wherever it is instantiated.
inline CDSPModREZuzeBefore::CLoop::CLoop(const CDSPModREZuzeBefore& m)
    : yGain(2.0 * m.xb0 * m.xoverGain), b0(m.xb0), b1(m.xb1), b2(m.xb2), a1(m.xa1), a2(m.xa2), xg2(2.0 * m.xoverGain),
      xb2(2.0 * m.xoverBias), c(m.lpCoeff), h(m.hpCoeff), omh(1.0 - m.hpCoeff), g2(m.blendGain2),
      z2(m.blendBias2), th(m.blendThresh), kn(m.blendKnee), gainOut(m.blendOutGain), s1(m.s1), s2(m.s2), q(m.q), yp(m.yp),
      p1(m.p1), p2(m.p2)
{
}

inline void CDSPModREZuzeBefore::CLoop::save(CDSPModREZuzeBefore& m) const
{
    m.s1 = s1;
    m.s2 = s2;
    m.q = q;
    m.yp = yp;
    m.p1 = p1;
    m.p2 = p2;
}

inline double CDSPModREZuzeBefore::CLoop::control()
{
    const double older = a1 * p1 + a2 * p2;
    const double v = yp + older;
    // 2 (f xg + xb), f = b0 v + b1 p1 + b2 p2; doubling is exact, and 2|u| is what T needs.
    const double u2 = yGain * yp + (xg2 * (b0 * older + b1 * p1 + b2 * p2) + xb2);
    p2 = p1;
    p1 = v;
    return std::copysign(saturate(std::fabs(u2)), u2);
}

inline double CDSPModREZuzeBefore::CLoop::step(double x, double t)
{
    q = q + (x - q) * c;
    const double w = clipTwice((q * g2.mid + z2.mid) + t * (q * g2.half + z2.half), th.at(t), kn.at(t));
    // e = n (w - s1) with the new s1 is n (1 - h)(w - s1) with the old one, and the output
    // (e - s2)(1 - h) with the new s2 is n (1 - h)^2 w minus what the old states give: one product
    // and one difference after the clip.
    const double n1 = gainOut.at(t) * omh;
    const double n2 = n1 * omh;
    const double held = n2 * s1 + omh * s2;
    const double dw = w - s1;
    s1 = s1 + dw * h;
    const double e = n1 * dw;
    const double y = n2 * w - held;
    s2 = s2 + h * (e - s2);
    yp = y;
    return y;
}

inline double CDSPModREZuzeBefore::CLoop::stepFB(double x, double t)
{
    q = q + (x - q) * c;
    const double d = q - s1;
    const double w = clipTwice((d * g2.mid + z2.mid) + t * (d * g2.half + z2.half), th.at(t), kn.at(t));
    yp = w * gainOut.at(t);
    s1 = s1 + h * w;
    return yp;
}

} // namespace lumo
