// The editor's end of the parameter messaging: the requests it writes, the ids it hands out and
// how it runs the updates it receives. A recording connector stands in for the transport.
#include "ParamInterfaceFixture.h"

namespace lumo::msgtest {
namespace {

// Keeps every request and answers with a chosen result; updates are handed to it as to a
// real connector and run through the event bridge.
class CRecordingConnector : public CParamInterfaceClientConnector {
public:
    static CObject* create() { return new CRecordingConnector; }

    // Copies the bytes, because the message belongs to the caller and the tests read the requests
    // later. The whole capacity is taken as the message, so it must have been sized to its
    // content.
    bool sendDataToBase(CParamInterfaceMessageBuffer& message) override
    {
        sent.emplace_back(message.getPtr(), message.getPtr() + message.getCapacity());
        return answer;
    }

    // Has to be called before a client is initialised on this connector, because the client takes
    // its id from here and builds its listener and undo ids on it.
    void setClientId(int id) { clientId = id; }
    // Runs one update on the client, as a drain does.
    void deliver(const Bytes& bytes)
    {
        CParamInterfaceMessageBuffer message;
        streamtest::fillBuffer(message, bytes);
        // Runs the update at once in the calling test, without a queue, so its effects can be
        // checked on the next line.
        processBaseData(message);
    }

    std::vector<Bytes> sent;
    bool answer = true;
};

class ClientTest : public ParamInterfaceTest {
protected:
    void SetUp() override
    {
        ParamInterfaceTest::SetUp();
        // The handlers are entered before the creator that refers to their table, so an object
        // made through the name finds the table filled.
        CParamInterfaceClientConnector::registerHandlers(recordingHandlers());
        creator("test:recording-connector", &CRecordingConnector::create, &recordingHandlers());
    }
    void TearDown() override
    {
        ParamInterfaceTest::TearDown();
        // The creators are shared by the whole process, so the name is taken out again; otherwise
        // it would remain for tests that never registered it. The fixture's own teardown runs
        // first.
        CObject::Creators.erase(CString("test:recording-connector"));
    }

    static CObjectHandlers& recordingHandlers()
    {
        // Static because the creator keeps using the table by address after SetUp has returned.
        static CObjectHandlers table;
        return table;
    }

    // A recording connector with the client id given, and a client on it.
    CTestClient* recordedClient(int clientId, const char* name)
    {
        const std::string connectorName = std::string(name) + "-connector";
        // The connector comes first, since the client's attribute refers to it by name and is
        // resolved when the client is initialised. A second call points recorder at the newer
        // connector, and the earlier one can then no longer be reached through it.
        recorder = dynamic_cast<CRecordingConnector*>(addInitialised(ui, "test:recording-connector", connectorName.c_str(), {}));
        recorder->setClientId(clientId);
        const std::string path = "^" + connectorName;
        auto* made = dynamic_cast<CTestClient*>(
            addInitialised(ui, "test:interface-client", name, { { "client-connector", path.c_str() } }));
        // Drops what the client wrote while it was initialised, so each test starts with an empty
        // list.
        recorder->sent.clear();
        return made;
    }

    CRecordingConnector* recorder = nullptr;
};

CAudioParamChangeData gainRecord(const std::vector<double>& values, int group = 0, int offset = 0)
{
    CAudioParamChangeData r;
    r.group = group;
    r.elementOffset = offset;
    r.elementCount = static_cast<int>(values.size());
    // The record borrows the caller's values and copies nothing, so the vector must outlive its
    // use. A temporary, as in changeParam(1, gainRecord({ 1 }), 0), lasts just to the end of that
    // statement.
    r.values = values.data();
    return r;
}

Bytes recordBytes(int group, int offset, std::vector<double> values)
{
    ByteTable t;
    // Matches what gainRecord leaves at its defaults: not replacing, and one real per element.
    t.ints({ group, offset, static_cast<int>(values.size()), 0, 1, 0, 0, 0 });
    for (double v : values)
        t.f64(v);
    return t;
}

TEST_F(ClientTest, InitAsksForTheHistoryUnderItsClientId)
{
    CTestClient* c = recordedClient(3, "third");
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->getClientId(), 3);
    // The link goes both ways: the client took its id from the connector, and the connector knows
    // the client it has to run updates on.
    EXPECT_EQ(recorder->getClientObject(), c);
    EXPECT_EQ(recorder->sent, std::vector<Bytes>());
    // Whatever was written during initialisation has been cleared by recordedClient, so the
    // request is made again by hand to see its bytes.
    c->requestUndoHistory();
    EXPECT_EQ(recorder->sent, (std::vector<Bytes>{ ByteTable().text("request-undo-history").i32(3) }));

    // The fixture's client got its history through the real road at its first drain.
    EXPECT_EQ(client->getUndoHistory().getCount(), 1);
    EXPECT_EQ(str(client->getUndoHistory()[0]), "Undo history start");
}

TEST_F(ClientTest, RequestsWriteTheirPayloadsInOrder)
{
    CTestClient* c = recordedClient(0, "recorded");
    RecParamListener paramListener;
    RecRegistryListener registryListener;
    // The calls below run later and take these locals by reference, and the change record points
    // into v, so they have to live until the loop has ended.
    const std::vector<double> v{ 7, 8 };
    CAudioPreset preset;
    preset.name = CString("DRVL:Mine");
    const Bytes presetBytes = written([&](COutputStream& out) { return preset.exportData(out); });
    int registryId = 0;
    struct Case {
        const char* name;
        std::function<void()> call;
        Bytes request;
    };
    // The order is part of the test. Each kind of id starts at 1, so the listening and creating
    // rows come before those that use id 1, and the unlistening rows come last, because an id no
    // longer listened to is not sent.
    const Case cases[] = {
        { "listenParam", [&] { EXPECT_EQ(c->listenParam(CString("plugin.modMain.gain"), &paramListener), 1); },
          ByteTable().text("listen-param").text("plugin.modMain.gain").i32(1) },
        { "changeParam", [&] { c->changeParam(1, gainRecord(v, 1, 2), 5); },
          ByteTable().text("change-param").ints({ 1, 5 }).raw(recordBytes(1, 2, { 7, 8 })) },
        { "resetParam", [&] { c->resetParam(1, 2, -1, 5, true); }, ByteTable().text("reset-param").ints({ 1, 2, -1, 5, 1 }) },
        { "createUndoData", [&] { EXPECT_EQ(c->createUndoData(CString("Knob"), true, 44), 1); },
          ByteTable().text("create-undo-data").i32(1).text("Knob").ints({ 1, 44 }) },
        { "removeUndoData", [&] { c->removeUndoData(1); }, ByteTable().text("remove-undo-data").i32(1) },
        { "submitUndoData", [&] { c->submitUndoData(1, CString("")); }, ByteTable().text("submit-undo-data").i32(1).text("") },
        { "setUndoHistoryPos", [&] { c->setUndoHistoryPos(3); }, ByteTable().text("set-undo-history-pos").i32(3) },
        { "listenRegistry", [&] { c->listenRegistry(CString("plugin.param-registry"), &registryListener, registryId); },
          ByteTable().text("listen-registry").text("plugin.param-registry").i32(1) },
        { "setCurrentProgram", [&] { c->setCurrentProgram(1, 2); }, ByteTable().text("set-current-program").ints({ 1, 2 }) },
        { "renamePreset", [&] { c->renamePreset(1, 2, CString("Fat")); },
          ByteTable().text("rename-preset").ints({ 1, 2 }).text("Fat") },
        { "activateFactoryPreset", [&] { c->activateFactoryPreset(1, 2); },
          ByteTable().text("activate-factory-preset").ints({ 1, 2 }) },
        { "activatePreset", [&] { EXPECT_TRUE(c->activatePreset(1, preset, -1)); },
          ByteTable().text("activate-preset").ints({ 1, -1 }).raw(presetBytes) },
        { "requestPreset", [&] { c->requestPreset(1, 9, false, -1, 2); },
          ByteTable().text("request-preset").ints({ 1, 9, 0, -1, 2 }) },
        { "requestBank", [&] { c->requestBank(1, 9, true); }, ByteTable().text("request-bank").ints({ 1, 9, 1 }) },
        { "setDefaultPreset", [&] { c->setDefaultPreset(1, preset); },
          ByteTable().text("set-default-preset").i32(1).raw(presetBytes) },
        { "activateDefaultPreset", [&] { c->activateDefaultPreset(1); }, ByteTable().text("activate-default-preset").i32(1) },
        { "exchangeShadowPreset", [&] { c->exchangeShadowPreset(1); }, ByteTable().text("exchange-shadow-preset").i32(1) },
        { "updateShadowPreset", [&] { c->updateShadowPreset(1); }, ByteTable().text("update-shadow-preset").i32(1) },
        { "unlistenRegistry", [&] { c->unlistenRegistry(1); }, ByteTable().text("unlisten-registry").i32(1) },
        { "unlistenParam", [&] { c->unlistenParam(1); }, ByteTable().text("unlisten-param").i32(1) },
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        recorder->sent.clear();
        k.call();
        // Comparing the whole list also proves that each call writes exactly one request.
        EXPECT_EQ(recorder->sent, std::vector<Bytes>{ k.request });
    }
    // Only the preset activation passes the engine's answer on.
    recorder->answer = false;
    EXPECT_FALSE(c->activatePreset(1, preset, 0));
}

// Parameter listeners, undo records and registry listeners each have their own counter, so id 1
// can occur once per kind. The client id fills the upper bits: client 1 starts at 1 * 65536 + 1 =
// 65537.
TEST_F(ClientTest, IdsCountPerKindAndCarryTheClientId)
{
    RecParamListener p;
    RecRegistryListener r;
    CTestClient* zero = recordedClient(0, "zero");
    int registryId = 0;
    EXPECT_EQ(zero->listenParam(CString("a"), &p), 1);
    EXPECT_EQ(zero->listenParam(CString("b"), &p), 2);
    EXPECT_EQ(zero->createUndoData(CString("x"), false, 0), 1);
    zero->listenRegistry(CString("plugin.param-registry"), &r, registryId);
    EXPECT_EQ(registryId, 1);
    CTestClient* one = recordedClient(1, "one");
    one->listenRegistry(CString("plugin.param-registry"), &r, registryId);
    EXPECT_EQ(registryId, 65537);
    EXPECT_EQ(one->listenParam(CString("a"), &p), 65537);
    EXPECT_EQ(one->createUndoData(CString("x"), false, 0), 65537);
}

TEST_F(ClientTest, ASerialNeverReachesTheClientIdBits)
{
    RecParamListener p;
    RecRegistryListener r;
    CTestClient* c = recordedClient(2, "many");
    // Hands out 65534 ids, leaving one. That last one is 2 * 65536 + 65535 = 196607; one more
    // would be 196608, which is 3 * 65536 and would belong to client 3.
    for (int i = 1; i < CParamInterfaceClient::MaxSerial; ++i)
        c->createUndoData(CString("x"), false, 0);
    recorder->sent.clear();
    EXPECT_EQ(c->createUndoData(CString("last"), false, 0), 2 * 65536 + 65535);
    EXPECT_EQ(c->createUndoData(CString("beyond"), false, 0), -1);
    // The id that was still free was sent. The refused one returned -1, wrote no request and
    // logged its reason instead.
    EXPECT_EQ(recorder->sent.size(), 1u);
    const Strings log = console.take();
    ASSERT_EQ(log.size(), 1u);
    EXPECT_EQ(log[0], "No undo id left: 65535 ids handed out already. // ui.many");

    for (int i = 1; i < CParamInterfaceClient::MaxSerial; ++i)
        c->listenParam(CString("p"), &p);
    EXPECT_EQ(c->listenParam(CString("p"), &p), 2 * 65536 + 65535);
    EXPECT_EQ(c->listenParam(CString("p"), &p), -1);
    // A refused listener is not entered in the table either, so the count stays at the limit.
    EXPECT_EQ(c->getParamListeners().getCount(), CParamInterfaceClient::MaxSerial);
    // This loop uses up all 65535 serials, unlike the two above, which leave the last one for a
    // check. The next call must then answer -1 and send nothing.
    for (int i = 1; i <= CParamInterfaceClient::MaxSerial; ++i) {
        int id = 0;
        c->listenRegistry(CString("r"), &r, id);
    }
    recorder->sent.clear();
    int id = 0;
    c->listenRegistry(CString("r"), &r, id);
    EXPECT_EQ(id, -1);
    EXPECT_EQ(recorder->sent, std::vector<Bytes>());
    EXPECT_EQ(c->getRegistryListeners().getCount(), CParamInterfaceClient::MaxSerial);
}

TEST_F(ClientTest, AClientWithoutAConnectorSendsNothingAndSaysSo)
{
    CObject* child = nullptr;
    // The missing connector is reported as an error, yet the object is made, so a client in this
    // state can exist and its methods must cope with it.
    EXPECT_EQ(firstLine(makeChild(child, ui, "test:interface-client", "lost", { { "client-connector", "^nowhere" } })),
              "Name attribute 'client-connector' refers to a non-existent object '^nowhere' ('ui.nowhere')");
    auto* lost = dynamic_cast<CTestClient*>(child);
    ASSERT_NE(lost, nullptr);
    console.take();
    RecParamListener p;
    RecRegistryListener r;
    CAudioPreset preset;
    // Starts at a value no failure would give, so the -1 below can only come from the call.
    int id = 5;
    EXPECT_EQ(lost->listenParam(CString("plugin.modMain.gain"), &p), -1);
    EXPECT_EQ(lost->createUndoData(CString("x"), false, 0), -1);
    lost->listenRegistry(CString("plugin.param-registry"), &r, id);
    EXPECT_EQ(id, -1);
    EXPECT_EQ(r.heard, Strings());
    EXPECT_FALSE(lost->activatePreset(1, preset, -1));
    lost->changeParam(1, gainRecord({ 1 }), 0);
    // The failed listens must leave no entries behind, as no engine would ever serve them.
    EXPECT_EQ(lost->getParamListeners().getCount(), 0);
    EXPECT_EQ(lost->getRegistryListeners().getCount(), 0);
    EXPECT_EQ(console.take(), (Strings{ "No client connector: request 'listen-param' not sent. // ui.lost",
                                        "No client connector: request 'create-undo-data' not sent. // ui.lost",
                                        "No client connector: request 'listen-registry' not sent. // ui.lost",
                                        "No client connector: request 'activate-preset' not sent. // ui.lost",
                                        "No client connector: request 'change-param' not sent. // ui.lost" }));
    // Releasing has nothing to unlisten and no connector to leave, so it stays silent instead of
    // logging one more unsent request.
    lost->releaseListeners();
    EXPECT_EQ(console.take(), Strings());
}

TEST_F(ClientTest, UnlistenedIdsAreNeitherSentNorServed)
{
    CTestClient* c = recordedClient(0, "recorded");
    RecParamListener p;
    // Id 4 was never handed out, so there is nothing the engine would have to forget and no
    // request is written.
    c->unlistenParam(4);
    c->unlistenRegistry(4);
    EXPECT_EQ(recorder->sent, std::vector<Bytes>());

    const int id = c->listenParam(CString("plugin.modMain.gain"), &p);
    c->unlistenParam(id);
    // An update may already be on its way when the editor stops listening. It is passed over
    // without a log entry, and the listener, which may be gone by then, is not called.
    recorder->deliver(ByteTable().text("update-param").i32(id).raw(recordBytes(0, 0, { 3 })));
    recorder->deliver(ByteTable().text("update-param-info").i32(id).i32(0).i32(0));
    EXPECT_EQ(p.heard, Strings());
    // Only the id is read: a short rest does not matter.
    recorder->deliver(ByteTable().text("update-registry").i32(99));
    recorder->deliver(ByteTable().text("registry-data").ints({ 99, 1, 1 }));
    EXPECT_EQ(console.take(), Strings());
}

TEST_F(ClientTest, UpdatesReachTheirListeners)
{
    CTestClient* c = recordedClient(0, "recorded");
    RecParamListener p;
    RecRegistryListener r;
    const int pid = c->listenParam(CString("plugin.modMain.gain"), &p);
    int rid = 0;
    c->listenRegistry(CString("plugin.param-registry"), &r, rid);
    // Drops the entry that attaching left behind, so the rows compare updates alone.
    r.heard.clear();
    CAudioPreset preset;
    preset.name = CString("DRVL:Mine");
    // Indexing alone creates the item, which is the "items 1" the listener reports.
    preset.items[CString("gain")];
    CAudioPresetBank bank;
    bank.presets.add().name = CString("DRVL:One");
    bank.presets.add().name = CString("DRVL:Two");
    const Bytes info = written([&](COutputStream& out) { return gainInfo.store(out); });
    struct Case {
        const char* name;
        Bytes update;
        Strings param, registry;
    };
    // One message can make two calls: the description comes first, then the change under group
    // 9999. A message with neither part still calls the listener, with no description, so an
    // editor learns that the parameter does not exist yet.
    const Case cases[] = {
        { "description without a change", ByteTable().text("update-param-info").i32(pid).i32(1).raw(info).i32(0),
          { "info plugin.modMain.gain" }, {} },
        { "description and change",
          ByteTable().text("update-param-info").i32(pid).i32(1).raw(info).i32(1).raw(recordBytes(9999, 0, { 1, 2 })),
          { "info plugin.modMain.gain", "change 9999 0 2: 1 2" }, {} },
        { "no description", ByteTable().text("update-param-info").i32(pid).i32(0).i32(0), { "info none" }, {} },
        { "a change", ByteTable().text("update-param").i32(pid).raw(recordBytes(2, 1, { 5 })), { "change 2 1 1: 5" }, {} },
        { "programs", ByteTable().text("update-registry").ints({ rid, 0 }).text("DRVL").ints({ 1, 2 }).text("A").text("B"),
          {}, { "programs DRVL 1: A B" } },
        { "factory, no names", ByteTable().text("update-registry").ints({ rid, 1 }).text("DRVL").ints({ -1, 0 }), {},
          { "factory DRVL -1:" } },
        { "a preset",
          ByteTable().text("registry-data").ints({ rid, 12, 1 }).raw(written([&](COutputStream& out) { return preset.exportData(out); })),
          {}, { "preset 12 DRVL:Mine items 1" } },
        { "a bank",
          ByteTable().text("registry-data").ints({ rid, 13, 0 }).raw(written([&](COutputStream& out) { return bank.exportData(out); })),
          {}, { "bank 13: DRVL:One DRVL:Two" } },
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        p.heard.clear();
        r.heard.clear();
        recorder->deliver(k.update);
        EXPECT_EQ(p.heard, k.param);
        EXPECT_EQ(r.heard, k.registry);
        EXPECT_EQ(console.take(), Strings());
    }
    // A damaged preset is not handed to the listener.
    r.heard.clear();
    // The header promises a preset, but four bytes follow. The import fails, so the error is
    // logged and the listener does not get a half-read preset.
    recorder->deliver(ByteTable().text("registry-data").ints({ rid, 14, 1 }).i32(400));
    EXPECT_EQ(r.heard, Strings());
    EXPECT_FALSE(console.take().empty());
}

TEST_F(ClientTest, EveryHistoryUpdatePublishesTheChange)
{
    CTestClient* c = recordedClient(0, "recorded");
    std::vector<std::string> seen;
    auto* watcher = dynamic_cast<evtest::CListener*>(addInitialised(ui, "test:listener", "history-control", {}));
    // Reads the client's state from within the event. The texts in seen therefore prove that the
    // position and the names are already in place when the change is published.
    watcher->action = [&](evtest::CListener*, CObject::CAttributeMap&) {
        std::string text = std::to_string(c->getUndoHistoryPos()) + ":";
        for (int i = 0; i < c->getUndoHistory().getCount(); ++i)
            text += " " + str(c->getUndoHistory()[i]);
        seen.push_back(text);
        return 0L;
    };
    watcher->listenObject(c->getFullName(), CString("undo-history-changed"), CString("on-event"));
    recorder->deliver(ByteTable().text("update-undo-history").ints({ 1, 2 }).text("Undo history start").text("Gain"));
    // An update replaces the whole list: a count of zero empties it, even of the start entry, and
    // the event still goes out.
    recorder->deliver(ByteTable().text("update-undo-history").ints({ 0, 0 }));
    EXPECT_EQ(seen, (Strings{ "1: Undo history start Gain", "0:" }));
}

TEST_F(ClientTest, RegistryListenersHoldTheirIdWhenAttachedAndHearTheNamesAtTheNextDrain)
{
    struct Holder : RecRegistryListener {
        int id = 0;
    } holder;
    // Lets the listener read its own id field while it is being attached. "attach 1" shows that
    // the id is written before the call; written afterwards, the field would still be 0.
    holder.idSeenAtAttach = &holder.id;
    client->listenRegistry(CString("plugin.param-registry"), &holder, holder.id);
    EXPECT_EQ(holder.id, 1);
    EXPECT_EQ(holder.heard, Strings{ "attach 1" });
    // The engine knows the listener as soon as the call returns, while its answer waits in the
    // queue until the next drain.
    EXPECT_EQ(base->getRegistryListenerCount(), 1);
    drain();
    EXPECT_EQ(holder.heard, (Strings{ "attach 1", "programs DRVL 0: DRVL:Lead DRVL:Clean DRVL:Crunch",
                                      "factory DRVL -1: DRVL:Lead DRVL:Clean DRVL:Crunch" }));
}

TEST_F(ClientTest, ReleasingUnlistensLowerIdsFirstThenDetaches)
{
    CTestClient* c = recordedClient(0, "recorded");
    RecParamListener p;
    RecRegistryListener r;
    int rid = 0;
    // "b" gets id 1 and "a" gets id 2, so the expected order below can come from the ids and not
    // from the names.
    c->listenParam(CString("b"), &p);
    c->listenParam(CString("a"), &p);
    c->listenRegistry(CString("plugin.param-registry"), &r, rid);
    recorder->sent.clear();
    c->releaseListeners();
    EXPECT_EQ(recorder->sent, (std::vector<Bytes>{ ByteTable().text("unlisten-param").i32(1),
                                                   ByteTable().text("unlisten-param").i32(2),
                                                   ByteTable().text("unlisten-registry").i32(1) }));
    // The connector lets go of the client and would have none to call for a later update. The
    // client's own listener table is kept.
    EXPECT_EQ(recorder->getClientObject(), nullptr);
    EXPECT_EQ(c->getParamListeners().getCount(), 2);
}

TEST_F(ClientTest, OnlyThePresetActivationReportsTheEnginesAnswer)
{
    RecRegistryListener r;
    int rid = 0;
    client->listenRegistry(CString("plugin.param-registry"), &r, rid);
    CAudioPreset preset;
    struct Case {
        const char* name;
        int listenerId;
        bool ok;
    };
    // The first row is accepted. The second has a prefix the registry does not match, and the
    // third uses an id that was never registered, so the refusal comes once from the preset and
    // once from the lookup.
    const Case cases[] = {
        { "DRVL:Mine", rid, true },
        { "XXXX:Mine", rid, false },
        { "DRVL:Mine", rid + 1, false },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        preset.name = CString(c.name);
        EXPECT_EQ(client->activatePreset(c.listenerId, preset, -1), c.ok);
    }
    // One step for three activations: the refused ones left no trace in the history.
    EXPECT_EQ(history(), "Undo history start|Preset activate@1");
}

// Uses the fixture's client and engine with the real connectors between them. Requests act on the
// engine at once, while updates wait for drain(), so each check of what the knob heard needs a
// drain before it.
TEST_F(ClientTest, AKnobTurnEndToEnd)
{
    RecParamListener knob;
    const int id = client->listenParam(CString("plugin.modMain.gain"), &knob);
    EXPECT_EQ(id, 1);
    drain();
    EXPECT_EQ(knob.heard, (Strings{ "info plugin.modMain.gain", "change 9999 0 6: 1 2 3 4 5 6", "change 0 0 6: 10 2 3 4 5 6",
                                    "change 1 0 6: 1 2 3 4 5 6", "change 2 0 6: 1 2 3 4 5 6" }));
    knob.heard.clear();
    const int undoId = client->createUndoData(CString("Gain"), true, 1);
    const std::vector<double> v{ 30 };
    CAudioParamChangeData r = gainRecord(v, 0, 0);
    r.storageInfo = gainInfo.storageInfo;
    client->changeParam(id, r, undoId);
    client->submitUndoData(undoId, CString(""));
    drain();
    // The knob hears its own change once, and submitting the record adds no further change. The
    // history reaches the client in the same drain.
    EXPECT_EQ(knob.heard, Strings{ "change 0 0 1: 30" });
    EXPECT_EQ(client->getUndoHistoryPos(), 1);
    ASSERT_EQ(client->getUndoHistory().getCount(), 2);
    EXPECT_EQ(str(client->getUndoHistory()[1]), "Gain");
    client->setUndoHistoryPos(0);
    drain();
    // The undo was asked for by the client alone: the engine restored 10 and then reported
    // position 0 back, which the client shows after the drain.
    EXPECT_EQ(values(gain, 0), "10,2,3,4,5,6");
    EXPECT_EQ(client->getUndoHistoryPos(), 0);
    // The client's teardown unlistens on the engine.
    client->release();
    EXPECT_EQ(base->getParamListenerCount(), 0);
}

} // namespace
} // namespace lumo::msgtest
