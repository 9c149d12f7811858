#pragma once
// Signals the product tests feed the instance: sines at the test rate as host samples.
#include <cmath>
#include <cstddef>
#include <vector>

namespace producttest {

inline constexpr double SignalRate = 48000.0;

inline std::vector<float> sine(double frequency, double amplitude, size_t length)
{
    std::vector<float> x(length);
    for (size_t i = 0; i < length; ++i)
        x[i] = static_cast<float>(amplitude * std::sin(2.0 * 3.141592653589793 * frequency * static_cast<double>(i) /
                                                       SignalRate));
    return x;
}

} // namespace producttest
