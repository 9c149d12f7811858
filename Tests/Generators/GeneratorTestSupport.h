#pragma once
// Helpers of the generator tests: power spectra through the project's real FFT, band levels,
// a file-set stream taken apart independently of the writer, and the samples of a wave file
// held in memory.
#include "CDSPRealFFT.h"
#include "CMemoryReader.h"
#include "WaveTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace lumo::generatortest {

// |X(k)|^2 for k = 0 .. N/2 of the signal zero-padded (or cut) to N = 2^order.
inline std::vector<double> powerSpectrum(const std::vector<double>& signal, int order)
{
    CDSPRealFFTKeeper fft;
    fft.reset(CDSPRealFFTKeeper::acquire(order));
    const size_t n = size_t{ 1 } << order;
    std::vector<double> buffer(n, 0.0);
    std::copy_n(signal.begin(), std::min(n, signal.size()), buffer.begin());
    std::vector<double> perm(n);
    fft->forward(buffer.data(), perm.data());
    std::vector<double> power(n / 2 + 1);
    power[0] = perm[0] * perm[0];
    power[n / 2] = perm[1] * perm[1];
    for (size_t k = 1; k < n / 2; ++k)
        power[k] = perm[2 * k] * perm[2 * k] + perm[2 * k + 1] * perm[2 * k + 1];
    return power;
}

// Mean power of the bins from lo to hi Hz, in dB.
inline double bandLevelDb(const std::vector<double>& power, double rate, double lo, double hi)
{
    const double binHz = rate / (2.0 * static_cast<double>(power.size() - 1));
    const auto first = static_cast<size_t>(std::ceil(lo / binHz));
    const auto last = static_cast<size_t>(std::floor(hi / binHz));
    double sum = 0.0;
    for (size_t k = first; k <= last; ++k)
        sum += power[k];
    return 10.0 * std::log10(sum / static_cast<double>(last - first + 1) + 1e-300);
}

// Power of the loudest bin from lo to hi Hz, in dB.
inline double loudestBinDb(const std::vector<double>& power, double rate, double lo, double hi)
{
    const double binHz = rate / (2.0 * static_cast<double>(power.size() - 1));
    double loudest = 0.0;
    for (auto k = static_cast<size_t>(std::ceil(lo / binHz)); k <= static_cast<size_t>(std::floor(hi / binHz)); ++k)
        loudest = std::max(loudest, power[k]);
    return 10.0 * std::log10(loudest + 1e-300);
}

struct ParsedFile {
    int id = 0;
    std::string name;
    std::string bytes;
};

// The file-set stream read by hand: int32 values little-endian, strings as an int32 byte count
// and the bytes. Fails the test on any damage, including bytes left over.
inline std::vector<ParsedFile> parseFileSet(const std::string& set)
{
    size_t at = 0;
    auto int32 = [&]() {
        EXPECT_LE(at + 4, set.size());
        if (at + 4 > set.size())
            return -1;
        uint32_t v = 0;
        for (int i = 3; i >= 0; --i)
            v = (v << 8) | static_cast<unsigned char>(set[at + static_cast<size_t>(i)]);
        at += 4;
        return static_cast<int>(v);
    };
    auto bytes = [&](int count) {
        EXPECT_GE(count, 0);
        EXPECT_LE(at + static_cast<size_t>(std::max(count, 0)), set.size());
        if (count < 0 || at + static_cast<size_t>(count) > set.size())
            return std::string();
        std::string out = set.substr(at, static_cast<size_t>(count));
        at += static_cast<size_t>(count);
        return out;
    };
    std::vector<ParsedFile> files;
    EXPECT_EQ(int32(), 1) << "version";
    const int count = int32();
    for (int i = 0; i < count && !::testing::Test::HasFailure(); ++i) {
        ParsedFile file;
        file.id = int32();
        file.name = bytes(int32());
        file.bytes = bytes(int32());
        files.push_back(std::move(file));
    }
    EXPECT_EQ(at, set.size()) << "bytes after the last file";
    return files;
}

// A mono wave file's format and samples, loaded through the project's reader.
struct LoadedWave {
    std::string message;  // of a failed load, else empty
    double rate = 0.0;
    int channels = 0;
    int bits = 0;
    bool isFloat = false;
    std::vector<double> samples;
};

inline LoadedWave loadWave(const std::string& bytes)
{
    LoadedWave out;
    wavetest::MemoryWave memory;
    out.message = memory.load(bytes);
    if (!out.message.empty())
        return out;
    out.rate = memory.wave.sampleRate;
    out.channels = memory.wave.channelCount;
    out.bits = memory.wave.realBitDepth;
    out.isFloat = memory.wave.isFloat;
    auto channels = wavetest::readAll(memory.wave);
    if (!channels.empty())
        out.samples = std::move(channels[0]);
    return out;
}

// A loaded mono 24-bit integer file at the rate.
inline void expectMono24(const LoadedWave& w, double rate)
{
    ASSERT_EQ(w.message, "");
    EXPECT_EQ(w.channels, 1);
    EXPECT_EQ(w.bits, 24);
    EXPECT_FALSE(w.isFloat);
    EXPECT_EQ(w.rate, rate);
}

inline double peakOf(const std::vector<double>& samples)
{
    double peak = 0.0;
    for (double v : samples)
        peak = std::max(peak, std::abs(v));
    return peak;
}

} // namespace lumo::generatortest
