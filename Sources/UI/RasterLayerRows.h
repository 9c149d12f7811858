#pragma once
// Rows of an image layer drawn one to one (at its own scale on whole pixels): each destination
// pixel takes one page pixel, its coverage a and the layer strength R (0 to 64) giving the
// weight w = 514 a R, and every colour byte becomes
//
//   d + (((c - d) w) >> 23)
//
// with c the layer's colour for that pixel; the fourth byte is left alone. The block functions
// walk eight pixels at a time on AVX2 (where the processor has it) or four on SSE2, and give
// exactly the bytes of the per-pixel forms in `scalar`, which stay for checking them.
#include <cstdint>

namespace lumo::raster {

// Which steps a block takes: the widest the processor has, or the baseline (SSE2) ones, which
// tests check on every processor.
enum class LayerSteps { Widest, Baseline };

// Each takes a block of rows, count pixels wide: row y starts at dst + y × dstStride and reads
// its source from src + y × srcStride.
// Coverage only (one byte a pixel): every pixel takes the colour r, g, b.
void blendLayerBlockGrey(unsigned char* dst, long dstStride, const unsigned char* cover, long coverStride, int count,
                         int rows, int r, int g, int b, int R, LayerSteps steps = LayerSteps::Widest);
// Shade and coverage (two bytes a pixel): the colour is the ramp table's entry for the shade
// (red at s, green at 256 + s, blue at 512 + s), or white without a table.
void blendLayerBlockShaded(unsigned char* dst, long dstStride, const unsigned char* pairs, long pairsStride,
                           int count, int rows, const unsigned char* table, int R,
                           LayerSteps steps = LayerSteps::Widest);
// Blue, green, red, coverage (four bytes a pixel).
void blendLayerBlockColour(unsigned char* dst, long dstStride, const unsigned char* bgra, long bgraStride, int count,
                           int rows, int R, LayerSteps steps = LayerSteps::Widest);

// Two page rows weighed by a row fraction g (0 to 256), byte by byte:
//
//   out[k] = upper[k] (256 - g) + lower[k] g
//
// at most 255 × 256, so sixteen bits hold it. A resampled draw mixes its two rows once and
// then weighs neighbouring columns of the mix; the sums are the same integers.
void mixPageRows(uint16_t* out, const unsigned char* upper, const unsigned char* lower, int count, int g,
                 LayerSteps steps = LayerSteps::Widest);

// One row at a time, pixel by pixel.
namespace scalar {
void mixPageRows(uint16_t* out, const unsigned char* upper, const unsigned char* lower, int count, int g);
void blendLayerRowGrey(unsigned char* dst, const unsigned char* cover, int count, int r, int g, int b, int R);
void blendLayerRowShaded(unsigned char* dst, const unsigned char* pairs, int count, const unsigned char* table,
                         int R);
void blendLayerRowColour(unsigned char* dst, const unsigned char* bgra, int count, int R);
} // namespace scalar

} // namespace lumo::raster
