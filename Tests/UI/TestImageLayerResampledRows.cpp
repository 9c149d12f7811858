// Resampled image layers mix each pair of page rows once and weigh neighbouring columns of the
// mix. Checked here: the row mix against its per-byte form and the plain formula, and whole draws
// at the product's layer scale against the bilinear formula written out per pixel, on every pixel
// kind, at strengths 0 to 64, across the page's edges and on pages too wide for the stack mix.
#include "CImageLayer.h"
#include "CImageTexture.h"
#include "CImageTextureProvider.h"
#include "RasterLayerRows.h"
#include "RasterTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>
#include <random>
#include <vector>

namespace lumo {
namespace {

TEST(ImageLayerResampledRows, RowMixEqualsTheFormulaForEveryBytePairFractionAndLength)
{
    // Every pair of bytes once, then odd lengths at odd addresses.
    std::vector<uint8_t> upper(65536 + 64), lower(65536 + 64);
    for (int k = 0; k < 65536; ++k) {
        upper[k] = static_cast<uint8_t>(k & 255);
        lower[k] = static_cast<uint8_t>(k >> 8);
    }
    std::mt19937 random(85);
    for (size_t k = 65536; k < upper.size(); ++k) {
        upper[k] = static_cast<uint8_t>(random());
        lower[k] = static_cast<uint8_t>(random());
    }
    const raster::LayerSteps kinds[] = {raster::LayerSteps::Widest, raster::LayerSteps::Baseline};
    for (const raster::LayerSteps steps : kinds)
        for (const int g : {0, 1, 64, 127, 128, 192, 255, 256}) {
            std::vector<uint16_t> fast(65536, 0xdead), plain(65536, 0xbeef);
            raster::mixPageRows(fast.data(), upper.data(), lower.data(), 65536, g, steps);
            raster::scalar::mixPageRows(plain.data(), upper.data(), lower.data(), 65536, g);
            ASSERT_EQ(fast, plain) << "fraction " << g;
            for (int k = 0; k < 65536; ++k)
                ASSERT_EQ(fast[k], upper[k] * (256 - g) + lower[k] * g) << "fraction " << g << ", pair " << k;
            for (int length = 0; length <= 37; ++length) {
                // The entries past the length stay as they were.
                std::vector<uint16_t> row(length + 3, 7), expected(length + 3, 7);
                raster::mixPageRows(row.data() + 1, upper.data() + 65537, lower.data() + 65539, length, g, steps);
                for (int k = 0; k < length; ++k)
                    expected[k + 1] = static_cast<uint16_t>(upper[65537 + k] * (256 - g) + lower[65539 + k] * g);
                ASSERT_EQ(row, expected) << "fraction " << g << ", length " << length;
            }
        }
}

class ResampledRowsPage : public CImageTextureProvider {
public:
    ResampledRowsPage(int w, int h, int channels, std::mt19937& random)
    {
        page.width = w;
        page.height = h;
        page.channels = channels;
        page.pixels.allocinit(w * h * channels);
        for (int i = 0; i < w * h * channels; ++i) {
            int v = static_cast<int>(random() & 255);
            // Coverage: clear and opaque stretches besides partial values.
            if (i % channels == channels - 1)
                v = v < 70 ? 0 : (v > 190 ? 255 : v);
            page.pixels.getPtr()[i] = static_cast<unsigned char>(v);
        }
    }
    const CImageTexture* getTexture(int index) const override { return index == 0 ? &page : nullptr; }
    void registerLayerData(CImageLayerData*) override { }
    CImageTexture page;
};

// The bilinear draw as written out per pixel, for a layer at layer scale 1.5 drawn at scale 1
// on offset 0, unclipped in a raster that holds it.
void resampledRowsReference(uitest::Pixels& out, const CImageLayerData& d, const CImageTexture& page, int x, int y,
                            const CColor* ramp, int R)
{
    const double step = 1.5, half = 0.25;
    const int bpp = d.bytesPerPixel;
    const int dw = static_cast<int>(std::ceil(d.width / step)), dh = static_cast<int>(std::ceil(d.height / step));
    auto at = [&](int px, int py, int byte) { return page.pixels.getPtr()[(py * page.width + px) * bpp + byte]; };
    for (int i = 0; i < dh; ++i) {
        const double sy = d.pageY + half + i * step;
        const int iy = sy >= 0 ? std::min(static_cast<int>(sy), page.height - 2) : 0;
        const int g = sy >= 0 ? static_cast<int>(256 * (sy - std::floor(sy))) : 0;
        for (int j = 0; j < dw; ++j) {
            const double sx = d.pageX + half + j * step;
            const double whole = std::floor(sx);
            const int ix = whole >= 0 ? std::min(static_cast<int>(whole), page.width - 2) : 0;
            const double f = sx - whole;
            const int rs = static_cast<int>(256 * f), ls = 256 - rs;
            const int rc = R * static_cast<int>(514 * f), lc = 514 * R - rc;
            auto mixed = [&](int byte, int left, int right) {
                return (at(ix, iy, byte) * left + at(ix + 1, iy, byte) * right) * (256 - g)
                       + (at(ix, iy + 1, byte) * left + at(ix + 1, iy + 1, byte) * right) * g;
            };
            const int w = mixed(bpp - 1, lc, rc) >> 8;
            int c[3] = {255, 255, 255};
            if (bpp == 4) {
                c[0] = mixed(2, ls, rs) >> 16, c[1] = mixed(1, ls, rs) >> 16, c[2] = mixed(0, ls, rs) >> 16;
            } else if (ramp != nullptr) {
                ramp->getRGB(c[0], c[1], c[2], bpp == 1 ? 255 : mixed(0, ls, rs) >> 16);
            }
            uint8_t* p = out.at(x + j, y + i);
            for (int ch = 0; ch < 3; ++ch)
                p[ch] = static_cast<uint8_t>(p[ch] + (((c[ch] - p[ch]) * static_cast<long long>(w)) >> 23));
        }
    }
}

struct ResampledRowsCase {
    const char* name;
    int pageWidth, pageHeight;
    int width, height, pageX, pageY;
};

TEST(ImageLayerResampledRows, DrawsAtTheProductLayerScaleEqualTheFormulaOnEveryKindAndStrength)
{
    // Inside the page; over its right and bottom edges (clamped columns and rows); and a layer
    // whose mixed rows are wider than the stack holds.
    const ResampledRowsCase cases[] = {
        {"inside", 64, 48, 41, 33, 3, 5},
        {"odd and tiny", 9, 7, 3, 2, 1, 0},
        {"over the edges", 40, 30, 45, 31, 7, 4},
        {"wide", 1800, 6, 1790, 5, 2, 1},
    };
    std::mt19937 random(851);
    CColor ramp;
    uitest::assignTestRamp(ramp);
    for (const ResampledRowsCase& k : cases)
        for (const int bpp : {1, 2, 4}) {
            ResampledRowsPage provider(k.pageWidth, k.pageHeight, bpp, random);
            auto layer = std::make_unique<CImageLayer>();
            layer->textureProvider = &provider;
            CImageLayerData& d = layer->primary;
            d.scale = 1.5;
            d.width = k.width;
            d.height = k.height;
            d.bytesPerPixel = bpp;
            d.page = 0;
            d.pageX = k.pageX;
            d.pageY = k.pageY;
            for (const int R : {0, 1, 31, 63, 64})
                for (const bool withRamp : {false, true}) {
                    CLinearBitmap raster;
                    const int rw = static_cast<int>(std::ceil(k.width / 1.5)) + 5;
                    const int rh = static_cast<int>(std::ceil(k.height / 1.5)) + 4;
                    uitest::fillRandom(raster, rw, rh, random);
                    uitest::Pixels expected(raster);
                    const CColor* shades = withRamp ? &ramp : nullptr;
                    raster.drawImageLayer(layer.get(), 3, 2, {0, 0, rw, rh}, shades, R / 64.0, false, 1.0);
                    resampledRowsReference(expected, d, provider.page, 3, 2, shades, R);
                    ASSERT_TRUE(uitest::samePixels(raster, expected, {.withFourthByte = true}))
                        << k.name << ", bpp " << bpp << ", strength " << R << (withRamp ? ", ramp" : "");
                }
        }
}

// A row of tiles drawn at once gives the bytes of each tile drawn in turn, one to one (abutting
// tiles blended as one span) and resampled (rows mixed once for every tile), with the tiles
// abutting, overlapping and spaced, clipped inside a tile at either end and not clipped, on every
// pixel kind and at strengths none, partial and full.
TEST(ImageLayerResampledRows, ARowOfTilesEqualsEachTileDrawnInTurn)
{
    std::mt19937 random(4021);
    CColor ramp;
    uitest::assignTestRamp(ramp);
    for (const int bpp : {1, 2, 4}) {
        ResampledRowsPage provider(40, 30, bpp, random);
        auto layer = std::make_unique<CImageLayer>();
        layer->textureProvider = &provider;
        CImageLayerData& d = layer->primary;
        d.scale = 1.5;
        d.width = 7;
        d.height = 9;
        d.bytesPerPixel = bpp;
        d.page = 0;
        d.pageX = 3;
        d.pageY = 2;
        for (const double scale : {1.5, 1.0})
            for (const int pitch : {7, 5, 3, 6, 9})
                for (const int count : {1, 2, 13})
                    for (const CRectangleInt clip : {CRectangleInt{0, 0, 128, 40}, CRectangleInt{9, 3, 60, 5}})
                        for (const int R : {0, 40, 64}) {
                            SCOPED_TRACE(::testing::Message() << "bpp " << bpp << ", scale " << scale << ", pitch "
                                                              << pitch << ", count " << count << ", clip x "
                                                              << clip.x << ", strength " << R);
                            CLinearBitmap once, inTurn;
                            uitest::fillRandom(once, 128, 40, random);
                            inTurn.resize(128, 40);
                            std::copy_n(once.getPixels(), 128 * 40 * 4, inTurn.getPixels());
                            once.drawImageLayerTilesX(layer.get(), 4, pitch, count, 6, clip, &ramp, R / 64.0, R == 64,
                                                      scale);
                            for (int t = 0; t < count; ++t)
                                inTurn.drawImageLayer(layer.get(), 4 + t * pitch, 6, clip, &ramp, R / 64.0, R == 64,
                                                      scale);
                            ASSERT_TRUE(uitest::samePixels(once, uitest::Pixels(inTurn), {.withFourthByte = true}));
                        }
    }
}

} // namespace
} // namespace lumo
