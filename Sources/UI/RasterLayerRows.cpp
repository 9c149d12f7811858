#include "RasterLayerRows.h"

#include <cstring>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace lumo::raster {

namespace scalar {

namespace {

inline void blendLayerPixel(unsigned char* p, int r, int g, int b, int w)
{
    p[0] = static_cast<unsigned char>(p[0] + (((r - p[0]) * w) >> 23));
    p[1] = static_cast<unsigned char>(p[1] + (((g - p[1]) * w) >> 23));
    p[2] = static_cast<unsigned char>(p[2] + (((b - p[2]) * w) >> 23));
}

} // namespace

void blendLayerRowGrey(unsigned char* dst, const unsigned char* cover, int count, int r, int g, int b, int R)
{
    const int k = 514 * R;
    for (int j = 0; j < count; ++j, dst += 4)
        if (const int w = cover[j] * k)
            blendLayerPixel(dst, r, g, b, w);
}

void blendLayerRowShaded(unsigned char* dst, const unsigned char* pairs, int count, const unsigned char* table,
                         int R)
{
    const int k = 514 * R;
    for (int j = 0; j < count; ++j, dst += 4, pairs += 2) {
        const int w = pairs[1] * k;
        if (w == 0)
            continue;
        const int s = pairs[0];
        if (table != nullptr)
            blendLayerPixel(dst, table[s], table[256 + s], table[512 + s], w);
        else
            blendLayerPixel(dst, 255, 255, 255, w);
    }
}

void blendLayerRowColour(unsigned char* dst, const unsigned char* bgra, int count, int R)
{
    const int k = 514 * R;
    for (int j = 0; j < count; ++j, dst += 4, bgra += 4)
        if (const int w = bgra[3] * k)
            blendLayerPixel(dst, bgra[2], bgra[1], bgra[0], w);
}

} // namespace scalar

#ifdef __SSE2__

namespace {

// Eight colour bytes (two pixels) widened to 16 bits: destination d, colour c, coverage a (zero
// in the fourth byte's lane, which so blends towards itself and stays).
template <bool Full>
inline __m128i blendHalf(__m128i d, __m128i c, __m128i a, __m128i strength)
{
    if constexpr (Full) {
        // R = 64: w = 128 · 257 a, and the sum folds to (257 m + d) >> 16 with
        // m = d (255 - a) + c a, which stays below 65536.
        const __m128i m = _mm_add_epi16(_mm_mullo_epi16(d, _mm_sub_epi16(_mm_set1_epi16(255), a)),
                                        _mm_mullo_epi16(c, a));
        return _mm_srli_epi16(_mm_add_epi16(m, _mm_srli_epi16(_mm_add_epi16(m, d), 8)), 8);
    } else {
        // v = a R, w = 514 v, and 2^23 = 514 · 16320 + 128: the sum is
        // (257 (d (16320 - v) + c v) + 64 d) >> 22, every term within 31 bits.
        const __m128i zero = _mm_setzero_si128();
        const __m128i v = _mm_mullo_epi16(a, strength);
        const __m128i nv = _mm_sub_epi16(_mm_set1_epi16(16320), v);
        const __m128i h0 = _mm_madd_epi16(_mm_unpacklo_epi16(d, c), _mm_unpacklo_epi16(nv, v));
        const __m128i h1 = _mm_madd_epi16(_mm_unpackhi_epi16(d, c), _mm_unpackhi_epi16(nv, v));
        auto fold = [](__m128i h, __m128i d64) {
            return _mm_srli_epi32(_mm_add_epi32(_mm_add_epi32(_mm_slli_epi32(h, 8), h), d64), 22);
        };
        return _mm_packs_epi32(fold(h0, _mm_slli_epi32(_mm_unpacklo_epi16(d, zero), 6)),
                               fold(h1, _mm_slli_epi32(_mm_unpackhi_epi16(d, zero), 6)));
    }
}

// Four pixels at dst: colours as [r g b -] and coverages as [a a a 0] per pixel.
template <bool Full>
inline void blendFour(unsigned char* dst, __m128i colour, __m128i cover, __m128i strength)
{
    const __m128i zero = _mm_setzero_si128();
    const __m128i d = _mm_loadu_si128(reinterpret_cast<const __m128i*>(dst));
    const __m128i lo = blendHalf<Full>(_mm_unpacklo_epi8(d, zero), _mm_unpacklo_epi8(colour, zero),
                                       _mm_unpacklo_epi8(cover, zero), strength);
    const __m128i hi = blendHalf<Full>(_mm_unpackhi_epi8(d, zero), _mm_unpackhi_epi8(colour, zero),
                                       _mm_unpackhi_epi8(cover, zero), strength);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(dst), _mm_packus_epi16(lo, hi));
}

// Four coverage bytes (the low 32 bits) spread to [a a a 0] per pixel.
inline __m128i spreadCover(__m128i four)
{
    const __m128i twice = _mm_unpacklo_epi8(four, four);
    return _mm_and_si128(_mm_unpacklo_epi16(twice, twice), _mm_set1_epi32(0x00FFFFFF));
}

inline __m128i colourOf(int r, int g, int b)
{
    return _mm_set1_epi32(static_cast<int>(static_cast<uint32_t>(r) | static_cast<uint32_t>(g) << 8
                                           | static_cast<uint32_t>(b) << 16));
}

template <bool Full>
int greyFours(unsigned char* dst, const unsigned char* cover, int count, int r, int g, int b, __m128i strength)
{
    const __m128i colour = colourOf(r, g, b);
    int i = 0;
    for (; i + 4 <= count; i += 4) {
        uint32_t four;
        std::memcpy(&four, cover + i, sizeof four);
        // Glyphs and rings leave most stretches clear.
        if (four == 0)
            continue;
        blendFour<Full>(dst + 4 * i, colour, spreadCover(_mm_cvtsi32_si128(static_cast<int>(four))), strength);
    }
    return i;
}

template <bool Full>
int shadedFours(unsigned char* dst, const unsigned char* pairs, int count, const unsigned char* table,
                __m128i strength)
{
    const __m128i white = colourOf(255, 255, 255);
    int i = 0;
    for (; i + 4 <= count; i += 4) {
        uint64_t eight;
        std::memcpy(&eight, pairs + 2 * i, sizeof eight);
        if ((eight & 0xFF00FF00FF00FF00ull) == 0)
            continue;
        const __m128i coverWords = _mm_srli_epi16(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(pairs + 2 * i)), 8);
        const __m128i cover = spreadCover(_mm_packus_epi16(coverWords, coverWords));
        __m128i colour = white;
        if (table != nullptr) {
            // Built in registers: four scalar stores read back as one vector would stall.
            auto entry = [&](int k) {
                const int s = pairs[2 * (i + k)];
                return static_cast<int>(static_cast<uint32_t>(table[s]) | static_cast<uint32_t>(table[256 + s]) << 8
                                        | static_cast<uint32_t>(table[512 + s]) << 16);
            };
            colour = _mm_set_epi32(entry(3), entry(2), entry(1), entry(0));
        }
        blendFour<Full>(dst + 4 * i, colour, cover, strength);
    }
    return i;
}

template <bool Full>
int colourFours(unsigned char* dst, const unsigned char* bgra, int count, __m128i strength)
{
    const __m128i low = _mm_set1_epi32(0xFF);
    const __m128i middle = _mm_set1_epi32(0xFF00);
    const __m128i zero = _mm_setzero_si128();
    int i = 0;
    for (; i + 4 <= count; i += 4) {
        const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bgra + 4 * i));
        const __m128i alpha = _mm_srli_epi32(x, 24);
        if (_mm_movemask_epi8(_mm_cmpeq_epi32(alpha, zero)) == 0xFFFF)
            continue;
        // Blue and red change places; the coverage fills the three colour bytes.
        const __m128i colour = _mm_or_si128(_mm_or_si128(_mm_and_si128(_mm_srli_epi32(x, 16), low),
                                                         _mm_and_si128(x, middle)),
                                            _mm_slli_epi32(_mm_and_si128(x, low), 16));
        const __m128i two = _mm_or_si128(alpha, _mm_slli_epi32(alpha, 8));
        const __m128i cover = _mm_or_si128(two, _mm_slli_epi32(alpha, 16));
        blendFour<Full>(dst + 4 * i, colour, cover, strength);
    }
    return i;
}

} // namespace

void blendLayerRowGrey(unsigned char* dst, const unsigned char* cover, int count, int r, int g, int b, int R)
{
    const __m128i strength = _mm_set1_epi16(static_cast<short>(R));
    const int done = R == 64 ? greyFours<true>(dst, cover, count, r, g, b, strength)
                             : greyFours<false>(dst, cover, count, r, g, b, strength);
    scalar::blendLayerRowGrey(dst + 4 * done, cover + done, count - done, r, g, b, R);
}

void blendLayerRowShaded(unsigned char* dst, const unsigned char* pairs, int count, const unsigned char* table,
                         int R)
{
    const __m128i strength = _mm_set1_epi16(static_cast<short>(R));
    const int done = R == 64 ? shadedFours<true>(dst, pairs, count, table, strength)
                             : shadedFours<false>(dst, pairs, count, table, strength);
    scalar::blendLayerRowShaded(dst + 4 * done, pairs + 2 * done, count - done, table, R);
}

void blendLayerRowColour(unsigned char* dst, const unsigned char* bgra, int count, int R)
{
    const __m128i strength = _mm_set1_epi16(static_cast<short>(R));
    const int done = R == 64 ? colourFours<true>(dst, bgra, count, strength)
                             : colourFours<false>(dst, bgra, count, strength);
    scalar::blendLayerRowColour(dst + 4 * done, bgra + 4 * done, count - done, R);
}

#else

void blendLayerRowGrey(unsigned char* dst, const unsigned char* cover, int count, int r, int g, int b, int R)
{
    scalar::blendLayerRowGrey(dst, cover, count, r, g, b, R);
}

void blendLayerRowShaded(unsigned char* dst, const unsigned char* pairs, int count, const unsigned char* table,
                         int R)
{
    scalar::blendLayerRowShaded(dst, pairs, count, table, R);
}

void blendLayerRowColour(unsigned char* dst, const unsigned char* bgra, int count, int R)
{
    scalar::blendLayerRowColour(dst, bgra, count, R);
}

#endif

} // namespace lumo::raster
