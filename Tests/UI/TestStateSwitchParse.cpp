// The state switch's "if" expressions and "ui:state-data" registration: what each text parses
// into, every message, and the handles the expressions make.
#include "StateSwitchFixture.h"

// Gives text to a CStateSwitch and compares what it builds from it, without evaluating a condition
// or applying a state by direct call. The tests build switches through the fixture's madeSwitch
// and then call either buildExpression on an "if" text or registerState on data objects, which
// parses their "if" attribute the same way. Parsed groups pass through describeGroups, so that a
// whole expression is compared as one string. Success is an error code whose first line is empty;
// a failure is compared by its first line.
LUMO_SOURCE_FILE("Tests/UI/TestStateSwitchParse")

namespace lumo::switchtest {
namespace {

// Groups as "|"-joined lists of "&"-joined conditions "bridge[offset]=values" ("!=" negated).
std::string describeGroups(const CStateSwitch::CConditionGroups& groups)
{
    std::string out;
    for (int g = 0; g < groups.getCount(); ++g) {
        out += g > 0 ? " | " : "";
        for (int c = 0; c < groups[g].getCount(); ++c) {
            const CStateSwitch::CCondition& condition = groups[g][c];
            out += c > 0 ? " & " : "";
            // The offset is written even when the source text had none, so "ui.mode==1" is
            // described as "ui.mode[0]=1". Expected texts in the tables must carry the "[0]".
            out += str(condition.bridgeName) + "[" + std::to_string(condition.elementOffset) + "]" +
                   (condition.negated ? "!=" : "=");
            // Values keep their source order and come out in decimal, whatever their notation was:
            // "0x1F #10 $ff" gives "31,16,255".
            for (int v = 0; v < condition.values.getCount(); ++v)
                out += (v > 0 ? "," : "") + std::to_string(condition.values[v]);
        }
    }
    return out;
}

using StateSwitchParseTest = StateSwitchTest;

// Each row needs a switch of its own, because the default bridge is an attribute given when the
// switch is made. The message column decides which half of the loop body judges the row.
TEST_F(StateSwitchParseTest, ExpressionsAndEveryParserMessage)
{
    const struct {
        const char* name;
        // Becomes the switch's "bridge" attribute and serves conditions that name no bridge. With
        // "" such a condition fails before its values are looked at.
        const char* defaultBridge;
        // One part around the equals sign is taken as the value list for the default bridge, two
        // parts as name and list, and none or three are a syntax error. So "ui.mode=" has only a
        // list: with a default bridge the list fails as the integer 'ui.mode', without one the
        // missing default is reported instead.
        const char* text;
        // Empty pieces between doubled or trailing signs vanish:
        // "||ui.mode=1||ui.gain=2&&ui.mode!=0&" is two groups, with one and two conditions. A
        // group or list with nothing else in it is an error.
        const char* parsed; // "" when it fails
        const char* message;
    } cases[] = {
        { "double equals", "", "ui.mode==1", "ui.mode[0]=1", "" },
        { "single equals", "", "ui.mode=1", "ui.mode[0]=1", "" },
        { "equals with blanks", "", " ui.mode = 1 ", "ui.mode[0]=1", "" },
        { "not equals", "", "ui.mode!=1 2", "ui.mode[0]!=1,2", "" },
        { "not equals with blanks", "", "ui.mode ! = 1", "ui.mode[0]!=1", "" },
        { "bang before the list", "", "ui.mode = !1", "ui.mode[0]!=1", "" },
        { "bang and blank before the list", "", "ui.mode = ! 1 2", "ui.mode[0]!=1,2", "" },
        { "both bangs negate once", "", "ui.mode != !3", "ui.mode[0]!=3", "" },
        { "element offset", "", "ui.gain[2] == 3", "ui.gain[2]=3", "" },
        { "offset with a blank before it", "", "ui.gain [1]!=0", "ui.gain[1]!=0", "" },
        { "offset that is no integer", "", "ui.gain[x] == 3", "ui.gain[0]=3", "" },
        { "hexadecimal and negative values", "", "ui.mode = 0x1F #10 $ff -3 0", "ui.mode[0]=31,16,255,-3,0", "" },
        { "default bridge without a name", "ui.mode", "= 4 5", "ui.mode[0]=4,5", "" },
        { "default bridge for a bare list", "ui.mode", "0 1", "ui.mode[0]=0,1", "" },
        { "doubled signs act as single", "", "||ui.mode=1||ui.gain=2&&ui.mode!=0&",
          "ui.mode[0]=1 | ui.gain[0]=2 & ui.mode[0]!=0", "" },
        { "a relative path reads the full name", "", "^gain == 1 & .^pan = 0", "ui.gain[0]=1 & ui.pan[0]=0", "" },
        { "product example", "",
          "ui.gain != 0 3 &&ui.mode == 0 ||ui.gain != 0 3 &&ui.mode != 0 &&ui.pan != 0 3",
          "ui.gain[0]!=0,3 & ui.mode[0]=0 | ui.gain[0]!=0,3 & ui.mode[0]!=0 & ui.pan[0]!=0,3", "" },
        { "only bars", "", "|||", "", "Condition group list cannot be empty: '|||'" },
        { "empty text", "", "", "", "Condition group list cannot be empty: ''" },
        { "a group of ampersands", "", "ui.mode=1|&&", "", "Condition list cannot be empty: '&&'" },
        { "no name and no default bridge", "", "1 2", "", "Default bridge name is not set." },
        { "blank condition and no default bridge", "", "ui.mode=1& ", "", "Default bridge name is not set." },
        { "name and equals, no default bridge", "", "ui.mode=", "", "Default bridge name is not set." },
        { "name and equals read as the list", "ui.mode", "ui.mode=", "", "Invalid integer value 'ui.mode'" },
        { "equals signs only", "", "===", "", "Invalid 'if' attribute syntax." },
        { "three parts", "", "ui.mode=1=2", "", "Invalid 'if' attribute syntax." },
        { "blanks after equals", "", "ui.mode =   ", "", "Value list cannot be empty: 'ui.mode =   '" },
        { "a lone bang after equals", "", "ui.mode = ! ", "", "Value list cannot be empty: 'ui.mode = ! '" },
        { "bang on the second value", "", "ui.mode == 1 !2", "", "The '!' sign is only allowed before the list of values: '1 !2'" },
        { "two bangs before the list", "", "ui.mode = !!1", "", "The '!' sign is only allowed before the list of values: '!1'" },
        { "a word in the list", "", "ui.mode == 1 two", "", "Invalid integer value 'two'" },
        { "a fraction", "", "ui.mode == 1.5", "", "Invalid integer value '1.5'" },
        { "no such object", "", "ui.nothing == 1", "", "Unable to find object 'ui.nothing' ('ui.nothing')" },
        { "not a bridge", "", "ui.knob == 1", "", "Incompatible type of object 'ui.knob' ('ui.knob')" },
    };
    int made = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The row's number makes the switch's name its own, and the failure branch looks for that
        // name in the error's second line.
        const std::string name = "parser" + std::to_string(made++);
        CStateSwitch* sw = madeSwitch(name.c_str(), { { "bridge", c.defaultBridge } });
        ASSERT_NE(sw, nullptr);
        CStateSwitch::CConditionGroups groups;
        const long error = sw->buildExpression(CString(c.text), groups);
        if (c.message[0] == 0) {
            EXPECT_EQ(firstLine(error), "");
            EXPECT_EQ(describeGroups(groups), c.parsed);
        } else {
            const std::vector<std::string> lines = errorLines(error);
            ASSERT_FALSE(lines.empty());
            EXPECT_EQ(lines[0], c.message);
            // Created with the switch's name.
            EXPECT_NE(lines[1].find(" // ui." + name), std::string::npos) << lines[1];
        }
    }
    // Taken once after the loop, so it covers every row: parser failures reach the caller through
    // the returned code and print nothing on the console.
    EXPECT_EQ(console.take(), Strings{});
}

// Each bridge is watched by one handle, filed under its full name, however the conditions name
// it; the handle follows the switch's element and group selector.
TEST_F(StateSwitchParseTest, OneHandlePerBridgeFiledUnderItsFullName)
{
    // The four conditions below name two bridges twice each, once by full name and once by a
    // relative path, to show that a repeated bridge reuses its handle.
    CStateSwitch* sw = madeSwitch("watcher", { { "element", "2" }, { "group-selector", "ui.groupsel" } });
    ASSERT_NE(sw, nullptr);
    CStateSwitch::CConditionGroups groups;
    ASSERT_EQ(firstLine(sw->buildExpression(CString("ui.gain == 1 & ^gain != 2 | ui.mode = 0 & .^mode = 1"), groups)),
              "");
    std::vector<std::string> keys;
    for (auto it = sw->getWatchedParams().begin(); it != sw->getWatchedParams().end(); ++it) {
        keys.push_back(str(it.key()));
        CUIParam* param = it.value();
        EXPECT_EQ(param->getParent(), sw);
        // A search anchored at position 0 tests the prefix only, so the rest of the handle's name
        // stays free.
        EXPECT_EQ(str(param->getName()).rfind("ui-param-dynamic", 0), 0u) << str(param->getName());
        EXPECT_EQ(param->getElement(), 2);
        // The key has to be the bridge's own full name and not the text of the condition,
        // otherwise "^gain" and "ui.gain" would be filed as two entries.
        EXPECT_EQ(param->getBridge()->getFullName(), it.key());
    }
    EXPECT_EQ(keys, (std::vector<std::string>{ "ui.gain", "ui.mode" }));
    // Counting the children as well shows that no surplus handle was made for a repeated bridge
    // and left outside the map.
    EXPECT_EQ(sw->getChilds().getCount(), 2);
    // The group selector reaches the handles: group 1's third element of gain is 6.
    ASSERT_EQ(firstLine(selector->setGroupIndex(1)), "");
    drain();
    // Offset 0 counts from the handle's own element, which is 2, so this reads the third element
    // of the group now selected.
    EXPECT_EQ(sw->getWatchedParams().findNode(CString("ui.gain"))->value->getRealValue(0, -1)[0], 6.0);
}

// The rows share one switch, so the two checks after the loop see what all of them together left
// behind. Every row is refused, but only the bad expression fails after its state was added.
TEST_F(StateSwitchParseTest, RegistrationOfStateDataAndItsMessages)
{
    const struct {
        const char* name;
        std::vector<std::pair<const char*, const char*>> attrs;
        const char* message; // "" when it registers
    } cases[] = {
        { "neither attributes nor tag", { { "if", "ui.mode=1" } }, "Both state-attrs and state-tag are empty in ui.reg.data0" },
        { "full-name reserved", { { "state-attrs", "title full-name" } }, "Reserved attribute name specified in state-attrs in ui.reg.data1" },
        { "if reserved", { { "state-attrs", "if" } }, "Reserved attribute name specified in state-attrs in ui.reg.data2" },
        { "state-attrs reserved", { { "state-attrs", "state-attrs" } }, "Reserved attribute name specified in state-attrs in ui.reg.data3" },
        { "state-tag reserved", { { "state-attrs", "state-tag" } }, "Reserved attribute name specified in state-attrs in ui.reg.data4" },
        { "state-target reserved", { { "state-attrs", "state-target" } }, "Reserved attribute name specified in state-attrs in ui.reg.data5" },
        { "a bad expression", { { "if", "ui.mode=x" }, { "state-attrs", "title" } }, "Invalid integer value 'x'" },
    };
    CStateSwitch* sw = madeSwitch("reg", {});
    ASSERT_NE(sw, nullptr);
    int index = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CObject* data = nullptr;
        // The messages in the table contain these numbers (data0 for the first row, data1 for the
        // next), so inserting or moving a row means renumbering the expected texts.
        const std::string name = "data" + std::to_string(index++);
        CObject::CAttributeMap map;
        for (const auto& [key, value] : c.attrs)
            map[CString(key)] = CString(value);
        ASSERT_EQ(firstLine(sw->createChild(data, CString(CStateSwitch::StateDataTag), CString(name.c_str()), false,
                                            nullptr, &map)),
                  "");
        EXPECT_EQ(firstLine(sw->registerState(data)), c.message);
        // The data object is given up before the next row, while the switch keeps its registered
        // state. The state count at the end therefore does not depend on living data objects.
        data->release();
    }
    // The state of the bad expression stays registered; its switch never becomes complete.
    EXPECT_EQ(sw->getStates().getCount(), 1);
    // The reserved-name rows have no "if" and would belong to the fallback. It stays empty even
    // for "title full-name", where a permitted name comes first, so a refused list adds none of
    // its names.
    EXPECT_TRUE(sw->getFallbackState().targetAttributes.isEmpty());
}

// The values a state applies: the typed attribute values named by single blanks (two adjacent
// blanks name the empty attribute), under the "state-target" text; a later object without "if"
// adds to the fallback and replaces its tag.
TEST_F(StateSwitchParseTest, StatesCollectTypedValuesUnderTheirTargetText)
{
    // The default bridge lets the first object's "if" be the bare list "1", which is described
    // below as "ui.mode[0]=1".
    CStateSwitch* sw = madeSwitch("collect", { { "bridge", "ui.mode" } });
    ASSERT_NE(sw, nullptr);
    CObject* folder = addInitialised(sw, "test:folder", "folder", {});
    CObject* first = addInitialised(folder, CStateSwitch::StateDataTag, "first",
                                    { { "if", "1" }, { "state-target", "^a  ^b" }, { "state-attrs", "count  title flag" },
                                      { "count", "12" }, { "title", "twelve" }, { "flag", "true" } });
    CObject* second = addInitialised(folder, CStateSwitch::StateDataTag, "second",
                                     { { "state-target", "^a" }, { "state-attrs", "title" }, { "title", "x" },
                                       { "state-tag", "test:panel-a" } });
    CObject* third = addInitialised(sw, CStateSwitch::StateDataTag, "third",
                                    { { "state-target", "^a" }, { "state-attrs", "title colour" }, { "title", "y" },
                                      { "colour", "red" }, { "state-tag", "test:panel-b" } });
    ASSERT_TRUE(first && second && third);
    // Starting at the switch itself makes registration search its whole subtree: two data objects
    // lie inside the folder and one directly below the switch. The folder was made first, so its
    // fallback object is met before "third".
    ASSERT_EQ(firstLine(sw->registerState(sw)), "");

    ASSERT_EQ(sw->getStates().getCount(), 1);
    const CStateSwitch::CState& state = sw->getStates()[0];
    EXPECT_EQ(describeGroups(state.conditionGroups), "ui.mode[0]=1");
    EXPECT_TRUE(state.tag.isEmpty());
    // The key is the target text exactly as written, with both blanks and the paths unresolved. A
    // lookup with a single blank would name another key.
    const CObject::CAttributeMap* applied = CObject::valueOf(state.targetAttributes, CString("^a  ^b"));
    ASSERT_NE(applied, nullptr);
    std::vector<std::string> seen;
    for (auto it = applied->begin(); it != applied->end(); ++it) {
        CString text;
        it.value().getStringConst(text, CString());
        seen.push_back(str(it.key()) + ":" + std::to_string(it.value().getType()) + ":" + str(text));
    }
    // The map yields its keys sorted, with the empty name first, not in the order of state-attrs
    // ("count", "", "title", "flag"). The type shows that values are stored typed: "12" as Int and
    // "true" as Bool. The empty attribute has no value and is kept as Undef.
    EXPECT_EQ(seen, (std::vector<std::string>{ ":" + std::to_string(CAttribute::Undef) + ":",
                                               "count:" + std::to_string(CAttribute::Int) + ":12",
                                               "flag:" + std::to_string(CAttribute::Bool) + ":true",
                                               "title:" + std::to_string(CAttribute::String) + ":twelve" }));

    const CStateSwitch::CState& fallback = sw->getFallbackState();
    EXPECT_EQ(str(fallback.tag), "test:panel-b");
    const CObject::CAttributeMap* fallbackApplied = CObject::valueOf(fallback.targetAttributes, CString("^a"));
    ASSERT_NE(fallbackApplied, nullptr);
    // Both objects without "if" use the target "^a", so their values share one map: "title" from
    // the two of them is a single entry, where "y" replaces "x", and "colour" is the second.
    EXPECT_EQ(fallbackApplied->getCount(), 2);
    CString title, colour;
    fallbackApplied->findNode(CString("title"))->value.getStringConst(title, CString());
    fallbackApplied->findNode(CString("colour"))->value.getStringConst(colour, CString());
    EXPECT_EQ(str(title), "y");
    EXPECT_EQ(str(colour), "red");
}

} // namespace
} // namespace lumo::switchtest
