// The level meter kernel: window and hold lengths, the held peak's life, its guards, and all five
// kinds against a plain long-double loop of the same formulas written here.
#include "CDSPModMeter.h"

#include "AllocationCounter.h"
#include "KernelSignals.h"
#include "MeterReference.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <deque>
#include <limits>
#include <string>
#include <vector>

namespace lumo {
namespace {

using namespace testsupport;
using namespace meterref;

// A kernel with its ring.
struct CMeter {
    // The three kinds of setting go in at different moments: the flags before setup, the times
    // through setup, and the gains at readout, so a test may change the gains or the inverted flag
    // later without another setup.
    CDSPModMeter k;
    // The struct owns this storage and setup receives only its data pointer, so the vector must
    // not be resized once the constructor has run.
    std::vector<double> ring;

    // The ring gets exactly holdLength slots for the same rate, fps and peak time that setup
    // receives. Sizing it from other values would let the kernel and its storage disagree about N.
    CMeter(const CKind& kind, double rate, const CTimes& t, double gain = 1.0, double peakGain = 1.0)
    {
        k.difference = kind.difference;
        k.compression = kind.compression;
        k.gain = gain;
        k.peakGain = peakGain;
        // No kind starts at -1.0 (the starting values are 0.0 and 1.0), so a slot that setup
        // leaves unwritten shows up in KindChoice.
        ring.assign(static_cast<size_t>(CDSPModMeter::holdLength(rate, t.fps, t.peak)), -1.0);
        k.setup(rate, t.fps, t.peak, t.integration, t.release, t.bias, kind.useBias, ring.data());
    }
    double value() const
    {
        double v, p;
        k.readout(v, p);
        return v;
    }
    double peak() const
    {
        double v, p;
        k.readout(v, p);
        return p;
    }
};

// ---- The kernel ---------------------------------------------------------------------------------

TEST(DSPModMeter, WindowAndHoldLengths)
{
    // The window is rate / fps and the hold is fps * peak, each rounded to the nearest whole
    // number: 44100 / 25 = 1764 samples, and 25 * 10.0 = 250 windows.
    struct {
        double rate, fps, peak;
        int window, hold;
    } cases[] = {
        { 44100, 40, 1.0, 1103, 40 }, // 1102.5 rounds up, and stays odd (the frame is 1104)
        { 48000, 40, 1.0, 1200, 40 },
        { 48000, 30, 0.15, 1600, 5 }, // 4.5 rounds up
        { 48000, 30, 0.0, 1600, 1 },  // at least 1
        { 44100, 25, 10.0, 1764, 250 },
    };
    for (const auto& c : cases) {
        EXPECT_EQ(CDSPModMeter::windowLength(c.rate, c.fps), c.window) << c.rate << " " << c.fps;
        EXPECT_EQ(CDSPModMeter::holdLength(c.rate, c.fps, c.peak), c.hold) << c.rate << " " << c.peak;
    }
}

TEST(DSPModMeter, UnusableFrameRatesAndTimesAreGuarded)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    // An fps that is zero, negative or not finite becomes 30, so 44100 / 30 = 1470. A high one is
    // capped so that the window has at least 32 samples: 44100 / 31 would ask for 31 and gets 32,
    // while 44100 / 33 stays under the cap and keeps its 33. The rate of -48000 gives 32 as well,
    // which agrees with a cap of -48000 / 32 = -1500 and -48000 / -1500 = 32.
    struct {
        double rate, fps;
        int window;
    } cases[] = {
        { 44100, 0, 1470 }, { 44100, -5, 1470 }, { 44100, nan, 1470 }, { 44100, inf, 1470 }, // 30 instead
        { 44100, 1e6, 32 }, { 44100, 44100.0 / 32, 32 }, { 44100, 44100.0 / 31, 32 },      // at most rate / 32
        { 44100, 44100.0 / 33, 33 },
        { 0, 30, 1 }, { -48000, 30, 32 }, { nan, 30, 1 },                                    // never 0
    };
    for (const auto& c : cases)
        EXPECT_EQ(CDSPModMeter::windowLength(c.rate, c.fps), c.window) << c.rate << " " << c.fps;
    EXPECT_EQ(CDSPModMeter::usableFps(nan, 48000), 30.0);
    // The cap at this rate is 48000 / 32 = 1500, so 25 passes unchanged.
    EXPECT_EQ(CDSPModMeter::usableFps(25, 48000), 25.0);

    // A bias time at or below 0 (or NaN) counts as 1 ms.
    CTimes t;
    t.bias = 0.001;
    // The temporary meter dies at the end of this statement; only the coefficient is kept, as the
    // reference for a bias time of 1 ms.
    const double expected = CMeter(Kinds[2], 48000, t).k.getBiasCoeff();
    // A coefficient of 0 here would let the comparisons below pass on a meter that ignores its
    // bias time.
    ASSERT_GT(expected, 0.0);
    for (double bias : { 0.0, -1.0, nan }) {
        t.bias = bias;
        CMeter m(Kinds[2], 48000, t);
        EXPECT_EQ(m.k.getBiasCoeff(), expected) << bias;
        const Signal x = whiteNoise(5000, 1);
        // Noise is run through as well, because a bad coefficient can look harmless until it has
        // been multiplied into the running state and made it infinite or NaN.
        m.k.analyse(x.data(), x.data(), 5000);
        EXPECT_TRUE(std::isfinite(m.value()));
        EXPECT_TRUE(std::isfinite(m.peak()));
    }

    // A silent stream through a meter set up at a zero rate still ends (one-sample windows).
    CTimes zero;
    CMeter m(Kinds[0], 0.0, zero);
    const Signal x(100, 0.0);
    // A window of zero samples would never use up any input, so a failure here could appear as a
    // test that hangs and not as a failed expectation.
    m.k.analyse(x.data(), x.data(), 100);
    EXPECT_EQ(m.k.getWindowLength(), 1);
}

TEST(DSPModMeter, KindChoice)
{
    struct {
        bool difference, compression;
        // The selected analysis is compared as a pointer, which tells the loops apart even where
        // they would give equal numbers.
        CDSPModMeter::CAnalyse expected;
        double initial;
    } cases[] = {
        { false, false, &CDSPModMeter::analyseLevel, 0.0 },
        { false, true, &CDSPModMeter::analyseCompression, 1.0 },
        { true, false, &CDSPModMeter::analyseDifference, 1.0 },
        { true, true, &CDSPModMeter::analyseDifference, 1.0 }, // difference wins
    };
    for (const auto& c : cases) {
        // Bias is on in all four rows, so the choice is seen to depend on the two flags alone. The
        // constructor has already run setup, and no sample has been analysed when the starting
        // values are read.
        CMeter m({ "", c.difference, c.compression, true }, 48000, CTimes());
        EXPECT_EQ(m.k.getAnalysis(), c.expected);
        EXPECT_EQ(m.k.getEnvelope(), c.initial);
        EXPECT_EQ(m.k.getHoldOutput(), c.initial);
        for (double v : m.ring)
            EXPECT_EQ(v, c.initial);
    }
}

// The meter works on squares and readout returns to amplitude: 0.5 settles at a mean square of
// 0.25, reads 0.5 * 2.0 = 1.0, and its peak reads 1.0 * 1.5 = 1.5.
TEST(DSPModMeter, ConstantAmplitudeReadsItTimesTheGains)
{
    for (double a : { 1.0, 0.5, 0.01 }) {
        CTimes t;
        t.integration = 0.002;
        t.release = 0.05;
        CMeter m(Kinds[0], 48000, t, 2.0, 1.5);
        // One second is 500 integration times of 2 ms, enough for the start from zero to vanish
        // below the tolerance.
        const Signal x(48000, a);
        m.k.analyse(x.data(), x.data(), 48000);
        EXPECT_NEAR(m.value(), a * 2.0, 1e-9 * a) << a;
        EXPECT_NEAR(m.peak(), a * 2.0 * 1.5, 1e-9 * a) << a;
    }
}

TEST(DSPModMeter, LonePeakIsHeldForNWindowEndsThenRescanned)
{
    CTimes t;
    t.fps = 40;
    t.peak = 0.1; // N = 4 windows of 1200 samples at 48 kHz
    t.integration = 0.001;
    // The gains multiply to 0.5 * 2.0 = 1, so a full-scale sample must read as exactly 1.0 in
    // peak().
    CMeter m(Kinds[0], 48000, t, 0.5, 2.0);
    ASSERT_EQ(m.k.getHoldLength(), 4);
    const int w = m.k.getWindowLength();
    Signal window(static_cast<size_t>(w), 0.0);
    Signal withPeak = window;
    withPeak[100] = 1.0;

    // The call stops just after sample 100, in the middle of a window, to show that the peak
    // readout does not wait for the window end.
    m.k.analyse(withPeak.data(), withPeak.data(), 101);
    EXPECT_EQ(m.peak(), 1.0); // from that sample on
    // This completes the first window and puts the peak in the ring. The loop below checks before
    // it feeds, so its four checks follow window ends 1 to 4, and its last call makes the fifth
    // end, which drops the entry.
    m.k.analyse(withPeak.data() + 101, withPeak.data(), w - 101);
    for (int end = 0; end < 4; ++end) { // the window end that closes it and the next three
        EXPECT_EQ(m.peak(), 1.0) << end;
        m.k.analyse(window.data(), window.data(), w);
    }
    // The fourth window end after: the peak's entry is overwritten, the rescan finds the best of
    // the later windows, whose extremes start from the decaying envelope.
    EXPECT_LT(m.peak(), 1.0);
    // The peak is still above zero because the envelope only decays towards the silent input.
    EXPECT_GT(m.peak(), 0.0);
}

// The held extreme is the best of the last N window extremes (the extremes taken from a plain
// double loop of the same steps, so the values are bit-equal).
TEST(DSPModMeter, HeldExtremeIsTheBestOfTheLastNWindows)
{
    for (int n : { 1, 2, 7 }) {
        CTimes t;
        t.fps = 400;
        // At 400 fps a window is 48000 / 400 = 120 samples, so this time spans exactly n windows:
        // for n = 7 it is 0.0175 s, and 0.0175 * 400 = 7.
        t.peak = n * 120.0 / 48000.0;
        t.integration = 0.0005;
        t.release = 0.003;
        CMeter m(Kinds[0], 48000, t);
        ASSERT_EQ(m.k.getHoldLength(), n);
        const int w = m.k.getWindowLength();
        // Bursts of varying size, so that extremes rise, fall and repeat.
        Signal x = whiteNoise(static_cast<size_t>(w) * 200, 31);
        // The 500 and 700 sample steps are not multiples of the 120 sample window, so level
        // changes fall at varying places inside windows.
        for (size_t i = 0; i < x.size(); ++i)
            x[i] *= (i / 500) % 3 == 0 ? 1.0 : ((i / 700) % 2 ? 0.1 : 0.4);

        // The coefficients come from the meter itself, so the loop tests the recursion and the
        // hold but not how times become coefficients. With coefficients computed separately, bit
        // equality could fail on rounding alone.
        const double ki = m.k.getIntegrationCoeff(), kr = m.k.getReleaseCoeff();
        double ms = 0.0, env = 0.0, ext = 0.0;
        // The queue starts with n zeros, as the ring of a level meter does after setup, so the
        // first n - 1 window ends compare equally too.
        std::deque<double> last(static_cast<size_t>(n), 0.0);
        for (size_t start = 0; start < x.size(); start += static_cast<size_t>(w)) {
            for (int i = 0; i < w; ++i) {
                const double s = x[start + i] * x[start + i];
                ms += (s - ms) * ki;
                // The envelope jumps to a higher mean square at once and falls towards a lower one
                // by the release coefficient. Rewriting this expression in another algebraic form
                // could change the last bit.
                env = ms > env ? ms : env + (ms - env) * kr;
                // The raw square takes part beside the envelope, so a single loud sample counts in
                // full although the mean square hardly moves.
                ext = std::max(env, std::max(s, ext));
            }
            last.push_back(ext);
            last.pop_front();
            // The next extreme starts from the envelope and not from zero, so a window that
            // follows a loud one still carries the decaying level.
            ext = env;
            // The second input stays at the start of the signal while the first advances; the
            // reference uses only the first, so a level meter that read the second would fail
            // here.
            m.k.analyse(x.data() + start, x.data(), w);
            // Both sides are squares, before the root and the gains, which is what allows an exact
            // comparison.
            ASSERT_EQ(m.k.getHoldOutput(), *std::max_element(last.begin(), last.end()))
                << "N " << n << " window " << start / w;
        }
    }
}

TEST(DSPModMeter, ReleaseBelowATenthOfAMillisecond)
{
    for (double release : { 0.0, 0.00005, 0.0000999 }) {
        CTimes t;
        t.release = release;
        CMeter m(Kinds[0], 44100, t);
        EXPECT_EQ(m.k.getReleaseCoeff(), 1.0);
        const Signal x = whiteNoise(3000, 2);
        for (size_t i = 0; i < x.size(); ++i) {
            // One sample per call lets the envelope be compared after every step, so a difference
            // that later samples would hide is still caught.
            m.k.analyse(x.data() + i, x.data(), 1);
            ASSERT_EQ(m.k.getEnvelope(), m.k.getMeanSquare()) << release << " at " << i;
        }
    }
    CTimes t;
    // Exactly 0.1 ms already counts as a real release time; the coefficient of 1 is for times
    // below it.
    t.release = 0.0001;
    EXPECT_LT(CMeter(Kinds[0], 44100, t).k.getReleaseCoeff(), 1.0);
}

TEST(DSPModMeter, DifferenceOnSilenceReadsTheGain)
{
    // Silence in both inputs leaves the difference kinds at their starting ratio of 1, so the
    // readout is the gain itself, 2.5, and the peak is 2.5 * 1.25 = 3.125, both exact in binary.
    for (const CKind& kind : { Kinds[3], Kinds[4] }) {
        CMeter m(kind, 48000, CTimes(), 2.5, 1.25);
        const Signal zeros(5000, 0.0);
        m.k.analyse(zeros.data(), zeros.data(), 5000);
        EXPECT_EQ(m.value(), 2.5) << kind.name;
        EXPECT_EQ(m.peak(), 2.5 * 1.25) << kind.name;
    }
    // Without bias there are no windows at all.
    CMeter m(Kinds[3], 48000, CTimes());
    const Signal x = whiteNoise(10000, 3);
    // The count is taken before the run, since an unbiased difference meter must leave it
    // untouched however many samples pass.
    const int left = m.k.getSamplesLeft();
    m.k.analyse(x.data(), x.data(), 10000);
    EXPECT_EQ(m.k.getSamplesLeft(), left);
    // The peak gain is 1 here, so with no held extreme the peak is simply the current value.
    EXPECT_EQ(m.peak(), m.value());
}

TEST(DSPModMeter, AWindowSplitAcrossCallsEndsOnce)
{
    struct {
        // The first row adds up to one window, 1 + 37 + 500 + 565 = 1103, with empty calls in
        // between that must neither end a window nor move the ring.
        std::vector<int> pieces;
        int moves;     // window ends
        // The count returns to a full window as soon as one ends, so it reads 1103 and not 0 at a
        // boundary; with 1104 samples, one belongs to the next window and 1102 remain.
        int leftAfter; // samples left in the window afterwards
    } cases[] = {
        { { 1, 0, 37, 500, 0, 565 }, 1, 1103 },
        { { 1102 }, 0, 1 },
        { { 1102, 0, 1 }, 1, 1103 },
        { { 1104 }, 1, 1102 },
        { { 3 * 1103 }, 3, 1103 },
        { { 0 }, 0, 1103 },
    };
    for (const auto& c : cases) {
        CTimes t;
        t.fps = 40;
        t.peak = 0.5;
        CMeter m(Kinds[1], 44100, t);
        ASSERT_EQ(m.k.getWindowLength(), 1103);
        const int n = m.k.getHoldLength();
        const Signal x = whiteNoise(4000, 4);
        int at = 0;
        for (int p : c.pieces) {
            m.k.analyse(x.data() + at, x.data() + at, p);
            at += p;
        }
        // The write position starts at n - 1 and steps down by one per window end. Here n = 0.5 *
        // 40 = 20, so three ends leave it at 16 and (19 - 16 + 20) % 20 = 3. The added n keeps the
        // dividend positive.
        EXPECT_EQ((n - 1 - m.k.getWritePosition() + n) % n, c.moves) << c.pieces.size();
        EXPECT_EQ(m.k.getSamplesLeft(), c.leftAfter) << c.pieces.size();
    }
}

TEST(DSPModMeter, InvertedAndGainsActAtReadoutOnly)
{
    CMeter silent(Kinds[0], 48000, CTimes());
    silent.k.inverted = true;
    const Signal zeros(100, 0.0);
    silent.k.analyse(zeros.data(), zeros.data(), 100);
    // Silence has an envelope of 0 and inversion divides by it, so infinity is the expected
    // readout and callers have to be ready for it.
    EXPECT_EQ(silent.value(), std::numeric_limits<double>::infinity());

    for (const CKind& kind : Kinds) {
        CMeter m(kind, 48000, CTimes(), 3.0, 0.5);
        const Signal x = whiteNoise(7000, 5, 0.7);
        const Signal y = whiteNoise(7000, 6, 0.3);
        m.k.analyse(x.data(), y.data(), 7000);
        const double value = m.value(), peak = m.peak();
        const double envelope = m.k.getEnvelope();
        m.k.inverted = true;
        // Inversion comes after the gain: the reciprocal is of the finished readout, so a gain of
        // 3 divides the inverted value by 3.
        EXPECT_EQ(m.value(), 1.0 / value) << kind.name;
        EXPECT_EQ(m.peak(), 1.0 / peak) << kind.name;
        m.k.inverted = false;
        // Inversion is switched off first so that doubling the gain from 3 to 6 doubles the
        // readout. No sample is analysed in between, and the envelope must keep its bits.
        m.k.gain = 6.0;
        EXPECT_DOUBLE_EQ(m.value(), 2.0 * value) << kind.name;
        EXPECT_EQ(m.k.getEnvelope(), envelope) << kind.name;
    }
}

TEST(DSPModMeter, NothingIsAnalysedBeforeSetup)
{
    CDSPModMeter k;
    const Signal x = whiteNoise(100, 1);
    // No setup means no ring and no coefficients, so the call has to return without touching its
    // state.
    k.analyse(x.data(), x.data(), 100);
    EXPECT_EQ(k.getMeanSquare(), 0.0);
}

TEST(DSPModMeter, AllKindsMatchThePlainLoop)
{
    constexpr size_t Length = 16384;
    CTimes t;
    t.fps = 400;
    t.peak = 0.03; // N = 12 short windows: holds, expiries and rescans
    t.integration = 0.01;
    t.release = 0.05;
    t.bias = 0.2;
    for (double rate : KernelRates) {
        const Signal second = whiteNoise(Length, 77, 0.4);
        for (const CKernelSignal& s : kernelSignals(Length, rate)) {
            for (const CKind& kind : Kinds) {
                for (int chunk : KernelChunks) {
                    CMeter m(kind, rate, t, 1.5, 0.8);
                    // The reference gets no gains here; they are passed to its readout in long
                    // double. The gap between 0.8 and 0.8L is far below the 1e-12 tolerance.
                    CRefMeter ref(kind, rate, t);
                    const std::string where =
                        std::string(kind.name) + " " + s.name + " at " + std::to_string(rate) + " chunk " + std::to_string(chunk);
                    size_t readouts = 0;
                    // Returning from the lambda does not stop forEachChunk, so this flag keeps one
                    // mismatch from being reported again for each later chunk.
                    bool failed = false;
                    forEachChunk(Length, chunk, [&](size_t at, int n) {
                        if (failed)
                            return;
                        m.k.analyse(s.samples.data() + at, second.data() + at, n);
                        // The reference always advances sample by sample, so the chunk size can
                        // influence only the kernel.
                        for (int i = 0; i < n; ++i)
                            ref.sample(s.samples[at + i], second[at + i]);
                        LD value, peak;
                        ref.readout(1.5L, 0.8L, value, peak);
                        if (!within(m.value(), value, 1e-12) || !within(m.peak(), peak, 1e-12)) {
                            ADD_FAILURE() << where << " at sample " << at + n << ": " << m.value() << " / "
                                          << static_cast<double>(value) << ", " << m.peak() << " / "
                                          << static_cast<double>(peak);
                            failed = true;
                            return;
                        }
                        ++readouts;
                    });
                    // An unbiased difference meter has no windows to count. For the others this
                    // proves that the ring was really exercised: at 48 kHz, 16384 samples hold 136
                    // windows of 120, many times the 12 that are held.
                    if (!kind.difference || kind.useBias) {
                        EXPECT_GT(ref.windowsEnded, 100) << where;
                    }
                    // This is the length divided by the chunk size, rounded up, so a skipped or
                    // repeated chunk cannot pass unnoticed.
                    EXPECT_EQ(readouts, (Length + static_cast<size_t>(chunk) - 1) / static_cast<size_t>(chunk)) << where;
                }
            }
        }
    }
}

// Equal bits, or both NaN: a NaN's payload depends on which operand an addition names first.
bool sameValue(double a, double b)
{
    // Comparing bytes also separates 0.0 from -0.0, which == would call equal.
    return (std::isnan(a) && std::isnan(b)) || std::memcmp(&a, &b, sizeof a) == 0;
}

// Everything a meter's later readouts depend on that the kernel shows.
void expectSameState(const CMeter& paired, const CMeter& alone, const std::string& where)
{
    const CDSPModMeter& p = paired.k;
    const CDSPModMeter& a = alone.k;
    EXPECT_TRUE(sameValue(p.getMeanSquare(), a.getMeanSquare())) << where;
    EXPECT_TRUE(sameValue(p.getEnvelope(), a.getEnvelope())) << where;
    EXPECT_TRUE(sameValue(p.getHoldOutput(), a.getHoldOutput())) << where;
    EXPECT_TRUE(sameValue(paired.value(), alone.value())) << where;
    EXPECT_TRUE(sameValue(paired.peak(), alone.peak())) << where;
    EXPECT_EQ(p.getSamplesLeft(), a.getSamplesLeft()) << where;
    EXPECT_EQ(p.getWritePosition(), a.getWritePosition()) << where;
    // The size is checked first so that the loop cannot run past the shorter ring, and the slots
    // are folded into one flag to give one message per ring.
    bool sameRing = paired.ring.size() == alone.ring.size();
    for (size_t i = 0; sameRing && i < paired.ring.size(); ++i)
        sameRing = sameValue(paired.ring[i], alone.ring[i]);
    EXPECT_TRUE(sameRing) << where;
}

TEST(DSPModMeter, APairEndsBitForBitWhereEachMeterAloneWould)
{
    constexpr size_t Length = 12000;
    constexpr double Rate = 48000;
    // Different windows (120 and 144 samples, so window ends mostly fall apart), holds and
    // times in the two lanes.
    CTimes first;
    // This lane holds 0.03 * 400 = 12 windows and the other 0.05 * 333 = 16.65, rounded to 17.
    // Windows of 120 and 144 samples end together only every 720 samples, so both separate and
    // simultaneous ends occur.
    first.fps = 400;
    first.peak = 0.03;
    first.integration = 0.01;
    first.release = 0.05;
    first.bias = 0.2;
    CTimes second;
    second.fps = 333;
    second.peak = 0.05;
    second.integration = 0.003;
    // The zero release and bias times put the guarded coefficients in one lane while the other has
    // ordinary ones.
    second.release = 0.0;
    second.bias = 0.0;
    // Runs of equal samples tie extremes; a NaN sample poisons its lane from there on.
    Signal steps(Length);
    for (size_t i = 0; i < Length; ++i)
        steps[i] = 0.25 * static_cast<double>((i / 300) % 4);
    Signal poisoned = whiteNoise(Length, 91, 0.5);
    // The NaN comes halfway, so the lanes first run with finite values and the healthy one must
    // then stay unaffected by its neighbour.
    poisoned[Length / 2] = std::numeric_limits<double>::quiet_NaN();
    std::vector<CKernelSignal> inputs = kernelSignals(Length, Rate);
    inputs.push_back({ "steps", steps });
    inputs.push_back({ "poisoned", poisoned });
    const Signal compared = whiteNoise(Length, 78, 0.4);

    for (const CKind& kind : Kinds) {
        for (size_t s = 0; s < inputs.size(); ++s) {
            const Signal& xa = inputs[s].samples;
            // Taking the next signal, with wrap-around, gives the lanes different inputs and puts
            // each signal in either lane once.
            const Signal& xb = inputs[(s + 1) % inputs.size()].samples;
            for (int chunk : KernelChunks) {
                const std::string where = std::string(kind.name) + " on " + inputs[s].name + " in " + std::to_string(chunk);
                CMeter a(kind, Rate, first, 1.5, 0.8), b(kind, Rate, second, 0.7, 1.2);
                CMeter aloneA(kind, Rate, first, 1.5, 0.8), aloneB(kind, Rate, second, 0.7, 1.2);
                // Pairing needs the same kind only; the lanes differ in times and gains. The check
                // comes before analysePair, which relies on it.
                ASSERT_TRUE(CDSPModMeter::canPair(a.k, b.k)) << where;
                forEachChunk(Length, chunk, [&](size_t at, int n) {
                    // The second lane is compared against the first lane's signal, so swapped
                    // input pointers would change the result. The meters run alone get the same
                    // pointers and the same chunks.
                    CDSPModMeter::analysePair(a.k, xa.data() + at, compared.data() + at, b.k, xb.data() + at,
                        xa.data() + at, n);
                    aloneA.k.analyse(xa.data() + at, compared.data() + at, n);
                    aloneB.k.analyse(xb.data() + at, xa.data() + at, n);
                });
                expectSameState(a, aloneA, where + ", first");
                expectSameState(b, aloneB, where + ", second");
            }
        }
    }
}

TEST(DSPModMeter, OnlyMetersOfOneKindArePaired)
{
    const CTimes t;
    CMeter level(Kinds[0], 48000, t), compression(Kinds[1], 48000, t), biased(Kinds[2], 48000, t);
    CMeter difference(Kinds[3], 48000, t), differenceBiased(Kinds[4], 48000, t), otherLevel(Kinds[0], 44100, t);
    // The two differ in sample rate and therefore in window length, which does not prevent
    // pairing.
    EXPECT_TRUE(CDSPModMeter::canPair(level.k, otherLevel.k));
    EXPECT_FALSE(CDSPModMeter::canPair(level.k, compression.k));
    // Bias is part of the kind: two compression meters do not pair when only one of them uses it.
    EXPECT_FALSE(CDSPModMeter::canPair(compression.k, biased.k));
    EXPECT_FALSE(CDSPModMeter::canPair(difference.k, differenceBiased.k));
    EXPECT_FALSE(CDSPModMeter::canPair(level.k, difference.k));
    // Before its setup a meter analyses nothing, and pairs with nothing.
    CDSPModMeter unset, otherUnset;
    // Two unset meters agree in every setting, so comparing their kinds alone would wrongly accept
    // them.
    EXPECT_FALSE(CDSPModMeter::canPair(unset, otherUnset));
    EXPECT_FALSE(CDSPModMeter::canPair(level.k, unset));
}

TEST(DSPModMeter, AnalysisNeitherAllocatesNorLocks)
{
    LUMO_REQUIRE_ALLOCATION_COUNTER();
    const Signal x = whiteNoise(512, 2);
    std::vector<CMeter> meters;
    // Room for all five kinds is reserved at once, so no meter is moved after its setup has been
    // given the address of its ring.
    meters.reserve(5);
    for (const CKind& kind : Kinds)
        meters.emplace_back(kind, 48000, CTimes());
    // One block per meter runs before counting starts, so first-use costs are not charged to the
    // steady state.
    for (CMeter& m : meters)
        m.k.analyse(x.data(), x.data(), 512);
    // Counting starts here, so everything that allocates has to be built above this line.
    AllocationCounter counter;
    double sum = 0.0;
    for (int block = 0; block < 200; ++block)
        for (CMeter& m : meters) {
            m.k.analyse(x.data(), x.data(), 512);
            // The readouts are summed so that they fall under the counter as well and their
            // results are used.
            sum += m.value() + m.peak();
        }
    EXPECT_TRUE(counter.isQuiet()) << counter.describe();
    EXPECT_TRUE(std::isfinite(sum));
}

} // namespace
} // namespace lumo
