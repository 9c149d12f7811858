// The spectrum view's wave-file analysis on files written here, against a plain long-double DFT
// of the same windowed blocks, with the names and modes it stores and the inputs it refuses.
#include "CProgressBar.h"
#include "CSpectrum.h"
#include "CSpectrumData.h"
#include "CUIParam.h"
#include "CWaveFile.h"
#include "SpectrumRawParam.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace lumo {

namespace {

using WaveChannels = std::vector<std::vector<double>>;

// A few partials and a deterministic rattle, different per channel.
WaveChannels waveTestSignal(int channels, int frames)
{
    WaveChannels out(channels, std::vector<double>(frames));
    uint32_t seed = 12345;
    for (int c = 0; c < channels; ++c)
        for (int i = 0; i < frames; ++i) {
            // The seed is not reset between channels, so each channel continues the sequence and
            // gets its own noise. The unsigned product wraps modulo 2^32, which the language
            // defines, so every run yields the same samples.
            seed = seed * 1664525u + 1013904223u;
            // Dropping the low 8 bits leaves 24, so the quotient lies in [0, 1) and the noise in
            // [-0.05, 0.05).
            const double noise = (static_cast<double>(seed >> 8) / 16777216.0 - 0.5) * 0.1;
            // The amplitudes add up to at most 0.8. The first partial moves with the channel (1000
            // Hz, 2000 Hz and so on), while the second keeps its frequency and shifts its phase by
            // c radians, so swapped or dropped channels would change the result.
            out[c][i] = 0.5 * std::sin(2.0 * M_PI * 1000.0 * (c + 1) * i / 48000.0) +
                        0.25 * std::sin(2.0 * M_PI * 5512.5 * i / 48000.0 + c) + noise;
        }
    return out;
}

// Writes the signal as a 64-bit float file at 48 kHz and returns its path. The signal needs at
// least one channel, since the frame count is taken from signal[0], and all channels must have
// that length. Failures here are only recorded; the caller's ASSERT on opening the file is what
// stops a test.
std::string waveTestWrite(const std::filesystem::path& path, const WaveChannels& signal)
{
    CWaveFile w;
    w.isFloat = true;
    w.channelCount = static_cast<int>(signal.size());
    w.physicalBitDepth = 64;
    w.realBitDepth = 64;
    // Bytes per frame: 8 for each 64-bit sample, so 16 for stereo.
    w.blockAlign = w.channelCount * 8;
    w.sampleRate = 48000.0;
    std::vector<const double*> pointers;
    for (const auto& channel : signal)
        pointers.push_back(channel.data());
    EXPECT_EQ(w.saveFile(CString(path.string().c_str())), 0);
    EXPECT_EQ(w.writeData(pointers.data(), static_cast<int>(signal[0].size())), 0);
    EXPECT_EQ(w.finalize(), 0);
    return path.string();
}

// Blocks end after every hop of samples; after the file's end the one block that completes in
// the padding is the last. Each block is windowed as the analysis windows it and transformed
// by a plain DFT in long double.
std::vector<double> waveReferenceBins(const WaveChannels& signal, int n, int hop, bool isMax)
{
    const long long frames = static_cast<long long>(signal[0].size());
    // The extra block is the one completed by padding, even when the file ends exactly on a hop.
    // 10000 frames with hop 128 give 78 + 1 = 79 blocks, the last ending at 10112; 9216 frames
    // with hop 96 give 96 + 1 = 97; 100 frames with hop 128 give just one.
    const long long blocks = frames / hop + 1;
    std::vector<long double> bins(n / 2 + 1, 0.0L);
    long long added = 0;
    for (long long k = 1; k <= blocks; ++k) {
        const long long end = k * hop;
        for (const auto& channel : signal) {
            std::vector<long double> x(n);
            for (int i = 0; i < n; ++i) {
                // Negative for the first blocks when they overlap: with n 256 and hop 128, block 1
                // covers -128 to 127. Positions before the start or past the end of the file count
                // as silence.
                const long long at = end - n + i;
                const long double s = at >= 0 && at < frames ? channel[at] : 0.0L;
                // The window sums to the square root of 2, so a sine centred on a bin away from
                // both ends shows its RMS value: amplitude 0.5 gives about 0.354.
                x[i] = s * (std::sqrt(2.0L) / n) * (1.0L - std::cos(2.0L * 3.141592653589793238462643383279502884L * i / n));
            }
            for (int b = 0; b <= n / 2; ++b) {
                long double re = 0.0L;
                long double im = 0.0L;
                for (int i = 0; i < n; ++i) {
                    const long double phase = 2.0L * 3.141592653589793238462643383279502884L * b * i / n;
                    re += x[i] * std::cos(phase);
                    im -= x[i] * std::sin(phase);
                }
                const long double magnitude = std::sqrt(re * re + im * im);
                // Both modes combine magnitudes, not powers. Averaging powers would give different
                // bins.
                bins[b] = isMax ? std::max(bins[b], magnitude) : bins[b] + magnitude;
            }
            // Counted once per channel and block, so the mean divides by both: 79 blocks of stereo
            // make 158.
            ++added;
        }
    }
    std::vector<double> out;
    for (long double v : bins)
        out.push_back(static_cast<double>(isMax ? v : v / added));
    return out;
}

// Gives each test its own directory, named after the test, so that files of different tests don't
// collide. It is removed with its contents after the test body has ended.
class SpectrumWave : public ::testing::Test {
protected:
    void SetUp() override
    {
        dir = std::filesystem::temp_directory_path() /
              ("dravel-spectrum-wave-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "-" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::create_directories(dir);
    }
    void TearDown() override { std::filesystem::remove_all(dir); }

    bool open(CWaveFile& wave, const std::string& path) { return wave.loadFile(CString(path.c_str())) == 0; }

    std::filesystem::path dir;
};

} // namespace

TEST(SpectrumWaveWindow, APeriodicHannWindowSummingToTheRootOfTwo)
{
    // 2 is the shortest block the analysis accepts; its window is just 0 and the square root of 2.
    for (int n : {2, 8, 1024}) {
        std::vector<double> w(n);
        CSpectrum::makeAnalysisWindow(w.data(), n);
        long double sum = 0.0L;
        for (double v : w)
            sum += v;
        EXPECT_NEAR(static_cast<double>(sum), std::sqrt(2.0), 1e-12) << n;
        EXPECT_EQ(w[0], 0.0) << n;
        EXPECT_NEAR(w[n / 2], 2.0 * std::sqrt(2.0) / n, 1e-15) << n;
        // Starts at 1 because the mirror of w[0] would be w[n], which a periodic window leaves
        // out.
        for (int i = 1; i < n; ++i)
            EXPECT_NEAR(w[i], w[n - i], 1e-15) << n << " at " << i;
    }
}

// Mean and maximum over every channel and block, for files longer than a chunk, shorter than a
// hop and ending on a hop, match the plain DFT within 1e-9 of the largest bin.
TEST_F(SpectrumWave, TheAnalysisMatchesAPlainDFTOfTheSameBlocks)
{
    // The hops that follow are 128, 128, 96, 512 and 64. Only the second file is shorter than its
    // hop; the third and fifth end exactly on one.
    const struct {
        int channels;
        int frames;
        int n;
        double overlap;
        int mode;
    } cases[] = {
        {2, 10000, 256, 0.5, 0}, {1, 100, 256, 0.5, 2}, {3, 9216, 128, 0.25, 3}, {2, 20000, 512, 0.0, 1},
        // Ending on a chunk: the read after the last chunk delivers no frame.
        {1, 8192, 128, 0.5, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.channels) + " channels, " + std::to_string(c.frames) + " frames, N " +
                     std::to_string(c.n) + ", mode " + std::to_string(c.mode));
        const WaveChannels signal = waveTestSignal(c.channels, c.frames);
        CWaveFile wave;
        ASSERT_TRUE(open(wave, waveTestWrite(dir / "in.wav", signal)));
        // A copy, because the call takes the mode by reference and replaces it with the one it
        // really used.
        int mode = c.mode;
        CRefCountVariable<bool> cancel(false);
        CBuffer<double, 48> bins;
        // Starts as true, so the check below fails if the call never writes it.
        bool cancelled = true;
        ASSERT_EQ(testsupport::errorLines(CSpectrum::analyseWave(wave, nullptr, mode, c.n, c.overlap, cancel, bins, cancelled)),
                  std::vector<std::string>());
        EXPECT_FALSE(cancelled);
        // Mode 0 resolves to 2, the mean, and 3 to 1, the maximum; 1 and 2 stay as they are. The
        // reference below is built from the resolved mode.
        EXPECT_EQ(mode, c.mode == 0 ? 2 : (c.mode == 3 ? 1 : c.mode));
        const int hop = static_cast<int>(std::lround((1.0 - c.overlap) * c.n));
        const std::vector<double> expected = waveReferenceBins(signal, c.n, hop, mode == 1);
        ASSERT_EQ(bins.getCapacity(), static_cast<int>(expected.size()));
        double largest = 0.0;
        for (double v : expected)
            largest = std::max(largest, v);
        // The tolerance scales with the largest bin, so a reference of zeros would leave none and
        // prove little.
        ASSERT_GT(largest, 0.0);
        for (size_t b = 0; b < expected.size(); ++b)
            ASSERT_NEAR(bins.getPtr()[b], expected[b], 1e-9 * largest) << "bin " << b;
        wave.closeInFile();
    }
}

TEST_F(SpectrumWave, WhatIsStoredNamesTheChannelsAndTheMode)
{
    const struct {
        int channels;
        int mode;
        const char* group;
        const char* names;
        int storedMode;
    } cases[] = {
        {1, 0, "Mono", "L", 2}, {2, 3, "Stereo", "L,R", 1}, {4, 4, "Multi", "L,R,3,4", 4}, {5, 1, "Multi", "L,R,3,4,5", 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.names);
        CWaveFile wave;
        ASSERT_TRUE(open(wave, waveTestWrite(dir / "names.wav", waveTestSignal(c.channels, 3000))));
        CSpectrum view;
        testsupport::CSpectrumRawParam param;
        // Starts as the opposite of the expected outcome, so an unwritten result is noticed.
        CSpectrum::EWaveResult result = CSpectrum::EWaveResult::Cancelled;
        ASSERT_EQ(testsupport::errorLines(view.readFromWaveFile(wave, nullptr, c.mode, 512, 0.5, 0.0, &param, 3,
                                                                CRefCountVariable<bool>(false), &result)),
                  std::vector<std::string>());
        EXPECT_EQ(result, CSpectrum::EWaveResult::Stored);
        CSpectrumData data;
        ASSERT_EQ(data.loadSet(param.items[3]), 0);
        EXPECT_EQ(testsupport::str(data.groupName), c.group);
        EXPECT_EQ(testsupport::str(data.channelNames), c.names);
        EXPECT_EQ(data.spectrumType, c.storedMode);
        EXPECT_EQ(data.blockLength, 512);
        // Bins 0 to n/2 inclusive: 512 / 2 + 1.
        EXPECT_EQ(data.valueCount, 257);
        EXPECT_EQ(data.sampleRate, 48000.0);
        // The length of the file itself, 0.0625 s, without the padding that completes the last
        // block.
        EXPECT_DOUBLE_EQ(data.averagingTime, 3000.0 / 48000.0);
        wave.closeInFile();
    }
}

// A file without frames: the first read delivers nothing, which ends the file; the one block that
// completes in the padding is silent, so every bin is 0 and the analysis is a store, not a
// cancel or a loop without end.
TEST_F(SpectrumWave, AFileWithoutFramesEndsAtTheFirstRead)
{
    CWaveFile wave;
    // Two channels of no samples: signal[0] still exists, so the writer gets a frame count of 0.
    ASSERT_TRUE(open(wave, waveTestWrite(dir / "empty.wav", WaveChannels(2))));
    ASSERT_EQ(wave.frameCount, 0);
    int mode = 0;
    CRefCountVariable<bool> cancel(false);
    CBuffer<double, 48> bins;
    bool cancelled = true;
    ASSERT_EQ(testsupport::errorLines(CSpectrum::analyseWave(wave, nullptr, mode, 256, 0.5, cancel, bins, cancelled)),
              std::vector<std::string>());
    EXPECT_FALSE(cancelled);
    ASSERT_EQ(bins.getCapacity(), 129);
    for (int b = 0; b < 129; ++b)
        ASSERT_EQ(bins.getPtr()[b], 0.0) << b;
    wave.closeInFile();
}

// A cancel through the shared flag is told apart from a store, and stores nothing.
TEST_F(SpectrumWave, ACancelStoresNothing)
{
    CWaveFile wave;
    ASSERT_TRUE(open(wave, waveTestWrite(dir / "long.wav", waveTestSignal(1, 40000))));
    CSpectrum view;
    testsupport::CSpectrumRawParam param;
    CSpectrum::EWaveResult result = CSpectrum::EWaveResult::Stored;
    // The flag is already set when the call starts. A cancel still returns 0, so only the result
    // tells it from a store.
    ASSERT_EQ(view.readFromWaveFile(wave, nullptr, 0, 1024, 0.5, 0.0, &param, 0, CRefCountVariable<bool>(true), &result), 0);
    EXPECT_EQ(result, CSpectrum::EWaveResult::Cancelled);
    EXPECT_TRUE(param.items.empty());
}

TEST_F(SpectrumWave, RefusedSettings)
{
    CWaveFile wave;
    ASSERT_TRUE(open(wave, waveTestWrite(dir / "short.wav", waveTestSignal(1, 1000))));
    // 131072 is a power of two but above the limit. With n 1024, overlap 1.0 gives a hop of 0, and
    // 0.9996 gives 0.41, which rounds to 0. A negative overlap is refused with the same message,
    // although its hop would be 1280, longer than the block.
    const struct {
        int n;
        double overlap;
        const char* message;
    } cases[] = {
        {3, 0.5, "Block length 3 is not a power of two from 2 to 65536."},
        {1, 0.0, "Block length 1 is not a power of two from 2 to 65536."},
        {131072, 0.5, "Block length 131072 is not a power of two from 2 to 65536."},
        {1024, 1.0, "leaves no hop"},
        {1024, -0.25, "leaves no hop"},
        {1024, 0.9996, "leaves no hop"},
        {1024, NAN, "leaves no hop"},
    };
    for (const auto& c : cases) {
        int mode = 0;
        CRefCountVariable<bool> cancel(false);
        CBuffer<double, 48> bins;
        bool cancelled = false;
        const std::vector<std::string> lines =
            testsupport::errorLines(CSpectrum::analyseWave(wave, nullptr, mode, c.n, c.overlap, cancel, bins, cancelled));
        // Stops here when no error came back, since lines[0] would then not exist.
        ASSERT_FALSE(lines.empty()) << c.n << " " << c.overlap;
        EXPECT_NE(lines[0].find(c.message), std::string::npos) << lines[0];
    }
    // No file was loaded into this one. The settings are valid, so the refusal can only come from
    // the missing channels.
    CWaveFile none;
    int mode = 0;
    CRefCountVariable<bool> cancel(false);
    CBuffer<double, 48> bins;
    bool cancelled = false;
    const std::vector<std::string> lines =
        testsupport::errorLines(CSpectrum::analyseWave(none, nullptr, mode, 1024, 0.5, cancel, bins, cancelled));
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines[0], "Wave file has no channel.");
}

} // namespace lumo
