// The visualisation collector of one instance: listener counts handed over to the audio thread
// as the block loop does it, the enable parameters they switch, the local queue with its limit,
// the reply's layout, and the audio thread's quiet after warm-up.
#include "AllocationCounter.h"
#include "AudioInterfaceFixture.h"
#include "CWriteSeqBuffer.h"
#include "VizTestSupport.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace lumo::audiomsg {
namespace {

using viztest::TestBinStore;

// One reply, read back: the time, then "name:type:channel:level" per record (level of meters,
// value count of spectra).
struct Reply {
    double time = 0.0;
    Strings items;
};

Reply readReply(const Bytes& bytes)
{
    Reply reply;
    reply.time = viztest::forEachReplyRecord(bytes, [&](const std::string& name, CAudioVizData& record) {
        std::string text = name + ":" + std::to_string(record.type) + ":" + std::to_string(record.channel);
        if (auto* m = dynamic_cast<CAudioVizDataMeter*>(&record))
            text += ":" + std::to_string(static_cast<int>(m->level));
        if (auto* s = dynamic_cast<CAudioVizDataSpectrum*>(&record))
            text += ":" + std::to_string(s->getValueCount());
        reply.items.push_back(text);
    });
    return reply;
}

CAudioVizDataMeter* meter(double level, int group = 0, int channel = 0)
{
    auto* m = new CAudioVizDataMeter;
    m->level = level;
    m->group = group;
    m->channel = channel;
    return m;
}

class VizCollectorTest : public AudioInterfaceTest {
protected:
    Bytes reply(double rate = 30.0)
    {
        CWriteSeqBuffer writer(256);
        EXPECT_EQ(firstLine(viz->requestVizData(writer, rate)), "");
        CBuffer<unsigned char, 48> bytes;
        writer.moveToBuffer(bytes);
        return streamtest::bytesOf(bytes);
    }
};

TEST_F(VizCollectorTest, TheFirstListenSwitchesTheSourceOnAtTheNextBlockAndTheLastOff)
{
    CAudioViz* source = viz->getViz(CString("modMeter"));
    EXPECT_EQ(viz->getViz(CString("modMeter")), source);
    viz->attachViz(source);
    // Counted only in the pending changes until the audio thread takes them.
    EXPECT_EQ(source->attachments, 0);
    EXPECT_EQ(enableValue("modMeter"), -1.0);
    handOver();
    EXPECT_EQ(source->attachments, 1);
    EXPECT_EQ(enableValue("modMeter"), 1.0);
    // The change travels the ordinary road: the audio-side copy follows at the next block.
    handOver();
    CAudioParam* enable = collector->getParam(CString("modMeter-enable"));
    EXPECT_EQ(enable->getAudioStorage().getElementValue(0, 0, -1.0), 1.0);

    viz->attachViz(source);
    handOver();
    EXPECT_EQ(source->attachments, 2);
    viz->detachViz(source);
    handOver();
    EXPECT_EQ(enableValue("modMeter"), 1.0);
    viz->detachViz(source);
    handOver();
    EXPECT_EQ(source->attachments, 0);
    EXPECT_EQ(enableValue("modMeter"), 0.0);
}

TEST_F(VizCollectorTest, AnAttachAndADetachBetweenTwoBlocksLeaveTheParameterUntouched)
{
    CAudioViz* source = viz->getViz(CString("modSpectrum"));
    viz->attachViz(source);
    viz->detachViz(source);
    CPtrKeeper<CAudioVizCollector::CAttachmentList*> changes;
    bool exportDirty = true;
    {
        CSyncKeeperSpin keeper(&env->envLock);
        viz->acquireLatestAttachments(changes, exportDirty);
    }
    // One pair per source, its delta 0; no export slots, so nothing to re-read.
    ASSERT_FALSE(changes.isEmpty());
    ASSERT_EQ(changes->getCount(), 1);
    EXPECT_EQ((*changes)[0].second, 0);
    EXPECT_FALSE(exportDirty);
    viz->updateAttachments(changes, exportDirty);
    EXPECT_EQ(source->attachments, 0);
    EXPECT_EQ(enableValue("modSpectrum"), -1.0);

    // A detach without attachments stays at 0 and switches nothing.
    viz->detachViz(source);
    handOver();
    EXPECT_EQ(source->attachments, 0);
    EXPECT_EQ(enableValue("modSpectrum"), -1.0);
}

TEST_F(VizCollectorTest, RecordsOfSourcesNobodyListensToAreDeletedAtOnce)
{
    TestBinStore store(4096, 2);
    CAudioViz* source = viz->getViz(CString("modSpectrum"));
    auto* s = new CAudioVizDataSpectrum;
    s->adoptBins(store.takeBins(4096), 2049, 4096, &store);
    viz->submitVizData(source, s);
    EXPECT_EQ(store.spare(), 2);
    EXPECT_EQ(viz->getQueuedCount(source), 0);
}

TEST_F(VizCollectorTest, The1025thRecordEvictsTheOldestAndTheReplyKeepsSubmissionOrder)
{
    CAudioViz* source = viz->getViz(CString("modMeter"));
    viz->attachViz(source);
    handOver(4.0);
    for (int i = 0; i < 1025; ++i)
        viz->submitVizData(source, meter(i));
    EXPECT_EQ(viz->getQueuedCount(source), 1024);
    const Reply r = readReply(reply());
    EXPECT_EQ(r.time, 4.0);
    ASSERT_EQ(r.items.size(), 1024u);
    EXPECT_EQ(r.items.front(), "modMeter:0:0:1");
    EXPECT_EQ(r.items.back(), "modMeter:0:0:1024");
    // The queue left with the reply.
    EXPECT_EQ(viz->getQueuedCount(source), 0);
}

TEST_F(VizCollectorTest, AReplyWithNothingQueuedIsTheTimeAndAZero)
{
    handOver(2.25);
    EXPECT_EQ(reply(), Bytes(ByteTable().f64(2.25).i32(0)));
    // A source with a listener but no records writes no group either.
    CAudioViz* source = viz->getViz(CString("modMeter"));
    viz->attachViz(source);
    handOver(2.5);
    EXPECT_EQ(reply(), Bytes(ByteTable().f64(2.5).i32(0)));
}

TEST_F(VizCollectorTest, EachSourceIsOneGroupAndRecordsOfAnyGroupNumberStayLocal)
{
    CAudioViz* a = viz->getViz(CString("modMeter"));
    CAudioViz* b = viz->getViz(CString("modMeterOut"));
    viz->attachViz(a);
    viz->attachViz(b);
    handOver();
    viz->submitVizData(a, meter(1, 0, 0));
    viz->submitVizData(b, meter(2, 0, 1));
    // A group outside 0..7 has no export counters; such a record is still shown locally.
    viz->submitVizData(a, meter(3, 9, 0));
    viz->submitVizData(a, meter(4, -3, 1));
    Reply r = readReply(reply());
    std::sort(r.items.begin(), r.items.end());
    EXPECT_EQ(r.items, (Strings{ "modMeter:0:0:1", "modMeter:0:0:3", "modMeter:0:1:4", "modMeterOut:0:1:2" }));
}

TEST_F(VizCollectorTest, OnlyASaneRateBecomesTheModulesRate)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    for (double rate : { 40.0, 0.0, nan, inf, -5.0, 1000.5, 0.0005 }) {
        reply(rate);
        EXPECT_EQ(env->requestedVizRate, 40.0) << rate;
    }
    reply(1000.0);
    EXPECT_EQ(env->requestedVizRate, 1000.0);
    reply(0.001);
    EXPECT_EQ(env->requestedVizRate, 0.001);
}

TEST_F(VizCollectorTest, EveryPathThatDeletesASpectrumGivesItsBinsBack)
{
    TestBinStore store(4096, 1030);
    CAudioViz* source = viz->getViz(CString("modSpectrum"));
    viz->attachViz(source);
    handOver();
    auto spectrum = [&] {
        auto* s = new CAudioVizDataSpectrum;
        s->adoptBins(store.takeBins(4096), 2049, 4096, &store);
        return s;
    };
    // Eviction on the audio thread.
    for (int i = 0; i < 1026; ++i)
        viz->submitVizData(source, spectrum());
    EXPECT_EQ(store.spare(), 1030 - 1024);
    // The reply on the editor thread.
    const Reply r = readReply(reply());
    EXPECT_EQ(r.items.size(), 1024u);
    EXPECT_EQ(store.spare(), 1030);
    // clear() when processing stops.
    viz->submitVizData(source, spectrum());
    viz->clear();
    EXPECT_EQ(store.spare(), 1030);
    EXPECT_EQ(store.recycledWrongSize, 0);
}

TEST_F(VizCollectorTest, TheAudioThreadMakesNoSystemAllocationAfterWarmUp)
{
    LUMO_REQUIRE_ALLOCATION_COUNTER();
    TestBinStore store(4096, 64);
    CAudioViz* meters = viz->getViz(CString("modMeter"));
    CAudioViz* spectra = viz->getViz(CString("modSpectrum"));
    viz->attachViz(meters);
    viz->attachViz(spectra);
    handOver();
    // One host block: the hand-over, then a record of each kind per channel.
    auto block = [&] {
        CPtrKeeper<CAudioVizCollector::CAttachmentList*> changes;
        bool exportDirty = false;
        {
            CSyncKeeperSpin keeper(&env->envLock);
            viz->acquireLatestAttachments(changes, exportDirty);
        }
        viz->updateAttachments(changes, exportDirty);
        for (int channel = 0; channel < 2; ++channel) {
            viz->submitVizData(meters, meter(0.5, 0, channel));
            auto* s = new CAudioVizDataSpectrum;
            double* bins = store.takeBins(4096);
            if (bins == nullptr)
                delete s;
            else {
                s->adoptBins(bins, 2049, 4096, &store);
                s->channel = channel;
                viz->submitVizData(spectra, s);
            }
        }
    };
    // Warm-up: the editor polls every third block, as the counted blocks will see it.
    for (int cycle = 0; cycle < 20; ++cycle) {
        for (int i = 0; i < 3; ++i)
            block();
        reply();
    }
    // The local queue lock is the one lock the audio thread takes here, briefly.
    for (int cycle = 0; cycle < 2; ++cycle) {
        testsupport::AllocationCounter counter;
        for (int i = 0; i < 3; ++i)
            block();
        const long allocations = counter.allocations(), frees = counter.frees();
        EXPECT_EQ(allocations, 0) << cycle;
        EXPECT_EQ(frees, 0) << cycle;
        reply();
    }
    for (int i = 0; i < 3; ++i)
        block();
    EXPECT_EQ(store.spare(), 64 - 6);
    // The records still queued give their bins back while the store lives.
    viz->clear();
    EXPECT_EQ(store.spare(), 64);
}

} // namespace
} // namespace lumo::audiomsg
