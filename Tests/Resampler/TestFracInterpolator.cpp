#include "Resampler/CDSPFracInterpolator.h"
#include "Resampler/CDSPSincFilterGen.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

using namespace q4s;

using CInterp = CDSPFracInterpolator<18, 137>;

namespace {

// The raw fractional-delay taps of bank position k, before normalisation.
std::vector<double> rawPosition(int k)
{
    CDSPSincFilterGen gen;
    gen.halfLen = 9.0;
    gen.halfLenInt = 9;
    gen.tapCount = 18;
    EXPECT_TRUE(gen.setWindow(CDSPSincFilterGen::wftOskell, nullptr, false, false, (140.0 - k) / 137.0));
    std::vector<double> t(18);
    gen.generateFracDelay(t.data());
    return t;
}

std::vector<double> runAll(CInterp& in, const std::vector<double>& x, int chunk)
{
    std::vector<double> out;
    std::vector<double> buf(static_cast<size_t>(in.getMaxOutLen(chunk)));
    for (size_t pos = 0; pos < x.size(); pos += static_cast<size_t>(chunk)) {
        const int n = static_cast<int>(std::min<size_t>(static_cast<size_t>(chunk), x.size() - pos));
        std::vector<double> tmp(x.begin() + static_cast<long>(pos), x.begin() + static_cast<long>(pos) + n);
        double* op = buf.data();
        const int w = in.process(tmp.data(), n, op);
        EXPECT_LE(w, in.getMaxOutLen(n));
        EXPECT_LE(in.getHeldCount(), CInterp::MaxHeld);
        out.insert(out.end(), op, op + w);
    }
    return out;
}

// Worst error, relative to the amplitude, of interpolating a sine of the given frequency
// (fraction of the input rate) from srcRate to dstRate, over the outputs whose window lies
// inside the input.
double sineError(double srcRate, double dstRate, double startOffset, double freq, int chunk)
{
    const int len = 6000;
    std::vector<double> x(len);
    for (int i = 0; i < len; i++) {
        x[i] = std::sin(2.0 * M_PI * freq * i + 0.3);
    }
    CInterp in(srcRate, dstRate, startOffset);
    const std::vector<double> y = runAll(in, x, chunk);
    double worst = 0.0;
    for (size_t k = 0; k < y.size(); k++) {
        const double p = k * srcRate / dstRate + startOffset;
        if (p < 9.0 || p > len - 10) {
            continue;
        }
        worst = std::max(worst, std::fabs(y[k] - std::sin(2.0 * M_PI * freq * p + 0.3)));
    }
    return worst;
}

} // namespace

TEST(FracInterpolatorBank, RawPositionsCentreAndEdges)
{
    const std::vector<double> f0 = rawPosition(140); // delay 0
    EXPECT_EQ(std::max_element(f0.begin(), f0.end()) - f0.begin(), 9);
    const std::vector<double> f1 = rawPosition(3); // delay 1
    EXPECT_EQ(std::max_element(f1.begin(), f1.end()) - f1.begin(), 8);
    for (int k = 0; k <= 2; k++) {
        EXPECT_EQ(rawPosition(k)[17], 0.0) << k;
        EXPECT_NE(rawPosition(k)[0], 0.0) << k;
    }
    for (int k = 141; k <= 144; k++) {
        EXPECT_EQ(rawPosition(k)[0], 0.0) << k;
        EXPECT_NE(rawPosition(k)[17], 0.0) << k;
    }
}

TEST(FracInterpolatorBank, SplineCoefficientsFollowTheRawPositions)
{
    CInterp::buildFilterBank();
    for (int i : {0, 1, 50, 100, 137}) {
        const std::vector<double> y3 = rawPosition(i + 3);
        double sum = 0.0;
        for (double v : y3) {
            sum += v;
        }
        for (int j = 0; j < 18; j++) {
            EXPECT_NEAR(CInterp::FilterBank[(i * 18 + j) * 3], y3[j] / sum, 1e-15) << i << " " << j;
        }
        // Every position has unit gain at DC: c0 sums to 1, c1 and c2 to 0.
        double s0 = 0, s1 = 0, s2 = 0;
        for (int j = 0; j < 18; j++) {
            s0 += CInterp::FilterBank[(i * 18 + j) * 3];
            s1 += CInterp::FilterBank[(i * 18 + j) * 3 + 1];
            s2 += CInterp::FilterBank[(i * 18 + j) * 3 + 2];
        }
        EXPECT_NEAR(s0, 1.0, 1e-14);
        EXPECT_NEAR(s1, 0.0, 1e-14);
        EXPECT_NEAR(s2, 0.0, 1e-14);
    }
    // Position 0 at x = 0 is an impulse at tap 8.
    for (int j = 0; j < 18; j++) {
        EXPECT_NEAR(CInterp::FilterBank[j * 3], j == 8 ? 1.0 : 0.0, 1e-15) << j;
    }
    // The quadratics are fitted over eight neighbours, not forced through the next
    // position: adjacent intervals meet closely but not exactly.
    double worstGap = 0.0;
    for (int i = 0; i < 137; i++) {
        for (int j = 0; j < 18; j++) {
            const double* c = CInterp::FilterBank + (i * 18 + j) * 3;
            const double end = c[0] + c[1] + c[2];
            worstGap = std::max(worstGap, std::fabs(end - CInterp::FilterBank[((i + 1) * 18 + j) * 3]));
        }
    }
    EXPECT_LT(worstGap, 1e-6);
}

TEST(FracInterpolatorBank, SplineFollowsTheKernelBetweenPositions)
{
    CInterp::buildFilterBank();
    for (int i : {0, 30, 68, 120, 136}) {
        // The middle of interval i: delay (136.5 - i)/137, generated directly.
        CDSPSincFilterGen gen;
        gen.halfLen = 9.0;
        gen.halfLenInt = 9;
        gen.tapCount = 18;
        ASSERT_TRUE(gen.setWindow(CDSPSincFilterGen::wftOskell, nullptr, false, false, (136.5 - i) / 137.0));
        std::vector<double> t(18);
        gen.generateFracDelay(t.data());
        double sum = 0.0;
        for (double v : t) {
            sum += v;
        }
        for (int j = 0; j < 18; j++) {
            const double* c = CInterp::FilterBank + (i * 18 + j) * 3;
            EXPECT_NEAR(c[0] + c[1] * 0.5 + c[2] * 0.25, t[j] / sum, 1e-6) << i << " " << j;
        }
    }
}

TEST(FracInterpolator, EqualRatesReproduceTheInput)
{
    CInterp in(48000.0, 48000.0, 0.0);
    std::vector<double> x(3000);
    for (int i = 0; i < 3000; i++) {
        x[i] = std::sin(i * 0.37) + 0.25 * std::cos(i * 2.1);
    }
    const std::vector<double> y = runAll(in, x, 333);
    ASSERT_EQ(y.size(), 3000u - 9u);
    for (size_t k = 0; k < y.size(); k++) {
        ASSERT_NEAR(y[k], x[k], 1e-14) << k;
    }
}

TEST(FracInterpolator, TenthSampleReleasesTheFirstOutput)
{
    CInterp in(96000.0, 44100.0, 0.0);
    EXPECT_EQ(in.getInLenBeforeOutStart(0), 9);
    std::vector<double> x(9, 1.0);
    double out[4];
    double* op = out;
    EXPECT_EQ(in.process(x.data(), 9, op), 0);
    EXPECT_EQ(op, out);
    double one = 1.0;
    EXPECT_EQ(in.process(&one, 1, op), 1);
    EXPECT_EQ(in.getMaxOutLen(960), 441 + 1);
}

TEST(FracInterpolator, ReanchoringKeepsThePositionsContinuous)
{
    // Calls of 700 samples at 96 -> 44.1 kHz: the outputs cross 1000 within a few calls.
    CInterp in(96000.0, 44100.0, 0.0);
    const int len = 8000;
    std::vector<double> x(len);
    for (int i = 0; i < len; i++) {
        x[i] = std::sin(2.0 * M_PI * 0.01 * i);
    }
    std::vector<double> y;
    std::vector<double> buf(static_cast<size_t>(in.getMaxOutLen(700)));
    bool reanchored = false;
    for (int pos = 0; pos < len; pos += 700) {
        const int n = std::min(700, len - pos);
        std::vector<double> tmp(x.begin() + pos, x.begin() + pos + n);
        double* op = buf.data();
        const int w = in.process(tmp.data(), n, op);
        y.insert(y.end(), op, op + w);
        reanchored = reanchored || (y.size() > 1000 && in.getOutCount() < 1000);
    }
    EXPECT_TRUE(reanchored);
    for (size_t k = 0; k < y.size(); k++) {
        const double p = k * 96000.0 / 44100.0;
        if (p < 9.0) {
            continue; // the window still reaches into the silence before the input
        }
        ASSERT_NEAR(y[k], std::sin(2.0 * M_PI * 0.01 * p), 1e-7) << k;
    }
}

TEST(FracInterpolator, LargeCallsMatchSmallCalls)
{
    std::vector<double> x(7000);
    for (int i = 0; i < 7000; i++) {
        x[i] = std::sin(i * 0.05) * std::cos(i * 0.011);
    }
    CInterp a(88200.0, 48000.0, 0.0);
    CInterp b(88200.0, 48000.0, 0.0);
    const std::vector<double> big = runAll(a, x, 7000);
    const std::vector<double> small = runAll(b, x, 13);
    // Re-anchoring after a different number of outputs may round a position onto the
    // other side of a bank interval, where the fitted pieces differ in their last digits.
    ASSERT_EQ(big.size(), small.size());
    for (size_t k = 0; k < big.size(); k++) {
        ASSERT_NEAR(big[k], small[k], 1e-8) << k;
    }
}

// A call's input may arrive in pieces (straight from the stage before): as long as the call
// ends in the same place, every bit is the same, re-anchoring included.
TEST(FracInterpolator, CallsTakenInPiecesMatchWholeCalls)
{
    std::vector<double> x(9000);
    for (int i = 0; i < 9000; i++) {
        x[i] = std::sin(i * 0.07) * std::cos(i * 0.013);
    }
    const int call = 1500; // more than MaxHeld, and past the re-anchoring after 1000 outputs
    CInterp whole(88200.0, 48000.0, 0.3);
    CInterp pieces(88200.0, 48000.0, 0.3);
    const std::vector<double> expected = runAll(whole, x, call);
    std::vector<double> got;
    std::vector<double> buf(static_cast<size_t>(pieces.getMaxOutLen(call)));
    for (int pos = 0; pos < 9000; pos += call) {
        int w = 0;
        for (int at = 0; at < call;) {
            const int n = std::min({at % 7 * 97 + 1, call - at});
            w += pieces.take(x.data() + pos + at, n, buf.data() + w);
            at += n;
        }
        EXPECT_LE(w, pieces.getMaxOutLen(call));
        pieces.closeCall();
        got.insert(got.end(), buf.begin(), buf.begin() + w);
    }
    EXPECT_EQ(pieces.getOutCount(), whole.getOutCount());
    EXPECT_EQ(got, expected);
}

TEST(FracInterpolator, InterpolatesOversampledSignalsAccurately)
{
    // The stage always runs on signals limited to half its input band. Across that band,
    // for several ratios and start offsets, the peak error stays 120 dB below the signal:
    // about -166 dB near DC, down to about -126 dB at the band edge, where the quadratic
    // pieces of the bank (137 positions per sample) set the limit.
    const struct {
        double src;
        double dst;
        double offset;
    } cases[] = {{88200.0, 48000.0, 0.0}, {96000.0, 44100.0, 0.0}, {16000.0, 192000.0, 0.0},
        {96000.0, 44100.0, 0.4}, {48000.0, 48000.0, 0.25}};
    for (const auto& c : cases) {
        for (double freq : {0.001, 0.05, 0.15, 0.24}) {
            const double err = sineError(c.src, c.dst, c.offset, freq, 500);
            EXPECT_LT(20.0 * std::log10(err + 1e-300), -120.0) << c.src << "->" << c.dst << " f=" << freq;
        }
    }
}
