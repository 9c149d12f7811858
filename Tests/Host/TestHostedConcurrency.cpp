// An audio thread runs the process procedure while the main thread automates, saves and
// restores the state and opens and closes the editor; the output stays what some gain of the
// fixture's range makes of the input.
#include "HostFixture.h"

#include <atomic>
#include <cmath>

namespace dravelhost::test {
namespace {

using namespace lumo;

TEST_F(FixtureBundle, ProcessingWhileTheMainThreadAutomatesSavesAndOpensTheEditor)
{
    auto instance = makeInstance(2);
    constexpr int Frames = 64;
    std::atomic<bool> outOfRange{false};
    std::vector<float> left(Frames, 0.5f), right(Frames, -0.25f), outLeft(Frames), outRight(Frames);
    AudioThread audio([&] {
        float* inputs[] = {left.data(), right.data()};
        float* outputs[] = {outLeft.data(), outRight.data()};
        instance->process(inputs, outputs, Frames);
        for (int i = 0; i < Frames; ++i) {
            // One gain for the whole block, from 0 to 2.
            const float gain = outLeft[i] / 0.5f;
            if (!std::isfinite(outLeft[i]) || gain < 0.0f || gain > 2.0f || outRight[i] != -0.25f * gain)
                outOfRange = true;
        }
    });
    std::vector<unsigned char> state;
    for (int round = 0; round < 200; ++round) {
        const double value = (round % 17) / 16.0;
        HostEffectParameters* parameters = instance->parameters();
        parameters->UpdateParameterNormalizedValue("Gain", value, UpdateSourceAutomation);
        parameters->UpdateParameterNormalizedValue("MasterBypassID", round % 5 == 0 ? 1.0 : 0.0,
                                                   UpdateSourceAutomation);
        if (round % 10 == 0) {
            ASSERT_TRUE(instance->saveState(state)) << instance->error();
            ASSERT_TRUE(instance->loadState(state)) << instance->error();
        }
        if (round % 25 == 0) {
            ASSERT_TRUE(instance->openEditor()) << instance->error();
            instance->closeEditor();
        }
    }
    // Let the audio thread see the last values before it stops.
    audio.waitForBlocks(3);
    audio.stop();
    EXPECT_FALSE(outOfRange.load());
    EXPECT_GT(audio.blockCount(), 3);
}

} // namespace
} // namespace dravelhost::test
