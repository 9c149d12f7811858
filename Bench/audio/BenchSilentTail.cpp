// Silence after a burst, through the graph: the anti-denormal node, then the reverb (product
// settings), the tube stage (default slots), the saturation stage ("Medium") or the transient
// compressor (the product's gate), stereo at 48 kHz in 512-sample sub-blocks.
// Rows, "ns/frame" per stereo frame:
// - .../burst: sub-blocks of noise;
// - .../tail: after 0.5 s of noise and 30 s of silence, the next 21 s of silent sub-blocks.
//   Within 1.25x of the burst's row, the silence costs what sound costs;
// - .../tail_raw: the same without the anti-denormal node in front, and for the reverb also
//   after 330 s of silence (tail_raw_330s), when its tail, falling some 30 dB a second,
//   has reached the subnormal range (by 900 s it has run out to zeros).
// The "subnormal" counter is 1 when a sub-block after the timed ones held a subnormal output.
#include "AmpBenchSlots.h"
#include "CModDenormNoiseDef.h"
#include "CModOSReverb.h"
#include "CModOSReverbDef.h"
#include "CModREZuze.h"
#include "CModREZuzeDef.h"
#include "CModTransComp.h"
#include "CModTransCompDef.h"
#include "CModVizUvez.h"
#include "CModVizUvezDef.h"
#include "CConsole.h"
#include "NodeChainBench.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <random>
#include <vector>

using namespace lumo;

namespace {

constexpr int SilentTailBlockLength = 512;
constexpr double SilentTailRate = 48000.0;

// The timed silent sub-blocks of the tail rows: 2000, about 21 s, so that a row measures a
// fixed stretch of the tail rather than as much as the timer asks for.
constexpr int TailBlocks = 2000;

enum class Kind { Reverb, Tube, Saturation, Compressor };
enum class Phase { Burst, Tail, TailRaw, TailRaw330 };

// The amplifier nodes' definitions bind no slot; their log lines go nowhere while this runs.
class SilentTailQuietLog {
public:
    SilentTailQuietLog() { CConsole::setLogFileName("/dev/null"); }
    ~SilentTailQuietLog() { CConsole::setLogFileName(nullptr); }
};

// The nodes and their settings; the chain last, so that it goes first.
struct CRig {
    CModDenormNoiseDef denormDef;
    CModOSReverbDef reverbDef;
    CModREZuzeDef tubeDef;
    CModVizUvezDef saturationDef;
    CModTransCompDef compressorDef;
    std::vector<std::unique_ptr<CAudioParamStorage>> storages;
    std::unique_ptr<bench::CNodeChain> chain;
};

std::vector<double> noise(int length, unsigned seed)
{
    std::mt19937 rng(seed);
    std::uniform_real_distribution<double> v(-0.5, 0.5);
    std::vector<double> out(static_cast<size_t>(length));
    for (double& x : out)
        x = v(rng);
    return out;
}

std::unique_ptr<CRig> makeRig(Kind kind, bool denorm)
{
    auto rig = std::make_unique<CRig>();
    rig->chain = std::make_unique<bench::CNodeChain>(2, SilentTailBlockLength, SilentTailRate);
    if (denorm)
        rig->chain->add(&rig->denormDef);
    CAudioProcessBase* node = nullptr;
    switch (kind) {
    case Kind::Reverb: {
        node = rig->chain->add(&rig->reverbDef);
        rig->storages = bench::storagesOf({ 12.0, std::pow(10.0, -4.0 / 20.0), 2.5, 2.0, 100.0, 5500.0, 0.05, 0.07,
            2.0, 0.75, std::pow(10.0, -18.0 / 20.0), 0.0, 1.0 });
        auto* reverb = static_cast<CModOSReverb*>(node);
        for (int i = 0; i < CModOSReverb::SlotCount; ++i)
            reverb->slots[i] = rig->storages[static_cast<size_t>(i)].get();
        break;
    }
    case Kind::Tube:
        node = rig->chain->add(&rig->tubeDef);
        rig->storages = bench::storagesOf(bench::tubeSlots(false, false));
        break;
    case Kind::Saturation:
        node = rig->chain->add(&rig->saturationDef);
        rig->storages = bench::storagesOf(bench::saturationSlots(false));
        break;
    case Kind::Compressor:
        node = rig->chain->add(&rig->compressorDef);
        rig->storages = bench::storagesOf({ std::begin(bench::ProductGate), std::end(bench::ProductGate) });
        break;
    }
    rig->chain->close();
    // The modules of the terminal nodes exist after the first sub-block.
    const std::vector<double> zeros(SilentTailBlockLength, 0.0);
    const double* silent[2] = { zeros.data(), zeros.data() };
    rig->chain->step(silent);
    if (kind == Kind::Tube)
        bench::CNodeChain::setModuleSlots<CModREZuzeModule>(node, rig->storages);
    else if (kind == Kind::Saturation)
        bench::CNodeChain::setModuleSlots<CModVizUvezModule>(node, rig->storages);
    else if (kind == Kind::Compressor)
        bench::CNodeChain::setModuleSlots<CModTransCompModule>(node, rig->storages);
    return rig;
}

void BM_SilentTail(benchmark::State& state, Kind kind, Phase phase)
{
    SilentTailQuietLog quiet;
    const auto rig = makeRig(kind, phase == Phase::Burst || phase == Phase::Tail);
    bench::CNodeChain& chain = *rig->chain;
    const std::vector<double> left = noise(static_cast<int>(SilentTailRate), 3), right = noise(static_cast<int>(SilentTailRate), 4);
    const std::vector<double> zeros(SilentTailBlockLength, 0.0);
    const double* silent[2] = { zeros.data(), zeros.data() };
    int at = 0;
    const auto burst = [&] {
        const double* in[2] = { left.data() + at, right.data() + at };
        chain.step(in);
        at = (at + SilentTailBlockLength) % (static_cast<int>(SilentTailRate) - SilentTailBlockLength);
    };
    for (int i = 0; i < static_cast<int>(SilentTailRate / 2) / SilentTailBlockLength; ++i)
        burst();
    if (phase == Phase::Burst) {
        for (auto _ : state)
            burst();
    } else {
        const int seconds = phase == Phase::TailRaw330 ? 330 : 30;
        for (int i = 0; i < static_cast<int>(seconds * SilentTailRate) / SilentTailBlockLength; ++i)
            chain.step(silent);
        for (auto _ : state)
            chain.step(silent);
    }
    chain.step(silent, true);
    state.counters["subnormal"] = chain.subnormal ? 1 : 0;
    state.counters["ns/frame"] = benchmark::Counter(static_cast<double>(state.iterations()) * SilentTailBlockLength * 1e-9,
                                                    benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    benchmark::DoNotOptimize(chain.checksum);
}

BENCHMARK_CAPTURE(BM_SilentTail, reverb_burst, Kind::Reverb, Phase::Burst);
BENCHMARK_CAPTURE(BM_SilentTail, reverb_tail, Kind::Reverb, Phase::Tail)->Iterations(TailBlocks);
BENCHMARK_CAPTURE(BM_SilentTail, reverb_tail_raw, Kind::Reverb, Phase::TailRaw)->Iterations(TailBlocks);
BENCHMARK_CAPTURE(BM_SilentTail, reverb_tail_raw_330s, Kind::Reverb, Phase::TailRaw330)->Iterations(TailBlocks);
BENCHMARK_CAPTURE(BM_SilentTail, tube_burst, Kind::Tube, Phase::Burst);
BENCHMARK_CAPTURE(BM_SilentTail, tube_tail, Kind::Tube, Phase::Tail)->Iterations(TailBlocks);
BENCHMARK_CAPTURE(BM_SilentTail, tube_tail_raw, Kind::Tube, Phase::TailRaw)->Iterations(TailBlocks);
BENCHMARK_CAPTURE(BM_SilentTail, saturation_burst, Kind::Saturation, Phase::Burst);
BENCHMARK_CAPTURE(BM_SilentTail, saturation_tail, Kind::Saturation, Phase::Tail)->Iterations(TailBlocks);
BENCHMARK_CAPTURE(BM_SilentTail, saturation_tail_raw, Kind::Saturation, Phase::TailRaw)->Iterations(TailBlocks);
BENCHMARK_CAPTURE(BM_SilentTail, compressor_burst, Kind::Compressor, Phase::Burst);
BENCHMARK_CAPTURE(BM_SilentTail, compressor_tail, Kind::Compressor, Phase::Tail)->Iterations(TailBlocks);
BENCHMARK_CAPTURE(BM_SilentTail, compressor_tail_raw, Kind::Compressor, Phase::TailRaw)->Iterations(TailBlocks);

} // namespace
