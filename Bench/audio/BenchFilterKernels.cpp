// The biquad kernel against a plain direct-form-II cascade written here, per sample and
// section (512-sample blocks, 1 to 8 sections): steady, and gliding (a coefficient change every
// block, so a glide always runs). The element-wise add2, mul2 and mix kernels against plain
// loops on the same 512-sample blocks.
//
// Each run reports "time/sample/section" (filters) or "time/sample" (element-wise); the ratio of a
// kernel to its reference is read from two rows with the same argument.
#include "BiquadBenchSignals.h"
#include "DCDAWArithmeticKernels.h"
#include "DCDAWFilterKernels.h"

#include <benchmark/benchmark.h>

#include <array>
#include <vector>

using namespace lumo;

namespace {

constexpr int FilterKernelsBlockLength = 512;
constexpr double FilterKernelsRate = 48000.0;

const bench::BiquadCoeffs& FilterKernelsSectionA = bench::BiquadSectionA;
const bench::BiquadCoeffs& FilterKernelsSectionB = bench::BiquadSectionB;

std::vector<double> signal()
{
    return bench::noiseBlock(FilterKernelsBlockLength, 1);
}

void perSampleSection(benchmark::State& state, int sections)
{
    state.counters["time/sample/section"] = benchmark::Counter(
        static_cast<double>(state.iterations()) * FilterKernelsBlockLength * sections,
        benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void BM_BiquadKernel(benchmark::State& state, bool gliding)
{
    const int sections = static_cast<int>(state.range(0));
    std::vector<CDCDAWBiquadState> states(static_cast<size_t>(sections));
    CDCDAWSchedule setup;
    setup.value = FilterKernelsRate;
    setup.data[1] = const_cast<double*>(FilterKernelsSectionA.data());
    for (CDCDAWBiquadState& st : states) {
        setup.data[0] = reinterpret_cast<double*>(&st);
        DCDAW_fltbiqi(setup);
    }
    const std::vector<double> in = signal();
    std::vector<double> io(FilterKernelsBlockLength);
    CDCDAWSchedule run;
    run.count = FilterKernelsBlockLength;
    run.data[0] = io.data();
    bool flip = false;
    for (auto _ : state) {
        // The first section reads the input, the others work in place.
        run.data[2] = const_cast<double*>(in.data());
        if (gliding) {
            flip = !flip;
            setup.data[1] = const_cast<double*>(flip ? FilterKernelsSectionB.data() : FilterKernelsSectionA.data());
            for (CDCDAWBiquadState& st : states) {
                setup.data[0] = reinterpret_cast<double*>(&st);
                DCDAW_fltbiqu(setup);
            }
        }
        for (CDCDAWBiquadState& st : states) {
            run.data[1] = reinterpret_cast<double*>(&st);
            DCDAW_fltbiqcommon(run);
            run.data[2] = io.data();
        }
        benchmark::DoNotOptimize(io.data());
        benchmark::ClobberMemory();
    }
    perSampleSection(state, sections);
}

// The reference: the textbook direct form II, same operations per sample as the steady path.
void BM_PlainDirectForm2(benchmark::State& state)
{
    const int sections = static_cast<int>(state.range(0));
    struct Plain {
        double b0, b1, b2, A1, A2, w1, w2;
    };
    std::vector<Plain> plain(static_cast<size_t>(sections),
                             Plain{FilterKernelsSectionA[0], FilterKernelsSectionA[1], FilterKernelsSectionA[2], -FilterKernelsSectionA[3], -FilterKernelsSectionA[4], 0.0, 0.0});
    const std::vector<double> in = signal();
    std::vector<double> io(FilterKernelsBlockLength);
    for (auto _ : state) {
        const double* src = in.data();
        double* dst = io.data();
        for (Plain& p : plain) {
            double w1 = p.w1, w2 = p.w2;
            for (int i = 0; i < FilterKernelsBlockLength; ++i) {
                const double w = src[i] + p.A1 * w1 + p.A2 * w2;
                dst[i] = p.b0 * w + p.b1 * w1 + p.b2 * w2;
                w2 = w1;
                w1 = w;
            }
            p.w1 = w1;
            p.w2 = w2;
            src = dst;
        }
        benchmark::DoNotOptimize(io.data());
        benchmark::ClobberMemory();
    }
    perSampleSection(state, sections);
}

BENCHMARK_CAPTURE(BM_BiquadKernel, steady, false)->DenseRange(1, 8);
BENCHMARK_CAPTURE(BM_BiquadKernel, gliding, true)->DenseRange(1, 8);
BENCHMARK(BM_PlainDirectForm2)->DenseRange(1, 8);

// ---- Element-wise ----

struct Blocks {
    std::vector<double> x = std::vector<double>(FilterKernelsBlockLength), a = signal(), b = std::vector<double>(FilterKernelsBlockLength, 0.25);
};

void filterKernelsPerSample(benchmark::State& state)
{
    state.counters["time/sample"] = benchmark::Counter(static_cast<double>(state.iterations()) * FilterKernelsBlockLength,
                                                     benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void BM_ElementwiseKernel(benchmark::State& state, void (*kernel)(const CDCDAWSchedule&))
{
    Blocks m;
    CDCDAWSchedule s;
    s.count = FilterKernelsBlockLength;
    s.value = 0.3;
    s.data[0] = m.x.data();
    s.data[1] = m.a.data();
    s.data[2] = m.b.data();
    for (auto _ : state) {
        kernel(s);
        benchmark::DoNotOptimize(m.x.data());
        benchmark::ClobberMemory();
    }
    filterKernelsPerSample(state);
}

// Plain loops over the same blocks; the pointers are laundered so that the compiler cannot
// assume more about them than the kernels can.
template <class Op>
void BM_PlainLoop(benchmark::State& state, Op op)
{
    Blocks m;
    double* x = m.x.data();
    const double* a = m.a.data();
    const double* b = m.b.data();
    const double k = 0.3;
    for (auto _ : state) {
        benchmark::DoNotOptimize(x);
        benchmark::DoNotOptimize(a);
        benchmark::DoNotOptimize(b);
        for (int i = 0; i < FilterKernelsBlockLength; ++i)
            x[i] = op(a[i], b[i], k);
        benchmark::ClobberMemory();
    }
    filterKernelsPerSample(state);
}

BENCHMARK_CAPTURE(BM_ElementwiseKernel, add2, &DCDAW_add2);
BENCHMARK_CAPTURE(BM_PlainLoop, add2, [](double a, double b, double) { return a + b; });
BENCHMARK_CAPTURE(BM_ElementwiseKernel, mul2, &DCDAW_mul2);
BENCHMARK_CAPTURE(BM_PlainLoop, mul2, [](double a, double b, double) { return a * b; });
BENCHMARK_CAPTURE(BM_ElementwiseKernel, mix, &DCDAW_mix);
BENCHMARK_CAPTURE(BM_PlainLoop, mix, [](double a, double b, double k) { return (a - b) * k + b; });

} // namespace
