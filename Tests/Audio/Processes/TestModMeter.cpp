// The level meter node: frame lengths and frame rates, records cut at frame ends across
// sub-blocks and matched against the kernel run over the whole signal, their time stamps and
// channels, what a gain change keeps and a time change resets, and quiet sub-blocks while a
// listener collects.
#include "AllocationCounter.h"
#include "MeterReference.h"
#include "VizModuleFixture.h"

#include "CAudioVizCollector.h"
#include "CModMeter.h"
#include "CModMeterDef.h"
#include "CWriteSeqBuffer.h"

#include <cmath>
#include <cstring>
#include <limits>
#include <string>

extern "C" const unsigned char lumo_test_description_meterdefs[];
extern "C" const size_t lumo_test_description_meterdefs_size;

namespace lumo {
namespace {

using namespace moduletest;

constexpr double Rate = 44100.0;
constexpr double StartTime = 2.0;

struct MeterRecord {
    int channel = 0;
    int group = 0;
    double time = 0.0;
    double level = 0.0;
    double peak = 0.0;
};

class ModMeterTest : public VizModuleTest {
protected:
    void SetUp() override
    {
        ModuleTest::SetUp();
        setUpViz({ { "audio:modMeter", &CModMeter_create } }, "meterdefs.xml", lumo_test_description_meterdefs,
                 lumo_test_description_meterdefs_size);
        env->timePosition = StartTime;
    }

    // A meter node of definition def named name, listened to; its graph feeds port 0 with
    // channels signals 0, 1, ... and, with a second input, port 1 from signal secondFirst.
    CModuleGraph& build(const char* def, int channels = 1, bool secondInput = false, int secondFirst = 1)
    {
        prefix = "plugin.m" + std::to_string(graphs.size());
        node = makeModuleOf(prefix.c_str(), dynamic_cast<const CAudioProcessDefBase*>(CObject::SharedObject->findObject(
                                                CString("mmods.") + CString(def))));
        listen(prefix.c_str());
        std::vector<CAudioBlock> port0;
        for (int c = 0; c < channels; ++c)
            port0.push_back(descriptor(c, 0, 0));
        std::vector<CAudioBlock> port1;
        if (secondInput)
            port1 = port0;
        return graphOf(node, port0, port1, secondFirst, Rate);
    }

    void set(const char* slot, double value) { setParam((prefix + "." + slot).c_str(), value); }
    CModMeterModule* module(int i = 0) { return moduleOf<CModMeterModule>(node, i); }

    // The records collected since the last call, in submission order.
    std::vector<MeterRecord> records()
    {
        std::vector<MeterRecord> out;
        fetch([&](const std::string& name, CAudioVizData& record) {
            EXPECT_EQ(name, prefix);
            auto* m = dynamic_cast<CAudioVizDataMeter*>(&record);
            ASSERT_NE(m, nullptr);
            out.push_back({ m->channel, m->group, m->time, m->level, m->peak });
        });
        return out;
    }

    CAudioProcessBase* node = nullptr;
    std::string prefix;
};

TEST_F(ModMeterTest, FrameLengthsAreEvenAtLeast32AndFromAUsableRate)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    const struct {
        double rate, fps;
        int frame;
    } cases[] = {
        { 44100, 40, 1104 }, { 48000, 25, 1920 }, { 44100, 25, 1764 }, { 44100, 30, 1470 },
        { 44100, 0, 1470 },  { 44100, -5, 1470 }, { 44100, nan, 1470 }, { 44100, inf, 1470 },
        { 44100, 1e6, 32 },  { 44100, 44100.0 / 33, 34 }, { 1000, 1000, 32 },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.rate << " / " << c.fps);
        const int frame = CModStatsModule::frameLengthOf(c.rate, c.fps);
        EXPECT_EQ(frame, c.frame);
        // The kernel's window is never made even, and never empty.
        EXPECT_GE(CDSPModMeter::windowLength(c.rate, c.fps), 1);
    }
    EXPECT_EQ(CDSPModMeter::windowLength(44100, 40), 1103);
}

TEST_F(ModMeterTest, TheFpsAttributeFixesTheRateAndAnEmptyOneFollowsTheEnvironment)
{
    const CSignals x = testSignals(CSignalKind::Noise, 1, 8000);
    const struct {
        const char* def;
        double fps;
        bool fixed;
        int frame;
    } cases[] = {
        { "level40", 40, true, 1104 },
        { "level25", 25, true, 1764 },
        { "fast", 30, true, 1470 },
        { "follow", 30, false, 1470 },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.def);
        CModuleGraph& g = build(c.def);
        g.run(x, 512, 0, 512);
        EXPECT_EQ(module()->fps, c.fps);
        EXPECT_EQ(module()->fixedRate, c.fixed);
        EXPECT_EQ(module()->frameLength, c.frame);
        // The environment's rate moves: only the following meter takes it, at its next frame end.
        env->vizRate = 60.0;
        g.run(x, 512, 512, 4096);
        EXPECT_EQ(module()->frameLength, c.fixed ? c.frame : 736);
        env->vizRate = CAudioEnv::DefaultVizRate;
        records();
    }
}

TEST_F(ModMeterTest, AFollowingMeterTakesAnUnusableEnvironmentRateAs30)
{
    const CSignals x = testSignals(CSignalKind::Noise, 1, 4096);
    CModuleGraph& g = build("follow");
    env->vizRate = 0.0;
    g.run(x, 512, 0, 4096);
    EXPECT_EQ(module()->frameLength, 1470);
    // The kernel's windows come from the same usable rate.
    EXPECT_EQ(module()->kernel.getWindowLength(), 1470);
    EXPECT_EQ(records().size(), 2u);
}

TEST_F(ModMeterTest, EveryFrameEndInASubBlockGivesARecordStampedAtItsFrameCentre)
{
    // At the shortest frame (32 samples) a sub-block of 512 ends 16 frames per channel.
    const CSignals x = testSignals(CSignalKind::Noise, 2, 1024);
    CModuleGraph& g = build("follow", 2);
    env->vizRate = 1e6;
    g.step(x, 0, 500);
    g.step(x, 500, 512);
    const std::vector<MeterRecord> got = records();
    ASSERT_EQ(got.size(), 2u * (1012 / 32));
    for (int c = 0; c < 2; ++c) {
        int k = 0;
        for (const MeterRecord& r : got) {
            if (r.channel != c)
                continue;
            EXPECT_NEAR(r.time, StartTime + (k + 0.5) * 32 / Rate, 1e-12) << k;
            ++k;
        }
        EXPECT_EQ(k, 1012 / 32);
    }
}

TEST_F(ModMeterTest, RecordsMatchTheKernelRunOverTheWholeSignal)
{
    const int frame = 1104;
    const int length = 6 * frame + 300;
    const CSignals x = testSignals(CSignalKind::Noise, 2, length);
    const struct {
        const char* def;
        bool diff, comp;
    } kinds[] = { { "level40", false, false }, { "diff", true, false }, { "comp", false, true } };
    for (const auto& kind : kinds) {
        for (int sub : { 1, 37, 512 }) {
            SCOPED_TRACE(::testing::Message() << kind.def << " in " << sub);
            CModuleGraph& g = build(kind.def, 1, kind.diff, 1);
            g.run(x, sub, 0, length, false);
            const std::vector<MeterRecord> got = records();
            ASSERT_EQ(got.size(), 6u);

            CDSPModMeter reference;
            reference.difference = kind.diff;
            reference.compression = kind.comp;
            std::vector<double> ring(CDSPModMeter::holdLength(Rate, 40, 1.0));
            reference.setup(Rate, 40, 1.0, 0.15, 0.0, 1.0, false, ring.data());
            for (int f = 0; f < 6; ++f) {
                const double* at0 = x[0].data() + f * frame;
                const double* at1 = x[1].data() + f * frame;
                // Compression meters read a gain: the noise is taken as one, as the module does.
                reference.analyse(at0, at1, frame);
                double level = 0, peak = 0;
                reference.readout(level, peak);
                EXPECT_EQ(got[f].channel, 0);
                EXPECT_NEAR(got[f].time, StartTime + (f + 0.5) * frame / Rate, 1e-12);
                EXPECT_NEAR(got[f].level, level, 1e-12 * std::abs(level)) << f;
                EXPECT_NEAR(got[f].peak, peak, 1e-12 * std::abs(peak)) << f;
            }
        }
    }
}

TEST_F(ModMeterTest, RecordsOfEveryKindMatchThePlainLoop)
{
    // Frames of 1104 samples over windows of 1103, a hold of 40 windows, both times and the
    // bias set away from their defaults; the reference reads out at every frame end.
    const int frame = 1104;
    const int frames = 60;
    const int length = frames * frame + 200;
    CSignals x = testSignals(CSignalKind::Noise, 2, length);
    // Bursts make holds, expiries and rescans.
    for (int t = 0; t < length; ++t)
        if ((t / 5000) % 3 == 1)
            x[0][t] *= 0.05;
    const struct {
        const char* def;
        meterref::CKind kind;
    } cases[] = {
        { "level40", meterref::Kinds[0] }, { "comp", meterref::Kinds[1] }, { "comp", meterref::Kinds[2] },
        { "diff", meterref::Kinds[3] },    { "diff", meterref::Kinds[4] },
    };
    meterref::CTimes times;
    times.fps = 40;
    times.peak = 1.0;
    times.integration = 0.05;
    times.release = 0.2;
    times.bias = 0.3;
    for (const auto& c : cases) {
        for (int sub : { 1, 37, 512 }) {
            SCOPED_TRACE(::testing::Message() << c.kind.name << " in " << sub);
            CModuleGraph& g = build(c.def, 1, c.kind.difference, 1);
            set("rms-time", times.integration);
            set("release", times.release);
            set("bias-time", times.bias);
            set("use-bias", c.kind.useBias ? 1.0 : 0.0);
            set("gain", 1.5);
            set("peak-gain", 0.8);
            std::vector<MeterRecord> got;
            for (int t = 0; t < length; t += 8 * frame) {
                g.run(x, sub, t, std::min(length, t + 8 * frame), false);
                for (const MeterRecord& r : records())
                    got.push_back(r);
            }
            ASSERT_EQ(got.size(), static_cast<size_t>(frames));
            meterref::CRefMeter reference(c.kind, Rate, times);
            for (int f = 0; f < frames; ++f) {
                for (int i = f * frame; i < (f + 1) * frame; ++i)
                    reference.sample(x[0][i], c.kind.difference ? x[1][i] : 0.0);
                meterref::LD value = 0, peak = 0;
                reference.readout(1.5L, 0.8L, value, peak);
                EXPECT_TRUE(meterref::within(got[f].level, value, 1e-12))
                    << f << ": " << got[f].level << " / " << static_cast<double>(value);
                EXPECT_TRUE(meterref::within(got[f].peak, peak, 1e-12))
                    << f << ": " << got[f].peak << " / " << static_cast<double>(peak);
            }
            if (!c.kind.difference || c.kind.useBias) {
                EXPECT_GT(reference.windowsEnded, 50);
            }
        }
    }
}

TEST_F(ModMeterTest, AStereoNodeRecordsBitForBitWhatEachChannelAloneRecords)
{
    // The node runs its two channels in one pass; each channel's records must be those of a
    // one-channel node on the same signals, bits and time stamps included.
    const int frame = 1104;
    const int length = 12 * frame + 300;
    CSignals x = testSignals(CSignalKind::Noise, 4, length);
    for (int t = 0; t < length; ++t)
        if ((t / 3000) % 3 == 1)
            x[1][t] *= 0.05;
    const struct {
        const char* def;
        bool diff;
        double useBias;
    } cases[] = { { "level40", false, 0 }, { "comp", false, 0 }, { "comp", false, 1 }, { "diff", true, 0 },
                  { "diff", true, 1 }, { "follow", false, 0 } };
    auto sameBits = [](double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0; };
    for (const auto& c : cases) {
        for (int sub : { 1, 37, 512 }) {
            SCOPED_TRACE(::testing::Message() << c.def << " with bias " << c.useBias << " in " << sub);
            std::vector<MeterRecord> alone[2];
            for (int channel = 0; channel < 2; ++channel) {
                CModuleGraph& g = build(c.def, 1, c.diff, 1);
                set("use-bias", c.useBias);
                set("release", 0.2);
                g.run({ x[channel], x[channel + 2] }, sub, 0, length, false);
                alone[channel] = records();
            }
            CModuleGraph& g = build(c.def, 2, c.diff, 2);
            set("use-bias", c.useBias);
            set("release", 0.2);
            g.run(x, sub, 0, length, false);
            const std::vector<MeterRecord> both = records();
            ASSERT_EQ(both.size(), alone[0].size() + alone[1].size());
            ASSERT_GE(alone[0].size(), 9u); // 12 frames of 1104, or 9 of 1470 following the environment
            size_t next[2] = { 0, 0 };
            for (const MeterRecord& r : both) {
                ASSERT_TRUE(r.channel == 0 || r.channel == 1);
                ASSERT_LT(next[r.channel], alone[r.channel].size());
                const MeterRecord& expected = alone[r.channel][next[r.channel]++];
                EXPECT_TRUE(sameBits(r.level, expected.level)) << r.level << " / " << expected.level;
                EXPECT_TRUE(sameBits(r.peak, expected.peak)) << r.peak << " / " << expected.peak;
                EXPECT_TRUE(sameBits(r.time, expected.time)) << r.time << " / " << expected.time;
            }
        }
    }
}

TEST_F(ModMeterTest, SilenceBehindTheDenormalNoiseLeavesNoSubnormalState)
{
    // A burst, then 30 s of silence through the anti-denormal node into every kind of meter.
    const int rate = 48000;
    const CSignals burst = testSignals(CSignalKind::Noise, 2, rate / 10);
    for (const meterref::CKind& kind : meterref::Kinds) {
        SCOPED_TRACE(kind.name);
        prefix = "plugin.q" + std::to_string(graphs.size());
        auto* noise = makeModule((prefix + "n").c_str(), "modDenorm");
        node = makeModuleOf(prefix.c_str(), dynamic_cast<const CAudioProcessDefBase*>(CObject::SharedObject->findObject(
                                                CString(kind.difference ? "mmods.diff" : kind.compression ? "mmods.comp" : "mmods.level40"))));
        listen(prefix.c_str());
        CModuleGraph& g = *graphs.emplace_back(std::make_unique<CModuleGraph>(mainDef));
        g.add(noise);
        g.add(node);
        g.feed(noise, 0, rate, { descriptor(0, 0, 0), descriptor(1, 0, 0) });
        g.link(noise, node, 0);
        if (kind.difference)
            g.link(noise, node, 1);
        g.sink(node);
        set("use-bias", kind.useBias ? 1.0 : 0.0);
        set("release", 0.05);
        long subnormal = 0;
        size_t seen = 0;
        for (int t = 0; t < 31 * rate; t += 16 * 512) {
            g.run(burst, 512, t, std::min(31 * rate, t + 16 * 512), false);
            for (const MeterRecord& r : records()) {
                subnormal += (std::fpclassify(r.level) == FP_SUBNORMAL) + (std::fpclassify(r.peak) == FP_SUBNORMAL);
                ++seen;
            }
            // The state as it decays: without the guard a mean square passes through the
            // subnormal range for tens of thousands of samples on its way to 0.
            const CDSPModMeter& k = module()->kernel;
            for (double v : { k.getMeanSquare(), k.getEnvelope(), k.getHoldOutput() })
                subnormal += std::fpclassify(v) == FP_SUBNORMAL;
        }
        EXPECT_EQ(subnormal, 0);
        // Two channels, 40 frames a second (1200 samples each).
        EXPECT_EQ(seen, 2u * (31 * rate / 1200));
        const CDSPModMeter& k = module()->kernel;
        // The guard's noise is what the meter sees at the end: a level of about 1e-11.
        if (!kind.difference && !kind.compression) {
            EXPECT_GT(k.getMeanSquare(), 1e-24);
        }
    }
}

TEST_F(ModMeterTest, ADifferenceMeterWithoutSecondInputReadsItsGain)
{
    const CSignals x = testSignals(CSignalKind::Noise, 1, 4 * 1104);
    CModuleGraph& g = build("diff");
    set("gain", 2.5);
    g.run(x, 512);
    const std::vector<MeterRecord> got = records();
    ASSERT_EQ(got.size(), 4u);
    for (const MeterRecord& r : got) {
        EXPECT_DOUBLE_EQ(r.level, 2.5);
        EXPECT_DOUBLE_EQ(r.peak, 2.5);
    }
}

TEST_F(ModMeterTest, AGainChangeKeepsTheHeldPeakWhileAnRmsTimeChangeResetsIt)
{
    const int frame = 1104;
    CSignals x = testSignals(CSignalKind::Noise, 1, 20 * frame);
    for (int t = 2 * frame; t < 20 * frame; ++t)
        x[0][t] = 0.0;
    CModuleGraph& g = build("level40");
    g.run(x, 37, 0, 6 * frame, false);
    const std::vector<MeterRecord> before = records();
    ASSERT_EQ(before.size(), 6u);
    const double held = before.back().peak;
    ASSERT_GT(held, 0.0);

    set("gain", 2.0);
    set("peak-gain", 1.5);
    g.run(x, 37, 6 * frame, 8 * frame, false);
    const std::vector<MeterRecord> scaled = records();
    ASSERT_EQ(scaled.size(), 2u);
    for (const MeterRecord& r : scaled)
        EXPECT_NEAR(r.peak, 3.0 * held, 1e-12 * held);

    set("rms-time", 0.05);
    g.run(x, 37, 8 * frame, 10 * frame, false);
    const std::vector<MeterRecord> reset = records();
    ASSERT_EQ(reset.size(), 2u);
    // Silence after the restart: history gone, the frame and the clock restarted.
    for (const MeterRecord& r : reset) {
        EXPECT_EQ(r.peak, 0.0);
        EXPECT_EQ(r.level, 0.0);
    }
}

TEST_F(ModMeterTest, ListenedSubBlocksAfterWarmUpAreQuiet)
{
    LUMO_REQUIRE_ALLOCATION_COUNTER();
    const CSignals x = testSignals(CSignalKind::Noise, 2, 48000);
    CModuleGraph& g = build("diff", 2, true, 0);
    // The editor polls every few blocks, as it will between the counted ones.
    int t = 0;
    for (int cycle = 0; cycle < 10; ++cycle, t += 4 * 512) {
        g.run(x, 512, t, t + 4 * 512, false);
        records();
    }
    for (int cycle = 0; cycle < 3; ++cycle, t += 4 * 512) {
        testsupport::AllocationCounter counter;
        g.run(x, 512, t, t + 4 * 512, false);
        const long allocations = counter.allocations(), frees = counter.frees(), locks = counter.locks();
        EXPECT_EQ(allocations, 0) << cycle;
        EXPECT_EQ(frees, 0) << cycle;
        // The collector's queue lock, once per record; each cycle ends a frame per channel.
        const size_t submitted = records().size();
        EXPECT_GE(submitted, 2u);
        EXPECT_EQ(locks, static_cast<long>(submitted)) << cycle;
    }
}

} // namespace
} // namespace lumo
