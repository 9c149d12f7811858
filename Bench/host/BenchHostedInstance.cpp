// The cost of a block through the host interface: the fixture gain bundle's process procedure
// called by the host library in 512-sample blocks at 48 kHz, mono and stereo, next to the same
// gain loop called directly. The difference is what the interface and the instance's parameter
// reads cost; the counters give ns per channel-sample.
//
// The whole product chain through the host wrapper: the Dravel bundle with its default settings,
// then with the reverb switched on, then also with the longest impulse; ns per channel-sample and times real time per channel (the
// target is at least 300).
//
// The host wrapper's own cost likewise: the wrapper fixture bundle's pass-through graph beside
// a plain copy of the same buffers. Its budget is 5 % of the 69 ns per channel-sample that 300x
// real time allows.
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

constexpr int Block = 512;

// The bundle stays loaded for the whole run.
struct Fixture {
    CallLog log;
    LoadedBundle bundle;
    std::unique_ptr<RecordingCollection> collection;
    bool ready = false;

    explicit Fixture(const char* path)
    {
        if (!bundle.load(path)) {
            std::fprintf(stderr, "%s\n", bundle.error().c_str());
            return;
        }
        collection = std::make_unique<RecordingCollection>(log);
        ready = bundle.entries().getEffectDescriptions(collection.get()) == 0 &&
                collection->description().effects.size() == 1 &&
                collection->description().effects[0].components.size() == 2;
    }
    ~Fixture() { collection.reset(); }
};

Fixture& fixture()
{
    static Fixture loaded(DRAVEL_BENCH_FIXTURE_BUNDLE);
    return loaded;
}

#ifdef DRAVEL_BENCH_PRODUCT_BUNDLE
Fixture& productFixture()
{
    static Fixture loaded(DRAVEL_BENCH_PRODUCT_BUNDLE);
    return loaded;
}
#endif

#ifdef DRAVEL_BENCH_WRAPPER_BUNDLE
Fixture& wrapperFixture()
{
    static Fixture loaded(DRAVEL_BENCH_WRAPPER_BUNDLE);
    return loaded;
}
#endif

void setCounters(benchmark::State& state, int channels)
{
    const double samples = static_cast<double>(state.iterations()) * Block * channels;
    state.counters["ns/channel-sample"] =
        benchmark::Counter(samples, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    // Samples of one channel per second of processing over the 48000 a second of real time.
    state.counters["xRT/ch"] = benchmark::Counter(samples / channels / 48000.0, benchmark::Counter::kIsRate);
}

// Blocks of constant input through an instance of the fixture's component with that many
// channels; setUp runs once the instance is made.
template <class SetUp>
void runHosted(benchmark::State& state, Fixture& loaded, SetUp setUp)
{
    const int channels = static_cast<int>(state.range(0));
    if (!loaded.ready) {
        state.SkipWithError("the fixture bundle is not usable");
        return;
    }
    const RecordedEffect& effect = loaded.collection->description().effects[0];
    HostedInstance instance(loaded.log, effect, effect.components[static_cast<size_t>(channels - 1)], 48000.0f);
    if (!instance.create()) {
        state.SkipWithError(instance.error().c_str());
        return;
    }
    setUp(instance);
    std::vector<std::vector<float>> in(static_cast<size_t>(channels), std::vector<float>(Block, 0.25f));
    std::vector<std::vector<float>> out(static_cast<size_t>(channels), std::vector<float>(Block));
    std::vector<float*> inputs, outputs;
    for (int c = 0; c < channels; ++c) {
        inputs.push_back(in[static_cast<size_t>(c)].data());
        outputs.push_back(out[static_cast<size_t>(c)].data());
    }
    for (auto _ : state) {
        instance.process(inputs.data(), outputs.data(), Block);
        benchmark::DoNotOptimize(outputs[0][Block - 1]);
        benchmark::ClobberMemory();
    }
    setCounters(state, channels);
}

void BM_HostedGain(benchmark::State& state)
{
    runHosted(state, fixture(), [](HostedInstance& instance) {
        instance.parameters()->UpdateParameterNormalizedValue("Gain", 0.4, lumo::UpdateSourceAutomation);
    });
}

#ifdef DRAVEL_BENCH_PRODUCT_BUNDLE
void BM_ProductChain(benchmark::State& state)
{
    runHosted(state, productFixture(), [](HostedInstance&) {});
}
BENCHMARK(BM_ProductChain)->Arg(1)->Arg(2);

void BM_ProductChainReverb(benchmark::State& state)
{
    runHosted(state, productFixture(), [](HostedInstance& instance) {
        instance.parameters()->UpdateParameterNormalizedValue("RevEnab", 1.0, lumo::UpdateSourceAutomation);
    });
}
BENCHMARK(BM_ProductChainReverb)->Arg(1)->Arg(2);

// The reverb on and the longest impulse of the set (id 5, 22656 frames at 44.1 kHz).
void BM_ProductChainReverbLongestImpulse(benchmark::State& state)
{
    runHosted(state, productFixture(), [](HostedInstance& instance) {
        lumo::HostEffectParameters* parameters = instance.parameters();
        double index = 0.0;
        parameters->GetParameterValueFromString("CabIndx", &index, "5");
        parameters->UpdateParameterNormalizedValue("CabIndx", index, lumo::UpdateSourceAutomation);
        parameters->UpdateParameterNormalizedValue("RevEnab", 1.0, lumo::UpdateSourceAutomation);
    });
}
BENCHMARK(BM_ProductChainReverbLongestImpulse)->Arg(1)->Arg(2);
#endif

#ifdef DRAVEL_BENCH_WRAPPER_BUNDLE
void BM_WrapperPassThrough(benchmark::State& state)
{
    runHosted(state, wrapperFixture(), [](HostedInstance&) {});
}
BENCHMARK(BM_WrapperPassThrough)->Arg(1)->Arg(2);
#endif

// The wrapper's reference: the host's buffers copied straight through.
void BM_PlainCopy(benchmark::State& state)
{
    const int channels = static_cast<int>(state.range(0));
    std::vector<std::vector<float>> in(static_cast<size_t>(channels), std::vector<float>(Block, 0.25f));
    std::vector<std::vector<float>> out(static_cast<size_t>(channels), std::vector<float>(Block));
    for (auto _ : state) {
        for (int c = 0; c < channels; ++c)
            std::memcpy(out[static_cast<size_t>(c)].data(), in[static_cast<size_t>(c)].data(), sizeof(float) * Block);
        benchmark::DoNotOptimize(out[0][Block - 1]);
        benchmark::ClobberMemory();
    }
    setCounters(state, channels);
}
BENCHMARK(BM_PlainCopy)->Arg(1)->Arg(2);

// The reference: the fixture's loop on the same buffers, without the interface.
void BM_DirectGain(benchmark::State& state)
{
    const int channels = static_cast<int>(state.range(0));
    std::vector<std::vector<float>> in(static_cast<size_t>(channels), std::vector<float>(Block, 0.25f));
    std::vector<std::vector<float>> out(static_cast<size_t>(channels), std::vector<float>(Block));
    float gain = 0.8f;
    for (auto _ : state) {
        benchmark::DoNotOptimize(gain);
        for (int c = 0; c < channels; ++c)
            for (int i = 0; i < Block; ++i)
                out[static_cast<size_t>(c)][static_cast<size_t>(i)] = in[static_cast<size_t>(c)][static_cast<size_t>(i)] * gain;
        benchmark::DoNotOptimize(out[0][Block - 1]);
        benchmark::ClobberMemory();
    }
    setCounters(state, channels);
}

BENCHMARK(BM_HostedGain)->Arg(1)->Arg(2);
BENCHMARK(BM_DirectGain)->Arg(1)->Arg(2);

} // namespace
