#pragma once
// The graph harness: node kinds of the tests (gain, fixed latency, pass-through, junction, a
// node whose init fails), the definitions of Tests/Audio/data/graphdefs.xml loaded under "g3",
// and a top node made from one of them with createProcess, fed by a hand source on input port
// 0 and read by a sink node behind its output. run() feeds sub-blocks of the lengths given and
// collects the sink's samples per channel, so a test compares them with a reference it
// computes on the whole signal.
#include "AllocationCounter.h"
#include "ProcessInputSupport.h"

#include "CAudioParamStorage.h"
#include "CAudioProcess.h"
#include "CAudioProcessMB.h"
#include "CAudioProcessStack.h"
#include "CAudioProcessTerminal.h"
#include "CConsole.h"
#include "ErrorCodes.h"

#include <functional>
#include <memory>
#include <mutex>
#include <random>
#include <string>
#include <vector>

extern "C" const unsigned char lumo_test_description_graphdefs[];
extern "C" const size_t lumo_test_description_graphdefs_size;

namespace lumo::processtest {

// out = in x gain (slot 0, element of the module's node); the input block passed on by
// reference while the gain is 1.
class CGainModule : public CAudioModule {
public:
    void regParam0() override
    {
        if (node->highestSlot >= 0)
            bindSlot(0, gainFlag, gainStorage);
    }
    void update() override { gain = gainStorage != nullptr ? gainStorage->getElementValue(group, element, 1.0) : 1.0; }
    void process()
    {
        for (int k = 0; k < outputCount; ++k) {
            const double* in = inputData(k);
            if (in == nullptr) {
                outputs[k].data = nullptr;
                continue;
            }
            if (gain == 1.0) {
                const dspblk same(const_cast<double*>(in));
                same.addRef();
                outputs[k].data = same.data();
                continue;
            }
            double* out = blockManager->allocSamples(blockLength).data();
            for (int i = 0; i < blockLength; ++i)
                out[i] = in[i] * gain;
            outputs[k].data = out;
        }
    }

    const CAudioParamStorage* gainStorage = nullptr;
    bool gainFlag = false;
    double gain = 1.0;
};

// Delays its input by the definition's "latency-samples" and reports that latency.
class CLatencyModule : public CAudioModule {
public:
    long init() override
    {
        delay = std::max(node->def->getIntAttribute(CString("latency-samples")), 0);
        ring.assign(static_cast<size_t>(delay) + 1, 0.0);
        at = 0;
        for (int k = 0; k < outputCount; ++k)
            outputs[k].latency += delay;
        return 0;
    }
    void clear() override
    {
        std::fill(ring.begin(), ring.end(), 0.0);
        at = 0;
    }
    void process()
    {
        const double* in = inputCount > 0 ? inputData(0) : nullptr;
        for (int k = 0; k < outputCount; ++k) {
            if (in == nullptr) {
                outputs[k].data = nullptr;
                continue;
            }
            double* out = blockManager->allocSamples(blockLength).data();
            for (int i = 0; i < blockLength; ++i) {
                ring[static_cast<size_t>(at)] = in[i];
                const int from = (at + 1) % (delay + 1);
                out[i] = ring[static_cast<size_t>(from)];
                at = from;
            }
            outputs[k].data = out;
        }
    }

    int delay = 0;
    std::vector<double> ring;
    int at = 0;
};

// Passes every input block on by reference.
class CPassModule : public CAudioModule {
public:
    void process()
    {
        for (int k = 0; k < outputCount; ++k) {
            const double* in = inputData(k);
            if (in != nullptr)
                dspblk(const_cast<double*>(in)).addRef();
            outputs[k].data = const_cast<double*>(in);
        }
    }
};

template <class Module>
class CModuleDef : public CAudioProcessDefBase {
public:
    static CObject* create() { return new CModuleDef; }
    CAudioProcessBase* createProcessObject() const override { return new CAudioProcessTerminal<Module>; }
};

// A node whose init fails.
class CFailingNode : public CAudioProcessBase {
public:
    long init() override;
};

class CFailingDef : public CAudioProcessDefBase {
public:
    static CObject* create() { return new CFailingDef; }
    CAudioProcessBase* createProcessObject() const override { return new CFailingNode; }
};

// A definition whose node cannot be made, as when the pool is exhausted.
class CNodelessDef : public CAudioProcessDefBase {
public:
    static CObject* create() { return new CNodelessDef; }
    CAudioProcessBase* createProcessObject() const override { return nullptr; }
};

// Collects log lines while attached.
class CLogLines : public CConsole {
public:
    void echo(const char* line) override
    {
        std::lock_guard<std::mutex> lock(mutex);
        lines.emplace_back(line);
    }
    int count(const std::string& text) const
    {
        std::lock_guard<std::mutex> lock(mutex);
        int n = 0;
        for (const std::string& line : lines)
            n += line == text ? 1 : 0;
        return n;
    }
    std::vector<std::string> lines;
    mutable std::mutex mutex;
};

class GraphHarness : public ProcessGraphTest {
protected:
    void SetUp() override
    {
        ProcessGraphTest::SetUp();
        const std::pair<const char*, CObject* (*)()> tags[] = {
            { "test:gain-def", &CModuleDef<CGainModule>::create },
            { "test:latency-def", &CModuleDef<CLatencyModule>::create },
            { "test:pass-def", &CModuleDef<CPassModule>::create },
            { "audio:modNode", &CModuleDef<CPassModule>::create },
            { "test:failing-def", &CFailingDef::create },
            { "test:nodeless-def", &CNodelessDef::create },
        };
        for (const auto& [tag, create] : tags) {
            CObject::Creators[CString(tag)] = CObject::CObjectCreator{ create, &CObject::DefHandlers };
            harnessTags.push_back(tag);
        }
        CResourceReader::addMemoryResource(CString("graphdefs.xml"), lumo_test_description_graphdefs,
                                           static_cast<int>(lumo_test_description_graphdefs_size));
        ASSERT_EQ(firstLine(CObject::SharedObject->loadXMLData(CString("graphdefs.xml"), true)), "");
        previousConsole = CConsole::attachConsole(&log);
    }

    void TearDown() override
    {
        if (top.get() != nullptr)
            top->disconnect();
        sink.reset();
        source.reset();
        top.reset();
        CConsole::attachConsole(previousConsole);
        CResourceReader::MemoryResList.erase(CString("graphdefs.xml"));
        for (const char* tag : harnessTags)
            CObject::Creators.erase(CString(tag));
        ProcessGraphTest::TearDown();
    }

    static const CAudioProcessDefBase* graphDef(const std::string& path)
    {
        return dynamic_cast<const CAudioProcessDefBase*>(CObject::SharedObject->findObject(CString(("g3." + path).c_str())));
    }

    // createProcess of a definition under g3 into keeper; the lines of its error.
    std::vector<std::string> create(CPtrKeeper<CAudioProcessBase*>& keeper, const std::string& path,
                                    const char* nodeName, int nodeGroup = 0, int nodeElement = 0,
                                    bool stackCopy = false, bool bandCopy = false)
    {
        names.emplace_back(nodeName);
        const CAudioProcessDefBase* definition = graphDef(path);
        EXPECT_NE(definition, nullptr) << path;
        if (definition == nullptr)
            return { "no definition " + path };
        return streamtest::allLines(definition->createProcess(keeper, &names.back(), &processEnv, nodeGroup, nodeElement,
                                                           context.getBlockManager(0), stackCopy, bandCopy));
    }

    // The top node from path, named nodeName, fed on port 0 with channels (id, group) and read
    // by a sink behind its output port 0.
    void build(const std::string& path, const char* nodeName, const std::vector<std::pair<int, int>>& channels,
               double rate = 48000.0)
    {
        ASSERT_TRUE(create(top, path, nodeName).empty());
        source = std::make_unique<CHandSource>(top.get(), 0);
        std::vector<CAudioBlock> descriptors;
        for (const auto& [id, channelGroup] : channels)
            descriptors.push_back(descriptor(id, channelGroup, 0));
        source->announce(rate, descriptors);
        sink = std::make_unique<CTestNode>();
        sink->blockManager = context.getBlockManager(0);
        top->attachDownlink(sink.get(), 0, 0);
    }

    // One sub-block of length samples from sample t on; the sink's channels appended to out,
    // by channel id.
    void step(int t, int length, const std::function<double(int, int)>& input,
              std::vector<std::vector<double>>& out)
    {
        // Published here rather than through CHandSource::publish, whose callback would be a
        // std::function too large to be held without an allocation.
        CAudioProcessPortData* portData = source->portData;
        for (int e = 0; e < portData->channelCount; ++e) {
            double* block = nullptr;
            if (length > 0) {
                block = top->blockManager->allocSamples(length).data();
                for (int i = 0; i < length; ++i)
                    block[i] = input(portData->channels[e].id, t + i);
            }
            portData->channels[e].data = block;
        }
        portData->blockLength = length;
        {
            testsupport::AllocationCounter counter;
            top->process();
            if (counter.allocations() != 0 || counter.frees() != 0)
                graphSystemCalls += "sub-block at " + std::to_string(t) + ": " + counter.describe() + "; ";
        }
        sink->acquireInputData();
        if (out.size() < CAudioProcessBase::MaxPortChannels)
            out.resize(CAudioProcessBase::MaxPortChannels);
        for (int j = 0; j < sink->mainInput->channelCount; ++j) {
            const CAudioBlock* channel = sink->mainInput->channelPtrs[j];
            const int id = sink->mainInput->channels[j].id;
            if (channel != nullptr && channel->data != nullptr)
                out[static_cast<size_t>(id)].insert(out[static_cast<size_t>(id)].end(), channel->data,
                                                    channel->data + sink->blockLength);
        }
        sink->closeInputData();
    }

    // Sub-blocks of the given lengths from sample `from` on; hook(t) runs before the sub-block
    // that starts at t.
    std::vector<std::vector<double>> run(const std::vector<int>& lengths, const std::function<double(int, int)>& input,
                                         int from = 0, const std::function<void(int)>& hook = nullptr)
    {
        std::vector<std::vector<double>> out;
        int t = from;
        for (int length : lengths) {
            if (hook)
                hook(t);
            step(t, length, input, out);
            t += length;
        }
        return out;
    }

    static std::vector<int> randomLengths(unsigned seed, int total)
    {
        std::mt19937 rng(seed);
        std::uniform_int_distribution<int> lengthOf(1, 512);
        std::vector<int> lengths;
        int sum = 0;
        while (sum < total) {
            const int length = std::min(lengthOf(rng), total - sum);
            lengths.push_back(length);
            sum += length;
        }
        return lengths;
    }

    // Sets elements 0, 1, ... of a parameter in one group as the audio side applies them.
    void setParam(const std::string& paramName, const std::vector<double>& values, int paramGroup = 0)
    {
        CAudioParam* param = collector->getParam(CString(paramName.c_str()));
        param->setElements(change(param->getAudioStorage().getInfo(), paramGroup, 0, values), nullptr,
                           CAudioParamDist(nullptr, nullptr, true));
    }

    // Gives paramName the description of the parameter definition at path under g3, as a
    // node's createParams would.
    void declareParam(const std::string& paramName, const std::string& path)
    {
        const auto* paramDef =
            dynamic_cast<const CAudioParamDef*>(CObject::SharedObject->findObject(CString(("g3." + path).c_str())));
        ASSERT_NE(paramDef, nullptr) << path;
        collector->getParam(CString(paramName.c_str()))
            ->assignParamInfo(paramDef->info, nullptr, CAudioParamDist(nullptr, nullptr, true));
    }

    CLogLines log;
    CConsole* previousConsole = nullptr;
    std::vector<const char*> harnessTags;
    CPtrKeeper<CAudioProcessBase*> top;
    // The sub-blocks step() ran whose processing allocated or freed system memory, described.
    std::string graphSystemCalls;
    std::unique_ptr<CHandSource> source;
    std::unique_ptr<CTestNode> sink;
};

inline long CFailingNode::init()
{
    return ::lumo::createErrorCode(0, "Tests/Audio/GraphHarness", 1, name != nullptr ? *name : CString(),
                                   "@test_CFailingNode_init_Refused Refused.");
}

} // namespace lumo::processtest
