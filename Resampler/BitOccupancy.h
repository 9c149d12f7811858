#pragma once
// Number of bits needed to write a non-negative value (1 for 0 and 1, 2 for 2 and 3, ...),
// looked up byte-wise.
#include <array>

namespace q4s {

namespace detail {
constexpr std::array<unsigned char, 256> makeOccupancyTable()
{
    std::array<unsigned char, 256> t{};
    for (int v = 0; v < 256; v++) {
        int bits = 1;
        while ((v >> bits) != 0) {
            bits++;
        }
        t[v] = static_cast<unsigned char>(bits);
    }
    return t;
}
} // namespace detail

inline constexpr std::array<unsigned char, 256> OccupancyTable = detail::makeOccupancyTable();

int getBitOccupancy(int v);

} // namespace q4s
