// The zero-latency partitioned convolver against convolution computed independently: direct
// sums, or one whole-signal FFT product for long dense impulses. Block sequences are random
// and include single samples and blocks longer than the largest segment.
#include "CDSPConvolverEven.h"

#include "AllocationCounter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <random>
#include <string>
#include <utility>
#include <vector>

namespace lumo {
namespace {

using testsupport::AllocationCounter;
using Signal = std::vector<double>;

Signal randomSignal(size_t n, unsigned seed)
{
    std::mt19937 rng(seed);
    std::uniform_real_distribution<double> dist(-1.0, 1.0);
    Signal x(n);
    for (double& v : x)
        v = dist(rng);
    return x;
}

// y[n] = sum over k of h[k] x[n - k], for the samples of x.
Signal directConvolution(const Signal& x, const Signal& h)
{
    Signal y(x.size(), 0.0);
    for (size_t n = 0; n < x.size(); ++n) {
        double sum = 0.0;
        const size_t taps = std::min(h.size(), n + 1);
        for (size_t k = 0; k < taps; ++k)
            sum += h[k] * x[n - k];
        y[n] = sum;
    }
    return y;
}

// The same through one transform of the whole signal and impulse, with the FFT layer.
Signal fftConvolution(const Signal& x, const Signal& h)
{
    int order = 0;
    while ((size_t{1} << order) < x.size() + h.size())
        ++order;
    const size_t n = size_t{1} << order;
    CDSPRealFFTKeeper fft;
    fft.reset(CDSPRealFFTKeeper::acquire(order));
    EXPECT_FALSE(fft.isEmpty());
    Signal a(n, 0.0), b(n, 0.0);
    std::copy(x.begin(), x.end(), a.begin());
    std::copy(h.begin(), h.end(), b.begin());
    fft->forward(a.data(), a.data());
    fft->forward(b.data(), b.data());
    ippsMulPerm_64f(a.data(), b.data(), a.data(), static_cast<int>(n));
    fft->inverse(a.data(), a.data());
    Signal y(x.size());
    for (size_t i = 0; i < y.size(); ++i)
        y[i] = a[i] * fft->scale;
    return y;
}

// Block lengths summing to total: single samples, short and long blocks, some above 8192.
std::vector<int> blockSequence(int total, unsigned seed)
{
    std::mt19937 rng(seed);
    std::vector<int> blocks = { 1, 9001, 1, 2, 3 };
    int sum = 9008;
    while (sum < total) {
        const unsigned kind = rng() % 20;
        int len;
        if (kind < 5)
            len = 1;
        else if (kind < 10)
            len = 2 + static_cast<int>(rng() % 63);
        else if (kind < 16)
            len = 65 + static_cast<int>(rng() % 960);
        else if (kind < 19)
            len = 1025 + static_cast<int>(rng() % 7168);
        else
            len = 8193 + static_cast<int>(rng() % 4000);
        blocks.push_back(len);
        sum += len;
    }
    blocks.back() -= sum - total;
    if (blocks.back() <= 0)
        blocks.pop_back(); // the blocks before it already reach the total exactly
    return blocks;
}

Signal runBlocks(CDSPConvolverEven& conv, const Signal& x, const std::vector<int>& blocks, size_t from = 0)
{
    Signal y(x.size(), 0.0);
    size_t pos = from;
    for (int len : blocks) {
        if (pos >= x.size())
            break;
        const int n = static_cast<int>(std::min<size_t>(static_cast<size_t>(len), x.size() - pos));
        conv.process(x.data() + pos, y.data() + pos, n);
        pos += static_cast<size_t>(n);
    }
    return y;
}

double sumAbs(const Signal& h)
{
    double s = 0.0;
    for (double v : h)
        s += std::fabs(v);
    return s;
}

double maxAbs(const Signal& x)
{
    double m = 0.0;
    for (double v : x)
        m = std::max(m, std::fabs(v));
    return m;
}

// Within rounding: 1e-12 of the largest output the impulse can make from this input.
void expectConvolution(const Signal& y, const Signal& ref, const Signal& h, const Signal& x, const std::string& what,
                       size_t from = 0)
{
    const double tolerance = 1e-12 * sumAbs(h) * maxAbs(x);
    size_t worst = from;
    double worstError = 0.0;
    for (size_t i = from; i < y.size(); ++i) {
        const double e = std::fabs(y[i] - ref[i]);
        if (!(e <= worstError)) {
            worstError = e;
            worst = i;
        }
    }
    EXPECT_LE(worstError, tolerance) << what << ": sample " << worst << " is " << y[worst] << ", expected "
                                     << ref[worst];
}

// Sets the most segments a final level may take, for the life of the object.
struct FinalSegments {
    explicit FinalSegments(int count) { CDSPConvolverEven::FinalLevelSegments = count; }
    ~FinalSegments() { CDSPConvolverEven::FinalLevelSegments = CDSPConvolverEven::DefaultFinalSegments; }
};

struct ImpulseCase {
    int taps;
    int signalLen;
    bool fftReference;
    int finalSegments = CDSPConvolverEven::DefaultFinalSegments;
};

TEST(DSPConvolverEven, EqualsConvolutionForEveryImpulseLengthAndPhase)
{
    // Impulses ending at the edges of each level, and of each level holding the rest of the
    // impulse in more than eight segments; the last rows in the layout that opens the next
    // level instead.
    const ImpulseCase cases[] = {
        { 1, 12000, false },        { 80, 12000, false },      { 81, 12000, false },
        { 336, 14000, false },      { 528, 12000, false },     { 1360, 14000, false },
        { 5456, 16000, false },     { 8528, 16000, false },    { 21840, 40000, true },
        { 21841, 40000, true },     { 34128, 50000, true },    { 34129, 50000, true },
        { 87376, 100000, true },    { 100000, 100000, true },  { 337, 12000, false, 8 },
        { 30000, 50000, true, 8 },
    };
    CDSPBlockManager pool;
    for (const ImpulseCase& c : cases) {
        FinalSegments layout(c.finalSegments);
        const Signal h = randomSignal(static_cast<size_t>(c.taps), static_cast<unsigned>(c.taps));
        const Signal x = randomSignal(static_cast<size_t>(c.signalLen), 99);
        // Taps beyond the last level are dropped.
        const Signal used(h.begin(), h.begin() + std::min<size_t>(h.size(), CDSPConvolverEven::MaxKernelLen));
        const Signal ref = c.fftReference ? fftConvolution(x, used) : directConvolution(x, used);

        // Four live convolvers take the four phase indices.
        std::vector<std::unique_ptr<CDSPConvolverEven>> convs;
        int phasesTaken = 0;
        for (int phase = 0; phase < CDSPConvolverEven::PhaseCount; ++phase) {
            convs.emplace_back(new CDSPConvolverEven(&pool));
            EXPECT_TRUE(convs.back()->setKernel(h.data(), c.taps, 1.0)) << c.taps;
            phasesTaken |= 1 << convs.back()->getPreDelayIndex();
        }
        EXPECT_EQ(phasesTaken, 15);
        for (int phase = 0; phase < CDSPConvolverEven::PhaseCount; ++phase) {
            CDSPConvolverEven& conv = *convs[static_cast<size_t>(phase)];
            const Signal y = runBlocks(conv, x, blockSequence(c.signalLen, static_cast<unsigned>(phase + 10 * c.taps)));
            expectConvolution(y, ref, used, x,
                              std::to_string(c.taps) + " taps, phase index " + std::to_string(conv.getPreDelayIndex()));
        }
    }
}

TEST(DSPConvolverEven, SparseLongImpulseTouchesEveryLevel)
{
    // Taps at both ends of the head and of every level, and a few hundred in between.
    const int edges[] = { 0, 79, 80, 111, 112, 335, 336, 1359, 1360, 5455, 5456, 21839, 21840, 87375 };
    Signal h(CDSPConvolverEven::MaxKernelLen, 0.0);
    std::mt19937 rng(5);
    std::uniform_real_distribution<double> value(-1.0, 1.0);
    for (int e : edges)
        h[static_cast<size_t>(e)] = value(rng);
    for (int i = 0; i < 300; ++i)
        h[rng() % CDSPConvolverEven::MaxKernelLen] = value(rng);
    std::vector<size_t> taps;
    for (size_t k = 0; k < h.size(); ++k)
        if (h[k] != 0.0)
            taps.push_back(k);

    const Signal x = randomSignal(100000, 3);
    Signal ref(x.size(), 0.0);
    for (size_t n = 0; n < x.size(); ++n)
        for (size_t k : taps)
            if (k <= n)
                ref[n] += h[k] * x[n - k];

    CDSPBlockManager pool;
    CDSPConvolverEven conv(&pool);
    ASSERT_TRUE(conv.setKernel(h.data(), static_cast<int>(h.size()), 1.0));
    const Signal y = runBlocks(conv, x, blockSequence(100000, 8));
    expectConvolution(y, ref, h, x, "sparse impulse");
}

// Each vector path the processor has convolves correctly; whatever the block sizes, a path gives
// the same output to the last bit (a bin or an output sample rounds the same in the vector body
// and in the tail), and the two fused paths give the same output as each other.
TEST(DSPConvolverEven, EveryVectorPathConvolvesAndRoundsAlikeForAnyBlocks)
{
    struct ForcedPath {
        explicit ForcedPath(int path) { CDSPConvolverEven::ForcedVectorPath = path; }
        ~ForcedPath() { CDSPConvolverEven::ForcedVectorPath = CDSPConvolverEven::VectorBest; }
    };
    // The head and four levels, the last one holding 14 segments; and all five levels, the last
    // one partly filled.
    for (const int taps : { 33000, 45000 }) {
        const Signal h = randomSignal(static_cast<size_t>(taps), 41);
        const Signal x = randomSignal(60000, 42);
        const Signal ref = fftConvolution(x, h);
        const std::pair<int, const char*> paths[] = { { CDSPConvolverEven::VectorPlain, "plain" },
                                                      { CDSPConvolverEven::VectorAvx2, "avx2" },
                                                      { CDSPConvolverEven::VectorAvx512, "avx512" } };
        CDSPBlockManager pool;
        std::vector<Signal> fused;
        for (const auto& [path, name] : paths) {
            if (!CDSPConvolverEven::isVectorPathSupported(path))
                continue;
            ForcedPath forced(path);
            const std::string what = std::string(name) + ", " + std::to_string(taps) + " taps";
            Signal outputs[2];
            for (int run = 0; run < 2; ++run) {
                CDSPConvolverEven conv(&pool);
                ASSERT_TRUE(conv.setKernel(h.data(), taps, 1.0));
                outputs[run] = runBlocks(conv, x, blockSequence(60000, static_cast<unsigned>(51 + run)));
            }
            expectConvolution(outputs[0], ref, h, x, what);
            for (size_t i = 0; i < x.size(); ++i)
                ASSERT_EQ(outputs[0][i], outputs[1][i]) << what << ": sample " << i << " depends on the block sizes";
            if (path != CDSPConvolverEven::VectorPlain)
                fused.push_back(outputs[0]);
        }
        if (fused.size() == 2) {
            for (size_t i = 0; i < x.size(); ++i)
                ASSERT_EQ(fused[0][i], fused[1][i]) << taps << " taps: sample " << i << " differs between the fused paths";
        }
    }
}

// Both channels of a pair through one call, in the given blocks.
std::pair<Signal, Signal> runPair(CDSPConvolverEven& conv, const Signal& x0, const Signal& x1,
                                  const std::vector<int>& blocks)
{
    Signal y0(x0.size(), 0.0), y1(x1.size(), 0.0);
    size_t pos = 0;
    for (int len : blocks) {
        const int n = static_cast<int>(std::min<size_t>(static_cast<size_t>(len), x0.size() - pos));
        const double* in[2] = { x0.data() + pos, x1.data() + pos };
        double* out[2] = { y0.data() + pos, y1.data() + pos };
        conv.process(in, out, n);
        pos += static_cast<size_t>(n);
        if (pos >= x0.size())
            break;
    }
    return { y0, y1 };
}

// A pair runs both channels in step: each channel's output is, to the bit, what a convolver of
// its own with the same phase index gives, whether the two share one kernel (read once for
// both), hold equal copies, or hold different kernels; on every vector path.
void expectPairsEqualSingles(int taps)
{
    struct ForcedPath {
        explicit ForcedPath(int path) { CDSPConvolverEven::ForcedVectorPath = path; }
        ~ForcedPath() { CDSPConvolverEven::ForcedVectorPath = CDSPConvolverEven::VectorBest; }
    };
    const Signal h = randomSignal(static_cast<size_t>(taps), 61);
    const Signal hCopy = h;
    const Signal g = randomSignal(static_cast<size_t>(taps), 62);
    const Signal x0 = randomSignal(50000, 63), x1 = randomSignal(50000, 64);
    const std::vector<int> blocks = blockSequence(50000, 65);
    struct KernelCase {
        const char* name;
        const Signal* second;
    };
    const KernelCase kernels[] = { { "shared", &h }, { "equal copies", &hCopy }, { "different", &g } };
    Signal scaled[2] = { h, g };
    for (Signal& k : scaled)
        for (double& v : k)
            v *= 0.5;
    const Signal refs[2] = { fftConvolution(x0, scaled[0]), fftConvolution(x1, scaled[1]) };
    CDSPBlockManager pool;
    for (int path : { CDSPConvolverEven::VectorPlain, CDSPConvolverEven::VectorAvx2, CDSPConvolverEven::VectorAvx512 }) {
        if (!CDSPConvolverEven::isVectorPathSupported(path))
            continue;
        ForcedPath forced(path);
        // Made and gone one after another, every convolver takes the same phase index, on which
        // the rounding of the levels depends.
        Signal single[2];
        for (int c = 0; c < 2; ++c) {
            CDSPConvolverEven conv(&pool);
            ASSERT_TRUE(conv.setKernel(c == 0 ? h.data() : g.data(), taps, 0.5));
            single[c] = runBlocks(conv, c == 0 ? x0 : x1, blockSequence(50000, static_cast<unsigned>(70 + c)));
            expectConvolution(single[c], refs[c], scaled[c], c == 0 ? x0 : x1, "single convolver");
        }
        Signal secondOnH;
        {
            CDSPConvolverEven conv(&pool);
            ASSERT_TRUE(conv.setKernel(h.data(), taps, 0.5));
            secondOnH = runBlocks(conv, x1, blocks);
        }
        for (const KernelCase& k : kernels) {
            CDSPConvolverEven pair(&pool, 2);
            EXPECT_EQ(pair.getChannelCount(), 2);
            const double* both[2] = { h.data(), k.second->data() };
            ASSERT_TRUE(pair.setKernels(both, taps, 0.5)) << k.name;
            EXPECT_EQ(pair.getLevel(0).isKernelShared(), k.second == &h) << k.name;
            const auto [y0, y1] = runPair(pair, x0, x1, blocks);
            for (size_t i = 0; i < y0.size(); ++i)
                ASSERT_EQ(y0[i], single[0][i]) << k.name << ", path " << path << ": channel 0, sample " << i;
            const Signal& expected = k.second == &g ? single[1] : secondOnH;
            for (size_t i = 0; i < y1.size(); ++i)
                ASSERT_EQ(y1[i], expected[i]) << k.name << ", path " << path << ": channel 1, sample " << i;
        }
    }
}

// Four levels, the last holding 14 segments; and all five.
TEST(DSPConvolverEven, PairedChannelsEqualSingleConvolversToTheBit)
{
    for (const int taps : { 33000, 45000 }) {
        SCOPED_TRACE(std::to_string(taps) + " taps");
        expectPairsEqualSingles(taps);
    }
}

struct LayoutCase {
    int taps;
    std::vector<int> segments; // per level
    int finalSegments = CDSPConvolverEven::DefaultFinalSegments;
};

TEST(DSPConvolverEven, ImpulseIsPartitionedIntoHeadAndLevels)
{
    // A level holds the rest of the impulse in up to 14 segments before the next one opens; the
    // last 8 never takes more than 8 segments.
    const LayoutCase cases[] = {
        { 1, {} },
        { 80, {} },
        { 81, { 1 } },
        { 336, { 8 } },
        { 337, { 9 } },
        { 528, { 14 } },
        { 529, { 8, 2 } },
        { 1360, { 8, 8 } },
        { 2128, { 8, 14 } },
        { 2129, { 8, 8, 2 } },
        { 5456, { 8, 8, 8 } },
        { 8528, { 8, 8, 14 } },
        { 8529, { 8, 8, 8, 2 } },
        { 9600, { 8, 8, 8, 3 } },
        { 21840, { 8, 8, 8, 8 } },
        { 21841, { 8, 8, 8, 9 } },
        { 32880, { 8, 8, 8, 14 } },
        { 34128, { 8, 8, 8, 14 } },
        { 34129, { 8, 8, 8, 8, 2 } },
        { 87376, { 8, 8, 8, 8, 8 } },
        { 100000, { 8, 8, 8, 8, 8 } },
        { 337, { 8, 1 }, 8 },
        { 21841, { 8, 8, 8, 8, 1 }, 8 },
        { 38224, { 8, 8, 8, 16 }, 16 },
        { 34128, { 8, 8, 8, 8, 2 }, 3 },   // clamped to 8
        { 90000, { 8, 8, 8, 8, 8 }, 99 }, // clamped to 16; the last level stays at 8
    };
    const int orders[] = { 5, 7, 9, 11, 13 };
    const int outDelays[] = { 0, 16, 80, 336, 1360 };
    CDSPBlockManager pool;
    for (const LayoutCase& c : cases) {
        FinalSegments layout(c.finalSegments);
        const std::string what = std::to_string(c.taps) + " taps, final " + std::to_string(c.finalSegments);
        const Signal h = randomSignal(static_cast<size_t>(c.taps), 1);
        CDSPConvolverEven conv(&pool);
        conv.setKernel(h.data(), c.taps, 1.0);
        EXPECT_EQ(conv.getHead().getKernelLen(), std::min(c.taps, 80)) << what;
        ASSERT_EQ(conv.getLevelCount(), static_cast<int>(c.segments.size())) << what;
        for (int i = 0; i < conv.getLevelCount(); ++i) {
            const CDSPConvolverEvenLevel& level = conv.getLevel(i);
            EXPECT_EQ(level.getOrder(), orders[i]) << what << " level " << i;
            EXPECT_EQ(level.getOutDelayLen(), outDelays[i]) << what << " level " << i;
            EXPECT_EQ(level.getSegmentCount(), c.segments[static_cast<size_t>(i)]) << what << " level " << i;
            EXPECT_EQ(level.getPreDelay(), (1 << orders[i]) * conv.getPreDelayIndex() / 8) << what;
        }
    }
}

TEST(DSPConvolverEven, PhaseIndicesArePreferredInTheirOrder)
{
    CDSPBlockManager pool;
    auto* a = new CDSPConvolverEven(&pool);
    auto* b = new CDSPConvolverEven(&pool);
    auto* c = new CDSPConvolverEven(&pool);
    auto* d = new CDSPConvolverEven(&pool);
    EXPECT_EQ(a->getPreDelayIndex(), 0);
    EXPECT_EQ(b->getPreDelayIndex(), 2);
    EXPECT_EQ(c->getPreDelayIndex(), 1);
    EXPECT_EQ(d->getPreDelayIndex(), 3);
    delete b;
    auto* e = new CDSPConvolverEven(&pool);
    EXPECT_EQ(e->getPreDelayIndex(), 2);
    auto* f = new CDSPConvolverEven(&pool);
    EXPECT_EQ(f->getPreDelayIndex(), 0); // all taken once: the first again
    for (CDSPConvolverEven* conv : { a, c, d, e, f })
        delete conv;
    CDSPConvolverEven fresh(&pool);
    EXPECT_EQ(fresh.getPreDelayIndex(), 0);
}

TEST(DSPConvolverEven, ClearedConvolverFedSilenceIsSilent)
{
    CDSPBlockManager pool;
    const Signal h = randomSignal(30000, 4);
    const Signal x = randomSignal(30000, 5);
    CDSPConvolverEven conv(&pool);
    ASSERT_TRUE(conv.setKernel(h.data(), 30000, 1.0));
    runBlocks(conv, x, blockSequence(30000, 6));
    conv.clear();
    const Signal silence(40000, 0.0);
    const Signal y = runBlocks(conv, silence, blockSequence(40000, 7));
    for (size_t i = 0; i < y.size(); ++i)
        ASSERT_EQ(y[i], 0.0) << "sample " << i;
}

struct SwitchCase {
    const char* name;
    int firstTaps;
    int secondTaps;
    double gain;
    int levelsAfter;
    int settle; // samples after the switch from which the output is the new convolution
};

TEST(DSPConvolverEven, KernelSwitchContinuesWithoutReset)
{
    const SwitchCase cases[] = {
        // The head's new taps apply from the next sample over the old input history.
        { "long to 50 taps", 6000, 50, 1.0, 0, 0 },
        // The longest level swaps within one of its segments (2048 samples); the sums it
        // collected with the old kernel play out over the old kernel's length.
        { "long to long", 7000, 3000, 0.5, 3, 2048 + 7000 },
    };
    CDSPBlockManager pool;
    const Signal x = randomSignal(40000, 23);
    const int switchAt = 12345;
    for (const SwitchCase& c : cases) {
        const Signal first = randomSignal(static_cast<size_t>(c.firstTaps), 21);
        const Signal second = randomSignal(static_cast<size_t>(c.secondTaps), 22);
        CDSPConvolverEven conv(&pool);
        ASSERT_TRUE(conv.setKernel(first.data(), c.firstTaps, 1.0)) << c.name;
        runBlocks(conv, Signal(x.begin(), x.begin() + switchAt), blockSequence(switchAt, 24));
        ASSERT_TRUE(conv.setKernel(second.data(), c.secondTaps, c.gain)) << c.name;
        EXPECT_EQ(conv.getLevelCount(), c.levelsAfter) << c.name;
        const Signal y = runBlocks(conv, x, blockSequence(40000, 25), switchAt);
        Signal scaled = second;
        for (double& v : scaled)
            v *= c.gain;
        expectConvolution(y, directConvolution(x, scaled), scaled, x, c.name, switchAt + c.settle);
    }
}

TEST(DSPConvolverEven, MissingKernelInstallsSilenceAndFails)
{
    CDSPBlockManager pool;
    CDSPConvolverEven conv(&pool);
    const Signal h = randomSignal(1000, 1);
    ASSERT_TRUE(conv.setKernel(h.data(), 1000, 1.0));
    EXPECT_FALSE(conv.setKernel(nullptr, 1000, 1.0));
    EXPECT_EQ(conv.getLevelCount(), 0);
    EXPECT_FALSE(conv.setKernel(h.data(), 0, 1.0));
    EXPECT_FALSE(conv.setKernel(h.data(), -5, 1.0));
    EXPECT_EQ(conv.getHead().getKernelLen(), 1);
    const Signal x = randomSignal(500, 2);
    Signal y(500, 1.0);
    conv.process(x.data(), y.data(), 500);
    for (double v : y)
        ASSERT_EQ(v, 0.0);
}

TEST(DSPConvolverEven, NoRealFFTObjectMeansNoLevelAndFailure)
{
    CDSPBlockManager pool;
    const Signal h = randomSignal(3000, 1);
    CDSPConvolverEven conv(&pool);
    CDSPRealFFTKeeper::SimulateNoObject = true;
    const bool longKernel = conv.setKernel(h.data(), 3000, 1.0);
    const int levels = conv.getLevelCount();
    const bool headOnly = conv.setKernel(h.data(), 80, 1.0);
    CDSPRealFFTKeeper::SimulateNoObject = false;
    EXPECT_FALSE(longKernel);
    EXPECT_EQ(levels, 0);
    EXPECT_TRUE(headOnly);
    EXPECT_TRUE(conv.setKernel(h.data(), 3000, 1.0));
    EXPECT_EQ(conv.getLevelCount(), 3);
}

TEST(DSPConvolverEven, WarmConvolverNeitherAllocatesNorLocks)
{
    LUMO_REQUIRE_ALLOCATION_COUNTER();
    CDSPBlockManager pool;
    const Signal h = randomSignal(CDSPConvolverEven::MaxKernelLen, 31);
    const Signal x = randomSignal(60000, 32);
    const std::vector<int> blocks = blockSequence(30000, 33);
    // One channel, and a pair on one kernel; all five levels, and four with 14 segments in the
    // last (28672 samples to rotate them all).
    for (const int taps : { CDSPConvolverEven::MaxKernelLen, 33000 }) {
        for (int channels : { 1, 2 }) {
            CDSPConvolverEven conv(&pool, channels);
            ASSERT_TRUE(conv.setKernel(h.data(), taps, 1.0));
            Signal y[2] = { Signal(x.size()), Signal(x.size()) };
            auto run = [&](size_t from) {
                size_t pos = from;
                for (int len : blocks) {
                    const double* in[2] = { x.data() + pos, x.data() + pos };
                    double* out[2] = { y[0].data() + pos, y[1].data() + pos };
                    conv.process(in, out, len);
                    pos += static_cast<size_t>(len);
                }
            };
            run(0); // every item has rotated
            AllocationCounter counter;
            run(30000);
            const bool quiet = counter.isQuiet();
            EXPECT_TRUE(quiet) << taps << " taps, " << channels << " channels: " << counter.describe();
        }
    }
}

} // namespace
} // namespace lumo
