// The state switch over real bridges: evaluation with half-away rounding, element offsets and
// inactive handles; application of every holding state in order, else the fallback, set again at
// every change; and a condition on a relative bridge path, which compares like any other.
#include "StateSwitchFixture.h"

LUMO_SOURCE_FILE("Tests/UI/TestStateSwitch")

namespace lumo::switchtest {
namespace {

TEST_F(StateSwitchTest, EvaluationRoundsHalfAwayAndReadsOffsets)
{
    const struct {
        const char* name;
        const char* element; // the switch's "element"
        const char* text;
        bool onPan; // else gain
        double value; // written to the knob's element 0 first; NaN: nothing written
        bool holds;
    } cases[] = {
        { "0.5 counts as 1", "0", "ui.gain == 1", false, 0.5, true },
        { "0.49 counts as 0", "0", "ui.gain == 0", false, 0.49, true },
        { "-0.5 counts as -1", "0", "ui.pan == -1", true, -0.5, true },
        { "-0.49 counts as 0", "0", "ui.pan != -1", true, -0.49, true },
        { "offset on the switch's element", "1", "ui.gain[1] == 3", false, NAN, true },
        { "negated list", "0", "ui.gain[2] != 1 2 3", false, NAN, false },
        { "second group holds", "0", "ui.gain = 7 | ui.mode = 2", false, NAN, true },
        { "a failing condition ends its group", "0", "ui.gain = 1 & ui.mode = 3 | ui.mode = 1",
          false, NAN, false },
        { "inactive handles compare 0", "-1", "ui.gain == 0 & ui.mode == 0", false, NAN, true },
        { "and not their value", "-1", "ui.mode = 2", false, NAN, false },
    };
    int index = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CUIParam* knob = c.onPan ? panKnob : gainKnob;
        const double before = knob->getRealValue(0, -1)[0];
        if (!std::isnan(c.value))
            write(knob, 0, c.value);
        const std::string name = "eval" + std::to_string(index++);
        CStateSwitch* sw = madeSwitch(name.c_str(), { { "element", c.element } });
        ASSERT_NE(sw, nullptr);
        CStateSwitch::CConditionGroups groups;
        ASSERT_EQ(firstLine(sw->buildExpression(CString(c.text), groups)), "");
        EXPECT_EQ(sw->evaluateExpression(groups), c.holds);
        if (!std::isnan(c.value))
            write(knob, 0, before);
    }
    EXPECT_EQ(console.take(), Strings{});
}

// Switch "modes": "= 0 1" colours the lamp red, a nested state on gain's element 1 == 3 or mode 3
// titles lamp and sign "three", mode 1 colours it amber; otherwise the fallback colours the lamp
// grey and titles the sign "plain". Before each step the test scribbles over every attribute,
// so that each row shows exactly what the application set again.
TEST_F(StateSwitchTest, EveryHoldingStateInOrderElseTheFallback)
{
    // Built with mode 2 and gain's element 1 at 2: only the fallback holds.
    EXPECT_EQ(attr("ui.lamp", "colour"), "grey");
    EXPECT_EQ(attr("ui.lamp", "title"), "none");
    EXPECT_EQ(attr("ui.sign", "title"), "plain");

    const struct {
        const char* name;
        double mode;
        double gain1; // NaN: not written
        const char* lampColour;
        const char* lampTitle;
        const char* signTitle;
    } steps[] = {
        { "first state", 0, NAN, "red", "-", "-" },
        { "first and third, the later overriding", 1, NAN, "amber", "-", "-" },
        { "the nested state's second group", 3, NAN, "-", "three", "three" },
        { "the nested state's first group", 2, 3, "-", "three", "three" },
        { "2.5 rounds to 3", NAN, 2.5, "-", "three", "three" },
        { "2.49 rounds to 2: the fallback", NAN, 2.49, "grey", "-", "plain" },
        { "all three states", 1, 3, "amber", "three", "three" },
        { "a change elsewhere applies again", NAN, 9, "amber", "-", "-" },
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.name);
        for (const char* path : { "ui.lamp", "ui.sign" })
            for (const char* name : { "colour", "title" })
                ASSERT_EQ(firstLine(ui->findObject(CString(path))->setAttribute(CString(name), CString("-"), true)), "");
        // Gain first: each row's intermediate state is then one of the rows' own.
        if (!std::isnan(step.gain1))
            write(gainKnob, 1, step.gain1);
        if (!std::isnan(step.mode))
            write(modeKnob, 0, step.mode);
        EXPECT_EQ(attr("ui.lamp", "colour"), step.lampColour);
        EXPECT_EQ(attr("ui.lamp", "title"), step.lampTitle);
        EXPECT_EQ(attr("ui.sign", "title"), step.signTitle);
    }
    // Mode 0 also reaches the fixture's other switches; this one reports nothing.
    for (const std::string& line : console.take())
        EXPECT_EQ(line.find("ui.modes"), std::string::npos) << line;
}

// The product's disabling pair, written with a relative bridge path: the condition is keyed by
// the bridge's full name, so it compares the value (element 1 of the selected group) and never
// reports a missing handle.
TEST_F(StateSwitchTest, ARelativeBridgePathComparesTheValue)
{
    CStateSwitch* sw = switchNamed("ui.reverb-switch");
    ASSERT_NE(sw, nullptr);
    ASSERT_EQ(sw->getStates().getCount(), 1);
    EXPECT_EQ(str(sw->getStates()[0].conditionGroups[0][0].bridgeName), "ui.gain");
    ASSERT_EQ(sw->getWatchedParams().getCount(), 1);
    EXPECT_NE(sw->getWatchedParams().findNode(CString("ui.gain")), nullptr);

    // Element 1 of group 0 is 2: enabled (the description's "false" is stored as no value).
    EXPECT_FALSE(ui->findObject(CString("ui.reverb"))->getBoolAttribute(CString("is-disabled")));
    write(gainKnob, 1, 0.0);
    EXPECT_TRUE(ui->findObject(CString("ui.reverb"))->getBoolAttribute(CString("is-disabled")));
    // Group 1's element 1 is 5.
    ASSERT_EQ(firstLine(selector->setGroupIndex(1)), "");
    drain();
    EXPECT_FALSE(ui->findObject(CString("ui.reverb"))->getBoolAttribute(CString("is-disabled")));
    ASSERT_EQ(firstLine(selector->setGroupIndex(0)), "");
    drain();
    EXPECT_TRUE(ui->findObject(CString("ui.reverb"))->getBoolAttribute(CString("is-disabled")));
    for (const std::string& line : console.take())
        EXPECT_EQ(line.find("No UIParam"), std::string::npos) << line;
}

// A switch that is not complete applies its states only when forced.
TEST_F(StateSwitchTest, BeforeCompletionOnlyAForcedApplication)
{
    CStateSwitch* sw = madeSwitch("early", { { "bridge", "ui.mode" } });
    ASSERT_NE(sw, nullptr);
    ASSERT_NE(addInitialised(sw, CStateSwitch::StateDataTag, "on",
                             { { "if", "2" }, { "state-target", "ui.sign" }, { "state-attrs", "title" }, { "title", "early" } }),
              nullptr);
    ASSERT_EQ(firstLine(sw->registerState(sw->findObject(CString(".on")))), "");
    ASSERT_LT(sw->getInitState(), 4);
    EXPECT_EQ(firstLine(sw->updateFromUIParam(false)), "");
    EXPECT_EQ(attr("ui.sign", "title"), "plain");
    EXPECT_EQ(firstLine(sw->updateFromUIParam(true)), "");
    EXPECT_EQ(attr("ui.sign", "title"), "early");
}

TEST_F(StateSwitchTest, AMissingStateTargetStopsTheApplication)
{
    CStateSwitch* sw = madeSwitch("lost", {});
    ASSERT_NE(sw, nullptr);
    CStateSwitch::CState state;
    state.targetAttributes[CString("ui.sign ui.gone ui.lamp")][CString("title")] = CString("x");
    const std::vector<std::string> lines = errorLines(sw->setState(state));
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines[0], "Unable to find object 'ui.gone' ('ui.gone')");
    EXPECT_EQ(attr("ui.sign", "title"), "x");
    EXPECT_EQ(attr("ui.lamp", "title"), "none");
}

} // namespace
} // namespace lumo::switchtest
