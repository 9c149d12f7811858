// Links and link states: parsing of "src", "dst", "state-id" and "bypass-state-id" with the exact
// messages, the link-state definition, and the change test of a link state.
#include "ProcessTestSupport.h"

#include "CAudioProcessLinkState.h"

#include <string>
#include <vector>

namespace lumo {
namespace {

using namespace processtest;

using ProcessLinkTest = ProcessGraphTest;

// Compares every field of four fixture links. ASSERT_NE ends the test at the first link that is
// missing, because the checks after it dereference the pointer.
TEST_F(ProcessLinkTest, FixtureLinksAreParsed)
{
    struct Expected {
        const char* link;
        const char* srcName;
        int srcPort;
        const char* dstName;
        int dstPort;
        int stateId;
        std::vector<int> bypassStateIds;
    };
    const Expected cases[] = {
        { "in", "*", 0, "modA", 0, -1, {} },
        // Blanks run together; pieces that are not numbers of 0 or above are dropped.
        { "ab", "modA", 0, "modB", 1, -1, { 4, 7 } },
        { "out", "modB", 0, "*", 0, 2, {} },
        // A state id that is not a number stays -1.
        { "side", "modA", 1, "*", 0, -1, {} },
    };
    for (const Expected& e : cases) {
        const auto* link = childDef<CAudioProcessLinkDef>(e.link);
        ASSERT_NE(link, nullptr) << e.link;
        EXPECT_EQ(str(link->srcName), e.srcName) << e.link;
        EXPECT_EQ(link->srcPort, e.srcPort) << e.link;
        EXPECT_EQ(str(link->dstName), e.dstName) << e.link;
        EXPECT_EQ(link->dstPort, e.dstPort) << e.link;
        EXPECT_EQ(link->stateId, e.stateId) << e.link;
        // Copying the ids into a vector lets one comparison cover their count, order and values,
        // so for "ab" a third id would fail as well as a wrong one.
        EXPECT_EQ(std::vector<int>(link->bypassStateIds.begin(), link->bypassStateIds.end()), e.bypassStateIds) << e.link;
    }
}

// Each case feeds one bad attribute set to a new link definition. The other attributes are valid
// where given, so the expected message can only come from the one under test.
TEST_F(ProcessLinkTest, RefusalsCarryExactMessages)
{
    struct Case {
        const char* name;
        std::vector<std::pair<const char*, const char*>> attrs;
        const char* message;
    };
    // "a/b/1" shows that the name ends at the first slash: the port text is then "b/1", which is
    // no number. A split at the last slash would give port 1 and no refusal. For "state-id", -1 is
    // the value of a link without a state, so -2 is the first number refused.
    const Case cases[] = {
        { "no src", { { "dst", "b" } }, "No 'src' attribute defined." },
        { "no dst", { { "src", "a" } }, "No 'dst' attribute defined." },
        { "src without name", { { "src", "/1" }, { "dst", "b" } },
          "Invalid process in the 'src' attribute value '/1' specified." },
        { "src port empty", { { "src", "a/" }, { "dst", "b" } },
          "Invalid port in the 'src' attribute value 'a/' specified." },
        { "src port text", { { "src", "a/x" }, { "dst", "b" } },
          "Invalid port in the 'src' attribute value 'a/x' specified." },
        { "src port with slash", { { "src", "a/b/1" }, { "dst", "b" } },
          "Invalid port in the 'src' attribute value 'a/b/1' specified." },
        { "src port negative", { { "src", "a/-1" }, { "dst", "b" } },
          "Invalid port in the 'src' attribute value 'a/-1' specified." },
        { "dst without name", { { "src", "a" }, { "dst", "/0" } },
          "Invalid process in the 'dst' attribute value '/0' specified." },
        { "dst port text", { { "src", "a" }, { "dst", "b/one" } },
          "Invalid port in the 'dst' attribute value 'b/one' specified." },
        { "state below -1", { { "src", "a" }, { "dst", "b" }, { "state-id", "-2" } },
          "Invalid state identifier '-2' specified." },
    };
    for (const Case& c : cases) {
        CObject* made = nullptr;
        // A refusal gives two lines, the message and then the source position with the object's
        // path. The object is handed out although its init failed.
        const std::vector<std::string> lines = initChild("audio:process-link", "probe", c.attrs, made);
        ASSERT_EQ(lines.size(), 2u) << c.name;
        EXPECT_EQ(lines[0], c.message) << c.name;
        // rfind with start 0 tries position 0 only, so this is a prefix test. The text stops
        // before the source line number, which keeps the test independent of edits in that source.
        EXPECT_EQ(lines[1].rfind("Sources/Audio/CAudioProcessLinkDef( ", 0), 0u) << c.name << ": " << lines[1];
        EXPECT_NE(lines[1].find(" // graph.modMain.probe"), std::string::npos) << c.name << ": " << lines[1];
        made->release();
    }
}

// "src" is complete before "dst" is looked at, so modA and port 2 survive the failure. The bad
// port text "x" leaves dstPort at -1, and stateId still holds its -1.
TEST_F(ProcessLinkTest, FailedLinkKeepsWhatWasParsedBefore)
{
    CObject* made = nullptr;
    initChild("audio:process-link", "probe", { { "src", "modA/2" }, { "dst", "b/x" } }, made);
    const auto* link = dynamic_cast<CAudioProcessLinkDef*>(made);
    EXPECT_EQ(str(link->srcName), "modA");
    EXPECT_EQ(link->srcPort, 2);
    EXPECT_EQ(link->dstPort, -1);
    EXPECT_EQ(link->stateId, -1);
}

TEST_F(ProcessLinkTest, LinkStateNeedsAParameter)
{
    CObject* made = nullptr;
    const std::vector<std::string> lines = initChild("test:link-state", "probe", {}, made);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0], "Invalid parameter name specified.");
    EXPECT_EQ(lines[1].rfind("Sources/Audio/CAudioProcessLinkStateDef( ", 0), 0u) << lines[1];
}

// isUpdated rounds the selected element to an integer, compares it with lastValue and keeps the
// new one, so asking twice without a change gives true and then false.
TEST_F(ProcessLinkTest, LinkStateReportsRoundedChanges)
{
    const auto* def = mainDef->linkStateDefs[0];
    struct Case {
        const char* name;
        const CAudioParamStorage* storage;
        int group;
        bool updated;
        int value;
    };
    // In the empty-group case group 2 has no values of its own, so the first default, 5.0, is read
    // and not 8.0. In the single-group case group 1 is asked for but 6.0 of group 0 is read.
    const Case cases[] = {
        { "half up", storageOf({ { 2.5 } }), 0, true, 3 },
        { "half down away from zero", storageOf({ { -2.5 } }), 0, true, -3 },
        { "own group", storageOf({ { 1.0 }, { 4.4 } }), 1, true, 4 },
        { "single group reads group 0", storageOf({ { 6.0 }, { 9.0 } }, {}, true), 1, true, 6 },
        { "empty group reads the first default", storageOf({ { 1.0 } }, { 5.0, 8.0 }), 2, true, 5 },
        { "not defined", nullptr, 0, false, CAudioProcessLinkState::UndefinedValue },
    };
    for (const Case& c : cases) {
        // A new state per case starts from UndefinedValue, so the first defined value counts as a
        // change. Null storage also reads as UndefinedValue, which equals the start and reports
        // nothing.
        CAudioProcessLinkState state(c.group, def);
        state.storage = c.storage;
        EXPECT_EQ(state.isUpdated(), c.updated) << c.name;
        EXPECT_EQ(state.lastValue, c.value) << c.name;
        // The same value again is no change.
        EXPECT_FALSE(state.isUpdated()) << c.name;
    }

    // A change of the value is reported once.
    CAudioProcessLinkState state(0, def);
    // The values are changed in place behind the pointer the state holds, which is why the const
    // is cast away. The first 0.4 rounds to 0 and differs from UndefinedValue.
    CAudioParamStorage* values = const_cast<CAudioParamStorage*>(storageOf({ { 0.4 } }));
    state.storage = values;
    EXPECT_TRUE(state.isUpdated());
    // 0.49 differs from 0.4, but both round to 0, so no change is reported. 1.5 below rounds to 2
    // and is.
    values->setElements(change(values->getInfo(), 0, 0, { 0.49 }));
    EXPECT_FALSE(state.isUpdated());
    values->setElements(change(values->getInfo(), 0, 0, { 1.5 }));
    EXPECT_TRUE(state.isUpdated());
    EXPECT_EQ(state.lastValue, 2);
    EXPECT_FALSE(state.isUpdated());
}

} // namespace
} // namespace lumo
