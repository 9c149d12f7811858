// The tube kernel: its curve and load-line numbers, its rest behaviour, the kernel choice, and
// all three kernels on the ten factory voicings against a plain long-double model of the same
// formulas written here.
#include "CDSPModREZuze.h"

#include "AllocationCounter.h"
#include "KernelSignals.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <string>
#include <vector>

namespace lumo {
namespace {

using namespace testsupport;
using Slots = std::vector<double>;

double dbToRatio(double db) { return std::pow(10.0, db / 20.0); }

// The slot defaults of the module's parameters, in stored form.
Slots defaultSlots()
{
    return { 1, 0, dbToRatio(12), 1, 0, dbToRatio(3), 1, 5, 0, 0, 21000, dbToRatio(10), 0, 3000, 2, 1, 0, 0, 1, 0,
        0, 0, 0, 1 };
}

struct CVoicing {
    const char* name;
    Slots slots;
};

// The factory voicings in slot order (the monitor slot 17 off; "Hard" stores no overall gain).
const std::vector<CVoicing>& voicings()
{
    static const std::vector<CVoicing> list = {
        { "Soft", { 4.263600992081419, -1.4344910410135807, 3.9810717055349727, 9.999999999999998, -0.15744413864783247, 55.01066447291029, 1.7225276739744948, 4.4822038226864125, 0, 0, 21000, 0.05688452421626817, 0.06712138416863933, 64.90547620259481, 0.05827089141425847, 1, 0, 0, 4.263600992081409, 1, 0.4023108604860379, -0.13120344887319346, -0.059041551992936925, 1.1748975549395295 } },
        { "Medium", { 4.306753376603702, 0.2654462172104721, 999.9999999999998, 4.811250111203636, 2, 3.05188942686863, 4.668072465438112, 4.2904242691003445, 0, 0, 21000, 0.07243640513856345, -0.9009303489292609, 1536.1545816950422, 1.8402292464678416, 1, 0, 0, 3.058107591307808, 0, 0.2793760832622687, 0, -0.014401719291642467, 0.4559015124043506 } },
        { "Hard", { 5.884734857494474, 0.07872206932391634, 6.653434151880308, 3.5211217096250724, 0.13995034546473972, 5.843273437432764, 1.7753604992897765, 1.535335371247161, 1, 0, 21000, 0.07930816906897642, 0.586042071633597, 132.67441996239347, 2, 1, 0, 0, 0.739258881938613, 1, 0, -0.2624068977463867, 0.07872206932391612, 1 } },
        { "Harder", { 1.6712670969050594, 0.22741931138020188, 294.8825995566538, 1.6881821789071119, -0.21401210712974694, 1.719025194088473, 0.24915186086857116, 2.958514290986152, 0, 0, 21000, 0.35919904067592734, -0.7522331068729753, 65.90036928044555, 1.6722024816718981, 1, 0, 0, 1, 0, 0, -0.17, 0.0933529833985236, 0.7413102413009175 } },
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

template <class T>
struct CRefLine {
    T g, z, m, a, b;
};

template <class T>
CRefLine<T> refLoadLine(T limit, T bias, T knee, T gain)
{
    CRefLine<T> l;
    l.a = limit / std::max(T(1.0001), knee);
    l.b = limit - l.a;
    l.z = bias * limit;
    l.g = gain;
    const T e = refClip(l.z, l.a, l.b);
    T p = 0.0, q = 0.0;
    for (T v : { -0.6, -0.3, -0.15, -0.075, 0.6, 0.3, 0.15, 0.075 }) {
        p += v * v;
        const T d = refClip(v * gain + l.z, l.a, l.b) - e;
        q += d * d;
    }
    l.m = (!std::isfinite(q) || q <= p * 1e-6) ? T(1000.0) : std::min(std::sqrt(p / q), T(1000.0));
    return l;
}

// The whole stage from slot values. The settings become coefficients in double, as the product
// evaluates them (for low frequencies the one-pole formula cancels, and its double result is what
// defines the stage); the per-sample formulas then run in T.
template <class T>
class CRefTube {
public:
    CRefTube(const Slots& v, double rate)
    {
        using D = double;
        const D pi2 = 6.283185307179586;
        CRefLine<D> l1 = refLoadLine<D>(v[0], v[1] + v[16], v[2], v[15]);
        CRefLine<D> l2 = refLoadLine<D>(v[3], v[4] + v[16], v[5], v[15] * v[6]);
        fb = v[8] >= 0.5;
        monitor = v[17] >= 0.5;
        xg = v[11];
        xb = v[12];
        const D d = 2.0 - std::cos(pi2 * v[7] / rate);
        h = 1.0 - d + std::sqrt(d * d - 1.0);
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
        if (v[19] >= 0.5) {
            o1 = l2.m * std::sqrt(v[18]);
            o2 = l2.m / std::sqrt(v[18]);
        }
        const D dbPerNeper = 20.0 / std::log(10.0);
        const D level = std::log(v[15]) * dbPerNeper;
        D m = level < 0.0 ? level * v[20] : level * v[21];
        if (level > 30.0)
            m += (level - 30.0) * v[22];
        const D r = std::exp(m / dbPerNeper) * v[23];
        l1.m = r * o1;
        l2.m = r * o2;
        const D t = pi2 * v[13] / rate;
        const D alpha = std::sin(t) * std::sinh(std::log(2.0) / 2.0 * t * v[14] / std::sin(t));
        const D a0 = 1.0 + alpha;
        b0 = 0.5 * (1.0 - std::cos(t)) / a0;
        b1 = (1.0 - std::cos(t)) / a0;
        a1 = 2.0 * std::cos(t) / a0;
        a2 = (alpha - 1.0) / a0;
        first = { l1.g, l1.z, l1.m, l1.a, l1.b };
        delta = { l2.g - l1.g, l2.z - l1.z, l2.m - l1.m, l2.a - l1.a, l2.b - l1.b };
        const D k0 = 0.5 + 0.5 * refT<D>(v[12]);
        auto at = [&](D CRefLine<D>::*f) { return l1.*f + (l2.*f - l1.*f) * k0; };
        s1 = fb ? at(&CRefLine<D>::z) / at(&CRefLine<D>::g)
                : refClip<D>(at(&CRefLine<D>::z), at(&CRefLine<D>::a), at(&CRefLine<D>::b));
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

// ---- The kernel --------------------------------------------------------------------------------

Signal runKernel(CDSPModREZuze& k, const Signal& x, int chunk)
{
    Signal y(x.size());
    forEachChunk(x.size(), chunk, [&](size_t at, int n) { k.process(x.data() + at, y.data() + at, n); });
    return y;
}

TEST(DSPModREZuze, SaturationCurve)
{
    EXPECT_NEAR(CDSPModREZuze::saturate(1.0), 0.4782608695652174, 1e-16);
    EXPECT_EQ(CDSPModREZuze::saturate(0.0), 0.0);
    EXPECT_NEAR(CDSPModREZuze::saturate(1e-6) / 1e-6, 0.5, 1e-6); // slope 1/2 at 0
    EXPECT_LT(CDSPModREZuze::saturate(1e3), 1.0);
    EXPECT_GT(CDSPModREZuze::saturate(1e3), 0.999999);
    struct {
        double u, expected;
    } odd[] = { { 0.5, 0.4782608695652174 }, { -0.5, -0.4782608695652174 }, { 0.0, 0.0 }, { 1e-8, 1e-8 },
        { -1e-8, -1e-8 } };
    for (const auto& c : odd)
        EXPECT_NEAR(CDSPModREZuze::saturateOdd(c.u), c.expected, 1e-15) << c.u;
}

TEST(DSPModREZuze, KneeClipRunsItsTestsInOrder)
{
    const double a = 0.25, b = 0.75;
    struct {
        double w, expected;
    } cases[] = {
        { 0.25, 0.25 },                                     // at the threshold: unchanged
        { -0.25, -0.25 },                                   // at minus the threshold: unchanged
        { 0.1, 0.1 },
        { 0.25 + 0.375, 0.25 + 0.75 * 0.4782608695652174 }, // 2(w - A)/B = 1
        { -(0.25 + 0.375), -(0.25 + 0.75 * 0.4782608695652174) },
        { 1e9, 1.0 },                                       // far beyond: the limit A + B
        { -1e9, -1.0 },
    };
    for (const auto& c : cases)
        EXPECT_NEAR(CDSPModREZuze::clip(c.w, a, b), c.expected, 1e-12) << c.w;
    EXPECT_LT(CDSPModREZuze::clip(10.0, a, b), 1.0);
    EXPECT_GT(CDSPModREZuze::clip(-10.0, a, b), -1.0);
}

TEST(DSPModREZuze, LoadLineNumbers)
{
    CDSPModREZuze k;
    k.setLoadLine(0, 1.0, 0.0, dbToRatio(12), 1.0);
    const auto& l = k.getLoadLine(0);
    EXPECT_NEAR(l.thresh, 0.251188643150958, 1e-15);
    EXPECT_NEAR(l.knee, 0.748811356849042, 1e-15);
    EXPECT_NEAR(l.outGain, 1.0159043917751072, 1e-15);
    EXPECT_EQ(l.bias, 0.0);
    EXPECT_EQ(l.gain, 1.0);

    // Every probe below the threshold: nothing is shaped, the makeup gain is exactly 1.
    k.setLoadLine(1, 1.0, 0.0, dbToRatio(3), 1.0);
    EXPECT_NEAR(k.getLoadLine(1).thresh, 0.7079457843841379, 1e-15);
    EXPECT_EQ(k.getLoadLine(1).outGain, 1.0);
    // Line 0 untouched by line 1.
    EXPECT_NEAR(k.getLoadLine(0).outGain, 1.0159043917751072, 1e-15);

    // A knee at or below 0 dB still leaves a knee width.
    for (double knee : { 1.0, 0.5, 0.0 }) {
        k.setLoadLine(0, 2.0, 0.5, knee, 3.0);
        EXPECT_DOUBLE_EQ(k.getLoadLine(0).thresh, 2.0 / 1.0001) << knee;
        EXPECT_DOUBLE_EQ(k.getLoadLine(0).knee, 2.0 - 2.0 / 1.0001) << knee;
        EXPECT_EQ(k.getLoadLine(0).bias, 1.0) << knee; // a fraction of the limit
        EXPECT_EQ(k.getLoadLine(0).gain, 3.0) << knee;
    }
}

TEST(DSPModREZuze, MakeupGainIsBoundedWhenTheProbesFlatten)
{
    struct {
        double limit, bias, knee, gain;
        double expected; // < 0: finite, below the bound
    } cases[] = {
        { 1, 2, 1, 1, 1000 },     // every probe on the flat top: Q is vanishingly small
        { 1, -2, 1, 1, 1000 },    // the same below
        { 1, 5, 0.5, 1, 1000 },
        { 1, 0, 1, 1e-9, 1000 },  // probes too small to leave any power
        { 1, 0, 1, 1, -1 },       // a hard knee at 0 dB: ordinary
        { 1, 0.5, 1, 1, -1 },
    };
    for (const auto& c : cases) {
        CDSPModREZuze k;
        k.setLoadLine(0, c.limit, c.bias, c.knee, c.gain);
        const double m = k.getLoadLine(0).outGain;
        ASSERT_TRUE(std::isfinite(m));
        if (c.expected > 0)
            EXPECT_EQ(m, c.expected) << c.bias << " " << c.knee;
        else
            EXPECT_LT(m, 1000.0) << c.bias << " " << c.knee;
        EXPECT_EQ(m, refLoadLine<double>(c.limit, c.bias, c.knee, c.gain).m);
    }

    // The bounded stage still runs finite on a loud input.
    CDSPModREZuze k;
    Slots v = defaultSlots();
    v[2] = 1.0;
    v[1] = 2.0;
    k.applySlots(v.data(), 48000.0);
    const Signal y = runKernel(k, whiteNoise(4096, 3, 4.0), 512);
    EXPECT_TRUE(allFinite(y));
}

TEST(DSPModREZuze, DefaultSlotsGiveTheDocumentedKneesAndCrossoverGain)
{
    CDSPModREZuze k;
    const Slots v = defaultSlots();
    k.applySlots(v.data(), 48000.0);
    // The knee is the limit over the threshold.
    EXPECT_NEAR(1.0 / k.getLoadLine(0).thresh, 3.98107, 1e-5);
    EXPECT_NEAR(1.0 / k.getLoadLine(1).thresh, 1.41254, 1e-5);
    EXPECT_NEAR(k.xoverGain, 3.16228, 1e-5);
    EXPECT_EQ(k.getLoadLine(0).gain, 1.0);
    EXPECT_EQ(k.getLoadLine(1).gain, 1.0);
    EXPECT_EQ(k.getLoadLine(0).bias, 0.0);
    EXPECT_EQ(k.getLoadLine(1).bias, 0.0);
    EXPECT_FALSE(k.hpFeedback);
    EXPECT_FALSE(k.lpEnable);
    EXPECT_EQ(k.getLowPassCoeff(), 1.0);
}

TEST(DSPModREZuze, SlotsReachTheirSettings)
{
    // Distinct values per slot show where each lands.
    Slots v = defaultSlots();
    v[15] = 2.0;  // ingain: line 1's gain and a factor of line 2's
    v[6] = 3.0;   // gain2
    v[16] = 0.25; // inbias, added to both biases
    v[1] = 0.5;
    v[4] = -0.5;
    v[0] = 1.5;
    v[3] = 0.8;
    v[8] = 0.5;   // on at 0.5
    v[9] = 0.49;  // off below
    v[17] = 0.0;
    v[19] = 0.7;
    CDSPModREZuze k;
    k.applySlots(v.data(), 44100.0);
    EXPECT_EQ(k.getLoadLine(0).gain, 2.0);
    EXPECT_EQ(k.getLoadLine(1).gain, 6.0);
    EXPECT_DOUBLE_EQ(k.getLoadLine(0).bias, 0.75 * 1.5);
    EXPECT_DOUBLE_EQ(k.getLoadLine(1).bias, -0.25 * 0.8);
    EXPECT_TRUE(k.hpFeedback);
    EXPECT_FALSE(k.lpEnable);
    EXPECT_TRUE(k.outGain1Enable);
    EXPECT_EQ(k.getKernel(), &CDSPModREZuze::processBlockFB);
    // applySlots ends with a reset.
    EXPECT_EQ(k.getS1(), k.getRestValue());
}

TEST(DSPModREZuze, KernelChoice)
{
    struct {
        bool monitor, feedback;
        CDSPModREZuze::CKernel expected;
    } cases[] = {
        { false, false, &CDSPModREZuze::processBlock },
        { false, true, &CDSPModREZuze::processBlockFB },
        { true, false, &CDSPModREZuze::processBlockX },
        { true, true, &CDSPModREZuze::processBlockX },
    };
    for (const auto& c : cases) {
        CDSPModREZuze k;
        k.xoverMonitor = c.monitor;
        k.hpFeedback = c.feedback;
        k.init(48000.0);
        EXPECT_EQ(k.getKernel(), c.expected) << c.monitor << c.feedback;
    }
}

TEST(DSPModREZuze, SilenceAfterResetStaysAtRest)
{
    const Signal zeros(2048, 0.0);
    std::vector<CVoicing> cases = voicings();
    Slots biased = defaultSlots();
    biased[1] = 0.8;
    biased[4] = -1.5;
    biased[12] = 0.4;
    cases.push_back({ "biased", biased });
    for (const CVoicing& c : cases) {
        for (double fb : { 0.0, 1.0 }) {
            Slots v = c.slots;
            v[8] = fb;
            CDSPModREZuze k;
            k.applySlots(v.data(), 48000.0);
            const Signal y = runKernel(k, zeros, 37);
            // Feedback rests where (q - s1) g + z rounds to about 0: a few ulps of the bias level,
            // times the output gain; 1e-15 for a unit-scale voicing.
            const auto& l1 = k.getLoadLine(0);
            const auto& l2 = k.getLoadLine(1);
            const double scale = std::max(1.0, std::max(std::fabs(l1.bias), std::fabs(l2.bias)))
                * std::max(1.0, std::max(std::fabs(l1.outGain), std::fabs(l2.outGain)));
            for (size_t i = 0; i < y.size(); ++i) {
                if (fb == 0.0)
                    ASSERT_EQ(y[i], 0.0) << c.name << " at " << i;
                else
                    ASSERT_NEAR(y[i], 0.0, 1e-15 * scale) << c.name << " at " << i;
            }
            // The monitor outputs the rest control value k0 = 0.5 + 0.5 T(xb).
            v[17] = 1.0;
            k.applySlots(v.data(), 48000.0);
            const Signal kx = runKernel(k, zeros, 512);
            const double k0 = 0.5 + 0.5 * CDSPModREZuze::saturateOdd(v[12]);
            for (size_t i = 0; i < kx.size(); ++i)
                ASSERT_NEAR(kx[i], k0, 1e-15) << c.name << " at " << i;
        }
    }
    // A unit-scale voicing rests within 1e-15 in feedback mode, and zero crossover bias at 0.5.
    CDSPModREZuze k;
    Slots v = defaultSlots();
    v[1] = 0.7;
    v[8] = 1.0;
    k.applySlots(v.data(), 48000.0);
    for (double y : runKernel(k, zeros, 512))
        ASSERT_NEAR(y, 0.0, 1e-15);
    v[17] = 1.0;
    k.applySlots(v.data(), 48000.0);
    EXPECT_EQ(runKernel(k, zeros, 512)[100], 0.5);
}

TEST(DSPModREZuze, ResetReturnsToRest)
{
    CDSPModREZuze k;
    const Slots v = voicings()[2].slots;
    k.applySlots(v.data(), 48000.0);
    const Signal x = whiteNoise(1000, 5);
    const Signal first = runKernel(k, x, 512);
    k.reset();
    EXPECT_EQ(k.getS1(), k.getRestValue());
    const Signal second = runKernel(k, x, 37);
    EXPECT_EQ(first, second);
}

TEST(DSPModREZuze, LowPass)
{
    // Off: the input passes the low-pass unchanged.
    CDSPModREZuze k;
    k.lpEnable = false;
    k.lpFreq = 1000.0;
    k.init(48000.0);
    EXPECT_EQ(k.getLowPassCoeff(), 1.0);

    // On: the one-pole's gain at its frequency is e^-0.05 within the bisection's tolerance.
    for (double rate : KernelRates) {
        for (double f : { 1.0, 100.0, 1000.0, 15128.08955197587, 20000.0 }) {
            k.lpEnable = true;
            k.lpFreq = f;
            k.init(rate);
            const double c = k.getLowPassCoeff();
            const double w = 6.283185307179586 * f / rate;
            const double gain = std::abs(c / (1.0 - (1.0 - c) * std::exp(std::complex<double>(0.0, -w))));
            EXPECT_NEAR(gain / 0.951229424500714, 1.0, 0.00101) << f << " at " << rate;
        }
        // At 0 Hz every gain is below the target: without a limit the halvings would run until c
        // is 0 and r is NaN. They stop after 60, at the midpoint of the last one.
        k.lpFreq = 0.0;
        k.init(rate);
        EXPECT_EQ(k.getLowPassCoeff(), std::ldexp(1.0, -CDSPModREZuze::MaxBisections));
        // Beyond reach (above Nyquist, or 0 Hz): the halvings stop, c stays in (0, 1].
        for (double f : { 0.0, 30000.0, 1e9 }) {
            k.lpFreq = f;
            k.init(rate);
            EXPECT_GT(k.getLowPassCoeff(), 0.0) << f;
            EXPECT_LE(k.getLowPassCoeff(), 1.0) << f;
        }
    }
}

TEST(DSPModREZuze, FeedbackLeavesTheSecondHighPassAtZero)
{
    for (const CVoicing& c : voicings()) {
        Slots v = c.slots;
        v[8] = 1.0;
        for (double monitor : { 0.0, 1.0 }) {
            v[17] = monitor;
            CDSPModREZuze k;
            k.applySlots(v.data(), 44100.0);
            runKernel(k, whiteNoise(3000, 8), 37);
            EXPECT_EQ(k.getS2(), 0.0) << c.name;
            EXPECT_NE(k.getS1(), k.getRestValue()) << c.name; // the integrator did run
        }
    }
}

TEST(DSPModREZuze, MonitorAdvancesAsTheAudioKernel)
{
    const Signal x = whiteNoise(5000, 21);
    for (const CVoicing& c : voicings()) {
        CDSPModREZuze audio, monitor;
        Slots v = c.slots;
        audio.applySlots(v.data(), 48000.0);
        v[17] = 1.0;
        monitor.applySlots(v.data(), 48000.0);
        const Signal y = runKernel(audio, x, 512);
        const Signal k = runKernel(monitor, x, 512);
        EXPECT_EQ(audio.getS1(), monitor.getS1()) << c.name;
        EXPECT_EQ(audio.getS2(), monitor.getS2()) << c.name;
        for (double kv : k) {
            ASSERT_GE(kv, 0.0) << c.name;
            ASSERT_LE(kv, 1.0) << c.name;
        }
        EXPECT_NE(y, k);
    }
}

TEST(DSPModREZuze, ZeroCrossoverGainFixesTheCurve)
{
    Slots v = voicings()[5].slots;
    v[11] = 0.0;
    v[17] = 1.0;
    CDSPModREZuze k;
    k.applySlots(v.data(), 48000.0);
    const Signal kx = runKernel(k, whiteNoise(2000, 4), 37);
    const double k0 = 0.5 + 0.5 * CDSPModREZuze::saturateOdd(v[12]);
    for (double kv : kx)
        ASSERT_EQ(kv, k0);
}

TEST(DSPModREZuze, EmptyAndNegativeCountsDoNothing)
{
    CDSPModREZuze k;
    Slots v = voicings()[0].slots;
    for (double fb : { 0.0, 1.0 }) {
        for (double mon : { 0.0, 1.0 }) {
            v[8] = fb;
            v[17] = mon;
            k.applySlots(v.data(), 48000.0);
            runKernel(k, whiteNoise(100, 1), 100);
            const double s1 = k.getS1();
            double in = 0.3, out = 12345.0;
            k.process(&in, &out, 0);
            k.process(&in, &out, -5);
            EXPECT_EQ(out, 12345.0);
            EXPECT_EQ(k.getS1(), s1);
        }
    }
}

TEST(DSPModREZuze, MatchesThePlainModel)
{
    constexpr size_t Length = 8192;
    for (double rate : KernelRates) {
        const auto signals = kernelSignals(Length, rate);
        for (const CVoicing& voicing : voicings()) {
            for (const CKernelChoice& choice : KernelChoices) {
                Slots v = voicing.slots;
                if (choice.feedback >= 0)
                    v[8] = choice.feedback;
                v[17] = choice.monitor;
                for (const CKernelSignal& s : signals) {
                    const RefSignal expected = CRefTube<long double>(v, rate).run(s.samples);
                    for (int chunk : KernelChunks) {
                        CDSPModREZuze k;
                        k.applySlots(v.data(), rate);
                        const Signal y = runKernel(k, s.samples, chunk);
                        const std::string where = std::string(voicing.name) + " " + choice.name + " " + s.name + " at "
                            + std::to_string(rate) + " chunk " + std::to_string(chunk);
                        ASSERT_TRUE(allFinite(y)) << where;
                        EXPECT_LE(relativeRmsError(y, expected), 1e-12) << where;
                    }
                }
            }
        }
    }
}

TEST(DSPModREZuze, BlocksNeitherAllocateNorLock)
{
    LUMO_REQUIRE_ALLOCATION_COUNTER();
    const Signal x = whiteNoise(512, 2);
    Signal y(512);
    std::vector<CDSPModREZuze> kernels(3);
    for (size_t i = 0; i < kernels.size(); ++i) {
        Slots v = voicings()[i].slots;
        v[8] = i == 1 ? 1.0 : 0.0;
        v[17] = i == 2 ? 1.0 : 0.0;
        kernels[i].applySlots(v.data(), 48000.0);
        kernels[i].process(x.data(), y.data(), 512); // warm-up
    }
    AllocationCounter counter;
    for (int block = 0; block < 8; ++block)
        for (CDSPModREZuze& k : kernels) {
            k.process(x.data(), y.data(), 512);
            k.applySlots(voicings()[3].slots.data(), 44100.0); // an update on the audio thread too
        }
    EXPECT_TRUE(counter.isQuiet()) << counter.describe();
}

} // namespace
} // namespace lumo
