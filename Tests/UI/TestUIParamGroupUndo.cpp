// Group undo on the real engine side, with three bridges (gain and pan over several groups, the
// single-group mode) and handles in two channel groups chosen by two real selectors: the history
// names, an unchanged gesture leaving no step, the bridges let go after each gesture, a
// cancelled gesture keeping its values, a second handle of a bridge that already holds the shared
// record, one touch and one release per edited element, and combining.
#include "CUIParamGroupUndo.h"
#include "ParamLayerObjectsFixture.h"

#include <map>

LUMO_SOURCE_FILE("Tests/UI/TestUIParamGroupUndo")

namespace lumo::bridgetest {
namespace {

// Touch and release as the instance core passes them to the host, with the parameter's name.
class TouchProvider : public RecordingProvider {
public:
    void beginParamEdit(CAudioParam* param, int group, int element) override
    {
        calls.push_back("touch " + str(param->getName()) + " " + std::to_string(group) + "," + std::to_string(element));
    }
    void endParamEdit(CAudioParam* param, int group, int element) override
    {
        calls.push_back("release " + str(param->getName()) + " " + std::to_string(group) + "," + std::to_string(element));
    }
};

class UIParamGroupUndoTest : public ParamLayerObjectsTest {
protected:
    void SetUp() override
    {
        ParamLayerObjectsTest::SetUp();
        base->setDataProvider(&provider);
        for (const char* name : { "gain", "pan", "mode" })
            bridges[name] = bridge(name, name == std::string("gain") ? Gain : name == std::string("pan") ? Pan : Mode);
        addInitialised(ui, CParamGroupSelector::Tag, "sel0", { { "group-index", "0" } });
        addInitialised(ui, CParamGroupSelector::Tag, "sel1", { { "group-index", "1" } });
        for (const char* b : { "gain", "pan", "mode" })
            for (const char* g : { "0", "1" }) {
                const std::string name = std::string(b) + g;
                const std::string path = std::string("ui.") + b;
                const std::string selector = std::string("ui.sel") + g;
                handles[name] = handle(owner, name.c_str(), { { "bridge", path.c_str() }, { "group-selector", selector.c_str() } });
                ASSERT_NE(handles[name], nullptr) << name;
                ASSERT_TRUE(handles[name]->isActive()) << name;
            }
        // A second handle of gain in group 0, on its next element.
        handles["gain0b"] = handle(owner, "gain0b", { { "bridge", "ui.gain" }, { "element", "1" }, { "group-selector", "ui.sel0" } });
        ASSERT_NE(handles["gain0b"], nullptr);
        simple = handle(owner, "simple", { { "is-simple-attr", "true" } });
        ASSERT_NE(simple, nullptr);
        ASSERT_EQ(handles["gain1"]->getGroup(), 1);
        undo.setInterfaceClient(client);
        provider.calls.clear();
        console.take();
    }
    void TearDown() override
    {
        base->setDataProvider(nullptr);
        ParamLayerObjectsTest::TearDown();
    }

    // Joins the handle, then writes through it.
    void write(const char* name, double value)
    {
        CUIParam* h = handles.at(name);
        undo.registerParamChange(h);
        EXPECT_EQ(firstLine(h->setRealValue(0, CSubDouble(value), -1)), "") << name;
    }

    void expectLetGo()
    {
        for (const auto& [name, b] : bridges)
            EXPECT_EQ(b->getUndoDataId(), -1) << name;
        EXPECT_EQ(undo.getParamCount(), 0);
        EXPECT_TRUE(undo.getIsSingleGroupOnly());
        EXPECT_NE(undo.getUndoId(), -1);
        // Only the group undo's own next record is open on the engine side.
        EXPECT_EQ(base->getUndoRecordCount(), 1);
    }

    TouchProvider provider;
    std::map<std::string, CParamBridge*> bridges;
    std::map<std::string, CUIParam*> handles;
    CUIParam* simple = nullptr;
    CUIParamGroupUndo undo;
};

TEST_F(UIParamGroupUndoTest, HistoryNamesTable)
{
    struct Write {
        const char* handle;
        double value;
    };
    const struct Case {
        const char* name;
        std::vector<Write> writes;
        const char* given;
        const char* expected;
    } cases[] = {
        { "one group", { { "gain0", 2 } }, "", "Gain change (Main)" },
        { "two groups", { { "gain0", 3 }, { "gain1", 4 } }, "", "Gain change (Aux) (Main)" },
        { "two in one group, given name", { { "gain0", 5 }, { "pan0", 0.5 } }, "Tone", "Tone (Main)" },
        { "two in one group, no name", { { "gain0", 6 }, { "pan0", 0.25 } }, "", "Gain change (Main)" },
        { "single-group only", { { "mode0", 1 }, { "mode1", 3 } }, "", "Mode change" },
        { "single and multi in one group", { { "mode1", 2 }, { "gain1", 6 } }, "", "Mode change (Aux)" },
        { "one name in the first group beats the given", { { "pan0", -0.5 }, { "gain1", 7 } }, "Sweep",
          "Gain change (Aux) (Main)" },
        { "given name, one name everywhere", { { "pan1", 0.75 } }, "Width", "Pan change (Aux)" },
        { "one parameter through two handles is one name", { { "gain0", 1 }, { "gain0b", 9 } }, "Level",
          "Gain change (Main)" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const size_t before = history().size();
        for (const Write& w : c.writes)
            write(w.handle, w.value);
        undo.submit(CString(c.given));
        const Strings names = history();
        ASSERT_EQ(names.size(), before + 1);
        EXPECT_EQ(names.back(), c.expected);
        expectLetGo();
    }
    EXPECT_EQ(stored(gain, 1)[0], "7");
}

TEST_F(UIParamGroupUndoTest, GroupNamesSortByCharacterCodes)
{
    CParamBridge* names = bridge("names", GroupNamesParam);
    ASSERT_NE(names, nullptr);
    names->setStringValue(0, 0, 0, CString("10"));
    names->setStringValue(0, 1, 0, CString("2"));
    drain();
    ASSERT_EQ(str(client->getGroupName(0)), "10");
    ASSERT_EQ(str(client->getGroupName(1)), "2");
    write("pan1", 0.5);
    write("gain0", 4);
    undo.submit(CString());
    EXPECT_EQ(history().back(), "Gain change (10) (2)");
}

TEST_F(UIParamGroupUndoTest, NothingChangedRemovesTheRecordAndTheNextIsOpen)
{
    const Strings before = history();
    undo.registerParamChange(handles["gain0"]);
    undo.registerParamChange(handles["pan1"]);
    EXPECT_EQ(bridges["gain"]->getUndoDataId(), undo.getUndoId());
    undo.submit(CString("Nothing"));
    EXPECT_EQ(history(), before);
    expectLetGo();
    // The record now open takes the next gesture.
    write("gain0", 9);
    undo.submit(CString());
    EXPECT_EQ(history().size(), before.size() + 1);
}

TEST_F(UIParamGroupUndoTest, AHandleIsListedOnceAndOneWithoutABridgeNever)
{
    undo.registerParamChange(handles["gain0"]);
    undo.registerParamChange(handles["gain0"]);
    undo.registerParamChange(simple);
    undo.registerParamChange(nullptr);
    EXPECT_EQ(undo.getParamCount(), 1);
    EXPECT_FALSE(undo.getIsSingleGroupOnly());
    undo.registerParamChange(handles["mode1"]);
    EXPECT_EQ(undo.getParamCount(), 2);
    undo.submit(CString());
    expectLetGo();
}

TEST_F(UIParamGroupUndoTest, ACancelledGestureKeepsItsValuesAndLeavesNoStep)
{
    const Strings before = history();
    write("gain0", 8);
    write("pan1", -0.25);
    undo.submitCancelled();
    EXPECT_EQ(history(), before);
    EXPECT_EQ(stored(gain, 0)[0], "8");
    EXPECT_EQ(stored(pan, 1)[0], "-0.25");
    expectLetGo();
}

TEST_F(UIParamGroupUndoTest, ASecondHandleOfAJoinedBridgeKeepsTheSharedStep)
{
    write("gain0", 2);
    // gain's bridge already holds the shared record: joining its second handle keeps it.
    write("gain1", 5);
    EXPECT_EQ(bridges["gain"]->getUndoDataId(), undo.getUndoId());
    EXPECT_TRUE(bridges["gain"]->isChanged());
    undo.submit(CString());
    EXPECT_EQ(history().back(), "Gain change (Aux) (Main)");
    EXPECT_EQ(history().size(), 1u);
    // Undo takes both groups back in one step.
    client->setUndoHistoryPos(0);
    drain();
    EXPECT_EQ(stored(gain, 0)[0], "1");
    EXPECT_EQ(stored(gain, 1)[0], "4");
}

TEST_F(UIParamGroupUndoTest, EveryEditedElementIsTouchedOnceAndReleasedOnce)
{
    for (double v : { 1.5, 2.5, 3.5 }) {
        write("gain0", v);
        write("gain1", v + 1);
        write("pan0", v / 10);
    }
    undo.submit(CString());
    std::map<std::string, int> touches, releases;
    bool releasedBeforeTouched = false;
    for (const std::string& call : provider.calls) {
        if (call.rfind("touch ", 0) == 0) {
            ++touches[call.substr(6)];
            releasedBeforeTouched = releasedBeforeTouched || !releases.empty();
        } else if (call.rfind("release ", 0) == 0) {
            ++releases[call.substr(8)];
        }
    }
    const std::map<std::string, int> once = {
        { std::string(Gain) + " 0,0", 1 }, { std::string(Gain) + " 1,0", 1 }, { std::string(Pan) + " 0,0", 1 } };
    EXPECT_EQ(touches, once);
    EXPECT_EQ(releases, once);
    EXPECT_FALSE(releasedBeforeTouched);

    // A cancelled gesture releases what it touched too.
    provider.calls.clear();
    write("mode0", 1);
    undo.submitCancelled();
    EXPECT_EQ(provider.calls.front(), std::string("touch ") + Mode + " 0,0");
    EXPECT_EQ(provider.calls.back(), std::string("release ") + Mode + " 0,0");
}

TEST_F(UIParamGroupUndoTest, CombinedGesturesMergeIntoOneStep)
{
    undo.startCombining();
    EXPECT_EQ(base->getUndoRecordCount(), 1);
    write("gain0", 2);
    undo.startCombining();
    EXPECT_EQ(base->getUndoRecordCount(), 1);
    write("gain0", 3);
    undo.submit(CString());
    EXPECT_EQ(history(), (Strings{ "Gain change (Main)" }));
    expectLetGo();
    // Without combining, two steps.
    write("gain0", 4);
    undo.submit(CString());
    write("gain0", 5);
    undo.submit(CString());
    EXPECT_EQ(history().size(), 3u);
}

// Closing, as the owner does when it goes: the open record leaves the engine, a gesture in
// progress included (its values stay, its touches are released, no step is made), and nothing
// new opens; without a client (it went first) only the id is forgotten. The bridges are not
// reached (they may be going too): one that held the record opens its own at its next gesture.
TEST_F(UIParamGroupUndoTest, ClosingDiscardsTheOpenRecordAndOpensNone)
{
    struct Write {
        const char* handle;
        CAudioParam* param;
        int group;
        double value;
        const char* stored;
    };
    const struct Case {
        const char* name;
        std::vector<Write> writes;
        bool withClient;
        int recordsLeft; // of the group undo's
    } cases[] = {
        { "idle", {}, true, 0 },
        { "mid-gesture", { { "gain0", gain, 0, 6, "6" }, { "pan1", pan, 1, 0.5, "0.5" } }, true, 0 },
        { "client gone", { { "gain1", gain, 1, 7, "7" } }, false, 1 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        undo.setInterfaceClient(client);
        const int before = base->getUndoRecordCount();
        const Strings historyBefore = history();
        for (const Write& w : c.writes)
            write(w.handle, w.value);
        provider.calls.clear();
        undo.close(c.withClient ? client : nullptr);
        drain();
        EXPECT_EQ(undo.getUndoId(), -1);
        EXPECT_EQ(undo.getParamCount(), 0);
        EXPECT_EQ(base->getUndoRecordCount(), before - 1 + c.recordsLeft);
        EXPECT_EQ(history(), historyBefore);
        for (const Write& w : c.writes)
            EXPECT_EQ(stored(w.param, w.group)[0], w.stored) << w.handle;
        if (c.withClient) {
            EXPECT_EQ(provider.calls.size(), c.writes.size()) << "one release per touched element";
            for (const std::string& call : provider.calls)
                EXPECT_EQ(call.rfind("release ", 0), 0u) << call;
        }
        // Nothing opens by itself afterwards.
        undo.submitCancelled();
        EXPECT_EQ(undo.getUndoId(), -1);
    }
    // A bridge that held the closed record takes the next gesture of its own in one step.
    const size_t steps = history().size();
    bridges["gain"]->startParamChange(0, false, 0, nullptr);
    EXPECT_EQ(firstLine(handles["gain0"]->setRealValue(0, CSubDouble(3), -1)), "");
    bridges["gain"]->finishParamChange();
    drain();
    EXPECT_EQ(history().size(), steps + 1);
    EXPECT_EQ(stored(gain, 0)[0], "3");
}

} // namespace
} // namespace lumo::bridgetest
