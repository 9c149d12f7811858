// A hand-wired chain of terminal nodes: a source, a gain/offset node, a whole node passing its
// blocks on, a second gain/offset node, and a sink that also reads the first node directly, so
// that its channels combine two paths. Random sub-block lengths (with empty sub-blocks among
// them) give exactly what one whole-signal sub-block gives, and that equals the chain computed
// here sample by sample; warm sub-blocks allocate nothing and give every block back.
#include "TerminalTestSupport.h"

#include "AllocationCounter.h"

#include <random>
#include <string>
#include <vector>

namespace lumo {
namespace {

using namespace processtest;
using testsupport::AllocationCounter;

class TerminalChainTest : public TerminalTest {
protected:
    void SetUp() override
    {
        TerminalTest::SetUp();
        build("plugin.a");
    }

    // The chain with its nodes named under prefix.
    void build(const std::string& prefix)
    {
        first = makeTerminal((prefix + "1").c_str(), "modT");
        whole = makeTerminal((prefix + "2").c_str(), "modWhole");
        last = makeTerminal((prefix + "3").c_str(), "modT");
        sink = makeNode((prefix + "sink").c_str());
        source = std::make_unique<CHandSource>(first, 0);
        source->announce(44100.0, { descriptor(0, 0, 0), descriptor(1, 0, 0) });
        first->attachDownlink(whole, 0, 0);
        whole->attachDownlink(last, 0, 0);
        last->attachDownlink(sink, 0, 0);
        first->attachDownlink(sink, 0, 0);
        setParam((prefix + "1.gain").c_str(), 2.0);
        setParam((prefix + "1.offset").c_str(), 0.25);
        setParam((prefix + "3.gain").c_str(), 0.5);
        setParam((prefix + "3.offset").c_str(), -1.0);
    }

    static double input(int channel, int t) { return std::sin(0.01 * t * (channel + 1)) + 0.001 * channel; }

    // One sub-block from sample t on; the sink's samples appended per channel.
    void step(int t, int length, std::vector<std::vector<double>>& out)
    {
        source->publish(length, [t](int e, int i) { return input(e, t + i); });
        first->process();
        whole->process();
        last->process();
        sink->acquireInputData();
        out.resize(sink->mainInput->channelCount);
        for (int j = 0; j < sink->mainInput->channelCount; ++j) {
            const double* block = sink->mainInput->channelPtrs[j]->data;
            if (length == 0) {
                EXPECT_EQ(block, nullptr);
            }
            if (block != nullptr)
                out[j].insert(out[j].end(), block, block + sink->blockLength);
        }
        sink->closeInputData();
    }

    // The whole signal in sub-blocks of the given lengths.
    std::vector<std::vector<double>> runAll(const std::vector<int>& lengths)
    {
        std::vector<std::vector<double>> out;
        int t = 0;
        for (int length : lengths) {
            step(t, length, out);
            t += length;
        }
        return out;
    }

    CTestTerminal* first = nullptr;
    CTestTerminal* whole = nullptr;
    CTestTerminal* last = nullptr;
    CTestNode* sink = nullptr;
    std::unique_ptr<CHandSource> source;
};

TEST_F(TerminalChainTest, RandomSubBlocksEqualOneWholeSignalRun)
{
    std::mt19937 rng(26);
    std::uniform_int_distribution<int> lengthOf(1, 512);
    std::vector<int> lengths;
    int total = 0;
    while (total < 6000) {
        const int length = lengths.size() % 7 == 3 ? 0 : lengthOf(rng);
        lengths.push_back(length);
        total += length;
    }
    const auto pieces = runAll(lengths);

    // The same chain afresh, fed in one sub-block.
    build("plugin.b");
    const auto whole = runAll({ total });

    ASSERT_EQ(pieces.size(), 2u);
    ASSERT_EQ(whole.size(), 2u);
    for (int c = 0; c < 2; ++c) {
        ASSERT_EQ(static_cast<int>(pieces[c].size()), total);
        ASSERT_EQ(static_cast<int>(whole[c].size()), total);
        for (int t = 0; t < total; ++t) {
            const double a = input(c, t) * 2.0 + 0.25;
            ASSERT_EQ(pieces[c][t], whole[c][t]) << "channel " << c << " sample " << t;
            ASSERT_DOUBLE_EQ(pieces[c][t], a + (a * 0.5 - 1.0)) << "channel " << c << " sample " << t;
        }
    }
}

TEST_F(TerminalChainTest, EmptySubBlockTakesNoBlockAndWarmOnesAreQuiet)
{
    std::vector<std::vector<double>> out;
    // Warm every size class the lengths below use.
    int t = 0;
    for (int length = 64; length <= 512; length += 64) {
        step(t, length, out);
        t += length;
    }
    step(t, 1, out);
    ++t;
    const int freeBefore = freeBlocks(first->blockManager);
    const size_t samplesBefore = out[0].size();
    step(t, 0, out);
    EXPECT_EQ(out[0].size(), samplesBefore);
    EXPECT_EQ(freeBlocks(first->blockManager), freeBefore);
    for (CAudioProcessPortData* portData : { sink->mainInput->portDataObjs[0], sink->mainInput->portDataObjs[1] })
        for (int c = 0; c < portData->channelCount; ++c)
            EXPECT_EQ(portData->channels[c].data, nullptr);

    LUMO_REQUIRE_ALLOCATION_COUNTER();
    std::vector<int> lengths = { 512, 3, 0, 200, 64, 511, 0, 1, 300 };
    AllocationCounter counter;
    for (int length : lengths) {
        source->publish(length, [](int e, int i) { return e + i * 0.5; });
        first->process();
        whole->process();
        last->process();
        sink->acquireInputData();
        sink->closeInputData();
    }
    EXPECT_TRUE(counter.isQuiet()) << counter.describe();
    EXPECT_EQ(freeBlocks(first->blockManager), freeBefore);
}

} // namespace
} // namespace lumo
