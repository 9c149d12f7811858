// The real transform of the resampler's block convolver on its own, with the pass tables the
// transform objects keep. 44.1 -> 48 kHz transforms 2^11 points forward and 2^12 inverse per
// block; 2^13 shows a longer kernel's.
// Names read BM_RealFFT_<direction>/<order>/<level>, level 0 = SSE2, 1 = AVX2,
// 2 = AVX-512 (rows above the processor's best are skipped). Every iteration copies the
// same n input values into place (a memcpy) and transforms them.
// Compare pinned repetitions, interleaved so that every row meets the same load:
// taskset -c N q4s_bench --benchmark_filter=RealFFT --benchmark_repetitions=9
// --benchmark_enable_random_interleaving=true --benchmark_report_aggregates_only=true
// (the rows' "min" is the fastest repetition).
#include "Resampler/ooura_fft.h"
#include "Resampler/SimdLevel.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <random>
#include <string>
#include <vector>

namespace {

void realFFT(benchmark::State& state, int isgn)
{
    const int order = static_cast<int>(state.range(0));
    const auto level = static_cast<q4s::ESimdLevel>(state.range(1));
    const q4s::ESimdLevel previous = q4s::getSimdLevel();
    if (!q4s::setSimdLevel(level)) {
        state.SkipWithError("the processor lacks this level");
        return;
    }
    const int n = 1 << order;
    std::vector<int> ip(static_cast<size_t>(std::ceil(2.0 + std::sqrt(n * 0.5))), 0);
    std::vector<double> w(static_cast<size_t>(n / 2));
    std::vector<double> passes(static_cast<size_t>(q4s::ooura_fft::passTableLen(n)) + 1);
    q4s::ooura_fft::makePassTable(n, passes.data());
    std::vector<double> input(static_cast<size_t>(n));
    std::mt19937 rng(5);
    std::uniform_real_distribution<double> dist(-1.0, 1.0);
    for (double& v : input) {
        v = dist(rng);
    }
    std::vector<double> a(input);
    q4s::ooura_fft::rdft(n, isgn, a.data(), ip.data(), w.data(), passes.data()); // builds the quarter-wave table
    for (auto _ : state) {
        std::memcpy(a.data(), input.data(), sizeof(double) * static_cast<size_t>(n));
        q4s::ooura_fft::rdft(n, isgn, a.data(), ip.data(), w.data(), passes.data());
        benchmark::DoNotOptimize(a.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * n);
    q4s::setSimdLevel(previous);
}

// On a shared machine other work only ever adds time: the fastest repetition is the steadiest
// figure.
double realFFTFastest(const std::vector<double>& v)
{
    return *std::min_element(v.begin(), v.end());
}

const bool RealFFTRegistered = [] {
    for (int isgn : {1, -1}) {
        const char* direction = isgn > 0 ? "forward" : "inverse";
        for (int order : {11, 12, 13}) {
            for (int level = q4s::simdSse2; level <= q4s::simdAvx512; level++) {
                benchmark::RegisterBenchmark((std::string("BM_RealFFT_") + direction).c_str(),
                    [isgn](benchmark::State& s) { realFFT(s, isgn); })
                    ->Args({order, level})
                    ->ComputeStatistics("min", realFFTFastest);
            }
        }
    }
    return true;
}();

} // namespace
