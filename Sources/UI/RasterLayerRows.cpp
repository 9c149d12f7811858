#include "RasterLayerRows.h"

#include <cstring>

#ifdef __SSE2__
#include <emmintrin.h>
#endif
#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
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

void mixPageRows(uint16_t* out, const unsigned char* upper, const unsigned char* lower, int count, int g)
{
    const int ng = 256 - g;
    for (int k = 0; k < count; ++k)
        out[k] = static_cast<uint16_t>(upper[k] * ng + lower[k] * g);
}

} // namespace scalar

void mixPageRows(uint16_t* out, const unsigned char* upper, const unsigned char* lower, int count, int g,
                 [[maybe_unused]] LayerSteps steps)
{
#ifdef __SSE2__
    // Products and sum stay below 65536, so the low sixteen bits are the whole value. Layers
    // are mostly small: a short row's last block overlaps the one before rather than going
    // byte by byte (the output never overlaps the rows, so an entry written twice is equal).
    const __m128i zero = _mm_setzero_si128();
    const __m128i wu = _mm_set1_epi16(static_cast<short>(256 - g));
    const __m128i wl = _mm_set1_epi16(static_cast<short>(g));
    auto mix = [&](__m128i u, __m128i l) {
        return _mm_add_epi16(_mm_mullo_epi16(_mm_unpacklo_epi8(u, zero), wu),
                             _mm_mullo_epi16(_mm_unpacklo_epi8(l, zero), wl));
    };
    auto sixteen = [&](int k) {
        const __m128i u = _mm_loadu_si128(reinterpret_cast<const __m128i*>(upper + k));
        const __m128i l = _mm_loadu_si128(reinterpret_cast<const __m128i*>(lower + k));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + k), mix(u, l));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + k + 8),
                         mix(_mm_unpackhi_epi64(u, u), _mm_unpackhi_epi64(l, l)));
    };
    auto eight = [&](int k) {
        const __m128i u = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(upper + k));
        const __m128i l = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(lower + k));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + k), mix(u, l));
    };
    if (count >= 16) {
        int k = 0;
        for (; k + 16 <= count; k += 16)
            sixteen(k);
        if (k < count)
            sixteen(count - 16);
        return;
    }
    if (count >= 8) {
        eight(0);
        eight(count - 8);
        return;
    }
#endif
    scalar::mixPageRows(out, upper, lower, count, g);
}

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

// Four pixels: destination d, colours as [r g b -] and coverages as [a a a 0] per pixel.
template <bool Full>
inline __m128i blendFour(__m128i d, __m128i colour, __m128i cover, __m128i strength)
{
    const __m128i zero = _mm_setzero_si128();
    const __m128i lo = blendHalf<Full>(_mm_unpacklo_epi8(d, zero), _mm_unpacklo_epi8(colour, zero),
                                       _mm_unpacklo_epi8(cover, zero), strength);
    const __m128i hi = blendHalf<Full>(_mm_unpackhi_epi8(d, zero), _mm_unpackhi_epi8(colour, zero),
                                       _mm_unpackhi_epi8(cover, zero), strength);
    return _mm_packus_epi16(lo, hi);
}

inline uint32_t load32(const unsigned char* p)
{
    uint32_t v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

inline void store32(unsigned char* p, uint32_t v)
{
    std::memcpy(p, &v, sizeof v);
}

// The first n (1 to 4) pixels at p in the low lanes, the others zero: the end of a row is read
// and written without touching the bytes past it.
inline __m128i loadPixels(const unsigned char* p, int n)
{
    if (n == 4)
        return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    __m128i x = n >= 2 ? _mm_loadl_epi64(reinterpret_cast<const __m128i*>(p))
                       : _mm_cvtsi32_si128(static_cast<int>(load32(p)));
    if (n == 3)
        x = _mm_unpacklo_epi64(x, _mm_cvtsi32_si128(static_cast<int>(load32(p + 8))));
    return x;
}

inline void storePixels(unsigned char* p, __m128i x, int n)
{
    if (n == 4) {
        _mm_storeu_si128(reinterpret_cast<__m128i*>(p), x);
        return;
    }
    if (n >= 2)
        _mm_storel_epi64(reinterpret_cast<__m128i*>(p), x);
    else
        store32(p, static_cast<uint32_t>(_mm_cvtsi128_si32(x)));
    if (n == 3)
        store32(p + 8, static_cast<uint32_t>(_mm_cvtsi128_si32(_mm_srli_si128(x, 8))));
}

// Four coverage bytes (the low 32 bits) spread to [a a a 0] per pixel.
inline __m128i spreadCover(uint32_t four)
{
    const __m128i bytes = _mm_cvtsi32_si128(static_cast<int>(four));
    const __m128i twice = _mm_unpacklo_epi8(bytes, bytes);
    return _mm_and_si128(_mm_unpacklo_epi16(twice, twice), _mm_set1_epi32(0x00FFFFFF));
}

inline __m128i colourOf(int r, int g, int b)
{
    return _mm_set1_epi32(static_cast<int>(static_cast<uint32_t>(r) | static_cast<uint32_t>(g) << 8
                                           | static_cast<uint32_t>(b) << 16));
}

template <bool Full>
void greyRow(unsigned char* dst, const unsigned char* cover, int count, int r, int g, int b, __m128i strength)
{
    const __m128i colour = colourOf(r, g, b);
    for (int i = 0; i < count; i += 4) {
        const int n = count - i < 4 ? count - i : 4;
        uint32_t four = 0;
        if (n == 4)
            four = load32(cover + i);
        else
            for (int k = 0; k < n; ++k)
                four |= static_cast<uint32_t>(cover[i + k]) << 8 * k;
        // Glyphs and rings leave most stretches clear.
        if (four == 0)
            continue;
        unsigned char* d = dst + 4 * i;
        storePixels(d, blendFour<Full>(loadPixels(d, n), colour, spreadCover(four), strength), n);
    }
}

template <bool Full>
void shadedRow(unsigned char* dst, const unsigned char* pairs, int count, const unsigned char* table,
               __m128i strength)
{
    const __m128i white = colourOf(255, 255, 255);
    for (int i = 0; i < count; i += 4) {
        const int n = count - i < 4 ? count - i : 4;
        const unsigned char* q = pairs + 2 * i;
        uint32_t four = 0;
        if (n == 4) {
            const __m128i words = _mm_srli_epi16(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(q)), 8);
            four = static_cast<uint32_t>(_mm_cvtsi128_si32(_mm_packus_epi16(words, words)));
        } else {
            for (int k = 0; k < n; ++k)
                four |= static_cast<uint32_t>(q[2 * k + 1]) << 8 * k;
        }
        if (four == 0)
            continue;
        __m128i colour = white;
        if (table != nullptr) {
            // Built in registers: four scalar stores read back as one vector would stall.
            auto entry = [&](int s) {
                return static_cast<int>(static_cast<uint32_t>(table[s]) | static_cast<uint32_t>(table[256 + s]) << 8
                                        | static_cast<uint32_t>(table[512 + s]) << 16);
            };
            uint64_t eight = 0;
            if (n == 4)
                std::memcpy(&eight, q, sizeof eight);
            if (n == 4 && (eight & 0x00FF00FF00FF00FFull) == q[0] * 0x0001000100010001ull)
                colour = _mm_set1_epi32(entry(q[0])); // flat stretches: one look-up
            else if (n == 4)
                colour = _mm_set_epi32(entry(q[6]), entry(q[4]), entry(q[2]), entry(q[0]));
            else // lanes past the row have no coverage: any colour will do
                colour = _mm_set_epi32(0, n > 2 ? entry(q[4]) : 0, n > 1 ? entry(q[2]) : 0, entry(q[0]));
        }
        unsigned char* d = dst + 4 * i;
        storePixels(d, blendFour<Full>(loadPixels(d, n), colour, spreadCover(four), strength), n);
    }
}

template <bool Full>
void colourRow(unsigned char* dst, const unsigned char* bgra, int count, __m128i strength)
{
    const __m128i low = _mm_set1_epi32(0xFF);
    const __m128i middle = _mm_set1_epi32(0xFF00);
    const __m128i zero = _mm_setzero_si128();
    for (int i = 0; i < count; i += 4) {
        const int n = count - i < 4 ? count - i : 4;
        // Lanes past the row read zero coverage.
        const __m128i x = loadPixels(bgra + 4 * i, n);
        const __m128i alpha = _mm_srli_epi32(x, 24);
        if (_mm_movemask_epi8(_mm_cmpeq_epi32(alpha, zero)) == 0xFFFF)
            continue;
        // Blue and red change places; the coverage fills the three colour bytes.
        const __m128i colour = _mm_or_si128(_mm_or_si128(_mm_and_si128(_mm_srli_epi32(x, 16), low),
                                                         _mm_and_si128(x, middle)),
                                            _mm_slli_epi32(_mm_and_si128(x, low), 16));
        const __m128i two = _mm_or_si128(alpha, _mm_slli_epi32(alpha, 8));
        const __m128i cover = _mm_or_si128(two, _mm_slli_epi32(alpha, 16));
        unsigned char* d = dst + 4 * i;
        storePixels(d, blendFour<Full>(loadPixels(d, n), colour, cover, strength), n);
    }
}

// Rows of a block: each row's first pixel, and its source's.
struct Rows {
    unsigned char* dst;
    long dstStride;
    const unsigned char* src;
    long srcStride;
    int count;
    int rows;
};

#if defined(__x86_64__) && defined(__GNUC__)
// Eight pixels a step on AVX2, the same arithmetic as the SSE2 steps; unpacks and packs work
// within each 128-bit half, so the bytes come back in order. Row ends go through masked loads
// and stores; rows shorter than eight take the SSE2 steps.
#define LUMO_LAYER_ROWS_HAVE_AVX2 1

template <bool Full>
__attribute__((target("avx2"))) inline __m256i blendHalf8(__m256i d, __m256i c, __m256i a, __m256i strength)
{
    if constexpr (Full) {
        const __m256i m = _mm256_add_epi16(_mm256_mullo_epi16(d, _mm256_sub_epi16(_mm256_set1_epi16(255), a)),
                                           _mm256_mullo_epi16(c, a));
        return _mm256_srli_epi16(_mm256_add_epi16(m, _mm256_srli_epi16(_mm256_add_epi16(m, d), 8)), 8);
    } else {
        const __m256i zero = _mm256_setzero_si256();
        const __m256i v = _mm256_mullo_epi16(a, strength);
        const __m256i nv = _mm256_sub_epi16(_mm256_set1_epi16(16320), v);
        const __m256i h0 = _mm256_madd_epi16(_mm256_unpacklo_epi16(d, c), _mm256_unpacklo_epi16(nv, v));
        const __m256i h1 = _mm256_madd_epi16(_mm256_unpackhi_epi16(d, c), _mm256_unpackhi_epi16(nv, v));
        const __m256i d0 = _mm256_slli_epi32(_mm256_unpacklo_epi16(d, zero), 6);
        const __m256i d1 = _mm256_slli_epi32(_mm256_unpackhi_epi16(d, zero), 6);
        const __m256i r0 = _mm256_srli_epi32(_mm256_add_epi32(_mm256_add_epi32(_mm256_slli_epi32(h0, 8), h0), d0), 22);
        const __m256i r1 = _mm256_srli_epi32(_mm256_add_epi32(_mm256_add_epi32(_mm256_slli_epi32(h1, 8), h1), d1), 22);
        return _mm256_packs_epi32(r0, r1);
    }
}

template <bool Full>
__attribute__((target("avx2"))) inline __m256i blendEightValues(__m256i d, __m256i colour, __m256i cover,
                                                                __m256i strength)
{
    const __m256i zero = _mm256_setzero_si256();
    const __m256i lo = blendHalf8<Full>(_mm256_unpacklo_epi8(d, zero), _mm256_unpacklo_epi8(colour, zero),
                                        _mm256_unpacklo_epi8(cover, zero), strength);
    const __m256i hi = blendHalf8<Full>(_mm256_unpackhi_epi8(d, zero), _mm256_unpackhi_epi8(colour, zero),
                                        _mm256_unpackhi_epi8(cover, zero), strength);
    return _mm256_packus_epi16(lo, hi);
}

template <bool Full>
__attribute__((target("avx2"))) inline void blendEight(unsigned char* dst, __m256i colour, __m256i cover,
                                                       __m256i strength)
{
    const __m256i d = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(dst));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(dst), blendEightValues<Full>(d, colour, cover, strength));
}

// The last n (1 to 7) pixels of a row: masked loads and stores never touch the bytes past it.
template <bool Full>
__attribute__((target("avx2"))) inline void blendEightMasked(unsigned char* dst, __m256i colour, __m256i cover,
                                                             __m256i strength, __m256i lanes)
{
    int* p = reinterpret_cast<int*>(dst);
    const __m256i d = _mm256_maskload_epi32(p, lanes);
    _mm256_maskstore_epi32(p, lanes, blendEightValues<Full>(d, colour, cover, strength));
}

// Lanes below n set.
__attribute__((target("avx2"))) inline __m256i firstLanes(int n)
{
    return _mm256_cmpgt_epi32(_mm256_set1_epi32(n), _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7));
}

// A coverage in each 32-bit lane spread to [a a a 0].
__attribute__((target("avx2"))) inline __m256i spreadCover8(__m256i lanes)
{
    return _mm256_or_si256(_mm256_or_si256(lanes, _mm256_slli_epi32(lanes, 8)), _mm256_slli_epi32(lanes, 16));
}

template <bool Full>
__attribute__((target("avx2"))) inline void greyEights(unsigned char* dst, const unsigned char* cover, int count, int r,
                                               int g, int b, int R)
{
    const __m256i colour = _mm256_set1_epi32(static_cast<int>(static_cast<uint32_t>(r) | static_cast<uint32_t>(g) << 8
                                                              | static_cast<uint32_t>(b) << 16));
    const __m256i strength = _mm256_set1_epi16(static_cast<short>(R));
    int i = 0;
    for (; i + 8 <= count; i += 8) {
        const __m128i eight = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(cover + i));
        if (_mm_cvtsi128_si64(eight) == 0)
            continue;
        blendEight<Full>(dst + 4 * i, colour, spreadCover8(_mm256_cvtepu8_epi32(eight)), strength);
    }
    if (const int n = count - i) {
        uint64_t bytes = 0;
        for (int k = 0; k < n; ++k)
            bytes |= static_cast<uint64_t>(cover[i + k]) << 8 * k;
        if (bytes != 0)
            blendEightMasked<Full>(dst + 4 * i, colour,
                                   spreadCover8(_mm256_cvtepu8_epi32(_mm_cvtsi64_si128(static_cast<long long>(bytes)))),
                                   strength, firstLanes(n));
    }
}

// The ramp table as one 32-bit colour per shade, for gathering eight at once.
__attribute__((target("avx2"))) inline void packRamp(const unsigned char* table, uint32_t* packed)
{
    for (int s = 0; s < 256; s += 8) {
        const __m256i red = _mm256_cvtepu8_epi32(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(table + s)));
        const __m256i green = _mm256_cvtepu8_epi32(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(table + 256 + s)));
        const __m256i blue = _mm256_cvtepu8_epi32(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(table + 512 + s)));
        const __m256i colour = _mm256_or_si256(_mm256_or_si256(red, _mm256_slli_epi32(green, 8)),
                                               _mm256_slli_epi32(blue, 16));
        _mm256_store_si256(reinterpret_cast<__m256i*>(packed + s), colour);
    }
}

// packed: the ramp packed by packRamp, or null to look the table up byte by byte.
template <bool Full>
__attribute__((target("avx2"))) inline void shadedEights(unsigned char* dst, const unsigned char* pairs, int count,
                                                 const unsigned char* table, const uint32_t* packed, int R)
{
    const __m256i white = _mm256_set1_epi32(0x00FFFFFF);
    const __m256i strength = _mm256_set1_epi16(static_cast<short>(R));
    int i = 0;
    for (; i + 8 <= count; i += 8) {
        const unsigned char* q = pairs + 2 * i;
        const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(q));
        const __m128i covers = _mm_srli_epi16(x, 8);
        if (_mm_testz_si128(covers, covers))
            continue;
        __m256i colour = white;
        if (table != nullptr) {
            auto entry = [&](int s) {
                return static_cast<int>(static_cast<uint32_t>(table[s]) | static_cast<uint32_t>(table[256 + s]) << 8
                                        | static_cast<uint32_t>(table[512 + s]) << 16);
            };
            const __m128i shades = _mm_and_si128(x, _mm_set1_epi16(0xFF));
            if (_mm_movemask_epi8(_mm_cmpeq_epi16(shades, _mm_set1_epi16(q[0]))) == 0xFFFF)
                colour = _mm256_set1_epi32(entry(q[0])); // flat stretches: one look-up
            else if (packed != nullptr)
                colour = _mm256_i32gather_epi32(reinterpret_cast<const int*>(packed), _mm256_cvtepu16_epi32(shades), 4);
            else
                colour = _mm256_setr_epi32(entry(q[0]), entry(q[2]), entry(q[4]), entry(q[6]), entry(q[8]),
                                           entry(q[10]), entry(q[12]), entry(q[14]));
        }
        blendEight<Full>(dst + 4 * i, colour, spreadCover8(_mm256_cvtepu16_epi32(covers)), strength);
    }
    if (const int n = count - i) {
        const unsigned char* q = pairs + 2 * i;
        uint64_t half[2] = {0, 0};
        for (int k = 0; k < n; ++k)
            half[k >> 2] |= static_cast<uint64_t>(q[2 * k + 1]) << (16 * (k & 3));
        const __m128i covers = _mm_set_epi64x(static_cast<long long>(half[1]), static_cast<long long>(half[0]));
        if (!_mm_testz_si128(covers, covers)) {
            __m256i colour = white;
            if (table != nullptr) {
                // Lanes past the row have no coverage: any colour will do.
                auto entry = [&](int k) {
                    if (k >= n)
                        return 0;
                    const int s = q[2 * k];
                    return static_cast<int>(static_cast<uint32_t>(table[s]) | static_cast<uint32_t>(table[256 + s]) << 8
                                            | static_cast<uint32_t>(table[512 + s]) << 16);
                };
                colour = _mm256_setr_epi32(entry(0), entry(1), entry(2), entry(3), entry(4), entry(5), entry(6),
                                           entry(7));
            }
            blendEightMasked<Full>(dst + 4 * i, colour, spreadCover8(_mm256_cvtepu16_epi32(covers)), strength,
                                   firstLanes(n));
        }
    }
}

template <bool Full>
__attribute__((target("avx2"))) inline void colourEights(unsigned char* dst, const unsigned char* bgra, int count,
                                                         int R)
{
    const __m256i low = _mm256_set1_epi32(0xFF);
    const __m256i middle = _mm256_set1_epi32(0xFF00);
    const __m256i strength = _mm256_set1_epi16(static_cast<short>(R));
    int i = 0;
    for (; i + 8 <= count; i += 8) {
        const __m256i x = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(bgra + 4 * i));
        const __m256i alpha = _mm256_srli_epi32(x, 24);
        if (_mm256_testz_si256(alpha, alpha))
            continue;
        const __m256i colour = _mm256_or_si256(
            _mm256_or_si256(_mm256_and_si256(_mm256_srli_epi32(x, 16), low), _mm256_and_si256(x, middle)),
            _mm256_slli_epi32(_mm256_and_si256(x, low), 16));
        blendEight<Full>(dst + 4 * i, colour, spreadCover8(alpha), strength);
    }
    if (const int n = count - i) {
        const __m256i lanes = firstLanes(n);
        // Lanes past the row read zero coverage.
        const __m256i x = _mm256_maskload_epi32(reinterpret_cast<const int*>(bgra + 4 * i), lanes);
        const __m256i alpha = _mm256_srli_epi32(x, 24);
        if (!_mm256_testz_si256(alpha, alpha)) {
            const __m256i colour = _mm256_or_si256(
                _mm256_or_si256(_mm256_and_si256(_mm256_srli_epi32(x, 16), low), _mm256_and_si256(x, middle)),
                _mm256_slli_epi32(_mm256_and_si256(x, low), 16));
            blendEightMasked<Full>(dst + 4 * i, colour, spreadCover8(alpha), strength, lanes);
        }
    }
}

// Whether a block's rows take the AVX2 steps. The feature test is one load of the runtime's CPU
// record. The AVX2 blocks end by clearing the registers' upper halves: left dirty, they slow
// down the SSE code that runs after them (pixman's, libc's) severalfold.
inline bool useEights(const Rows& b)
{
    return b.count >= 8 && __builtin_cpu_supports("avx2");
}

template <bool Full>
__attribute__((target("avx2"))) void greyBlockAvx2(const Rows& b, int r, int g, int bl, int R)
{
    for (int y = 0; y < b.rows; ++y)
        greyEights<Full>(b.dst + y * b.dstStride, b.src + y * b.srcStride, b.count, r, g, bl, R);
    _mm256_zeroupper();
}

template <bool Full>
__attribute__((target("avx2"))) void shadedBlockAvx2(const Rows& b, const unsigned char* table, int R)
{
    // Packing the ramp pays once a block has a few hundred pixels.
    alignas(32) uint32_t packedRamp[256];
    const uint32_t* packed = nullptr;
    if (table != nullptr && static_cast<long>(b.rows) * b.count >= 512) {
        packRamp(table, packedRamp);
        packed = packedRamp;
    }
    for (int y = 0; y < b.rows; ++y)
        shadedEights<Full>(b.dst + y * b.dstStride, b.src + y * b.srcStride, b.count, table, packed, R);
    _mm256_zeroupper();
}

template <bool Full>
__attribute__((target("avx2"))) void colourBlockAvx2(const Rows& b, int R)
{
    for (int y = 0; y < b.rows; ++y)
        colourEights<Full>(b.dst + y * b.dstStride, b.src + y * b.srcStride, b.count, R);
    _mm256_zeroupper();
}
#endif

template <bool Full>
void greyBlock(const Rows& b, int r, int g, int bl, int R)
{
    const __m128i strength = _mm_set1_epi16(static_cast<short>(R));
    for (int y = 0; y < b.rows; ++y)
        greyRow<Full>(b.dst + y * b.dstStride, b.src + y * b.srcStride, b.count, r, g, bl, strength);
}

template <bool Full>
void shadedBlock(const Rows& b, const unsigned char* table, int R)
{
    const __m128i strength = _mm_set1_epi16(static_cast<short>(R));
    for (int y = 0; y < b.rows; ++y)
        shadedRow<Full>(b.dst + y * b.dstStride, b.src + y * b.srcStride, b.count, table, strength);
}

template <bool Full>
void colourBlock(const Rows& b, int R)
{
    const __m128i strength = _mm_set1_epi16(static_cast<short>(R));
    for (int y = 0; y < b.rows; ++y)
        colourRow<Full>(b.dst + y * b.dstStride, b.src + y * b.srcStride, b.count, strength);
}

} // namespace

void blendLayerBlockGrey(unsigned char* dst, long dstStride, const unsigned char* cover, long coverStride, int count,
                         int rows, int r, int g, int b, int R, [[maybe_unused]] LayerSteps steps)
{
    const Rows block{dst, dstStride, cover, coverStride, count, rows};
#ifdef LUMO_LAYER_ROWS_HAVE_AVX2
    if (steps == LayerSteps::Widest && useEights(block)) {
        R == 64 ? greyBlockAvx2<true>(block, r, g, b, R) : greyBlockAvx2<false>(block, r, g, b, R);
        return;
    }
#endif
    R == 64 ? greyBlock<true>(block, r, g, b, R) : greyBlock<false>(block, r, g, b, R);
}

void blendLayerBlockShaded(unsigned char* dst, long dstStride, const unsigned char* pairs, long pairsStride,
                           int count, int rows, const unsigned char* table, int R, [[maybe_unused]] LayerSteps steps)
{
    const Rows block{dst, dstStride, pairs, pairsStride, count, rows};
#ifdef LUMO_LAYER_ROWS_HAVE_AVX2
    if (steps == LayerSteps::Widest && useEights(block)) {
        R == 64 ? shadedBlockAvx2<true>(block, table, R) : shadedBlockAvx2<false>(block, table, R);
        return;
    }
#endif
    R == 64 ? shadedBlock<true>(block, table, R) : shadedBlock<false>(block, table, R);
}

void blendLayerBlockColour(unsigned char* dst, long dstStride, const unsigned char* bgra, long bgraStride, int count,
                           int rows, int R, [[maybe_unused]] LayerSteps steps)
{
    const Rows block{dst, dstStride, bgra, bgraStride, count, rows};
#ifdef LUMO_LAYER_ROWS_HAVE_AVX2
    if (steps == LayerSteps::Widest && useEights(block)) {
        R == 64 ? colourBlockAvx2<true>(block, R) : colourBlockAvx2<false>(block, R);
        return;
    }
#endif
    R == 64 ? colourBlock<true>(block, R) : colourBlock<false>(block, R);
}

#else

void blendLayerBlockGrey(unsigned char* dst, long dstStride, const unsigned char* cover, long coverStride, int count,
                         int rows, int r, int g, int b, int R, LayerSteps)
{
    for (int y = 0; y < rows; ++y)
        scalar::blendLayerRowGrey(dst + y * dstStride, cover + y * coverStride, count, r, g, b, R);
}

void blendLayerBlockShaded(unsigned char* dst, long dstStride, const unsigned char* pairs, long pairsStride,
                           int count, int rows, const unsigned char* table, int R, LayerSteps)
{
    for (int y = 0; y < rows; ++y)
        scalar::blendLayerRowShaded(dst + y * dstStride, pairs + y * pairsStride, count, table, R);
}

void blendLayerBlockColour(unsigned char* dst, long dstStride, const unsigned char* bgra, long bgraStride, int count,
                           int rows, int R, LayerSteps)
{
    for (int y = 0; y < rows; ++y)
        scalar::blendLayerRowColour(dst + y * dstStride, bgra + y * bgraStride, count, R);
}

#endif

} // namespace lumo::raster
