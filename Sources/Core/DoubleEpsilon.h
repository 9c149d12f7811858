#pragma once
// 2^-52, the gap between 1 and the next double: the tolerance of comparisons that ask whether a
// stored number changed at all, so that re-applying an equal value costs nothing.
namespace lumo {

inline constexpr double DoubleEpsilon = 0x1p-52;

} // namespace lumo
