#include "Resampler/CDSPBlockConvolver.h"
#include "Resampler/CDSPFIRFilter.h"
#include "Resampler/CDSPFIRFilterCache.h"
#include "Resampler/CDSPRealFFTKeeper.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <string>
#include <vector>

using namespace q4s;

namespace {

CDSPFIRFilter* filterFor(double normFreq, double transBand, double gain)
{
    return CDSPFIRFilterCache::getLPFilter(normFreq, transBand, 136.45, fprLinearPhase, gain);
}

// Taps h(0) ... h(c) of a filter, scaled like the convolver applies them.
std::vector<double> tapsOf(const CDSPFIRFilter& f)
{
    const int n = 2 << f.kernelBits;
    std::vector<double> a(f.kernelSpectrum.get(), f.kernelSpectrum.get() + n);
    CDSPRealFFTKeeper fft(f.kernelBits + 1);
    fft->inverse(a.data());
    a.resize(f.latency + 1);
    return a;
}

// Feeds x in chunks of the given sizes (cycled) and gathers every output.
std::vector<double> run(CDSPBlockConvolver& c, std::vector<double> x, const std::vector<int>& chunks,
    bool inPlace = false)
{
    std::vector<double> out;
    std::vector<double> buf(static_cast<size_t>(c.getMaxOutLen(*std::max_element(chunks.begin(), chunks.end()))) + 1);
    size_t pos = 0;
    size_t ci = 0;
    while (pos < x.size()) {
        const int n = static_cast<int>(std::min<size_t>(chunks[ci++ % chunks.size()], x.size() - pos));
        double* op = inPlace ? x.data() + pos : buf.data();
        const int w = c.process(x.data() + pos, n, op);
        EXPECT_LE(w, c.getMaxOutLen(n));
        out.insert(out.end(), op, op + w);
        pos += static_cast<size_t>(n);
    }
    return out;
}

// Output k of the ideal stage: the filtered zero-stuffed input at interpolated position
// k * down, with the kernel centred there.
double reference(const std::vector<double>& taps, const std::vector<double>& x, int up, int down, int k)
{
    const int c = static_cast<int>(taps.size()) - 1;
    const long p = static_cast<long>(k) * down;
    double s = 0.0;
    for (int n = -c; n <= c; n++) {
        const long q = p - n;
        if (q < 0 || q % up != 0 || q / up >= static_cast<long>(x.size())) {
            continue;
        }
        s += taps[std::abs(n)] * x[q / up];
    }
    return s;
}

// A next stage that keeps every third sample handed over: what reaches op and the counts
// returned show whether the pieces are passed on whole, in order and once.
struct CEveryThird : CDSPSampleSink {
    long taken = 0;
    int take(const double* ip, int l, double* op) override
    {
        int w = 0;
        for (int i = 0; i < l; i++, taken++) {
            if (taken % 3 == 0) {
                op[w++] = ip[i];
            }
        }
        return w;
    }
};

std::vector<double> noise(int n, unsigned seed)
{
    std::mt19937 rng(seed);
    std::uniform_real_distribution<double> d(-1.0, 1.0);
    std::vector<double> x(n);
    for (double& v : x) {
        v = d(rng);
    }
    return x;
}

} // namespace

TEST(BlockConvolver, SharpPlainStageGeometryAndImpulse)
{
    CDSPFIRFilter* f = filterFor(0.5, 2.0, 1.0);
    ASSERT_NE(f, nullptr);
    const std::vector<double> taps = tapsOf(*f);
    CDSPBlockConvolver c(f, 1, 1, 0.0, true);
    ASSERT_TRUE(c.isValid());
    EXPECT_EQ(c.getTransformLen(), 4096);
    EXPECT_EQ(c.getHopLen(), 3016);
    EXPECT_EQ(c.getHistoryLen(), 1080);
    EXPECT_EQ(c.getInternalLatency(), 3556);
    EXPECT_EQ(c.getLatency(), 0);
    EXPECT_EQ(c.getLatencyFrac(), 0.0);
    EXPECT_EQ(c.getAlignZeros(), 0);

    std::vector<double> x(9000, 0.0);
    x[0] = 1.0;
    const std::vector<double> y = run(c, x, {700});
    ASSERT_GE(y.size(), 5000u);
    for (int i = 0; i <= 540; i++) {
        ASSERT_NEAR(y[i], taps[i], 1e-17 + 1e-12 * std::fabs(taps[i])) << i;
    }
    for (size_t i = 541; i < y.size(); i++) {
        ASSERT_NEAR(y[i], 0.0, 1e-16) << i;
    }
}

TEST(BlockConvolver, InterpolatingWideStageSwallowsItsLatency)
{
    CDSPFIRFilter* f = filterFor(0.5, 34.0, 2.0);
    ASSERT_NE(f, nullptr);
    ASSERT_EQ(f->kernelLen, 65);
    CDSPBlockConvolver c(f, 2, 1, 0.0, true);
    ASSERT_TRUE(c.isValid());
    EXPECT_EQ(c.getTransformLen(), 256);
    EXPECT_EQ(c.getHistoryLen(), 32);
    EXPECT_EQ(c.getHopLen(), 192);
    EXPECT_EQ(c.getInternalLatency(), 224);
    EXPECT_EQ(c.getMaxOutLen(512), 1024);

    std::vector<double> x(10, 0.5);
    std::vector<double> out(64);
    int swallowed = 0;
    int calls = 0;
    while (true) {
        double* op = out.data();
        const int w = c.process(x.data(), 10, op);
        calls++;
        if (w > 0) {
            // 20 interpolated positions per call: the 12th call passes 224 and emits the rest.
            EXPECT_EQ(swallowed + 20 - w, 224);
            break;
        }
        swallowed += 20;
        ASSERT_LT(calls, 20);
    }
    EXPECT_EQ(calls, 12);
}

TEST(BlockConvolver, ZeroLengthCallDoesNothing)
{
    CDSPBlockConvolver c(filterFor(0.5, 45.0, 1.0), 1, 1, 0.0, true);
    ASSERT_TRUE(c.isValid());
    double in[4] = {1, 2, 3, 4};
    double out[4] = {9, 9, 9, 9};
    double* op = out;
    EXPECT_EQ(c.process(in, 0, op), 0);
    EXPECT_EQ(op, out);
    EXPECT_EQ(out[0], 9.0);
}

// Each stage kind against direct convolution, for a filter with an even and one with an
// odd centre offset: output k is the filtered input at position k * down / up.
struct CStageCase {
    double normFreq;
    double transBand;
    double gain;
    int up;
    int down;
};

void PrintTo(const CStageCase& c, std::ostream* os)
{
    *os << "up " << c.up << " down " << c.down << " filter " << c.normFreq << "/" << c.transBand << "%";
}

class BlockConvolverStages : public testing::TestWithParam<CStageCase> {};

TEST_P(BlockConvolverStages, MatchesDirectConvolutionWhateverTheChunking)
{
    const CStageCase sc = GetParam();
    CDSPFIRFilter* f = filterFor(sc.normFreq, sc.transBand, sc.gain);
    ASSERT_NE(f, nullptr);
    const std::vector<double> taps = tapsOf(*f);
    CDSPBlockConvolver c(f, sc.up, sc.down, 0.0, true);
    ASSERT_TRUE(c.isValid());

    const std::vector<double> x = noise(6000, 11);
    const std::vector<double> y = run(c, x, {6000});
    ASSERT_GT(y.size(), 1000u);
    // Outputs whose kernel lies inside the fed input are complete.
    const int complete = static_cast<int>((static_cast<long>(x.size()) * sc.up - f->latency) / sc.down);
    // Decimation keeps only the lower part of the block spectrum: what the filter leaves
    // above it (136.45 dB down) is dropped instead of folded, a difference within the stop
    // band's level for a full-scale input.
    const double tol = sc.down > 1 ? std::pow(10.0, -136.45 / 20) : 1e-12;
    int checked = 0;
    for (int k = 0; k < std::min<int>(complete, static_cast<int>(y.size())); k++) {
        ASSERT_NEAR(y[k], reference(taps, x, sc.up, sc.down, k), tol) << k;
        checked++;
    }
    EXPECT_GT(checked, 1000);

    // Chunk sizes must not change a single bit of the result, nor running in place.
    CDSPBlockConvolver d(filterFor(sc.normFreq, sc.transBand, sc.gain), sc.up, sc.down, 0.0, true);
    EXPECT_EQ(run(d, x, {1, 7, 300, 33, 2048, 5}), y);
    d.clear();
    EXPECT_EQ(run(d, x, {513}), y);
    if (sc.up == 1) {
        CDSPBlockConvolver e(filterFor(sc.normFreq, sc.transBand, sc.gain), sc.up, sc.down, 0.0, true);
        EXPECT_EQ(run(e, x, {129, 1000, 3}, true), y);
    }

    // Handed to a next stage instead, the same samples arrive there.
    std::vector<double> thirds;
    for (size_t k = 0; k < y.size(); k += 3) {
        thirds.push_back(y[k]);
    }
    CDSPBlockConvolver g(filterFor(sc.normFreq, sc.transBand, sc.gain), sc.up, sc.down, 0.0, true);
    CEveryThird sink;
    std::vector<double> viaSink;
    std::vector<double> buf(static_cast<size_t>(g.getMaxOutLen(2048)));
    size_t pos = 0;
    for (int i = 0; pos < x.size(); i++) {
        const int n = static_cast<int>(std::min<size_t>((i % 2 == 0 ? 2048 : 77), x.size() - pos));
        std::vector<double> in(x.begin() + static_cast<long>(pos), x.begin() + static_cast<long>(pos) + n);
        const int w = g.processInto(in.data(), n, sink, buf.data());
        viaSink.insert(viaSink.end(), buf.begin(), buf.begin() + w);
        pos += static_cast<size_t>(n);
    }
    EXPECT_EQ(sink.taken, static_cast<long>(y.size()));
    EXPECT_EQ(viaSink, thirds);
}

INSTANTIATE_TEST_SUITE_P(Kinds, BlockConvolverStages,
    testing::Values(CStageCase{0.5, 2.0, 1.0, 1, 1}, CStageCase{0.5, 2.0, 1.0, 1, 2},
        CStageCase{0.5, 34.0, 1.0, 1, 2}, CStageCase{0.5, 2.0, 2.0, 2, 1}, CStageCase{0.5, 45.0, 2.0, 2, 1},
        CStageCase{0.459375, 2.0, 2.0, 2, 1}, CStageCase{0.459375, 2.0, 1.0, 1, 1},
        CStageCase{0.4, 5.0, 1.0, 1, 2}, CStageCase{0.25, 45.0, 1.0, 1, 4}, CStageCase{0.25, 34.0, 4.0, 4, 1}),
    [](const testing::TestParamInfo<CStageCase>& info) {
        std::string n = "up" + std::to_string(info.param.up) + "_down" + std::to_string(info.param.down) + "_f"
            + std::to_string(static_cast<int>(info.param.normFreq * 1e6)) + "_tb"
            + std::to_string(static_cast<int>(info.param.transBand));
        return n;
    });

TEST(BlockConvolver, DecimatingStageWithAnOddCentreStaysAligned)
{
    // Find a design with an odd half length: hopLen + centreOffset is then odd.
    CDSPFIRFilter* f = nullptr;
    for (double nf = 0.40; nf < 0.5 && f == nullptr; nf += 0.001) {
        CDSPFIRFilter* g = filterFor(nf, 3.0, 1.0);
        if (g != nullptr && (g->latency & 1) != 0) {
            f = g;
        } else {
            CDSPFIRFilterCache::releaseFilter(g);
        }
    }
    ASSERT_NE(f, nullptr);
    const std::vector<double> taps = tapsOf(*f);
    CDSPBlockConvolver c(f, 1, 2, 0.0, true);
    ASSERT_TRUE(c.isValid());
    EXPECT_EQ((c.getHopLen() + f->latency) & 1, 1);
    const std::vector<double> x = noise(5000, 5);
    const std::vector<double> y = run(c, x, {97});
    double shiftedErr = 0.0;
    for (int k = 0; k < 1500; k++) {
        ASSERT_NEAR(y[k], reference(taps, x, 1, 2, k), 2e-8) << k;
        // one input sample off would be far from it
        shiftedErr = std::max(shiftedErr, std::fabs(y[k] - reference(taps, x, 1, 1, 2 * k + 1)));
    }
    EXPECT_GT(shiftedErr, 1e-3);
}

TEST(BlockConvolver, RefusesWhatItCannotRun)
{
    const struct {
        int up;
        int down;
        bool consume;
    } cases[] = {{3, 1, true}, {1, 3, true}, {2, 2, true}, {0, 1, true}, {1, 1, false}};
    for (const auto& k : cases) {
        CDSPFIRFilter* f = filterFor(0.5, 45.0, 1.0);
        const int before = f->refCount;
        {
            CDSPBlockConvolver c(f, k.up, k.down, 0.0, k.consume);
            EXPECT_FALSE(c.isValid()) << k.up << " " << k.down;
            double in[4] = {1, 2, 3, 4};
            double* op = in;
            EXPECT_EQ(c.process(in, 4, op), 0);
        }
        // The reference taken over is given back even by a refused stage.
        EXPECT_EQ(f->refCount, before - 1);
    }
    CDSPBlockConvolver none(nullptr, 1, 1, 0.0, true);
    EXPECT_FALSE(none.isValid());
}
