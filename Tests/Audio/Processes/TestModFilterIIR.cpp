// The IIR filter stage node: the type's rounding, the sections each type of the product's
// arrays designs, glides on value changes, NaN values, stages kept above Nyquist, the reserved
// names, the missing array's log line, a long-double direct form I reference through the graph
// in sub-blocks of 1, 37 and 512, steady sines against the analytic magnitude, the emphasis
// pair with its mirrored gain, and quiet sub-blocks after warm-up.
#include "AllocationCounter.h"
#include "ModFilterIIRHarness.h"
#include "ParamRoadSupport.h"

#include "CAudioParamFilterInvert.h"
#include "DCDAWFilterKernels.h"
#include "FilterDesignReference.h"

#include <cmath>
#include <complex>
#include <string>

namespace lumo {
namespace {

using namespace moduletest;

using filterref::CSection;

// A designed section's coefficients (b0, b1, b2; a1, a2), zero-padded.
CSection sectionOf(const CAudioFilterStackItem& s)
{
    CSection q;
    for (int i = 0; i < s.numCoeffs.getCount(); ++i)
        q.b[i] = s.numCoeffs[i];
    for (int i = 0; i < s.denCoeffs.getCount(); ++i)
        q.a[i] = s.denCoeffs[i];
    return q;
}

std::vector<CSection> sectionsOf(const CAudioFilterStack& stack)
{
    std::vector<CSection> out;
    for (int j = 0; j < stack.getCount(); ++j)
        out.push_back(sectionOf(stack[j]));
    return out;
}

// A plain direct form I in long double over the given sections.
std::vector<double> referenceCascade(const std::vector<CSection>& sections, const std::vector<double>& x)
{
    std::vector<long double> y(x.begin(), x.end());
    for (const auto& [b, a] : sections) {
        long double x1 = 0, x2 = 0, y1 = 0, y2 = 0;
        for (long double& v : y) {
            const long double in = v;
            const long double out = b[0] * in + b[1] * x1 + b[2] * x2 - a[0] * y1 - a[1] * y2;
            x2 = x1;
            x1 = in;
            y2 = y1;
            y1 = out;
            v = out;
        }
    }
    return std::vector<double>(y.begin(), y.end());
}

double relativeRms(const std::vector<double>& got, const std::vector<double>& want, size_t from)
{
    long double err = 0, ref = 0;
    for (size_t i = from; i < want.size(); ++i) {
        err += (got[i] - want[i]) * static_cast<long double>(got[i] - want[i]);
        ref += want[i] * static_cast<long double>(want[i]);
    }
    return static_cast<double>(std::sqrt(err / ref));
}

TEST_F(ModFilterIIRTest, TypeRoundingAndSections)
{
    struct Case {
        const char* def;
        double type;
        int index;
        int sections;
        bool sameBlock;
    };
    const Case cases[] = {
        { "drv", 0.0, 0, 0, true },    // "Off" hands on the input block
        { "drv", 2.5, 3, 1, false },   // halves away from zero
        { "drv", -0.4, 0, 0, true },
        { "drv", -0.5, -1, 0, true },  // names no generator: passes through
        { "drv", 4.0, 4, 1, false },   // "Lo-pass 6": one first-order section
        { "drv", 6.0, 6, 1, false },   // "Lo-pass 12"
        { "drv", 8.0, 8, 2, false },   // "Lo-pass 24"
        { "drv", 10.4, 10, 1, false }, // "Bandpass"
        { "drv", 11.0, 11, 0, true },  // beyond the array
        { "std", 1.0, 1, 1, false },   // "Peaking"
        { "std", 6.0, 6, 0, true },    // not in the standard array
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.def) + " " + std::to_string(c.type));
        CModuleGraph& g = build(c.def, c.type, 1000.0, 2.0, 1.0);
        g.step(testSignals(CSignalKind::Noise, 1, 64), 0, 64);
        EXPECT_EQ(module()->getTypeIndex(), c.index);
        EXPECT_EQ(module()->getSectionCount(), c.sections);
        EXPECT_EQ(module()->getStageCount(), c.sections);
        const CCapturedBlock* b = g.captured().lastOf(0);
        ASSERT_NE(b, nullptr);
        EXPECT_EQ(b->block == g.published(0, 0), c.sameBlock);
    }
}

TEST_F(ModFilterIIRTest, TypeChangesReplaceTheStages)
{
    // Lo-pass 12 -> 24 -> 6 gives 1, 2 and 1 stages: a type change empties the list first.
    CModuleGraph& g = build("drv", 6.0, 1000.0, 1.0, 1.0);
    const CSignals x = testSignals(CSignalKind::Noise, 1, 256);
    g.step(x, 0, 64);
    EXPECT_EQ(module()->getStageCount(), 1);
    set("mode", 8.0);
    g.step(x, 64, 64);
    EXPECT_EQ(module()->getStageCount(), 2);
    set("mode", 4.0);
    g.step(x, 128, 64);
    EXPECT_EQ(module()->getStageCount(), 1);
    EXPECT_EQ(module()->getSectionCount(), 1);
}

TEST_F(ModFilterIIRTest, ReservedNamesAreNotBound)
{
    build("reserved", 1.0, 1000.0, 2.0, 1.0).step(testSignals(CSignalKind::Noise, 1, 64), 0, 64);
    CModFilterIIRModule* m = module();
    EXPECT_EQ(m->getSectionCount(), 1);
    ASSERT_EQ(m->getValueCount(), 3);
    EXPECT_EQ(m->valueNames[CString("freq")], 0);
    EXPECT_EQ(m->valueNames[CString("gain")], 1);
    EXPECT_EQ(m->valueNames[CString("bw")], 2);
    EXPECT_TRUE(m->valueNames.find(CString("count")) == m->valueNames.end());
    EXPECT_TRUE(m->valueNames.find(CString("points")) == m->valueNames.end());
}

TEST_F(ModFilterIIRTest, MissingArrayLogsAndPassesThrough)
{
    LogLines log;
    node = makeModuleOf("plugin.none", filterDef("noArray"));
    CModuleGraph& g = graphOf(node, { descriptor(0, 0, 0) });
    g.step(testSignals(CSignalKind::Noise, 1, 64), 0, 64);
    ASSERT_EQ(log.lines.size(), 1u);
    EXPECT_EQ(log.lines[0], "The 'gen-array' '' not found. // plugin.none");
    EXPECT_EQ(g.captured().lastOf(0)->block, g.published(0, 0));
}

// Every type of both product arrays, designed by the test's own long-double formulas.
struct CDesignCase {
    const char* def;
    double type;
    double freq;
    double gain;
    double bw;
};
const CDesignCase DesignCases[] = {
    { "std", 1, 641, 2.0, 4.82 },  { "std", 1, 12000, 0.25, 0.7 }, { "std", 2, 121, 0.5, 2.62 },
    { "std", 3, 3300, 1.7, 2.62 }, { "std", 4, 2000, 1.0, 1.0 },   { "std", 5, 200, 1.0, 1.0 },
    { "drv", 1, 500, 3.0, 2.0 },   { "drv", 1, 1000, 1.0005, 1.0 }, { "drv", 2, 125, 0.3, 2.0 },
    { "drv", 3, 8000, 2.5, 2.0 },  { "drv", 4, 900, 1.0, 2.0 },    { "drv", 5, 300, 1.4, 2.0 },
    { "drv", 6, 1500, 1.2, 2.0 },  { "drv", 7, 150, 0.8, 2.0 },    { "drv", 8, 2500, 1.5, 2.0 },
    { "drv", 9, 80, 1.0, 2.0 },    { "drv", 10, 1000, 2.0, 1.0 },  { "drv", 10, 12000, 1.0, 0.5 },
};

std::vector<CSection> designOf(const CDesignCase& c)
{
    return filterref::design(c.def, static_cast<int>(c.type), c.freq, c.gain, c.bw, 48000.0L);
}

TEST_F(ModFilterIIRTest, SectionsMatchTheIndependentDesign)
{
    for (const CDesignCase& c : DesignCases) {
        SCOPED_TRACE(::testing::Message() << c.def << " type " << c.type << " at " << c.freq << " Hz");
        build(c.def, c.type, c.freq, c.gain, c.bw).step(testSignals(CSignalKind::Noise, 1, 64), 0, 64);
        const std::vector<CSection> got = sectionsOf(module()->filterStackForTests());
        const std::vector<CSection> want = designOf(c);
        ASSERT_EQ(got.size(), want.size());
        ASSERT_FALSE(want.empty());
        for (size_t j = 0; j < want.size(); ++j) {
            const long double coefficients[][2] = { { got[j].b[0], want[j].b[0] }, { got[j].b[1], want[j].b[1] },
                                                    { got[j].b[2], want[j].b[2] }, { got[j].a[0], want[j].a[0] },
                                                    { got[j].a[1], want[j].a[1] } };
            for (const auto& [g, w] : coefficients)
                EXPECT_LE(std::fabs(g - w), 1e-10L * std::max(1.0L, std::fabs(w))) << "section " << j;
        }
    }
}

TEST_F(ModFilterIIRTest, MatchesDirectFormReference)
{
    const int length = 4096;
    CSignals sines = { std::vector<double>(length, 0.0) };
    for (const double f : { 97.0, 1003.0, 7919.0 }) {
        const std::vector<double> s = sine(length, f, 48000.0, f * 1e-3);
        for (int i = 0; i < length; ++i)
            sines[0][i] += s[i] / 3.0;
    }
    // Bursts of noise between stretches of silence, so the tails ring out between them.
    CSignals bursts = testSignals(CSignalKind::Noise, 1, length, 17);
    for (int i = 0; i < length; ++i)
        if ((i / 300) % 3 != 0)
            bursts[0][i] = 0.0;
    const std::pair<const char*, CSignals> signals[] = {
        { "noise", testSignals(CSignalKind::Noise, 1, length) }, { "sines", sines }, { "bursts", bursts }
    };
    for (const CDesignCase& c : DesignCases) {
        const std::vector<CSection> design = designOf(c);
        ASSERT_FALSE(design.empty());
        for (const auto& [name, x] : signals) {
            const std::vector<double> want = referenceCascade(design, x[0]);
            for (int sub : { 1, 37, 512 }) {
                SCOPED_TRACE(::testing::Message() << c.def << " type " << c.type << " at " << c.freq << " Hz, "
                                                  << name << ", sub-block " << sub);
                CModuleGraph& g = build(c.def, c.type, c.freq, c.gain, c.bw);
                g.run(x, sub);
                EXPECT_LT(relativeRms(g.captured().signal(0), want, 0), 1e-10);
            }
        }
    }
}

// |H| of the cascade at angular frequency w, from the designed sections' coefficients.
double cascadeMagnitude(const std::vector<CSection>& sections, double w)
{
    std::complex<long double> h = 1;
    const std::complex<long double> z1 = std::polar(1.0L, static_cast<long double>(-w));
    const std::complex<long double> z2 = z1 * z1;
    for (const auto& [b, a] : sections) {
        h *= (b[0] + b[1] * z1 + b[2] * z2) / (1.0L + a[0] * z1 + a[1] * z2);
    }
    return static_cast<double>(std::abs(h));
}

TEST_F(ModFilterIIRTest, SteadySinesFollowTheAnalyticMagnitudeAt50Frequencies)
{
    const double rate = 48000.0;
    const struct {
        const char* def;
        double type, freq, gain, bw;
    } cases[] = {
        { "std", 1, 1000, 4.0, 1.0 },  // Peaking
        { "drv", 8, 1500, 1.0, 1.0 },  // Lo-pass 24
        { "drv", 4, 900, 1.0, 1.0 },   // Lo-pass 6
        { "drv", 3, 3000, 0.5, 2.0 },  // High shelf, cut
    };
    const int length = 24000, settle = 12000;
    for (const auto& c : cases) {
        for (int k = 0; k < 50; ++k) {
            // Log-spaced from 30 Hz to 18 kHz.
            const double f = 30.0 * std::pow(600.0, k / 49.0);
            SCOPED_TRACE(::testing::Message() << c.def << " type " << c.type << " at " << f << " Hz");
            const double w = 2.0 * std::numbers::pi * f / rate;
            const CSignals x = { sine(length, f, rate) };
            CModuleGraph& g = build(c.def, c.type, c.freq, c.gain, c.bw);
            g.run(x, 512);
            const double want = cascadeMagnitude(filterref::design(c.def, static_cast<int>(c.type), c.freq, c.gain, c.bw, rate), w);
            const double got = fittedAmplitude(g.captured().signal(0), settle, w);
            EXPECT_NEAR(20.0 * std::log10(got), 20.0 * std::log10(want), 0.01);
        }
    }
}

TEST_F(ModFilterIIRTest, ANaNValueDesignsAgainAtEveryUpdate)
{
    // A Lo-pass does not read "gain", so a NaN there leaves the design finite; an update caused
    // by any slot then designs again, which starts a glide, while a finite gain does not.
    const CSignals x = testSignals(CSignalKind::Noise, 1, 8192);
    for (const double gain : { std::nan(""), 2.0 }) {
        SCOPED_TRACE(gain);
        CModuleGraph& g = build("std", 4, 1000.0, gain, 1.0);
        g.run(x, 512, 0, 2048, false);
        ASSERT_EQ(module()->getStageCount(), 1);
        const auto& st = *reinterpret_cast<const CDCDAWBiquadState*>(module()->stageStateForTests(0));
        EXPECT_EQ(st.left, 0);
        for (int round = 0; round < 2; ++round) {
            set("freq", 1000.0);
            g.step(x, 2048 + 2048 * round, 64);
            EXPECT_EQ(st.left, std::isnan(gain) ? 1200 - 64 : 0) << round;
            g.run(x, 512, 2048 + 2048 * round + 64, 4096 + 2048 * round, false);
            EXPECT_EQ(st.left, 0);
        }
        for (double v : g.captured().last().front().samples)
            ASSERT_TRUE(std::isfinite(v));
    }
}

TEST_F(ModFilterIIRTest, ThePostFilterWithTheMirroredGainUndoesThePreFilter)
{
    // An emphasis filter, then the de-emphasis one whose gain the invert filter keeps mirrored:
    // at each band's frequency the second gives the opposite dB of the first.
    const double rate = 48000.0;
    const int length = 24000, settle = 12000;
    CObject* holder = addInitialised(CObject::SharedObject.get(), "test:folder", "prepost", {});
    const struct {
        double type, freq, gainDb, bw;
    } bands[] = { { 1, 1000, 9.0, 2.0 }, { 2, 200, -6.0, 2.0 }, { 3, 5000, 4.5, 1.0 }, { 1, 3000, -12.0, 0.5 } };
    for (const auto& band : bands) {
        SCOPED_TRACE(::testing::Message() << "type " << band.type << " at " << band.freq << " Hz");
        const std::string pre = "plugin.pre" + std::to_string(graphs.size());
        const std::string post = "plugin.post" + std::to_string(graphs.size());
        CAudioProcessBase* preNode = makeModuleOf(pre.c_str(), filterDef("drvdb"));
        CAudioProcessBase* postNode = makeModuleOf(post.c_str(), filterDef("drvdb"));
        CObject* made = nullptr;
        CObject::CAttributeMap attrs;
        attrs[CString("src")] = CString((pre + ".gain").c_str());
        attrs[CString("dst")] = CString((post + ".gain").c_str());
        ASSERT_EQ(firstLine(holder->createChild(made, CString(InvertTag), CString(pre.c_str() + 7), false, nullptr, &attrs)), "");
        auto* def = dynamic_cast<const CAudioParamFilterDef*>(made);
        ASSERT_NE(def, nullptr);
        std::unique_ptr<CAudioParamFilter> invert(def->createParamFilter());
        ASSERT_EQ(firstLine(invert->init(def, collector, def->srcNames, def->dstNames)), "");
        invert->attach();
        for (const std::string& name : { pre, post }) {
            setParam((name + ".mode").c_str(), band.type);
            setParam((name + ".freq").c_str(), band.freq);
            setParam((name + ".bw").c_str(), band.bw);
        }
        setParam((pre + ".gain").c_str(), std::pow(10.0, band.gainDb / 20.0));
        const double mirrored = collector->getParam(CString((post + ".gain").c_str()))->getAudioStorage().getElementValue(0, 0, 0.0);
        EXPECT_NEAR(20.0 * std::log10(mirrored), -band.gainDb, 1e-9);

        CModuleGraph& g = *graphs.emplace_back(std::make_unique<CModuleGraph>(mainDef));
        g.add(preNode);
        g.add(postNode);
        g.feed(preNode, 0, rate, { descriptor(0, 0, 0) });
        g.link(preNode, postNode);
        g.sink(preNode);
        g.sink(postNode);
        const double w = 2.0 * std::numbers::pi * band.freq / rate;
        const CSignals x = { sine(length, band.freq, rate) };
        g.run(x, 512);
        const double in = fittedAmplitude(x[0], settle, w);
        const double mid = fittedAmplitude(g.captured(0).signal(0), settle, w);
        const double out = fittedAmplitude(g.captured(1).signal(0), settle, w);
        const double preDb = 20.0 * std::log10(mid / in), postDb = 20.0 * std::log10(out / mid);
        EXPECT_GT(std::fabs(preDb), 1.0);
        EXPECT_NEAR(postDb, -preDb, 0.01);
    }
}

TEST_F(ModFilterIIRTest, FrequencyChangeGlidesAndNyquistKeepsTheLastDesign)
{
    const int n = 48000 / 5;
    const CSignals x = { sine(n, 440.0, 48000.0) };
    CModuleGraph& g = build("std", 1, 500, 4.0, 1.0);
    g.run(x, 64, 0, 2048);
    set("freq", 2000.0);
    g.run(x, 64, 2048, n);
    const std::vector<double> y = g.captured().signal(0);
    // No jump: the largest step of the output stays near that of a steady run.
    double largest = 0.0;
    for (size_t i = 2040; i < 2048 + 1200; ++i)
        largest = std::max(largest, std::fabs(y[i + 1] - y[i]));
    EXPECT_LT(largest, 4.0 * 2.0 * std::numbers::pi * 440.0 / 48000.0 * 1.2);
    // After the glide of round(0.025 x rate) samples the new design runs alone.
    const std::vector<double> want = referenceCascade(filterref::design("std", 1, 2000, 4.0, 1.0, 48000.0), x[0]);
    std::vector<double> tailGot(y.begin() + 6000, y.end()), tailWant(want.begin() + 6000, want.end());
    EXPECT_LT(relativeRms(tailGot, tailWant, 0), 1e-3);

    // Raised above Nyquist: the running band keeps its stage, the design is empty.
    set("freq", 30000.0);
    g.run(x, 64, 0, 256);
    EXPECT_EQ(module()->getSectionCount(), 0);
    EXPECT_EQ(module()->getStageCount(), 1);
    EXPECT_NE(g.captured().lastOf(0)->block, g.published(0, 0));

    // A fresh band at that frequency passes through.
    CModuleGraph& fresh = build("std", 1, 30000, 4.0, 1.0);
    fresh.step(x, 0, 64);
    EXPECT_EQ(module()->getStageCount(), 0);
    EXPECT_EQ(fresh.captured().lastOf(0)->block, fresh.published(0, 0));
}

TEST_F(ModFilterIIRTest, ClearRestartsFromTheCurrentCoefficients)
{
    const CSignals x = testSignals(CSignalKind::Noise, 1, 1024);
    CModuleGraph& g = build("drv", 8, 1200, 1.0, 1.0);
    g.run(x, 128, 0, 512);
    node->clear();
    g.run(x, 128, 0, 512);
    const std::vector<double> y = g.captured().signal(0);
    for (int i = 0; i < 512; ++i)
        ASSERT_EQ(y[512 + i], y[i]) << i;
}

TEST_F(ModFilterIIRTest, SubBlocksAfterWarmUpAreQuiet)
{
    LUMO_REQUIRE_ALLOCATION_COUNTER();
    const CSignals x = testSignals(CSignalKind::Noise, 1, 48000);
    CModuleGraph& g = build("drv", 8, 1200, 1.5, 1.0);
    g.run(x, 512, 0, 4096, false);
    set("freq", 3000.0);
    g.run(x, 512, 4096, 8192, false);
    testsupport::AllocationCounter counter;
    for (int t = 8192; t < 8192 + 4 * 512; t += 512)
        g.step(x, t, 512, false);
    EXPECT_TRUE(counter.isQuiet()) << counter.describe();

    // A design and the glide it starts: the change is set outside the count, applied inside.
    set("freq", 1500.0);
    counter.restart();
    for (int t = 12288; t < 12288 + 4 * 512; t += 512)
        g.step(x, t, 512, false);
    EXPECT_TRUE(counter.isQuiet()) << counter.describe();
}

// A narrow low band that would ring for seconds is designed wider where it runs: that design, too,
// is worked out in the block without allocating or locking, for the peaking and the shelving type.
TEST_F(ModFilterIIRTest, ANarrowLowBandIsDesignedQuietly)
{
    LUMO_REQUIRE_ALLOCATION_COUNTER();
    const CSignals x = testSignals(CSignalKind::Noise, 1, 48000);
    for (double type : { 1.0, 2.0 }) {
        SCOPED_TRACE(type);
        CModuleGraph& g = build("std", type, 1000.0, 1.5, 1.0);
        g.run(x, 512, 0, 4096, false);
        set("freq", 20.0);
        set("bw", 0.01);
        set("gain", 0.18);
        testsupport::AllocationCounter counter;
        for (int t = 4096; t < 4096 + 4 * 512; t += 512)
            g.step(x, t, 512, false);
        EXPECT_TRUE(counter.isQuiet()) << counter.describe();
    }
}

TEST_F(ModFilterIIRTest, SilenceBehindTheDenormalNoiseStaysNormal)
{
    // A burst, then 30 s of silence through the anti-denormal node and a Lo-pass 24 band.
    const int rate = 48000;
    CSignals x = { std::vector<double>(31 * rate, 0.0) };
    const std::vector<double> burst = whiteNoise(rate, 11);
    std::copy(burst.begin(), burst.end(), x[0].begin());
    auto* noise = makeModule("plugin.noise", "modDenorm");
    CModuleGraph& g = *graphs.emplace_back(std::make_unique<CModuleGraph>(mainDef));
    g.add(noise);
    prefix = "plugin.lp";
    node = makeModuleOf(prefix.c_str(), filterDef("drv"));
    set("mode", 8.0);
    set("freq", 300.0);
    set("gain", 1.0);
    set("bw", 1.0);
    g.add(node);
    g.feed(noise, 0, rate, { descriptor(0, 0, 0) });
    g.link(noise, node);
    g.sink(node);
    long subnormals = 0;
    g.observer = [&](const double* block, int length) {
        for (int i = 0; block != nullptr && i < length; ++i)
            subnormals += std::fpclassify(block[i]) == FP_SUBNORMAL;
    };
    g.run(x, 512, 0, static_cast<int>(x[0].size()), false);
    EXPECT_EQ(subnormals, 0);
    ASSERT_EQ(module()->getStageCount(), 2);
    for (int j = 0; j < 2; ++j) {
        const auto& st = *reinterpret_cast<const CDCDAWBiquadState*>(module()->stageStateForTests(j));
        for (double v : { st.w1, st.w2, st.o1, st.o2 })
            EXPECT_NE(std::fpclassify(v), FP_SUBNORMAL) << j;
    }
}

} // namespace
} // namespace lumo
