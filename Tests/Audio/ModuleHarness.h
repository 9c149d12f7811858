#pragma once
// The module harness: nodes of the graph's module types made from a compiled definition
// (Tests/Audio/Processes/data/moduledefs.xml, under "mods") or from a definition built here,
// wired by hand into a small graph whose input ports are fed from signals of the test's own,
// and whose sink nodes capture every block they receive: its samples, the block itself and its
// reference count at that moment. Log lines are caught with LogLines (ParamRoadSupport.h).
//
//     CModuleGraph g(mainDef);
//     auto* gain = g.add(makeModule("plugin.g", "modGain"));
//     g.feed(gain, 0, 48000.0, { descriptor(0, 0, 0), descriptor(1, 0, 0) });
//     g.sink(gain);
//     g.run(signals, 37);          // the whole signal in sub-blocks of 37 samples
//     g.captured(0).signal(1)      // what sink 0 received on channel 1, end to end
//
// Signals: white noise and a 1 kHz sine at 48 kHz, per channel, deterministic.
#include "ProcessInputSupport.h"

#include "CAudioEnv.h"
#include "CAudioProcessTerminalBase.h"
#include "CModAbsDef.h"
#include "CModBypassDef.h"
#include "CModDenormNoiseDef.h"
#include "CModDualMonoDef.h"
#include "CModForceMonoDef.h"
#include "CModGainDef.h"
#include "CModMixDef.h"
#include "CModMultDef.h"
#include "CModNodeDef.h"
#include "CModOutputDef.h"
#include "CModRouterDef.h"

#include <cmath>
#include <functional>
#include <map>
#include <memory>
#include <numbers>
#include <random>
#include <vector>

extern "C" const unsigned char lumo_test_description_moduledefs[];
extern "C" const size_t lumo_test_description_moduledefs_size;

namespace lumo::moduletest {

using namespace processtest;

// One input signal per channel, whole.
using CSignals = std::vector<std::vector<double>>;

inline std::vector<double> whiteNoise(int length, unsigned seed)
{
    std::mt19937 rng(seed);
    std::uniform_real_distribution<double> value(-1.0, 1.0);
    std::vector<double> out(length);
    for (double& v : out)
        v = value(rng);
    return out;
}

inline std::vector<double> sine(int length, double frequency, double rate, double phase = 0.0)
{
    std::vector<double> out(length);
    for (int t = 0; t < length; ++t)
        out[t] = std::sin(2.0 * std::numbers::pi * frequency * t / rate + phase);
    return out;
}

// The two test signals of the module references: channel c of each.
enum class CSignalKind { Noise, Sine };
inline CSignals testSignals(CSignalKind kind, int channels, int length, unsigned salt = 0)
{
    CSignals out;
    for (int c = 0; c < channels; ++c)
        out.push_back(kind == CSignalKind::Noise ? whiteNoise(length, 7919u * (c + 1) + salt)
                                                 : sine(length, 1000.0, 48000.0, 0.7 * c + 0.1 * salt));
    return out;
}

// What one sink received in one sub-block on one channel.
struct CCapturedBlock {
    int id = 0;
    int tag = 0;
    int latency = 0;
    const double* block = nullptr;
    int refCount = 0;
    std::vector<double> samples;
};

// What one sink received, sub-block after sub-block.
struct CSinkRecord {
    std::vector<std::vector<CCapturedBlock>> blocks;

    // Channel id's samples over every sub-block, in order.
    std::vector<double> signal(int id) const
    {
        std::vector<double> out;
        for (const auto& step : blocks)
            for (const CCapturedBlock& b : step)
                if (b.id == id)
                    out.insert(out.end(), b.samples.begin(), b.samples.end());
        return out;
    }
    const std::vector<CCapturedBlock>& last() const { return blocks.back(); }
    // Channel id's block of the last sub-block; null when the sink had no such channel.
    const CCapturedBlock* lastOf(int id) const
    {
        for (const CCapturedBlock& b : blocks.back())
            if (b.id == id)
                return &b;
        return nullptr;
    }
};

// The module types' creator rows, as the product's table has them, and the fixture.
class ModuleTest : public ProcessGraphTest {
protected:
    void SetUp() override
    {
        ProcessGraphTest::SetUp();
        const std::pair<const char*, CObject* (*)()> rows[] = {
            { "audio:modAbs", &CModAbs_create },           { "audio:modBypass", &CModBypass_create },
            { "audio:modDenormNoise", &CModDenormNoise_create }, { "audio:modDualMono", &CModDualMono_create },
            { "audio:modForceMono", &CModForceMono_create }, { "audio:modGain", &CModGain_create },
            { "audio:modMix", &CModMix_create },           { "audio:modMult", &CModMult_create },
            { "audio:modNode", &CModNode_create },         { "audio:modOutput", &CModOutput_create },
            { "audio:modRouter", &CModRouter_create },
        };
        for (const auto& [tag, create] : rows) {
            CObject::Creators[CString(tag)] = CObject::CObjectCreator{ create, &CObject::DefHandlers };
            moduleTags.push_back(tag);
        }
        CResourceReader::addMemoryResource(CString("moduledefs.xml"), lumo_test_description_moduledefs,
                                           static_cast<int>(lumo_test_description_moduledefs_size));
        ASSERT_EQ(firstLine(CObject::SharedObject->loadXMLData(CString("moduledefs.xml"), true)), "");
        savedSeed = CAudioEnv::rndinit.load();
    }

    void TearDown() override
    {
        CAudioEnv::rndinit.store(savedSeed);
        graphs.clear();
        modules.clear();
        CResourceReader::MemoryResList.erase(CString("moduledefs.xml"));
        for (const char* tag : moduleTags)
            CObject::Creators.erase(CString(tag));
        ProcessGraphTest::TearDown();
    }

    const CAudioProcessDefBase* moduleDef(const char* name) const
    {
        return dynamic_cast<const CAudioProcessDefBase*>(
            CObject::SharedObject->findObject(CString("mods.") + CString(name)));
    }

    // A node of the fixture's definition defName named fullName, made as the graph makes it:
    // parameters created, fields set, slots bound, init run. Owned by the fixture.
    CAudioProcessBase* makeModule(const char* fullName, const char* defName, int nodeGroup = 0,
                                  int nodeElement = 0)
    {
        const CAudioProcessDefBase* definition = moduleDef(defName);
        EXPECT_NE(definition, nullptr) << defName;
        return definition != nullptr ? makeModuleOf(fullName, definition, nodeGroup, nodeElement) : nullptr;
    }

    CAudioProcessBase* makeModuleOf(const char* fullName, const CAudioProcessDefBase* definition, int nodeGroup = 0,
                                    int nodeElement = 0)
    {
        names.emplace_back(fullName);
        definition->createParams(names.back(), collector);
        CAudioProcessBase* node = definition->createProcessObject();
        EXPECT_NE(node, nullptr);
        modules.emplace_back(node);
        node->name = &names.back();
        node->def = definition;
        node->env = &processEnv;
        node->group = nodeGroup;
        node->element = nodeElement;
        node->dspContext = &context;
        node->blockManager = context.getBlockManager(0);
        node->regParam0();
        EXPECT_EQ(node->init(), 0);
        return node;
    }

    // Sets values of a parameter from element offset on, in one group, as the audio side
    // applies a change.
    void setParam(const char* name, const std::vector<double>& values, int paramGroup = 0, int offset = 0)
    {
        CAudioParam* param = collector->getParam(CString(name));
        ASSERT_NE(param, nullptr) << name;
        param->setElements(change(param->getAudioStorage().getInfo(), paramGroup, offset, values), nullptr,
                           CAudioParamDist(nullptr, nullptr, true));
    }
    void setParam(const char* name, double value, int paramGroup = 0) { setParam(name, std::vector<double>{ value }, paramGroup); }

    // The module of channel record i of a terminal node.
    template <class Module>
    static Module* moduleOf(CAudioProcessBase* node, int i)
    {
        auto* terminal = static_cast<CAudioProcessTerminalBase*>(node);
        return static_cast<Module*>(terminal->modules[i]->module.get());
    }

    // A graph of node alone with one sink: port 0 fed with the channels port0 from signals
    // 0, 1, ..., port 1 (when given) with port1 from signals port1First, ... Owned by the fixture.
    class CModuleGraph& graphOf(CAudioProcessBase* node, const std::vector<CAudioBlock>& port0,
                                const std::vector<CAudioBlock>& port1 = {}, int port1First = 4,
                                double rate = 48000.0);

    std::vector<std::unique_ptr<CAudioProcessBase>> modules;
    std::vector<std::unique_ptr<class CModuleGraph>> graphs;
    std::vector<const char*> moduleTags;
    int32_t savedSeed = 0;
};

// A hand-wired graph of module nodes run in the order they were added: input ports fed from
// the test's signals, sinks capturing what reaches them.
class CModuleGraph {
public:
    // Sinks are made with sinkDef, a definition without slots.
    explicit CModuleGraph(const CAudioProcessDefBase* sinkDef) : sinkDef(sinkDef) {}

    CAudioProcessBase* add(CAudioProcessBase* node)
    {
        order.push_back(node);
        return node;
    }

    // Port `port` of node fed by hand with these channels; fed from signal channels first,
    // first + 1, ... in entry order.
    void feed(CAudioProcessBase* node, int port, double rate, const std::vector<CAudioBlock>& channels, int first = 0)
    {
        feeds.push_back({ std::make_unique<CHandSource>(node, port), first, {} });
        feeds.back().source->announce(rate, channels);
    }

    void link(CAudioProcessBase* from, CAudioProcessBase* to, int port = 0) { from->attachDownlink(to, port, 0); }

    // A sink reading node's output; returns its index.
    int sink(CAudioProcessBase* node)
    {
        names.push_back("plugin.sink" + std::to_string(sinks.size()));
        CString& name = sinkNames.emplace_back(names.back().c_str());
        auto s = std::make_unique<CTestNode>();
        s->name = &name;
        s->def = sinkDef;
        s->env = node->env;
        s->dspContext = node->dspContext;
        s->blockManager = node->blockManager;
        node->attachDownlink(s.get(), 0, 0);
        sinks.push_back(std::move(s));
        records.emplace_back();
        return static_cast<int>(sinks.size()) - 1;
    }

    // One sub-block of length samples from sample t of the signals (silence past a signal's
    // end, channels beyond the signals taken round again); with capture, the sinks'
    // blocks are recorded (capturing allocates; quiet runs leave it off).
    void step(const CSignals& signals, int t, int length, bool capture = true)
    {
        // Written here rather than through CHandSource::publish, whose callback would allocate.
        for (Feed& feed : feeds) {
            CAudioProcessPortData* portData = feed.source->portData;
            for (int e = 0; e < portData->channelCount; ++e) {
                double* block = nullptr;
                if (length > 0) {
                    block = feed.source->node->blockManager->allocSamples(length).data();
                    const auto& s = signals[(feed.first + e) % signals.size()];
                    for (int i = 0; i < length; ++i) {
                        const size_t at = static_cast<size_t>(t + i);
                        block[i] = at < s.size() ? s[at] : 0.0;
                    }
                }
                portData->channels[e].data = block;
                feed.published[e] = block;
            }
            portData->blockLength = length;
        }
        for (CAudioProcessBase* node : order)
            node->process();
        for (size_t k = 0; k < sinks.size(); ++k) {
            CTestNode* s = sinks[k].get();
            s->acquireInputData();
            if (observer)
                for (int j = 0; j < s->mainInput->channelCount; ++j)
                    observer(s->mainInput->channelPtrs[j]->data, s->blockLength);
            if (capture) {
                std::vector<CCapturedBlock> step;
                for (int j = 0; j < s->mainInput->channelCount; ++j) {
                    CCapturedBlock b;
                    const CAudioBlock& channel = s->mainInput->channels[j];
                    b.id = channel.id;
                    b.tag = channel.tag;
                    b.latency = channel.latency;
                    b.block = s->mainInput->channelPtrs[j]->data;
                    if (b.block != nullptr) {
                        b.refCount = dspblk(const_cast<double*>(b.block)).refCount();
                        b.samples.assign(b.block, b.block + s->blockLength);
                    }
                    step.push_back(std::move(b));
                }
                records[k].blocks.push_back(std::move(step));
            }
            s->closeInputData();
        }
    }

    // The signals from sample `from` to `to` in sub-blocks of `length` (the last one shorter).
    void run(const CSignals& signals, int length, int from, int to, bool capture = true)
    {
        for (int t = from; t < to; t += length)
            step(signals, t, std::min(length, to - t), capture);
    }
    void run(const CSignals& signals, int length)
    {
        run(signals, length, 0, static_cast<int>(signals[0].size()));
    }

    // Called with every block a sink receives (null for none), captured or not.
    std::function<void(const double*, int)> observer;

    const CSinkRecord& captured(int sinkIndex = 0) const { return records[sinkIndex]; }
    CHandSource& source(int i) { return *feeds[i].source; }
    // The block that feed i published on entry e in the last sub-block.
    const double* published(int i, int e) const { return feeds[i].published[e]; }

private:
    struct Feed {
        std::unique_ptr<CHandSource> source;
        int first = 0;
        const double* published[CAudioProcessPortData::MaxChannels];
    };

    const CAudioProcessDefBase* sinkDef;
    std::vector<CAudioProcessBase*> order;
    std::vector<Feed> feeds;
    std::vector<std::unique_ptr<CTestNode>> sinks;
    std::vector<std::string> names;
    std::deque<CString> sinkNames;
    std::vector<CSinkRecord> records;
};

inline CModuleGraph& ModuleTest::graphOf(CAudioProcessBase* node, const std::vector<CAudioBlock>& port0,
                                         const std::vector<CAudioBlock>& port1, int port1First, double rate)
{
    CModuleGraph& g = *graphs.emplace_back(std::make_unique<CModuleGraph>(mainDef));
    g.add(node);
    g.feed(node, 0, rate, port0, 0);
    if (!port1.empty())
        g.feed(node, 1, rate, port1, port1First);
    g.sink(node);
    return g;
}

} // namespace lumo::moduletest
