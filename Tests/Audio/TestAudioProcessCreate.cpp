// Making nodes from definitions: the class choice by the multiband and stacked flags and the
// copy flags, the fields a node is given, the remaps, parameters and filters a node that is
// not a copy registers, and the two failures (a filter leaves no node, init leaves it in the
// keeper with one more position line).
#include "GraphHarness.h"


namespace lumo {
namespace {

using namespace processtest;

using CreateTest = GraphHarness;

// Own is the fallback: it stands for whatever is neither of the two container classes, so it does
// not prove one particular class.
enum class Kind { Own, Stack, MB };

// Multiband is asked for first, so a node that answered to both casts would count as MB. A null
// pointer fails both casts and comes out as Own, which is why the caller asserts a node before it
// asks.
Kind kindOf(const CAudioProcessBase* node)
{
    if (dynamic_cast<const CAudioProcessMB*>(node) != nullptr)
        return Kind::MB;
    if (dynamic_cast<const CAudioProcessStack*>(node) != nullptr)
        return Kind::Stack;
    return Kind::Own;
}

TEST_F(CreateTest, ClassChoiceFollowsFlagsAndCopyKind)
{
    struct Case {
        const char* name;
        const char* path;
        bool stackCopy;
        bool bandCopy;
        Kind kind;
    };
    // A copy flag takes away the container layer it belongs to: the band copy drops multiband, the
    // stacked copy drops stacked. With both flags in the definition the choice goes from MB (no
    // copy) to Stack (band copy) to Own (both copies).
    const Case cases[] = {
        { "own class", "own", false, false, Kind::Own },
        { "stacked", "stacked", false, false, Kind::Stack },
        { "a stacked copy is of the own class", "stacked", true, false, Kind::Own },
        { "multiband", "multi", false, false, Kind::MB },
        { "a band copy is of the own class", "multi", false, true, Kind::Own },
        { "both flags give multiband", "both", false, false, Kind::MB },
        { "both flags as band copy give stacked", "both", false, true, Kind::Stack },
        { "both flags as inner copy give the own class", "both", true, true, Kind::Own },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CPtrKeeper<CAudioProcessBase*> keeper;
        EXPECT_TRUE(create(keeper, c.path, "plugin.node", 1, 0, c.stackCopy, c.bandCopy).empty());
        ASSERT_NE(keeper.get(), nullptr);
        EXPECT_EQ(kindOf(keeper.get()), c.kind);
        const bool container = c.kind != Kind::Own;
        EXPECT_EQ(keeper->hasOwnOutput, !container);
        EXPECT_EQ(keeper->isStackCopy, c.stackCopy);
        EXPECT_EQ(keeper->def, graphDef(c.path));
        // Addresses are compared, not text: the node points at the caller's string, which
        // therefore has to outlive it and stay where it is.
        EXPECT_EQ(keeper->name, &names.back());
        EXPECT_EQ(keeper->env, &processEnv);
        EXPECT_EQ(keeper->group, 1);
        EXPECT_EQ(keeper->dspContext, &context);
        EXPECT_EQ(keeper->blockManager, context.getBlockManager(0));
    }
}

TEST_F(CreateTest, ElementAddsTheStackIndexShift)
{
    CPtrKeeper<CAudioProcessBase*> keeper;
    ASSERT_TRUE(create(keeper, "shifted", "plugin.s", 0, 3).empty());
    // Element 3 plus this definition's shift of 2 gives 5; below, the definition without a shift
    // leaves 3 as it is.
    EXPECT_EQ(keeper->element, 5);
    ASSERT_TRUE(create(keeper, "own", "plugin.o", 0, 3).empty());
    EXPECT_EQ(keeper->element, 3);
}

TEST_F(CreateTest, RemapsAreExpandedAgainstTheNodeNameAndLiveWithTheNode)
{
    struct Case {
        const char* node;
        const char* from;
        const char* to;
    };
    // The target can depend on the node's name. The grouping remap goes to the parent of the node,
    // so "plugin.modMain.amp" leads to "plugin.modMain.io-params.grouping", while "solo" has no
    // parent and leaves an empty prefix before ".io-params.grouping". The rms-time target is the
    // same for both nodes.
    const Case cases[] = {
        { "plugin.modMain.amp", "plugin.modMain.amp.modMeter.rms-time", "plugin.modMain.meter-rmstime" },
        { "plugin.modMain.amp", "plugin.modMain.amp.grouping", "plugin.modMain.io-params.grouping" },
        { "solo", "solo.modMeter.rms-time", "plugin.modMain.meter-rmstime" },
        { "solo", "solo.grouping", ".io-params.grouping" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.node) + " " + c.from);
        {
            // The keeper lives in an inner scope so that the node is gone before the last check,
            // which expects its remap to be gone too.
            CPtrKeeper<CAudioProcessBase*> keeper;
            ASSERT_TRUE(create(keeper, "remapper", c.node).empty());
            EXPECT_TRUE(collector->isParamRemapped(CString(c.from)));
            EXPECT_EQ(collector->getParamRemapped(CString(c.from)), collector->getParam(CString(c.to)));
            ASSERT_EQ(keeper->remappedNames.getCount(), 2);
            // The order of the two names is left open; either place will do.
            EXPECT_TRUE(keeper->remappedNames[0] == CString(c.from) || keeper->remappedNames[1] == CString(c.from));
            // The parameters and the filter of the definition were made under the node's name.
            EXPECT_NE(collector->getParam(CString(c.node) + ".gain")->getInfo(), nullptr);
            EXPECT_EQ(keeper->paramFilters.getCount(), 1);
        }
        EXPECT_FALSE(collector->isParamRemapped(CString(c.from)));
    }
}

TEST_F(CreateTest, CopiesMakeNoRemapsParametersOrFilters)
{
    // One copy flag is enough to suppress the registrations, so the flags are tried separately.
    for (const auto& [stackCopy, bandCopy] : { std::pair{ true, false }, std::pair{ false, true } }) {
        SCOPED_TRACE(stackCopy ? "stacked copy" : "band copy");
        CPtrKeeper<CAudioProcessBase*> keeper;
        const std::string node = stackCopy ? "plugin.copyS" : "plugin.copyB";
        ASSERT_TRUE(create(keeper, "remapper", node.c_str(), 0, 0, stackCopy, bandCopy).empty());
        EXPECT_EQ(keeper->remappedNames.getCount(), 0);
        EXPECT_EQ(keeper->paramFilters.getCount(), 0);
        EXPECT_FALSE(collector->isParamRemapped(CString((node + ".modMeter.rms-time").c_str())));
        // The collector hands out a parameter object even for a name nobody described, so the null
        // info is what shows that nothing was registered.
        EXPECT_EQ(collector->getParam(CString((node + ".gain").c_str()))->getInfo(), nullptr);
    }
}

TEST_F(CreateTest, FilterErrorLeavesNoNodeAndTheKeeperAsItWas)
{
    CPtrKeeper<CAudioProcessBase*> keeper;
    // An earlier node is put in the keeper first, so that the failure can be seen to leave it
    // there instead of clearing it.
    ASSERT_TRUE(create(keeper, "own", "plugin.before").empty());
    CAudioProcessBase* before = keeper.get();
    const auto lines = create(keeper, "badFilter", "plugin.bad");
    ASSERT_GE(lines.size(), 2u);
    EXPECT_EQ(lines[0], "Not enough source parameters 1 defined in the param filter (required 2).");
    const std::string fullName = graphDef("badFilter")->getStringAttribute(CString("full-name")).getASCIIPtr();
    // The position line of the definition comes last; its line number is replaced by n so that
    // edits to that source do not break the test.
    EXPECT_EQ(testsupport::positionless(lines).back(), "Sources/Audio/CAudioProcessDefBase( n ) // " + fullName);
    EXPECT_EQ(keeper.get(), before);
}

TEST_F(CreateTest, InitErrorAddsOnePositionLineAndKeepsTheNode)
{
    CPtrKeeper<CAudioProcessBase*> keeper;
    const auto lines = create(keeper, "failing", "plugin.failing");
    // The refusal, the position line of the node's own init, and the one line the definition adds
    // on top.
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0], "Refused.");
    EXPECT_EQ(lines[1], "Tests/Audio/GraphHarness( 1 ) // plugin.failing");
    const std::string fullName = graphDef("failing")->getStringAttribute(CString("full-name")).getASCIIPtr();
    EXPECT_EQ(testsupport::positionless(lines)[2], "Sources/Audio/CAudioProcessDefBase( n ) // " + fullName);
    // Unlike after a filter error, the keeper holds the new node, so a caller cannot take a filled
    // keeper as a sign of success. The cast would also give null for an empty keeper.
    EXPECT_NE(dynamic_cast<CFailingNode*>(keeper.get()), nullptr);
}

TEST_F(CreateTest, ANodeThatCannotBeMadeIsAnErrorAndLeavesTheKeeperAsItWas)
{
    CPtrKeeper<CAudioProcessBase*> keeper;
    ASSERT_TRUE(create(keeper, "own", "plugin.before").empty());
    CAudioProcessBase* before = keeper.get();
    const auto lines = create(keeper, "nodeless", "plugin.nodeless");
    const std::string fullName = graphDef("nodeless")->getStringAttribute(CString("full-name")).getASCIIPtr();
    // There is no init to report from, so the message is followed by the definition's position
    // line alone.
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0], "Unable to make the node of definition '" + fullName + "'.");
    EXPECT_EQ(testsupport::positionless(lines)[1], "Sources/Audio/CAudioProcessDefBase( n ) // " + fullName);
    EXPECT_EQ(keeper.get(), before);
}

} // namespace
} // namespace lumo
