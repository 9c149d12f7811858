// The resampler's fractional-delay interpolator on its own, as 44.1 -> 48 kHz drives it: one
// second at 88.2 kHz (after the doubling convolver) handed over in the convolver's blocks of
// 3016 samples, one call each. Tells the interpolator's share of a resampler row from the
// transforms' (BM_RealFFT_*).
// Names read BM_FracInterpolator/<level>, level 0 = SSE2, 1 = AVX2, 2 = AVX-512 (rows above
// the processor's best are skipped). Compare pinned, interleaved repetitions:
// taskset -c N q4s_bench --benchmark_filter=FracInterpolator --benchmark_repetitions=9
// --benchmark_enable_random_interleaving=true --benchmark_report_aggregates_only=true
#include "Resampler/CDSPFracInterpolator.h"
#include "Resampler/SimdLevel.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

namespace {

using CInterp = q4s::CDSPFracInterpolator<18, 137>;

constexpr double SrcRate = 88200.0;
constexpr double DstRate = 48000.0;
constexpr int FracInterpolatorBlockLen = 3016;

void fracInterpolator(benchmark::State& state)
{
    const auto level = static_cast<q4s::ESimdLevel>(state.range(0));
    const q4s::ESimdLevel previous = q4s::getSimdLevel();
    if (!q4s::setSimdLevel(level)) {
        state.SkipWithError("the processor lacks this level");
        return;
    }
    std::vector<double> input(static_cast<size_t>(SrcRate) / FracInterpolatorBlockLen * FracInterpolatorBlockLen);
    std::mt19937 rng(9);
    std::uniform_real_distribution<double> dist(-1.0, 1.0);
    for (double& v : input) {
        v = dist(rng);
    }
    CInterp interp(SrcRate, DstRate, 0.25);
    std::vector<double> out(static_cast<size_t>(interp.getMaxOutLen(FracInterpolatorBlockLen)));
    size_t produced = 0;
    for (auto _ : state) {
        produced = 0;
        for (size_t pos = 0; pos < input.size(); pos += FracInterpolatorBlockLen) {
            produced += static_cast<size_t>(interp.take(input.data() + pos, FracInterpolatorBlockLen, out.data()));
            interp.closeCall();
        }
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(produced));
    q4s::setSimdLevel(previous);
}

double fracInterpolatorFastest(const std::vector<double>& v)
{
    return *std::min_element(v.begin(), v.end());
}

const bool FracInterpolatorRegistered = [] {
    for (int level = q4s::simdSse2; level <= q4s::simdAvx512; level++) {
        benchmark::RegisterBenchmark("BM_FracInterpolator", fracInterpolator)
            ->Arg(level)
            ->ComputeStatistics("min", fracInterpolatorFastest);
    }
    return true;
}();

} // namespace
