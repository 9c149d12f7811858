// The channel router in its two modes: which output channels exist, in which order, with
// which group, carrying which input block (by reference) or which average (in a fresh block),
// and with how many references when a sink reads them; the silent channel when nothing is
// routed; the limits of 16 channels; and the release of every block without a downstream port.
#include "ModuleHarness.h"

#include "CModRouter.h"

#include <string>

namespace lumo {
namespace {

using namespace moduletest;

// One expected output channel: its number and group, and either the input entries whose
// average it carries (one entry: that entry's very block) or none for silence.
struct COut {
    // Counted from 0, while routing values count from 1: a routing value of 2 gives id 1.
    int id;
    int tag;
    // Positions in the case's inputs list, which also index the test signals, and not channel
    // numbers: with inputs { 0, 8 }, channel 8 would be source 1.
    std::vector<int> sources;
    int refCount;
};

struct CRouterCase {
    const char* name;
    const char* def;
    std::vector<double> routing; // empty: the definition's defaults
    std::vector<int> inputs;     // input channel numbers, group 0
    std::vector<COut> outputs;
};

class ModRouterTest : public ModuleTest {
protected:
    // Builds a new node and graph for the case, runs one block of 48 samples, then compares what
    // the node announces in outputBlocks with the expected list and what the sink captured with
    // the same list.
    void check(const CRouterCase& c)
    {
        SCOPED_TRACE(c.name);
        // The fixture's counter keeps module names distinct, since one test runs many cases and
        // setParam addresses a module by its name.
        const std::string name = "plugin.r" + std::to_string(count++);
        CAudioProcessBase* node = makeModule(name.c_str(), c.def);
        if (!c.routing.empty())
            setParam((name + ".routing").c_str(), c.routing);
        std::vector<CAudioBlock> channels;
        for (int id : c.inputs)
            channels.push_back(descriptor(id, 0, 0));
        CModuleGraph& g = graphOf(node, channels);
        // One signal per input entry, so the entry at position k carries signal k whatever its
        // channel number is.
        const CSignals in = testSignals(CSignalKind::Noise, static_cast<int>(c.inputs.size()), 48);
        g.step(in, 0, 48);
        // The announced order is the order the records were made; a sink lists its channels in
        // its own order, so blocks go by number.
        ASSERT_EQ(node->outputBlockCount, static_cast<int>(c.outputs.size()));
        // These two size checks are fatal because the loop below indexes outputBlocks by the
        // expected count.
        ASSERT_EQ(g.captured().last().size(), c.outputs.size());
        for (size_t k = 0; k < c.outputs.size(); ++k) {
            SCOPED_TRACE("output " + std::to_string(k));
            const COut& want = c.outputs[k];
            EXPECT_EQ(node->outputBlocks[k].id, want.id);
            EXPECT_EQ(node->outputBlocks[k].tag, want.tag);
            const CCapturedBlock* found = g.captured().lastOf(want.id);
            // Fatal, because the next line dereferences the result.
            ASSERT_NE(found, nullptr);
            const CCapturedBlock& got = *found;
            EXPECT_EQ(got.tag, want.tag);
            EXPECT_EQ(got.refCount, want.refCount);
            ASSERT_EQ(got.samples.size(), 48u);
            // A single source must arrive as the published block itself, so the block's identity
            // is compared and its samples need no check.
            if (want.sources.size() == 1) {
                EXPECT_EQ(got.block, g.published(0, want.sources[0]));
                continue;
            }
            for (int i = 0; i < 48; ++i) {
                double sum = 0.0;
                for (int s : want.sources)
                    sum = sum + in[s][i];
                // The comparison is exact, so this repeats the arithmetic expected of the node: a
                // sum from 0.0 in source order, times the reciprocal of the count. For five
                // sources sum * 0.2 can differ from sum / 5 in the last bit. The silent case takes
                // 0.0 and does not form 1.0 / 0.
                const double expected = want.sources.empty() ? 0.0 : sum * (1.0 / want.sources.size());
                ASSERT_EQ(got.samples[i], expected) << i;
            }
        }
    }

    int count = 0;
};

TEST_F(ModRouterTest, InputMode)
{
    // In input mode element i belongs to input channel i and names its output, counted from 1.
    // Five elements of 3 therefore meet in output id 2, whose group is 1 because the grouping for
    // channels 0 to 3 is 0, 0, 1, 1.
    const CRouterCase cases[] = {
        { "defaults, stereo: both by reference, group 0", "modInRouter", {}, { 0, 1 },
          { { 0, 0, { 0 }, 1 }, { 1, 0, { 1 }, 1 } } },
        { "defaults, mono", "modInRouter", {}, { 0 }, { { 0, 0, { 0 }, 1 } } },
        { "0, negative and 0.49 drop their channels", "modInRouter", { 0.0, -3.0, 0.49, 1.0 }, { 0, 1, 2, 3 },
          { { 0, 0, { 3 }, 1 } } },
        { "1 and 1 average into channel 0", "modInRouter", { 1.0, 1.0 }, { 0, 1 }, { { 0, 0, { 0, 1 }, 1 } } },
        { "2 and 1: listed in the order of their first sources", "modInRouter", { 2.0, 1.0 }, { 0, 1 },
          { { 1, 0, { 0 }, 1 }, { 0, 0, { 1 }, 1 } } },
        { "1.5 rounds to 2", "modInRouter", { 1.5, 0.0 }, { 0, 1 }, { { 1, 0, { 0 }, 1 } } },
        { "a channel beyond the elements is dropped", "modInRouter", {}, { 0, 8 }, { { 0, 0, { 0 }, 1 } } },
        { "nothing routed: one silent channel 0", "modInRouter", { 0.0, 0.0 }, { 0, 1 }, { { 0, 0, {}, 1 } } },
        { "no input channel: one silent channel 0", "modInRouter", {}, {}, { { 0, 0, {}, 1 } } },
        { "grouping 0,0,1,1 for channels 0 to 3", "modInRouter", { 1.0, 2.0, 3.0, 4.0 }, { 0, 1, 2, 3 },
          { { 0, 0, { 0 }, 1 }, { 1, 0, { 1 }, 1 }, { 2, 1, { 2 }, 1 }, { 3, 1, { 3 }, 1 } } },
        { "grouping falls back to its first default beyond its elements", "modInRouter", { 10.0 }, { 0 },
          { { 9, 0, { 0 }, 1 } } },
        { "five sources summed left to right", "modInRouter", { 3.0, 3.0, 3.0, 3.0, 3.0 }, { 0, 1, 2, 3, 4 },
          { { 2, 1, { 0, 1, 2, 3, 4 }, 1 } } },
        { "values above 16 are ignored", "modInRouter", { 17.0, 16.0 }, { 0, 1 }, { { 15, 0, { 1 }, 1 } } },
    };
    for (const CRouterCase& c : cases)
        check(c);
}

TEST_F(ModRouterTest, OutputMode)
{
    // Twenty elements naming channel 0 go past the limit of 16. Elements 0 to 15 each make an
    // output on the same input block, which is why the expected list has 16 entries with a
    // reference count of 16.
    std::vector<double> twenty(20, 1.0);
    std::vector<COut> sixteen;
    for (int i = 0; i < 16; ++i)
        sixteen.push_back({ i, 0, { 0 }, 16 });
    // In output mode the roles swap: element i belongs to output i and names the internal channel
    // it takes, counted from 1. With { 1, 3 } and two inputs, output 1 asks for internal channel
    // 2, which does not exist, so output 0 stands alone.
    const CRouterCase cases[] = {
        { "defaults: outputs 0 and 1 take channels 0 and 1", "modOutRouter", {}, { 0, 1 },
          { { 0, 0, { 0 }, 1 }, { 1, 0, { 1 }, 1 } } },
        { "an absent internal channel gives no output", "modOutRouter", { 1.0, 3.0 }, { 0, 1 }, { { 0, 0, { 0 }, 1 } } },
        { "1 and 1: both outputs carry channel 0's block", "modOutRouter", { 1.0, 1.0 }, { 0, 1 },
          { { 0, 0, { 0 }, 2 }, { 1, 0, { 0 }, 2 } } },
        { "an internal channel no element names is dropped", "modOutRouter", { 0.0, 2.0 }, { 0, 1 },
          { { 1, 0, { 1 }, 1 } } },
        { "an element beyond the host's outputs still makes its channel", "modOutRouter", { 0.0, 0.0, 0.0, 0.0, 0.0, 1.0 },
          { 0 }, { { 5, 0, { 0 }, 1 } } },
        { "elements from index 16 on are ignored", "modOutRouter", twenty, { 0 }, sixteen },
        { "nothing routed: one silent channel 0", "modOutRouter", { 0.0, 0.0 }, { 0, 1 }, { { 0, 0, {}, 1 } } },
    };
    for (const CRouterCase& c : cases)
        check(c);
}

TEST_F(ModRouterTest, WithoutDownstreamPortEveryBlockIsGivenBack)
{
    // Three ways to obtain output blocks: five inputs averaged into one, nothing routed so a
    // silent block is made, and two inputs passed by reference while the three beyond the elements
    // are dropped.
    for (const std::vector<double>& routing : { std::vector<double>{ 1.0, 1.0, 1.0, 1.0, 1.0 },
                                                std::vector<double>{ 0.0 }, std::vector<double>{ 1.0, 2.0 } }) {
        const std::string name = "plugin.q" + std::to_string(count++);
        CAudioProcessBase* node = makeModule(name.c_str(), "modInRouter");
        setParam((name + ".routing").c_str(), routing);
        // The graph is made directly and gets no sink, so nothing downstream can release what the
        // node outputs.
        CModuleGraph g(mainDef);
        g.add(node);
        g.feed(node, 0, 48000.0, { descriptor(0, 0, 0), descriptor(1, 0, 0), descriptor(2, 0, 0), descriptor(3, 0, 0),
                                   descriptor(4, 0, 0) });
        const CSignals in = testSignals(CSignalKind::Sine, 5, 512);
        g.step(in, 0, 512);
        // Counted after a first step, so blocks that the first run leaves in use belong to the
        // baseline. A second step that kept one block would lower the count by one.
        const int free = freeBlocks(node->blockManager);
        g.step(in, 0, 512);
        EXPECT_EQ(freeBlocks(node->blockManager), free);
    }
}

TEST_F(ModRouterTest, TwoDownstreamPortsShareEachBlock)
{
    CAudioProcessBase* node = makeModule("plugin.two", "modInRouter");
    // Input 0 goes alone to channel 0 and stays a reference, while inputs 1 and 2 are averaged
    // into a new block on channel 1.
    setParam("plugin.two.routing", std::vector<double>{ 1.0, 2.0, 2.0 });
    CModuleGraph& g = graphOf(node, { descriptor(0, 0, 0), descriptor(1, 0, 0), descriptor(2, 0, 0) });
    // Adds a second sink to the one graphOf made; captured(0) and captured(1) follow that order.
    g.sink(node);
    const CSignals in = testSignals(CSignalKind::Noise, 3, 16);
    g.step(in, 0, 16);
    for (int s = 0; s < 2; ++s) {
        ASSERT_EQ(g.captured(s).last().size(), 2u);
        EXPECT_EQ(g.captured(s).lastOf(0)->block, g.published(0, 0));
        // The pass for the second sink is the one that checks something here, since the first
        // compares its block with itself.
        EXPECT_EQ(g.captured(s).lastOf(1)->block, g.captured(0).lastOf(1)->block) << "one mixed block for both ports";
    }
    // The first sink has released its references by the time the second reads.
    EXPECT_EQ(g.captured(0).lastOf(0)->refCount, 2);
    EXPECT_EQ(g.captured(1).lastOf(0)->refCount, 1);
}

} // namespace
} // namespace lumo
