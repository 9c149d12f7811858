/*
 * Compares the in-place real transform with sums written out directly, then checks the object that
 * wraps it and the keeper that lends such objects out. The direct sums define the packing and the
 * sign of the sine terms, so the random-input tests for both directions rest on them. Neither
 * direction scales its result, so a round trip has to be multiplied by 2/n. The keeper tests
 * follow objects from a per-order free list to a user and back, first on one thread and then on
 * four.
 */
#include "Resampler/CDSPRealFFT.h"
#include "Resampler/CDSPRealFFTKeeper.h"
#include "Resampler/ooura_fft.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <thread>
#include <vector>

using namespace q4s;

namespace {

// Work areas for one call chain of rdft at length n. Both sizes follow from n: for n = 8, ip gets
// ceil(2 + 2) = 4 integers and w gets 5 doubles. The zero in ip[0] marks the tables as not yet
// built, so the first transform fills them and later ones of that length reuse them.
struct CWork {
    explicit CWork(int n) : ip(static_cast<size_t>(std::ceil(2 + std::sqrt(n / 2.0))), 0), w(n / 2 + 1) {}
    std::vector<int> ip;
    std::vector<double> w;
};

// The forward packing computed directly: R0, R(n/2), then (Rk, Ik) with
// Rk = sum x[j] cos(2 pi jk/n), Ik = sum x[j] sin(2 pi jk/n).
std::vector<double> naiveForward(const std::vector<double>& x)
{
    const int n = static_cast<int>(x.size());
    // One period of cosines and sines, looked up by index, so the double loop makes no
    // trigonometric calls.
    std::vector<double> c(n), s(n);
    for (int t = 0; t < n; t++) {
        c[t] = std::cos(2.0 * M_PI * t / n);
        s[t] = std::sin(2.0 * M_PI * t / n);
    }
    std::vector<double> out(n);
    for (int k = 0; k <= n / 2; k++) {
        long double re = 0;
        long double im = 0;
        for (int j = 0; j < n; j++) {
            // The angle repeats every n steps, so j * k is reduced to an index into that period:
            // for n = 8, j = 3, k = 3 the product 9 becomes entry 1.
            const int t = static_cast<int>((static_cast<long long>(j) * k) % n);
            re += static_cast<long double>(x[j]) * c[t];
            im += static_cast<long double>(x[j]) * s[t];
        }
        // The sine sums of bins 0 and n/2 vanish, so these two bins need one slot each and share
        // the first pair. That is how n/2 + 1 bins fit into n values.
        if (k == 0) {
            out[0] = static_cast<double>(re);
        } else if (k == n / 2) {
            out[1] = static_cast<double>(re);
        } else {
            out[2 * k] = static_cast<double>(re);
            out[2 * k + 1] = static_cast<double>(im);
        }
    }
    return out;
}

// The inverse written out: (a0 + a1 (-1)^j)/2 + sum (Rk cos + Ik sin).
std::vector<double> naiveInverse(const std::vector<double>& a)
{
    const int n = static_cast<int>(a.size());
    std::vector<double> c(n), s(n);
    for (int t = 0; t < n; t++) {
        c[t] = std::cos(2.0 * M_PI * t / n);
        s[t] = std::sin(2.0 * M_PI * t / n);
    }
    std::vector<double> out(n);
    for (int j = 0; j < n; j++) {
        // The two unpaired bins count half, which makes the result n/2 times the signal. For n = 2
        // and x = {3, 1} the spectrum is {4, 2}, and this line returns (4 + 2)/2 = 3 and (4 - 2)/2
        // = 1; the factor 2/n is 1 there.
        long double v = 0.5L * (a[0] + ((j & 1) != 0 ? -a[1] : a[1]));
        for (int k = 1; k < n / 2; k++) {
            const int t = static_cast<int>((static_cast<long long>(j) * k) % n);
            v += static_cast<long double>(a[2 * k]) * c[t] + static_cast<long double>(a[2 * k + 1]) * s[t];
        }
        out[j] = static_cast<double>(v);
    }
    return out;
}

// Largest magnitude, or 0 for an empty vector. The callers raise it to at least 1, so a small
// spectrum does not shrink the tolerance towards zero.
double maxAbs(const std::vector<double>& v)
{
    double m = 0;
    for (double x : v) {
        m = std::max(m, std::fabs(x));
    }
    return m;
}

} // namespace

// Every order the library transforms with: the sharpest kernels it designs take 8192 points.
class RealDFTOrders : public testing::TestWithParam<int> {};

TEST_P(RealDFTOrders, ForwardMatchesNaiveDFT)
{
    const int n = 1 << GetParam();
    // The seed depends only on n, so a failing length fails again with the same data.
    std::mt19937 rng(1234 + n);
    std::uniform_real_distribution<double> dist(-1.0, 1.0);
    std::vector<double> x(n);
    for (double& v : x) {
        v = dist(rng);
    }
    const std::vector<double> expected = naiveForward(x);
    std::vector<double> a = x;
    // A fresh work area for each length makes this call build its tables too.
    CWork work(n);
    ooura_fft::rdft(n, 1, a.data(), work.ip.data(), work.w.data());

    // Rounding grows with log n; the sum of n unit-size terms bounds the values.
    const double tol = 1e-15 * std::sqrt(static_cast<double>(n)) * (GetParam() + 1) * 4;
    for (int i = 0; i < n; i++) {
        ASSERT_NEAR(a[i], expected[i], tol * std::max(1.0, maxAbs(expected))) << "n=" << n << " i=" << i;
    }
}

// Any n real numbers are a valid packed spectrum, so random values go straight into the inverse
// without a forward pass first. An error in the forward direction therefore cannot hide one here.
TEST_P(RealDFTOrders, InverseMatchesNaiveAndRestoresInput)
{
    const int n = 1 << GetParam();
    std::mt19937 rng(99 + n);
    std::uniform_real_distribution<double> dist(-1.0, 1.0);
    std::vector<double> spec(n);
    for (double& v : spec) {
        v = dist(rng);
    }
    const std::vector<double> expected = naiveInverse(spec);
    std::vector<double> a = spec;
    CWork work(n);
    ooura_fft::rdft(n, -1, a.data(), work.ip.data(), work.w.data());
    const double tol = 1e-14 * std::sqrt(static_cast<double>(n)) * (GetParam() + 1);
    for (int i = 0; i < n; i++) {
        ASSERT_NEAR(a[i], expected[i], tol * std::max(1.0, maxAbs(expected))) << "n=" << n << " i=" << i;
    }
}

// Needs no reference sums: the two directions must undo each other up to the factor n/2. The
// second call finds the tables of the first in the shared work area.
TEST_P(RealDFTOrders, RoundTripWithTwoOverNScaling)
{
    const int n = 1 << GetParam();
    std::mt19937 rng(7 + n);
    std::uniform_real_distribution<double> dist(-1.0, 1.0);
    std::vector<double> x(n);
    for (double& v : x) {
        v = dist(rng);
    }
    std::vector<double> a = x;
    CWork work(n);
    ooura_fft::rdft(n, 1, a.data(), work.ip.data(), work.w.data());
    ooura_fft::rdft(n, -1, a.data(), work.ip.data(), work.w.data());
    for (int i = 0; i < n; i++) {
        ASSERT_NEAR(a[i] * 2.0 / n, x[i], 1e-14 * (GetParam() + 1)) << "n=" << n << " i=" << i;
    }
}

// Range leaves out its end, so the orders are 1 to 13 and the lengths 2 to 8192.
INSTANTIATE_TEST_SUITE_P(Orders, RealDFTOrders, testing::Range(1, 14));

TEST(RealDFT, UnitImpulseOfLengthEight)
{
    std::vector<double> a(8, 0.0);
    a[0] = 1.0;
    CWork work(8);
    ooura_fft::rdft(8, 1, a.data(), work.ip.data(), work.w.data());
    // An impulse at sample 0 meets cos 0 = 1 in each bin, so R0, R4 and R1 to R3 are 1; the odd
    // slots from 3 on hold the sine sums, which are 0.
    for (int i : {0, 1, 2, 4, 6}) {
        EXPECT_DOUBLE_EQ(a[i], 1.0) << i;
    }
    for (int i : {3, 5, 7}) {
        EXPECT_NEAR(a[i], 0.0, 1e-16) << i;
    }
    ooura_fft::rdft(8, -1, a.data(), work.ip.data(), work.w.data());
    // The unscaled inverse leaves 4 at sample 0, and 4 * 2/8 = 1.
    EXPECT_NEAR(a[0] * 2.0 / 8, 1.0, 1e-15);
    for (int i = 1; i < 8; i++) {
        EXPECT_NEAR(a[i] * 2.0 / 8, 0.0, 1e-15) << i;
    }
}

TEST(RealDFT, SignConventionOfTheSineTerms)
{
    // x[j] = sin(2 pi j/n): I1 = sum sin^2 = n/2 (positive), R1 = 0.
    const int n = 16;
    std::vector<double> a(n);
    for (int j = 0; j < n; j++) {
        a[j] = std::sin(2.0 * M_PI * j / n);
    }
    CWork work(n);
    ooura_fft::rdft(n, 1, a.data(), work.ip.data(), work.w.data());
    EXPECT_NEAR(a[2], 0.0, 1e-14);
    // Slot 3 is I1. A transform with the opposite sign in its exponent would give -8 here instead
    // of 8.
    EXPECT_NEAR(a[3], n / 2.0, 1e-13);
}

TEST(RealDFT, TablesAreRebuiltForAnotherLength)
{
    // The same work areas used for 64 points, then 16: ip[0] names the built length.
    std::vector<double> x(64);
    for (int i = 0; i < 64; i++) {
        x[i] = std::cos(0.3 * i) + 0.1 * i;
    }
    // Sized for the longer length, so the areas are large enough for the 16-point run as well.
    CWork work(64);
    std::vector<double> a = x;
    ooura_fft::rdft(64, 1, a.data(), work.ip.data(), work.w.data());
    std::vector<double> b(x.begin(), x.begin() + 16);
    // Computed before the transform, which overwrites b in place.
    const std::vector<double> expected = naiveForward(b);
    ooura_fft::rdft(16, 1, b.data(), work.ip.data(), work.w.data());
    for (int i = 0; i < 16; i++) {
        EXPECT_NEAR(b[i], expected[i], 1e-13) << i;
    }
}

TEST(DSPRealFFT, FieldsOfATransformObject)
{
    CDSPRealFFT fft(10);
    ASSERT_TRUE(fft.isValid());
    EXPECT_EQ(fft.order, 10);
    EXPECT_EQ(fft.len, 1024);
    EXPECT_DOUBLE_EQ(fft.invScale, 2.0 / 1024);
    // ceil(2 + 22.63) = 25 integers.
    EXPECT_EQ(fft.bitrevWork.getCount(), static_cast<int>(std::ceil(2 + std::sqrt(512.0))));
    EXPECT_EQ(fft.trigTable.getCount(), 512);
    // Still zero after construction: the tables are built by the first transform, not by the
    // constructor.
    EXPECT_EQ(fft.bitrevWork[0], 0);

    std::vector<double> x(1024);
    for (int i = 0; i < 1024; i++) {
        x[i] = std::sin(0.01 * i * i);
    }
    std::vector<double> a = x;
    fft.forward(a.data());
    fft.inverse(a.data());
    for (int i = 0; i < 1024; i++) {
        ASSERT_NEAR(a[i] * fft.invScale, x[i], 1e-13);
    }
}

TEST(DSPRealFFTKeeper, SameOrderUsersShareTheFreeListLastInFirstOut)
{
    const int order = 17; // an order no other test of this process uses
    // These plain pointers outlive the keepers below. They stay usable because a released object
    // is kept on the free list, not destroyed.
    CDSPRealFFT* first;
    CDSPRealFFT* second;
    {
        CDSPRealFFTKeeper a(order);
        CDSPRealFFTKeeper b(order);
        first = a.get();
        second = b.get();
        ASSERT_NE(first, nullptr);
        ASSERT_NE(second, nullptr);
        EXPECT_NE(first, second);
        EXPECT_EQ(first->order, order);
        EXPECT_EQ(first->len, 1 << order);
        // b is released first, then a: a's object ends on top.
    }
    ASSERT_EQ(CDSPRealFFTKeeper::FFTObjects[order], first);
    EXPECT_EQ(first->nextFree, second);
    EXPECT_EQ(second->nextFree, nullptr);

    // Taking an object removes the head of the list and clears its link, which leaves the second
    // object as the new head.
    CDSPRealFFTKeeper c(order);
    EXPECT_EQ(c.get(), first);
    EXPECT_EQ(c->nextFree, nullptr);
    EXPECT_EQ(CDSPRealFFTKeeper::FFTObjects[order], second);
}

// Orders on either side of the valid range yield a null object, so a user with an unchecked order
// must test get() before using it.
TEST(DSPRealFFTKeeper, RefusesOrdersOutsideTheLists)
{
    CDSPRealFFTKeeper none(0);
    EXPECT_EQ(none.get(), nullptr);
    CDSPRealFFTKeeper tooLarge(CDSPRealFFTKeeper::MaxOrder + 1);
    EXPECT_EQ(tooLarge.get(), nullptr);
}

TEST(DSPRealFFTKeeper, ConcurrentUsersNeverShareAnObject)
{
    const int order = 9;
    constexpr int Threads = 4;
    constexpr int Rounds = 200;
    std::vector<std::thread> threads;
    std::vector<int> failures(Threads, 0);
    for (int t = 0; t < Threads; t++) {
        // t is captured by value because the loop goes on changing it. Each thread writes only its
        // own element of failures, so the counters need no lock.
        threads.emplace_back([t, &failures] {
            std::vector<double> x(1 << order);
            for (int r = 0; r < Rounds; r++) {
                // Lives for one round, so objects are taken and returned 800 times across the four
                // threads.
                CDSPRealFFTKeeper k(order);
                // Each user writes its own signal through the object's tables; a shared
                // object would not corrupt it (tables are read-only once built), so the
                // ownership is checked through a marker in the object's work area.
                int* marker = k->bitrevWork.get() + k->bitrevWork.getCount() - 1;
                *marker = t + 1;
                for (int i = 0; i < (1 << order); i++) {
                    x[i] = (i % 7) - 3.0;
                }
                k->forward(x.data());
                if (*marker != t + 1) {
                    failures[t]++;
                }
            }
        });
    }
    // The counters may be read only after the joins, which order the threads' writes before the
    // checks.
    for (auto& th : threads) {
        th.join();
    }
    for (int t = 0; t < Threads; t++) {
        EXPECT_EQ(failures[t], 0) << t;
    }
}
