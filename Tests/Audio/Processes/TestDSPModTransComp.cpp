// The transient compressor's gain computer: its curve, calibration, detectors and resets, and a
// plain long-double model of the same formulas written here, run on the three detectors.
#include "CDSPModTransComp.h"

#include "AllocationCounter.h"
#include "KernelSignals.h"
#include "TransCompReference.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace lumo {
namespace {

using namespace testsupport;
using namespace comptest;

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

// An infinite sample would leave the gate's onset average NaN, and Legacy T1's peaks and output
// NaN, for good: it counts as 0, as NaN does.
TEST(DSPModTransComp, NegativeAndNonFiniteInputsDoNotPoisonTheState)
{
    const Signal x = whiteNoise(3000, 13, 0.9);
    Signal negated(x.size()), withNaN = x, zeroed = x;
    for (size_t i = 0; i < x.size(); ++i)
        negated[i] = -std::fabs(x[i]);
    Signal magnitude(x.size());
    for (size_t i = 0; i < x.size(); ++i)
        magnitude[i] = std::fabs(x[i]);
    const double nonFinite[] = { std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity(),
        -std::numeric_limits<double>::infinity() };
    for (size_t i = 100, n = 0; i < x.size(); i += 97, ++n) {
        withNaN[i] = nonFinite[n % 3];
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
        EXPECT_TRUE(std::isfinite(c.getOnsetAverage()));
        EXPECT_TRUE(std::isfinite(c.getDetectorGain()));
    }
}

// The gate's onset test decides by a product away from the 6 dB bound: it must agree with the
// decibel comparison everywhere, at near ties, at the ends of the range and at zero and infinity.
TEST(DSPModTransComp, OnsetTestDecidesAsTheDecibelComparison)
{
    constexpr double DbPerNeper = 8.685889638065037;
    constexpr double Threshold = -30.0;
    const double rise = std::pow(10.0, 0.3);
    int onsets = 0, others = 0;
    for (double average : { 0.0, 4e-310, 1e-308, 1e-300, 1e-6, 0.01, 0.5, 1.0, 1e300, 1e308 }) {
        std::vector<double> inputs = { 0.0, std::numeric_limits<double>::infinity(), average };
        for (double delta : { -1e-3, -1e-8, -1e-12, -1e-15, 0.0, 1e-15, 1e-12, 1e-8, 1e-3 })
            inputs.push_back(average * rise * (1.0 + delta));
        for (double x : inputs) {
            const double u = (DbPerNeper * std::log(x) - Threshold) * -1.0;
            const bool expected = (DbPerNeper * std::log(average) - Threshold) * -1.0 - u < 6.0;
            EXPECT_EQ(CDSPModTransComp::underOnsetRise(x, u, average, Threshold), expected)
                << "x " << x << " average " << average;
            ++(expected ? others : onsets);
        }
    }
    EXPECT_GT(onsets, 20);
    EXPECT_GT(others, 20);
}

// Inputs under the knee get a gain of 1 by a bound on the input instead of a logarithm: near
// the bound, and everywhere else, the gain must be the bits of the curve taken through the
// logarithm, for gates and compressors at any threshold and knee.
TEST(DSPModTransComp, KneeBoundDecidesAsTheLogarithm)
{
    constexpr double DbPerNeper = 8.685889638065037;
    constexpr double NeperPerDb = 0.11512925464970228;
    int under = 0, over = 0;
    for (double gate : { 0.0, 1.0 }) {
        for (double threshold : { -80.0, -30.0, 0.0, 12.0 }) {
            for (double knee : { 0.0, 0.001, 6.0, 24.0 }) {
                Slots v = productSlots();
                v[0] = threshold;
                v[2] = knee;
                v[9] = gate;
                const CDSPModTransComp c = made(v);
                const double polarity = gate >= 0.5 ? -1.0 : 1.0;
                const double slope = c.getSlope(), kneeLo = c.getKneeLo(), kneeHi = c.getKneeHi();
                const double kneeC = std::tan((3.141592653589793 - std::atan(-slope)) * 0.5) * kneeLo;
                const auto expected = [&](double x) {
                    const double u = (DbPerNeper * std::log(x) - threshold) * polarity;
                    if (kneeLo >= u)
                        return 1.0;
                    if (u >= kneeHi)
                        return std::exp(slope * u * NeperPerDb);
                    const double o = u - kneeLo;
                    return std::exp((std::sqrt(kneeC * kneeC - o * o) + kneeC) * NeperPerDb);
                };
                const double edge = std::exp((threshold + polarity * kneeLo) * NeperPerDb);
                std::vector<double> inputs = { 0.0, 4e-310, 1e-12, 1.0, 1e300, std::numeric_limits<double>::max() };
                for (double delta : { -1e-3, -1e-8, -1e-10, -1e-12, -1e-15, 0.0, 1e-15, 1e-12, 1e-10, 1e-8, 1e-3 })
                    inputs.push_back(edge * (1.0 + delta));
                // The doubles next to the edge, where the logarithm's rounding decides.
                double below = edge, above = edge;
                for (int step = 0; step < 8; ++step) {
                    below = std::nextafter(below, 0.0);
                    above = std::nextafter(above, std::numeric_limits<double>::infinity());
                    inputs.push_back(below);
                    inputs.push_back(above);
                }
                for (double x : inputs) {
                    const double want = expected(x);
                    EXPECT_EQ(c.targetGain(x), want) << "gate " << gate << " threshold " << threshold << " knee "
                                                     << knee << " x " << x;
                    ++(want == 1.0 ? under : over);
                }
            }
        }
    }
    EXPECT_GT(under, 100);
    EXPECT_GT(over, 100);
}

// The curve remembers its last input beyond the knee: a change of settings must not leave the old
// curve's gain behind for the same input, whichever setting changes and however it is applied.
// The calibration's inputs stay under 0.5: over a high threshold they never reach the curve.
TEST(DSPModTransComp, RepeatedInputsTakeTheCurveOfThePresentSettings)
{
    Slots compressor = compressorSlots(0, 0, 1);
    compressor[0] = 0.0;
    struct {
        const char* name;
        Slots base;
        int slot;
        double value;
        bool restart;
    } changes[] = { { "gate threshold", productSlots(), 0, -50.0, false },
        { "gate ratio", productSlots(), 1, 0.2, false }, { "gate knee", productSlots(), 2, 20.0, false },
        { "gate off", productSlots(), 9, 0.0, true },
        { "compressor threshold over the calibration", compressor, 0, 12.0, false },
        { "compressor ratio", compressor, 1, 0.5, false }, { "compressor feedback", compressor, 8, 1.0, true } };
    for (const auto& change : changes) {
        for (double x : { 1e-11, 0.001, 0.02, 10.0, 100.0 }) {
            Slots v = change.base;
            CDSPModTransComp c = made(v);
            const double before = c.targetGain(x);
            EXPECT_EQ(c.targetGain(x), before) << change.name;
            v[static_cast<size_t>(change.slot)] = change.value;
            c.applySlots(v.data(), 48000.0, change.restart);
            const CDSPModTransComp fresh = made(v);
            EXPECT_EQ(c.targetGain(x), fresh.targetGain(x)) << change.name << " x " << x;
        }
    }
}

// A block runs its static curve ahead of the envelope in stretches: the results must be those of
// one sample at a time, whatever the block sizes, across stretch boundaries and for any input.
TEST(DSPModTransComp, BlocksGiveTheBitsOfOneSampleAtATime)
{
    Signal x = whiteNoise(4000, 29, 0.9);
    for (size_t i = 0; i < x.size(); ++i) {
        if (i % 3 == 0)
            x[i] *= 0.001; // quiet samples reach the knee and beyond
        if (i % 211 == 5)
            x[i] = std::numeric_limits<double>::quiet_NaN();
    }
    const std::vector<Slots> configs = { productSlots(), comptest::fallbackSlots(), compressorSlots(0, 0, 1),
        compressorSlots(0, 1, 1), compressorSlots(1, 0, 1), compressorSlots(2, 1, 0) };
    for (const Slots& v : configs) {
        CDSPModTransComp single = made(v);
        Signal expected(x.size());
        for (size_t i = 0; i < x.size(); ++i)
            expected[i] = single.process(x[i]);
        for (int chunk : { 1, 37, 63, 64, 65, 512, 1000 }) {
            CDSPModTransComp c = made(v);
            EXPECT_EQ(runBlocks(c, x, chunk), expected) << "mode " << v[10] << " gate " << v[9] << " chunk " << chunk;
        }
    }
}

// x with every 50th sample at the gate's onset bound, 6 dB over the onset average it makes: the
// product cannot decide there, and the test falls to the logarithm.
Signal onsetTies(const Slots& v, Signal x)
{
    const double rise = std::pow(10.0, 0.3);
    CDSPModTransComp c = made(v);
    for (size_t i = 0; i < x.size(); ++i) {
        if (i % 50 == 49) {
            // The average's coefficient, from one step of a copy (the open gate moves it).
            CDSPModTransComp probe = c;
            const double before = probe.getOnsetAverage();
            probe.process(0.9);
            const double k = (probe.getOnsetAverage() - before) / (0.9 - before);
            x[i] = rise * before * (1.0 - k) / (1.0 - rise * k);
        }
        c.process(x[i]);
    }
    return x;
}

// Two channels in the lanes of a pair must keep each channel's own bits: lanes on the same side
// of the envelope or on different sides, onset tests decided by the product or left to the
// logarithm, across stretches and in place. Settings the lanes cannot share run one channel after
// the other.
TEST(DSPModTransComp, PairedChannelsMatchSingleChannelsBitForBit)
{
    Signal steady = whiteNoise(3000, 51, 0.9), gated = whiteNoise(3000, 52, 0.9);
    for (size_t i = 0; i < gated.size(); ++i) {
        if ((i / 150) % 2 == 1)
            gated[i] *= 0.003; // the gate closes and opens again: the lanes part ways
    }
    steady[700] = std::numeric_limits<double>::quiet_NaN();
    const Signal ties = onsetTies(productSlots(), steady);

    Slots quickGate = productSlots();
    quickGate[0] = -45;
    quickGate[3] = 0.003;
    quickGate[4] = 0.05;
    struct {
        const char* name;
        Slots a, b;
        const Signal &xa, &xb;
        std::vector<int> chunks;
    } cases[] = {
        { "product gates", productSlots(), productSlots(), steady, gated, { 1, 37, 64, 65, 512 } },
        { "two gates", quickGate, productSlots(), gated, steady, { 37, 512 } },
        { "compressors", compressorSlots(0, 0, 1), compressorSlots(0, 0, 0), steady, gated, { 37, 512 } },
        { "gate beside compressor", productSlots(), compressorSlots(0, 0, 1), gated, steady, { 37 } },
        { "feedback beside plain", compressorSlots(0, 1, 1), compressorSlots(0, 0, 1), steady, gated, { 37 } },
        { "legacy beside gate", compressorSlots(1, 0, 1), productSlots(), steady, gated, { 37 } },
        { "onset ties", productSlots(), productSlots(), ties, gated, { 37, 512 } },
        { "onset ties in the second lane", productSlots(), productSlots(), gated, ties, { 64 } },
    };
    for (const auto& c : cases) {
        for (int chunk : c.chunks) {
            CDSPModTransComp a = made(c.a), b = made(c.b), pa = made(c.a), pb = made(c.b);
            const Signal ya = runBlocks(a, c.xa, chunk), yb = runBlocks(b, c.xb, chunk);
            Signal pairA(c.xa.size()), pairB = c.xb; // B in place
            forEachChunk(c.xa.size(), chunk, [&](size_t at, int n) {
                CDSPModTransComp::processPair(pa, c.xa.data() + at, pairA.data() + at, pb, pairB.data() + at,
                    pairB.data() + at, n);
            });
            const std::string where = std::string(c.name) + " chunk " + std::to_string(chunk);
            EXPECT_EQ(pairA, ya) << where;
            EXPECT_EQ(pairB, yb) << where;
            for (const auto& [paired, single] : { std::pair(&pa, &a), std::pair(&pb, &b) }) {
                EXPECT_EQ(paired->getDetectorGain(), single->getDetectorGain()) << where;
                EXPECT_EQ(paired->getOutGain(), single->getOutGain()) << where;
                EXPECT_EQ(paired->getOnsetAverage(), single->getOnsetAverage()) << where;
            }
        }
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
        { "fallbacks", comptest::fallbackSlots() },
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
    // Two channels in one pass, as a stereo node runs them.
    CDSPModTransComp left = made(productSlots()), right = made(productSlots());
    Signal z(512);
    CDSPModTransComp::processPair(left, x.data(), y.data(), right, x.data(), z.data(), 512);
    AllocationCounter counter;
    for (const Slots& v : automated) {
        for (CDSPModTransComp& c : comps) {
            // The threshold automated every block re-runs the calibration.
            c.applySlots(v.data(), 48000.0, false);
            c.processBlock(x.data(), y.data(), 512);
        }
        left.applySlots(v.data(), 48000.0, false);
        CDSPModTransComp::processPair(left, x.data(), y.data(), right, x.data(), z.data(), 512);
    }
    EXPECT_TRUE(counter.isQuiet()) << counter.describe();
}

} // namespace
} // namespace lumo
