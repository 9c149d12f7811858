#pragma once
// What the cabinet convolver tests share: impulse files built in memory (24-bit PCM or IEEE
// float RIFF files, with a data chunk that may announce more frames than it holds), the
// tests' own plain measurement of an impulse's loudness gain, and a direct convolution in long
// double.
//
// The gain follows the impulse auto-gain's definition step by step, but convolves the test
// noise with the folded impulse directly instead of through transforms, so that it shares no
// code with the node it checks.
#include "WaveTestSupport.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <numbers>
#include <string>
#include <vector>

namespace lumo::cabtest {

using Channels = std::vector<std::vector<double>>;

// x on the 24-bit grid, as the reader gives it back.
inline double on24(double x)
{
    const double v = std::clamp(std::round(x * 8388608.0), -8388608.0, 8388607.0);
    return v / 8388608.0;
}

inline std::string riffWave(const std::string& format, const std::string& payload, long long announcedBytes)
{
    using namespace wavetest;
    if (announcedBytes < 0)
        return riff(format + chunk("data", payload));
    const uint64_t riffSize = 4 + format.size() + 8 + static_cast<uint64_t>(announcedBytes);
    return riffSized(static_cast<uint32_t>(riffSize),
                     "WAVE" + format + chunkSized("data", static_cast<uint32_t>(announcedBytes), payload));
}

// A 24-bit PCM file of the channels (equal lengths); announcedFrames, when not negative, is
// what the data chunk's size claims.
inline std::string wave24(uint32_t rate, const Channels& channels, long long announcedFrames = -1)
{
    const int n = static_cast<int>(channels.size());
    std::string payload;
    const size_t frames = channels.empty() ? 0 : channels[0].size();
    payload.reserve(frames * 3 * n);
    for (size_t i = 0; i < frames; ++i)
        for (int c = 0; c < n; ++c) {
            const auto v = static_cast<int32_t>(std::clamp(std::round(channels[c][i] * 8388608.0), -8388608.0, 8388607.0));
            payload += static_cast<char>(v & 0xFF);
            payload += static_cast<char>((v >> 8) & 0xFF);
            payload += static_cast<char>((v >> 16) & 0xFF);
        }
    return riffWave(wavetest::fmtChunk(1, n, rate, 3 * n, 24), payload,
                    announcedFrames < 0 ? -1 : announcedFrames * 3 * n);
}

// An IEEE float file of 32 or 64 bits.
inline std::string waveFloat(uint32_t rate, int bits, const Channels& channels)
{
    const int n = static_cast<int>(channels.size());
    const int bytes = bits / 8;
    std::string payload;
    for (size_t i = 0; i < channels[0].size(); ++i)
        for (int c = 0; c < n; ++c) {
            char raw[8];
            if (bits == 32) {
                const float f = static_cast<float>(channels[c][i]);
                std::memcpy(raw, &f, 4);
            } else
                std::memcpy(raw, &channels[c][i], 8);
            payload.append(raw, static_cast<size_t>(bytes));
        }
    return riffWave(wavetest::fmtChunk(3, n, rate, bytes * n, bits), payload, -1);
}

// 8-bit PCM with a data chunk announcing `announcedBytes` but holding `present` bytes.
inline std::string wave8Announcing(uint32_t rate, long long announcedBytes, int present)
{
    return riffWave(wavetest::fmtChunk(1, 1, rate, 1, 8), std::string(static_cast<size_t>(present), '\x80'),
                    announcedBytes);
}

// The universal generator of Marsaglia, Zaman and Tsang from seeds 0 and 0.
class Universal {
public:
    Universal()
    {
        int i = 2, j = 2, k = 1, l = 0;
        for (int e = 1; e <= 97; ++e) {
            double s = 0.0, t = 0.5;
            for (int b = 0; b < 24; ++b) {
                const int m = (((i * j) % 179) * k) % 179;
                i = j;
                j = k;
                k = m;
                l = (53 * l + 1) % 169;
                if ((l * m) % 64 >= 32)
                    s += t;
                t *= 0.5;
            }
            u[e] = s;
        }
    }
    double next()
    {
        double v = u[p] - u[q];
        if (v <= 0.0)
            v += 1.0;
        u[p] = v;
        p = p == 1 ? 97 : p - 1;
        q = q == 1 ? 97 : q - 1;
        c -= cd;
        if (c < 0.0)
            c += cm;
        v -= c;
        if (v < 0.0)
            v += 1.0;
        return v;
    }

private:
    double u[98] = {};
    double c = 362436.0 / 16777216.0;
    const double cd = 7654321.0 / 16777216.0;
    const double cm = 16777213.0 / 16777216.0;
    int p = 97;
    int q = 33;
};

// The loudness gain of an impulse (channels at rate): the 4096-sample triangular noise through
// a one-pole low-pass at 1 kHz, convolved with each channel folded modulo 4096; the power
// ratios of the noise to the results averaged, limited to +-30 dB, as an amplitude.
inline double referenceGain(const Channels& impulse, double rate)
{
    constexpr int N = 4096;
    Universal random;
    const double b = 2.0 - std::cos(2.0 * std::numbers::pi * 1000.0 / rate);
    const double a = 1.0 - b + std::sqrt(b * b - 1.0);
    std::vector<long double> noise(N);
    long double energy = 0.0L;
    double y = 0.0;
    for (int i = 0; i < N; ++i) {
        const double r1 = random.next();
        const double r2 = random.next();
        const double x = (r1 + r2) * 16777216.0 / 16777215.0 - 1.0;
        y += (x - y) * a;
        noise[i] = y;
        energy += static_cast<long double>(y) * y;
    }
    const long double refPower = energy / (2 * N);
    long double acc = 0.0L;
    for (const std::vector<double>& h : impulse) {
        std::vector<long double> w(N, 0.0L);
        for (size_t k = 0; k < h.size(); ++k)
            w[k % N] += h[k];
        long double sum = 0.0L;
        for (int t = 0; t < 2 * N - 1; ++t) {
            long double z = 0.0L;
            for (int k = std::max(0, t - N + 1); k <= std::min(t, N - 1); ++k)
                z += noise[t - k] * w[k];
            sum += z * z;
        }
        acc += refPower / (sum / (2 * N));
    }
    const double dB = std::clamp(10.0 * std::log10(static_cast<double>(acc / impulse.size())), -30.0, 30.0);
    return std::pow(10.0, dB / 20.0);
}

// y[t] = sum over k < taps of gain x h[k] x x[t - k], for t < length, in long double; zero
// input samples are skipped, so sparse inputs convolve fast.
inline std::vector<double> convolve(const std::vector<double>& x, const std::vector<double>& h, double gain,
                                    size_t length, size_t taps = 87376)
{
    std::vector<long double> acc(length, 0.0L);
    const size_t n = std::min(h.size(), taps);
    std::vector<long double> kernel(n);
    for (size_t k = 0; k < n; ++k)
        kernel[k] = static_cast<long double>(gain) * h[k];
    for (size_t s = 0; s < std::min(x.size(), length); ++s) {
        if (x[s] == 0.0)
            continue;
        const long double xs = x[s];
        const size_t end = std::min(n, length - s);
        for (size_t k = 0; k < end; ++k)
            acc[s + k] += xs * kernel[k];
    }
    return std::vector<double>(acc.begin(), acc.end());
}

inline double rms(const std::vector<double>& v)
{
    long double sum = 0.0L;
    for (double x : v)
        sum += static_cast<long double>(x) * x;
    return v.empty() ? 0.0 : static_cast<double>(std::sqrt(sum / v.size()));
}

// RMS of a - b over the length of a (b read as 0 past its end), relative to the RMS of b.
inline double relativeError(const std::vector<double>& a, const std::vector<double>& b)
{
    long double err = 0.0L;
    for (size_t i = 0; i < a.size(); ++i) {
        const long double d = static_cast<long double>(a[i]) - (i < b.size() ? b[i] : 0.0);
        err += d * d;
    }
    const double ref = rms(b);
    return a.empty() ? 0.0 : static_cast<double>(std::sqrt(err / a.size())) / (ref > 0.0 ? ref : 1.0);
}

} // namespace lumo::cabtest
