// A generated graph of about 1,000 nodes run at 48 kHz in 512-sample blocks, mono:
// - the top container (automatic links) holds ten containers of 99 pass-through nodes each
//   (a junction in the middle of each chain), a bypassable pass-through node between the
//   fifth and the sixth, and a stacked pass-through node (one copy) at the end;
// - every pass-through node hosts one module that hands its input block on by reference.
// Rows:
// - BM_Graph1000Block: one block through the graph; "time/block" and "time/node".
// - BM_Graph1000BypassToggle: the bypass state flipped before every block, so every block
//   relinks the top container (the node is destroyed or made anew); the toggle's cost is this
//   row's time less BM_Graph1000Block's.
// - BM_Plain1000Copies: the reference, the block copied through 1,000 buffers in plain code.
#include "CAudioParamInfo.h"
#include "CAudioProcess.h"
#include "CAudioProcessBypassStateDef.h"
#include "CAudioProcessDef.h"
#include "CAudioProcessEnv.h"
#include "CAudioProcessPortData.h"
#include "CAudioProcessTerminal.h"
#include "CDCDAWContext.h"
#include "ParamBenchInstance.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

using namespace lumo;

namespace {

constexpr int GraphBlockLength = 512;
constexpr double GraphRate = 48000.0;
constexpr int SubContainers = 10;
// Ten times 99 gives 990 pass nodes. With ten junctions, the bypassable node and the stacked node,
// the description holds 1002 leaf nodes.
constexpr int NodesPerContainer = 99;

class CGraphPassModule : public CAudioModule {
public:
    void process()
    {
        for (int k = 0; k < outputCount; ++k) {
            const double* in = inputData(k);
            // The output needs a reference of its own, since the same block stays held as the
            // input. A null input takes no reference and is published as a null output.
            if (in != nullptr)
                dspblk(const_cast<double*>(in)).addRef();
            outputs[k].data = const_cast<double*>(in);
        }
    }
};

class CPassDef : public CAudioProcessDefBase {
public:
    static CObject* create() { return new CPassDef; }
    CAudioProcessBase* createProcessObject() const override { return new CAudioProcessTerminal<CGraphPassModule>; }
};

using CAttrs = std::vector<std::pair<const char*, std::string>>;

// A child built as the loader builds one: attributes, init, its children, initChilds.
template <class Children>
CObject* make(CObject* parent, const char* tag, const std::string& name, const CAttrs& attrs, Children children)
{
    // The order below matters: attributes are set before init reads them, and the children are
    // complete before the parent's initChilds runs. As the callback calls make again, the tree is
    // finished depth first.
    CObject* child = nullptr;
    if (long error = parent->addChild(child, CString(tag), CString(name.c_str()), false)) {
        printErrorChain(error);
        std::abort();
    }
    for (const auto& [key, value] : attrs)
        child->setAttribute(CString(key), CString(value.c_str()), false);
    // The short circuit means initAttrs runs only on a child whose init returned 0.
    if (child->init() != 0 || child->initAttrs() != 0)
        std::abort();
    children(child);
    if (child->initChilds() != 0)
        std::abort();
    return child;
}

CObject* make(CObject* parent, const char* tag, const std::string& name, const CAttrs& attrs = {})
{
    return make(parent, tag, name, attrs, [](CObject*) {});
}

// The constructor registers the tags, builds the definitions, prepares the toggle parameter,
// creates the process, and then wires source to top to sink. The base supplies root, collector and
// env.
struct Graph : bench::ParamBenchRoot {
    Graph()
    {
        const std::pair<const char*, CObject* (*)()> tags[] = {
            { "core:object", &CObject::create },
            { "audio:process-def", &CAudioProcessDef::create },
            { "audio:process-bypass-state", &CAudioProcessBypassStateDef::create },
            { "audio:modNode", &CPassDef::create },
            { "bench:pass-def", &CPassDef::create },
        };
        // Creators is static, so these entries hold for the whole process and replace earlier ones
        // of the same tag. They must be in place before the first make below. The junction's tag
        // also yields a CPassDef.
        for (const auto& [tag, create] : tags)
            CObject::Creators[CString(tag)] = CObject::CObjectCreator{ create, &CObject::DefHandlers };

        make(root.get(), "core:object", "defs", {}, [this](CObject* defs) {
            topDef = static_cast<CAudioProcessDef*>(
                make(defs, "audio:process-def", "bench", { { "is-auto-links", "true" } }, [](CObject* top) {
                    // The bypassable node refers to this state by id 1. A parameter value of 1
                    // matches the state and takes the node out; 0 brings it back.
                    make(top, "audio:process-bypass-state", "toggled",
                         { { "id", "1" }, { "param", "toggle" }, { "value", "1" } });
                    for (int c = 0; c < SubContainers; ++c) {
                        make(top, "audio:process-def", "sub" + std::to_string(c), { { "is-auto-links", "true" } },
                             [](CObject* sub) {
                                 for (int n = 0; n < NodesPerContainer; ++n) {
                                     // 99 / 2 is 49, so the junction goes in just before p49: 49
                                     // pass nodes stand ahead of it (p0 to p48) and 50 behind it
                                     // (p49 to p98).
                                     if (n == NodesPerContainer / 2)
                                         make(sub, "audio:modNode", "junction");
                                     make(sub, "bench:pass-def", "p" + std::to_string(n));
                                 }
                             });
                        // 10 / 2 - 1 is 4, so the node is added right after sub4, the fifth
                        // container.
                        if (c == SubContainers / 2 - 1)
                            make(top, "bench:pass-def", "bypassable", { { "bypass-state-id", "1" } });
                    }
                    make(top, "bench:pass-def", "stacked", { { "is-stacked", "true" } });
                }));
        });

        // The full name joins the process name "bench", given to createProcess below, with the
        // state's param "toggle". If either changes, this one must follow, or the toggle drives a
        // different parameter.
        toggleInfo.fullName = CString("bench.toggle");
        toggleInfo.defaultValues.setInfo(toggleInfo.storageInfo);
        const double zero = 0.0;
        toggleInfo.defaultValues.setDefElements(&zero, 1, nullptr);
        CAudioParamChangeData run;
        run.elementCount = 1;
        run.isReplacing = true;
        run.values = &zero;
        toggleInfo.defaultValues.setElements(run);
        toggle = collector->getParam(toggleInfo.fullName);
        // The info carries a default of 0, so the graph is created with the node in place.
        toggle->assignParamInfo(toggleInfo, nullptr, CAudioParamDist(nullptr, nullptr, true));

        processEnv.audioEnv = env;
        processEnv.dspContext = &context;
        processEnv.paramCollector = collector;
        pool = context.getBlockManager(0);
        if (topDef->createProcess(top, &name, &processEnv, 0, 0, pool, false, false) != 0)
            std::abort();
        // The source reports to top's own change counter. The port data list is refreshed after
        // the source is added, and initConfig then describes one channel with id 0.
        source = new CAudioProcessPortData(0, &top->configChangeCount);
        top->mainInput->portDataObjs.add(source);
        top->updatePortDataObjsList();
        CAudioBlock d;
        d.id = 0;
        source->initConfig(GraphRate, &d, 1);
        sink.blockManager = pool;
        top->attachDownlink(&sink, 0, 0);
        // These blocks run before anything is timed, so the work of the first blocks stays out of
        // the rows.
        for (int i = 0; i < 4; ++i)
            runBlock();
        // The toggle must take the node out and bring it back, or the row measures nothing.
        setToggle(1.0);
        // The new value acts when a block runs, so a block must follow setToggle before the node
        // is looked up.
        runBlock();
        const bool out = bypassable() == nullptr;
        setToggle(0.0);
        runBlock();
        if (!out || bypassable() == nullptr)
            std::abort();
    }

    // The child's entry stays in the container while the node is bypassed; only its process
    // pointer becomes null. The lookup result is dereferenced unchecked, so the name must match
    // the one used in the constructor.
    const CAudioProcessBase* bypassable() const
    {
        const auto* container = static_cast<const CAudioProcess*>(top.get());
        return (*CObject::valueOf(container->children, CString("bypassable")))->process.get();
    }

    ~Graph()
    {
        // Members are destroyed in reverse order of declaration, which would take the sink before
        // top. Disconnecting and resetting here ends the graph while sink, processEnv and context
        // still exist.
        top->disconnect();
        top.reset();
    }

    void runBlock()
    {
        // A new block is taken from the pool on each call, because the graph passes blocks on by
        // reference and they are released downstream.
        double* block = pool->allocSamples(GraphBlockLength).data();
        std::fill_n(block, GraphBlockLength, 0.25);
        source->channels[0].data = block;
        source->blockLength = GraphBlockLength;
        top->process();
        sink.acquireInputData();
        // The sample must be read between acquireInputData and closeInputData, while the sink
        // holds its input. With no channel linked, last becomes 0; otherwise the pass-through
        // graph should give the 0.25 filled in above.
        last = sink.mainInput->channelCount > 0 ? sink.mainInput->channelPtrs[0]->data[GraphBlockLength - 1] : 0.0;
        sink.closeInputData();
    }

    void setToggle(double value)
    {
        CAudioParamChangeData r;
        r.elementCount = 1;
        r.storageInfo = toggleInfo.storageInfo;
        // This points at the by-value argument, which lives until setToggle returns.
        r.values = &value;
        toggle->setElements(r, nullptr, CAudioParamDist(nullptr, nullptr, true));
    }

    // Every node processed per block: the containers, the stacked node and every copy.
    int countNodes() const
    {
        // Starts at 1 for top itself. With the bypass off, top's sequence adds ten containers, the
        // bypassable node and the stacked node, giving 13; the containers' own sequences and the
        // stacked node's copies come on top. Only one level of nesting is followed, which is as
        // deep as this graph goes.
        int n = 1;
        const auto* container = static_cast<const CAudioProcess*>(top.get());
        for (int i = 0; i < container->sequenceCount; ++i) {
            ++n;
            if (const auto* sub = dynamic_cast<const CAudioProcess*>(container->sequence[i]))
                n += sub->sequenceCount;
            else if (!container->sequence[i]->hasOwnOutput)
                n += container->sequence[i]->childOutputs.getCount();
        }
        return n;
    }

    CAudioProcessDef* topDef = nullptr;
    CAudioParamInfo toggleInfo;
    CAudioParam* toggle = nullptr;
    // Declared ahead of top and sink, so it outlives them; pool is borrowed from it.
    CDCDAWContext context;
    CAudioProcessEnv processEnv;
    CDSPBlockManager* pool = nullptr;
    CString name{ "bench" };
    CPtrKeeper<CAudioProcessBase*> top;
    CAudioProcessPortData* source = nullptr;
    CAudioProcessBase sink;
    double last = 0.0;
};

Graph& graph()
{
    // Built on the first call and shared by both graph rows, so a row must leave the toggle at 0
    // for the next one.
    static Graph made;
    return made;
}

void graphReport(benchmark::State& state, int nodes)
{
    // The inverted rate is seconds per iteration: 1,000 blocks in 0.05 s show as 50 us.
    // Multiplying the count by 1,000 nodes below would make that 50 ns per node.
    state.counters["time/block"] = benchmark::Counter(static_cast<double>(state.iterations()),
                                                      benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    if (nodes > 0)
        state.counters["time/node"] = benchmark::Counter(static_cast<double>(state.iterations()) * nodes,
                                                         benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void BM_Graph1000Block(benchmark::State& state)
{
    Graph& g = graph();
    for (auto _ : state)
        g.runBlock();
    benchmark::DoNotOptimize(g.last);
    const int nodes = g.countNodes();
    state.counters["nodes"] = nodes;
    graphReport(state, nodes);
}
BENCHMARK(BM_Graph1000Block);

void BM_Graph1000BypassToggle(benchmark::State& state)
{
    Graph& g = graph();
    double value = 0.0;
    for (auto _ : state) {
        value = 1.0 - value;
        g.setToggle(value);
        g.runBlock();
    }
    // An odd number of iterations ends with the node taken out. This untimed block puts it back,
    // so later runs start from the state that value = 0.0 assumes above.
    if (value != 0.0) {
        g.setToggle(0.0);
        g.runBlock();
    }
    benchmark::DoNotOptimize(g.last);
    graphReport(state, 0);
}
BENCHMARK(BM_Graph1000BypassToggle);

void BM_Plain1000Copies(benchmark::State& state)
{
    std::vector<std::vector<double>> buffers(1000, std::vector<double>(GraphBlockLength));
    std::vector<double> in(GraphBlockLength, 0.25);
    for (auto _ : state) {
        // The chain restarts from the input on each iteration, then each buffer is filled from the
        // one before it, so the copies depend on one another as the nodes do.
        const double* from = in.data();
        for (auto& buffer : buffers) {
            std::copy_n(from, GraphBlockLength, buffer.data());
            from = buffer.data();
        }
        benchmark::DoNotOptimize(buffers.back().data());
        benchmark::ClobberMemory();
    }
    // One copy stands for one node, hence 1000.
    graphReport(state, 1000);
}
BENCHMARK(BM_Plain1000Copies);

} // namespace
