// A stereo meter's two channels as the meter node runs them: one after the other
// (CDSPModMeter::analyse twice, ".../0") or in the two lanes of one pass
// (CDSPModMeter::analysePair, ".../1"), on 512-sample blocks at 48 kHz. The two rows of a kind
// do the same arithmetic on the same signals; "time/ch-sample" is per channel-sample, so their
// ratio is the pairing's gain (paired / one after the other, below 1 is faster).
#include "CDSPModMeter.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

using namespace lumo;

namespace {

constexpr int MeterPairBlockLength = 512;
constexpr double MeterPairRate = 48000.0;

// Noise under a decaying envelope, repeated: level changes every few thousand samples.
std::vector<double> signal(double amplitude, unsigned seed)
{
    std::vector<double> v(MeterPairBlockLength * 16);
    for (size_t i = 0; i < v.size(); ++i) {
        seed = seed * 1664525u + 1013904223u;
        const double noise = static_cast<double>(seed >> 8) / 8388608.0 - 1.0;
        v[i] = amplitude * std::exp(-static_cast<double>(i % 4096) / 900.0) * noise;
    }
    return v;
}

struct Meter {
    CDSPModMeter k;
    std::vector<double> ring;

    Meter(bool difference, bool compression, bool useBias, double release)
    {
        k.difference = difference;
        k.compression = compression;
        ring.resize(static_cast<size_t>(CDSPModMeter::holdLength(MeterPairRate, 40, 1.0)));
        k.setup(MeterPairRate, 40, 1.0, 0.15, release, 1.0, useBias, ring.data());
    }
};

void BM_MeterChannels(benchmark::State& state, bool difference, bool compression, bool useBias, double release)
{
    const bool paired = state.range(0) != 0;
    Meter left(difference, compression, useBias, release), right(difference, compression, useBias, release);
    const std::vector<double> x0 = signal(0.8, 7), x1 = signal(0.6, 11), y0 = signal(0.3, 13), y1 = signal(0.2, 17);
    size_t at = 0;
    for (auto _ : state) {
        if (paired) {
            CDSPModMeter::analysePair(left.k, x0.data() + at, y0.data() + at, right.k, x1.data() + at, y1.data() + at,
                MeterPairBlockLength);
        } else {
            left.k.analyse(x0.data() + at, y0.data() + at, MeterPairBlockLength);
            right.k.analyse(x1.data() + at, y1.data() + at, MeterPairBlockLength);
        }
        at = (at + MeterPairBlockLength) % x0.size();
        double value = 0.0, peak = 0.0;
        left.k.readout(value, peak);
        benchmark::DoNotOptimize(value);
        right.k.readout(value, peak);
        benchmark::DoNotOptimize(peak);
    }
    state.counters["time/ch-sample"] = benchmark::Counter(static_cast<double>(state.iterations()) * MeterPairBlockLength * 2,
        benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

} // namespace

// The chain's meters release over 2 s; without a release the envelope follows every rise and
// fall of the level, the least predictable case for the envelope's step.
BENCHMARK_CAPTURE(BM_MeterChannels, level, false, false, false, 2.0)->Arg(0)->Arg(1);
BENCHMARK_CAPTURE(BM_MeterChannels, level_no_release, false, false, false, 0.0)->Arg(0)->Arg(1);
BENCHMARK_CAPTURE(BM_MeterChannels, compression, false, true, false, 2.0)->Arg(0)->Arg(1);
BENCHMARK_CAPTURE(BM_MeterChannels, compression_no_release, false, true, false, 0.0)->Arg(0)->Arg(1);
BENCHMARK_CAPTURE(BM_MeterChannels, compression_bias, false, true, true, 2.0)->Arg(0)->Arg(1);
BENCHMARK_CAPTURE(BM_MeterChannels, difference, true, false, false, 2.0)->Arg(0)->Arg(1);
BENCHMARK_CAPTURE(BM_MeterChannels, difference_bias, true, false, true, 2.0)->Arg(0)->Arg(1);
