// The equalizer display's curves: 32 peaking bands evaluated at 1000 columns and summed, by the
// filter-response evaluator (shared sine table, power form) beside a plain std::complex
// evaluation of the same sections.
#include "CFilterResponse.h"
#include "CObjectKeeper.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <complex>
#include <vector>

namespace {

using namespace lumo;

constexpr int Bands = 32;
constexpr int FilterResponseColumns = 1000;
constexpr double Fs = 48000.0;
constexpr double Low = 20.0, High = 20000.0;
constexpr double Pi = 3.141592653589793;

// Peaking biquads (a0 = 1) spread over the range, with alternating gains.
std::vector<CAudioFilterStackItem*> makeBands()
{
    std::vector<CAudioFilterStackItem*> bands;
    for (int b = 0; b < Bands; ++b) {
        const double f = Low * std::pow(High / Low, (b + 0.5) / Bands);
        const double gainDB = (b % 2 == 0 ? 6.0 : -4.0);
        const double A = std::pow(10.0, gainDB / 40.0);
        const double w = 2.0 * Pi * f / Fs;
        const double alpha = std::sin(w) / (2.0 * 1.4);
        const double a0 = 1.0 + alpha / A;
        auto* s = new CAudioFilterStackItem;
        s->numCoeffs.add((1.0 + alpha * A) / a0);
        s->numCoeffs.add(-2.0 * std::cos(w) / a0);
        s->numCoeffs.add((1.0 - alpha * A) / a0);
        s->denCoeffs.add(-2.0 * std::cos(w) / a0);
        s->denCoeffs.add((1.0 - alpha / A) / a0);
        bands.push_back(s);
    }
    return bands;
}

// The summary curve: the bands' levels added point by point.
void sumLevels(const std::vector<std::vector<double>>& level, std::vector<double>& sum)
{
    for (size_t k = 0; k < sum.size(); ++k) {
        double s = 0.0;
        for (int b = 0; b < Bands; ++b)
            s += level[b][k];
        sum[k] = s;
    }
}

// Times the rebuild of the summary curve: bandLevels(band, grid, levels) fills one band's levels
// at the grid's points, for every band, then the levels are summed.
template <class BandLevels>
void timeRebuilds(benchmark::State& state, BandLevels bandLevels)
{
    const std::vector<CAudioFilterStackItem*> bands = makeBands();
    const CFilterResponse::CGrid grid = CFilterResponse::computeGrid(Low, High, FilterResponseColumns, Fs);
    std::vector<std::vector<double>> level(Bands, std::vector<double>(grid.count));
    std::vector<double> sum(grid.count);
    for (auto _ : state) {
        for (int b = 0; b < Bands; ++b)
            bandLevels(b, *bands[b], grid, level[b]);
        sumLevels(level, sum);
        benchmark::DoNotOptimize(sum.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * Bands * grid.count);
    for (CAudioFilterStackItem* s : bands)
        delete s;
}

void BM_FilterResponseRebuild(benchmark::State& state)
{
    CObjectKeeper<CObject*> keeper(CFilterResponse::create());
    auto* response = static_cast<CFilterResponse*>(keeper.get());
    const int count = CFilterResponse::computeGrid(Low, High, FilterResponseColumns, Fs).count;
    std::vector<std::vector<double>> power(Bands, std::vector<double>(count));
    timeRebuilds(state, [&](int b, const CAudioFilterStackItem& band, const CFilterResponse::CGrid& grid,
                            std::vector<double>& level) {
        response->calcResponse(band, power[b].data(), level.data(), grid.firstAngle, grid.ratio, grid.count, true);
    });
}
BENCHMARK(BM_FilterResponseRebuild);

// The textbook way: H(e^jw) as a complex quotient at every point, then 10 log10 |H|^2.
void BM_FilterResponseComplex(benchmark::State& state)
{
    timeRebuilds(state, [](int, const CAudioFilterStackItem& s, const CFilterResponse::CGrid& grid,
                           std::vector<double>& level) {
        double w = grid.firstAngle;
        for (int k = 0; k < grid.count; ++k, w *= grid.ratio) {
            const std::complex<double> z1 = std::polar(1.0, -w);
            const std::complex<double> z2 = z1 * z1;
            const std::complex<double> h = (s.numCoeffs[0] + s.numCoeffs[1] * z1 + s.numCoeffs[2] * z2) /
                                           (1.0 + s.denCoeffs[0] * z1 + s.denCoeffs[1] * z2);
            level[k] = 10.0 * std::log10(std::norm(h));
        }
    });
}
BENCHMARK(BM_FilterResponseComplex);

} // namespace
