// The FFT layer's transforms (Perm packing, through a framework real-FFT object) beside FFTW's
// own real transforms on plans made the same way (FFTW_ESTIMATE, aligned arrays), orders 6 to
// 14. Forward transforms read a fixed random signal. Inverse transforms read zeros: FFTW's
// complex-to-real transform overwrites its input, and a transform's time does not depend on
// the values, so zeros keep both sides on the same data run after run.
#include "CDSPRealFFT.h"

#include <benchmark/benchmark.h>
#include <fftw3.h>

#include <cstring>
#include <random>

using namespace lumo;

namespace {

struct Arrays {
    explicit Arrays(int order) : n(1 << order)
    {
        real = static_cast<double*>(fftw_malloc(sizeof(double) * static_cast<size_t>(n)));
        perm = static_cast<double*>(fftw_malloc(sizeof(double) * static_cast<size_t>(n)));
        spectrum = static_cast<fftw_complex*>(fftw_malloc(sizeof(fftw_complex) * static_cast<size_t>(n / 2 + 1)));
        std::mt19937 rng(1);
        std::uniform_real_distribution<double> dist(-1.0, 1.0);
        for (int i = 0; i < n; ++i)
            real[i] = dist(rng);
    }
    ~Arrays()
    {
        fftw_free(real);
        fftw_free(perm);
        fftw_free(spectrum);
    }
    void zero()
    {
        std::memset(real, 0, sizeof(double) * static_cast<size_t>(n));
        std::memset(perm, 0, sizeof(double) * static_cast<size_t>(n));
        std::memset(spectrum, 0, sizeof(fftw_complex) * static_cast<size_t>(n / 2 + 1));
    }
    int n;
    double* real;
    double* perm;
    fftw_complex* spectrum;
};

void setItems(benchmark::State& state, int n)
{
    state.SetItemsProcessed(state.iterations() * n);
}

void BM_LayerForward(benchmark::State& state)
{
    const int order = static_cast<int>(state.range(0));
    CDSPRealFFTKeeper fft;
    fft.reset(CDSPRealFFTKeeper::acquire(order));
    Arrays a(order);
    for (auto _ : state) {
        fft->forward(a.real, a.perm);
        benchmark::ClobberMemory();
    }
    setItems(state, a.n);
}

void BM_FFTWForward(benchmark::State& state)
{
    const int order = static_cast<int>(state.range(0));
    Arrays a(order);
    fftw_plan plan = fftw_plan_dft_r2c_1d(a.n, a.real, a.spectrum, FFTW_ESTIMATE);
    for (auto _ : state) {
        fftw_execute(plan);
        benchmark::ClobberMemory();
    }
    fftw_destroy_plan(plan);
    setItems(state, a.n);
}

void BM_LayerInverse(benchmark::State& state)
{
    const int order = static_cast<int>(state.range(0));
    CDSPRealFFTKeeper fft;
    fft.reset(CDSPRealFFTKeeper::acquire(order));
    Arrays a(order);
    a.zero();
    for (auto _ : state) {
        fft->inverse(a.perm, a.real);
        benchmark::ClobberMemory();
    }
    setItems(state, a.n);
}

void BM_FFTWInverse(benchmark::State& state)
{
    const int order = static_cast<int>(state.range(0));
    Arrays a(order);
    fftw_plan plan = fftw_plan_dft_c2r_1d(a.n, a.spectrum, a.real, FFTW_ESTIMATE);
    a.zero();
    for (auto _ : state) {
        fftw_execute(plan);
        benchmark::ClobberMemory();
    }
    fftw_destroy_plan(plan);
    setItems(state, a.n);
}

BENCHMARK(BM_LayerForward)->DenseRange(6, 14);
BENCHMARK(BM_FFTWForward)->DenseRange(6, 14);
BENCHMARK(BM_LayerInverse)->DenseRange(6, 14);
BENCHMARK(BM_FFTWInverse)->DenseRange(6, 14);

} // namespace
