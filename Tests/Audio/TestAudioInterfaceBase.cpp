// The engine's audio interface through the transport: the updates it writes, with and without a
// data provider, the sample-rate serials, the visualisation listens it counts in the collector
// and the requests it refuses.
#include "AudioInterfaceFixture.h"

namespace lumo::audiomsg {
namespace {

// Drives the engine's interface with hand-encoded request bytes and compares what it queues for a
// client id with expected bytes built by ByteTable. Reading a queue with queued() also empties it,
// so a test sees what arrived since its last read. The fixture's connector has client id 0 and the
// one from secondConnector() gets id 1, which tells broadcasts from answers to one client. Listens
// take effect in the collector at handOver(), so attachment counts are read after it. A derived
// fixture adds export slots to the collector.
class AudioBaseTest : public AudioInterfaceTest {
protected:
    void SetUp() override
    {
        AudioInterfaceTest::SetUp();
        // What the client's init asked for is answered from the defaults; tests start empty.
        initialAnswers = queued(0);
    }

    // Kept for the test of the very first sample-rate update, because SetUp has already emptied
    // the queue that held it.
    std::vector<Bytes> initialAnswers;

    // A second editor client connected to the same engine, without a client object.
    CParamInterfaceClientConnectorUni* secondConnector()
    {
        return dynamic_cast<CParamInterfaceClientConnectorUni*>(
            addInitialised(ui, CParamInterfaceClientConnectorUni::Tag, "second-connector",
                           { { "base-connector", "plugin.interface-base-connector" }, { "timer-tag", "core:timer" } }));
    }
};

struct UpdateCase {
    const char* name;
    Bytes request;
    Bytes withoutProvider;
    Bytes withProvider;
};

// The provider's counts differ from the defaults in each position (4 against 1, 3 against 1, and
// 6, 2, 1 against 1, 1, 0), so a value taken from the wrong source shows. The slot names are empty
// both times because this fixture's collector has no slots.
TEST_F(AudioBaseTest, EachRequestIsAnsweredToItsClientWithTheProvidersValuesOrTheDefaults)
{
    const std::vector<UpdateCase> cases = {
        { "internal channels", ByteTable().text("request-internal-channel-count").i32(0),
          ByteTable().text("update-internal-channel-count").i32(1),
          ByteTable().text("update-internal-channel-count").i32(4) },
        { "groups", ByteTable().text("request-group-count").i32(0), ByteTable().text("update-group-count").i32(1),
          ByteTable().text("update-group-count").i32(3) },
        { "io channels", ByteTable().text("request-io-channel-counts").i32(0),
          ByteTable().text("update-io-channel-counts").ints({ 1, 1, 0 }),
          ByteTable().text("update-io-channel-counts").ints({ 6, 2, 1 }) },
        { "export slot names", ByteTable().text("request-export-slot-names").i32(0),
          ByteTable().text("export-slot-names").i32(0), ByteTable().text("export-slot-names").i32(0) },
    };
    RecordingProvider provider;
    for (bool withProvider : { false, true }) {
        base->setDataProvider(withProvider ? &provider : nullptr);
        for (const UpdateCase& c : cases) {
            SCOPED_TRACE(std::string(c.name) + (withProvider ? " with provider" : " without provider"));
            ASSERT_TRUE(request(c.request));
            EXPECT_EQ(queued(0), std::vector<Bytes>{ withProvider ? c.withProvider : c.withoutProvider });
        }
    }
    // A short payload is a request error; nothing is answered.
    EXPECT_FALSE(request(ByteTable().text("request-group-count")));
    EXPECT_EQ(queued(0), std::vector<Bytes>{});
}

// One counter serves both clients and grows per update call, not per message. Init took 1, the
// request from client 0 takes 2 with the default rate, the update to the second client takes 3
// with the provider's 96000, and the update to -1 takes 4, which both clients receive.
TEST_F(AudioBaseTest, SampleRateSerialsRiseWithEveryUpdateToAnyClient)
{
    // The client's init asked once already: that answer carried serial 1.
    CParamInterfaceClientConnectorUni* second = secondConnector();
    ASSERT_NE(second, nullptr);
    const int secondId = second->getClientId();
    ASSERT_EQ(secondId, 1);
    ASSERT_TRUE(request(ByteTable().text("request-sample-rate").i32(0)));
    RecordingProvider provider;
    base->setDataProvider(&provider);
    base->updateSampleRate(secondId);
    EXPECT_EQ(queued(0), std::vector<Bytes>{ ByteTable().text("update-sample-rate").i32(2).f64(44100.0) });
    EXPECT_EQ(queued(secondId), std::vector<Bytes>{ ByteTable().text("update-sample-rate").i32(3).f64(96000.0) });
    base->updateSampleRate(-1);
    EXPECT_EQ(queued(0), std::vector<Bytes>{ ByteTable().text("update-sample-rate").i32(4).f64(96000.0) });
    EXPECT_EQ(queued(secondId), std::vector<Bytes>{ ByteTable().text("update-sample-rate").i32(4).f64(96000.0) });
}

// The second interface client sends its own init requests, and its rate answer carries serial 2
// since the fixture's client used up 1. Exactly five answers are expected because it is created
// without a group-names parameter.
TEST_F(AudioBaseTest, TheFirstSampleRateUpdateEverWrittenCarriesSerialOne)
{
    // The fixture's client asked first, at its init.
    // The answers to its init: history, the counts, the rate, then the group-names parameter.
    ASSERT_GE(initialAnswers.size(), 5u);
    EXPECT_EQ(initialAnswers[4], Bytes(ByteTable().text("update-sample-rate").i32(1).f64(44100.0)));
    CParamInterfaceClientConnectorUni* second = secondConnector();
    auto* another = dynamic_cast<CAudioInterfaceClient*>(
        addInitialised(ui, "audio:interface-client", "another", { { "client-connector", "^second-connector" } }));
    ASSERT_NE(another, nullptr);
    std::vector<Bytes> answers = queued(second->getClientId());
    ASSERT_EQ(answers.size(), 5u);
    EXPECT_EQ(answers[4], Bytes(ByteTable().text("update-sample-rate").i32(2).f64(44100.0)));
}

// An id addresses one queue and -1 addresses both, so client 0 must miss the start-viz sent to the
// second client. The lists also fix the order of arrival within a queue.
TEST_F(AudioBaseTest, ClearClientAndTheVizSwitchesGoWhereTheyAreSent)
{
    CParamInterfaceClientConnectorUni* second = secondConnector();
    const int secondId = second->getClientId();
    base->clearClient();
    base->startViz(secondId);
    base->stopViz(-1);
    EXPECT_EQ(queuedNames(0), (Strings{ "clear-client", "stop-viz" }));
    EXPECT_EQ(queuedNames(secondId), (Strings{ "clear-client", "start-viz", "stop-viz" }));
}

// With no provider the import request still succeeds and the edits are dropped, not saved up: the
// journal starts with the calls made after the provider was set.
TEST_F(AudioBaseTest, ImportAndParamEditsReachTheProviderOnlyWhenThereIsOne)
{
    ASSERT_TRUE(request(ByteTable().text("import-channel-labels")));
    base->beginParamEdit(groupNames, 0, 1);
    base->endParamEdit(groupNames, 0, 1);
    RecordingProvider provider;
    base->setDataProvider(&provider);
    ASSERT_TRUE(request(ByteTable().text("import-channel-labels")));
    base->beginParamEdit(groupNames, 2, 3);
    base->endParamEdit(groupNames, 2, 3);
    EXPECT_EQ(provider.calls, (Strings{ "import", "begin 2,3", "end 2,3" }));
    EXPECT_EQ(queued(0), std::vector<Bytes>{});
}

// Attachments are counted per listen id, not per source name. Ids 1 and 2 both name modMeter and
// give two attachments; dropping id 1 leaves one, so the source stays enabled, and releasing the
// interface takes it to zero and disables it.
TEST_F(AudioBaseTest, TwoListensOfOneSourceCountTwiceAndUnlistenOneLeavesItActive)
{
    ASSERT_TRUE(request(ByteTable().text("listen-viz").i32(-1).text("modMeter").i32(1)));
    ASSERT_TRUE(request(ByteTable().text("listen-viz").i32(-1).text("modMeter").i32(2)));
    // An id in use is ignored.
    ASSERT_TRUE(request(ByteTable().text("listen-viz").i32(-1).text("modSpectrum").i32(2)));
    EXPECT_EQ(base->getVizListenerCount(), 2);
    // The enable value still reads -1.0 because the interface has recorded the listens but they
    // have not been handed over yet.
    EXPECT_EQ(enableValue("modMeter"), -1.0);
    handOver();
    CAudioViz* meter = viz->getViz(CString("modMeter"));
    EXPECT_EQ(meter->attachments, 2);
    EXPECT_EQ(enableValue("modMeter"), 1.0);
    EXPECT_EQ(viz->getViz(CString("modSpectrum"))->attachments, 0);

    ASSERT_TRUE(request(ByteTable().text("unlisten-viz").i32(1)));
    // An id without a listener is ignored.
    ASSERT_TRUE(request(ByteTable().text("unlisten-viz").i32(77)));
    handOver();
    EXPECT_EQ(meter->attachments, 1);
    EXPECT_EQ(enableValue("modMeter"), 1.0);

    // Releasing the interface withdraws the last listen; its record stays.
    base->releaseListeners();
    handOver();
    EXPECT_EQ(meter->attachments, 0);
    EXPECT_EQ(enableValue("modMeter"), 0.0);
    // The count was 2 before the unlisten, which removed a record; the release detaches the
    // remaining listen without removing its record, so 1 is left.
    EXPECT_EQ(base->getVizListenerCount(), 1);
}

// Accepted slots run from -1 to 47, so -2 and 48 are the nearest values outside. The other rows
// cut the payload short at different fields, and such a request must fail without any effect.
TEST_F(AudioBaseTest, ListenRequestsThatCannotBeReadOrNameNoSlotChangeNothing)
{
    const std::vector<std::pair<const char*, Bytes>> refused = {
        { "slot -2", ByteTable().text("listen-viz").i32(-2).text("modMeter").i32(1) },
        { "slot 48", ByteTable().text("listen-viz").i32(48).text("modMeter").i32(1) },
        { "no listen id", ByteTable().text("listen-viz").i32(-1).text("modMeter") },
        { "no name", ByteTable().text("listen-viz").i32(-1) },
        { "short unlisten", ByteTable().text("unlisten-viz") },
        { "short viz request", ByteTable().text("request-viz-data").i32(0) },
    };
    for (const auto& [name, bytes] : refused) {
        SCOPED_TRACE(name);
        EXPECT_FALSE(request(bytes));
    }
    handOver();
    EXPECT_EQ(base->getVizListenerCount(), 0);
    EXPECT_EQ(viz->getViz(CString("modMeter"))->attachments, 0);
    EXPECT_EQ(queued(0), std::vector<Bytes>{});
    // Slot 47 is the last one and is accepted, though no slots are configured here.
    EXPECT_TRUE(request(ByteTable().text("listen-viz").i32(47).text("modMeter").i32(1)));
    EXPECT_EQ(base->getVizListenerCount(), 1);
}

// The answer holds the time, the number of records and then the records. The 1.5 comes from the
// hand-over, the 0.5 is the submitted level, and the 40.0 sent with the poll is kept as the
// requested rate.
TEST_F(AudioBaseTest, VizDataGoesToTheRequesterWithTheTimeAndTheRateIsKept)
{
    CParamInterfaceClientConnectorUni* second = secondConnector();
    ASSERT_TRUE(request(ByteTable().text("listen-viz").i32(-1).text("modMeter").i32(1)));
    handOver(1.5);
    auto* record = new CAudioVizDataMeter;
    record->level = 0.5;
    viz->submitVizData(viz->getViz(CString("modMeter")), record);
    ASSERT_TRUE(request(ByteTable().text("request-viz-data").i32(0).f64(40.0)));
    EXPECT_EQ(queued(second->getClientId()), std::vector<Bytes>{});
    const std::vector<Bytes> answers = queued(0);
    ASSERT_EQ(answers.size(), 1u);
    const Bytes expected = ByteTable()
                               .text("viz-data")
                               .f64(1.5)
                               .i32(1)
                               .text("modMeter")
                               .ints({ 0, 40, 0, 0, 0 })
                               .f64(0.0)
                               .i32(-1)
                               .f64(0.5)
                               .f64(0.0)
                               .i32(0);
    EXPECT_EQ(answers[0], expected);
    EXPECT_EQ(env->requestedVizRate, 40.0);
}

// This engine's collector has export slots, chosen by its slot parameter.
class AudioBaseExportTest : public AudioBaseTest {
protected:
    // The slot parameter's name is set before the base SetUp, so that it is known when the
    // collector is made there. Slot values run from 0 to 48, where 0 means no slot; the other 48
    // values match the slot indices 0 to 47.
    void SetUp() override
    {
        exportSlotParam = ExportSlotParam;
        AudioBaseTest::SetUp();
        describe(slotInfo, 1, 0, 0.0, 48.0, "0");
        defined(ExportSlotParam, slotInfo);
        describe(instanceInfo, 1, 1, 0.0, CAudioParamInfo::ItemKeyMaximum, "");
        // The text converter replaces what describe() put in. Its name has to be parsed before the
        // default, since parsing "Amp" works with the description and its converters.
        instanceInfo.converterNames.clear();
        instanceInfo.converters.clear();
        instanceInfo.converterNames.add(CString("shared::audio.paramcvt.text"));
        EXPECT_EQ(firstLine(instanceInfo.parseConverterNames()), "");
        EXPECT_EQ(firstLine(instanceInfo.defaultValues.parseValues(CString("Amp"), instanceInfo)), "");
        defined("plugin.modMain.instance-name", instanceInfo);
    }

    void TearDown() override
    {
        AudioBaseTest::TearDown();
        // The process-wide manager goes with this test's collector.
        CAudioVizCollector::GlobalVizSlotManager.reset();
    }

    // Writes element 0 of the group's slot parameter straight into the collector's parameter,
    // without a request. The value counts from 1: slot 3 appears as index 2 in the names message.
    void chooseSlot(int group, double slot)
    {
        CAudioParam* param = collector->getParam(CString(ExportSlotParam));
        const std::vector<double> values{ slot };
        param->setElements(change(param->getInfo()->storageInfo, group, 0, values), nullptr, CAudioParamDist());
    }

    static constexpr const char* ExportSlotParam = "plugin.modMain.export-slot";
    // The parameters keep pointers to their descriptions.
    CAudioParamInfo slotInfo, instanceInfo;
};

// A change of names is noticed when the collector is polled, so it goes out with the next viz-data
// request, queued ahead of the answer. The second client never polls, yet it gets the names, and
// no data.
TEST_F(AudioBaseExportTest, ChangedSlotNamesGoToEveryClientBeforeTheVizDataAnswer)
{
    CParamInterfaceClientConnectorUni* second = secondConnector();
    const int secondId = second->getClientId();
    const Bytes pollRequest = ByteTable().text("request-viz-data").i32(0).f64(30.0);
    const Bytes emptyAnswer = ByteTable().text("viz-data").f64(0.0).i32(0);
    // The collector has never seen the names: its first poll tells every client (no slot chosen yet).
    const Bytes noNames = ByteTable().text("export-slot-names").i32(0);
    ASSERT_TRUE(request(pollRequest));
    EXPECT_EQ(queued(0), (std::vector<Bytes>{ noNames, emptyAnswer }));
    EXPECT_EQ(queued(secondId), std::vector<Bytes>{ noNames });
    ASSERT_TRUE(request(pollRequest));
    EXPECT_EQ(queued(0), std::vector<Bytes>{ emptyAnswer });

    chooseSlot(0, 3);
    ASSERT_TRUE(request(pollRequest));
    // The message gives the number of entries, then an index and a text. Here the text joins slot
    // number 3, the default instance name Amp and the group name Main.
    const Bytes names = ByteTable().text("export-slot-names").i32(1).i32(2).text("3: Amp (Main)|color=0");
    EXPECT_EQ(queued(0), (std::vector<Bytes>{ names, emptyAnswer }));
    EXPECT_EQ(queued(secondId), std::vector<Bytes>{ names });

    // Told once: the next poll is answered alone.
    ASSERT_TRUE(request(pollRequest));
    EXPECT_EQ(queued(0), std::vector<Bytes>{ emptyAnswer });
    EXPECT_EQ(queued(secondId), std::vector<Bytes>{});
}

} // namespace
} // namespace lumo::audiomsg
