/*
 * Moves 16-, 32- and 64-bit integers to and from bytes by shifts, so p needs no alignment but must
 * have 2, 4 or 8 bytes behind it. Doubles travel as their 64-bit pattern, through bitsFromDouble
 * before storeLE64 and doubleFromBits after loadLE64.
 */
#pragma once
// The byte order of every stored value: least significant byte first, whatever the host's.
#include <cstdint>
#include <cstring>

namespace lumo {

inline uint16_t loadLE16(const unsigned char* p)
{
    return static_cast<uint16_t>(p[0] | p[1] << 8);
}

inline uint32_t loadLE32(const unsigned char* p)
{
    // Widened before the shift: a byte of 0x80 or more, shifted by 24, would not fit an int.
    return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16 |
        static_cast<uint32_t>(p[3]) << 24;
}

inline uint64_t loadLE64(const unsigned char* p)
{
    return static_cast<uint64_t>(loadLE32(p)) | static_cast<uint64_t>(loadLE32(p + 4)) << 32;
}

inline void storeLE16(unsigned char* p, uint16_t v)
{
    p[0] = static_cast<unsigned char>(v);
    p[1] = static_cast<unsigned char>(v >> 8);
}

inline void storeLE32(unsigned char* p, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        p[i] = static_cast<unsigned char>(v >> (8 * i));
}

inline void storeLE64(unsigned char* p, uint64_t v)
{
    storeLE32(p, static_cast<uint32_t>(v));
    storeLE32(p + 4, static_cast<uint32_t>(v >> 32));
}

inline double doubleFromBits(uint64_t bits)
{
    double value;
    // Copied, since reading through a cast pointer breaks the aliasing rules.
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

inline uint64_t bitsFromDouble(double value)
{
    uint64_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    return bits;
}

} // namespace lumo
