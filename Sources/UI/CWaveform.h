#pragma once
// A scrolling waveform: time-stamped slots of levels drawn into a rectangle, either as a
// polyline through the lowest level of each slot (level 1 at the top edge, 0 at the bottom) or
// as one vertical line per pixel column from the lowest to the highest level that fell into it
// (−1 at the top edge, 0 the middle row, +1 the bottom edge). Time runs left to right; the
// picture scrolls left in whole steps of round(width / span / stepRate) pixels; half-second
// markers follow the scroll time.
//
// The owner sets span, delay, stepRate and silenceFrom, adds slots in its time base, calls
// prepareDraw once per frame on the UI thread with the rectangle and mode it then draws with;
// drawWaveform only reads and may run for several sectors at once. A span or step rate that is
// not positive, or a width of 0, prepares and draws nothing; column mode draws nothing until a
// column is prepared.
#include "CArray.h"
#include "CBuffer.h"
#include "CMap.h"
#include "CPoint.h"
#include "CRectangle.h"
#include "CRectangleInt.h"

namespace lumo {

class CBrush;
class CColor;
class CLinearBitmap;

class CWaveform {
public:
    struct CWaveformElement {
        double value = 0.0;
        double minimum = 0.0;
        double maximum = 0.0;
    };
    using CSlot = CArray<CWaveformElement, 32>;

    // Column-mode pixel rows of one column, window rows, inclusive.
    struct CColumn {
        int top = 0;
        int bottom = 0;
    };

    // Markers every this many seconds of the scroll time.
    static constexpr double MarkerInterval = 0.5;

    CWaveform() = default;
    CWaveform(const CWaveform&) = delete;
    CWaveform& operator=(const CWaveform&) = delete;

    void prepareDraw(const CRectangle& rect, bool columnMode, double now);
    void drawWaveform(const CRectangle& rect, CLinearBitmap* raster, int dx, int dy, const CRectangleInt& clip,
                      const CColor* color, int shade, double opacity, const CColor* markerColor, int markerShade,
                      const CBrush* brush, bool columnMode) const;

    // The slot of a time stamp, made empty when new.
    CSlot& addSlot(double time) { return slots[time]; }
    const CMap<double, CSlot>& getSlots() const { return slots; }

    int getWidth() const { return width; }
    double getScrollTime() const { return scrollTime; }
    int getEmptyColumns() const { return emptyColumns; }
    int getColumnCapacity() const { return columnCapacity; }
    // The column shown at picture column i (0 the leftmost, width − 1 the newest); prepared
    // columns only.
    const CColumn& getShownColumn(int i) const { return columns.getPtr()[(writeIndex + i + 1) % columnCapacity]; }
    bool hasColumns() const { return columnCapacity > 0; }
    int getPointCount() const { return pointCount; }
    const CPoint& getPoint(int i) const { return points.getPtr()[i]; }

    double span = 0.0;
    double delay = 0.0;
    double stepRate = 0.0;
    double silenceFrom = 0.0;

private:
    bool isUsable() const { return width > 0 && span > 0.0 && stepRate > 0.0; }
    void preparePolyline(const CRectangle& rect, double end);
    void prepareColumns(const CRectangle& rect, double end, int scrolled);

    int width = 0;
    double scrollTime = 0.0;
    bool rebuild = false;
    CBuffer<CColumn, 8> columns;
    int columnCapacity = 0;
    int writeIndex = 0;
    int emptyColumns = 0;
    CMap<double, CSlot> slots;
    CBuffer<CPoint, 48> points;
    int pointCount = 0;
    int pointRoom = 0;
};

} // namespace lumo
