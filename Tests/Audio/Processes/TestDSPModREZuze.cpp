// The tube kernel: its curve and load-line numbers, its rest behaviour, the kernel choice, and
// all three kernels on the ten factory voicings against a plain long-double model of the same
// formulas written here.
#include "CDSPModREZuze.h"

#include "AllocationCounter.h"
#include "KernelSignals.h"
#include "NonFiniteSupport.h"
#include "BandRingBound.h"
#include "DSPTubeLoopBound.h"
#include "DSPTubeLoopLevel.h"
#include "TubeClosedLoop.h"
#include "TubeReference.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <string>
#include <vector>

namespace lumo {
namespace {

using namespace testsupport;
using namespace tubetest;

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

// The loops' clip beyond the threshold, from |w|, A and B scaled by the control's denominator p:
// (A + B) - num / den is the clip's magnitude whatever p is, from just past the threshold to far
// beyond it, and a distance whose quartic overflows leaves exactly the limit.
TEST(DSPModREZuze, KneeBeyondTheThresholdFromScaledParts)
{
    struct {
        double a, b;
    } knees[] = { { 0.25, 0.75 }, { 0.7079457843841379, 0.2920542156158621 }, { 3.2, 1e-4 }, { 0.001, 9.999 } };
    for (const auto& k : knees) {
        for (double over : { 1e-9, 1e-3, 0.2, 1.0, 7.5, 1e4 }) {
            const double w = k.a + over * k.b;
            const double expected = CDSPModREZuze::clip(w, k.a, k.b);
            for (double p : { 1.0, 24.0, 3.7e5, 1e12 }) {
                const CQuotient<double> cut = CDSPModREZuze::kneeBeyond(w * p, k.a * p, k.b * p, k.b);
                EXPECT_NEAR((k.a + k.b) - cut.num / cut.den, expected, 4e-16 * (k.a + k.b))
                    << k.a << " " << k.b << " over " << over << " p " << p;
            }
        }
    }
    const CQuotient<double> far = CDSPModREZuze::kneeBeyond(1e300, 0.25, 0.75, 0.75);
    EXPECT_EQ(1.0 - far.num / far.den, 1.0);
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
    constexpr double Bound = CDSPModREZuze::MaxMakeupGain;
    struct {
        double limit, bias, knee, gain;
        double expected; // < 0: finite, below the bound
    } cases[] = {
        { 1, 2, 1, 1, Bound },     // every probe on the flat top: Q is vanishingly small
        { 1, -2, 1, 1, Bound },    // the same below
        { 1, 5, 0.5, 1, Bound },
        { 1, 0, 1, 1e-9, Bound },  // probes too small to leave any power
        { 1, -2, dbToRatio(12), 1, Bound }, // a bias deep in the knee: the quotient alone is +26 dB
        { 1, 0, 1, 1, -1 },        // a hard knee at 0 dB: ordinary
        { 1, 0.5, 1, 1, -1 },
        { 1, 0, 1, 0.2, -1 },      // a low gain made up (5), below the bound
    };
    for (const auto& c : cases) {
        CDSPModREZuze k;
        k.setLoadLine(0, c.limit, c.bias, c.knee, c.gain);
        const double m = k.getLoadLine(0).outGain;
        ASSERT_TRUE(std::isfinite(m));
        if (c.expected > 0)
            EXPECT_EQ(m, c.expected) << c.bias << " " << c.knee;
        else
            EXPECT_LT(m, Bound) << c.bias << " " << c.knee;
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
    // At rest beyond the knee's threshold, with the crossover resting on 0 and a large output gain,
    // a clipped sample's next control value must still cancel to exactly the rest's.
    Slots beyond = defaultSlots();
    beyond[1] = beyond[4] = 0.8;
    beyond[2] = beyond[5] = 100.0;
    beyond[11] = 1.0;
    beyond[23] = 1000.0;
    cases.push_back({ "beyond the threshold", beyond });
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
                    const RefSignal expected = refTubeAsBounded<long double>(v, rate).run(s.samples);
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

// The control value's polynomials reach c^4 of the crossover input: the slots at the ends of
// their ranges, on inputs up to far beyond any gain, stay finite, and on the model wherever the
// model's own input is in range.
TEST(DSPModREZuze, ExtremeSlotsAndLoudInputsStayFinite)
{
    const double loud = dbToRatio(60);
    const struct {
        const char* name;
        std::vector<std::pair<int, double>> slots;
    } cases[] = {
        { "input gain +60 dB", { { 15, loud } } },
        { "input and crossover gains +60 dB", { { 15, loud }, { 11, loud } } },
        { "crossover bias +1 at +60 dB", { { 12, 1.0 }, { 11, loud } } },
        { "crossover bias -1", { { 12, -1.0 } } },
        { "crossover bias 10", { { 12, 10.0 }, { 15, loud } } },
        { "every gain +60 dB", { { 15, loud }, { 11, loud }, { 6, loud }, { 23, loud }, { 18, loud }, { 19, 1.0 } } },
    };
    for (const auto& c : cases) {
        for (const CKernelChoice& choice : KernelChoices) {
            Slots v = defaultSlots();
            for (const auto& [slot, value] : c.slots)
                v[slot] = value;
            if (choice.feedback >= 0)
                v[8] = choice.feedback;
            v[17] = choice.monitor;
            for (double amplitude : { 1.0, 1e3, 1e150 }) {
                const Signal x = whiteNoise(4096, 9, amplitude);
                CDSPModREZuze k;
                k.applySlots(v.data(), 48000.0);
                const Signal y = runKernel(k, x, 37);
                const std::string where = std::string(c.name) + " " + choice.name + " at " + std::to_string(amplitude);
                ASSERT_TRUE(allFinite(y)) << where;
                if (amplitude <= 1e3) {
                    EXPECT_LE(relativeRmsError(y, refTubeAsBounded<long double>(v, 48000.0).run(x)), 1e-12) << where;
                }
            }
        }
    }
}

// Two channels in one pass give each channel exactly what it gets alone, in every kernel: for
// kernels of different voicings, for a channel driven hard beside a silent one (the two take
// different sides of the clip, and silence must stay exactly silent), for kernels init set to
// different modes or resting on different sides of the threshold (run one after the other), and
// with an output written over its own input.
TEST(DSPModREZuze, PairedChannelsMatchSingleChannelsBitForBit)
{
    const Signal x = whiteNoise(3000, 41);
    struct {
        const char* name;
        int voicingA, voicingB;
        double modeB; // -1: as A; else the B's monitor switch
        double levelB;
    } cases[] = { { "same voicing", 0, 0, -1, 0.5 }, { "two voicings", 1, 6, -1, 0.5 },
        { "hard beside silent", 4, 4, -1, 0.0 }, { "silent beside hard", 5, 2, -1, 8.0 },
        { "monitor against audio", 2, 3, 1.0, 0.5 }, { "rests within and beyond the threshold", 2, 1, -1, 0.5 } };
    for (const auto& c : cases) {
        const Signal z = whiteNoise(3000, 42, c.levelB);
        const Signal& xa = c.levelB > 1.0 ? whiteNoise(3000, 43, 0.0) : x;
        for (const CKernelChoice& choice : KernelChoices) {
            Slots va = voicings()[c.voicingA].slots, vb = voicings()[c.voicingB].slots;
            for (Slots* v : { &va, &vb }) {
                if (choice.feedback >= 0)
                    (*v)[8] = choice.feedback;
                (*v)[17] = choice.monitor;
            }
            if (c.modeB >= 0)
                vb[17] = choice.monitor >= 0.5 ? 0.0 : c.modeB;
            for (int chunk : KernelChunks) {
                CDSPModREZuze a, b, pa, pb;
                a.applySlots(va.data(), 48000.0);
                pa.applySlots(va.data(), 48000.0);
                b.applySlots(vb.data(), 48000.0);
                pb.applySlots(vb.data(), 48000.0);
                const Signal ya = runKernel(a, xa, chunk), yb = runKernel(b, z, chunk);
                Signal pairA(xa.size()), pairB = z; // B in place
                forEachChunk(xa.size(), chunk, [&](size_t at, int n) {
                    CDSPModREZuze::processPair(pa, xa.data() + at, pairA.data() + at, pb, pairB.data() + at,
                        pairB.data() + at, n);
                });
                const std::string where = std::string(c.name) + " " + choice.name + " chunk " + std::to_string(chunk);
                EXPECT_EQ(pairA, ya) << where;
                EXPECT_EQ(pairB, yb) << where;
                EXPECT_EQ(pa.getS1(), a.getS1()) << where;
                EXPECT_EQ(pb.getS2(), b.getS2()) << where;
            }
        }
    }
}

// A NaN or an infinity reaching the kernel leaves its feedback chain at the end of its block, in
// every kernel and voicing, alone and beside a clean channel in one pass (which it never touches).
TEST(DSPModREZuze, NonFiniteInputLeavesTheStateAtTheEndOfItsBlock)
{
    constexpr int Block = 128;
    const Signal clean = whiteNoise(Block * 24, 51, 0.5), other = whiteNoise(Block * 24, 52, 0.5);
    for (const CVoicing& voicing : voicings())
        for (const CKernelChoice& choice : KernelChoices) {
            Slots v = voicing.slots;
            if (choice.feedback >= 0)
                v[8] = choice.feedback;
            v[17] = choice.monitor;
            const auto made = [&] {
                CDSPModREZuze k;
                k.applySlots(v.data(), 48000.0);
                return k;
            };
            CDSPModREZuze reference = made();
            const Signal expected = runKernel(reference, clean, Block);
            CDSPModREZuze otherAlone = made();
            const Signal otherExpected = runKernel(otherAlone, other, Block);
            for (double bad : NonFiniteValues)
                for (size_t at : badPositions(Block)) {
                    Signal spoilt = clean;
                    spoilt[at] = bad;
                    const std::string where = std::string(voicing.name) + " " + choice.name + ", "
                        + nonFiniteName(bad) + " at " + std::to_string(at);
                    CDSPModREZuze k = made();
                    EXPECT_EQ(healingFault(expected, runKernel(k, spoilt, Block), at, Block), "") << where;

                    CDSPModREZuze a = made(), b = made();
                    Signal pairA(spoilt.size()), pairB(other.size());
                    forEachChunk(spoilt.size(), Block, [&](size_t from, int n) {
                        CDSPModREZuze::processPair(a, spoilt.data() + from, pairA.data() + from, b,
                            other.data() + from, pairB.data() + from, n);
                    });
                    EXPECT_EQ(healingFault(expected, pairA, at, Block), "") << where << " in a pair";
                    EXPECT_EQ(pairB, otherExpected) << where << ": the clean lane";
                }
        }
}

// The crossover low-pass is designed below half the rate whatever its frequency: at every rate,
// frequencies up to and past half the rate (and the ends of the slot's range) give finite, sounding
// output, and a frequency past the limit sounds as the limit itself.
TEST(DSPModREZuze, CrossoverAtAndPastHalfTheRateStaysFinite)
{
    const double rates[] = { 8000.0, 11025.0, 16000.0, 22050.0, 32000.0, 44100.0, 48000.0, 96000.0, 192000.0 };
    for (double rate : rates) {
        const double half = rate / 2.0;
        const double frequencies[] = { 0.0, 20.0, 3000.0, 0.4 * rate, 0.45 * rate, half - 10.0, half - 0.01, half,
            half + 1.0, 0.75 * rate, rate, 21000.0, 1e6 };
        const Signal x = whiteNoise(2048, 61, 0.5);
        for (const CKernelChoice& choice : KernelChoices) {
            Slots v = defaultSlots();
            if (choice.feedback >= 0)
                v[8] = choice.feedback;
            v[17] = choice.monitor;
            v[13] = CDSPModREZuze::MaxXoverFraction * rate;
            CDSPModREZuze limit;
            limit.applySlots(v.data(), rate);
            const Signal atLimit = runKernel(limit, x, 256);
            for (double f : frequencies) {
                v[13] = f;
                CDSPModREZuze k;
                k.applySlots(v.data(), rate);
                const Signal y = runKernel(k, x, 256);
                const std::string where
                    = std::string(choice.name) + " at " + std::to_string(rate) + " Hz, crossover " + std::to_string(f);
                EXPECT_EQ(firstNonFinite(y), y.size()) << where;
                EXPECT_GT(rmsOf(y, 0), 1e-3) << where;
                if (f >= CDSPModREZuze::MaxXoverFraction * rate) {
                    EXPECT_EQ(y, atLimit) << where;
                }
            }
        }
    }
}

// The crossover low-pass neither rings nor lags past MaxXoverRing, at any frequency, bandwidth and
// rate: a band too narrow is widened, and one so wide that the design degenerates (a real pole
// near 1 or -1) is narrowed until that pole dies within MaxXoverLag. In between, and for every
// voicing, the band is the design's own.
TEST(DSPModREZuze, TheCrossoverNeitherRingsNorLagsPastItsBounds)
{
    // The largest pole radius of z^2 - a1' z - a2', from (z - 1)^2 + beta (z - 1) + gamma.
    const auto radius = [](const CTubeLoop& loop) {
        const std::complex<double> root = std::sqrt(std::complex<double>(loop.lpBeta * loop.lpBeta - 4.0 * loop.lpGamma));
        return std::max(std::abs(1.0 + (-loop.lpBeta + root) / 2.0), std::abs(1.0 + (-loop.lpBeta - root) / 2.0));
    };
    struct {
        double freq, bw;
        const char* band; // "narrow", "wide", "top" (wide at 44.1 and 48 kHz, not at 96) or "" (as designed)
    } cases[] = { { 20, 0.01, "narrow" }, { 100, 0.01, "narrow" }, { 20, 7, "wide" }, { 37.7, 7, "wide" },
        { 21000, 4.7, "top" }, { 21000, 7, "top" }, { 690, 0.01, "" }, { 3000, 2, "" }, { 20, 2, "" },
        { 21000, 1, "" }, { 64.90547620259481, 0.05827089141425847, "" }, { 3092.674901890687, 3.562274756845336, "" } };
    for (double rate : { 44100.0, 48000.0, 96000.0 })
        for (const auto& c : cases) {
            Slots v = defaultSlots();
            v[13] = c.freq;
            v[14] = c.bw;
            CDSPModREZuze k;
            k.applySlots(v.data(), rate);
            const CTubeLoop& loop = k.getLoop();
            const std::string where = std::to_string(c.freq) + " Hz, " + std::to_string(c.bw) + " octaves at "
                + std::to_string(rate);
            // The ring-down by 1/e of the slower pole, in seconds.
            const double ring = 1.0 / ((1.0 - radius(loop)) * rate);
            EXPECT_LE(ring, CDSPModREZuze::MaxXoverRing * (1.0 + 1e-3)) << where;
            // The bandwidth term the kernel designed with, from gamma = 2 (1 - cos t) / (1 + alpha).
            const double t = 6.283185307179586 * std::min(c.freq, CDSPModREZuze::MaxXoverFraction * rate) / rate;
            const double alpha = 2.0 * std::pow(std::sin(t), 2) / (1.0 + std::cos(t)) / loop.lpGamma - 1.0;
            const double designed = std::sin(t) * std::sinh(0.34657359027997264 * t * c.bw / std::sin(t));
            const bool top = std::string(c.band) == "top";
            if (std::string(c.band) == "wide" || (top && rate < 96000.0)) {
                EXPECT_LE(ring, CDSPModREZuze::MaxXoverLag * (1.0 + 1e-9)) << where;
                EXPECT_LT(alpha, designed) << where;
            } else if (std::string(c.band) == "narrow") {
                EXPECT_NEAR(ring / CDSPModREZuze::MaxXoverRing, 1.0, 1e-3) << where;
                EXPECT_GT(alpha, designed) << where;
            } else {
                EXPECT_NEAR(alpha, designed, 1e-9 * designed) << where;
                EXPECT_LE(ring, top ? CDSPModREZuze::MaxXoverLag : CDSPModREZuze::MaxXoverRing) << where;
            }
        }
}

// A stage louder or driven harder than the voicings rings its crossover down faster: its rate rises
// so that it falls, past what alike bands about it lift it by at that rate, the stage's loudness
// excess (and as much of the bands' lag as that reaches) and its drive excess further within the
// fall time, as closed by the loop at rest (which slows it by 1 / (1 - K)); a stage no louder and
// driven no harder, and every voicing, keeps MaxXoverRing and its band as designed. "Soft"'s
// narrow band (0.121 s as voiced) driven hard rang on at 8 to 10.5 a second under Peaking bands at
// 65 Hz, lifted 26 to 41 dB past their gain.
TEST(DSPModREZuze, ALouderOrHarderDrivenStageRingsItsCrossoverDownFaster)
{
    const auto radius = [](const CTubeLoop& loop) {
        const std::complex<double> root = std::sqrt(std::complex<double>(loop.lpBeta * loop.lpBeta - 4.0 * loop.lpGamma));
        return std::max(std::abs(1.0 + (-loop.lpBeta + root) / 2.0), std::abs(1.0 + (-loop.lpBeta - root) / 2.0));
    };
    // "Soft" (its crossover at 64.9 Hz, 0.06 octave); In gain, Load 2 gain and the output from the
    // voicing's drive and level past both, in both paths.
    Slots soft {};
    for (const CVoicing& voicing : voicings())
        if (std::string(voicing.name) == "Soft")
            soft = voicing.slots;
    ASSERT_EQ(soft[13], 64.90547620259481);
    const struct {
        double inDb, load2Db, outDb;
    } cases[] = { { 0.0, 0.0, -24.0 }, { 0.0, 0.0, 0.0 }, { 10.0, 0.0, 0.0 }, { 20.0, 0.0, 0.0 }, { 30.0, 0.0, 0.0 },
        { 30.0, 12.0, 0.0 }, { 30.0, 24.0, 0.0 }, { 30.0, 24.0, 12.0 }, { 30.0, 24.0, 24.0 } };
    int slowedByTheLoop = 0;
    for (double rate : { 44100.0, 48000.0, 96000.0 })
        for (double feedback : { 0.0, 1.0 }) {
        double previous = CDSPModREZuze::MaxXoverRing;
        for (const auto& c : cases) {
            Slots v = soft;
            v[8] = feedback;
            v[15] = dbToRatio(c.inDb);
            v[6] = dbToRatio(c.load2Db);
            v[23] = dbToRatio(c.outDb);
            CDSPModREZuze k;
            k.applySlots(v.data(), rate);
            const std::string where = std::to_string(rate) + " fb " + std::to_string(feedback) + " in " + std::to_string(c.inDb) + " load 2 "
                + std::to_string(c.load2Db) + " out " + std::to_string(c.outDb);
            const CTubeLoop& loop = k.getLoop();
            const double lifted = std::log(tubeLoudest(loop) * TubeLiftAfter * TubeGainAfter / TubeSilence);
            const double excess = std::max(lifted - TubeHeldNepers, 0.0);
            // The drive: the input gain over the limit at the harder line.
            const double drive = std::max(loop.gain / (loop.thresh + loop.knee),
                (loop.gain + loop.gainDiff) / (loop.thresh + loop.threshDiff + loop.knee + loop.kneeDiff));
            EXPECT_NEAR(tubeDrive(loop), drive, 1e-12 * drive) << where;
            const double harder = std::max(std::log(drive / TubeHeldDrive), 0.0);
            // The pre-equalizer's lift, as far as the drive's excess reaches.
            const double louder = excess + std::min(excess, std::log(TubeLagExcess)) + harder
                + std::min(harder, std::log(TubePreLift));
            const double asked = tubeRingRate(1.0 / CDSPModREZuze::MaxXoverRing, louder);
            // The loop at rest, as it runs, slows the ring by 1 / (1 - K): the ring is shortened by
            // that, and no more.
            CTubeLoop running = loop;
            running.xoverGain = k.getLoopGain();
            const double slowed = louder > 0.0 ? tubeRestGain(running) : 0.0;
            ASSERT_LT(slowed, 1.0) << where;
            slowedByTheLoop += slowed > 0.01 ? 1 : 0;
            EXPECT_GE((1.0 - slowed) / k.getXoverRing(), asked * (1.0 - 1e-9)) << where;
            EXPECT_LE(1.0 / k.getXoverRing(), asked / (1.0 - TubeRestBound)) << where;
            if (slowed == 0.0) {
                EXPECT_NEAR(1.0 / k.getXoverRing(), asked, 1e-9 * asked) << where;
            }
            // The band (0.121 s as designed) is widened to just that ring where that is shorter:
            // its slower pole dies by 1/e in getXoverRing.
            const double ring = 1.0 / ((1.0 - radius(loop)) * rate);
            EXPECT_LE(ring, k.getXoverRing() * (1.0 + 1e-3)) << where;
            if (k.getXoverRing() < 0.12) {
                EXPECT_NEAR(ring / k.getXoverRing(), 1.0, 1e-3) << where;
            }
            if (louder == 0.0) {
                EXPECT_EQ(k.getXoverRing(), CDSPModREZuze::MaxXoverRing) << where;
            } else {
                EXPECT_LT(k.getXoverRing(), CDSPModREZuze::MaxXoverRing) << where;
            }
            previous = k.getXoverRing();
        }
        // Driven as hard as that, the ring dies at least at the rate past which the bands' lift
        // grows faster than the fall: about 13.6 a second.
        EXPECT_GE(1.0 / previous, tubeRingRate(1.0 / CDSPModREZuze::MaxXoverRing, 1e3) * (1.0 - 1e-9)) << rate;
        EXPECT_GT(1.0 / previous, 13.0) << rate;
    }
    // The feedback path's loop at rest keeps a gain where the ring crosses the real axis.
    EXPECT_GT(slowedByTheLoop, 0);
    for (double rate : { 44100.0, 48000.0, 96000.0 })
        for (const CVoicing& voicing : voicings()) {
            CDSPModREZuze k;
            k.applySlots(voicing.slots.data(), rate);
            const double ring = 1.0 / ((1.0 - radius(k.getLoop())) * rate);
            EXPECT_LT(ring, k.getXoverRing()) << voicing.name << " at " << rate;
            EXPECT_LE(tubeDrive(k.getLoop()), TubeHeldDrive) << voicing.name << " at " << rate;
        }
}

// The rate a ring must die at to fall a given number of nepers further, past what five alike bands
// ringing as long as they may lift it by at that rate, (A p - x) / (p - x) each, over what the fixed
// rate falls: reckoned here from the fall itself, by bisection. Beyond the rate where the lift grows
// as fast as the fall, a faster ring holds less, and the rate stays there.
TEST(DSPTubeLoopBound, TheRingRateFallsTheExcessPastTheBandsLiftAtThatRate)
{
    const double p = 1.0 / MaxBandRingSeconds, a = TubeBandGain;
    EXPECT_NEAR(std::pow(a, TubeLiftBands), TubeLiftAfter, 1e-9 * TubeLiftAfter);
    const auto fall = [&](double x) { return x * TubeFallSeconds - TubeLiftBands * std::log((a * p - x) / (p - x)); };
    const double base = 1.0 / CDSPModREZuze::MaxXoverRing;
    // The peak, by a fine scan below p.
    double peak = base;
    for (double x = base; x < p; x += 1e-4)
        if (fall(x) > fall(peak))
            peak = x;
    double previous = base;
    for (double nepers : { 0.0, 1e-6, 0.5, 1.0, 2.0, 3.0, 4.0, 5.0, 5.5, 6.0, 10.0, 40.0 }) {
        const double x = tubeRingRate(base, nepers);
        const std::string where = std::to_string(nepers) + " nepers";
        EXPECT_GE(x, previous) << where;
        EXPECT_LE(x, peak + 1e-3) << where;
        if (fall(peak) - fall(base) > nepers + 1e-3) {
            EXPECT_NEAR(fall(x) - fall(base), nepers, 1e-6) << where;
        } else {
            EXPECT_NEAR(x, peak, 1e-3) << where;
        }
        previous = x;
    }
    EXPECT_EQ(tubeRingRate(base, 0.0), base);
    EXPECT_EQ(tubeRingRate(base, std::nan("")), base);
    // A ring already as fast as the peak is left alone.
    EXPECT_EQ(tubeRingRate(20.0, 3.0), 20.0);
}

// ---- Silence: the loop bound, the makeup bound, the feedback integrator's bound ----------------

// The peak over the last second, in dBFS, of a kernel (or the plain model with the crossover gain
// as set, no bound) fed what played and then noise at -140 dBFS, so that an exact rest cannot hide
// a loop that would run away: two seconds of it from silence, four after a burst (a crossover
// filter a hundredth of an octave wide rings for seconds by itself).
Signal withQuietTail(const Signal& played)
{
    Signal x = played;
    const Signal floor = whiteNoise(played.empty() ? 96000 : 192000, 77, dbToRatio(-140));
    x.insert(x.end(), floor.begin(), floor.end());
    return x;
}

double lastSecondDbfs(const std::vector<double>& y)
{
    double peak = 0.0;
    for (size_t i = y.size() - 48000; i < y.size(); ++i)
        peak = std::max(peak, std::fabs(y[i]));
    return 20.0 * std::log10(std::max(peak, 1e-300));
}

double kernelTailDbfs(const Slots& v, const Signal& played)
{
    CDSPModREZuze k;
    k.applySlots(v.data(), 48000.0);
    return lastSecondDbfs(runKernel(k, withQuietTail(played), 512));
}

double unboundedTailDbfs(const Slots& v, const Signal& played)
{
    const RefSignal y = CRefTube<long double>(v, 48000.0).run(withQuietTail(played));
    return lastSecondDbfs(std::vector<double>(y.begin(), y.end()));
}

struct CSilenceCase {
    const char* name;
    Slots slots;
};

// Settings that played by themselves before the loop was bounded: single biases at either side,
// the output gain raised in the loop, and shipped voicings after one gesture.
std::vector<CSilenceCase> runawayCases()
{
    const auto with = [](Slots v, std::vector<std::pair<int, double>> changes) {
        for (const auto& [slot, value] : changes)
            v[static_cast<size_t>(slot)] = value;
        return v;
    };
    const Slots d = defaultSlots();
    const auto voicing = [](const char* name) {
        for (const CVoicing& v : voicings())
            if (std::string(v.name) == name)
                return v.slots;
        return Slots();
    };
    return {
        { "Loadline 1 bias -58 %", with(d, { { 1, -0.58 } }) },
        { "Loadline 1 bias -200 %", with(d, { { 1, -2.0 } }) },
        { "Loadline 1 bias +200 %", with(d, { { 1, 2.0 } }) },
        { "Loadline 2 bias -200 %", with(d, { { 4, -2.0 } }) },
        { "Loadline 2 bias +59 %", with(d, { { 4, 0.59 } }) },
        { "Loadline 2 bias +200 %", with(d, { { 4, 2.0 } }) },
        { "Loadline 1 bias +95.8 %, output gain +8 dB", with(d, { { 1, 0.958 }, { 23, dbToRatio(8) } }) },
        { "Debass, Load 2 gain reset to 0 dB", with(voicing("Debass"), { { 6, 1.0 } }) },
        { "Poppy, Load 1 bias reset to 0 %", with(voicing("Poppy"), { { 1, 0.0 } }) },
        { "Soft, Load 2 gain at -24 dB", with(voicing("Soft"), { { 6, dbToRatio(-24) } }) },
        { "Medium, Load 2 gain at -24 dB", with(voicing("Medium"), { { 6, dbToRatio(-24) } }) },
        { "Poppy, Load 2 gain at -24 dB", with(voicing("Poppy"), { { 6, dbToRatio(-24) } }) },
    };
}

// Each of them stays silent from silence and falls silent after a loud burst. Where the loop gain as
// set passes the bounds themselves (not only the share a slow tail leaves of them), the plain model
// with the gain as set (everything else as the kernel does it) mostly runs away: there it is the
// bound that silences them; elsewhere the makeup bounds do. (The bound reckons with the whole swing
// of the blend, so some loops past it still die away as set.)
TEST(DSPModREZuze, SettingsThatPlayedByThemselvesStaySilent)
{
    const Signal burst = whiteNoise(24000, 5, 0.5);
    int bounded = 0, ranAway = 0;
    for (const CSilenceCase& c : runawayCases()) {
        SCOPED_TRACE(c.name);
        ASSERT_EQ(c.slots.size(), static_cast<size_t>(CDSPModREZuze::SlotCount));
        EXPECT_LE(kernelTailDbfs(c.slots, {}), -90.0) << "from silence";
        EXPECT_LE(kernelTailDbfs(c.slots, burst), -90.0) << "after a burst";
        CDSPModREZuze k;
        k.applySlots(c.slots.data(), 48000.0);
        const CTubeLoopGains asSet = tubeLoopGains(k.getLoop());
        if (asSet.rest > TubeRestBound || asSet.swing > TubeSwingBound) {
            ++bounded;
            EXPECT_LT(k.getLoopGain(), k.xoverGain);
            if (std::max(unboundedTailDbfs(c.slots, {}), unboundedTailDbfs(c.slots, burst)) > -60.0)
                ++ranAway;
        }
    }
    EXPECT_GE(bounded, 8);
    EXPECT_GE(ranAway, 4) << "of " << bounded << " past the bound, as set";
}

// The bound never touches the shipped voicings, in any kernel, at the kernels' rates: their crossover
// gain runs as set, so they render as before.
TEST(DSPModREZuze, TheLoopBoundLeavesTheShippedVoicingsAlone)
{
    for (double rate : KernelRates)
        for (const CVoicing& voicing : voicings()) {
            Slots v = voicing.slots;
            CDSPModREZuze k;
            k.applySlots(v.data(), rate);
            EXPECT_EQ(k.getLoopGain(), k.xoverGain) << voicing.name << " at " << rate;
        }
}

// Where the bound bites, the scaled loop lies inside its bounds (at rest, over the swing and below
// the crossover's band), and only just (the gain is not scaled further than it must be); where it
// does not, the gains as set already do.
TEST(DSPModREZuze, TheScaledLoopSitsAtItsBound)
{
    const auto loopOf = [](const CDSPModREZuze& k, double xoverGain) {
        CTubeLoop loop = k.getLoop();
        loop.xoverGain = xoverGain;
        return loop;
    };
    int bitten = 0;
    for (const CSilenceCase& c : runawayCases()) {
        for (double fb : { 0.0, 1.0 }) {
            Slots v = c.slots;
            v[8] = fb;
            CDSPModREZuze k;
            k.applySlots(v.data(), 48000.0);
            const CTubeLoopGains as = tubeLoopGains(loopOf(k, k.getLoopGain()));
            EXPECT_LE(as.rest, as.restAllowed * (1 + 1e-12)) << c.name << " fb " << fb;
            EXPECT_LE(as.swing, as.swingAllowed * (1 + 1e-12)) << c.name << " fb " << fb;
            EXPECT_LE(as.belowBand, 1.0 + 1e-12) << c.name << " fb " << fb;
            EXPECT_LE(as.restAllowed, TubeRestBound) << c.name << " fb " << fb;
            EXPECT_LE(as.swingAllowed, TubeSwingBound) << c.name << " fb " << fb;
            // The loop's distance from the critical point: kept, and only just where it bit.
            const double distance = tubeLoopLevel(k.getLoop(), k.getLoopGain()).scale;
            EXPECT_GE(distance, 1.0 - 1e-9) << c.name << " fb " << fb;
            EXPECT_GE(tubeSwingPeakScale(k.getLoop(), k.getLoopGain()), 1.0 - 1e-9) << c.name << " fb " << fb;
            if (k.getLoopGain() < k.xoverGain) {
                ++bitten;
                const auto at = [](double value, double bound) { return std::fabs(value - bound) < 1e-9; };
                const bool peak = tubeLoopLevel(k.getLoop(), k.getLoopGain() * (1.0 + 1e-9)).scale < 1.0;
                // What the loop takes from a small signal is found within a hundred-millionth of its gain.
                const bool quiet = tubeLoopLevel(k.getLoop(), k.getLoopGain() * (1.0 + 1e-6)).quietScale < 1.0;
                const bool swung = tubeSwingPeakScale(k.getLoop(), k.getLoopGain() * (1.0 + 1e-9)) < 1.0;
                EXPECT_TRUE(at(as.rest, as.restAllowed) || at(as.swing, as.swingAllowed) || at(as.belowBand, 1.0) || peak
                    || quiet || swung)
                    << c.name << " fb " << fb << ": " << as.rest << " " << as.swing << " " << as.belowBand;
            }
        }
    }
    EXPECT_GT(bitten, 12);
}

// The loop keeps its distance from the critical point at every phase, not only on the real axis:
// its gain closed over open stays at or below TubePeakBound (16 dB) at every frequency, on a grid
// far finer than the points the bound looks at. Each voicing with a bias (Load 1 bias, In bias) at
// either end, where the blend rests where the lines differ most, and loud states whose narrow
// crossover brought the loop within a fifth to a tenth of the critical point off the real axis (a
// peak of 14 to 25 dB: the notes there played that much louder, and the states rang on for seconds
// after a phrase). Where the bound bites it leaves the loop near its peak (within 3 dB): it
// scales no more than it needs to (a wide band is no circle, and is not taken for one), unless the
// loop as a hard note swings it comes closer still. The voicings themselves peak at up to 11.6 dB
// ("Soft").
TEST(DSPModREZuze, TheLoopKeepsItsDistanceFromTheCriticalPointAtEveryPhase)
{
    std::vector<CSilenceCase> cases;
    std::vector<CVoicing> settings = voicings();
    settings.push_back({ "defaults", defaultSlots() });
    for (const CVoicing& voicing : settings) {
        cases.push_back({ voicing.name, voicing.slots });
        for (const auto& [slot, value] : { std::pair { 1, -2.0 }, { 1, 2.0 }, { 16, -1.8 }, { 16, 1.8 } }) {
            Slots v = voicing.slots;
            v[static_cast<size_t>(slot)] = value;
            cases.push_back({ voicing.name, v });
        }
    }
    cases.push_back({ "+47 dBFS, 0.01 octave at 220 Hz",
        { 1.24157, 0.848116, 1.77325, 5.8082, 0.524794, 5.51892, 15.8489, 1, 0, 0, 36.3798, 1000, -0.542784, 219.668,
            0.01, 31.6228, -1.11557, 0, 4.46684, 0, 0.0778349, 0.684888, 0.75, 7.84286 } });
    cases.push_back({ "+35 dBFS, 0.01 octave at 190 Hz",
        { 0.797525, 1.52403, 1000, 0.1, -1.01526, 11.1769, 0.394776, 1, 0, 0, 1, 0.473765, 0.336119, 191.375, 0.01,
            31.6228, 0.0737601, 0, 0.481044, 1, 0.57238, 0.75, 0.637194, 15.8489 } });
    const double bound = 20.0 * std::log10(TubePeakBound);
    int atRest = 0, swung = 0;
    for (const CSilenceCase& c : cases) {
        for (double rate : { 44100.0, 48000.0, 96000.0 }) {
            CDSPModREZuze k;
            k.applySlots(c.slots.data(), rate);
            const CTubeClosedLoopPeak peak = tubeClosedLoopPeak(k);
            EXPECT_LE(peak.db, bound) << c.name << " at " << rate << ": at " << peak.freq << " Hz";
            CTubeLoop loop = k.getLoop();
            const double unbounded = k.xoverGain * tubeLoopScale(loop);
            if (!(tubeLoopLevel(loop, unbounded).scale < 1.0))
                continue;
            // Where the loop as a hard note swings it comes closer than the loop at rest, it is held
            // there, just, and the loop at rest lies further off.
            if (tubeSwingPeakScale(loop, k.getLoopGain() * (1.0 + 1e-9)) < 1.0) {
                ++swung;
                EXPECT_GE(tubeSwingPeakScale(loop, k.getLoopGain()), 1.0 - 1e-9) << c.name << " at " << rate;
                continue;
            }
            ++atRest;
            EXPECT_GE(peak.db, bound - 3.0) << c.name << " at " << rate;
        }
    }
    EXPECT_GE(atRest, 6);
    EXPECT_GE(atRest + swung, 15);
}

// The slowest root's rate (minus its largest real part) of a monic polynomial, coefficients from
// the highest power down, by Durand-Kerner's simultaneous iteration.
double slowestRootRate(const std::vector<double>& c)
{
    using C = std::complex<double>;
    const size_t n = c.size() - 1;
    std::vector<C> z(n);
    for (size_t i = 0; i < n; ++i)
        z[i] = std::pow(C(0.4, 0.9), static_cast<double>(i)) * 0.01;
    for (int step = 0; step < 500; ++step)
        for (size_t i = 0; i < n; ++i) {
            C value = 0.0, others = 1.0;
            for (double a : c)
                value = value * z[i] + a;
            for (size_t j = 0; j < n; ++j)
                if (j != i)
                    others *= z[i] - z[j];
            z[i] -= value / others;
        }
    double most = -1e300;
    for (const C& root : z)
        most = std::max(most, root.real());
    return -most;
}

// Below the crossover's band the loop and its slowest parts (the DC removal, the crossover as one
// pole lambda = gamma / beta) make a quadratic (feedback) or a cubic in z - 1. At either end of the
// range tubeStaticRange gives, the slowest root dies at the rate asked (or within 10 % of what the
// open loop allows, where that is slower); just inside it dies faster, just outside slower.
TEST(DSPModREZuze, TheRangeBelowTheBandHoldsTheSlowestModeToItsRate)
{
    const double rate = 48000.0;
    int ends = 0;
    for (bool feedback : { true, false })
        for (double dc : { 2.5e-4, 6e-4, 3e-3, 0.05 })
            for (double lambda : { 2.3e-4, 1e-3, 0.05 })
                for (double seconds : { 0.09, 0.14, 0.25 }) {
                    CTubeLoop loop;
                    loop.feedback = feedback;
                    loop.hpCoeff = dc;
                    loop.lpBeta = 0.01;
                    loop.lpGamma = lambda * loop.lpBeta;
                    const CTubeStaticRange range = tubeStaticRange(loop, dc, seconds * rate);
                    const double asked = std::min(1.0 / (seconds * rate), 0.9 * std::min(dc, lambda));
                    const auto slowest = [&](double k) {
                        if (feedback)
                            return slowestRootRate({ 1.0, dc + lambda - k * lambda, dc * lambda });
                        const double x = k * (1.0 - dc) * (1.0 - dc) * lambda;
                        return slowestRootRate({ 1.0, 2.0 * dc + lambda - x, dc * (dc + 2.0 * lambda), dc * dc * lambda });
                    };
                    const std::string where = std::string(feedback ? "feedback" : "high-pass") + " d "
                        + std::to_string(dc) + " lambda " + std::to_string(lambda) + " " + std::to_string(seconds);
                    ASSERT_LT(range.low, 0.0) << where;
                    ASSERT_GT(range.high, 0.0) << where;
                    EXPECT_GE(slowest(0.0), asked) << where;
                    for (double end : { range.low, range.high }) {
                        if (!std::isfinite(end))
                            continue;
                        ++ends;
                        EXPECT_NEAR(slowest(end) / asked, 1.0, 1e-6) << where << " at " << end;
                        EXPECT_GT(slowest(end * 0.99), asked) << where << " inside " << end;
                        EXPECT_LT(slowest(end * 1.01), asked) << where << " outside " << end;
                    }
                }
    EXPECT_GE(ends, 100);
}

// The coefficient of a one-pole high-pass at f Hz, at 48 kHz.
double onePoleAt48k(double f)
{
    const double d = 2.0 - std::cos(6.283185307179586 * f / 48000.0);
    return 1.0 - d + std::sqrt(d * d - 1.0);
}

// The defaults in the feedback mode, with the DC removal at hpFreq, In gain, Load 2 gain and the
// crossover bias as given; the kernel at 48 kHz and the slots it was given.
CDSPModREZuze feedbackKernel(double hpFreq, double inGain, double gain2, double xoverBias, Slots& v)
{
    v = defaultSlots();
    v[7] = hpFreq;
    v[8] = 1.0;
    v[15] = inGain;
    v[6] = gain2;
    v[12] = xoverBias;
    CDSPModREZuze k;
    k.applySlots(v.data(), 48000.0);
    return k;
}

// The feedback mode's integrator never runs faster than MaxFeedbackRate per unit of the larger
// input gain, however high the DC removal's frequency and the gains; below that it runs as set.
TEST(DSPModREZuze, TheFeedbackIntegratorStaysSlow)
{
    struct {
        double hpFreq, inGain, gain2;
        bool bounded;
    } cases[] = { { 22000, 1, 1, true }, { 2000, dbToRatio(30), 1, true }, { 200, dbToRatio(30), dbToRatio(6), true },
        { 5, 1, 1, false }, { 6.09, dbToRatio(20), 1, false } };
    for (const auto& c : cases) {
        Slots v;
        const CDSPModREZuze k = feedbackKernel(c.hpFreq, c.inGain, c.gain2, 0.0, v);
        const double widest = std::max(k.getLoadLine(0).gain, k.getLoadLine(1).gain);
        if (c.bounded)
            EXPECT_DOUBLE_EQ(k.getHighPassCoeff() * widest, CDSPModREZuze::MaxFeedbackRate) << c.hpFreq;
        else
            EXPECT_DOUBLE_EQ(k.getHighPassCoeff(), onePoleAt48k(c.hpFreq)) << c.hpFreq;
        EXPECT_LE(kernelTailDbfs(v, whiteNoise(24000, 6, 0.5)), -90.0) << c.hpFreq << " " << c.inGain;
    }
}

// In the feedback mode the integrator lets go of a note's DC shift at no less than a 1.9 Hz
// high-pass's rate where the blend rests, whatever the DC removal's own frequency: a blended gain
// below 1 there (Load 2 gain down, the crossover bias resting on line 2) made it slower than its
// setting. Where the gain is 1 or more, a setting at or above 1.9 Hz runs as set.
TEST(DSPModREZuze, TheFeedbackIntegratorRestsNoSlowerThanItsFloor)
{
    struct {
        double hpFreq, gain2, xoverBias;
        bool floored;
    } cases[] = { { 1.0, 1.0, 0.0, true }, { 2.16, dbToRatio(-24), 1.0, true }, { 5.0, dbToRatio(-24), 1.0, true },
        { 5.0, dbToRatio(-24), -1.0, false }, { 5.0, dbToRatio(6), 1.0, false }, { 2.16, 1.0, 0.0, false } };
    for (const auto& c : cases) {
        Slots v;
        const CDSPModREZuze k = feedbackKernel(c.hpFreq, 1.0, c.gain2, c.xoverBias, v);
        const double k0 = 0.5 + 0.5 * CDSPModREZuze::saturateOdd(c.xoverBias);
        const double restGain = k.getLoadLine(0).gain + (k.getLoadLine(1).gain - k.getLoadLine(0).gain) * k0;
        const double floor = onePoleAt48k(CDSPModREZuze::MinHighPassFreq);
        if (c.floored)
            EXPECT_DOUBLE_EQ(k.getHighPassCoeff() * restGain, floor) << c.hpFreq;
        else
            EXPECT_DOUBLE_EQ(k.getHighPassCoeff(), onePoleAt48k(c.hpFreq)) << c.hpFreq;
        EXPECT_GE(k.getHighPassCoeff() * restGain, floor * (1.0 - 1e-12)) << c.hpFreq;
    }
}

// The coefficient of a one-pole high-pass at f Hz at a rate, and the rate of one at 1.9 Hz in nepers
// a second.
double onePoleAt(double f, double rate)
{
    const double d = 2.0 - std::cos(6.283185307179586 * f / rate);
    return 1.0 - d + std::sqrt(d * d - 1.0);
}

double restDriftRate1p9(double rate) { return -std::log1p(-onePoleAt(CDSPModREZuze::MinHighPassFreq, rate)) * rate; }

// The DC removal's rate where the blend rests, in nepers a second (the integrator's at the blended
// input gain in the feedback mode).
double restDriftRate(const CDSPModREZuze& k, const Slots& v, double rate)
{
    const double k0 = 0.5 + 0.5 * CDSPModREZuze::saturateOdd(v[12]);
    const double gain = v[8] >= 0.5
        ? k.getLoadLine(0).gain + (k.getLoadLine(1).gain - k.getLoadLine(0).gain) * k0
        : 1.0;
    return -std::log1p(-k.getHighPassCoeff() * gain) * rate;
}

// A loud stage's shift of its output's mean, lifted by what may follow it (five shelves undoing
// their cut, their lag, the panel's output at its top), falls from the loudest output to silence
// in time, the loop's bound able to hold it to that (it keeps nine tenths of a rate out of its
// reach): the DC removal runs at least that fast, in both paths, at every rate, whatever it is
// stored at. Past the loudness 1.9 Hz holds, the shelves' lag excess is counted as far as the
// stage's excess reaches. Each 12 dB of output asks at least ln 3.98 / (share x fall) nepers a
// second more; a quiet stage keeps the stored rate or 1.9 Hz.
TEST(DSPModREZuze, TheDcRemovalFallsFromTheLoudestOutputInTime)
{
    struct {
        double outDb;
        bool raised;
    } cases[] = { { -24.0, false }, { 0.0, false }, { 12.0, true }, { 24.0, true } };
    for (double rate : { 44100.0, 48000.0, 96000.0 })
        for (double fb : { 0.0, 1.0 })
            for (double hpFreq : { 1.0, 2.2 }) {
                double previous = 0.0;
                for (const auto& c : cases) {
                    // Driven hard: In gain +30 dB, Load 2 gain +24 dB.
                    Slots v = defaultSlots();
                    v[7] = hpFreq;
                    v[8] = fb;
                    v[15] = dbToRatio(30);
                    v[6] = dbToRatio(24);
                    v[23] = dbToRatio(c.outDb);
                    CDSPModREZuze k;
                    k.applySlots(v.data(), rate);
                    const std::string where = std::to_string(rate) + " fb " + std::to_string(fb) + " "
                        + std::to_string(hpFreq) + " Hz out " + std::to_string(c.outDb);
                    const double lifted
                        = tubeLoudest(k.getLoop()) * TubeLiftAfter * TubeGainAfter / TubeSilence;
                    const double excess = std::max(std::log(lifted) - TubeHeldNepers, 0.0);
                    EXPECT_NEAR(tubeLoudExcess(k.getLoop()), excess, 1e-12) << where;
                    const double asked = (std::log(lifted) + std::min(excess, std::log(TubeLagExcess)))
                        / (TubeRestShare * TubeFallSeconds);
                    EXPECT_NEAR(k.getDriftFloor(), asked, 1e-9 * asked) << where;
                    const double runs = restDriftRate(k, v, rate);
                    EXPECT_GE(runs, asked * (1.0 - 1e-6)) << where;
                    EXPECT_GE(runs, 6.283185307179586 * std::max(hpFreq, CDSPModREZuze::MinHighPassFreq) * (1.0 - 1e-6))
                        << where;
                    // The high-pass path runs at the stored rate or the floor, whichever is faster (the
                    // feedback integrator here at the stored rate times In gain, far faster).
                    if (fb < 0.5) {
                        const double stored = -std::log1p(-onePoleAt(hpFreq, rate)) * rate;
                        EXPECT_NEAR(runs, std::max({ asked, stored, restDriftRate1p9(rate) }), 1e-6 * runs) << where;
                        if (hpFreq < CDSPModREZuze::MinHighPassFreq) {
                            EXPECT_EQ(runs > restDriftRate1p9(rate) * (1.0 + 1e-9), c.raised) << where;
                        }
                    }
                    if (previous > 0.0 && c.outDb >= 12.0) {
                        const double step = std::log(dbToRatio(12.0)) / (TubeRestShare * TubeFallSeconds);
                        EXPECT_GE(k.getDriftFloor() - previous, step * (1.0 - 1e-9)) << where;
                        EXPECT_LE(k.getDriftFloor() - previous, step * (1.0 + 1e-9) + std::log(TubeLagExcess) / (TubeRestShare * TubeFallSeconds))
                            << where;
                    }
                    previous = k.getDriftFloor();
                }
            }
}

// No voicing is loud enough for the floor to raise its DC removal: each runs as stored (or at
// 1.9 Hz), so it renders as before.
TEST(DSPModREZuze, TheDriftFloorLeavesTheShippedVoicingsAlone)
{
    for (double rate : { 44100.0, 48000.0, 96000.0 })
        for (const CVoicing& voicing : voicings()) {
            Slots v = voicing.slots;
            CDSPModREZuze k;
            k.applySlots(v.data(), rate);
            EXPECT_LT(k.getDriftFloor(), restDriftRate(k, v, rate) * (1.0 - 1e-9)) << voicing.name << " at " << rate;
        }
}

// Both lines are made up at line 1's gain: Load 2 gain only drives line 2 (turned down, it never
// makes the blend louder; turned up, nothing takes its drive back, so it never makes it quieter).
// Line 1's output gain is its own makeup whatever Load 2 gain is, with the line-1 output gain on as
// off (times that gain). In gain's 3 dB lift the output gains by MinDriveLift dB a dB. With no
// bias the loop leaves the level alone.
TEST(DSPModREZuze, BothLinesAreMadeUpAtLineOnesGain)
{
    const double lift = dbToRatio(3 * CDSPModREZuze::MinDriveLift);
    for (double outGain1 : { 0.0, dbToRatio(-6) })
        for (double gain2 : { dbToRatio(-24), dbToRatio(-6), 1.0, dbToRatio(6), dbToRatio(24) }) {
            Slots v = defaultSlots();
            v[6] = gain2;
            v[15] = dbToRatio(3);
            v[18] = outGain1 > 0.0 ? outGain1 : 1.0;
            v[19] = outGain1 > 0.0 ? 1.0 : 0.0;
            CDSPModREZuze k;
            k.applySlots(v.data(), 48000.0);
            ASSERT_EQ(k.getLoopLevel(), 1.0);
            const auto& l1 = k.getLoadLine(0);
            const auto& l2 = k.getLoadLine(1);
            EXPECT_NEAR(l2.gain, dbToRatio(3) * gain2, 1e-12);
            EXPECT_NEAR(l2.outGain / lift, CDSPModREZuze::makeupGain(l1.gain, l2.bias, l2.thresh, l2.knee), 1e-12)
                << gain2;
            const double line1 = CDSPModREZuze::makeupGain(l1.gain, l1.bias, l1.thresh, l1.knee) * v[18];
            EXPECT_NEAR(l1.outGain / lift, line1, 1e-12) << gain2 << " " << outGain1;
        }
}

// What the loop does to a small sine at frequency f, as the kernel renders it: its output's power
// at f with the loop over the same without (the crossover gain at 0), after the loop has settled.
double loopPowerGain(const Slots& v, double f)
{
    const double rate = 48000.0;
    Signal x(24000);
    for (size_t i = 0; i < x.size(); ++i)
        x[i] = 1e-4 * std::sin(6.283185307179586 * f * static_cast<double>(i) / rate);
    const auto power = [&](const Slots& slots) {
        CDSPModREZuze k;
        k.applySlots(slots.data(), rate);
        const Signal y = runKernel(k, x, 512);
        std::complex<double> sum = 0.0;
        for (size_t i = y.size() / 2; i < y.size(); ++i)
            sum += y[i] * std::polar(1.0, -6.283185307179586 * f * static_cast<double>(i) / rate);
        return std::norm(sum);
    };
    Slots open = v;
    open[11] = 0.0;
    return power(v) / power(open);
}

// What the closed loop's model says, the kernel plays: a small sine at the peak of a loop the bound
// holds comes out louder with the loop than without it by the peak, less the loop's mean level the
// kernel takes back.
TEST(DSPModREZuze, ASineAtTheLoopsPeakPlaysAsTheModelSays)
{
    Slots v = voicings()[5].slots;
    ASSERT_STREQ(voicings()[5].name, "Bright");
    v[1] = -2.0;
    CDSPModREZuze k;
    k.applySlots(v.data(), 48000.0);
    ASSERT_LT(k.getLoopGain(), k.xoverGain);
    const CTubeClosedLoopPeak peak = tubeClosedLoopPeak(k);
    EXPECT_GT(peak.db, 12.0);
    EXPECT_NEAR(10.0 * std::log10(loopPowerGain(v, peak.freq)), peak.db - 20.0 * std::log10(k.getLoopLevel()), 0.5);
}

// Where the loop amplifies what is played, the kernel takes that back: over the band it is measured
// on (80 Hz to 2.56 kHz in half octaves, each point 2^(-1/4) the weight of the one below), the
// power of small sines with the loop is that without it, rendered, not worked out. Where the loop
// attenuates, nothing is made up, and it takes less than TubeQuietMostDb (Load 1 bias at 80 %, 120 %
// and 200 % on the defaults, where the loop as set takes 7, 9.7 and 10.3 dB: 4.35, 4.49 and 4.50).
// Settings where a bias puts the blend's rest where the lines differ: the output high-passes at a
// broad crossover, a narrow resonant one, the feedback mode.
TEST(DSPModREZuze, TheLevelTheLoopAddsIsTakenBack)
{
    const auto find = [](const char* name) {
        for (const CVoicing& v : voicings())
            if (std::string(v.name) == name)
                return v.slots;
        return Slots();
    };
    const struct {
        const char* name;
        Slots slots;
        bool adds; // the loop amplifies there
    } cases[] = {
        { "defaults, Load 1 bias -200 %", [] { Slots v = defaultSlots(); v[1] = -2.0; return v; }(), true },
        { "\"Bright\", Load 1 bias -200 %", [&] { Slots v = find("Bright"); v[1] = -2.0; return v; }(), true },
        { "\"Debass\" (feedback)", find("Debass"), true },
        { "defaults, Load 1 bias +80 %", [] { Slots v = defaultSlots(); v[1] = 0.8; return v; }(), false },
        { "defaults, Load 1 bias +120 %", [] { Slots v = defaultSlots(); v[1] = 1.2; return v; }(), false },
        { "defaults, Load 1 bias +200 %", [] { Slots v = defaultSlots(); v[1] = 2.0; return v; }(), false },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_EQ(c.slots.size(), static_cast<size_t>(CDSPModREZuze::SlotCount));
        CDSPModREZuze k;
        k.applySlots(c.slots.data(), 48000.0);
        EXPECT_EQ(k.getLoopLevel() > 1.0, c.adds);
        double sum = 0.0, weights = 0.0, weight = 1.0;
        for (int i = 0; i < 11; ++i, weight *= std::pow(2.0, -0.25)) {
            sum += weight * loopPowerGain(c.slots, 80.0 * std::pow(2.0, i / 2.0));
            weights += weight;
        }
        if (c.adds) {
            EXPECT_NEAR(10.0 * std::log10(sum / weights), 0.0, 0.05);
        } else {
            // It took 10 dB once; now what tubeQuietAllowedDb allows of that, more than it takes
            // freely and less than the most.
            EXPECT_LT(10.0 * std::log10(sum / weights), -TubeQuietFreeDb);
            EXPECT_GE(10.0 * std::log10(sum / weights), -TubeQuietMostDb - 0.05);
        }
    }
}

// What the loop may take of what it would take from a small signal (dB): all of it up to
// TubeQuietFreeDb, then less of each dB more, rising without a step towards TubeQuietMostDb and
// never reaching it, whatever it would take; tubeEased, which eases it and the rest's depth, does
// the same with any bound.
TEST(DSPModREZuze, WhatTheLoopTakesEasesIntoItsMost)
{
    EXPECT_EQ(tubeQuietAllowedDb(0.9), 0.9);
    EXPECT_EQ(tubeQuietAllowedDb(TubeQuietFreeDb), TubeQuietFreeDb);
    double before = TubeQuietFreeDb;
    for (double taken = TubeQuietFreeDb + 0.01; taken < 60.0; taken += 0.01) {
        const double allowed = tubeQuietAllowedDb(taken);
        ASSERT_GT(allowed, before) << taken;
        ASSERT_LE(allowed - before, TubeQuietShare * 0.01 + 1e-12) << taken;
        ASSERT_LT(allowed, TubeQuietMostDb) << taken;
        before = allowed;
    }
    EXPECT_GT(tubeQuietAllowedDb(10.0), TubeQuietMostDb - 0.1);
    EXPECT_EQ(tubeQuietAllowedDb(HUGE_VAL), TubeQuietMostDb);
    for (double most : { 1e-3, 0.6, 3.0, 1e6 }) {
        EXPECT_NEAR(tubeEased(most * 1e-3, most), most * 1e-3, most * 1e-12) << most;
        EXPECT_NEAR(tubeEased(most, most), most * std::pow(2.0, -0.125), most * 1e-15) << most;
        EXPECT_EQ(tubeEased(1e300, most), most) << most;
        EXPECT_LT(tubeEased(most * 10.0, most), most) << most;
    }
}

// How deep into the blended knee the rest lies (c = 2 (|Z| - A) / B), after init.
double restDepth(const CDSPModREZuze& k, double xoverBias)
{
    const double k0 = 0.5 + 0.5 * CDSPModREZuze::saturateOdd(xoverBias);
    const auto blend = [&](double a, double b) { return a + (b - a) * k0; };
    const CDSPModREZuze::CLoadLine &l1 = k.getLoadLine(0), &l2 = k.getLoadLine(1);
    return 2.0 * (std::fabs(blend(l1.bias, l2.bias)) - blend(l1.thresh, l2.thresh)) / blend(l1.knee, l2.knee);
}

// A bias knob turned towards its end keeps moving the rest deeper into the blended knee, by less
// and less but never by nothing, and the rest never passes MostRestDepth in the part of its depth a
// full-scale input swings back across: In bias and Load 1 bias in 1 % steps to either end on the
// defaults and on every voicing of the high-pass path, and with their knees at 0 dB and 60 dB,
// where a stored bias reaches far deeper. Up to FreeRestDepth the rest lies where it is set (so
// the voicings as stored, whose loudest notes swing back across at most 1.16 of their depth).
TEST(DSPModREZuze, EachStepOfABiasMovesTheRestWithinItsDepth)
{
    std::vector<CVoicing> settings { { "defaults", defaultSlots() } };
    for (const CVoicing& v : voicings())
        if (v.slots[8] < 0.5)
            settings.push_back(v);
    settings.push_back({ "knees at 0 dB", [] { Slots v = defaultSlots(); v[2] = v[5] = 1.0; return v; }() });
    settings.push_back({ "knees at 60 dB", [] { Slots v = defaultSlots(); v[2] = v[5] = 1000.0; return v; }() });
    int eased = 0;
    for (const CVoicing& setting : settings) {
        for (const auto& [slot, end] : { std::pair { 16, 1.0 }, { 16, -1.0 }, { 1, 2.0 }, { 1, -2.0 } }) {
            SCOPED_TRACE(std::string(setting.name) + ", slot " + std::to_string(slot) + " to " + std::to_string(end));
            double before = -HUGE_VAL;
            const double from = setting.slots[static_cast<size_t>(slot)];
            for (int step = 0; step <= 100; ++step) {
                Slots v = setting.slots;
                v[static_cast<size_t>(slot)] = from + (end - from) * step / 100.0;
                CDSPModREZuze k, asSet;
                k.applySlots(v.data(), 48000.0);
                // The depth as stored: the lines' shapes before init moves them.
                asSet.setLoadLine(0, v[0], v[1] + v[16], v[2], v[15]);
                asSet.setLoadLine(1, v[3], v[4] + v[16], v[5], v[15] * v[6]);
                const double stored = restDepth(asSet, v[12]);
                const double depth = restDepth(k, v[12]);
                const double k0 = 0.5 + 0.5 * CDSPModREZuze::saturateOdd(v[12]);
                const double knee = k.getLoadLine(0).knee + (k.getLoadLine(1).knee - k.getLoadLine(0).knee) * k0;
                const double swing
                    = 2.0 * std::fabs(k.getLoadLine(0).gain + (k.getLoadLine(1).gain - k.getLoadLine(0).gain) * k0) / knee;
                const double crossed = std::min(stored, swing);
                if (v[8] >= 0.5 || !(crossed > CDSPModREZuze::FreeRestDepth)) {
                    EXPECT_NEAR(depth, stored, 1e-9) << step;
                } else {
                    ++eased;
                    EXPECT_LT(depth, stored) << step;
                    EXPECT_LT(depth - (stored - crossed), CDSPModREZuze::MostRestDepth) << step;
                    EXPECT_GT(depth, before) << step;
                }
                before = depth;
            }
        }
    }
    EXPECT_GE(eased, 200);
}

// Each voicing's stored form renders as its earlier form did with the earlier rules (each line
// made up at its own bias, the line-1 output gain balanced about line 2's makeup), at 44.1, 48 and
// 96 kHz (the loop's level is taken back on the filters as designed at 48 kHz, for which the
// crossover gains were stored), and "Harder" also as its form before that (line-1 output gain off,
// an output gain of 0.7413), when line 2 below line 1 was still made up in full. The earlier values
// would now sound otherwise.
TEST(DSPModREZuze, EveryVoicingRendersAsItsEarlierForm)
{
    ASSERT_EQ(voicings().size(), earlierVoicings().size());
    for (double rate : { 44100.0, 48000.0, 96000.0 }) {
        const Signal x = kernelSignals(8192, rate)[0].samples;
        int changed = 0;
        for (size_t i = 0; i < voicings().size(); ++i) {
            const CVoicing& earlier = earlierVoicings()[i];
            SCOPED_TRACE(std::string(earlier.name) + " at " + std::to_string(rate));
            CDSPModREZuze k;
            k.applySlots(voicings()[i].slots.data(), rate);
            const RefSignal expected = CRefTube<long double>(earlier.slots, rate, -1.0, CRefRules::Earlier).run(x);
            EXPECT_LE(relativeRmsError(runKernel(k, x, 512), expected), 1e-12);
            k.applySlots(earlier.slots.data(), rate);
            if (relativeRmsError(runKernel(k, x, 512), expected) > 0.01)
                ++changed;
        }
        EXPECT_GE(changed, 8);
    }
    const Signal x = kernelSignals(8192, 48000.0)[0].samples;

    Slots earliest = earlierVoicings()[3].slots;
    ASSERT_STREQ(earlierVoicings()[3].name, "Harder");
    earliest[18] = 1.0;
    earliest[19] = 0.0;
    earliest[23] = 0.7413102413009175;
    CDSPModREZuze k;
    k.applySlots(voicings()[3].slots.data(), 48000.0);
    EXPECT_LE(relativeRmsError(runKernel(k, x, 512), CRefTube<long double>(earliest, 48000.0, -1.0, CRefRules::Earliest).run(x)),
        1e-12);
}

// Two channels in one pass match each alone where the bound scales the loop, too.
TEST(DSPModREZuze, PairedChannelsMatchWhereTheLoopIsBounded)
{
    const std::vector<CSilenceCase> cases = runawayCases();
    const Signal x = whiteNoise(3000, 81, 0.5), z = whiteNoise(3000, 82, 0.3);
    int bounded = 0;
    for (size_t i = 0; i < 7; ++i) { // the single settings
        CDSPModREZuze a, b, pa, pb;
        const CSilenceCase& other = cases[(i + 1) % 7];
        a.applySlots(cases[i].slots.data(), 48000.0);
        pa.applySlots(cases[i].slots.data(), 48000.0);
        b.applySlots(other.slots.data(), 48000.0);
        pb.applySlots(other.slots.data(), 48000.0);
        // Load 1 bias at +200 % no longer rests deep enough in the knee for the loop to need it.
        if (!(a.getLoopGain() < a.xoverGain))
            continue;
        ++bounded;
        const Signal ya = runKernel(a, x, 512), yb = runKernel(b, z, 512);
        Signal pairA(x.size()), pairB(z.size());
        forEachChunk(x.size(), 512, [&](size_t at, int n) {
            CDSPModREZuze::processPair(pa, x.data() + at, pairA.data() + at, pb, z.data() + at, pairB.data() + at, n);
        });
        EXPECT_EQ(pairA, ya) << cases[i].name;
        EXPECT_EQ(pairB, yb) << cases[i].name;
    }
    EXPECT_GE(bounded, 6);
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
