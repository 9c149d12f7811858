// The editor's audio interface client: what its init asks for, how it keeps the counts and the
// rate, the visualisation listens and polls it sends, what it forwards to its processor, and
// the group names. The engine answers through the real transport; a recording connector shows
// the exact requests where that matters.
#include "AudioInterfaceFixture.h"
#include "CWriteSeqBuffer.h"

namespace lumo::audiomsg {
namespace {

// Runs the client in two ways. Against the real engine, deliver() queues an update and drain()
// lets the client take it in, after which the tests read its fields and the events counted by a
// listener. Against the recording connector, which keeps the bytes and answers nothing, they
// compare the exact messages sent under client id 5. Listen ids are the client id times 65536 plus
// a serial, so id 5 starts at 327681. The group-name tests follow the parameter's description from
// absent to complete.
class CRecordingConnector : public CParamInterfaceClientConnector {
public:
    static CObject* create() { return new CRecordingConnector; }

    bool sendDataToBase(CParamInterfaceMessageBuffer& message) override
    {
        sent.emplace_back(message.getPtr(), message.getPtr() + message.getCapacity());
        return true;
    }
    // Call it before creating a client on this connector, because the client's init requests
    // already carry the id.
    void setClientId(int id) { clientId = id; }

    std::vector<Bytes> sent;
};

// Journals what the client forwards.
class RecordingProcessor : public CAudioInterfaceVizProcessor {
public:
    void startViz() override { calls.push_back("start"); }
    void stopViz() override { calls.push_back("stop"); }
    void clearViz() override { calls.push_back("clear"); }
    // Reads the leading time and none of the records; a failed read is passed back as the error
    // and leaves no entry in the journal.
    long onVizData(CInputStream& stream) override
    {
        double time = 0.0;
        if (long error = stream.readDouble(time))
            return error;
        calls.push_back("data " + std::to_string(time));
        return 0;
    }
    long onExportSlotNames(CInputStream& stream) override
    {
        int count = 0;
        if (long error = stream.readInt32(count))
            return error;
        calls.push_back("names " + std::to_string(count));
        return 0;
    }

    Strings calls;
};

class AudioClientTest : public AudioInterfaceTest {
protected:
    // The listener is subscribed to the four update events, so its count shows which updates the
    // client accepted. The connector class's handlers go into the test's table before the creator
    // is registered with that table.
    void SetUp() override
    {
        AudioInterfaceTest::SetUp();
        CParamInterfaceClientConnector::registerHandlers(recordingHandlers());
        creator("test:recording-connector", &CRecordingConnector::create, &recordingHandlers());
        watcher = dynamic_cast<evtest::CListener*>(addInitialised(ui, "test:listener", "watcher", {}));
        for (const char* event : { "update-internal-channel-count", "update-group-count", "update-io-channel-counts",
                                   "update-sample-rate" })
            watcher->listenObject(client->getFullName(), CString(event), CString("on-event"));
    }
    // The creator registry is static and outlives the test, so the entry is removed once the base
    // TearDown has finished.
    void TearDown() override
    {
        AudioInterfaceTest::TearDown();
        CObject::Creators.erase(CString("test:recording-connector"));
    }

    static CObjectHandlers& recordingHandlers()
    {
        static CObjectHandlers table;
        return table;
    }

    // An update for the fixture's client, run at the next drain.
    void deliver(const Bytes& bytes)
    {
        CParamInterfaceMessageBuffer message;
        streamtest::fillBuffer(message, bytes);
        baseConnector->sendDataToClient(client->getClientId(), message);
    }

    evtest::CListener* watcher = nullptr;
};

// The recorder never answers, so the fields checked here are the client's own starting values and
// not updates. The listen for the group names comes last, after the five requests.
TEST_F(AudioClientTest, InitSetsTheDefaultsAndAsksInOrder)
{
    auto* recorder = dynamic_cast<CRecordingConnector*>(addInitialised(ui, "test:recording-connector", "rec", {}));
    recorder->setClientId(5);
    ASSERT_NE(recorder, nullptr);
    auto* c = dynamic_cast<CAudioInterfaceClient*>(addInitialised(
        ui, "audio:interface-client", "recorded",
        { { "client-connector", "^rec" }, { "group-names-param", "plugin.modMain.io-params.group-names" } }));
    ASSERT_NE(c, nullptr);
    const std::vector<Bytes> expected = {
        ByteTable().text("request-undo-history").i32(5),
        ByteTable().text("request-internal-channel-count").i32(5),
        ByteTable().text("request-group-count").i32(5),
        ByteTable().text("request-io-channel-counts").i32(5),
        ByteTable().text("request-sample-rate").i32(5),
        ByteTable().text("listen-param").text("plugin.modMain.io-params.group-names").i32(5 * 65536 + 1),
    };
    EXPECT_EQ(recorder->sent, expected);
    EXPECT_EQ(c->internalChannelCount, 2);
    EXPECT_EQ(c->groupCount, 2);
    EXPECT_EQ(c->inputChannelCount, 2);
    EXPECT_EQ(c->outputChannelCount, 2);
    EXPECT_EQ(c->sidechainChannelCount, 0);
    EXPECT_EQ(c->sampleRate, 44100.0);

    // Set before init too.
    CPtrKeeper<CAudioInterfaceClient*> fresh(static_cast<CAudioInterfaceClient*>(CAudioInterfaceClient::create()));
    EXPECT_EQ(fresh->groupCount, 2);
    EXPECT_EQ(fresh->sidechainChannelCount, 0);
    EXPECT_EQ(fresh->sampleRate, 44100.0);
}

// The init requests were answered before the provider was set, and those answers wait in the
// queue. That is why the channel counts become 1 rather than the provider's values, while the
// group count ends at 4 from the update queued last.
TEST_F(AudioClientTest, CountsStandUntilTheDrainThenFollowTheUpdates)
{
    EXPECT_EQ(client->groupCount, 2);
    EXPECT_EQ(client->sampleRate, 44100.0);
    RecordingProvider provider;
    base->setDataProvider(&provider);
    deliver(ByteTable().text("update-group-count").i32(4));
    drain();
    // The answers to init carried the defaults without a provider, then the update came.
    EXPECT_EQ(client->internalChannelCount, 1);
    EXPECT_EQ(client->groupCount, 4);
    EXPECT_EQ(client->inputChannelCount, 1);
    EXPECT_EQ(client->outputChannelCount, 1);
    EXPECT_EQ(client->sidechainChannelCount, 0);
    EXPECT_EQ(client->sampleRate, 44100.0);
    // Four init answers raise events, for internal channels, groups, io channels and rate, and the
    // delivered group count makes five.
    EXPECT_EQ(watcher->calls, 5);
    watcher->calls = 0;

    client->requestIOChannelCounts();
    client->requestSampleRate();
    drain();
    EXPECT_EQ(client->inputChannelCount, 6);
    EXPECT_EQ(client->outputChannelCount, 2);
    EXPECT_EQ(client->sidechainChannelCount, 1);
    EXPECT_EQ(client->sampleRate, 96000.0);
    EXPECT_EQ(watcher->calls, 2);
    EXPECT_EQ(watcher->lastEventName, "update-sample-rate");
}

// An update is dropped when its serial is lower than the last accepted one; an equal serial still
// counts. After 7, serial 5 changes nothing, while a second 7 sets 88200. A short payload must
// leave the old values whole: two of three io counts do not store the 8s, and serial 9 without a
// rate raises no event.
TEST_F(AudioClientTest, OlderSampleRatesAndShortCountsChangeNothing)
{
    drain();
    watcher->calls = 0;
    deliver(ByteTable().text("update-sample-rate").i32(7).f64(48000.0));
    deliver(ByteTable().text("update-sample-rate").i32(5).f64(22050.0));
    drain();
    EXPECT_EQ(client->sampleRate, 48000.0);
    EXPECT_EQ(watcher->calls, 1);
    deliver(ByteTable().text("update-sample-rate").i32(7).f64(88200.0));
    drain();
    EXPECT_EQ(client->sampleRate, 88200.0);
    EXPECT_EQ(watcher->calls, 2);

    deliver(ByteTable().text("update-io-channel-counts").ints({ 8, 8 }));
    drain();
    EXPECT_EQ(client->inputChannelCount, 1);
    EXPECT_EQ(client->outputChannelCount, 1);
    EXPECT_EQ(client->sidechainChannelCount, 0);
    deliver(ByteTable().text("update-sample-rate").i32(9));
    drain();
    EXPECT_EQ(client->sampleRate, 88200.0);
    EXPECT_EQ(watcher->calls, 2);
}

// With a processor set, start, stop and clear-client become plain calls, and the two data messages
// hand over their stream placed after the message name.
TEST_F(AudioClientTest, VizUpdatesReachTheProcessorOnlyWhileOneIsSet)
{
    drain();
    console.take();
    // Without a processor nothing is read: a payload that would not parse is no error.
    deliver(ByteTable().text("viz-data").i32(1));
    deliver(ByteTable().text("export-slot-names"));
    deliver(ByteTable().text("start-viz"));
    drain();
    EXPECT_EQ(console.take(), Strings{});

    RecordingProcessor processor;
    client->setVizProcessor(&processor);
    deliver(ByteTable().text("start-viz"));
    deliver(ByteTable().text("stop-viz"));
    deliver(ByteTable().text("clear-client"));
    deliver(ByteTable().text("viz-data").f64(2.5).i32(0));
    deliver(ByteTable().text("export-slot-names").i32(0));
    drain();
    EXPECT_EQ(processor.calls, (Strings{ "start", "stop", "clear", "data 2.500000", "names 0" }));
    // The processor is a local object, so the client must let go of it before the test returns.
    client->setVizProcessor(nullptr);
}

// The update makes the client send the request of the same name back to the engine. First the
// provider's journal shows the round trip, then the recorder shows that exactly one message was
// sent.
TEST_F(AudioClientTest, ImportChannelLabelsAsksTheEngineOnce)
{
    RecordingProvider provider;
    base->setDataProvider(&provider);
    deliver(ByteTable().text("import-channel-labels"));
    drain();
    EXPECT_EQ(provider.calls, Strings{ "import" });

    auto* recorder = dynamic_cast<CRecordingConnector*>(addInitialised(ui, "test:recording-connector", "rec", {}));
    recorder->setClientId(5);
    auto* c = dynamic_cast<CAudioInterfaceClient*>(
        addInitialised(ui, "audio:interface-client", "recorded", { { "client-connector", "^rec" } }));
    recorder->sent.clear();
    CParamInterfaceMessageBuffer message;
    streamtest::fillBuffer(message, ByteTable().text("import-channel-labels"));
    recorder->processBaseData(message);
    loop.pump();
    loop.pump();
    EXPECT_EQ(recorder->sent, std::vector<Bytes>{ Bytes(ByteTable().text("import-channel-labels")) });
    EXPECT_NE(c, nullptr);
}

// Visualisation and parameter listens have separate serials, so both can hold number 1 under one
// client. Of the six calls made on the recorded client four send something: the unlisten of id + 5
// and the second unlisten of id find no listen and stay silent.
TEST_F(AudioClientTest, ListenIdsCountApartAndUnknownUnlistensSendNothing)
{
    auto* recorder = dynamic_cast<CRecordingConnector*>(addInitialised(ui, "test:recording-connector", "rec", {}));
    recorder->setClientId(5);
    auto* c = dynamic_cast<CAudioInterfaceClient*>(
        addInitialised(ui, "audio:interface-client", "recorded",
                       { { "client-connector", "^rec" }, { "group-names-param", GroupNamesParam } }));
    ASSERT_NE(c, nullptr);
    recorder->sent.clear();
    // The fixture's client is the real one on client id 0; the visualisation serial starts
    // at 1 beside the parameter listener's.
    EXPECT_EQ(client->listenViz(-1, CString("modMeter")), 1);
    EXPECT_EQ(client->listenViz(3, CString("modSpectrum")), 2);
    EXPECT_EQ(client->getParamListeners().getCount(), 1);
    EXPECT_EQ(base->getVizListenerCount(), 2);

    const int id = c->listenViz(-1, CString("modMeter"));
    EXPECT_EQ(id, 5 * 65536 + 1);
    c->unlistenViz(id + 5);
    c->requestVizData(40.0);
    c->requestExportSlotNames();
    c->unlistenViz(id);
    c->unlistenViz(id);
    const std::vector<Bytes> expected = {
        ByteTable().text("listen-viz").i32(-1).text("modMeter").i32(id),
        ByteTable().text("request-viz-data").i32(5).f64(40.0),
        ByteTable().text("request-export-slot-names").i32(5),
        ByteTable().text("unlisten-viz").i32(id),
    };
    EXPECT_EQ(recorder->sent, expected);
}

// The names run against the order of the ids, so sorting by name would show. The first
// visualisation id and the parameter id are both 327681; the message name keeps them apart. The
// listens stay recorded after the release, as the count of 2 shows.
TEST_F(AudioClientTest, ReleaseUnlistensTheVizListensFirstInAscendingOrder)
{
    auto* recorder = dynamic_cast<CRecordingConnector*>(addInitialised(ui, "test:recording-connector", "rec", {}));
    recorder->setClientId(5);
    auto* c = dynamic_cast<CAudioInterfaceClient*>(
        addInitialised(ui, "audio:interface-client", "recorded",
                       { { "client-connector", "^rec" }, { "group-names-param", GroupNamesParam } }));
    const int a = c->listenViz(-1, CString("b"));
    const int b = c->listenViz(2, CString("a"));
    recorder->sent.clear();
    c->releaseListeners();
    const std::vector<Bytes> expected = {
        ByteTable().text("unlisten-viz").i32(a),
        ByteTable().text("unlisten-viz").i32(b),
        ByteTable().text("unlisten-param").i32(5 * 65536 + 1),
    };
    EXPECT_EQ(recorder->sent, expected);
    EXPECT_EQ(c->getVizListeners().getCount(), 2);
}

struct GroupNameCase {
    int group;
    const char* name;
};

void expectGroupNames(const CAudioInterfaceClient& client, const char* state, const std::vector<GroupNameCase>& cases)
{
    for (const GroupNameCase& c : cases) {
        SCOPED_TRACE(std::string(state) + ", group " + std::to_string(c.group));
        EXPECT_EQ(str(client.getGroupName(c.group)), c.name);
    }
}

// The three stages depend on their order: numbers before the first drain, defaults after it, then
// a stored name. A number is the group plus 1, so 7 gives 8 and -3 gives -2. Group 2147483647
// gives 2147483648, which does not fit a signed 32-bit int, so the sum must not be made in one.
TEST_F(AudioClientTest, GroupNamesComeFromTheStoredValueTheDefaultOrTheNumber)
{
    // Before the description arrives: the numbers, signed below group -1.
    expectGroupNames(*client, "no description",
                     { { 0, "1" },
                       { 7, "8" },
                       { -1, "0" },
                       { -3, "-2" },
                       { -2147483647, "-2147483646" },
                       { 2147483647, "2147483648" } });
    drain();
    // Beyond the defaults, and below group 0, no element is held: the first default.
    expectGroupNames(*client, "defaults",
                     { { 0, "Main" },
                       { 2, "Side" },
                       { 5, "Main" },
                       { 2147483647, "Main" },
                       { -1, "Main" },
                       { -2147483647, "Main" } });

    groupNames->setStringElement(0, 1, CString("Bass"), nullptr, nullptr, CAudioParamDist());
    drain();
    expectGroupNames(*client, "stored", { { 1, "Bass" }, { 2, "Side" }, { -1, "Main" } });
}

// Knowing the description is not enough: until the defaults arrive, the names must fall back to
// the group plus 1.
TEST_F(AudioClientTest, ADescriptionWithoutDefaultsNamesTheGroupsByNumber)
{
    drain();
    // The description again, but its defaults record has not come yet.
    CWriteSeqBuffer writer(256);
    // The listener expects a flag of 1 ahead of the stored description; a flag of 0 stands alone
    // and says there is none.
    ASSERT_EQ(firstLine(writer.writeInt32(1)), "");
    ASSERT_EQ(firstLine(namesInfo.store(writer)), "");
    CBuffer<unsigned char, 48> bytes;
    writer.moveToBuffer(bytes);
    // A listener on the stack with the fixture's client as owner lets the test call the handler
    // directly, without the engine sending the defaults along. The flag of 0 goes first, to
    // withdraw what the drain brought in.
    CAudioInterfaceClient::CGroupNamesParamListener listener;
    listener.owner = client;
    ExactReader off(Bytes(ByteTable().i32(0)));
    ASSERT_EQ(firstLine(listener.onParamInfoChange(off.reader)), "");
    ExactReader description(streamtest::bytesOf(bytes));
    ASSERT_EQ(firstLine(listener.onParamInfoChange(description.reader)), "");
    expectGroupNames(*client, "no defaults", { { 0, "1" }, { 2, "3" }, { -1, "0" }, { -3, "-2" } });
}

// The change carries a double under data type 0 where the names are text. It must be turned away
// before its value is taken for a name, which leaves Main in place.
TEST_F(AudioClientTest, GroupNameChangesOfAnotherShapeAreIgnored)
{
    drain();
    CAudioInterfaceClient::CGroupNamesParamListener listener;
    listener.owner = client;
    // The change holds a bare pointer into this vector, which must therefore outlive the call.
    const std::vector<double> values{ 3.0 };
    CAudioParamChangeData change;
    change.elementCount = 1;
    change.values = values.data();
    change.storageInfo.dataType = 0;
    listener.onParamChange(change);
    EXPECT_EQ(str(client->getGroupName(0)), "Main");
}

} // namespace
} // namespace lumo::audiomsg
