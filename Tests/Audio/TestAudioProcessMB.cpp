// The multiband node: the band count from the count parameter and the split frequencies
// accepted in order, the cascade of high-pass crossovers and the parallel low-passes, growing
// and shrinking, and the required attributes. The crossovers pass their input on and band b
// is a gain node reading element b of "gain", so the output's gain is the sum of the bands'.
#include "GraphHarness.h"

namespace lumo {
namespace {

using namespace processtest;

// Builds a multiband node in the graph harness, steps it in blocks of 48 samples and reads the
// band layout back through mb().
class MultibandTest : public GraphHarness {
protected:
    // The gains 2, 3, 5 and 7 give running sums of 2, 5, 10 and 17, so the measured gain tells how
    // many bands from the first one on are sounding.
    void buildMB(const char* path, double count, const std::vector<double>& freqs)
    {
        build(path, "M.mb", { { 0, 0 } });
        setCount(count, freqs);
        setParam("M.mb.gain", { 2.0, 3.0, 5.0, 7.0 });
    }

    // Only writes the parameters. The tests run a step through gainOfStep before they look at the
    // bands, since the rewiring happens there.
    void setCount(double count, const std::vector<double>& freqs)
    {
        setParam("M.mb.count", { count });
        setParam("M.mb.freqs", freqs);
    }

    CAudioProcessMB* mb() const { return dynamic_cast<CAudioProcessMB*>(top.get()); }

    // A ramp from -0.3 to 0.3 that repeats every 31 samples, so neighbouring samples differ. It is
    // about zero where t % 31 is 15, and no gain can be measured there.
    static double input(int, int t) { return 0.02 * (t % 31) - 0.3; }

    // Runs one block from time t and returns output over input at its fourth sample, then checks
    // that the whole block is the input times that gain. The starts used, 0 to 192 in steps of 48,
    // put that sample at 3, 20, 6, 23 and 9 of the ramp, away from its zero. A block of the wrong
    // length returns -1, which no sum of band gains gives.
    double gainOfStep(int t)
    {
        std::vector<std::vector<double>> out;
        step(t, 48, input, out);
        if (out[0].size() != 48u)
            return -1.0;
        const double gain = out[0][3] / input(0, t + 3);
        for (int i = 0; i < 48; ++i)
            EXPECT_NEAR(out[0][static_cast<size_t>(i)], gain * input(0, t + i), 1e-12);
        return gain;
    }

    // True only for a direct link into the given port; a path through a further node does not
    // count.
    static bool feeds(const CAudioProcessBase* from, const CAudioProcessBase* to, int port)
    {
        for (int i = 0; i < from->downlinks.getCount(); ++i)
            if (from->downlinks[i].dst == to && from->downlinks[i].dstPort == port)
                return true;
        return false;
    }
};

TEST_F(MultibandTest, BandCountFromCountAndAcceptedSplits)
{
    struct Case {
        const char* name;
        double count;
        std::vector<double> freqs;
        int bands;
    };
    // The band count is one more than the number of splits accepted, and count 3 needs two of
    // them. With { 200, 100 } the first is taken and the second, being lower, stops the scan,
    // which leaves 2 bands. 24000 is refused because it is half the rate, not because of its
    // order.
    const std::vector<Case> cases = {
        { "count 1", 1.0, { 200.0, 300.0 }, 1 },
        { "count 3", 3.0, { 200.0, 300.0, 400.0 }, 3 },
        { "a lower split ends the scan", 3.0, { 200.0, 100.0 }, 2 },
        { "an equal split is accepted", 3.0, { 200.0, 200.0 }, 3 },
        { "half the rate ends the scan", 3.0, { 200.0, 24000.0 }, 2 },
        { "a first split below 0 ends the scan", 3.0, { -5.0, 200.0 }, 1 },
        { "count rounds half away from zero", 2.5, { 100.0, 200.0, 300.0 }, 3 },
        { "count 0 still gives one band", 0.0, { 100.0 }, 1 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        buildMB("mb", c.count, c.freqs);
        const double gain = gainOfStep(0);
        ASSERT_EQ(mb()->bands.getCount(), c.bands);
        const double sums[] = { 0.0, 2.0, 5.0, 10.0, 17.0 };
        EXPECT_NEAR(gain, sums[c.bands], 1e-12);
        // Each case builds a node under the same name, so the old graph is taken down first:
        // links, then the sink, then the node.
        top->disconnect();
        sink.reset();
        top.reset();
    }
}

// Band 0's high-pass feeds both crossovers of band 1, and band 1's high-pass feeds band 2
// directly. The crossovers do not filter here, so the three bands add up to 2 + 3 + 5 = 10.
TEST_F(MultibandTest, LastBandIsFedByThePreviousHighPass)
{
    buildMB("mb", 3.0, { 200.0, 300.0 });
    EXPECT_NEAR(gainOfStep(0), 10.0, 1e-12);
    ASSERT_EQ(mb()->bands.getCount(), 3);
    const auto& bands = mb()->bands;
    // Band 2 has no crossover of its own.
    for (int p = 0; p < bands[2]->lp.getCount(); ++p)
        EXPECT_EQ(bands[2]->lp[p], nullptr);
    EXPECT_TRUE(feeds(bands[1]->hp[0], bands[2]->node, 0));
    EXPECT_TRUE(feeds(bands[0]->hp[0], bands[1]->lp[0], 0));
    EXPECT_TRUE(feeds(bands[0]->hp[0], bands[1]->hp[0], 0));
    EXPECT_TRUE(feeds(bands[1]->lp[0], bands[1]->node, 0));
    for (int b = 0; b < 3; ++b)
        EXPECT_EQ(bands[b]->node->element, b);
    // The low-pass carries its band's index as element, the same as the band's node does.
    EXPECT_EQ(bands[1]->lp[0]->element, 1);
    // Band 0's crossovers take the input through routes.
    EXPECT_EQ(mb()->mainInput->routes.getCount(), 2);
}

// One node is taken through 1, 2, 4, 2 and 1 bands. Time moves on by 48 samples per step, so each
// rewiring happens in a running graph.
TEST_F(MultibandTest, GrowingAndShrinkingRewireTheBands)
{
    buildMB("mb", 1.0, { 200.0, 300.0 });
    EXPECT_NEAR(gainOfStep(0), 2.0, 1e-12);
    ASSERT_EQ(mb()->bands.getCount(), 1);
    // One band takes the input straight.
    EXPECT_EQ(mb()->bands[0]->lp.getCount(), 1);
    EXPECT_EQ(mb()->bands[0]->lp[0], nullptr);

    setCount(2.0, { 200.0, 300.0 });
    EXPECT_NEAR(gainOfStep(48), 5.0, 1e-12);
    ASSERT_EQ(mb()->bands.getCount(), 2);
    EXPECT_NE(mb()->bands[0]->lp[0], nullptr);
    EXPECT_NE(mb()->bands[0]->hp[0], nullptr);

    setCount(4.0, { 200.0, 300.0, 400.0 });
    EXPECT_NEAR(gainOfStep(96), 17.0, 1e-12);

    // Three splits are still given, so it is the count alone that cuts the bands back to two. Band
    // 1 becomes the last one again and must take band 0's high-pass directly.
    setCount(2.0, { 200.0, 300.0, 400.0 });
    EXPECT_NEAR(gainOfStep(144), 5.0, 1e-12);
    ASSERT_EQ(mb()->bands.getCount(), 2);
    EXPECT_TRUE(feeds(mb()->bands[0]->hp[0], mb()->bands[1]->node, 0));
    EXPECT_EQ(mb()->childOutputs.getCount(), 2);

    // A single band needs no split, so an empty frequency list is fine. The input is back to one
    // route, where band 0's two crossovers needed two.
    setCount(1.0, {});
    EXPECT_NEAR(gainOfStep(192), 2.0, 1e-12);
    EXPECT_EQ(mb()->mainInput->routes.getCount(), 1);
}

TEST_F(MultibandTest, WithoutHighPassEveryBandLowPassesTheInput)
{
    // setCount writes to the "M.mb" names whichever node is built, so the two parameters are
    // declared here, before the node "M.mbParallel" is made.
    declareParam("M.mb.count", "mb.count");
    declareParam("M.mb.freqs", "mb.freqs");
    build("mbParallel", "M.mbParallel", { { 0, 0 } });
    setCount(3.0, { 100.0, 200.0 });
    // Bands without slots pass their input on: three bands sum to 3.
    EXPECT_NEAR(gainOfStep(0), 3.0, 1e-12);
    const auto& bands = mb()->bands;
    ASSERT_EQ(bands.getCount(), 3);
    for (int b = 0; b < 3; ++b) {
        // The last band too; "multiband-pre" serves only the high-pass cascade.
        ASSERT_NE(bands[b]->lp[0], nullptr);
        EXPECT_EQ(bands[b]->pre[0], nullptr);
        EXPECT_EQ(bands[b]->lp[0]->element, b);
        EXPECT_TRUE(feeds(bands[b]->lp[0], bands[b]->node, 0));
    }
    // One route per band: each low-pass takes the input itself and none depends on the band before
    // it.
    EXPECT_EQ(mb()->mainInput->routes.getCount(), 3);
}

TEST_F(MultibandTest, PreNodeFollowsTheLowPassOfEveryBandButTheLast)
{
    declareParam("M.mb.count", "mb.count");
    declareParam("M.mb.freqs", "mb.freqs");
    build("mbPre", "M.mbPre", { { 0, 0 } });
    setCount(3.0, { 100.0, 200.0 });
    EXPECT_NEAR(gainOfStep(0), 3.0, 1e-12);
    const auto& bands = mb()->bands;
    ASSERT_EQ(bands.getCount(), 3);
    for (int b = 0; b < 2; ++b) {
        ASSERT_NE(bands[b]->pre[0], nullptr);
        EXPECT_TRUE(feeds(bands[b]->lp[0], bands[b]->pre[0], 0));
        EXPECT_TRUE(feeds(bands[b]->pre[0], bands[b]->node, 0));
    }
    // The slot array of the last band exists with one entry per channel; only its entry is null,
    // so it can be indexed like the others.
    EXPECT_EQ(bands[2]->pre.getCount(), 1);
    EXPECT_EQ(bands[2]->pre[0], nullptr);
    // Per band: low-pass, pre, high-pass, then the band's node.
    const CAudioProcessBase* expected[] = { bands[0]->lp[0], bands[0]->pre[0], bands[0]->hp[0], bands[0]->node,
                                            bands[1]->lp[0], bands[1]->pre[0], bands[1]->hp[0], bands[1]->node,
                                            bands[2]->node,  nullptr };
    // Nine nodes and the closing null. The order matters because a node must run after those that
    // feed it: band 0's high-pass comes before band 1's low-pass.
    for (int i = 0; i < 10; ++i)
        EXPECT_EQ(mb()->sequence[i], expected[i]) << i;
}

TEST_F(MultibandTest, RequiredAttributes)
{
    struct Case {
        const char* path;
        const char* message;
    };
    const Case cases[] = {
        { "mbNoFreq", "No 'multiband-freq-param' attribute defined." },
        { "mbNoCount", "No 'multiband-count-param' attribute defined." },
        { "mbNoLp", "Object name attribute 'multiband-lp' cannot be empty." },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        CPtrKeeper<CAudioProcessBase*> keeper;
        const auto lines = create(keeper, c.path, "M.bad");
        ASSERT_GE(lines.size(), 2u);
        EXPECT_EQ(lines[0], c.message);
        // The position line is looked for among all the lines, so the test does not depend on how
        // many are added around it.
        bool position = false;
        for (const std::string& line : lines)
            position = position || line.rfind("Sources/Audio/CAudioProcessMB(", 0) == 0;
        EXPECT_TRUE(position);
        // An init failure leaves the node in the keeper.
        EXPECT_NE(dynamic_cast<CAudioProcessMB*>(keeper.get()), nullptr);
    }
}

} // namespace
} // namespace lumo
