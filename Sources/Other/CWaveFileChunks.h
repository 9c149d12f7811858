#pragma once
// What the wave file's reader, metadata readers and writer share: chunk tags, number texts and
// saturating arithmetic. Internal to CWaveFile*.cpp.
#include "CString.h"

#include <climits>
#include <cmath>
#include <cstdint>

namespace lumo::wavefile {

constexpr uint32_t fourcc(const char (&t)[5])
{
    return static_cast<uint32_t>(static_cast<unsigned char>(t[0])) |
        static_cast<uint32_t>(static_cast<unsigned char>(t[1])) << 8 |
        static_cast<uint32_t>(static_cast<unsigned char>(t[2])) << 16 |
        static_cast<uint32_t>(static_cast<unsigned char>(t[3])) << 24;
}

inline constexpr uint32_t TagRIFF = fourcc("RIFF");
inline constexpr uint32_t TagRF64 = fourcc("RF64");
inline constexpr uint32_t TagRiff64 = fourcc("riff");
inline constexpr uint32_t TagWAVE = fourcc("WAVE");
inline constexpr uint32_t TagFmt = fourcc("fmt ");
inline constexpr uint32_t TagData = fourcc("data");
inline constexpr uint32_t TagDS64 = fourcc("ds64");
inline constexpr uint32_t TagCue = fourcc("cue ");
inline constexpr uint32_t TagLIST = fourcc("LIST");
inline constexpr uint32_t TagSmpl = fourcc("smpl");
inline constexpr uint32_t TagBext = fourcc("bext");
inline constexpr uint32_t TagINFO = fourcc("INFO");
inline constexpr uint32_t TagAdtl = fourcc("adtl");
inline constexpr uint32_t TagLabl = fourcc("labl");
inline constexpr uint32_t TagLtxt = fourcc("ltxt");
inline constexpr uint32_t TagRgn = fourcc("rgn ");
inline constexpr uint32_t TagJunk = fourcc("junk");
// Identifying numbers of the two Wave64 chunks that have no RIFF tag.
inline constexpr uint32_t IdWave64List = 1;
inline constexpr uint32_t IdWave64Marker = 2;

inline CString dec(long long value)
{
    return CString::itos<long long>(value);
}

// Halves away from zero, saturating, NaN giving 0: rates and positions come from callers and
// files, and a conversion out of range would be undefined.
inline long long roundSaturated(double v)
{
    if (!(v == v))
        return 0;
    if (v >= 9.2e18)
        return LLONG_MAX;
    if (v <= -9.2e18)
        return LLONG_MIN;
    return static_cast<long long>(std::round(v));
}

// a + b clamped to the signed 64-bit range.
inline long long addSaturated(long long a, long long b)
{
    long long r;
    if (__builtin_add_overflow(a, b, &r))
        return b > 0 ? LLONG_MAX : LLONG_MIN;
    return r;
}

} // namespace lumo::wavefile
