// What the host hands the wrapper with every block, taken only when it makes sense: a tempo that
// is a positive number, a side-chain index among the inputs; and the import of the host's
// channel labels, which takes the routing lock before the parameters' and the undo lock after.
#include "HostFixture.h"

#include <atomic>
#include <cmath>
#include <limits>

namespace dravelhost::test {
namespace {

using namespace lumo;

struct Block {
    explicit Block(int frames) : left(frames, 0.25f), right(frames, -0.5f), outLeft(frames), outRight(frames) { }
    bool run(HostedInstance& instance)
    {
        float* inputs[] = {left.data(), right.data()};
        float* outputs[] = {outLeft.data(), outRight.data()};
        return instance.process(inputs, outputs, static_cast<int>(left.size()));
    }
    std::vector<float> left, right, outLeft, outRight;
};

TEST_F(WrapperBundle, OnlyAFinitePositiveTempoReachesTheEngine)
{
    auto instance = makeInstance(2);
    const double inf = std::numeric_limits<double>::infinity();
    const struct {
        double answered;
        double taken;
    } rows[] = {
        {140.0, 140.0}, {0.0, 140.0}, {-90.0, 140.0}, {std::nan(""), 140.0},
        {inf, 140.0},   {-inf, 140.0}, {1e-3, 1e-3},  {96.5, 96.5},
    };
    Block block(64);
    for (const auto& row : rows) {
        instance->setTempo(row.answered);
        ASSERT_TRUE(block.run(*instance));
        const DravelFixtureInstanceState state = probeInstance(*instance);
        EXPECT_EQ(state.hostBPM, row.taken) << row.answered;
        EXPECT_EQ(state.hostBPMParam, row.taken) << row.answered;
        EXPECT_EQ(block.outLeft, block.left) << row.answered;
    }
    // A host that refuses the question leaves the last tempo.
    instance->clearTempo();
    ASSERT_TRUE(block.run(*instance));
    EXPECT_EQ(probeInstance(*instance).hostBPM, 96.5);
}

TEST_F(SideChainBundle, ASideChainIndexOutsideTheInputsMeansNoSideChain)
{
    auto instance = makeInstance(2);
    Block block(64);
    const struct {
        int32_t index; // -2: the host names no side chain
        bool present;
    } rows[] = {
        {-2, false}, {0, true}, {2, false}, {1, true}, {-1, false}, {1 << 30, false}, {-(1 << 30), false}, {1, true},
    };
    for (const auto& row : rows) {
        if (row.index == -2)
            instance->clearSideChain();
        else
            instance->setSideChain(row.index);
        ASSERT_TRUE(block.run(*instance));
        const DravelFixtureInstanceState state = probeInstance(*instance);
        EXPECT_EQ(state.sidechainChannelCount, row.present ? 2 : 0) << row.index;
        EXPECT_EQ(state.inputChannelCount, row.present ? 4 : 2) << row.index;
        EXPECT_EQ(state.sidechainLabelCount, row.present ? 2 : 0) << row.index;
        // The main inputs pass through whatever the side chain is.
        EXPECT_EQ(block.outLeft, block.left) << row.index;
        EXPECT_EQ(block.outRight, block.right) << row.index;
    }
}

TEST_F(SideChainBundle, ImportingChannelLabelsNamesTheInputsAndTheSideChain)
{
    auto instance = makeInstance(2);
    Block block(64);
    instance->setSideChain(0);
    ASSERT_TRUE(block.run(*instance));
    ASSERT_TRUE(importChannelLabels(*instance));
    EXPECT_STREQ(probeInstance(*instance).inChannelNames, "L,R,C,C");
    // Labels already in place are not written again.
    ASSERT_TRUE(importChannelLabels(*instance));
    EXPECT_STREQ(probeInstance(*instance).inChannelNames, "L,R,C,C");
}

// Part of the ThreadSanitizer run, whose lock-order check would see an import that took a
// parameter's lock before the routing lock, which the audio thread's side-chain changes take
// first.
TEST_F(SideChainBundle, ImportingChannelLabelsWhileTheAudioThreadSwitchesTheSideChain)
{
    auto instance = makeInstance(2);
    std::atomic<bool> wrong{false};
    Block block(64);
    long n = 0;
    AudioThread audio([&] {
        if (n++ % 2 == 0)
            instance->setSideChain(static_cast<int32_t>(n % 3));
        else
            instance->clearSideChain();
        block.run(*instance);
        if (block.outLeft != block.left || block.outRight != block.right)
            wrong = true;
    });
    for (int round = 0; round < 40; ++round) {
        ASSERT_TRUE(importChannelLabels(*instance));
        audio.waitForBlocks(1);
    }
    audio.stop();
    EXPECT_FALSE(wrong.load());
}

} // namespace
} // namespace dravelhost::test
