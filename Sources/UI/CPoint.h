#pragma once
// A position in pixels of a window's raster: origin at the top-left corner, x to the right, y
// downwards. A plain value: copied member by member, never shared.
#include "DoubleEpsilon.h"

#include <cmath>

namespace lumo {

class CPoint {
public:
    CPoint() = default;
    CPoint(double px, double py) : x(px), y(py) {}

    bool isZeroed() const { return std::fabs(x) <= DoubleEpsilon && std::fabs(y) <= DoubleEpsilon; }

    double getDistanceTo(double px, double py) const
    {
        const double dx = x - px;
        const double dy = y - py;
        return std::sqrt(dx * dx + dy * dy);
    }

    // v to one decimal, halves away from zero. Rounding a pre-rounded coordinate to a whole pixel
    // moves the threshold to .45, so that 2.449 lands on 2 and 2.45 on 3: values a float layout
    // computes as 2.4999 still round like the 2.5 they stand for.
    static double preroundCoord(double v) { return std::round(v * 10.0) * 0.1; }

    double x = 0.0;
    double y = 0.0;
};

} // namespace lumo
