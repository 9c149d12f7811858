#pragma once
// The terminal node tests' module and node: a module with one smooth slot (gain, 0) and one
// plain slot (offset, 1) computing in * gain + offset, which passes its input block on by
// reference while gain is 1 and offset 0; its node carries knobs that change what new modules
// report (extra output latency, a group shift, three outputs per input, an unbound slot).
// The fixture loads the module definitions (Tests/Audio/data/terminaldefs.xml) and makes
// nodes as a creator makes them.
#include "ProcessInputSupport.h"

#include "CAudioParamStorage.h"
#include "CAudioProcessTerminal.h"

#include <functional>
#include <memory>
#include <vector>

extern "C" const unsigned char lumo_test_description_terminaldefs[];
extern "C" const size_t lumo_test_description_terminaldefs_size;

namespace lumo::processtest {

struct CTermKnobs {
    int extraLatency = 0;
    int tagShift = 0;
    int outputsPerInput = 1;
    bool bindOffset = true;
};

class CTestModule : public CAudioModule {
public:
    ~CTestModule() override
    {
        if (onDestroy)
            onDestroy();
    }
    void regParam0() override;
    long init() override;
    void update() override;
    void clear() override { ++clears; }
    void process();

    const CAudioParamStorage* gainStorage = nullptr;
    const CAudioParamStorage* offsetStorage = nullptr;
    bool gainFlag = false;
    bool offsetFlag = false;
    double gain = 1.0;
    double offset = 0.0;
    int regs = 0;
    int inits = 0;
    int updates = 0;
    int clears = 0;
    // What the last update saw.
    bool sawGain = false;
    bool sawOffset = false;
    bool sawConfig = false;
    // Runs while the node that hosts the module is being destroyed.
    std::function<void()> onDestroy;
};

class CTestTerminal : public CAudioProcessTerminal<CTestModule> {
public:
    CTermKnobs knobs;
    CTestModule* module(int i) const { return static_cast<CTestModule*>(modules[i]->module.get()); }
};

class CTestTerminalDef : public CAudioProcessDefBase {
public:
    static CObject* create() { return new CTestTerminalDef; }
    CAudioProcessBase* createProcessObject() const override { return new CTestTerminal; }
};

inline void CTestModule::regParam0()
{
    ++regs;
    const CTermKnobs& knobs = static_cast<CTestTerminal*>(node)->knobs;
    if (node->highestSlot >= 0)
        bindSlot(0, gainFlag, gainStorage);
    if (node->highestSlot >= 1 && knobs.bindOffset)
        bindSlot(1, offsetFlag, offsetStorage);
}

inline long CTestModule::init()
{
    ++inits;
    const CTermKnobs& knobs = static_cast<CTestTerminal*>(node)->knobs;
    const int count = inputCount;
    if (count == 0)
        return 0;
    outputCount = std::min(count * knobs.outputsPerInput, MaxOutputs);
    for (int k = 0; k < outputCount; ++k) {
        outputs[k] = outputs[k % count];
        outputs[k].id = (outputs[k % count].id & 15) + (k >= count ? 16 : 0);
    }
    for (int k = 0; k < outputCount; ++k) {
        outputs[k].latency += knobs.extraLatency;
        outputs[k].tag += knobs.tagShift;
    }
    return 0;
}

inline void CTestModule::update()
{
    ++updates;
    sawGain = gainFlag;
    sawOffset = offsetFlag;
    sawConfig = configChanged;
    gain = gainStorage != nullptr ? gainStorage->getElementValue(group, element, 1.0) : 1.0;
    offset = offsetStorage != nullptr ? offsetStorage->getElementValue(group, element, 0.0) : 0.0;
}

inline void CTestModule::process()
{
    for (int k = 0; k < outputCount; ++k) {
        const double* in = inputData(k % inputCount);
        if (in == nullptr) {
            outputs[k].data = nullptr;
            continue;
        }
        if (gain == 1.0 && offset == 0.0) {
            const dspblk same(const_cast<double*>(in));
            same.addRef();
            outputs[k].data = same.data();
            continue;
        }
        double* out = blockManager->allocSamples(blockLength).data();
        for (int i = 0; i < blockLength; ++i)
            out[i] = in[i] * gain + offset;
        outputs[k].data = out;
    }
}

class TerminalTest : public ProcessGraphTest {
protected:
    void SetUp() override
    {
        ProcessGraphTest::SetUp();
        CObject::Creators[CString("test:terminal-def")] =
            CObject::CObjectCreator{ &CTestTerminalDef::create, &CObject::DefHandlers };
        CResourceReader::addMemoryResource(CString("terminaldefs.xml"), lumo_test_description_terminaldefs,
                                           static_cast<int>(lumo_test_description_terminaldefs_size));
        ASSERT_EQ(firstLine(CObject::SharedObject->loadXMLData(CString("terminaldefs.xml"), true)), "");
    }

    void TearDown() override
    {
        terminals.clear();
        CResourceReader::MemoryResList.erase(CString("terminaldefs.xml"));
        CObject::Creators.erase(CString("test:terminal-def"));
        ProcessGraphTest::TearDown();
    }

    const CAudioProcessDefBase* termDef(const char* name) const
    {
        return dynamic_cast<const CAudioProcessDefBase*>(
            CObject::SharedObject->findObject(CString("term.") + CString(name)));
    }

    // A node of definition defName named fullName: parameters made, slots bound, init run.
    CTestTerminal* makeTerminal(const char* fullName, const char* defName, int nodeGroup = 0,
                                const CTermKnobs& knobs = CTermKnobs())
    {
        names.emplace_back(fullName);
        const CAudioProcessDefBase* definition = termDef(defName);
        EXPECT_NE(definition, nullptr) << defName;
        definition->createParams(names.back(), collector);
        auto node = std::make_unique<CTestTerminal>();
        node->knobs = knobs;
        node->name = &names.back();
        node->def = definition;
        node->env = &processEnv;
        node->group = nodeGroup;
        node->dspContext = &context;
        node->blockManager = context.getBlockManager(0);
        node->regParam0();
        EXPECT_EQ(node->init(), 0);
        terminals.push_back(std::move(node));
        return terminals.back().get();
    }

    // Sets a parameter's value in one group as the audio side applies it.
    void setParam(const char* name, double value, int paramGroup = 0)
    {
        CAudioParam* param = collector->getParam(CString(name));
        param->setElements(change(param->getAudioStorage().getInfo(), paramGroup, 0, { value }), nullptr,
                           CAudioParamDist(nullptr, nullptr, true));
    }

    std::vector<std::unique_ptr<CTestTerminal>> terminals;
};

} // namespace lumo::processtest
