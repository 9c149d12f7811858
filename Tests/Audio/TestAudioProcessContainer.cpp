// The container node from compiled fixtures (Tests/Audio/data/graphdefs.xml): link counting,
// automatic chains around bypassed children, explicit links through junctions, children left
// out for want of a port-0 feed, a cycle, loops of links and of junctions, a child whose node
// cannot be made, and the init failures.
#include "GraphHarness.h"

#include <cmath>


namespace lumo {
namespace {

using namespace processtest;

class ContainerTest : public GraphHarness {
protected:
    CAudioProcess* container() const { return dynamic_cast<CAudioProcess*>(top.get()); }

    CAudioProcess::CProcessDef* record(const char* childName) const
    {
        CAudioProcess::CProcessDef* const* found = CObject::valueOf(container()->children, CString(childName));
        return found != nullptr ? *found : nullptr;
    }

    CAudioProcessBase* nodeOf(const char* childName) const { return record(childName)->process.get(); }

    static double input(int channel, int t) { return 0.001 * (t % 97) - 0.03 + channel; }

    // One sub-block of 64 samples from t; channel 0's output over input, checked constant.
    double gainOfStep(int t)
    {
        std::vector<std::vector<double>> out;
        step(t, 64, input, out);
        if (out[0].size() != 64u)
            return -1.0;
        const double gain = out[0][10] / input(0, t + 10);
        for (int i = 0; i < 64; ++i)
            EXPECT_NEAR(out[0][static_cast<size_t>(i)], gain * input(0, t + i), 1e-12) << "sample " << i;
        return gain;
    }

    // A state switch relinks behind a fade of the outputs: the sub-blocks of 64 samples from t
    // that carry the fall, then the sub-block that relinks and starts the rise, then those of the
    // rise; returns the time after them.
    int passRelinkFade(int t)
    {
        const int fade = static_cast<int>(std::lround(CAudioProcessRelinkFade::FadeSeconds * 48000.0));
        std::vector<std::vector<double>> out;
        for (int done = 0; done < 2 * fade + 64; done += 64, t += 64)
            step(t, 64, input, out);
        return t;
    }

    bool inSequence(const CAudioProcessBase* node) const
    {
        const CAudioProcess* c = container();
        for (int i = 0; i < c->sequenceCount; ++i)
            if (c->sequence[i] == node)
                return true;
        return false;
    }
};

TEST_F(ContainerTest, EqualLinksCountTwiceAndSurviveDroppingOne)
{
    build("twice", "g3test", { { 0, 0 } });
    EXPECT_DOUBLE_EQ(gainOfStep(0), 1.0);
    ASSERT_EQ(container()->outputLinks.getCount(), 1);
    EXPECT_EQ(container()->outputLinks[0].src, record("a"));
    EXPECT_EQ(container()->outputLinks[0].refCount, 2);
    CAudioProcessBase* a = nodeOf("a");
    ASSERT_NE(a, nullptr);

    // The selector leaves state group 1: one of the two links goes, the wiring stays.
    setParam("g3test.selector", { 0.0 });
    EXPECT_DOUBLE_EQ(gainOfStep(passRelinkFade(64)), 1.0);
    ASSERT_EQ(container()->outputLinks.getCount(), 1);
    EXPECT_EQ(container()->outputLinks[0].refCount, 1);
    EXPECT_EQ(container()->outputLinks[0].prevRefCount, 2);
    EXPECT_EQ(nodeOf("a"), a);
    EXPECT_EQ(container()->childOutputs.getCount(), 1);
}

TEST_F(ContainerTest, BypassedChildIsSkippedAndRemadeWhenToggledBack)
{
    build("auto", "g3auto", { { 0, 0 } });
    EXPECT_DOUBLE_EQ(gainOfStep(0), 30.0);
    EXPECT_NE(nodeOf("b"), nullptr);

    setParam("g3auto.cut", { 1.0 });
    int t = passRelinkFade(64);
    EXPECT_DOUBLE_EQ(gainOfStep(t), 10.0);
    EXPECT_EQ(nodeOf("b"), nullptr);
    // a feeds c directly.
    ASSERT_EQ(nodeOf("a")->downlinks.getCount(), 1);
    EXPECT_EQ(nodeOf("a")->downlinks[0].dst, nodeOf("c"));
    EXPECT_EQ(container()->sequenceCount, 2);

    // Toggled back: a fresh node, wired between its neighbours again.
    setParam("g3auto.cut", { 0.0 });
    t = passRelinkFade(t + 64);
    EXPECT_DOUBLE_EQ(gainOfStep(t), 30.0);
    ASSERT_NE(nodeOf("b"), nullptr);
    EXPECT_TRUE(inSequence(nodeOf("b")));
    EXPECT_EQ(container()->sequenceCount, 3);
}

// A bypass switch while audio runs: the old wiring's output falls to silence along a raised
// cosine of 10 ms, stays silent to the end of that sub-block, and the new wiring's rises along the
// same curve from the next one; the old node lives until the relink. (Before the host's first
// block a switch relinks at once: nothing was heard to fade from.)
TEST_F(ContainerTest, StateSwitchFadesOutRelinksAndFadesIn)
{
    build("auto", "g3auto", { { 0, 0 } });
    const int n = static_cast<int>(std::lround(CAudioProcessRelinkFade::FadeSeconds * 48000.0));
    // Playing for a fade's length first, so that the fall starts from the steady gain.
    int start = 0;
    for (; start <= n; start += 64)
        EXPECT_DOUBLE_EQ(gainOfStep(start), 30.0);
    graphSystemCalls.clear();
    setParam("g3auto.cut", { 1.0 });
    const int silentUntil = (n + 63) / 64 * 64; // the fall's last sub-block ends
    std::vector<double> gains;
    for (int t = start; t < start + silentUntil + n + 128; t += 64) {
        std::vector<std::vector<double>> out;
        step(t, 64, input, out);
        ASSERT_EQ(out[0].size(), 64u);
        for (int i = 0; i < 64; ++i) {
            const double x = input(0, t + i);
            gains.push_back(std::fabs(x) > 1e-6 ? out[0][static_cast<size_t>(i)] / x : NAN);
        }
        if (t + 64 < start + silentUntil) {
            EXPECT_NE(nodeOf("b"), nullptr) << t;
        }
    }
    for (int j = 0; j < static_cast<int>(gains.size()); ++j) {
        double expected;
        if (j < n)
            expected = 30.0 * (0.5 + 0.5 * std::cos(3.141592653589793 * j / n));
        else if (j < silentUntil)
            expected = 0.0;
        else if (j < silentUntil + n)
            expected = 10.0 * (0.5 - 0.5 * std::cos(3.141592653589793 * (j - silentUntil) / n));
        else
            expected = 10.0;
        if (!std::isnan(gains[static_cast<size_t>(j)])) { // not at the input's zeros
            ASSERT_NEAR(gains[static_cast<size_t>(j)], expected, 1e-9) << "sample " << j;
        }
    }
    EXPECT_EQ(nodeOf("b"), nullptr);
    // Neither the fades nor the relink that drops the node reach the system's allocator (the
    // node's parameter subscriptions go under the parameter's lock).
    if (testsupport::AllocationCounter::isActive()) {
        EXPECT_EQ(graphSystemCalls, "");
    }
}

TEST_F(ContainerTest, RemovedChildLeavesAtTheNextSubBlock)
{
    build("auto", "g3auto", { { 0, 0 } });
    EXPECT_DOUBLE_EQ(gainOfStep(0), 30.0);
    container()->removeProcess(CString("b"));
    EXPECT_DOUBLE_EQ(gainOfStep(64), 10.0);
    EXPECT_EQ(record("b"), nullptr);
    EXPECT_EQ(container()->childOrder.getCount(), 2);
    EXPECT_EQ(container()->removedCount, 0);
    EXPECT_EQ(container()->sequenceCount, 2);
}

TEST_F(ContainerTest, JunctionLinkKeepsDestinationPortAndTakesOutputZero)
{
    build("explicit", "g3exp", { { 0, 0 } });
    EXPECT_DOUBLE_EQ(gainOfStep(0), 1.0);
    const CAudioProcess::CProcessDef* mult = record("mult");
    bool throughJunction = false;
    for (int i = 0; i < mult->srcLinks.getCount(); ++i) {
        const auto& link = mult->srcLinks[i];
        if (link.src == record("a")) {
            throughJunction = true;
            EXPECT_EQ(link.srcPort, 0);
            EXPECT_EQ(link.dstPort, 1);
        }
    }
    EXPECT_TRUE(throughJunction);
    const auto& downlinks = nodeOf("a")->downlinks;
    bool wired = false;
    for (int i = 0; i < downlinks.getCount(); ++i)
        wired = wired || downlinks[i] == CAudioProcessBase::COutProcess{ nodeOf("mult"), 1, 0 };
    EXPECT_TRUE(wired);
    // The junction itself is never made.
    EXPECT_EQ(nodeOf("j"), nullptr);
}

TEST_F(ContainerTest, ChildReachedOnlyOnPortOneStaysUnwired)
{
    build("explicit", "g3exp", { { 0, 0 } });
    gainOfStep(0);
    EXPECT_EQ(nodeOf("side"), nullptr);
    EXPECT_EQ(record("side")->srcLinks.getCount(), 0);
    EXPECT_EQ(container()->activeCounts.findNode(record("side")), nullptr);
    for (int i = 0; i < nodeOf("a")->downlinks.getCount(); ++i)
        EXPECT_EQ(nodeOf("a")->downlinks[i].dst, nodeOf("mult"));
}

TEST_F(ContainerTest, CycleIsLoggedAndTheOtherChildrenStillRun)
{
    build("cycle", "g3cyc", { { 0, 0 } });
    EXPECT_DOUBLE_EQ(gainOfStep(0), 1.0);
    EXPECT_EQ(log.count("process seq err // g3cyc"), 1);
    // Both are valid and made, neither can be placed.
    ASSERT_NE(nodeOf("a"), nullptr);
    ASSERT_NE(nodeOf("b"), nullptr);
    EXPECT_FALSE(inSequence(nodeOf("a")));
    EXPECT_FALSE(inSequence(nodeOf("b")));
    EXPECT_TRUE(inSequence(nodeOf("c")));
    EXPECT_EQ(container()->sequenceCount, 1);
    EXPECT_DOUBLE_EQ(gainOfStep(64), 1.0);
}

TEST_F(ContainerTest, LoopsOfLinksAndOfJunctionsEndAndMakeNothing)
{
    build("loop", "g3loop", { { 0, 0 } });
    EXPECT_DOUBLE_EQ(gainOfStep(0), 1.0);
    // a and b feed each other on port 0 and never reach the input.
    EXPECT_EQ(nodeOf("a"), nullptr);
    EXPECT_EQ(nodeOf("b"), nullptr);
    ASSERT_NE(nodeOf("c"), nullptr);
    // The junction ring names no node, so c gets nothing on port 1.
    EXPECT_EQ(record("c")->srcLinks.getCount(), 1);
    EXPECT_EQ(log.count("process seq err // g3loop"), 0);
}

TEST_F(ContainerTest, OneJunctionChainPassesInputToOutput)
{
    build("onlyJunction", "g3j", { { 0, 0 }, { 1, 0 } });
    std::vector<std::vector<double>> out;
    step(0, 100, input, out);
    for (int c = 0; c < 2; ++c) {
        ASSERT_EQ(out[static_cast<size_t>(c)].size(), 100u);
        for (int i = 0; i < 100; ++i)
            EXPECT_EQ(out[static_cast<size_t>(c)][static_cast<size_t>(i)], input(c, i));
    }
    EXPECT_EQ(nodeOf("j"), nullptr);
    EXPECT_EQ(container()->outputLinks.getCount(), 0);
    EXPECT_EQ(container()->childOutputs.getCount(), 0);
    EXPECT_TRUE(container()->activeCounts.isEmpty());
}

TEST_F(ContainerTest, ChildWithoutNodeIsNeitherWiredNorActive)
{
    build("broken", "g3broken", { { 0, 0 } });
    gainOfStep(0);
    EXPECT_EQ(nodeOf("bad"), nullptr);
    EXPECT_EQ(container()->activeCounts.findNode(record("bad")), nullptr);
    // Its links were dropped, not wired: nothing points at a node it does not have.
    EXPECT_EQ(record("bad")->srcLinks.getCount(), 0);
    EXPECT_EQ(nodeOf("a")->downlinks.getCount(), 0);
    for (int i = 0; i < container()->sequenceCount; ++i)
        EXPECT_NE(container()->sequence[i], nullptr);
    EXPECT_GE(log.count("Not enough source parameters 1 defined in the param filter (required 2)."), 1);
    // Later sub-blocks run without a relink.
    const size_t lines = log.lines.size();
    gainOfStep(64);
    EXPECT_EQ(log.lines.size(), lines);
}

TEST_F(ContainerTest, InitFailures)
{
    names.emplace_back("g3.notContainer.node");
    {
        CAudioProcess node;
        node.name = &names.back();
        node.def = graphDef("own");
        node.env = &processEnv;
        const auto lines = streamtest::allLines(node.init());
        ASSERT_EQ(lines.size(), 2u);
        EXPECT_EQ(lines[0], "Audio process def of invalid class supplied.");
        EXPECT_EQ(testsupport::positionless(lines)[1], "Sources/Audio/CAudioProcess( n ) // g3.notContainer.node");
    }
    {
        CPtrKeeper<CAudioProcessBase*> keeper;
        ASSERT_TRUE(create(keeper, "twice", "g3dupe").empty());
        auto* node = dynamic_cast<CAudioProcess*>(keeper.get());
        ASSERT_NE(node, nullptr);
        const auto lines = streamtest::allLines(node->addProcess(graphDef("own"), CString("a")));
        ASSERT_EQ(lines.size(), 2u);
        EXPECT_EQ(lines[0], "Duplicate audio process name 'a'.");
        EXPECT_EQ(node->childOrder.getCount(), 1);
    }
}

} // namespace
} // namespace lumo
