// The raster's primitives on a 128 × 128 sector, each beside the nearest operation of pixman or
// cairo in the same run (compiled in when the library is found):
//   filled rectangle at opacity 1 and 0.5        pixman_image_fill_rectangles, OVER
//   merge of two rasters at 0.5                  pixman composite OVER with a constant mask
//   2-byte atlas layer at visual scale 1.0       pixman bilinear composite of an A8 mask, same
//   (layer scale 1.5, drawn 120 × 120)           transform, solid colour source
//   200-point brush polyline of width 1.5        cairo stroke of the same path and width
#include "CBrush.h"
#include "CColor.h"
#include "CImageLayer.h"
#include "CImageTexture.h"
#include "CImageTextureProvider.h"
#include "CLinearBitmap.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <random>
#include <vector>

#ifdef LUMO_BENCH_HAVE_PIXMAN
#include <pixman.h>
#endif
#ifdef LUMO_BENCH_HAVE_CAIRO
#include <cairo.h>
#endif

using namespace lumo;

namespace {

// Edge of the square sector in pixels. The drawings are placed to fit inside it: the layer covers
// pixels 4 to 123 on both axes, and the polyline runs from x = 4 to x = 123.4.
constexpr int Side = 128;
constexpr int LayerSide = 180; // layer pixels; 120 destination pixels at visual scale 1.0

// The generator is seeded anew in each call, so buffers of equal length get equal bytes, in every
// run and for each library. Only the low 8 bits of each number are kept.
void fillNoise(unsigned char* p, size_t n)
{
    std::mt19937 random(5);
    for (size_t i = 0; i < n; ++i)
        p[i] = static_cast<unsigned char>(random());
}

// The layer's page: shade rising to the right, coverage of a soft disc, replicated margins.
class BenchPage : public CImageTextureProvider {
public:
    // Builds a page of 185 × 185 pixels with the 180 × 180 layer at (2, 2), which leaves a margin
    // of 2 pixels at the left and top and 3 at the right and bottom.
    BenchPage()
    {
        const int side = LayerSide + 5;
        page.width = page.height = side;
        page.channels = 2;
        page.pixels.allocinit(side * side * 2);
        coverage.resize(static_cast<size_t>(LayerSide) * LayerSide);
        for (int y = 0; y < side; ++y)
            for (int x = 0; x < side; ++x) {
                // Page to layer coordinates, clamped so that a margin pixel repeats the nearest
                // edge pixel: x = 0 gives lx = 0, and x = 184 gives 182, clamped to 179. A filter
                // reaching past the layer's edge then still reads the layer's own values.
                const int lx = std::min(std::max(x - 2, 0), LayerSide - 1), ly = std::min(std::max(y - 2, 0), LayerSide - 1);
                const double d = std::hypot(lx - LayerSide / 2.0, ly - LayerSide / 2.0);
                // Coverage is 255 up to a distance of 81.625 from the centre and 0 from 88 on,
                // with a linear ramp between: d = 85 gives 3 * 40 = 120. As 88 is less than the 89
                // pixels to the nearest edge, the layer's rim and the margins have no coverage.
                const int cover = static_cast<int>(std::min(255.0, std::max(0.0, (88 - d) * 40)));
                // Two bytes per pixel, shade first and coverage second, rows following each other
                // without padding.
                unsigned char* p = page.pixels.getPtr() + (y * side + x) * 2;
                // Runs from 0 at lx = 0 to 253 at lx = 179, since 179 * 255 / 180 is cut to an
                // integer.
                p[0] = static_cast<unsigned char>(lx * 255 / LayerSide);
                p[1] = static_cast<unsigned char>(cover);
                // Margin pixels are left out: they would only write the clamped edge values a
                // second time.
                if (x >= 2 && y >= 2 && x < LayerSide + 2 && y < LayerSide + 2)
                    coverage[static_cast<size_t>(ly) * LayerSide + lx] = static_cast<unsigned char>(cover);
            }
        // The layer keeps this object's address, so a BenchPage has to stay where it was
        // constructed for as long as the layer is drawn.
        layer.textureProvider = this;
        layer.primary.scale = 1.5;
        layer.primary.width = layer.primary.height = LayerSide;
        layer.primary.bytesPerPixel = 2;
        layer.primary.page = 0;
        layer.primary.pageX = layer.primary.pageY = 2;
    }
    // Index 0 is the page named in layer.primary.page; there is no other, so any other index gives
    // null.
    const CImageTexture* getTexture(int index) const override { return index == 0 ? &page : nullptr; }
    void registerLayerData(CImageLayerData*) override { }

    CImageTexture page;
    CImageLayer layer;
    std::vector<unsigned char> coverage; // the layer's coverage alone, for the A8 mask
};

// A disc brush of width 1.5 (stamp size 3, 16 × 16 phases).
std::unique_ptr<CBrush> makeBrush()
{
    auto brush = std::make_unique<CBrush>();
    brush->width = 1.5;
    brush->halfWidth = 0.75;
    brush->stampSize = 3;
    brush->subPixelBits = 4;
    CBuffer<unsigned char, 48> stamps;
    // One stamp of 3 × 3 bytes for each of the 256 phases, 2304 bytes in all.
    stamps.allocinit(9 * 256);
    for (int phase = 0; phase < 256; ++phase)
        for (int py = 0; py < 3; ++py)
            for (int px = 0; px < 3; ++px) {
                // The low four bits of the phase move the centre to the right and the high four
                // move it down, in sixteenths of a pixel. Phase 33 gives cx = 0.8125 and cy =
                // 0.875. The furthest centre, 1.6875, plus the radius 0.75 is 2.4375, so the disc
                // never leaves the 3-pixel stamp.
                const double cx = 0.75 + (phase & 15) / 16.0, cy = 0.75 + (phase >> 4) / 16.0;
                int inside = 0;
                // Coverage by counting an 8 × 8 grid of sample points in the pixel, s % 8 being
                // the column and s / 8 the row; 0.5625 is the radius 0.75 squared.
                for (int s = 0; s < 64; ++s) {
                    const double dx = px + (s % 8 + 0.5) / 8 - cx, dy = py + (s / 8 + 0.5) / 8 - cy;
                    inside += dx * dx + dy * dy <= 0.5625;
                }
                // All 64 samples inside give 255, and 32 give 127. Phase 33, row 1, column 2 lands
                // at 297 + 3 + 2 = 302.
                stamps.getPtr()[phase * 9 + py * 3 + px] = static_cast<unsigned char>(inside * 255 / 64);
            }
    brush->setStamps(stamps);
    return brush;
}

// Shared by the brush and the cairo benchmark, so both draw the same path. y stays within 50 of
// 64, that is between 14 and 114, so the line never runs out of the sector.
std::vector<CPoint> polyline200()
{
    std::vector<CPoint> pts;
    for (int i = 0; i < 200; ++i)
        pts.emplace_back(4 + i * 0.6, 64 + 50 * std::sin(i * 0.11) * std::cos(i * 0.017));
    return pts;
}

void BM_FilledRect(benchmark::State& state)
{
    // The argument is a percentage, as benchmark arguments are integers: 50 becomes 0.5.
    const double opacity = state.range(0) / 100.0;
    CLinearBitmap raster;
    raster.resize(Side, Side);
    fillNoise(raster.getPixels(), Side * Side * 4);
    CColor ramp;
    ramp.assignLinear(200, 120, 40);
    for (auto _ : state) {
        raster.drawFilledRect({0, 0, Side, Side}, &ramp, 200, opacity);
        benchmark::DoNotOptimize(raster.getPixels());
    }
    // Items are pixels, 16384 a pass, so the rate can be set beside the pixman benchmark's.
    state.SetItemsProcessed(state.iterations() * Side * Side);
}
BENCHMARK(BM_FilledRect)->Arg(100)->Arg(50);

void BM_MergeFrom(benchmark::State& state)
{
    CLinearBitmap raster, source;
    raster.resize(Side, Side);
    source.resize(Side, Side);
    fillNoise(raster.getPixels(), Side * Side * 4);
    fillNoise(source.getPixels(), Side * Side * 4);
    for (auto _ : state) {
        raster.mergeFrom(source, 0.5);
        benchmark::DoNotOptimize(raster.getPixels());
    }
    state.SetItemsProcessed(state.iterations() * Side * Side);
}
BENCHMARK(BM_MergeFrom);

void BM_DrawImageLayer(benchmark::State& state)
{
    BenchPage page;
    CLinearBitmap raster;
    raster.resize(Side, Side);
    fillNoise(raster.getPixels(), Side * Side * 4);
    CColor ramp;
    ramp.assign(200, 120, 40, 0.5, 1, 0);
    for (auto _ : state) {
        // Drawn at (4, 4), the same place and size as in BM_PixmanBilinearMask.
        raster.drawImageLayer(&page.layer, 4, 4, {0, 0, Side, Side}, &ramp, 1.0, false, 1.0);
        benchmark::DoNotOptimize(raster.getPixels());
    }
    state.SetItemsProcessed(state.iterations() * 120 * 120);
}
BENCHMARK(BM_DrawImageLayer);

void BM_BrushPolyline(benchmark::State& state)
{
    const auto brush = makeBrush();
    const std::vector<CPoint> pts = polyline200();
    CLinearBitmap raster;
    raster.resize(Side, Side);
    fillNoise(raster.getPixels(), Side * Side * 4);
    CColor ramp;
    ramp.assignLinear(255, 255, 255);
    for (auto _ : state) {
        // The count is passed beside a raw pointer and has to agree with the length polyline200
        // returns.
        raster.drawPolyLine(pts.data(), 200, 0, 0, brush.get(), {0, 0, Side, Side}, &ramp, 255, 1.0);
        benchmark::DoNotOptimize(raster.getPixels());
    }
}
BENCHMARK(BM_BrushPolyline);

#ifdef LUMO_BENCH_HAVE_PIXMAN
// pixman draws straight into bits and does not own them. The destructor releases the image before
// the vector is freed; a copy of this struct would release the same image twice.
struct PixmanSector {
    std::vector<uint32_t> bits = std::vector<uint32_t>(Side * Side);
    pixman_image_t* image;
    PixmanSector()
    {
        fillNoise(reinterpret_cast<unsigned char*>(bits.data()), bits.size() * 4);
        image = pixman_image_create_bits(PIXMAN_x8b8g8r8, Side, Side, bits.data(), Side * 4);
    }
    ~PixmanSector() { pixman_image_unref(image); }
};

void BM_PixmanFillRectangles(benchmark::State& state)
{
    PixmanSector sector;
    // 0xFFFF is full opacity in pixman's 16-bit channels; 0x8000 is 32768 of 65535, about a half.
    const uint16_t alpha = state.range(0) == 100 ? 0xFFFF : 0x8000;
    // Premultiplied, as pixman takes it.
    const pixman_color_t colour{static_cast<uint16_t>(200 * 257 * alpha / 0xFFFF),
                                static_cast<uint16_t>(120 * 257 * alpha / 0xFFFF),
                                static_cast<uint16_t>(40 * 257 * alpha / 0xFFFF), alpha};
    const pixman_rectangle16_t rect{0, 0, Side, Side};
    for (auto _ : state) {
        pixman_image_fill_rectangles(PIXMAN_OP_OVER, sector.image, &colour, 1, &rect);
        benchmark::DoNotOptimize(sector.bits.data());
    }
    state.SetItemsProcessed(state.iterations() * Side * Side);
}
BENCHMARK(BM_PixmanFillRectangles)->Arg(100)->Arg(50);

void BM_PixmanCompositeConstantMask(benchmark::State& state)
{
    PixmanSector sector, source;
    // Only the mask's alpha scales the source here, so its colour channels can stay zero.
    const pixman_color_t half{0, 0, 0, 0x8000};
    pixman_image_t* mask = pixman_image_create_solid_fill(&half);
    for (auto _ : state) {
        pixman_image_composite32(PIXMAN_OP_OVER, source.image, mask, sector.image, 0, 0, 0, 0, 0, 0, Side, Side);
        benchmark::DoNotOptimize(sector.bits.data());
    }
    pixman_image_unref(mask);
    state.SetItemsProcessed(state.iterations() * Side * Side);
}
BENCHMARK(BM_PixmanCompositeConstantMask);

void BM_PixmanBilinearMask(benchmark::State& state)
{
    BenchPage page;
    PixmanSector sector;
    // With null bits pixman allocates the pixels and chooses the stride itself, which is why the
    // rows are copied one by one at that stride.
    pixman_image_t* mask =
        pixman_image_create_bits(PIXMAN_a8, LayerSide, LayerSide, nullptr, 0);
    for (int y = 0; y < LayerSide; ++y)
        std::memcpy(reinterpret_cast<unsigned char*>(pixman_image_get_data(mask)) + y * pixman_image_get_stride(mask),
                    page.coverage.data() + y * LayerSide, LayerSide);
    pixman_transform_t transform;
    // A pixman transform maps destination to source coordinates: a scale of 1.5 makes 120
    // destination pixels span the mask's 180.
    pixman_transform_init_scale(&transform, pixman_double_to_fixed(1.5), pixman_double_to_fixed(1.5));
    pixman_image_set_transform(mask, &transform);
    // Needed because pixman samples the nearest pixel unless told otherwise.
    pixman_image_set_filter(mask, PIXMAN_FILTER_BILINEAR, nullptr, 0);
    // Multiplying by 257 widens 8 bits to 16 exactly, 255 becoming 65535.
    const pixman_color_t colour{200 * 257, 120 * 257, 40 * 257, 0xFFFF};
    pixman_image_t* solid = pixman_image_create_solid_fill(&colour);
    for (auto _ : state) {
        pixman_image_composite32(PIXMAN_OP_OVER, solid, mask, sector.image, 0, 0, 0, 0, 4, 4, 120, 120);
        benchmark::DoNotOptimize(sector.bits.data());
    }
    pixman_image_unref(solid);
    pixman_image_unref(mask);
    state.SetItemsProcessed(state.iterations() * 120 * 120);
}
BENCHMARK(BM_PixmanBilinearMask);
#endif

#ifdef LUMO_BENCH_HAVE_CAIRO
void BM_CairoStroke(benchmark::State& state)
{
    const std::vector<CPoint> pts = polyline200();
    std::vector<unsigned char> bits(Side * Side * 4);
    fillNoise(bits.data(), bits.size());
    // The surface uses bits in place, so the vector has to outlive it; both cairo objects are
    // released before the function returns.
    cairo_surface_t* surface = cairo_image_surface_create_for_data(bits.data(), CAIRO_FORMAT_RGB24, Side, Side, Side * 4);
    cairo_t* cr = cairo_create(surface);
    cairo_set_line_width(cr, 1.5);
    cairo_set_source_rgb(cr, 1, 1, 1);
    for (auto _ : state) {
        // cairo_stroke clears the current path, so each pass builds it again and the building is
        // timed as well.
        cairo_move_to(cr, pts[0].x, pts[0].y);
        for (size_t i = 1; i < pts.size(); ++i)
            cairo_line_to(cr, pts[i].x, pts[i].y);
        cairo_stroke(cr);
        cairo_surface_flush(surface);
        benchmark::DoNotOptimize(bits.data());
    }
    cairo_destroy(cr);
    cairo_surface_destroy(surface);
}
BENCHMARK(BM_CairoStroke);
#endif

} // namespace
