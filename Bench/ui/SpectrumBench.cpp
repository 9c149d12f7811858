// The spectrum view's whole-file analysis of a 10 s stereo wave file (48 kHz, 4096-sample
// blocks, half overlap), beside a plain FFTW loop over the same file that reads the same
// chunks, windows the same blocks and adds the same magnitudes. Budget: the analysis within
// 1.2 times the plain loop's time.
#include "CSpectrum.h"
#include "CWaveFile.h"

#include <benchmark/benchmark.h>
#include <fftw3.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include <unistd.h>

namespace {

using namespace lumo;

// Long enough for 234 whole hops of 2048 frames (479232); the last 768 frames complete no hop, so
// the plain loop transforms nothing for them.
constexpr int SpectrumBenchFrames = 480000;
constexpr int SpectrumBenchN = 4096;
constexpr int SpectrumBenchHop = 2048;

// The file, written once per process in the temporary folder.
const std::string& spectrumBenchFile()
{
    // The initialiser runs on the first call only. The process id in the name keeps benchmark
    // processes running side by side off each other's file.
    static const std::string path = [] {
        const std::string file =
            (std::filesystem::temp_directory_path() / ("dravel-spectrum-bench-" + std::to_string(::getpid()) + ".wav"))
                .string();
        std::vector<double> left(SpectrumBenchFrames);
        std::vector<double> right(SpectrumBenchFrames);
        for (int i = 0; i < SpectrumBenchFrames; ++i) {
            left[i] = 0.5 * std::sin(2.0 * M_PI * 1000.0 * i / 48000.0);
            right[i] = 0.25 * std::sin(2.0 * M_PI * 220.0 * i / 48000.0);
        }
        CWaveFile w;
        w.isFloat = true;
        w.channelCount = 2;
        w.physicalBitDepth = 32;
        w.realBitDepth = 32;
        // Bytes per frame: two channels of 4-byte float samples.
        w.blockAlign = 8;
        w.sampleRate = 48000.0;
        const double* channels[] = {left.data(), right.data()};
        // The calls run in this order, and the first non-zero result skips the rest. A failure is
        // only printed, as the path is returned either way; both benchmarks check loadFile's
        // result themselves.
        if (w.saveFile(CString(file.c_str())) != 0 || w.writeData(channels, SpectrumBenchFrames) != 0 || w.finalize() != 0)
            std::fprintf(stderr, "spectrum bench file not written\n");
        std::atexit([] { std::filesystem::remove(spectrumBenchFile()); });
        return file;
    }();
    return path;
}

void BM_SpectrumWaveAnalysis(benchmark::State& state)
{
    for (auto _ : state) {
        CWaveFile wave;
        if (wave.loadFile(CString(spectrumBenchFile().c_str())) != 0) {
            state.SkipWithError("file not loaded");
            return;
        }
        int mode = 2;
        CRefCountVariable<bool> cancel(false);
        CBuffer<double, 48> bins;
        bool cancelled = false;
        if (CSpectrum::analyseWave(wave, nullptr, mode, SpectrumBenchN, 0.5, cancel, bins, cancelled) != 0) {
            state.SkipWithError("analysis failed");
            return;
        }
        benchmark::DoNotOptimize(bins.getPtr()[93]);
        wave.closeInFile();
    }
}
BENCHMARK(BM_SpectrumWaveAnalysis)->Unit(benchmark::kMillisecond);

void BM_SpectrumPlainFFTWLoop(benchmark::State& state)
{
    const int n = SpectrumBenchN;
    std::vector<double> window(n);
    CSpectrum::makeAnalysisWindow(window.data(), n);
    double* work = fftw_alloc_real(n);
    fftw_complex* out = fftw_alloc_complex(n / 2 + 1);
    // The plan is tied to work and out, so each block must be copied into work before
    // fftw_execute. Planning here, once, keeps its cost out of the timed loop.
    const fftw_plan plan = fftw_plan_dft_r2c_1d(n, work, out, FFTW_ESTIMATE);
    for (auto _ : state) {
        CWaveFile wave;
        if (wave.loadFile(CString(spectrumBenchFile().c_str())) != 0) {
            // Leaves by break, not return, so that the plan and both FFTW buffers are still
            // released below.
            state.SkipWithError("file not loaded");
            break;
        }
        std::vector<std::vector<double>> chunk(2, std::vector<double>(8192));
        // A ring of the last 4096 frames per channel. It starts as zeros, so the first block, due
        // after 2048 frames, is half silence.
        std::vector<std::vector<double>> history(2, std::vector<double>(n, 0.0));
        double* chunkPtrs[] = {chunk[0].data(), chunk[1].data()};
        std::vector<double> bins(n / 2 + 1, 0.0);
        int position = 0;
        int needed = SpectrumBenchHop;
        long long blocks = 0;
        bool atEnd = false;
        while (!atEnd) {
            int got = 0;
            if (wave.readData(chunkPtrs, 8192, got) != 0 || got <= 0) {
                atEnd = true;
                break;
            }
            for (int i = 0; i < got; ++i) {
                for (int c = 0; c < 2; ++c)
                    history[c][position] = chunk[c][i];
                position = (position + 1) % n;
                if (--needed > 0)
                    continue;
                needed = SpectrumBenchHop;
                for (int c = 0; c < 2; ++c) {
                    // position now names the oldest frame, so reading from there puts the block in
                    // time order. At the first block position is 2048: k from 0 to 2047 reads the
                    // initial zeros, and k from 2048 on wraps round to frames 0 to 2047.
                    for (int k = 0; k < n; ++k)
                        work[k] = history[c][(position + k) % n] * window[k];
                    fftw_execute(plan);
                    for (int k = 0; k <= n / 2; ++k)
                        bins[k] += std::hypot(out[k][0], out[k][1]);
                    ++blocks;
                }
            }
        }
        // blocks counts each channel's transforms separately, so the divisor for the whole file is
        // 2 × 234 = 468 and each bin ends as the mean over time and both channels.
        for (double& v : bins)
            v /= static_cast<double>(blocks);
        benchmark::DoNotOptimize(bins[93]);
        wave.closeInFile();
    }
    fftw_destroy_plan(plan);
    fftw_free(out);
    fftw_free(work);
}
BENCHMARK(BM_SpectrumPlainFFTWLoop)->Unit(benchmark::kMillisecond);

} // namespace
