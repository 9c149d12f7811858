#pragma once
// A stereo graph node at 48 kHz made from a compiled bench description, fed the same host
// sub-block every time and drained into a sink, as the audio thread drives the product's graph.
// Aborts on failure: a benchmark has no one to report to.
#include "CAudioParamConverterReal.h"
#include "CAudioProcessDefBase.h"
#include "CAudioProcessEnv.h"
#include "CAudioProcessPortData.h"
#include "CDCDAWContext.h"
#include "CResourceReader.h"
#include "ErrorCodes.h"
#include "ParamBenchInstance.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <initializer_list>
#include <utility>

namespace lumo::bench {

struct DescribedGraph : ParamBenchRoot {
    static constexpr int BlockLength = 512;
    static constexpr int Channels = 2;
    static constexpr double Rate = 48000.0;

    using CreatorRow = std::pair<const char*, CObject* (*)()>;

    explicit DescribedGraph(const char* nodeName) : name(nodeName)
    {
        for (int c = 0; c < Channels; ++c)
            for (int i = 0; i < BlockLength; ++i)
                host[c][i] = 0.3 * std::sin(0.0131 * (i + 1) * (c + 1));
    }

    ~DescribedGraph()
    {
        if (top.get() != nullptr)
            top->disconnect();
        top.reset();
    }

    // Creator rows with the default handlers, plus the real-number converter every bench
    // description names.
    void addCreators(std::initializer_list<CreatorRow> rows)
    {
        for (const auto& [tag, create] : rows)
            CObject::Creators[CString(tag)] = CObject::CObjectCreator{ create, &CObject::DefHandlers };
        CAudioParamConverter::registerHandlers(converterHandlers);
        CObject::Creators[CString("audio:cvt-real")] =
            CObject::CObjectCreator{ &CAudioParamConverterReal::create, &converterHandlers };
    }

    // A new shared tree holding the embedded description.
    CObject* loadShared(const char* resource, const unsigned char* data, size_t size)
    {
        CObject* shared = new CObject;
        shared->initRoot(nullptr);
        CObject::SharedObject = shared;
        CResourceReader::addMemoryResource(CString(resource), data, static_cast<int>(size));
        if (long error = shared->loadXMLData(CString(resource), true)) {
            printErrorChain(error);
            std::abort();
        }
        return shared;
    }

    // Makes the node of the definition at `defPath` and wires it between the host and the sink.
    void build(CObject* shared, const char* defPath)
    {
        const auto* def = dynamic_cast<const CAudioProcessDefBase*>(shared->findObject(CString(defPath)));
        if (def == nullptr)
            std::abort();
        processEnv.audioEnv = env;
        processEnv.dspContext = &context;
        processEnv.paramCollector = collector;
        pool = context.getBlockManager(0);
        if (long error = def->createProcess(top, &name, &processEnv, 0, 0, pool, false, false)) {
            printErrorChain(error);
            std::abort();
        }
        source = new CAudioProcessPortData(0, &top->configChangeCount);
        top->mainInput->portDataObjs.add(source);
        top->updatePortDataObjsList();
        CAudioBlock d[Channels];
        for (int c = 0; c < Channels; ++c)
            d[c].id = c;
        source->initConfig(Rate, d, Channels);
        sink.blockManager = pool;
        top->attachDownlink(&sink, 0, 0);
    }

    // One sub-block through the node; `inspect` sees the sink's input before it is released.
    template <class Inspect>
    void runBlock(Inspect&& inspect)
    {
        for (int c = 0; c < Channels; ++c) {
            double* block = pool->allocSamples(BlockLength).data();
            std::copy_n(host[c], BlockLength, block);
            source->channels[c].data = block;
        }
        source->blockLength = BlockLength;
        top->process();
        sink.acquireInputData();
        for (int j = 0; j < sink.mainInput->channelCount; ++j)
            if (const double* out = sink.mainInput->channelPtrs[j]->data)
                last += out[BlockLength - 1];
        inspect();
        sink.closeInputData();
    }

    void runBlock()
    {
        runBlock([] {});
    }

    CObjectHandlers converterHandlers;
    CDCDAWContext context;
    CAudioProcessEnv processEnv;
    CDSPBlockManager* pool = nullptr;
    CString name;
    CPtrKeeper<CAudioProcessBase*> top;
    CAudioProcessPortData* source = nullptr;
    CAudioProcessBase sink;
    double host[Channels][BlockLength];
    double last = 0.0;
};

} // namespace lumo::bench
