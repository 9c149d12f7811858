// The row kernels of one-to-one layer drawing against their per-pixel forms: every destination
// byte with every coverage at a spread of layer strengths, and rows of every length from 0 to 37 at
// odd addresses with clear, opaque and partial stretches, with and without a ramp table, and
// blocks of rows at their strides.
#include "RasterLayerRows.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <vector>

namespace lumo {
namespace {

// Stretches of clear and opaque coverage besides partial values, as glyphs and rings have.
uint8_t layerRowsCoverByte(std::mt19937& random)
{
    const int v = std::uniform_int_distribution<int>(0, 255)(random);
    return static_cast<uint8_t>(v < 90 ? 0 : (v > 190 ? 255 : v));
}

// The widest steps this processor has, and the baseline ones every x86-64 processor has.
constexpr raster::LayerSteps LayerRowsSteps[] = {raster::LayerSteps::Widest, raster::LayerSteps::Baseline};

const char* layerRowsStepsName(raster::LayerSteps steps)
{
    return steps == raster::LayerSteps::Widest ? "widest steps" : "baseline steps";
}

std::vector<uint8_t> layerRowsRandomBytes(size_t n, std::mt19937& random)
{
    std::vector<uint8_t> bytes(n);
    for (uint8_t& b : bytes)
        b = static_cast<uint8_t>(std::uniform_int_distribution<int>(0, 255)(random));
    return bytes;
}

TEST(RasterLayerRows, GreyRowEqualsThePerPixelFormForEveryByteCoverageAndStrength)
{
    // Pixel k starts at destination byte k mod 256 and has coverage k / 256.
    constexpr int Count = 65536;
    std::mt19937 random(71);
    std::vector<uint8_t> start(4 * Count);
    std::vector<uint8_t> cover(Count);
    for (int k = 0; k < Count; ++k) {
        for (int ch = 0; ch < 3; ++ch)
            start[4 * k + ch] = static_cast<uint8_t>(k & 255);
        start[4 * k + 3] = static_cast<uint8_t>(random());
        cover[k] = static_cast<uint8_t>(k >> 8);
    }
    const int colours[][3] = {{0, 0, 0}, {255, 255, 255}, {1, 128, 254}, {127, 0, 255}, {230, 230, 230}};
    // Full strength has a path of its own; the others share one, so a spread of them suffices.
    for (const raster::LayerSteps steps : LayerRowsSteps)
        for (const int R : {0, 1, 2, 17, 32, 33, 63, 64})
            for (const auto& c : colours) {
                std::vector<uint8_t> fast = start, plain = start;
                raster::blendLayerBlockGrey(fast.data(), 0, cover.data(), 0, Count, 1, c[0], c[1], c[2], R, steps);
                raster::scalar::blendLayerRowGrey(plain.data(), cover.data(), Count, c[0], c[1], c[2], R);
                ASSERT_EQ(fast, plain) << layerRowsStepsName(steps) << ", strength " << R << ", colour " << c[0] << " "
                                       << c[1] << " " << c[2];
            }
    // The per-pixel form itself: opaque coverage at full strength lands one short of the colour
    // from below and on it from above, as the 23-bit weight 255 · 32896 < 2^23 gives.
    uint8_t below[4] = {0, 0, 0, 9}, above[4] = {255, 255, 255, 9};
    const uint8_t opaque = 255;
    raster::scalar::blendLayerRowGrey(below, &opaque, 1, 255, 255, 255, 64);
    raster::scalar::blendLayerRowGrey(above, &opaque, 1, 0, 0, 0, 64);
    EXPECT_EQ((std::vector<int>{below[0], below[1], below[2], below[3]}), (std::vector<int>{254, 254, 254, 9}));
    EXPECT_EQ((std::vector<int>{above[0], above[1], above[2], above[3]}), (std::vector<int>{0, 0, 0, 9}));
}

TEST(RasterLayerRows, EveryKindEqualsThePerPixelFormOnOddLengthsAndAddresses)
{
    std::mt19937 random(72);
    std::vector<uint8_t> table = layerRowsRandomBytes(768, random);
    struct Kind {
        const char* name;
        int bytesPerPixel;
        bool withTable;
    } kinds[] = {
        {"grey", 1, false}, {"shaded with a table", 2, true}, {"shaded white", 2, false}, {"colour", 4, false}};
    for (const raster::LayerSteps steps : LayerRowsSteps)
        for (const Kind& kind : kinds)
            for (const int R : {0, 1, 31, 63, 64})
                for (int count = 0; count <= 37; ++count)
                    for (int misalign = 0; misalign < 3; ++misalign) {
                        // One spare pixel and byte before the row put it at odd addresses.
                        std::vector<uint8_t> source(static_cast<size_t>(count * kind.bytesPerPixel + 3));
                        for (size_t i = 0; i < source.size(); ++i)
                            source[i] = (static_cast<int>(i) + kind.bytesPerPixel - misalign) % kind.bytesPerPixel
                                                == kind.bytesPerPixel - 1
                                            ? layerRowsCoverByte(random)
                                            : static_cast<uint8_t>(random());
                        const std::vector<uint8_t> start =
                            layerRowsRandomBytes(static_cast<size_t>(4 * count + 4), random);
                        std::vector<uint8_t> fast = start, plain = start;
                        // Offset 1 also moves the destination by a pixel, which stays untouched.
                        uint8_t* f = fast.data() + (misalign == 1 ? 4 : 0);
                        uint8_t* p = plain.data() + (misalign == 1 ? 4 : 0);
                        const uint8_t* s = source.data() + misalign;
                        if (kind.bytesPerPixel == 1) {
                            raster::blendLayerBlockGrey(f, 0, s, 0, count, 1, 200, 17, 90, R, steps);
                            raster::scalar::blendLayerRowGrey(p, s, count, 200, 17, 90, R);
                        } else if (kind.bytesPerPixel == 2) {
                            const uint8_t* t = kind.withTable ? table.data() : nullptr;
                            raster::blendLayerBlockShaded(f, 0, s, 0, count, 1, t, R, steps);
                            raster::scalar::blendLayerRowShaded(p, s, count, t, R);
                        } else {
                            raster::blendLayerBlockColour(f, 0, s, 0, count, 1, R, steps);
                            raster::scalar::blendLayerRowColour(p, s, count, R);
                        }
                        ASSERT_EQ(fast, plain) << layerRowsStepsName(steps) << ", " << kind.name << ", strength " << R
                                               << ", " << count << " pixels, offset "
                                               << misalign;
                        // Bytes past the row and every fourth byte are left alone.
                        for (int k = 0; k < count; ++k)
                            ASSERT_EQ(f[4 * k + 3], start[static_cast<size_t>(f - fast.data()) + 4 * k + 3])
                                << kind.name;
                        for (size_t b = static_cast<size_t>(f - fast.data()) + 4 * count; b < fast.size(); ++b)
                            ASSERT_EQ(fast[b], start[b]) << kind.name << ": byte past the row";
                    }
}

TEST(RasterLayerRows, BlocksEqualTheirRowsOneByOneAndKeepTheBytesBetweenRows)
{
    std::mt19937 random(74);
    const std::vector<uint8_t> table = layerRowsRandomBytes(768, random);
    constexpr int Rows = 7;
    constexpr long DstStride = 4 * 107; // wider than any block: bytes between rows must stay
    for (const raster::LayerSteps steps : LayerRowsSteps)
        for (const int bpp : {1, 2, 4})
            for (const int R : {40, 64})
                for (const int count : {1, 3, 8, 13, 24, 101}) { // 101 × 7 packs the ramp
                    const long srcStride = static_cast<long>(bpp) * count + 5;
                    std::vector<uint8_t> source(static_cast<size_t>(srcStride * Rows));
                    for (size_t i = 0; i < source.size(); ++i)
                        source[i] = static_cast<int>(i % srcStride) % bpp == bpp - 1 ? layerRowsCoverByte(random)
                                                                                      : static_cast<uint8_t>(random());
                    const std::vector<uint8_t> start =
                        layerRowsRandomBytes(static_cast<size_t>(DstStride * Rows), random);
                    std::vector<uint8_t> fast = start, plain = start;
                    if (bpp == 1)
                        raster::blendLayerBlockGrey(fast.data(), DstStride, source.data(), srcStride, count, Rows, 9,
                                                    250, 128, R, steps);
                    else if (bpp == 2)
                        raster::blendLayerBlockShaded(fast.data(), DstStride, source.data(), srcStride, count, Rows,
                                                      table.data(), R, steps);
                    else
                        raster::blendLayerBlockColour(fast.data(), DstStride, source.data(), srcStride, count, Rows, R,
                                                      steps);
                    for (int y = 0; y < Rows; ++y) {
                        uint8_t* d = plain.data() + y * DstStride;
                        const uint8_t* q = source.data() + y * srcStride;
                        if (bpp == 1)
                            raster::scalar::blendLayerRowGrey(d, q, count, 9, 250, 128, R);
                        else if (bpp == 2)
                            raster::scalar::blendLayerRowShaded(d, q, count, table.data(), R);
                        else
                            raster::scalar::blendLayerRowColour(d, q, count, R);
                    }
                    ASSERT_EQ(fast, plain) << layerRowsStepsName(steps) << ", " << bpp << " bytes a pixel, strength "
                                           << R << ", " << count << " pixels";
                    EXPECT_NE(fast, start) << bpp << " bytes a pixel, " << count << " pixels: nothing drawn";
                }
}

TEST(RasterLayerRows, ClearCoverageLeavesTheRowAndFullCoverageTakesTheColour)
{
    std::mt19937 random(73);
    const std::vector<uint8_t> start = layerRowsRandomBytes(4 * 19, random);
    const std::vector<uint8_t> clear(19 * 4, 0);
    std::vector<uint8_t> row = start;
    raster::blendLayerBlockGrey(row.data(), 0, clear.data(), 0, 19, 1, 255, 0, 0, 64);
    raster::blendLayerBlockColour(row.data(), 0, clear.data(), 0, 19, 1, 64);
    raster::blendLayerBlockShaded(row.data(), 0, clear.data(), 0, 19, 1, nullptr, 64);
    EXPECT_EQ(row, start);

    // Opaque colour pixels over a row that already holds that colour keep it.
    std::vector<uint8_t> bgra(19 * 4);
    std::vector<uint8_t> same(start);
    for (int k = 0; k < 19; ++k) {
        bgra[4 * k] = same[4 * k + 2];
        bgra[4 * k + 1] = same[4 * k + 1];
        bgra[4 * k + 2] = same[4 * k];
        bgra[4 * k + 3] = 255;
    }
    raster::blendLayerBlockColour(same.data(), 0, bgra.data(), 0, 19, 1, 64);
    EXPECT_EQ(same, start);
}

} // namespace
} // namespace lumo
