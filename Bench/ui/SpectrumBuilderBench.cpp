// One frame of the equalizer display's spectrum curves at the product's size: 2049 bins (the
// analyser's 4096-sample block at 48 kHz), two channels summed, 400 columns (the display's
// width at scale 1) from 20 Hz to 16 kHz, levels -36...36 dB, slope 4.5 dB per octave.
//   BM_SpectrumBuildFrame/<smoothing>  one builder's build: 0 off, 4 "1/3 oct", 13 "1/12 oct"
//   BM_SpectrumBuildBothViews          the container's frame: primary and secondary curves,
//                                      both with 1/3-octave smoothing
// Budget: both views together well under 1 ms (4 % of a 25 ms frame at 40 fps), leaving the
// rest of the millisecond to drawing the curves.
#include "CSpectrumBuilder.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>

using namespace lumo;

namespace {

constexpr int SpecBenchBins = 2049;
constexpr int SpecBenchColumns = 400;

// Pink-ish noise-like magnitudes, different per channel, so that no branch is always taken.
void specBenchFill(CSpectrumBuilder& builder, int smoothing, double seed)
{
    for (int ch = 0; ch < 2; ++ch) {
        CAudioVizDataSpectrum& channel = builder.getChannel(ch);
        channel.sampleRate = 48000.0;
        channel.blockSize = (SpecBenchBins - 1) * 2;
        channel.mode = 0;
        channel.sizeValues(SpecBenchBins);
        for (int b = 0; b < SpecBenchBins; ++b)
            channel.values[b] = (0.2 + std::fabs(std::sin(b * 0.731 + seed + ch))) / std::sqrt(b + 1.0);
        builder.channelEnabled[ch] = 1;
    }
    builder.minFrequency = 20.0;
    builder.maxFrequency = 16000.0;
    builder.pointCount = SpecBenchColumns;
    builder.minLevel = -36.0;
    builder.maxLevel = 36.0;
    builder.topY = 36.0;
    builder.bottomY = 244.0;
    builder.originX = 8.0;
    builder.slope = 4.5;
    builder.smoothing = smoothing;
}

void BM_SpectrumBuildFrame(benchmark::State& state)
{
    CSpectrumBuilder builder;
    specBenchFill(builder, static_cast<int>(state.range(0)), 0.0);
    for (auto _ : state) {
        const long error = builder.buildSpectrum(true, true);
        benchmark::DoNotOptimize(error);
        benchmark::DoNotOptimize(builder.points.getItems());
    }
    state.counters["points"] = builder.points.getCount();
}
BENCHMARK(BM_SpectrumBuildFrame)->Arg(0)->Arg(4)->Arg(13)->Unit(benchmark::kMicrosecond);

void BM_SpectrumBuildBothViews(benchmark::State& state)
{
    CSpectrumBuilder primary;
    CSpectrumBuilder secondary;
    specBenchFill(primary, 4, 0.0);
    specBenchFill(secondary, 4, 1.7);
    for (auto _ : state) {
        benchmark::DoNotOptimize(primary.buildSpectrum(true, true));
        benchmark::DoNotOptimize(secondary.buildSpectrum(true, true));
    }
}
BENCHMARK(BM_SpectrumBuildBothViews)->Unit(benchmark::kMicrosecond);

} // namespace
