// The spectrum analyser module on 512-sample blocks at 48 kHz, per channel-sample, at frames of
// 2048 samples with 50 % overlap and of 65536 with 93.75 %, beside a plain analyser written
// here on FFTW's own real transform (the same frames, window, magnitudes and "RT Avg" rule,
// FFTW_ESTIMATE plans, no publishing) on the same signal.
//
// Rows report "ns/sample"; the ratio is read from two rows with the same arguments.
#include "CDCDAWContext.h"
#include "CModSpectrumModule.h"
#include "ModuleBenchSupport.h"

#include <benchmark/benchmark.h>
#include <fftw3.h>

#include <cmath>
#include <memory>
#include <numbers>
#include <random>
#include <vector>

using namespace lumo;

namespace {

using bench::BlockLength;
using bench::noise;
using bench::Rate;
using bench::report;

// One module of the given size index and overlap, without a node: it analyses and publishes
// nowhere, as a module nobody collects from would.
struct CBenchSpectrum {
    CBenchSpectrum(int index, double overlap)
    {
        module.dspContext = &context;
        module.blockManager = context.getBlockManager(0);
        module.sampleRate = Rate;
        module.slots[CModSpectrumModule::BlockSize].storage = values.storage(index);
        module.slots[CModSpectrumModule::Overlap].storage = values.storage(overlap);
        for (CModSlot& slot : module.slots)
            slot.changed = true;
        module.configChanged = true;
        module.update();
        input = std::make_unique<bench::CModuleInput>(module, BlockLength);
    }
    CDCDAWContext context;
    bench::CSlotValues values;
    CModSpectrumModule module;
    std::unique_ptr<bench::CModuleInput> input;
};

void BM_Spectrum(benchmark::State& state)
{
    CBenchSpectrum b(static_cast<int>(state.range(0)), static_cast<double>(state.range(1)) / 10000.0);
    if (!b.module.ready) {
        state.SkipWithError("the module did not size");
        return;
    }
    for (auto _ : state)
        b.module.process();
    benchmark::DoNotOptimize(b.module.primaryAcc.data()[1]);
    state.counters["N"] = b.module.frameLength;
    report(state);
}

// The plain analyser: a ring, a window table, FFTW's r2c out of place, magnitudes, "RT Avg".
void BM_PlainSpectrum(benchmark::State& state)
{
    const int n = 64 << state.range(0);
    const int hop = static_cast<int>(std::lround(n * (1.0 - static_cast<double>(state.range(1)) / 10000.0)));
    const double c = 1.0 - std::pow(0.1, 1.0 / ((Rate / hop) * 0.3));
    double* frame = fftw_alloc_real(static_cast<size_t>(n));
    fftw_complex* spectrum = fftw_alloc_complex(static_cast<size_t>(n / 2 + 1));
    fftw_plan plan = fftw_plan_dft_r2c_1d(n, frame, spectrum, FFTW_ESTIMATE);
    std::vector<double> ring(n, 0.0), window(n), acc(n / 2 + 1, 0.0);
    for (int k = 0; k < n; ++k)
        window[k] = 2.82842712474619 / n * 0.5 * (1.0 - std::cos(2.0 * std::numbers::pi * k / n));
    const std::vector<double> in = noise();
    int pos = 0, countdown = hop;
    for (auto _ : state) {
        for (int i = 0; i < BlockLength; ++i) {
            ring[pos] = in[i];
            pos = pos + 1 == n ? 0 : pos + 1;
            if (--countdown > 0)
                continue;
            countdown = hop;
            for (int k = 0; k < n; ++k) {
                const int at = pos + k < n ? pos + k : pos + k - n;
                frame[k] = ring[at] * window[k];
            }
            fftw_execute(plan);
            for (int k = 0; k <= n / 2; ++k) {
                const double m = std::sqrt(spectrum[k][0] * spectrum[k][0] + spectrum[k][1] * spectrum[k][1]);
                acc[k] += (m - acc[k]) * c;
            }
        }
    }
    benchmark::DoNotOptimize(acc[1]);
    fftw_destroy_plan(plan);
    fftw_free(spectrum);
    fftw_free(frame);
    state.counters["N"] = n;
    report(state);
}

} // namespace

// Arguments: size index, overlap in 1/10000.
BENCHMARK(BM_Spectrum)->Args({ 5, 5000 })->Args({ 10, 9375 });
BENCHMARK(BM_PlainSpectrum)->Args({ 5, 5000 })->Args({ 10, 9375 });
