// The delay line against a plain ring-buffer delay written here (one power-of-two array, a
// masked read per sample), on 512-sample blocks at a delay of 700 samples: steady, and with a
// crossfade always running (a 48000-sample step between 700 and 1400, started again whenever
// one ends; both sides compute the same raised-cosine recursion). Also the delay line with
// feedback, steady, for scale.
//
// Each run reports "time/sample"; the ratio of the line to its reference is read from the two
// rows of the same case.
#include "CDSPModDelay.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <numbers>
#include <random>
#include <vector>

using namespace lumo;

namespace {

constexpr int ModDelayBlockLength = 512;
constexpr int RingBlockLength = 1024;
constexpr int Delay = 700;
constexpr int OtherDelay = 1400;
constexpr int CrossfadeLength = 48000;

std::vector<double> signal()
{
    std::mt19937 rng(1);
    std::uniform_real_distribution<double> d(-1.0, 1.0);
    std::vector<double> v(ModDelayBlockLength);
    for (double& x : v)
        x = d(rng);
    return v;
}

void modDelayReport(benchmark::State& state)
{
    state.counters["time/sample"] = benchmark::Counter(static_cast<double>(state.iterations()) * ModDelayBlockLength,
                                                       benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void BM_ModDelay(benchmark::State& state, bool crossfade)
{
    CDSPBlockManager pool;
    CDSPModDelay line;
    line.init(&pool, RingBlockLength, CrossfadeLength, false, 0);
    line.outputTap().setDelayAndFeedback(Delay, 0.5);
    const std::vector<double> in = signal();
    std::vector<double> out(ModDelayBlockLength);
    int target = Delay;
    for (auto _ : state) {
        if (crossfade && !line.outputTap().isCrossfading()) {
            target = target == Delay ? OtherDelay : Delay;
            line.outputTap().setDelayAndFeedback(target, 0.5);
        }
        line.process(in.data(), out.data(), ModDelayBlockLength);
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    modDelayReport(state);
}

void BM_ModDelayFeedback(benchmark::State& state)
{
    CDSPBlockManager pool;
    CDSPModDelay line;
    line.init(&pool, RingBlockLength, CrossfadeLength, false, 0);
    line.enableFeedback(Delay);
    const std::vector<double> in = signal();
    std::vector<double> out(ModDelayBlockLength);
    for (auto _ : state) {
        line.process(in.data(), out.data(), ModDelayBlockLength);
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    modDelayReport(state);
}

// The reference: a 4096-sample ring, written and read one sample at a time.
class PlainRingDelay {
public:
    static constexpr int Size = 4096;
    static constexpr int Mask = Size - 1;

    PlainRingDelay() : ring(Size, 0.0) {}

    void setDelay(int d, bool crossfade)
    {
        if (!crossfade) {
            delay = d;
            return;
        }
        previous = delay;
        delay = d;
        left = CrossfadeLength;
        const double c = std::cos(std::numbers::pi / CrossfadeLength);
        s = 0.5;
        sPrevious = 0.5 * c;
        k = 2.0 * c;
    }
    bool crossfading() const { return left > 0; }

    void process(const double* src, double* dst, int n)
    {
        double* r = ring.data();
        if (left == 0) {
            for (int i = 0; i < n; ++i) {
                r[w] = src[i];
                dst[i] = r[(w - delay) & Mask];
                w = (w + 1) & Mask;
            }
            return;
        }
        for (int i = 0; i < n; ++i) {
            r[w] = src[i];
            if (left > 0) {
                dst[i] = (0.5 - s) * r[(w - delay) & Mask] + (0.5 + s) * r[(w - previous) & Mask];
                const double sn = k * s - sPrevious;
                sPrevious = s;
                s = sn;
                --left;
            } else
                dst[i] = r[(w - delay) & Mask];
            w = (w + 1) & Mask;
        }
    }

private:
    std::vector<double> ring;
    int w = 0;
    int delay = 0;
    int previous = 0;
    int left = 0;
    double s = 0.0;
    double sPrevious = 0.0;
    double k = 0.0;
};

void BM_PlainRingDelay(benchmark::State& state, bool crossfade)
{
    PlainRingDelay line;
    line.setDelay(Delay, false);
    const std::vector<double> in = signal();
    std::vector<double> out(ModDelayBlockLength);
    int target = Delay;
    for (auto _ : state) {
        if (crossfade && !line.crossfading()) {
            target = target == Delay ? OtherDelay : Delay;
            line.setDelay(target, true);
        }
        line.process(in.data(), out.data(), ModDelayBlockLength);
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    modDelayReport(state);
}

} // namespace

BENCHMARK_CAPTURE(BM_ModDelay, steady, false);
BENCHMARK_CAPTURE(BM_PlainRingDelay, steady, false);
BENCHMARK_CAPTURE(BM_ModDelay, crossfading, true);
BENCHMARK_CAPTURE(BM_PlainRingDelay, crossfading, true);
BENCHMARK(BM_ModDelayFeedback);
