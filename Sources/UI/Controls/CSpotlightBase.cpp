#include "CSpotlightBase.h"

#include "CLinearBitmap.h"
#include "CSector.h"
#include "CViewClipRegion.h"
#include "CViewColors.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
#define LUMO_SPOTLIGHT_HAVE_WIDE_PATHS 1
#endif

LUMO_SOURCE_FILE("Sources/UI/Controls/CSpotlightBase")

namespace lumo {

namespace {

// The weight at distance d for k = 1.5 / radius and the strength in 1.15 fixed point.
inline int weightAt(double d, double k, double strength)
{
    constexpr double a = CSpotlightBase::A, b = CSpotlightBase::B, c = CSpotlightBase::C;
    const double L = (k * d) * (k * d);
    const double f = (a - L) / (L * L * (b + L * L) + (c * L + a));
    double m = std::trunc(f * strength);
    // Beyond the product's brightness the weight would overshoot the light; NaN counts as 0.
    m = m == m ? m : 0.0;
    const double full = CSpotlightBase::FullWeight;
    return static_cast<int>(m < -full ? -full : (m > full ? full : m));
}

// What a row needs: the window column of its first pixel, the view's left edge and the centre
// across, dy², and the spot's k and strength. dx is formed per pixel as window column − left −
// centre, in that order, so every pixel rounds as if computed on its own.
struct RowGeometry {
    double column0;
    double left;
    double centerX;
    double dy2;
    double k;
    double strength;
};

void rowWeightsScalar(int* out, int from, int count, const RowGeometry& g)
{
    for (int i = from; i < count; ++i) {
        const double dx = (g.column0 + i - g.left) - g.centerX;
        out[i] = weightAt(std::sqrt(dx * dx + g.dy2), g.k, g.strength);
    }
}

// The weights of count pixels of a row, with the same operations in the same order as weightAt:
// division and square root are correctly rounded in every width, and no step is fused.
void rowWeightsBaseline(int* out, int count, const RowGeometry& g)
{
    int i = 0;
#if defined(__SSE2__)
    const __m128d vk = _mm_set1_pd(g.k), vs = _mm_set1_pd(g.strength), vdy2 = _mm_set1_pd(g.dy2);
    const __m128d vleft = _mm_set1_pd(g.left), vcx = _mm_set1_pd(g.centerX);
    const __m128d va = _mm_set1_pd(CSpotlightBase::A), vb = _mm_set1_pd(CSpotlightBase::B);
    const __m128d vc = _mm_set1_pd(CSpotlightBase::C);
    const __m128d full = _mm_set1_pd(CSpotlightBase::FullWeight), lowest = _mm_set1_pd(-CSpotlightBase::FullWeight);
    __m128d column = _mm_add_pd(_mm_set1_pd(g.column0), _mm_set_pd(1.0, 0.0));
    const __m128d step = _mm_set1_pd(2.0);
    for (; i + 1 < count; i += 2, column = _mm_add_pd(column, step)) {
        const __m128d dx = _mm_sub_pd(_mm_sub_pd(column, vleft), vcx);
        const __m128d d = _mm_sqrt_pd(_mm_add_pd(_mm_mul_pd(dx, dx), vdy2));
        const __m128d kd = _mm_mul_pd(vk, d);
        const __m128d L = _mm_mul_pd(kd, kd);
        const __m128d L2 = _mm_mul_pd(L, L);
        const __m128d f = _mm_div_pd(_mm_sub_pd(va, L),
                                     _mm_add_pd(_mm_mul_pd(L2, _mm_add_pd(vb, L2)), _mm_add_pd(_mm_mul_pd(vc, L), va)));
        __m128d m = _mm_mul_pd(f, vs);
        // NaN counts as 0; the bounds are whole, so clamping before truncating changes nothing.
        m = _mm_and_pd(m, _mm_cmpord_pd(m, m));
        m = _mm_min_pd(_mm_max_pd(m, lowest), full);
        const __m128i w = _mm_cvttpd_epi32(m);
        _mm_storel_epi64(reinterpret_cast<__m128i*>(out + i), w);
    }
#endif
    rowWeightsScalar(out, i, count, g);
}

#ifdef LUMO_SPOTLIGHT_HAVE_WIDE_PATHS
__attribute__((target("avx2"))) void rowWeightsAvx2(int* out, int count, const RowGeometry& g)
{
    int i = 0;
    const __m256d vk = _mm256_set1_pd(g.k), vs = _mm256_set1_pd(g.strength), vdy2 = _mm256_set1_pd(g.dy2);
    const __m256d vleft = _mm256_set1_pd(g.left), vcx = _mm256_set1_pd(g.centerX);
    const __m256d va = _mm256_set1_pd(CSpotlightBase::A), vb = _mm256_set1_pd(CSpotlightBase::B);
    const __m256d vc = _mm256_set1_pd(CSpotlightBase::C);
    const __m256d full = _mm256_set1_pd(CSpotlightBase::FullWeight);
    const __m256d lowest = _mm256_set1_pd(-CSpotlightBase::FullWeight);
    __m256d column = _mm256_add_pd(_mm256_set1_pd(g.column0), _mm256_set_pd(3.0, 2.0, 1.0, 0.0));
    const __m256d step = _mm256_set1_pd(4.0);
    for (; i + 3 < count; i += 4, column = _mm256_add_pd(column, step)) {
        const __m256d dx = _mm256_sub_pd(_mm256_sub_pd(column, vleft), vcx);
        const __m256d d = _mm256_sqrt_pd(_mm256_add_pd(_mm256_mul_pd(dx, dx), vdy2));
        const __m256d kd = _mm256_mul_pd(vk, d);
        const __m256d L = _mm256_mul_pd(kd, kd);
        const __m256d L2 = _mm256_mul_pd(L, L);
        const __m256d f =
            _mm256_div_pd(_mm256_sub_pd(va, L), _mm256_add_pd(_mm256_mul_pd(L2, _mm256_add_pd(vb, L2)),
                                                              _mm256_add_pd(_mm256_mul_pd(vc, L), va)));
        __m256d m = _mm256_mul_pd(f, vs);
        m = _mm256_and_pd(m, _mm256_cmp_pd(m, m, _CMP_ORD_Q));
        m = _mm256_min_pd(_mm256_max_pd(m, lowest), full);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), _mm256_cvttpd_epi32(m));
    }
    _mm256_zeroupper();
    rowWeightsScalar(out, i, count, g);
}

__attribute__((target("avx512f"))) void rowWeightsAvx512(int* out, int count, const RowGeometry& g)
{
    int i = 0;
    const __m512d vk = _mm512_set1_pd(g.k), vs = _mm512_set1_pd(g.strength), vdy2 = _mm512_set1_pd(g.dy2);
    const __m512d vleft = _mm512_set1_pd(g.left), vcx = _mm512_set1_pd(g.centerX);
    const __m512d va = _mm512_set1_pd(CSpotlightBase::A), vb = _mm512_set1_pd(CSpotlightBase::B);
    const __m512d vc = _mm512_set1_pd(CSpotlightBase::C);
    const __m512d full = _mm512_set1_pd(CSpotlightBase::FullWeight);
    const __m512d lowest = _mm512_set1_pd(-CSpotlightBase::FullWeight);
    __m512d column =
        _mm512_add_pd(_mm512_set1_pd(g.column0), _mm512_set_pd(7.0, 6.0, 5.0, 4.0, 3.0, 2.0, 1.0, 0.0));
    const __m512d step = _mm512_set1_pd(8.0);
    const __mmask8 all = 0xFF;
    for (; i + 7 < count; i += 8, column = _mm512_add_pd(column, step)) {
        const __m512d dx = _mm512_sub_pd(_mm512_sub_pd(column, vleft), vcx);
        // The masked forms, all lanes on, name their pass-through operand; the plain ones leave
        // it undefined, which some compilers warn about.
        const __m512d d2 = _mm512_add_pd(_mm512_mul_pd(dx, dx), vdy2);
        const __m512d d = _mm512_mask_sqrt_pd(d2, all, d2);
        const __m512d kd = _mm512_mul_pd(vk, d);
        const __m512d L = _mm512_mul_pd(kd, kd);
        const __m512d L2 = _mm512_mul_pd(L, L);
        const __m512d f =
            _mm512_div_pd(_mm512_sub_pd(va, L), _mm512_add_pd(_mm512_mul_pd(L2, _mm512_add_pd(vb, L2)),
                                                              _mm512_add_pd(_mm512_mul_pd(vc, L), va)));
        __m512d m = _mm512_mul_pd(f, vs);
        m = _mm512_maskz_mov_pd(_mm512_cmp_pd_mask(m, m, _CMP_ORD_Q), m);
        m = _mm512_mask_max_pd(m, all, m, lowest);
        m = _mm512_mask_min_pd(m, all, m, full);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + i),
                            _mm512_mask_cvttpd_epi32(_mm256_setzero_si256(), all, m));
    }
    _mm256_zeroupper();
    rowWeightsScalar(out, i, count, g);
}
#endif

// v + ((target − v) m >> 15) on red, green and blue of count pixels, kept within a byte; the
// fourth byte stays. >> 15 divides by 32768 rounding toward minus infinity.
template <typename Weight>
void blendRowScalar(unsigned char* p, const Weight* weights, int from, int count, const int* target)
{
    p += 4 * from;
    for (int i = from; i < count; ++i, p += 4) {
        const int m = weights[i];
        for (int c = 0; c < 3; ++c) {
            const int v = p[c] + (((target[c] - p[c]) * m) >> 15);
            p[c] = static_cast<unsigned char>(v < 0 ? 0 : (v > 255 ? 255 : v));
        }
    }
}

#if defined(__SSE2__)
// Four weights as 32-bit lanes.
inline __m128i loadFour(const int* weights)
{
    return _mm_loadu_si128(reinterpret_cast<const __m128i*>(weights));
}
inline __m128i loadFour(const int16_t* weights)
{
    const __m128i x = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(weights));
    return _mm_srai_epi32(_mm_unpacklo_epi16(x, x), 16);
}

// A weight of up to ±32768 as two int16 halves whose sum it is, so one madd gives the exact
// 32-bit product with a byte difference.
inline __m128i weightPairs(__m128i m)
{
    const __m128i low = _mm_srai_epi32(m, 1);
    const __m128i high = _mm_sub_epi32(m, low);
    return _mm_or_si128(_mm_slli_epi32(high, 16), _mm_and_si128(low, _mm_set1_epi32(0xFFFF)));
}

// Two pixels (as eight int16 bytes d and differences t − d) under their weight pairs.
inline __m128i blendTwo(__m128i d, __m128i diff, __m128i w0, __m128i w1)
{
    const __m128i p0 = _mm_srai_epi32(_mm_madd_epi16(_mm_unpacklo_epi16(diff, diff), w0), 15);
    const __m128i p1 = _mm_srai_epi32(_mm_madd_epi16(_mm_unpackhi_epi16(diff, diff), w1), 15);
    return _mm_add_epi16(d, _mm_packs_epi32(p0, p1));
}
#endif

template <typename Weight>
void blendRowBaseline(unsigned char* p, const Weight* weights, int count, const int* target)
{
    int i = 0;
#if defined(__SSE2__)
    const __m128i zero = _mm_setzero_si128();
    // The fourth byte's weight is 0, so it comes back unchanged.
    const __m128i rgb = _mm_set_epi32(0, -1, -1, -1);
    const __m128i t = _mm_set_epi16(0, static_cast<short>(target[2]), static_cast<short>(target[1]),
                                    static_cast<short>(target[0]), 0, static_cast<short>(target[2]),
                                    static_cast<short>(target[1]), static_cast<short>(target[0]));
    for (; i + 3 < count; i += 4) {
        const __m128i m = loadFour(weights + i);
        // Stretches beyond the spot, and where the weight is 0 there, stay as they are.
        if (_mm_movemask_epi8(_mm_cmpeq_epi32(m, zero)) == 0xFFFF)
            continue;
        const __m128i pairs = weightPairs(m);
        unsigned char* q = p + 4 * i;
        const __m128i px = _mm_loadu_si128(reinterpret_cast<const __m128i*>(q));
        const __m128i lo = _mm_unpacklo_epi8(px, zero), hi = _mm_unpackhi_epi8(px, zero);
        const __m128i outLo = blendTwo(lo, _mm_sub_epi16(t, lo), _mm_and_si128(_mm_shuffle_epi32(pairs, 0x00), rgb),
                                       _mm_and_si128(_mm_shuffle_epi32(pairs, 0x55), rgb));
        const __m128i outHi = blendTwo(hi, _mm_sub_epi16(t, hi), _mm_and_si128(_mm_shuffle_epi32(pairs, 0xAA), rgb),
                                       _mm_and_si128(_mm_shuffle_epi32(pairs, 0xFF), rgb));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(q), _mm_packus_epi16(outLo, outHi));
    }
#endif
    blendRowScalar(p, weights, i, count, target);
}

#ifdef LUMO_SPOTLIGHT_HAVE_WIDE_PATHS
__attribute__((target("avx2"))) inline __m256i blendTwoInHalves(__m256i d, __m256i diff, __m256i w0, __m256i w1)
{
    const __m256i p0 = _mm256_srai_epi32(_mm256_madd_epi16(_mm256_unpacklo_epi16(diff, diff), w0), 15);
    const __m256i p1 = _mm256_srai_epi32(_mm256_madd_epi16(_mm256_unpackhi_epi16(diff, diff), w1), 15);
    return _mm256_add_epi16(d, _mm256_packs_epi32(p0, p1));
}

// The baseline's steps on eight pixels; the unpacks and packs stay within each 128-bit half, so
// each half is the baseline's four pixels.
__attribute__((target("avx2"))) void blendRowAvx2(unsigned char* p, const int* weights, int count, const int* target)
{
    int i = 0;
    const __m256i zero = _mm256_setzero_si256();
    const __m256i rgb = _mm256_set_epi32(0, -1, -1, -1, 0, -1, -1, -1);
    const short r = static_cast<short>(target[0]), g = static_cast<short>(target[1]), b = static_cast<short>(target[2]);
    const __m256i t = _mm256_set_epi16(0, b, g, r, 0, b, g, r, 0, b, g, r, 0, b, g, r);
    const __m256i lowHalves = _mm256_set1_epi32(0xFFFF);
    for (; i + 7 < count; i += 8) {
        const __m256i m = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(weights + i));
        if (_mm256_testz_si256(m, m))
            continue;
        const __m256i low = _mm256_srai_epi32(m, 1);
        const __m256i pairs =
            _mm256_or_si256(_mm256_slli_epi32(_mm256_sub_epi32(m, low), 16), _mm256_and_si256(low, lowHalves));
        unsigned char* q = p + 4 * i;
        const __m256i px = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(q));
        const __m256i lo = _mm256_unpacklo_epi8(px, zero), hi = _mm256_unpackhi_epi8(px, zero);
        const __m256i dLo = _mm256_sub_epi16(t, lo), dHi = _mm256_sub_epi16(t, hi);
        const __m256i outLo = blendTwoInHalves(lo, dLo, _mm256_and_si256(_mm256_shuffle_epi32(pairs, 0x00), rgb),
                                   _mm256_and_si256(_mm256_shuffle_epi32(pairs, 0x55), rgb));
        const __m256i outHi = blendTwoInHalves(hi, dHi, _mm256_and_si256(_mm256_shuffle_epi32(pairs, 0xAA), rgb),
                                   _mm256_and_si256(_mm256_shuffle_epi32(pairs, 0xFF), rgb));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(q), _mm256_packus_epi16(outLo, outHi));
    }
    // Left dirty, the upper halves slow every later SSE instruction of the thread; the compiler
    // does not clear them before a tail call.
    _mm256_zeroupper();
    // Runs end between covers at any column: a group of four of the last seven still goes wide.
    blendRowBaseline(p + 4 * i, weights + i, count - i, target);
}

// Sixteen-bit weights (at most 32767) take one multiply: the high half of (t − v) 2 m is
// ((t − v) m) >> 15, the product the 32-bit steps form, rounded the same way.
__attribute__((target("avx2"))) void blendRowNarrowAvx2(unsigned char* p, const int16_t* weights, int count,
                                                        const int* target)
{
    int i = 0;
    const __m256i zero = _mm256_setzero_si256();
    const short r = static_cast<short>(target[0]), g = static_cast<short>(target[1]), b = static_cast<short>(target[2]);
    const __m256i t = _mm256_set_epi16(0, b, g, r, 0, b, g, r, 0, b, g, r, 0, b, g, r);
    // Each pixel's weight on its red, green and blue lanes, 0 on the fourth: pixels 0, 1 | 4, 5
    // for the low unpack, 2, 3 | 6, 7 for the high one.
    const __m256i spreadLow = _mm256_setr_epi8(0, 1, 0, 1, 0, 1, -1, -1, 2, 3, 2, 3, 2, 3, -1, -1, 8, 9, 8, 9, 8, 9,
                                               -1, -1, 10, 11, 10, 11, 10, 11, -1, -1);
    const __m256i spreadHigh = _mm256_setr_epi8(4, 5, 4, 5, 4, 5, -1, -1, 6, 7, 6, 7, 6, 7, -1, -1, 12, 13, 12, 13,
                                                12, 13, -1, -1, 14, 15, 14, 15, 14, 15, -1, -1);
    for (; i + 7 < count; i += 8) {
        const __m128i m = _mm_loadu_si128(reinterpret_cast<const __m128i*>(weights + i));
        if (_mm_testz_si128(m, m))
            continue;
        const __m256i both = _mm256_broadcastsi128_si256(m);
        unsigned char* q = p + 4 * i;
        const __m256i px = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(q));
        const __m256i lo = _mm256_unpacklo_epi8(px, zero), hi = _mm256_unpackhi_epi8(px, zero);
        const __m256i outLo = _mm256_add_epi16(
            lo, _mm256_mulhi_epi16(_mm256_slli_epi16(_mm256_sub_epi16(t, lo), 1), _mm256_shuffle_epi8(both, spreadLow)));
        const __m256i outHi = _mm256_add_epi16(
            hi, _mm256_mulhi_epi16(_mm256_slli_epi16(_mm256_sub_epi16(t, hi), 1), _mm256_shuffle_epi8(both, spreadHigh)));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(q), _mm256_packus_epi16(outLo, outHi));
    }
    _mm256_zeroupper();
    blendRowBaseline(p + 4 * i, weights + i, count - i, target);
}
#endif

using RowWeights = void (*)(int*, int, const RowGeometry&);
template <typename Weight>
using RowBlend = void (*)(unsigned char*, const Weight*, int, const int*);

// The widest kernels the processor runs, chosen once.
struct Kernels {
    RowWeights weights = &rowWeightsBaseline;
    RowBlend<int> blend = &blendRowBaseline<int>;
    RowBlend<int16_t> blendNarrow = &blendRowBaseline<int16_t>;

    Kernels()
    {
#ifdef LUMO_SPOTLIGHT_HAVE_WIDE_PATHS
        if (__builtin_cpu_supports("avx2")) {
            weights = &rowWeightsAvx2;
            blend = &blendRowAvx2;
            blendNarrow = &blendRowNarrowAvx2;
        }
        if (__builtin_cpu_supports("avx512f"))
            weights = &rowWeightsAvx512;
#endif
    }
};

} // namespace

CObject* CSpotlightBase::create()
{
    return new CSpotlightBase;
}

long CSpotlightBase::init()
{
    if (long error = CView::init())
        return LUMO_ERROR_PASS(error, getFullName());
    brightness = getDoubleAttribute(CString("brightness"));
    spotColor = colors != nullptr ? colors->findColor(getStringAttribute(CString("color"))) : nullptr;
    useWindowSizeCenter = getBoolAttribute(CString("use-window-size-center"));
    return 0;
}

double CSpotlightBase::readLength(const char* attribute, double base) const
{
    const CString text = getStringAttribute(CString(attribute));
    if (isPercentage(text))
        return convertStringToPercents(text) * base;
    return applyScale(readNumber(text, 0.0));
}

long CSpotlightBase::handleViewAreaUpdate(const CRectangle& total, const CRectangle& clip)
{
    if (long error = CView::handleViewAreaUpdate(total, clip))
        return LUMO_ERROR_PASS(error, getFullName());
    const CRectangle window = rootViewTyped != nullptr ? rootViewTyped->getLayoutRect() : total;
    const CRectangle& own = getLayoutRect();
    centerX = readLength("center-x", useWindowSizeCenter ? window.width : own.width);
    centerY = readLength("center-y", useWindowSizeCenter ? window.height : own.height);
    centerX += readLength("offset-x", own.x);
    centerY += readLength("offset-y", own.y);
    radius = readLength("radius", std::max(own.width, own.height));
    return 0;
}

bool CSpotlightBase::prepareDraw()
{
    CWeightKey key;
    const CRectangle& total = getLayoutRect();
    key.left = total.x;
    key.top = total.y;
    key.centerX = centerX;
    key.centerY = centerY;
    key.radius = radius;
    key.strength = spotColor != nullptr ? spotColor->getOpacity() * brightness * 32768.0 : 0.0;
    const CRectangle window = rootViewTyped != nullptr ? rootViewTyped->getLayoutRect() : total;
    const double right = std::max(window.x + window.width, total.x + total.width);
    const double bottom = std::max(window.y + window.height, total.y + total.height);
    key.columns = right > 0 && right < 1e6 ? static_cast<int>(std::ceil(right / CSector::SectorSize)) : 0;
    key.rows = bottom > 0 && bottom < 1e6 ? static_cast<int>(std::ceil(bottom / CSector::SectorSize)) : 0;
    if (!(key == weightKey) || weightBlocks.size() != static_cast<size_t>(key.columns) * key.rows) {
        weightKey = key;
        weightBlocks.clear();
        weightBlocks.resize(static_cast<size_t>(key.columns) * key.rows);
    }
    return CView::prepareDraw();
}

// The view's full area in the sector, whatever is dirty, with the weight of every pixel; null
// for a sector outside the grid prepareDraw laid out.
const CSpotlightBase::CWeightBlock* CSpotlightBase::getWeightBlock(const CSector& sector) const
{
    static const Kernels kernels;
    auto& s = const_cast<CSector&>(sector);
    const CPointInt index = s.getIndex();
    if (index.x < 0 || index.y < 0 || index.x >= weightKey.columns || index.y >= weightKey.rows)
        return nullptr;
    std::unique_ptr<CWeightBlock>& block = weightBlocks[static_cast<size_t>(index.y) * weightKey.columns + index.x];
    if (block != nullptr)
        return block.get();
    const CViewClipRegion* region = getClipRegion(getFullAreaIndex());
    CRectangleInt area;
    if (region == nullptr
        || !region->getSectorDrawArea(index.x, index.y, CRectangleInt{0, 0, CSector::SectorSize, CSector::SectorSize},
                                      area)
        || area.width <= 0 || area.height <= 0)
        return nullptr;
    auto made = std::make_unique<CWeightBlock>();
    made->area = area;
    const size_t width = static_cast<size_t>(area.width);
    made->narrow.reset(new int16_t[width * area.height]);
    const CRectangle& total = getLayoutRect();
    RowGeometry g;
    g.left = total.x;
    g.centerX = centerX;
    g.k = 1.5 / radius;
    g.strength = weightKey.strength;
    g.column0 = s.getArea().x + area.x;
    alignas(64) int row[CSector::SectorSize];
    for (int j = 0; j < area.height; ++j) {
        const double dy = (static_cast<double>(s.getArea().y + area.y + j) - total.y) - centerY;
        g.dy2 = dy * dy;
        kernels.weights(row, area.width, g);
        if (made->wide == nullptr && std::any_of(row, row + width, [](int m) { return m > INT16_MAX; })) {
            // The rows so far widened; the block stays 32-bit from here on.
            made->wide.reset(new int[width * area.height]);
            std::copy(made->narrow.get(), made->narrow.get() + width * j, made->wide.get());
            made->narrow.reset();
        }
        if (made->wide != nullptr)
            std::copy(row, row + width, made->wide.get() + width * j);
        else
            std::copy(row, row + width, made->narrow.get() + width * j);
    }
    block = std::move(made);
    return block.get();
}

int CSpotlightBase::getWeight(double d) const
{
    if (!(radius > 0.0) || spotColor == nullptr)
        return 0;
    return weightAt(d, 1.5 / radius, spotColor->getOpacity() * brightness * 32768.0);
}

void CSpotlightBase::draw(const CSector& sector) const
{
    if (spotColor == nullptr || spotColor->getTable() == nullptr || !(radius > 0.0))
        return;
    CRectangleInt area;
    if (!getSectorDrawArea(sector, getFullAreaIndex(), area))
        return;
    static const Kernels kernels;
    int target[3];
    spotColor->getRGB(target[0], target[1], target[2], 255);
    const CLinearBitmap* raster = sector.getTargetRaster();
    // What views drawn later paint over is left as it is.
    CRectangleInt covers[CSector::MaxCovers];
    const int coverCount = sector.getLaterCovers(covers);
    const CWeightBlock* block = nullptr;
    const int right = area.x + std::min(area.width, CSector::SectorSize);
    for (int j = area.y; j < area.y + area.height; ++j)
        CSector::forEachUncoveredRun(covers, coverCount, j, area.x, right, [&](int from, int to) {
            // Made on the first run drawn: a sector where the light is covered whole keeps none.
            if (block == nullptr)
                block = getWeightBlock(sector);
            if (block != nullptr && j >= block->area.y && j < block->area.y + block->area.height
                && from >= block->area.x && to <= block->area.x + block->area.width) {
                const size_t at = static_cast<size_t>(j - block->area.y) * block->area.width + (from - block->area.x);
                if (block->narrow != nullptr)
                    kernels.blendNarrow(raster->pixelAt(from, j), block->narrow.get() + at, to - from, target);
                else
                    kernels.blend(raster->pixelAt(from, j), block->wide.get() + at, to - from, target);
                return;
            }
            // A sector beyond the grid prepareDraw laid out: the run's weights made here.
            alignas(64) int weights[CSector::SectorSize];
            const CRectangle& total = getLayoutRect();
            auto& s = const_cast<CSector&>(sector);
            RowGeometry g;
            g.left = total.x;
            g.centerX = centerX;
            g.k = 1.5 / radius;
            g.strength = spotColor->getOpacity() * brightness * 32768.0;
            g.column0 = s.getArea().x + from;
            const double dy = (static_cast<double>(s.getArea().y + j) - total.y) - centerY;
            g.dy2 = dy * dy;
            kernels.weights(weights, to - from, g);
            kernels.blend(raster->pixelAt(from, j), weights, to - from, target);
        });
}

} // namespace lumo
