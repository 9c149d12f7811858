// A whole graph from a compiled description (graphdefs.xml, "main"): gain g1 (smooth), a
// junction, a 7-sample latency node, a bypassable gain g2, a two-level stack, a three-band
// multiband node and a pass-through in an automatic chain, with a side gain from the junction
// into the pass-through, which the graph aligns to the main path's latency. Fed random
// sub-block lengths from 1 to 512, its output equals the reference computed here on the whole
// signal; a gain change and a bypass toggle mid-stream give the new graph's reference after
// the crossfade; warm sub-blocks allocate nothing and take no lock.
#include "GraphHarness.h"

#include "AllocationCounter.h"

#include <cmath>

namespace lumo {
namespace {

using namespace processtest;
using testsupport::AllocationCounter;

constexpr int Latency = 7;
constexpr double Rate = 48000.0;
// The "xfade-length" of g1.
constexpr int CrossfadeSamples = 96;

class GraphHarnessTest : public GraphHarness {
protected:
    void SetUp() override
    {
        GraphHarness::SetUp();
        build("main", "X.main", { { 0, 0 }, { 1, 0 } }, Rate);
        // The children, and so their parameters, are made by the first relink: an empty
        // sub-block before the values are set.
        std::vector<std::vector<double>> none;
        step(0, 0, input, none);
        setParam("X.main.st.gain", { 1.5, 2.0, 9.0 });
        setParam("X.main.mb.count", { 3.0 });
        setParam("X.main.mb.freqs", { 100.0, 1000.0, 5000.0 });
        setParam("X.main.mb.gain", { 1.0, 2.0, 4.0, 8.0 });
    }

    static double input(int channel, int t) { return 0.5 * std::sin(0.013 * t * (channel + 1)) + 0.1 * channel; }

    // The graph's gain for g1 = a, g2 = b (0 when bypassed): a x (b x stack x bands + side).
    static double graphGain(double a, double b, bool bypassed)
    {
        const double stack = 1.5 * 2.0;
        const double bands = 1.0 + 2.0 + 4.0;
        return a * ((bypassed ? 1.0 : b) * stack * bands + 0.25);
    }

    static double reference(double gain, int channel, int t)
    {
        return t >= Latency ? gain * input(channel, t - Latency) : 0.0;
    }

    static void expectClose(double actual, double expected, const char* what, int t)
    {
        ASSERT_NEAR(actual, expected, 1e-12 * std::max(1.0, std::fabs(expected))) << what << " at sample " << t;
    }
};

TEST_F(GraphHarnessTest, RandomSubBlocksGiveTheWholeSignalReference)
{
    const int total = 24000;
    const auto out = run(randomLengths(27, total), input);
    const double gain = graphGain(2.0, 0.5, false);
    for (int c = 0; c < 2; ++c) {
        ASSERT_EQ(static_cast<int>(out[static_cast<size_t>(c)].size()), total);
        for (int t = 0; t < total; ++t)
            expectClose(out[static_cast<size_t>(c)][static_cast<size_t>(t)], reference(gain, c, t), "output", t);
    }
}

TEST_F(GraphHarnessTest, GainChangeAndBypassToggleMidStream)
{
    const int total = 30000;
    int changeAt = -1;
    int bypassAt = -1;
    int restoreAt = -1;
    const auto hook = [&](int t) {
        if (changeAt < 0 && t >= 6000) {
            setParam("X.main.g1.gain", { 3.0 });
            changeAt = t;
        } else if (bypassAt < 0 && t >= 14000) {
            setParam("X.main.gate", { 1.0 });
            bypassAt = t;
        } else if (restoreAt < 0 && t >= 22000) {
            setParam("X.main.gate", { 0.0 });
            restoreAt = t;
        }
    };
    const auto out = run(randomLengths(28, total), input, 0, hook);
    ASSERT_GT(restoreAt, 0);

    const double before = graphGain(2.0, 0.5, false);
    const double after = graphGain(3.0, 0.5, false);
    const double bypassed = graphGain(3.0, 0.5, true);
    // The crossfade starts at the change's sub-block and ends at the first sub-block boundary
    // after its length; the output lags by the latency.
    const int fadeFrom = changeAt + Latency;
    const int fadeTo = fadeFrom + CrossfadeSamples + 512;
    // A bypass switch: the fall, the rest of its sub-block and the rise (whose sub-blocks end
    // within 512 samples), behind the latency.
    const int relinkSpan = Latency + 2 * static_cast<int>(std::lround(CAudioProcessRelinkFade::FadeSeconds * Rate)) + 2 * 512;
    for (int c = 0; c < 2; ++c) {
        const std::vector<double>& y = out[static_cast<size_t>(c)];
        ASSERT_EQ(static_cast<int>(y.size()), total);
        for (int t = 0; t < total; ++t) {
            const double v = y[static_cast<size_t>(t)];
            if (t < fadeFrom)
                expectClose(v, reference(before, c, t), "before the change", t);
            else if (t < fadeTo) {
                // A mix of the two graphs.
                const double lo = std::min(reference(before, c, t), reference(after, c, t));
                const double hi = std::max(reference(before, c, t), reference(after, c, t));
                ASSERT_GE(v, lo - 1e-12) << t;
                ASSERT_LE(v, hi + 1e-12) << t;
            } else if (t < bypassAt)
                expectClose(v, reference(after, c, t), "after the change", t);
            else if (t < bypassAt + relinkSpan) {
                // The container fades out, relinks at a sub-block boundary and fades in: never
                // above the louder of the two wirings.
                ASSERT_LE(std::fabs(v), std::max(std::fabs(reference(after, c, t)), std::fabs(reference(bypassed, c, t)))
                                            + 1e-12) << t;
            } else if (t < restoreAt)
                expectClose(v, reference(bypassed, c, t), "bypassed", t);
            else if (t < restoreAt + relinkSpan) {
                ASSERT_LE(std::fabs(v), std::max(std::fabs(reference(after, c, t)), std::fabs(reference(bypassed, c, t)))
                                            + 1e-12) << t;
            } else
                expectClose(v, reference(after, c, t), "restored", t);
        }
    }
    ASSERT_GT(bypassAt, fadeTo);
}

TEST_F(GraphHarnessTest, WarmSubBlocksAllocateNothingAndTakeNoLock)
{
    std::vector<int> warm;
    for (int length = 1; length <= 512; ++length)
        warm.push_back(length);
    std::vector<std::vector<double>> out;
    int t = 0;
    for (int length : warm) {
        step(t, length, input, out);
        t += length;
    }
    const auto lengths = randomLengths(29, 60000);

    LUMO_REQUIRE_ALLOCATION_COUNTER();
    std::vector<std::vector<double>> quiet(CAudioProcessBase::MaxPortChannels);
    for (auto& channel : quiet)
        channel.reserve(70000);
    AllocationCounter counter;
    for (int length : lengths) {
        step(t, length, input, quiet);
        t += length;
    }
    EXPECT_TRUE(counter.isQuiet()) << counter.describe();
    EXPECT_EQ(quiet[0].size(), 60000u);
}

} // namespace
} // namespace lumo
