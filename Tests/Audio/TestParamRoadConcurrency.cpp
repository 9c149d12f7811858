// The hand-over under load: one thread changes parameters while another plays the audio thread,
// without sleeps. The audio-side copies must end equal to the control-side values. Part of the
// ThreadSanitizer run (suite ParamRoadConcurrency).
#include "CAudioEventList.h"
#include "ParamRoadSupport.h"

#include <atomic>
#include <random>
#include <thread>

namespace lumo::paramtest {
namespace {

class ParamRoadConcurrency : public ParamRoadTest { };

TEST_F(ParamRoadConcurrency, AudioCopiesEndEqualToTheControlValues)
{
    CAudioParamInfo numInfo, textInfo;
    describe(numInfo, 2, 0, -1000.0, 1000.0, "1 2,3 4;5 6");
    describe(textInfo, 1, 1, 0.0, 0.0, "a,b");
    CAudioParam* num = defined("plugin.num", numInfo);
    CAudioParam* text = defined("plugin.text", textInfo);
    bool changed = false;
    int32_t flags = 0;
    const CAudioParamStorage* audioCopy = nullptr;
    num->registerSubscriber(audioCopy, &changed, &flags, 1, -1);

    SimulatedAudioThread audio(*collector);
    std::atomic<bool> done{ false };
    std::atomic<long> blocks{ 0 };
    std::thread audioThread([&] {
        audio.startProcessing();
        for (bool last = false; !last; blocks.fetch_add(1, std::memory_order_release)) {
            last = done.load(std::memory_order_acquire);
            audio.runBlock();
            // Now and then the host stops and starts again, so both merging and appending run.
            const long block = blocks.load(std::memory_order_relaxed);
            if (block % 97 == 50)
                audio.finishProcessing();
            else if (block % 97 == 60)
                audio.startProcessing();
        }
    });

    // A loaded machine may not schedule the audio thread before the changes end; wait for its
    // first block so that the two really overlap.
    while (blocks.load(std::memory_order_acquire) == 0)
        std::this_thread::yield();
    std::mt19937 rng(17);
    auto pick = [&rng](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
    std::vector<double> values;
    for (int i = 0; i < 100000; ++i) {
        const int kind = pick(0, 9);
        if (kind < 7) {
            values.clear();
            const int count = pick(0, 3);
            for (int v = 0; v < count * 2; ++v)
                values.push_back(pick(-500, 500));
            num->setElements(change(numInfo.storageInfo, pick(0, 3), pick(0, 5), values, pick(0, 3) == 0), nullptr,
                             CAudioParamDist());
        } else if (kind < 9) {
            text->setStringElement(pick(0, 2), pick(0, 4), CString::itos(i), nullptr, nullptr, CAudioParamDist());
        } else {
            // A batch of the caller's own, handed over whole.
            CPtrKeeper<CAudioEventList*> batch(new CAudioEventList);
            for (int b = 0; b < 3; ++b) {
                const std::vector<double> pair{ double(i), double(b) };
                num->setElements(change(numInfo.storageInfo, b, pick(0, 3), pair), nullptr,
                                 CAudioParamDist(nullptr, batch.get(), false));
            }
            collector->attachEventList(batch);
        }
    }
    done.store(true, std::memory_order_release);
    audioThread.join();

    EXPECT_GT(blocks.load(), 1);
    EXPECT_EQ(storageContent(num->getAudioStorage()), storageContent(num->getStorage()));
    EXPECT_EQ(storageContent(text->getAudioStorage()), storageContent(text->getStorage()));
    EXPECT_TRUE(changed);
    EXPECT_NE(flags & 2, 0);
}

} // namespace
} // namespace lumo::paramtest
