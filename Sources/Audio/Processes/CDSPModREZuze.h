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

    CKernel getKernel() const { return kernel; }
    const CLoadLine& getLoadLine(int line) const { return line == 0 ? line1 : line2; }
    double getLowPassCoeff() const { return lpCoeff; }
    double getHighPassCoeff() const { return hpCoeff; }
    double getRestValue() const { return restValue; }
    double getS1() const { return s1; }
    double getS2() const { return s2; }

    // S(c) = 1 - 24 / (c^4 + 3c^3 + 6c^2 + 12c + 24), for c >= 0.
    static double saturate(double c) { return 1.0 - 24.0 / (c * (((3.0 + c) * c + 6.0) * c + 12.0) + 24.0); }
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

    // The loop's working copy; see CDSPMod.
    struct CLoop {
        explicit CLoop(const CDSPModREZuze& m);
        void save(CDSPModREZuze& m) const;
        // The control value k of the next sample, advancing the crossover filter.
        double control();
        // One sample of the output high-pass or the feedback path, with control value k.
        double step(double x, double k);
        double stepFB(double x, double k);
        double sample(double x) { return step(x, control()); }

        double b0, b1, b2, a1, a2, xg, xb, c, h;
        double g1, dg, z1, dz, th1, dth, kn1, dkn, m1, dm;
        double s1, s2, q, yp, p1, p2;
    };

private:
    template <bool Feedback>
    void processMonitor(const double* in, double* out, int count);

    CLoadLine line1;
    CLoadLine line2;
    CKernel kernel = &CDSPModREZuze::processBlock;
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
};

// The per-sample steps, here so that CDSPMod's loop inlines them wherever it is instantiated.
inline CDSPModREZuze::CLoop::CLoop(const CDSPModREZuze& m)
    : b0(m.xb0), b1(m.xb1), b2(m.xb2), a1(m.xa1), a2(m.xa2), xg(m.xoverGain), xb(m.xoverBias),
      c(m.lpCoeff), h(m.hpCoeff), g1(m.line1.gain), dg(m.dGain), z1(m.line1.bias), dz(m.dBias),
      th1(m.line1.thresh), dth(m.dThresh), kn1(m.line1.knee), dkn(m.dKnee), m1(m.line1.outGain),
      dm(m.dOutGain), s1(m.s1), s2(m.s2), q(m.q), yp(m.yp), p1(m.p1), p2(m.p2)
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
}

inline double CDSPModREZuze::CLoop::control()
{
    const double v = yp + a1 * p1 + a2 * p2;
    const double f = b0 * v + b1 * p1 + b2 * p2;
    p2 = p1;
    p1 = v;
    return 0.5 + 0.5 * saturateOdd(f * xg + xb);
}

inline double CDSPModREZuze::CLoop::step(double x, double k)
{
    q = q + (x - q) * c;
    const double w = clip(q * (g1 + dg * k) + (z1 + dz * k), th1 + dth * k, kn1 + dkn * k);
    s1 = s1 + (w - s1) * h;
    const double e = (m1 + dm * k) * (w - s1);
    s2 = s2 + h * (e - s2);
    yp = e - s2;
    return yp;
}

inline double CDSPModREZuze::CLoop::stepFB(double x, double k)
{
    q = q + (x - q) * c;
    const double w = clip((q - s1) * (g1 + dg * k) + (z1 + dz * k), th1 + dth * k, kn1 + dkn * k);
    yp = w * (m1 + dm * k);
    s1 = s1 + h * w;
    return yp;
}

} // namespace lumo
