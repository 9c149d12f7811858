// Replacement of a state switch's targets by run-time templates: the switch of a mode each, a
// failed creation that logs, returns its error and makes the targets again from the current tag,
// two targets rolled back together, and the first replacement, which has nothing to go back to.
#include "StateSwitchFixture.h"

LUMO_SOURCE_FILE("Tests/UI/TestStateSwitchReplace")

namespace lumo::switchtest {
namespace {

using StateSwitchReplaceTest = StateSwitchTest;

bool anyLineHas(const Strings& lines, const std::string& text)
{
    for (const std::string& line : lines)
        if (line.find(text) != std::string::npos)
            return true;
    return false;
}

// Switch "replacer" on ui.slot.cab: pan 1 names "test:broken", pan -1 "test:panel-b" (and titles
// the new object "b"), the fallback "test:panel-a".
TEST_F(StateSwitchReplaceTest, ATagPerStateAndAFailedCreationRestoresTheCurrentOne)
{
    CStateSwitch* sw = switchNamed("ui.replacer");
    ASSERT_NE(sw, nullptr);
    const struct {
        const char* name;
        double pan;
        const char* kind;   // of ui.slot.cab afterwards
        const char* title;  // of ui.slot.cab afterwards
        const char* tag;    // the switch's current tag afterwards
        bool failed;
    } steps[] = {
        { "to b, titled after the replacement", -1, "b", "b", "test:panel-b", false },
        { "broken: b made again", 1, "b", "", "test:panel-b", true },
        { "fallback: a with its inner object", 0, "a", "", "test:panel-a", false },
        { "broken: a made again", 1, "a", "", "test:panel-a", true },
        { "to b again", -1, "b", "b", "test:panel-b", false },
    };
    // Built with pan 0: the fallback's template replaced the description's object.
    EXPECT_EQ(attr("ui.slot.cab", "kind"), "a");
    EXPECT_EQ(str(sw->getCurrentTag()), "test:panel-a");
    for (const auto& step : steps) {
        SCOPED_TRACE(step.name);
        // A mark shows whether the object was made again (the pool may give it the same address).
        CObject* cab = ui->findObject(CString("ui.slot.cab"));
        ASSERT_NE(cab, nullptr);
        ASSERT_EQ(firstLine(cab->setAttribute(CString("mark"), CString("old"), true)), "");
        write(panKnob, 0, step.pan);
        EXPECT_EQ(attr("ui.slot.cab", "mark"), "");
        EXPECT_EQ(attr("ui.slot.cab", "kind"), step.kind);
        EXPECT_EQ(attr("ui.slot.cab", "title"), step.title);
        EXPECT_EQ(str(sw->getCurrentTag()), step.tag);
        // One object of that name, and no half-built one left beside it.
        EXPECT_EQ(ui->findObject(CString("ui.slot"))->getChilds().getCount(), 1);
        EXPECT_EQ(ui->findObject(CString("ui.slot.cab.orphan")), nullptr);
        if (std::string(step.kind) == "a") {
            EXPECT_EQ(attr("ui.slot.cab.inner", "kind"), "a-inner");
        }
        const Strings lines = console.take();
        EXPECT_EQ(anyLineHas(lines, "Unable to replace 'ui.slot.cab' by 'test:broken' // ui.replacer"), step.failed);
        EXPECT_EQ(anyLineHas(lines, "Parent object does not support ui-param."), step.failed);
    }
}

// Switch "pair" on ui.left.cab and ui.right.cab: "test:fussy", named while gain's element 2 is
// 10, is refused below ui.right. The first
// target, already replaced, goes back to the current tag with the failed one.
TEST_F(StateSwitchReplaceTest, AFailureRollsEveryReplacedTargetBack)
{
    CStateSwitch* sw = switchNamed("ui.pair");
    ASSERT_NE(sw, nullptr);
    EXPECT_EQ(attr("ui.left.cab", "kind"), "a");
    EXPECT_EQ(attr("ui.right.cab", "kind"), "a");

    const std::vector<std::string> lines = errorLines(sw->replaceObject(CString("test:fussy")));
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines[0], "Refused below this parent.");
    EXPECT_TRUE(anyLineHas(lines, " // ui.pair"));
    EXPECT_EQ(attr("ui.left.cab", "kind"), "a");
    EXPECT_EQ(attr("ui.right.cab", "kind"), "a");
    EXPECT_EQ(dynamic_cast<CFussy*>(ui->findObject(CString("ui.left.cab"))), nullptr);
    EXPECT_EQ(str(sw->getCurrentTag()), "test:panel-a");
    EXPECT_TRUE(anyLineHas(console.take(), "Unable to replace 'ui.right.cab' by 'test:fussy' // ui.pair"));

    // Through the parameter: the same failure, reported back to the handle that saw the change.
    write(gainKnob, 2, 10.0);
    EXPECT_EQ(attr("ui.left.cab", "kind"), "a");
    EXPECT_EQ(attr("ui.right.cab", "kind"), "a");
    EXPECT_EQ(str(sw->getCurrentTag()), "test:panel-a");

    // Without the refusal both are replaced.
    ASSERT_EQ(firstLine(ui->findObject(CString("ui.right"))->setAttribute(CString("refuse"), CString("false"), true)), "");
    EXPECT_EQ(firstLine(sw->replaceObject(CString("test:fussy"))), "");
    EXPECT_NE(dynamic_cast<CFussy*>(ui->findObject(CString("ui.left.cab"))), nullptr);
    EXPECT_NE(dynamic_cast<CFussy*>(ui->findObject(CString("ui.right.cab"))), nullptr);
    EXPECT_EQ(str(sw->getCurrentTag()), "test:fussy");
    console.take();

    // A restore that fails too leaves no tag, and the next replacement makes both targets anew.
    ASSERT_EQ(firstLine(ui->findObject(CString("ui.left"))->setAttribute(CString("refuse"), CString("true"), true)), "");
    EXPECT_EQ(firstLine(sw->replaceObject(CString("test:broken"))), "Parent object does not support ui-param.");
    EXPECT_EQ(ui->findObject(CString("ui.left.cab")), nullptr);
    EXPECT_NE(dynamic_cast<CFussy*>(ui->findObject(CString("ui.right.cab"))), nullptr);
    EXPECT_TRUE(sw->getCurrentTag().isEmpty());
    EXPECT_TRUE(anyLineHas(console.take(), "Unable to restore 'ui.left.cab' from 'test:fussy' // ui.pair"));
    EXPECT_EQ(firstLine(sw->replaceObject(CString("test:panel-a"))), "");
    EXPECT_EQ(attr("ui.left.cab", "kind"), "a");
    EXPECT_EQ(attr("ui.right.cab", "kind"), "a");
    EXPECT_EQ(str(sw->getCurrentTag()), "test:panel-a");
}

// Switch "untagged" has never replaced ui.bare.cab: a failed first replacement leaves no object
// and no tag; the next replacement makes the target where its name says.
TEST_F(StateSwitchReplaceTest, TheFirstReplacementHasNothingToRestore)
{
    CStateSwitch* sw = switchNamed("ui.untagged");
    ASSERT_NE(sw, nullptr);
    EXPECT_EQ(attr("ui.bare.cab", "kind"), "start");
    EXPECT_TRUE(sw->getCurrentTag().isEmpty());

    const std::vector<std::string> lines = errorLines(sw->replaceObject(CString("test:broken")));
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines[0], "Parent object does not support ui-param.");
    EXPECT_EQ(ui->findObject(CString("ui.bare.cab")), nullptr);
    EXPECT_EQ(ui->findObject(CString("ui.bare"))->getChilds().getCount(), 0);
    EXPECT_TRUE(sw->getCurrentTag().isEmpty());
    EXPECT_TRUE(anyLineHas(console.take(), "Unable to replace '^bare.cab' by 'test:broken' // ui.untagged"));

    EXPECT_EQ(firstLine(sw->replaceObject(CString("test:panel-b"))), "");
    EXPECT_EQ(attr("ui.bare.cab", "kind"), "b");
    EXPECT_EQ(str(sw->getCurrentTag()), "test:panel-b");
    // The same tag again changes nothing.
    ASSERT_EQ(firstLine(ui->findObject(CString("ui.bare.cab"))->setAttribute(CString("mark"), CString("kept"), true)), "");
    EXPECT_EQ(firstLine(sw->replaceObject(CString("test:panel-b"))), "");
    EXPECT_EQ(attr("ui.bare.cab", "mark"), "kept");
}

// A target that holds the switch (itself, an ancestor, the root) is refused and stays.
TEST_F(StateSwitchReplaceTest, ATargetHoldingTheSwitchIsRefused)
{
    for (const char* target : { ".", "^", "/" }) {
        SCOPED_TRACE(target);
        CStateSwitch* sw = madeSwitch("selfish", { { "target", target } });
        ASSERT_NE(sw, nullptr);
        const std::vector<std::string> lines = errorLines(sw->replaceObject(CString("test:panel-a")));
        ASSERT_FALSE(lines.empty());
        EXPECT_EQ(lines[0].rfind("Unable to replace '", 0), 0u) << lines[0];
        EXPECT_NE(lines[0].find("', which holds the switch"), std::string::npos) << lines[0];
        EXPECT_EQ(ui->findObject(CString("ui.selfish")), sw);
        EXPECT_TRUE(sw->getCurrentTag().isEmpty());
        sw->release();
    }
}

} // namespace
} // namespace lumo::switchtest
