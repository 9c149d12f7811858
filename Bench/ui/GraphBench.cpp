// One frame of the equalizer's graph at 1000 columns by 250 rows, with 5 and with 32 peaking
// bands all shown: a display frame evaluates every band, sums them and turns the levels into
// rows, then strokes the summary (2.25 px) and every band (1.5 px) into the 128-pixel sectors of
// the area, each curve cut to the sector's columns as the view cuts it; a fade frame only strokes
// again. Budgets: a display frame within 2.5 ms, a tenth of
// the 25 ms frame at 40 fps; a fade frame within 1 ms.
//
// Reference: cairo stroking the same polylines at the same widths into one surface of the whole
// area (BM_GraphCairoStroke), when cairo is installed.
#include "../../Tests/UI/BrushTestSupport.h"
#include "CBrush.h"
#include "CColor.h"
#include "CFilterResponse.h"
#include "CLinearBitmap.h"
#include "CObjectKeeper.h"
#include "CPoint.h"

#include <benchmark/benchmark.h>

#ifdef LUMO_BENCH_HAVE_CAIRO
#include <cairo.h>
#endif

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

namespace {

using namespace lumo;

constexpr int GraphColumns = 1000;
constexpr int GraphRows = 250;
constexpr int GraphSector = 128;
constexpr double GraphRate = 48000.0;
constexpr double GraphLow = 20.0, GraphHigh = 16000.0;
constexpr double GraphGainLow = -9.0, GraphGainHigh = 9.0;

// The graph's curves: band k a peaking section at its place on the axis, ±5 dB by turns.
struct GraphScene {
    explicit GraphScene(int bands) : sections(static_cast<size_t>(bands))
    {
        const double pi = 3.141592653589793;
        for (int b = 0; b < bands; ++b) {
            const double w = 2.0 * pi * GraphLow * std::pow(GraphHigh / GraphLow, (b + 0.5) / bands) / GraphRate;
            const double a = std::pow(10.0, (b % 2 == 0 ? 5.0 : -5.0) / 40.0), alpha = std::sin(w) / 2.8;
            const double norm = 1.0 + alpha / a;
            CAudioFilterStackItem& s = sections[static_cast<size_t>(b)];
            for (double c : {(1.0 + alpha * a) / norm, -2.0 * std::cos(w) / norm, (1.0 - alpha * a) / norm})
                s.numCoeffs.add(c);
            s.denCoeffs.add(-2.0 * std::cos(w) / norm);
            s.denCoeffs.add((1.0 - alpha / a) / norm);
        }
        grid = CFilterResponse::computeGrid(GraphLow, GraphHigh, GraphColumns, GraphRate);
        power.assign(static_cast<size_t>(grid.count), 0.0);
        level.assign(sections.size(), std::vector<double>(static_cast<size_t>(grid.count)));
        sum.assign(static_cast<size_t>(grid.count), 0.0);
        curves.assign(sections.size() + 1, std::vector<CPoint>(static_cast<size_t>(grid.count)));
        raster.resize(GraphSector, GraphSector);
        ramp.assignLinear(230, 200, 120);
    }

    // Levels of every band, their sum, and the rows of all curves (the summary first).
    void rebuild()
    {
        for (size_t b = 0; b < sections.size(); ++b)
            response->calcResponse(sections[b], power.data(), level[b].data(), grid.firstAngle, grid.ratio,
                                   grid.count, true);
        for (int k = 0; k < grid.count; ++k) {
            double s = 0.0;
            for (const std::vector<double>& band : level)
                s += band[static_cast<size_t>(k)];
            sum[static_cast<size_t>(k)] = s;
        }
        const double r = GraphGainHigh - GraphGainLow;
        for (size_t c = 0; c < curves.size(); ++c) {
            const std::vector<double>& values = c == 0 ? sum : level[c - 1];
            for (int k = 0; k < grid.count; ++k)
                curves[c][static_cast<size_t>(k)] = CPoint{static_cast<double>(k),
                                                           (1.0 - (values[static_cast<size_t>(k)] - GraphGainLow) / r) * GraphRows};
        }
    }

    // Every curve stroked into every sector of the area, each sector cut to its own part.
    void stroke()
    {
        for (int sy = 0; sy < GraphRows; sy += GraphSector)
            for (int sx = 0; sx < GraphColumns; sx += GraphSector) {
                const CRectangleInt clip{0, 0, std::min(GraphSector, GraphColumns - sx), std::min(GraphSector, GraphRows - sy)};
                for (size_t c = 0; c < curves.size(); ++c) {
                    // One point per column: only the sector's columns and a brush's reach beside them,
                    // as the view cuts them.
                    const CBrush* brush = c == 0 ? wide.get() : thin.get();
                    const int margin = static_cast<int>(std::ceil(0.5 * brush->width)) + 1;
                    const int first = std::max(sx - margin, 0);
                    const int used = std::min(grid.count - first, clip.width + 2 * margin + 1);
                    raster.drawPolyLine(curves[c].data() + first, used, -sx, -sy, brush, clip, &ramp, 255, 1.0);
                }
            }
        benchmark::DoNotOptimize(raster.getPixels());
    }

    CObjectKeeper<CObject*> keeper{CFilterResponse::create()};
    CFilterResponse* response = static_cast<CFilterResponse*>(keeper.get());
    std::vector<CAudioFilterStackItem> sections;
    CFilterResponse::CGrid grid;
    std::vector<double> power, sum;
    std::vector<std::vector<double>> level;
    std::vector<std::vector<CPoint>> curves;
    // The product's brushes of these widths, as the tests make them.
    std::unique_ptr<CBrush> thin = uitest::makeBrush(1.5, 3), wide = uitest::makeBrush(2.25, 4);
    CLinearBitmap raster;
    CColor ramp;
};

void BM_GraphDisplayFrame(benchmark::State& state)
{
    GraphScene scene(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        scene.rebuild();
        scene.stroke();
    }
}
BENCHMARK(BM_GraphDisplayFrame)->Arg(5)->Arg(32)->Unit(benchmark::kMillisecond);

void BM_GraphFadeFrame(benchmark::State& state)
{
    GraphScene scene(static_cast<int>(state.range(0)));
    scene.rebuild();
    for (auto _ : state)
        scene.stroke();
}
BENCHMARK(BM_GraphFadeFrame)->Arg(5)->Arg(32)->Unit(benchmark::kMillisecond);

#ifdef LUMO_BENCH_HAVE_CAIRO
void BM_GraphCairoStroke(benchmark::State& state)
{
    GraphScene scene(static_cast<int>(state.range(0)));
    scene.rebuild();
    std::vector<unsigned char> bits(static_cast<size_t>(GraphColumns) * GraphRows * 4, 40);
    cairo_surface_t* surface =
        cairo_image_surface_create_for_data(bits.data(), CAIRO_FORMAT_RGB24, GraphColumns, GraphRows, GraphColumns * 4);
    cairo_t* cr = cairo_create(surface);
    cairo_set_source_rgb(cr, 230 / 255.0, 200 / 255.0, 120 / 255.0);
    for (auto _ : state) {
        for (size_t c = 0; c < scene.curves.size(); ++c) {
            cairo_set_line_width(cr, c == 0 ? 2.25 : 1.5);
            const std::vector<CPoint>& pts = scene.curves[c];
            cairo_move_to(cr, pts[0].x, pts[0].y);
            for (size_t i = 1; i < pts.size(); ++i)
                cairo_line_to(cr, pts[i].x, pts[i].y);
            cairo_stroke(cr);
        }
        cairo_surface_flush(surface);
        benchmark::DoNotOptimize(bits.data());
    }
    cairo_destroy(cr);
    cairo_surface_destroy(surface);
}
BENCHMARK(BM_GraphCairoStroke)->Arg(5)->Arg(32)->Unit(benchmark::kMillisecond);
#endif

} // namespace
