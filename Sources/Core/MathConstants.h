#pragma once
// Constants that every layer's arithmetic shares, written once.

namespace lumo {

inline constexpr double TwoPi = 6.283185307179586;
// 20 / ln 10: decibels per neper of an amplitude ratio.
inline constexpr double DbPerNeper = 8.685889638065037;

} // namespace lumo
