// The nodes that compute per sample beside the gain and the mix: anti-denormal noise,
// multiply and divide with their pairing of channels, absolute value, and the bypass with its
// truth table. Each case states its inputs and the exact output.
#include "ModuleHarness.h"

#include "CModAbs.h"
#include "CModBypass.h"
#include "CModDenormNoise.h"
#include "CModMult.h"
#include "CModMultDef.h"
#include "CObjectKeeper.h"
#include "DSPMulDiv.h"
#include "DSPNoise.h"

#include <cmath>
#include <limits>
#include <string>

namespace lumo {
namespace {

using namespace moduletest;

// Fixture for the per-sample nodes. Graphs and modules stay in the harness's containers, so the
// reference run returns remains usable until graphs is cleared.
class ModSignalTest : public ModuleTest {
protected:
    // A node of def on port 0 (channels of group 0 from signals 0, 1, ...) and, when given,
    // port 1 (from signals 4, 5, ...), run for one block of length samples.
    CModuleGraph& run(const char* def, const CSignals& in, int length, const std::vector<CAudioBlock>& port0,
                      const std::vector<CAudioBlock>& port1 = {})
    {
        // The name relies on graphs growing with each graph made, so a test that calls run
        // repeatedly gets a new module name each time.
        const std::string name = "plugin.s" + std::to_string(graphs.size());
        node = makeModule(name.c_str(), def);
        CModuleGraph& g = graphOf(node, port0, port1);
        g.step(in, 0, length);
        return g;
    }

    CAudioProcessBase* node = nullptr;
};

TEST_F(ModSignalTest, DenormNoiseMovesEverySampleByExactly1e11FromItsOwnSeed)
{
    // Sets the process-wide seed counter to a known value before run builds the node, so the noise
    // can be predicted: channel 0 starts from 77 and channel 1 from 78.
    CAudioEnv::rndinit.store(77);
    CSignals in = testSignals(CSignalKind::Sine, 2, 256);
    // A silent second channel exposes the noise itself, without a signal to hide its exact value.
    in[1].assign(256, 0.0);
    CModuleGraph& g = run("modDenorm", in, 256, { descriptor(0, 0, 0), descriptor(1, 0, 0) });
    const auto& blocks = g.captured().last();
    ASSERT_EQ(blocks.size(), 2u);
    for (int ch = 0; ch < 2; ++ch) {
        // The node must write to a block of its own, as the published input may have other
        // readers.
        EXPECT_NE(blocks[ch].block, g.published(0, ch));
        uint32_t s = 77u + ch;
        for (int i = 0; i < 256; ++i) {
            s = DSP_noiseStep(s);
            const double x = in[ch][i];
            // Bit 23 of the state picks the sign: 0x800000 is 8388608, and times
            // 2.384185791015625e-18 that is 2e-11. A set bit gives x - 1e-11 + 2e-11, a clear bit
            // x - 1e-11. The comparison is exact, so the order of the two additions matters.
            ASSERT_EQ(blocks[ch].samples[i], (x - 1e-11) + static_cast<double>(s & 0x800000u) * 2.384185791015625e-18);
            if (ch == 1) {
                ASSERT_TRUE(blocks[ch].samples[i] == 1e-11 || blocks[ch].samples[i] == -1e-11) << i;
            } else {
                // The extra 2e-16 allows for rounding when 1e-11 is added to a sample of ordinary
                // size.
                ASSERT_NEAR(blocks[ch].samples[i], x, 1e-11 + 2e-16);
            }
        }
    }
    // Two seeds: the signs of the two channels' noise differ somewhere.
    int differing = 0;
    // For channel 0 the sign of the noise is found by comparing output with input, and for the
    // silent channel 1 by comparing with zero. A sample counts when the two signs disagree.
    for (int i = 0; i < 256; ++i)
        differing += (blocks[0].samples[i] > in[0][i]) != (blocks[1].samples[i] > 0.0) ? 1 : 0;
    EXPECT_GT(differing, 0);
}

// Port 0 has two channels of group 0 in each case, on signals 0 and 1; port 1 takes its signals
// from 4 upwards. The output keeps port 0's two channels whatever port 1 brings.
TEST_F(ModSignalTest, MultiplyPairsChannelsAcrossThePorts)
{
    const CSignals in = testSignals(CSignalKind::Noise, 8, 32);
    struct Case {
        const char* name;
        const char* def;
        std::vector<CAudioBlock> port1;
        int partner[2]; // signal of each port-0 channel's partner; -1 passes port 0 on
        bool divide;
    };
    const Case cases[] = {
        { "mono port 1 serves both channels of its group", "modMult", { descriptor(0, 0, 0) }, { 4, 4 }, false },
        { "extra port-1 channels are ignored", "modMult",
          { descriptor(0, 0, 0), descriptor(1, 0, 0), descriptor(2, 0, 0) }, { 4, 5 }, false },
        { "port 1 not linked passes port 0", "modMult", {}, { -1, -1 }, false },
        { "port 1 of another group passes port 0", "modMult", { descriptor(0, 1, 0) }, { -1, -1 }, false },
        { "is-division true divides", "modDiv", { descriptor(0, 0, 0), descriptor(1, 0, 0) }, { 4, 5 }, true },
        { "an unreadable is-division multiplies", "modMultOdd", { descriptor(0, 0, 0), descriptor(1, 0, 0) }, { 4, 5 },
          false },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CModuleGraph& g = run(c.def, in, 32, { descriptor(0, 0, 0), descriptor(1, 0, 0) }, c.port1);
        const auto& blocks = g.captured().last();
        ASSERT_EQ(blocks.size(), 2u);
        for (int ch = 0; ch < 2; ++ch) {
            // Without a partner the input block itself must pass through. The continue also keeps
            // the negative index away from the signal lookup below.
            if (c.partner[ch] < 0) {
                EXPECT_EQ(blocks[ch].block, g.published(0, ch));
                continue;
            }
            const auto& b = in[c.partner[ch]];
            for (int i = 0; i < 32; ++i)
                ASSERT_EQ(blocks[ch].samples[i], c.divide ? in[ch][i] / b[i] : in[ch][i] * b[i]) << i;
        }
    }
}

TEST_F(ModSignalTest, ProgrammaticDefinitionsReadIsDivisionOrMultiplyWithoutIt)
{
    const CSignals in = testSignals(CSignalKind::Noise, 8, 16);
    // The cast gives both list elements the type const char*; a bare nullptr beside a string
    // literal would leave the list's type undeducible.
    for (const char* division : { static_cast<const char*>(nullptr), "true" }) {
        SCOPED_TRACE(division != nullptr ? division : "absent");
        // The keeper's scope is one pass of the loop, so the definition may go at the end of the
        // pass. That is why the pass clears the graphs and modules itself and does not leave them
        // to the fixture.
        CObjectKeeper<CObject*> made(CModMult_create());
        auto* definition = static_cast<CAudioProcessDefBase*>(made.get());
        // The attribute is set before the module is made from the definition. When it is absent
        // the node must multiply.
        if (division != nullptr)
            definition->setAttribute(CString("is-division"), CString(division), false);
        const std::string name = "plugin.pm" + std::string(division != nullptr ? "1" : "0");
        CAudioProcessBase* mult = makeModuleOf(name.c_str(), definition);
        CModuleGraph& g = graphOf(mult, { descriptor(0, 0, 0) }, { descriptor(0, 0, 0) });
        g.step(in, 0, 16);
        // A reference into the graph's captured data, valid until graphs.clear() below.
        const auto& out = g.captured().last()[0].samples;
        for (int i = 0; i < 16; ++i)
            ASSERT_EQ(out[i], division != nullptr ? in[0][i] / in[4][i] : in[0][i] * in[4][i]) << i;
        // The node goes before its definition.
        graphs.clear();
        modules.clear();
    }
}

TEST(DSPMulDiv, KernelsCoverCountsInPlaceAndZeroDivisors)
{
    // The pairs are chosen for division: 1 / 0 gives infinity, 0 / 0 NaN, and -0.0 / 2 a zero that
    // keeps its sign.
    const double a[5] = { 1.0, -2.0, 0.0, 3.5, -0.0 };
    const double b[5] = { 0.0, 4.0, 0.0, 1.0, 2.0 };
    // The sevens act as markers: counts of 0 and -3 must write nothing, so they are still there
    // after the first two calls.
    double out[5] = { 7, 7, 7, 7, 7 };
    DSP_mul2(a, b, out, 0);
    DSP_div2(a, b, out, -3);
    for (double v : out)
        EXPECT_EQ(v, 7.0);
    DSP_div2(a, b, out, 5);
    EXPECT_EQ(out[0], std::numeric_limits<double>::infinity());
    EXPECT_EQ(out[1], -0.5);
    EXPECT_TRUE(std::isnan(out[2]));
    EXPECT_EQ(out[3], 3.5);
    // An equality test would accept +0.0 here, as the two zeros compare equal, so the sign bit is
    // read instead.
    EXPECT_TRUE(std::signbit(out[4]));
    // Odd counts reach the last element; in place over either input.
    double inPlace[5] = { 1.0, -2.0, 0.5, 3.5, 9.0 };
    const double ones[5] = { 1, 1, 1, 1, 1 };
    DSP_mul2(inPlace, ones, inPlace, 5);
    EXPECT_EQ(inPlace[4], 9.0);
    // In place over the second input, with a count of 3: 1 * 1, -2 * -2 and 0 * 0.5 give 1, 4 and
    // 0.
    DSP_mul2(a, inPlace, inPlace, 3);
    EXPECT_EQ(inPlace[0], 1.0);
    EXPECT_EQ(inPlace[1], 4.0);
    EXPECT_EQ(inPlace[2], 0.0);
    // Element 3 lies past the count and must keep its value.
    EXPECT_EQ(inPlace[3], 3.5);
}

TEST_F(ModSignalTest, AbsoluteValueClearsTheSignBitInAFreshBlock)
{
    const double inf = std::numeric_limits<double>::infinity();
    struct Case {
        const char* name;
        std::vector<double> in;
        std::vector<double> out;
    };
    // Lengths of 4, 1 and 3 cover even and odd counts, including a block with a single sample.
    const Case cases[] = {
        { "four values", { -1.0, -0.0, 0.5, -inf }, { 1.0, 0.0, 0.5, inf } },
        { "a lone sample", { -2.5 }, { 2.5 } },
        { "odd count", { -1.0, 2.0, -3.0 }, { 1.0, 2.0, 3.0 } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const int n = static_cast<int>(c.in.size());
        CModuleGraph& g = run("modAbs", { c.in }, n, { descriptor(0, 0, 0) });
        const CCapturedBlock& b = g.captured().last()[0];
        EXPECT_NE(b.block, g.published(0, 0));
        for (int i = 0; i < n; ++i) {
            EXPECT_EQ(b.samples[i], c.out[i]) << i;
            // Needed beside the comparison above, which would take -0.0 for 0.0.
            EXPECT_FALSE(std::signbit(b.samples[i])) << i;
        }
    }
    // NaN equals nothing, itself included, so it cannot go in the table; its sign bit must be
    // cleared as for a number.
    CModuleGraph& g = run("modAbs", { { -std::nan("") } }, 1, { descriptor(0, 0, 0) });
    EXPECT_TRUE(std::isnan(g.captured().last()[0].samples[0]));
    EXPECT_FALSE(std::signbit(g.captured().last()[0].samples[0]));
}

// Both channels belong to group 0, so row 0 of group-solo is their own group and the other rows
// are other groups. Each case runs one block and checks it from its first sample.
TEST_F(ModSignalTest, BypassTruthTable)
{
    enum class Out { Port0, Port1, Noise };
    struct Case {
        const char* name;
        double enable;
        // Whether port 1 receives channels at all.
        bool dry;
        std::vector<double> solo; // per group 0, 1, 2; empty rows are not written
        Out out;
    };
    // A foreign solo replaces the output by noise unless the own group is soloed too. Otherwise
    // enable chooses the port: values from 0.5 take port 1, and noise stands in when that port has
    // no channels.
    const Case cases[] = {
        { "off, nothing soloed", 0.0, true, {}, Out::Port0 },
        { "off, own group soloed", 0.0, true, { 1.0, 0.0 }, Out::Port0 },
        { "off, another group soloed", 0.0, true, { 0.0, 1.0 }, Out::Noise },
        { "on without port 1", 1.0, false, {}, Out::Noise },
        { "on without port 1, own group soloed", 1.0, false, { 1.0 }, Out::Noise },
        { "on, nothing soloed", 1.0, true, {}, Out::Port1 },
        { "on, own group soloed", 1.0, true, { 1.0, 1.0 }, Out::Port1 },
        { "on, another group soloed", 1.0, true, { 0.0, 0.0, 1.0 }, Out::Noise },
        { "enable at exactly 0.5 is on", 0.5, true, {}, Out::Port1 },
        { "solo at exactly 0.5 solos", 0.0, true, { 0.0, 0.5 }, Out::Noise },
        { "every group soloed passes", 0.0, true, { 1.0, 1.0, 1.0 }, Out::Port0 },
        // An "enable" that does not compare sets neither flag: the dry input, or noise without one.
        { "NaN enable takes port 1", std::nan(""), true, {}, Out::Port1 },
        { "NaN enable without port 1 is noise", std::nan(""), false, {}, Out::Noise },
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Reset for each case, so the channels' seeds are 500 and 501 however many cases ran
        // before.
        CAudioEnv::rndinit.store(500);
        const std::string name = "plugin.b" + std::to_string(n++);
        CAudioProcessBase* bypass = makeModule(name.c_str(), "modBypassQuick");
        setParam((name + ".enable").c_str(), c.enable);
        // The last argument selects the row, so solo[grp] goes to the row of group grp; a short
        // list leaves the later rows unwritten.
        for (size_t grp = 0; grp < c.solo.size(); ++grp)
            setParam((name + ".group-solo").c_str(), c.solo[grp], static_cast<int>(grp));
        const std::vector<CAudioBlock> stereo = { descriptor(0, 0, 0), descriptor(1, 0, 0) };
        CModuleGraph& g = graphOf(bypass, stereo, c.dry ? stereo : std::vector<CAudioBlock>{});
        const CSignals in = testSignals(CSignalKind::Sine, 8, 40);
        g.step(in, 0, 40);
        const auto& blocks = g.captured().last();
        ASSERT_EQ(blocks.size(), 2u);
        for (int ch = 0; ch < 2; ++ch) {
            if (c.out == Out::Port0) {
                // The bypass must hand on the chosen port's own block, so the block's identity
                // tells port 0 from port 1 without reading samples.
                EXPECT_EQ(blocks[ch].block, g.published(0, ch));
            } else if (c.out == Out::Port1) {
                EXPECT_EQ(blocks[ch].block, g.published(1, ch));
            } else {
                // The expected noise is generated alone, with no input term, so a trace of either
                // port in the output would fail the exact comparison.
                uint32_t s = 500u + ch;
                for (int i = 0; i < 40; ++i) {
                    s = DSP_noiseStep(s);
                    ASSERT_EQ(blocks[ch].samples[i], DSP_noiseLift(s) - 1e-11) << i;
                }
            }
        }
    }
}

// Runs one channel through two changes, port 0 to port 1 and then port 1 to noise, and compares
// the captured stream with a curve computed sample by sample.
TEST_F(ModSignalTest, BypassFadesToTheDrySignalAndSoloToFreshNoise)
{
    CAudioEnv::rndinit.store(900);
    CAudioProcessBase* bypass = makeModule("plugin.bp", "modBypass");
    CModuleGraph& g = graphOf(bypass, { descriptor(0, 0, 0) }, { descriptor(0, 0, 0) });
    const int total = 3000;
    const CSignals in = testSignals(CSignalKind::Sine, 8, total);
    // Two sub-blocks of 256, so the change of enable falls on a sub-block boundary and the fade is
    // expected to start exactly there.
    const int change = 512;
    // Length of the fade in samples.
    const int n = 720;
    g.run(in, 256, 0, change);
    setParam("plugin.bp.enable", 1.0);
    g.run(in, 256, change, total);
    const auto out = g.captured().signal(0);
    ASSERT_EQ(static_cast<int>(out.size()), total);
    for (int t = 0; t < total; ++t) {
        const double wet = in[0][t];
        const double dry = in[4][t];
        double expected = t < change ? wet : dry;
        if (t >= change && t < change + n) {
            // A raised-cosine crossfade whose weights add up to 1. At t = change e is 0.5 and port
            // 0 has full weight, 360 samples later e is 0 and both have half, and at 720 samples
            // port 1 has full weight.
            const double e = 0.5 * std::cos(std::numbers::pi * (t - change) / n);
            expected = (0.5 - e) * dry + (0.5 + e) * wet;
        }
        ASSERT_NEAR(out[t], expected, 1e-12) << t;
    }

    // Soloing another group fades to noise from the fresh module's seed (900 went to the
    // first module, 901 to the one that faded in).
    const int soloAt = total;
    // The channel is in group 0, so soloing group 1 silences it.
    setParam("plugin.bp.group-solo", 1.0, 1);
    // The signals are read again from their start, but the capture continues, so this run fills
    // positions 3000 to 5999 of the captured stream.
    g.run(in, 256, 0, total);
    const auto soloed = g.captured().signal(0);
    const std::vector<double> noise = [&] {
        std::vector<double> v(total);
        uint32_t s = 902u;
        for (double& x : v) {
            s = DSP_noiseStep(s);
            x = DSP_noiseLift(s) - 1e-11;
        }
        return v;
    }();
    // The check starts after the fade, where the noise stands alone. The index counts from soloAt
    // because the noise module already runs during the fade.
    for (int t = soloAt + n; t < 2 * total; ++t)
        ASSERT_EQ(soloed[t], noise[t - soloAt]) << t;
}

TEST_F(ModSignalTest, SoloScanReadsRowsDirectly)
{
    // Row 1 is empty while the defaults hold 1.0, so a scan that fell back to the defaults would
    // report group 1 as soloed. Rows 2 and 3 lie on either side of the 0.5 threshold.
    const CAudioParamStorage* solo = storageOf({ { 1.0 }, {}, { 0.49 }, { 0.5 } }, { 1.0 });
    EXPECT_TRUE(CModBypassModule::isGroupSoloed(solo, 0));
    EXPECT_FALSE(CModBypassModule::isGroupSoloed(solo, 1)) << "an empty row is not soloed, whatever the defaults";
    EXPECT_FALSE(CModBypassModule::isGroupSoloed(solo, 2));
    EXPECT_TRUE(CModBypassModule::isGroupSoloed(solo, 3));
    // Group 4 has no row, and a missing row counts as not soloed; the same holds below for a null
    // storage.
    EXPECT_FALSE(CModBypassModule::isGroupSoloed(solo, 4));
    EXPECT_FALSE(CModBypassModule::isGroupSoloed(nullptr, 0));
}

} // namespace
} // namespace lumo
