// The cabinet convolver node at 48 kHz in 512-sample sub-blocks on a stereo input, with a 0.7 s
// mono impulse at 44.1 kHz (30870 frames, 33600 taps once resampled), the user's file of
// index 0. Rows:
// - BM_CabinetNode: the node in its graph (input blocks, update check, pooled output blocks,
//   publishing, the sink's side), "ns/ch-sample" per channel-sample.
// - BM_CabinetConvolvers: the node's convolver pair alone on a kernel of the same length, into
//   plain arrays. The node's own cost is the difference of the two rows; argument 1 runs it
//   on a one-tap impulse, where the convolution costs next to nothing and the difference stands
//   out of the machine's noise (target: at most 2 ns per channel-sample).
// - BM_CabinetConvolversLayout: the pair of argument 0 with the most segments a final level may
//   take as argument: 8 opens the 8192-sample level for the impulse's last 11760 taps, 14 (the
//   default) leaves them to the 2048-sample level.
// - BM_CabinetConvolversUnpaired: the same work in two one-channel convolvers, each reading the
//   kernel for itself; beside the row above it gives the pair's gain.
// - BM_CabinetReload: one reload (the file read, resampled, measured and made into kernels on
//   the loader's worker), in milliseconds.
// - BM_CabinetImpulseSwitches: 50 switches between the 0.7 s impulse (an embedded impulse's
//   size) and a 15 s stereo user file at 96 kHz, each run through the block that asks, the
//   blocks while the worker loads and the crossfade: the longest of those blocks against the
//   longest of as many steady blocks, "ratio" the first over the second (target: at most 2),
//   and the steady blocks' median. Blocks are timed in the audio thread's own processor time,
//   which the scheduling of a shared machine does not lengthen.
#include "CAudioParam.h"
#include "CAudioParamAllocDef.h"
#include "CAudioParamConverterReal.h"
#include "CAudioParamDef.h"
#include "CAudioParamDist.h"
#include "CAudioParamSync.h"
#include "CAudioProcessEnv.h"
#include "CAudioProcessPortData.h"
#include "CDCDAWContext.h"
#include "CCabinetImpulseLoader.h"
#include "CDSPConvolverEven.h"
#include "CModBankedConvolver.h"
#include "CModBankedConvolverDef.h"
#include "CResourceReader.h"
#include "CWaveFile.h"
#include "ErrorCodes.h"
#include "DescribedGraphBench.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>
#include <time.h>
#include <unistd.h>
#include <vector>

extern "C" const unsigned char lumo_bench_description_cabinet[];
extern "C" const size_t lumo_bench_description_cabinet_size;

using namespace lumo;

namespace {

constexpr int ModBankedConvolverBlockLength = 512;
constexpr int ModBankedConvolverChannels = 2;
constexpr double ModBankedConvolverRate = 48000.0;
constexpr int ImpulseFrames = 30870;

void perChannelSample(benchmark::State& state)
{
    state.counters["ns/ch-sample"] =
        benchmark::Counter(static_cast<double>(state.iterations()) * ModBankedConvolverBlockLength * ModBankedConvolverChannels * 1e-9,
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

// A decaying resonant burst, as a cabinet impulse roughly is.
std::vector<double> impulse()
{
    std::vector<double> h(ImpulseFrames);
    for (int n = 0; n < ImpulseFrames; ++n)
        h[static_cast<size_t>(n)] = 0.8 * std::exp(-n / 4000.0) * std::sin(0.07 * n) * std::cos(0.0031 * n);
    return h;
}

// The impulse written twice by the project's writer, so that a reload can switch names, and a
// one-tap impulse at the host's rate, whose convolution costs next to nothing.
struct ImpulseFiles {
    static constexpr int OneTap = 2;
    static constexpr int Long = 3;
    static constexpr int Count = 4;

    ImpulseFiles()
    {
        const std::vector<double> h = impulse();
        const std::vector<double> tap{ 0.5 };
        // 15 seconds of a long decay at 96 kHz on two channels: the largest user file read whole.
        std::vector<double> left(15 * 96000), right(15 * 96000);
        for (size_t n = 0; n < left.size(); ++n) {
            left[n] = 0.5 * std::exp(-static_cast<double>(n) / 200000.0) * std::sin(0.011 * static_cast<double>(n));
            right[n] = 0.5 * std::exp(-static_cast<double>(n) / 150000.0) * std::cos(0.013 * static_cast<double>(n));
        }
        for (int k = 0; k < Count; ++k) {
            paths[k] = "/tmp/lumo-bench-cabinet-" + std::to_string(getpid()) + "-" + std::to_string(k) + ".wav";
            const std::vector<double>& samples = k == OneTap ? tap : (k == Long ? left : h);
            CWaveFile wave;
            wave.sampleRate = k == OneTap ? ModBankedConvolverRate : (k == Long ? 96000.0 : 44100.0);
            wave.channelCount = k == Long ? 2 : 1;
            wave.physicalBitDepth = 24;
            wave.realBitDepth = 24;
            wave.blockAlign = 3 * wave.channelCount;
            const double* channel[2] = { samples.data(), right.data() };
            if (wave.saveFile(CString(paths[k].c_str())) ||
                wave.writeData(channel, static_cast<int>(samples.size())) || wave.finalize())
                std::abort();
        }
    }
    ~ImpulseFiles()
    {
        for (const std::string& path : paths)
            ::unlink(path.c_str());
    }
    std::string paths[Count];
};

struct Cabinet : bench::DescribedGraph {
    explicit Cabinet(int file = 0) : DescribedGraph("plugin.cab")
    {
        addCreators({
            { "core:object", &CObject::create },
            { "audio:param", &CAudioParamDef::create },
            { "audio:param-alloc", &CAudioParamAllocDef::create },
            { "audio:modBankedConvolver", &CModBankedConvolver_create },
        });
        build(loadShared("cabinet.xml", lumo_bench_description_cabinet, lumo_bench_description_cabinet_size),
              "bench.cab");
        node = static_cast<CModBankedConvolver*>(top.get());
        filename = collector->getParam(CString("plugin.cab.filename"));
        status = collector->getParam(CString("plugin.cab.cab-status"));
        load(file);
        // A row that measured a failed load would measure silence.
        CAudioParamSync sync(status, nullptr);
        const char* loaded = file == ImpulseFiles::OneTap ? "Loaded (48000, 24-bit, 0.000 s)"
                                                          : "Loaded (44100, 24-bit, 0.700 s)";
        if (status->getStringElement(0, 0, sync) != CString(loaded) || !node->hasImpulse())
            std::abort();
        for (int i = 0; i < 8; ++i)
            runBlock();
    }

    // Names file k and runs the sub-block whose update asks for it.
    void load(int k)
    {
        name(k);
        runBlock();
    }
    void name(int k)
    {
        filename->setStringElement(0, 0, CString(files.paths[k].c_str()), nullptr, nullptr,
                                   CAudioParamDist(nullptr, nullptr, true));
    }

    ImpulseFiles files;
    CAudioParam* filename = nullptr;
    CAudioParam* status = nullptr;
    CModBankedConvolver* node = nullptr;
};

// Argument 0: the 0.7 s impulse; 1: the one-tap impulse.
void BM_CabinetNode(benchmark::State& state)
{
    Cabinet cabinet(state.range(0) == 0 ? 0 : ImpulseFiles::OneTap);
    for (auto _ : state)
        cabinet.runBlock();
    benchmark::DoNotOptimize(cabinet.last);
    perChannelSample(state);
}

// A kernel of the node's length at 48 kHz (argument 0; the cost depends on the length alone) or
// of one tap (argument 1), and an input per channel.
struct ConvolverWork {
    explicit ConvolverWork(int arg)
    {
        taps = arg == 0 ? static_cast<int>(std::lround(ImpulseFrames * ModBankedConvolverRate / 44100.0)) : 1;
        kernel = impulse();
        kernel.resize(static_cast<size_t>(taps), 0.0);
        for (int c = 0; c < ModBankedConvolverChannels; ++c) {
            for (int i = 0; i < ModBankedConvolverBlockLength; ++i)
                in[c].push_back(0.3 * std::sin(0.0131 * (i + 1) * (c + 1)));
            out[c].resize(ModBankedConvolverBlockLength);
        }
    }
    int taps = 0;
    std::vector<double> kernel;
    std::vector<double> in[ModBankedConvolverChannels];
    std::vector<double> out[ModBankedConvolverChannels];
};

void runCabinetConvolvers(benchmark::State& state, int arg)
{
    ConvolverWork work(arg);
    CDSPBlockManager pool;
    CDSPConvolverEven pair(&pool, ModBankedConvolverChannels);
    if (!pair.setKernel(work.kernel.data(), work.taps, 0.5)) {
        state.SkipWithError("no real-FFT object");
        return;
    }
    const double* in[ModBankedConvolverChannels] = { work.in[0].data(), work.in[1].data() };
    double* out[ModBankedConvolverChannels] = { work.out[0].data(), work.out[1].data() };
    for (auto _ : state) {
        pair.process(in, out, ModBankedConvolverBlockLength);
        benchmark::DoNotOptimize(out[1]);
    }
    perChannelSample(state);
}

void BM_CabinetConvolvers(benchmark::State& state)
{
    runCabinetConvolvers(state, static_cast<int>(state.range(0)));
}

void BM_CabinetConvolversLayout(benchmark::State& state)
{
    CDSPConvolverEven::FinalLevelSegments = static_cast<int>(state.range(0));
    runCabinetConvolvers(state, 0);
    CDSPConvolverEven::FinalLevelSegments = CDSPConvolverEven::DefaultFinalSegments;
}

void BM_CabinetConvolversUnpaired(benchmark::State& state)
{
    ConvolverWork work(static_cast<int>(state.range(0)));
    CDSPBlockManager pool;
    CDSPConvolverEven convolvers[ModBankedConvolverChannels] = { CDSPConvolverEven(&pool), CDSPConvolverEven(&pool) };
    for (int c = 0; c < ModBankedConvolverChannels; ++c) {
        if (!convolvers[c].setKernel(work.kernel.data(), work.taps, 0.5)) {
            state.SkipWithError("no real-FFT object");
            return;
        }
    }
    for (auto _ : state) {
        for (int c = 0; c < ModBankedConvolverChannels; ++c)
            convolvers[c].process(work.in[c].data(), work.out[c].data(), ModBankedConvolverBlockLength);
        benchmark::DoNotOptimize(work.out[1].data());
    }
    perChannelSample(state);
}

void BM_CabinetReload(benchmark::State& state)
{
    Cabinet cabinet;
    int k = 0;
    for (auto _ : state) {
        cabinet.load(k ^= 1);
        cabinet.node->getLoader().waitUntilIdle();
    }
    benchmark::DoNotOptimize(cabinet.last);
}

// Microseconds of processor time the calling thread has used: a block's own work, which a
// shared machine's scheduling does not lengthen.
double threadMicros()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) * 1e6 + static_cast<double>(now.tv_nsec) * 1e-3;
}

void BM_CabinetImpulseSwitches(benchmark::State& state)
{
    Cabinet cabinet;
    CCabinetImpulseLoader& loader = cabinet.node->getLoader();
    double longest = 0.0;
    double steady = 0.0;
    const auto timedBlock = [&] {
        const double start = threadMicros();
        cabinet.runBlock();
        return threadMicros() - start;
    };
    long switchBlocks = 0;
    double median = 0.0;
    for (auto _ : state) {
        for (int s = 0; s < 50; ++s) {
            cabinet.name(s % 2 == 0 ? ImpulseFiles::Long : 0);
            longest = std::max(longest, timedBlock());
            const uint32_t posted = loader.getPostedCount();
            for (++switchBlocks; loader.getFinishedCount() != posted; ++switchBlocks)
                longest = std::max(longest, timedBlock());
            // The kernels taken, the 15 ms crossfade and the old kernels handed back.
            for (int i = 0; i < 8; ++i, ++switchBlocks)
                longest = std::max(longest, timedBlock());
            if (cabinet.node->isCrossfading())
                std::abort();
        }
        // As many blocks again with nothing switching: the longest of them, and their median.
        std::vector<double> blocks;
        for (long i = 0; i < switchBlocks; ++i)
            blocks.push_back(timedBlock());
        steady = *std::max_element(blocks.begin(), blocks.end());
        std::nth_element(blocks.begin(), blocks.begin() + switchBlocks / 2, blocks.end());
        median = blocks[static_cast<size_t>(switchBlocks / 2)];
    }
    state.counters["blocks"] = static_cast<double>(switchBlocks);
    state.counters["steady_max_us"] = steady;
    state.counters["steady_median_us"] = median;
    state.counters["longest_us"] = longest;
    state.counters["ratio"] = longest / steady;
    benchmark::DoNotOptimize(cabinet.last);
}

} // namespace

BENCHMARK(BM_CabinetNode)->Arg(0)->Arg(1);
BENCHMARK(BM_CabinetConvolvers)->Arg(0)->Arg(1);
BENCHMARK(BM_CabinetConvolversLayout)->Arg(8)->Arg(14);
BENCHMARK(BM_CabinetConvolversUnpaired)->Arg(0)->Arg(1);
BENCHMARK(BM_CabinetReload)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CabinetImpulseSwitches)->Iterations(1)->Unit(benchmark::kMillisecond);
