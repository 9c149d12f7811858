// The channel mappers and the junction: which channels go out with which numbers, groups and
// latencies, every one carrying an input block by reference with one reference per output
// channel and downstream port; the force-mono state that rebuilds only when it flips; the swap
// re-applied after a rebuild; and a single dual-mono input numbered 1.
#include "ModuleHarness.h"

#include "CModDualMono.h"
#include "CModForceMono.h"
#include "CModNode.h"
#include "CModOutput.h"

#include <string>

namespace lumo {
namespace {

using namespace moduletest;

// One expected output channel: number, group, latency, the input entry whose block it carries
// and the count a sink sees.
struct CMapped {
    int id;
    int tag;
    int latency;
    int source;
    int refCount;
};

struct CMapperCase {
    const char* name;
    const char* def;
    const char* param; // null: the definition's default
    double value;
    std::vector<CAudioBlock> inputs;
    int sinks;
    std::vector<CMapped> outputs;
};

class ModMapperTest : public ModuleTest {
protected:
    void check(const CMapperCase& c)
    {
        SCOPED_TRACE(c.name);
        const std::string name = "plugin.c" + std::to_string(count++);
        CAudioProcessBase* node = makeModule(name.c_str(), c.def);
        if (c.param != nullptr)
            setParam((name + "." + c.param).c_str(), c.value);
        CModuleGraph g(mainDef);
        g.add(node);
        g.feed(node, 0, 48000.0, c.inputs);
        for (int s = 0; s < c.sinks; ++s)
            g.sink(node);
        const CSignals in = testSignals(CSignalKind::Noise, std::max<int>(1, static_cast<int>(c.inputs.size())), 24);
        const int free = freeBlocks(node->blockManager);
        g.step(in, 0, 24);
        // The announced order; a sink lists its channels in its own order, so blocks go by number.
        ASSERT_EQ(node->outputBlockCount, static_cast<int>(c.outputs.size()));
        for (size_t k = 0; k < c.outputs.size(); ++k) {
            EXPECT_EQ(node->outputBlocks[k].id, c.outputs[k].id) << k;
            EXPECT_EQ(node->outputBlocks[k].tag, c.outputs[k].tag) << k;
            EXPECT_EQ(node->outputBlocks[k].latency, c.outputs[k].latency) << k;
        }
        for (int s = 0; s < c.sinks; ++s) {
            ASSERT_EQ(g.captured(s).last().size(), c.outputs.size());
            for (const CMapped& want : c.outputs) {
                SCOPED_TRACE("sink " + std::to_string(s) + " channel " + std::to_string(want.id));
                const CCapturedBlock* got = g.captured(s).lastOf(want.id);
                ASSERT_NE(got, nullptr);
                EXPECT_EQ(got->tag, want.tag);
                EXPECT_EQ(got->block, g.published(0, want.source));
                // Later sinks see the counts that earlier ones have given back.
                if (s == 0) {
                    EXPECT_EQ(got->refCount, want.refCount);
                }
            }
        }
        // Nothing is held once the sub-block is over (the pool made at most the input blocks).
        EXPECT_GE(freeBlocks(node->blockManager), free);
    }

    int count = 0;
};

TEST_F(ModMapperTest, ForceMono)
{
    const auto four = std::vector<CAudioBlock>{ descriptor(0, 0, 0), descriptor(1, 0, 0), descriptor(2, 0, 0),
                                                descriptor(3, 0, 0) };
    const CMapperCase cases[] = {
        { "enable 1, stereo: channel 0 alone", "modForceMono", nullptr, 0.0,
          { descriptor(0, 0, 0), descriptor(1, 0, 0) }, 1, { { 0, 0, 0, 0, 1 } } },
        { "enable 0, stereo: each keeps its group", "modForceMono", "enable", 0.0,
          { descriptor(0, 0, 0), descriptor(1, 0, 0) }, 1, { { 0, 0, 0, 0, 1 }, { 1, 0, 0, 1, 1 } } },
        { "enable 0, four channels: the first two", "modForceMono", "enable", 0.0, four, 2,
          { { 0, 0, 0, 0, 2 }, { 1, 0, 0, 1, 2 } } },
        { "enable 0, one channel", "modForceMono", "enable", 0.0, { descriptor(5, 3, 0) }, 1, { { 5, 3, 0, 0, 1 } } },
        { "enable 1, the second group's pair", "modForceMono", nullptr, 0.0,
          { descriptor(2, 1, 0), descriptor(3, 1, 0) }, 1, { { 2, 1, 0, 0, 1 } } },
        { "enable 1, no channel: nothing", "modForceMono", nullptr, 0.0, {}, 1, {} },
        { "enable 0.7 counts as on", "modForceMono", "enable", 0.7, four, 1, { { 0, 0, 0, 0, 1 } } },
    };
    for (const CMapperCase& c : cases)
        check(c);
}

TEST_F(ModMapperTest, DualMonoAndJunction)
{
    const CMapperCase cases[] = {
        { "one channel goes out twice", "modDualMono", nullptr, 0.0, { descriptor(0, 0, 0) }, 1,
          { { 0, 0, 0, 0, 2 }, { 1, 0, 0, 0, 2 } } },
        { "two ports: two references per port", "modDualMono", nullptr, 0.0, { descriptor(0, 0, 0) }, 2,
          { { 0, 0, 0, 0, 4 }, { 1, 0, 0, 0, 4 } } },
        { "stereo, lr-swap 1", "modDualMono", "lr-swap", 1.0, { descriptor(0, 0, 0), descriptor(1, 0, 0) }, 1,
          { { 0, 0, 0, 1, 1 }, { 1, 0, 0, 0, 1 } } },
        { "one channel, lr-swap 1: no effect", "modDualMono", "lr-swap", 1.0, { descriptor(0, 0, 0) }, 1,
          { { 0, 0, 0, 0, 2 }, { 1, 0, 0, 0, 2 } } },
        { "three channels, lr-swap 1: the first two exchanged, groups kept", "modDualMono", "lr-swap", 1.0,
          { descriptor(0, 2, 0), descriptor(1, 2, 0), descriptor(2, 2, 0) }, 1,
          { { 0, 2, 0, 1, 1 }, { 1, 2, 0, 0, 1 }, { 2, 2, 0, 2, 1 } } },
        { "one channel of group 4: the added one in that group", "modDualMono", nullptr, 0.0,
          { descriptor(6, 4, 0) }, 1, { { 6, 4, 0, 0, 2 }, { 1, 4, 0, 0, 2 } } },
        { "a single channel numbered 1: the added one takes 0", "modDualMono", nullptr, 0.0, { descriptor(1, 0, 0) },
          1, { { 1, 0, 0, 0, 2 }, { 0, 0, 0, 0, 2 } } },
        { "no channel: nothing", "modDualMono", nullptr, 0.0, {}, 1, {} },
        // The input acquisition delays the early channels to the node's latency, so every
        // channel leaves with the latency its block now carries.
        { "junction keeps numbers and groups, latencies as aligned", "modNode", nullptr, 0.0,
          { descriptor(0, 0, 0), descriptor(1, 1, 0), descriptor(5, 0, 64) }, 2,
          { { 0, 0, 64, 0, 2 }, { 1, 1, 64, 1, 2 }, { 5, 0, 64, 2, 2 } } },
    };
    for (const CMapperCase& c : cases)
        check(c);
}

TEST_F(ModMapperTest, ForceMonoRebuildsOnlyWhenTheRoundedStateFlips)
{
    auto* node = static_cast<CModForceMono*>(makeModule("plugin.fm", "modForceMono"));
    CModuleGraph& g = graphOf(node, { descriptor(0, 0, 0), descriptor(1, 0, 0) });
    const CSignals in = testSignals(CSignalKind::Noise, 2, 8);
    g.step(in, 0, 8);
    ASSERT_EQ(node->outputCount, 1);
    // A rebuild announces anew; a stale count shows that nothing was rebuilt.
    node->outputBlocks[0].latency = 99;
    setParam("plugin.fm.enable", 0.7);
    g.step(in, 0, 8);
    EXPECT_EQ(node->outputBlocks[0].latency, 99);
    EXPECT_EQ(g.captured().last().size(), 1u);
    setParam("plugin.fm.enable", 0.4);
    g.step(in, 0, 8);
    EXPECT_EQ(node->outputBlocks[0].latency, 0);
    EXPECT_EQ(g.captured().last().size(), 2u);
}

TEST_F(ModMapperTest, DualMonoSwapIsReappliedAfterAConfigurationChange)
{
    auto* node = makeModule("plugin.dm", "modDualMono");
    setParam("plugin.dm.lr-swap", 1.0);
    CModuleGraph& g = graphOf(node, { descriptor(0, 0, 0), descriptor(1, 0, 0) });
    const CSignals in = testSignals(CSignalKind::Noise, 3, 8);
    g.step(in, 0, 8);
    EXPECT_EQ(g.captured().last()[0].block, g.published(0, 1));
    g.source(0).announce(48000.0, { descriptor(0, 0, 0), descriptor(1, 0, 0), descriptor(2, 0, 0) });
    g.step(in, 0, 8);
    ASSERT_EQ(g.captured().last().size(), 3u);
    EXPECT_EQ(g.captured().last()[0].block, g.published(0, 1));
    EXPECT_EQ(g.captured().last()[1].block, g.published(0, 0));
}

// Force-mono narrows a group's chain to its first channel and dual-mono widens it again into
// that group's own channels: the second channel of the group, or none for a group of one, never
// a channel of another group; a regrouping that changes only the partner rebuilds the outputs.
TEST_F(ModMapperTest, DualMonoWidensIntoTheChannelForceMonoLeftOut)
{
    struct Case {
        const char* name;
        std::vector<CAudioBlock> inputs;
        std::vector<std::pair<int, int>> outputs; // (number, group)
    };
    const Case cases[] = {
        { "pair 0, 1 of group 0", { descriptor(0, 0, 0), descriptor(1, 0, 0) }, { { 0, 0 }, { 1, 0 } } },
        { "pair 2, 3 of group 1", { descriptor(2, 1, 0), descriptor(3, 1, 0) }, { { 2, 1 }, { 3, 1 } } },
        { "channel 1 alone in group 1", { descriptor(1, 1, 0) }, { { 1, 1 } } },
        { "channel 0 alone in group 0", { descriptor(0, 0, 0) }, { { 0, 0 } } },
        { "channels 1, 2, 3 of group 5", { descriptor(1, 5, 0), descriptor(2, 5, 0), descriptor(3, 5, 0) },
            { { 1, 5 }, { 2, 5 } } },
        { "channels 0 and 6 of group 7", { descriptor(0, 7, 0), descriptor(6, 7, 0) }, { { 0, 7 }, { 6, 7 } } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string base = "plugin.w" + std::to_string(count++);
        CAudioProcessBase* narrow = makeModule((base + "fm").c_str(), "modForceMono");
        CAudioProcessBase* widen = makeModule((base + "dm").c_str(), "modDualMono");
        CModuleGraph g(mainDef);
        g.add(narrow);
        g.add(widen);
        g.feed(narrow, 0, 48000.0, c.inputs);
        g.link(narrow, widen);
        g.sink(widen);
        const CSignals in = testSignals(CSignalKind::Noise, static_cast<int>(c.inputs.size()), 24);
        g.step(in, 0, 24);
        ASSERT_EQ(widen->outputBlockCount, static_cast<int>(c.outputs.size()));
        for (size_t k = 0; k < c.outputs.size(); ++k) {
            EXPECT_EQ(widen->outputBlocks[k].id, c.outputs[k].first) << k;
            EXPECT_EQ(widen->outputBlocks[k].tag, c.outputs[k].second) << k;
            const CCapturedBlock* got = g.captured().lastOf(c.outputs[k].first);
            ASSERT_NE(got, nullptr) << k;
            EXPECT_EQ(got->block, g.published(0, 0)) << k;
        }
    }
}

TEST_F(ModMapperTest, JunctionRebuildsOnConfigurationChangesOnly)
{
    auto* node = makeModule("plugin.j", "modNode");
    CModuleGraph& g = graphOf(node, { descriptor(0, 0, 0) });
    const CSignals in = testSignals(CSignalKind::Noise, 1, 8);
    g.step(in, 0, 8);
    node->outputBlocks[0].latency = 7;
    node->update();
    EXPECT_EQ(node->outputBlocks[0].latency, 7);
}

TEST_F(ModMapperTest, OutputWritesTheLargestInputLatencyAtAConfigurationChange)
{
    auto* node = static_cast<CModOutput*>(makeModule("plugin.modOutput", "modOutput"));
    EXPECT_FALSE(node->isDoubleSamples);
    EXPECT_FALSE(node->isInterleaved);
    EXPECT_EQ(node->hostOutputCount, 0);
    CModuleGraph g(mainDef);
    g.feed(node, 0, 48000.0, { descriptor(0, 0, 0), descriptor(1, 0, 0) });
    const CSignals in = testSignals(CSignalKind::Noise, 2, 8);
    env->latency = -1;
    g.step(in, 0, 8);
    node->acquireInputData();
    node->closeInputData();
    EXPECT_EQ(env->latency, 0);
    g.source(0).announce(48000.0, { descriptor(0, 0, 0), descriptor(1, 0, 100) });
    g.step(in, 0, 8);
    EXPECT_EQ(env->latency, 0) << "written at the output node's acquisition";
    node->acquireInputData();
    EXPECT_EQ(env->latency, 100);
    node->closeInputData();
}

} // namespace
} // namespace lumo
