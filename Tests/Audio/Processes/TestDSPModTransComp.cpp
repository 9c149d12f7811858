// The transient compressor's gain computer: its curve, calibration, detectors and resets, and a
// plain long-double model of the same formulas written here, run on the three detectors.
#include "CDSPModTransComp.h"

#include "AllocationCounter.h"
#include "KernelSignals.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace lumo {
namespace {

using namespace testsupport;
using Slots = std::vector<double>;

double dbToRatio(double db) { return std::pow(10.0, db / 20.0); }
double ratioToDb(double r) { return 20.0 * std::log10(r); }

// threshold, ratio, knee, attack, release, auto-gain, outgain1, outgain2, feedback, gate, mode
Slots fallbackSlots() { return { 0, 1, 6, 0.01, 0.25, 1, 1, 1, 1, 1, 0 }; }
// The product's gate: "New" detector, gate on, 20:1, knee 4 dB, 0.5 ms / 200 ms, -30 dB.
Slots productSlots() { return { -30, 0.05, 4, 0.0005, 0.2, 1, 1, 1, 1, 1, 0 }; }
// A compressor with the gate off; the mode, feedback and auto-gain given.
Slots compressorSlots(double mode, double feedback, double autoGain)
{
    return { -24, 0.25, 6, 0.003, 0.12, autoGain, dbToRatio(-3), dbToRatio(2), feedback, 0, mode };
}

CDSPModTransComp made(const Slots& v, double rate = 48000.0)
{
    CDSPModTransComp c;
    c.applySlots(v.data(), rate, true);
    return c;
}

Signal runBlocks(CDSPModTransComp& c, const Signal& x, int chunk)
{
    Signal y(x.size());
    forEachChunk(x.size(), chunk, [&](size_t at, int n) { c.processBlock(x.data() + at, y.data() + at, n); });
    return y;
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
        mode = static_cast<int>(v[10] >= 0 ? v[10] + 0.5 : v[10] - 0.5);
        if (gate) {
            ag = fb = false;
            mode = 0;
        }
        // The curve and the coefficients in double, as the product derives them (for long times the
        // one-pole formula cancels, and its double result is what defines the detector); the
        // per-sample formulas, the calibration run included, then run in T.
        const double rr = v[1], kk = v[2];
        const double slope = rr > 0.9999 ? 0.9999 - 1.0 : (rr > 0.002 ? rr - 1.0 : -1.0);
        const double a = (3.141592653589793 - std::atan(-slope)) * 0.5;
        const double kneeLo = -0.5 * kk, kneeC = std::tan(a) * kneeLo;
        sl = slope;
        lo = kneeLo;
        centre = kneeC;
        hi = kneeLo + std::sin(2.0 * a) * (-kneeC);
        pol = gate ? -1.0 : 1.0;
        rest(1.0);
        target = 1.0;
        coefficients(200.0);
        unsigned s = 0;
        auto next = [&s]() {
            s = s * 30013u + 30011u;
            return T(s & 0xFFFFFFu) * 0.5 / 16777216.0 + 1e-10;
        };
        for (int i = 0; i < 70; ++i)
            sample(next());
        T acc = 0.0;
        for (int i = 0; i < 20; ++i)
            acc -= 20.0 * std::log10(sample(next()));
        target = ag ? std::pow(10.0, acc / 20.0 / 20.0) * og2 : T(og1);
        coefficients(rate);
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
            if (st[0] > l) {
                st[3] += (l - st[3]) * kA1;
                for (int i = 2; i >= 0; --i)
                    st[i] += (st[i + 1] - st[i]) * kA1;
            } else {
                T kk = kR1;
                if (gate) {
                    onset += (x - onset) * kOnset;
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
                const T c = (x + 1e-15) / (p[2] + 1e-15);
                const T z1 = 2.7185737183958 * std::pow(c, 8);
                const T z2 = 14.041918428777 * std::pow(c, 6) - 3.02519170597311 * std::pow(c, 4);
                red += (q - red) * 1.00997771928565 * c * softClip(z1) * softClip(z2) * kR2;
            }
            d = 1.0 / red;
            outGain += (target - outGain) * kOut;
            out = d * (fb ? d : 1.0) * outGain;
        } else {
            if (ee >= yy) {
                const T delta = ee - yy;
                i1 += kA3 * delta - kR3 * i1;
                i2 += kA4 * delta - kR4 * i2;
            } else {
                i1 -= kL3 * yy + kR3 * i1;
                i2 -= kL4 * yy + kR4 * i2;
            }
            yy = std::min(i1 + i2, T(0.999999));
            ee = 1.0000000001 - l;
            d = 1.0000000001 - yy;
            outGain += (target - outGain) * kOut;
            out = d * (fb ? d : 1.0) * outGain;
        }
        return out;
    }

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
    T onset = 0.0;
};

// ---- The record ---------------------------------------------------------------------------------

TEST(DSPModTransComp, CalibrationInputs)
{
    uint32_t s = 0;
    const double expected[] = { 0.0008943975971771241, 0.34444648037420045, 0.37310686717496644 };
    for (double e : expected)
        EXPECT_EQ(CDSPModTransComp::nextCalibrationInput(s), e);
    // Always within [1e-10, 0.5 + 1e-10).
    for (int i = 0; i < 100000; ++i) {
        const double x = CDSPModTransComp::nextCalibrationInput(s);
        ASSERT_GE(x, 1e-10);
        ASSERT_LT(x, 0.5 + 1e-10);
    }
}

TEST(DSPModTransComp, ProductGateCurve)
{
    const CDSPModTransComp c = made(productSlots());
    EXPECT_TRUE(c.isGate());
    EXPECT_DOUBLE_EQ(c.getSlope(), -0.95);
    struct {
        double levelDb, gainDb; // gainDb > 0: anything between the two curve parts
    } cases[] = {
        { -40, -9.5 },  // 10 dB under the threshold
        { -50, -19.0 },
        { -28, 0.0 },   // threshold plus half the knee
        { -20, 0.0 },
        { 0, 0.0 },
        { -30, 1.0 },   // inside the knee: between the line and unity
    };
    for (const auto& k : cases) {
        const double g = c.targetGain(dbToRatio(k.levelDb));
        if (k.gainDb > 0) {
            EXPECT_LT(g, 1.0) << k.levelDb;
            EXPECT_GT(ratioToDb(g), -0.95 * 2.0 - 1e-9) << k.levelDb;
        } else if (k.gainDb == 0.0) {
            EXPECT_EQ(g, 1.0) << k.levelDb;
        } else {
            EXPECT_NEAR(ratioToDb(g), k.gainDb, 1e-9) << k.levelDb;
        }
    }
    // Silence closes the gate fully.
    EXPECT_EQ(c.targetGain(0.0), 0.0);

    // A steady -60 dBFS level settles to the curve's -28.5 dB.
    CDSPModTransComp running = made(productSlots());
    double gain = 0.0;
    for (int i = 0; i < 48000; ++i)
        gain = running.process(0.001);
    EXPECT_NEAR(ratioToDb(gain), -28.5, 0.1);
}

TEST(DSPModTransComp, SlopeFromTheRatio)
{
    struct {
        double ratio, slope;
    } cases[] = {
        { 0.999, 0.999 - 1.0 }, // "1:1" stored
        { 1.0, 0.9999 - 1.0 },
        { 0.99995, 0.9999 - 1.0 },
        { 0.9999, 0.9999 - 1.0 },
        { 0.5, -0.5 },
        { 0.0021, 0.0021 - 1.0 },
        { 0.002, -1.0 },
        { 0.001, -1.0 },
        { 0.0, -1.0 },
    };
    for (const auto& k : cases) {
        Slots v = compressorSlots(0, 0, 0);
        v[1] = k.ratio;
        EXPECT_EQ(made(v).getSlope(), k.slope) << k.ratio;
    }
    Slots v = compressorSlots(0, 0, 0);
    v[1] = 0.999;
    EXPECT_NEAR(made(v).getSlope(), -0.001, 1e-15);
}

TEST(DSPModTransComp, KneeMeetsBothLines)
{
    for (double knee : { 0.0, 4.0, 12.0, 40.0 }) {
        for (double ratio : { 0.05, 0.5, 0.999 }) {
            Slots v = compressorSlots(0, 0, 0);
            v[0] = 0.0;
            v[1] = ratio;
            v[2] = knee;
            const CDSPModTransComp c = made(v);
            const double theta = std::atan(-c.getSlope());
            EXPECT_DOUBLE_EQ(c.getKneeLo(), -0.5 * knee);
            EXPECT_NEAR(c.getKneeHi(), knee / 2.0 * std::cos(theta), 1e-12) << knee << " " << ratio;
            // Continuous at both ends of the arc.
            for (double u : { c.getKneeLo(), c.getKneeHi() }) {
                const double below = ratioToDb(c.targetGain(dbToRatio(u - 1e-7)));
                const double above = ratioToDb(c.targetGain(dbToRatio(u + 1e-7)));
                EXPECT_NEAR(below, above, 1e-6) << knee << " " << ratio << " at " << u;
            }
        }
    }
}

TEST(DSPModTransComp, GateForcesAutoGainFeedbackAndModeOff)
{
    Slots v = productSlots();
    v[5] = 1;
    v[8] = 1;
    v[10] = 2;
    const CDSPModTransComp c = made(v);
    EXPECT_FALSE(c.isAutoGain());
    EXPECT_FALSE(c.isFeedback());
    EXPECT_EQ(c.getMode(), 0);
    // Auto-gain off: the target is outgain1 exactly.
    v[6] = 0.37;
    EXPECT_EQ(made(v).getOutTarget(), 0.37);
}

TEST(DSPModTransComp, ModeRoundingAndLegacyT3)
{
    struct {
        double slot;
        int mode;
    } rounding[] = { { 0.49, 0 }, { 0.5, 1 }, { 1.49, 1 }, { 1.5, 2 }, { -0.5, -1 }, { -0.4, 0 }, { 5, 5 } };
    for (const auto& k : rounding)
        EXPECT_EQ(made(compressorSlots(k.slot, 0, 0)).getMode(), k.mode) << k.slot;

    const Signal x = whiteNoise(3000, 4, 0.8);
    CDSPModTransComp t3 = made(compressorSlots(2, 1, 1));
    const Signal expected = runBlocks(t3, x, 512);
    for (double mode : { 3.0, 4.0, 5.0, -1.0, 7.0 }) {
        CDSPModTransComp c = made(compressorSlots(mode, 1, 1));
        EXPECT_EQ(runBlocks(c, x, 512), expected) << mode;
    }
    for (double mode : { 0.0, 1.0 }) {
        CDSPModTransComp c = made(compressorSlots(mode, 1, 1));
        EXPECT_NE(runBlocks(c, x, 512), expected) << mode;
    }
}

TEST(DSPModTransComp, ThresholdChangeKeepsTheEnvelopeWhileRestartResets)
{
    for (double mode : { 0.0, 1.0, 2.0 }) {
        const Slots v = compressorSlots(mode, 1, 1);
        CDSPModTransComp c = made(v);
        runBlocks(c, whiteNoise(4000, 6, 0.9), 512);
        const double detector = c.getDetectorGain();
        const double gain = c.getOutGain();
        ASSERT_LT(detector, 0.99) << mode; // it does compress

        Slots changed = v;
        changed[0] = -12;
        c.applySlots(changed.data(), 48000.0, false);
        EXPECT_EQ(c.getDetectorGain(), detector) << mode;
        EXPECT_EQ(c.getOutGain(), gain) << mode;
        EXPECT_NE(c.getOutTarget(), gain) << mode; // the output gain glides from there
        // The next gain continues the envelope: one sample's step, not a jump to rest.
        CDSPModTransComp fresh = made(changed);
        const double next = c.process(0.5);
        EXPECT_NE(next, fresh.process(0.5)) << mode;

        // A restart (a mode or gate change) returns to rest with the output gain at its target.
        c.applySlots(changed.data(), 48000.0, true);
        EXPECT_EQ(c.getDetectorGain(), 1.0) << mode;
        EXPECT_EQ(c.getOutGain(), c.getOutTarget()) << mode;
        CDSPModTransComp again = made(changed);
        const Signal x = whiteNoise(500, 7, 0.9);
        EXPECT_EQ(runBlocks(c, x, 37), runBlocks(again, x, 37)) << mode;
    }
}

TEST(DSPModTransComp, FirstUpdateIsAlwaysAFullReset)
{
    CDSPModTransComp c;
    EXPECT_FALSE(c.isInitialised());
    const Slots v = compressorSlots(1, 1, 1);
    c.applySlots(v.data(), 48000.0, false);
    EXPECT_TRUE(c.isInitialised());
    EXPECT_EQ(c.getOutGain(), c.getOutTarget());
    EXPECT_EQ(c.getDetectorGain(), 1.0);
}

TEST(DSPModTransComp, FeedbackSquaresTheLegacyOutputs)
{
    const Signal x = whiteNoise(2000, 9, 0.9);
    for (double mode : { 0.0, 1.0, 2.0 }) {
        for (double fb : { 0.0, 1.0 }) {
            CDSPModTransComp c = made(compressorSlots(mode, fb, 1));
            for (double in : x) {
                const double out = c.process(in);
                const double d = c.getDetectorGain();
                if (mode == 0.0) // w, whatever the feedback: D is its square root
                    ASSERT_NEAR(out, d * d * c.getOutGain(), 1e-15) << fb;
                else if (fb == 1.0)
                    ASSERT_EQ(out, d * d * c.getOutGain()) << mode;
                else
                    ASSERT_EQ(out, d * c.getOutGain()) << mode;
            }
        }
    }
}

TEST(DSPModTransComp, AfterClearQuietInputsGiveTheTargetExactly)
{
    for (double autoGain : { 0.0, 1.0 }) {
        Slots v = compressorSlots(0, 1, autoGain);
        CDSPModTransComp c = made(v);
        runBlocks(c, whiteNoise(3000, 10, 0.9), 512);
        c.clear();
        const double target = c.getOutTarget();
        if (autoGain == 1.0)
            ASSERT_NE(target, 1.0);
        else
            ASSERT_EQ(target, v[6]);
        // At or below threshold minus half the knee: -27 dB.
        for (double level : { -27.0, -40.0, -200.0 }) {
            EXPECT_EQ(c.process(dbToRatio(level)), target) << level;
            EXPECT_EQ(c.process(-dbToRatio(level)), target) << level;
        }
        EXPECT_EQ(c.process(0.0), target);
    }
}

TEST(DSPModTransComp, CalibrationDependsOnlyOnTheSettings)
{
    const Slots v = compressorSlots(0, 1, 1);
    CDSPModTransComp a = made(v, 44100.0);
    CDSPModTransComp b = made(v, 96000.0);
    EXPECT_EQ(a.getOutTarget(), b.getOutTarget());
    runBlocks(a, whiteNoise(1000, 3), 37);
    a.applySlots(v.data(), 44100.0, false);
    EXPECT_EQ(a.getOutTarget(), b.getOutTarget());
    // The product gate: the target is outgain1 whatever the auto-gain slot says.
    EXPECT_EQ(made(productSlots()).getOutTarget(), 1.0);
}

TEST(DSPModTransComp, OnsetAverageIsNeverReset)
{
    CDSPModTransComp c = made(productSlots());
    runBlocks(c, whiteNoise(2000, 12, 0.5), 512);
    const double onset = c.getOnsetAverage();
    ASSERT_GT(onset, 0.0);
    c.clear();
    EXPECT_EQ(c.getOnsetAverage(), onset);
    // The calibration advances it like any processing, but a restart does not zero it.
    const Slots v = productSlots();
    c.applySlots(v.data(), 48000.0, true);
    EXPECT_NE(c.getOnsetAverage(), 0.0);
}

TEST(DSPModTransComp, NegativeAndNaNInputsDoNotPoisonTheState)
{
    const Signal x = whiteNoise(3000, 13, 0.9);
    Signal negated(x.size()), withNaN = x, zeroed = x;
    for (size_t i = 0; i < x.size(); ++i)
        negated[i] = -std::fabs(x[i]);
    Signal magnitude(x.size());
    for (size_t i = 0; i < x.size(); ++i)
        magnitude[i] = std::fabs(x[i]);
    for (size_t i = 100; i < x.size(); i += 97) {
        withNaN[i] = std::numeric_limits<double>::quiet_NaN();
        zeroed[i] = 0.0;
    }
    const std::vector<Slots> configs = { productSlots(), compressorSlots(0, 1, 1), compressorSlots(1, 1, 1),
        compressorSlots(1, 0, 0), compressorSlots(2, 1, 1) };
    for (const Slots& v : configs) {
        CDSPModTransComp a = made(v), b = made(v), c = made(v), d = made(v);
        const Signal fromNegative = runBlocks(a, negated, 37);
        EXPECT_EQ(fromNegative, runBlocks(b, magnitude, 37)) << v[10];
        const Signal fromNaN = runBlocks(c, withNaN, 512);
        EXPECT_EQ(fromNaN, runBlocks(d, zeroed, 512)) << v[10];
        EXPECT_TRUE(allFinite(fromNegative));
        EXPECT_TRUE(allFinite(fromNaN));
    }
}

TEST(DSPModTransComp, MatchesThePlainModel)
{
    constexpr size_t Length = 6000;
    struct {
        const char* name;
        Slots slots;
    } configs[] = {
        { "product gate", productSlots() },
        { "fallbacks", fallbackSlots() },
        { "New", compressorSlots(0, 0, 1) },
        { "New feedback", compressorSlots(0, 1, 1) },
        { "Legacy T1", compressorSlots(1, 0, 1) },
        { "Legacy T1 feedback", compressorSlots(1, 1, 0) },
        { "Legacy T3", compressorSlots(2, 0, 0) },
        { "Legacy T3 feedback", compressorSlots(4, 1, 1) },
        { "hard knee", { -18, 0.1, 0, 0.001, 0.05, 1, 1, 0.8, 0, 0, 0 } },
    };
    for (double rate : KernelRates) {
        for (const CKernelSignal& s : kernelSignals(Length, rate)) {
            for (const auto& config : configs) {
                CRefComp<long double> ref(config.slots, rate);
                const RefSignal expected = ref.run(s.samples);
                for (int chunk : KernelChunks) {
                    CDSPModTransComp c = made(config.slots, rate);
                    EXPECT_NEAR(c.getOutTarget(), static_cast<double>(ref.target), 1e-12 * std::fabs(c.getOutTarget()))
                        << config.name;
                    const Signal y = runBlocks(c, s.samples, chunk);
                    const std::string where = std::string(config.name) + " " + s.name + " at "
                        + std::to_string(rate) + " chunk " + std::to_string(chunk);
                    ASSERT_TRUE(allFinite(y)) << where;
                    EXPECT_LE(relativeRmsError(y, expected), 1e-12) << where;
                }
            }
        }
    }
}

TEST(DSPModTransComp, BlocksAndUpdatesNeitherAllocateNorLock)
{
    LUMO_REQUIRE_ALLOCATION_COUNTER();
    const Signal x = whiteNoise(512, 2);
    Signal y(512);
    std::vector<CDSPModTransComp> comps = { made(productSlots()), made(compressorSlots(1, 1, 1)),
        made(compressorSlots(2, 1, 1)) };
    for (CDSPModTransComp& c : comps)
        c.processBlock(x.data(), y.data(), 512);
    std::vector<Slots> automated(8, productSlots());
    for (size_t block = 0; block < automated.size(); ++block)
        automated[block][0] = -40.0 + static_cast<double>(block);
    AllocationCounter counter;
    for (const Slots& v : automated) {
        for (CDSPModTransComp& c : comps) {
            // The threshold automated every block re-runs the calibration.
            c.applySlots(v.data(), 48000.0, false);
            c.processBlock(x.data(), y.data(), 512);
        }
    }
    EXPECT_TRUE(counter.isQuiet()) << counter.describe();
}

} // namespace
} // namespace lumo
