// One-pixel polylines, one-point-per-column curves and the area fills beneath or between them.
// Their weights come from the call's opacity alone, never from the ramp's.
#include "CLinearBitmap.h"

#include "BresenhamWalk.h"
#include "CColor.h"
#include "CMemoryBlockPoolAllocator.h"
#include "RasterMath.h"
#include "SegmentClip.h"

#include <cmath>

namespace lumo {

namespace {

constexpr int Full23 = 8388608;

struct Pen {
    int c[3] = {255, 255, 255};
    int W = Full23;

    Pen(const CColor* ramp, int shade, double opacity)
    {
        if (ramp != nullptr)
            ramp->getRGB(c[0], c[1], c[2], shade);
        W = raster::weightFrom(Full23 * opacity, Full23);
    }

    void plot(unsigned char* p) const
    {
        if (W >= Full23) {
            p[0] = static_cast<unsigned char>(c[0]);
            p[1] = static_cast<unsigned char>(c[1]);
            p[2] = static_cast<unsigned char>(c[2]);
            return;
        }
        for (int k = 0; k < 3; ++k)
            p[k] = static_cast<unsigned char>(p[k] + (((c[k] - p[k]) * W) >> 23));
    }
};

// The row of a curve point, half away from zero.
inline int rowOf(const CPoint& pt, int yoff)
{
    return raster::roundHalfAway(pt.y + yoff);
}

// The top row the curve touches in column j (see the area fills).
int reachOf(const CPoint* pts, int n, int j, int yoff)
{
    const int y = rowOf(pts[j], yoff);
    const int prev = rowOf(pts[j > 0 ? j - 1 : j], yoff);
    const int next = rowOf(pts[j + 1 < n ? j + 1 : j], yoff);
    int e = y;
    if (prev < y)
        e = prev + (y - prev + 1) / 2;
    if (next < y) {
        const int fromNext = y - ((y - next + 1) >> 1) + 1;
        e = fromNext < e ? fromNext : e;
    }
    return e;
}

// Scratch rows for the fills: on the stack for a sector, one pool block for taller clips.
template <class T>
class RowTable {
public:
    explicit RowTable(int count)
    {
        const unsigned long bytes = sizeof(T) * static_cast<unsigned long>(count);
        items = count <= StackRows ? local : static_cast<T*>(CMemoryBlockPoolAllocator::allocmem(bytes));
    }
    ~RowTable()
    {
        if (items != local)
            CMemoryBlockPoolAllocator::freemem_inner(items);
    }
    RowTable(const RowTable&) = delete;
    RowTable& operator=(const RowTable&) = delete;
    T& operator[](int i) { return items[i]; }
    T* data() { return items; }

private:
    static constexpr int StackRows = 768; // three colour bytes for each row of a 256-row clip
    T local[StackRows];
    T* items;
};

// The band of an area fill: rows r0 to rEnd (exclusive) inside the clip.
struct Band {
    double T;
    double E;
    int r0;
    int rEnd;
};

bool bandOf(double height, double top, int yoff, const CRectangleInt& clip, Band& band)
{
    band.T = top + yoff;
    band.E = top + height + yoff;
    const int first = raster::roundHalfAway(band.T);
    const int end = raster::roundHalfAway(band.E);
    if (clip.width <= 0 || clip.height <= 0 || end <= clip.y || first >= clip.y + clip.height)
        return false;
    band.r0 = first > clip.y ? first : clip.y;
    band.rEnd = end < clip.y + clip.height ? end : clip.y + clip.height;
    return band.r0 < band.rEnd;
}

// The gradient value of row r; a band of one row or less has the top value throughout.
inline double gradientAt(int r, const Band& band, double height, double valueTop, double valueBottom)
{
    if (height <= 1)
        return valueTop;
    return valueTop - (r - band.T) * (valueTop - valueBottom) / (height - 1);
}

// The first column of a curve and the columns it may draw in: from x0 while left of the clip's
// right edge. False for a curve that starts too far out to address.
bool firstColumn(const CPoint* pts, int xoff, int& x0)
{
    const double fx = std::floor(xoff + pts[0].x);
    if (!(fx > -1e9 && fx < 1e9))
        return false;
    x0 = static_cast<int>(fx);
    return true;
}

// The shade's colour as ints and as bytes; white without a ramp or table.
struct ShadeColour {
    int c[3] = {255, 255, 255};
    unsigned char rgb[3] = {255, 255, 255};

    ShadeColour(const CColor* ramp, int shade)
    {
        if (ramp != nullptr)
            ramp->getRGB(c[0], c[1], c[2], shade);
        for (int k = 0; k < 3; ++k)
            rgb[k] = static_cast<unsigned char>(c[k]);
    }
};

// The columns of an area fill: from x0 while left of the clip's right edge, drawn only at or
// right of its left edge; fn(j, x) for point j in column x.
template <class Fn>
void forEachFillColumn(int x0, int n, const CRectangleInt& box, Fn&& fn)
{
    const long long right = static_cast<long long>(box.x) + box.width;
    for (int j = 0; j < n && x0 + static_cast<long long>(j) < right; ++j) {
        const long long x = x0 + static_cast<long long>(j);
        if (x >= box.x)
            fn(j, static_cast<int>(x));
    }
}

} // namespace

void CLinearBitmap::drawPolyLineFast(const CPoint* pts, int n, int xoff, int yoff, const CRectangleInt& clip,
                                     const CColor* ramp, int shade, double opacity) const
{
    const CRectangleInt box = clipToRaster(clip);
    if (pts == nullptr || n < 2 || box.width <= 0 || box.height <= 0)
        return;
    const Pen pen(ramp, shade, opacity);
    const raster::ClipBox cb{box.x + 1e-5, box.y + 1e-5, box.x + box.width - 1e-5, box.y + box.height - 1e-5};
    const int w = getWidth();
    const int h = getHeight();
    auto plot = [&](int x, int y) { pen.plot(pixelAt(x, y)); };
    bool lastAccepted = false;
    int endX = 0;
    int endY = 0;
    for (int i = 0; i + 1 < n; ++i) {
        double x0 = pts[i].x + xoff;
        double y0 = pts[i].y + yoff;
        double x1 = pts[i + 1].x + xoff;
        double y1 = pts[i + 1].y + yoff;
        lastAccepted = raster::clipSegment(x0, y0, x1, y1, cb);
        if (!lastAccepted)
            continue;
        const int ix0 = static_cast<int>(std::floor(x0));
        const int iy0 = static_cast<int>(std::floor(y0));
        endX = static_cast<int>(std::floor(x1));
        endY = static_cast<int>(std::floor(y1));
        raster::walkLine(ix0, iy0, endX, endY, w, h, plot);
    }
    if (lastAccepted)
        plot(endX, endY);
}

void CLinearBitmap::drawPolyLineFastPerPixel(const CPoint* pts, int n, int xoff, int yoff,
                                             const CRectangleInt& clip, const CColor* ramp, int shade,
                                             double opacity) const
{
    const CRectangleInt box = clipToRaster(clip);
    int x0;
    if (pts == nullptr || n < 2 || box.width <= 0 || box.height <= 0 || !firstColumn(pts, xoff, x0))
        return;
    const Pen pen(ramp, shade, opacity);
    const long long right = static_cast<long long>(box.x) + box.width;
    const int bottom = box.y + box.height;
    auto plot = [&](long long x, int y) {
        if (x >= box.x && x < right && y >= box.y && y < bottom)
            pen.plot(pixelAt(static_cast<int>(x), y));
    };
    // Rows from a to b inclusive, in either direction.
    auto run = [&](long long x, int a, int b) {
        for (int y = a < b ? a : b, last = a < b ? b : a; y <= last; ++y)
            plot(x, y);
    };
    for (int j = 0; j + 1 < n && x0 + static_cast<long long>(j) < right; ++j) {
        const long long x = x0 + static_cast<long long>(j);
        const int y = rowOf(pts[j], yoff);
        const int y2 = rowOf(pts[j + 1], yoff);
        const bool last = j + 2 == n;
        if (y == y2) {
            plot(x, y);
            if (last)
                plot(x + 1, y);
            continue;
        }
        const long long A = (y2 > y ? static_cast<long long>(y2) - y : static_cast<long long>(y) - y2) + 1;
        if (A > (1LL << 30))
            continue; // a jump no raster has rows for
        const int B = static_cast<int>(A >> 1);
        const int rest = static_cast<int>(A - B - (last ? 0 : 1));
        if (y2 > y) {
            if (B > 0)
                run(x, y, y + B - 1);
            if (rest > 0)
                run(x + 1, y + B, y + B + rest - 1);
        } else {
            if (B > 0)
                run(x, y - B + 1, y);
            if (rest > 0)
                run(x + 1, y - B - rest + 1, y - B);
        }
    }
}

void CLinearBitmap::drawPolyLineFilled(const CPoint* pts, int n, int xoff, int yoff, const CRectangleInt& clip,
                                       const CColor* ramp, int shade, double opacity, double height, double top,
                                       double valueTop, double valueBottom, bool fixedColour, bool fillAbove) const
{
    const CRectangleInt box = clipToRaster(clip);
    Band band;
    int x0;
    if (pts == nullptr || n < 1 || !bandOf(height, top, yoff, box, band) || !firstColumn(pts, xoff, x0))
        return;
    const ShadeColour colour(ramp, shade);
    const int* c = colour.c;
    const int rows = band.rEnd - band.r0;
    RowTable<unsigned char> colours(fixedColour ? 0 : 3 * rows);
    RowTable<int> weights(fixedColour ? rows : 0);
    for (int i = 0; i < rows; ++i) {
        const double v = gradientAt(band.r0 + i, band, height, valueTop, valueBottom);
        if (fixedColour) {
            double o = v * opacity;
            o = o < 0 ? 0 : (o > 1 ? 1 : o);
            weights[i] = raster::roundHalfAway(65536 * o);
        } else
            for (int k = 0; k < 3; ++k)
                colours[3 * i + k] = raster::clampByte(raster::roundHalfAway(c[k] * v));
    }
    const int D = raster::weightFrom(65536 * opacity, 65536);
    forEachFillColumn(x0, n, box, [&](int j, int x) {
        const int e = reachOf(pts, n, j, yoff);
        int a;
        int b;
        if (fillAbove) {
            if (e <= band.r0)
                return;
            a = band.r0;
            b = e < band.rEnd - 1 ? e : band.rEnd - 1;
        } else {
            if (e >= band.rEnd)
                return;
            a = e > band.r0 ? e : band.r0;
            b = band.rEnd - 1;
        }
        if (fixedColour)
            drawLineVOpacityGrad(x, a, b, colour.rgb, weights.data() + (a - band.r0));
        else
            drawLineVGrad(x, a, b, colours.data() + 3 * (a - band.r0), D);
    });
}

void CLinearBitmap::drawPolyLineFilled2(const CPoint* pts1, const CPoint* pts2, int n, int xoff, int yoff,
                                        const CRectangleInt& clip, const CColor* ramp, int shade, double opacity,
                                        double height, double top, double valueTop, double valueBottom,
                                        bool fixedColour) const
{
    if (!fixedColour)
        return;
    const CRectangleInt box = clipToRaster(clip);
    Band band;
    int x0;
    if (pts1 == nullptr || pts2 == nullptr || n < 1 || !bandOf(height, top, yoff, box, band)
        || !firstColumn(pts1, xoff, x0))
        return;
    const ShadeColour colour(ramp, shade);
    auto clampToBand = [&](double v) { return v < band.T ? band.T : (v > band.E ? band.E : v); };
    forEachFillColumn(x0, n, box, [&](int j, int x) {
        const int e1 = reachOf(pts1, n, j, yoff);
        const int e2 = reachOf(pts2, n, j, yoff);
        if (!(e1 < band.rEnd || e2 < band.rEnd))
            return;
        const int P1 = e1 <= band.rEnd ? (e1 > band.r0 ? e1 : band.r0) : band.rEnd;
        const int P2 = e2 <= band.rEnd ? (e2 > band.r0 ? e2 : band.r0) : band.rEnd;
        const int a = P1 < P2 ? P1 : P2;
        const int b = (P1 > P2 ? P1 : P2) - 1;
        if (b < a)
            return;
        const double S1 = clampToBand(e1);
        const double S2 = clampToBand(e2);
        auto weightAt = [&](int r) {
            // Curves meeting in one row leave no span to spread the gradient over.
            const double v = S2 != S1 ? ((r - S1) * (valueTop - valueBottom) / (S2 - S1) + valueBottom) * opacity
                                      : valueBottom * opacity;
            return raster::roundHalfAway(65536 * (v < 0 ? 0 : (v > 1 ? 1 : v)));
        };
        drawLineVOpacityGrad2(x, a, b, colour.rgb, weightAt(a), weightAt(b));
    });
}

} // namespace lumo
