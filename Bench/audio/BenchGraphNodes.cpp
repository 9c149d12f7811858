// Per-block work of graph nodes on 512-sample sub-blocks:
// - Acquisition: a node whose channel 0 has four sources of latencies 0, 16, 32 and 48 (three
//   delay lines, then a sum), published, acquired and released every block; beside it the same
//   work as plain code (four masked ring-buffer delays summed into one buffer).
// - Chain: 100 terminal nodes in a row, each hosting a module that passes its block on by
//   reference, then a sink; beside it 100 plain copies of the block through 100 buffers.
//
// Rows report "time/block"; the ratios are read from the rows of the same pair.
#include "CAudioProcessDefBase.h"
#include "CAudioProcessPortData.h"
#include "CAudioProcessTerminal.h"
#include "CDSPBlockManager.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <memory>
#include <vector>

using namespace lumo;

namespace {

constexpr int GraphNodesBlockLength = 512;
constexpr int SourceCount = 4;
constexpr int ChainLength = 100;

void graphNodesReport(benchmark::State& state)
{
    state.counters["time/block"] = benchmark::Counter(static_cast<double>(state.iterations()),
                                                      benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

// A definition outside any tree: no slots, no attributes.
class CBenchDef : public CAudioProcessDefBase {
public:
    // Nodes here are constructed directly and only point at this definition, so nothing has to be
    // created through it.
    CAudioProcessBase* createProcessObject() const override { return nullptr; }
};

CAudioBlock descriptor(int id, int latency)
{
    CAudioBlock d;
    d.id = id;
    d.latency = latency;
    return d;
}

void BM_AcquireFourSources(benchmark::State& state)
{
    // The pool and the definition are declared before the node, so they are destroyed after it.
    CDSPBlockManager pool;
    CBenchDef def;
    CAudioProcessBase node;
    node.def = &def;
    node.blockManager = &pool;
    std::vector<CAudioProcessPortData*> sources;
    for (int s = 0; s < SourceCount; ++s) {
        // The four sources share the node's main input and its change counter. As each describes
        // channel id 0, they are mixed into one channel instead of becoming four.
        auto* portData = new CAudioProcessPortData(0, &node.configChangeCount);
        node.mainInput->portDataObjs.add(portData);
        // Latencies are 0, 16, 32 and 48. To line up with the latest, the sources need delays of
        // 48, 32, 16 and 0, so the last one needs no delay line.
        const CAudioBlock d = descriptor(0, s * 16);
        portData->initConfig(48000.0, &d, 1);
        sources.push_back(portData);
    }
    // Called once the list of sources is complete, before the first acquisition.
    node.updatePortDataObjsList();
    double sum = 0.0;
    for (auto _ : state) {
        for (CAudioProcessPortData* portData : sources) {
            // Blocks are taken anew on each iteration, since closeInputData ends the node's use of
            // the previous ones.
            double* block = pool.allocSamples(GraphNodesBlockLength).data();
            std::fill_n(block, GraphNodesBlockLength, 0.25);
            portData->channels[0].data = block;
            portData->blockLength = GraphNodesBlockLength;
        }
        node.acquireInputData();
        // Sample 511 lies past the longest delay of 48, so even in the first block it sums four
        // values of 0.25 to 1.0.
        sum += node.mainInput->channelPtrs[0]->data[GraphNodesBlockLength - 1];
        node.closeInputData();
    }
    benchmark::DoNotOptimize(sum);
    graphNodesReport(state);
}

void BM_AcquireFourSourcesPlain(benchmark::State& state)
{
    // Must be a power of two for the mask to wrap positions, and longer than the largest delay.
    constexpr int RingLength = 1024;
    std::array<std::vector<double>, SourceCount> rings;
    std::array<std::vector<double>, SourceCount> blocks;
    for (int s = 0; s < SourceCount; ++s) {
        rings[s].assign(RingLength, 0.0);
        blocks[s].assign(GraphNodesBlockLength, 0.0);
    }
    std::vector<double> out(GraphNodesBlockLength);
    int position = 0;
    double sum = 0.0;
    for (auto _ : state) {
        // The delay below writes its result back into the block, so the input has to be restored
        // on each iteration.
        for (auto& block : blocks)
            std::fill(block.begin(), block.end(), 0.25);
        // The largest latency, 48, less each source's own.
        const int delayOf[SourceCount] = { 48, 32, 16, 0 };
        for (int s = 0; s < SourceCount; ++s) {
            double* ring = rings[s].data();
            double* block = blocks[s].data();
            for (int i = 0; i < GraphNodesBlockLength; ++i) {
                const int p = (position + i) & (RingLength - 1);
                ring[p] = block[i];
                // Writing before reading lets a delay of 0 return the sample just stored. The mask
                // also wraps negative positions: at p = 0 a delay of 48 reads slot 976.
                block[i] = ring[(p - delayOf[s]) & (RingLength - 1)];
            }
        }
        for (int i = 0; i < GraphNodesBlockLength; ++i)
            out[i] = blocks[0][i] + blocks[1][i] + blocks[2][i] + blocks[3][i];
        // Advances by a block, so the position alternates between 0 and 512.
        position = (position + GraphNodesBlockLength) & (RingLength - 1);
        sum += out[GraphNodesBlockLength - 1];
        benchmark::ClobberMemory();
    }
    benchmark::DoNotOptimize(sum);
    graphNodesReport(state);
}

class CGraphNodesPassModule : public CAudioModule {
public:
    void process()
    {
        for (int k = 0; k < outputCount; ++k) {
            const dspblk block(const_cast<double*>(inputData(k)));
            // The output takes its own reference before it publishes the block, because the input
            // side holds the same one. The chain below feeds a block to the first node on each
            // iteration.
            block.addRef();
            outputs[k].data = block.data();
        }
    }
};

void BM_TerminalChain(benchmark::State& state)
{
    CDSPBlockManager pool;
    CBenchDef def;
    std::vector<std::unique_ptr<CAudioProcessBase>> nodes;
    for (int n = 0; n < ChainLength; ++n) {
        auto node = std::make_unique<CAudioProcessTerminal<CGraphNodesPassModule>>();
        // The definition and the pool are set by hand before init, as no graph does it here.
        node->def = &def;
        node->blockManager = &pool;
        node->init();
        nodes.push_back(std::move(node));
    }
    auto sink = std::make_unique<CAudioProcessBase>();
    sink->blockManager = &pool;
    auto* input = new CAudioProcessPortData(0, &nodes[0]->configChangeCount);
    nodes[0]->mainInput->portDataObjs.add(input);
    nodes[0]->updatePortDataObjsList();
    const CAudioBlock d = descriptor(0, 0);
    input->initConfig(48000.0, &d, 1);
    // Makes 99 links, node 0 to 1 up to 98 to 99; the last node is then linked to the sink.
    for (int n = 0; n + 1 < ChainLength; ++n)
        nodes[n]->attachDownlink(nodes[n + 1].get(), 0, 0);
    nodes[ChainLength - 1]->attachDownlink(sink.get(), 0, 0);
    double sum = 0.0;
    for (auto _ : state) {
        double* block = pool.allocSamples(GraphNodesBlockLength).data();
        std::fill_n(block, GraphNodesBlockLength, 0.5);
        input->channels[0].data = block;
        input->blockLength = GraphNodesBlockLength;
        // Index order is required: a node reads what its predecessor published for the same block.
        for (auto& node : nodes)
            node->process();
        sink->acquireInputData();
        // The block arrives by reference and undelayed, so the first sample is the 0.5 written
        // above.
        sum += sink->mainInput->channelPtrs[0]->data[0];
        sink->closeInputData();
    }
    benchmark::DoNotOptimize(sum);
    graphNodesReport(state);
}

void BM_TerminalChainPlain(benchmark::State& state)
{
    // One buffer more than the chain's length: 100 copies need 101 buffers, the first being the
    // input.
    std::vector<std::vector<double>> buffers(ChainLength + 1, std::vector<double>(GraphNodesBlockLength));
    double sum = 0.0;
    for (auto _ : state) {
        // Only the first buffer needs filling; the copies overwrite the rest in order.
        std::fill(buffers[0].begin(), buffers[0].end(), 0.5);
        for (int n = 0; n < ChainLength; ++n)
            std::copy(buffers[n].begin(), buffers[n].end(), buffers[n + 1].begin());
        sum += buffers[ChainLength][0];
        benchmark::ClobberMemory();
    }
    benchmark::DoNotOptimize(sum);
    graphNodesReport(state);
}

} // namespace

// Rows are reported in the order registered, which puts a graph row directly above its plain
// counterpart.
BENCHMARK(BM_AcquireFourSources);
BENCHMARK(BM_AcquireFourSourcesPlain);
BENCHMARK(BM_TerminalChain);
BENCHMARK(BM_TerminalChainPlain);
