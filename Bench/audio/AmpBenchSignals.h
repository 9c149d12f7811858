#pragma once
// The signals the amplifier benchmarks run, shared with the tool that reports the amplifier
// loops' dependency floors on the same input.
#include <cmath>
#include <vector>

namespace lumo::bench {

// The module benchmarks' block (the same every sub-block): a sine per channel, its frequency and
// offset growing with the channel, at sample i of the block.
inline double graphSignalAt(int channel, int i)
{
    return 0.5 * std::sin(0.0131 * (i + 1) * (channel + 1)) + 0.01 * (channel + 1);
}

// A guitar-like level for the kernel benchmarks: noise shaped by a decaying envelope, 16 blocks
// of 512 that the benchmarks repeat.
inline std::vector<double> guitarLikeSignal(double amplitude)
{
    std::vector<double> v(512 * 16);
    unsigned seed = 7;
    for (size_t i = 0; i < v.size(); ++i) {
        seed = seed * 1664525u + 1013904223u;
        const double noise = static_cast<double>(seed >> 8) / 8388608.0 - 1.0;
        const double envelope = std::exp(-static_cast<double>(i % 4096) / 900.0);
        v[i] = amplitude * envelope * noise;
    }
    return v;
}

} // namespace lumo::bench
