// The stacked node: level counts from the stack parameter (rounded, clamped), relinking when
// they change, columns per channel, groups coming and going, a channel on two ports, and the
// element shift of the copies. The copies are gain nodes reading element i of "gain", so the
// output's gain tells which levels ran.
#include "GraphHarness.h"

namespace lumo {
namespace {

using namespace processtest;

// Takes one upstream connection out of a node's input port, as detaching a downlink does.
struct CInputPortAccess {
    static void drop(CAudioProcessBase* node, int port, CAudioProcessPortData* portData)
    {
        CAudioProcessBase::CInputPort* input = node->getInputPort(port);
        input->portDataObjs.remove(portData);
        delete portData;
        ++node->configChangeCount;
        node->updatePortDataObjsList();
    }
};

class StackTest : public GraphHarness {
protected:
    // The stacked node "g3.st.<defName>" named T.<defName>, its level parameter T.levels at
    // levels, gains 2, 3, 5, 7, 11 by element; channels (id, group) on port 0.
    void buildStack(const char* defName, double levels, const std::vector<std::pair<int, int>>& channels,
                    const std::vector<int>& groups = { 0 })
    {
        declareParam("T.levels", "st.levels");
        for (int g : groups)
            setParam("T.levels", { levels }, g);
        const std::string nodeName = std::string("T.") + defName;
        build(std::string("st.") + defName, nodeName.c_str(), channels);
        for (int g : groups)
            setParam(nodeName + ".gain", { 2.0, 3.0, 5.0, 7.0, 11.0 }, g);
    }

    CAudioProcessStack* stack() const { return dynamic_cast<CAudioProcessStack*>(top.get()); }

    static double input(int channel, int t) { return 0.01 * ((t * 7 + channel * 3) % 50) - 0.2; }

    // One sub-block of 32 samples; per channel id the output over input (-1 without output).
    std::vector<double> gains(int t)
    {
        std::vector<std::vector<double>> out;
        step(t, 32, input, out);
        std::vector<double> result;
        for (size_t c = 0; c < out.size(); ++c) {
            if (out[c].size() != 32u) {
                result.push_back(out[c].empty() ? -1.0 : -2.0);
                continue;
            }
            const double gain = out[c][5] / input(static_cast<int>(c), t + 5);
            for (int i = 0; i < 32; ++i)
                EXPECT_NEAR(out[c][static_cast<size_t>(i)], gain * input(static_cast<int>(c), t + i), 1e-9);
            result.push_back(gain);
        }
        return result;
    }

    const CAudioProcessStack::CGroupStack* groupStack(int g) const
    {
        for (int i = 0; i < stack()->groupStacks.getCount(); ++i)
            if (stack()->groupStacks[i]->group == g)
                return stack()->groupStacks[i];
        return nullptr;
    }

    CAudioProcessBase* copy(int g, int level, int column) const
    {
        return (*groupStack(g)->levels[level])[column]->process.get();
    }

    int copyCount() const
    {
        int n = 0;
        while (stack()->processOrder[n] != nullptr)
            ++n;
        return n;
    }
};

TEST_F(StackTest, LevelCountIsTheRoundedClampedParameterValue)
{
    struct Case {
        double value;
        int levels;
        double gain;
    };
    const Case cases[] = {
        { 2.5, 3, 30.0 }, { 2.4, 2, 6.0 }, { 1.0, 1, 2.0 },  { 0.0, 0, 1.0 },
        { -1.0, 0, 1.0 }, { 0.49, 0, 1.0 }, { 4.0, 4, 210.0 }, { 9.0, 4, 210.0 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        buildStack("stack", c.value, { { 0, 0 }, { 1, 0 } });
        const auto g = gains(0);
        EXPECT_DOUBLE_EQ(g[0], c.gain);
        EXPECT_DOUBLE_EQ(g[1], c.gain);
        ASSERT_NE(groupStack(0), nullptr);
        EXPECT_EQ(groupStack(0)->levelCount, c.levels);
        EXPECT_EQ(groupStack(0)->levels.getCount(), c.levels);
        // Without "is-channel-stack" one column carries both channels.
        EXPECT_EQ(copyCount(), c.levels);
        if (c.levels > 0) {
            EXPECT_EQ(copy(0, 0, 0)->mainInput->channelCount, 2);
        }
        top->disconnect();
        sink.reset();
        top.reset();
    }
}

TEST_F(StackTest, ShrinkingAndGrowingRelinkTheLevels)
{
    buildStack("stack", 3.0, { { 0, 0 } });
    EXPECT_DOUBLE_EQ(gains(0)[0], 30.0);
    CAudioProcessBase* first = copy(0, 0, 0);

    setParam("T.levels", { 1.0 });
    EXPECT_DOUBLE_EQ(gains(32)[0], 2.0);
    EXPECT_EQ(groupStack(0)->levelCount, 1);
    EXPECT_EQ(copy(0, 0, 0), first);
    // Level 0 lost its link to level 1 and is the stack's output now.
    EXPECT_TRUE(first->downlinks.getCount() == 1 && first->downlinks[0].dst == sink.get());
    ASSERT_EQ(stack()->childOutputs.getCount(), 1);
    EXPECT_EQ(stack()->childOutputs[0], first);

    setParam("T.levels", { 3.0 });
    EXPECT_DOUBLE_EQ(gains(64)[0], 30.0);
    ASSERT_EQ(groupStack(0)->levelCount, 3);
    EXPECT_EQ(copy(0, 0, 0), first);
    for (int level = 0; level < 3; ++level)
        EXPECT_EQ(copy(0, level, 0)->element, level);
    ASSERT_EQ(stack()->childOutputs.getCount(), 1);
    EXPECT_EQ(stack()->childOutputs[0], copy(0, 2, 0));
    EXPECT_EQ(first->downlinks[0].dst, copy(0, 1, 0));
}

// No level is no filter: the input passes on unchanged, and the levels come back in its place.
TEST_F(StackTest, NoLevelPassesTheInputOnUntilLevelsReturn)
{
    buildStack("stack", 2.0, { { 0, 0 }, { 1, 0 } });
    const auto expectGains = [&](int t, double expected) {
        const std::vector<double> g = gains(t);
        EXPECT_DOUBLE_EQ(g[0], expected) << t;
        EXPECT_DOUBLE_EQ(g[1], expected) << t;
    };
    expectGains(0, 6.0);
    setParam("T.levels", { 0.0 });
    expectGains(32, 1.0);
    EXPECT_EQ(copyCount(), 0);
    expectGains(64, 1.0);
    setParam("T.levels", { 3.0 });
    expectGains(96, 30.0);
    EXPECT_EQ(stack()->mainInput->routes.getCount(), 0);
    setParam("T.levels", { 0.0 });
    expectGains(128, 1.0);
}

TEST_F(StackTest, ChannelStackMakesOneColumnPerChannel)
{
    buildStack("columns", 2.0, { { 0, 0 }, { 1, 0 } });
    const auto g = gains(0);
    EXPECT_DOUBLE_EQ(g[0], 6.0);
    EXPECT_DOUBLE_EQ(g[1], 6.0);
    ASSERT_EQ(groupStack(0)->columnCount, 2);
    EXPECT_EQ(copyCount(), 4);
    for (int column = 0; column < 2; ++column) {
        EXPECT_EQ(copy(0, 0, column)->mainInput->channelCount, 1);
        EXPECT_EQ(copy(0, 0, column)->mainInput->channels[0].id, groupStack(0)->channelOfColumn[column]);
    }

    // Channel 0 leaves: its column goes, channel 1 moves to column 0.
    CAudioProcessBase* second = copy(0, 0, 1);
    source->announce(48000.0, { descriptor(1, 0, 0) });
    EXPECT_DOUBLE_EQ(gains(32)[1], 6.0);
    ASSERT_EQ(groupStack(0)->columnCount, 1);
    EXPECT_EQ(copy(0, 0, 0), second);
    EXPECT_EQ(groupStack(0)->columnOfChannel[1], 0);
    EXPECT_EQ(groupStack(0)->channelOfColumn[0], 1);
}

TEST_F(StackTest, GroupLeavingTakesOnlyItsCopies)
{
    buildStack("stack", 2.0, { { 0, 0 }, { 1, 1 } }, { 0, 1 });
    auto g = gains(0);
    EXPECT_DOUBLE_EQ(g[0], 6.0);
    EXPECT_DOUBLE_EQ(g[1], 6.0);
    ASSERT_EQ(stack()->groupStacks.getCount(), 2);
    CAudioProcessBase* kept = copy(0, 1, 0);

    source->announce(48000.0, { descriptor(0, 0, 0) });
    g = gains(32);
    EXPECT_DOUBLE_EQ(g[0], 6.0);
    EXPECT_DOUBLE_EQ(g[1], -1.0);
    ASSERT_EQ(stack()->groupStacks.getCount(), 1);
    EXPECT_EQ(groupStack(1), nullptr);
    EXPECT_EQ(copy(0, 1, 0), kept);
    EXPECT_EQ(copyCount(), 2);
    EXPECT_EQ(stack()->childOutputs.getCount(), 1);
}

TEST_F(StackTest, ChannelOnTwoPortsLeavesWhenBothDropIt)
{
    // Channel 1 keeps group 0 on the first port, which decides the groups.
    buildStack("columns", 1.0, { { 0, 0 }, { 1, 0 } });
    CHandSource second(top.get(), 1);
    second.announce(48000.0, { descriptor(0, 0, 0) });
    auto feedBoth = [&](int t) {
        second.publish(32, [t](int, int i) { return input(0, t + i); });
        return gains(t);
    };
    feedBoth(0);
    ASSERT_NE(groupStack(0), nullptr);
    EXPECT_EQ(groupStack(0)->channelRefs[0], 2);
    EXPECT_EQ(groupStack(0)->columnCount, 2);
    CAudioProcessBase* column = copy(0, 0, groupStack(0)->columnOfChannel[0]);

    source->announce(48000.0, { descriptor(1, 0, 0) });
    feedBoth(32);
    EXPECT_EQ(groupStack(0)->channelRefs[0], 1);
    EXPECT_EQ(groupStack(0)->columnCount, 2);
    EXPECT_EQ(copy(0, 0, groupStack(0)->columnOfChannel[0]), column);
    // The column of channel 0 still reads port 1.
    ASSERT_EQ(column->inputPorts.getCount(), 2);
    EXPECT_EQ(column->inputPorts[1]->portDataObjs.getCount(), 1);

    second.announce(48000.0, {});
    feedBoth(64);
    EXPECT_EQ(groupStack(0)->channelRefs[0], 0);
    EXPECT_EQ(groupStack(0)->columnCount, 1);
    EXPECT_EQ(groupStack(0)->channelOfColumn[0], 1);
    EXPECT_EQ(copyCount(), 1);
}

TEST_F(StackTest, PortThatVanishesTakesItsChannelsAlong)
{
    buildStack("columns", 1.0, { { 1, 0 } });
    CHandSource second(top.get(), 1);
    second.announce(48000.0, { descriptor(0, 0, 0) });
    second.publish(32, [](int, int i) { return input(0, i); });
    gains(0);
    ASSERT_EQ(groupStack(0)->columnCount, 2);
    EXPECT_EQ(groupStack(0)->channelRefs[0], 1);

    // The connection into port 1 goes; the next configuration pass drops the port.
    CInputPortAccess::drop(top.get(), 1, second.portData);
    gains(32);
    EXPECT_EQ(groupStack(0)->channelRefs[0], 0);
    EXPECT_EQ(groupStack(0)->attachTotal, 1);
    ASSERT_EQ(groupStack(0)->columnCount, 1);
    EXPECT_EQ(groupStack(0)->channelOfColumn[0], 1);
    EXPECT_EQ(groupStack(0)->inputs.getCount(), 1);
    EXPECT_EQ(copyCount(), 1);
}

TEST_F(StackTest, ShiftOneBindsTheNextElement)
{
    buildStack("shifted", 2.0, { { 0, 0 } });
    // Levels 0 and 1 read elements 1 and 2: 3 x 5.
    EXPECT_DOUBLE_EQ(gains(0)[0], 15.0);
    EXPECT_EQ(copy(0, 0, 0)->element, 1);
    EXPECT_EQ(copy(0, 1, 0)->element, 2);
}

} // namespace
} // namespace lumo
