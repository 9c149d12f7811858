// Channel-group copy and reset on the real engine side: the target read from the list item, the
// undo names with and without a title, the group the selector shows, included controllers,
// undoing a whole copy in one step, unresolved bridges, and the faults mended here (a target at
// or above the group count, a missing selector or client).
#include "GestureFixture.h"

#include <algorithm>

// Sends copy, reset and group-change events to parameter group controllers and judges them by the
// undo history, the stored gain and pan values and the console. The fixture provides a selector
// showing group 0 and an engine with three groups, and each test builds its controllers from short
// child lists. Values are scrambled first so that the groups differ, then an event is sent, and
// pending work is drained before most of the stored values are read. Controllers find the
// selector, the client and each other by path, so the order in which a test creates them matters.
LUMO_SOURCE_FILE("Tests/UI/Controls/TestParamGroupController")

namespace lumo::gesturetest {
namespace {

class ParamGroupControllerTest : public GestureTest {
protected:
    void SetUp() override
    {
        GestureTest::SetUp();
        selector = dynamic_cast<CParamGroupSelector*>(
            addInitialised(ui, CParamGroupSelector::Tag, "groupsel", {{"group-index", "0"}}));
        ASSERT_NE(selector, nullptr);
        // The fixture's engine has three groups.
        client->groupCount = 3;
        // Drops whatever set-up logged, so a test that reads the console sees only its own
        // messages.
        console.take();
    }

    // A controller with children naming bridges ("b:<path>") or other controllers ("o:<path>").
    CParamGroupController* groupController(const char* name, const char* title, std::vector<std::string> children,
                                           const char* selectorPath = "ui.groupsel",
                                           const char* clientPath = "ui.interface-client")
    {
        CObject::CAttributeMap attrs;
        attrs[CString("group-selector")] = CString(selectorPath);
        attrs[CString("interface-client")] = CString(clientPath);
        attrs[CString("title")] = CString(title);
        CObject* made = nullptr;
        // A failed creation is recorded here and gives null, which is why callers assert the
        // result before using it.
        if (long error = ui->addChild(made, CString(CParamGroupController::Tag), CString(name), true)) {
            ADD_FAILURE() << firstLine(error);
            return nullptr;
        }
        EXPECT_EQ(firstLine(made->setAttributes(attrs, false)), "");
        EXPECT_EQ(firstLine(made->init()), "");
        EXPECT_EQ(firstLine(made->initAttrs()), "");
        int i = 0;
        // The children go in after the controller's attributes and before its initChilds, so that
        // call finds the whole list in place. Adding one later would leave it out of that pass.
        for (const std::string& child : children) {
            // The first two characters choose the attribute and the rest is the path: "b:ui.gain"
            // becomes bridge = "ui.gain". Any prefix other than "b:" gives an object, so "n:"
            // makes a child whose object path is empty.
            const std::string key = child.substr(0, 2) == "b:" ? "bridge" : "object";
            const std::string childName = "item" + std::to_string(i++);
            addInitialised(made, "test:plain", childName.c_str(), {{key.c_str(), child.substr(2).c_str()}});
        }
        EXPECT_EQ(firstLine(made->initChilds()), "");
        return dynamic_cast<CParamGroupController*>(made);
    }

    // Expects the event to return no error, so even ignored input such as a bad copy target must
    // succeed quietly. The value is read only when a key is given.
    void send(CObject* target, const char* event, const char* key = nullptr, const char* value = nullptr)
    {
        CObject::CAttributeMap params;
        if (key != nullptr)
            params[CString(key)] = CString(value);
        EXPECT_EQ(firstLine(target->runEvent(CString(event), params)), "") << event;
    }

    void scramble()
    {
        // Gain becomes 1.5, 2.5 and 3.5 in groups 0 to 2, and pan -0.5, -0.25 and 0. No two groups
        // are alike, so a copy between them always shows, and calling this again wipes out what
        // the previous case did.
        for (int g = 0; g < 3; ++g) {
            gainBridge->setRealValue(g, 0, CSubDouble(1.5 + g));
            gainBridge->setRealValue(g, 2, CSubDouble(7.5 + g));
            panBridge->setRealValue(g, 0, CSubDouble(-0.5 + 0.25 * g));
        }
        drain();
    }

    CParamGroupSelector* selector = nullptr;
};

TEST_F(ParamGroupControllerTest, CopyTargetsAndNamesTable)
{
    CParamGroupController* titled = groupController("titled", "Tone", {"b:ui.gain", "b:ui.pan"});
    CParamGroupController* plain = groupController("plain", "", {"b:ui.gain"});
    ASSERT_NE(titled, nullptr);
    ASSERT_NE(plain, nullptr);
    struct Case {
        const char* name;
        CParamGroupController* controller;
        const char* text;
        const char* step; // null: nothing happens
        // Zero-based, while the number in the text counts from one: "Side;3" means group 2. The
        // label before the number does not matter, since "Group 3;3" still yields a step naming
        // Side.
        int target;
    } cases[] = {
        {"label and 2", titled, "Aux;2", "Group Main to Aux copy (Tone)", 1},
        {"2 alone", titled, "2", "Group Main to Aux copy (Tone)", 1},
        {"no title", plain, "Side;3", "Group Main to Side copy", 2},
        {"the last ';' counts", plain, "Group 3;3", "Group Main to Side copy", 2},
        {"current group", titled, "Main;1", nullptr, -1},
        {"non-numeric ending", titled, "x;0", nullptr, -1},
        {"zero", titled, "B;0", nullptr, -1},
        {"not a number", titled, "Aux;two", nullptr, -1},
        {"empty", titled, "", nullptr, -1},
        {"beyond the group count", titled, "Far;4", nullptr, -1},
        {"far beyond", titled, "Far;2147483647", nullptr, -1},
        {"lowest int", titled, "Far;-2147483648", nullptr, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        scramble();
        const Strings before = history();
        // Cases without a target read group 1 merely to pass a valid index; the value is not used
        // for them.
        const auto gainBefore = stored(gain, c.target < 0 ? 1 : c.target);
        send(c.controller, "copy-group", "text", c.text);
        drain();
        // A refused target, or the current group itself, must add no undo step at all, not even an
        // empty one.
        if (c.step == nullptr) {
            EXPECT_EQ(history(), before);
            continue;
        }
        // Asserted rather than expected, because the checks below take the last step to be this
        // copy.
        ASSERT_EQ(history().size(), before.size() + 1);
        EXPECT_EQ(history().back(), c.step);
        EXPECT_EQ(stored(gain, c.target), stored(gain, 0));
        // Shows that the copy really wrote something: for group 1 the gain goes from 2.5 to 1.5.
        EXPECT_NE(stored(gain, c.target), gainBefore);
        // The untitled controller lists only the gain, so pan is compared for the titled one
        // alone.
        if (c.controller == titled) {
            EXPECT_EQ(stored(pan, c.target), stored(pan, 0));
        }
    }
}

TEST_F(ParamGroupControllerTest, ResetNamesFollowTheTitleAndTheSelectorsGroup)
{
    // Created before the main controller, which takes over this one's references while it is being
    // set up.
    CParamGroupController* eq = groupController("eq-controller", "Equalizer", {"b:ui.gain"});
    CParamGroupController* main = groupController("param-group-controller", "", {"b:ui.pan", "o:ui.eq-controller"});
    ASSERT_NE(eq, nullptr);
    ASSERT_NE(main, nullptr);
    // One reference of its own for pan and one taken from the included controller for gain.
    ASSERT_EQ(main->getBridgeReferences().getCount(), 2);
    scramble();
    send(eq, "reset-group");
    EXPECT_EQ(history().back(), "Equalizer (Main) reset");
    // Only the group shown is reset: group 0 goes from 1.5 to 1.0, while group 1 keeps its
    // scrambled 2.5.
    EXPECT_EQ(gainOf(0)[0], 1.0);
    EXPECT_EQ(gainOf(1)[0], 2.5);
    // The main controller resets its own and the included controller's parameters in one step.
    scramble();
    // Counted after scrambling, so that only the reset can account for the one extra step.
    const size_t steps = history().size();
    ASSERT_EQ(firstLine(selector->setGroupIndex(2)), "");
    // Neither controller was sent an event; both follow the selector they share.
    EXPECT_EQ(main->getCurrentGroup(), 2);
    EXPECT_EQ(eq->getCurrentGroup(), 2);
    send(main, "reset-group");
    ASSERT_EQ(history().size(), steps + 1);
    EXPECT_EQ(history().back(), "Group Side reset");
    EXPECT_EQ(gainOf(2)[0], 7.0); // the group's own default
    drain();
    CSubDouble panValue;
    panBridge->getRealValue(2, 0, panValue);
    EXPECT_EQ(panValue[0], 0.0);
    EXPECT_EQ(gainOf(0)[0], 1.5);
    // Copies act on the selector's group too.
    send(main, "copy-group", "text", "Main;1");
    // The source is the selector's group 2, and "Main;1" gives target 0.
    EXPECT_EQ(history().back(), "Group Side to Main copy");
    EXPECT_EQ(stored(gain, 0), stored(gain, 2));
}

TEST_F(ParamGroupControllerTest, GroupChangeReadsItsIndex)
{
    CParamGroupController* c = groupController("c", "", {"b:ui.gain"});
    ASSERT_NE(c, nullptr);
    struct Case {
        const char* index;
        int group;
    } cases[] = {{"2", 2}, {"1", 1}, {"x", 0}, {"#2", 2}};
    // The index is zero-based here, unlike the copy text. The order matters for "x": the group is
    // 1 just before it, so reading 0 shows that the bad text set group 0 and did not leave the old
    // one.
    for (const Case& k : cases) {
        send(c, "group-change", "index", k.index);
        EXPECT_EQ(c->getCurrentGroup(), k.group) << k.index;
    }
}

TEST_F(ParamGroupControllerTest, UndoingACopyRestoresEveryListedParameterInOneStep)
{
    CParamGroupController* c = groupController("c", "Tone", {"b:ui.gain", "b:ui.pan", "b:ui.nowhere"});
    ASSERT_NE(c, nullptr);
    scramble();
    const auto gainBefore = stored(gain, 1);
    const auto panBefore = stored(pan, 1);
    const size_t steps = history().size();
    // Clears what building the controller logged about the unresolved bridge, so the check below
    // covers the copy alone.
    console.take();
    send(c, "copy-group", "text", "Aux;2");
    drain();
    // The unresolved bridge is skipped without a word.
    EXPECT_TRUE(console.take().empty());
    ASSERT_EQ(history().size(), steps + 1);
    EXPECT_EQ(stored(gain, 1), stored(gain, 0));
    EXPECT_EQ(stored(pan, 1), stored(pan, 0));
    // The position counts applied steps, so returning to the count from before the copy undoes
    // exactly that one step, for gain and pan together.
    client->setUndoHistoryPos(static_cast<int>(steps));
    drain();
    EXPECT_EQ(stored(gain, 1), gainBefore);
    EXPECT_EQ(stored(pan, 1), panBefore);

    // The same for a reset, in the group the selector shows.
    client->setUndoHistoryPos(static_cast<int>(steps) + 1);
    drain();
    scramble();
    ASSERT_EQ(firstLine(selector->setGroupIndex(1)), "");
    const auto gainScrambled = stored(gain, 1);
    const auto panScrambled = stored(pan, 1);
    const size_t resetAt = history().size();
    send(c, "reset-group");
    ASSERT_EQ(history().size(), resetAt + 1);
    EXPECT_EQ(history().back(), "Tone (Aux) reset");
    EXPECT_NE(stored(gain, 1), gainScrambled);
    client->setUndoHistoryPos(static_cast<int>(resetAt));
    drain();
    EXPECT_EQ(stored(gain, 1), gainScrambled);
    EXPECT_EQ(stored(pan, 1), panScrambled);
}

TEST_F(ParamGroupControllerTest, IncludedControllersGiveTheReferencesTheyHoldAlready)
{
    CParamGroupController* first = groupController("first", "A", {"b:ui.gain"});
    // The third child names a controller that does not exist yet, and the last has an empty path.
    // Neither adds a reference, and creating "later" afterwards does not fill the gap.
    CParamGroupController* both = groupController("both", "", {"b:ui.pan", "o:ui.first", "o:ui.later", "o:ui.groups", "n:"});
    CParamGroupController* later = groupController("later", "B", {"b:ui.mode"});
    ASSERT_NE(first, nullptr);
    ASSERT_NE(both, nullptr);
    ASSERT_NE(later, nullptr);
    ASSERT_EQ(both->getBridgeReferences().getCount(), 2);
    // References follow the order of the children: its own pan first, then the gain taken from the
    // included controller.
    EXPECT_EQ(both->getBridgeReferences()[0]->get(), panBridge);
    EXPECT_EQ(both->getBridgeReferences()[1]->get(), gainBridge);
    // The copy is its own object.
    EXPECT_NE(both->getBridgeReferences()[1], first->getBridgeReferences()[0]);
    // Releasing empties this controller's list only. The included controller still resolves its
    // gain, because the two hold separate reference objects.
    both->releaseListeners();
    EXPECT_EQ(both->getBridgeReferences().getCount(), 0);
    EXPECT_EQ(first->getBridgeReferences()[0]->get(), gainBridge);
}

// Mended: a missing selector starts at group 0 without asking it; a missing client makes the
// commands report once and do nothing.
TEST_F(ParamGroupControllerTest, WithoutSelectorOrClient)
{
    CParamGroupController* noSelector = groupController("no-selector", "", {"b:ui.gain"}, "ui.nowhere");
    ASSERT_NE(noSelector, nullptr);
    EXPECT_EQ(noSelector->getCurrentGroup(), 0);
    // The unresolved path is reported while the controller is built, and taking the messages also
    // clears them for the steps below.
    EXPECT_FALSE(console.take().empty());
    scramble();
    send(noSelector, "reset-group");
    EXPECT_EQ(history().back(), "Group Main reset");

    CParamGroupController* noClient = groupController("no-client", "", {"b:ui.gain"}, "ui.groupsel", "ui.none");
    ASSERT_NE(noClient, nullptr);
    console.take();
    scramble();
    const Strings before = history();
    send(noClient, "reset-group");
    const Strings reset = console.take();
    send(noClient, "copy-group", "text", "Aux;2");
    const Strings copy = console.take();
    EXPECT_EQ(history(), before);
    EXPECT_EQ(gainOf(0)[0], 1.5);
    EXPECT_FALSE(reset.empty());
    // Both commands report the same thing, and the next check wants the first message just once in
    // that report.
    EXPECT_EQ(reset, copy);
    EXPECT_EQ(std::count(reset.begin(), reset.end(), reset.front()), 1);
}

TEST_F(ParamGroupControllerTest, TargetGroupOfTable)
{
    struct Case {
        const char* text;
        int target;
    } cases[] = {{"Aux;2", 1}, {"2", 1}, {"a;b;3", 2}, {"x;0", -1}, {"x;", -1}, {";", -1}, {"-1", -1},
                 {"#3", 2}, {"Aux;2 ", -1}, {"2147483647", 2147483646}, {"-2147483648", -1}};
    // The number is what follows the last ';', or the whole text if there is none, less one:
    // "a;b;3" gives 2. Trailing characters spoil it, as in "Aux;2 ", and results below zero become
    // -1. The group count plays no part here, so 2147483647 gives 2147483646 and the copy command
    // has to refuse it.
    for (const Case& c : cases)
        EXPECT_EQ(CParamGroupController::targetGroupOf(CString(c.text)), c.target) << c.text;
}

TEST_F(ParamGroupControllerTest, HandlerNamesAreTheObjectsAndTheThreeEvents)
{
    CObjectHandlers base, own;
    CObject::registerHandlers(base);
    CParamGroupController::registerHandlers(own);
    Strings added;
    // Keeps the events that the base object does not register. The expected names stand in the
    // order in which the map is walked.
    for (auto it = own.eventHandlers.begin(); it != own.eventHandlers.end(); ++it)
        if (base.eventHandlers.findNode(it.key()) == nullptr)
            added.push_back(str(it.key()));
    EXPECT_EQ(added, (Strings{"copy-group", "group-change", "reset-group"}));
    EXPECT_EQ(own.attrHandlers.getCount(), base.attrHandlers.getCount());
}

} // namespace
} // namespace lumo::gesturetest
