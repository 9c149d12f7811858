// One channel convolved with the same 200 ms impulse (9600 taps at 48 kHz) in 128- and
// 512-sample blocks: the zero-latency convolver beside zita-convolver (when installed) run in
// its synchronous mode. Both are measured in process CPU time, so that zita's worker threads
// count. zita works in single precision with one block of latency, ours in double precision
// with none. Costs per sample: divide the CPU time by the block length, or read items/s.
#include "CDSPConvolverEven.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <limits>
#include <random>
#include <utility>
#include <vector>

#ifdef LUMO_BENCH_HAVE_ZITA
#include <pthread.h>
#include <zita-convolver.h>
#endif

using namespace lumo;

namespace {

constexpr int ImpulseLen = 9600;
constexpr int InputLen = 48000;

// A decaying noise burst, as a cabinet impulse roughly is.
const std::vector<double>& impulse()
{
    static const std::vector<double> h = [] {
        std::vector<double> out(ImpulseLen);
        std::mt19937 rng(3);
        std::normal_distribution<double> dist(0.0, 0.5);
        for (int i = 0; i < ImpulseLen; ++i)
            out[static_cast<size_t>(i)] = dist(rng) * std::exp(-i / 1500.0);
        return out;
    }();
    return h;
}

const std::vector<double>& input()
{
    static const std::vector<double> x = [] {
        std::vector<double> out(InputLen);
        std::mt19937 rng(4);
        std::uniform_real_distribution<double> dist(-1.0, 1.0);
        for (double& v : out)
            v = dist(rng);
        return out;
    }();
    return x;
}

// One convolver on `kernel`, fed the input in blocks of `block` samples.
void runConvolver(benchmark::State& state, const double* kernel, int taps, int block)
{
    CDSPBlockManager pool;
    CDSPConvolverEven conv(&pool);
    if (!conv.setKernel(kernel, taps, 1.0)) {
        state.SkipWithError("no real-FFT object");
        return;
    }
    std::vector<double> out(static_cast<size_t>(block));
    const double* x = input().data();
    int pos = 0;
    for (auto _ : state) {
        conv.process(x + pos, out.data(), block);
        benchmark::DoNotOptimize(out.data());
        pos += block;
        if (pos + block > InputLen)
            pos = 0;
    }
    state.SetItemsProcessed(state.iterations() * block);
}

void BM_ConvolverEven(benchmark::State& state)
{
    runConvolver(state, impulse().data(), ImpulseLen, static_cast<int>(state.range(0)));
}
BENCHMARK(BM_ConvolverEven)->Arg(128)->Arg(512)->MeasureProcessCPUTime();

std::vector<double> decayingKernel(int taps)
{
    std::vector<double> kernel(static_cast<size_t>(taps));
    std::mt19937 rng(5);
    std::normal_distribution<double> dist(0.0, 0.5);
    for (int i = 0; i < taps; ++i)
        kernel[static_cast<size_t>(i)] = dist(rng) * std::exp(-i / 6000.0);
    return kernel;
}

// The level layout for one kernel set-up: the most segments a final level may take.
struct FinalSegments {
    explicit FinalSegments(int count) { CDSPConvolverEven::FinalLevelSegments = count; }
    ~FinalSegments() { CDSPConvolverEven::FinalLevelSegments = CDSPConvolverEven::DefaultFinalSegments; }
};

void convolverPerSample(benchmark::State& state, int block)
{
    state.counters["ns/sample"] = benchmark::Counter(static_cast<double>(state.iterations()) * block * 1e-9,
                                                     benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

// The cost of each level as it is filled: impulses ending at the last tap of the head and of
// levels 0 to 4, and the cabinet's longest impulse at 48 kHz, in 512-sample blocks.
void BM_ConvolverEvenTaps(benchmark::State& state)
{
    constexpr int Block = 512;
    const int taps = static_cast<int>(state.range(0));
    const std::vector<double> kernel = decayingKernel(taps);
    runConvolver(state, kernel.data(), taps, Block);
    convolverPerSample(state, Block);
}
BENCHMARK(BM_ConvolverEvenTaps)->Arg(80)->Arg(336)->Arg(1360)->Arg(5456)->Arg(21840)->Arg(32880)->Arg(87376);

// Impulses just beyond a level's eight segments under two layouts (second argument): 8 opens
// the next level, 14 lets the level hold up to 14 segments instead. 32880 taps is the cabinet's
// longest impulse at 48 kHz.
void BM_ConvolverEvenLayout(benchmark::State& state)
{
    constexpr int Block = 512;
    const int taps = static_cast<int>(state.range(0));
    const std::vector<double> kernel = decayingKernel(taps);
    FinalSegments layout(static_cast<int>(state.range(1)));
    runConvolver(state, kernel.data(), taps, Block);
    convolverPerSample(state, Block);
}
BENCHMARK(BM_ConvolverEvenLayout)->ArgsProduct({ { 420, 1700, 6500, 8500, 21841, 26000, 32880, 34128 }, { 8, 14 } });

// The dearest 512-sample block: blocks are timed at each position of a 16384-sample cycle (a
// whole period of every level), each position keeps its cheapest pass, so that the machine's
// interruptions drop out, and "peak us" is the dearest position, "mean us" their mean. Arguments
// as BM_ConvolverEvenLayout.
void BM_ConvolverEvenPeakBlock(benchmark::State& state)
{
    constexpr int Block = 512;
    constexpr int Positions = 16384 / Block;
    const int taps = static_cast<int>(state.range(0));
    const std::vector<double> kernel = decayingKernel(taps);
    FinalSegments layout(static_cast<int>(state.range(1)));
    CDSPBlockManager pool;
    CDSPConvolverEven conv(&pool);
    if (!conv.setKernel(kernel.data(), taps, 1.0)) {
        state.SkipWithError("no real-FFT object");
        return;
    }
    std::vector<double> out(Block);
    std::vector<double> best(Positions, std::numeric_limits<double>::infinity());
    const double* x = input().data();
    for (auto _ : state) {
        for (int p = 0; p < Positions; ++p) {
            const auto start = std::chrono::steady_clock::now();
            conv.process(x + p * Block, out.data(), Block);
            const auto stop = std::chrono::steady_clock::now();
            benchmark::DoNotOptimize(out.data());
            best[static_cast<size_t>(p)] =
                std::min(best[static_cast<size_t>(p)], std::chrono::duration<double, std::micro>(stop - start).count());
        }
    }
    double sum = 0.0;
    for (double t : best)
        sum += t;
    state.counters["peak us"] = *std::max_element(best.begin(), best.end());
    state.counters["mean us"] = sum / Positions;
}
BENCHMARK(BM_ConvolverEvenPeakBlock)->ArgsProduct({ { 26000, 32880 }, { 8, 14 } });

#ifdef LUMO_BENCH_HAVE_ZITA
// One running zita-convolver per block length, made on first use and kept to the end: its
// worker threads may still be leaving after check_stop() reports them stopped, so tearing one
// down between runs races with them.
Convproc* zitaFor(int block)
{
    static std::vector<std::pair<int, Convproc*>> made;
    for (auto& [b, conv] : made)
        if (b == block)
            return conv;
    std::vector<float> h(impulse().begin(), impulse().end());
    auto* conv = new Convproc;
    if (conv->configure(1, 1, ImpulseLen, static_cast<uint32_t>(block), static_cast<uint32_t>(block),
                        Convproc::MAXPART, 0.0f) != 0 ||
        conv->impdata_create(0, 0, 1, h.data(), 0, ImpulseLen) != 0 || conv->start_process(0, SCHED_OTHER) != 0)
        return nullptr;
    made.emplace_back(block, conv);
    return conv;
}

void BM_ZitaConvolver(benchmark::State& state)
{
    const int block = static_cast<int>(state.range(0));
    Convproc* conv = zitaFor(block);
    if (conv == nullptr) {
        state.SkipWithError("zita-convolver refused the set-up");
        return;
    }
    const double* x = input().data();
    int pos = 0;
    for (auto _ : state) {
        float* in = conv->inpdata(0);
        for (int i = 0; i < block; ++i)
            in[i] = static_cast<float>(x[pos + i]);
        conv->process(true);
        benchmark::DoNotOptimize(conv->outdata(0));
        pos += block;
        if (pos + block > InputLen)
            pos = 0;
    }
    state.SetItemsProcessed(state.iterations() * block);
}
BENCHMARK(BM_ZitaConvolver)->Arg(128)->Arg(512)->MeasureProcessCPUTime();
#endif

} // namespace
