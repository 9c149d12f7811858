#pragma once
// Uniform noise in [-1, 1) from a 32-bit xorshift: the same seed gives the same sequence on
// every machine, which is all the generators ask of it.
#include <cstdint>

namespace lumo::generators {

class NoiseSource {
public:
    // The seed is spread first, so that neighbouring seeds (ids, note numbers) start apart and
    // 0 does not stick.
    explicit NoiseSource(uint32_t seed) : state(seed * 2654435761u + 0x9E3779B9u) {}

    double next()
    {
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        return static_cast<double>(state) / 2147483648.0 - 1.0;
    }

private:
    uint32_t state;
};

} // namespace lumo::generators
