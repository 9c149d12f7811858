// Bypass states: the definition's attributes and messages, ranges on their grid (a step of 0 or
// below refused), and the evaluation with the 0.1 tolerance, inversion, a second parameter and
// single-group and single-element parameters.
#include "ProcessTestSupport.h"

#include "CAudioProcessBypassState.h"

#include <string>
#include <vector>

namespace lumo {
namespace {

using namespace processtest;
using CRange = CAudioProcessBypassStateDef::CRange;

// Adds to the graph fixture a way to build bypass-state definitions from attribute lists, so a
// test can spell out the attributes it checks instead of taking them from the fixture data.
class BypassStateTest : public ProcessGraphTest {
protected:
    // Runs the definition's own init on the given attributes and hands back its messages through
    // lines, replacing whatever lines held. An empty lines afterwards means that init reported
    // nothing.
    CAudioProcessBypassStateDef* makeDef(const std::vector<std::pair<const char*, const char*>>& attrs,
                                         std::vector<std::string>& lines)
    {
        // The counter outlives the call and is shared by the tests, so each definition gets a name
        // of its own and one test can hold several side by side.
        static int serial = 0;
        CObject* made = nullptr;
        const std::string name = "state" + std::to_string(++serial);
        lines = initChild("audio:process-bypass-state", name.c_str(), attrs, made);
        return dynamic_cast<CAudioProcessBypassStateDef*>(made);
    }
};

TEST(BypassRange, ParsesOnItsGrid)
{
    struct Case {
        const char* text;
        bool valid;
        // Bounds are kept as whole numbers of steps, not as values: 0.5 on the default step of
        // 0.01 is 50, and -2 on a step of 0.5 is -4.
        int low, high;
        bool lowOpen, lowInclusive, highOpen, highInclusive;
        double step;
    };
    // A * end sets the open flag and leaves its bound at 0, so that 0 is not a limit; its bracket
    // still sets the inclusive flag. Blanks around the pieces are ignored, and an empty piece is
    // dropped: "[0;;1]" reads as "[0;1]" with the default step, not as a range with a step of 1.
    const Case cases[] = {
        { "[0;1]", true, 0, 100, false, true, false, true, 0.01 },
        { "(0.5;*]", true, 50, 0, false, false, true, true, 0.01 },
        { "[1;3;1]", true, 1, 3, false, true, false, true, 1.0 },
        { "[*;0]", true, 0, 0, true, true, false, true, 0.01 },
        { "( -2 ; 2 ; 0.5 )", true, -4, 4, false, false, false, false, 0.5 },
        { "[0;;1]", true, 0, 100, false, true, false, true, 0.01 },
    };
    for (const Case& c : cases) {
        CRange r;
        EXPECT_EQ(r.parseRangeStr(CString(c.text)), c.valid) << c.text;
        EXPECT_EQ(r.isValid, c.valid) << c.text;
        EXPECT_EQ(r.low, c.low) << c.text;
        EXPECT_EQ(r.high, c.high) << c.text;
        EXPECT_EQ(r.isLowOpen, c.lowOpen) << c.text;
        EXPECT_EQ(r.isLowInclusive, c.lowInclusive) << c.text;
        EXPECT_EQ(r.isHighOpen, c.highOpen) << c.text;
        EXPECT_EQ(r.isHighInclusive, c.highInclusive) << c.text;
        EXPECT_EQ(r.step, c.step) << c.text;
    }
}

TEST(BypassRange, RefusesMalformedTextsAndSteps)
{
    const char* refused[] = {
        "[0;]",      // four characters
        "[0;1",      // no closing bracket
        "{0;1]",     // not a bracket
        "[1;0]",     // upper end below the lower
        "[0;1;x]",   // a step that is not a number
        "[0;1;0]",   // a step of 0 would divide by zero
        "[0;1;-1]",  // nor may it be negative
        "[0;1;2;3]", // four pieces
        "[0]",       // one piece
        "[a;1]",
        "[0;b]",
    };
    for (const char* text : refused) {
        CRange r;
        EXPECT_FALSE(r.parseRangeStr(CString(text))) << text;
        // The flag is checked besides the return value because a definition keeps the range and is
        // later asked for isValid alone.
        EXPECT_FALSE(r.isValid) << text;
    }
}

TEST(BypassRange, TestsValuesRoundedToTheGrid)
{
    struct Case {
        const char* range;
        double x;
        bool in;
    };
    // The value is divided by the step and rounded before it is compared with the bounds. So 0.505
    // gives 51, above the excluded 50, while 3.5 on a step of 1 gives 4, above 3. For 1e9 the
    // quotient is 1e11, more than a 32-bit integer holds, and the row still expects it inside the
    // open end.
    const Case cases[] = {
        { "[0;1)", 0.999, false }, // n = 100 is not below 100
        { "[0;1)", 0.994, true },  // n = 99
        { "[0;1]", 1.0, true },
        { "[0;1]", -0.004, true },  // n = 0
        { "[0;1]", -0.006, false }, // n = -1
        { "(0.5;*]", 0.5, false },
        { "(0.5;*]", 0.505, true },
        { "(0.5;*]", 1e9, true },
        { "[*;0]", -1e9, true },
        { "[1;3;1]", 2.4, true },
        { "[1;3;1]", 3.5, false },
        { "[1;3;1]", 0.5, true }, // rounds half away from zero to 1
    };
    for (const Case& c : cases) {
        CRange r;
        // Stops here on a parse failure, since a range that was not read would make the next check
        // meaningless.
        ASSERT_TRUE(r.parseRangeStr(CString(c.range))) << c.range;
        EXPECT_EQ(r.isInRange(c.x), c.in) << c.range << " " << c.x;
    }
}

TEST_F(BypassStateTest, DefinitionMessagesAreExact)
{
    struct Case {
        const char* name;
        std::vector<std::pair<const char*, const char*>> attrs;
        const char* message;
    };
    const Case cases[] = {
        { "no param", { { "id", "1" } }, "Invalid parameter name specified." },
        { "bad range", { { "param", "p" }, { "range", "[1;0]" } }, "Invalid 'range' attribute value '[1;0]' specified." },
        { "zero step", { { "param", "p" }, { "range", "[0;1;0]" } },
          "Invalid 'range' attribute value '[0;1;0]' specified." },
        { "bad and-range", { { "param", "p" }, { "and-range", "(x;1)" } },
          "Invalid 'and-range' attribute value '(x;1)' specified." },
    };
    for (const Case& c : cases) {
        std::vector<std::string> lines;
        makeDef(c.attrs, lines);
        // An assertion rather than an expectation, because both lines are indexed below: the
        // message first, then the position.
        ASSERT_EQ(lines.size(), 2u) << c.name;
        EXPECT_EQ(lines[0], c.message) << c.name;
        // rfind from position 0 matches only at the start of the line. What follows the bracket is
        // not compared, so the test does not depend on where in the source the message is raised.
        EXPECT_EQ(lines[1].rfind("Sources/Audio/CAudioProcessBypassStateDef( ", 0), 0u) << c.name << ": " << lines[1];
        // The path is matched without the serial number that makeDef appends, which depends on how
        // many definitions were made before.
        EXPECT_NE(lines[1].find(" // graph.modMain.state"), std::string::npos) << c.name << ": " << lines[1];
    }
}

TEST_F(BypassStateTest, FixtureStatesAreRead)
{
    const auto* gateOff = childDef<CAudioProcessBypassStateDef>("gateOff");
    EXPECT_EQ(gateOff->id, 3);
    EXPECT_EQ(str(gateOff->paramName), "gate-enable");
    EXPECT_EQ(gateOff->value, 1.0);
    EXPECT_FALSE(gateOff->range.isValid);
    EXPECT_TRUE(gateOff->andParamName.isEmpty());
    EXPECT_TRUE(gateOff->isInverted);
    // Mixes the two kinds of condition: the first parameter is tested by a range, the second by a
    // value, as its own range stays invalid.
    const auto* modeRange = childDef<CAudioProcessBypassStateDef>("modeRange");
    EXPECT_EQ(str(modeRange->paramName), "^mode");
    EXPECT_TRUE(modeRange->range.isValid);
    EXPECT_EQ(str(modeRange->andParamName), "other");
    EXPECT_EQ(modeRange->andValue, 2.0);
    EXPECT_FALSE(modeRange->andRange.isValid);
    EXPECT_FALSE(modeRange->isInverted);
    // An absent "value" reads as 0.
    std::vector<std::string> lines;
    const CAudioProcessBypassStateDef* plain = makeDef({ { "param", "p" } }, lines);
    EXPECT_TRUE(lines.empty());
    EXPECT_EQ(plain->value, 0.0);
    EXPECT_EQ(plain->andValue, 0.0);
    CAudioProcessBypassState state(0, plain);
    // With neither value nor range given, the state compares with 0, and 0.05 lies within the
    // tolerance of 0.1.
    state.storage = storageOf({ { 0.05 } });
    EXPECT_TRUE(state.isEnabled(0));
}

TEST_F(BypassStateTest, ValueIsMatchedWithinOneTenthInclusive)
{
    std::vector<std::string> lines;
    const CAudioProcessBypassStateDef* def = makeDef({ { "param", "p" }, { "value", "1.0" } }, lines);
    const CAudioProcessBypassStateDef* inverted = makeDef({ { "param", "p" }, { "value", "1.0" }, { "is-inverted", "true" } }, lines);
    // Both edges count as a match. In doubles 1.1 - 1.0 comes out slightly above 0.1, so a bare
    // comparison of that difference with 0.1 would fail the second row.
    const std::pair<double, bool> cases[] = {
        { 1.0, true }, { 1.1, true }, { 0.9, true }, { 1.1001, false }, { 0.8999, false }, { 0.0, false }, { 2.0, false },
    };
    for (const auto& [x, enabled] : cases) {
        CAudioProcessBypassState state(0, def);
        state.storage = storageOf({ { x } });
        EXPECT_EQ(state.isEnabled(0), enabled) << x;
        CAudioProcessBypassState negated(0, inverted);
        // Both states read the same storage, so inversion is the only difference between them.
        negated.storage = state.storage;
        EXPECT_EQ(negated.isEnabled(0), !enabled) << x;
    }
    // A parameter that is not defined reads 0: the inverted state is enabled.
    CAudioProcessBypassState unbound(0, inverted);
    EXPECT_TRUE(unbound.isEnabled(0));
    // The shared empty storage must read the same as a storage pointer that was never set: 0 is
    // not within 0.1 of 1.0, and the inversion turns that into enabled.
    unbound.storage = &CAudioParamInfo::DefEmptyStorage;
    EXPECT_TRUE(unbound.isEnabled(0));
}

TEST_F(BypassStateTest, GroupAndElementFollowTheParameterShape)
{
    std::vector<std::string> lines;
    const CAudioProcessBypassStateDef* def = makeDef({ { "param", "p" }, { "value", "1.0" } }, lines);
    struct Case {
        const char* name;
        const CAudioParamStorage* storage;
        int group;
        int element;
        bool enabled;
    };
    // Each enabled row places 1.0 only where the right lookup lands, so a wrong one reads 0.0 or
    // finds nothing. In the single-group row, group 1 holds 0.0 at element 1 and group 0 holds 1.0
    // there; in the single-element row, element 1 of group 1 is 0.0 and element 0 is 1.0. The last
    // row has no group 3, so the default 1.0 is read.
    const Case cases[] = {
        { "own group and element", storageOf({ { 0.0, 0.0 }, { 0.0, 1.0 } }), 1, 1, true },
        { "other element", storageOf({ { 0.0, 0.0 }, { 0.0, 1.0 } }), 1, 0, false },
        { "single group reads group 0", storageOf({ { 0.0, 1.0 }, { 0.0, 0.0 } }, {}, true), 1, 1, true },
        { "single element reads element 0", storageOf({ { 0.0 }, { 1.0, 0.0 } }, {}, false, true), 1, 1, true },
        { "missing group reads the default", storageOf({ { 0.0 } }, { 1.0 }), 3, 0, true },
    };
    for (const Case& c : cases) {
        // The group is fixed when the state is constructed, while the element is passed with each
        // query.
        CAudioProcessBypassState state(c.group, def);
        state.storage = c.storage;
        EXPECT_EQ(state.isEnabled(c.element), c.enabled) << c.name;
    }
}

TEST_F(BypassStateTest, SecondParameterMustHoldToo)
{
    std::vector<std::string> lines;
    const CAudioProcessBypassStateDef* valueAndValue =
        makeDef({ { "param", "p" }, { "value", "1.0" }, { "and-param", "q" }, { "and-value", "2.0" } }, lines);
    const CAudioProcessBypassStateDef* rangeAndValue =
        makeDef({ { "param", "p" }, { "range", "[0;1]" }, { "and-param", "q" }, { "and-value", "2.0" } }, lines);
    const CAudioProcessBypassStateDef* rangeAndRange =
        makeDef({ { "param", "p" }, { "range", "[0;1]" }, { "and-param", "q" }, { "and-range", "(5;*)" } }, lines);
    struct Case {
        const CAudioProcessBypassStateDef* def;
        double x, y;
        bool enabled;
    };
    // Each definition gets one pair where both conditions hold, and one pair failing on each side
    // alone. For the second value 2.0, 2.05 is within the tolerance and 2.2 is not; the range
    // "(5;*)" excludes 5.0 but takes 5.01, which is 501 steps against 500.
    const Case cases[] = {
        { valueAndValue, 1.0, 2.0, true },  { valueAndValue, 1.0, 2.2, false }, { valueAndValue, 0.0, 2.0, false },
        { rangeAndValue, 0.5, 2.05, true }, { rangeAndValue, 1.5, 2.0, false }, { rangeAndValue, 0.5, 3.0, false },
        { rangeAndRange, 0.5, 5.01, true }, { rangeAndRange, 0.5, 5.0, false }, { rangeAndRange, 2.0, 9.0, false },
    };
    for (const Case& c : cases) {
        CAudioProcessBypassState state(0, c.def);
        state.storage = storageOf({ { c.x } });
        state.andStorage = storageOf({ { c.y } });
        EXPECT_EQ(state.isEnabled(0), c.enabled) << c.x << " " << c.y;
        // isInRange2 takes the two values directly, without storage, and must agree with
        // isEnabled. It is asked only of the definition that has both ranges.
        if (c.def == rangeAndRange) {
            EXPECT_EQ(c.def->isInRange2(c.x, c.y), c.enabled) << c.x << " " << c.y;
        }
    }
}

} // namespace
} // namespace lumo
