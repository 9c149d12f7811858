// The gain node: its case table (pass-through at 1 and within 2^-52 of it, phase inversion,
// the mute noise, the switches' 0.5 threshold), seeds per module, and a gain change
// crossfading along the raised cosine of the definition's length.
#include "ModuleHarness.h"

#include "CModGain.h"
#include "DSPNoise.h"

#include <cmath>
#include <string>

namespace lumo {
namespace {

using namespace moduletest;

// The fixture runs one gain node per call of run and keeps what a test compares against: the input
// signals and the addresses of the blocks the source published. By address a test can tell a block
// forwarded untouched from one newly written, even if both hold equal samples.
class ModGainTest : public ModuleTest {
protected:
    // A stereo gain node of definition def with the slots given, run for one block of 64.
    CModuleGraph& run(const char* def, double gain, double mute, double phase)
    {
        const std::string name = "plugin.g" + std::to_string(graphs.size());
        node = makeModule(name.c_str(), def);
        setParam((name + ".gain").c_str(), gain);
        setParam((name + ".mute").c_str(), mute);
        setParam((name + ".phase-invert").c_str(), phase);
        CModuleGraph& g = graphOf(node, { descriptor(0, 0, 0), descriptor(1, 0, 0) });
        input = testSignals(CSignalKind::Noise, 2, 64);
        g.step(input, 0, 64);
        // Taken after the step, which publishes the blocks; each further run overwrites both
        // addresses.
        published[0] = g.published(0, 0);
        published[1] = g.published(0, 1);
        return g;
    }

    CAudioProcessBase* node = nullptr;
    CSignals input;
    const double* published[2] = {};
};

TEST_F(ModGainTest, CaseTable)
{
    // Same expects the published block itself, Scaled another block holding input times factor,
    // Noise another block holding the seeded noise; only Scaled reads factor.
    enum class Out { Same, Scaled, Noise };
    struct Case {
        const char* name;
        double gain;
        double mute;
        double phase;
        Out out;
        double factor;
    };
    // Doubles just above 1 are 2^-52 apart, so these two are the next double after 1 and the one
    // after that. They bracket the tolerance from both sides.
    const double justAbove = 1.0 + std::ldexp(1.0, -52);
    const double twoAbove = 1.0 + std::ldexp(1.0, -51);
    const Case cases[] = {
        { "0 dB passes the block", 1.0, 0.0, 0.0, Out::Same, 1.0 },
        { "1 + 2^-52 counts as 1", justAbove, 0.0, 0.0, Out::Same, 1.0 },
        { "1 + 2^-51 multiplies", twoAbove, 0.0, 0.0, Out::Scaled, twoAbove },
        { "phase-invert at 0 dB", 1.0, 0.0, 1.0, Out::Scaled, -1.0 },
        { "phase-invert at exactly 0.5", 1.0, 0.0, 0.5, Out::Scaled, -1.0 },
        { "phase-invert below 0.5", 1.0, 0.0, 0.4999, Out::Same, 1.0 },
        { "-1 with phase-invert is 1", -1.0, 0.0, 1.0, Out::Same, 1.0 },
        { "-10 dB", std::pow(10.0, -0.5), 0.0, 0.0, Out::Scaled, std::pow(10.0, -0.5) },
        { "NaN factor multiplies", std::nan(""), 0.0, 0.0, Out::Scaled, std::nan("") },
        { "mute", 2.0, 1.0, 0.0, Out::Noise, 0.0 },
        { "mute at exactly 0.5, inverted", 1.0, 0.5, 1.0, Out::Noise, 0.0 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Stored before run creates the node and repeated per case, because the expected noise
        // below counts from this value.
        CAudioEnv::rndinit.store(4242);
        // Each case on the definition that updates in place, so the values apply at once.
        CModuleGraph& g = run("modGainQuick", c.gain, c.mute, c.phase);
        const auto& blocks = g.captured().last();
        ASSERT_EQ(blocks.size(), 2u);
        for (int ch = 0; ch < 2; ++ch) {
            const CCapturedBlock& b = blocks[ch];
            ASSERT_EQ(b.samples.size(), 64u);
            if (c.out == Out::Same) {
                EXPECT_EQ(b.block, published[ch]);
                continue;
            }
            EXPECT_NE(b.block, published[ch]);
            // Channel 0 starts from 4242 and channel 1 from 4243.
            uint32_t state = 4242u + ch;
            for (int i = 0; i < 64; ++i) {
                if (c.out == Out::Scaled) {
                    const double expected = input[ch][i] * c.factor;
                    // NaN is unequal to itself, so an equality check would fail on a correct NaN
                    // sample.
                    if (std::isnan(expected))
                        ASSERT_TRUE(std::isnan(b.samples[i]));
                    else
                        ASSERT_EQ(b.samples[i], expected) << i;
                } else {
                    // The state advances before it is read: the first sample comes from the
                    // stepped seed, not the seed itself.
                    state = DSP_noiseStep(state);
                    // Bit 23 of the state picks the sign.
                    const double expected = (state & 0x800000u) != 0 ? 1e-11 : -1e-11;
                    ASSERT_EQ(b.samples[i], expected) << i;
                    ASSERT_EQ(b.samples[i], DSP_noiseLift(state) - 1e-11);
                }
            }
        }
        if (c.out == Out::Noise) {
            EXPECT_NE(blocks[0].samples, blocks[1].samples) << "each channel has its own seed";
        }
    }
}

TEST_F(ModGainTest, GainChangeFollowsTheRaisedCosineOfTheCrossfade)
{
    node = makeModule("plugin.out", "modGain");
    CModuleGraph& g = graphOf(node, { descriptor(0, 0, 0) }, {}, 4, 44100.0);
    const int total = 4096;
    const CSignals in = testSignals(CSignalKind::Sine, 1, total);
    const int change = 1000;
    // The first run ends at sample 1000, so the new gain takes effect exactly on a sub-block
    // boundary.
    g.run(in, 100, 0, change);
    const double f = std::pow(10.0, 6.0 / 20.0);
    setParam("plugin.out.gain", f);
    g.run(in, 100, change, total);

    const auto out = g.captured().signal(0);
    ASSERT_EQ(static_cast<int>(out.size()), total);
    // The fade's length in samples, about 15 ms at 44100. It spans several sub-blocks of 100, from
    // sample 1000 into the one starting at 1600, so its position must carry over between them.
    const int n = 662;
    for (int t = 0; t < total; ++t) {
        const double x = in[0][t];
        double expected = x;
        if (t >= change + n)
            expected = x * f;
        else if (t >= change) {
            // e falls from 0.5 to -0.5, so the old gain's weight goes from 1 to 0 while the new
            // one's rises, their sum staying 1. At t = 1000 the output is still x; at t = 1331,
            // halfway, e is 0 and the output is the mean of x and x * f.
            const double e = 0.5 * std::cos(std::numbers::pi * (t - change) / n);
            expected = (0.5 - e) * (x * f) + (0.5 + e) * x;
        }
        ASSERT_NEAR(out[t], expected, 1e-12) << t;
        // Outside the fade the samples must match exactly; inside, rounding may differ within the
        // tolerance.
        if (t >= change + n || t < change) {
            ASSERT_EQ(out[t], expected) << t;
        }
    }
}

} // namespace
} // namespace lumo
