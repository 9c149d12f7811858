// The engine's end of the parameter messaging, byte by byte: request bytes in, the exact update
// bytes queued for each client out.
#include "ParamInterfaceFixture.h"

namespace lumo::msgtest {
namespace {

using testsupport::messageOf;

// A change record of the gain parameter's shape (one real per element).
Bytes record(int group, int offset, std::vector<double> values, bool replacing = false, int elementSize = 1)
{
    ByteTable t;
    // The record header is eight ints, followed by the reals. The third int counts elements, not
    // reals: two values with an element size of 2 give a count of 1, so the number of values must
    // be a multiple of elementSize.
    t.ints({ group, offset, static_cast<int>(values.size()) / elementSize, replacing ? 1 : 0, elementSize, 0, 0, 0 });
    for (double v : values)
        t.f64(v);
    return t;
}

Bytes historyUpdate(int position, std::vector<std::string> names)
{
    ByteTable t;
    // Position 0 is the start entry, which is counted and named like a step. historyUpdate(1, {
    // "Gain" }) therefore writes position 1, count 2 and two names, and an empty history still
    // writes a count of 1.
    t.text("update-undo-history").ints({ position, static_cast<int>(names.size()) + 1 }).text("Undo history start");
    for (const std::string& n : names)
        t.text(n);
    return t;
}

Bytes paramUpdate(int id, const Bytes& change)
{
    return ByteTable().text("update-param").i32(id).raw(change);
}

Bytes listen(const char* name, int id)
{
    return ByteTable().text("listen-param").text(name).i32(id);
}

Bytes changeRequest(int id, int undoId, const Bytes& rec)
{
    // The first int is the listener id that "listen-param" registered, not a parameter id. The
    // second names an undo record, and 0 is used here for a change outside any record.
    return ByteTable().text("change-param").ints({ id, undoId }).raw(rec);
}

Bytes createUndo(int undoId, const char* name, bool combinable = false, int key = 0)
{
    // The key counts together with the combinable flag: two steps in a row with the same key merge
    // into one, while a different key starts a new step, as HistoryUpdatesTable shows.
    return ByteTable().text("create-undo-data").i32(undoId).text(name).ints({ combinable ? 1 : 0, key });
}

Bytes submitUndo(int undoId, const char* name = "")
{
    // A name such as "Renamed" given here replaces the one the record was created with.
    return ByteTable().text("submit-undo-data").i32(undoId).text(name);
}

// Sends hand-built request bytes to the engine's end and compares what it queues per client. A
// listener id carries its client in the bits above the low 16, so one test can address several
// clients through the same request() call.
class BaseRequestTest : public ParamInterfaceTest {
protected:
    // The description part and change of "update-param-info" for gain.
    Bytes gainInfoUpdate(int id)
    {
        // Each of the two parts is preceded by a 1 saying that it follows; a parameter that does
        // not exist yet is answered with two zeros instead. The change part uses group 9999 and
        // carries the values given in the description, flagged as replacing.
        const Bytes info = written([&](COutputStream& out) { return gainInfo.store(out); });
        return ByteTable().text("update-param-info").i32(id).i32(1).raw(info).i32(1).raw(
            record(9999, 0, { 1, 2, 3, 4, 5, 6 }, true));
    }

    // Listens to gain as id and drops the answer.
    void listenGain(int id)
    {
        // An ASSERT inside a void helper leaves the helper alone, not the calling test, so a
        // failed listen shows up as a failure here and the test runs on.
        ASSERT_TRUE(request(listen("plugin.modMain.gain", id)));
        // Reading the queue also empties it. Without this the description and the stored groups
        // would turn up in the test's first comparison.
        queued(clientOfId(id));
    }

    // 65537 >> 16 is 1 and 1 >> 16 is 0, so ids 1 to 65535 belong to client 0.
    static int clientOfId(int id) { return id >> 16; }
};

TEST_F(BaseRequestTest, ListeningAnswersTheDescriptionThenEveryStoredGroup)
{
    ASSERT_TRUE(request(listen("plugin.modMain.gain", 1)));
    // The order matters to an editor: the description comes first, then one replacing record per
    // stored group in ascending order. Group 0 differs from the described values in its first
    // element, 10 instead of 1, which shows that stored values are sent and not the defaults.
    EXPECT_EQ(queued(0), (std::vector<Bytes>{ gainInfoUpdate(1), paramUpdate(1, record(0, 0, { 10, 2, 3, 4, 5, 6 }, true)),
                                              paramUpdate(1, record(1, 0, { 1, 2, 3, 4, 5, 6 }, true)),
                                              paramUpdate(1, record(2, 0, { 1, 2, 3, 4, 5, 6 }, true)) }));
    // A repeated id is ignored, even for another name, and answered with nothing.
    ASSERT_TRUE(request(listen("plugin.modMain.preset-name", 1)));
    EXPECT_EQ(queued(0), std::vector<Bytes>());
    // The repeated id neither added a listener nor moved the existing one to the other name.
    EXPECT_EQ(base->getParamListenerCount(), 1);
    // A name no parameter has yet: no description, no change.
    ASSERT_TRUE(request(listen("plugin.modMain.later", 2)));
    EXPECT_EQ(queued(0), (std::vector<Bytes>{ ByteTable().text("update-param-info").ints({ 2, 0, 0 }) }));
    // The answer goes to the listener's client.
    CParamInterfaceClientConnectorUni* second = addConnector("second");
    ASSERT_TRUE(request(listen("plugin.modMain.later", 65537)));
    EXPECT_EQ(queued(0), std::vector<Bytes>());
    // The request came in by the same road as the others, yet the answer is queued for client 1,
    // because 65537 is 1 * 65536 + 1. The id in the payload decides, not the connector that
    // delivered it.
    EXPECT_EQ(queued(second->getClientId()), (std::vector<Bytes>{ ByteTable().text("update-param-info").ints({ 65537, 0, 0 }) }));
}

TEST_F(BaseRequestTest, ChangesReachEveryListenerOfTheParameter)
{
    CParamInterfaceClientConnectorUni* second = addConnector("second");
    listenGain(1);
    listenGain(65537);
    // The client's own change is echoed to it as well.
    ASSERT_TRUE(request(changeRequest(1, 0, record(1, 2, { 7, 8 }))));
    // Both clients get the same record, each under its own listener id. It holds just the changed
    // range, not the whole group, and its replacing flag is 0.
    EXPECT_EQ(queued(0), (std::vector<Bytes>{ paramUpdate(1, record(1, 2, { 7, 8 })) }));
    EXPECT_EQ(queued(1), (std::vector<Bytes>{ paramUpdate(65537, record(1, 2, { 7, 8 })) }));
    // Offset 2 with two values overwrites elements 2 and 3, so 3,4 becomes 7,8 and the neighbours
    // stay.
    EXPECT_EQ(values(gain, 1), "1,2,7,8,5,6");

    // A change from elsewhere (the host) reaches the editors too.
    setElement(gain, 2, 5, 9);
    EXPECT_EQ(queued(0), (std::vector<Bytes>{ paramUpdate(1, record(2, 5, { 9 })) }));
    EXPECT_EQ(queued(1), (std::vector<Bytes>{ paramUpdate(65537, record(2, 5, { 9 })) }));

    // A redefinition goes out as "update-param-info" with both parts.
    CAudioParamInfo wider;
    // This description joins two values into one element, so the defaults "4 5" are expected below
    // as a record with count 1 and element size 2.
    describe(wider, 2, 0, 0.0, 100.0, "4 5");
    wider.fullName = CString("plugin.modMain.gain");
    gain->assignParamInfo(wider, nullptr, CAudioParamDist());
    const std::vector<Bytes> got = queued(0);
    // The next check indexes got[0], so an empty queue has to stop the test here. The number of
    // messages after the description is left open; it must merely be the same for both clients.
    ASSERT_GE(got.size(), 1u);
    const Bytes info = written([&](COutputStream& out) { return wider.store(out); });
    EXPECT_EQ(got[0], (Bytes)ByteTable().text("update-param-info").i32(1).i32(1).raw(info).i32(1).raw(record(9999, 0, { 4, 5 }, true, 2)));
    EXPECT_EQ(queued(second->getClientId()).size(), got.size());

    // Unlistened: nothing more; an unknown id changes nothing and succeeds.
    ASSERT_TRUE(request(ByteTable().text("unlisten-param").i32(1)));
    ASSERT_TRUE(request(ByteTable().text("unlisten-param").i32(99)));
    setElement(gain, 0, 0, 3);
    EXPECT_EQ(queued(0), std::vector<Bytes>());
    // Client 1's queue was emptied by the size comparison above, so the one message left is the
    // change just made. It proves that unlistening id 1 did not touch listener 65537 of the same
    // parameter.
    EXPECT_EQ(queued(1).size(), 1u);
}

TEST_F(BaseRequestTest, IgnoredChangesStillSucceed)
{
    listenGain(1);
    struct Case {
        const char* name;
        Bytes request;
    };
    // Each row is well formed but has no target, which counts as success. Gain has one value per
    // element, stores groups 0 to 2 and has elements 0 to 5, so group 3 and element 6 are the
    // first ones outside. 786432 is 12 * 65536: cut to 16 bits it would become element 0.
    const Case cases[] = {
        { "element size differs", changeRequest(1, 0, record(0, 0, { 7, 8 }, false, 2)) },
        { "listener not registered", changeRequest(5, 0, record(0, 0, { 7 })) },
        { "reset of a listener not registered", ByteTable().text("reset-param").ints({ 5, -1, -1, 0, 0 }) },
        { "reset of a group not stored", ByteTable().text("reset-param").ints({ 1, 3, -1, 0, 0 }) },
        { "reset past the elements", ByteTable().text("reset-param").ints({ 1, 0, 6, 0, 0 }) },
        { "reset far past the elements", ByteTable().text("reset-param").ints({ 1, 0, 786432, 0, 0 }) },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_TRUE(request(c.request));
        EXPECT_EQ(queued(0), std::vector<Bytes>());
        // Group 0 differs from the defaults in element 0 alone, 10 against 1, so a reset that
        // wrongly went through would be seen there.
        EXPECT_EQ(values(gain, 0), "10,2,3,4,5,6");
        EXPECT_EQ(base->edits, Strings());
    }
}

TEST_F(BaseRequestTest, ShortPayloadsFailBeforeAnythingChanges)
{
    listenGain(1);
    // Record 3 stays open during all the requests, so a short payload naming it would have
    // something to damage if it were carried out halfway.
    ASSERT_TRUE(request(createUndo(3, "open")));
    const std::string before = history();
    // Each payload stops before its last field is complete. The history position has two bytes
    // where an int needs four, and the change record announces two values but brings one. Parsing
    // must therefore finish before the first side effect.
    const Bytes requests[] = {
        ByteTable().text("create-undo-data").i32(4).text("x").i32(0),
        ByteTable().text("remove-undo-data"),
        ByteTable().text("submit-undo-data").i32(3),
        ByteTable().text("request-undo-history"),
        ByteTable().text("set-undo-history-pos").raw({ 1, 0 }),
        ByteTable().text("listen-param").text("plugin.modMain.gain"),
        ByteTable().text("unlisten-param"),
        ByteTable().text("change-param").ints({ 1, 3 }).ints({ 0, 0, 2, 0, 1, 0, 0, 0 }).f64(1),
        ByteTable().text("reset-param").ints({ 1, 0, 0, 3 }),
        ByteTable().text("listen-registry").text("plugin.param-registry"),
        ByteTable().text("unlisten-registry"),
        ByteTable().text("set-current-program"),
        ByteTable().text("request-preset").i32(7),
    };
    for (const Bytes& r : requests) {
        EXPECT_FALSE(request(r));
        EXPECT_EQ(queued(0), std::vector<Bytes>());
    }
    EXPECT_EQ(values(gain, 0), "10,2,3,4,5,6");
    EXPECT_EQ(base->edits, Strings());
    // One record means that the short create did not open record 4 and that the short submit did
    // not close record 3.
    EXPECT_EQ(base->getUndoRecordCount(), 1);
    EXPECT_EQ(base->getParamListenerCount(), 1);
    EXPECT_EQ(base->getRegistryListenerCount(), 0);
    // Submitting the record now must add no step, which proves that the short change with undo id
    // 3 left nothing in it.
    ASSERT_TRUE(request(submitUndo(3)));
    EXPECT_EQ(history(), before);
}

TEST_F(BaseRequestTest, EditsBeginOnFirstTouchAndEndInKeyOrderWhenSubmitted)
{
    CParamInterfaceClientConnectorUni* second = addConnector("second");
    listenGain(1);
    ASSERT_TRUE(request(createUndo(2, "Gain")));
    ASSERT_TRUE(request(changeRequest(1, 2, record(1, 2, { 7, 8, 9 }))));
    // An edit begins per element, named as group and element. Offset 2 with three values touches
    // elements 2, 3 and 4 of group 1.
    EXPECT_EQ(base->edits, (Strings{ "begin 1,2", "begin 1,3", "begin 1,4" }));
    ASSERT_TRUE(request(changeRequest(1, 2, record(1, 3, { 6, 6, 6 }))));
    // The second change covers elements 3 to 5. Elements 3 and 4 are already open in this record,
    // so 5 is the one new beginning; beginning an open element twice would leave the host with
    // unbalanced edits.
    EXPECT_EQ(base->edits, (Strings{ "begin 1,2", "begin 1,3", "begin 1,4", "begin 1,5" }));
    // Without an open record a change begins no edit; a reset never does.
    ASSERT_TRUE(request(changeRequest(1, 77, record(2, 0, { 5 }))));
    ASSERT_TRUE(request(ByteTable().text("reset-param").ints({ 1, 2, 0, 2, 0 })));
    EXPECT_EQ(base->edits.size(), 4u);
    // The edits and both queues are emptied so that the checks below see nothing but the effects
    // of the submission.
    base->edits.clear();
    queued(0);
    queued(1);

    ASSERT_TRUE(request(submitUndo(2)));
    EXPECT_EQ(base->edits, (Strings{ "end 1,2", "end 1,3", "end 1,4", "end 1,5" }));
    // The step reaches every client.
    EXPECT_EQ(queued(0), (std::vector<Bytes>{ historyUpdate(1, { "Gain" }) }));
    EXPECT_EQ(queued(second->getClientId()), (std::vector<Bytes>{ historyUpdate(1, { "Gain" }) }));
    ASSERT_TRUE(request(ByteTable().text("set-undo-history-pos").i32(0)));
    // Going back to position 0 restores the values from before the record's first touch, although
    // elements 3 and 4 were changed twice within it.
    EXPECT_EQ(values(gain, 1), "1,2,3,4,5,6");
}

TEST_F(BaseRequestTest, AnEditNamesTheNestedRegistrysPresetUserWithinItsStep)
{
    ASSERT_NE(addInitialised(plugin, "audio:param-registry", "param-registry-amp",
                             { { "param-collector", "^param-collector" }, { "hierarchy", "plugin.modMain.amp" },
                               { "preset-name-param", "plugin.modMain.amp.mode-name" } }),
              nullptr);
    // The two parameters sit below the nested registry's hierarchy. The request touches drive
    // alone; mode-name, which the registry knows as its preset name parameter, must change as a
    // consequence.
    CAudioParamInfo modeInfo, driveInfo;
    describe(modeInfo, 1, 1, 0.0, CAudioParamInfo::ItemKeyMaximum, "Warm");
    modeInfo.isPersistent = true;
    describe(driveInfo, 1, 0, 0.0, 10.0, "1");
    driveInfo.isStorable = true;
    CAudioParam* mode = defined("plugin.modMain.amp.mode-name", modeInfo);
    defined("plugin.modMain.amp.drive", driveInfo);
    ASSERT_TRUE(request(listen("plugin.modMain.amp.drive", 1)));
    ASSERT_TRUE(request(createUndo(2, "Drive")));
    ASSERT_TRUE(request(changeRequest(1, 2, record(0, 0, { 7 }))));
    // The name turns to "User" with the change itself, before the record is submitted.
    EXPECT_EQ(values(mode, 0), "User");
    ASSERT_TRUE(request(submitUndo(2)));
    EXPECT_EQ(history(), "Undo history start|Drive@1");
    ASSERT_TRUE(request(ByteTable().text("set-undo-history-pos").i32(0)));
    // One undo brings back "Warm" because the rename was stored in the same record as the drive
    // change. Stored outside it, the history would hold a second step or the name would stay
    // "User".
    EXPECT_EQ(values(mode, 0), "Warm");
}

TEST_F(BaseRequestTest, ClosingARecordTable)
{
    listenGain(1);
    struct Case {
        const char* name;
        Bytes close;
        std::string gainAfter;
        std::string historyAfter;
        Strings edits;
    };
    // Both ways of closing end the open edits and keep the new values. They differ in the history:
    // removal leaves it at its start, submission adds a step. Ending the edits on removal too is
    // what keeps begin and end paired.
    const Case cases[] = {
        { "removed: values stay, edits end", ByteTable().text("remove-undo-data").i32(2), "10,2,3,4,5,6|1,2,7,8,5,6",
          "Undo history start@0", { "begin 1,2", "begin 1,3", "end 1,2", "end 1,3" } },
        { "submitted under a new name", submitUndo(2, "Renamed"), "10,2,3,4,5,6|1,2,7,8,5,6",
          "Undo history start|Renamed@1", { "begin 1,2", "begin 1,3", "end 1,2", "end 1,3" } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        base->edits.clear();
        ASSERT_TRUE(request(ByteTable().text("set-undo-history-pos").i32(0)));
        // The rows share one parameter, and closing leaves 7 and 8 behind. Elements 2 and 3 go
        // back to 3 and 4 directly, without a request, so this begins no edit and adds no step,
        // and each row starts from the same values.
        setElement(gain, 1, 2, 3);
        setElement(gain, 1, 3, 4);
        ASSERT_TRUE(request(createUndo(2, "Gain")));
        ASSERT_TRUE(request(changeRequest(1, 2, record(1, 2, { 7, 8 }))));
        ASSERT_TRUE(request(c.close));
        EXPECT_EQ(values(gain, 0) + "|" + values(gain, 1), c.gainAfter);
        EXPECT_EQ(history(), c.historyAfter);
        EXPECT_EQ(base->edits, c.edits);
        EXPECT_EQ(base->getUndoRecordCount(), 0);
        // Closing again is a closed id: nothing.
        ASSERT_TRUE(request(c.close));
        queued(0);
    }
}

TEST_F(BaseRequestTest, AnOpenIdCreatedAgainEndsTheOldRecordsEdits)
{
    listenGain(1);
    ASSERT_TRUE(request(createUndo(2, "First")));
    ASSERT_TRUE(request(changeRequest(1, 2, record(0, 1, { 7 }))));
    ASSERT_TRUE(request(createUndo(2, "Second")));
    // Opening id 2 again must end what the first record began, since nothing else could end it
    // later: the id now leads to the new record.
    EXPECT_EQ(base->edits, (Strings{ "begin 0,1", "end 0,1" }));
    EXPECT_EQ(base->getUndoRecordCount(), 1);
    ASSERT_TRUE(request(changeRequest(1, 2, record(0, 1, { 8 }))));
    ASSERT_TRUE(request(submitUndo(2)));
    // Element 0,1 begins a second time because the new record has not touched anything yet. The
    // first record was dropped without a step, so the history below shows "Second" alone.
    EXPECT_EQ(base->edits, (Strings{ "begin 0,1", "end 0,1", "begin 0,1", "end 0,1" }));
    EXPECT_EQ(history(), "Undo history start|Second@1");
}

TEST_F(BaseRequestTest, HistoryUpdatesTable)
{
    listenGain(1);
    CParamInterfaceClientConnectorUni* second = addConnector("second");
    // An empty history.
    ASSERT_TRUE(request(ByteTable().text("request-undo-history").i32(1)));
    EXPECT_EQ(queued(0), std::vector<Bytes>());
    // The int in the request is the client to answer, so client 1 gets the history while client 0,
    // whose queue was read first, gets nothing.
    EXPECT_EQ(queued(second->getClientId()), (std::vector<Bytes>{ historyUpdate(0, {}) }));

    struct Case {
        const char* name;
        std::vector<Bytes> requests;
        std::vector<Bytes> updates;  // to each of both clients
    };
    // The rows build on each other and must keep their order. Values go 20, 21, 22; the second is
    // merged into the first step, so "Other" is step 2 and not 3. A merge changes neither names
    // nor position and therefore sends no update.
    const Case cases[] = {
        { "a record that stored nothing adds no step", { createUndo(3, "Empty"), submitUndo(3) }, {} },
        { "a step", { createUndo(4, "Step", true, 9), changeRequest(1, 4, record(0, 0, { 20 })), submitUndo(4) },
          { historyUpdate(1, { "Step" }) } },
        { "a combinable step with the same key merges",
          { createUndo(5, "Step again", true, 9), changeRequest(1, 5, record(0, 0, { 21 })), submitUndo(5) }, {} },
        { "another key adds a step", { createUndo(6, "Other", true, 8), changeRequest(1, 6, record(0, 0, { 22 })), submitUndo(6) },
          { historyUpdate(2, { "Step", "Other" }) } },
        { "the current position", { ByteTable().text("set-undo-history-pos").i32(2) }, {} },
        { "a position beyond the steps", { ByteTable().text("set-undo-history-pos").i32(3) }, {} },
        { "a negative position", { ByteTable().text("set-undo-history-pos").i32(-1) }, {} },
        { "undo", { ByteTable().text("set-undo-history-pos").i32(1) }, { historyUpdate(1, { "Step", "Other" }) } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (const Bytes& r : c.requests)
            ASSERT_TRUE(request(r));
        queued(0);  // the parameter's own updates
        // The second client listens to no parameter, so its queue holds history messages alone and
        // can be compared whole.
        std::vector<Bytes> got;
        for (const Bytes& b : queued(second->getClientId()))
            got.push_back(b);
        EXPECT_EQ(got, c.updates);
    }
    // Undoing "Other" takes 22 back to 21, the last value of the merged step, not to 20. The
    // undone step stays in the list, which is why the last update still names both.
    EXPECT_EQ(values(gain, 0), "21,2,3,4,5,6");
}

TEST_F(BaseRequestTest, FinishingEditsWalksKeysInAscendingOrder)
{
    CAudioParamUndoData record;
    // Edits are kept per parameter name, as a map from a packed key to the parameter. The record
    // is filled by hand here, with 3 before 0, so that insertion order cannot pass for key order.
    CAudioParamUndoData::CEditItems& edits = record.getEditItems(gain->getName());
    for (int element : { 3, 0 })
        edits[CAudioParamUndoData::editItemKey(1, element)] = gain;
    edits[CAudioParamUndoData::editItemKey(0, 256)] = gain;
    base->finishParamEdits(&record);
    // Key order is not group first: element 256 of group 0 comes after elements 0 and 3 of group
    // 1. Anyone changing how the key is packed changes the order in which the host sees edits end.
    EXPECT_EQ(base->edits, (Strings{ "end 1,0", "end 1,3", "end 0,256" }));
}

// Groups from 256 on have keys of their own: a gesture begun on group 256 is not taken for
// one on group 0.
TEST_F(BaseRequestTest, EditKeysKeepGroupsAbove255Apart)
{
    listenGain(1);
    ASSERT_TRUE(request(createUndo(2, "Gain")));
    ASSERT_TRUE(request(changeRequest(1, 2, record(256, 0, { 7 }))));
    ASSERT_TRUE(request(changeRequest(1, 2, record(0, 0, { 8 }))));
    // If both groups shared a key, the second change would find its edit already open and "begin
    // 0,0" would be missing.
    EXPECT_EQ(base->edits, (Strings{ "begin 256,0", "begin 0,0" }));
    base->edits.clear();
    ASSERT_TRUE(request(submitUndo(2)));
    // The ends follow the keys, so group 0 comes first although group 256 was touched first.
    EXPECT_EQ(base->edits, (Strings{ "end 0,0", "end 256,0" }));
    // The round trip uses large numbers on both sides to show that neither part spills into the
    // other when packed into one key.
    EXPECT_EQ(CAudioParamUndoData::editItemGroup(CAudioParamUndoData::editItemKey(9998, 65535)), 9998);
    EXPECT_EQ(CAudioParamUndoData::editItemElement(CAudioParamUndoData::editItemKey(9998, 65535)), 65535);
}

// Changes and resets from an editor stay inside the parameter's groups and elements.
TEST_F(BaseRequestTest, ChangesAndResetsBeyondTheLimitsAreRefused)
{
    // With three channel groups the valid ones are 0 to 2. The limit is what turns a reset of
    // group 3 into a refusal here, while IgnoredChangesStillSucceed gets success for a group that
    // is merely not stored.
    collector->setChannelGroupCount(3);
    listenGain(1);
    ASSERT_TRUE(request(createUndo(2, "Gain")));
    // These cross a limit in one place each: group 3, element 1024 or 65535, the defaults' group
    // 9999, and reset groups outside the range on either side. Refusal means that the request
    // itself fails, unlike an ignored change.
    const Bytes refused[] = {
        changeRequest(1, 2, record(3, 0, { 7 })),
        changeRequest(1, 2, record(0, 65535, { 7 })),
        changeRequest(1, 2, record(0, 1024, { 7 })),
        changeRequest(1, 2, record(9999, 0, { 7 }, true)),
        ByteTable().text("reset-param").ints({ 1, 3, 0, 2, 0 }),
        ByteTable().text("reset-param").ints({ 1, -2, 0, 2, 0 }),
        ByteTable().text("reset-param").ints({ 1, INT32_MAX, 0, 2, 0 }),
    };
    for (const Bytes& r : refused) {
        EXPECT_FALSE(request(r));
        EXPECT_EQ(queued(0), std::vector<Bytes>());
    }
    EXPECT_EQ(values(gain, 0), "10,2,3,4,5,6");
    // Record 2 is open, so an edit begun before the limits were checked would show up here and
    // never be matched by a change.
    EXPECT_EQ(base->edits, Strings());
    // The last allowed corner: group 2 and element 1023. The element lies far beyond gain's six
    // described ones, so the bound is the general limit and not the description's length.
    ASSERT_TRUE(request(changeRequest(1, 2, record(2, 1023, { 7 }))));
    ASSERT_TRUE(request(submitUndo(2)));
}

TEST_F(BaseRequestTest, ReleasedListenersHearNothingMore)
{
    listenGain(1);
    base->releaseListeners();
    setElement(gain, 0, 0, 50);
    EXPECT_EQ(queued(0), std::vector<Bytes>());
    // Releasing silences the listeners without removing them from the count, so the count alone
    // does not tell whether updates still go out.
    EXPECT_EQ(base->getParamListenerCount(), 1);
}

// ---- Registries ----

Bytes registryList(int id, bool factory, int current, std::vector<std::string> names)
{
    ByteTable t;
    // The current index sits between the registry's id text and the number of names. Factory lists
    // are expected with -1 there, as they have no current program.
    t.text("update-registry").ints({ id, factory ? 1 : 0 }).text("DRVL").ints({ current, static_cast<int>(names.size()) });
    for (const std::string& n : names)
        t.text(n);
    return t;
}

class RegistryRequestTest : public BaseRequestTest {
protected:
    // Registers id as a listener of the master registry and throws away the two lists it is
    // answered with.
    void listenMaster(int id)
    {
        ASSERT_TRUE(request(ByteTable().text("listen-registry").text("plugin.param-registry").i32(id)));
        queued(clientOfId(id));
    }
};

TEST_F(RegistryRequestTest, ListeningAnswersTheProgramsThenTheFactoryList)
{
    ASSERT_TRUE(request(ByteTable().text("listen-registry").text("plugin.param-registry").i32(1)));
    EXPECT_EQ(queued(0), (std::vector<Bytes>{ registryList(1, false, 0, { "DRVL:Lead", "DRVL:Clean", "DRVL:Crunch" }),
                                              registryList(1, true, -1, { "DRVL:Lead", "DRVL:Clean", "DRVL:Crunch" }) }));
    // A second listening with the id is ignored.
    ASSERT_TRUE(request(ByteTable().text("listen-registry").text("plugin.param-registry").i32(1)));
    EXPECT_EQ(queued(0), std::vector<Bytes>());

    // A registry that is not a master: one list, empty.
    ASSERT_NE(addInitialised(plugin, "audio:param-registry", "param-registry-ui",
                             { { "param-collector", "^param-collector" }, { "hierarchy", "plugin.modUi" }, { "id", "UI" } }),
              nullptr);
    ASSERT_TRUE(request(ByteTable().text("listen-registry").text("plugin.param-registry-ui").i32(2)));
    EXPECT_EQ(queued(0), (std::vector<Bytes>{ ByteTable().text("update-registry").ints({ 2, 0 }).text("UI").ints({ -1, 0 }) }));
}

TEST_F(RegistryRequestTest, LookupFailuresEndTheRequestBeforeAnythingChanges)
{
    ASSERT_TRUE(request(ByteTable().text("listen-registry").text("plugin.no-registry").i32(3)));
    EXPECT_EQ(queued(0), std::vector<Bytes>());
    // Listening to a name without a registry succeeds and keeps the listener, just without an
    // object. This is why ids 3 and 4 fail with different messages below: 3 is known but empty, 4
    // is unknown.
    EXPECT_EQ(base->getRegistryListenerCount(), 1);
    struct Case {
        Bytes request;
        std::string message;
    };
    const Case cases[] = {
        { ByteTable().text("set-current-program").ints({ 3, 1 }), "Param registry object '3' is NULL." },
        { ByteTable().text("set-current-program").ints({ 4, 1 }), "No param registry object '4' found." },
        { ByteTable().text("rename-preset").ints({ 3, 0 }).text("X"), "Param registry object '3' is NULL." },
        { ByteTable().text("request-preset").ints({ 4, 1, 0, -1, -1 }), "No param registry object '4' found." },
        { ByteTable().text("request-bank").ints({ 3, 1, 1 }), "Param registry object '3' is NULL." },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        // request() reports just success or failure, so the message is handed to the connector
        // directly to get at the error text. The reader works on this buffer, which must outlive
        // the call.
        CBuffer<unsigned char, 48> message;
        streamtest::fillBuffer(message, c.request);
        CMemoryReader reader(message);
        EXPECT_EQ(messageOf(baseConnector->processClientData(reader)), c.message);
        EXPECT_EQ(queued(0), std::vector<Bytes>());
    }
    // Two of the rows asked for program 1, so the untouched 0 shows that the lookup comes before
    // the switch.
    EXPECT_EQ(registry->getCurrentProgram(), 0);
    // Unlistening goes without the lookup, for a known id or not.
    EXPECT_TRUE(request(ByteTable().text("unlisten-registry").i32(3)));
    EXPECT_TRUE(request(ByteTable().text("unlisten-registry").i32(3)));
    EXPECT_EQ(base->getRegistryListenerCount(), 0);
}

TEST_F(RegistryRequestTest, ProgramSwitchesTable)
{
    listenMaster(1);
    // The program lists among the updates (the switch also brings the program's history).
    auto lists = [this] {
        std::vector<Bytes> out;
        const Bytes name = ByteTable().text("update-registry");
        for (const Bytes& b : queued(0))
            if (std::equal(name.begin(), name.end(), b.begin()))
                out.push_back(b);
        return out;
    };
    const Bytes switched = registryList(1, false, 2, { "DRVL:Lead", "DRVL:Clean", "DRVL:Crunch" });
    // 0 is already current, while -1 and 3 lie just outside the three programs. All of them
    // succeed and send nothing.
    for (int index : { 0, -1, 3 }) {
        SCOPED_TRACE(index);
        ASSERT_TRUE(request(ByteTable().text("set-current-program").ints({ 1, index })));
        EXPECT_EQ(queued(0), std::vector<Bytes>());
    }
    ASSERT_TRUE(request(ByteTable().text("set-current-program").ints({ 1, 2 })));
    const std::vector<Bytes> got = lists();
    ASSERT_FALSE(got.empty());
    // How many lists a switch sends is left open, but each must already show the final state, so
    // an editor never displays the old index after the switch.
    for (const Bytes& b : got)
        EXPECT_EQ(b, switched);
    EXPECT_EQ(registry->getCurrentProgram(), 2);
    ASSERT_TRUE(request(ByteTable().text("rename-preset").ints({ 1, 0 }).text("First")));
    const std::vector<Bytes> renamed = lists();
    ASSERT_FALSE(renamed.empty());
    // Renaming program 0 leaves 2 current, and the plain "First" comes back with the "DRVL:"
    // prefix. The last list counts, because it is the one the editor ends up with.
    EXPECT_EQ(renamed.back(), registryList(1, false, 2, { "DRVL:First", "DRVL:Clean", "DRVL:Crunch" }));
}

TEST_F(RegistryRequestTest, PresetAndBankAnswers)
{
    listenMaster(1);
    // Makes the live values differ from before, so the first row proves that index -1 exports the
    // present state of gain.
    setElement(gain, 0, 1, 42);
    struct Case {
        const char* name;
        Bytes request;
        int tag, kind;
        bool data;
    };
    // The second int of each request is a tag the engine returns untouched, so an editor can match
    // answers to questions. Kind 1 announces a preset and 0 a bank. Index 3 is one beyond the
    // bank's last preset.
    const Case cases[] = {
        { "current program, live values", ByteTable().text("request-preset").ints({ 1, 17, 0, -1, -1 }), 17, 1, true },
        { "factory bank", ByteTable().text("request-bank").ints({ 1, 18, 1 }), 18, 0, true },
        { "program bank", ByteTable().text("request-bank").ints({ 1, 19, 0 }), 19, 0, true },
        { "index beyond the bank", ByteTable().text("request-preset").ints({ 1, 20, 1, 3, -1 }), 20, 1, false },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        console.take();
        ASSERT_TRUE(request(c.request));
        const std::vector<Bytes> got = queued(0);
        ASSERT_EQ(got.size(), 1u);
        const Bytes head = ByteTable().text("registry-data").ints({ 1, c.tag, c.kind });
        // The answer is cut at the header's length below, so a shorter one must stop the test
        // first.
        ASSERT_GE(got[0].size(), head.size());
        EXPECT_EQ(Bytes(got[0].begin(), got[0].begin() + head.size()), head);
        ExactReader rest(Bytes(got[0].begin() + head.size(), got[0].end()));
        if (!c.data) {
            // A preset that cannot be delivered is still answered, with the header alone, so the
            // asker is not left waiting; the reason goes to the console.
            EXPECT_EQ(got[0].size(), head.size());
            EXPECT_EQ(console.take().at(0), "Invalid preset index 3 specified.");
            continue;
        }
        if (c.kind == 1) {
            CAudioPreset preset;
            ASSERT_EQ(firstLine(preset.importData(rest.reader)), "");
            EXPECT_EQ(str(preset.name), "DRVL:Lead");
            CBuffer<unsigned char, 48> live;
            gain->exportStorage(live, nullptr, -1);
            // The node is looked up before the index operator is used, because indexing adds a
            // missing item and would hide its absence.
            ASSERT_NE(preset.items.findNode(CString("gain")), nullptr);
            EXPECT_EQ(streamtest::bytesOf(preset.items[CString("gain")].data), streamtest::bytesOf(live));
        } else {
            CAudioPresetBank bank;
            ASSERT_EQ(firstLine(bank.importData(rest.reader)), "");
            ASSERT_EQ(bank.getItemCount(), 3);
            EXPECT_EQ(str(bank[2].name), "DRVL:Crunch");
        }
    }

    // A registry that is not a master keeps no bank: the answer ends after the kind.
    ASSERT_NE(addInitialised(plugin, "audio:param-registry", "param-registry-ui",
                             { { "param-collector", "^param-collector" }, { "hierarchy", "plugin.modUi" }, { "id", "UI" } }),
              nullptr);
    ASSERT_TRUE(request(ByteTable().text("listen-registry").text("plugin.param-registry-ui").i32(2)));
    queued(0);
    console.take();
    ASSERT_TRUE(request(ByteTable().text("request-bank").ints({ 2, 5, 0 })));
    EXPECT_EQ(queued(0), (std::vector<Bytes>{ ByteTable().text("registry-data").ints({ 2, 5, 0 }) }));
    EXPECT_EQ(console.take().at(0), "Acquiring bank in a non-master registry is an error.");
}

class PresetActivationTest : public RegistryRequestTest {
protected:
    // A preset whose gain has 33 at element 0 of group 1: every group, or group 1 alone.
    Bytes presetWithGain(const char* name, int group = -1)
    {
        // The live value is 33 just while the storage is exported and goes back to 1 right after,
        // so building a preset leaves gain as it was.
        setElement(gain, 1, 0, 33);
        CAudioPreset preset;
        preset.name = CString(name);
        gain->exportStorage(preset.items[CString("gain")].data, nullptr, group);
        setElement(gain, 1, 0, 1);
        return written([&](COutputStream& out) { return preset.exportData(out); });
    }

    std::string lastStep()
    {
        const std::string h = history();
        const size_t bar = h.rfind('|');
        // history() joins the steps with bars and ends with the position, so "Undo history
        // start|Master reset@2" style text yields the last name with its position. No bar means no
        // step yet, and the result is empty.
        return bar == std::string::npos ? "" : h.substr(bar + 1);
    }
};

TEST_F(PresetActivationTest, ActivationsAreUndoStepsNamedAfterTheirKind)
{
    listenMaster(1);
    const Bytes mine = presetWithGain("DRVL:Mine");
    struct Case {
        const char* name;
        Bytes request;
        bool ok;
        std::string group1;
        std::string step;
    };
    // The presets are all built while the table is made, before the first activation. The rows
    // then run as one sequence, which the positions 1 to 4 reflect. The two failing rows leave no
    // step, and group 1 appears as "(2)" because the name counts from one.
    const Case cases[] = {
        { "incompatible", ByteTable().text("activate-preset").ints({ 1, -1 }).raw(presetWithGain("XXXX:Mine")), false,
          "1,2,3,4,5,6", "" },
        { "damaged", ByteTable().text("activate-preset").ints({ 1, -1 }).raw(Bytes(mine.begin(), mine.end() - 3)), false,
          "1,2,3,4,5,6", "" },
        { "every group", ByteTable().text("activate-preset").ints({ 1, -1 }).raw(mine), true, "33,2,3,4,5,6",
          "Preset activate@1" },
        { "the default", ByteTable().text("activate-default-preset").i32(1), true, "1,2,3,4,5,6", "Master reset@2" },
        { "one group, named by its number",
          ByteTable().text("activate-preset").ints({ 1, 1 }).raw(presetWithGain("DRVL:Mine", 1)), true, "33,2,3,4,5,6",
          "Preset activate (2)@3" },
        // "Clean" stores nothing: every member goes back to its defaults, group 1 emptied.
        { "a factory preset", ByteTable().text("activate-factory-preset").ints({ 1, 1 }), true, "",
          "ROM preset activate@4" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(request(c.request), c.ok);
        EXPECT_EQ(values(gain, 1), c.group1);
        EXPECT_EQ(lastStep(), c.step);
        queued(0);
    }
}

TEST_F(PresetActivationTest, DefaultAndShadowPresets)
{
    listenMaster(1);
    const Bytes mine = presetWithGain("DRVL:Mine");
    // The default preset: taken, then activated by the reset.
    ASSERT_TRUE(request(ByteTable().text("set-default-preset").i32(1).raw(mine)));
    // Setting the default preset alone must not change the live values; 33 arrives with the
    // activation.
    EXPECT_EQ(values(gain, 1), "1,2,3,4,5,6");
    ASSERT_TRUE(request(ByteTable().text("activate-default-preset").i32(1)));
    EXPECT_EQ(values(gain, 1), "33,2,3,4,5,6");
    // A damaged default is dropped inside the registry: the request still succeeds.
    EXPECT_TRUE(request(ByteTable().text("set-default-preset").i32(1).i32(-5)));

    // A/B: B takes the live state; after an edit, exchanging brings B back, and again the edit.
    ASSERT_TRUE(request(ByteTable().text("update-shadow-preset").i32(1)));
    // The shadow holds 33 at this point and the live state becomes 44. The first exchange swaps
    // them, the second swaps them back, so neither state is lost.
    setElement(gain, 1, 0, 44);
    ASSERT_TRUE(request(ByteTable().text("exchange-shadow-preset").i32(1)));
    EXPECT_EQ(values(gain, 1), "33,2,3,4,5,6");
    ASSERT_TRUE(request(ByteTable().text("exchange-shadow-preset").i32(1)));
    EXPECT_EQ(values(gain, 1), "44,2,3,4,5,6");

    // Each needs a registry listener id that names a registry.
    for (const char* name : { "set-default-preset", "activate-default-preset", "exchange-shadow-preset",
                              "update-shadow-preset", "activate-factory-preset", "activate-preset" })
        EXPECT_FALSE(request(ByteTable().text(name).i32(9))) << name;
}

} // namespace
} // namespace lumo::msgtest
