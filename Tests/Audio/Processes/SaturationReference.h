#pragma once
// The saturation stage's slot tables (fallbacks, the five amp modes) and a plain long-double
// model of its update and per-sample formulas, written from the formulas, not from the
// processor: shared by the processor's and the node's tests.
#include "KernelSignals.h"

#include <cmath>
#include <initializer_list>
#include <utility>
#include <vector>

namespace lumo::sattest {

using namespace testsupport;
using Slots = std::vector<double>;


// drive, hardness1, hardness2, hardnessN, bias1, lp-freq, x-hp-freq, x-lp-freq, x-gain, x-solo,
// out-gain-corr
inline Slots fallbackSlots() { return { 1, 0.1, 0.1, 0, 0.5, 1000, 200, 1000, 0.5, 1, 0 }; }

struct CAmpMode {
    const char* name;
    Slots slots;
};

// The five amp modes with the drive at 0 dB and the solo off.
inline const std::vector<CAmpMode>& ampModes()
{
    static const std::vector<CAmpMode> list = {
        { "Medium", { 1, 0.001, 0.58, 0.25197033045294004, 0.33, 10200, 300, 5150, 1, 0, -0.41899967281898276 } },
        { "Crisper", { 1, 0.001, 0.8062874081489989, 0.5029406609058801, 0.6355768971689664, 10460.911852406232, 70,
                         5503.805550186422, 1, 0, -0.5180349506343249 } },
        { "Harder", { 1, 0.6797110675727335, 0.007547052098772376, 0.7517286406592293, 0.5787220693239159,
                        9174.775778327883, 117.16745363966922, 4052.504953152533, 1, 0, -0.5239391058336189 } },
        { "Softer", { 1, 0.001, 0.6033287930870561, 0.001, 0, 7213.449130190529, 20.55241705175677, 1653.486495815744, 1,
                        0, -0.37491385515514997 } },
        { "Broken", { 1, 0.6797110675727335, 0.1974115629631705, 0.4963936088071077, 0.8017679324083447,
                        9174.775778327883, 117.16745363966922, 604.7826834573863, 4.753459479870493, 0, -0.75 } },
    };
    return list;
}

// The saturation settings of the factory presets that play the stage, at their own drives: the
// product's defaults (the "Medium" curve with hardness1 0.001 and hardnessN 0.25) and what each
// preset changes.
inline const std::vector<CAmpMode>& factoryPresetStages()
{
    const auto preset = [](const char* name, double driveDb, std::initializer_list<std::pair<int, double>> changes) {
        Slots v { std::pow(10.0, driveDb / 20.0), 0.001, 0.58, 0.25, 0.33, 10200, 300, 5150, 1, 0, -0.42 };
        for (const auto& [slot, value] : changes)
            v[static_cast<size_t>(slot)] = value;
        return CAmpMode { name, v };
    };
    static const std::vector<CAmpMode> list = {
        preset("Rhythm Saturation", 16, {}),
        preset("Crisp Saturation", 14, { { 2, 0.8 }, { 4, 0.6 }, { 5, 18000 } }),
        preset("Heavy Saturation", 34, { { 3, 0.75 } }),
        preset("Broken Fuzz", 38, { { 8, std::pow(10.0, 13.0 / 20.0) }, { 7, 600 } }),
        preset("Mid Scoop", 46, {}),
        preset("Hall Lead", 32, {}),
        preset("Tight Gate", 30, {}),
        preset("Small Combo", 14, {}),
        preset("Big Stack", 32, {}),
    };
    return list;
}

// ---- The plain model, in long double ------------------------------------------------------------

template <class T>
T refR(T t)
{
    const T a = std::fabs(t);
    return (T(2.423509618411691) * a + T(2.395631787739572) + (T(0.8785524976458703) * a + T(0.9403501925936697)) * (t * t))
        * t / (std::fabs(t + T(0.8766349762624457) * a * t) * (t * t + T(2.3636579090766805)) + T(2.397102514234356));
}

template <class T>
T refS(T u, T h, T negComplement)
{
    const T kp = T(0.999999) * h;
    const T kn = T(-0.999999) * (1 - (1 - h) * negComplement);
    if (u >= 0)
        return u <= kp ? u : kp + (1 - kp) * refR((u - kp) / (1 - kp));
    const T z = u / T(0.9);
    return z >= kn ? T(0.9) * z : T(0.9) * (kn + (1 + kn) * refR((z - kn) / (1 + kn)));
}

// The coefficients in double, as the product evaluates them: for low frequencies the one-pole
// formula cancels, and its double result is what defines the stage.
inline double refCoeff(double f, double fs)
{
    const double d = 2.0 - std::cos(f * (6.283185307179586 / fs));
    return 1.0 - d + std::sqrt(d * d - 1.0);
}

// The formulas, and outputGain on the output alone (the stage's gain after its third stage,
// outside the loop, which the formulas do not have: the bounds set it, and a test takes it from
// the processor).
template <class T>
class CRefSat {
public:
    CRefSat(const Slots& v, double rate, double outputGain = 1.0) : outputGain(outputGain)
    {
        const T drive = v[0];
        h1 = v[1];
        const T h2 = v[2];
        b1 = v[4];
        xg = v[8];
        solo = v[9] >= 0.5;
        const T g = v[10];
        kD = refCoeff(10.0, rate);
        kL = v[5] > 21000.0 ? 1.0 : refCoeff(v[5], rate);
        kH = refCoeff(v[6], rate);
        kX = refCoeff(v[7], rate);
        const T l0 = refS<T>(b1, h1, 1);
        const T a2 = T(0.999999) * h2;
        T l = l0;
        if (l0 > a2)
            l = a2 + std::atanh((l0 - a2) / (1 - a2)) * (1 - a2);
        db = l - b1;
        dh = h2 - h1;
        nc = 1 - T(v[3]);
        w = drive < 1 ? drive : std::sqrt(drive);
        T sum = 0;
        for (int i = 0; i <= 5; ++i) {
            const T t = T(i) / 5;
            const T b = t * db + b1, h = dh * t + h1;
            const T m = refS(b, h, nc);
            for (int j = 0; j <= 5; ++j) {
                const T amp = T(j) * T(0.6) / 5 + T(0.05);
                sum += std::pow(amp / (refS(w * amp + b, h, nc) - m), 2) + std::pow(amp / (refS(-amp * w + b, h, nc) - m), 2);
            }
        }
        makeup = -std::sqrt(sum / 72);
        if (w > 1)
            makeup *= std::pow(w, g);
        const T y0 = refS(b1 + db / 2, h1 + dh / 2, nc);
        for (Stage& s : st)
            s = { y0, 0, 0, 0, 0, 0 };
    }

    // One sample; factor is the second input, or 1 when there is none.
    T sample(T x, T factor)
    {
        T e[3];
        T v = -x;
        for (int i = 0; i < 3; ++i) {
            Stage& s = st[i];
            const T source = i == 0 ? st[1].o : st[2].o; // still last sample's
            s.p += (source - s.p) * kH;
            s.q += (source - s.p - s.q) * kX;
            s.r += (refR(xg * s.q) - s.r) * kX;
            e[i] = s.r / 2 + T(0.5);
            const T y = refS(v * w + b1 + e[i] * db, dh * e[i] + h1, nc);
            s.a += (y - s.a) * kD;
            s.b += (y - s.a - s.b) * kL;
            s.o = s.b * makeup * (i == 2 ? factor : T(1));
            v = s.o;
        }
        return solo ? e[2] - T(0.5) : st[2].o * outputGain;
    }

    RefSignal run(const Signal& x, const Signal* factor)
    {
        RefSignal y(x.size());
        for (size_t i = 0; i < x.size(); ++i)
            y[i] = sample(x[i], factor ? (*factor)[i] : 1.0);
        return y;
    }

    T getMakeup() const { return makeup; }

private:
    struct Stage {
        T a, b, p, q, r, o;
    };
    Stage st[3];
    bool solo = false;
    T outputGain = 1;
    T h1 = 0, b1 = 0, xg = 0, db = 0, dh = 0, nc = 1, w = 1, makeup = -1;
    T kD = 0, kL = 1, kH = 0, kX = 0;
};

} // namespace lumo::sattest
