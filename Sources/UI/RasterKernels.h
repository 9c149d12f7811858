#pragma once
// The inner loops of the raster that run over whole rows: written on the compiler's vector
// extensions, with an AVX2 clone picked at load time. Each gives exactly the bytes of its scalar
// formula; they only process many pixels at once.
#include <cstdint>

namespace lumo::raster {

// Stores R, G, B into count pixels, leaving every fourth byte as it is.
void storeColourSpan(unsigned char* pixels, int count, unsigned char r, unsigned char g, unsigned char b);
// d + ((a (s - d)) >> 8) on R, G, B of count pixels, for a from 1 to 254.
void blendColourSpan8(unsigned char* pixels, int count, unsigned char r, unsigned char g, unsigned char b, int a);
// Every byte: (d 65536 + w (s - d) + 32768) >> 16, for w from 0 to 65535.
void mergeBytes(unsigned char* dest, const unsigned char* source, int count, int w);
// min((v f) >> 16, 255) on R, G, B of count pixels, for f from 0 to 2^24 (16.16 fixed point);
// the fourth byte is left alone.
void scaleColourSpan(unsigned char* pixels, int count, unsigned f);
// The same, with the baseline (SSE2) steps whatever the processor has, for tests.
void scaleColourSpanBaseline(unsigned char* pixels, int count, unsigned f);

} // namespace lumo::raster
