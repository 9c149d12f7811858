#pragma once
// The load-time seed of the noise and dither generators: the time of day's seconds modulo 1000
// in microseconds, exclusive-or the low 32 bits of a stack address, so that instances of the
// program started in the same second still differ.
#include <cstdint>

namespace lumo {

int32_t seedFromClock();

} // namespace lumo
