#pragma once
// The tube stage's slot tables (defaults, the ten factory voicings, the kernel choices) and a
// plain long-double model of its per-sample formulas, written from the formulas, not from the
// kernel: shared by the kernel's and the node's tests.
#include "CDSPModREZuze.h"
#include "KernelSignals.h"

#include <algorithm>
#include <cmath>
#include <complex>
#include <vector>

namespace lumo::tubetest {

using namespace testsupport;
using Slots = std::vector<double>;


// The slot defaults of the module's parameters, in stored form.
inline Slots defaultSlots()
{
    return { 1, 0, dbToRatio(12), 1, 0, dbToRatio(3), 1, 5, 0, 0, 21000, dbToRatio(10), 0, 3000, 2, 1, 0, 0, 1, 0,
        0, 0, 0, 1 };
}

struct CVoicing {
    const char* name;
    Slots slots;
};

// The factory voicings in slot order, as the preset list stores them (the monitor slot 17 off).
inline const std::vector<CVoicing>& voicings()
{
    static const std::vector<CVoicing> list = {
        { "Soft", { 4.263600992081419, -1.4344910410135807, 3.9810717055349727, 9.999999999999998, -0.15744413864783247, 55.01066447291029, 1.7225276739744948, 4.4822038226864125, 0, 0, 21000, 0.05688452421626817, 0.06712138416863933, 64.90547620259481, 0.05827089141425847, 1, 0, 0, 2.534520096864353, 1, 0.4023108604860379, -0.13120344887319346, -0.059041551992936925, 0.3100550262201308 } },
        { "Medium", { 4.306753376603702, 0.2654462172104721, 999.9999999999998, 4.811250111203636, 2, 3.05188942686863, 4.668072465438112, 4.2904242691003445, 0, 0, 21000, 0.06694308284750679, -0.9009303489292609, 1536.1545816950422, 1.8402292464678416, 1, 0, 0, 0.1617319092989536, 1, 0.2793760832622687, 0, -0.014401719291642467, 2.5939732992163553 } },
        { "Hard", { 5.884734857494474, 0.07872206932391634, 6.653434151880308, 3.5211217096250724, 0.13995034546473972, 5.843273437432764, 1.7753604992897765, 1.535335371247161, 1, 0, 21000, 0.07930816906897642, 0.586042071633597, 132.67441996239347, 2, 1, 0, 0, 0.7392588819386129, 1, 0, -0.2624068977463867, 0.07872206932391612, 0.6580668842151987 } },
        { "Harder", { 1.6712670969050594, 0.22741931138020188, 294.8825995566538, 1.6881821789071119, -0.21401210712974694, 1.719025194088473, 0.24915186086857116, 2.958514290986152, 0, 0, 21000, 0.35595942643191547, -0.7522331068729753, 65.90036928044555, 1.6722024816718981, 1, 0, 0, 0.25386280466802913, 1, 0, -0.17, 0.0933529833985236, 3.0024137105711066 } },
        { "Poppy", { 6.84429349397283, 0.4985731057181342, 111.8858062296497, 4.513335152038521, 0.7084986239152444, 113.58871018833982, 1.062284121178174, 1.8692370484505443, 1, 1, 15128.08955197587, 0.6572673602655967, 0.20117862160556332, 3092.674901890687, 3.562274756845336, 1, 0, 0, 4.138344185295827, 1, 0, -0.0984025866548951, 0.04828602589578801, 0.44762669997332666 } },
        { "Bright", { 3.485841120123726, 0.9009303489292608, 2.8989209889936216, 5.110914596148335, 0.5860420716335972, 559.5363270460815, 2.1281812970063294, 5.223497189971706, 0, 0, 21000, 0.9695948093682175, 0.3848634500280339, 222.54019070008843, 0.07769162145268417, 1, 0, 0, 2.1196771798757665, 1, 0.0852822417675757, -0.22304586308442875, 0.09785342619589943, 0.3773943901624142 } },
        { "Warm", { 3.9810717055349727, -0.3396093073382601, 608.8880121984272, 6.908138477555013, -0.2099255181971088, 999.9999999999998, 1.4369582119763842, 6.0873900369147105, 0, 1, 14800.909602429907, 3.068171666887026, 0.7682072403240252, 402.77476422650426, 2.0657800745254526, 1, 0, 0, 1.4180867620413453, 1, 0, -0.16095341965262688, 0, 0.6817131374370717 } },
        { "Crisp", { 3.9810717055349727, -0.2740075829016635, 608.8880121984272, 6.309573444801932, -0.26830000577420243, 1.6678688470658807, 1.5264578913790894, 2.4300350996447913, 1, 0, 22000, 2.802325769291137, 0.3658499971128988, 483.43750875683907, 2.801694077567175, 1, 0, 0, 1.5829296545353628, 1, 0, -0.1384199409012591, 0, 0.618465063214423 } },
        { "Debass", { 3.9810717055349727, -0.2433934448312517, 608.8880121984272, 6.309573444801932, 0.7172455205067911, 616.7007573974714, 3.450914031608206, 6.0873900369147105, 1, 0, 22000, 0.5115994854463173, -0.05533516811300776, 243.80774712297162, 2.0657800745254526, 1, 0, 0, 2.330219398187974, 1, 0, -0.09, 0.04828602589578801, 0.37681911432944754 } },
        { "Straw", { 3.9810717055349727, -0.3396093073382601, 3.017758308610852, 2.866585624950736, -1.0557399380379222, 999.9999999999998, 1.7683900133864268, 2.2685869216903445, 0, 0, 14800.909602429907, 3.068171666887026, 0.7682072403240252, 402.77476422650426, 2.0657800745254526, 1, 0, 0, 1.2714227329721282, 1, 0, -0.15451528286652183, 0.045066957502735594, 0.5845677225675647 } },
    };
    return list;
}

// The factory voicings as they were stored before each line's makeup was measured where the blend
// rests, for CRefRules::Earlier; "Hard" stored no overall gain.
inline const std::vector<CVoicing>& earlierVoicings()
{
    static const std::vector<CVoicing> list = {
        { "Soft", { 4.263600992081419, -1.4344910410135807, 3.9810717055349727, 9.999999999999998, -0.15744413864783247, 55.01066447291029, 1.7225276739744948, 4.4822038226864125, 0, 0, 21000, 0.05688452421626817, 0.06712138416863933, 64.90547620259481, 0.05827089141425847, 1, 0, 0, 4.263600992081409, 1, 0.4023108604860379, -0.13120344887319346, -0.059041551992936925, 1.1748975549395295 } },
        { "Medium", { 4.306753376603702, 0.2654462172104721, 999.9999999999998, 4.811250111203636, 2, 3.05188942686863, 4.668072465438112, 4.2904242691003445, 0, 0, 21000, 0.07243640513856345, -0.9009303489292609, 1536.1545816950422, 1.8402292464678416, 1, 0, 0, 3.058107591307808, 0, 0.2793760832622687, 0, -0.014401719291642467, 0.4559015124043506 } },
        { "Hard", { 5.884734857494474, 0.07872206932391634, 6.653434151880308, 3.5211217096250724, 0.13995034546473972, 5.843273437432764, 1.7753604992897765, 1.535335371247161, 1, 0, 21000, 0.07930816906897642, 0.586042071633597, 132.67441996239347, 2, 1, 0, 0, 0.739258881938613, 1, 0, -0.2624068977463867, 0.07872206932391612, 1 } },
        { "Harder", { 1.6712670969050594, 0.22741931138020188, 294.8825995566538, 1.6881821789071119, -0.21401210712974694, 1.719025194088473, 0.24915186086857116, 2.958514290986152, 0, 0, 21000, 0.35919904067592734, -0.7522331068729753, 65.90036928044555, 1.6722024816718981, 1, 0, 0, 0.26099570959749924, 1, 0, -0.17, 0.0933529833985236, 1.5200313631031313 } },
        { "Poppy", { 6.84429349397283, 0.4985731057181342, 111.8858062296497, 4.513335152038521, 0.7084986239152444, 113.58871018833982, 1.062284121178174, 1.8692370484505443, 1, 1, 15128.08955197587, 0.6572673602655967, 0.20117862160556332, 3092.674901890687, 3.562274756845336, 1, 0, 0, 4.136720797034328, 1, 0, -0.0984025866548951, 0.04828602589578801, 0.6356160084437515 } },
        { "Bright", { 3.485841120123726, 0.9009303489292608, 2.8989209889936216, 5.110914596148335, 0.5860420716335972, 559.5363270460815, 2.1281812970063294, 5.223497189971706, 0, 0, 21000, 0.9734340856900019, 0.3848634500280339, 222.54019070008843, 0.07769162145268417, 1, 0, 0, 2.7931337091974697, 1, 0.0852822417675757, -0.22304586308442875, 0.09785342619589943, 1.3489628825916535 } },
        { "Warm", { 3.9810717055349727, -0.3396093073382601, 608.8880121984272, 6.908138477555013, -0.2099255181971088, 999.9999999999998, 1.4369582119763842, 6.0873900369147105, 0, 1, 14800.909602429907, 3.068171666887026, 0.7682072403240252, 402.77476422650426, 2.0657800745254526, 1, 0, 0, 1, 0, 0, -0.16095341965262688, 0, 0.9772372209558107 } },
        { "Crisp", { 3.9810717055349727, -0.2740075829016635, 608.8880121984272, 6.309573444801932, -0.26830000577420243, 1.6678688470658807, 1.5264578913790894, 2.4300350996447913, 1, 0, 22000, 2.802325769291137, 0.3658499971128988, 483.43750875683907, 2.801694077567175, 1, 0, 0, 1, 0, 0, -0.1384199409012591, 0, 0.9440608762859234 } },
        { "Debass", { 3.9810717055349727, -0.2433934448312517, 608.8880121984272, 6.309573444801932, 0.7172455205067911, 616.7007573974714, 3.450914031608206, 6.0873900369147105, 1, 0, 22000, 0.6774268573552644, -0.05533516811300776, 243.80774712297162, 2.0657800745254526, 1, 0, 0, 1, 0, 0, -0.09, 0.04828602589578801, 0.6456542290346555 } },
        { "Straw", { 3.9810717055349727, -0.3396093073382601, 3.017758308610852, 2.866585624950736, -1.0557399380379222, 999.9999999999998, 1.7683900133864268, 2.2685869216903445, 0, 0, 14800.909602429907, 3.068171666887026, 0.7682072403240252, 402.77476422650426, 2.0657800745254526, 1, 0, 0, 1, 0, 0, -0.15451528286652183, 0.045066957502735594, 0.9225714271547631 } },
    };
    return list;
}

// The three kernels as slot overrides: feedback (slot 8) and monitor (slot 17).
struct CKernelChoice {
    const char* name;
    double feedback; // < 0: the voicing's own
    double monitor;
};
const CKernelChoice KernelChoices[] = { { "highpass", 0, 0 }, { "feedback", 1, 0 }, { "monitor", -1, 1 } };

// ---- The plain model, in long double ------------------------------------------------------------

template <class T>
T refS(T c)
{
    return 1.0 - 24.0 / (c * c * c * c + 3.0 * c * c * c + 6.0 * c * c + 12.0 * c + 24.0);
}
template <class T>
T refT(T u)
{
    return u >= 0.0 ? refS(2.0 * u) : -refS(-2.0 * u);
}
template <class T>
T refClip(T w, T a, T b)
{
    if (w > a)
        return a + b * refS(2.0 * (w - a) / b);
    if (w >= -a)
        return w;
    return -(a + b * refS(2.0 * (-w - a) / b));
}

// Which makeup and output gain rules the model follows: the stage's own; those before each line was
// made up where the blend rests (each at its own bias, the line-1 output gain balancing both lines
// about line 2's makeup, In gain's correction as stored); and, before that, also line 2 below line
// 1's gain made up in full.
enum class CRefRules { Now, Earlier, Earliest };

template <class T>
struct CRefLine {
    T g, z, m, a, b;
};

// The makeup gain: the probes' power over that of the shaped probes less the rest output, at most
// 8 (+18 dB).
template <class T>
T refMakeup(T gain, T z, T a, T b)
{
    const T e = refClip(z, a, b);
    T p = 0.0, q = 0.0;
    for (T v : { -0.6, -0.3, -0.15, -0.075, 0.6, 0.3, 0.15, 0.075 }) {
        p += v * v;
        const T d = refClip(v * gain + z, a, b) - e;
        q += d * d;
    }
    return q * T(64.0) > p ? std::sqrt(p / q) : T(8.0);
}

template <class T>
CRefLine<T> refLoadLine(T limit, T bias, T knee, T gain)
{
    CRefLine<T> l;
    l.a = limit / std::max(T(1.0001), knee);
    l.b = limit - l.a;
    l.z = bias * limit;
    l.g = gain;
    l.m = refMakeup(gain, l.z, l.a, l.b);
    return l;
}

// The whole stage from slot values. The settings become coefficients in double, as the product
// evaluates them (for low frequencies the one-pole formula cancels, and its double result is what
// defines the stage); the per-sample formulas then run in T. The crossover gain the loop runs
// with is the kernel's (getLoopGain: the slot's value unless the loop bound scaled it, which the
// stability tests check on their own); by default the slot's.
template <class T>
class CRefTube {
public:
    CRefTube(const Slots& v, double rate, double loopGain = -1.0, CRefRules rules = CRefRules::Now,
        double driftFloor = 0.0)
    {
        using D = double;
        const D pi2 = 6.283185307179586;
        CRefLine<D> l1 = refLoadLine<D>(v[0], v[1] + v[16], v[2], v[15]);
        CRefLine<D> l2 = refLoadLine<D>(v[3], v[4] + v[16], v[5], v[15] * v[6]);
        const D restK = 0.5 + 0.5 * refT<D>(v[12]);
        // Each line made up where the blend rests: at its bias, or at none in feedback.
        const D restBias = v[8] >= 0.5 ? 0.0 : l1.z + (l2.z - l1.z) * restK;
        if (rules == CRefRules::Now) {
            // Both made up at line 1's gain: Load 2 gain drives line 2 and nothing takes it back.
            l1.m = refMakeup<D>(l1.g, restBias, l1.a, l1.b);
            l2.m = refMakeup<D>(l1.g, restBias, l2.a, l2.b);
        } else if (rules == CRefRules::Earlier && l2.g < l1.g) {
            // Line 2 below line 1's gain made up only as far as line 1's gain would be.
            l2.m = refMakeup<D>(l1.g, l2.z, l2.a, l2.b);
        }
        fb = v[8] >= 0.5;
        monitor = v[17] >= 0.5;
        xg = loopGain >= 0.0 ? loopGain : v[11];
        xb = v[12];
        // The DC removal runs at least as fast as a 1.9 Hz high-pass, or driftFloor nepers a second
        // where that is faster: in feedback its integrator's rate at rest (h times the input gain blended at the rest's control value), also where
        // that gain is below 1. The feedback integrator runs at most at 0.5 / (the larger input
        // gain).
        const auto highPass = [&](D at) {
            const auto onePole = [&](D f) {
                const D d = 2.0 - std::cos(pi2 * f / at);
                return 1.0 - d + std::sqrt(d * d - 1.0);
            };
            D hd = onePole(v[7]);
            const D restGain = fb ? l1.g + (l2.g - l1.g) * restK : 1.0;
            const D lowest = std::max<D>(CDSPModREZuze::MinHighPassFreq, driftFloor / pi2);
            if (v[7] < lowest || restGain < 1.0)
                hd = std::max(hd, onePole(lowest) / restGain);
            if (fb && hd * std::max(l1.g, l2.g) > 0.5)
                hd = 0.5 / std::max(l1.g, l2.g);
            return hd;
        };
        h = highPass(rate);
        D lp = 1.0;
        if (v[9] >= 0.5) {
            const D w = pi2 * v[10] / rate;
            D lo = 0.0, hi = 1.0;
            for (int i = 0; i < 60; ++i) {
                lp = (lo + hi) / 2.0;
                const D r = std::abs(std::complex<D>(1.0 - (1.0 - lp) * std::cos(w), (lp - 1.0) * std::sin(w)))
                    * 0.951229424500714 / lp;
                if (r < 1.0) {
                    if (r >= 0.999)
                        break;
                    hi = lp;
                } else {
                    if (r <= 1.001)
                        break;
                    lo = lp;
                }
            }
        }
        c = lp;
        D o1 = l1.m, o2 = l2.m;
        if (v[19] >= 0.5 && rules == CRefRules::Now) {
            o1 = l1.m * v[18];
        } else if (v[19] >= 0.5) {
            o1 = l2.m * std::sqrt(v[18]);
            o2 = l2.m / std::sqrt(v[18]);
        }
        const D dbPerNeper = 20.0 / std::log(10.0);
        const D level = std::log(v[15]) * dbPerNeper;
        const D lift = rules == CRefRules::Now ? std::max<D>(v[21], 0.3) : v[21];
        D m = level < 0.0 ? level * v[20] : level * lift;
        if (level > 30.0)
            m += (level - 30.0) * v[22];
        const D r = std::exp(m / dbPerNeper) * v[23];
        l1.m = r * o1;
        l2.m = r * o2;
        const auto crossover = [&](D at) {
            const D t = pi2 * v[13] / at;
            const D alpha = std::sin(t) * std::sinh(std::log(2.0) / 2.0 * t * v[14] / std::sin(t));
            const D a0 = 1.0 + alpha;
            return CRefFilters { 0.5 * (1.0 - std::cos(t)) / a0, (1.0 - std::cos(t)) / a0, 2.0 * std::cos(t) / a0,
                (alpha - 1.0) / a0, highPass(at), at };
        };
        const CRefFilters here = crossover(rate);
        b0 = here.b0;
        b1 = here.b1;
        a1 = here.a1;
        a2 = here.a2;
        first = { l1.g, l1.z, l1.m, l1.a, l1.b };
        delta = { l2.g - l1.g, l2.z - l1.z, l2.m - l1.m, l2.a - l1.a, l2.b - l1.b };
        const D k0 = 0.5 + 0.5 * refT<D>(v[12]);
        auto at = [&](D CRefLine<D>::*f) { return l1.*f + (l2.*f - l1.*f) * k0; };
        s1 = fb ? at(&CRefLine<D>::z) / at(&CRefLine<D>::g)
                : refClip<D>(at(&CRefLine<D>::z), at(&CRefLine<D>::a), at(&CRefLine<D>::b));
        if (rules == CRefRules::Now) {
            // The loop's level taken from the output and given to the crossover's gain from it,
            // worked out on the filters as designed at 48 kHz, whatever the rate.
            const D level = refLoopLevel(k0, s1, crossover(CDSPModREZuze::LevelRate));
            first.m /= level;
            delta.m /= level;
            xg *= level;
        }
    }

    // The closed loop's small-signal gain over the open one at rest, as a power mean over 80 Hz to
    // 2.56 kHz in half octaves weighted 2^(-1/4) a step: the loop gain at rest is the control
    // curve's slope, the crossover gain, the shaped signal's slope in the blend and the output
    // gain, and its shape the delay, the crossover filter and the DC removal, all in z.
    struct CRefFilters {
        double b0, b1, a1, a2, h, rate;
    };
    long double refLoopLevel(long double k0, long double rest, const CRefFilters& at) const
    {
        const double rate = at.rate;
        const double b0 = at.b0, b1 = at.b1, a1 = at.a1, a2 = at.a2, h = at.h;
        using L = long double;
        using C = std::complex<L>;
        const auto blended = [&](T CRefLine<T>::*f, L k) { return L(first.*f) + L(delta.*f) * k; };
        // The shaped signal at rest as a function of the blend, and its slope from S'(c) =
        // 24 P'(c) / P(c)^2.
        const auto sp = [](L c) {
            const L p = c * c * c * c + 3 * c * c * c + 6 * c * c + 12 * c + 24;
            return 24 * (4 * c * c * c + 9 * c * c + 12 * c + 12) / (p * p);
        };
        L slope;
        const L dz = delta.z, dg = delta.g, da = delta.a, db = delta.b;
        if (fb) {
            slope = dz - L(rest) * dg;
        } else {
            const L z = blended(&CRefLine<T>::z, k0), a = blended(&CRefLine<T>::a, k0), b = blended(&CRefLine<T>::b, k0);
            if (std::fabs(z) <= a) {
                slope = dz;
            } else {
                const L sign = z < 0 ? -1 : 1;
                const L c = 2 * (std::fabs(z) - a) / b;
                // d/dk of sign (A + B S(2 (sign z - A) / B))
                slope = sign * (da + db * refS(c) + b * sp(c) * (2 * (sign * dz - da) / b - c * db / b));
            }
        }
        const L u = L(xb);
        const L controlSlope = 2 * sp(2 * std::fabs(u)); // T(u) = S(2u)
        const L k = 0.5L * controlSlope * L(xg) * slope * blended(&CRefLine<T>::m, k0);
        if (k == 0)
            return 1;
        L sum = 0, weights = 0, weight = 1;
        for (int i = 0; i < 11; ++i, weight *= std::pow(2.0L, -0.25L)) {
            const L f = 80 * std::pow(2.0L, i / 2.0L);
            if (f >= 0.45L * rate)
                break;
            const C zi = std::polar(L(1), -2 * std::acos(L(-1)) * f / L(rate));
            const C lp = (L(b0) + L(b1) * zi + L(b0) * zi * zi) / (L(1) - L(a1) * zi - L(a2) * zi * zi);
            C hp;
            if (fb) {
                hp = (L(1) - zi) / (L(1) - (L(1) - L(h) * blended(&CRefLine<T>::g, k0)) * zi);
            } else {
                const C one = (L(1) - L(h)) * (L(1) - zi) / (L(1) - (L(1) - L(h)) * zi);
                hp = one * one;
            }
            sum += weight / std::norm(L(1) - k * zi * lp * hp);
            weights += weight;
        }
        return std::max(std::sqrt(sum / weights), L(1)); // only what it adds
    }

    T blend(T CRefLine<T>::*field, T k) const { return first.*field + delta.*field * k; }

    T sample(T x)
    {
        using Line = CRefLine<T>;
        const T v = yp + a1 * p1 + a2 * p2;
        const T f = b0 * v + b1 * p1 + b0 * p2;
        p2 = p1;
        p1 = v;
        const T k = 0.5 + 0.5 * refT(f * xg + xb);
        q += (x - q) * c;
        const T g = blend(&Line::g, k), z = blend(&Line::z, k);
        const T a = blend(&Line::a, k), b = blend(&Line::b, k), n = blend(&Line::m, k);
        T y;
        if (fb) {
            const T w = refClip((q - s1) * g + z, a, b);
            y = w * n;
            s1 += h * w;
        } else {
            const T w = refClip(q * g + z, a, b);
            s1 += (w - s1) * h;
            const T e = n * (w - s1);
            s2 += h * (e - s2);
            y = e - s2;
        }
        yp = y;
        return monitor ? k : y;
    }

    RefSignal run(const Signal& x)
    {
        RefSignal y(x.size());
        for (size_t i = 0; i < x.size(); ++i)
            y[i] = sample(x[i]);
        return y;
    }

private:
    CRefLine<T> first, delta; // line 1 and line 2 minus line 1
    bool fb = false, monitor = false;
    T xg = 0, xb = 0, h = 0, c = 1, b0 = 0, b1 = 0, a1 = 0, a2 = 0;
    T s1 = 0, s2 = 0, q = 0, yp = 0, p1 = 0, p2 = 0;
};

// The model with the crossover gain the kernel's loop bound leaves for these slots.
template <class T>
CRefTube<T> refTubeAsBounded(const Slots& v, double rate)
{
    CDSPModREZuze k;
    k.applySlots(v.data(), rate);
    return CRefTube<T>(v, rate, k.getLoopGain(), CRefRules::Now, k.getDriftFloor());
}

} // namespace lumo::tubetest
