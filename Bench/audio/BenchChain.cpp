// The product's main chain "modMain" laid out from the benchmark's own description
// (Bench/audio/data/chain.xml) with the parameters' defaults, run on a stereo input at 48 kHz in
// 512-sample sub-blocks: every sub-block two fresh input blocks filled from a host-like buffer,
// the graph, and the output node's side (acquire, release). The chain holds the nodes built so
// far; each module adds its nodes to the description as it is built, and the analysers listen
// once they exist.
// Rows:
// - BM_Chain: "ns/ch-sample" (per channel-sample) and "xRT/ch" (times real time per channel;
//   the target is at least 300, 69 ns per channel-sample), "ns/frame" per stereo frame.
// - BM_ChainPlain: the arithmetic of the chain's junctions and gains alone in plain code
//   (denormal noise on both channels, the first channel taken, scaled by the reverb gain and
//   summed with itself into two channels), the floor under the graph's own cost.
#include "CAudioFilterBypassGen.h"
#include "CAudioFilterGenArray.h"
#include "CAudioFilterMagnusGen.h"
#include "CAudioFilterRBJGen.h"
#include "CAudioParamAllocDef.h"
#include "CAudioParamConverterGain.h"
#include "CAudioParamConverterReal.h"
#include "CAudioParamDef.h"
#include "CAudioParamRemapDef.h"
#include "CAudioProcess.h"
#include "CAudioProcessBypassStateDef.h"
#include "CAudioProcessDef.h"
#include "CAudioProcessEnv.h"
#include "CAudioProcessLinkDef.h"
#include "CAudioProcessPortData.h"
#include "CDCDAWContext.h"
#include "CFileSetObject.h"
#include "CModAbsDef.h"
#include "CModBankedConvolverDef.h"
#include "CModBypassDef.h"
#include "CModDenormNoiseDef.h"
#include "CModDualMonoDef.h"
#include "CModFilterIIRDef.h"
#include "CModForceMonoDef.h"
#include "CModGainDef.h"
#include "CModMeterDef.h"
#include "CModMixDef.h"
#include "CModMultDef.h"
#include "CModNodeDef.h"
#include "CModOSReverbDef.h"
#include "CModOutputDef.h"
#include "CModREZuzeDef.h"
#include "CModRouterDef.h"
#include "CModSpectrumDef.h"
#include "CModTransCompDef.h"
#include "CModVizUvezDef.h"
#include "CResourceReader.h"
#include "DSPNoise.h"
#include "DescribedGraphBench.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdlib>
#include <utility>
#include <vector>

extern "C" const unsigned char lumo_bench_description_chain[];
extern "C" const size_t lumo_bench_description_chain_size;

using namespace lumo;

namespace {

constexpr int BlockLength = 512;
constexpr int Channels = 2;
constexpr double Rate = 48000.0;

double hostSample(int channel, int i)
{
    return 0.3 * std::sin(0.0131 * (i + 1) * (channel + 1));
}

void report(benchmark::State& state)
{
    const double channelSamples = static_cast<double>(state.iterations()) * BlockLength * Channels;
    state.counters["ns/ch-sample"] =
        benchmark::Counter(channelSamples * 1e-9, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.counters["ns/frame"] = benchmark::Counter(static_cast<double>(state.iterations()) * BlockLength * 1e-9,
                                                    benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.counters["xRT/ch"] = benchmark::Counter(channelSamples / Rate / Channels, benchmark::Counter::kIsRate);
}

struct Chain : bench::DescribedGraph {
    Chain() : DescribedGraph("plugin.modMain")
    {
        addCreators({
            { "core:object", &CObject::create },
            { "audio:param", &CAudioParamDef::create },
            { "audio:param-alloc", &CAudioParamAllocDef::create },
            { "audio:param-remap", &CAudioParamRemapDef::create },
            { "audio:process-def", &CAudioProcessDef::create },
            { "audio:process-link", &CAudioProcessLinkDef::create },
            { "audio:process-bypass-state", &CAudioProcessBypassStateDef::create },
            { "audio:fltgen-array", &CAudioFilterGenArray::create },
            { "audio:fltgen-array-item", &CAudioFilterGenArrayItem::create },
            { "audio:fltgen-bypass", &CAudioFilterBypassGen::create },
            { "audio:fltgen-magnus", &CAudioFilterMagnusGen::create },
            { "audio:fltgen-rbj", &CAudioFilterRBJGen::create },
            { "audio:modAbs", &CModAbs_create },
            { "audio:modBankedConvolver", &CModBankedConvolver_create },
            { "audio:modBypass", &CModBypass_create },
            { "audio:modDenormNoise", &CModDenormNoise_create },
            { "audio:modDualMono", &CModDualMono_create },
            { "audio:modFilterIIR", &CModFilterIIR_create },
            { "audio:modForceMono", &CModForceMono_create },
            { "audio:modGain", &CModGain_create },
            { "audio:modMeter", &CModMeter_create },
            { "audio:modMix", &CModMix_create },
            { "audio:modMult", &CModMult_create },
            { "audio:modNode", &CModNode_create },
            { "audio:modOSReverb", &CModOSReverb_create },
            { "audio:modOutput", &CModOutput_create },
            { "audio:modREZuze", &CModREZuze_create },
            { "audio:modRouter", &CModRouter_create },
            { "audio:modSpectrum", &CModSpectrum_create },
            { "audio:modTransComp", &CModTransComp_create },
            { "audio:modVizUvez", &CModVizUvez_create },
        });
        CObject::Creators[CString("audio:cvt-gain")] =
            CObject::CObjectCreator{ &CAudioParamConverterGain::create, &converterHandlers };
        CObject* shared = loadShared("chain.xml", lumo_bench_description_chain, lumo_bench_description_chain_size);
        // The product's impulse set, as the build makes it, where the cabinet looks for it.
        CFileSetObject::registerHandlers(fileSetHandlers);
        CObject::Creators[CString("fileset")] = CObject::CObjectCreator{ &CFileSetObject::create, &fileSetHandlers };
        CObject* folder = nullptr;
        CObject* impulses = nullptr;
        CObject::CAttributeMap setFile;
        setFile[CString("file")] = CString(DRAVEL_BENCH_IMPULSE_SET);
        if (shared->createChild(folder, CString("core:object"), CString("fs"), false, nullptr, nullptr) ||
            folder->createChild(impulses, CString("fileset"), CString("impulses"), false, nullptr, &setFile) ||
            static_cast<CFileSetObject*>(impulses)->getFileSet() == nullptr)
            std::abort();
        build(shared, "audio.modMain");
        for (int i = 0; i < 8; ++i)
            runBlock();
        // The chain must do its work, or the row measures a broken graph: two finite outputs
        // that differ from each other (the reverb is stereo) and from the input passed through.
        bool checked = false;
        runBlock([this, &checked] { checked = check(); });
        if (!checked)
            std::abort();
    }

    bool check()
    {
        if (sink.mainInput->channelCount != Channels)
            return false;
        const double* out[Channels] = {};
        for (int j = 0; j < Channels; ++j) {
            out[j] = sink.mainInput->channelPtrs[j]->data;
            if (out[j] == nullptr)
                return false;
        }
        bool stereo = false, processed = false;
        for (int i = 0; i < BlockLength; ++i) {
            if (!std::isfinite(out[0][i]) || !std::isfinite(out[1][i]))
                return false;
            stereo = stereo || out[0][i] != out[1][i];
            processed = processed || std::fabs(out[0][i] - host[0][i]) > 1e-6;
        }
        return stereo && processed;
    }

    CObjectHandlers fileSetHandlers;
};

void BM_Chain(benchmark::State& state)
{
    Chain chain;
    for (auto _ : state)
        chain.runBlock();
    benchmark::DoNotOptimize(chain.last);
    report(state);
}

void BM_ChainPlain(benchmark::State& state)
{
    double host[Channels][BlockLength] = {};
    double guarded[Channels][BlockLength] = {};
    double out[Channels][BlockLength] = {};
    for (int c = 0; c < Channels; ++c)
        for (int i = 0; i < BlockLength; ++i)
            host[c][i] = hostSample(c, i);
    uint32_t seed[Channels] = { 1, 2 };
    const double reverb = std::pow(10.0, -0.5);
    for (auto _ : state) {
        for (int c = 0; c < Channels; ++c)
            DSP_noiseAdd(seed[c], host[c], guarded[c], BlockLength);
        for (int i = 0; i < BlockLength; ++i) {
            const double y = guarded[0][i];
            out[0][i] = y + y * reverb;
        }
        std::copy_n(out[0], BlockLength, out[1]);
        benchmark::ClobberMemory();
    }
    benchmark::DoNotOptimize(out[1][BlockLength - 1]);
    report(state);
}

} // namespace

BENCHMARK(BM_Chain);
BENCHMARK(BM_ChainPlain);
