/*
 * Checks a real-input FFT and its complex vector products against slow reference sums, hand-worked
 * values and each other. A small holder asks for the buffer sizes, allocates them and sets up the
 * spec, which the forward and inverse calls then use together with a work buffer. Spectra come in
 * two layouts: Perm, which packs N reals into N doubles, and CCS, which spells out each bin from 0
 * to N/2 as a pair. Neither direction scales, so a round trip returns the signal times N.
 * Comparisons with a reference sum allow a tolerance, while runs of the same plan must agree
 * exactly.
 */
#include "SignalFFT.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <random>
#include <thread>
#include <utility>
#include <vector>

using namespace lumo;

namespace {

// A prepared transform in caller-owned memory, both buffers deliberately misaligned by one byte
// and exactly as large as reported, so that an overrun shows in the sanitizer build.
struct Transform {
    // Follows the order the library needs: ask for sizes, allocate, then initialise. A refused
    // order leaves spec null and length 0, so tests look at status before they go on.
    explicit Transform(int order)
    {
        int specSize = 0, initSize = 0, workSize = 0;
        status = ippsFFTGetSize_R_64f(order, kSignalFFTNoScaling, kSignalHintFast, &specSize, &initSize, &workSize);
        if (status != SignalOk)
            return;
        // The extra byte makes room for starting at data() + 1, with the full reported size still
        // inside the vector.
        specMemory.resize(static_cast<size_t>(specSize) + 1);
        initMemory.resize(static_cast<size_t>(initSize) + 1);
        workMemory.resize(static_cast<size_t>(workSize) + 1);
        // The spec is built in specMemory, so that vector must not be resized or released while
        // spec is in use. Copying a Transform would leave the copy's spec pointing into the first
        // one's memory.
        status = ippsFFTInit_R_64f(&spec, order, kSignalFFTNoScaling, kSignalHintFast, specMemory.data() + 1,
                                   initMemory.data() + 1);
        length = size_t{1} << order;
    }

    // One scratch area per Transform, so two threads must not transform through the same object at
    // once.
    unsigned char* work() { return workMemory.data() + 1; }

    // Runs out of place and returns as many doubles as it was given, since Perm needs no extra
    // room. The length of x must equal the transform's length, as nothing here checks it.
    std::vector<double> forward(const std::vector<double>& x)
    {
        std::vector<double> out(x.size());
        EXPECT_EQ(ippsFFTFwd_RToPerm_64f(x.data(), out.data(), spec, work()), SignalOk);
        return out;
    }

    // Applies no 1/N factor; callers compare with values that are N times larger.
    std::vector<double> inverse(const std::vector<double>& perm)
    {
        std::vector<double> out(perm.size());
        EXPECT_EQ(ippsFFTInv_PermToR_64f(perm.data(), out.data(), spec, work()), SignalOk);
        return out;
    }

    SignalStatus status = SignalOk;
    SignalFFTSpecR64* spec = nullptr;
    size_t length = 0;
    std::vector<unsigned char> specMemory, initMemory, workMemory;
};

// The same seed gives the same signal on each run, so a failure can be repeated; the tests vary
// the seed to get unrelated signals.
std::vector<double> randomSignal(size_t n, unsigned seed)
{
    std::mt19937 gen(seed);
    std::uniform_real_distribution<double> dist(-1.0, 1.0);
    std::vector<double> x(n);
    for (double& v : x)
        v = dist(gen);
    return x;
}

// Exact-enough reference: twiddles and sums in long double, angles reduced by index.
class NaiveDft {
public:
    // Tabulates cosine and sine for the N angles 2 pi j / N, so the sums below need no further
    // trigonometric calls.
    explicit NaiveDft(size_t n) : n_(n), cos_(n), sin_(n)
    {
        const long double pi = 3.141592653589793238462643383279502884L;
        for (size_t j = 0; j < n; ++j) {
            cos_[j] = std::cos(2.0L * pi * static_cast<long double>(j) / static_cast<long double>(n));
            sin_[j] = std::sin(2.0L * pi * static_cast<long double>(j) / static_cast<long double>(n));
        }
    }

    // X(k) = sum x[m] e^{-2 pi i k m / N}
    void bin(const std::vector<double>& x, size_t k, long double& re, long double& im) const
    {
        re = 0.0L;
        im = 0.0L;
        for (size_t m = 0; m < n_; ++m) {
            // The factor depends only on k * m modulo N, so the table index is exact however large
            // the product grows. With N = 8, k = 3 and m = 5, the product 15 becomes index 7.
            const size_t j = (k * m) % n_;
            re += x[m] * cos_[j];
            im -= x[m] * sin_[j];
        }
    }

    // x[m] = sum over all N bins of X(k) e^{+2 pi i k m / N}, the spectrum given as Perm.
    long double inverseSample(const std::vector<double>& perm, size_t m) const
    {
        // Perm starts with X(0), which contributes the same amount to each sample.
        long double sum = perm[0];
        // Length 1 has no second element, so the sum must end before perm[1] is read.
        if (n_ == 1)
            return sum;
        // At bin N/2 the factor is e^{i pi m}, which is +1 for even m and -1 for odd m.
        sum += perm[1] * ((m % 2 == 0) ? 1.0L : -1.0L);
        // Covers the bins strictly between 0 and N/2; for N = 2 there are none and the loop does
        // not run.
        for (size_t k = 1; k < n_ / 2; ++k) {
            const size_t j = (k * m) % n_;
            // A bin and its mirror image add up to twice the real part of one of them.
            sum += 2.0L * (perm[2 * k] * cos_[j] - perm[2 * k + 1] * sin_[j]);
        }
        return sum;
    }

private:
    size_t n_;
    std::vector<long double> cos_, sin_;
};

// Where X(k) sits in Perm packing.
void permOf(const std::vector<double>& perm, size_t n, size_t k, double& re, double& im)
{
    // Holds for X(0) and X(N/2), which are real for a real signal and are stored without an
    // imaginary part.
    im = 0.0;
    // Tested before n / 2 on purpose: for n = 1 both are 0, and the other branch would read past
    // the single element.
    if (k == 0)
        re = perm[0];
    else if (k == n / 2)
        re = perm[1];
    else {
        // With N = 8, bin 3 is found at perm[6] and perm[7].
        re = perm[2 * k];
        im = perm[2 * k + 1];
    }
}

// Lets the absolute error grow in proportion to the length, about 1e-11 for N = 1024; the added
// constant matters only for the shortest lengths.
double tolerance(size_t n)
{
    return 1e-14 * static_cast<double>(n) + 1e-14;
}

} // namespace

TEST(SignalFFT, KnownSignalsLandInPermPacking)
{
    // Order 3 means 2^3 = 8 points, small enough to work the spectra out by hand.
    Transform fft(3);
    ASSERT_EQ(fft.status, SignalOk);
    const double pi = 3.141592653589793;
    std::vector<double> impulse(8, 0.0), cosine(8), sine(8), alternating(8);
    impulse[0] = 1.0;
    for (int m = 0; m < 8; ++m) {
        cosine[static_cast<size_t>(m)] = std::cos(2.0 * pi * m / 8.0);
        sine[static_cast<size_t>(m)] = std::sin(2.0 * pi * m / 8.0);
        alternating[static_cast<size_t>(m)] = (m % 2 == 0) ? 1.0 : -1.0;
    }
    struct Case {
        const char* name;
        std::vector<double> signal;
        std::vector<double> perm;
    };
    // The layout is X(0), X(4), then the pairs for bins 1 to 3. A unit cosine puts N/2 = 4 into
    // the real part of bin 1 at index 2. The sine puts -4 into the imaginary part at index 3, the
    // sign coming from the negative exponent of the forward transform. The alternating signal sums
    // to 8 at index 1.
    const Case cases[] = {
        {"impulse", impulse, {1, 1, 1, 0, 1, 0, 1, 0}},
        {"cosine of bin 1", cosine, {0, 0, 4, 0, 0, 0, 0, 0}},
        {"sine of bin 1", sine, {0, 0, 0, -4, 0, 0, 0, 0}},
        {"Nyquist", alternating, {0, 8, 0, 0, 0, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        const std::vector<double> got = fft.forward(c.signal);
        for (size_t i = 0; i < 8; ++i)
            EXPECT_NEAR(got[i], c.perm[i], 1e-14) << c.name << " at " << i;
    }
}

TEST(SignalFFT, ForwardMatchesTheNaiveDftForOrders1To16)
{
    for (int order = 1; order <= 16; ++order) {
        Transform fft(order);
        ASSERT_EQ(fft.status, SignalOk) << order;
        const size_t n = fft.length;
        const std::vector<double> x = randomSignal(n, 100u + static_cast<unsigned>(order));
        const std::vector<double> perm = fft.forward(x);
        const NaiveDft dft(n);

        // Every bin up to order 12; above, the edges and a spread of bins (the sum is O(N) each).
        std::vector<size_t> bins;
        // At order 12 this already means 2049 bins of 4096 terms each, and both counts double with
        // the next order.
        if (order <= 12) {
            for (size_t k = 0; k <= n / 2; ++k)
                bins.push_back(k);
        } else {
            for (size_t k : {size_t{0}, size_t{1}, size_t{2}, n / 2 - 1, n / 2})
                bins.push_back(k);
            // The step grows with N and so keeps the number of bins nearly constant: 31 for order
            // 13 at a step of 135, 32 for order 16 at a step of 1031.
            for (size_t k = 3; k < n / 2 - 1; k += n / 64 + 7)
                bins.push_back(k);
        }
        double worst = 0.0;
        for (size_t k : bins) {
            long double re, im;
            dft.bin(x, k, re, im);
            double gotRe, gotIm;
            permOf(perm, n, k, gotRe, gotIm);
            worst = std::max(worst, std::fabs(gotRe - static_cast<double>(re)));
            worst = std::max(worst, std::fabs(gotIm - static_cast<double>(im)));
        }
        EXPECT_LT(worst, tolerance(n)) << "order " << order;
    }
}

TEST(SignalFFT, InverseMatchesTheNaiveInverseDft)
{
    // The reference costs about N * N / 2 steps because each sample is checked, which is why the
    // orders stop at 11.
    for (int order = 1; order <= 11; ++order) {
        Transform fft(order);
        ASSERT_EQ(fft.status, SignalOk);
        const size_t n = fft.length;
        // Any N real numbers form a valid Perm spectrum, so random values can be used without a
        // forward transform first.
        const std::vector<double> perm = randomSignal(n, 7u + static_cast<unsigned>(order));
        const std::vector<double> x = fft.inverse(perm);
        const NaiveDft dft(n);
        double worst = 0.0;
        for (size_t m = 0; m < n; ++m)
            worst = std::max(worst, std::fabs(x[m] - static_cast<double>(dft.inverseSample(perm, m))));
        EXPECT_LT(worst, tolerance(n)) << "order " << order;
    }
}

TEST(SignalFFT, InverseOfForwardIsTheSignalTimesTheLength)
{
    // Starts at order 0, where the factor N is 1 and the round trip must return the sample itself.
    for (int order = 0; order <= 16; ++order) {
        Transform fft(order);
        ASSERT_EQ(fft.status, SignalOk) << order;
        const size_t n = fft.length;
        const std::vector<double> x = randomSignal(n, 3u + static_cast<unsigned>(order));
        // In place, as the convolver does it.
        std::vector<double> data = x;
        ASSERT_EQ(ippsFFTFwd_RToPerm_64f(data.data(), data.data(), fft.spec, fft.work()), SignalOk);
        ASSERT_EQ(ippsFFTInv_PermToR_64f(data.data(), data.data(), fft.spec, fft.work()), SignalOk);
        double worst = 0.0;
        for (size_t m = 0; m < n; ++m)
            worst = std::max(worst, std::fabs(data[m] - static_cast<double>(n) * x[m]));
        EXPECT_LT(worst, tolerance(n)) << "order " << order;
    }
}

// A single sample is its own X(0), so both directions must return it exactly.
TEST(SignalFFT, OrderZeroIsTheIdentity)
{
    Transform fft(0);
    ASSERT_EQ(fft.status, SignalOk);
    EXPECT_EQ(fft.forward({-2.5}), std::vector<double>{-2.5});
    EXPECT_EQ(fft.inverse({0.75}), std::vector<double>{0.75});
}

TEST(SignalFFT, SourceIsLeftUnchangedOutOfPlace)
{
    Transform fft(6);
    const std::vector<double> x = randomSignal(64, 11);
    std::vector<double> src = x, dst(64);
    ippsFFTFwd_RToPerm_64f(src.data(), dst.data(), fft.spec, fft.work());
    EXPECT_EQ(src, x);
    // The inverse now reads dst and writes into src, so a copy of the spectrum is needed to show
    // that dst was left alone.
    const std::vector<double> spectrum = dst;
    ippsFFTInv_PermToR_64f(dst.data(), src.data(), fft.spec, fft.work());
    EXPECT_EQ(dst, spectrum);
}

TEST(SignalFFT, ArraysOfAnyAlignmentGiveTheSameResults)
{
    // An array 8 bytes off the 16-byte grid goes through the work buffer; an aligned one is
    // transformed where it lies. Both run the same plan, in place or not.
    for (int order : {1, 2, 5, 9}) {
        Transform fft(order);
        const size_t n = fft.length;
        const std::vector<double> x = randomSignal(n, static_cast<unsigned>(order));
        const std::vector<double> expected = fft.forward(x);
        const std::vector<double> back = fft.inverse(expected);
        // Leaves room for one double of alignment and one more for the deliberately offset array.
        std::vector<double> storage(2 * n + 2);
        double* aligned = storage.data();
        // Doubles lie on 8-byte boundaries, so a single step is enough to reach the 16-byte grid.
        if (reinterpret_cast<uintptr_t>(aligned) % 16 != 0)
            ++aligned;
        // The second array starts 8 bytes past the grid. Each pass copies the signal in afresh, so
        // what the first one left in the overlapping storage does not matter.
        for (double* array : {aligned, aligned + 1}) {
            std::copy(x.begin(), x.end(), array);
            ASSERT_EQ(ippsFFTFwd_RToPerm_64f(array, array, fft.spec, fft.work()), SignalOk);
            // Compares without tolerance: the route through the work buffer may not change even
            // the last bit.
            EXPECT_TRUE(std::equal(expected.begin(), expected.end(), array)) << order;
            ASSERT_EQ(ippsFFTInv_PermToR_64f(array, array, fft.spec, fft.work()), SignalOk);
            EXPECT_TRUE(std::equal(back.begin(), back.end(), array)) << order;
        }
    }
}

// The FFTW packing holds the Perm values bin by bin, X(0) and X(N/2) with zero imaginary parts,
// from the same plans: the results agree to the bit whether the arrays lie on the 16-byte grid
// (transformed where they lie) or not, apart or in place (through the work buffer).
TEST(SignalFFT, CCSPackingHoldsThePermBinsWhereverTheArraysLie)
{
    enum Placement { Apart, SrcOffGrid, DstOffGrid, InPlace };
    const std::pair<Placement, const char*> placements[] = {
        {Apart, "apart"}, {SrcOffGrid, "source off the grid"}, {DstOffGrid, "destination off the grid"},
        {InPlace, "in place"}};
    // Orders 0 and 1 are the edge cases: one bin for N = 1, and for N = 2 just X(0) and X(1)
    // without a pair between them.
    for (int order : {0, 1, 2, 5, 9, 12}) {
        Transform fft(order);
        ASSERT_EQ(fft.status, SignalOk);
        const size_t n = fft.length;
        // For N = 32 this is 17 bins, or 34 doubles, two more than Perm takes.
        const size_t bins = n / 2 + 1;
        const std::vector<double> x = randomSignal(n, 30u + static_cast<unsigned>(order));
        const std::vector<double> perm = fft.forward(x);
        std::vector<double> ccs(2 * bins, 0.0);
        // Builds the expected CCS array from the Perm result; permOf writes straight into it and
        // supplies the zero imaginary parts at both ends.
        for (size_t k = 0; k < bins; ++k)
            permOf(perm, n, k, ccs[2 * k], ccs[2 * k + 1]);
        const std::vector<double> back = fft.inverse(perm);

        for (const auto& [placement, name] : placements) {
            // Exactly sized arrays (one double more for an offset), so that an overrun shows in
            // the sanitizer build.
            std::vector<double> srcStore(n + 1), dstStore(2 * bins + 1), shared(2 * bins + 1);
            // An offset of one double, 8 bytes, takes an array off the grid when its storage
            // starts on it.
            double* src = placement == SrcOffGrid ? srcStore.data() + 1 : srcStore.data();
            double* dst = placement == DstOffGrid ? dstStore.data() + 1 : dstStore.data();
            // The shared array is sized for the spectrum, the larger of the two sides, since the
            // forward transform grows the data in place.
            if (placement == InPlace)
                src = dst = shared.data();
            std::copy(x.begin(), x.end(), src);
            ASSERT_EQ(signalFFTForwardToCCS(src, dst, fft.spec, fft.work()), SignalOk);
            EXPECT_TRUE(std::equal(ccs.begin(), ccs.end(), dst)) << "forward, order " << order << ", " << name;
            // In place the spectrum has overwritten the signal, so there is no source left to
            // compare.
            if (placement != InPlace) {
                EXPECT_TRUE(std::equal(x.begin(), x.end(), src)) << "the source changed, " << name;
            }

            // Back again with the roles swapped: the spectrum is the source.
            std::vector<double> specStore(2 * bins + 1), outStore(n + 1);
            double* spectrum = placement == SrcOffGrid ? specStore.data() + 1 : specStore.data();
            double* out = placement == DstOffGrid ? outStore.data() + 1 : outStore.data();
            // Reusing the shared array is fine because the expected spectrum is copied over it
            // before the inverse runs.
            if (placement == InPlace)
                spectrum = out = shared.data();
            std::copy(ccs.begin(), ccs.end(), spectrum);
            ASSERT_EQ(signalFFTInverseFromCCS(spectrum, out, fft.spec, fft.work()), SignalOk);
            EXPECT_TRUE(std::equal(back.begin(), back.end(), out)) << "inverse, order " << order << ", " << name;
        }
    }
}

// Demands exact equality with the scalar formula, so the vector code has to round at the same
// points. Fusing a multiplication and an addition on one side only could change the last bit.
TEST(SignalFFT, VectorisedProductsEqualTheScalarFormula)
{
    // Every length from 1 to 9 covers the two-bin steps and the single-bin tail.
    for (int length = 1; length <= 9; ++length) {
        // The three seed ranges do not overlap for lengths up to 9, so both factors and the
        // accumulator hold unrelated values.
        const std::vector<double> ra = randomSignal(static_cast<size_t>(2 * length), 100 + length);
        const std::vector<double> rb = randomSignal(static_cast<size_t>(2 * length), 200 + length);
        const std::vector<double> rc = randomSignal(static_cast<size_t>(2 * length), 300 + length);
        std::vector<SignalComplex64> a(static_cast<size_t>(length)), b(a.size()), acc(a.size());
        for (size_t i = 0; i < a.size(); ++i) {
            a[i] = {ra[2 * i], ra[2 * i + 1]};
            b[i] = {rb[2 * i], rb[2 * i + 1]};
            acc[i] = {rc[2 * i], rc[2 * i + 1]};
        }
        std::vector<SignalComplex64> product(a.size()), sum = acc, inPlace = a;
        ASSERT_EQ(ippsMul_64fc(a.data(), b.data(), product.data(), length), SignalOk);
        ASSERT_EQ(ippsAddProduct_64fc(a.data(), b.data(), sum.data(), length), SignalOk);
        ASSERT_EQ(ippsMul_64fc(inPlace.data(), b.data(), inPlace.data(), length), SignalOk);
        for (size_t i = 0; i < a.size(); ++i) {
            const double re = a[i].re * b[i].re - a[i].im * b[i].im;
            const double im = a[i].re * b[i].im + a[i].im * b[i].re;
            EXPECT_EQ(product[i].re, re) << length << " " << i;
            EXPECT_EQ(product[i].im, im) << length << " " << i;
            EXPECT_EQ(inPlace[i].re, re) << length << " " << i;
            EXPECT_EQ(inPlace[i].im, im) << length << " " << i;
            // The product is formed completely and then added to the old value; adding its two
            // terms one at a time could round differently.
            EXPECT_EQ(sum[i].re, acc[i].re + re) << length << " " << i;
            EXPECT_EQ(sum[i].im, acc[i].im + im) << length << " " << i;
        }
    }
}

// Two specs built in separate memory must behave as one, so a result does not depend on which of
// them was used.
TEST(SignalFFT, SpecsOfOneOrderGiveIdenticalResults)
{
    Transform a(10), b(10);
    const std::vector<double> x = randomSignal(1024, 5);
    EXPECT_EQ(a.forward(x), b.forward(x));
}

TEST(SignalFFT, ThreadsTransformAtOnceWithTheirOwnWorkBuffers)
{
    const std::vector<double> x = randomSignal(4096, 9);
    Transform reference(12);
    const std::vector<double> expected = reference.forward(x);
    // Sized before the threads start, so each one writes its own element and the outer vector
    // never moves; no lock is needed.
    std::vector<std::vector<double>> results(4);
    std::vector<std::thread> threads;
    for (size_t t = 0; t < results.size(); ++t) {
        // The index is captured by value because the loop goes on changing t while the thread
        // runs; the signal and the results are shared by reference.
        threads.emplace_back([&, t] {
            // Each thread sets up its own spec and work buffer, so set-up as well as the
            // transforms may overlap in time.
            Transform mine(12);
            for (int round = 0; round < 50; ++round)
                results[t] = mine.forward(x);
        });
    }
    // Joining first makes the results complete and visible to this thread before they are
    // compared.
    for (std::thread& t : threads)
        t.join();
    for (const std::vector<double>& r : results)
        EXPECT_EQ(r, expected);
}

TEST(SignalFFT, MulPermConvolvesCircularly)
{
    Transform fft(6);
    const size_t n = 64;
    const std::vector<double> a = randomSignal(n, 21), b = randomSignal(n, 22);
    std::vector<double> spectrumA = fft.forward(a);
    const std::vector<double> spectrumB = fft.forward(b);
    // In place into the first source, as callers do.
    ASSERT_EQ(ippsMulPerm_64f(spectrumA.data(), spectrumB.data(), spectrumA.data(), static_cast<int>(n)), SignalOk);
    const std::vector<double> c = fft.inverse(spectrumA);
    for (size_t m = 0; m < n; ++m) {
        // The direct circular sum for sample m. Adding n before subtracting j keeps the unsigned
        // index from wrapping below zero: m = 2 and j = 5 give (2 + 64 - 5) % 64 = 61.
        double expected = 0.0;
        for (size_t j = 0; j < n; ++j)
            expected += a[j] * b[(m + n - j) % n];
        // Neither forward transform nor the inverse scales, which leaves one factor of N on the
        // convolution.
        EXPECT_NEAR(c[m], static_cast<double>(n) * expected, 1e-11) << m;
    }
}

TEST(SignalFFT, MulPermTreatsTheLeadingRealValuesApart)
{
    struct Case {
        std::vector<double> a, b, product;
    };
    // The length decides the layout. In the six-value case 2 * 5 = 10 and 3 * 7 = 21 are plain
    // products, then (1 + 2i)(3 - i) = 5 + 5i and i(2 + 4i) = -4 + 2i. An odd length has no
    // X(N/2), so the pairs begin right after the first value.
    const Case cases[] = {
        {{3}, {-2}, {-6}},                                            // length 1: X(0) alone
        {{2, 3, 1, 2, 0, 1}, {5, 7, 3, -1, 2, 4}, {10, 21, 5, 5, -4, 2}}, // X(0), X(N/2), pairs
        {{2, 1, 2, 0, 1}, {5, 3, -1, 2, 4}, {10, 5, 5, -4, 2}},       // odd: X(0), then pairs
    };
    for (const Case& c : cases) {
        std::vector<double> got(c.a.size());
        ASSERT_EQ(ippsMulPerm_64f(c.a.data(), c.b.data(), got.data(), static_cast<int>(got.size())), SignalOk);
        EXPECT_EQ(got, c.product);
    }
}

TEST(SignalFFT, ComplexProductAndAccumulatedProduct)
{
    const std::vector<SignalComplex64> a = {{1, 2}, {-3, 0.5}, {0, 0}};
    const std::vector<SignalComplex64> b = {{3, -1}, {2, 4}, {7, 7}};
    std::vector<SignalComplex64> product(3);
    ASSERT_EQ(ippsMul_64fc(a.data(), b.data(), product.data(), 3), SignalOk);
    // Worked by hand: (1 + 2i)(3 - i) = 5 + 5i and (-3 + 0.5i)(2 + 4i) = -8 - 11i. These values
    // are exact in binary, so equality can be tested without a tolerance.
    const double expected[3][2] = {{5, 5}, {-8, -11}, {0, 0}};
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(product[i].re, expected[i][0]) << i;
        EXPECT_EQ(product[i].im, expected[i][1]) << i;
    }

    std::vector<SignalComplex64> acc = {{1, 1}, {10, -10}, {0.5, 0.25}};
    ASSERT_EQ(ippsAddProduct_64fc(a.data(), b.data(), acc.data(), 3), SignalOk);
    // The earlier content plus the product: 10 - 10i and -8 - 11i add up to 2 - 21i. The zero
    // product leaves the third entry as it was.
    const double accumulated[3][2] = {{6, 6}, {2, -21}, {0.5, 0.25}};
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(acc[i].re, accumulated[i][0]) << i;
        EXPECT_EQ(acc[i].im, accumulated[i][1]) << i;
    }

    // The product may overwrite a source.
    std::vector<SignalComplex64> inPlace = a;
    ASSERT_EQ(ippsMul_64fc(inPlace.data(), b.data(), inPlace.data(), 3), SignalOk);
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(inPlace[i].re, expected[i][0]);
        EXPECT_EQ(inPlace[i].im, expected[i][1]);
    }
}

TEST(SignalFFT, SetUpRejectsWhatItCannotServe)
{
    int spec = 0, init = 0, work = 0;
    // An order just below 0 and one just above the maximum are both refused with the order error.
    EXPECT_EQ(ippsFFTGetSize_R_64f(-1, kSignalFFTNoScaling, kSignalHintFast, &spec, &init, &work), SignalOrderError);
    EXPECT_EQ(ippsFFTGetSize_R_64f(kSignalFFTMaxOrder + 1, kSignalFFTNoScaling, kSignalHintFast, &spec, &init, &work),
              SignalOrderError);
    for (int flag : {0, 1, 2, 4})
        EXPECT_EQ(ippsFFTGetSize_R_64f(4, flag, kSignalHintFast, &spec, &init, &work), SignalFlagError) << flag;
    EXPECT_EQ(ippsFFTGetSize_R_64f(4, kSignalFFTNoScaling, kSignalHintFast, nullptr, &init, &work), SignalNullPointer);
    // The accurate hint is accepted as well as the fast one. This call has to succeed before the
    // next steps, because the memory below is sized from the value it stores in spec.
    EXPECT_EQ(ippsFFTGetSize_R_64f(4, kSignalFFTNoScaling, kSignalHintAccurate, &spec, &init, &work), SignalOk);
    EXPECT_GT(spec, 0);
    EXPECT_GT(work, 0);

    std::vector<unsigned char> memory(static_cast<size_t>(spec));
    SignalFFTSpecR64* made = nullptr;
    EXPECT_EQ(ippsFFTInit_R_64f(nullptr, 4, kSignalFFTNoScaling, kSignalHintFast, memory.data(), nullptr),
              SignalNullPointer);
    EXPECT_EQ(ippsFFTInit_R_64f(&made, 4, kSignalFFTNoScaling, kSignalHintFast, nullptr, nullptr), SignalNullPointer);
    EXPECT_EQ(ippsFFTInit_R_64f(&made, 4, 2, kSignalHintFast, memory.data(), nullptr), SignalFlagError);
    // Neither refused initialisation may hand out a spec, so the pointer is still null.
    EXPECT_EQ(made, nullptr);
}

TEST(SignalFFT, TransformsRejectMissingBuffersAndForeignSpecs)
{
    Transform fft(4);
    std::vector<double> data(16, 1.0);
    EXPECT_EQ(ippsFFTFwd_RToPerm_64f(nullptr, data.data(), fft.spec, fft.work()), SignalNullPointer);
    EXPECT_EQ(ippsFFTFwd_RToPerm_64f(data.data(), data.data(), fft.spec, nullptr), SignalNullPointer);
    EXPECT_EQ(ippsFFTInv_PermToR_64f(data.data(), nullptr, fft.spec, fft.work()), SignalNullPointer);
    EXPECT_EQ(ippsFFTInv_PermToR_64f(data.data(), data.data(), nullptr, fft.work()), SignalNullPointer);
    EXPECT_EQ(signalFFTForwardToCCS(data.data(), nullptr, fft.spec, fft.work()), SignalNullPointer);
    EXPECT_EQ(signalFFTInverseFromCCS(nullptr, data.data(), fft.spec, fft.work()), SignalNullPointer);

    // At least as large as a real spec, so a check that looks into it stays within the vector. It
    // was never initialised as a spec, and the transforms must notice that from its content.
    std::vector<unsigned char> zeroed(fft.specMemory.size() + 64, 0);
    const auto* foreign = reinterpret_cast<const SignalFFTSpecR64*>(zeroed.data());
    EXPECT_EQ(ippsFFTFwd_RToPerm_64f(data.data(), data.data(), foreign, fft.work()), SignalContextMismatch);
    EXPECT_EQ(signalFFTInverseFromCCS(data.data(), data.data(), foreign, fft.work()), SignalContextMismatch);
    // Covers the null-pointer calls above too, since they were given the same array.
    EXPECT_EQ(data, std::vector<double>(16, 1.0)) << "a refused transform writes nothing";

    // A length of 0 is an error here and not an empty success, even though the pointers are valid.
    EXPECT_EQ(ippsMulPerm_64f(data.data(), data.data(), data.data(), 0), SignalSizeError);
    EXPECT_EQ(ippsMul_64fc(nullptr, nullptr, nullptr, 4), SignalNullPointer);
    SignalComplex64 one{1, 0};
    EXPECT_EQ(ippsAddProduct_64fc(&one, &one, &one, -1), SignalSizeError);
}

// None of the other tests calls this hook first, so the transforms have to work without it.
TEST(SignalFFT, StartUpHookSucceeds)
{
    EXPECT_EQ(ippInit(), SignalOk);
}
