// The sample-rate monitor on the real engine side: the client's first rate and the engine's
// answer, each announced once; the oversampling factor from the two quality handles (rounded,
// with n held to 0..8), which applies only while both are there and active; no "update" for an
// unchanged rate; a missing client leaving the rates alone.
#include "ParamLayerObjectsFixture.h"

#include <algorithm>
#include <cmath>
#include <limits>

// Feeds engine rates and quality values into sample-rate monitors and compares their two rates and
// their "update" events with expected ones. A rate starts in the provider, reaches the client when
// the queue is drained, and lands in the monitor's hostSampleRate. Qualities arrive as a parameter
// change on the gain bridge, pass through the monitor's handles, and scale sampleRate alone. A
// listener has to be in place before its monitor is created, because creation itself sends an
// event.
LUMO_SOURCE_FILE("Tests/UI/TestSampleRateMonitor")

namespace lumo::bridgetest {
namespace {

class SampleRateMonitorTest : public ParamLayerObjectsTest {
protected:
    void SetUp() override
    {
        ParamLayerObjectsTest::SetUp();
        provider.rate = 44100.0;
        base->setDataProvider(&provider);
        // The answer is only there after drain(), so the provider must be set before the request
        // and the rate checked after both. The 44100 asserted here is the base of the expected
        // rates in most tests below.
        client->requestSampleRate();
        drain();
        ASSERT_EQ(client->sampleRate, 44100.0);
        gainBridge = bridge("gain", Gain);
    }
    void TearDown() override
    {
        // The base was handed a pointer to this fixture's own member, so it is detached while the
        // base still exists.
        base->setDataProvider(nullptr);
        ParamLayerObjectsTest::TearDown();
    }

    CSampleRateMonitor* monitor(const char* name, const char* clientPath = "ui.interface-client")
    {
        // Watching starts before the object exists; the other way round, the "update" sent during
        // initialisation would be missed.
        watch((std::string("ui.") + name).c_str(), "update");
        return dynamic_cast<CSampleRateMonitor*>(
            addInitialised(ui, CSampleRateMonitor::Tag, name, { { "interface-client", clientPath } }));
    }

    // Quality on gain's element 0, host quality on element 1, both of group 0.
    void setQualities(double quality, double hostQuality)
    {
        // Both values travel in one change, so a monitor is never tested with a new quality beside
        // an old host quality.
        gainBridge->onParamChange(change(gainInfo.storageInfo, 0, 0, { quality, hostQuality }));
    }

    RecordingProvider provider;
    CParamBridge* gainBridge = nullptr;
};

TEST_F(SampleRateMonitorTest, TheFactorTable)
{
    CSampleRateMonitor* m = monitor("monitor");
    ASSERT_NE(m, nullptr);
    ASSERT_NE(handle(m, "quality-param", { { "bridge", "ui.gain" }, { "element", "0" } }), nullptr);
    ASSERT_NE(handle(m, "host-quality-param", { { "bridge", "ui.gain" }, { "element", "1" } }), nullptr);
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // The expected factors follow 2^n. A quality that rounds to 0, or is NaN, leaves n to the host
    // quality; any other gives n = quality - 1. So 0 with 2.5 rounds to n = 3 and factor 8, 1.5
    // rounds to 2 for n = 1 and factor 2, and 9 reaches n = 8 for 256. A negative quality does not
    // fall back to the host: -1e300 with 5 is held to n = 0, factor 1.
    const struct {
        double quality, hostQuality;
        double factor;
    } cases[] = {
        { 0, 2, 4 },     { 1, 3, 1 },      { 3, 0, 4 },   { -2, 0, 1 },       { 1.5, 0, 2 },   { 0, -3, 1 },
        { 0, 2.5, 8 },   { -0.4, 1, 2 },   { nan, 2, 4 }, { 2, nan, 2 },      { 0, 40, 256 },  { 41, 0, 256 },
        { 9, 0, 256 },   { 0, 1e300, 256 }, { -1e300, 5, 1 },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.quality) + " " + std::to_string(c.hostQuality));
        setQualities(c.quality, c.hostQuality);
        EXPECT_EQ(m->hostSampleRate, 44100.0);
        // Exact comparison is sound here because multiplying by a power of two loses no bits.
        EXPECT_EQ(m->sampleRate, 44100.0 * c.factor);
    }
}

TEST_F(SampleRateMonitorTest, TheFactorNeedsBothHandlesActive)
{
    CSampleRateMonitor* alone = monitor("alone");
    ASSERT_NE(alone, nullptr);
    ASSERT_NE(handle(alone, "quality-param", { { "bridge", "ui.gain" }, { "element", "0" } }), nullptr);
    // An inactive host quality handle (a negative element) and a handle of another name.
    CSampleRateMonitor* inactive = monitor("inactive");
    ASSERT_NE(inactive, nullptr);
    ASSERT_NE(handle(inactive, "quality-param", { { "bridge", "ui.gain" }, { "element", "0" } }), nullptr);
    CUIParam* host = handle(inactive, "host-quality-param", { { "bridge", "ui.gain" }, { "element", "-1" } });
    ASSERT_NE(host, nullptr);
    ASSERT_NE(handle(inactive, "other-param", { { "bridge", "ui.gain" }, { "element", "1" } }), nullptr);
    // With both handles active, quality 3 would give 2^(3 - 1) = 4, so an unchanged 44100 shows
    // that the factor was not applied.
    setQualities(3, 2);
    EXPECT_EQ(alone->sampleRate, 44100.0);
    EXPECT_EQ(inactive->sampleRate, 44100.0);
    // Activated, the host quality handle (now element 1) counts.
    ASSERT_EQ(firstLine(host->setAttribute(CString("element"), 1, true)), "");
    // No new parameter change is sent after this call: the monitor must pick up the values already
    // sitting in the bridge.
    host->checkActiveState();
    EXPECT_EQ(inactive->sampleRate, 4 * 44100.0);
}

TEST_F(SampleRateMonitorTest, UpdateIsSentOnlyWhenARateMoves)
{
    CSampleRateMonitor* m = monitor("monitor");
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(takeEvents(), (Strings{ "update" }));
    ASSERT_NE(handle(m, "quality-param", { { "bridge", "ui.gain" }, { "element", "0" } }), nullptr);
    ASSERT_NE(handle(m, "host-quality-param", { { "bridge", "ui.gain" }, { "element", "1" } }), nullptr);
    setQualities(1, 0);
    // Throws away whatever the first change sent, so that the next check sees the step from 1 to 0
    // alone.
    takeEvents();
    // From 1 to 0 with host quality 0: the factor stays 1.
    setQualities(0, 0);
    EXPECT_EQ(takeEvents(), Strings{});
    setQualities(2, 0);
    EXPECT_EQ(takeEvents(), (Strings{ "update" }));
    EXPECT_EQ(m->sampleRate, 2 * 44100.0);
}

TEST_F(SampleRateMonitorTest, TheClientsRateThenTheEnginesAnswer)
{
    // A second editor whose client has not heard the engine yet.
    provider.rate = 48000.0;
    CObjectKeeper<CObject*> keeper;
    CAudioInterfaceClient* client2 = secondEditor(keeper);
    ASSERT_NE(client2, nullptr);
    CObject* ui2 = client2->getParent();
    int updates = 0;
    auto* counter = dynamic_cast<evtest::CListener*>(addInitialised(ui2, "test:listener", "counter", {}));
    ASSERT_NE(counter, nullptr);
    counter->action = [&updates](evtest::CListener*, CObject::CAttributeMap&) {
        ++updates;
        return 0L;
    };
    // The path is registered before "ui.monitor" exists, which lets the counter catch the
    // monitor's very first event.
    counter->listenObject(CString("ui.monitor"), CString("update"), CString("on-event"));
    auto* m = dynamic_cast<CSampleRateMonitor*>(
        addInitialised(ui2, CSampleRateMonitor::Tag, "monitor", { { "interface-client", "ui.interface-client" } }));
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(updates, 1);
    // The provider already says 48000, but the second client still carries 44100 until the queue
    // is drained; the monitor starts from the client's value.
    EXPECT_EQ(m->hostSampleRate, 44100.0);
    EXPECT_EQ(m->sampleRate, 44100.0);

    drain();
    EXPECT_EQ(m->hostSampleRate, 48000.0);
    EXPECT_EQ(m->sampleRate, 48000.0);
    EXPECT_EQ(updates, 2);

    int clientUpdates = 0;
    counter->changeAction = [&clientUpdates](evtest::CListener*) { ++clientUpdates; };
    counter->listenObject(CString("ui.interface-client"), CString("update-sample-rate"), CString("on-change"));
    // Asking again for an unchanged 48000 makes the client announce once more, while the monitor
    // compares rates and stays silent.
    client2->requestSampleRate();
    drain();
    EXPECT_EQ(clientUpdates, 1);
    EXPECT_EQ(updates, 2);
    // Released by hand: the keeper is declared before the two counters, so at scope exit it would
    // outlive them while the listener's lambdas still refer to them.
    keeper.reset();
}

TEST_F(SampleRateMonitorTest, WithoutAClientTheRatesStayAndNothingIsSent)
{
    CSampleRateMonitor* m = monitor("monitor", "ui.nothing");
    ASSERT_NE(m, nullptr);
    const Strings lines = console.take();
    EXPECT_NE(std::find(lines.begin(), lines.end(), "NULL pointer usage detected!"), lines.end());
    EXPECT_NE(std::find(lines.begin(), lines.end(), "Target object not found: ui.nothing (attr: interface-client)"),
              lines.end());
    EXPECT_EQ(m->hostSampleRate, -1.0);
    EXPECT_EQ(m->sampleRate, -1.0);
    EXPECT_EQ(takeEvents(), Strings{});
    // Raising the event by hand runs the handler with no client to read: it must return no error
    // and leave both rates at -1.
    ASSERT_EQ(firstLine(m->runEvent(CString("sample-rate-change"))), "");
    EXPECT_EQ(m->sampleRate, -1.0);
    EXPECT_EQ(takeEvents(), Strings{});
}

} // namespace
} // namespace lumo::bridgetest
