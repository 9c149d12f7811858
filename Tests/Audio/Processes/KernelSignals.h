#pragma once
// The signals the sample-processor tests run their kernels on, against references the tests
// compute themselves in long double: white noise, a 1 kHz sine at -6 dBFS, and a noise burst
// followed by silence, processed in chunks of 1, 37 and 512 samples.
#include <cmath>
#include <functional>
#include <random>
#include <string>
#include <vector>

namespace lumo::testsupport {

using Signal = std::vector<double>;
using RefSignal = std::vector<long double>;

struct CKernelSignal {
    std::string name;
    Signal samples;
};

inline double dbToRatio(double db) { return std::pow(10.0, db / 20.0); }

inline constexpr double KernelRates[] = { 44100.0, 48000.0 };
inline constexpr int KernelChunks[] = { 1, 37, 512 };

inline Signal whiteNoise(size_t n, unsigned seed, double amplitude = 1.0)
{
    std::mt19937 rng(seed);
    std::uniform_real_distribution<double> dist(-amplitude, amplitude);
    Signal x(n);
    for (double& v : x)
        v = dist(rng);
    return x;
}

// The three test signals of n samples at the given rate.
inline std::vector<CKernelSignal> kernelSignals(size_t n, double rate)
{
    std::vector<CKernelSignal> list;
    list.push_back({ "noise", whiteNoise(n, 17) });
    Signal sine(n);
    const double amplitude = std::pow(10.0, -6.0 / 20.0);
    for (size_t i = 0; i < n; ++i)
        sine[i] = amplitude * std::sin(6.283185307179586 * 1000.0 * static_cast<double>(i) / rate);
    list.push_back({ "sine", sine });
    Signal burst = whiteNoise(n, 29);
    for (size_t i = n / 4; i < n; ++i)
        burst[i] = 0.0;
    list.push_back({ "burst", burst });
    return list;
}

// Calls run(offset, count) over n samples in pieces of at most chunk.
inline void forEachChunk(size_t n, int chunk, const std::function<void(size_t, int)>& run)
{
    for (size_t at = 0; at < n; at += static_cast<size_t>(chunk)) {
        const size_t left = n - at;
        run(at, static_cast<int>(left < static_cast<size_t>(chunk) ? left : static_cast<size_t>(chunk)));
    }
}

// sqrt(sum (got - ref)^2 / sum ref^2); the plain RMS error when the reference is silent.
inline double relativeRmsError(const Signal& got, const RefSignal& ref)
{
    long double err = 0.0L;
    long double power = 0.0L;
    for (size_t i = 0; i < got.size() && i < ref.size(); ++i) {
        const long double d = static_cast<long double>(got[i]) - ref[i];
        err += d * d;
        power += ref[i] * ref[i];
    }
    if (got.size() != ref.size())
        return INFINITY;
    return static_cast<double>(power > 0.0L ? std::sqrt(err / power) : std::sqrt(err / static_cast<long double>(got.size() + 1)));
}

inline bool allFinite(const Signal& x)
{
    for (double v : x)
        if (!std::isfinite(v))
            return false;
    return true;
}

} // namespace lumo::testsupport
