// The whole visualisation road in one process: an engine tree and an editor tree joined by the
// event bridge, the client connector and the exchange polling on their timers, and an audio
// thread that runs host blocks (the hand-over, then meter and spectrum records for two
// sources) while the main loop is pumped with a manual clock. Every record arrives, in order.
#include "AudioInterfaceFixture.h"
#include "CVizExchange.h"

#include <atomic>
#include <thread>

namespace lumo::audiomsg {
namespace {

class TimeListener : public CVizListener {
public:
    void onClear() override { }
    void onData(const CString& name, CAudioVizData* data) override
    {
        if (str(name) != source)
            wrongSource = true;
        if (data->type != type)
            wrongType = true;
        if (!times.empty() && data->time <= times.back())
            outOfOrder = true;
        times.push_back(data->time);
    }

    std::string source;
    int type = 0;
    std::vector<double> times;
    bool wrongSource = false, wrongType = false, outOfOrder = false;
};

class VizRoadThreads : public AudioInterfaceTest {
protected:
    static CObjectHandlers& exchangeHandlers()
    {
        static CObjectHandlers table;
        return table;
    }
};

TEST_F(VizRoadThreads, AnAudioThreadsRecordsReachTheListenersInOrderWhileTheLoopIsPumped)
{
    CVizExchange::registerHandlers(exchangeHandlers());
    creator(CVizExchange::Tag, &CVizExchange::create, &exchangeHandlers());
    auto* exchange = dynamic_cast<CVizExchange*>(
        addInitialised(ui, CVizExchange::Tag, "viz-exchange",
                       { { "interface-client", "^interface-client" }, { "fps", "40" }, { "inactive-timeout", "0.6" },
                         { "timer-tag", "core:timer" } }));
    ASSERT_NE(exchange, nullptr);
    drain();
    TimeListener meters, spectra;
    meters.source = "modMeter";
    meters.type = CAudioVizData::TypeMeter;
    spectra.source = "modSpectrum";
    spectra.type = CAudioVizData::TypeSpectrum;
    exchange->registerVizListener(&meters, CString("modMeter"), -1, -1, -1);
    exchange->registerVizListener(&spectra, CString("modSpectrum"), -1, -1, -1);

    constexpr int Blocks = 300;
    constexpr double BlockSeconds = 512.0 / 48000.0;
    std::atomic<bool> finished{ false };
    CAudioViz* meterSource = viz->getViz(CString("modMeter"));
    CAudioViz* spectrumSource = viz->getViz(CString("modSpectrum"));
    std::thread audio([&] {
        for (int b = 0; b < Blocks; ++b) {
            const double start = b * BlockSeconds;
            CPtrKeeper<CAudioVizCollector::CAttachmentList*> changes;
            CPtrKeeper<CAudioEventList*> events;
            bool exportDirty = false;
            {
                CSyncKeeperSpin keeper(&env->envLock);
                env->blockEndTime = start + BlockSeconds;
                env->vizRate = env->requestedVizRate;
                viz->acquireLatestAttachments(changes, exportDirty);
            }
            collector->takePendingEvents(events);
            viz->updateAttachments(changes, exportDirty);
            collector->distributeEvents(events);
            auto* m = new CAudioVizDataMeter;
            m->time = start + 0.5 * BlockSeconds;
            m->level = 0.25;
            viz->submitVizData(meterSource, m);
            auto* s = new CAudioVizDataSpectrum;
            s->time = start + 0.75 * BlockSeconds;
            s->sizeValues(257);
            for (int i = 0; i < 257; ++i)
                s->values[i] = i;
            viz->submitVizData(spectrumSource, s);
            env->timePosition = start + BlockSeconds;
        }
        finished.store(true);
    });
    // Pump until the audio thread is done and everything it submitted has been delivered; the
    // bound only stops a broken road from hanging the test.
    for (int i = 0; i < 100000; ++i) {
        drain();
        if (finished.load() && meters.times.size() >= Blocks && spectra.times.size() >= Blocks)
            break;
    }
    audio.join();
    drain();
    drain();
    EXPECT_EQ(meters.times.size(), static_cast<size_t>(Blocks));
    EXPECT_EQ(spectra.times.size(), static_cast<size_t>(Blocks));
    EXPECT_FALSE(meters.outOfOrder || spectra.outOfOrder);
    EXPECT_FALSE(meters.wrongSource || spectra.wrongSource || meters.wrongType || spectra.wrongType);
    EXPECT_EQ(exchange->getHeldCount(), 0);
    // The listens switched both sources on.
    EXPECT_EQ(enableValue("modMeter"), 1.0);
    EXPECT_EQ(enableValue("modSpectrum"), 1.0);
    CObject::Creators.erase(CString(CVizExchange::Tag));
}

} // namespace
} // namespace lumo::audiomsg
