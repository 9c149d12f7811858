#pragma once
// An area in whole pixels as kept by a view's clip regions: coordinates from -32768 to 32767.
// Empty when its width or height is 0.
//
// What a view asks for may be far larger than a window: the whole content of a scrolled list of
// thousands of rows. Imported edges are therefore held to +-EdgeLimit, where the extent between
// any two still fits; every window lies well inside that span, so clipping by a window's region
// gives what clipping the unbounded area would.
#include "CPoint.h"
#include "CRectangle.h"

#include <cmath>
#include <cstdint>

namespace lumo {

class CRectangleShort {
public:
    CRectangleShort() = default;
    CRectangleShort(int16_t px, int16_t py, int16_t w, int16_t h) : x(px), y(py), width(w), height(h) {}

    // The farthest an imported edge lies from the origin.
    static constexpr int32_t EdgeLimit = 16383;

    bool isEmpty() const { return width == 0 || height == 0; }

    // Rounds the four edges, each through CPoint::preroundCoord, and takes the extents from the
    // rounded edges, never rounding an extent by itself: areas that touch in doubles touch in
    // whole pixels too. The rounded edges are moved by (offsetX, offsetY) and then held to
    // +-EdgeLimit.
    void importRound(const CRectangle& r, int32_t offsetX = 0, int32_t offsetY = 0)
    {
        const int64_t left = heldEdge(static_cast<int64_t>(roundEdge(r.x)) + offsetX);
        const int64_t top = heldEdge(static_cast<int64_t>(roundEdge(r.y)) + offsetY);
        const int64_t right = heldEdge(static_cast<int64_t>(roundEdge(r.x + r.width)) + offsetX);
        const int64_t bottom = heldEdge(static_cast<int64_t>(roundEdge(r.y + r.height)) + offsetY);
        x = static_cast<int16_t>(left);
        y = static_cast<int16_t>(top);
        width = static_cast<int16_t>(right - left);
        height = static_cast<int16_t>(bottom - top);
    }

    // The integer counterpart of CRectangle::clipBy: an empty receiver stays, an empty other
    // zeroes, otherwise each edge is clamped into other's span.
    void clipBy(const CRectangleShort& other)
    {
        if (isEmpty())
            return;
        if (other.isEmpty()) {
            *this = CRectangleShort();
            return;
        }
        const int otherRight = other.x + other.width;
        const int otherBottom = other.y + other.height;
        const int left = clampInto(x, other.x, otherRight);
        const int right = clampInto(x + width, other.x, otherRight);
        const int top = clampInto(y, other.y, otherBottom);
        const int bottom = clampInto(y + height, other.y, otherBottom);
        x = static_cast<int16_t>(left);
        y = static_cast<int16_t>(top);
        width = static_cast<int16_t>(right - left);
        height = static_cast<int16_t>(bottom - top);
    }

    int16_t x = 0;
    int16_t y = 0;
    int16_t width = 0;
    int16_t height = 0;

private:
    // min(hi, max(lo, v)): the high bound wins when the bounds cross.
    static int clampInto(int v, int lo, int hi)
    {
        const int m = lo > v ? lo : v;
        return hi < m ? hi : m;
    }

    static int64_t heldEdge(int64_t v) { return v < -EdgeLimit ? -EdgeLimit : (v > EdgeLimit ? EdgeLimit : v); }

    // Halves away from zero, saturated to 32 bits (NaN gives 0): a coordinate that large is
    // outside the data model, and converting it must not be undefined.
    static int32_t roundEdge(double v)
    {
        const double r = std::round(CPoint::preroundCoord(v));
        if (r >= 2147483647.0)
            return INT32_MAX;
        if (r <= -2147483648.0)
            return INT32_MIN;
        return r == r ? static_cast<int32_t>(r) : 0;
    }
};

} // namespace lumo
