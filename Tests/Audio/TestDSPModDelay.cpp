// Delay line: pass-through, fill values and priming, immediate and crossfaded delay changes,
// queued and cancelled requests, feedback and its gain fades, ring sizes, clear, and ring
// rebuilds that keep the delayed signal exact. Expected outputs come from a reference delay
// over the whole input history, with the raised-cosine weights taken from cos().
#include "CDSPModDelay.h"

#include "AllocationCounter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <random>
#include <vector>

namespace lumo {
namespace {

using testsupport::AllocationCounter;

// A fixed seed repeats the same signal in every run, and as neighbouring values differ, a read
// that is off by one sample fails the exact comparisons.
std::vector<double> delayNoise(int n, unsigned seed)
{
    std::mt19937 rng(seed);
    std::uniform_real_distribution<double> d(-1.0, 1.0);
    std::vector<double> v(static_cast<size_t>(n));
    for (double& x : v)
        x = d(rng);
    return v;
}

// The weight of the new delay at sample j of a crossfade step of n samples.
double newWeight(int j, int n)
{
    // The weight starts at exactly 0 and would reach 1 at j = n, which is no longer part of the
    // step: for n = 4 the weights are 0, 0.146, 0.5 and 0.854. n must be positive.
    return 0.5 - 0.5 * std::cos(j * std::numbers::pi / n);
}

// One output tap over the whole history: requests, one queued request, steps of n samples.
class ReferenceTap {
public:
    // Keeps a reference to the input, not a copy, so the vector must outlive the tap.
    ReferenceTap(const std::vector<double>& in, int xfade, double fill) : x(in), n(xfade), fillValue(fill) {}

    // As the line does it, given whether the line has processed anything yet.
    void request(int d, bool fresh)
    {
        // Clamping comes first, so a negative request cannot be confused with -1, which marks an
        // empty queue.
        d = std::max(d, 0);
        if (step >= 0) {
            // The running step is left alone. A new target replaces whatever was queued, and
            // asking for the running target empties the queue. With 100 to 200 running, 500 then
            // 300 leaves 300 queued, while 500 then 200 leaves nothing.
            queued = d == delay ? -1 : d;
            return;
        }
        if (d == delay)
            return;
        // A fresh line has put out no signal to fade from. With n = 0 a step would also divide by
        // zero in newWeight().
        if (fresh || n <= 0) {
            delay = d;
            return;
        }
        previous = delay;
        delay = d;
        step = 0;
    }

    // At step 0 the weight is 0, so the first sample of a change still comes from the old delay
    // alone.
    double at(int t) const
    {
        const double now = sample(t - delay);
        if (step < 0)
            return now;
        const double w = newWeight(step, n);
        return w * now + (1.0 - w) * sample(t - previous);
    }

    // After the sample at t has been output.
    void next()
    {
        // The increment is reached only while a step is active. step counts 0 to n - 1, so the
        // step lasts exactly n samples.
        if (step < 0 || ++step < n)
            return;
        if (queued == -1) {
            step = -1;
            return;
        }
        // The queued change starts on the very next sample and fades out the delay just reached.
        previous = delay;
        delay = queued;
        queued = -1;
        step = 0;
    }

    bool crossfading() const { return step >= 0; }

private:
    // Times before the first input sample read as the fill value.
    double sample(int u) const { return u < 0 ? fillValue : x[static_cast<size_t>(u)]; }

    const std::vector<double>& x;
    int n;
    double fillValue;
    // The delay in use, or the target while a step runs. previous is the delay being faded out and
    // has a meaning only during a step.
    int delay = 0;
    int previous = 0;
    int queued = -1;
    // Position in the running step, 0 to n - 1, or -1 when none runs.
    int step = -1;
};

// Drives a line and its reference side by side, in chunks of random length, and compares every
// output sample: exactly outside crossfades, within rounding inside them.
class DelayRun {
public:
    // A primed line fills its past with the first input sample, so the reference gets x[0] as fill
    // value. Either way length must be at least 1 when priming.
    DelayRun(int blockLength, int xfade, int length, unsigned seed, bool prime = false)
        : x(delayNoise(length, seed)), ref(x, xfade, prime ? x[0] : 0.0), y(static_cast<size_t>(length)), rng(seed + 1)
    {
        line.init(&pool, blockLength, xfade, prime, 0);
    }

    void request(int d)
    {
        // Both sides get the request at the same sample, and t == 0 tells the reference that the
        // line is still fresh. The gain is 0.5 in each call, so successive requests differ in the
        // delay alone.
        ref.request(d, t == 0);
        line.outputTap().setDelayAndFeedback(d, 0.5);
    }

    // Processes up to sample `end` in chunks of 1 to maxChunk samples, in place when asked.
    void runTo(int end, int maxChunk = 700, bool inPlace = false)
    {
        // The ASSERT macros below return from this function only; the test that called it carries
        // on.
        std::uniform_int_distribution<int> len(1, maxChunk);
        while (t < end) {
            const int n = std::min(len(rng), end - t);
            double* out = y.data() + t;
            if (inPlace) {
                // The input is copied into y and processed over itself, which leaves x intact for
                // the reference.
                std::copy(x.begin() + t, x.begin() + t + n, out);
                line.process(out, out, n);
            } else
                line.process(x.data() + t, out, n);
            for (int i = 0; i < n; ++i, ++t) {
                const double expected = ref.at(t);
                if (ref.crossfading())
                    ASSERT_NEAR(y[static_cast<size_t>(t)], expected, 1e-12) << "sample " << t;
                else
                    ASSERT_EQ(y[static_cast<size_t>(t)], expected) << "sample " << t;
                // The reference advances after the comparison, because at(t) and crossfading()
                // need the step as it stood for sample t.
                ref.next();
            }
        }
    }

    // Declared before line so that it is destroyed after it: the line's destructor gives its
    // blocks back to the pool.
    CDSPBlockManager pool;
    CDSPModDelay line;
    // Must stay ahead of ref, whose initializer binds to x and may read x[0]. Members are
    // initialized in the order of declaration.
    std::vector<double> x;
    ReferenceTap ref;
    std::vector<double> y;
    std::mt19937 rng;
    int t = 0;
};

TEST(DSPModDelay, DelayZeroPassesTheInputThroughAlsoInPlace)
{
    for (bool inPlace : { false, true }) {
        // No delay is requested, so this checks the state that init() leaves behind.
        DelayRun r(1024, 662, 5000, 3);
        r.runTo(5000, 700, inPlace);
        for (int i = 0; i < 5000; ++i)
            ASSERT_EQ(r.y[static_cast<size_t>(i)], r.x[static_cast<size_t>(i)]) << "in place " << inPlace << " sample " << i;
    }
}

// With prime set the expected fill value is the first input sample, otherwise 0.
struct FillCase {
    const char* name;
    bool prime;
    bool inPlace;
    int blockLength;
};

TEST(DSPModDelay, DelayOf100GivesTheFillValueThenTheInput)
{
    const FillCase cases[] = {
        { "zero fill", false, false, 1024 },
        { "zero fill in place", false, true, 1024 },
        { "primed", true, false, 1024 },
        { "primed, blocks shorter than the delay", true, true, 64 },
    };
    for (const FillCase& c : cases) {
        SCOPED_TRACE(c.name);
        DelayRun r(c.blockLength, 662, 3000, 5, c.prime);
        r.request(100);
        EXPECT_EQ(r.line.outputTap().getDelay(), 100);
        EXPECT_FALSE(r.line.outputTap().isCrossfading()) << "the first delay of a fresh line applies at once";
        r.runTo(3000, 300, c.inPlace);
        const double fill = c.prime ? r.x[0] : 0.0;
        // The first 100 outputs reach back before the input and show the fill value; output 100 is
        // then input 0.
        for (int i = 0; i < 100; ++i)
            ASSERT_EQ(r.y[static_cast<size_t>(i)], fill) << i;
        for (int i = 100; i < 3000; ++i)
            ASSERT_EQ(r.y[static_cast<size_t>(i)], r.x[static_cast<size_t>(i - 100)]) << i;
        EXPECT_EQ(r.line.getFillValue(), fill);
    }
}

TEST(DSPModDelay, ALaterChangeCrossfadesOverExactlyNSamples)
{
    struct Case {
        int from, to, xfade;
    };
    // For 100 to 300 over 662 samples, output 1000 is input 900, output 1661 is still a mix and
    // output 1662 is input 1362. With a length of 1 the single sample of the step has weight 0 and
    // is purely the old delay.
    const Case cases[] = { { 100, 300, 662 }, { 300, 100, 720 }, { 0, 50, 64 }, { 50, 0, 1 } };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.from << " -> " << c.to << " over " << c.xfade);
        DelayRun r(1024, c.xfade, 4000, 7);
        r.request(c.from);
        r.runTo(1000);
        r.request(c.to);
        EXPECT_TRUE(r.line.outputTap().isCrossfading());
        EXPECT_EQ(r.line.outputTap().getPreviousDelay(), c.from);
        r.runTo(4000);
        EXPECT_FALSE(r.line.outputTap().isCrossfading());
        // The first sample of the change comes from the old delay alone, sample N on from the
        // new one alone; the reference checked the curve between them.
        EXPECT_EQ(r.y[1000], r.x[static_cast<size_t>(1000 - c.from)]);
        EXPECT_NE(r.y[1000], r.x[static_cast<size_t>(1000 - c.to)]);
        const int n = 1000 + c.xfade;
        EXPECT_EQ(r.y[static_cast<size_t>(n)], r.x[static_cast<size_t>(n - c.to)]);
        // With a length of 1, n - 1 is sample 1000, which was compared above already.
        if (c.xfade > 1) {
            EXPECT_NE(r.y[static_cast<size_t>(n - 1)], r.x[static_cast<size_t>(n - 1 - c.to)]);
        }
    }
}

TEST(DSPModDelay, CrossfadeLengthZeroChangesAtOnce)
{
    DelayRun r(1024, 0, 2000, 9);
    r.request(10);
    r.runTo(500);
    r.request(200);
    EXPECT_FALSE(r.line.outputTap().isCrossfading());
    r.runTo(2000);
    // Sample 500 is the first after the change and already reads 200 samples back.
    EXPECT_EQ(r.y[500], r.x[300]);
}

TEST(DSPModDelay, RequestsDuringACrossfadeQueueOneAndTheTargetCancelsIt)
{
    struct Case {
        const char* name;
        std::vector<int> during; // requests while the first step runs
        int queued;              // what waits afterwards (-1: nothing)
    };
    const Case cases[] = {
        { "the later of two requests stays", { 500, 300 }, 300 },
        { "back to the running target cancels", { 500, 200 }, -1 },
        { "the target alone queues nothing", { 200 }, -1 },
        { "back to the faded-out delay queues it", { 100 }, 100 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DelayRun r(1024, 662, 5000, 11);
        r.request(100);
        r.runTo(1000);
        r.request(200);
        r.runTo(1100);
        for (int d : c.during)
            r.request(d);
        EXPECT_EQ(r.line.outputTap().getQueuedDelay(), c.queued);
        EXPECT_EQ(r.line.outputTap().getQueuedFeedback(), -1.0) << "the gain did not change";
        // The reference runs the second step (or none) and checks every sample of it.
        r.runTo(1662);
        // The first step covers samples 1000 to 1661, so at 1662 it is over and a queued change
        // has already begun its own step.
        EXPECT_EQ(r.line.outputTap().isCrossfading(), c.queued != -1);
        if (c.queued != -1) {
            EXPECT_EQ(r.line.outputTap().getPreviousDelay(), 200);
            EXPECT_EQ(r.line.outputTap().getDelay(), c.queued);
        }
        r.runTo(5000);
        EXPECT_FALSE(r.line.outputTap().isCrossfading());
        EXPECT_EQ(r.line.outputTap().getDelay(), c.queued == -1 ? 200 : c.queued);
    }
}

TEST(DSPModDelay, NegativeDelaysAreTakenAsZero)
{
    DelayRun r(1024, 64, 2000, 13);
    // This request goes to the line directly. The reference stays at its initial delay of 0, which
    // is what -5 must amount to.
    r.line.outputTap().setDelayAndFeedback(-5, 0.5);
    EXPECT_EQ(r.line.outputTap().getDelay(), 0);
    r.runTo(1000);
    r.request(40);
    r.runTo(1010);
    r.line.outputTap().setDelayAndFeedback(-1000, 0.5); // queued as 0, not as "nothing"
    EXPECT_EQ(r.line.outputTap().getQueuedDelay(), 0);
    // Queues 0 in the reference as well; for the line it repeats what already waits.
    r.request(0);
    r.runTo(2000);
    EXPECT_EQ(r.line.outputTap().getDelay(), 0);
    EXPECT_EQ(r.y[1999], r.x[1999]);
}

struct RingCase {
    int blockLength;
    int minCapacity;
    int delay;
    int slots;
};

// The expected count is max(minCapacity, delay) + 256 divided by the block length, rounded up. 768
// + 256 = 1024 fills one block of 1024, and 769 needs a second. With blocks of 64, a delay of 100
// gives 356 samples and so 6 slots.
TEST(DSPModDelay, RingHoldsTheNeededDelayPlusTheMarginInWholeBlocks)
{
    const RingCase cases[] = {
        { 1024, 0, 0, 1 },      { 1024, 0, 768, 1 },  { 1024, 0, 769, 2 },   { 1024, 700, 768, 1 },
        { 1024, 1000, 0, 2 },   { 1024, 0, 1792, 2 }, { 1024, 0, 1793, 3 },  { 64, 0, 100, 6 },
        { 64, 0, 0, 4 },        { 1, 0, 10, 266 },
    };
    for (const RingCase& c : cases) {
        SCOPED_TRACE(testing::Message() << "block " << c.blockLength << " min " << c.minCapacity << " delay " << c.delay);
        CDSPBlockManager pool;
        CDSPModDelay line;
        line.init(&pool, c.blockLength, 662, false, c.minCapacity);
        line.outputTap().setDelayAndFeedback(c.delay, 0.5);
        EXPECT_EQ(line.getSlotCount(), c.slots);
        EXPECT_EQ(line.getRingLength(), c.slots * c.blockLength);
        // The same through setBlockCount.
        CDSPModDelay other;
        other.init(&pool, c.blockLength, 662, false, c.minCapacity);
        // setBlockCount() takes a delay in samples, not a number of blocks; the margin and the
        // rounding are applied inside.
        other.setBlockCount(c.delay);
        EXPECT_EQ(other.getSlotCount(), c.slots);
    }
}

TEST(DSPModDelay, ACrossfadeHoldsTheRingForBothDelaysThenShrinks)
{
    DelayRun r(1024, 662, 4000, 17);
    // With the margin a delay of 1500 needs 1756 samples, hence two blocks, while the later delay
    // of 10 fits in one.
    r.request(1500);
    r.runTo(1000);
    EXPECT_EQ(r.line.getSlotCount(), 2);
    r.request(10);
    EXPECT_EQ(r.line.getSlotCount(), 2) << "the old delay is still read";
    // Sample 1661, the last of the step, is still to come and reads the old delay with a small
    // weight, so the second block has to stay until 1662.
    r.runTo(1661);
    EXPECT_EQ(r.line.getSlotCount(), 2);
    r.runTo(1662);
    EXPECT_EQ(r.line.getSlotCount(), 1);
    r.runTo(4000);
}

TEST(DSPModDelay, ClearForgetsTheSignalAndSettlesAQueuedChange)
{
    for (bool prime : { false, true }) {
        SCOPED_TRACE(prime ? "primed" : "zero fill");
        CDSPBlockManager pool;
        CDSPModDelay line;
        line.init(&pool, 256, 662, prime, 0);
        line.outputTap().setDelayAndFeedback(100, 0.5);
        const std::vector<double> a = delayNoise(1000, 19);
        std::vector<double> out(1000);
        line.process(a.data(), out.data(), 1000);
        // Starts a step from 100 to 300 that the 10 samples below leave unfinished, so the next
        // request is queued together with its new gain.
        line.outputTap().setDelayAndFeedback(300, 0.5);
        line.process(a.data(), out.data(), 10);
        line.outputTap().setDelayAndFeedback(400, 0.7);
        EXPECT_EQ(line.outputTap().getQueuedDelay(), 400);

        // The line goes straight to the queued pair of 400 and 0.7, past the running target of
        // 300, and gives up the blocks in its slots.
        line.clear();
        EXPECT_TRUE(line.isFresh());
        EXPECT_FALSE(line.outputTap().isCrossfading());
        EXPECT_EQ(line.outputTap().getDelay(), 400);
        EXPECT_EQ(line.outputTap().getFeedback(), 0.7);
        EXPECT_EQ(line.outputTap().getQueuedDelay(), -1);
        EXPECT_EQ(line.getWriteBlock(), 0);
        EXPECT_EQ(line.getWriteOffset(), 0);
        for (int i = 0; i < line.getSlotCount(); ++i)
            EXPECT_TRUE(line.getSlot(i).isNull()) << i;

        const std::vector<double> b = delayNoise(1000, 23);
        line.process(b.data(), out.data(), 1000);
        // Priming happens again after clear(): the fill value is b[0], not the first sample of the
        // earlier signal.
        const double fill = prime ? b[0] : 0.0;
        for (int i = 0; i < 400; ++i)
            ASSERT_EQ(out[static_cast<size_t>(i)], fill) << i;
        for (int i = 400; i < 1000; ++i)
            ASSERT_EQ(out[static_cast<size_t>(i)], b[static_cast<size_t>(i - 400)]) << i;
    }
}

TEST(DSPModDelay, InitStartsAfreshAndReleasesEveryBlock)
{
    CDSPBlockManager pool;
    {
        CDSPModDelay line;
        line.init(&pool, 512, 64, false, 0);
        // 2000 + 256 samples need 5 blocks of 512. The 3000 samples below run through the whole
        // ring of 2560, so each slot ends up with a block.
        line.outputTap().setDelayAndFeedback(2000, 0.5);
        const std::vector<double> a = delayNoise(3000, 29);
        std::vector<double> out(3000);
        line.process(a.data(), out.data(), 3000);
        const int slots = line.getSlotCount();
        EXPECT_EQ(slots, 5);
        for (int i = 0; i < slots; ++i)
            EXPECT_EQ(line.getSlot(i).refCount(), 1) << i;
        // A block holds 512 doubles, so its class follows from 512 * 8 bytes. None is free while
        // the ring holds them.
        EXPECT_EQ(pool.freeCount(CDSPBlockManager::classOf(512 * 8)), 0);

        line.init(&pool, 512, 64, false, 0);
        EXPECT_EQ(pool.freeCount(CDSPBlockManager::classOf(512 * 8)), slots);
        EXPECT_EQ(line.outputTap().getDelay(), 0);
        EXPECT_EQ(line.getSlotCount(), 1);
        line.process(a.data(), out.data(), 3000);
        // With the delay back at 0 the output equals the input exactly, so nothing of the first
        // pass shows through.
        EXPECT_EQ(out, a);
    }
    // The destructor gave the last block back.
    EXPECT_EQ(pool.freeCount(CDSPBlockManager::classOf(512 * 8)), 5);
}

// Feedback: stored[t] = x[t] + g * stored[t - D], read at the output tap's delay.
TEST(DSPModDelay, FeedbackStoresTheInputPlusTheScaledTap)
{
    struct Case {
        int feedbackDelay;
        int outputDelay;
        int chunk;
    };
    // A feedback delay shorter than the chunk reads samples stored in the same call.
    const Case cases[] = { { 10, 0, 500 }, { 300, 0, 700 }, { 300, 120, 64 }, { 1, 5, 256 } };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "feedback " << c.feedbackDelay << " output " << c.outputDelay);
        CDSPBlockManager pool;
        CDSPModDelay line;
        line.init(&pool, 1024, 662, false, 0);
        // No gain is passed here; the expected values below rely on the feedback tap starting at
        // 0.5.
        line.enableFeedback(c.feedbackDelay);
        // The gain given to the output tap does not scale the output, which is expected to be the
        // plain stored signal.
        line.outputTap().setDelayAndFeedback(c.outputDelay, 0.5);
        EXPECT_TRUE(line.isFeedbackMode());
        const int n = 4000;
        const std::vector<double> x = delayNoise(n, 31);
        std::vector<double> stored(n), y(n);
        // With a feedback delay of 10, stored[10] is 0.5 * x[0] + x[10]. The comparison below is
        // exact, so this must stay one product followed by one sum, computed in time order.
        for (int t = 0; t < n; ++t)
            stored[t] = (t >= c.feedbackDelay ? stored[t - c.feedbackDelay] : 0.0) * 0.5 + x[t];
        for (int t = 0; t < n; t += c.chunk)
            line.process(x.data() + t, y.data() + t, std::min(c.chunk, n - t));
        for (int t = 0; t < n; ++t)
            ASSERT_EQ(y[t], t >= c.outputDelay ? stored[t - c.outputDelay] : 0.0) << t;
    }
}

TEST(DSPModDelay, AFeedbackGainChangeAloneFadesBetweenTheGains)
{
    const int d = 300;
    const int xfade = 500;
    const int n = 4000;
    const int change = 1500;
    CDSPBlockManager pool;
    CDSPModDelay line;
    line.init(&pool, 1024, xfade, false, 0);
    line.enableFeedback(d);
    const std::vector<double> x = delayNoise(n, 37);
    std::vector<double> y(n);
    line.process(x.data(), y.data(), change);
    // The delay is unchanged and only the gain differs, which must still start a full step on this
    // tap.
    line.feedbackTap().setDelayAndFeedback(d, 0.8);
    EXPECT_TRUE(line.feedbackTap().isCrossfading());
    EXPECT_FALSE(line.outputTap().isCrossfading());
    std::mt19937 rng(41);
    std::uniform_int_distribution<int> len(1, 400);
    for (int t = change; t < n;) {
        const int m = std::min(len(rng), n - t);
        line.process(x.data() + t, y.data() + t, m);
        t += m;
    }
    EXPECT_FALSE(line.feedbackTap().isCrossfading());
    EXPECT_EQ(line.feedbackTap().getDelay(), d);
    EXPECT_EQ(line.feedbackTap().getFeedback(), 0.8);

    std::vector<double> stored(n);
    for (int t = 0; t < n; ++t) {
        const double tap = t >= d ? stored[t - d] : 0.0;
        double g = 0.5;
        // The fade covers samples 1500 to 1999. Halfway, at 1750, the weight is 0.5 and the gain
        // 0.65.
        if (t >= change + xfade)
            g = 0.8;
        else if (t >= change) {
            const double w = newWeight(t - change, xfade);
            g = w * 0.8 + (1.0 - w) * 0.5;
        }
        stored[t] = g * tap + x[t];
    }
    // The fade's rounding circulates in the feedback from then on.
    for (int t = 0; t < n; ++t) {
        if (t < change)
            ASSERT_EQ(y[t], stored[t]) << t;
        else
            ASSERT_NEAR(y[t], stored[t], 1e-12) << t;
    }
}

TEST(DSPModDelay, BothTapsFadingAtOnceKeepTheirOwnSteps)
{
    // The output tap's steps cut the chunks too; the feedback fade must not skip samples.
    const int n = 6000;
    CDSPBlockManager pool;
    CDSPModDelay line;
    line.init(&pool, 1024, 300, false, 0);
    line.enableFeedback(400);
    line.outputTap().setDelayAndFeedback(50, 0.5);
    const std::vector<double> x = delayNoise(n, 43);
    std::vector<double> y(n);
    line.process(x.data(), y.data(), 1000);
    // This tap fades over samples 1000 to 1299 and the output tap over 1100 to 1399, so the fades
    // overlap for 200 samples. Both end inside the last process() call.
    line.feedbackTap().setDelayAndFeedback(600, 0.3);
    line.process(x.data() + 1000, y.data() + 1000, 100);
    line.outputTap().setDelayAndFeedback(250, 0.5);
    line.process(x.data() + 1100, y.data() + 1100, n - 1100);

    std::vector<double> stored(n);
    // Captures stored by reference, so the loop below reads values it has just written. Times
    // before the start give 0.
    auto s = [&](int u) { return u < 0 ? 0.0 : stored[static_cast<size_t>(u)]; };
    for (int t = 0; t < n; ++t) {
        double fb = 0.5 * s(t - 400);
        if (t >= 1300)
            fb = 0.3 * s(t - 600);
        else if (t >= 1000) {
            const double w = newWeight(t - 1000, 300);
            // Each delayed sample is scaled by its own gain before the weights are applied,
            // because delay and gain change together in one step.
            fb = w * (0.3 * s(t - 600)) + (1.0 - w) * (0.5 * s(t - 400));
        }
        stored[static_cast<size_t>(t)] = fb + x[static_cast<size_t>(t)];
    }
    for (int t = 0; t < n; ++t) {
        double expected = s(t - 50);
        if (t >= 1400)
            expected = s(t - 250);
        else if (t >= 1100) {
            const double w = newWeight(t - 1100, 300);
            expected = w * s(t - 250) + (1.0 - w) * s(t - 50);
        }
        ASSERT_NEAR(y[static_cast<size_t>(t)], expected, 1e-12) << t;
    }
}

// A line that records every store its feedback operations make, as a derived line (the
// reverb's) sees them.
class RecordingLine : public CDSPModDelay {
public:
    // inlineForm tells which of the two operations made the store, and withinOneBlock is worked
    // out from the output pointer.
    struct Store {
        int count;
        bool inlineForm;
        bool withinOneBlock;
    };

    // Records the store and then forwards to the base, which still does the work, so the signal is
    // the same as without recording.
    void processFeedback(double feedback, const double* src, const double* tap, double* out, int count) override
    {
        stores.push_back({ count, false, slotHolding(out, count) >= 0 });
        CDSPModDelay::processFeedback(feedback, src, tap, out, count);
    }
    void processFeedbackInline(const double* src, double* out, int count) override
    {
        stores.push_back({ count, true, slotHolding(out, count) >= 0 });
        CDSPModDelay::processFeedbackInline(src, out, count);
    }

    // The ring slot whose block holds [p, p + count), or -1.
    int slotHolding(const double* p, int count) const
    {
        for (int i = 0; i < getSlotCount(); ++i) {
            const double* b = getSlot(i).data();
            // Slots without a block have null data and are skipped. The block length is the ring
            // length divided by the slot count, and a run ending exactly at the block's end still
            // counts as inside.
            if (b != nullptr && p >= b && p + count <= b + getRingLength() / getSlotCount())
                return i;
        }
        return -1;
    }

    std::vector<Store> stores;
};

TEST(DSPModDelay, DerivedFeedbackOperationsStoreChunksWithinOneBlock)
{
    CDSPBlockManager pool; // outlives the line, which hands its blocks back to it
    RecordingLine line;
    line.init(&pool, 384, 500, false, 0);
    line.enableFeedback(700);
    const int n = 5000;
    const std::vector<double> x = delayNoise(n, 71);
    std::vector<double> y(n);
    std::mt19937 rng(73);
    std::uniform_int_distribution<int> len(1, 1000);
    int plain = 0;
    int faded = 0;
    for (int t = 0; t < n;) {
        // Holds once only: getDelay() returns the target 900 as soon as the step starts, so the
        // last condition fails from then on.
        if (t >= 2000 && !line.feedbackTap().isCrossfading() && line.feedbackTap().getDelay() == 700)
            line.feedbackTap().setDelayAndFeedback(900, 0.25);
        const int m = std::min(len(rng), n - t);
        // Emptied before each call so that the stored total can be compared with this call's m.
        line.stores.clear();
        line.process(x.data() + t, y.data() + t, m);
        int stored = 0;
        for (const RecordingLine::Store& st : line.stores) {
            EXPECT_LE(st.count, CDSPModDelayBase::MarginSampleCount);
            EXPECT_GE(st.count, 1);
            EXPECT_TRUE(st.withinOneBlock) << "a store crosses a block at " << t;
            stored += st.count;
            (st.inlineForm ? faded : plain) += st.count;
        }
        EXPECT_EQ(stored, m) << "every sample stored once, by one of the two operations";
        t += m;
    }
    EXPECT_EQ(faded, 500) << "the fade stores through the inline form";
    EXPECT_EQ(plain, n - 500);
}

// Block k before the write block must be found in slot (-k) mod count after a resize.
TEST(DSPModDelay, AResizedRingKeepsTheNewestBlocksWhereTheReadersLook)
{
    // The needed values are delays in samples. With the margin of 256 and blocks of 64, 1000 gives
    // 1256 samples or 20 slots, and 200 gives 456 samples or 8 slots.
    struct Case {
        int oldNeeded;
        int newNeeded;
        int processed; // samples before the resize
    };
    const Case cases[] = {
        { 1000, 200, 64 * 7 + 10 },  // 20 -> 8 slots, write block 7
        { 1000, 200, 64 * 25 },      // 20 -> 8, write block 5, offset 0
        { 200, 1000, 64 * 11 + 3 },  // 8 -> 20, the ring wrapped
        { 200, 1000, 64 * 16 },      // 8 -> 20, offset 0
        { 2000, 0, 64 * 40 + 63 },   // 36 -> 4
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.oldNeeded << " -> " << c.newNeeded << " after " << c.processed);
        CDSPBlockManager pool;
        CDSPModDelay line;
        line.init(&pool, 64, 32, false, 0);
        line.setBlockCount(c.oldNeeded);
        const std::vector<double> x = delayNoise(c.processed, 47);
        std::vector<double> y(x.size());
        line.process(x.data(), y.data(), c.processed);
        const int oldCount = line.getSlotCount();
        const int wb = line.getWriteBlock();
        const int offset = line.getWriteOffset();
        // before[k] is the block k places behind the write block. Adding oldCount keeps the index
        // from going negative: write block 3, k = 5 and 8 slots give -2, then 6.
        std::vector<dspblk> before;
        for (int k = 0; k < oldCount; ++k)
            before.push_back(line.getSlot(((wb - k) % oldCount + oldCount) % oldCount));

        line.setBlockCount(c.newNeeded);
        const int count = line.getSlotCount();
        EXPECT_EQ(line.getWriteBlock(), 0);
        EXPECT_EQ(line.getWriteOffset(), offset);
        // With offset 0 the write block holds only old samples: it stands for block oldCount.
        const int first = offset == 0 ? 1 : 0;
        // Places are counted back from the write block, now at slot 0: after a change from 20 to 8
        // slots, block 1 is in slot 7. Blocks beyond the smaller count have no place to go.
        for (int k = first; k < std::min(oldCount, count); ++k)
            EXPECT_EQ(line.getSlot((count - k) % count), before[static_cast<size_t>(k)]) << "block " << k;
        // From 8 to 20 slots, the old write block holds the oldest samples of the ring and so
        // moves 8 places back, to slot 12.
        if (offset == 0 && count > oldCount) {
            EXPECT_EQ(line.getSlot(count - oldCount), before[0]);
        }
        // From 20 to 8 slots, slot 0 takes the block 8 places back, whose samples can still be
        // read until new ones overwrite them.
        if (offset == 0 && count < oldCount) {
            EXPECT_EQ(line.getSlot(0), before[static_cast<size_t>(count)]);
        }
        for (int i = 0; i < count; ++i) {
            // A grown ring can have slots without a block. A count of 1 shows that the resize
            // moved the references and left no extra one behind.
            if (!line.getSlot(i).isNull()) {
                EXPECT_EQ(line.getSlot(i).refCount(), 1) << "slot " << i;
            }
        }
    }
}

// Rings rebuilt at the end of crossfade steps, inside process calls and between them, growing
// and shrinking, while the delays read what the ring still holds: every output sample matches.
TEST(DSPModDelay, RebuildsDuringCrossfadesKeepTheDelayedSignalExact)
{
    for (unsigned seed : { 53u, 59u, 61u }) {
        SCOPED_TRACE(seed);
        DelayRun r(1024, 662, 12000, seed);
        r.request(3000);
        r.runTo(6000);
        EXPECT_EQ(r.line.getSlotCount(), 4);
        // This step covers samples 6000 to 6661, so the request at 6300 has to wait for its end.
        r.request(2500);
        r.runTo(6300);
        r.request(100); // queued: 2500 -> 100 from 6662; the ring shrinks at 7324
        r.runTo(7330);
        EXPECT_EQ(r.line.getSlotCount(), 1);
        // Reads at 700 right away: samples from before the shrink, partly in the write block's
        // tail, which the shrink filled from the dropped block.
        r.request(700);
        r.runTo(7530);
        r.request(1000); // queued: 700 -> 1000 from 7992, the ring grows inside the call
        r.runTo(8200);
        EXPECT_EQ(r.line.getSlotCount(), 2);
        r.runTo(9000);
        // At 9000 the new delay reads sample 7100. The two blocks of 1024 reach back to 6952, so
        // the growth has to keep what both hold.
        r.request(1900); // grows now, reading what the two blocks hold
        EXPECT_EQ(r.line.getSlotCount(), 3);
        r.runTo(10000);
        // The step from 1900 to 5 ends at 10662, and then the ring can drop to one block.
        r.request(5);
        r.runTo(12000);
        EXPECT_EQ(r.line.getSlotCount(), 1);
    }
}

TEST(DSPModDelay, NoAllocationOrLockPerBlockAfterWarmUp)
{
    LUMO_REQUIRE_ALLOCATION_COUNTER();
    CDSPBlockManager pool;
    CDSPModDelay plain;
    CDSPModDelay withFeedback;
    plain.init(&pool, 1024, 662, true, 0);
    withFeedback.init(&pool, 1024, 662, false, 0);
    withFeedback.enableFeedback(500);
    plain.outputTap().setDelayAndFeedback(300, 0.5);
    const std::vector<double> x = delayNoise(512, 67);
    std::vector<double> y(512);
    auto block = [&](int i) {
        // Delays alternate within one ring size, so crossfades run but the ring stays.
        if (i % 7 == 0) {
            // Even 550 + 256 = 806 samples fit in one block of 1024. Changes come 7 * 512 = 3584
            // samples apart, far longer than the 662 samples of a step, so none has to queue.
            plain.outputTap().setDelayAndFeedback(i % 14 == 0 ? 200 : 400, 0.5);
            withFeedback.feedbackTap().setDelayAndFeedback(i % 14 == 0 ? 450 : 550, 0.4);
        }
        plain.process(x.data(), y.data(), 512);
        withFeedback.process(y.data(), y.data(), 512);
    };
    // The warm-up goes through both delay settings of each line before counting starts.
    for (int i = 0; i < 40; ++i)
        block(i);
    AllocationCounter counter;
    // Counting on from 40 keeps the alternation going, with the next changes at 42 and 49.
    for (int i = 40; i < 200; ++i)
        block(i);
    EXPECT_TRUE(counter.isQuiet()) << counter.describe();
}

} // namespace
} // namespace lumo
