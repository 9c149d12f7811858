// Opening and closing the product's editor while audio runs never changes the instance's
// output: the spectrum analyser and the meters that the editor starts and stops hang off the
// signal path. Each render is compared sample for sample with that of an instance whose editor
// never opened, fed the same blocks.
#include "ProductEditorTest.h"

#include <cmath>
#include <cstdio>
#include <numbers>
#include <vector>

namespace dravelhost::test {
namespace {

constexpr int SoundBlockFrames = 256;
constexpr int SoundBlockCount = 100; // 0.53 s at 48 kHz
constexpr double SoundRate = 48000.0;
// The editor's frames pass every few blocks while it is open (about 27 ms of audio each).
constexpr int SoundBlocksPerFrame = 5;

// Decaying harmonics of 110 Hz plucked again every 0.1 s; the channels differ in phase.
float soundInput(int channel, long long t)
{
    const double since = static_cast<double>(t % 4800) / SoundRate;
    double x = 0.0;
    for (int h = 1; h <= 6; ++h)
        x += std::sin(2.0 * std::numbers::pi * 110.0 * h * static_cast<double>(t) / SoundRate + channel) / h;
    return static_cast<float>(0.3 * std::exp(-12.0 * since) * x);
}

struct SoundPlan {
    const char* name;
    // The blocks before which the editor opens or closes, alternately, from closed.
    std::vector<int> toggles;
    // The noise gate is on (its own meter is then in the graph too).
    bool gate = false;
};

class EditorLeavesTheSound : public ProductEditorTest {
protected:
    EditorLeavesTheSound() : ProductEditorTest("dravel-editor-sound") { }

    void SetUp() override
    {
        ProductEditorTest::SetUp();
        printed = std::tmpfile();
        ASSERT_NE(printed, nullptr);
    }

    // Both channels of every block, interleaved, of a fresh stereo instance run through the
    // plan; an empty render when something failed.
    std::vector<float> render(const SoundPlan& plan)
    {
        std::unique_ptr<HostedInstance> instance = makeInstance(2);
        if (instance == nullptr || !instance->error().empty())
            return {};
        if (plan.gate &&
            instance->parameters()->UpdateParameterNormalizedValue("GatEnab", 1.0, lumo::UpdateSourceAutomation) !=
                lumo::HostResults::Ok)
            return {};
        std::vector<float> left(SoundBlockFrames), right(SoundBlockFrames), outLeft(SoundBlockFrames),
            outRight(SoundBlockFrames);
        float* inputs[] = {left.data(), right.data()};
        float* outputs[] = {outLeft.data(), outRight.data()};
        std::vector<float> rendered;
        size_t nextToggle = 0;
        int openedAt = -1;
        for (int b = 0; b < SoundBlockCount; ++b) {
            if (nextToggle < plan.toggles.size() && plan.toggles[nextToggle] == b) {
                ++nextToggle;
                if (session == nullptr) {
                    session = std::make_unique<EditorSession>(log, effect(), loop, &clock, printed);
                    session->useInstance(*instance);
                    EXPECT_TRUE(session->open()) << session->error();
                    openedAt = b;
                } else {
                    // The closing lets one editor frame pass, as a host's window would.
                    session->close();
                    session.reset();
                }
            }
            for (int i = 0; i < SoundBlockFrames; ++i) {
                const long long t = static_cast<long long>(b) * SoundBlockFrames + i;
                left[static_cast<size_t>(i)] = soundInput(0, t);
                right[static_cast<size_t>(i)] = soundInput(1, t);
            }
            if (!instance->process(inputs, outputs, SoundBlockFrames))
                return {};
            for (int i = 0; i < SoundBlockFrames; ++i) {
                rendered.push_back(outLeft[static_cast<size_t>(i)]);
                rendered.push_back(outRight[static_cast<size_t>(i)]);
            }
            if (session != nullptr && (b - openedAt) % SoundBlocksPerFrame == SoundBlocksPerFrame - 1)
                session->advanceFrames(1);
        }
        if (session != nullptr) {
            session->close();
            session.reset();
        }
        return rendered;
    }
};

// Each instance seeds its anti-denormal noise apart (some 1e-14), so two renders of the same
// blocks may differ in the last bit of a float sample; anything the editor did to the sound
// lies far above this bound.
constexpr float SoundNoiseBound = 1e-6f;

// Where two renders differ by more than the noise, with the largest difference; empty when
// nowhere.
std::string soundDifference(const std::vector<float>& expected, const std::vector<float>& got)
{
    if (expected.size() != got.size())
        return "sizes " + std::to_string(expected.size()) + " and " + std::to_string(got.size());
    size_t first = got.size(), last = 0;
    float largest = 0.0f;
    for (size_t i = 0; i < got.size(); ++i) {
        const float difference = std::fabs(expected[i] - got[i]);
        if (!(difference <= SoundNoiseBound)) {
            first = std::min(first, i);
            last = i;
            largest = std::max(largest, difference);
        }
    }
    if (first == got.size())
        return std::string();
    char text[160];
    std::snprintf(text, sizeof text, "frames %zu to %zu differ, by up to %.9g; first %.9g against %.9g", first / 2,
                  last / 2, static_cast<double>(largest), static_cast<double>(expected[first]),
                  static_cast<double>(got[first]));
    return text;
}

TEST_F(EditorLeavesTheSound, OpeningAndClosingTheEditorNeverChangesTheOutput)
{
    const SoundPlan plans[] = {
        {"never opened: the noise alone", {}},
        {"opened, then closed", {8, 40}},
        {"opened and left open", {8}},
        {"open from the start, then closed", {0, 30}},
        {"opened and closed twice", {8, 30, 50, 75}},
        {"opened, then closed, with the gate on", {8, 40}, true},
    };
    for (const SoundPlan& plan : plans) {
        SCOPED_TRACE(plan.name);
        const std::vector<float> alone = render({"never opened", {}, plan.gate});
        ASSERT_EQ(alone.size(), static_cast<size_t>(2 * SoundBlockCount * SoundBlockFrames));
        // The comparison is of sound, not of silence.
        float peak = 0.0f;
        for (const float x : alone)
            peak = std::max(peak, std::fabs(x));
        ASSERT_GT(peak, 0.01f);
        const std::vector<float> edited = render(plan);
        EXPECT_EQ(soundDifference(alone, edited), "");
    }
}

} // namespace
} // namespace dravelhost::test
