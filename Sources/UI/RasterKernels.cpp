/*
 * Fills, blends, merges and scales runs of bytes in place. Each kernel takes whole blocks through
 * a vector loop and leaves the remainder to a loop over single pixels or bytes. Both loops work
 * out the same formula, so a pixel's result does not depend on where in the span it falls; a
 * change to one has to be made in the others. The colour kernels step by four bytes and keep the
 * fourth, while mergeBytes treats its bytes alike. mergeBytes and scaleColourSpan pick AVX2 or the
 * baseline when called.
 */
#include "RasterKernels.h"

#include <cstring>

#ifdef __SSE2__
#include <emmintrin.h>
#endif
#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
#endif

namespace lumo::raster {

namespace {

// Eight 32-bit lanes as a compiler vector type. Where the target has no 32-byte registers the
// compiler splits the operations, so one loop body serves both clones below.
typedef uint32_t v8u __attribute__((vector_size(32)));

} // namespace

__attribute__((target_clones("avx2", "default"))) void storeColourSpan(unsigned char* pixels, int count,
                                                                      unsigned char r, unsigned char g, unsigned char b)
{
    // Red is lowest because a little-endian store puts the low byte first: r 1, g 2, b 3 make
    // 0x030201 and land as 1, 2, 3. The top byte stays 0, so the OR leaves the pixel's own fourth
    // byte intact.
    const uint32_t colour = uint32_t(r) | uint32_t(g) << 8 | uint32_t(b) << 16;
    int i = 0;
    for (; i + 16 <= count; i += 16) {
        v8u p, q;
        // Copied through memcpy because pixels need not be aligned to 32 bytes.
        std::memcpy(&p, pixels + 4 * i, sizeof p);
        std::memcpy(&q, pixels + 4 * i + 32, sizeof q);
        p = (p & 0xFF000000u) | colour;
        q = (q & 0xFF000000u) | colour;
        std::memcpy(pixels + 4 * i, &p, sizeof p);
        std::memcpy(pixels + 4 * i + 32, &q, sizeof q);
    }
    // Runs once at most: a count of 27 goes as 16, then 8, then 3 single pixels.
    for (; i + 8 <= count; i += 8) {
        v8u p;
        std::memcpy(&p, pixels + 4 * i, sizeof p);
        p = (p & 0xFF000000u) | colour;
        std::memcpy(pixels + 4 * i, &p, sizeof p);
    }
    for (; i < count; ++i) {
        unsigned char* p = pixels + 4 * i;
        p[0] = r;
        p[1] = g;
        p[2] = b;
    }
}

#ifdef __SSE2__
namespace {

// d + ((w (s - d) + bias) >> shift) for 16 bytes. The product is formed by _mm_madd_epi16 on
// pairs (t, t) · (wa, wb) with wa + wb = w, so weights up to 65534 stay within int16 halves.
inline __m128i blend16Bytes(__m128i d, __m128i s, __m128i weights, __m128i bias, __m128i shift)
{
    const __m128i zero = _mm_setzero_si128();
    const __m128i dl = _mm_unpacklo_epi8(d, zero);
    const __m128i dh = _mm_unpackhi_epi8(d, zero);
    // Widened to 16 bits first, since a difference runs from -255 to 255 and would not fit a byte.
    const __m128i tl = _mm_sub_epi16(_mm_unpacklo_epi8(s, zero), dl);
    const __m128i th = _mm_sub_epi16(_mm_unpackhi_epi8(s, zero), dh);
    // Each difference is doubled up beside itself, so that madd yields t wa + t wb = t w as a full
    // 32-bit product.
    auto part = [&](__m128i t) {
        const __m128i p0 = _mm_madd_epi16(_mm_unpacklo_epi16(t, t), weights);
        const __m128i p1 = _mm_madd_epi16(_mm_unpackhi_epi16(t, t), weights);
        // The shift is arithmetic and rounds down, also below zero. With weight 127 and shift 8,
        // going from 10 to 20 adds 1270 >> 8 = 4, and going from 20 to 10 adds -1270 >> 8 = -5.
        return _mm_packs_epi32(_mm_sra_epi32(_mm_add_epi32(p0, bias), shift),
                               _mm_sra_epi32(_mm_add_epi32(p1, bias), shift));
    };
    // Low and high halves are packed in the order they were unpacked, so the bytes return to their
    // places.
    return _mm_packus_epi16(_mm_add_epi16(dl, part(tl)), _mm_add_epi16(dh, part(th)));
}

inline __m128i weightPairs(int w)
{
    // The halves differ by one when w is odd: 255 gives 127 and 128. 65534 gives 32767 twice;
    // 65535 would need 32768, which an int16 lane reads as -32768.
    const int wa = w >> 1;
    const int wb = w - wa;
    return _mm_set1_epi32(static_cast<int>(static_cast<uint32_t>(wb) << 16 | static_cast<uint32_t>(wa)));
}

} // namespace
#endif

// The weight a counts in 256ths: 0 leaves the pixel and 256 lands on the colour. 255 falls just
// short, taking 0 towards 255 only to 65025 >> 8 = 254.
void blendColourSpan8(unsigned char* pixels, int count, unsigned char r, unsigned char g, unsigned char b, int a)
{
    int i = 0;
#ifdef __SSE2__
    // The fourth byte of each pixel blends towards itself, which leaves it as it is.
    const __m128i colour = _mm_set1_epi32(static_cast<int>(uint32_t(r) | uint32_t(g) << 8 | uint32_t(b) << 16));
    const __m128i fourth = _mm_set1_epi32(static_cast<int>(0xFF000000u));
    const __m128i weights = weightPairs(a);
    const __m128i bias = _mm_setzero_si128();
    const __m128i shift = _mm_cvtsi32_si128(8);
    for (; i + 4 <= count; i += 4) {
        const __m128i d = _mm_loadu_si128(reinterpret_cast<const __m128i*>(pixels + 4 * i));
        const __m128i s = _mm_or_si128(colour, _mm_and_si128(d, fourth));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(pixels + 4 * i), blend16Bytes(d, s, weights, bias, shift));
    }
#endif
    // At most three pixels remain after the SSE2 loop; without SSE2 this does the whole span.
    for (; i < count; ++i) {
        unsigned char* p = pixels + 4 * i;
        p[0] = static_cast<unsigned char>(p[0] + ((a * (r - p[0])) >> 8));
        p[1] = static_cast<unsigned char>(p[1] + ((a * (g - p[1])) >> 8));
        p[2] = static_cast<unsigned char>(p[2] + ((a * (b - p[2])) >> 8));
    }
}

#if defined(__x86_64__) && defined(__GNUC__)
// Sixteen pixels a step on AVX2; the unpacks and packs work within each 128-bit half, so the
// bytes come back in order.
__attribute__((target("avx2"))) static void mergeBytesAvx2(unsigned char* dest, const unsigned char* source, int count,
                                                           int w)
{
    int i = 0;
    // Weights of 65535 and 65536 do not fit a pair of int16 halves, so they skip to the byte loop,
    // which works in full ints.
    if (w <= 65534) {
        const int wa = w >> 1;
        const __m256i weights =
            _mm256_set1_epi32(static_cast<int>(static_cast<uint32_t>(w - wa) << 16 | static_cast<uint32_t>(wa)));
        // Half of 65536, so the shift rounds to the nearest: from 0 towards 1 at weight 32768
        // gives (32768 + 32768) >> 16 = 1.
        const __m256i bias = _mm256_set1_epi32(32768);
        const __m256i zero = _mm256_setzero_si256();
        for (; i + 32 <= count; i += 32) {
            const __m256i d = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(dest + i));
            const __m256i s = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(source + i));
            const __m256i dl = _mm256_unpacklo_epi8(d, zero);
            const __m256i dh = _mm256_unpackhi_epi8(d, zero);
            const __m256i tl = _mm256_sub_epi16(_mm256_unpacklo_epi8(s, zero), dl);
            const __m256i th = _mm256_sub_epi16(_mm256_unpackhi_epi8(s, zero), dh);
            const __m256i l0 = _mm256_madd_epi16(_mm256_unpacklo_epi16(tl, tl), weights);
            const __m256i l1 = _mm256_madd_epi16(_mm256_unpackhi_epi16(tl, tl), weights);
            const __m256i h0 = _mm256_madd_epi16(_mm256_unpacklo_epi16(th, th), weights);
            const __m256i h1 = _mm256_madd_epi16(_mm256_unpackhi_epi16(th, th), weights);
            const __m256i ol = _mm256_packs_epi32(_mm256_srai_epi32(_mm256_add_epi32(l0, bias), 16),
                                                  _mm256_srai_epi32(_mm256_add_epi32(l1, bias), 16));
            const __m256i oh = _mm256_packs_epi32(_mm256_srai_epi32(_mm256_add_epi32(h0, bias), 16),
                                                  _mm256_srai_epi32(_mm256_add_epi32(h1, bias), 16));
            const __m256i out = _mm256_packus_epi16(_mm256_add_epi16(dl, ol), _mm256_add_epi16(dh, oh));
            _mm256_storeu_si256(reinterpret_cast<__m256i*>(dest + i), out);
        }
    }
    // Having dest inside the shift changes nothing against the vector form, as dest * 65536 has no
    // low bits to disturb the rounding.
    for (; i < count; ++i)
        dest[i] = static_cast<unsigned char>((dest[i] * 65536 + w * (source[i] - dest[i]) + 32768) >> 16);
}
// Defined beside the AVX2 code so that the dispatchers below name those functions only where they
// are compiled.
#define LUMO_RASTER_HAVE_AVX2_PATH 1
#endif

static void mergeBytesBaseline(unsigned char* dest, const unsigned char* source, int count, int w)
{
    int i = 0;
#ifdef __SSE2__
    // A pair of int16 weights holds at most 32767 + 32767.
    if (w <= 65534) {
        const __m128i weights = weightPairs(w);
        const __m128i bias = _mm_set1_epi32(32768);
        const __m128i shift = _mm_cvtsi32_si128(16);
        // The step is 16 bytes, not pixels; a block may begin or end in the middle of a pixel,
        // since one weight applies throughout.
        for (; i + 16 <= count; i += 16) {
            const __m128i d = _mm_loadu_si128(reinterpret_cast<const __m128i*>(dest + i));
            const __m128i s = _mm_loadu_si128(reinterpret_cast<const __m128i*>(source + i));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(dest + i), blend16Bytes(d, s, weights, bias, shift));
        }
    }
#endif
    for (; i < count; ++i)
        dest[i] = static_cast<unsigned char>((dest[i] * 65536 + w * (source[i] - dest[i]) + 32768) >> 16);
}

// count is in bytes, and a pixel's fourth byte is merged like the others. w counts in 65536ths: 0
// keeps dest and 65536 copies source.
void mergeBytes(unsigned char* dest, const unsigned char* source, int count, int w)
{
#ifdef LUMO_RASTER_HAVE_AVX2_PATH
    // The feature test is one load of the runtime's CPU record.
    if (__builtin_cpu_supports("avx2")) {
        mergeBytesAvx2(dest, source, count, w);
        return;
    }
#endif
    mergeBytesBaseline(dest, source, count, w);
}

// ---- Scaling by a factor ----
// (v f) >> 16 is v fh + ((v fl) >> 16) for f = fh 65536 + fl: the high part's product stays
// below 65536 and the low part is the unsigned high half of a 16-bit product, so both run on
// 16-bit lanes. Their sum stays below 65536 too (fh is 256 only when fl is 0), and v − (v ⊖ 255),
// with ⊖ saturating at 0, is min(v, 255). The fourth byte's lanes take fh 1 and fl 0: itself.

static void scaleColourSpanScalar(unsigned char* pixels, int count, unsigned f)
{
    for (int i = 0; i < count; ++i) {
        unsigned char* p = pixels + 4 * i;
        for (int k = 0; k < 3; ++k) {
            // f counts in 65536ths, so 98304 is one and a half: 100 becomes 150, while 200 becomes
            // 300 and is held at 255.
            const unsigned v = (p[k] * f) >> 16;
            p[k] = static_cast<unsigned char>(v > 255 ? 255 : v);
        }
    }
}

#if defined(__x86_64__) && defined(__GNUC__)
__attribute__((target("avx2"))) static inline __m256i scaleWords(__m256i v, __m256i fh, __m256i fl, __m256i byte)
{
    // For v 200 and f 98304, fh is 1 and fl 32768: 200 + 100 = 300.
    const __m256i s = _mm256_add_epi16(_mm256_mullo_epi16(v, fh), _mm256_mulhi_epu16(v, fl));
    // 300 less its excess of 45 is 255. The clamp has to come before the pack, which reads lanes
    // as signed: a sum above 32767 would count as negative and pack to 0.
    return _mm256_sub_epi16(s, _mm256_subs_epu16(s, byte));
}

__attribute__((target("avx2"))) static void scaleColourSpanAvx2(unsigned char* pixels, int count, unsigned f)
{
    // The cast to short keeps the low part's bits, and mulhi_epu16 reads them as unsigned again,
    // so a low part of 32768 or more still multiplies correctly.
    const short high = static_cast<short>(f >> 16), low = static_cast<short>(f & 0xFFFF);
    // set_epi16 takes the highest lane first, so each leading 1 falls on the fourth byte of a
    // pixel once the bytes are unpacked.
    const __m256i fh = _mm256_set_epi16(1, high, high, high, 1, high, high, high, 1, high, high, high, 1, high, high,
                                        high);
    const __m256i fl = _mm256_set_epi16(0, low, low, low, 0, low, low, low, 0, low, low, low, 0, low, low, low);
    const __m256i byte = _mm256_set1_epi16(255);
    const __m256i zero = _mm256_setzero_si256();
    int i = 0;
    for (; i + 8 <= count; i += 8) {
        unsigned char* p = pixels + 4 * i;
        const __m256i d = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
        const __m256i out = _mm256_packus_epi16(scaleWords(_mm256_unpacklo_epi8(d, zero), fh, fl, byte),
                                                scaleWords(_mm256_unpackhi_epi8(d, zero), fh, fl, byte));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(p), out);
    }
    // Left dirty, the upper halves slow every later SSE instruction of the thread.
    _mm256_zeroupper();
    // Takes the last seven pixels at most, from where the vector loop stopped.
    scaleColourSpanScalar(pixels + 4 * i, count - i, f);
}
#endif

// Expects f of at most 1 << 24, as scaleColourSpan sees to before calling: the lanes have no room
// for more.
void scaleColourSpanBaseline(unsigned char* pixels, int count, unsigned f)
{
    int i = 0;
#ifdef __SSE2__
    const short high = static_cast<short>(f >> 16), low = static_cast<short>(f & 0xFFFF);
    const __m128i fh = _mm_set_epi16(1, high, high, high, 1, high, high, high);
    const __m128i fl = _mm_set_epi16(0, low, low, low, 0, low, low, low);
    const __m128i byte = _mm_set1_epi16(255);
    const __m128i zero = _mm_setzero_si128();
    auto scale = [&](__m128i v) {
        const __m128i s = _mm_add_epi16(_mm_mullo_epi16(v, fh), _mm_mulhi_epu16(v, fl));
        return _mm_sub_epi16(s, _mm_subs_epu16(s, byte));
    };
    // Four pixels a step, unpacked into two registers of two pixels each, which matches the
    // pattern of fh and fl.
    for (; i + 4 <= count; i += 4) {
        unsigned char* p = pixels + 4 * i;
        const __m128i d = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(p),
                         _mm_packus_epi16(scale(_mm_unpacklo_epi8(d, zero)), scale(_mm_unpackhi_epi8(d, zero))));
    }
#endif
    scaleColourSpanScalar(pixels + 4 * i, count - i, f);
}

// A factor of 65536 leaves the colours as they are. At 1 << 24, the largest the lanes take, a byte
// of 1 already reaches 256 and is held at 255.
void scaleColourSpan(unsigned char* pixels, int count, unsigned f)
{
    // Factors beyond 2^24 would leave the 16-bit lanes.
    if (f > (1u << 24)) {
        scaleColourSpanScalar(pixels, count, f);
        return;
    }
#ifdef LUMO_RASTER_HAVE_AVX2_PATH
    if (__builtin_cpu_supports("avx2")) {
        scaleColourSpanAvx2(pixels, count, f);
        return;
    }
#endif
    scaleColourSpanBaseline(pixels, count, f);
}

} // namespace lumo::raster
