// One frame of the product's spectrum container with both views live, on a product instance
// through the host library (manual clock, headless window system, temporary preference
// folders): each view is handed a record of 2049 bins (a 4096-sample analysis), rebuilds its
// curve at 1/3-octave smoothing across the equalizer's 324 columns and paints it into the
// sectors over its area. The records are handed over through the probe bundle's entry point
// rather than by the engine, which sends the second spectrum only once it is switched on.
//   BM_SpectrumContainerFrame   per frame, both views
// Budget: 1 ms per frame (4 % of a 25 ms frame at 40 fps). No library does this job: no
// reference runs beside it.
#include "ProductBenchEditor.h"

#ifdef DRAVEL_BENCH_PRODUCT_PROBE_BUNDLE
#include "bundle/MeterProbe.h"
#endif

#include <benchmark/benchmark.h>

#include <cmath>
#include <string>
#include <vector>

#ifdef DRAVEL_BENCH_PRODUCT_PROBE_BUNDLE
namespace {

using namespace dravelhost;

// The smoothing index of 1/3 octave.
constexpr int SpectrumFrameThirdOctave = 4;

struct SpectrumFrameBenchEditor : bench::ProductBenchEditor {
    DravelSpectrumFrameProc frame = nullptr;

    SpectrumFrameBenchEditor() : ProductBenchEditor("spectrum", DRAVEL_BENCH_PRODUCT_PROBE_BUNDLE)
    {
        frame = entry<DravelSpectrumFrameProc>(DRAVEL_SPECTRUM_FRAME);
        ready = ready && frame != nullptr;
    }
};

SpectrumFrameBenchEditor& spectrumFrameBenchEditor()
{
    static SpectrumFrameBenchEditor editor;
    return editor;
}

void BM_SpectrumContainerFrame(benchmark::State& state)
{
    SpectrumFrameBenchEditor& e = spectrumFrameBenchEditor();
    if (!e.ready) {
        state.SkipWithError("editor not open");
        return;
    }
    // A guitar-like falling spectrum with a little ripple, changing every frame.
    std::vector<double> bins(2049);
    int points = 0;
    long long n = 0;
    for (auto _ : state) {
        const double wobble = 1.0 + 0.1 * std::sin(0.1 * static_cast<double>(++n));
        for (size_t b = 0; b < bins.size(); ++b)
            bins[b] = wobble * 0.1 / (1.0 + 0.01 * static_cast<double>(b)) * (1.0 + 0.2 * std::sin(0.7 * b));
        points = e.frame(e.session->instance()->editor(), bins.data(), static_cast<int>(bins.size()),
                         SpectrumFrameThirdOctave);
        if (points < 0) {
            state.SkipWithError("no spectrum views");
            return;
        }
    }
    state.counters["points"] = points;
}
BENCHMARK(BM_SpectrumContainerFrame)->Unit(benchmark::kMicrosecond);

} // namespace
#endif
