#pragma once
// Graph nodes in a row for the benchmarks: the first node's input port 0 is fed, sub-block
// after sub-block, with fresh pooled blocks copied from the caller's samples, each node feeds
// the next, and a sink acquires and releases what the last one published. Nodes are made from
// definitions the caller keeps, as the graph makes them (slots bound, init run), without
// parameter model: slots read storages the caller sets, or their fallbacks.
#include "CAudioParamChangeData.h"
#include "CAudioParamStorage.h"
#include "CAudioProcessBase.h"
#include "CAudioProcessDefBase.h"
#include "CAudioProcessPortData.h"
#include "CAudioProcessTerminalBase.h"
#include "CDSPBlockManager.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

namespace lumo::bench {

// A storage of one group holding values, element size 1.
inline std::unique_ptr<CAudioParamStorage> storageOf(const std::vector<double>& values)
{
    auto s = std::make_unique<CAudioParamStorage>();
    CAudioParamStorageInfo shape;
    shape.elementSize = 1;
    s->setInfo(shape);
    CAudioParamChangeData run;
    run.storageInfo = shape;
    run.elementCount = static_cast<int>(values.size());
    run.isReplacing = true;
    run.values = values.data();
    s->setElements(run);
    return s;
}

// One storage per value, for slots that read single values.
inline std::vector<std::unique_ptr<CAudioParamStorage>> storagesOf(const std::vector<double>& values)
{
    std::vector<std::unique_ptr<CAudioParamStorage>> out;
    for (double v : values)
        out.push_back(storageOf({ v }));
    return out;
}

class CNodeChain {
public:
    CNodeChain(int inputChannels, int blockLength, double rate)
        : channels(inputChannels), blockLength(blockLength), rate(rate)
    {
    }

    ~CNodeChain()
    {
        for (auto& node : nodes)
            node->disconnect();
    }

    CNodeChain(const CNodeChain&) = delete;
    CNodeChain& operator=(const CNodeChain&) = delete;

    // A node of definition after the last one (the first one gets the fed port).
    CAudioProcessBase* add(const CAudioProcessDefBase* definition)
    {
        CAudioProcessBase* node = definition->createProcessObject();
        node->def = definition;
        node->blockManager = &pool;
        node->regParam0();
        node->init();
        if (nodes.empty()) {
            source = new CAudioProcessPortData(0, &node->configChangeCount);
            node->mainInput->portDataObjs.add(source);
            node->updatePortDataObjsList();
            std::vector<CAudioBlock> d(static_cast<size_t>(channels));
            for (int c = 0; c < channels; ++c)
                d[static_cast<size_t>(c)].id = c;
            source->initConfig(rate, d.data(), channels);
        } else
            nodes.back()->attachDownlink(node, 0, 0);
        nodes.emplace_back(node);
        return node;
    }

    // The sink behind the last node; call once, after the last add.
    void close() { nodes.back()->attachDownlink(&sink, 0, 0); }

    // One sub-block: in[c] gives blockLength samples of channel c. With scan, the sink's
    // samples are checked for subnormal numbers.
    void step(const double* const* in, bool scan = false)
    {
        for (int c = 0; c < channels; ++c) {
            double* block = pool.allocSamples(blockLength).data();
            std::copy_n(in[c], blockLength, block);
            source->channels[c].data = block;
        }
        source->blockLength = blockLength;
        for (auto& node : nodes)
            node->process();
        sink.acquireInputData();
        for (int j = 0; j < sink.mainInput->channelCount; ++j) {
            const CAudioBlock* channel = sink.mainInput->channelPtrs[j];
            if (channel == nullptr || channel->data == nullptr)
                continue;
            checksum += channel->data[blockLength - 1];
            for (int i = 0; scan && i < blockLength; ++i)
                subnormal = subnormal || std::fpclassify(channel->data[i]) == FP_SUBNORMAL;
        }
        sink.closeInputData();
    }

    // The modules of a terminal node read these storages from now on (after the first step,
    // once the modules exist).
    template <class Module>
    static void setModuleSlots(CAudioProcessBase* node, const std::vector<std::unique_ptr<CAudioParamStorage>>& storages)
    {
        auto* terminal = static_cast<CAudioProcessTerminalBase*>(node);
        for (int m = 0; m < terminal->modules.getCount(); ++m) {
            auto* module = static_cast<Module*>(terminal->modules[m]->module.get());
            for (size_t k = 0; k < storages.size(); ++k) {
                module->slots[k].storage = storages[k].get();
                module->slots[k].changed = true;
            }
            module->configChanged = true;
            module->update();
        }
    }

    CDSPBlockManager pool;
    double checksum = 0.0;
    bool subnormal = false;

private:
    int channels;
    int blockLength;
    double rate;
    std::vector<std::unique_ptr<CAudioProcessBase>> nodes;
    CAudioProcessPortData* source = nullptr;
    CAudioProcessBase sink;
};

} // namespace lumo::bench
