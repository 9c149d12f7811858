#pragma once
// What the biquad benchmarks filter: two low-pass sections to switch between, and a block of
// white noise from a fixed seed.
#include <array>
#include <cstddef>
#include <vector>

namespace lumo::bench {

using BiquadCoeffs = std::array<double, 5>; // b0, b1, b2, a1, a2
inline const BiquadCoeffs BiquadSectionA = {0.0618851, 0.1237702, 0.0618851, -1.1429805, 0.4128016};
inline const BiquadCoeffs BiquadSectionB = {0.0039160, 0.0078320, 0.0039160, -1.8153396, 0.8310036};

// length samples in [-1, 1) from a linear congruential generator.
inline std::vector<double> noiseBlock(int length, unsigned seed)
{
    std::vector<double> v(static_cast<size_t>(length));
    for (double& x : v) {
        seed = seed * 1664525u + 1013904223u;
        x = static_cast<double>(seed >> 8) / 8388608.0 - 1.0;
    }
    return v;
}

} // namespace lumo::bench
