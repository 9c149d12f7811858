// The spectrum analyser node: frame lengths, hops and the averaging coefficient from the slots
// (out-of-range sizes and hops held to what works), the window's readings of a constant and of
// a bin-centred sine, publication pacing and time stamps, the kinds' rules against a naive
// long-double DFT of the windowed frames through sub-blocks of 1, 37 and 512, what a reset, a
// timing change and the secondary switch keep, the missing FFT object, the bin store running
// dry, and quiet listened sub-blocks at 2048 and 65536 samples.
#include "AllocationCounter.h"
#include "VizModuleFixture.h"

#include "CAudioVizBinPool.h"
#include "CAudioVizCollector.h"
#include "CDSPRealFFT.h"
#include "CModSpectrum.h"
#include "CModSpectrumDef.h"
#include "CWriteSeqBuffer.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <numbers>
#include <random>
#include <string>

// The module definitions as an embedded buffer with its length; SetUp passes both to setUpViz.
extern "C" const unsigned char lumo_test_description_spectrumdefs[];
extern "C" const size_t lumo_test_description_spectrumdefs_size;

namespace lumo {
namespace {

using namespace moduletest;

// Different from zero, so a time stamp that left out the environment's position would be seen.
constexpr double SpectrumStartTime = 3.0;

// A plain copy of one published record. Tests keep these after the collector's record is gone and
// its bin block has returned to the store.
struct SpectrumRecord {
    bool secondary = false;
    int channel = 0;
    int group = 0;
    double time = 0.0;
    std::vector<double> bins;
    double rate = 0.0;
    int frameLength = 0;
    int kind = 0;
    double span = 0.0;
};

// Fixture for one analyser at a time: build makes it, set changes its slots, and records or
// runAndCollect bring back what it published on the primary and the secondary source.
class ModSpectrumTest : public VizModuleTest {
protected:
    void SetUp() override
    {
        ModuleTest::SetUp();
        setUpViz({ { "audio:modSpectrum", &CModSpectrum_create } }, "spectrumdefs.xml",
                 lumo_test_description_spectrumdefs, lumo_test_description_spectrumdefs_size);
        env->timePosition = SpectrumStartTime;
        // Whatever earlier tests left in the process-wide store goes.
        CAudioVizBinPool::global().refill();
    }
    // Undoes what a test may leave in process-wide state, even when a fatal assertion ended it
    // early.
    void TearDown() override
    {
        CDSPRealFFTKeeper::SimulateNoObject = false;
        // Takes back the reservations that stock added, one entry for each call, so that later
        // tests see the store's wanted counts without them.
        for (int bins : stocked)
            CAudioVizBinPool::global().reserve(bins, -ExtraStock);
        VizModuleTest::TearDown();
        // Comes after the fixture's own teardown, once the reservations above are withdrawn.
        CAudioVizBinPool::global().refill();
    }

    // An analyser listened to on both sources, its slots set before its first sub-block, fed
    // with signals 0, 1, ... on its channels.
    CModuleGraph& build(const std::map<std::string, double>& values, double rate, int channels = 1)
    {
        // The prefix names both the module and its primary source, and changes with each graph so
        // that several analysers can follow one another in a test.
        prefix = "plugin.s" + std::to_string(graphs.size());
        node = makeModuleOf(prefix.c_str(), dynamic_cast<const CAudioProcessDefBase*>(
                                                CObject::SharedObject->findObject(CString("smods.spectrum"))));
        listen(prefix.c_str());
        // The secondary source has the module's name with "-sec" added, and records() tells the
        // two apart by that name.
        listen((prefix + "-sec").c_str());
        // Done before the graph is made, so the first sub-block already finds the slots a test
        // asked for.
        for (const auto& [slot, value] : values)
            set(slot.c_str(), value);
        std::vector<CAudioBlock> port0;
        for (int c = 0; c < channels; ++c)
            port0.push_back(descriptor(c, 0, 0));
        return graphOf(node, port0, {}, 4, rate);
    }

    // Stock of bin blocks of that count made ahead, as an editor's earlier requests would have.
    void stock(int bins)
    {
        // Raises the wanted count, then refill makes the blocks at once, so the first frames due
        // find a store that is not empty.
        CAudioVizBinPool::global().reserve(bins, ExtraStock);
        CAudioVizBinPool::global().refill();
        stocked.push_back(bins);
    }

    void set(const char* slot, double value) { setParam((prefix + "." + slot).c_str(), value); }
    // Index i selects the module of one channel, so a stereo analyser has module(0) and module(1).
    CModSpectrumModule* module(int i = 0) { return moduleOf<CModSpectrumModule>(node, i); }

    // The records collected since the last call, in submission order per source; the request
    // also makes up the bin store's stock.
    std::vector<SpectrumRecord> records()
    {
        // The fetch hands over records of both sources. A record of an unexpected type or name
        // fails the test.
        std::vector<SpectrumRecord> out;
        fetch([&](const std::string& name, CAudioVizData& record) {
            auto* s = dynamic_cast<CAudioVizDataSpectrum*>(&record);
            // A fatal assertion here leaves the lambda and not the test, so the dereferences below
            // are skipped for that record.
            ASSERT_NE(s, nullptr);
            SpectrumRecord r;
            r.secondary = name == prefix + "-sec";
            EXPECT_TRUE(r.secondary || name == prefix) << name;
            r.channel = s->channel;
            r.group = s->group;
            r.time = s->time;
            // The bins are copied while the record is still alive; the pointer must not be kept
            // beyond the callback.
            r.bins.assign(s->values.getPtr(), s->values.getPtr() + s->getValueCount());
            r.rate = s->sampleRate;
            r.frameLength = s->blockSize;
            r.kind = s->mode;
            r.span = s->timeSpan;
            out.push_back(std::move(r));
        });
        return out;
    }

    // Runs the signals from `from` to `to` in sub-blocks of sub, fetching the records every
    // `poll` samples as an editor would.
    std::vector<SpectrumRecord> runAndCollect(CModuleGraph& g, const CSignals& x, int sub, int from, int to,
                                              int poll = 4096)
    {
        // The gap between fetches matters because a queued record holds its bin block until it is
        // fetched. A long gap can empty the store and drop records.
        std::vector<SpectrumRecord> out;
        for (int t = from; t < to; t += poll) {
            // The last stretch may be shorter than poll, so its end is held to `to`.
            g.run(x, sub, t, std::min(to, t + poll), false);
            for (SpectrumRecord& r : records())
                out.push_back(std::move(r));
        }
        return out;
    }

    static std::vector<SpectrumRecord> only(const std::vector<SpectrumRecord>& all, bool secondary)
    {
        std::vector<SpectrumRecord> out;
        for (const SpectrumRecord& r : all)
            if (r.secondary == secondary)
                out.push_back(r);
        return out;
    }

    static constexpr int ExtraStock = 64;
    CAudioProcessBase* node = nullptr;
    std::string prefix;
    std::vector<int> stocked;
};

// Checks the values derived from block-size and overlap after a single sample, then the averaging
// coefficient.
TEST_F(ModSpectrumTest, SizesHopsAndCoefficientFollowTheSlots)
{
    const CSignals x = testSignals(CSignalKind::Noise, 1, 64);
    // The frame is 64 shifted left by the rounded index, held to 0 to 10. Index 2.5 rounds to 3
    // and gives 512, while 2.4 gives 256; with an overlap of 0.75 the hop is 256 * 0.25 = 64.
    const struct {
        double index, overlap;
        int frame, bins, hop;
    } cases[] = {
        { 0, 0.5, 64, 33, 32 },          { 5, 0.5, 2048, 1025, 1024 },  { 10, 0.5, 65536, 32769, 32768 },
        { 0, 0.9375, 64, 33, 4 },        { 5, 0.9375, 2048, 1025, 128 }, { 2.5, 0.5, 512, 257, 256 },
        { 2.4, 0.75, 256, 129, 64 },     { -0.5, 0.5, 64, 33, 32 },     // -1 rounded, held to 0
        { -3, 0.5, 64, 33, 32 },         { 14, 0.5, 65536, 32769, 32768 },
        { 5, 1.0, 2048, 1025, 1 },       { 5, 1.2, 2048, 1025, 1 },     // no hop of 0 or less
        { 5, std::nan(""), 2048, 1025, 1 },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.index << " / " << c.overlap);
        CModuleGraph& g = build({ { "block-size", c.index }, { "overlap", c.overlap } }, 48000.0);
        // One sample is enough to bring the module to read its slots, and it leaves the countdown
        // one step into its first hop.
        g.step(x, 0, 1, false);
        EXPECT_EQ(module()->frameLength, c.frame);
        EXPECT_EQ(module()->binCount, c.bins);
        EXPECT_EQ(module()->hop, c.hop);
        // A hop of 1 ends a frame at every sample.
        EXPECT_EQ(module()->countdown, c.hop > 1 ? c.hop - 1 : 1);
        EXPECT_TRUE(module()->ready);
        EXPECT_DOUBLE_EQ(module()->windowScale, 2.82842712474619 / c.frame);
    }
    CModuleGraph& g = build({ { "block-size", 5 }, { "overlap", 0.5 }, { "avg-time", 0.5 } }, 44100.0);
    g.step(x, 0, 1, false);
    // The coefficient lets a value fall to a tenth in avg-time. The hop is 1024 and half a second
    // is 22050 samples, so 1 - 0.1^(1024 / 22050) is about 0.10141.
    EXPECT_NEAR(module()->coef, 0.10141, 5e-6);
    EXPECT_DOUBLE_EQ(module()->coef, 1.0 - std::pow(0.1, 1024.0 / 22050.0));
}

TEST_F(ModSpectrumTest, EachKindFoldsEveryBinExactlyByItsPlainRule)
{
    // The rules run two bins at a time and the last (odd) bin alone: every bin must hold what
    // the plain formula gives in double, to the bit. Spectra and running values are random,
    // with some bins equal to their magnitude so that ties meet the comparisons.
    const CSignals x = testSignals(CSignalKind::Noise, 1, 64);
    // A fixed seed makes the random spectra the same in each run.
    std::mt19937 rng(5);
    std::uniform_real_distribution<double> dist(-2.0, 2.0);
    // Index 0 gives 33 bins and index 5 gives 1025, both odd, so the single last bin is reached at
    // a small and a large size.
    for (double index : { 0.0, 5.0 }) {
        CModuleGraph& g = build({ { "block-size", index }, { "avg-time", 0.2 } }, 48000.0);
        g.step(x, 0, 1, false);
        CModSpectrumModule& m = *module();
        ASSERT_TRUE(m.ready);
        const int n = m.frameLength, half = n / 2, bins = m.binCount;
        const double c = m.coef;
        for (int kind = 0; kind <= 4; ++kind) {
            SCOPED_TRACE(::testing::Message() << "N " << n << ", kind " << kind);
            // perm uses the packed layout of a real transform: element 0 is bin 0, element 1 is
            // the bin at n / 2, both purely real, and bin k between them has its parts at 2k and
            // 2k + 1.
            std::vector<double> perm(n), acc(bins), mean(bins);
            for (double& v : perm)
                v = dist(rng);
            std::vector<double> mag(bins);
            mag[0] = std::fabs(perm[0]);
            mag[half] = std::fabs(perm[1]);
            for (int k = 1; k < half; ++k)
                mag[k] = std::sqrt(perm[2 * k] * perm[2 * k] + perm[2 * k + 1] * perm[2 * k + 1]);
            for (int k = 0; k < bins; ++k) {
                // Each seventh bin from bin 3 starts at its own magnitude, so kinds 1 and 3 meet v
                // == a.
                acc[k] = k % 7 == 3 ? mag[k] : std::fabs(dist(rng));
                mean[k] = std::fabs(dist(rng));
            }
            // The expected values are worked out on copies, because combineSpectrum changes acc
            // and mean in place.
            std::vector<double> wantAcc = acc, wantMean = mean;
            for (int k = 0; k < bins; ++k) {
                const double v = mag[k];
                double& a = wantAcc[k];
                switch (kind) {
                case 1: a = a < v ? v : a; break;
                case 2: a = a + v; break;
                case 3: a = v > a ? v : a + (v - a) * c; break;
                // The running mean moves first and the deviation is taken from the new mean, so
                // swapping these steps changes the result. The square root keeps a as a deviation
                // while the smoothing works on squares.
                case 4: {
                    wantMean[k] = wantMean[k] + (v - wantMean[k]) * c;
                    const double d = wantMean[k] - v;
                    const double a2 = a * a;
                    a = std::sqrt(std::fabs(a2 + (d * d - a2) * c));
                    break;
                }
                default: a = a + (v - a) * c; break;
                }
            }
            int32_t count = 0;
            m.combineSpectrum(perm.data(), acc.data(), kind, count, mean.data());
            int wrong = 0;
            // memcmp compares the bits, so two zeros of different sign count as a mismatch.
            // Counting them gives one failure per kind and not one per bin.
            for (int k = 0; k < bins; ++k)
                wrong += std::memcmp(&acc[k], &wantAcc[k], sizeof(double)) != 0 ||
                         std::memcmp(&mean[k], &wantMean[k], sizeof(double)) != 0;
            EXPECT_EQ(wrong, 0);
            // Kind 2 keeps a plain sum and needs the number of frames to divide by on publication;
            // the other kinds must leave the count alone.
            EXPECT_EQ(count, kind == 2 ? 1 : 0);
        }
    }
}

TEST_F(ModSpectrumTest, AConstantReadsRootTwoInBinZeroAndABinCentredSineReadsItsRms)
{
    const int n = 2048, length = 16 * n;
    const int bin = 100;
    CSignals x(2);
    x[0].assign(length, 1.0);
    // Bin 100 of 2048 at 48000 Hz is 2343.75 Hz, so the sine makes a whole number of turns in a
    // frame and leaks no further than the window's own neighbours.
    x[1] = sine(length, bin * 48000.0 / n, 48000.0, 0.3);
    // A short averaging time lets the first, partly empty frames fade out.
    CModuleGraph& g = build({ { "block-size", 5 }, { "type", CModSpectrumModule::RtMax }, { "avg-time", 0.05 } },
                            48000.0, 2);
    // At this rate the least interval is 1 / 1e6 / 1.3 s, under a microsecond and shorter than one
    // sample, so each finished frame is due for publication.
    env->vizRate = 1e6;
    const std::vector<SpectrumRecord> got = runAndCollect(g, x, 512, 0, length);
    ASSERT_FALSE(got.empty());
    const SpectrumRecord* last[2] = {};
    // Later records overwrite earlier ones, leaving the last of each channel. The pointers stay
    // valid because got does not change.
    for (const SpectrumRecord& r : got)
        last[r.channel] = &r;
    ASSERT_NE(last[0], nullptr);
    ASSERT_NE(last[1], nullptr);
    ASSERT_EQ(last[0]->bins.size(), 1025u);
    // The window sums to n / 2 and its scale is 2.828 / n, so a constant 1 reads 1.414. A sine of
    // amplitude 1 puts half of its amplitude in its bin, which gives 0.707, its RMS.
    EXPECT_NEAR(last[0]->bins[0], std::numbers::sqrt2, 1e-9);
    // The window's own neighbours: half the centre, then nothing.
    EXPECT_NEAR(last[0]->bins[1], std::numbers::sqrt2 / 2, 1e-9);
    EXPECT_NEAR(last[0]->bins[2], 0.0, 1e-9);
    EXPECT_NEAR(last[1]->bins[bin], std::sqrt(0.5), 1e-9);
    EXPECT_NEAR(last[1]->bins[bin + 1], std::sqrt(0.5) / 2, 1e-9);
    EXPECT_NEAR(last[1]->bins[bin + 3], 0.0, 1e-9);
    env->vizRate = CAudioEnv::DefaultVizRate;
}

// Feeds 40 frames at the default publication rate. One hop after a record is too soon and two
// hops, 0.046440 s, are enough, so half of the frames are published.
TEST_F(ModSpectrumTest, RecordsComeAtMostEveryIntervalOver13StampedAtTheFrameCentre)
{
    // At 44100 Hz a frame of 2048 samples ends every 1024: 0.023220 s, under 1/30/1.3 = 0.025641.
    const double rate = 44100.0;
    const int frames = 40;
    const CSignals x = testSignals(CSignalKind::Noise, 1, frames * 1024);
    CModuleGraph& g = build({ { "block-size", 5 }, { "avg-time", 0.5 } }, rate);
    // Makes bin blocks in advance, so pacing alone decides which frames are missing and not an
    // empty store.
    stock(1025);
    const std::vector<SpectrumRecord> got = runAndCollect(g, x, 37, 0, frames * 1024);
    ASSERT_EQ(got.size(), static_cast<size_t>(frames / 2));
    for (size_t j = 0; j < got.size(); ++j) {
        const SpectrumRecord& r = got[j];
        EXPECT_FALSE(r.secondary);
        // Every second frame: the end of frame 2(j + 1), less half a frame.
        EXPECT_NEAR(r.time, SpectrumStartTime + (2.0 * (j + 1) * 1024 - 1024) / rate, 1e-9) << j;
        if (j > 0) {
            EXPECT_GE(r.time - got[j - 1].time, 1.0 / 30 / 1.3);
        }
        EXPECT_EQ(r.rate, rate);
        EXPECT_EQ(r.frameLength, 2048);
        EXPECT_EQ(r.kind, 0);
        // For a kind with an averaging time the span is that time.
        EXPECT_EQ(r.span, 0.5);
        EXPECT_EQ(r.bins.size(), 1025u);
    }
}

// The magnitudes of frame j (ending at sample hop * (j + 1)) of signal x, windowed directly and
// transformed by a naive DFT in long double.
std::vector<std::vector<long double>> referenceMagnitudes(const std::vector<double>& x, int n, int hop, int frames)
{
    // One turn of the circle in n steps, reused for the window and for the transform below, so no
    // angle is computed inside the inner loop.
    std::vector<long double> cosines(n), sines(n), window(n);
    const long double pi = 3.141592653589793238462643383279502884L;
    const long double scale = 2.82842712474619L / n;
    for (int k = 0; k < n; ++k) {
        cosines[k] = std::cos(2 * pi * k / n);
        sines[k] = std::sin(2 * pi * k / n);
        // A Hann window with period n, carrying the same scale the module reports as windowScale.
        window[k] = scale / 2 * (1 - cosines[k]);
    }
    std::vector<std::vector<long double>> out;
    std::vector<long double> frame(n);
    for (int j = 0; j < frames; ++j) {
        // end is the first sample after the frame, so frame j covers end - n to end - 1. With n =
        // 64 and hop = 4, frame 0 runs from -60 to 3.
        const long end = static_cast<long>(hop) * (j + 1);
        for (int k = 0; k < n; ++k) {
            const long t = end - n + k;
            // Positions before the stream read as zero, as the module's ring does before it has
            // filled.
            frame[k] = (t >= 0 && t < static_cast<long>(x.size()) ? x[t] : 0.0L) * window[k];
        }
        std::vector<long double> mags(n / 2 + 1);
        for (int b = 0; b <= n / 2; ++b) {
            long double re = 0, im = 0;
            for (int k = 0; k < n; ++k) {
                // The angle index wraps modulo n because the tables hold one turn: for n = 64, k =
                // 10 and b = 7 the product 70 reads entry 6.
                const int at = static_cast<int>((static_cast<long>(k) * b) % n);
                re += frame[k] * cosines[at];
                im -= frame[k] * sines[at];
            }
            mags[b] = std::sqrt(re * re + im * im);
        }
        out.push_back(std::move(mags));
    }
    return out;
}

// A kind's running spectrum, folded in long double, as published after each frame.
std::vector<std::vector<long double>> referenceKind(const std::vector<std::vector<long double>>& mags, int kind,
                                                    long double c)
{
    std::vector<std::vector<long double>> out;
    // The number of bins is taken from the first frame below, so an empty list has to leave here.
    if (mags.empty())
        return out;
    const size_t bins = mags[0].size();
    // Zeros by value-initialisation: the fill constructor here draws a false
    // -Wfree-nonheap-object from GCC 12 in the ThreadSanitizer build.
    std::vector<long double> acc(bins), mean(bins);
    int count = 0;
    for (const auto& m : mags) {
        for (size_t b = 0; b < bins; ++b) {
            switch (kind) {
            case 1: acc[b] = std::max(acc[b], m[b]); break;
            case 2: acc[b] += m[b]; break;
            case 3: acc[b] = m[b] > acc[b] ? m[b] : acc[b] + (m[b] - acc[b]) * c; break;
            case 4: {
                // As in the module, the mean is updated before the deviation is taken from it.
                mean[b] += (m[b] - mean[b]) * c;
                const long double d = mean[b] - m[b];
                acc[b] = std::sqrt(std::fabs(acc[b] * acc[b] + (d * d - acc[b] * acc[b]) * c));
                break;
            }
            // Kind 0 and numbers without a rule of their own, such as 7, share the exponential
            // average.
            default: acc[b] += (m[b] - acc[b]) * c; break;
            }
        }
        if (kind == 2)
            ++count;
        // A copy is stored and then divided, so acc itself goes on as the undivided sum that the
        // next frame adds to.
        out.emplace_back(acc);
        if (count > 0)
            for (long double& v : out.back())
                v /= count;
    }
    return out;
}

TEST_F(ModSpectrumTest, EveryKindMatchesANaiveDftOfTheWindowedFrames)
{
    const double rate = 48000.0, avg = 0.05;
    // Frame lengths 64, 512 and 4096. The longest run takes 6 hops of 2048, or 12288 samples,
    // which is well within the signal.
    const struct {
        int index;
        double overlap;
        int frames;
    } sizes[] = { { 0, 0.9375, 40 }, { 3, 0.5, 12 }, { 6, 0.5, 6 } };
    // Noise, a sine and bursts.
    const int length = 16 * 4096;
    std::vector<double> signal = whiteNoise(length, 4242);
    const std::vector<double> tone = sine(length, 1234.5, rate);
    std::mt19937 rng(99);
    for (int t = 0; t < length; ++t) {
        signal[t] = 0.2 * signal[t] + 0.5 * tone[t];
        // A burst of 150 samples at the start of each 3000 makes levels rise and fall, so peaks,
        // decays and deviations have something to follow.
        if (t % 3000 < 150)
            signal[t] += 0.9 * std::uniform_real_distribution<double>(-1.0, 1.0)(rng);
    }
    const CSignals x{ signal };
    // Covers kinds 0 to 4 on one source or the other. Kind 7 has no rule of its own and must be
    // reported as 7 while being folded like kind 0.
    const std::pair<int, int> kindPairs[] = { { 0, 4 }, { 1, 3 }, { 2, 0 }, { 7, 2 } };
    for (const auto& size : sizes) {
        const int n = 64 << size.index;
        // Rounded to the nearest sample: 64 * (1 - 0.9375) is a hop of 4.
        const int hop = static_cast<int>(std::lround(n * (1 - size.overlap)));
        const auto mags = referenceMagnitudes(signal, n, hop, size.frames);
        // The same formula as the module's coefficient, in long double: the exponent is the hop's
        // duration divided by avg-time.
        const long double c = 1 - std::pow(0.1L, 1 / ((rate / hop) * static_cast<long double>(avg)));
        // Sub-blocks of 1 and 37 put frame ends at block borders and in mid-block; at 512 with a
        // hop of 4, many frames end within one sub-block.
        for (int sub : { 1, 37, 512 }) {
            for (const auto& [primary, secondary] : kindPairs) {
                SCOPED_TRACE(::testing::Message() << "N " << n << " in " << sub << " kinds " << primary << ", " << secondary);
                env->vizRate = 1e6;
                CModuleGraph& g = build({ { "block-size", size.index }, { "overlap", size.overlap }, { "avg-time", avg },
                                          { "type", primary }, { "sec-type", secondary }, { "sec-enable", 1 } },
                                        rate);
                // Stops exactly at the end of the last reference frame, so the number of records
                // must equal size.frames.
                const std::vector<SpectrumRecord> got = runAndCollect(g, x, sub, 0, hop * size.frames, 512);
                for (bool sec : { false, true }) {
                    const int kind = sec ? secondary : primary;
                    const auto expected = referenceKind(mags, kind, c);
                    const std::vector<SpectrumRecord> mine = only(got, sec);
                    ASSERT_EQ(mine.size(), static_cast<size_t>(size.frames));
                    for (int j = 0; j < size.frames; ++j) {
                        const auto& want = expected[j];
                        // The tolerance follows the largest bin of the frame, because rounding in
                        // a transform spreads from strong bins to weak ones and would break a
                        // tolerance relative to each bin.
                        const long double largest = *std::max_element(want.begin(), want.end());
                        ASSERT_EQ(mine[j].bins.size(), want.size());
                        EXPECT_EQ(mine[j].kind, kind);
                        // The stamp is the frame's end less half its length. The first frames of a
                        // short hop are centred before the start: (4 - 32) / 48000 s is negative.
                        EXPECT_NEAR(mine[j].time, SpectrumStartTime + (static_cast<double>(hop) * (j + 1) - 0.5 * n) / rate, 1e-9);
                        double worst = 0.0;
                        for (size_t b = 0; b < want.size(); ++b)
                            worst = std::max(worst, static_cast<double>(std::fabs(mine[j].bins[b] - want[b])));
                        EXPECT_LE(worst, 1e-9 * static_cast<double>(largest)) << "frame " << j;
                    }
                }
                env->vizRate = CAudioEnv::DefaultVizRate;
            }
        }
    }
}

TEST_F(ModSpectrumTest, MaxNeverFallsAndTheSpansFollowTheKinds)
{
    const int n = 256, length = 40 * n;
    CSignals x = testSignals(CSignalKind::Noise, 1, length);
    // The second half is silent, so a spectrum that decayed would fall there and fail the
    // comparison between neighbouring records.
    for (int t = length / 2; t < length; ++t)
        x[0][t] = 0.0;
    CModuleGraph& g = build({ { "block-size", 2 }, { "type", 1 }, { "sec-type", 4 }, { "sec-enable", 1 }, { "avg-time", 0.2 } },
                            48000.0);
    env->vizRate = 1e6;
    const std::vector<SpectrumRecord> got = runAndCollect(g, x, 37, 0, length);
    const std::vector<SpectrumRecord> maxima = only(got, false), sigmas = only(got, true);
    // Frames of 256 with a hop of 128 give two records per frame length, 80 in all.
    ASSERT_EQ(maxima.size(), static_cast<size_t>(2 * length / n));
    ASSERT_EQ(sigmas.size(), maxima.size());
    for (size_t j = 1; j < maxima.size(); ++j) {
        for (size_t b = 0; b < maxima[j].bins.size(); ++b)
            ASSERT_GE(maxima[j].bins[b], maxima[j - 1].bins[b]) << j << " " << b;
        // Stream time since the reset: the frame's end.
        EXPECT_NEAR(maxima[j].span, (j + 1) * 128 / 48000.0, 1e-9);
        // Kind 4 has a time constant, so its span stays at avg-time, while the maximum's span
        // grows with the time since the reset.
        EXPECT_EQ(sigmas[j].span, 0.2);
    }
    env->vizRate = CAudioEnv::DefaultVizRate;
}

// Uses kind 2 because its frame count shows directly whether the running spectrum was kept or
// restarted.
TEST_F(ModSpectrumTest, AResetRestartsWhileATimingChangeKeepsTheRunningSpectra)
{
    const int n = 256;
    const CSignals x = testSignals(CSignalKind::Sine, 1, 64 * n);
    CModuleGraph& g = build({ { "block-size", 2 }, { "type", 2 } }, 48000.0);
    env->vizRate = 1e6;
    g.run(x, 100, 0, 8 * n, false);
    records();
    // 8 * 256 samples with a hop of 128 end 16 frames.
    EXPECT_EQ(module()->primaryCount, 16);
    // A timing change: the count runs on, the countdown in progress keeps its hop.
    const int before = module()->countdown;
    set("overlap", 0.75);
    set("avg-time", 1.0);
    g.step(x, 8 * n, 1, false);
    // One sample was processed and the old countdown went down by one; a restarted countdown would
    // hold 63.
    EXPECT_EQ(module()->countdown, before - 1);
    // The new hop is 256 * 0.25 = 64, ready for use once the countdown in progress ends.
    EXPECT_EQ(module()->hop, 64);
    EXPECT_EQ(module()->primaryCount, 16);
    // "sec-type" while the secondary is off changes nothing either.
    set("sec-type", 3);
    g.step(x, 8 * n + 1, 1, false);
    EXPECT_EQ(module()->primaryCount, 16);
    // "reset" restarts, whatever it carries (here its present value again as a change).
    set("reset", 0.0);
    g.step(x, 8 * n + 2, 1, false);
    EXPECT_EQ(module()->primaryCount, 0);
    // The restart uses the new hop at once: 64 less the one sample just processed.
    EXPECT_EQ(module()->countdown, 63);
    EXPECT_EQ(module()->resetTime, env->timePosition);
    // The ring was cleared and its write position returned to 0, so it holds the single sample
    // that followed the reset.
    for (int k = 0; k < n; ++k)
        EXPECT_EQ(module()->ring.data()[k], k == 0 ? x[0][8 * n + 2] : 0.0) << k;
    env->vizRate = CAudioEnv::DefaultVizRate;
}

TEST_F(ModSpectrumTest, TheSecondarySourceGetsRecordsOnlyWhileEnabled)
{
    const int n = 512;
    const CSignals x = testSignals(CSignalKind::Noise, 1, 40 * n);
    CModuleGraph& g = build({ { "block-size", 3 }, { "sec-type", 3 } }, 48000.0);
    env->vizRate = 1e6;
    std::vector<SpectrumRecord> got = runAndCollect(g, x, 512, 0, 8 * n);
    // 8 * 512 samples with a hop of 256 make 16 frames.
    EXPECT_EQ(only(got, false).size(), 16u);
    EXPECT_TRUE(only(got, true).empty());
    // The listener stays attached although the source is switched off, so the missing records come
    // from sec-enable and not from a lack of listeners.
    EXPECT_EQ(viz->getViz(CString((prefix + "-sec").c_str()))->attachments, 1);

    set("sec-enable", 1);
    got = runAndCollect(g, x, 512, 8 * n, 16 * n);
    EXPECT_EQ(only(got, false).size(), 16u);
    // A full 16 records, so the secondary publishes from the first frame after it is switched on,
    // at the primary's pace.
    ASSERT_EQ(only(got, true).size(), 16u);
    EXPECT_EQ(only(got, true)[0].kind, 3);

    set("sec-enable", 0);
    got = runAndCollect(g, x, 512, 16 * n, 24 * n);
    EXPECT_EQ(only(got, false).size(), 16u);
    EXPECT_TRUE(only(got, true).empty());
    // Switching the secondary off also gives up its accumulator, so its running spectrum is not
    // kept for a later switch-on.
    EXPECT_TRUE(module()->secAcc.isNull());
    env->vizRate = CAudioEnv::DefaultVizRate;
}

TEST_F(ModSpectrumTest, WithoutAnFftObjectNothingIsAnalysedUntilTheNextReinitialisation)
{
    const CSignals x = testSignals(CSignalKind::Noise, 1, 16 * 1024);
    // Set before build, so that the module's first initialisation already finds no FFT object.
    CDSPRealFFTKeeper::SimulateNoObject = true;
    CModuleGraph& g = build({ { "block-size", 4 } }, 48000.0);
    env->vizRate = 1e6;
    EXPECT_TRUE(runAndCollect(g, x, 512, 0, 8 * 1024).empty());
    // The module must notice the missing object and stay idle; ready and fft show that state
    // together.
    EXPECT_FALSE(module()->ready);
    EXPECT_EQ(module()->fft, nullptr);

    CDSPRealFFTKeeper::SimulateNoObject = false;
    // Still nothing until something re-initialises the module.
    EXPECT_TRUE(runAndCollect(g, x, 512, 8 * 1024, 10 * 1024).empty());
    set("reset", 1.0);
    const std::vector<SpectrumRecord> got = runAndCollect(g, x, 512, 10 * 1024, 16 * 1024);
    // Re-initialised at 10 * 1024, it sees 6 * 1024 samples with a hop of 512, which makes 12
    // frames.
    EXPECT_EQ(got.size(), 12u);
    EXPECT_TRUE(module()->ready);
    env->vizRate = CAudioEnv::DefaultVizRate;
}

// Follows the store through a full cycle: wanted but unfilled, stocked by a request, used up by
// queued records, and filled again when these are fetched.
TEST_F(ModSpectrumTest, AnEmptyBinStoreDropsAndCountsTheRecord)
{
    const int n = 2048, bins = n / 2 + 1;
    const CSignals x = testSignals(CSignalKind::Noise, 1, 40 * n);
    CAudioVizBinPool& pool = CAudioVizBinPool::global();
    CModuleGraph& g = build({ { "block-size", 5 } }, 48000.0);
    env->vizRate = 1e6;
    CAudioViz* source = viz->getViz(CString(prefix.c_str()));
    // Nothing made the stock yet: every due frame is dropped.
    g.run(x, 512, 0, 4 * n, false);
    // The module has registered its demand, but a wanted count creates no blocks; the spare count
    // stays at 0 until a request makes them.
    EXPECT_EQ(pool.wanted(bins), CModSpectrumModule::StockPerSource);
    EXPECT_EQ(pool.spare(bins), 0);
    // 4 * 2048 samples with a hop of 1024 make 8 frames, each lost and counted.
    EXPECT_EQ(module()->droppedRecords, 8);
    EXPECT_EQ(viz->getQueuedCount(source), 0);

    // A request makes the stock; without further requests it lasts that many records.
    EXPECT_TRUE(records().empty());
    EXPECT_EQ(pool.spare(bins), CModSpectrumModule::StockPerSource);
    g.run(x, 512, 4 * n, 12 * n, false);
    EXPECT_EQ(viz->getQueuedCount(source), CModSpectrumModule::StockPerSource);
    // The second run has 16 frames due. The first StockPerSource of them take the stock and the
    // rest add to the 8 dropped before.
    EXPECT_EQ(module()->droppedRecords, 8 + 16 - CModSpectrumModule::StockPerSource);
    // Fetched records give their bins back.
    EXPECT_EQ(records().size(), static_cast<size_t>(CModSpectrumModule::StockPerSource));
    EXPECT_GE(pool.spare(bins), CModSpectrumModule::StockPerSource);
    env->vizRate = CAudioEnv::DefaultVizRate;
}

// Once warmed up, processing must neither allocate nor free, and must take one lock per submitted
// record. Both sources of both channels are active, so all publishing paths run.
TEST_F(ModSpectrumTest, ListenedSubBlocksAfterWarmUpAreQuiet)
{
    LUMO_REQUIRE_ALLOCATION_COUNTER();
    // Hops of 1024 and 4096 samples: 2048 * 0.5 and 65536 * 0.0625.
    const struct {
        double index, overlap;
    } cases[] = { { 5, 0.5 }, { 10, 0.9375 } };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.index);
        const CSignals x = testSignals(CSignalKind::Noise, 2, 24 * 8192);
        CModuleGraph& g = build({ { "block-size", c.index }, { "overlap", c.overlap }, { "sec-enable", 1 }, { "sec-type", 4 } },
                                48000.0, 2);
        // The least interval is then about 0.77 ms, well below the shorter hop of 21 ms, so no
        // frame is held back by pacing.
        env->vizRate = 1000.0;
        int t = 0;
        // Eight cycles of 4096 samples let first-time allocations happen and, through records(),
        // fill the bin store.
        for (int cycle = 0; cycle < 8; ++cycle, t += 8 * 512) {
            g.run(x, 512, t, t + 8 * 512, false);
            records();
        }
        // Records may be dropped during warm-up, so their number is kept as a baseline and must
        // not grow afterwards.
        const int64_t dropped = module(0)->droppedRecords + module(1)->droppedRecords;
        for (int cycle = 0; cycle < 3; ++cycle, t += 8 * 512) {
            testsupport::AllocationCounter counter;
            g.run(x, 512, t, t + 8 * 512, false);
            // Read before records() is called, because fetching copies bins into new vectors and
            // its allocations would be counted too.
            const long allocations = counter.allocations(), frees = counter.frees(), locks = counter.locks();
            EXPECT_EQ(allocations, 0) << cycle;
            EXPECT_EQ(frees, 0) << cycle;
            // The collector's queue lock, once per record; both channels publish both sources.
            const size_t submitted = records().size();
            // The long frame has one hop in 4096 samples, and two channels with two sources make 4
            // records. This also keeps the lock comparison from passing on zero records.
            EXPECT_GE(submitted, 4u);
            EXPECT_EQ(locks, static_cast<long>(submitted)) << cycle;
        }
        EXPECT_EQ(module(0)->droppedRecords + module(1)->droppedRecords, dropped);
        env->vizRate = CAudioEnv::DefaultVizRate;
    }
}

} // namespace
} // namespace lumo
