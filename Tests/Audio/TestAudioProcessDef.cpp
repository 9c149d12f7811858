// Process definitions: the node attributes, the parameter-related children and their grouping,
// the container's children, links and states, parameter-name expansion and the making of a
// definition's parameters, from the compiled fixture.
#include "ProcessTestSupport.h"

#include "CAudioParamCollectorSharedParam.h"
#include "CAudioProcess.h"

#include <string>
#include <vector>

namespace lumo {
namespace {

using namespace processtest;

using ProcessDefTest = ProcessGraphTest;

std::vector<std::string> relativeNames(const auto& entries)
{
    std::vector<std::string> out;
    for (int i = 0; i < entries.getCount(); ++i)
        out.push_back(str(entries[i].second));
    return out;
}

TEST_F(ProcessDefTest, ParameterChildrenAreGroupedOneLevelDeep)
{
    // Parameters: directly under the definition with "." and their name, inside a group with
    // the group's name too; the one in a group inside a group is not listed.
    EXPECT_EQ(relativeNames(mainDef->params),
              (std::vector<std::string>{ ".gain", ".local", ".stored", ".eq-params.mode" }));
    for (int i = 0; i < mainDef->params.getCount(); ++i)
        EXPECT_NE(mainDef->params[i].first, nullptr);
    // Filters: the empty name directly under the definition, the group's name inside it.
    EXPECT_EQ(relativeNames(mainDef->paramFilters), (std::vector<std::string>{ "", ".eq-params" }));
    EXPECT_EQ(str(mainDef->paramFilters[1].first->getName()), "eqFilter");
    // Shared storages: named by their "param", with the group's name inside a group.
    EXPECT_EQ(relativeNames(mainDef->sharedStorages), (std::vector<std::string>{ ".stored", ".eq-params.band" }));
    // Allocations and remaps count only directly under the definition; index 1 is the later one.
    ASSERT_EQ(mainDef->allocDefs.getCount(), 5);
    std::vector<std::string> slots;
    for (auto it = mainDef->allocDefs.begin(); it != mainDef->allocDefs.end(); ++it)
        slots.push_back(std::to_string(it.key()) + ":" + str(it.value()->paramName));
    EXPECT_EQ(slots, (std::vector<std::string>{ "0:gain", "1:local", "2:gain", "3:missing", "4:alias" }));
    ASSERT_EQ(mainDef->remapDefs.getCount(), 1);
    EXPECT_EQ(str(mainDef->remapDefs[0]->getName()), "remap");
}

TEST_F(ProcessDefTest, ContainerCollectsChildrenLinksAndStates)
{
    EXPECT_TRUE(mainDef->isAutoLinks);
    std::vector<std::string> children;
    for (const CAudioProcessDefBase* child : mainDef->childDefs)
        children.push_back(str(child->getName()));
    EXPECT_EQ(children, (std::vector<std::string>{ "modA", "modB", "modC" }));

    // Links grouped by state id in child order; a state id that is not a number stays -1.
    std::vector<std::string> groups;
    for (auto it = mainDef->linkDefs.begin(); it != mainDef->linkDefs.end(); ++it) {
        std::string line = std::to_string(it.key()) + ":";
        for (const CAudioProcessLinkDef* link : it.value())
            line += " " + str(link->getName());
        groups.push_back(line);
    }
    EXPECT_EQ(groups, (std::vector<std::string>{ "-1: in ab side", "2: out out2" }));
    ASSERT_EQ(mainDef->linkStateDefs.getCount(), 1);
    EXPECT_EQ(str(mainDef->linkStateDefs[0]->paramName), "plugin.selector");
    ASSERT_EQ(mainDef->bypassStateDefs.getCount(), 2);
    EXPECT_EQ(mainDef->bypassStateDefs[0]->id, 3);
    EXPECT_EQ(mainDef->bypassStateDefs[1]->id, 4);
    // A container definition makes a container node; a module definition makes its own.
    std::unique_ptr<CAudioProcessBase> container(mainDef->createProcessObject());
    EXPECT_NE(dynamic_cast<CAudioProcess*>(container.get()), nullptr);
    std::unique_ptr<CAudioProcessBase> node(childDef("modA")->createProcessObject());
    EXPECT_NE(dynamic_cast<CTestNode*>(node.get()), nullptr);
}

TEST_F(ProcessDefTest, NodeAttributesAreRead)
{
    struct Expected {
        const char* child;
        bool isStacked;
        int stackIndexShift;
        bool isPrototype;
        bool isOutOfOrder;
        int bypassStateId;
        bool isCompInput;
        int inputComboMode;
        const char* stackParam;
    };
    const Expected cases[] = {
        { "modA", false, 0, false, true, 3, true, CAudioProcessDefBase::InputComboAvg, "" },
        // "Max" is not "max": the comparison is exact.
        { "modB", true, 2, false, false, -1, false, CAudioProcessDefBase::InputComboSum, "^count" },
        { "modC", false, 0, true, false, 0, false, CAudioProcessDefBase::InputComboMax, "" },
    };
    for (const Expected& e : cases) {
        const CAudioProcessDefBase* d = childDef(e.child);
        ASSERT_NE(d, nullptr) << e.child;
        EXPECT_EQ(d->isStacked, e.isStacked) << e.child;
        EXPECT_EQ(d->stackIndexShift, e.stackIndexShift) << e.child;
        EXPECT_EQ(d->isPrototype, e.isPrototype) << e.child;
        EXPECT_EQ(d->isOutOfOrder, e.isOutOfOrder) << e.child;
        EXPECT_EQ(d->bypassStateId, e.bypassStateId) << e.child;
        EXPECT_EQ(d->isCompInput, e.isCompInput) << e.child;
        EXPECT_EQ(d->inputComboMode, e.inputComboMode) << e.child;
        EXPECT_EQ(str(d->stackParam), e.stackParam) << e.child;
        EXPECT_FALSE(d->isMultiband) << e.child;
        EXPECT_FALSE(d->isSmoothUpdate) << e.child;
    }
    // The container itself names no bypass state.
    EXPECT_EQ(mainDef->bypassStateId, -1);
}

TEST_F(ProcessDefTest, InputComboModeIsExact)
{
    const std::pair<const char*, int> cases[] = {
        { "", 0 }, { "avg", 1 }, { "max", 2 }, { "Max", 0 }, { "AVG", 0 }, { " max", 0 }, { "sum", 0 },
    };
    for (const auto& [text, mode] : cases)
        EXPECT_EQ(CAudioProcessDefBase::parseInputComboMode(CString(text)), mode) << text;
}

TEST_F(ProcessDefTest, NegativeStackIndexShiftFailsAfterTheOtherAttributes)
{
    CObject* made = nullptr;
    const std::vector<std::string> lines = initChild(
        "test:node-def", "bad", { { "stack-index-shift", "-3" }, { "input-combo-mode", "max" }, { "is-comp-input", "true" } },
        made);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0], "Invalid stack index shift value '-3' specified.");
    EXPECT_EQ(lines[1].rfind("Sources/Audio/CAudioProcessDefBase( ", 0), 0u) << lines[1];
    EXPECT_NE(lines[1].find(" // graph.modMain.bad"), std::string::npos) << lines[1];
    const auto* d = dynamic_cast<CAudioProcessDefBase*>(made);
    EXPECT_EQ(d->inputComboMode, CAudioProcessDefBase::InputComboMax);
    EXPECT_TRUE(d->isCompInput);
}

TEST_F(ProcessDefTest, ParameterNamesExpandRelativeToTheNode)
{
    struct Case {
        const char* name;
        const char* base;
        const char* expanded;
    };
    const Case cases[] = {
        { "^pre-eq-band-count", "plugin.modMain.modDravel.modPreEQ", "plugin.modMain.modDravel.pre-eq-band-count" },
        { "gain", "plugin.modMain.modDravel.modPreEQ", "plugin.modMain.modDravel.modPreEQ.gain" },
        { "/plugin.modMain.meter-rmstime", "plugin.modMain.modDravel.modPreEQ", "plugin.modMain.meter-rmstime" },
        { "^^", "plugin.modMain.modDravel.modPreEQ", "plugin.modMain" },
        { "^^^x", "a.b", ".x" },
        { ".x", "a.b", "a.b.x" },
        { "^.x", "a.b", "a.x" },
        { "^x", "a.b", "a.x" },
        { "^io-params.grouping", "node", ".io-params.grouping" },
        { "x", "", ".x" },
    };
    for (const Case& c : cases)
        EXPECT_EQ(str(mainDef->expandParamName(CString(c.name), CString(c.base))), c.expanded) << c.name << " on " << c.base;
}

TEST_F(ProcessDefTest, CreateParamsDescribesGlobalParametersAndBindsStorages)
{
    collector->addParamNameRemap(CString("plugin.main.stored"), CString("plugin.elsewhere"));
    mainDef->createParams(CString("plugin.main"), collector);

    // Global, not remapped: described, defaults applied at once to the audio side.
    CAudioParam* gain = collector->getParam(CString("plugin.main.gain"));
    ASSERT_NE(gain->getInfo(), nullptr);
    EXPECT_EQ(gain->getAudioStorage().getElementValue(0, 0, -1.0), 0.5);
    CAudioParam* mode = collector->getParam(CString("plugin.main.eq-params.mode"));
    ASSERT_NE(mode->getInfo(), nullptr);
    EXPECT_EQ(mode->getAudioStorage().getElementValue(0, 0, -1.0), 1.0);
    // Not global: skipped.
    EXPECT_EQ(collector->getParam(CString("plugin.main.local"))->getInfo(), nullptr);
    // Global but remapped: skipped, and so is the parameter the remap names.
    EXPECT_EQ(collector->getParam(CString("plugin.main.stored"))->getInfo(), nullptr);
    EXPECT_EQ(collector->getParam(CString("plugin.elsewhere"))->getInfo(), nullptr);

    // Both shared storages, in order, with the prefix.
    const auto& shared = collector->getSharedParams();
    ASSERT_EQ(shared.getCount(), 2);
    EXPECT_EQ(shared[0]->getParam(), collector->getParam(CString("plugin.main.stored")));
    EXPECT_EQ(shared[1]->getParam(), collector->getParam(CString("plugin.main.eq-params.band")));
    collector->removeParamNameRemap(CString("plugin.main.stored"));
}

} // namespace
} // namespace lumo
