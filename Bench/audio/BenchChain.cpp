// The product's main chain "modMain" laid out from the benchmark's own description
// (Bench/audio/data/chain.xml) with the parameters' defaults, run on a stereo input at 48 kHz in
// 512-sample sub-blocks: every sub-block two fresh input blocks filled from a host-like buffer,
// the graph, and the output node's side (acquire, release). The chain holds the nodes built so
// far; each module adds its nodes to the description as it is built.
// The instance's visualisation collector is there, and an editor's requests fetch its records
// every other sub-block (about 21 ms, an editor frame) with the clock stopped: they run on the
// editor's thread, not on the audio thread this measures.
// Rows:
// - BM_Chain: the three meters and the analyser listened to, so that they run and publish
//   their records. "ns/ch-sample" (per channel-sample) and "xRT/ch" (times real time per
//   channel; the target is at least 300, 69 ns per channel-sample), "ns/frame" per stereo frame
//   and "xRT" (times real time of the stereo stream, half of "xRT/ch").
// - BM_ChainUnheard: the same chain with nothing listened to, so that the meters and the
//   analyser drop out, as in the product while no editor is open.
// - BM_ChainBare: that, and with the pre-equaliser left out. BM_Chain's "ns/frame" less this
//   row's is the share of the equaliser bands, the meters and the analyser (the budget is 35 ns
//   per stereo frame); BM_ChainUnheard's less this row's is the equaliser's part of it.
// - BM_ChainShare/R/1: that share measured in pairs: BM_Chain's chain and BM_ChainBare's, both
//   built, take turns of R sub-blocks each, each turn timed on the thread's CPU clock, so that
//   load swings and preemption fall on both alike. "share ns/frame" is the difference per
//   stereo frame (the budget's figure), "chain ns/frame" and "bare ns/frame" its two sides.
//   At R = 1 every sub-block starts with caches the other chain has used; R = 16 spreads that
//   over a turn. BM_ChainShare/R/0 sets BM_ChainUnheard's chain against the bare one instead:
//   the equaliser's part. Certify with repetitions on one core, reading median and quartiles:
//     taskset -c 3 audio_bench --benchmark_filter=BM_ChainShare/16/1 --benchmark_repetitions=15
// - BM_ChainAmpShare/R/0: the same pairing for the gate and the tube stage (the product's
//   voicing) with their nodes: BM_Chain's chain against one with "amp-enable" at 0, which takes
//   the input straight to the pre-equaliser and on to the dry mix. "share ns/frame" has a budget
//   of 26 ns. BM_ChainAmpShare/R/1 leaves out the tube stage alone ("tube-enable" at 0): its part.
// - BM_ChainPlain: the arithmetic of the chain's junctions and gains alone in plain code
//   (denormal noise on both channels, the first channel taken, scaled by the reverb gain and
//   summed with itself into two channels), the floor under the graph's own cost.
#include "CAudioEventList.h"
#include "CAudioFilterBypassGen.h"
#include "CAudioFilterGenArray.h"
#include "CAudioFilterMagnusGen.h"
#include "CAudioFilterRBJGen.h"
#include "CAudioParam.h"
#include "CAudioParamAllocDef.h"
#include "CAudioParamConverterGain.h"
#include "CAudioParamConverterReal.h"
#include "CAudioParamDef.h"
#include "CAudioParamRemapDef.h"
#include "CAudioParamSync.h"
#include "CAudioProcess.h"
#include "CAudioProcessBypassStateDef.h"
#include "CAudioProcessDef.h"
#include "CAudioProcessEnv.h"
#include "CAudioProcessLinkDef.h"
#include "CAudioProcessPortData.h"
#include "CAudioVizCollector.h"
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
#include "CPtrKeeper.h"
#include "CResourceReader.h"
#include "CSyncKeeperSpin.h"
#include "CWriteSeqBuffer.h"
#include "DSPNoise.h"
#include "DescribedGraphBench.h"
#include "ErrorCodes.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <ctime>
#include <cstdlib>
#include <utility>
#include <vector>

extern "C" const unsigned char lumo_bench_description_chain[];
extern "C" const size_t lumo_bench_description_chain_size;

using namespace lumo;

namespace {

constexpr int ChainBlockLength = 512;
constexpr int ChainChannels = 2;
constexpr double ChainRate = 48000.0;

// A benchmark has no one to report to: it says why on standard error and stops.
[[noreturn]] void fail(const char* why)
{
    std::fprintf(stderr, "BM_Chain: %s\n", why);
    std::abort();
}

[[noreturn]] void fail(long error)
{
    fail(getErrorChainText(error).getASCIIPtr());
}

double hostSample(int channel, int i)
{
    return 0.3 * std::sin(0.0131 * (i + 1) * (channel + 1));
}

void chainReport(benchmark::State& state)
{
    const double channelSamples = static_cast<double>(state.iterations()) * ChainBlockLength * ChainChannels;
    state.counters["ns/ch-sample"] =
        benchmark::Counter(channelSamples * 1e-9, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.counters["ns/frame"] = benchmark::Counter(static_cast<double>(state.iterations()) * ChainBlockLength * 1e-9,
                                                    benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    // Per channel: a channel-sample's share of the work against its 1/48000 s, so that 300 is
    // 69 ns per channel-sample whatever the channel count. "xRT" is the stereo stream's.
    state.counters["xRT/ch"] = benchmark::Counter(channelSamples / ChainRate, benchmark::Counter::kIsRate);
    state.counters["xRT"] = benchmark::Counter(channelSamples / ChainRate / ChainChannels, benchmark::Counter::kIsRate);
}

// Frames per second of the editor's requests.
constexpr double EditorRate = 40.0;

// The nodes an editor listens to, by the names their records carry.
constexpr const char* GateMeter = "plugin.modMain.modDravel.modGate.modMeter";
constexpr const char* MeasuringNodes[] = {
    "plugin.modMain.modSpectrum",
    "plugin.modMain.modMeterOut",
    "plugin.modMain.modMeterIODiff",
    GateMeter,
};

struct Chain : bench::DescribedGraph {
    Chain(bool listened, bool equalised, bool amplified = true, bool tube = true) : DescribedGraph("plugin.modMain")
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
            { "audio:viz-collector", &CAudioVizCollector::create },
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
            fail("the impulse set did not load");
        CObject* made = nullptr;
        CObject::CAttributeMap vizAttrs;
        vizAttrs[CString("env")] = CString("^audio-env");
        vizAttrs[CString("param-collector")] = CString("^param-collector");
        if (long error = root->createChild(made, CString("audio:viz-collector"), CString("viz-collector"), false,
                                           nullptr, &vizAttrs))
            fail(error);
        viz = static_cast<CAudioVizCollector*>(made);
        processEnv.vizCollector = viz;
        build(shared, "audio.modMain");
        // The first sub-block makes the children, and with them their parameters; the editor's
        // first request sets the rate of the records.
        runBlock();
        fetch();
        // The gate's meter goes out with the gate.
        const auto heard = [&](const char* name) { return listened && (amplified || name != GateMeter); };
        for (const char* name : MeasuringNodes)
            if (heard(name))
                viz->attachViz(viz->getViz(CString(name)));
        if (!equalised)
            setParam("plugin.modMain.modDravel.pre-eq-enable", 0.0);
        if (!amplified)
            setParam("plugin.modMain.modDravel.amp-enable", 0.0);
        if (!tube)
            setParam("plugin.modMain.modDravel.tube-enable", 0.0);
        handOver();
        // The first request stocks the analyser's bin store; then long enough for every meter
        // frame and analyser hop to end at least once.
        for (int i = 0; i < 8; ++i)
            runBlock();
        fetch();
        for (int i = 0; i < 16; ++i)
            runBlock();
        // Listened nodes must have published, and nodes nobody listens to must be out.
        for (const char* name : MeasuringNodes)
            if ((viz->getQueuedCount(viz->getViz(CString(name))) > 0) != heard(name))
                fail(heard(name) ? "a listened node published nothing" : "a node nobody listens to published");
        fetch();
        // The chain must do its work, or the row measures a broken graph: two finite outputs
        // that differ from each other (the reverb is stereo) and from the input passed through.
        bool checked = false;
        runBlock([this, &checked] { checked = check(); });
        if (!checked)
            fail("the output is not the chain's work");
    }

    bool check()
    {
        if (sink.mainInput->channelCount != ChainChannels)
            return false;
        const double* out[ChainChannels] = {};
        for (int j = 0; j < ChainChannels; ++j) {
            out[j] = sink.mainInput->channelPtrs[j]->data;
            if (out[j] == nullptr)
                return false;
        }
        bool stereo = false, processed = false;
        for (int i = 0; i < ChainBlockLength; ++i) {
            if (!std::isfinite(out[0][i]) || !std::isfinite(out[1][i]))
                return false;
            stereo = stereo || out[0][i] != out[1][i];
            processed = processed || std::fabs(out[0][i] - host[0][i]) > 1e-6;
        }
        return stereo && processed;
    }

    // The instance's work at the start of a host block, as the audio thread does it: the
    // editor's rate and the listeners it attached (which switch their nodes' "-enable"
    // parameters), then the parameter changes made since, delivered to the graph's audio-side
    // values.
    void handOver()
    {
        CPtrKeeper<CAudioVizCollector::CAttachmentList*> changes;
        bool exportDirty = false;
        {
            CSyncKeeperSpin keeper(&env->envLock);
            env->vizRate = env->requestedVizRate;
            viz->acquireLatestAttachments(changes, exportDirty);
        }
        viz->updateAttachments(changes, exportDirty);
        CPtrKeeper<CAudioEventList*> events;
        collector->takePendingEvents(events);
        collector->distributeEvents(events);
    }

    // An editor's request: the records move out of the collector, bins go back to the store.
    void fetch()
    {
        requests.clear();
        if (long error = viz->requestVizData(requests, EditorRate))
            fail(error);
    }

    void setParam(const char* name, double value)
    {
        CAudioParam* param = collector->getParam(CString(name));
        CAudioParamSync sync(param, nullptr);
        if (!sync.getStorage().isDefined())
            fail("a parameter the description defines is missing");
        param->setSingleElement(value, nullptr, &sync);
    }

    CObjectHandlers fileSetHandlers;
    CAudioVizCollector* viz = nullptr;
    CWriteSeqBuffer requests{ 4096 };
};

void runChain(benchmark::State& state, bool listened, bool equalised)
{
    Chain chain(listened, equalised);
    int blocks = 0;
    for (auto _ : state) {
        chain.runBlock();
        if (++blocks % 2 == 0) {
            state.PauseTiming();
            chain.fetch();
            state.ResumeTiming();
        }
    }
    benchmark::DoNotOptimize(chain.last);
    chainReport(state);
}

void BM_Chain(benchmark::State& state)
{
    runChain(state, true, true);
}

void BM_ChainUnheard(benchmark::State& state)
{
    runChain(state, false, true);
}

void BM_ChainBare(benchmark::State& state)
{
    runChain(state, false, false);
}

// The calling thread's CPU time in ns: time spent preempted by other work is not counted.
double threadNs()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) * 1e9 + static_cast<double>(t.tv_nsec);
}

// Times the chains in turns of `run` sub-blocks each (see BM_ChainShare).
void shareOf(benchmark::State& state, Chain& heard, Chain& bare, int run)
{
    double heardNs = 0.0, bareNs = 0.0;
    int blocks = 0;
    for (auto _ : state) {
        const double t0 = threadNs();
        for (int i = 0; i < run; ++i)
            heard.runBlock();
        const double t1 = threadNs();
        for (int i = 0; i < run; ++i)
            bare.runBlock();
        const double t2 = threadNs();
        heardNs += t1 - t0;
        bareNs += t2 - t1;
        // The editor's requests every other sub-block, as in BM_Chain, in bursts.
        blocks += run;
        state.PauseTiming();
        for (; blocks >= 2; blocks -= 2) {
            heard.fetch();
            bare.fetch();
        }
        state.ResumeTiming();
    }
    benchmark::DoNotOptimize(heard.last);
    benchmark::DoNotOptimize(bare.last);
    const double frames = static_cast<double>(state.iterations()) * run * ChainBlockLength;
    state.counters["share ns/frame"] = (heardNs - bareNs) / frames;
    state.counters["chain ns/frame"] = heardNs / frames;
    state.counters["bare ns/frame"] = bareNs / frames;
}

void BM_ChainShare(benchmark::State& state)
{
    // Runs of this many sub-blocks per chain: each run starts with caches the other chain
    // has just used, which a longer run spreads thinner.
    Chain heard(state.range(1) != 0, true);
    Chain bare(false, false);
    shareOf(state, heard, bare, static_cast<int>(state.range(0)));
}

void BM_ChainAmpShare(benchmark::State& state)
{
    const bool tubeOnly = state.range(1) != 0;
    Chain heard(true, true);
    Chain bare(true, true, tubeOnly, !tubeOnly);
    shareOf(state, heard, bare, static_cast<int>(state.range(0)));
}

void BM_ChainPlain(benchmark::State& state)
{
    double host[ChainChannels][ChainBlockLength] = {};
    double guarded[ChainChannels][ChainBlockLength] = {};
    double out[ChainChannels][ChainBlockLength] = {};
    for (int c = 0; c < ChainChannels; ++c)
        for (int i = 0; i < ChainBlockLength; ++i)
            host[c][i] = hostSample(c, i);
    uint32_t seed[ChainChannels] = { 1, 2 };
    const double reverb = std::pow(10.0, -0.5);
    for (auto _ : state) {
        for (int c = 0; c < ChainChannels; ++c)
            DSP_noiseAdd(seed[c], host[c], guarded[c], ChainBlockLength);
        for (int i = 0; i < ChainBlockLength; ++i) {
            const double y = guarded[0][i];
            out[0][i] = y + y * reverb;
        }
        std::copy_n(out[0], ChainBlockLength, out[1]);
        benchmark::ClobberMemory();
    }
    benchmark::DoNotOptimize(out[1][ChainBlockLength - 1]);
    chainReport(state);
}

} // namespace

BENCHMARK(BM_Chain);
BENCHMARK(BM_ChainUnheard);
BENCHMARK(BM_ChainBare);
BENCHMARK(BM_ChainShare)->Args({ 1, 1 })->Args({ 16, 1 })->Args({ 16, 0 });
BENCHMARK(BM_ChainAmpShare)->Args({ 1, 0 })->Args({ 16, 0 })->Args({ 16, 1 });
BENCHMARK(BM_ChainPlain);
