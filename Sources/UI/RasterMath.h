#pragma once
// The integer conversions every drawing primitive shares: a double becomes an integer by adding
// 0.5 (subtracting it for negative values) and truncating, and a weight is kept within the range
// its blend formula was written for.
#include <cmath>
#include <climits>

namespace lumo::raster {

// Half away from zero, as the graphics code has always rounded (0.5 added, then truncated, which
// is not quite std::round for 0.49999999999999994). NaN gives 0; values beyond int saturate.
inline int roundHalfAway(double v)
{
    if (!(v == v))
        return 0;
    const double r = v >= 0 ? v + 0.5 : v - 0.5;
    if (r >= 2147483647.0)
        return INT_MAX;
    if (r <= -2147483648.0)
        return INT_MIN;
    return static_cast<int>(r);
}

// The same in 64 bits, for fixed-point positions.
inline long long roundHalfAway64(double v)
{
    if (!(v == v))
        return 0;
    const double r = v >= 0 ? v + 0.5 : v - 0.5;
    if (r >= 9.2e18)
        return 9200000000000000000LL;
    if (r <= -9.2e18)
        return -9200000000000000000LL;
    return static_cast<long long>(r);
}

// A weight already scaled to its blend's range (full × opacities, multiplied in the order the
// formula states), rounded and kept within 0 to full: NaN and negative values give 0.
inline int weightFrom(double scaled, int full)
{
    const int w = roundHalfAway(scaled);
    return w < 0 ? 0 : (w > full ? full : w);
}

inline unsigned char clampByte(int v)
{
    return static_cast<unsigned char>(v < 0 ? 0 : (v > 255 ? 255 : v));
}

} // namespace lumo::raster
