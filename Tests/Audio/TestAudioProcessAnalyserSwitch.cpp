// A container's analyser switched on and off while audio runs (the fixture "tapped" of
// Tests/Audio/data/graphdefs.xml: a chain a -> b with an out-of-order "tap" fed from a): the
// relink happens at once and the output keeps every sample, while a switch on the chain still
// fades, and an analyser switch during that fade waits for its relink.
#include "GraphHarness.h"

#include <cmath>
#include <numbers>

namespace lumo {
namespace {

using namespace processtest;

constexpr int TapStep = 64;

class AnalyserSwitchTest : public GraphHarness {
protected:
    void SetUp() override
    {
        GraphHarness::SetUp();
        build("tapped", "g3tap", { { 0, 0 } });
    }

    CAudioProcess* container() const { return dynamic_cast<CAudioProcess*>(top.get()); }

    CAudioProcessBase* tapNode() const
    {
        CAudioProcess::CProcessDef* const* found = CObject::valueOf(container()->children, CString("tap"));
        return found != nullptr ? (*found)->process.get() : nullptr;
    }

    static double tapInput(int, int t) { return 0.001 * (t % 89) + 0.05; }

    // One sub-block from t; its output over its input, sample by sample.
    std::vector<double> tapGains(int t)
    {
        std::vector<std::vector<double>> out;
        step(t, TapStep, tapInput, out);
        std::vector<double> gains;
        for (size_t i = 0; i < out[0].size(); ++i)
            gains.push_back(out[0][i] / tapInput(0, t + static_cast<int>(i)));
        return gains;
    }

    // Plays past a fade's length, so that a chain switch from then on fades; the time after.
    int tapPlayIn()
    {
        int t = 0;
        for (; t <= fadeLength(); t += TapStep)
            tapGains(t);
        return t;
    }

    static int fadeLength() { return static_cast<int>(std::lround(CAudioProcessRelinkFade::FadeSeconds * 48000.0)); }
};

TEST_F(AnalyserSwitchTest, AnAnalyserSwitchRelinksAtOnceAndKeepsEverySample)
{
    int t = tapPlayIn();
    ASSERT_EQ(tapNode(), nullptr);
    graphSystemCalls.clear();
    for (const double listen : { 1.0, 0.0, 1.0 }) {
        SCOPED_TRACE(listen);
        setParam("g3tap.listen", { listen });
        const std::vector<double> gains = tapGains(t);
        t += TapStep;
        ASSERT_EQ(gains.size(), static_cast<size_t>(TapStep));
        for (size_t i = 0; i < gains.size(); ++i)
            ASSERT_NEAR(gains[i], 6.0, 1e-12) << "sample " << i;
        EXPECT_FALSE(container()->relinkFade.isActive());
        // The analyser is wired in the same sub-block, or gone.
        EXPECT_EQ(tapNode() != nullptr, listen == 1.0);
        if (tapNode() != nullptr) {
            ASSERT_EQ(tapNode()->mainInput->channelCount, 1);
        }
    }
    // Wiring the analyser in and out at once reaches the system's allocator no more than a fade.
    if (testsupport::AllocationCounter::isActive()) {
        EXPECT_EQ(graphSystemCalls, "");
    }
}

TEST_F(AnalyserSwitchTest, AChainSwitchStillFadesAndTakesTheAnalyserSwitchAlong)
{
    int t = tapPlayIn();
    const int n = fadeLength();
    setParam("g3tap.cut", { 1.0 });
    std::vector<double> gains = tapGains(t);
    t += TapStep;
    EXPECT_TRUE(container()->relinkFade.isRelinkPending());
    // Listening starts while the output falls: the relink waits for the silence.
    setParam("g3tap.listen", { 1.0 });
    const int silentUntil = (n + TapStep - 1) / TapStep * TapStep;
    for (; static_cast<int>(gains.size()) < silentUntil + n + TapStep; t += TapStep) {
        if (static_cast<int>(gains.size()) < silentUntil) {
            EXPECT_EQ(tapNode(), nullptr) << "before sample " << gains.size();
        }
        const std::vector<double> more = tapGains(t);
        gains.insert(gains.end(), more.begin(), more.end());
    }
    for (int j = 0; j < static_cast<int>(gains.size()); ++j) {
        double expected = 2.0;
        if (j < n)
            expected = 6.0 * (0.5 + 0.5 * std::cos(std::numbers::pi * j / n));
        else if (j < silentUntil)
            expected = 0.0;
        else if (j < silentUntil + n)
            expected = 2.0 * (0.5 - 0.5 * std::cos(std::numbers::pi * (j - silentUntil) / n));
        ASSERT_NEAR(gains[static_cast<size_t>(j)], expected, 1e-9) << "sample " << j;
    }
    EXPECT_NE(tapNode(), nullptr);
    EXPECT_FALSE(container()->relinkFade.isActive());
}

} // namespace
} // namespace lumo
