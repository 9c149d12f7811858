#pragma once
// An area in pixels of a window's raster (see CPoint.h for the axes). The left and top edges
// belong to the area, the right edge x + width and the bottom edge y + height do not.
//
// For expandBy() and clipBy() a rectangle is empty when its width or height is below
// MinExtent, so a negative extent counts as empty. Neither operation allocates.
#include "CPoint.h"
#include "CString.h"
#include "DoubleEpsilon.h"

#include <cmath>

namespace lumo {

class CRectangle {
public:
    static constexpr double MinExtent = 0.00001;

    CRectangle() = default;
    CRectangle(double px, double py, double w, double h) : x(px), y(py), width(w), height(h) {}
    CRectangle(const CRectangle& other) = default;
    CRectangle& operator=(const CRectangle& other) = default;

    void setOrigin(double px, double py)
    {
        x = px;
        y = py;
    }
    void setSize(double w, double h)
    {
        width = w;
        height = h;
    }

    bool isEmpty() const { return width < MinExtent || height < MinExtent; }

    // The bounding box of both. An empty receiver becomes a copy of other, wherever other lies
    // and even when other is empty too; an empty other changes nothing.
    void expandBy(const CRectangle& other)
    {
        if (isEmpty()) {
            *this = other;
            return;
        }
        if (other.isEmpty())
            return;
        const double left = x < other.x ? x : other.x;
        const double top = y < other.y ? y : other.y;
        const double right = maxOf(x + width, other.x + other.width);
        const double bottom = maxOf(y + height, other.y + other.height);
        x = left;
        y = top;
        width = right - left;
        height = bottom - top;
    }

    // The part inside other. An empty receiver is left as it is; an empty other zeroes all four
    // fields. Otherwise every edge is clamped into other's span, so a rectangle outside other
    // keeps a zero extent on other's nearest edge instead of becoming zeros.
    void clipBy(const CRectangle& other)
    {
        if (isEmpty())
            return;
        if (other.isEmpty()) {
            *this = CRectangle();
            return;
        }
        const double otherRight = other.x + other.width;
        const double otherBottom = other.y + other.height;
        const double left = minOf(otherRight, maxOf(other.x, x));
        const double right = minOf(otherRight, maxOf(other.x, x + width));
        const double top = minOf(otherBottom, maxOf(other.y, y));
        const double bottom = minOf(otherBottom, maxOf(other.y, y + height));
        x = left;
        y = top;
        width = right - left;
        height = bottom - top;
    }

    // True when any field differs by more than DoubleEpsilon, absolutely: a change that small
    // cannot move a pixel. There is deliberately no operator==.
    bool operator!=(const CRectangle& other) const
    {
        return differs(x, other.x) || differs(y, other.y) || differs(width, other.width) ||
               differs(height, other.height);
    }

    // The log form "(12.00 -3.50; 640.00 x 480.00)": each field to two decimals, halves away
    // from zero, and no sign on a field that rounds to zero.
    operator CString() const
    {
        CString text("(");
        text += hundredths(x);
        text += " ";
        text += hundredths(y);
        text += "; ";
        text += hundredths(width);
        text += " x ";
        text += hundredths(height);
        text += ")";
        return text;
    }

    double x = 0.0;
    double y = 0.0;
    double width = 0.0;
    double height = 0.0;

private:
    static double maxOf(double a, double b) { return a > b ? a : b; }
    static double minOf(double a, double b) { return a < b ? a : b; }
    static bool differs(double a, double b) { return std::fabs(a - b) > DoubleEpsilon; }

    // Saturates instead of overflowing: a field out of range (or NaN) prints as the nearest
    // representable hundredths (NaN as 0.00) rather than as undefined digits.
    static CString hundredths(double v)
    {
        const double scaled = std::round(v * 100.0);
        long long n = 0;
        if (scaled >= 9.2e18)
            n = 9200000000000000000LL;
        else if (scaled <= -9.2e18)
            n = -9200000000000000000LL;
        else if (scaled == scaled)
            n = static_cast<long long>(scaled);
        return CString::convertIntToStringDec(n, 2);
    }
};

} // namespace lumo
