// Image layers drawn into a raster: the page path and the run-length path against a plain
// per-pixel loop written from the formulas, at several visual scales, whole and under random
// clips, and the stated edge cases.
#include "CImageLayer.h"
#include "CImageTexture.h"
#include "CImageTextureProvider.h"
#include "RasterTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace lumo {
namespace {

using uitest::Pixels;
using uitest::refRound;
using uitest::samePixels;

// One page of random pixels, handed out as page 0.
class OnePage : public CImageTextureProvider {
public:
    // The last byte of each pixel is its coverage, so the bytes with i % channels == channels - 1
    // are pushed towards 0 and 255. With one channel that is each byte of the page. Without this,
    // runs of clear and fully opaque samples would be rare in uniformly random data.
    OnePage(int w, int h, int channels, std::mt19937& random)
    {
        page.width = w;
        page.height = h;
        page.channels = channels;
        page.pixels.allocinit(w * h * channels);
        std::uniform_int_distribution<int> byte(0, 255);
        for (int i = 0; i < w * h * channels; ++i) {
            int v = byte(random);
            // Coverage bytes: clear and opaque stretches besides partial ones.
            if (i % channels == channels - 1)
                v = v < 60 ? 0 : (v > 200 ? 255 : v);
            page.pixels.getPtr()[i] = static_cast<unsigned char>(v);
        }
    }
    // Any index but 0 gives null, which the edge-case test relies on when it sets the layer's page
    // to 3.
    const CImageTexture* getTexture(int index) const override { return index == 0 ? &page : nullptr; }
    void registerLayerData(CImageLayerData*) override { }
    CImageTexture page;
};

// Sizes and offsets are in layer pixels, not raster pixels; the draw scales them by the visual
// scale divided by the layer's own scale.
struct Geometry {
    int width, height, offsetX, offsetY;
};

// The draw as the formulas state it, pixel by pixel, reading the page directly.
void referencePageDraw(Pixels& out, const CImageLayerData& d, const CImageTexture& page, int x, int y,
                       const CRectangleInt& clip, const CColor& ramp, double opacity, bool full, double scale)
{
    // k is raster pixels per layer pixel and step its inverse, the distance in layer pixels
    // between two neighbouring samples. A layer scale of 1.5 drawn at scale 1 gives k = 0.667 and
    // step = 1.5.
    const double k = scale / d.scale, step = d.scale / scale;
    // The scaled offset is snapped down to a whole raster pixel, and fx0, fy0 carry the part lost,
    // in layer pixels, so they are zero or negative. With step 1.5, offset -7 scales to -4.67 and
    // snaps to -5; fx0 is then -5 × 1.5 + 7 = -0.5, and a width of 21 draws ceil(21.5 / 1.5) = 15
    // columns.
    const double ax = std::floor(d.offsetX * k), ay = std::floor(d.offsetY * k);
    const double fx0 = ax / k - d.offsetX, fy0 = ay / k - d.offsetY;
    int dw = static_cast<int>(std::ceil((d.width - fx0) * k)), dh = static_cast<int>(std::ceil((d.height - fy0) * k));
    // Shifts the first sample towards the middle of the stretch a raster pixel covers. Shrinking
    // with step 1.5 gives 0.25, the one-to-one draw gives exactly 0, and enlarging with step 0.75
    // gives 0.375. The two branches do not meet at step 1: just below it the shift is nearly 0.5.
    const double half = step >= 1 ? (step - 1) / 2 : step / 2;
    const int X = x + static_cast<int>(ax), Y = y + static_cast<int>(ay);
    // Columns and rows cut off on the left and top are skipped, while dw and dh are cut on the
    // right and bottom but still count from X and Y. The loops therefore run to dw - skipX and dh
    // - skipY, and a negative count draws nothing.
    const int skipX = X < clip.x ? clip.x - X : 0, skipY = Y < clip.y ? clip.y - Y : 0;
    dw = std::min(dw, clip.x + clip.width - X);
    dh = std::min(dh, clip.y + clip.height - Y);
    // Strength is a whole number of 64ths, capped at 64. Opacity 0.37 with an opaque ramp gives
    // 23.68 before rounding. The full flag sets 64 whatever the two opacities are, even 0.
    int R = refRound(64 * ramp.getOpacity() * opacity);
    if (R > 64 || full)
        R = 64;
    const int bpp = d.bytesPerPixel;
    // Skipped pixels must advance the sample position too, or a clipped draw would show a shifted
    // image. With page position 2, step 1.5 and 3 skipped columns the first sample lies at 2 +
    // 0.25 + 4.5 = 6.75.
    const double sx0 = d.pageX + fx0 + half + skipX * step, sy0 = d.pageY + fy0 + half + skipY * step;
    auto at = [&](int px, int py, int byte) { return page.pixels.getPtr()[(py * page.width + px) * bpp + byte]; };
    // A sample past the page's edge reads the edge: the integer parts are clamped to the last
    // pair of columns and rows (a placement inside the page never is), the fractions kept, and
    // a row above the page reads the first row unblended.
    for (int i = 0; i < dh - skipY; ++i) {
        const double sy = sy0 + i * step;
        const int iy = sy >= 0 ? std::min(static_cast<int>(sy), page.height - 2) : 0;
        // The row fraction is truncated to 256ths and stays within 0 to 255, so 256 - g is at
        // least 1 and the upper row keeps some weight.
        const int g = sy >= 0 ? static_cast<int>(256 * (sy - static_cast<int>(sy))) : 0;
        for (int j = 0; j < dw - skipX; ++j) {
            const double sx = sx0 + j * step;
            const double whole = std::floor(sx);
            // Clamping to width - 2 keeps ix + 1 on the page. As the fraction survives the clamp,
            // a sample at exactly 59 on a 60-wide page becomes the pair 58 and 59 with fraction 0
            // and reads column 58.
            const int ix = whole >= 0 ? std::min(static_cast<int>(whole), page.width - 2) : 0;
            const double f = sx - whole;
            // Colour weights add up to 256. Coverage below uses its own, finer weights, which add
            // up to 514 × R; the two fractions are truncated separately, so one cannot be derived
            // from the other without changing bytes.
            const int rs = static_cast<int>(256 * f), ls = 256 - rs;
            const int rc = R * static_cast<int>(514 * f), lc = 514 * R - rc;
            const int cov = bpp - 1;
            // The sum just fits an int: 255 × 514 × 64 × 256 = 2147450880, under the limit of
            // 2147483647. After the shift w is at most 8388480, slightly less than 2^23, which
            // stands for a full blend. Raising the 514 or the strength range would overflow.
            const int w = ((at(ix, iy, cov) * lc + at(ix + 1, iy, cov) * rc) * (256 - g)
                           + (at(ix, iy + 1, cov) * lc + at(ix + 1, iy + 1, cov) * rc) * g) >> 8;
            // Column weights total 256 and so do row weights, so the shift by 16 divides by
            // exactly 65536 and four equal bytes come back unchanged.
            auto interpolated = [&](int byte) {
                return ((at(ix, iy, byte) * ls + at(ix + 1, iy, byte) * rs) * (256 - g)
                        + (at(ix, iy + 1, byte) * ls + at(ix + 1, iy + 1, byte) * rs) * g) >> 16;
            };
            // Four-byte pixels store their colour in reverse channel order, with coverage last.
            // Two-byte pixels hold a shade, looked up in the ramp after interpolation rather than
            // before, then coverage. One-byte pixels are coverage alone and take the ramp's colour
            // at 255.
            int c[3];
            if (bpp == 4)
                c[0] = interpolated(2), c[1] = interpolated(1), c[2] = interpolated(0);
            else
                ramp.getRGB(c[0], c[1], c[2], bpp == 1 ? 255 : interpolated(0));
            uint8_t* p = out.at(X + skipX + j, Y + skipY + i);
            // Three channels are blended and the fourth byte is left as it was. The shift rounds
            // down for negative differences as well, so direction matters: at full weight 0
            // towards 200 stops at 199, while 200 towards 0 arrives at 0.
            for (int ch = 0; ch < 3; ++ch)
                p[ch] = static_cast<uint8_t>(p[ch] + (((c[ch] - p[ch]) * static_cast<long long>(w)) >> 23));
        }
    }
}

// The caller owns the returned layer, which keeps a plain pointer to the provider, so the provider
// must outlive it.
CImageLayer* pageLayer(OnePage& provider, const Geometry& g, int bpp, double layerScale)
{
    auto* layer = new CImageLayer;
    layer->textureProvider = &provider;
    CImageLayerData& d = layer->primary;
    d.scale = layerScale;
    d.width = g.width;
    d.height = g.height;
    d.offsetX = g.offsetX;
    d.offsetY = g.offsetY;
    d.bytesPerPixel = bpp;
    d.page = 0;
    // A margin of 2 keeps samples on the page when an offset snaps back: at scale 0.75 the step is
    // 2, so fx0 stays above -2 and the first sample above 0.
    d.pageX = 2;
    d.pageY = 2;
    return layer;
}

TEST(ImageLayerDraw, PagePathMatchesTheFormulasAtEveryScaleAndClip)
{
    std::mt19937 random(21);
    CColor ramp;
    long pixels = 0;
    for (const int bpp : {1, 2, 4}) {
        OnePage provider(60, 50, bpp, random);
        const Geometry geometries[] = {{40, 30, 0, 0}, {37, 29, 3, -5}, {21, 40, -7, 2}};
        for (const Geometry& g : geometries) {
            std::unique_ptr<CImageLayer> layer(pageLayer(provider, g, bpp, 1.5));
            for (const double scale : {1.0, 1.5, 2.0, 0.75}) {
                for (int round = 0; round < 3; ++round) {
                    uitest::assignTestRamp(ramp, round == 2 ? 0.6 : 1.0);
                    const double opacity = round == 1 ? 0.37 : 1.0;
                    const bool full = round == 2 && bpp == 2;
                    CLinearBitmap raster;
                    uitest::fillRandom(raster, 96, 80, random);
                    Pixels expected(raster);
                    const CRectangleInt clip =
                        round == 0 ? CRectangleInt{0, 0, 96, 80} : uitest::randomRect(96, 80, random);
                    const int x = 10 + round, y = 12 - round;
                    const CLinearBitmap before;
                    // Kept from before the draw, so that the unclipped draw further down starts
                    // from the same random background; blending depends on what lies underneath.
                    Pixels unclippedStart(raster);
                    raster.drawImageLayer(layer.get(), x, y, clip, &ramp, opacity, full, scale);
                    // A random clip may be empty. The expected pixels then stay at the starting
                    // image, which checks that the draw changes nothing.
                    if (clip.width > 0 && clip.height > 0)
                        referencePageDraw(expected, layer->primary, provider.page, x, y, clip, ramp, opacity, full,
                                          scale);
                    ASSERT_TRUE(samePixels(raster, expected, {.withFourthByte = true}))
                        << "bpp " << bpp << " scale " << scale << " round " << round;
                    pixels += static_cast<long>(clip.width) * clip.height;
                    // A clipped draw equals the unclipped one inside the clip.
                    CLinearBitmap whole;
                    whole.resize(96, 80);
                    std::memcpy(whole.getPixels(), unclippedStart.bytes.data(), unclippedStart.bytes.size());
                    whole.drawImageLayer(layer.get(), x, y, {0, 0, 96, 80}, &ramp, opacity, full, scale);
                    // Rows are compared inside the clip alone, four bytes per pixel, since outside
                    // it the two rasters are meant to differ.
                    for (int py = clip.y; py < clip.y + clip.height; ++py)
                        ASSERT_EQ(std::memcmp(whole.pixelAt(clip.x, py), raster.pixelAt(clip.x, py), clip.width * 4),
                                  0);
                }
            }
        }
    }
    EXPECT_GE(pixels, 10000);
}

// The page is fully covered and the raster starts black, so drawn pixels can be counted by a red
// value other than 0.
TEST(ImageLayerDraw, PagePathEdgeCases)
{
    std::mt19937 random(22);
    OnePage provider(40, 40, 1, random);
    for (int i = 0; i < 40 * 40; ++i)
        provider.page.pixels.getPtr()[i] = 255;
    CColor ramp;
    ramp.assignLinear(200, 100, 0);
    std::unique_ptr<CImageLayer> layer(pageLayer(provider, {10, 10, 0, 0}, 1, 1.5));
    struct Case {
        const char* name;
        double scale;
        CRectangleInt clip;
        double opacity;
        bool full;
        // Counted over the whole row, so it also catches pixels drawn outside the clip. Ten layer
        // columns at step 1.5 give ceil(6.67) = 7.
        int drawnWidth; // pixels changed in row 5
        // The expected value (200 × 8388480) >> 23 is 199, one short of the ramp's 200. A value of
        // -1 leaves the pixel unchecked, as where (5, 5) lies outside the clip.
        int red;        // at (5, 5), from 0
    } cases[] = {
        // Own scale: exact samples, R = 64, coverage 255 × 514 × 64 = 8388480 of 8388608.
        {"own scale", 1.5, {0, 0, 64, 64}, 1, false, 10, (200 * 8388480) >> 23},
        {"visual scale 1 draws 2/3", 1.0, {0, 0, 64, 64}, 1, false, 7, -1},
        {"clip left of the layer", 1.5, {0, 0, 5, 64}, 1, false, 5, -1},
        {"clip entirely left", 1.5, {0, 0, 0, 64}, 1, false, 0, -1},
        {"full strength ignores opacity 0", 1.5, {0, 0, 64, 64}, 0, true, 10, (200 * 8388480) >> 23},
        {"opacity 0 draws nothing", 1.5, {0, 0, 64, 64}, 0, false, 0, 0},
    };
    for (const Case& c : cases) {
        CLinearBitmap raster;
        uitest::fillWith(raster, 64, 64, 0, 0, 0);
        raster.drawImageLayer(layer.get(), 0, 0, c.clip, &ramp, c.opacity, c.full, c.scale);
        int drawn = 0;
        for (int x = 0; x < 64; ++x)
            drawn += raster.pixelAt(x, 5)[0] != 0;
        EXPECT_EQ(drawn, c.drawnWidth) << c.name;
        if (c.red >= 0) {
            EXPECT_EQ(raster.pixelAt(5, 5)[0], c.red) << c.name;
        }
    }
    // A clip whose right edge is at or left of the layer's first column draws nothing.
    for (const int right : {10, 7}) {
        CLinearBitmap r;
        uitest::fillWith(r, 64, 64, 0, 0, 0);
        const Pixels before(r);
        // The layer starts at column 10, so a right edge of 10 leaves a width of 0 and a right
        // edge of 7 leaves -3; the negative count must not be taken for a large one.
        r.drawImageLayer(layer.get(), 10, 0, {0, 0, right, 64}, &ramp, 1, false, 1.5);
        EXPECT_TRUE(samePixels(r, before)) << right;
    }
    // A page the provider lacks, a 0-wide layer, a page of another pixel kind: nothing.
    CLinearBitmap raster;
    uitest::fillWith(raster, 64, 64, 0, 0, 0);
    const Pixels blank(raster);
    // Each unusable setting is put back before the next is made, so that each of the three draws
    // has a single reason to draw nothing. They share one raster, compared once at the end.
    layer->primary.page = 3;
    raster.drawImageLayer(layer.get(), 0, 0, {0, 0, 64, 64}, &ramp, 1, false, 1.5);
    layer->primary.page = 0;
    layer->primary.width = 0;
    raster.drawImageLayer(layer.get(), 0, 0, {0, 0, 64, 64}, &ramp, 1, false, 1.5);
    layer->primary.width = 10;
    layer->primary.bytesPerPixel = 2;
    raster.drawImageLayer(layer.get(), 0, 0, {0, 0, 64, 64}, &ramp, 1, false, 1.5);
    EXPECT_TRUE(samePixels(raster, blank));
}

// At the layer's own scale on whole pixels every sample is a whole page pixel. A scale a hair
// below it samples the same pixels with weights that round to (1, 0, 0, 0) and so goes the
// filtered way: both must give the same bytes. Further off, the draw must still be filtered.
TEST(ImageLayerDraw, OneToOneDrawEqualsTheFilteredDraw)
{
    std::mt19937 random(23);
    CColor ramp;
    constexpr double LayerScale = 1.5;
    // The side matters. Slightly below the own scale the step is just over 1 and the shift is
    // almost 0, so at column 40 the fraction is about 4e-11 and both 256 × f and 514 × f truncate
    // to 0. Slightly above it the shift would be almost 0.5 and neighbouring pixels would be
    // blended.
    const double hairBelow = LayerScale * (1 - 1e-12);
    struct Case {
        const char* name;
        int bpp;
        Geometry g;
        int pageX, pageY, x, y;
        CRectangleInt clip;
        double opacity;
        bool full;
        // The offsets in these cases are all 0: a non-zero one, scaled by a factor just under 1,
        // could snap down to the previous pixel and move the filtered draw.
        double rampOpacity;
    } cases[] = {
        {"grey coverage", 1, {40, 30, 0, 0}, 2, 2, 10, 12, {0, 0, 96, 80}, 1, false, 1},
        {"shaded, faded", 2, {37, 29, 0, 0}, 5, 2, 3, 7, {0, 0, 96, 80}, 0.37, false, 0.6},
        {"shaded, full strength", 2, {21, 40, 0, 0}, 2, 2, 50, 30, {0, 0, 96, 80}, 0, true, 1},
        {"colour", 4, {40, 30, 0, 0}, 2, 2, 10, 12, {0, 0, 96, 80}, 1, false, 1},
        {"colour, clipped on every side", 4, {40, 40, 0, 0}, 3, 2, -5, -6, {4, 3, 20, 17}, 0.8, false, 1},
        {"grey, off the raster's right", 1, {40, 30, 0, 0}, 2, 2, 70, 60, {0, 0, 96, 80}, 1, false, 1},
        {"colour, past the page's edge", 4, {40, 20, 0, 0}, 40, 2, 10, 12, {0, 0, 96, 80}, 1, false, 1},
        {"shaded, above the page", 2, {30, 20, 0, 0}, 2, -4, 10, 12, {0, 0, 96, 80}, 1, false, 1},
    };
    for (const Case& c : cases) {
        OnePage provider(60, 50, c.bpp, random);
        std::unique_ptr<CImageLayer> layer(pageLayer(provider, c.g, c.bpp, LayerScale));
        layer->primary.pageX = c.pageX;
        layer->primary.pageY = c.pageY;
        uitest::assignTestRamp(ramp, c.rampOpacity);
        CLinearBitmap own;
        uitest::fillRandom(own, 96, 80, random);
        const Pixels start(own);
        CLinearBitmap filtered;
        filtered.resize(96, 80);
        std::memcpy(filtered.getPixels(), start.bytes.data(), start.bytes.size());
        own.drawImageLayer(layer.get(), c.x, c.y, c.clip, &ramp, c.opacity, c.full, LayerScale);
        filtered.drawImageLayer(layer.get(), c.x, c.y, c.clip, &ramp, c.opacity, c.full, hairBelow);
        // Guards the comparisons that follow, which two draws that both did nothing would pass.
        EXPECT_FALSE(samePixels(own, start)) << c.name << ": nothing drawn";
        EXPECT_TRUE(samePixels(own, Pixels(filtered), {.withFourthByte = true})) << c.name;
        Pixels expected(start);
        // Agreement between the two draws alone would miss an error they share, so the result is
        // also held against the formulas.
        referencePageDraw(expected, layer->primary, provider.page, c.x, c.y, c.clip, ramp, c.opacity, c.full,
                          LayerScale);
        EXPECT_TRUE(samePixels(own, expected, {.withFourthByte = true})) << c.name;

        // Just off the own scale the samples fall between page pixels and are blended.
        layer->primary.offsetX = 3;
        layer->primary.offsetY = -2;
        for (const double scale : {LayerScale * 0.999, LayerScale * 1.001, 1.0}) {
            CLinearBitmap off;
            off.resize(96, 80);
            std::memcpy(off.getPixels(), start.bytes.data(), start.bytes.size());
            off.drawImageLayer(layer.get(), c.x, c.y, c.clip, &ramp, c.opacity, c.full, scale);
            Pixels blended(start);
            referencePageDraw(blended, layer->primary, provider.page, c.x, c.y, c.clip, ramp, c.opacity, c.full,
                              scale);
            EXPECT_TRUE(samePixels(off, blended, {.withFourthByte = true})) << c.name << " at scale " << scale;
        }
    }
}

// The 20 × 20 layer is larger than the 8 × 6 page, and the other reaches out through its offsets.
// With pageX at 100 each sample is clamped to columns 6 and 7; with -5, pageY is -2, as integer
// division truncates towards zero.
TEST(ImageLayerDraw, DamagedPlacementsNeverReadOutsideThePage)
{
    // A layer placed across the page's edges (as damaged data might name it) draws with clamped
    // samples: past an edge it shows the edge pixels, as the reference reads them; the
    // sanitizers watch the reads, and valid placements are untouched (see above).
    std::mt19937 random(23);
    OnePage provider(8, 6, 2, random);
    CColor ramp;
    uitest::assignTestRamp(ramp);
    int drawn = 0;
    for (const Geometry& g : {Geometry{20, 20, 0, 0}, Geometry{8, 6, -3, -3}}) {
        std::unique_ptr<CImageLayer> layer(pageLayer(provider, g, 2, 1.5));
        for (const int pageX : {-5, 0, 6, 100}) {
            layer->primary.pageX = pageX;
            layer->primary.pageY = pageX / 2;
            for (const double scale : {0.3, 1.0, 2.25}) {
                CLinearBitmap raster;
                uitest::fillWith(raster, 64, 64, 0, 0, 0);
                Pixels expected(raster);
                const Pixels blank(raster);
                raster.drawImageLayer(layer.get(), 3, 3, {0, 0, 64, 64}, &ramp, 1, false, scale);
                referencePageDraw(expected, layer->primary, provider.page, 3, 3, {0, 0, 64, 64}, ramp, 1, false,
                                  scale);
                ASSERT_TRUE(samePixels(raster, expected, {.withFourthByte = true}))
                    << "layer " << g.width << " x " << g.height << " page x " << pageX << " scale " << scale;
                // There are 2 × 4 × 3 = 24 draws. A few may stay blank, because at scale 0.3 the
                // step is 5 and the small layer yields just a handful of samples, which can fall
                // on clear coverage.
                drawn += samePixels(raster, blank) ? 0 : 1;
            }
        }
    }
    // The cases draw something: the comparisons are not of two blank rasters.
    EXPECT_GE(drawn, 20);
}

// The expected image comes from an ordinary layer instead of referencePageDraw, which converts
// positions to int before clamping them and so cannot take values this large.
TEST(ImageLayerDraw, AbsurdLayerScalesSampleThePageEdge)
{
    // A stored layer scale so large that the sample positions pass any int (a damaged image set)
    // draws one pixel from the page's last pixels, blended by the position's fraction, as a layer
    // placed there at a sane scale would.
    std::mt19937 random(24);
    OnePage provider(8, 6, 2, random);
    CColor ramp;
    uitest::assignTestRamp(ramp);
    const struct {
        double layerScale;
        // At layer scale 1e12 the shift is (1e12 - 1) / 2, which ends in .5, as scale 2 does with
        // its shift of 0.5. From 1e18 on, doubles of this size hold whole numbers only, so the
        // fraction is 0, as at scale 1.
        double sameFractionScale; // 2: halfway between pixels, 1: on a pixel
    } cases[] = {{1e12, 2.0}, {1e18, 1.0}, {1e300, 1.0}};
    for (const auto& c : cases) {
        // A side equal to the layer scale draws exactly one pixel at visual scale 1, matching the
        // single pixel that the huge scale leaves: ceil(4 / 1e12) = 1.
        const int side = static_cast<int>(c.sameFractionScale);
        std::unique_ptr<CImageLayer> edge(pageLayer(provider, {side, side, 0, 0}, 2, c.sameFractionScale));
        // On the 8 × 6 page, (6, 4) is the upper left of the last pair of columns and rows, where
        // the clamped samples of the huge layer end up.
        edge->primary.pageX = 6;
        edge->primary.pageY = 4;
        CLinearBitmap expected;
        uitest::fillWith(expected, 16, 16, 0, 0, 0);
        const Pixels blank(expected);
        expected.drawImageLayer(edge.get(), 3, 3, {0, 0, 16, 16}, &ramp, 1, false, 1.0);
        ASSERT_FALSE(samePixels(expected, blank));

        std::unique_ptr<CImageLayer> layer(pageLayer(provider, {4, 4, 0, 0}, 2, c.layerScale));
        CLinearBitmap raster;
        uitest::fillWith(raster, 16, 16, 0, 0, 0);
        raster.drawImageLayer(layer.get(), 3, 3, {0, 0, 16, 16}, &ramp, 1, false, 1.0);
        EXPECT_TRUE(samePixels(raster, expected, {.withFourthByte = true})) << c.layerScale;
    }
}

// ---- LayerRun-length path ----

struct LayerRun {
    // Kind 0 is a clear run, kind 1 has a coverage byte at the end of each pixel, and kind 2 is
    // opaque and stores no coverage, so its pixels are one byte shorter.
    int kind;
    std::vector<std::vector<uint8_t>> pixels; // one entry per pixel (kind 0: empty entries)
};

// Encodes rows of runs; an empty row is stored clear.
std::vector<uint8_t> encodeRows(const std::vector<std::vector<LayerRun>>& rows)
{
    std::vector<std::vector<uint8_t>> encoded;
    for (const auto& row : rows) {
        std::vector<uint8_t> bytes;
        for (const LayerRun& run : row) {
            const int length = static_cast<int>(run.pixels.size());
            // The low two bits hold the kind and the top five a length up to 31. Three pixels of
            // kind 2 give 2 | 3 << 3 = 26.
            if (length < 32)
                bytes.push_back(static_cast<uint8_t>(run.kind | length << 3));
            else {
                // Bit 2 marks a second length byte, counting 32s. Forty pixels of kind 1 give 1 |
                // 4 | 8 << 3 = 69 followed by 1, read back as 8 + 32 × 1. The longest run this
                // form can hold is 31 + 255 × 32 = 8191.
                bytes.push_back(static_cast<uint8_t>(run.kind | 4 | (length & 31) << 3));
                bytes.push_back(static_cast<uint8_t>(length >> 5));
            }
            for (const auto& p : run.pixels)
                bytes.insert(bytes.end(), p.begin(), p.end());
        }
        encoded.push_back(bytes);
    }
    // The data starts with the row count in two bytes, low byte first, then a four-byte offset for
    // each row, counted from the start of the data. With 3 rows the first run byte lies at 2 + 4 ×
    // 3 = 14.
    std::vector<uint8_t> out{static_cast<uint8_t>(rows.size()), static_cast<uint8_t>(rows.size() >> 8)};
    int offset = 2 + 4 * static_cast<int>(rows.size());
    for (const auto& e : encoded) {
        // Offset 0 can stand for a clear row because the row count occupies that place, so no
        // stored row begins there.
        const int o = e.empty() ? 0 : offset;
        for (int i = 0; i < 4; ++i)
            out.push_back(static_cast<uint8_t>(o >> (8 * i)));
        offset += static_cast<int>(e.size());
    }
    for (const auto& e : encoded)
        out.insert(out.end(), e.begin(), e.end());
    return out;
}

// Keeps the runs in decoded form beside the layer, so the reference can draw them without a
// decoder of its own.
struct RunLayer {
    std::unique_ptr<CImageLayer> layer;
    std::vector<std::vector<LayerRun>> rows;
};

RunLayer randomRunLayer(int width, int height, int bpp, std::mt19937& random)
{
    RunLayer out{std::make_unique<CImageLayer>(), {}};
    // Lengths from 1 to 40 produce both header forms, as the longer one begins at 32.
    std::uniform_int_distribution<int> byte(0, 255), kind(0, 2), length(1, 40);
    for (int y = 0; y < height; ++y) {
        std::vector<LayerRun> row;
        if (y % 7 != 3) // some rows clear
            for (int x = 0; x < width;) {
                LayerRun run{kind(random), {}};
                // The last run is cut at the layer's width, so each row that is not clear covers
                // exactly that many columns.
                const int n = std::min(length(random), width - x);
                for (int i = 0; i < n; ++i) {
                    std::vector<uint8_t> p;
                    // For one-byte layers a run of kind 2 has no pixel bytes at all; its header is
                    // the whole run.
                    const int bytes = run.kind == 1 ? bpp : (run.kind == 2 ? bpp - 1 : 0);
                    for (int b = 0; b < bytes; ++b)
                        p.push_back(static_cast<uint8_t>(byte(random)));
                    run.pixels.push_back(p);
                }
                row.push_back(run);
                x += n;
            }
        out.rows.push_back(row);
    }
    CImageLayerData& d = out.layer->primary;
    d.scale = 1.5;
    d.width = width;
    d.height = height;
    d.bytesPerPixel = bpp;
    d.page = -1;
    const std::vector<uint8_t> bytes = encodeRows(out.rows);
    CBuffer<unsigned char, 48> buffer;
    buffer.allocinit(static_cast<int>(bytes.size()));
    std::memcpy(buffer.getPtr(), bytes.data(), bytes.size());
    d.setRunLengthData(buffer);
    return out;
}

void referenceRunDraw(Pixels& out, const RunLayer& layer, int x, int y, const CRectangleInt& clip, const CColor& ramp,
                      double opacity, bool fullStrength)
{
    const CImageLayerData& d = layer.layer->primary;
    // Strength here is in 32768ths, finer than the 64ths of the page path, so the two paths can
    // differ slightly at the same opacity.
    const int Q = std::clamp(refRound(32768 * ramp.getOpacity() * opacity), 0, 32768);
    // From 32640, which is 255 / 256 of full, the draw counts as full strength. Opacity 0.99609375
    // lands exactly on it, and 0.996 gives 32637 and still blends.
    const bool full = fullStrength || Q >= 32640;
    for (int r = 0; r < d.height; ++r) {
        int col = 0;
        for (const LayerRun& run : layer.rows[r])
            for (const auto& p : run.pixels) {
                // The column advances before any pixel is skipped; clear and clipped pixels take
                // up their place, and later runs would otherwise slide left.
                const int px = x + col++, py = y + r;
                if (!uitest::inside(clip, px, py) || run.kind == 0)
                    continue;
                int c[3];
                const int bpp = d.bytesPerPixel;
                if (bpp == 4)
                    c[0] = p[2], c[1] = p[1], c[2] = p[0];
                else
                    ramp.getRGB(c[0], c[1], c[2], bpp == 2 ? p[0] : 255);
                uint8_t* q = out.at(px, py);
                for (int k = 0; k < 3; ++k) {
                    if (run.kind == 1) {
                        // Coverage 255 at full strength moves 255 / 256 of the way, so 0 towards
                        // 200 gives 199, whereas a run of kind 2 stores 200 exactly. Below full
                        // strength the shift is 8 bits for coverage plus 15 for Q, and the product
                        // stays within an int: 255 × 255 × 32639 is under 2^31.
                        const int cov = p[bpp - 1];
                        q[k] = static_cast<uint8_t>(full ? q[k] + (((c[k] - q[k]) * cov) >> 8)
                                                         : q[k] + (((c[k] - q[k]) * cov * Q) >> 23));
                    } else
                        q[k] = static_cast<uint8_t>(full ? c[k] : q[k] + (((c[k] - q[k]) * Q) >> 15));
                }
            }
    }
}

// The eight opacities include both sides of the full-strength threshold; round 5 fades by the ramp
// instead, and round 6 combines opacity 0 with the full flag, which must win.
TEST(ImageLayerDraw, RunLengthPathMatchesTheFormulasUnderRandomClips)
{
    std::mt19937 random(24);
    CColor ramp;
    long pixels = 0;
    for (const int bpp : {1, 2, 4}) {
        RunLayer layer = randomRunLayer(70, 45, bpp, random);
        for (int round = 0; round < 8; ++round) {
            const double opacities[] = {1.0, 0.5, 0.99609375, 0.996, 0.2, 1.0, 0.0, 0.7};
            uitest::assignTestRamp(ramp, round == 5 ? 0.3 : 1.0);
            const bool full = round == 6;
            CLinearBitmap raster;
            uitest::fillRandom(raster, 90, 70, random);
            Pixels expected(raster);
            const CRectangleInt clip = round < 3 ? CRectangleInt{0, 0, 90, 70} : uitest::randomRect(90, 70, random);
            // Positions run from -5 to 24, so the 70-wide layer can hang over the left, top and
            // right edges of the 90 × 70 raster.
            const int x = static_cast<int>(random() % 30) - 5, y = static_cast<int>(random() % 30) - 5;
            // Drawn one to one whatever the visual scale.
            const double scale = 1.5 - 0.25 * (round % 3);
            raster.drawImageLayer(layer.layer.get(), x, y, clip, &ramp, opacities[round], full, scale);
            Pixels clipped(raster.getWidth(), raster.getHeight());
            const double k = scale / 1.5;
            if (scale == 1.5 || (std::ceil(70 * k) >= 70 && std::ceil(45 * k) >= 45))
                referenceRunDraw(expected, layer, x, y, raster.clipToRaster(clip), ramp, opacities[round], full);
            else {
                // Fewer drawn columns and rows than the layer has: the reference draws the part.
                const int partW = static_cast<int>(std::ceil(70 * k)), partH = static_cast<int>(std::ceil(45 * k));
                const CRectangleInt part{x, y, partW, partH};
                CRectangleInt both = raster.clipToRaster(clip);
                // The right and bottom edges are taken before both.x and both.y move, since they
                // are computed from the old corner. Rectangles that do not meet end with width or
                // height 0.
                const int x1 = std::min(both.x + both.width, part.x + part.width);
                const int y1 = std::min(both.y + both.height, part.y + part.height);
                both.x = std::max(both.x, part.x), both.y = std::max(both.y, part.y);
                both.width = std::max(0, x1 - both.x), both.height = std::max(0, y1 - both.y);
                referenceRunDraw(expected, layer, x, y, both, ramp, opacities[round], full);
            }
            ASSERT_TRUE(samePixels(raster, expected, {.withFourthByte = true}))
                << "bpp " << bpp << " round " << round;
            pixels += static_cast<long>(clip.width) * clip.height;
        }
    }
    EXPECT_GE(pixels, 10000);
}

// With 12 rows the count and offsets take 50 bytes, so cuts every 7 bytes fall inside that table
// as well as inside headers and pixels.
TEST(ImageLayerDraw, CutRunLengthDataNeverReadsPastItsEnd)
{
    // Loaded sets are checked, but run-time data is taken as given: every cut of a valid layer
    // draws no more than its intact rows and runs (the sanitizers watch the reads).
    std::mt19937 random(25);
    CColor ramp;
    uitest::assignTestRamp(ramp);
    RunLayer layer = randomRunLayer(30, 12, 4, random);
    const std::vector<uint8_t> full = encodeRows(layer.rows);
    CLinearBitmap whole;
    uitest::fillWith(whole, 40, 20, 0, 0, 0);
    // The intact layer has to be drawn first, because the loop replaces its run-length data.
    whole.drawImageLayer(layer.layer.get(), 1, 1, {0, 0, 40, 20}, &ramp, 0.7, false, 1.5);
    for (size_t cut = 0; cut < full.size(); cut += 7) {
        CBuffer<unsigned char, 48> buffer;
        buffer.allocinit(static_cast<int>(cut));
        // At cut 0 there is nothing to copy, and memcpy must not be given a null pointer even for
        // zero bytes.
        if (cut > 0)
            std::memcpy(buffer.getPtr(), full.data(), cut);
        layer.layer->primary.setRunLengthData(buffer);
        CLinearBitmap raster;
        uitest::fillWith(raster, 40, 20, 0, 0, 0);
        raster.drawImageLayer(layer.layer.get(), 1, 1, {0, 0, 40, 20}, &ramp, 0.7, false, 1.5);
        // The check is one-sided: pixels may be missing after a cut, but a pixel that does appear
        // must have the value the intact layer gives it.
        for (int y = 0; y < 20; ++y)
            for (int x = 0; x < 40; ++x)
                if (raster.pixelAt(x, y)[0] != 0) {
                    ASSERT_EQ(raster.pixelAt(x, y)[0], whole.pixelAt(x, y)[0]) << cut << ": " << x << "," << y;
                }
    }
}

TEST(ImageLayerDraw, RunLengthStrengthThreshold)
{
    // One opaque shade-255 run of kind 2: full strength stores, below it blends by Q / 32768.
    struct Case {
        double opacity;
        int red; // from 0 towards 200
    } cases[] = {{1.0, 200}, {0.99609375, 200}, {0.996, (200 * 32637) >> 15}, {0.5, 100}, {0.0, 0}};
    // In a one-byte layer these three pixels hold no bytes, so the encoded layer is 7 bytes: row
    // count 1, offset 6 and the single header 26.
    RunLayer layer{std::make_unique<CImageLayer>(), {{LayerRun{2, {{}, {}, {}}}}}};
    CImageLayerData& d = layer.layer->primary;
    d.width = 3, d.height = 1, d.bytesPerPixel = 1, d.page = -1, d.scale = 1.5;
    const std::vector<uint8_t> bytes = encodeRows(layer.rows);
    CBuffer<unsigned char, 48> buffer;
    buffer.allocinit(static_cast<int>(bytes.size()));
    std::memcpy(buffer.getPtr(), bytes.data(), bytes.size());
    d.setRunLengthData(buffer);
    CColor ramp;
    ramp.assignLinear(200, 0, 0);
    for (const Case& c : cases) {
        CLinearBitmap raster;
        uitest::fillWith(raster, 4, 1, 0, 0, 0);
        raster.drawImageLayer(layer.layer.get(), 0, 0, {0, 0, 4, 1}, &ramp, c.opacity, false, 1.5);
        // Column 2 is the last pixel of the run and column 3 the first beyond it, which must stay
        // black. At opacity 0.5, Q is 16384 and red is (200 × 16384) >> 15 = 100; at 0.996 it is
        // 199.
        EXPECT_EQ(raster.pixelAt(2, 0)[0], c.red) << c.opacity;
        EXPECT_EQ(raster.pixelAt(3, 0)[0], 0);
    }
}

} // namespace
} // namespace lumo
