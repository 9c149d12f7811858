// Input acquisition: configuration passes (latency, delay lines, ports dropped), latency
// alignment sample by sample with its crossfades and priming, combination of several sources
// in the three modes, shared blocks copied before they are delayed, the hand-over to routes,
// empty sub-blocks, and the pool's blocks balancing after closeInputData.
#include "ProcessInputSupport.h"

#include "AllocationCounter.h"

#include <cmath>
#include <numbers>
#include <string>
#include <vector>

namespace lumo {
namespace {

using namespace processtest;
using testsupport::AllocationCounter;

// Drives a node by hand. A CHandSource announces its channels with their latencies and publishes
// blocks; the node aligns and combines them when it acquires its input, and gives the blocks back
// when it closes it.
class NodeInputTest : public ProcessGraphTest {
protected:
    // Without a name the node comes from the main definition, which sums its sources and does not
    // prime its delay lines; the child definitions bring the other modes.
    CTestNode* node(const char* defName = nullptr)
    {
        return makeNode("plugin.n", defName != nullptr ? childDef(defName) : mainDef);
    }

    // One sub-block: acquired, the channel pointers' samples of port 0 read, closed.
    static std::vector<std::vector<double>> run(CTestNode* n)
    {
        // No configuration pass has to be run beforehand: acquiring picks up a new announcement by
        // itself.
        n->acquireInputData();
        std::vector<std::vector<double>> out;
        for (int j = 0; j < n->mainInput->channelCount; ++j)
            out.push_back(samples(n->mainInput->channelPtrs[j]->data, n->blockLength));
        // The samples were copied out above because closing returns the blocks to the pool, after
        // which the channel pointers must not be read.
        n->closeInputData();
        return out;
    }
};

TEST_F(NodeInputTest, LatencyIsTheLargestAndEarlierInputsGetLines)
{
    CTestNode* n = node();
    CHandSource a(n, 0);
    CHandSource b(n, 0);
    a.announce(44100.0, { descriptor(0, 0, 0) });
    b.announce(44100.0, { descriptor(0, 0, 64) });
    EXPECT_TRUE(n->updateInputConfig());
    // The node takes the largest latency, 64, and the source at 0 is held back by the difference
    // of 64. The source that is already at 64 needs no line.
    EXPECT_EQ(n->latency, 64);
    EXPECT_EQ(n->minInputLatency, 0);
    EXPECT_EQ(n->sampleRate, 44100.0);
    ASSERT_EQ(a.portData->delayers.getCount(), 1);
    EXPECT_EQ(b.portData->delayers.getCount(), 0);
    ASSERT_EQ(n->delayers.getCount(), 2);
    EXPECT_EQ(n->delayers[0], a.portData->delayers[0]);
    // The node's own list can hold null entries, so code that walks it has to test each one.
    EXPECT_EQ(n->delayers[1], nullptr);
    EXPECT_EQ(a.portData->delayers[0]->delay.outputTap().getDelay(), 64);
    EXPECT_EQ(n->mainInput->channelCount, 1);
    EXPECT_EQ(n->mainInput->channels[0].count, 2);
    EXPECT_EQ(n->mainInput->channels[0].latency, 64);
    // Two sources feed this channel, so it has to be combined and heads the combine list.
    EXPECT_EQ(n->combineList, &n->mainInput->channels[0]);

    // Nothing changed: a second pass reports no change and keeps the line.
    const CAudioProcessPortDataDelayer* line = a.portData->delayers[0];
    EXPECT_FALSE(n->updateInputConfig());
    EXPECT_EQ(a.portData->delayers[0], line);
}

TEST_F(NodeInputTest, EntriesOfAnotherOutputPortAreNotInputs)
{
    CTestNode* n = node();
    CHandSource a(n, 0, 1);
    // id 3 is output port 0; id 17 (port 1, channel 1) is what this connection serves.
    a.announce(48000.0, { descriptor(3, 0, 500), descriptor(17, 0, 10) });
    CHandSource b(n, 0);
    b.announce(48000.0, { descriptor(0, 0, 0) });
    n->updateInputConfig();
    // The 500 of the entry for output port 0 does not count. The largest latency served here is
    // 10, so b, at 0, gets the line.
    EXPECT_EQ(n->latency, 10);
    EXPECT_EQ(a.portData->delayers.getCount(), 0);
    ASSERT_EQ(b.portData->delayers.getCount(), 1);
    ASSERT_EQ(n->mainInput->channelCount, 2);
    // Channels are ordered by their id, not by connection: channel 0 comes from b, although a was
    // connected first.
    EXPECT_EQ(n->mainInput->channels[0].id, 0);
    EXPECT_EQ(n->mainInput->channels[1].id, 1);
}

TEST_F(NodeInputTest, LinesAreKeptResetOrDroppedWithTheirEntries)
{
    CTestNode* n = node();
    CHandSource a(n, 0);
    CHandSource late(n, 0);
    late.announce(44100.0, { descriptor(5, 0, 100) });
    a.announce(44100.0, { descriptor(0, 0, 0), descriptor(1, 0, 0), descriptor(2, 0, 0) });
    n->updateInputConfig();
    // The late source on channel 5 raises the latency to 100, so the three channels of a each need
    // a line.
    ASSERT_EQ(a.portData->delayers.getCount(), 3);
    CAudioProcessPortDataDelayer* first = a.portData->delayers[0];
    a.publish(256, [](int, int i) { return i + 1.0; });
    late.publish(256, [](int, int) { return 0.0; });
    run(n);
    // The line has to be used before the change; otherwise the fresh state checked below would
    // prove nothing.
    ASSERT_FALSE(first->delay.isFresh());

    // Only channel 2 needs a delay now: the first line serves it, reset since it served 0.
    a.announce(44100.0, { descriptor(0, 0, 100), descriptor(1, 0, 100), descriptor(2, 0, 0) });
    n->updateInputConfig();
    ASSERT_EQ(a.portData->delayers.getCount(), 1);
    // The same object is reused for another channel. Without the reset, samples of channel 0 still
    // in the ring would come out on channel 2.
    EXPECT_EQ(a.portData->delayers[0], first);
    EXPECT_EQ(first->channel, 2);
    EXPECT_TRUE(first->delay.isFresh());
    EXPECT_EQ(n->delayers.getCount(), 2);
}

TEST_F(NodeInputTest, AlignedChannelsCombineSampleBySample)
{
    // Channel 0: A (latency 0) delayed by 64 plus B (latency 64), summed.
    CTestNode* n = node();
    CHandSource a(n, 0);
    CHandSource b(n, 0);
    a.announce(44100.0, { descriptor(0, 0, 0) });
    b.announce(44100.0, { descriptor(0, 0, 64) });
    std::vector<double> out;
    int t = 0;
    // Two of the sub-blocks, 1 and 37, are shorter than the delay of 64, so the line has to carry
    // its samples over several calls.
    for (int length : { 100, 1, 37, 200 }) {
        // A starts at 1, so its first real sample can be told from the zeros of the empty line,
        // and B counts in thousands, which keeps the two apart in the sum.
        a.publish(length, [&](int, int i) { return 1.0 + t + i; });
        b.publish(length, [&](int, int i) { return 1000.0 * (t + i); });
        const auto got = run(n);
        ASSERT_EQ(got.size(), 1u);
        out.insert(out.end(), got[0].begin(), got[0].end());
        t += length;
    }
    for (int i = 0; i < t; ++i) {
        const double delayedA = i >= 64 ? 1.0 + (i - 64) : 0.0;
        // Sample 63 is 63000, from B alone. Sample 64 is the first with A in it: 1 + 64000 =
        // 64001. Sample 100, the whole second sub-block, is 37 + 100000 = 100037.
        ASSERT_DOUBLE_EQ(out[i], delayedA + 1000.0 * i) << "sample " << i;
    }
}

TEST_F(NodeInputTest, DelayChangeCrossfadesOverFifteenMilliseconds)
{
    struct Case {
        double rate;
        int n;
    };
    // The fade length is 15 ms in samples, rounded: 44100 * 0.015 = 661.5 gives 662, and 48000 *
    // 0.015 gives 720.
    for (const Case c : { Case{ 44100.0, 662 }, Case{ 48000.0, 720 } }) {
        nodes.clear();
        CTestNode* n = node();
        CHandSource a(n, 0);
        CHandSource b(n, 0);
        a.announce(c.rate, { descriptor(0, 0, 0) });
        // b has a channel of its own and is silent; it is there to set the latency to 128, so that
        // channel 0 shows a's delayed samples and nothing else.
        b.announce(c.rate, { descriptor(1, 0, 128) });
        const int length = 512;
        int t = 0;
        auto block = [&] {
            a.publish(length, [&](int, int i) { return 1.0 + t + i; });
            b.publish(length, [](int, int) { return 0.0; });
            auto got = run(n);
            t += length;
            return got[0];
        };
        std::vector<double> out = block();
        for (int i = 128; i < length; ++i)
            ASSERT_DOUBLE_EQ(out[i], 1.0 + i - 128);
        block();

        // a now arrives 64 late by itself, so its delay has to fall from 128 to 64 while the
        // signal runs.
        a.announce(c.rate, { descriptor(0, 0, 64) });
        const int start = t;
        out.clear();
        // Four blocks give 2048 samples, more than the 920 checked at most. Both fades are longer
        // than one block of 512, so their progress must survive the block boundary.
        for (int k = 0; k < 4; ++k) {
            const auto got = block();
            out.insert(out.end(), got.begin(), got.end());
        }
        for (int i = 0; i < c.n + 200; ++i) {
            // The weight of the new delay rises along a half cosine from 0 to 1. At 44100 Hz,
            // sample 331 is the middle: the new tap gives 1292, the old one 1228, and the output
            // is 1260.
            const double w = i < c.n ? 0.5 - 0.5 * std::cos(i * std::numbers::pi / c.n) : 1.0;
            const double expected = w * (1.0 + start + i - 64) + (1.0 - w) * (1.0 + start + i - 128);
            ASSERT_NEAR(out[i], expected, 1e-6) << c.rate << " Hz, sample " << i;
        }
    }
}

TEST_F(NodeInputTest, RateChangeRemakesEveryLine)
{
    CTestNode* n = node();
    CHandSource a(n, 0);
    CHandSource b(n, 0);
    a.announce(44100.0, { descriptor(0, 0, 0) });
    b.announce(44100.0, { descriptor(1, 0, 64) });
    a.publish(128, [](int, int i) { return i + 1.0; });
    b.publish(128, [](int, int) { return 0.0; });
    run(n);
    ASSERT_FALSE(a.portData->delayers[0]->delay.isFresh());

    a.announce(48000.0, { descriptor(0, 0, 0) });
    b.announce(48000.0, { descriptor(1, 0, 64) });
    EXPECT_TRUE(n->updateInputConfig());
    EXPECT_EQ(n->sampleRate, 48000.0);
    ASSERT_EQ(a.portData->delayers.getCount(), 1);
    // A new line: fresh, and its first block comes out of an empty ring.
    EXPECT_TRUE(a.portData->delayers[0]->delay.isFresh());
    a.publish(128, [](int, int i) { return 500.0 + i; });
    b.publish(128, [](int, int) { return 0.0; });
    const auto out = run(n);
    // A line kept over the rate change would put out the last 64 samples of the old block here, 65
    // to 128.
    for (int i = 0; i < 64; ++i)
        ASSERT_EQ(out[0][i], 0.0) << i;
    EXPECT_EQ(out[0][64], 500.0);
}

TEST_F(NodeInputTest, PrimingFillsWithTheFirstSampleOfTheFirstNonEmptySubBlock)
{
    struct Case {
        const char* def; // modA primes ("is-comp-input")
        double fill;
    };
    for (const Case c : { Case{ nullptr, 0.0 }, Case{ "modA", 7.0 } }) {
        nodes.clear();
        CTestNode* n = node(c.def);
        CHandSource a(n, 0);
        CHandSource b(n, 0);
        a.announce(44100.0, { descriptor(0, 0, 0) });
        b.announce(44100.0, { descriptor(1, 0, 64) });
        // An empty sub-block first: no block, and priming still armed.
        a.publish(0, nullptr);
        b.publish(0, nullptr);
        const auto empty = run(n);
        // Both channels are still listed for an empty sub-block; they just have no samples.
        ASSERT_EQ(empty.size(), 2u);
        EXPECT_TRUE(empty[0].empty());
        EXPECT_TRUE(a.portData->delayers[0]->delay.isFresh());

        std::vector<double> out;
        int t = 0;
        // The delay of 64 ends inside the second sub-block, so the fill has to last beyond the
        // sub-block that set it.
        for (int length : { 40, 40, 40 }) {
            a.publish(length, [&](int, int i) { return 7.0 + t + i; });
            b.publish(length, [](int, int) { return 0.0; });
            const auto got = run(n);
            out.insert(out.end(), got[0].begin(), got[0].end());
            t += length;
        }
        // With priming, samples 0 to 63 repeat the first input sample, 7. Sample 64 is that input
        // sample itself, and 65 is 8, so the start has no step.
        for (int i = 0; i < t; ++i)
            ASSERT_EQ(out[i], i < 64 ? c.fill : 7.0 + i - 64) << (c.def ? c.def : "plain") << " sample " << i;
    }
}

TEST_F(NodeInputTest, CombinationModesAndFolding)
{
    struct Case {
        const char* name;
        const char* def; // null: modMain (sum); modA avg; modB "Max" (case counts: sum); modC max
        std::vector<double> values;
        double expected;
    };
    const Case cases[] = {
        { "sum of two", nullptr, { 1, 2 }, 3.0 },
        { "average of two", "modA", { 1, 2 }, 1.5 },
        { "Max is not max", "modB", { 1, 2 }, 3.0 },
        { "maximum of two", "modC", { 1, 2 }, 2.0 },
        { "sum of four", nullptr, { 1, 2, 4, 8 }, 15.0 },
        { "sum of five", nullptr, { 1, 2, 4, 8, 16 }, 31.0 },
        { "average of four", "modA", { 1, 2, 4, 9 }, 4.0 },
        { "maximum of five", "modC", { 3, -1, 9, 2, 5 }, 9.0 },
        { "sum of seven", nullptr, { 1, 2, 4, 8, 16, 32, 64 }, 127.0 },
    };
    for (const Case& c : cases) {
        nodes.clear();
        CTestNode* n = node(c.def);
        std::vector<std::unique_ptr<CHandSource>> sources;
        for (size_t s = 0; s < c.values.size(); ++s) {
            sources.push_back(std::make_unique<CHandSource>(n, 0));
            // Equal latencies mean no delay lines, so what is measured below is the combination
            // alone.
            sources.back()->announce(44100.0, { descriptor(0, 0, 0) });
        }
        CDSPBlockManager* pool = n->blockManager;
        // The first round warms the pool, which may still have to make blocks then; the block
        // count is compared in the second.
        for (int round = 0; round < 2; ++round) {
            // The factor runs through 1, 2, 3, so a result taken from the wrong sample shows. The
            // average of 1, 2, 4 and 9 is 4, which gives 4, 8, 12 and so on.
            for (size_t s = 0; s < c.values.size(); ++s)
                sources[s]->publish(64, [&](int, int i) { return c.values[s] * (1 + i % 3); });
            // Counted after publishing, while the sources' blocks are out of the pool.
            const int freeBefore = freeBlocks(pool);
            n->acquireInputData();
            const dspblk result(n->mainInput->channelPtrs[0]->data);
            // The result must be in a block of its own, since writing into a source's block would
            // change samples that others may read.
            for (const auto& s : sources)
                EXPECT_NE(result.data(), s->portData->channels[0].data) << c.name;
            // The wrapper takes no reference of its own, so a count of 1 means the node is the
            // sole holder.
            EXPECT_EQ(result.refCount(), 1) << c.name;
            for (int i = 0; i < 64; ++i)
                ASSERT_DOUBLE_EQ(result[i], c.expected * (1 + i % 3)) << c.name << " sample " << i;
            n->closeInputData();
            // Once the pool is warm: the fresh blocks of the combination went back, and so did
            // the sources'.
            if (round == 1) {
                // For seven sources the free count rises by seven: their blocks come back, and the
                // blocks taken for the combination cancel out.
                EXPECT_EQ(freeBlocks(pool), freeBefore + static_cast<int>(c.values.size())) << c.name;
            }
        }
    }
}

TEST_F(NodeInputTest, SingleSourcesAreReadInPlaceAndSharedBlocksCopiedBeforeDelay)
{
    CTestNode* n = node();
    CHandSource a(n, 0);
    CHandSource b(n, 0);
    // Channels 0 and 1 are at latency 0 and channel 2 is at 8, so the first two are delayed by 8
    // and the third is not.
    a.announce(44100.0, { descriptor(0, 0, 0), descriptor(1, 0, 0) });
    b.announce(44100.0, { descriptor(2, 0, 8) });
    a.publish(32, [](int e, int i) { return e * 100.0 + i + 1; });
    b.publish(32, [](int, int i) { return -1.0 * i; });
    // Channel 1's block has another reader.
    const dspblk shared(a.portData->channels[1].data);
    // The second reference makes this block shared; delaying it in place would change it under the
    // other reader.
    shared.addRef();
    const dspblk own(a.portData->channels[0].data);
    const dspblk direct(b.portData->channels[0].data);
    n->acquireInputData();
    EXPECT_EQ(n->mainInput->channelPtrs[0]->data, own.data()); // delayed in place
    EXPECT_NE(n->mainInput->channelPtrs[1]->data, shared.data());
    EXPECT_EQ(n->mainInput->channelPtrs[2]->data, direct.data()); // no line, untouched
    // The node gave up its reference when it switched to the copy, so the one taken above is left.
    EXPECT_EQ(shared.refCount(), 1);
    for (int i = 0; i < 32; ++i) {
        EXPECT_EQ(shared[i], 100.0 + i + 1); // the other reader's samples are unchanged
        // The first real sample, 101, comes out at index 8: 100 + 8 - 7.
        EXPECT_EQ(n->mainInput->channelPtrs[1]->data[i], i < 8 ? 0.0 : 100.0 + i - 7);
        EXPECT_EQ(own[i], i < 8 ? 0.0 : i - 7.0);
    }
    n->closeInputData();
    // Gives back the reference added above; without this the block would never return to the pool.
    dspblk(shared).release();
}

TEST_F(NodeInputTest, RoutesReceiveThePortBlocksByReference)
{
    CTestNode* container = node();
    // Without an output of its own the node acts as a container and passes its input on to its
    // routes.
    container->hasOwnOutput = false;
    CTestNode* child = makeNode("plugin.n.child");
    container->addInputRoute(0, child, 0);
    CHandSource a(container, 0);
    a.announce(44100.0, { descriptor(0, 0, 0), descriptor(1, 0, 0) });
    a.publish(48, [](int e, int i) { return e + i * 0.5; });
    container->acquireInputData();
    CAudioProcessPortData* routed = container->mainInput->routes[0].portData;
    ASSERT_EQ(routed->channelCount, 2);
    EXPECT_EQ(routed->blockLength, 48);
    for (int c = 0; c < 2; ++c) {
        EXPECT_EQ(routed->channels[c].data, a.portData->channels[c].data);
        // One reference belongs to the container and one to the route, so neither side can lose
        // the block while the other still reads it.
        EXPECT_EQ(dspblk(routed->channels[c].data).refCount(), 2);
    }
    // The child comes after its container, whose acquisition fills the routed port data the child
    // reads.
    child->acquireInputData();
    EXPECT_EQ(child->blockLength, 48);
    ASSERT_EQ(child->mainInput->channelCount, 2);
    // Channel 1, sample 4: 1 + 4 * 0.5 = 3.
    EXPECT_EQ(child->mainInput->channelPtrs[1]->data[4], 3.0);
    child->closeInputData();
    container->closeInputData();
    // The two published blocks are back once both nodes have dropped their references, and no
    // further block was made on the way.
    EXPECT_EQ(freeBlocks(container->blockManager), 2);
}

TEST_F(NodeInputTest, EmptySubBlocksTakeNoBlock)
{
    // A node without any port data, and a node whose source has an empty sub-block.
    CTestNode* bare = node();
    bare->acquireInputData();
    EXPECT_EQ(bare->blockLength, 0);
    bare->closeInputData();

    CTestNode* n = makeNode("plugin.m");
    std::vector<std::unique_ptr<CHandSource>> sources;
    for (int s = 0; s < 3; ++s) {
        sources.push_back(std::make_unique<CHandSource>(n, 0));
        // Three sources with different latencies on one channel need both delaying and combining,
        // the two steps that could take a block.
        sources.back()->announce(44100.0, { descriptor(0, 0, s * 10) });
    }
    for (auto& s : sources)
        s->publish(16, [](int, int i) { return i; });
    run(n);
    const int freeBefore = freeBlocks(n->blockManager);
    for (auto& s : sources)
        s->publish(0, nullptr);
    n->acquireInputData();
    EXPECT_EQ(n->blockLength, 0);
    // The channel pointer exists but has no data, so a reader must look at the block length before
    // it follows the pointer.
    EXPECT_EQ(n->mainInput->channelPtrs[0]->data, nullptr);
    n->closeInputData();
    EXPECT_EQ(freeBlocks(n->blockManager), freeBefore);
}

TEST_F(NodeInputTest, PortsWithoutConnectionsDisappearButPortZeroStays)
{
    CTestNode* n = node();
    CHandSource a(n, 2);
    a.announce(44100.0, { descriptor(0, 0, 0) });
    // Asking for port 3 creates it; with no connection it is dropped by the configuration pass.
    n->getInputPort(3);
    n->updateInputConfig();
    ASSERT_EQ(n->inputPorts.getCount(), 2);
    // The place in the list is not the port number: port 2 is the second entry once the others are
    // gone.
    EXPECT_EQ(n->inputPorts[1]->index, 2);

    const CAudioBlock* const* slot = nullptr;
    n->findDataPtr(slot, 2, 0, 0);
    // The result is the address of the channel's pointer, not a block, so it can be fetched before
    // any input is acquired.
    EXPECT_EQ(slot, &n->inputPorts[1]->channelPtrs[0]);
    n->findDataPtr(slot, 2, 1, 0);
    // The slot still held the earlier find, so null shows that a miss clears it.
    EXPECT_EQ(slot, nullptr);
    n->findDataPtr(slot, 2, 0, 5);
    EXPECT_EQ(slot, nullptr);
    n->findDataPtr(slot, 7, 0, 0);
    EXPECT_EQ(slot, nullptr);

    // The connection leaves the port before its data is deleted, and the node's list is then
    // rebuilt, so that the next pass meets no dangling pointer.
    n->getInputPort(2)->portDataObjs.clear();
    delete a.portData;
    n->updatePortDataObjsList();
    n->updateInputConfig();
    ASSERT_EQ(n->inputPorts.getCount(), 1);
    EXPECT_EQ(n->inputPorts[0], n->mainInput);
}

TEST_F(NodeInputTest, ClearResetsTheLinesButKeepsTheirDelays)
{
    CTestNode* n = node("modA");
    CHandSource a(n, 0);
    CHandSource b(n, 0);
    a.announce(44100.0, { descriptor(0, 0, 0) });
    b.announce(44100.0, { descriptor(1, 0, 30) });
    a.publish(64, [](int, int i) { return i + 1.0; });
    b.publish(64, [](int, int) { return 0.0; });
    run(n);
    n->clear();
    CAudioProcessPortDataDelayer* line = a.portData->delayers[0];
    EXPECT_TRUE(line->delay.isFresh());
    // The reset drops the samples but not the alignment, so no new configuration pass is needed to
    // go on.
    EXPECT_EQ(line->delay.outputTap().getDelay(), 30);
    a.publish(64, [](int, int i) { return 50.0 + i; });
    b.publish(64, [](int, int) { return 0.0; });
    const auto out = run(n);
    EXPECT_EQ(out[0][0], 50.0); // primed again with the first sample
    EXPECT_EQ(out[0][29], 50.0);
    EXPECT_EQ(out[0][30], 50.0);
    EXPECT_EQ(out[0][31], 51.0);

    // A connection removed (its lines with it) before the next configuration pass: clear
    // touches only the lines that still exist (the sanitizer build sees any other).
    n->mainInput->portDataObjs.erase(n->mainInput->portDataObjs.find(a.portData));
    delete a.portData;
    // Marks the configuration as changed; the pass itself waits for the next acquisition, so clear
    // below runs in between.
    ++n->configChangeCount;
    n->updatePortDataObjsList();
    n->clear();
    b.publish(16, [](int, int i) { return i * 2.0; });
    const auto after = run(n);
    // Only b is left, so its latency of 30 is the largest and it passes undelayed: sample 3 is 3 *
    // 2 = 6.
    ASSERT_EQ(after.size(), 1u);
    EXPECT_EQ(after[0][3], 6.0);
    EXPECT_EQ(n->delayers.getCount(), 1);
}

TEST_F(NodeInputTest, WarmSubBlocksAllocateNothing)
{
    LUMO_REQUIRE_ALLOCATION_COUNTER();
    CTestNode* n = node("modA");
    std::vector<std::unique_ptr<CHandSource>> sources;
    for (int s = 0; s < 4; ++s) {
        sources.push_back(std::make_unique<CHandSource>(n, 0));
        // The largest latency is 21, so channel 0 needs delays of 21, 14, 7 and 0, and channel 1
        // needs 21 from every source. The run thus covers seven lines and two combinations.
        sources.back()->announce(48000.0, { descriptor(0, 0, s * 7), descriptor(1, 0, 0) });
    }
    auto block = [&](int length) {
        for (auto& s : sources)
            s->publish(length, [](int e, int i) { return e + i * 0.25; });
        n->acquireInputData();
        n->closeInputData();
    };
    // The longest length comes first, and the 0 and 1 bring in the empty and the shortest
    // sub-block.
    const int lengths[] = { 512, 1, 300, 0, 512 };
    // Four rounds over the same lengths let the pool and the lines reach their working size before
    // counting starts.
    for (int k = 0; k < 4; ++k)
        for (int length : lengths)
            block(length);
    // Created after the warm-up, so that the first allocations are not counted.
    AllocationCounter counter;
    for (int length : lengths)
        block(length);
    EXPECT_TRUE(counter.isQuiet()) << counter.describe();
}

} // namespace
} // namespace lumo
