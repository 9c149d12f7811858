#pragma once
// How long a designed filter of the chain may ring: every root of the equalizers' bands and of the
// tube stage's crossover band dies away by 1/e within it, so that a tail falls at least 69 dB a
// second whatever the values stored.
namespace lumo {

inline constexpr double MaxRingSeconds = 0.125;

} // namespace lumo
