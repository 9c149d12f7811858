/*
 * Turns time-stamped level slots into a scrolling picture in two phases. prepareDraw advances the
 * scroll time, drops slots that have left the window and fills either the point buffer or a ring
 * of pixel columns; drawWaveform then clips and paints the result. The ring persists between
 * frames, so while the picture scrolls steadily only the newly exposed columns are computed.
 */
#include "CWaveform.h"

#include "CColor.h"
#include "CLinearBitmap.h"
#include "RasterMath.h"

#include <algorithm>
#include <cmath>

namespace lumo {

namespace {

// NaN gives 0 and values beyond int are clamped, as converting them directly would be undefined;
// -0.5 gives -1.
int floorToInt(double v)
{
    const double f = std::floor(v);
    if (!(f == f))
        return 0;
    return f >= 2147483647.0 ? INT_MAX : (f <= -2147483648.0 ? INT_MIN : static_cast<int>(f));
}

} // namespace

void CWaveform::prepareDraw(const CRectangle& rect, bool columnMode, double now)
{
    const int w = std::max(0, floorToInt(rect.width));
    if (w != width) {
        width = w;
        rebuild = true;
    }
    if (!isUsable())
        return;
    // With 400 pixels, a span of 4 and a step rate of 25, a step is 4 pixels. After 0.1 seconds
    // 2.5 steps have passed: 2 are taken, 8 pixels, and the scroll time advances by 0.08; the
    // remaining 0.02 counts for the next frame.
    const int step = raster::roundHalfAway(width / span / stepRate);
    double d = now - scrollTime;
    // A jump of more than half the span, forwards or backwards, is adopted at once instead of
    // being scrolled.
    if (std::fabs(d) > 0.5 * span) {
        scrollTime = now;
        d = 0.0;
    }
    int steps = step > 0 ? floorToInt(d * width / span / step) : 0;
    steps = std::max(steps, 0);
    const int scrolled = step * steps;
    scrollTime += span * scrolled / width;
    const double end = scrollTime - delay;
    // Slots are kept for one pixel column more than the width, matching the width + 1 columns of a
    // rebuild.
    const double start = end - span * (1.0 + 1.0 / width);
    while (!slots.isEmpty() && slots.begin().key() < start)
        slots.erase(slots.begin());
    if (columnMode)
        prepareColumns(rect, end, scrolled);
    else
        preparePolyline(rect, end);
}

void CWaveform::preparePolyline(const CRectangle& rect, double end)
{
    pointCount = 0;
    int room = pointRoom;
    while (room < slots.getCount())
        room += room / 2 + 1;
    if (room != pointRoom) {
        points.increaseCapacity(room);
        pointRoom = room;
    }
    for (auto it = slots.begin(); it != slots.end(); ++it) {
        // f is 0 at the left edge and 1 at the right. The first point beyond 1 is still added
        // before the loop ends, so the line reaches the edge; a slot without elements counts as
        // level 0.
        const double f = 1.0 - (end - it.key()) / span;
        double lowest = 0.0;
        const CSlot& slot = it.value();
        for (int e = 0; e < slot.getCount(); ++e)
            lowest = e == 0 ? slot[e].minimum : std::min(lowest, slot[e].minimum);
        points.getPtr()[pointCount++] = CPoint(width * f + rect.x, (1.0 - lowest) * rect.height + rect.y);
        if (f > 1.0)
            break;
    }
}

void CWaveform::prepareColumns(const CRectangle& rect, double end, int scrolled)
{
    int n = 0;
    bool continuing = false;
    // Recomputes the columns from the slots. At a width of 400 a run of 1 to 99 empty columns
    // causes this too, so slots that arrived late can still fill the gap; a longer run is
    // continued step by step.
    if (rebuild || (emptyColumns > 0 && emptyColumns < width / 4)) {
        n = width + 1;
        rebuild = false;
        emptyColumns = 0;
        if (columnCapacity != n) {
            if (n > columnCapacity)
                columns.increaseCapacity(n);
            columnCapacity = n;
            writeIndex = 0;
        }
    } else {
        n = scrolled;
        if (n == 0)
            return;
        if (n > columnCapacity)
            n = columnCapacity;
        else
            continuing = true;
    }
    if (columnCapacity <= 0)
        return;
    const double M = rect.y + 0.5 * rect.height;
    const double H = 0.5 * rect.height;
    CColumn running{floorToInt(M), floorToInt(M)};
    // Columns without data before silenceFrom repeat their predecessor, so the run has to start
    // from the newest stored column.
    if (continuing)
        running = columns.getPtr()[(writeIndex + columnCapacity - 1) % columnCapacity];
    const double pitch = span / width;
    double columnStart = end - n * pitch;
    auto it = slots.begin();
    if (const auto* node = slots.findNodeEqualOrSmaller(columnStart))
        it = slots.find(node->key);
    // A column includes its start but not its end, and the iterator does not move back, so a slot
    // falls into one column only.
    for (int j = 1; j <= n; ++j) {
        const double columnEnd = j == n ? end : end - (n - j) * pitch;
        bool any = false;
        double lowest = 0.0, highest = 0.0;
        for (; it != slots.end() && it.key() < columnEnd; ++it) {
            if (it.key() < columnStart)
                continue;
            const CSlot& slot = it.value();
            for (int e = 0; e < slot.getCount(); ++e) {
                lowest = any ? std::min(lowest, slot[e].minimum) : slot[e].minimum;
                highest = any ? std::max(highest, slot[e].maximum) : slot[e].maximum;
                any = true;
            }
        }
        if (any) {
            emptyColumns = 0;
            running = CColumn{floorToInt(lowest * H + M), floorToInt(highest * H + M)};
        } else if (columnStart >= silenceFrom) {
            ++emptyColumns;
            running = CColumn{floorToInt(M), floorToInt(M)};
        }
        columns.getPtr()[writeIndex] = running;
        writeIndex = (writeIndex + 1) % columnCapacity;
        columnStart = columnEnd;
    }
}

void CWaveform::drawWaveform(const CRectangle& rect, CLinearBitmap* raster, int dx, int dy,
                             const CRectangleInt& clip, const CColor* color, int shade, double opacity,
                             const CColor* markerColor, int markerShade, const CBrush* brush, bool columnMode) const
{
    if (!isUsable() || raster == nullptr)
        return;
    const int left = clip.x, top = clip.y, right = clip.x + clip.width - 1, bottom = clip.y + clip.height - 1;
    if (markerColor != nullptr) {
        const int y0 = floorToInt(dy + rect.y);
        const int y1 = std::min(y0 + floorToInt(rect.height), bottom);
        const int from = std::max(y0, top);
        if (from <= y1) {
            int r = 0, g = 0, b = 0;
            markerColor->getRGB(r, g, b, markerShade);
            // Starts at a whole second past the scroll time and steps back: 10.2 gives 11, then
            // 10.5, then 10.0. Markers thus keep fixed times and travel with the picture.
            for (double at = std::ceil(0.51 + scrollTime);; at -= MarkerInterval) {
                const double f = 1.0 - (scrollTime - at) / span;
                if (width * f < 0.0)
                    break;
                const int column = floorToInt(rect.x + width * f + dx);
                if (column >= left && column <= right)
                    raster->drawLineV(column, from, y1, r, g, b, 65536);
            }
        }
    }
    if (!columnMode) {
        if (pointCount > 0 && brush != nullptr && color != nullptr)
            raster->drawPolyLine(points.getPtr(), pointCount, dx, dy, brush, clip, color, shade, opacity);
        return;
    }
    if (columnCapacity <= 0 || color == nullptr)
        return;
    const int x0 = floorToInt(dx + rect.x);
    if (x0 + width <= left || x0 >= right + 1)
        return;
    const int weight = raster::roundHalfAway(color->getOpacity() * opacity * 65536.0);
    int r = 0, g = 0, b = 0;
    color->getRGB(r, g, b, shade);
    // For a picture 400 wide starting at 100 and a clip from 200 to 299, columns 100 to 199 are
    // drawn.
    const int first = std::max(0, left - x0);
    const int last = std::min(width - 1, right - x0);
    for (int i = first; i <= last; ++i) {
        const CColumn& c = getShownColumn(i);
        const int y0 = std::max(c.top + dy, top), y1 = std::min(c.bottom + dy, bottom);
        if (y0 <= y1)
            raster->drawLineV(x0 + i, y0, y1, r, g, b, weight);
    }
}

} // namespace lumo
