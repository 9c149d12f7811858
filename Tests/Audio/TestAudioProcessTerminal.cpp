// The terminal node with a module of the tests (one smooth slot, one plain slot): modules per
// channel and for a whole node, spare reuse, crossfade weights and lengths, the latency wait,
// incompatible layouts, restarts, configuration changes during a crossfade, group masks,
// unbound slots and findBlockPtrs.
#include "TerminalTestSupport.h"

#include "AllocationCounter.h"
#include "CAudioParamInfo.h"

#include <cmath>
#include <numbers>
#include <string>
#include <vector>

namespace lumo {
namespace {

using namespace processtest;

class TerminalNodeTest : public TerminalTest {
protected:
    // A node fed by a hand source and read by a sink node.
    CTestTerminal* wire(const char* defName, double rate, const std::vector<CAudioBlock>& channels,
                        const CTermKnobs& knobs = CTermKnobs(), const char* name = "plugin.t")
    {
        node = makeTerminal(name, defName, 0, knobs);
        source = std::make_unique<CHandSource>(node, 0);
        source->announce(rate, channels);
        sink = makeNode("plugin.sink");
        node->attachDownlink(sink, 0, 0);
        return node;
    }

    // One sub-block of every input channel at value(channel entry, sample); the sink's
    // channels' samples.
    std::vector<std::vector<double>> run(int length, const std::function<double(int, int)>& value)
    {
        source->publish(length, value);
        node->process();
        sink->acquireInputData();
        std::vector<std::vector<double>> out;
        for (int j = 0; j < sink->mainInput->channelCount; ++j)
            out.push_back(samples(sink->mainInput->channelPtrs[j]->data, sink->blockLength));
        sink->closeInputData();
        return out;
    }
    std::vector<std::vector<double>> run(int length, double value = 1.0)
    {
        return run(length, [value](int, int) { return value; });
    }

    CTestTerminal* node = nullptr;
    std::unique_ptr<CHandSource> source;
    CTestNode* sink = nullptr;
};

TEST_F(TerminalNodeTest, SlotsBindInIndexOrderAndTheCrossfadeLengthIsRead)
{
    struct Case {
        const char* def;
        int highest;
        int slots;
        double seconds;
    };
    const Case cases[] = {
        { "modT", 1, 2, 0.015 },
        { "modWhole", -1, 0, 0.015 },
        { "modQuick", 0, 1, 0.0001 }, // no "xfade-length"
    };
    for (const Case& c : cases) {
        CTestTerminal* t = makeTerminal((std::string("plugin.") + c.def).c_str(), c.def);
        EXPECT_EQ(t->highestSlot, c.highest) << c.def;
        ASSERT_EQ(t->params.getCount(), c.slots) << c.def;
        for (int s = 0; s < c.slots; ++s)
            EXPECT_EQ(t->params[s].slot, s);
        EXPECT_DOUBLE_EQ(t->crossfadeSeconds, c.seconds) << c.def;
    }
    CTestTerminal* t = terminals[0].get();
    EXPECT_TRUE(t->params[0].smooth);
    EXPECT_FALSE(t->params[1].smooth);
    EXPECT_EQ(t->params[0].storage, &collector->getParam(CString("plugin.modT.gain"))->getAudioStorage());
}

TEST_F(TerminalNodeTest, ModulesFollowTheChannelsInAscendingOrderAndSparesComeBack)
{
    wire("modT", 44100.0, { descriptor(2, 5, 0), descriptor(0, 4, 0) });
    run(64);
    ASSERT_EQ(node->modules.getCount(), 2);
    CTestModule* m0 = node->module(0);
    CTestModule* m2 = node->module(1);
    EXPECT_EQ(m0->channel, 0);
    EXPECT_EQ(m0->group, 4);
    EXPECT_EQ(m2->channel, 2);
    EXPECT_EQ(m2->group, 5);
    EXPECT_EQ(m0->inits, 1);
    EXPECT_EQ(m0->regs, 1);
    EXPECT_EQ(node->processSeqCount, 2);
    EXPECT_EQ(node->processSeq[2], nullptr);
    // Grown from nothing by capacity + capacity / 2 + 1: 1, 2, then 4 for two and the end.
    EXPECT_EQ(node->processSeqCapacity, 4);
    // The outputs were announced: channel and group of each module's input, node latency.
    ASSERT_EQ(node->outputBlockCount, 2);
    EXPECT_EQ(node->outputBlocks[0].id, 0);
    EXPECT_EQ(node->outputBlocks[0].tag, 4);
    EXPECT_EQ(node->outputBlocks[1].id, 2);

    source->announce(44100.0, { descriptor(0, 4, 0) });
    run(64);
    ASSERT_EQ(node->modules.getCount(), 1);
    ASSERT_EQ(node->spares.getCount(), 1);
    EXPECT_EQ(node->spares[0], m2);
    EXPECT_EQ(sink->mainInput->channelCount, 1);

    source->announce(44100.0, { descriptor(0, 4, 0), descriptor(2, 6, 0) });
    run(64);
    ASSERT_EQ(node->modules.getCount(), 2);
    EXPECT_EQ(node->module(1), m2);
    EXPECT_EQ(m2->regs, 1); // no second regParam0
    EXPECT_EQ(m2->inits, 2);
    EXPECT_EQ(m2->group, 6);
    EXPECT_TRUE(node->spares.isEmpty());
}

// A parameter change that arrives while a node is torn down must find no subscription of it:
// the slot masks it would mark are already going away with the node.
TEST_F(TerminalNodeTest, TeardownDropsTheSubscriptionsBeforeReleasingTheNodesStorage)
{
    wire("modT", 48000.0, { descriptor(0, 0, 0), descriptor(1, 0, 0) });
    run(64);
    ASSERT_EQ(node->modules.getCount(), 2);
    CAudioParam* gain = collector->getParam(CString("plugin.t.gain"));
    CAudioParam* offset = collector->getParam(CString("plugin.t.offset"));
    ASSERT_NE(gain->getFirstSubscriber(), nullptr);
    ASSERT_NE(offset->getFirstSubscriber(), nullptr);

    std::vector<bool> subscribedAtRelease;
    for (int i = 0; i < 2; ++i)
        node->module(i)->onDestroy = [&] {
            subscribedAtRelease.push_back(gain->getFirstSubscriber() != nullptr ||
                                          offset->getFirstSubscriber() != nullptr);
            setParam("plugin.t.gain", 3.0); // delivered straight to the subscribers
        };
    source.reset();
    terminals.clear();
    EXPECT_EQ(subscribedAtRelease, (std::vector<bool>{ false, false }));
    EXPECT_EQ(gain->getFirstSubscriber(), nullptr);
    EXPECT_EQ(gain->getAudioStorage().getElementValue(0, 0, 0.0), 3.0);
}

TEST_F(TerminalNodeTest, WholeNodeHostsOneModuleForAllChannels)
{
    wire("modWhole", 48000.0, { descriptor(1, 0, 12), descriptor(0, 0, 12), descriptor(3, 0, 12) });
    const auto out = run(16, [](int e, int i) { return e * 10.0 + i; });
    ASSERT_EQ(node->modules.getCount(), 1);
    CTestModule* m = node->module(0);
    EXPECT_EQ(m->channel, -1);
    EXPECT_EQ(m->inputCount, 3);
    EXPECT_EQ(m->outputCount, 3);
    EXPECT_EQ(m->latency, 12);
    EXPECT_EQ(node->outputRate, 48000.0);
    ASSERT_EQ(out.size(), 3u);
    // Channels in ascending order: 0 (entry 1), 1 (entry 0), 3 (entry 2), passed through.
    EXPECT_EQ(out[0][5], 15.0);
    EXPECT_EQ(out[1][5], 5.0);
    EXPECT_EQ(out[2][5], 25.0);
}

TEST_F(TerminalNodeTest, PlainChangesUpdateInPlaceAndSmoothOnesCrossfade)
{
    struct Case {
        double rate;
        int n;
    };
    for (const Case c : { Case{ 44100.0, 662 }, Case{ 48000.0, 720 } }) {
        terminals.clear();
        nodes.clear();
        const std::string name = c.rate == 44100.0 ? "plugin.t44" : "plugin.t48";
        wire("modT", c.rate, { descriptor(0, 0, 0) }, CTermKnobs(), name.c_str());
        run(256);
        CTestModule* first = node->module(0);

        setParam((name + ".offset").c_str(), 0.5);
        auto out = run(256);
        EXPECT_EQ(node->module(0), first);
        EXPECT_TRUE(first->sawOffset);
        EXPECT_FALSE(first->sawGain);
        EXPECT_EQ(out[0][0], 1.5);
        EXPECT_TRUE(node->crossfades.isEmpty());

        setParam((name + ".gain").c_str(), 3.0);
        std::vector<double> mixed;
        // The event ends the crossfade at the start of the fifth sub-block.
        for (int k = 0; k < 5; ++k) {
            out = run(256);
            mixed.insert(mixed.end(), out[0].begin(), out[0].end());
            if (k == 0) {
                ASSERT_EQ(node->crossfades.getCount(), 1);
                EXPECT_EQ(node->modules[0]->fading.get(), first);
                EXPECT_EQ(node->processSeqCount, 2);
                EXPECT_EQ(node->processSeq[1], first);
            }
        }
        CTestModule* second = node->module(0);
        EXPECT_NE(second, first);
        EXPECT_EQ(second->gain, 3.0);
        EXPECT_EQ(second->offset, 0.5);
        for (int i = 0; i < c.n + 50; ++i) {
            const double w = i < c.n ? 0.5 - 0.5 * std::cos(i * std::numbers::pi / c.n) : 1.0;
            ASSERT_NEAR(mixed[i], 1.5 + 2.0 * w, 1e-9) << c.rate << " Hz, sample " << i;
        }
        // The crossfade ended with its event: the old module is a spare.
        EXPECT_TRUE(node->crossfades.isEmpty());
        EXPECT_TRUE(node->modules[0]->fading.isEmpty());
        ASSERT_EQ(node->spares.getCount(), 1);
        EXPECT_EQ(node->spares[0], first);
        EXPECT_EQ(node->processSeqCount, 1);
    }
}

TEST_F(TerminalNodeTest, LaggingNewModuleWaitsBeforeMixing)
{
    wire("modT", 44100.0, { descriptor(0, 0, 0) });
    run(256);
    node->knobs.extraLatency = 64;
    setParam("plugin.t.gain", 2.0);
    std::vector<double> out;
    int doneAt = -1;
    for (int k = 0; k < 6; ++k) {
        const auto got = run(256);
        out.insert(out.end(), got[0].begin(), got[0].end());
        if (doneAt < 0 && node->crossfades.isEmpty())
            doneAt = k;
    }
    // The later latency is announced.
    EXPECT_EQ(node->outputBlocks[0].latency, 64);
    for (int i = 0; i < 64; ++i)
        ASSERT_EQ(out[i], 1.0) << i;
    for (int i = 0; i < 662; ++i) {
        const double w = 0.5 - 0.5 * std::cos(i * std::numbers::pi / 662);
        ASSERT_NEAR(out[64 + i], 1.0 + w, 1e-9) << i;
    }
    EXPECT_EQ(out[64 + 662], 2.0);
    // (662 + 64) / 44100 s counted in 256-sample sub-blocks from the one that started it:
    // used up after three, fired at the start of the fifth.
    EXPECT_EQ(doneAt, 4);
}

TEST_F(TerminalNodeTest, ChangeDuringCrossfadeRestartsFromTheModuleThatFadedIn)
{
    wire("modT", 44100.0, { descriptor(0, 0, 0) });
    run(256);
    CTestModule* first = node->module(0);
    setParam("plugin.t.gain", 2.0);
    run(256);
    CTestModule* second = node->module(0);
    setParam("plugin.t.gain", 4.0);
    run(256);
    EXPECT_TRUE(node->modules[0]->restartPending);
    EXPECT_EQ(node->module(0), second);
    EXPECT_EQ(node->modules[0]->fading.get(), first);
    std::vector<double> out;
    int restartedAt = -1;
    for (int k = 0; k < 8; ++k) {
        const auto got = run(256);
        out.insert(out.end(), got[0].begin(), got[0].end());
        if (restartedAt < 0 && node->modules[0]->fading.get() == second)
            restartedAt = static_cast<int>(out.size());
    }
    ASSERT_GT(restartedAt, 0);
    CTestModule* third = node->module(0);
    EXPECT_NE(third, second);
    EXPECT_EQ(third->gain, 4.0);
    EXPECT_EQ(out.back(), 4.0);
    EXPECT_TRUE(node->crossfades.isEmpty());
    // Between the two crossfades the second module's output held alone.
    EXPECT_EQ(out[restartedAt - 257], 2.0);
}

TEST_F(TerminalNodeTest, IncompatibleLayoutReplacesAtOnce)
{
    wire("modT", 44100.0, { descriptor(0, 0, 0) });
    run(64);
    CTestModule* first = node->module(0);
    node->knobs.tagShift = 1;
    setParam("plugin.t.gain", 2.0);
    const auto out = run(64);
    EXPECT_NE(node->module(0), first);
    EXPECT_TRUE(node->crossfades.isEmpty());
    EXPECT_FALSE(node->modules[0]->crossfading);
    EXPECT_EQ(node->spares.getCount(), 1);
    EXPECT_EQ(node->outputBlocks[0].tag, 1);
    EXPECT_EQ(sink->mainInput->channels[0].tag, 1);
    EXPECT_EQ(out[0][0], 2.0);
}

TEST_F(TerminalNodeTest, ConfigurationChangeStopsTheCrossfadeAndUpdatesInPlace)
{
    wire("modT", 44100.0, { descriptor(0, 0, 0) });
    run(256);
    CTestModule* first = node->module(0);
    setParam("plugin.t.gain", 2.0);
    run(256);
    ASSERT_EQ(node->crossfades.getCount(), 1);
    CTestModule* current = node->module(0);
    const int updates = current->updates;
    source->announce(44100.0, { descriptor(0, 0, 0), descriptor(1, 0, 0) });
    const auto out = run(256);
    EXPECT_TRUE(node->crossfades.isEmpty());
    EXPECT_TRUE(node->modules[0]->fading.isEmpty());
    EXPECT_FALSE(node->hasIntEvents());
    EXPECT_EQ(node->module(0), current);
    EXPECT_EQ(current->updates, updates + 1);
    EXPECT_TRUE(current->sawGain);
    EXPECT_TRUE(current->sawOffset);
    EXPECT_TRUE(current->sawConfig);
    // The module that was fading out became a spare and now serves the new channel.
    EXPECT_TRUE(node->spares.isEmpty());
    ASSERT_EQ(node->modules.getCount(), 2);
    EXPECT_EQ(node->module(1), first);
    EXPECT_EQ(first->gain, 2.0);
    ASSERT_EQ(out.size(), 2u);
    EXPECT_EQ(out[0][0], 2.0);
    EXPECT_EQ(out[1][0], 2.0);
}

TEST_F(TerminalNodeTest, GroupsOutsideTheMaskAreNotUpdated)
{
    wire("modT", 44100.0, { descriptor(0, 0, 0), descriptor(1, 1, 0) });
    run(64);
    CTestModule* g0 = node->module(0);
    CTestModule* g1 = node->module(1);
    struct Case {
        int32_t mask;
        int g0Updates, g1Updates;
    };
    for (const Case c : { Case{ 2, 0, 1 }, Case{ 1, 1, 0 }, Case{ 4, 0, 0 }, Case{ -1, 1, 1 } }) {
        const int before0 = g0->updates;
        const int before1 = g1->updates;
        node->params[1].changeMask = c.mask;
        node->paramsChanged = true;
        run(64);
        EXPECT_EQ(g0->updates - before0, c.g0Updates) << c.mask;
        EXPECT_EQ(g1->updates - before1, c.g1Updates) << c.mask;
        EXPECT_EQ(node->params[1].changeMask, 0);
        EXPECT_FALSE(g0->offsetFlag);
        EXPECT_FALSE(g1->offsetFlag);
    }
}

TEST_F(TerminalNodeTest, UnboundAndUndeclaredSlotsAreHarmless)
{
    CTermKnobs knobs;
    knobs.bindOffset = false;
    wire("modT", 44100.0, { descriptor(0, 0, 0) }, knobs);
    run(64);
    CTestModule* m = node->module(0);
    EXPECT_EQ(m->slotChangeFlags[1], &node->dummyChangeFlag);
    EXPECT_EQ(m->slotChangeFlags[0], &m->gainFlag);
    setParam("plugin.t.offset", 1.0);
    run(64);
    EXPECT_FALSE(node->dummyChangeFlag);

    LogLines log;
    const CAudioParamStorage* storage = nullptr;
    node->regModuleParam(7, storage);
    EXPECT_EQ(storage, &CAudioParamInfo::DefEmptyStorage);
    ASSERT_EQ(log.lines.size(), 1u);
    EXPECT_EQ(log.lines[0], "regModuleParam error 7 // plugin.t");
    node->regModuleParam(1, storage);
    EXPECT_EQ(storage, node->params[1].storage);
    EXPECT_EQ(log.lines.size(), 1u);
}

TEST_F(TerminalNodeTest, FindBlockPtrsMatchesChannelsOfAnotherPort)
{
    wire("modT", 44100.0, { descriptor(0, 0, 0), descriptor(1, 0, 0) });
    CHandSource side(node, 1);
    side.announce(44100.0, { descriptor(0, 0, 0), descriptor(2, 1, 0) });
    run(32);
    CAudioProcessBase::CInputPort* port1 = node->getInputPort(1);
    const CAudioBlock* const* ch0 = &node->mainInput->channelPtrs[0];
    const CAudioBlock* const* ch1 = &node->mainInput->channelPtrs[1];
    const CAudioBlock* const* found[2] = { nullptr, nullptr };

    // One reference: channel 1 of group 0 is missing on port 1, channel 0 of its group stands in.
    const CAudioBlock* const* ref1[] = { ch1 };
    node->findBlockPtrs(found, ref1, 1, 1);
    EXPECT_EQ(found[0], &port1->channelPtrs[0]);
    // With two references there is no stand-in.
    const CAudioBlock* const* ref2[] = { ch0, ch1 };
    node->findBlockPtrs(found, ref2, 2, 1);
    EXPECT_EQ(found[0], &port1->channelPtrs[0]);
    EXPECT_EQ(found[1], nullptr);
    // No port 3.
    found[0] = ch0;
    node->findBlockPtrs(found, ref1, 1, 3);
    EXPECT_EQ(found[0], nullptr);

    // Port 1 carrying only another group.
    side.announce(44100.0, { descriptor(2, 1, 0) });
    run(32);
    node->findBlockPtrs(found, ref1, 1, 1);
    EXPECT_EQ(found[0], nullptr);
}

TEST_F(TerminalNodeTest, OutputsStopAtThirtyTwo)
{
    CTermKnobs knobs;
    knobs.outputsPerInput = 3;
    std::vector<CAudioBlock> channels;
    for (int c = 0; c < 12; ++c)
        channels.push_back(descriptor(c, 0, 0));
    wire("modT", 44100.0, channels, knobs);
    const CDSPBlockManager* pool = node->blockManager;
    run(32);
    EXPECT_EQ(node->outputListCount, 32);
    EXPECT_EQ(node->outputBlockCount, 32);
    // The dropped outputs' blocks are not lost: a warm sub-block gives every block back.
    const int before = freeBlocks(pool);
    run(32);
    EXPECT_EQ(freeBlocks(pool), before);
}

TEST_F(TerminalNodeTest, ChannelsFromSixteenOnAreIgnored)
{
    CTestTerminal* t = makeTerminal("plugin.t", "modT");
    CAudioProcessBase::CInputPort* port = t->mainInput;
    CAudioBlock entries[3];
    const int ids[] = { 16, 3, -1 };
    for (int i = 0; i < 3; ++i) {
        entries[i].id = ids[i];
        port->channels[i].id = ids[i];
        port->channelPtrs[i] = &entries[i];
    }
    port->channelCount = 3;
    t->inputConfigChanged = true;
    t->update();
    ASSERT_EQ(t->modules.getCount(), 1);
    EXPECT_EQ(t->module(0)->channel, 3);
    EXPECT_EQ(t->module(0)->inputs[0], &port->channelPtrs[1]);
}

TEST_F(TerminalNodeTest, CrossfadePassesOnAChannelWithoutBlock)
{
    wire("modT", 44100.0, { descriptor(0, 0, 0) });
    CHandSource quiet(node, 0);
    quiet.announce(44100.0, { descriptor(1, 0, 0) });
    auto both = [&](int length, bool quietHasBlock) {
        quiet.publish(quietHasBlock ? length : 0, [](int, int) { return 1.0; });
        return run(length);
    };
    both(64, true);
    setParam("plugin.t.gain", 2.0);
    both(64, true);
    ASSERT_EQ(node->crossfades.getCount(), 2);
    const int freeBefore = freeBlocks(node->blockManager);
    const auto out = both(64, false);
    ASSERT_EQ(out.size(), 2u);
    EXPECT_EQ(out[0].size(), 64u);
    EXPECT_GT(out[0][63], 1.0);
    EXPECT_TRUE(out[1].empty());
    EXPECT_EQ(freeBlocks(node->blockManager), freeBefore);
}

TEST_F(TerminalNodeTest, ClearResetsModulesAndStopsCrossfades)
{
    wire("modT", 44100.0, { descriptor(0, 0, 0) });
    run(256);
    setParam("plugin.t.gain", 2.0);
    run(256);
    ASSERT_EQ(node->crossfades.getCount(), 1);
    node->clear();
    EXPECT_TRUE(node->crossfades.isEmpty());
    EXPECT_FALSE(node->hasIntEvents());
    EXPECT_EQ(node->module(0)->clears, 1);
    EXPECT_EQ(node->processSeqCount, 1);
    EXPECT_EQ(run(256)[0][0], 2.0);
}

// Before the host's first block since processing (re)started, nothing the node put out was
// heard: a smooth change (a state restored before playback) holds from the next sample. Once the
// host hears the output, the very next change fades, however little has played.
TEST_F(TerminalNodeTest, SmoothChangesBeforeTheFirstHostBlockApplyAtOnce)
{
    wire("modT", 48000.0, { descriptor(0, 0, 0) });
    processEnv.isBeforeFirstHostBlock = true;
    run(1);
    CTestModule* first = node->module(0);
    setParam("plugin.t.gain", 2.0);
    auto out = run(256);
    EXPECT_TRUE(node->crossfades.isEmpty());
    EXPECT_EQ(node->module(0), first);
    EXPECT_EQ(out[0][0], 2.0);
    EXPECT_EQ(out[0][255], 2.0);

    processEnv.isBeforeFirstHostBlock = false;
    setParam("plugin.t.gain", 3.0);
    out = run(64);
    ASSERT_EQ(node->crossfades.getCount(), 1);
    EXPECT_EQ(out[0][0], 2.0);
    EXPECT_GT(out[0][63], 2.0);
    EXPECT_LT(out[0][63], 3.0);
}

} // namespace
} // namespace lumo
