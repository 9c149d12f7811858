// Spectrum magnitude accumulation on Perm packing: a hand-packed spectrum, the two real ends,
// the shortest layout, counts that write nothing, and real transforms against a direct DFT.
#include "CDSPRealFFT.h"
#include "DSPSpecAccum.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

namespace lumo {
namespace {

// Perm packing puts the two purely real bins first, bin 0 at index 0 and bin N/2 at index 1, and
// then bin k as a real and imaginary pair at 2k and 2k + 1. Bin 2 is therefore (-3, 4) at indices
// 4 and 5, with magnitude 5.
TEST(DSPSpecAccum, HandPackedSpectrumAddsAndHoldsMagnitudes)
{
    // N = 8: bin 0 = 3, bin 4 = -4, bins 1..3 = (1, 2), (-3, 4), (0, -5).
    const double spectrum[8] = {3, -4, 1, 2, -3, 4, 0, -5};
    const double magnitudes[5] = {3, std::sqrt(5.0), 5, 5, 4};

    // Starting from 1 rather than 0 shows that the call adds to what is there instead of
    // overwriting it.
    double sum[5] = {1, 1, 1, 1, 1};
    DSP_specadd(spectrum, sum, 5);
    for (int k = 0; k < 5; ++k)
        EXPECT_EQ(sum[k], 1 + magnitudes[k]) << k;

    // The start values cover each outcome: 3.5 and 10 stay, 0 and -1 are replaced, and the last
    // bin ties at 4.
    double held[5] = {3.5, 0, 10, -1, 4};
    DSP_specmax(spectrum, held, 5);
    const double expected[5] = {3.5, std::sqrt(5.0), 10, 5, 4};
    for (int k = 0; k < 5; ++k)
        EXPECT_EQ(held[k], expected[k]) << k;
}

TEST(DSPSpecAccum, TwoBinsAreTheTwoRealEndsAndShortCountsWriteNothing)
{
    // With N = 2 there are no complex pairs, so index 1 belongs to the last bin and both
    // magnitudes are plain absolute values.
    const double spectrum[2] = {-2.5, 7};
    double sum[2] = {0.5, 0.5};
    DSP_specadd(spectrum, sum, 2);
    EXPECT_EQ(sum[0], 3.0);
    EXPECT_EQ(sum[1], 7.5);
    double held[2] = {3, 3};
    DSP_specmax(spectrum, held, 2);
    EXPECT_EQ(held[0], 3.0);
    EXPECT_EQ(held[1], 7.0);

    // A count of 1 must leave even bin 0 alone, as the packing has at least its two real ends.
    for (const int count : {1, 0, -4}) {
        double untouched[2] = {9, 9};
        DSP_specadd(spectrum, untouched, count);
        DSP_specmax(spectrum, untouched, count);
        EXPECT_EQ(untouched[0], 9.0) << count;
        EXPECT_EQ(untouched[1], 9.0) << count;
    }
}

// |X[k]| of a real block by the definition.
std::vector<long double> specAccumDFT(const std::vector<double>& x)
{
    const size_t n = x.size();
    std::vector<long double> out(n / 2 + 1);
    const long double pi = 3.141592653589793238462643383279502884L;
    for (size_t k = 0; k <= n / 2; ++k) {
        long double re = 0, im = 0;
        for (size_t t = 0; t < n; ++t) {
            // Reducing k * t modulo n keeps the angle within one turn, so rounding does not grow
            // with the index: for n = 8, k = 3, t = 7, 21 becomes 5.
            const long double a = 2 * pi * static_cast<long double>((k * t) % n) / static_cast<long double>(n);
            re += x[t] * std::cos(a);
            im -= x[t] * std::sin(a);
        }
        out[k] = std::sqrt(re * re + im * im);
    }
    return out;
}

TEST(DSPSpecAccum, RealTransformsAccumulateTheirDirectDFTMagnitudes)
{
    std::mt19937 random(87);
    std::uniform_real_distribution<double> sample(-1.0, 1.0);
    // Order 1 gives 2 samples and 2 bins, the real ends alone; order 8 gives 256 samples and 129
    // bins.
    for (const int order : {1, 3, 6, 8}) {
        SCOPED_TRACE(order);
        const int n = 1 << order;
        const int bins = n / 2 + 1;
        CDSPRealFFTKeeper fft;
        fft.reset(CDSPRealFFTKeeper::acquire(order));
        ASSERT_FALSE(fft.isEmpty());
        std::vector<double> sum(static_cast<size_t>(bins), 0.0), held(static_cast<size_t>(bins), 0.0);
        std::vector<long double> sumRef(static_cast<size_t>(bins), 0.0L), heldRef(static_cast<size_t>(bins), 0.0L);
        for (int block = 0; block < 3; ++block) {
            std::vector<double> x(static_cast<size_t>(n));
            // Amplitude bounds of 1, 2 and 3 let later blocks raise the held maximum.
            for (double& v : x)
                v = sample(random) * (block + 1);
            const std::vector<long double> ref = specAccumDFT(x);
            std::vector<double> work(static_cast<size_t>(n));
            fft->forward(x.data(), work.data());
            DSP_specadd(work.data(), sum.data(), bins);
            DSP_specmax(work.data(), held.data(), bins);
            for (int k = 0; k < bins; ++k) {
                sumRef[static_cast<size_t>(k)] += ref[static_cast<size_t>(k)];
                heldRef[static_cast<size_t>(k)] = std::max(heldRef[static_cast<size_t>(k)], ref[static_cast<size_t>(k)]);
            }
        }
        for (int k = 0; k < bins; ++k) {
            // The tolerance grows with the length, from 2e-10 at n = 2 to 2.56e-8 at n = 256.
            EXPECT_NEAR(sum[static_cast<size_t>(k)], static_cast<double>(sumRef[static_cast<size_t>(k)]), 1e-10 * n) << k;
            EXPECT_NEAR(held[static_cast<size_t>(k)], static_cast<double>(heldRef[static_cast<size_t>(k)]), 1e-10 * n) << k;
        }
    }
}

} // namespace
} // namespace lumo
