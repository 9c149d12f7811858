// One minute of mono audio resampled 44.1 -> 48 kHz and 96 -> 48 kHz by the library's
// resampler (2 % transition band, 136.45 dB, linear phase, as the cabinet module builds
// it) and, side by side in the same run, by libsoxr at its very-high-quality setting.
// Counters: input samples per second and how many times faster than real time.
#include "Resampler/CDSPResampler16.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstring>
#include <random>
#include <vector>

#ifdef Q4S_BENCH_HAVE_SOXR
#include <soxr.h>
#endif

namespace {

constexpr double Seconds = 60.0;

// A minute of program-like material: a few partials over pink-ish noise.
std::vector<double> makeSignal(double rate)
{
    const size_t n = static_cast<size_t>(Seconds * rate);
    std::vector<double> x(n);
    std::mt19937 rng(17);
    std::normal_distribution<double> g(0.0, 0.05);
    double lp = 0.0;
    for (size_t i = 0; i < n; i++) {
        lp = 0.97 * lp + g(rng);
        const double t = static_cast<double>(i) / rate;
        x[i] = 0.3 * std::sin(2.0 * M_PI * 440.0 * t) + 0.1 * std::sin(2.0 * M_PI * 3520.0 * t) + lp;
    }
    return x;
}

void setCounters(benchmark::State& state, size_t inLen)
{
    state.counters["in_samples/s"] = benchmark::Counter(static_cast<double>(inLen) * state.iterations(),
        benchmark::Counter::kIsRate);
    state.counters["x_realtime"] = benchmark::Counter(Seconds * state.iterations(), benchmark::Counter::kIsRate);
}

void resampleQ4s(benchmark::State& state, double src, double dst)
{
    const std::vector<double> signal = makeSignal(src);
    std::vector<double> work(signal.size());
    const int outLen = static_cast<int>(std::lround(static_cast<double>(signal.size()) * dst / src));
    std::vector<double> out(static_cast<size_t>(outLen));
    for (auto _ : state) {
        // The resampler writes into its input: every run starts from a fresh copy.
        state.PauseTiming();
        std::memcpy(work.data(), signal.data(), sizeof(double) * signal.size());
        state.ResumeTiming();
        q4s::CDSPResampler16 r(src, dst, 512, 2.0, 136.45, q4s::fprLinearPhase, true);
        r.oneshot(512, work.data(), static_cast<int>(work.size()), out.data(), outLen);
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    setCounters(state, signal.size());
}

void BM_q4s_44k1_to_48k(benchmark::State& state)
{
    resampleQ4s(state, 44100.0, 48000.0);
}

void BM_q4s_96k_to_48k(benchmark::State& state)
{
    resampleQ4s(state, 96000.0, 48000.0);
}

BENCHMARK(BM_q4s_44k1_to_48k)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_q4s_96k_to_48k)->Unit(benchmark::kMillisecond)->UseRealTime();

#ifdef Q4S_BENCH_HAVE_SOXR
void resampleSoxr(benchmark::State& state, double src, double dst)
{
    const std::vector<double> signal = makeSignal(src);
    const size_t outLen = static_cast<size_t>(std::lround(static_cast<double>(signal.size()) * dst / src));
    std::vector<double> out(outLen);
    const soxr_io_spec_t io = soxr_io_spec(SOXR_FLOAT64_I, SOXR_FLOAT64_I);
    const soxr_quality_spec_t quality = soxr_quality_spec(SOXR_VHQ, 0);
    const soxr_runtime_spec_t runtime = soxr_runtime_spec(1); // one thread, like the library
    for (auto _ : state) {
        size_t done = 0;
        const soxr_error_t err = soxr_oneshot(src, dst, 1, signal.data(), signal.size(), nullptr, out.data(),
            outLen, &done, &io, &quality, &runtime);
        if (err != nullptr) {
            state.SkipWithError(err);
            break;
        }
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    setCounters(state, signal.size());
}

void BM_soxr_vhq_44k1_to_48k(benchmark::State& state)
{
    resampleSoxr(state, 44100.0, 48000.0);
}

void BM_soxr_vhq_96k_to_48k(benchmark::State& state)
{
    resampleSoxr(state, 96000.0, 48000.0);
}

BENCHMARK(BM_soxr_vhq_44k1_to_48k)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_soxr_vhq_96k_to_48k)->Unit(benchmark::kMillisecond)->UseRealTime();
#endif

} // namespace
