// Image layers drawn into a raster: bilinear resampling from an atlas page, or one-to-one
// blending of a layer's own run-length rows.
#include "CLinearBitmap.h"

#include "CColor.h"
#include "CImageLayer.h"
#include "CImageTexture.h"
#include "CImageTextureProvider.h"
#include "CMemoryBlockPoolAllocator.h"
#include "CSector.h"
#include "RasterLayerRows.h"
#include "RasterMath.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
#define LUMO_MIXED_ROWS_HAVE_AVX2 1
#endif

namespace lumo {

namespace {

// Where the layer lands and which part of it the clip lets through.
struct Placement {
    double step = 1;
    double fx0 = 0;
    double fy0 = 0;
    double half = 0;
    int X = 0; // destination of the first drawn layer pixel, before skipping
    int Y = 0;
    int skipX = 0;
    int skipY = 0;
    int columns = 0; // drawn, after the skip
    int rows = 0;
};

// False when nothing is drawn.
bool place(const CImageLayerData& d, int x, int y, const CRectangleInt& clip, double scale, bool oneToOne,
           Placement& p)
{
    const double k = scale / d.scale;
    p.step = d.scale / scale;
    if (!(std::isfinite(k) && k > 0 && std::isfinite(p.step)))
        return false;
    const double ax = std::floor(d.offsetX * k);
    const double ay = std::floor(d.offsetY * k);
    p.fx0 = ax / k - d.offsetX;
    p.fy0 = ay / k - d.offsetY;
    double dw = std::ceil((d.width - p.fx0) * k);
    double dh = std::ceil((d.height - p.fy0) * k);
    p.half = p.step >= 1 ? (p.step - 1) / 2 : p.step / 2;
    // Run-length rows are walked one to one: never more columns or rows than the layer has.
    if (oneToOne) {
        dw = dw < d.width ? dw : d.width;
        dh = dh < d.height ? dh : d.height;
    }
    if (clip.width <= 0 || clip.height <= 0 || !(dw > 0) || !(dh > 0))
        return false;
    const double X = x + ax;
    const double Y = y + ay;
    if (!(std::fabs(X) < 1e9 && std::fabs(Y) < 1e9 && dw < 1e9 && dh < 1e9))
        return false;
    p.X = static_cast<int>(X);
    p.Y = static_cast<int>(Y);
    long long w = static_cast<long long>(dw);
    long long h = static_cast<long long>(dh);
    p.skipX = p.X < clip.x ? clip.x - p.X : 0;
    p.skipY = p.Y < clip.y ? clip.y - p.Y : 0;
    if (p.skipX >= w || p.skipY >= h)
        return false;
    const long long right = static_cast<long long>(clip.x) + clip.width;
    const long long bottom = static_cast<long long>(clip.y) + clip.height;
    if (p.X + w > right)
        w = right - p.X;
    if (p.Y + h > bottom)
        h = bottom - p.Y;
    if (w - p.skipX <= 0 || h - p.skipY <= 0)
        return false;
    p.columns = static_cast<int>(w - p.skipX);
    p.rows = static_cast<int>(h - p.skipY);
    return true;
}

// The part of a sample position past its whole pixel. A position beyond any int (a damaged
// layer scale) or not finite has none: the sample is then the clamped edge pixel itself.
inline double fractionOf(double position)
{
    const double f = position - std::floor(position);
    return f >= 0 && f < 1 ? f : 0;
}

inline bool isWhole(double position)
{
    return std::fabs(position) < 1e15 && position == std::floor(position);
}

struct Shades {
    const unsigned char* table = nullptr; // null: white

    int r(int s) const { return table != nullptr ? table[s] : 255; }
    int g(int s) const { return table != nullptr ? table[256 + s] : 255; }
    int b(int s) const { return table != nullptr ? table[512 + s] : 255; }
};

inline void blendPixel23(unsigned char* p, int r, int g, int b, int w)
{
    p[0] = static_cast<unsigned char>(p[0] + (((r - p[0]) * w) >> 23));
    p[1] = static_cast<unsigned char>(p[1] + (((g - p[1]) * w) >> 23));
    p[2] = static_cast<unsigned char>(p[2] + (((b - p[2]) * w) >> 23));
}

// Every sample lands on a whole page pixel, so the filter weights are (1, 0, 0, 0) and each
// destination pixel takes its upper-left source pixel unchanged. This is the filtered
// arithmetic with those weights folded in, so both give the same bytes.
template <int Bpp>
void drawWholePixelRows(const CLinearBitmap& raster, const Placement& p, const CLinearBitmap::CXPos* xs,
                        const CImageTexture& page, double sy0, const Shades& shades)
{
    const int rowBytes = page.width * Bpp;
    const unsigned char* pagePixels = page.pixels.getPtr();
    const int lastRow = page.height - 2;
    const int destX = p.X + p.skipX;
    constexpr int Cov = Bpp - 1;
    const int cover = xs[0].coverLeft; // no column has a fraction: the same for all
    const int r = shades.r(255), gr = shades.g(255), b = shades.b(255);
    for (int i = 0; i < p.rows; ++i) {
        const double sy = sy0 + i * p.step;
        // The integer part; clamped so that damaged placements never read outside the page.
        const int iy = sy >= 0 ? (sy < lastRow ? static_cast<int>(sy) : lastRow) : 0;
        const unsigned char* rowBase = pagePixels + static_cast<long>(iy) * rowBytes;
        unsigned char* d = raster.pixelAt(destX, p.Y + p.skipY + i);
        for (int j = 0; j < p.columns; ++j, d += 4) {
            const unsigned char* a = rowBase + xs[j].upper;
            const int w = a[Cov] * cover;
            if (w == 0)
                continue;
            if constexpr (Bpp == 1)
                blendPixel23(d, r, gr, b, w);
            else if constexpr (Bpp == 2)
                blendPixel23(d, shades.r(a[0]), shades.g(a[0]), shades.b(a[0]), w);
            else
                blendPixel23(d, a[2], a[1], a[0], w);
        }
    }
}

// One pixel of a bilinear draw: its column's weights over the row pair mixed into `mix`.
template <int Bpp, bool Table>
inline void blendMixedPixel(unsigned char* d, const uint16_t* mix, const CLinearBitmap::CXPos& c, int r, int gr,
                            int b, [[maybe_unused]] const unsigned char* table)
{
    constexpr int Cov = Bpp - 1;
    const uint16_t* m = mix + c.upper;
    const int w = (m[Cov] * c.coverLeft + m[Cov + Bpp] * c.coverRight) >> 8;
    if (w == 0)
        return;
    if constexpr (Bpp == 1) {
        blendPixel23(d, r, gr, b, w);
    } else if constexpr (Bpp == 2) {
        const int s = (m[0] * c.shadeLeft + m[2] * c.shadeRight) >> 16;
        if constexpr (Table)
            blendPixel23(d, table[s], table[256 + s], table[512 + s], w);
        else
            blendPixel23(d, 255, 255, 255, w);
    } else {
        blendPixel23(d, (m[2] * c.shadeLeft + m[6] * c.shadeRight) >> 16, (m[1] * c.shadeLeft + m[5] * c.shadeRight) >> 16,
                     (m[0] * c.shadeLeft + m[4] * c.shadeRight) >> 16, w);
    }
}

#ifdef LUMO_MIXED_ROWS_HAVE_AVX2
// The columns of a bilinear draw of two-byte pixels, a field an array, for eight at a time, and
// the shade ramp packed one colour a shade (null: white).
struct MixedColumns {
    static constexpr int Max = 2 * CSector::SectorSize;
    alignas(32) int32_t upper[Max];
    alignas(32) int32_t shadeLeft[Max];
    alignas(32) int32_t shadeRight[Max];
    alignas(32) int32_t coverLeft[Max];
    alignas(32) int32_t coverRight[Max];
    alignas(32) uint32_t ramp[256];
    const uint32_t* packed = nullptr;
    int count = 0;

    // False where the eight-pixel steps do not pay or cannot run: few pixels, too many columns,
    // no AVX2.
    bool set(const CLinearBitmap::CXPos* xs, int columns, int rows, const unsigned char* table)
    {
        if (columns < 8 || columns > Max || static_cast<long>(columns) * rows < 256
            || !__builtin_cpu_supports("avx2"))
            return false;
        for (int j = 0; j < columns; ++j) {
            upper[j] = xs[j].upper;
            shadeLeft[j] = xs[j].shadeLeft;
            shadeRight[j] = xs[j].shadeRight;
            coverLeft[j] = xs[j].coverLeft;
            coverRight[j] = xs[j].coverRight;
        }
        count = columns;
        packed = nullptr;
        if (table != nullptr) {
            for (int k = 0; k < 256; ++k)
                ramp[k] = static_cast<uint32_t>(table[k]) | static_cast<uint32_t>(table[256 + k]) << 8
                          | static_cast<uint32_t>(table[512 + k]) << 16;
            packed = ramp;
        }
        return true;
    }
};

// One colour byte of eight pixels, as blendPixel23 forms it, back in its place.
template <int Shift>
__attribute__((target("avx2"))) inline __m256i mixedChannel(__m256i px, __m256i colour, __m256i w)
{
    const __m256i byte = _mm256_set1_epi32(0xFF);
    const __m256i d = _mm256_and_si256(_mm256_srli_epi32(px, Shift), byte);
    const __m256i c = _mm256_and_si256(_mm256_srli_epi32(colour, Shift), byte);
    const __m256i v = _mm256_add_epi32(d, _mm256_srai_epi32(_mm256_mullo_epi32(_mm256_sub_epi32(c, d), w), 23));
    return _mm256_slli_epi32(_mm256_and_si256(v, byte), Shift);
}

__attribute__((target("avx2"))) inline __m256i loadColumnField(const int32_t* p)
{
    return _mm256_load_si256(reinterpret_cast<const __m256i*>(p));
}

// blendMixedPixel on eight two-byte pixels a step, with the same integers: every product stays
// within 32 bits there too. Returns how many pixels it drew (a multiple of eight from the start).
__attribute__((target("avx2"))) int blendMixedShadedAvx2(unsigned char* d, const uint16_t* mix, const MixedColumns& c)
{
    const __m256i low = _mm256_set1_epi32(0xFFFF);
    const __m256i white = _mm256_set1_epi32(0xFFFFFF);
    const __m256i two = _mm256_set1_epi32(2);
    const int* base = reinterpret_cast<const int*>(mix);
    int j = 0;
    for (; j + 8 <= c.count; j += 8) {
        // Shade and cover of the left column and of the right one, as (shade, cover) halves.
        const __m256i upper = loadColumnField(c.upper + j);
        const __m256i left = _mm256_i32gather_epi32(base, upper, 2);
        const __m256i right = _mm256_i32gather_epi32(base, _mm256_add_epi32(upper, two), 2);
        const __m256i w = _mm256_srli_epi32(
            _mm256_add_epi32(_mm256_mullo_epi32(_mm256_srli_epi32(left, 16), loadColumnField(c.coverLeft + j)),
                             _mm256_mullo_epi32(_mm256_srli_epi32(right, 16), loadColumnField(c.coverRight + j))),
            8);
        if (_mm256_testz_si256(w, w))
            continue;
        __m256i colour = white;
        if (c.packed != nullptr) {
            const __m256i s = _mm256_srli_epi32(
                _mm256_add_epi32(_mm256_mullo_epi32(_mm256_and_si256(left, low), loadColumnField(c.shadeLeft + j)),
                                 _mm256_mullo_epi32(_mm256_and_si256(right, low), loadColumnField(c.shadeRight + j))),
                16);
            colour = _mm256_i32gather_epi32(reinterpret_cast<const int*>(c.packed), s, 4);
        }
        unsigned char* q = d + 4 * j;
        const __m256i px = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(q));
        const __m256i out = _mm256_or_si256(
            _mm256_or_si256(_mm256_andnot_si256(white, px), mixedChannel<0>(px, colour, w)),
            _mm256_or_si256(mixedChannel<8>(px, colour, w), mixedChannel<16>(px, colour, w)));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(q), out);
    }
    _mm256_zeroupper();
    return j;
}
#endif

// Bilinear: a pixel's value is (Lu (256 - g) + Ll g) wL + (Ru (256 - g) + Rl g) wR over its
// left and right columns in the upper and lower row. Each row pair is mixed once into `mix`
// (byte k of the page row at `first` + k), and the columns weigh neighbouring entries of it:
// the same integers, with half the products per pixel. Column offsets count from `first`.
template <int Bpp, bool Table>
void drawFilteredRows(const CLinearBitmap& raster, const Placement& p, const CLinearBitmap::CXPos* xs,
                      const CImageTexture& page, double sy0, const Shades& shades, uint16_t* mix, int first,
                      int span)
{
    const int rowBytes = page.width * Bpp;
    const unsigned char* pagePixels = page.pixels.getPtr() + first;
    const int lastRow = page.height - 2;
    const int destX = p.X + p.skipX;
    const int r = shades.r(255), gr = shades.g(255), b = shades.b(255);
    // Held in locals: the pixel stores could otherwise alias them, and they would be read
    // again for every pixel.
    const int columns = p.columns;
    [[maybe_unused]] const unsigned char* const table = shades.table;
#ifdef LUMO_MIXED_ROWS_HAVE_AVX2
    MixedColumns wide;
    const bool eights = Bpp == 2 && wide.set(xs, columns, p.rows, table);
#endif
    for (int i = 0; i < p.rows; ++i) {
        const double sy = sy0 + i * p.step;
        // The integer part; clamped so that damaged placements never read outside the page.
        const int iy = sy >= 0 ? (sy < lastRow ? static_cast<int>(sy) : lastRow) : 0;
        const int g = sy >= 0 ? static_cast<int>(256 * fractionOf(sy)) : 0;
        const unsigned char* rowBase = pagePixels + static_cast<long>(iy) * rowBytes;
        raster::mixPageRows(mix, rowBase, rowBase + rowBytes, span, g);
        unsigned char* d = raster.pixelAt(destX, p.Y + p.skipY + i);
        int j = 0;
#ifdef LUMO_MIXED_ROWS_HAVE_AVX2
        if (eights)
            j = blendMixedShadedAvx2(d, mix, wide);
#endif
        for (d += 4 * j; j < columns; ++j, d += 4)
            blendMixedPixel<Bpp, Table>(d, mix, xs[j], r, gr, b, table);
    }
}

// One to one with every column inside the page: each row is a run of consecutive page pixels
// from column ix0, which the block kernels blend. Rows are clamped as the filtered path clamps;
// inside the page (always, but for damaged placements) they follow each other at the page's
// stride and go as one block.
void drawWholeRows(const CLinearBitmap& raster, const Placement& p, const CImageTexture& page, int bpp, int ix0,
                   double sy0, const Shades& shades, int R)
{
    const long rowBytes = static_cast<long>(page.width) * bpp;
    const int lastRow = page.height - 2;
    const unsigned char* firstColumn = page.pixels.getPtr() + static_cast<long>(ix0) * bpp;
    const int destX = p.X + p.skipX;
    const bool inside = sy0 >= 0 && sy0 + (p.rows - 1) <= lastRow;
    const int blocks = inside ? 1 : p.rows;
    const int rowsPerBlock = inside ? p.rows : 1;
    for (int i = 0; i < blocks; ++i) {
        const double sy = sy0 + i;
        const int iy = sy >= 0 ? (sy < lastRow ? static_cast<int>(sy) : lastRow) : 0;
        const unsigned char* source = firstColumn + iy * rowBytes;
        unsigned char* d = raster.pixelAt(destX, p.Y + p.skipY + i);
        const long stride = raster.getStride();
        if (bpp == 1)
            raster::blendLayerBlockGrey(d, stride, source, rowBytes, p.columns, rowsPerBlock, shades.r(255),
                                        shades.g(255), shades.b(255), R);
        else if (bpp == 2)
            raster::blendLayerBlockShaded(d, stride, source, rowBytes, p.columns, rowsPerBlock, shades.table, R);
        else
            raster::blendLayerBlockColour(d, stride, source, rowBytes, p.columns, rowsPerBlock, R);
    }
}

// Mixed row bytes a draw keeps on the stack; wider spans take one pool block.
constexpr int StackMixEntries = 2048;

void drawFromPage(const CLinearBitmap& raster, const CImageLayerData& d, const CImageTexture& page,
                  const Placement& p, const Shades& shades, int R)
{
    const int bpp = d.bytesPerPixel;
    // Validated sets keep margins around every layer, so real pages are far larger; smaller or
    // inconsistent pages are damaged data and draw nothing.
    if (page.channels != bpp || page.width < 2 || page.height < 2
        || page.pixels.getCapacity() < static_cast<long long>(page.width) * page.height * bpp)
        return;
    const double sx0 = d.pageX + p.fx0 + p.half + p.skipX * p.step;
    const double sy0 = d.pageY + p.fy0 + p.half + p.skipY * p.step;
    const int lastColumn = page.width - 2;
    // Drawn at its own scale on whole pixels, every sample position is whole: no fractions,
    // so no neighbours to weigh. Bounded so that adding a column or row index stays exact.
    const bool oneToOne = p.step == 1 && isWhole(sx0) && isWhole(sy0);
    if (oneToOne && sx0 >= 0 && sx0 + (p.columns - 1) <= lastColumn) {
        drawWholeRows(raster, p, page, bpp, static_cast<int>(sx0), sy0, shades, R);
        return;
    }
    CLinearBitmap::CXPos stackColumns[CLinearBitmap::StackColumns];
    CLinearBitmap::CXPos* xs = stackColumns;
    if (p.columns > CLinearBitmap::StackColumns)
        xs = static_cast<CLinearBitmap::CXPos*>(
            CMemoryBlockPoolAllocator::allocmem(sizeof(CLinearBitmap::CXPos) * static_cast<unsigned long>(p.columns)));
    const int rowBytes = page.width * bpp;
    for (int j = 0; j < p.columns; ++j) {
        const double sx = sx0 + j * p.step;
        const double fl = std::floor(sx);
        const double f = fractionOf(sx);
        const int ix = fl >= 0 ? (fl < lastColumn ? static_cast<int>(fl) : lastColumn) : 0;
        CLinearBitmap::CXPos& c = xs[j];
        c.upper = ix * bpp;
        c.lower = c.upper + rowBytes;
        c.shadeRight = static_cast<int>(256 * f);
        c.shadeLeft = 256 - c.shadeRight;
        c.coverRight = R * static_cast<int>(514 * f);
        c.coverLeft = 514 * R - c.coverRight;
    }
    // One to one across the page's edge: the clamped columns repeat a page pixel.
    if (oneToOne) {
        if (bpp == 1)
            drawWholePixelRows<1>(raster, p, xs, page, sy0, shades);
        else if (bpp == 2)
            drawWholePixelRows<2>(raster, p, xs, page, sy0, shades);
        else if (bpp == 4)
            drawWholePixelRows<4>(raster, p, xs, page, sy0, shades);
    } else {
        // Columns only move right, but a damaged placement is not trusted to keep that order.
        int first = xs[0].upper, last = xs[0].upper;
        for (int j = 1; j < p.columns; ++j) {
            first = xs[j].upper < first ? xs[j].upper : first;
            last = xs[j].upper > last ? xs[j].upper : last;
        }
        const int span = last - first + 2 * bpp; // both neighbours of the last column
        for (int j = 0; j < p.columns; ++j)
            xs[j].upper -= first;
        uint16_t stackMix[StackMixEntries];
        uint16_t* mix = stackMix;
        if (span > StackMixEntries)
            mix = static_cast<uint16_t*>(
                CMemoryBlockPoolAllocator::allocmem(sizeof(uint16_t) * static_cast<unsigned long>(span)));
        if (bpp == 1)
            drawFilteredRows<1, false>(raster, p, xs, page, sy0, shades, mix, first, span);
        else if (bpp == 2)
            shades.table != nullptr ? drawFilteredRows<2, true>(raster, p, xs, page, sy0, shades, mix, first, span)
                                    : drawFilteredRows<2, false>(raster, p, xs, page, sy0, shades, mix, first, span);
        else if (bpp == 4)
            drawFilteredRows<4, false>(raster, p, xs, page, sy0, shades, mix, first, span);
        if (mix != stackMix)
            CMemoryBlockPoolAllocator::freemem_inner(mix);
    }
    if (xs != stackColumns)
        CMemoryBlockPoolAllocator::freemem_inner(xs);
}

inline int32_t readRowOffset(const unsigned char* p)
{
    return static_cast<int32_t>(p[0] | p[1] << 8 | p[2] << 16 | static_cast<uint32_t>(p[3]) << 24);
}

void drawRunLength(const CLinearBitmap& raster, const CImageLayerData& d, const Placement& p, const Shades& shades,
                   int Q, bool full)
{
    const unsigned char* data = d.getPixels();
    const long long size = d.getPixelBytes();
    const int bpp = d.bytesPerPixel;
    if (data == nullptr || d.holdsPlainPixels() || (bpp != 1 && bpp != 2 && bpp != 4)
        || size < 2 + 4LL * d.height)
        return;
    const unsigned char* end = data + size;
    const int destX = p.X + p.skipX;
    for (int i = 0; i < p.rows; ++i) {
        const int row = p.skipY + i;
        const int32_t offset = readRowOffset(data + 2 + 4 * row);
        if (offset <= 0 || offset >= size)
            continue;
        const unsigned char* q = data + offset;
        unsigned char* dst = raster.pixelAt(destX, p.Y + row);
        int toSkip = p.skipX;
        int left = p.columns;
        while (left > 0 && q < end) {
            int v = *q++;
            if (v & 4) {
                if (q >= end)
                    break;
                v += 256 * *q++;
            }
            const int kind = v & 3;
            int length = v >> 3;
            const int pixelBytes = kind == 1 ? bpp : (kind == 2 ? bpp - 1 : 0);
            if (kind == 3 || end - q < static_cast<long long>(length) * pixelBytes)
                break;
            const unsigned char* px = q;
            q += static_cast<long>(length) * pixelBytes;
            if (toSkip >= length) {
                toSkip -= length;
                continue;
            }
            px += toSkip * pixelBytes;
            length -= toSkip;
            toSkip = 0;
            if (length > left)
                length = left;
            left -= length;
            if (kind == 0) {
                dst += 4 * length;
                continue;
            }
            for (int k = 0; k < length; ++k, dst += 4, px += pixelBytes) {
                int r, g, b, cov = 255;
                if (bpp == 4) {
                    r = px[2];
                    g = px[1];
                    b = px[0];
                } else {
                    const int s = bpp == 2 ? px[0] : 255;
                    r = shades.r(s);
                    g = shades.g(s);
                    b = shades.b(s);
                }
                if (kind == 1) {
                    cov = px[bpp - 1];
                    if (full) {
                        dst[0] = static_cast<unsigned char>(dst[0] + (((r - dst[0]) * cov) >> 8));
                        dst[1] = static_cast<unsigned char>(dst[1] + (((g - dst[1]) * cov) >> 8));
                        dst[2] = static_cast<unsigned char>(dst[2] + (((b - dst[2]) * cov) >> 8));
                    } else {
                        dst[0] = static_cast<unsigned char>(dst[0] + (((r - dst[0]) * cov * Q) >> 23));
                        dst[1] = static_cast<unsigned char>(dst[1] + (((g - dst[1]) * cov * Q) >> 23));
                        dst[2] = static_cast<unsigned char>(dst[2] + (((b - dst[2]) * cov * Q) >> 23));
                    }
                } else if (full) {
                    dst[0] = static_cast<unsigned char>(r);
                    dst[1] = static_cast<unsigned char>(g);
                    dst[2] = static_cast<unsigned char>(b);
                } else {
                    dst[0] = static_cast<unsigned char>(dst[0] + (((r - dst[0]) * Q) >> 15));
                    dst[1] = static_cast<unsigned char>(dst[1] + (((g - dst[1]) * Q) >> 15));
                    dst[2] = static_cast<unsigned char>(dst[2] + (((b - dst[2]) * Q) >> 15));
                }
            }
        }
    }
}

} // namespace

void CLinearBitmap::drawImageLayer(CImageLayer* layer, int x, int y, const CRectangleInt& clip, const CColor* ramp,
                                   double opacity, bool fullStrength, double scale) const
{
    if (layer == nullptr || pixels == nullptr)
        return;
    const CImageLayerData& d = layer->primary;
    if (d.width <= 0 || d.height <= 0)
        return;
    const bool runLength = d.page < 0;
    Placement p;
    if (!place(d, x, y, clipToRaster(clip), scale, runLength, p))
        return;
    Shades shades;
    const double rampOpacity = ramp != nullptr ? ramp->getOpacity() : 1.0;
    if (ramp != nullptr)
        shades.table = ramp->getTable();
    // A weight of 0 leaves every byte as it is.
    if (runLength) {
        const int Q = raster::weightFrom(32768 * rampOpacity * opacity, 32768);
        if (Q == 0 && !fullStrength)
            return;
        drawRunLength(*this, d, p, shades, Q, fullStrength || Q >= 32640);
        return;
    }
    const CImageTextureProvider* provider = layer->textureProvider;
    const CImageTexture* page = provider != nullptr ? provider->getTexture(d.page) : nullptr;
    if (page == nullptr)
        return;
    const int R = fullStrength ? 64 : raster::weightFrom(64 * rampOpacity * opacity, 64);
    if (R == 0)
        return;
    drawFromPage(*this, d, *page, p, shades, R);
}

// A row of tiles of one layer samples the same page rows at the same fractions in every tile
// (the tiles share their placement across). Each destination pixel still takes its own tile's
// samples under the same per-pixel formula, so the tiles are drawn as one: resampled, each pair
// of page rows is mixed once for all of them, the tiles' columns weighed in tile order (which
// keeps where they overlap); one to one, abutting tiles' source columns put side by side blend
// as one span. Anything else goes tile by tile.
namespace {

template <int Bpp, bool Table>
void drawFilteredTiles(const CLinearBitmap& raster, const Placement& p, const CLinearBitmap::CXPos* xs,
                       const int* destX, int columns, const CImageTexture& page, double sy0, const Shades& shades,
                       uint16_t* mix, int first, int span)
{
    const int rowBytes = page.width * Bpp;
    const unsigned char* pagePixels = page.pixels.getPtr() + first;
    const int lastRow = page.height - 2;
    const int r = shades.r(255), gr = shades.g(255), b = shades.b(255);
    [[maybe_unused]] const unsigned char* const table = shades.table;
#ifdef LUMO_MIXED_ROWS_HAVE_AVX2
    // Abutting tiles make one run of pixels, which the eight-pixel steps take.
    bool abutting = true;
    for (int j = 1; j < columns && abutting; ++j)
        abutting = destX[j] == destX[0] + j;
    MixedColumns wide;
    const bool eights = Bpp == 2 && abutting && wide.set(xs, columns, p.rows, table);
#endif
    for (int i = 0; i < p.rows; ++i) {
        const double sy = sy0 + i * p.step;
        const int iy = sy >= 0 ? (sy < lastRow ? static_cast<int>(sy) : lastRow) : 0;
        const int g = sy >= 0 ? static_cast<int>(256 * fractionOf(sy)) : 0;
        const unsigned char* rowBase = pagePixels + static_cast<long>(iy) * rowBytes;
        raster::mixPageRows(mix, rowBase, rowBase + rowBytes, span, g);
        unsigned char* row = raster.pixelAt(0, p.Y + p.skipY + i);
        int j = 0;
#ifdef LUMO_MIXED_ROWS_HAVE_AVX2
        if (eights)
            j = blendMixedShadedAvx2(row + 4 * destX[0], mix, wide);
#endif
        for (; j < columns; ++j)
            blendMixedPixel<Bpp, Table>(row + 4 * destX[j], mix, xs[j], r, gr, b, table);
    }
}

} // namespace

void CLinearBitmap::drawImageLayerTilesX(CImageLayer* layer, int x, int pitch, int count, int y,
                                         const CRectangleInt& clip, const CColor* ramp, double opacity,
                                         bool fullStrength, double scale) const
{
    constexpr int MaxColumns = 2 * CSector::SectorSize;
    auto eachTile = [&] {
        for (int t = 0; t < count; ++t)
            drawImageLayer(layer, x + t * pitch, y, clip, ramp, opacity, fullStrength, scale);
    };
    if (layer == nullptr || pixels == nullptr || count < 2) {
        eachTile();
        return;
    }
    const CImageLayerData& d = layer->primary;
    const CImageTextureProvider* provider = layer->textureProvider;
    const CImageTexture* page = d.page >= 0 && provider != nullptr ? provider->getTexture(d.page) : nullptr;
    const int bpp = d.bytesPerPixel;
    // drawFromPage's own checks: these draw nothing tile by tile either.
    if (page == nullptr || d.width <= 0 || d.height <= 0 || page->channels != bpp || page->width < 2
        || page->height < 2 || page->pixels.getCapacity() < static_cast<long long>(page->width) * page->height * bpp
        || (bpp != 1 && bpp != 2 && bpp != 4)) {
        eachTile();
        return;
    }
    Shades shades;
    const double rampOpacity = ramp != nullptr ? ramp->getOpacity() : 1.0;
    if (ramp != nullptr)
        shades.table = ramp->getTable();
    const int R = fullStrength ? 64 : raster::weightFrom(64 * rampOpacity * opacity, 64);
    if (R == 0)
        return;
    const CRectangleInt clipped = clipToRaster(clip);
    const int lastColumn = page->width - 2;
    // The drawn tiles, which must share their rows; one to one, each one's first page column.
    struct Tile {
        Placement p;
        double sx0;
    };
    // Left unconstructed: only the drawn ones are written, where constructing all of them wrote
    // 16 KB for every row of tiles.
    union Tiles {
        Tiles() {}
        Tile at[MaxColumns];
    } drawnTiles;
    Tile* const tiles = drawnTiles.at;
    int drawn = 0, columns = 0, wholeTiles = 0;
    bool abutting = true;
    // A tile the clip leaves whole is placed as the last whole one, moved along by whole pixels:
    // place() would give the same with its rounding done again.
    Placement whole;
    int wholeIndex = -1;
    const int clipRight = clipped.x + clipped.width;
    for (int t = 0; t < count; ++t) {
        Placement p;
        const int shiftedX = wholeIndex >= 0 ? whole.X + (t - wholeIndex) * pitch : 0;
        if (wholeIndex >= 0 && shiftedX >= clipped.x && shiftedX + whole.columns < clipRight) {
            p = whole;
            p.X = shiftedX;
        } else if (!place(d, x + t * pitch, y, clipped, scale, false, p)) {
            continue;
        } else if (p.skipX == 0 && p.X + p.columns < clipRight) {
            whole = p;
            wholeIndex = t;
        }
        const double sx0 = d.pageX + p.fx0 + p.half + p.skipX * p.step;
        const double rowStart = d.pageY + p.fy0 + p.half + p.skipY * p.step;
        const Placement* last = drawn > 0 ? &tiles[drawn - 1].p : nullptr;
        const bool sameRows = last == nullptr
                              || (p.Y == last->Y && p.skipY == last->skipY && p.rows == last->rows
                                  && p.step == last->step
                                  && rowStart == d.pageY + last->fy0 + last->half + last->skipY * last->step);
        const bool oneToOne = p.step == 1 && isWhole(sx0) && isWhole(rowStart);
        // drawFromPage draws a one-to-one tile over the page's edge column by column.
        if (!sameRows || columns + p.columns > MaxColumns
            || (oneToOne && !(sx0 >= 0 && sx0 + (p.columns - 1) <= lastColumn))) {
            eachTile();
            return;
        }
        if (last != nullptr && p.X + p.skipX != last->X + last->skipX + last->columns)
            abutting = false;
        wholeTiles += oneToOne ? 1 : 0;
        columns += p.columns;
        tiles[drawn++] = Tile{p, sx0};
    }
    if (drawn == 0)
        return;
    if (wholeTiles != 0 && (wholeTiles != drawn || !abutting)) {
        eachTile();
        return;
    }
    const Placement& shared = tiles[0].p;
    const double sy0 = d.pageY + shared.fy0 + shared.half + shared.skipY * shared.step;
    const long rowBytes = static_cast<long>(page->width) * bpp;
    const int lastRow = page->height - 2;
    if (wholeTiles != 0) {
        // Rows go to the kernels several at a time: a block of a few hundred pixels packs the
        // shade ramp once for all of them, where row by row each pixel looked its colour up.
        constexpr long ChunkBytes = 8 * MaxColumns * 4;
        unsigned char source[ChunkBytes];
        const long sourceStride = static_cast<long>(columns) * bpp;
        const int chunkRows = static_cast<int>(ChunkBytes / sourceStride);
        for (int first = 0; first < shared.rows; first += chunkRows) {
            const int rows = std::min(chunkRows, shared.rows - first);
            for (int i = 0; i < rows; ++i) {
                // Rows clamped as drawWholeRows clamps them.
                const double sy = sy0 + first + i;
                const int iy = sy >= 0 ? (sy < lastRow ? static_cast<int>(sy) : lastRow) : 0;
                const unsigned char* pageRow = page->pixels.getPtr() + iy * rowBytes;
                unsigned char* out = source + i * sourceStride;
                for (int t = 0; t < drawn; ++t) {
                    const size_t bytes = static_cast<size_t>(tiles[t].p.columns) * bpp;
                    std::memcpy(out, pageRow + static_cast<long>(tiles[t].sx0) * bpp, bytes);
                    out += bytes;
                }
            }
            unsigned char* dst = pixelAt(shared.X + shared.skipX, shared.Y + shared.skipY + first);
            if (bpp == 1)
                raster::blendLayerBlockGrey(dst, stride, source, sourceStride, columns, rows, shades.r(255),
                                            shades.g(255), shades.b(255), R);
            else if (bpp == 2)
                raster::blendLayerBlockShaded(dst, stride, source, sourceStride, columns, rows, shades.table, R);
            else
                raster::blendLayerBlockColour(dst, stride, source, sourceStride, columns, rows, R);
        }
        return;
    }
    // Resampled: every drawn column's destination and page column weights, tile after tile,
    // formed as drawFromPage forms them.
    CXPos xs[MaxColumns];
    int destX[MaxColumns];
    int k = 0;
    for (int t = 0; t < drawn; ++t) {
        const Placement& p = tiles[t].p;
        for (int j = 0; j < p.columns; ++j, ++k) {
            const double sx = tiles[t].sx0 + j * p.step;
            const double fl = std::floor(sx);
            const double f = fractionOf(sx);
            const int ix = fl >= 0 ? (fl < lastColumn ? static_cast<int>(fl) : lastColumn) : 0;
            CXPos& c = xs[k];
            c.upper = ix * bpp;
            c.lower = c.upper + static_cast<int>(rowBytes);
            c.shadeRight = static_cast<int>(256 * f);
            c.shadeLeft = 256 - c.shadeRight;
            c.coverRight = R * static_cast<int>(514 * f);
            c.coverLeft = 514 * R - c.coverRight;
            destX[k] = p.X + p.skipX + j;
        }
    }
    int first = xs[0].upper, last = xs[0].upper;
    for (int j = 1; j < columns; ++j) {
        first = xs[j].upper < first ? xs[j].upper : first;
        last = xs[j].upper > last ? xs[j].upper : last;
    }
    const int span = last - first + 2 * bpp;
    if (span > StackMixEntries) {
        eachTile();
        return;
    }
    for (int j = 0; j < columns; ++j)
        xs[j].upper -= first;
    uint16_t mix[StackMixEntries];
    if (bpp == 1)
        drawFilteredTiles<1, false>(*this, shared, xs, destX, columns, *page, sy0, shades, mix, first, span);
    else if (bpp == 2)
        shades.table != nullptr
            ? drawFilteredTiles<2, true>(*this, shared, xs, destX, columns, *page, sy0, shades, mix, first, span)
            : drawFilteredTiles<2, false>(*this, shared, xs, destX, columns, *page, sy0, shades, mix, first, span);
    else
        drawFilteredTiles<4, false>(*this, shared, xs, destX, columns, *page, sy0, shades, mix, first, span);
}

} // namespace lumo
