// The editor's visualisation exchange on a real client and engine: holding records ahead of the
// engine's time, the three filters, idle clearing counted in manual ticks, the listens it sends
// and the export slot names. Replies are handed to it as the client would hand them over.
#include "AudioInterfaceFixture.h"
#include "CVizExchange.h"

namespace lumo::audiomsg {
namespace {

// Writes each call down as text in the order of arrival, so one comparison checks content, order
// and the absence of extra calls. Nothing of the record itself is kept after onData returns.
class RecVizListener : public CVizListener {
public:
    void onClear() override { heard.push_back("clear"); }
    void onData(const CString& name, CAudioVizData* data) override
    {
        char time[32];
        // The %g form drops trailing zeros, so 0.0 reads "t0" and 103.0 reads "t103"; the expected
        // strings rely on it.
        std::snprintf(time, sizeof time, "%g", data->time);
        heard.push_back(str(name) + " t" + time + " g" + std::to_string(data->group) + " c" +
                        std::to_string(data->channel) + " s" + std::to_string(data->exportSlot));
    }
    // Hands over what was heard and leaves the list empty, so each check covers only the calls
    // since the previous take.
    Strings take()
    {
        Strings out;
        out.swap(heard);
        return out;
    }

    Strings heard;
};

// One record item of a reply: a meter of that time, group, channel and slot.
Bytes meterItem(double time, int group = 0, int channel = 0, int slot = -1)
{
    // The record holds the channel before the group, the reverse of this function's parameters.
    // Slot -1 marks an ordinary record; a slot of 0 or more makes it export data.
    return ByteTable().ints({ 0, 40, channel, group, 0 }).f64(time).i32(slot).f64(0.5).f64(0.5);
}

class VizExchangeTest : public AudioInterfaceTest {
protected:
    static CObjectHandlers& exchangeHandlers()
    {
        // One table serves all tests of the process. It is static because its address is given to
        // the creator and must stay valid as long as exchanges can be made.
        static CObjectHandlers table;
        return table;
    }

    void SetUp() override
    {
        AudioInterfaceTest::SetUp();
        CVizExchange::registerHandlers(exchangeHandlers());
        creator(CVizExchange::Tag, &CVizExchange::create, &exchangeHandlers());
        exchange = makeExchange("viz-exchange", "^interface-client", "0.6");
        ASSERT_NE(exchange, nullptr);
        // Initialising the exchange already sends messages. They are answered, and then the
        // console and the queue are emptied, so each test counts only what it causes itself.
        drain();
        console.take();
        queued(0);
    }
    void TearDown() override
    {
        AudioInterfaceTest::TearDown();
        // The creator is removed after the base has torn down its objects, so later tests do not
        // find a tag registered by this fixture.
        CObject::Creators.erase(CString(CVizExchange::Tag));
    }

    CVizExchange* makeExchange(const char* name, const char* clientPath, const char* timeout)
    {
        std::vector<std::pair<const char*, const char*>> attrs = {
            { "interface-client", clientPath }, { "fps", "40" }, { "timer-tag", "core:timer" }
        };
        // A null timeout leaves the attribute out altogether, which is a different input from the
        // text "0".
        if (timeout != nullptr)
            attrs.emplace_back("inactive-timeout", timeout);
        CObject::CAttributeMap map;
        for (const auto& [key, value] : attrs)
            map[CString(key)] = CString(value);
        CObject* made = nullptr;
        EXPECT_EQ(firstLine(ui->createChild(made, CString(CVizExchange::Tag), CString(name), false, nullptr, &map)), "");
        return dynamic_cast<CVizExchange*>(made);
    }

    // A reply: the time, then one group per (name, items).
    static Bytes reply(double time, const std::vector<std::pair<std::string, std::vector<Bytes>>>& groups)
    {
        ByteTable t;
        // After the time, each group begins with its item count and name, and a count of 0 ends
        // the reply. A group without items would write that same 0 and end the reply early, so
        // callers pass only filled groups.
        t.f64(time);
        for (const auto& [name, items] : groups) {
            t.i32(static_cast<int>(items.size())).text(name);
            for (const Bytes& item : items)
                t.raw(item);
        }
        return t.i32(0);
    }

    long deliver(const Bytes& bytes)
    {
        CMemoryReader reader(bytes.data(), static_cast<int>(bytes.size()));
        // The exchange is called directly, with no client in between, so the test decides the
        // reply time and the moment of arrival.
        return exchange->onVizData(reader);
    }

    // n manual ticks; what the listener heard meanwhile.
    Strings ticks(int n, RecVizListener& listener)
    {
        // The timer's handler is called by hand, so no real time passes and idle ticks can be
        // counted exactly. Each tick may also queue a poll, which tests that look at the queue
        // must allow for.
        for (int i = 0; i < n; ++i)
            EXPECT_EQ(firstLine(exchange->onTimer()), "");
        return listener.take();
    }

    CVizExchange* exchange = nullptr;
};

TEST_F(VizExchangeTest, InitBecomesTheProcessorAndAsksForTheSlotNamesThenEveryTickPolls)
{
    EXPECT_EQ(client->getVizProcessor(), exchange);
    EXPECT_TRUE(exchange->getIsRunning());
    // 0.6 seconds at 40 ticks a second make 24 ticks.
    EXPECT_EQ(exchange->getIdleTickLimit(), 24);
    ASSERT_NE(exchange->getTimer(), nullptr);
    // The names answer came with the drain; every tick asks for data at the exchange's rate.
    EXPECT_EQ(firstLine(exchange->onTimer()), "");
    EXPECT_EQ(firstLine(exchange->onTimer()), "");
    EXPECT_EQ(queuedNames(0), (Strings{ "viz-data", "viz-data" }));
    EXPECT_EQ(env->requestedVizRate, 40.0);
}

TEST_F(VizExchangeTest, RecordsAheadOfTheReplyAreHeldUntilALaterReplyReachesThem)
{
    RecVizListener meter;
    exchange->registerVizListener(&meter, CString("modMeter"), -1, -1, -1);
    // Against a reply time of 10.0 the record at 9.9 goes out and the one at 10.2 waits. The reply
    // at 10.1 still does not reach it; the one at 10.3 does, and the held record comes before the
    // newer 10.25, which keeps the times in order.
    ASSERT_EQ(firstLine(deliver(reply(10.0, { { "modMeter", { meterItem(9.9), meterItem(10.2) } } }))), "");
    EXPECT_EQ(meter.take(), Strings{ "modMeter t9.9 g0 c0 s-1" });
    EXPECT_EQ(exchange->getHeldCount(), 1);
    ASSERT_EQ(firstLine(deliver(reply(10.1, { { "modMeter", { meterItem(10.05) } } }))), "");
    EXPECT_EQ(meter.take(), Strings{ "modMeter t10.05 g0 c0 s-1" });
    ASSERT_EQ(firstLine(deliver(reply(10.3, { { "modMeter", { meterItem(10.25) } } }))), "");
    EXPECT_EQ(meter.take(), (Strings{ "modMeter t10.2 g0 c0 s-1", "modMeter t10.25 g0 c0 s-1" }));
    EXPECT_EQ(exchange->getHeldCount(), 0);

    // Export records carry time 0 and always go at once; unknown types are passed over.
    RecVizListener slot;
    exchange->registerVizListener(&slot, CString("modSpectrum"), 2, -1, -1);
    // The unknown item stands before a known one in the same group, so the test also shows that
    // skipping it leaves the reader at the start of the next item.
    const Bytes unknown = ByteTable().ints({ 2, 3 }).raw(Bytes{ 1, 2, 3 });
    ASSERT_EQ(firstLine(deliver(reply(0.5, { { "modSpectrum", { unknown, meterItem(0.0, 5, 1, 2) } } }))), "");
    EXPECT_EQ(slot.take(), Strings{ "modSpectrum t0 g5 c1 s2" });
}

TEST_F(VizExchangeTest, SlotGroupAndChannelFiltersPickTheRecordsOfEachRegistration)
{
    RecVizListener own, slotTwo, groupOne, channelZero;
    // The three numbers are slot, group and channel, and -1 leaves group or channel open. For the
    // slot, -1 is not a wildcard: it selects the ordinary records and shuts out export data.
    exchange->registerVizListener(&own, CString("src"), -1, -1, -1);
    exchange->registerVizListener(&slotTwo, CString("src"), 2, -1, -1);
    exchange->registerVizListener(&groupOne, CString("src"), -1, 1, -1);
    exchange->registerVizListener(&channelZero, CString("src"), -1, -1, 0);
    RecVizListener groupOneSlot;
    exchange->registerVizListener(&groupOneSlot, CString("src"), 2, 1, -1);
    ASSERT_EQ(firstLine(deliver(reply(1.0, { { "src",
                                                 { meterItem(0.1, 0, 0), meterItem(0.2, 1, 1), meterItem(0.3, 1, -1),
                                                   meterItem(0.0, 3, 0, 2) } } }))),
              "");
    EXPECT_EQ(own.take(), (Strings{ "src t0.1 g0 c0 s-1", "src t0.2 g1 c1 s-1", "src t0.3 g1 c-1 s-1" }));
    EXPECT_EQ(slotTwo.take(), Strings{ "src t0 g3 c0 s2" });
    EXPECT_EQ(groupOne.take(), (Strings{ "src t0.2 g1 c1 s-1", "src t0.3 g1 c-1 s-1" }));
    // A record with channel -1 passes a filter for channel 0, while the one from channel 1 does
    // not.
    EXPECT_EQ(channelZero.take(), (Strings{ "src t0.1 g0 c0 s-1", "src t0.3 g1 c-1 s-1" }));
    // Export data is delivered whatever its group.
    EXPECT_EQ(groupOneSlot.take(), Strings{ "src t0 g3 c0 s2" });
}

TEST_F(VizExchangeTest, AListenerWhoseDataStopsIsClearedOnceOnThe25thTick)
{
    RecVizListener meter;
    exchange->registerVizListener(&meter, CString("modMeter"), -1, -1, -1);
    // A fresh registration is not cleared by the idle count.
    EXPECT_EQ(ticks(40, meter), Strings{});
    // The second round shows that new data starts the idle count afresh: again 24 quiet ticks, one
    // clear on the 25th and silence afterwards.
    for (int round = 0; round < 2; ++round) {
        ASSERT_EQ(firstLine(deliver(reply(1.0, { { "modMeter", { meterItem(0.5) } } }))), "");
        meter.take();
        EXPECT_EQ(ticks(24, meter), Strings{}) << round;
        EXPECT_EQ(ticks(1, meter), Strings{ "clear" }) << round;
        EXPECT_EQ(ticks(30, meter), Strings{}) << round;
    }
    // clearViz clears every registration at once, fresh or not.
    RecVizListener fresh;
    exchange->registerVizListener(&fresh, CString("modSpectrum"), -1, -1, -1);
    exchange->clearViz();
    // The meter was already cleared by the idle count and hears it once more, as clearViz does not
    // ask whether it is needed.
    EXPECT_EQ(meter.take(), Strings{ "clear" });
    EXPECT_EQ(fresh.take(), Strings{ "clear" });
}

TEST_F(VizExchangeTest, AfterStopVizTicksPollButClearNobody)
{
    RecVizListener meter;
    exchange->registerVizListener(&meter, CString("modMeter"), -1, -1, -1);
    ASSERT_EQ(firstLine(deliver(reply(1.0, { { "modMeter", { meterItem(0.5) } } }))), "");
    meter.take();
    queued(0);
    exchange->stopViz();
    // 60 ticks would be enough for a clear twice over, yet none comes while stopped. The polls go
    // on, one for each tick.
    EXPECT_EQ(ticks(60, meter), Strings{});
    EXPECT_EQ(queuedNames(0).size(), 60u);
    exchange->startViz();
    // Once started again, the registration that still shows old data is cleared within these 25
    // ticks, and only once.
    EXPECT_EQ(ticks(25, meter), Strings{ "clear" });
}

TEST_F(VizExchangeTest, TheIdleLimitFollowsTheRateAndTheTimeout)
{
    struct Case {
        const char* timeout;
        const char* fps;
        int limit;
    };
    // The limit is timeout times rate. A timeout of 0, none or 0.005 counts as half a second: 0.5
    // * 40 = 20 and 0.5 * 30 = 15. Large values are capped: 1e300 gives 3600 * 1000 = 3600000, and
    // a rate of 1e9 gives 0.6 * 1000 = 600. A rate that is not a number leaves the 40 in force,
    // hence 24.
    const std::vector<Case> cases = {
        { "0.6", "40", 24 }, { "0", "40", 20 }, { nullptr, "40", 20 }, { "0.005", "30", 15 },
        { "0.6", "25", 15 }, { "1e300", "1000", 3600000 }, { "0.6", "1e9", 600 }, { "0.6", "nan", 24 },
    };
    int n = 0;
    for (const Case& c : cases) {
        const std::string name = "exchange" + std::to_string(n++);
        CVizExchange* made = makeExchange(name.c_str(), "^interface-client", c.timeout);
        ASSERT_NE(made, nullptr);
        // Every exchange is made at rate 40, so the other rates arrive as a later change and test
        // the recalculation as well.
        if (std::string(c.fps) != "40") {
            ASSERT_EQ(firstLine(made->setAttribute(CString("fps"), CString(c.fps), true)), "");
        }
        EXPECT_EQ(made->getIdleTickLimit(), c.limit) << name;
    }
    // A new rate retunes the timer the exchange has; no second one is made.
    CObject* timer = exchange->getTimer();
    ASSERT_EQ(firstLine(exchange->setAttribute(CString("fps"), 20.0, true)), "");
    EXPECT_EQ(exchange->getTimer(), timer);
    EXPECT_EQ(exchange->getIdleTickLimit(), 12);
    EXPECT_EQ(timer->getDoubleAttribute(CString("fps")), 20.0);
}

TEST_F(VizExchangeTest, ALoweredLimitClearsARegistrationAlreadyPastIt)
{
    RecVizListener meter;
    exchange->registerVizListener(&meter, CString("modMeter"), -1, -1, -1);
    ASSERT_EQ(firstLine(deliver(reply(1.0, { { "modMeter", { meterItem(0.5) } } }))), "");
    meter.take();
    EXPECT_EQ(ticks(20, meter), Strings{});
    // The new limit is 0.6 * 20 = 12, and the registration has already been idle for 20 ticks. The
    // check must therefore ask for more than the limit; a test for equality would miss it and
    // never clear.
    ASSERT_EQ(firstLine(exchange->setAttribute(CString("fps"), 20.0, true)), "");
    EXPECT_EQ(ticks(1, meter), Strings{ "clear" });
}

TEST_F(VizExchangeTest, OneListenPerListenerAndSourceAndUnregisterSendsOnlyForARegistration)
{
    RecVizListener a, b;
    exchange->registerVizListener(&a, CString("modMeter"), -1, -1, -1);
    // A second registration of the same listener and source sends no second listen, and the
    // filters of the first stay: the group found below is -1, not 1.
    exchange->registerVizListener(&a, CString("modMeter"), -1, 1, 1);
    EXPECT_EQ(base->getVizListenerCount(), 1);
    exchange->registerVizListener(&b, CString("modMeter"), -1, -1, -1);
    exchange->registerVizListener(&a, CString("modSpectrum"), -1, -1, -1);
    EXPECT_EQ(base->getVizListenerCount(), 3);
    const CVizExchange::CListener* registration = exchange->findRegistration(&a, CString("modMeter"));
    ASSERT_NE(registration, nullptr);
    EXPECT_EQ(registration->group, -1);
    EXPECT_TRUE(registration->isCleared);

    // The source is known, but only for the other listener, so nothing is withdrawn. A
    // registration is found by listener and source together.
    exchange->unregisterVizListener(&b, CString("modSpectrum"));
    exchange->unregisterVizListener(&b, CString("nothing"));
    EXPECT_EQ(base->getVizListenerCount(), 3);
    exchange->unregisterVizListener(&b, CString("modMeter"));
    EXPECT_EQ(base->getVizListenerCount(), 2);
    EXPECT_EQ(exchange->findRegistration(&b, CString("modMeter")), nullptr);

    // Releasing withdraws every listen and leaves the client; the registrations stay.
    exchange->releaseListeners();
    EXPECT_EQ(base->getVizListenerCount(), 0);
    EXPECT_EQ(client->getVizProcessor(), nullptr);
    EXPECT_NE(exchange->findRegistration(&a, CString("modMeter")), nullptr);
}

TEST_F(VizExchangeTest, WithoutItsClientTheExchangeSendsAndRegistersNothing)
{
    // An exchange whose client cannot be found is still created. Registering leaves no entry, a
    // tick succeeds without sending, and the trouble shows up only on the console.
    CVizExchange* lost = makeExchange("lost", "^no-such-client", "0.6");
    ASSERT_NE(lost, nullptr);
    RecVizListener meter;
    lost->registerVizListener(&meter, CString("modMeter"), -1, -1, -1);
    EXPECT_EQ(lost->findRegistration(&meter, CString("modMeter")), nullptr);
    EXPECT_EQ(firstLine(lost->onTimer()), "");
    EXPECT_EQ(queued(0), std::vector<Bytes>{});
    EXPECT_EQ(base->getVizListenerCount(), 0);
    EXPECT_FALSE(console.take().empty());
}

TEST_F(VizExchangeTest, HeldRecordsAreCappedPerSourceDroppingTheOldest)
{
    RecVizListener meter;
    exchange->registerVizListener(&meter, CString("modMeter"), -1, -1, -1);
    std::vector<Bytes> items;
    for (int i = 0; i < CVizExchange::MaxHeldRecords + 3; ++i)
        items.push_back(meterItem(100.0 + i));
    // With a reply time of 1.0 every record lies ahead and is held. Three more than the cap
    // arrive, so the times 100, 101 and 102 are dropped.
    ASSERT_EQ(firstLine(deliver(reply(1.0, { { "modMeter", items } }))), "");
    EXPECT_EQ(exchange->getHeldCount(), CVizExchange::MaxHeldRecords);
    // A reply without any group still moves the time forward, and that alone releases what is
    // held.
    ASSERT_EQ(firstLine(deliver(reply(5000.0, {}))), "");
    const Strings heard = meter.take();
    ASSERT_EQ(heard.size(), static_cast<size_t>(CVizExchange::MaxHeldRecords));
    EXPECT_EQ(heard.front(), "modMeter t103 g0 c0 s-1");
    // The last time is 100 + 1024 + 2 = 1126, so these two strings hold for a cap of 1024 and must
    // change along with it.
    EXPECT_EQ(heard.back(), "modMeter t1126 g0 c0 s-1");
}

TEST_F(VizExchangeTest, ANewSlotNameListReplacesTheOldOneAndIsAnnounced)
{
    auto* watcher = dynamic_cast<evtest::CListener*>(addInitialised(ui, "test:listener", "watcher", {}));
    watcher->listenObject(exchange->getFullName(), CString("export-slot-names-changed"), CString("on-event"));
    // The first number is the count; then come pairs of slot index and text. The number within the
    // text is one higher than the index: slot 2 reads "3: ...".
    const Bytes first = ByteTable().i32(2).i32(2).text("3: Inst (Grp)|color=1").i32(5).text("6: B (C)|color=2");
    CMemoryReader firstReader(first.data(), static_cast<int>(first.size()));
    ASSERT_EQ(firstLine(exchange->onExportSlotNames(firstReader)), "");
    EXPECT_EQ(str(exchange->getExportSlotName(2)), "3: Inst (Grp)|color=1");
    EXPECT_EQ(watcher->calls, 1);
    const Bytes second = ByteTable().i32(1).i32(5).text("6: Other (D)|color=3");
    CMemoryReader secondReader(second.data(), static_cast<int>(second.size()));
    ASSERT_EQ(firstLine(exchange->onExportSlotNames(secondReader)), "");
    // Slot 2 is absent from the second list and reads as empty, so nothing of the old list is
    // merged into the new one.
    EXPECT_EQ(str(exchange->getExportSlotName(2)), "");
    EXPECT_EQ(str(exchange->getExportSlotName(5)), "6: Other (D)|color=3");
    EXPECT_EQ(watcher->calls, 2);
    // A list that breaks off is an error and announces nothing.
    const Bytes broken = ByteTable().i32(2).i32(1).text("2: X (Y)|color=0");
    CMemoryReader brokenReader(broken.data(), static_cast<int>(broken.size()));
    EXPECT_NE(firstLine(exchange->onExportSlotNames(brokenReader)), "");
    EXPECT_EQ(watcher->calls, 2);
}

} // namespace
} // namespace lumo::audiomsg
