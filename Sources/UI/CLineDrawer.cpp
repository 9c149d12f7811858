/*
 * Turns a polyline into coverage spans, one per buffer row, and blends them into a raster.
 * drawPolyLine empties the rows, stores the clip and the brush's figures in the object, and cuts
 * each segment into steps; drawLine turns each step into a buffer cell and a sub-pixel phase, and
 * stampOf or stamp merges the bytes. putToLinearBitmap only reads the spans, so they stay until
 * the next drawPolyLine. The brush is kept as a plain pointer and has to outlive any later
 * drawLine call.
 */
#include "CLineDrawer.h"

#include "CBrush.h"
#include "CColor.h"
#include "CLinearBitmap.h"
#include "CMemoryBlockPoolAllocator.h"
#include "RasterMath.h"
#include "SegmentClip.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace lumo {

namespace {

// Copied bytewise because a row need not start on a 4-byte boundary: with widthBits 1 the pitch is
// 26.
int32_t readInt(const unsigned char* p)
{
    int32_t v;
    std::memcpy(&v, p, 4);
    return v;
}

void writeInt(unsigned char* p, int32_t v)
{
    std::memcpy(p, &v, 4);
}

// Rounds towards minus infinity, which matches the right shift in drawLine: -0.25 becomes
// -1048576, and shifting that by 22 bits gives column -1, not 0.
int64_t fixedFloor(double v)
{
    return static_cast<int64_t>(std::floor(v * static_cast<double>(CLineDrawer::One)));
}

} // namespace

// A row is 8 bytes of span followed by 2^widthBits + 16 coverage cells. With widthBits 10 that
// makes a pitch of 1048 bytes and the columns 0 to 1039.
CLineDrawer::CLineDrawer(int widthBitsValue, int heightBitsValue)
    : widthBits(widthBitsValue), heightBits(heightBitsValue), pitch((1 << widthBitsValue) + 24),
      rowCount((1 << heightBitsValue) + 16)
{
    buffer = static_cast<unsigned char*>(
        CMemoryBlockPoolAllocator::allocmem(static_cast<unsigned long>(pitch) * static_cast<unsigned long>(rowCount)));
    for (int r = 0; r < rowCount; ++r)
        writeInt(rowAt(r), -1);
}

CLineDrawer::~CLineDrawer()
{
    CMemoryBlockPoolAllocator::freemem_inner(buffer);
}

int CLineDrawer::getRowStart(int row) const
{
    return readInt(rowAt(row));
}

// Meaningful only while getRowStart is not -1: emptying a row rewrites its start alone, so the end
// of an earlier polyline stays behind.
int CLineDrawer::getRowEnd(int row) const
{
    return readInt(rowAt(row) + 4);
}

// Only cells from the row's start up to its end belong to the current polyline; cells outside may
// hold leftovers. Neither index is checked.
unsigned char CLineDrawer::getCoverage(int row, int column) const
{
    return rowAt(row)[8 + column];
}

void CLineDrawer::drawPolyLine(const CPoint* pts, int n, double xoff, double yoff, const CBrush* brushValue,
                               const CRectangleInt& clip)
{
    // Done before any early return, so that a null brush or an empty clip leaves nothing for
    // putToLinearBitmap to blend. Cells need no clearing, because stamping clears what it adds to
    // a span.
    for (int r = 0; r < rowCount; ++r)
        writeInt(rowAt(r), -1);
    visibleLeft = clip.x + Margin;
    visibleTop = clip.y + Margin;
    visibleRight = clip.x + clip.width + Margin;
    visibleBottom = clip.y + clip.height + Margin;
    brush = brushValue;
    if (brush == nullptr || brush->getStampBytes() == 0 || brush->getStamps() == nullptr || pts == nullptr)
        return;
    stampSize = brush->stampSize;
    phaseBits = brush->subPixelBits;
    // With 2 phase bits the mask is 3 and the shift 20, so drawLine reads the top two fraction
    // bits as a phase from 0 to 3.
    phaseMask = (1 << phaseBits) - 1;
    phaseShift = FractionBits - phaseBits;
    stepLength = 0.25 * brush->width;

    const int N = stampSize;
    // Bounds for the stamp's top-left corner in buffer coordinates, so that the whole stamp stays
    // within the clip and its margins. For a clip from 0 with width 100 and N = 4, the corner ends
    // just below 112; a stamp at column 111 fills cells up to 114 of the 116 available.
    const raster::ClipBox box{clip.x + 1e-5, clip.y + 1e-5, clip.x + clip.width - N + 16 - 1e-5,
                              clip.y + clip.height - N + 16 - 1e-5};
    if (clip.width <= 0 || clip.height <= 0)
        return;
    // Takes a raster point to the stamp's corner in the buffer: with a half width of 1.5, x = 10
    // becomes 16.5.
    const double t = Margin - brush->halfWidth;
    bool lastAccepted = false;
    double endX = 0;
    double endY = 0;
    for (int i = 0; i + 1 < n; ++i) {
        double x0 = pts[i].x + xoff + t;
        double y0 = pts[i].y + yoff + t;
        double x1 = pts[i + 1].x + xoff + t;
        double y1 = pts[i + 1].y + yoff + t;
        lastAccepted = raster::clipSegment(x0, y0, x1, y1, box);
        if (!lastAccepted)
            continue;
        endX = x1;
        endY = y1;
        // The box reaches past the clip so that clipped segments keep their stamp phase; a
        // segment whose stamps all fall in that reach would only be cut away again.
        if (!reachesVisible(std::min(x0, x1), std::max(x0, x1), std::min(y0, y1), std::max(y0, y1)))
            continue;
        // The number of steps is rounded down, so steps are at least stepLength long when there is
        // more than one. A brush width of 2 gives 0.5; a segment of length 1.3 then has 2 steps of
        // 0.65. A zero length, or a quotient that is infinite or not a number, falls back to one
        // stamp at the start.
        const double length = std::sqrt((x1 - x0) * (x1 - x0) + (y1 - y0) * (y1 - y0));
        const double steps = std::floor(length / stepLength);
        const int count = steps >= 1 && steps <= 2147483647.0 ? static_cast<int>(steps) : 1;
        const int64_t sx = fixedFloor(x0);
        const int64_t sy = fixedFloor(y0);
        // Curves of one point per column give one, two or four steps mostly: dividing by a power
        // of two is exactly multiplying by its inverse, and much cheaper.
        const double inverse = count == 1 ? 1.0 : count == 2 ? 0.5 : count == 4 ? 0.25 : 0.0;
        const double stepX = inverse != 0.0 ? (x1 - x0) * inverse : (x1 - x0) / count;
        const double stepY = inverse != 0.0 ? (y1 - y0) * inverse : (y1 - y0) / count;
        const int64_t dx = raster::roundHalfAway64(stepX * static_cast<double>(One));
        const int64_t dy = raster::roundHalfAway64(stepY * static_cast<double>(One));
        drawLine(sx, sy, dx, dy, count);
    }
    // Segments stamp their start but not their end, since the next one begins there. The end of
    // the last segment therefore gets a stamp of its own. With fewer than two points the loop does
    // not run and nothing is drawn.
    if (lastAccepted)
        drawLine(fixedFloor(endX), fixedFloor(endY), 0, 0, 1);
}

void CLineDrawer::drawLine(int64_t x, int64_t y, int64_t dx, int64_t dy, int count)
{
    if (brush == nullptr)
        return;
    const int N = stampSize;
    // The last column where a whole stamp fits: with widthBits 7 there are 144 cells, so N = 5
    // gives 139 and fills 139 to 143.
    const int lastColumn = (1 << widthBits) + 16 - N;
    const int lastRow = rowCount - N;
    for (int i = 0; i < count; ++i, x += dx, y += dy) {
        const int64_t column = x >> FractionBits;
        const int64_t row = y >> FractionBits;
        // Tested for each stamp, because stampOf and stamp write without bounds checks and a
        // caller may pass any position.
        if (column < 0 || row < 0 || column > lastColumn || row > lastRow)
            continue;
        // Coverage outside the clip is never blended, so a stamp that covers none of it is skipped.
        if (column + N <= visibleLeft || column >= visibleRight || row + N <= visibleTop || row >= visibleBottom)
            continue;
        // The fraction picks the pre-shifted stamp: x = 10.75 with 2 phase bits means column 10
        // and phase 3.
        const int px = static_cast<int>((x >> phaseShift) & phaseMask);
        const int py = static_cast<int>((y >> phaseShift) & phaseMask);
        const unsigned char* bytes = brush->getStamp(px, py);
        switch (N) {
        case 2: stampOf<2>(static_cast<int>(column), static_cast<int>(row), bytes); break;
        case 3: stampOf<3>(static_cast<int>(column), static_cast<int>(row), bytes); break;
        case 4: stampOf<4>(static_cast<int>(column), static_cast<int>(row), bytes); break;
        case 5: stampOf<5>(static_cast<int>(column), static_cast<int>(row), bytes); break;
        case 6: stampOf<6>(static_cast<int>(column), static_cast<int>(row), bytes); break;
        default: stamp(static_cast<int>(column), static_cast<int>(row), bytes); break;
        }
    }
}

bool CLineDrawer::reachesVisible(double left, double right, double top, double bottom) const
{
    // Stamps start at the floor of points on the segment; one pixel of slack covers the
    // fixed-point steps overshooting the end.
    const int N = stampSize;
    // A needless yes only costs time, as drawLine tests each stamp again; a wrong no would leave a
    // gap in the line.
    return std::floor(right) + 1 + N > visibleLeft && std::floor(left) - 1 < visibleRight &&
           std::floor(bottom) + 1 + N > visibleTop && std::floor(top) - 1 < visibleBottom;
}

// The common brush sizes with the stamp's width known, so that the span and maximum loops unroll.
template <int N>
void CLineDrawer::stampOf(int column, int row, const unsigned char* bytes)
{
    for (int r = 0; r < N; ++r, bytes += N) {
        unsigned char* line = rowAt(row + r);
        unsigned char* cells = line + 8;
        int start = readInt(line);
        // First stamp in this row: the span becomes exactly these N cells, so leftovers on either
        // side stay outside it.
        if (start < 0) {
            std::memcpy(cells + column, bytes, static_cast<size_t>(N));
            writeInt(line, column);
            writeInt(line + 4, column + N);
            continue;
        }
        int end = readInt(line + 4);
        if (column < start) {
            for (int k = column; k < start; ++k)
                cells[k] = 0;
            writeInt(line, column);
        }
        // Clears from the old end, gap included. A span of 20 to 25 with a 5-wide stamp at column
        // 30 becomes 20 to 35, where cells 25 to 29 stay 0 and the rest take the stamp through the
        // maximum below.
        if (column + N > end) {
            for (int k = end; k < column + N; ++k)
                cells[k] = 0;
            writeInt(line + 4, column + N);
        }
        unsigned char* c = cells + column;
        for (int k = 0; k < N; ++k)
            c[k] = bytes[k] > c[k] ? bytes[k] : c[k];
    }
}

// Does the same as stampOf for sizes known only at run time. The two must treat spans alike,
// because readers of a row cannot tell which of them wrote it.
void CLineDrawer::stamp(int column, int row, const unsigned char* bytes)
{
    const int N = stampSize;
    for (int r = 0; r < N; ++r, bytes += N) {
        unsigned char* line = rowAt(row + r);
        unsigned char* cells = line + 8;
        int start = readInt(line);
        int end = readInt(line + 4);
        if (start < 0) {
            std::memcpy(cells + column, bytes, static_cast<size_t>(N));
            writeInt(line, column);
            writeInt(line + 4, column + N);
            continue;
        }
        // Cells newly inside the span start clear, so the maximum copies the stamp there and
        // the gap between a far stamp and the old span reads 0.
        if (column < start) {
            std::memset(cells + column, 0, static_cast<size_t>(start - column));
            start = column;
            writeInt(line, start);
        }
        if (column + N > end) {
            std::memset(cells + end, 0, static_cast<size_t>(column + N - end));
            end = column + N;
            writeInt(line + 4, end);
        }
        unsigned char* c = cells + column;
        for (int k = 0; k < N; ++k)
            if (bytes[k] > c[k])
                c[k] = bytes[k];
    }
}

void CLineDrawer::putToLinearBitmap(CLinearBitmap& raster, const CRectangleInt& clip, const CColor* ramp,
                                    int shade, double opacity) const
{
    int c[3] = {255, 255, 255};
    double rampOpacity = 1.0;
    if (ramp != nullptr) {
        ramp->getRGB(c[0], c[1], c[2], shade);
        rampOpacity = ramp->getOpacity();
    }
    // 32768 stands for full weight. Without a ramp the colour is white and the ramp opacity 1.
    const int g = raster::weightFrom(32768 * rampOpacity * opacity, 32768);
    if (g == 0)
        return;
    const CRectangleInt box = raster.clipToRaster(clip);
    // These limits keep y + Margin and x + Margin inside the buffer, even for a raster larger than
    // the one it was made for.
    const int maxRow = rowCount - Margin;
    const int maxColumn = (1 << widthBits) + Margin;
    for (int y = box.y; y < box.y + box.height && y < maxRow; ++y) {
        const unsigned char* line = rowAt(y + Margin);
        const int start = readInt(line);
        if (start < 0)
            continue;
        // A span can begin in the margin, where the raster column is negative: start 5 gives -3,
        // which is then raised to the left edge of the box.
        int x0 = start - Margin;
        int x1 = readInt(line + 4) - Margin;
        if (x0 < box.x)
            x0 = box.x;
        if (x1 > box.x + box.width)
            x1 = box.x + box.width;
        if (x1 > maxColumn)
            x1 = maxColumn;
        // Skips the span header and the margin, so that v is indexed by raster column.
        const unsigned char* v = line + 8 + Margin;
        unsigned char* p = raster.pixelAt(x0, y);
        for (int x = x0; x < x1; ++x, p += 4) {
            const int cover = v[x];
            if (cover == 0)
                continue;
            // Moves each channel towards the colour by its coverage in 256ths: from 100 to 200 at
            // coverage 128 adds 50. The other branch shifts by 23, 8 bits for coverage and 15 for
            // the weight; with byte colours its product is at most 255 * 255 * 32767, which just
            // fits an int. The fourth byte is left alone.
            if (g >= 32768)
                for (int k = 0; k < 3; ++k)
                    p[k] = static_cast<unsigned char>(p[k] + (((c[k] - p[k]) * cover) >> 8));
            else
                for (int k = 0; k < 3; ++k)
                    p[k] = static_cast<unsigned char>(p[k] + (((c[k] - p[k]) * cover * g) >> 23));
        }
    }
}

} // namespace lumo
