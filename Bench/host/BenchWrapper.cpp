// The host wrapper's own cost: the wrapper fixture bundle's pass-through graph driven through
// the host interface in 512-sample blocks at 48 kHz, mono and stereo, beside a plain copy of the
// same buffers. The budget is 5 % of the 69 ns per channel-sample that 300x real time allows.
#include "HostedInstance.h"
#include "LoadedBundle.h"
#include "RecordingCollection.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

namespace {

using namespace dravelhost;

// Samples per channel in each call, and the length of each buffer, so the reads at Block - 1 stay
// in range.
constexpr int Block = 512;

// Member order matters: the collection is built on `log`, so `log` is declared first and destroyed
// last. After a failed load `collection` stays null, so check `ready` before using it.
struct WrapperFixture {
    CallLog log;
    LoadedBundle bundle;
    std::unique_ptr<RecordingCollection> collection;
    bool ready = false;

    WrapperFixture()
    {
        if (!bundle.load(DRAVEL_BENCH_WRAPPER_BUNDLE)) {
            std::fprintf(stderr, "%s\n", bundle.error().c_str());
            return;
        }
        collection = std::make_unique<RecordingCollection>(log);
        // The two components are required because BM_WrapperPassThrough indexes them by channel
        // count minus one.
        ready = bundle.entries().getEffectDescriptions(collection.get()) == 0 &&
                collection->description().effects.size() == 1 &&
                collection->description().effects[0].components.size() == 2;
    }
    // Lets go of the collection while the bundle that filled it is still loaded.
    ~WrapperFixture() { collection.reset(); }
};

// Loads on the first call and keeps the result for later runs; a failed load is not tried again.
WrapperFixture& wrapperFixture()
{
    static WrapperFixture loaded;
    return loaded;
}

void perChannelSample(benchmark::State& state, int channels)
{
    // Counts a sample once per channel: 1000 stereo iterations give 1000 * 512 * 2 = 1,024,000.
    // The inverted rate then divides time by that count, so mono and stereo figures compare
    // directly.
    const double samples = static_cast<double>(state.iterations()) * Block * channels;
    state.counters["ns/channel-sample"] =
        benchmark::Counter(samples, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void BM_WrapperPassThrough(benchmark::State& state)
{
    const int channels = static_cast<int>(state.range(0));
    WrapperFixture& loaded = wrapperFixture();
    if (!loaded.ready) {
        state.SkipWithError("the wrapper fixture bundle is not usable");
        return;
    }
    const RecordedEffect& effect = loaded.collection->description().effects[0];
    // One channel takes components[0], two take components[1]; a larger argument would index past
    // the end.
    HostedInstance instance(loaded.log, effect, effect.components[static_cast<size_t>(channels - 1)], 48000.0f);
    if (!instance.create()) {
        state.SkipWithError(instance.error().c_str());
        return;
    }
    std::vector<std::vector<float>> in(static_cast<size_t>(channels), std::vector<float>(Block, 0.25f));
    std::vector<std::vector<float>> out(static_cast<size_t>(channels), std::vector<float>(Block));
    // These point into `in` and `out`, which must not be resized while the pointers are in use.
    std::vector<float*> inputs, outputs;
    for (int c = 0; c < channels; ++c) {
        inputs.push_back(in[static_cast<size_t>(c)].data());
        outputs.push_back(out[static_cast<size_t>(c)].data());
    }
    // The instance and buffers are made beforehand, so only processing is timed.
    for (auto _ : state) {
        instance.process(inputs.data(), outputs.data(), Block);
        benchmark::DoNotOptimize(outputs[0][Block - 1]);
        benchmark::ClobberMemory();
    }
    perChannelSample(state, channels);
}

// The reference: the host's buffers copied straight through.
void BM_PlainCopy(benchmark::State& state)
{
    const int channels = static_cast<int>(state.range(0));
    std::vector<std::vector<float>> in(static_cast<size_t>(channels), std::vector<float>(Block, 0.25f));
    std::vector<std::vector<float>> out(static_cast<size_t>(channels), std::vector<float>(Block));
    for (auto _ : state) {
        for (int c = 0; c < channels; ++c)
            std::memcpy(out[static_cast<size_t>(c)].data(), in[static_cast<size_t>(c)].data(), sizeof(float) * Block);
        // Without these two calls the compiler could drop copies whose results nothing reads.
        benchmark::DoNotOptimize(out[0][Block - 1]);
        benchmark::ClobberMemory();
    }
    perChannelSample(state, channels);
}

// Both benchmarks take the same channel counts, so each wrapper figure has its matching copy
// figure.
BENCHMARK(BM_WrapperPassThrough)->Arg(1)->Arg(2);
BENCHMARK(BM_PlainCopy)->Arg(1)->Arg(2);

} // namespace
