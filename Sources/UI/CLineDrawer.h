#pragma once
// Stamps anti-aliasing brushes along a polyline into a coverage buffer, then blends the buffer
// into a raster with one ramp shade. Overlapping stamps merge by maximum, so a polyline never
// darkens a pixel twice (its joints included).
//
// The buffer covers the raster with 8 pixels to spare on every side: for bit lengths e and f of
// the raster's width and height it has 2^f + 16 rows of 2^e + 24 bytes, each row a covered span
// (int32 start and exclusive end column, start -1 when empty) and then its coverage bytes. Buffer
// column c and row r are raster column c - 8 and row r - 8.
//
// Positions are fixed point with 22 fraction bits, kept in 64 bits so that long lines on large
// rasters stay exact. The buffer is made once per raster size; drawing never allocates.
#include "CCheckedObject.h"
#include "CPoint.h"
#include "CRectangleInt.h"

#include <cstdint>

namespace lumo {

class CBrush;
class CColor;
class CLinearBitmap;

class CLineDrawer : public CCheckedObject {
public:
    static constexpr int FractionBits = 22;
    static constexpr int64_t One = int64_t(1) << FractionBits;
    // Buffer pixels beyond each edge of the raster.
    static constexpr int Margin = 8;

    CLineDrawer(int widthBits, int heightBits);
    ~CLineDrawer();
    CLineDrawer(const CLineDrawer&) = delete;
    CLineDrawer& operator=(const CLineDrawer&) = delete;

    int getWidthBits() const { return widthBits; }
    int getHeightBits() const { return heightBits; }
    int getPitch() const { return pitch; }
    int getRowCount() const { return rowCount; }

    // Clears the buffer and stamps the polyline, each point moved by the offsets. The clip must
    // lie inside the raster the buffer was made for.
    void drawPolyLine(const CPoint* pts, int n, double xoff, double yoff, const CBrush* brush,
                      const CRectangleInt& clip);
    // Stamps the brush of the last drawPolyLine count times from (x, y), stepping by (dx, dy),
    // all in 22-bit fixed point. Stamps that would leave the buffer or cover nothing of that
    // polyline's clip are dropped.
    void drawLine(int64_t x, int64_t y, int64_t dx, int64_t dy, int count);
    // Blends the covered spans of the clip's rows into the raster: the ramp's shade with weight
    // 32768 × ramp opacity × opacity.
    void putToLinearBitmap(CLinearBitmap& raster, const CRectangleInt& clip, const CColor* ramp, int shade,
                           double opacity) const;

    // The span of a buffer row (start -1 when empty) and its coverage at a buffer column.
    int getRowStart(int row) const;
    int getRowEnd(int row) const;
    unsigned char getCoverage(int row, int column) const;

private:
    void stamp(int column, int row, const unsigned char* bytes);
    template <int N>
    void stampOf(int column, int row, const unsigned char* bytes);
    // Whether stamps along a segment spanning these buffer coordinates can cover the clip.
    bool reachesVisible(double left, double right, double top, double bottom) const;
    unsigned char* rowAt(int row) const { return buffer + static_cast<long>(row) * pitch; }

    int widthBits;
    int heightBits;
    int pitch;
    int rowCount;
    unsigned char* buffer = nullptr;

    // Taken from the brush of the current polyline.
    const CBrush* brush = nullptr;
    int stampSize = 0;
    int phaseBits = 0;
    int phaseMask = 0;
    int phaseShift = 0;
    double stepLength = 0;
    // The clip of the current polyline in buffer columns and rows (right and bottom excluded).
    int visibleLeft = 0;
    int visibleTop = 0;
    int visibleRight = 0;
    int visibleBottom = 0;
};

} // namespace lumo
