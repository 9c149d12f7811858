// The simple modules through the graph: one node between an upstream that hands it the same
// prefilled stereo blocks every sub-block (by reference, as a node passing its input on would)
// and a sink that acquires and releases what the node published; 512-sample sub-blocks at
// 48 kHz. Beside each computing node the same arithmetic as a plain loop over arrays.
//
// Rows report "ns/sample", per channel-sample: the node's whole per-block work (input
// acquisition, modules, publishing, release) divided by 512 x channels. BM_Upstream is the same
// graph without the node, the part of every row that is not the node's.
#include "AmpBenchSignals.h"
#include "AmpBenchSlots.h"
#include "CAudioProcessPortData.h"
#include "CConsole.h"
#include "CDSPBlockManager.h"
#include "CModAbs.h"
#include "CModAbsDef.h"
#include "CModBypass.h"
#include "CModBypassDef.h"
#include "CModDenormNoise.h"
#include "CModDenormNoiseDef.h"
#include "CModDualMono.h"
#include "CModDualMonoDef.h"
#include "CModForceMono.h"
#include "CModForceMonoDef.h"
#include "CModGain.h"
#include "CModGainDef.h"
#include "CModMix.h"
#include "CModMixDef.h"
#include "CModMult.h"
#include "CModMultDef.h"
#include "CModNode.h"
#include "CModNodeDef.h"
#include "CModREZuze.h"
#include "CModREZuzeDef.h"
#include "CModRouter.h"
#include "CModRouterDef.h"
#include "CModTransComp.h"
#include "CModTransCompDef.h"
#include "CModVizUvez.h"
#include "CModVizUvezDef.h"
#include "DSPMulDiv.h"
#include "DSPNoise.h"
#include "NodeChainBench.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <type_traits>
#include <functional>
#include <memory>
#include <vector>

using namespace lumo;

namespace {

// Times single audio nodes one 512-sample block at a time and puts plain loops beside them for
// comparison. CBenchGraph builds the upstream ports, an optional node and a sink; its step() hands
// the prefilled blocks to the ports, runs the node and lets the sink take the result. benchNode
// and benchRouter build a graph, bind parameter storages and run untimed steps before runGraph
// starts the timed loop. The plain variants go through runPlain on ordinary arrays, and both paths
// end in modulesReport, so their figures share one unit.
constexpr int ModulesBlockLength = 512;
constexpr int ModulesChannels = 2;

void modulesReport(benchmark::State& state, int channels = ModulesChannels)
{
    // kIsRate divides the value by the elapsed seconds and kInvert turns the quotient over, which
    // leaves seconds per 1e-9 samples, that is nanoseconds per sample. For example, 1,000,000
    // iterations over two channels give 1.024; if they took 1.024 s, the row shows 1 ns.
    state.counters["ns/sample"] = benchmark::Counter(
        static_cast<double>(state.iterations()) * ModulesBlockLength * channels * 1e-9,
        benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

// The modules bind slots that these definitions do not declare; their log lines go nowhere
// while the benchmark runs.
class QuietLog {
public:
    QuietLog() { CConsole::setLogFileName("/dev/null"); }
    ~QuietLog() { CConsole::setLogFileName(nullptr); }
};

using bench::storageOf;

using bench::graphSignalAt;

// Node, upstream ports and sink; blocks are prefilled once and handed on by reference.
class CBenchGraph {
public:
    // With a null definition no node is made and the ports are attached to the sink itself.
    // inputChannels must not exceed the 16 entries of signal, and a second port gets the same
    // channel count as the first.
    CBenchGraph(CAudioProcessDefBase* definition, int inputChannels, bool secondPort)
        : definition(definition)
    {
        if (definition != nullptr) {
            node.reset(definition->createProcessObject());
            // The definition and the block pool are set before regParam0() and init() run, so both
            // calls already find them in place.
            node->def = definition;
            node->blockManager = &pool;
            node->regParam0();
            node->init();
        }
        CAudioProcessBase* first = node != nullptr ? node.get() : &sink;
        addPort(first, 0, inputChannels);
        if (secondPort)
            addPort(first, 1, inputChannels);
        if (node != nullptr)
            node->attachDownlink(&sink, 0, 0);
        for (int c = 0; c < inputChannels; ++c) {
            // The reference obtained here is the graph's own and is held until the destructor, so
            // the samples stay valid through every step.
            signal[c] = pool.allocSamples(ModulesBlockLength);
            for (int i = 0; i < ModulesBlockLength; ++i)
                signal[c].data()[i] = graphSignalAt(c, i);
        }
        // One block runs here, outside any timed loop, so work done only on the first block does
        // not count in the rows. It has to follow the fill above, because step() hands out the
        // signal blocks.
        step();
    }

    // Gives back the graph's own references while the pool still exists, since members are
    // destroyed only after this body. The loop covers all 16 entries, including those that were
    // never allocated.
    ~CBenchGraph()
    {
        for (dspblk& b : signal)
            b.release();
    }

    void step()
    {
        for (CAudioProcessPortData* port : ports) {
            for (int e = 0; e < port->channelCount; ++e) {
                // Each port gets a reference of its own for the consumer to release. With two
                // ports the same block gains two references per step; without them, those releases
                // would use up the one the graph holds.
                signal[e].addRef();
                port->channels[e].data = signal[e].data();
            }
            port->blockLength = ModulesBlockLength;
        }
        // Without a node the ports filled above belong to the sink, which then reads the upstream
        // blocks directly.
        if (node != nullptr)
            node->process();
        sink.acquireInputData();
        // The sample has to be read before closeInputData() gives the input up. A missing channel
        // or a channel without data adds 0.0.
        checksum += sink.mainInput->channelPtrs[0] != nullptr && sink.mainInput->channelPtrs[0]->data != nullptr
                        ? sink.mainInput->channelPtrs[0]->data[ModulesBlockLength - 1]
                        : 0.0;
        sink.closeInputData();
    }

    // The modules of a terminal node read these storages from now on.
    template <class Module>
    void setSlots(const std::vector<const CAudioParamStorage*>& storages)
    {
        // The casts are unchecked: the node must be a terminal node and all its modules must be of
        // type Module. Storage k goes to slot k, so there may be no more storages than slots;
        // slots beyond the list keep their binding.
        auto* terminal = static_cast<CAudioProcessTerminalBase*>(node.get());
        for (int m = 0; m < terminal->modules.getCount(); ++m) {
            auto* module = static_cast<Module*>(terminal->modules[m]->module.get());
            for (size_t k = 0; k < storages.size(); ++k) {
                module->slots[k].storage = storages[k];
                module->slots[k].changed = true;
            }
            // The flags are set before update() so that it sees the new bindings, and the step
            // below runs one block with them ahead of the timing.
            module->configChanged = true;
            module->update();
        }
        step();
    }

    // Declared first and therefore destroyed last, after the node and the sink that work with its
    // blocks.
    CDSPBlockManager pool;
    CAudioProcessDefBase* definition;
    std::unique_ptr<CAudioProcessBase> node;
    CAudioProcessBase sink;
    std::vector<CAudioProcessPortData*> ports;
    dspblk signal[16];
    double checksum = 0.0;

private:
    void addPort(CAudioProcessBase* target, int port, int count)
    {
        auto* portData = new CAudioProcessPortData(0, &target->configChangeCount);
        target->getInputPort(port)->portDataObjs.add(portData);
        // The target's list is rebuilt after the new port data object has been added to the input
        // port.
        target->updatePortDataObjsList();
        std::vector<CAudioBlock> channels(count);
        for (int c = 0; c < count; ++c)
            channels[c].id = c;
        portData->initConfig(48000.0, channels.data(), count);
        ports.push_back(portData);
    }
};

void runGraph(benchmark::State& state, CBenchGraph& g, int channels = ModulesChannels)
{
    for (auto _ : state)
        g.step();
    // Makes the accumulated checksum count as used, so the reads in step() cannot be optimised
    // away.
    benchmark::DoNotOptimize(g.checksum);
    modulesReport(state, channels);
}

void BM_Upstream(benchmark::State& state)
{
    CBenchGraph g(nullptr, ModulesChannels, false);
    runGraph(state, g);
}

// The node of definition Def over inputs channels (and a second port of as many); with
// slotValues, the modules of a terminal node read one storage per slot holding those values.
template <class Def, class Module = void>
void benchNode(benchmark::State& state, int inputs, bool secondPort,
               const std::vector<std::vector<double>>& slotValues = {})
{
    // Comes before the graph, so logging is already redirected while the node is built and is
    // restored only after the graph is gone.
    QuietLog quiet;
    Def def;
    CBenchGraph g(&def, inputs, secondPort);
    std::vector<std::unique_ptr<CAudioParamStorage>> storages;
    // With Module left at void, slotValues is ignored and the slots stay as the node set them up.
    if constexpr (!std::is_void_v<Module>) {
        std::vector<const CAudioParamStorage*> slots;
        for (const auto& values : slotValues)
            slots.push_back(storages.emplace_back(storageOf(values)).get());
        g.setSlots<Module>(slots);
    }
    // A node with one input is still counted as two channels: for BM_DualMono the time is divided
    // by 1024 samples, not 512.
    runGraph(state, g, std::max(inputs, 2));
}

// The router over two input channels with these "routing" values.
void benchRouter(benchmark::State& state, const std::vector<double>& routingValues)
{
    CModRouterDef def;
    // Declared ahead of the graph, so it outlives the node that points to it.
    const auto routing = storageOf(routingValues);
    CBenchGraph g(&def, ModulesChannels, false);
    static_cast<CModRouter*>(g.node.get())->routingStorage = routing.get();
    // The node takes up the new routing here, and one untimed block follows before the
    // measurement.
    g.node->update();
    g.step();
    runGraph(state, g);
}

void BM_GainPass(benchmark::State& s) { benchNode<CModGainDef>(s, ModulesChannels, false); }
// The factor 0.7 is the one BM_PlainGain uses, so the two rows can be compared.
void BM_GainCompute(benchmark::State& s) { benchNode<CModGainDef, CModGainModule>(s, ModulesChannels, false, { { 0.7 } }); }
void BM_GainMuted(benchmark::State& s) { benchNode<CModGainDef, CModGainModule>(s, ModulesChannels, false, { { 0.7 }, { 1.0 } }); }
void BM_MixPass(benchmark::State& s) { benchNode<CModMixDef>(s, ModulesChannels, true); }
void BM_MixCompute(benchmark::State& s) { benchNode<CModMixDef, CModMixModule>(s, ModulesChannels, true, { { 0.3 } }); }
void BM_RouterPass(benchmark::State& s) { benchRouter(s, { 1.0, 2.0 }); }
void BM_RouterAverage(benchmark::State& s) { benchRouter(s, { 1.0, 1.0 }); }
void BM_ForceMono(benchmark::State& s) { benchNode<CModForceMonoDef>(s, ModulesChannels, false); }
// One input channel leaves as two: counted per output sample like the others.
void BM_DualMono(benchmark::State& s) { benchNode<CModDualMonoDef>(s, 1, false); }
void BM_Junction(benchmark::State& s) { benchNode<CModNodeDef>(s, ModulesChannels, false); }
void BM_DenormNoise(benchmark::State& s) { benchNode<CModDenormNoiseDef>(s, ModulesChannels, false); }
void BM_BypassPass(benchmark::State& s) { benchNode<CModBypassDef>(s, ModulesChannels, true); }
void BM_BypassSilence(benchmark::State& s) { benchNode<CModBypassDef, CModBypassModule>(s, ModulesChannels, false, { { 1.0 } }); }
void BM_MultPass(benchmark::State& s) { benchNode<CModMultDef>(s, ModulesChannels, false); }
// The second port carries the same blocks as the first, so both inputs hold identical samples.
void BM_MultCompute(benchmark::State& s) { benchNode<CModMultDef>(s, ModulesChannels, true); }
void BM_Abs(benchmark::State& s) { benchNode<CModAbsDef>(s, ModulesChannels, false); }

// The amplifier nodes at the product's settings: the tube's default slots with each kernel, the
// saturation's "Medium" amp mode with each loop, the gate's compressor.
std::vector<std::vector<double>> slotsOf(const std::vector<double>& values)
{
    std::vector<std::vector<double>> out;
    // Each value becomes a storage of its own: { 0.5, 2.0 } turns into { { 0.5 }, { 2.0 } }, which
    // setSlots binds to slots 0 and 1.
    for (double v : values)
        out.push_back({ v });
    return out;
}
void BM_Tube(benchmark::State& s, bool feedback, bool monitor)
{
    benchNode<CModREZuzeDef, CModREZuzeModule>(s, ModulesChannels, false, slotsOf(bench::tubeSlots(feedback, monitor)));
}
void BM_Saturation(benchmark::State& s, bool factor, bool solo)
{
    // factor is passed on as secondPort, so those variants also include the cost of acquiring a
    // second input.
    benchNode<CModVizUvezDef, CModVizUvezModule>(s, ModulesChannels, factor, slotsOf(bench::saturationSlots(solo)));
}
void BM_TransCompGate(benchmark::State& s)
{
    // The inner braces select the vector's range constructor, because the iterators do not convert
    // to double; the values are copied in order, one per slot.
    benchNode<CModTransCompDef, CModTransCompModule>(s, ModulesChannels, false,
        slotsOf({ std::begin(bench::ProductGate), std::end(bench::ProductGate) }));
}

// ---- The same arithmetic as plain loops over arrays ----

struct CPlainBuffers {
    CPlainBuffers()
    {
        for (int c = 0; c < ModulesChannels; ++c)
            for (int i = 0; i < ModulesBlockLength; ++i) {
                a[c][i] = graphSignalAt(c, i);
                // Shifted by one channel, so b[0] equals a[1] and the two operands of a channel
                // come from different signal channels.
                b[c][i] = graphSignalAt(c + 1, i);
            }
    }
    double a[ModulesChannels][ModulesBlockLength];
    double b[ModulesChannels][ModulesBlockLength];
    double out[ModulesChannels][ModulesBlockLength];
};

void runPlain(benchmark::State& state, const std::function<void(CPlainBuffers&, int)>& perChannel)
{
    // The six arrays take 6 x 512 x 8 = 24,576 bytes and are kept on the heap.
    auto buffers = std::make_unique<CPlainBuffers>();
    for (auto _ : state) {
        for (int c = 0; c < ModulesChannels; ++c)
            perChannel(*buffers, c);
        // Forces the writes to out to be treated as visible, so the compiler cannot drop or merge
        // the loops across iterations.
        benchmark::ClobberMemory();
    }
    benchmark::DoNotOptimize(buffers->out[0][ModulesBlockLength - 1]);
    modulesReport(state);
}

void BM_PlainCopy(benchmark::State& state)
{
    runPlain(state, [](CPlainBuffers& p, int c) { std::copy_n(p.a[c], ModulesBlockLength, p.out[c]); });
}

void BM_PlainGain(benchmark::State& state)
{
    runPlain(state, [](CPlainBuffers& p, int c) {
        for (int i = 0; i < ModulesBlockLength; ++i)
            p.out[c][i] = p.a[c][i] * 0.7;
    });
}

void BM_PlainNoise(benchmark::State& state)
{
    // Captured by reference, one seed per channel, so the two channels keep separate generator
    // states across iterations.
    uint32_t seed[ModulesChannels] = { 1, 2 };
    runPlain(state, [&](CPlainBuffers& p, int c) { DSP_noiseFill(seed[c], p.out[c], ModulesBlockLength); });
}

void BM_PlainMix(benchmark::State& state)
{
    // The cosine curve maps 0 to 0 and 1 to 1; for 0.3 it gives k of about 0.206, so the output is
    // roughly 79% a and 21% b.
    const double k = 0.5 - 0.5 * std::cos(3.141592653589793 * 0.3);
    runPlain(state, [k](CPlainBuffers& p, int c) {
        for (int i = 0; i < ModulesBlockLength; ++i)
            p.out[c][i] = (p.b[c][i] - p.a[c][i]) * k + p.a[c][i];
    });
}

void BM_PlainAverage(benchmark::State& state)
{
    runPlain(state, [](CPlainBuffers& p, int c) {
        // Both channels are averaged in the call for channel 0 and the other call does nothing.
        // The report still divides by two channels, so 512 averages are spread over 1024 samples.
        if (c == 0)
            for (int i = 0; i < ModulesBlockLength; ++i)
                p.out[0][i] = (p.a[0][i] + p.a[1][i]) * 0.5;
    });
}

void BM_PlainDenormNoise(benchmark::State& state)
{
    uint32_t seed[ModulesChannels] = { 1, 2 };
    // The sum goes to out and a stays unchanged, so noise does not build up in the input from one
    // iteration to the next.
    runPlain(state, [&](CPlainBuffers& p, int c) { DSP_noiseAdd(seed[c], p.a[c], p.out[c], ModulesBlockLength); });
}

void BM_PlainMult(benchmark::State& state)
{
    runPlain(state, [](CPlainBuffers& p, int c) {
        for (int i = 0; i < ModulesBlockLength; ++i)
            p.out[c][i] = p.a[c][i] * p.b[c][i];
    });
}

void BM_PlainAbs(benchmark::State& state)
{
    runPlain(state, [](CPlainBuffers& p, int c) {
        for (int i = 0; i < ModulesBlockLength; ++i)
            p.out[c][i] = std::fabs(p.a[c][i]);
    });
}

} // namespace

BENCHMARK(BM_Upstream);
BENCHMARK(BM_GainPass);
BENCHMARK(BM_GainCompute);
BENCHMARK(BM_GainMuted);
BENCHMARK(BM_MixPass);
BENCHMARK(BM_MixCompute);
BENCHMARK(BM_RouterPass);
BENCHMARK(BM_RouterAverage);
BENCHMARK(BM_ForceMono);
BENCHMARK(BM_DualMono);
BENCHMARK(BM_Junction);
BENCHMARK(BM_DenormNoise);
BENCHMARK(BM_BypassPass);
BENCHMARK(BM_BypassSilence);
BENCHMARK(BM_MultPass);
BENCHMARK(BM_MultCompute);
BENCHMARK(BM_Abs);
// The second argument becomes the row's suffix, as in BM_Tube/highpass; the two flags after it are
// feedback and monitor.
BENCHMARK_CAPTURE(BM_Tube, highpass, false, false);
BENCHMARK_CAPTURE(BM_Tube, feedback, true, false);
BENCHMARK_CAPTURE(BM_Tube, monitor, false, true);
// Here the flags are factor and solo, and the four rows cover all their combinations.
BENCHMARK_CAPTURE(BM_Saturation, plain, false, false);
BENCHMARK_CAPTURE(BM_Saturation, solo, false, true);
BENCHMARK_CAPTURE(BM_Saturation, factor, true, false);
BENCHMARK_CAPTURE(BM_Saturation, factor_solo, true, true);
BENCHMARK(BM_TransCompGate);
BENCHMARK(BM_PlainCopy);
BENCHMARK(BM_PlainGain);
BENCHMARK(BM_PlainNoise);
BENCHMARK(BM_PlainMix);
BENCHMARK(BM_PlainAverage);
BENCHMARK(BM_PlainDenormNoise);
BENCHMARK(BM_PlainMult);
BENCHMARK(BM_PlainAbs);
