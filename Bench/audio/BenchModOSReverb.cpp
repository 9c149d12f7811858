// The reverb node through the graph at the product's settings (op-count 12, 24 lines), stereo at
// 48 kHz in 512-sample sub-blocks, beside libsox's "reverb" effect on the same stereo stream
// (wet only, 50 ms pre-delay, its other values the defaults: 8 combs and 4 all-passes per
// channel). Rows report "ns/frame", per stereo frame; BM_ReverbUpstream is the graph without
// the node, the part of the reverb's row that is not the reverb's.
#include "CModDenormNoiseDef.h"
#include "CModOSReverb.h"
#include "CModOSReverbDef.h"
#include "NodeChainBench.h"

#include <benchmark/benchmark.h>

#ifdef LUMO_BENCH_HAVE_SOX
#include <sox.h>
#endif

#include <cmath>
#include <random>
#include <vector>

using namespace lumo;

namespace {

constexpr int ModOSReverbBlockLength = 512;
constexpr double ModOSReverbRate = 48000.0;

void modOSReverbReport(benchmark::State& state)
{
    state.counters["ns/frame"] = benchmark::Counter(static_cast<double>(state.iterations()) * ModOSReverbBlockLength * 1e-9,
                                                    benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

// Two channels of noise at -12 dBFS, a new sub-block's worth each step from a 1 s loop.
struct CStereoNoise {
    CStereoNoise()
    {
        std::mt19937 rng(5);
        std::uniform_real_distribution<double> v(-0.25, 0.25);
        for (auto& channel : samples) {
            channel.resize(static_cast<size_t>(ModOSReverbRate));
            for (double& x : channel)
                x = v(rng);
        }
    }
    const double* const* next()
    {
        for (int c = 0; c < 2; ++c)
            at[c] = samples[c].data() + offset;
        offset = (offset + ModOSReverbBlockLength) % (static_cast<int>(ModOSReverbRate) - ModOSReverbBlockLength);
        return at;
    }
    std::vector<double> samples[2];
    const double* at[2] = {};
    int offset = 0;
};

void BM_Reverb(benchmark::State& state)
{
    CModOSReverbDef def;
    bench::CNodeChain chain(2, ModOSReverbBlockLength, ModOSReverbRate);
    auto* node = static_cast<CModOSReverb*>(chain.add(&def));
    const auto storages = bench::storagesOf({ 12.0, std::pow(10.0, -4.0 / 20.0), 2.5, 2.0, 100.0, 5500.0, 0.05, 0.07,
        2.0, 0.75, std::pow(10.0, -18.0 / 20.0), 0.0, 1.0 });
    for (int i = 0; i < CModOSReverb::SlotCount; ++i)
        node->slots[i] = storages[static_cast<size_t>(i)].get();
    chain.close();
    CStereoNoise in;
    // A full second first, so that every line's ring holds its blocks.
    for (int i = 0; i < 100; ++i)
        chain.step(in.next());
    if (node->lines.getCount() != 24)
        state.SkipWithError("the reverb did not take the product's settings");
    for (auto _ : state)
        chain.step(in.next());
    benchmark::DoNotOptimize(chain.checksum);
    modOSReverbReport(state);
}
BENCHMARK(BM_Reverb);

void BM_ReverbUpstream(benchmark::State& state)
{
    // The anti-denormal node without slots stands in for a node that only hands its input on.
    CModDenormNoiseDef def;
    bench::CNodeChain chain(2, ModOSReverbBlockLength, ModOSReverbRate);
    chain.add(&def);
    chain.close();
    CStereoNoise in;
    for (auto _ : state)
        chain.step(in.next());
    benchmark::DoNotOptimize(chain.checksum);
    modOSReverbReport(state);
}
BENCHMARK(BM_ReverbUpstream);

#ifdef LUMO_BENCH_HAVE_SOX
// libsox's reverb on interleaved 32-bit stereo, the same noise converted once.
void BM_SoxReverb(benchmark::State& state)
{
    if (sox_init() != SOX_SUCCESS) {
        state.SkipWithError("sox_init failed");
        return;
    }
    sox_effect_t* effect = sox_create_effect(sox_find_effect("reverb"));
    char wet[] = "-w", reverberance[] = "50", damping[] = "50", room[] = "100", depth[] = "100", pre[] = "50";
    char* args[] = { wet, reverberance, damping, room, depth, pre };
    const sox_signalinfo_t signal = { ModOSReverbRate, 2, 32, 0, nullptr };
    if (effect == nullptr || sox_effect_options(effect, 6, args) != SOX_SUCCESS) {
        state.SkipWithError("no sox reverb");
        return;
    }
    effect->in_signal = signal;
    effect->out_signal = signal;
    if (effect->handler.start(effect) != SOX_SUCCESS) {
        state.SkipWithError("sox reverb did not start");
        return;
    }
    CStereoNoise noise;
    std::vector<sox_sample_t> in(static_cast<size_t>(ModOSReverbRate) * 2), out(2 * ModOSReverbBlockLength);
    for (size_t i = 0; i < in.size() / 2; ++i)
        for (int c = 0; c < 2; ++c)
            in[2 * i + static_cast<size_t>(c)] = static_cast<sox_sample_t>(noise.samples[c][i] * 2147483647.0);
    size_t offset = 0;
    double checksum = 0.0;
    const auto run = [&] {
        size_t inCount = 2 * ModOSReverbBlockLength, outCount = 2 * ModOSReverbBlockLength;
        effect->handler.flow(effect, in.data() + offset, out.data(), &inCount, &outCount);
        offset = (offset + 2 * ModOSReverbBlockLength) % (in.size() - 2 * ModOSReverbBlockLength);
        checksum += out[2 * ModOSReverbBlockLength - 1];
    };
    for (int i = 0; i < 100; ++i)
        run();
    for (auto _ : state)
        run();
    benchmark::DoNotOptimize(checksum);
    modOSReverbReport(state);
    effect->handler.stop(effect);
    effect->handler.kill(effect);
    sox_delete_effect(effect);
    sox_quit();
}
BENCHMARK(BM_SoxReverb);
#endif

} // namespace
