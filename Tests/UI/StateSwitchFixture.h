#pragma once
// The state switch on the parameter layer's real bridges: "ui.gain", "ui.mode" and "ui.pan", the
// group selector "ui.groupsel", and handles "ui.knob.gain", "ui.knob.mode", "ui.knob.pan" through
// which the test writes to the engine; then the switches of data/stateswitch.xml, loaded as the
// editor's descriptions are, so that the object model counts them complete.
#include "CParamGroupSelector.h"
#include "CResourceReader.h"
#include "CStateSwitch.h"
#include "ParamBridgeFixture.h"

extern "C" const unsigned char lumo_test_description_stateswitch[];
extern "C" const size_t lumo_test_description_stateswitch_size;

namespace lumo::switchtest {

using namespace bridgetest;
using testsupport::errorLines;

// Refuses to be built below an object whose "refuse" is set.
class CFussy : public CObject {
public:
    static CObject* create() { return new CFussy; }
    long init() override
    {
        if (const long error = CObject::init())
            return error;
        if (getParent() != nullptr && getParent()->getBoolAttribute(CString("refuse")))
            return createErrorCode(0, "Tests/UI/StateSwitchFixture", __LINE__, getFullName(),
                                   "@test_fussy Refused below this parent.");
        return 0;
    }
};

class StateSwitchTest : public ParamLayerTest {
protected:
    static CObjectHandlers& tables(int which)
    {
        static CObjectHandlers table[3];
        return table[which];
    }

    void SetUp() override
    {
        ParamLayerTest::SetUp();
        CObject::registerHandlers(tables(0));
        CParamGroupSelector::registerHandlers(tables(1));
        creator(CStateSwitch::Tag, &CStateSwitch::create, &tables(0));
        creator(CStateSwitch::StateDataTag, &CObject::create, &tables(0));
        creator("test:fussy", &CFussy::create, &tables(0));
        creator("test:group-selector", &CParamGroupSelector::create, &tables(1));
        gainBridge = bridge("gain", Gain);
        modeBridge = bridge("mode", Mode);
        panBridge = bridge("pan", Pan);
        selector = dynamic_cast<CParamGroupSelector*>(
            addInitialised(ui, "test:group-selector", "groupsel", { { "group-index", "0" } }));
        ASSERT_NE(selector, nullptr);
        gainKnob = handle(owner, "gain", { { "bridge", "ui.gain" } });
        modeKnob = handle(owner, "mode", { { "bridge", "ui.mode" } });
        panKnob = handle(owner, "pan", { { "bridge", "ui.pan" } });
        ASSERT_TRUE(gainKnob && modeKnob && panKnob);
        CResourceReader::addMemoryResource(CString("stateswitch.xml"), lumo_test_description_stateswitch,
                                           static_cast<int>(lumo_test_description_stateswitch_size));
        const long error = ui->loadXMLData(CString("stateswitch.xml"), true);
        ASSERT_EQ(error, 0) << ::testing::PrintToString(errorLines(error));
        drain();
        owner->take();
        console.take();
    }

    void TearDown() override
    {
        ParamLayerTest::TearDown();
        CResourceReader::MemoryResList.erase(CString("stateswitch.xml"));
        for (const char* tag : { CStateSwitch::Tag, CStateSwitch::StateDataTag, "test:fussy", "test:group-selector" })
            CObject::Creators.erase(CString(tag));
    }

    CStateSwitch* switchNamed(const char* name) { return dynamic_cast<CStateSwitch*>(ui->findObject(CString(name))); }

    // A switch made at run time (never counted complete), for calls of its operations.
    CStateSwitch* madeSwitch(const char* name, std::initializer_list<std::pair<const char*, const char*>> attrs)
    {
        return dynamic_cast<CStateSwitch*>(addInitialised(ui, CStateSwitch::Tag, name, attrs));
    }

    // A write of a real value through a knob's handle to the engine, and the engine's answer.
    void write(CUIParam* knob, int element, double value)
    {
        EXPECT_EQ(firstLine(knob->setRealValue(element, CSubDouble(value), -1)), "");
        drain();
    }

    // An attribute of an object of the editor tree as text; "<missing>" without the object.
    std::string attr(const char* path, const char* name)
    {
        CObject* object = ui->findObject(CString(path));
        return object != nullptr ? str(object->getStringAttribute(CString(name))) : "<missing>";
    }

    CParamBridge* gainBridge = nullptr;
    CParamBridge* modeBridge = nullptr;
    CParamBridge* panBridge = nullptr;
    CParamGroupSelector* selector = nullptr;
    CUIParam* gainKnob = nullptr;
    CUIParam* modeKnob = nullptr;
    CUIParam* panKnob = nullptr;
};

} // namespace lumo::switchtest
