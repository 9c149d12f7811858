// The editor-side parameter on real bridges and the real engine side: initialisation and its
// errors, activity, the "param-change" filter, held updates, nested brackets and the lazy start,
// the attribute modes' four-decimal texts, the group copy and rebinding.
#include "ParamBridgeFixture.h"

#include "CParamGroupSelector.h"

#include <algorithm>
#include <cmath>

// Exercises CUIParam handles end to end: tests create them under a recording owner, bind them to
// bridges or to a plain attribute, and compare the owner's register, activate, deactivate and
// update lines with the expected sequence. Values written through a handle are checked in the
// engine's storage and the undo history, while engine-side changes are either fed straight to a
// bridge or delivered by draining the client. The owner's record is shared by the handles of a
// test and emptied by each take(), so a take() whose result is dropped marks where the interesting
// part begins. An update line gives the handle's name, the first element and the count, and "0 0"
// stands for a full update.
LUMO_SOURCE_FILE("Tests/UI/TestUIParam")

namespace lumo::bridgetest {
namespace {

// The real selector, its group set by the test through its local index.
class TestGroupSelector : public CParamGroupSelector {
public:
    static CObject* create() { return new TestGroupSelector; }
    // Returns the error of the group change; the tests pass it through firstLine and expect an
    // empty text on success.
    long select(int index) { return setGroupIndex(index); }
};

// A function-local static gives one table for the whole run. The creator entry keeps being handed
// the same address, and every SetUp registers into that same table again, so repeated registration
// must stay harmless.
CObjectHandlers& selectorHandlers()
{
    static CObjectHandlers table;
    return table;
}

// Adds two bridges and a group selector to the base fixture. The selector starts at index 0, so a
// handle that names it begins on group 0 until a test calls select().
class UIParamTest : public ParamLayerTest {
protected:
    // The order matters: the base builds the tree, the handler table is filled before the creator
    // entry refers to it, and the entry must exist before addInitialised can make a selector from
    // its tag. The last take() drops the console lines of the set-up, so a test sees just its own.
    void SetUp() override
    {
        ParamLayerTest::SetUp();
        CParamGroupSelector::registerHandlers(selectorHandlers());
        creator("test:group-selector", &TestGroupSelector::create, &selectorHandlers());
        gainBridge = bridge("gain", Gain);
        modeBridge = bridge("mode", Mode);
        selector = dynamic_cast<TestGroupSelector*>(addInitialised(ui, "test:group-selector", "groupsel", { { "group-index", "0" } }));
        ASSERT_NE(selector, nullptr);
        console.take();
    }
    // CObject::Creators is static and outlives the test, so the entry is taken out by hand. It
    // goes after the base has torn down, while the base's own clean-up still finds it in place.
    void TearDown() override
    {
        ParamLayerTest::TearDown();
        CObject::Creators.erase(CString("test:group-selector"));
    }

    // One change record of gain's shape, handed to the bridge as the engine would.
    void engineChange(int group, int offset, std::vector<double> values, bool replacing = false)
    {
        // Calls the bridge directly, so the handles hear the change at once, with no client queue
        // and no drain() between.
        gainBridge->onParamChange(change(gainInfo.storageInfo, group, offset, values, replacing));
    }

    // Filled anew by SetUp for each test. The tests treat these as borrowed pointers and release
    // none of them.
    CParamBridge* gainBridge = nullptr;
    CParamBridge* modeBridge = nullptr;
    TestGroupSelector* selector = nullptr;
};

TEST_F(UIParamTest, InitRegistersActivatesUpdatesThenAnnouncesReady)
{
    auto* watcher = dynamic_cast<evtest::CListener*>(addInitialised(ui, "test:listener", "watcher", {}));
    Strings order;
    owner->onUpdate = [&order](CUIParam*) { order.push_back("update"); };
    watcher->action = [&order](evtest::CListener*, CObject::CAttributeMap&) {
        order.push_back("ready");
        return 0L;
    };
    // Listens by name before the handle exists. The ready event is sent during the handle's
    // initialisation, so listening after the next line would miss it.
    watcher->listenObject(CString("ui.knob.value"), CString("ui-param-ready"), CString("on-event"));
    CUIParam* p = handle(owner, "value", { { "bridge", "ui.gain" }, { "element", "1" } });
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(owner->take(), (Strings{ "register value", "activate value", "update value 0 0" }));
    // Both callbacks append to one list, which proves that the owner has had its first full update
    // before anyone is told the handle is ready.
    EXPECT_EQ(order, (Strings{ "update", "ready" }));
    EXPECT_TRUE(p->isActive());
    EXPECT_EQ(p->getRealValue(1, -1)[0], 3.0); // relative element 1 + offset 1
    EXPECT_EQ(p->getElementCount(-1), 3);      // the whole run
    EXPECT_EQ(p->getElementSize(), 1);
    EXPECT_EQ(p->getMaxValue(0), 10.0);
    EXPECT_EQ(p->getDefRealValue(0, 0), 2.0);
    CString text;
    p->getStringValue(0, text, -1, -1, 0);
    EXPECT_EQ(str(text), "2.000");
    EXPECT_EQ(p->getBridge(), gainBridge);
}

TEST_F(UIParamTest, InitErrorsTable)
{
    // Exists just to be a parent that lacks the interface, for the first case.
    addInitialised(ui, "test:plain", "plain", {});
    struct Case {
        const char* name;
        const char* parent;
        std::initializer_list<std::pair<const char*, const char*>> attrs;
        const char* expected;
    } cases[] = {
        { "parent without the interface", "ui.plain", { { "bridge", "ui.gain" } },
          "Parent object does not support ui-param." },
        { "shared attribute of another class", "ui.knob", { { "shared-attribute", "ui.gain" } },
          "Invalid parameter shared attribute 'ui.gain'." },
        { "missing bridge", "ui.knob", { { "bridge", "ui.nothing" } },
          "Name attribute 'bridge' refers to a non-existent object 'ui.nothing' ('ui.nothing')" },
        { "no bridge named", "ui.knob", {}, "Object name attribute 'bridge' cannot be empty." },
        { "selector of another class", "ui.knob", { { "bridge", "ui.gain" }, { "group-selector", "ui.gain" } },
          "Name attribute 'group-selector' refers to object 'ui.gain' ('ui.gain') of incompatible type." },
    };
    for (const Case& c : cases) {
        // Creation can fail and still hand back an object, so the pointer starts null and the loop
        // releases whatever was made.
        CObject* made = nullptr;
        CObject::CAttributeMap map;
        for (const auto& [key, value] : c.attrs)
            map[CString(key)] = CString(value);
        const long error =
            editor->findObject(CString(c.parent))->createChild(made, CString(CUIParam::Tag), CString("p"), false, nullptr, &map);
        // The first line is the message itself; the position lines are looked for in the whole
        // list, since their place in it is not fixed here.
        const Strings lines = streamtest::allLines(error);
        ASSERT_FALSE(lines.empty()) << c.name;
        EXPECT_EQ(lines[0], c.expected) << c.name;
        // The handle's own position line names its source and its full name.
        bool positioned = false;
        // Searching backwards from position 0 can match only at the very start, so this is a
        // prefix test.
        for (const std::string& line : lines)
            positioned = positioned || line.rfind("Sources/UI/CUIParam(", 0) == 0;
        EXPECT_TRUE(positioned) << c.name;
        if (made != nullptr)
            made->release();
    }
}

TEST_F(UIParamTest, ANegativeElementIsInactiveAndReadsZero)
{
    CUIParam* p = handle(owner, "value", { { "bridge", "ui.gain" }, { "element", "-1" } });
    // An inactive handle still registers and still gets its full update, so the owner can draw an
    // empty state.
    EXPECT_EQ(owner->take(), (Strings{ "register value", "deactivate value", "update value 0 0" }));
    EXPECT_FALSE(p->checkActiveState());
    EXPECT_EQ(p->getRealValue(1, -1)[0], 0.0);
    EXPECT_EQ(p->getAutomationValue(1, -1)[0], 0.0);
    EXPECT_EQ(p->getElementCount(-1), 0);
    EXPECT_EQ(p->getMinValue(0), 0.0);
    EXPECT_FALSE(p->isDiscrete(0));
    // Listens on the engine side, to show that the write through an inactive handle is dropped
    // without an error and does not travel any further.
    RecordListener& heard = listen(gain);
    p->setRealValue(1, CSubDouble(4.0), -1);
    EXPECT_TRUE(heard.heard.empty());
    // Activity is reported only when it changes.
    EXPECT_TRUE(owner->take().empty());
    EXPECT_EQ(firstLine(p->setAttribute(CString("element"), 0, true)), "");
    EXPECT_TRUE(p->checkActiveState());
    EXPECT_TRUE(p->checkActiveState());
    // The new element gives the full update first and the activation after it, the reverse of the
    // order at initialisation. The two checkActiveState() calls together add no more than one
    // activation line.
    EXPECT_EQ(owner->take(), (Strings{ "update value 0 0", "activate value" }));
}

TEST_F(UIParamTest, TheDescriptionActivatesWaitingHandles)
{
    // The bridge is made without draining the client, so its description has not arrived yet. The
    // handle therefore starts inactive with element size 0, and drain() is what brings the
    // description in.
    auto* late = dynamic_cast<CParamBridge*>(addInitialised(
        ui, CParamBridge::Tag, "late", { { "interface-client", "ui.interface-client" }, { "param", Pan } }));
    CUIParam* p = handle(owner, "value", { { "bridge", "ui.late" } });
    EXPECT_EQ(owner->take(), (Strings{ "register value", "deactivate value", "update value 0 0" }));
    EXPECT_EQ(p->getElementSize(), 0);
    drain();
    ASSERT_TRUE(late->hasParamInfo());
    const Strings heard = owner->take();
    ASSERT_GE(heard.size(), 2u);
    // Activation has to come before the update, so that the owner already counts the handle as
    // live when it reads the new values.
    EXPECT_EQ(heard[0], "activate value");
    EXPECT_EQ(heard[1], "update value 0 0"); // the redefinition (group 9999) replaces the run
    EXPECT_EQ(p->getElementSize(), 2);
    EXPECT_EQ(p->getRealValue(0, -1)[1], 0.5);
}

TEST_F(UIParamTest, ParamChangeFilterTable)
{
    CUIParam* own = handle(owner, "own", { { "bridge", "ui.gain" } });
    CUIParam* any = handle(owner, "any", { { "bridge", "ui.gain" }, { "is-update-on-any-group", "true" } });
    CUIParam* single = handle(owner, "single", { { "bridge", "ui.mode" }, { "group-selector", "ui.groupsel" } });
    ASSERT_TRUE(own && any && single);
    // Moves the selector before the take(), so the updates caused by the group change are dropped
    // and do not mix with the first case.
    ASSERT_EQ(firstLine(selector->select(1)), "");
    EXPECT_EQ(single->getGroup(), 1);
    owner->take();
    // The redefinition passes the group filter of "own" although 9999 is not its group. A
    // replacing change carrying one value at element 1 is reported as "1 0": the offset is kept,
    // but the count becomes 0. The single-group parameter hears group 0 although its selector
    // stands at 1.
    struct Case {
        const char* name;
        std::function<void()> change;
        Strings expected;
    } cases[] = {
        { "own group", [&] { engineChange(0, 1, { 5 }); }, { "update own 1 1", "update any 1 1" } },
        { "other group", [&] { engineChange(2, 0, { 5, 5 }); }, { "update any 0 2" } },
        { "redefinition", [&] { engineChange(9999, 0, { 1, 2, 3 }); }, { "update own 0 3", "update any 0 3" } },
        { "replacing", [&] { engineChange(0, 1, { 5 }, true); }, { "update own 1 0", "update any 1 0" } },
        { "single group from another group", [&] { modeBridge->onParamChange(change(modeInfo.storageInfo, 0, 0, { 1 })); },
          { "update single 0 1" } },
    };
    // Listeners of one event are reached in no promised order.
    for (Case& c : cases) {
        c.change();
        Strings heard = owner->take();
        std::sort(heard.begin(), heard.end());
        std::sort(c.expected.begin(), c.expected.end());
        EXPECT_EQ(heard, c.expected) << c.name;
    }
}

TEST_F(UIParamTest, AWriteReachesTheOwnerAsEchoThenAsTheEnginesUpdate)
{
    CUIParam* p = handle(owner, "value", { { "bridge", "ui.gain" }, { "element", "1" } });
    CUIParam* other = handle(owner, "other", { { "bridge", "ui.mode" } });
    ASSERT_TRUE(p && other);
    // An update of another bridge waits in the client's queue ...
    owner->take();
    client->changeParam(modeBridge->getListenerId(), change(modeInfo.storageInfo, 0, 0, { 3 }), -1);
    // ... and is delivered inside the next write, after the local echo.
    EXPECT_EQ(firstLine(p->setAutomationValue(1, CSubDouble(0.5), -1)), "");
    // The handle's element 1 plus index 1 is element 2, and automation value 0.5 on a range up to
    // 10 is 5. So 1 2 3 becomes 1 2 5.
    EXPECT_EQ(stored(gain, 0), (Values{ "1", "2", "5" }));
    const Strings heard = owner->take();
    ASSERT_EQ(heard.size(), 3u);
    // Updates name the absolute element 2, not the index 1 given to the write. The owner hears its
    // own write twice, as echo and as the engine's answer, and must cope with the waiting update
    // of "other" in between.
    EXPECT_EQ(heard[0], "update value 2 1");
    EXPECT_EQ(heard[2], "update value 2 1");
    EXPECT_EQ(heard[1], "update other 0 1");
}

TEST_F(UIParamTest, HeldUpdatesComeOutAsRuns)
{
    CUIParam* p = handle(owner, "value", { { "bridge", "ui.gain" } });
    owner->take();
    p->holdUpdates();
    engineChange(0, 2, { 1, 1, 1 });
    engineChange(0, 8, { 1 });
    engineChange(1, 0, { 1 }); // another group: not recorded
    EXPECT_TRUE(owner->take().empty());
    EXPECT_EQ(firstLine(p->unholdUpdates()), "");
    // Elements 2, 3 and 4 join into one run of three; element 8 does not touch them and becomes a
    // run of its own.
    EXPECT_EQ(owner->take(), (Strings{ "update value 2 3", "update value 8 1" }));
    EXPECT_EQ(firstLine(p->unholdUpdates()), ""); // not held: nothing
    EXPECT_TRUE(owner->take().empty());

    // An owner error stops the walk and keeps the record.
    p->holdUpdates();
    engineChange(0, 5, { 1, 1, 1 });
    engineChange(0, 9, { 1 });
    owner->failUpdates = true;
    EXPECT_EQ(firstLine(p->unholdUpdates()), "Owner refused.");
    // The refused call is itself recorded, hence the line for 5 to 7. The run at 9 is not reached.
    EXPECT_EQ(owner->take(), (Strings{ "update value 5 3" }));
    owner->failUpdates = false;
    // Unholding does nothing on a handle that is not held, so the test holds once more before it
    // releases. The kept record is then walked from its start, and the run that was refused comes
    // again.
    p->holdUpdates();
    EXPECT_EQ(firstLine(p->unholdUpdates()), "");
    EXPECT_EQ(owner->take(), (Strings{ "update value 5 3", "update value 9 1" }));

    // A held group change or a replacing change gives one full update.
    CUIParam* q = handle(owner, "grouped", { { "bridge", "ui.gain" }, { "group-selector", "ui.groupsel" } });
    owner->take();
    q->holdUpdates();
    ASSERT_EQ(firstLine(selector->select(2)), "");
    engineChange(2, 1, { 4 });
    EXPECT_EQ(firstLine(q->unholdUpdates()), "");
    // The change of element 1 in group 2 gets no line of its own, because the full update covers
    // it. The handle "value" stays on group 0 and is silent throughout.
    EXPECT_EQ(owner->take(), (Strings{ "update grouped 0 0" }));
}

TEST_F(UIParamTest, NestedBracketsGiveOneUndoStep)
{
    CUIParam* p = handle(owner, "value", { { "bridge", "ui.gain" } });
    p->startChange(false, -1, nullptr);
    p->startChange(true, 2, nullptr); // inner: recorded nowhere
    for (int i = 1; i <= 10; ++i)
        p->setRealValue(0, CSubDouble(i * 0.5), -1);
    // Closes the inner bracket. The history stays empty and the change stays open until the
    // outermost close.
    p->finishChange();
    EXPECT_TRUE(history().empty());
    EXPECT_TRUE(p->isChangeOpen());
    p->finishChange();
    EXPECT_FALSE(p->isChangeOpen());
    // The inner bracket asked for group 2, but the step names Main, the group written under the
    // outer bracket. Ten writes from 0.5 to 5.0 make one step.
    EXPECT_EQ(history(), (Strings{ "Gain change (Main)" }));
    EXPECT_EQ(stored(gain, 0)[0], "5");
    // Position 0 lies before the only step. The undo reaches the storage and the handle through
    // the client, so drain() must run before either is read.
    client->setUndoHistoryPos(0);
    drain();
    EXPECT_EQ(stored(gain, 0)[0], "1");
    EXPECT_EQ(p->getRealValue(0, -1)[0], 1.0);
}

TEST_F(UIParamTest, ABracketWithoutAWriteLeavesNoUndoStepButItsStartStaysPending)
{
    CUIParam* p = handle(owner, "value", { { "bridge", "ui.gain" } });
    CArray<int> groups;
    groups.add(1);
    groups.add(2);
    p->startChange(false, -1, &groups);
    p->finishChange();
    EXPECT_TRUE(history().empty());
    EXPECT_TRUE(p->isStartPending());
    // An id of -1 means the bridge has no open undo record: the empty bracket has left a wish for
    // one, not the record itself.
    EXPECT_EQ(gainBridge->getUndoDataId(), -1);
    // The next write, outside any bracket, opens the record the empty bracket asked for.
    p->setRealValue(0, CSubDouble(2.0), -1);
    EXPECT_FALSE(p->isStartPending());
    EXPECT_NE(gainBridge->getUndoDataId(), -1);
    EXPECT_TRUE(p->isChangeOpen());
    EXPECT_TRUE(history().empty());
    // The next outermost close submits that open record, though its own bracket wrote nothing.
    p->startChange(false, -1, nullptr);
    p->finishChange();
    // The names come from the groups passed to the empty bracket, 1 and 2, although the write went
    // to group 0. The bracket after this one starts with nothing pending and is named after Main
    // again.
    EXPECT_EQ(history(), (Strings{ "Gain change (Aux, Side)" }));
    p->startChange(false, -1, nullptr);
    p->setRealValue(0, CSubDouble(3.0), -1);
    p->finishChange();
    EXPECT_EQ(history(), (Strings{ "Gain change (Aux, Side)", "Gain change (Main)" }));
}

TEST_F(UIParamTest, SimpleModeStoresFourDecimals)
{
    auto* watcher = dynamic_cast<evtest::CListener*>(addInitialised(ui, "test:listener", "watcher", {}));
    watcher->listenObject(CString("ui.knob.simple"), CString("value-changed"), CString("on-event"));
    CUIParam* p = handle(owner, "simple",
                         { { "is-simple-attr", "true" }, { "simple-def-value", "0.75" }, { "simple-max-value", "2" } });
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->getMode(), CUIParam::SimpleMode);
    EXPECT_TRUE(p->checkActiveState());
    // The maximum of 2 does not scale an automation value: 0.5 is stored as 0.5000, not 1.0000.
    // The last two cases sit at half of the fourth decimal and go away from zero on both sides.
    struct Case {
        double value;
        const char* text;
    } cases[] = { { 0.33333, "0.3333" }, { 0.5, "0.5000" }, { 0.123456, "0.1235" }, { -0.25, "-0.2500" },
                  { 0.00005, "0.0001" }, { -0.00005, "-0.0001" } };
    int calls = 0;
    for (const Case& c : cases) {
        EXPECT_EQ(firstLine(p->setAutomationValue(0, CSubDouble(c.value), -1)), "");
        EXPECT_EQ(str(p->getCachedText()), c.text);
        EXPECT_EQ(str(p->getStringAttribute("shared-attribute-value")), c.text);
        // The value is read back from the stored text, so the digits beyond the fourth are lost:
        // 0.33333 comes back as 0.3333.
        EXPECT_DOUBLE_EQ(p->getAutomationValue(0, -1)[0], std::atof(c.text));
        // Each write must send exactly one value-changed event, neither skipped nor doubled.
        EXPECT_EQ(watcher->calls, ++calls);
    }
    // Not finite: nothing stored, one log line.
    console.take();
    p->setRealValue(0, CSubDouble(std::nan("")), -1);
    EXPECT_EQ(str(p->getCachedText()), "-0.0001");
    EXPECT_EQ(console.take(), (Strings{ "A value that is not a finite number was not stored // ui.knob.simple" }));
    EXPECT_EQ(watcher->calls, calls);

    owner->take();
    EXPECT_EQ(firstLine(p->reset(0, true, false, -1, -1)), "");
    // A reset puts back the default's text as the attribute gave it, 0.75, without the
    // four-decimal form 0.7500 that a written value gets.
    EXPECT_EQ(str(p->getCachedText()), "0.75");
    EXPECT_EQ(owner->take(), (Strings{ "update simple 0 0" }));
    EXPECT_EQ(p->getMinValue(0), 0.0);
    EXPECT_EQ(p->getMaxValue(0), 2.0);
    EXPECT_EQ(p->getElementCount(-1), 1);
    EXPECT_EQ(p->getElementSize(), 1);
    EXPECT_EQ(p->getRawDataValue(0, 0), nullptr);
    EXPECT_FALSE(p->isDiscrete(0));
    // The stored attribute comes back as a new value: one full update.
    EXPECT_EQ(firstLine(p->setAttribute(CString("shared-attribute-value"), CString("0.2500"), true)), "");
    EXPECT_EQ(owner->take(), (Strings{ "update simple 0 0" }));
    EXPECT_EQ(p->getRealValue(0, -1)[0], 0.25);
}

TEST_F(UIParamTest, CopyToGroupIsOneReplacingUndoableChange)
{
    CUIParam* p = handle(owner, "value", { { "bridge", "ui.gain" } });
    CUIParam* any = handle(owner, "any", { { "bridge", "ui.gain" }, { "is-update-on-any-group", "true" } });
    ASSERT_TRUE(p && any);
    // Element 3 lies just past the run of three, so the write lengthens group 0 to four values.
    // The copy must then lengthen group 1 as well, from 4 5 6 to 1 2 3 9.
    p->setRealValue(3, CSubDouble(9.0), -1); // group 0: 1 2 3 9
    owner->take();
    RecordListener& heard = listen(gain);
    EXPECT_EQ(firstLine(p->copyToGroup(0)), ""); // its own group: nothing
    EXPECT_TRUE(heard.heard.empty());
    EXPECT_EQ(firstLine(p->copyToGroup(1)), "");
    ASSERT_EQ(heard.heard.size(), 1u);
    EXPECT_TRUE(heard.heard[0].replacing);
    EXPECT_EQ(stored(gain, 1), (Values{ "1", "2", "3", "9" }));
    // No bracket is open around the copy, yet it leaves an undo step of its own. The plain write
    // of 9 before it left none.
    EXPECT_EQ(history(), (Strings{ "Gain change (Aux)" }));
    const Strings updates = owner->take();
    ASSERT_FALSE(updates.empty());
    EXPECT_EQ(updates[0], "update any 0 0");
}

TEST_F(UIParamTest, RebindingAlwaysTellsTheOwner)
{
    CUIParam* p = handle(owner, "value", { { "bridge", "ui.gain" } });
    owner->take();
    auto* other = bridge("gain2", Gain);
    EXPECT_EQ(firstLine(p->setAttribute(CString("bridge"), CString("ui.gain2"), true)), "");
    EXPECT_EQ(p->getBridge(), other);
    // The handle was active before and is active after, but activation is reported again, because
    // the owner may hold facts taken from the old bridge.
    EXPECT_EQ(owner->take(), (Strings{ "activate value", "update value 0 0" }));
    // Only the new bridge is heard.
    engineChange(0, 0, { 4 });
    EXPECT_TRUE(owner->take().empty());
    other->setRealValue(0, 0, CSubDouble(4.0));
    EXPECT_FALSE(owner->take().empty());
    // The client must not be drained from here on: the test needs a bridge whose description has
    // not arrived, so that rebinding to it deactivates the handle.
    auto* pending = dynamic_cast<CParamBridge*>(addInitialised(
        ui, CParamBridge::Tag, "pending", { { "interface-client", "ui.interface-client" }, { "param", Rev } }));
    EXPECT_EQ(firstLine(p->setAttribute(CString("bridge"), CString("ui.pending"), true)), "");
    EXPECT_EQ(owner->take(), (Strings{ "deactivate value", "update value 0 0" }));
    EXPECT_FALSE(p->isActive());
    EXPECT_FALSE(pending->hasParamInfo());
}

TEST_F(UIParamTest, ResetAndStringsThroughTheHandle)
{
    CUIParam* p = handle(owner, "value", { { "bridge", "ui.gain" }, { "element", "1" }, { "group-selector", "ui.groupsel" } });
    ASSERT_EQ(firstLine(selector->select(1)), "");
    p->setRealValue(0, CSubDouble(0.5), -1);
    // Index 0 is counted from the handle's element 1 and lands in group 1, so 4 5 6 becomes 4 0.5
    // 6.
    EXPECT_EQ(stored(gain, 1), (Values{ "4", "0.5", "6" }));
    // The engine resets to the group's own default run.
    EXPECT_EQ(firstLine(p->reset(0, true, false, -1, -1)), "");
    EXPECT_EQ(stored(gain, 1), (Values{ "4", "5", "6" }));
    // The reset records its own step without a bracket, under a name of its own; the write of 0.5
    // before it is not in the history.
    EXPECT_EQ(history(), (Strings{ "Gain reset (Aux)" }));
    EXPECT_EQ(firstLine(p->setStringValue(1, CString("7.25"), 0)), "");
    EXPECT_EQ(stored(gain, 1), (Values{ "4", "5", "7.25" }));
    EXPECT_EQ(p->getDisplayValue(0.5, 0), 5.0);
    // The default text is 2.000, not the 5 that the reset has just put back in group 1.
    EXPECT_EQ(str(p->getDefStringValue(0, 0, 1)), "2.000");

    CUIParam* m = handle(owner, "mode", { { "bridge", "ui.mode" } });
    EXPECT_TRUE(m->isDiscrete(0));
    EXPECT_FALSE(m->isDiscrete(1));
}

TEST_F(UIParamTest, RawDataOfTheCurrentGroup)
{
    bridge("theme", Theme);
    CUIParam* p = handle(owner, "theme", { { "bridge", "ui.theme" } });
    CBuffer<unsigned char, 48> bytes;
    bytes.allocinit(2);
    bytes.getPtr()[0] = 1;
    bytes.getPtr()[1] = 2;
    // Opens a bracket around the write so that the raw data change ends up in the history as one
    // named step when it closes.
    p->startChange(true, -1, nullptr);
    EXPECT_EQ(firstLine(p->moveRawDataValue(0, 0, bytes)), "");
    p->finishChange();
    EXPECT_EQ(history(), (Strings{ "Theme change (Main)" }));
    const CBuffer<unsigned char, 48>* back = p->getRawDataValue(0, 0);
    // Checked before use, since getRawDataValue() answers null where the group has no such
    // element, as the last line of the test shows.
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->getCapacity(), 2);
    EXPECT_EQ(p->getRawDataValue(1, 0), nullptr); // beyond the group's run
}

} // namespace
} // namespace lumo::bridgetest
