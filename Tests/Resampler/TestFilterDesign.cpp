/*
 * Checks low-pass filter design in layers: the bit count helper, the window generator, the design
 * figures, the finished filters and the cache that shares them. Finished filters are judged by
 * their response: the stored spectrum is transformed back to taps, and these are summed as cosines
 * at chosen frequencies. Filters come from a process-wide cache that counts references, so each
 * one obtained must be released. The cache tests read its list and counters directly, and filters
 * released by earlier tests may still be in it.
 */
#include "Resampler/BitOccupancy.h"
#include "Resampler/CDSPFIRFilter.h"
#include "Resampler/CDSPFIRFilterCache.h"
#include "Resampler/CDSPRealFFT.h"
#include "Resampler/CDSPRealFFTKeeper.h"
#include "Resampler/CDSPSincFilterGen.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

using namespace q4s;

namespace {

// Holds one cache reference for the duration of a test.
struct CHeldFilter {
    // Takes the reference that getLPFilter hands out and gives it back in the destructor, also
    // when an ASSERT leaves the test early. f is null for a refused design, so tests check it
    // before use.
    CHeldFilter(double normFreq, double transBand, double stopAtten, double gain = 1.0,
        EDSPFilterPhaseResponse phase = fprLinearPhase)
        : f(CDSPFIRFilterCache::getLPFilter(normFreq, transBand, stopAtten, phase, gain))
    {
    }
    ~CHeldFilter() { CDSPFIRFilterCache::releaseFilter(f); }
    CDSPFIRFilter* f;
};

// The zero-phase taps h(0) ... h(halfLen) recovered from the stored spectrum; the inverse
// transform's n/2 factor cancels the 2/n the design folded in, so they sum to the gain.
std::vector<double> kernelTapsOf(const CDSPFIRFilter& f)
{
    const int n = 2 << f.kernelBits;
    // The inverse transform works in place, so it runs on a copy: the spectrum belongs to a cached
    // filter that other holders may share.
    std::vector<double> a(f.kernelSpectrum.get(), f.kernelSpectrum.get() + n);
    CDSPRealFFTKeeper fft(f.kernelBits + 1);
    fft->inverse(a.data());
    return a;
}

// Magnitude response in dB at v (1.0 = Nyquist) of a symmetric kernel given by its half.
double responseDb(const std::vector<double>& a, int halfLen, double v)
{
    // Taps n and -n are equal, so each pair adds 2 h(n) cos(pi v n) and only half the kernel is
    // needed. At v = 0 this is the plain sum of the taps, so a gain of 2 reads as 6.02 dB.
    double h = a[0];
    for (int n = 1; n <= halfLen; n++) {
        h += 2.0 * a[n] * std::cos(M_PI * v * n);
    }
    return 20.0 * std::log10(std::fabs(h));
}

// Walks the list itself, so that ObjCount can be checked against the number of filters really
// linked.
int countCached()
{
    int n = 0;
    for (CDSPFIRFilter* f = CDSPFIRFilterCache::Objects.get(); f != nullptr; f = f->next) {
        n++;
    }
    return n;
}

} // namespace

TEST(BitOccupancy, BitsNeededToWriteAValue)
{
    // Zero still takes one bit. The pairs 255/256, 65535/65536 and 2^24 - 1/2^24 sit on both sides
    // of a byte border, where the result must step by exactly one.
    const struct {
        int v;
        int bits;
    } cases[] = {{0, 1}, {1, 1}, {2, 2}, {3, 2}, {4, 3}, {255, 8}, {256, 9}, {1080, 11}, {65535, 16},
        {65536, 17}, {(1 << 24) - 1, 24}, {1 << 24, 25}, {0x7fffffff, 31}};
    for (const auto& c : cases) {
        EXPECT_EQ(getBitOccupancy(c.v), c.bits) << c.v;
    }
}

TEST(SincFilterGen, BesselApproximationFollowsI0)
{
    for (double x : {0.0, 0.5, 2.0, 3.7, 3.75, 5.0, 20.0, 125.0}) {
        const double exact = std::cyl_bessel_i(0.0, x);
        // The error is taken as a ratio because I0 grows about exponentially: at 125 it is near
        // 7e52, where an absolute tolerance would mean nothing.
        EXPECT_NEAR(CDSPSincFilterGen::besselI0(x) / exact, 1.0, 5e-7) << x;
    }
}

TEST(SincFilterGen, KaiserHalfWindowWithExponent)
{
    CDSPSincFilterGen gen;
    // The window spans 10.5 while the last whole tap is 10, so the value at n = 10 is still above
    // zero.
    gen.halfLen = 10.5;
    gen.halfLenInt = 10;
    gen.setKaiserHalfWindow(125.0, 0.12);
    for (int n = 0; n <= 10; n++) {
        // The loop has to end at 10: at n = 11, x would exceed 1 and the formula would take the
        // root of a negative number, which is why that position is checked apart.
        const double x = n / 10.5;
        const double expected = std::pow(CDSPSincFilterGen::besselI0(125.0 * std::sqrt(1 - x * x))
            / CDSPSincFilterGen::besselI0(125.0), 0.12);
        // Each call yields the value for the next position, so the generator must be called
        // exactly once per n, in rising order.
        EXPECT_NEAR(gen.applyPower(gen.calcWindowKaiser()), expected, 1e-12) << n;
    }
    // Beyond the half length the window is 0.
    gen.windowPos = 11;
    EXPECT_EQ(gen.calcWindowKaiser(), 0.0);
}

TEST(SincFilterGen, FourCosineWindowFollowsItsDefinition)
{
    CDSPSincFilterGen gen;
    gen.halfLen = 9.0;
    gen.halfLenInt = 9;
    gen.tapCount = 18;
    const double frac = 0.37;
    ASSERT_TRUE(gen.setWindow(CDSPSincFilterGen::wftOskell, nullptr, false, false, frac));
    // Table rows are picked by half length, offset by the first length the table covers. Entries 0
    // to 3 are the cosine multipliers and entry 4 is the exponent.
    const double* row = CDSPSincFilterGen::OskellCoeffs[9 - CDSPSincFilterGen::OskellFirstRow];
    EXPECT_DOUBLE_EQ(gen.power, row[4]);
    for (int m = 0; m < 18; m++) {
        // The fraction shifts the whole grid: the 18 positions run from -8.63 to 8.37 in steps of
        // one, so the window is not sampled symmetrically.
        const double t = -9 + frac + m;
        double v = 1.0;
        const int powers[4] = {1, 2, 4, 8};
        for (int i = 0; i < 4; i++) {
            v *= std::pow(0.5 + 0.5 * std::cos(row[i] * M_PI * t / 9.0), powers[i]);
        }
        // The expected product leaves out the exponent, as calcWindowOskell returns the window
        // before the power is applied.
        EXPECT_NEAR(gen.calcWindowOskell(), v, 1e-13) << m;
    }
}

TEST(SincFilterGen, RefusesSetUpsItDoesNotProvide)
{
    CDSPSincFilterGen gen;
    gen.halfLen = 20.0;
    gen.halfLenInt = 20; // beyond the coefficient table
    EXPECT_FALSE(gen.setWindow(CDSPSincFilterGen::wftOskell, nullptr, false, false, 0.0));
    // Back to a length the table covers, so the two refusals that follow come from the arguments
    // and not from the length.
    gen.halfLenInt = 9;
    gen.halfLen = 9.0;
    EXPECT_FALSE(gen.setWindow(CDSPSincFilterGen::wftOskell, nullptr, false, true, 0.0));
    EXPECT_FALSE(gen.setWindow(CDSPSincFilterGen::wftKaiser, nullptr, false, false, 0.0));
    const double explicitParams[5] = {9.0, 0.5, -7.0, 0.25, 0.5};
    ASSERT_TRUE(gen.setWindow(CDSPSincFilterGen::wftOskell, explicitParams, true, false, 0.0));
    EXPECT_DOUBLE_EQ(gen.power, 0.5);
    // The multipliers 9 and -7 are clamped to 4 and -4: at t = -9 cos(4 pi) = 1 ... the
    // first window value equals the value computed with the clamped set.
    double v = 1.0;
    const double k[4] = {4.0, 0.5, -4.0, 0.25};
    const int powers[4] = {1, 2, 4, 8};
    for (int i = 0; i < 4; i++) {
        // With the clamped set the factors are 1, 0.25, 1 and about 0.282, a product near 0.070.
        // An unclamped 9 or -7 would give cos = -1 and so a product of 0, which tells the two
        // cases apart.
        v *= std::pow(0.5 + 0.5 * std::cos(k[i] * M_PI * -9.0 / 9.0), powers[i]);
    }
    EXPECT_NEAR(gen.calcWindowOskell(), v, 1e-13);
}

TEST(LPDesign, SharpHalfBandRequest)
{
    CDSPFIRFilter::CLPDesign d;
    ASSERT_TRUE(CDSPFIRFilter::calcLPDesign(0.5, 2.0, 136.45, nullptr, d));
    EXPECT_EQ(d.corrIndex, 131);
    // The correction takes the transition band as a fraction while calcLPDesign takes percent,
    // hence 0.02 for 2.0.
    EXPECT_DOUBLE_EQ(CDSPFIRFilter::getAttenCorrection(0.02, 131), 60.0 / 196.0);
    EXPECT_NEAR(d.power, 0.11809, 5e-5);
    EXPECT_EQ(d.halfLenInt, 540);

    CHeldFilter held(0.5, 2.0, 136.45);
    ASSERT_NE(held.f, nullptr);
    EXPECT_EQ(held.f->latency, 540);
    EXPECT_EQ(held.f->latencyFrac, 0.0);
    // The figures hang together: a half length of 540 gives 2 * 540 + 1 = 1081 taps, and 11 bits
    // give a transform of 2 << 11 = 4096 points.
    EXPECT_EQ(held.f->kernelLen, 1081);
    EXPECT_EQ(held.f->kernelBits, 11);
    EXPECT_EQ(held.f->kernelSpectrum.getCount(), 4096);
}

TEST(LPDesign, WideBandRequests)
{
    // A wider transition band needs fewer taps: 34% gives 65 taps in 256 points, 45% gives 49 taps
    // in 128.
    const struct {
        double tb;
        int halfLenInt;
        int n;
    } cases[] = {{34.0, 32, 256}, {45.0, 24, 128}};
    for (const auto& c : cases) {
        CDSPFIRFilter::CLPDesign d;
        ASSERT_TRUE(CDSPFIRFilter::calcLPDesign(0.5, c.tb, 136.45, nullptr, d));
        EXPECT_EQ(d.corrIndex, 133) << c.tb;
        EXPECT_DOUBLE_EQ(CDSPFIRFilter::getAttenCorrection(c.tb / 100, 133), 35.0 / 101.0);
        EXPECT_EQ(d.halfLenInt, c.halfLenInt) << c.tb;
        CHeldFilter held(0.5, c.tb, 136.45);
        ASSERT_NE(held.f, nullptr);
        EXPECT_EQ(held.f->kernelLen, 2 * c.halfLenInt + 1);
        EXPECT_EQ(2 << held.f->kernelBits, c.n);
    }
}

TEST(LPDesign, RefusesRequestsOutsideTheFittedSpan)
{
    CDSPFIRFilter::CLPDesign d;
    EXPECT_FALSE(CDSPFIRFilter::calcLPDesign(0.0, 2.0, 136.45, nullptr, d));
    EXPECT_FALSE(CDSPFIRFilter::calcLPDesign(0.5, 0.0, 136.45, nullptr, d));
    EXPECT_FALSE(CDSPFIRFilter::calcLPDesign(NAN, 2.0, 136.45, nullptr, d));
    EXPECT_FALSE(CDSPFIRFilter::calcLPDesign(0.5, INFINITY, 136.45, nullptr, d));
    EXPECT_FALSE(CDSPFIRFilter::calcLPDesign(0.5, 2.0, 10.0, nullptr, d)); // exponent negative
    // The cache passes a refused design on as null, so callers have to check what they get.
    EXPECT_EQ(CDSPFIRFilterCache::getLPFilter(0.5, 2.0, 10.0, fprLinearPhase, 1.0), nullptr);
}

TEST(LPDesign, ExplicitCorrectionsReplaceTheTables)
{
    // A table of zeros is not the same as no table: it switches the built-in correction off, so
    // the two designs differ by exactly that 60/196.
    std::vector<double> corrs(CDSPFIRFilter::AttenCorrCount + 1, 0.0);
    CDSPFIRFilter::CLPDesign plain;
    CDSPFIRFilter::CLPDesign corrected;
    ASSERT_TRUE(CDSPFIRFilter::calcLPDesign(0.5, 2.0, 136.45, nullptr, plain));
    ASSERT_TRUE(CDSPFIRFilter::calcLPDesign(0.5, 2.0, 136.45, corrs.data(), corrected));
    EXPECT_NEAR(plain.lowered - corrected.lowered, 60.0 / 196.0, 1e-12);
    corrs[131] = 1.5;
    ASSERT_TRUE(CDSPFIRFilter::calcLPDesign(0.5, 2.0, 136.45, corrs.data(), corrected));
    // Only entry 131 counts for this request, the corrIndex found for it above. The result is
    // 136.45 + 0.21 + 1.5 = 138.16.
    EXPECT_NEAR(corrected.lowered, 136.45 + 0.21 + 1.5, 1e-12);
}

TEST(LPDesign, ResponseOfTheSharpFilter)
{
    CHeldFilter held(0.5, 2.0, 136.45);
    ASSERT_NE(held.f, nullptr);
    const std::vector<double> a = kernelTapsOf(*held.f);
    const int h = held.f->latency;

    // Zero-phase layout: symmetric around index 0, zeros in between.
    const int n = 2 << held.f->kernelBits;
    double sum = a[0];
    for (int i = 1; i <= h; i++) {
        // Negative tap positions wrap round to the end of the transform, so tap -i lies at n - i.
        ASSERT_NEAR(a[n - i], a[i], 1e-15) << i;
        sum += 2.0 * a[i];
    }
    for (int i = h + 1; i < n - h; i++) {
        ASSERT_NEAR(a[i], 0.0, 1e-15) << i;
    }
    EXPECT_NEAR(sum, 1.0, 1e-13);

    // The -3 dB point lies one transition band below the requested edge: 0.5 * (1 - 0.02) = 0.49.
    EXPECT_NEAR(responseDb(a, h, 0.49), -3.0, 0.15);
    EXPECT_NEAR(responseDb(a, h, 0.5), -136.7, 1.0);

    // Stop band from 0.5 up: at least the requested attenuation, within the fit's tolerance.
    double worstStop = -400.0;
    // The grid step is 1/8000 of Nyquist, while side lobes of a 1081-tap filter are about 2/1081
    // apart, so each lobe gets some 15 points and its peak is hardly missed.
    for (int i = 0; i <= 4000; i++) {
        worstStop = std::max(worstStop, responseDb(a, h, 0.5 + 0.5 * i / 4000));
    }
    EXPECT_LT(worstStop, -136.45 + 0.5);
    // Pass band below 0.47: flat to the ripple the attenuation implies (10^(-136/20)).
    double ripple = 0.0;
    for (int i = 0; i <= 2000; i++) {
        ripple = std::max(ripple, std::fabs(responseDb(a, h, 0.47 * i / 2000)));
    }
    // The bound is about 2.6e-6 dB. The scan ends at 0.47 to stay clear of the roll-off towards
    // 0.49.
    EXPECT_LT(ripple, 20.0 * std::log10(1.0 + 2.0 * std::pow(10.0, -136.45 / 20)));
}

TEST(LPDesign, WideFiltersKeepTheirStopBand)
{
    for (double tb : {34.0, 45.0}) {
        CHeldFilter held(0.5, tb, 136.45, 2.0);
        ASSERT_NE(held.f, nullptr);
        const std::vector<double> a = kernelTapsOf(*held.f);
        const int h = held.f->latency;
        double worstStop = -400.0;
        for (int i = 0; i <= 2000; i++) {
            worstStop = std::max(worstStop, responseDb(a, h, 0.5 + 0.5 * i / 2000));
        }
        // gain 2: the stop band is measured relative to the pass-band level of 2
        EXPECT_LT(worstStop - 20.0 * std::log10(2.0), -136.45 + 0.5) << tb;
        EXPECT_NEAR(responseDb(a, h, 0.0), 20.0 * std::log10(2.0), 1e-9) << tb;
    }
}

TEST(LPDesign, MeetsOtherRequestsOfItsSpan)
{
    const struct {
        double tb;
        double att;
    } cases[] = {{2.0, 60.0}, {5.0, 190.0}, {15.0, 100.0}, {45.0, 220.0}};
    for (const auto& c : cases) {
        CHeldFilter held(0.5, c.tb, c.att);
        ASSERT_NE(held.f, nullptr);
        const std::vector<double> a = kernelTapsOf(*held.f);
        double worstStop = -400.0;
        for (int i = 0; i <= 1500; i++) {
            worstStop = std::max(worstStop, responseDb(a, held.f->latency, 0.5 + 0.5 * i / 1500));
        }
        EXPECT_LT(worstStop, -c.att + 0.3) << c.tb << "% " << c.att << " dB";
        // The lower bound catches a filter that is much better, and so longer, than asked: for 60
        // dB the worst stop-band level must lie between -62.5 and -59.7 dB.
        EXPECT_GT(worstStop, -c.att - 2.5) << c.tb << "% " << c.att << " dB";
    }
}

TEST(FilterCache, SecondRequestSharesTheFilterAndMovesItToTheHead)
{
    CHeldFilter a(0.31, 45.0, 100.0);
    CHeldFilter other(0.32, 45.0, 100.0);
    ASSERT_EQ(CDSPFIRFilterCache::Objects.get(), other.f);
    {
        // The same key finds the first filter again: its count goes to 2 and it moves in front of
        // the newer one. Leaving the block drops only this one reference.
        CHeldFilter b(0.31, 45.0, 100.0);
        EXPECT_EQ(b.f, a.f);
        EXPECT_EQ(a.f->refCount, 2);
        EXPECT_EQ(CDSPFIRFilterCache::Objects.get(), a.f);
        EXPECT_EQ(a.f->next, other.f);
    }
    EXPECT_EQ(a.f->refCount, 1);
}

TEST(FilterCache, PhaseIsPartOfTheKeyButNotOfTheDesign)
{
    CHeldFilter lin(0.33, 45.0, 100.0, 1.0, fprLinearPhase);
    CHeldFilter minp(0.33, 45.0, 100.0, 1.0, fprMinPhase);
    ASSERT_NE(lin.f, minp.f);
    ASSERT_EQ(lin.f->kernelSpectrum.getCount(), minp.f->kernelSpectrum.getCount());
    for (int i = 0; i < lin.f->kernelSpectrum.getCount(); i++) {
        // Compared bit for bit, since the phase only separates the two cache entries and must not
        // touch the computation.
        ASSERT_EQ(lin.f->kernelSpectrum[i], minp.f->kernelSpectrum[i]) << i;
    }
}

TEST(FilterCache, EvictsOnlyAnUnheldLeastRecentlyUsedFilter)
{
    // Fill the cache to its limit with cheap wide filters, holding none of them.
    for (int i = 0; CDSPFIRFilterCache::ObjCount < CDSPFIRFilterCache::MaxObjCount; i++) {
        // Releasing at once leaves the filter in the cache with a count of 0. The frequency step
        // of 1e-4 gives each round a new key; a repeated key would add nothing and the loop would
        // not advance.
        CDSPFIRFilterCache::releaseFilter(
            CDSPFIRFilterCache::getLPFilter(0.4 + i * 1e-4, 45.0, 60.0, fprLinearPhase, 1.0));
    }
    ASSERT_EQ(CDSPFIRFilterCache::ObjCount, CDSPFIRFilterCache::MaxObjCount);
    ASSERT_EQ(countCached(), CDSPFIRFilterCache::MaxObjCount);

    // The least recently used filter is the list's tail; unheld, it makes room.
    CDSPFIRFilter* tail = CDSPFIRFilterCache::Objects.get();
    while (tail->next != nullptr) {
        tail = tail->next;
    }
    ASSERT_EQ(tail->refCount, 0) << tail->normFreq << " " << tail->transBand;
    // The key is copied out now because the next request may destroy the tail, after which it must
    // not be read.
    const double tailFreq = tail->normFreq;
    const double tailBand = tail->transBand;
    const double tailAtten = tail->stopAtten;
    const double tailGain = tail->gain;
    const EDSPFilterPhaseResponse tailPhase = tail->phase;
    CHeldFilter fresh(0.1234, 45.0, 60.0);
    EXPECT_EQ(CDSPFIRFilterCache::ObjCount, CDSPFIRFilterCache::MaxObjCount);
    EXPECT_EQ(countCached(), CDSPFIRFilterCache::MaxObjCount);
    for (CDSPFIRFilter* f = CDSPFIRFilterCache::Objects.get(); f != nullptr; f = f->next) {
        EXPECT_FALSE(f->normFreq == tailFreq && f->transBand == tailBand && f->stopAtten == tailAtten
            && f->gain == tailGain && f->phase == tailPhase);
    }

    // Now a held tail: it moves to the head and stays, the cache grows by one.
    CDSPFIRFilter* heldTail = CDSPFIRFilterCache::Objects.get();
    while (heldTail->next != nullptr) {
        heldTail = heldTail->next;
    }
    // The count is raised by hand because a normal request for this filter would move it to the
    // head, and it has to be the tail when the next one is made.
    heldTail->refCount++;
    {
        CHeldFilter another(0.1235, 45.0, 60.0);
        // The limit gives way to held filters: with its tail in use the cache grows to MaxObjCount
        // + 1 instead of destroying a filter someone still points to.
        EXPECT_EQ(CDSPFIRFilterCache::ObjCount, CDSPFIRFilterCache::MaxObjCount + 1);
        EXPECT_EQ(countCached(), CDSPFIRFilterCache::MaxObjCount + 1);
        EXPECT_EQ(CDSPFIRFilterCache::Objects.get(), another.f);
        EXPECT_EQ(another.f->next, heldTail);
    }
    // Gives back the reference added by hand, so the filter can be evicted again later.
    CDSPFIRFilterCache::releaseFilter(heldTail);
}
