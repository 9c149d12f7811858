#pragma once
// A rectangle of the window system: origin and size in points. Screens, window frames and view
// coordinates grow upward, so the origin is the bottom-left corner there.
#include "NativePoint.h"

#include <algorithm>
#include <cmath>

namespace lumo {

struct NativeRect {
    double x = 0.0;
    double y = 0.0;
    double width = 0.0;
    double height = 0.0;

    double maxX() const { return x + width; }
    double maxY() const { return y + height; }

    // A side not above 0, or any value that is not finite, makes the rectangle empty: such
    // values must never reach the pixel rounding.
    bool isEmpty() const
    {
        return !(std::isfinite(x) && std::isfinite(y) && std::isfinite(width) && std::isfinite(height)) ||
            width <= 0.0 || height <= 0.0;
    }

    // Half-open on both axes: the low edges belong to the rectangle, the high edges do not.
    bool contains(NativePoint p) const { return !isEmpty() && p.x >= x && p.x < maxX() && p.y >= y && p.y < maxY(); }

    // For a point that came from top-down coordinates (the pointer): the top edge belongs to the
    // rectangle and the bottom edge does not, so that a pixel row counts where it shows.
    bool containsFromTop(NativePoint p) const { return !isEmpty() && p.x >= x && p.x < maxX() && p.y > y && p.y <= maxY(); }

    // The common part; all zero when the two do not overlap.
    NativeRect intersection(const NativeRect& other) const
    {
        if (isEmpty() || other.isEmpty())
            return {};
        const double left = std::max(x, other.x), bottom = std::max(y, other.y);
        const double right = std::min(maxX(), other.maxX()), top = std::min(maxY(), other.maxY());
        if (right <= left || top <= bottom)
            return {};
        return {left, bottom, right - left, top - bottom};
    }

    friend bool operator==(const NativeRect&, const NativeRect&) = default;
};

// A coordinate or extent turned into whole pixels: rounded half away from zero, kept within
// ±2^28 so that sums of two stay inside an int, NaN giving 0.
inline int toPixels(double value)
{
    constexpr double limit = 268435456.0;
    if (std::isnan(value))
        return 0;
    return static_cast<int>(std::lround(std::clamp(value, -limit, limit)));
}

} // namespace lumo
