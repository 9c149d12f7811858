// The wrapper's block loop as the audio thread sees it: no system allocation and no mutex once
// warm, and a clean run beside a main thread that automates, saves, restores and opens the
// editor.
#include "AllocationCounter.h"
#include "HostFixture.h"

#include <atomic>
#include <cmath>

namespace dravelhost::test {
namespace {

using namespace lumo;
using lumo::testsupport::AllocationCounter;

constexpr const char* HostParameterIds[] = {
    "MasterBypassID", "PrEQLo", "PrEQMid", "PrEQHi", "Drive", "SDryMix", "CabEnab",
    "CDryMix", "CabIndx", "RevEnab", "RevPreD", "RevSpac", "RevTime", "RevWidt",
    "RevGain", "OGain", "GatEnab", "GatThrs", "Mode",
};

struct StereoBlock {
    explicit StereoBlock(int frames) : left(frames, 0.25f), right(frames, -0.5f), outLeft(frames), outRight(frames) { }
    float* inputs[2] = {};
    float* outputs[2] = {};
    float* const* in()
    {
        inputs[0] = left.data();
        inputs[1] = right.data();
        return inputs;
    }
    float* const* out()
    {
        outputs[0] = outLeft.data();
        outputs[1] = outRight.data();
        return outputs;
    }
    std::vector<float> left, right, outLeft, outRight;
};

TEST_F(WrapperBundle, AWarmBlockWithSteadyParametersAllocatesNothingAndTakesNoMutex)
{
    LUMO_REQUIRE_ALLOCATION_COUNTER();
    auto instance = makeInstance(2);
    StereoBlock block(512);
    for (int i = 0; i < 8; ++i)
        ASSERT_TRUE(instance->process(block.in(), block.out(), 512));
    AllocationCounter counter;
    ASSERT_TRUE(instance->process(block.in(), block.out(), 512));
    EXPECT_TRUE(counter.isQuiet()) << counter.describe();
    EXPECT_EQ(block.outLeft, block.left);
    // The counter sees inside the bundle: storing the state allocates there.
    counter.restart();
    uint32_t size = 0;
    ASSERT_EQ(instance->parameters()->GetChunkSize(1, &size), HostResults::Ok);
    EXPECT_GT(counter.allocations(), 0);
}

TEST_F(WrapperBundle, AutomatingTwoParametersOnEveryBlockMakesNoSystemAllocation)
{
    LUMO_REQUIRE_ALLOCATION_COUNTER();
    auto instance = makeInstance(2);
    HostEffectParameters* effect = instance->parameters();
    StereoBlock block(512);
    for (int i = 0; i < 8; ++i)
        ASSERT_TRUE(instance->process(block.in(), block.out(), 512));
    for (int i = 0; i < 16; ++i) {
        effect->UpdateParameterNormalizedValue("Drive", (i % 8) / 8.0, UpdateSourceAutomation);
        effect->UpdateParameterNormalizedValue("OGain", (i % 5) / 5.0, UpdateSourceAutomation);
        AllocationCounter counter;
        ASSERT_TRUE(instance->process(block.in(), block.out(), 512));
        EXPECT_EQ(counter.allocations(), 0) << i << ": " << counter.describe();
        EXPECT_EQ(counter.frees(), 0) << i << ": " << counter.describe();
    }
}

// Part of the ThreadSanitizer run.
// The product itself, with the bypass, the cabinet's step (through its table of steps, naming
// the impulse already loaded: loading another is the loader thread's work) and the output gain
// automated on every block: once each has been moved a few times, a block takes no system
// allocation, free or mutex. The amplifier mode and the reverb switch are not held here: their
// relinking of the chain still takes mutexes on the audio thread.
class ProductBundleRealTime : public BundleTest {
protected:
    ProductBundleRealTime() : BundleTest(DRAVEL_TEST_PRODUCT_BUNDLE) { }
};

TEST_F(ProductBundleRealTime, AutomatedBypassCabinetStepAndGainKeepAWarmBlockQuiet)
{
    LUMO_REQUIRE_ALLOCATION_COUNTER();
    auto instance = makeInstance(2);
    HostEffectParameters* effect = instance->parameters();
    StereoBlock block(512);
    double cabinet = 0.0;
    ASSERT_EQ(effect->GetParameterNormalizedValue("CabIndx", &cabinet), HostResults::Ok);
    const auto automate = [&](int i) {
        effect->UpdateParameterNormalizedValue("MasterBypassID", (i % 4) == 3 ? 1.0 : 0.0, UpdateSourceAutomation);
        effect->UpdateParameterNormalizedValue("CabIndx", cabinet, UpdateSourceAutomation);
        effect->UpdateParameterNormalizedValue("OGain", (i % 5) / 5.0, UpdateSourceAutomation);
    };
    for (int i = 0; i < 32; ++i) {
        automate(i);
        ASSERT_TRUE(instance->process(block.in(), block.out(), 512));
    }
    for (int i = 0; i < 16; ++i) {
        SCOPED_TRACE(i);
        automate(i);
        AllocationCounter counter;
        ASSERT_TRUE(instance->process(block.in(), block.out(), 512));
        EXPECT_TRUE(counter.isQuiet()) << counter.describe();
    }
    for (float v : block.outLeft)
        ASSERT_TRUE(std::isfinite(v));
}

TEST_F(WrapperBundle, ProcessingWhileTheMainThreadAutomatesSavesAndOpensTheEditor)
{
    // A rate apart from the client's default shows that the host's reached the editor.
    auto instance = makeInstance(2, 96000.0f);
    const size_t idleTimers = loop.timerCount();
    constexpr int Frames = 256;
    std::atomic<bool> wrong{false};
    StereoBlock block(Frames);
    AudioThread audio([&] {
        instance->process(block.in(), block.out(), Frames);
        // The graph passes its input through whatever the parameters say.
        for (int i = 0; i < Frames; ++i)
            if (!std::isfinite(block.outLeft[i]) || block.outLeft[i] != 0.25f || block.outRight[i] != -0.5f)
                wrong = true;
    });
    HostEffectParameters* effect = instance->parameters();
    std::vector<unsigned char> state;
    for (int round = 0; round < 60; ++round) {
        for (int p = 0; p < 19; ++p)
            effect->UpdateParameterNormalizedValue(HostParameterIds[p], ((round + p) % 11) / 10.0,
                                                   UpdateSourceAutomation);
        if (round % 6 == 0) {
            ASSERT_TRUE(instance->saveState(state)) << instance->error();
            ASSERT_TRUE(instance->loadState(state)) << instance->error();
        }
        if (round % 15 == 0) {
            ASSERT_TRUE(instance->openEditor()) << instance->error();
            HostPoint size;
            EXPECT_EQ(instance->editor()->GetViewSize(&size), HostResults::Ok);
            EXPECT_EQ(size.horizontal, 480.0f);
            EXPECT_EQ(size.vertical, 646.0f);
            EXPECT_GT(loop.timerCount(), idleTimers);
            // The client connects and drains its first answers while the audio thread runs.
            advanceFrame(3);
            const DravelFixtureEditorState editor = probeEditor(*instance);
            EXPECT_EQ(editor.hasWindowRenderer, 1);
            // Each editor closed before the next opened, so each takes the lowest free id, 0.
            EXPECT_EQ(editor.clientId, 0);
            ASSERT_GE(editor.undoEntries, 1);
            EXPECT_STREQ(editor.firstUndoName, "Undo history start");
            EXPECT_EQ(editor.sampleRate, 96000.0);
            instance->closeEditor();
            // The editor's timers left the host's loop with it.
            EXPECT_EQ(loop.timerCount(), idleTimers);
            advanceFrame();
        }
    }
    audio.waitForBlocks(3);
    audio.stop();
    EXPECT_FALSE(wrong.load());
}

} // namespace
} // namespace dravelhost::test
