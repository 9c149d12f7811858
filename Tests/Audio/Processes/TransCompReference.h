/*
 * Builds parameter sets for a dynamics processor and works out, in type T, the gain each input
 * sample receives. The constructor turns a set into a gain curve and smoothing coefficients, runs
 * a short noise through the detector at 200 Hz to find the makeup, then returns to rest at the
 * real rate. From there sample turns the input level into a wanted gain, smooths it with one of
 * three detectors and returns the gain, not the processed audio. State carries from sample to
 * sample, so input must come in order.
 */
#pragma once
// The transient compressor's slot sets (fallbacks, the product's gate, compressors) and a plain
// long-double model of its update and per-sample formulas, written from the formulas, not from
// the record: shared by the record's and the node's tests.
#include "KernelSignals.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace lumo::comptest {

using namespace testsupport;
using Slots = std::vector<double>;

inline double ratioToDb(double r) { return 20.0 * std::log10(r); }

// threshold, ratio, knee, attack, release, auto-gain, outgain1, outgain2, feedback, gate, mode
inline Slots fallbackSlots() { return { 0, 1, 6, 0.01, 0.25, 1, 1, 1, 1, 1, 0 }; }
// The product's gate: "New" detector, gate on, 20:1, knee 4 dB, 0.5 ms / 200 ms, -30 dB.
inline Slots productSlots() { return { -30, 0.05, 4, 0.0005, 0.2, 1, 1, 1, 1, 1, 0 }; }
// A compressor with the gate off; the mode, feedback and auto-gain given.
inline Slots compressorSlots(double mode, double feedback, double autoGain)
{
    return { -24, 0.25, 6, 0.003, 0.12, autoGain, dbToRatio(-3), dbToRatio(2), feedback, 0, mode };
}

// ---- The plain model, in long double ------------------------------------------------------------

template <class T>
class CRefComp {
public:
    CRefComp(const Slots& v, double rate)
    {
        t = v[0];
        v3 = v[3];
        v4 = v[4];
        ag = v[5] >= 0.5;
        og1 = v[6];
        og2 = v[7];
        fb = v[8] >= 0.5;
        gate = v[9] >= 0.5;
        // Rounds half away from zero, so 1.5 becomes 2; a result other than 0 or 1 runs the last
        // detector in sample.
        mode = static_cast<int>(v[10] >= 0 ? v[10] + 0.5 : v[10] - 0.5);
        if (gate) {
            ag = fb = false;
            mode = 0;
        }
        // The curve and the coefficients in double, as the product derives them (for long times the
        // one-pole formula cancels, and its double result is what defines the detector); the
        // per-sample formulas, the calibration run included, then run in T.
        const double rr = v[1], kk = v[2];
        // Gain change in dB for each dB past the threshold: a ratio of 0.25 gives -0.75. Near 1 it
        // stops at -0.0001, since a zero slope would make the tan below blow up.
        const double slope = rr > 0.9999 ? 0.9999 - 1.0 : (rr > 0.002 ? rr - 1.0 : -1.0);
        const double a = (3.141592653589793 - std::atan(-slope)) * 0.5;
        // The knee is an arc of a circle. Slope -0.75 and knee 6 give tan(a) = 3, lo = -3, centre
        // = -9 and hi = 2.4, where arc and line both give -1.8 dB.
        const double kneeLo = -0.5 * kk, kneeC = std::tan(a) * kneeLo;
        sl = slope;
        lo = kneeLo;
        centre = kneeC;
        hi = kneeLo + std::sin(2.0 * a) * (-kneeC);
        // Mirrors the level about the threshold for a gate: at -30 dB with slope -0.95, an input
        // of -50 dB gives u = 20 and a gain of -19 dB.
        pol = gate ? -1.0 : 1.0;
        rest(1.0);
        target = 1.0;
        coefficients(200.0);
        unsigned s = 0;
        auto next = [&s]() {
            s = s * 30013u + 30011u;
            return T(s & 0xFFFFFFu) * 0.5 / 16777216.0 + 1e-10;
        };
        // target and outGain are both 1 here, so the run measures the detector alone: 70 samples
        // to settle, then 20 to average.
        for (int i = 0; i < 70; ++i)
            sample(next());
        T acc = 0.0;
        for (int i = 0; i < 20; ++i)
            acc -= 20.0 * std::log10(sample(next()));
        // acc is the negated sum of 20 gains in dB: a mean of -6 dB leaves 120, and 120 / 20 / 20
        // = 0.3 gives a makeup of about 2.
        target = ag ? std::pow(10.0, acc / 20.0 / 20.0) * og2 : T(og1);
        coefficients(rate);
        // Starts outGain at the target, so the makeup does not glide in.
        rest(target);
    }

    static double k(double tau, double fs) { return omegaCoeff(std::min((6.283185307179586 / fs) / tau, 3.141592653589793)); }
    static double omegaCoeff(double w)
    {
        const double c = 2.0 - std::cos(w);
        return 1.0 - c + std::sqrt(c * c - 1.0);
    }

    void coefficients(double fs)
    {
        // kA1 serves a falling gain, which in a gate is the closing, so the two times swap.
        const double a = gate ? v4 : v3, b = gate ? v3 : v4;
        kA1 = k(a * 0.35 * 2.72875264, fs);
        kR1 = k(b * 0.5 * 2.72875264, fs);
        kOut = k(0.008, fs);
        kOnset = k(0.045, fs);
        kPeak = omegaCoeff(std::min(200.0 * (6.283185307179586 / fs) / b, 3.141592653589793));
        kA2 = k(fb ? 8.0 * a : 4.0 * a, fs);
        kR2 = k(b * 1.5, fs);
        kA3 = k(4.0 * a, fs);
        kL3 = k(9.77, fs);
        kR3 = k(b, fs);
        kA4 = k(4.0 * a * 1.4389, fs);
        kL4 = k(13.698328, fs);
        kR4 = k(b * 7.7 * 1.4389, fs);
    }

    void rest(T gain)
    {
        for (T& v : st)
            v = 1.0;
        d = 1.0;
        p[0] = p[1] = p[2] = 1e-15;
        red = 1.0;
        i1 = i2 = 1e-10;
        yy = 2e-10;
        ee = 1e-10;
        outGain = gain;
    }

    static T softClip(T v)
    {
        return (2.423509618411691 * std::fabs(v) + 2.395631787739572
                   + (0.8785524976458703 * std::fabs(v) + 0.9403501925936697) * v * v)
            * v / ((v * v + 2.3636579090766805) * std::fabs(v + 0.8766349762624457 * v * std::fabs(v)) + 2.397102514234356);
    }

    T sample(T x)
    {
        x = std::isnan(x) ? 0.0 : std::fabs(x);
        const T det = fb ? d : 1.0;
        // Silence gives minus infinity: a compressor then wants 0 dB, a gate a gain of zero.
        const T u = (20.0 * std::log10(x * det) - t) * pol;
        T h;
        if (lo >= u)
            h = 0.0;
        else if (u >= hi)
            h = sl * u;
        else
            h = std::sqrt(centre * centre - (u - lo) * (u - lo)) + centre;
        const T l = std::pow(10.0, h / 20.0);
        T out;
        if (mode == 0) {
            // A falling gain enters the chain at st[3], a rising one at st[0]. Each later stage
            // follows a neighbour already updated, so the loop directions matter.
            if (st[0] > l) {
                st[3] += (l - st[3]) * kA1;
                for (int i = 2; i >= 0; --i)
                    st[i] += (st[i + 1] - st[i]) * kA1;
            } else {
                T kk = kR1;
                if (gate) {
                    onset += (x - onset) * kOnset;
                    // With pol at -1 this is the input's rise over its smoothed level, in dB.
                    const T u2 = (20.0 * std::log10(onset) - t) * pol - u;
                    kk = u2 < 6.0 ? kA1 : kR1;
                }
                st[0] += (l - st[0]) * kk;
                for (int i = 1; i < 4; ++i)
                    st[i] += (st[i - 1] - st[i]) * kk;
            }
            const T w = (st[0] + st[1] + st[2] + st[3]) / 4.0;
            d = std::sqrt(w);
            outGain += (target - outGain) * kOut;
            out = w * outGain;
        } else if (mode == 1) {
            T in = x;
            for (T& pk : p) {
                pk += (in - pk) * (in >= pk ? 1.0 : kPeak);
                in = pk;
            }
            const T q = 1.0 / l;
            if (q >= red) {
                red += (q - red) * kA2;
            } else {
                // The followers hold p[2] at or above x, so c is at most 1. There the factor on
                // kR2 is about 1; at 0.5 it is about 0.0002, which nearly halts the release.
                const T c = (x + 1e-15) / (p[2] + 1e-15);
                const T z1 = 2.7185737183958 * std::pow(c, 8);
                const T z2 = 14.041918428777 * std::pow(c, 6) - 3.02519170597311 * std::pow(c, 4);
                red += (q - red) * 1.00997771928565 * c * softClip(z1) * softClip(z2) * kR2;
            }
            d = 1.0 / red;
            outGain += (target - outGain) * kOut;
            out = d * (fb ? d : 1.0) * outGain;
        } else {
            // ee still holds the reduction wanted by the sample before.
            if (ee >= yy) {
                const T delta = ee - yy;
                i1 += kA3 * delta - kR3 * i1;
                i2 += kA4 * delta - kR4 * i2;
            } else {
                i1 -= kL3 * yy + kR3 * i1;
                i2 -= kL4 * yy + kR4 * i2;
            }
            // The cap keeps d above zero.
            yy = std::min(i1 + i2, T(0.999999));
            ee = 1.0000000001 - l;
            d = 1.0000000001 - yy;
            outGain += (target - outGain) * kOut;
            out = d * (fb ? d : 1.0) * outGain;
        }
        return out;
    }

    // Does not reset the state: a second call continues where the first ended.
    RefSignal run(const Signal& x)
    {
        RefSignal y(x.size());
        for (size_t i = 0; i < x.size(); ++i)
            y[i] = sample(x[i]);
        return y;
    }

    T target = 1.0;

private:
    T t, og1, og2, sl, lo, hi, centre, pol;
    double v3, v4;
    bool ag, fb, gate;
    int mode;
    T kA1, kR1, kOut, kOnset, kPeak, kA2, kR2, kA3, kL3, kR3, kA4, kL4, kR4;
    T st[4], d, p[3], red, i1, i2, yy, ee, outGain;
    // rest leaves this alone, so a gate starts from the level the calibration run reached.
    T onset = 0.0;
};

} // namespace lumo::comptest
