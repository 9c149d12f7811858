#pragma once
// Rows of an image layer drawn one to one (at its own scale on whole pixels): each destination
// pixel takes one page pixel, its coverage a and the layer strength R (0 to 64) giving the
// weight w = 514 a R, and every colour byte becomes
//
//   d + (((c - d) w) >> 23)
//
// with c the layer's colour for that pixel; the fourth byte is left alone. The plain functions
// walk four pixels at a time on SSE2 and give exactly the bytes of the per-pixel forms in
// `scalar`, which stay for checking them.
#include <cstdint>

namespace lumo::raster {

// Coverage only (one byte a pixel): every pixel takes the colour r, g, b.
void blendLayerRowGrey(unsigned char* dst, const unsigned char* cover, int count, int r, int g, int b, int R);
// Shade and coverage (two bytes a pixel): the colour is the ramp table's entry for the shade
// (red at s, green at 256 + s, blue at 512 + s), or white without a table.
void blendLayerRowShaded(unsigned char* dst, const unsigned char* pairs, int count, const unsigned char* table,
                         int R);
// Blue, green, red, coverage (four bytes a pixel).
void blendLayerRowColour(unsigned char* dst, const unsigned char* bgra, int count, int R);

namespace scalar {
void blendLayerRowGrey(unsigned char* dst, const unsigned char* cover, int count, int r, int g, int b, int R);
void blendLayerRowShaded(unsigned char* dst, const unsigned char* pairs, int count, const unsigned char* table,
                         int R);
void blendLayerRowColour(unsigned char* dst, const unsigned char* bgra, int count, int R);
} // namespace scalar

} // namespace lumo::raster
