// The dry/wet mix node: the share k of port 1 along the raised cosine, the ends that pass a
// port's block on, the pairing of channels across the ports, and k recomputed only when its
// slot changed.
#include "ModuleHarness.h"

#include "CModMix.h"

#include <cmath>
#include <string>

namespace lumo {
namespace {

using namespace moduletest;

class ModMixTest : public ModuleTest {
protected:
    // A mix node over port 0 (channels of a) and, unless port1 is empty, port 1; one block of 32.
    CModuleGraph& run(double mix, const std::vector<CAudioBlock>& port0, const std::vector<CAudioBlock>& port1)
    {
        const std::string name = "plugin.m" + std::to_string(graphs.size());
        node = makeModule(name.c_str(), "modMixQuick");
        setParam((name + ".mix").c_str(), mix);
        CModuleGraph& g = graphOf(node, port0, port1, 2);
        input = testSignals(CSignalKind::Noise, 4, 32);
        g.step(input, 0, 32);
        return g;
    }

    CAudioProcessBase* node = nullptr;
    CSignals input;
};

TEST_F(ModMixTest, CaseTable)
{
    enum class Out { First, Second, Mixed };
    struct Case {
        const char* name;
        double mix;
        bool port1;
        Out out;
        double k;
    };
    const double k25 = 0.5 - 0.5 * std::cos(std::numbers::pi * 0.25);
    const Case cases[] = {
        { "0 % passes port 0", 0.0, true, Out::First, 0.0 },
        { "100 % passes port 1", 1.0, true, Out::Second, 1.0 },
        { "50 % averages", 0.5, true, Out::Mixed, 0.5 - 0.5 * std::cos(std::numbers::pi * 0.5) },
        { "25 %", 0.25, true, Out::Mixed, k25 },
        { "6.366e-6 still passes port 0", 6.366e-6, true, Out::First, 0.0 },
        { "6.37e-6 mixes", 6.37e-6, true, Out::Mixed, 0.5 - 0.5 * std::cos(std::numbers::pi * 6.37e-6) },
        { "1 - 6.366e-6 passes port 1", 1.0 - 6.366e-6, true, Out::Second, 1.0 },
        { "1 - 6.37e-6 mixes", 1.0 - 6.37e-6, true, Out::Mixed, 0.5 - 0.5 * std::cos(std::numbers::pi * (1.0 - 6.37e-6)) },
        { "port 1 missing passes port 0", 0.5, false, Out::First, 0.0 },
    };
    EXPECT_NEAR(k25, 0.1464466, 1e-7);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CModuleGraph& g = run(c.mix, { descriptor(0, 0, 0), descriptor(1, 0, 0) },
                              c.port1 ? std::vector<CAudioBlock>{ descriptor(0, 0, 0), descriptor(1, 0, 0) }
                                      : std::vector<CAudioBlock>{});
        const auto& blocks = g.captured().last();
        ASSERT_EQ(blocks.size(), 2u);
        for (int ch = 0; ch < 2; ++ch) {
            const CCapturedBlock& b = blocks[ch];
            if (c.out == Out::First) {
                EXPECT_EQ(b.block, g.published(0, ch));
            } else if (c.out == Out::Second) {
                EXPECT_EQ(b.block, g.published(1, ch));
            } else {
                const double* a = input[ch].data();
                const double* x = input[2 + ch].data();
                EXPECT_EQ(moduleOf<CModMixModule>(node, ch)->k, c.k);
                for (int i = 0; i < 32; ++i)
                    ASSERT_EQ(b.samples[i], (x[i] - a[i]) * c.k + a[i]) << i;
            }
        }
    }
}

TEST_F(ModMixTest, ChannelsOfAGroupShareItsOnlyPort1ChannelAndPort1OnlyChannelsAreDropped)
{
    // Port 0: channels 0 and 1 of group 0; port 1: channel 0 of group 0 and channel 2 alone.
    CModuleGraph& g = run(0.5, { descriptor(0, 0, 0), descriptor(1, 0, 0) }, { descriptor(0, 0, 0), descriptor(2, 0, 0) });
    const auto& blocks = g.captured().last();
    ASSERT_EQ(blocks.size(), 2u);
    // Channel 0 meets its exact match; channel 1 the group's last port-1 channel (number 2).
    const int partner[2] = { 2, 3 };
    const double k = 0.5 - 0.5 * std::cos(std::numbers::pi * 0.5);
    for (int ch = 0; ch < 2; ++ch) {
        EXPECT_EQ(blocks[ch].id, ch);
        for (int i = 0; i < 32; ++i)
            ASSERT_EQ(blocks[ch].samples[i], (input[partner[ch]][i] - input[ch][i]) * k + input[ch][i]);
    }
    // A port-1 channel of another group is no partner.
    CModuleGraph& other = run(0.5, { descriptor(0, 0, 0) }, { descriptor(0, 1, 0) });
    EXPECT_EQ(other.captured().last()[0].block, other.published(0, 0));
}

TEST_F(ModMixTest, KIsRecomputedOnlyWhenItsSlotChanged)
{
    CModuleGraph& g = run(0.25, { descriptor(0, 0, 0) }, { descriptor(0, 0, 0) });
    auto* module = moduleOf<CModMixModule>(node, 0);
    module->k = 0.75;
    module->update();
    EXPECT_EQ(module->k, 0.75);
    setParam("plugin.m0.mix", 0.3);
    g.step(input, 0, 32);
    EXPECT_EQ(module->k, 0.5 - 0.5 * std::cos(std::numbers::pi * 0.3));
}

} // namespace
} // namespace lumo
