#pragma once
// Comparisons, clamping and rounding of numbers, and the bit length of an integer.
#include <climits>
#include <cmath>

namespace lumo {

// v rounded half away from zero to an int, saturating: NaN gives 0, and infinities and values
// beyond the int range give its nearest end. A plain cast of such values is undefined.
inline int roundToIntSaturated(double v)
{
    if (std::isnan(v))
        return 0;
    const double r = std::round(v);
    if (r >= static_cast<double>(INT_MAX))
        return INT_MAX;
    if (r <= static_cast<double>(INT_MIN))
        return INT_MIN;
    return static_cast<int>(r);
}

// The same for long long: NaN gives 0, values beyond the range its nearest end.
inline long long roundToLongLongSaturated(double v)
{
    if (std::isnan(v))
        return 0;
    // 2^63 is the first double above the range; every double below it converts exactly.
    if (v >= 0x1p63)
        return LLONG_MAX;
    if (v <= -0x1p63)
        return LLONG_MIN;
    return std::llround(v);
}

// Entry i: the number of significant bits of i, entry 0 counted as 1.
struct COccupancyTable {
    constexpr COccupancyTable() : bits()
    {
        bits[0] = 1;
        for (int i = 1; i < 256; ++i)
            bits[i] = static_cast<unsigned char>(bits[i / 2] + (i > 1 ? 1 : 0));
    }
    constexpr int operator[](unsigned i) const { return bits[i]; }
    unsigned char bits[256];
};
inline constexpr COccupancyTable OccupancyTable{};

// The number of significant bits of v, at least 1 (0 -> 1, 255 -> 8, 256 -> 9).
inline int getBitOccupancy(int v)
{
    const unsigned u = static_cast<unsigned>(v);
    if (u < 0x100u)
        return OccupancyTable[u];
    if (u < 0x10000u)
        return OccupancyTable[u >> 8] + 8;
    if (u < 0x1000000u)
        return OccupancyTable[u >> 16] + 16;
    return OccupancyTable[u >> 24] + 24;
}

// True when a and b lie within eps; false when either is NaN.
template <class T>
bool isEqual(T a, T b, T eps)
{
    T d = a - b;
    if (d < 0)
        d = -d;
    return eps >= d;
}

// NaN stays NaN; with lo above hi, values below lo become lo and others above hi become hi.
template <class T>
void clamp(T& v, T lo, T hi)
{
    if (lo > v)
        v = lo;
    else if (hi < v)
        v = hi;
}

template <class T>
T clampr(const T& v, T lo, T hi)
{
    T r = v;
    clamp(r, lo, hi);
    return r;
}

} // namespace lumo
