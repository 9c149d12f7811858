// The IIR filter kernels: glide lengths, the glide itself against a model written from the
// formulas (weights from cos(j pi / N) directly, not the oscillator), chaining of changes, the
// shape kernels against the general one, and the first-order kernels against their transfer
// functions.
#include "DCDAWFilterKernels.h"

#include "AllocationCounter.h"
#include "NonFiniteSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

namespace lumo {
namespace {

using testsupport::AllocationCounter;
using Coeffs = std::array<double, 5>; // b0, b1, b2, a1, a2

constexpr double Pi = 3.141592653589793;

// A low-pass and a peaking section (from the cookbook formulas at 48 kHz), stable and distinct.
const Coeffs LowPassA = {0.0039160, 0.0078320, 0.0039160, -1.8153396, 0.8310036};
// Both low-pass sets keep b1 = 2 b0 and b2 = b0 (2 x 0.0618851 = 0.1237702), so they can also be
// run through the low-pass shape kernel.
const Coeffs LowPassB = {0.0618851, 0.1237702, 0.0618851, -1.1429805, 0.4128016};
const Coeffs Peak = {1.0324, -1.8724, 0.8712, -1.8724, 0.9036};

// A linear congruential generator whose unsigned arithmetic wraps, so a given seed yields the same
// samples on each run. The top 24 bits divided by 2^23, less 1, give values from -1 up to but not
// including 1.
std::vector<double> noise(int n, unsigned seed = 1)
{
    std::vector<double> v(static_cast<size_t>(n));
    for (double& x : v) {
        seed = seed * 1664525u + 1013904223u;
        x = static_cast<double>(seed >> 8) / 8388608.0 - 1.0;
    }
    return v;
}

// Runs kernels directly on a schedule record.
struct Runner {
    // Record layout of the initialisation and update kernels: block 0 is the state, block 1 the
    // coefficients, count the number of coefficients and value the sample rate. Updates can pass a
    // rate of 0 because they glide over the length that initialisation stored in the state.
    static void setup(const CDCDAWFunction& f, void* state, const double* coeffs, int count, double rate)
    {
        CDCDAWSchedule s;
        s.count = count;
        s.value = rate;
        s.data[0] = static_cast<double*>(state);
        // The record holds plain double pointers, so the cast is needed to pass constant
        // coefficients.
        s.data[1] = const_cast<double*>(coeffs);
        f.function(s);
    }
    // Record layout of the filtering kernels: block 0 is the output, block 1 the state, block 2
    // the input, and count is in samples. It differs from setup, where the state is block 0.
    static void process(const CDCDAWFunction& f, void* state, const double* in, double* out, int count)
    {
        CDCDAWSchedule s;
        s.count = count;
        s.data[0] = out;
        s.data[1] = static_cast<double*>(state);
        s.data[2] = const_cast<double*>(in);
        f.function(s);
    }
};

// A section with its own state, initialised on construction. The state carries over from one run
// to the next, so successive runs act as successive blocks of one signal, and an update between
// them takes effect at the first sample of the next run. The kernel is held by reference, so its
// descriptor must outlive the object.
struct Biquad {
    explicit Biquad(const Coeffs& c, double rate = 48000.0, const CDCDAWFunction& f = DCFunc_DCDAW_fltbiqcommon)
        : kernel(f)
    {
        Runner::setup(DCFunc_DCDAW_fltbiqi, &st, c.data(), 5, rate);
    }
    void update(const Coeffs& c) { Runner::setup(DCFunc_DCDAW_fltbiqu, &st, c.data(), 5, 0.0); }
    std::vector<double> run(const std::vector<double>& in)
    {
        std::vector<double> out(in.size());
        Runner::process(kernel, &st, in.data(), out.data(), static_cast<int>(in.size()));
        return out;
    }
    CDCDAWBiquadState st{};
    const CDCDAWFunction& kernel;
};

// The biquad as the formulas read: two direct-form-II filters during a glide, weights
// 0.5 -+ 0.5 cos(j pi / N), changes chained after the running glide.
struct BiquadModel {
    // The length is taken from the section under test, so the model checks the course of a glide
    // and not its duration. A model that gets updates needs a length of at least 1.
    BiquadModel(const Coeffs& c, int n) : cur(c), length(n) {}
    // Uses the denominator with its usual signs and subtracts it, whereas the section stores a1
    // and a2 negated. The two delay values are passed by reference so that the same code can
    // advance either filter of a glide.
    static double filter(const Coeffs& c, double x, double& w1, double& w2)
    {
        const double w = x - c[3] * w1 - c[4] * w2;
        const double y = c[0] * w + c[1] * w1 + c[2] * w2;
        w2 = w1;
        w1 = w;
        return y;
    }
    void update(const Coeffs& c)
    {
        // A change during a glide is only parked, and a later one overwrites it, so just the last
        // survives.
        if (left > 0) {
            pending = c;
            hasPending = true;
            return;
        }
        tgt = c;
        // The outgoing filter starts from a copy of the current delay values. From here on both
        // filters see the same input but keep separate states.
        o1 = w1;
        o2 = w2;
        j = 0;
        left = length;
    }
    double step(double x)
    {
        if (left == 0)
            return filter(cur, x, w1, w2);
        // At j = 0 the cosine term is 0.5, so the new weight is 0 and the old weight 1, and the
        // glide starts without a step. At j = length / 2 both weights are 0.5; the new one comes
        // close to 1 at the last sample.
        const double s = 0.5 * std::cos(j * Pi / length);
        const double cn = 0.5 - s, co = 0.5 + s;
        Coeffs g;
        // The incoming filter does not run on the target coefficients at once: its own set moves
        // from cur to tgt with the same weights that later mix the two outputs.
        for (int i = 0; i < 5; ++i)
            g[i] = cn * tgt[i] + co * cur[i];
        const double yg = filter(g, x, w1, w2);
        // The outgoing filter keeps the unmoved old coefficients on its own delay values, which
        // are dropped when the glide ends; w1 and w2 carry on.
        const double yo = filter(cur, x, o1, o2);
        ++j;
        // With left at 0 and cur already replaced, update takes its starting branch, so a parked
        // change begins gliding at the very next sample. The output below still uses the weights
        // of the glide that has just ended, because they were computed before j was reset.
        if (--left == 0) {
            cur = tgt;
            if (hasPending) {
                hasPending = false;
                update(pending);
            }
        }
        return cn * yg + co * yo;
    }
    Coeffs cur, tgt{}, pending{};
    bool hasPending = false;
    int length, left = 0, j = 0;
    double w1 = 0, w2 = 0, o1 = 0, o2 = 0;
};

void expectNear(const std::vector<double>& a, const std::vector<double>& b, double tol, const char* what)
{
    // A failed assertion here returns from this helper only, so the calling test goes on. Checking
    // the sizes first keeps the index valid for both vectors.
    ASSERT_EQ(a.size(), b.size());
    for (size_t i = 0; i < a.size(); ++i)
        ASSERT_NEAR(a[i], b[i], tol) << what << " at sample " << i;
}

TEST(DCDAWFilterKernels, GlideLengthsFollowTheRate)
{
    struct Case {
        double rate;
        int biquad, firstOrder;
    };
    // 0.025 x 44100 = 1102.5 rounds away from zero.
    for (const Case& c : {Case{44100.0, 1103, 662}, Case{48000.0, 1200, 720}, Case{96000.0, 2400, 1440}}) {
        // The expected numbers are 0.025 s for the biquad and 0.015 s for the first-order section:
        // at 48000 Hz that is 1200 and 720 samples, at 44100 Hz 661.5 rounds up to 662.
        Biquad b(LowPassA, c.rate);
        EXPECT_EQ(b.st.length, c.biquad) << c.rate;
        b.update(LowPassB);
        EXPECT_EQ(b.st.left, c.biquad);
        // Stops one sample short of the end: the old coefficients must still be in cur, and only
        // the last sample of the glide moves the target there.
        b.run(std::vector<double>(static_cast<size_t>(c.biquad - 1), 0.1));
        EXPECT_EQ(b.st.left, 1);
        EXPECT_EQ(b.st.cur[CDCDAWBiquadState::B0], LowPassA[0]);
        b.run({0.1});
        EXPECT_EQ(b.st.left, 0);
        EXPECT_EQ(b.st.cur[CDCDAWBiquadState::B0], LowPassB[0]);
        EXPECT_EQ(b.st.cur[CDCDAWBiquadState::A1], -LowPassB[3]);

        CDCDAWFirstOrderState f{};
        // The first-order set is b0, b1, a1, so -0.8 is the feedback coefficient.
        const double lp[3] = {0.2, 0.0, -0.8};
        Runner::setup(DCFunc_DCDAW_fltlphp1i, &f, lp, 3, c.rate);
        EXPECT_EQ(f.length, c.firstOrder);
        Runner::setup(DCFunc_DCDAW_fltlphp1u, &f, lp, 3, 0.0);
        EXPECT_EQ(f.left, c.firstOrder);
    }
}

TEST(DCDAWFilterKernels, InitialisationStoresNegatedDenominatorAndNoGlide)
{
    Biquad b(Peak);
    EXPECT_EQ(b.st.cur[CDCDAWBiquadState::B0], Peak[0]);
    EXPECT_EQ(b.st.cur[CDCDAWBiquadState::B1], Peak[1]);
    EXPECT_EQ(b.st.cur[CDCDAWBiquadState::B2], Peak[2]);
    EXPECT_EQ(b.st.cur[CDCDAWBiquadState::A1], -Peak[3]);
    EXPECT_EQ(b.st.cur[CDCDAWBiquadState::A2], -Peak[4]);
    EXPECT_EQ(b.st.left, 0);
    EXPECT_EQ(b.st.pending, 0);

    // The first call filters with the initial coefficients only.
    const std::vector<double> in = noise(300);
    // No update is ever given to this model, so it stays on the steady path and its glide length
    // plays no part.
    BiquadModel model(Peak, b.st.length);
    std::vector<double> expected;
    for (double x : in)
        expected.push_back(model.step(x));
    expectNear(b.run(in), expected, 1e-12, "first call");
}

// A state block comes from the pool as its last user left it: initialisation alone must make
// it a section at rest, or the end-of-block check finds the old glide state and resets the filter.
TEST(DCDAWFilterKernels, InitialisationOverAUsedStateBlockLeavesNothingOfIt)
{
    CDCDAWBiquadState st;
    std::memset(static_cast<void*>(&st), 0xFF, sizeof st); // every double a NaN
    Runner::setup(DCFunc_DCDAW_fltbiqi, &st, Peak.data(), 5, 48000.0);
    const std::vector<double> in = noise(300);
    BiquadModel model(Peak, st.length);
    std::vector<double> expected, got;
    for (double x : in)
        expected.push_back(model.step(x));
    // Three calls of 100 samples make the end-of-block step run three times. The input length has
    // to be a multiple of 100, since each call processes a full block.
    for (size_t from = 0; from < in.size(); from += 100) {
        std::vector<double> out(100);
        Runner::process(DCFunc_DCDAW_fltbiqcommon, &st, in.data() + from, out.data(), 100);
        got.insert(got.end(), out.begin(), out.end());
    }
    expectNear(got, expected, 1e-12, "three blocks after a used state");
}

TEST(DCDAWFilterKernels, GlideMatchesTheModelAcrossBlocksAndEndsMidBlock)
{
    const int rate = 44100;
    Biquad b(LowPassA, rate);
    BiquadModel model(LowPassA, b.st.length);
    const std::vector<double> in = noise(4000, 7);
    std::vector<double> got, expected;
    size_t at = 0;
    // Blocks of 512: the glide of 1103 samples starting in block 1 ends inside block 3.
    for (int block = 0; at < in.size(); ++block) {
        // The change falls on sample 512, and 1103 samples later the glide has used blocks 1 and 2
        // (1024 samples) and 79 samples of block 3. The rest of that block is filtered steadily by
        // the same call.
        if (block == 1) {
            b.update(LowPassB);
            model.update(LowPassB);
        }
        // The last block is shorter, 4000 - 7 x 512 = 416 samples, so the kernel also meets a
        // count other than 512.
        const size_t n = std::min<size_t>(512, in.size() - at);
        const std::vector<double> part(in.begin() + static_cast<long>(at), in.begin() + static_cast<long>(at + n));
        const std::vector<double> out = b.run(part);
        got.insert(got.end(), out.begin(), out.end());
        for (double x : part)
            expected.push_back(model.step(x));
        at += n;
    }
    // The tolerance is wider than the 1e-12 of the steady runs because the weights here come from
    // a direct cosine and may differ from the kernel's in rounding.
    expectNear(got, expected, 1e-9, "glide");
    EXPECT_EQ(b.st.left, 0);

    // After the glide the section is exactly the new filter continuing from its state.
    BiquadModel plain(LowPassB, 1);
    // The delay values are copied from the section itself, so this comparison tests only the
    // coefficients and the recursion after the glide, free of any difference built up during it.
    plain.w1 = b.st.w1;
    plain.w2 = b.st.w2;
    const std::vector<double> more = noise(64, 9);
    std::vector<double> ref;
    for (double x : more)
        ref.push_back(plain.step(x));
    expectNear(b.run(more), ref, 1e-12, "after the glide");
}

TEST(DCDAWFilterKernels, EqualUpdateStillGlidesWithoutAudibleChange)
{
    Biquad glided(Peak), steady(Peak);
    const std::vector<double> in = noise(2000, 3);
    glided.update(Peak);
    // Equal coefficients are not taken as a reason to skip the glide. The two weights add up to 1
    // and both filters start from the same state, so the mixed output equals the steady one up to
    // rounding.
    EXPECT_EQ(glided.st.left, glided.st.length);
    expectNear(glided.run(in), steady.run(in), 1e-12, "equal update");
    EXPECT_EQ(glided.st.left, 0);
}

TEST(DCDAWFilterKernels, ChangesDuringAGlideChainOnlyTheLast)
{
    Biquad b(LowPassA);
    BiquadModel model(LowPassA, b.st.length);
    const Coeffs ignored = {0.5, 0.0, 0.0, 0.0, 0.0};
    b.update(LowPassB);
    model.update(LowPassB);
    const std::vector<double> in = noise(5000, 11);
    std::vector<double> got = b.run(std::vector<double>(in.begin(), in.begin() + 100));
    // These three changes arrive 100 samples into a glide of 1200. Each replaces the parked one,
    // so neither the first nor the second may ever be heard.
    b.update(ignored);
    b.update(Peak);
    b.update(LowPassA);
    // The model gets its second change before its first sample and the section after 100 samples.
    // This makes no difference, as a parked change is looked at only when the running glide ends.
    model.update(LowPassA);
    EXPECT_EQ(b.st.pending, 1);
    EXPECT_EQ(b.st.pend[CDCDAWBiquadState::B0], LowPassA[0]);
    EXPECT_EQ(b.st.tgt[CDCDAWBiquadState::B0], LowPassB[0]); // the running glide keeps its destination
    const std::vector<double> rest = b.run(std::vector<double>(in.begin() + 100, in.end()));
    got.insert(got.end(), rest.begin(), rest.end());
    std::vector<double> expected;
    // The first glide covers samples 0 to 1199 and the chained one 1200 to 2399, so 5000 samples
    // include both and a long steady stretch after them.
    for (double x : in)
        expected.push_back(model.step(x));
    expectNear(got, expected, 1e-9, "chained glide");
    EXPECT_EQ(b.st.pending, 0);
    EXPECT_EQ(b.st.cur[CDCDAWBiquadState::B0], LowPassA[0]);
}

TEST(DCDAWFilterKernels, ShapeKernelsEqualTheGeneralKernel)
{
    struct Case {
        const char* name;
        const CDCDAWFunction& kernel;
        Coeffs a, b; // numerators of the kernel's shape
    };
    // Gains for the numerators below: high-pass is (g, -2g, g), band-pass (g, 0, -g), and notch
    // has equal outer terms with a free middle one. Gliding forms weighted sums of two sets of one
    // shape, which keep that shape, so a shape kernel can match the general one during a glide
    // too.
    const double g = 0.3, h = 0.7;
    const Case cases[] = {
        {"lp", DCFunc_DCDAW_fltbiqlp, LowPassA, LowPassB},
        {"hp", DCFunc_DCDAW_fltbiqhp, {g, -2 * g, g, -1.2, 0.5}, {h, -2 * h, h, -0.4, 0.2}},
        {"bp", DCFunc_DCDAW_fltbiqbp, {g, 0.0, -g, -1.2, 0.5}, {h, 0.0, -h, -0.4, 0.2}},
        {"notch", DCFunc_DCDAW_fltbiqnotch, {g, 0.4, g, -1.2, 0.5}, {h, -0.9, h, -0.4, 0.2}},
    };
    for (const Case& c : cases) {
        Biquad shaped(c.a, 48000.0, c.kernel), general(c.a, 48000.0, DCFunc_DCDAW_fltbiqcommon);
        const std::vector<double> in = noise(3000, 5);
        // The head of 700 samples is steady; the tail of 2300 holds the whole glide of 1200
        // samples and the steady filter after it.
        const std::vector<double> head(in.begin(), in.begin() + 700), tail(in.begin() + 700, in.end());
        expectNear(shaped.run(head), general.run(head), 1e-12, c.name);
        shaped.update(c.b);
        general.update(c.b);
        expectNear(shaped.run(tail), general.run(tail), 1e-12, c.name);
    }
}

// y[n] = b0 x[n] + b1 x[n-1] - a1 y[n-1]
std::vector<double> firstOrderReference(double b0, double b1, double a1, const std::vector<double>& in)
{
    std::vector<double> out;
    // Starts at rest, matching the zeroed state the kernels are given.
    double x1 = 0.0, y1 = 0.0;
    for (double x : in) {
        const double y = b0 * x + b1 * x1 - a1 * y1;
        out.push_back(y);
        x1 = x;
        y1 = y;
    }
    return out;
}

TEST(DCDAWFilterKernels, FirstOrderKernelsRealiseTheirTransferFunctions)
{
    // The kernels track a low-pass value m += (x - m) P with P = 1 + a1, here 0.13, which gives b0
    // = 1 + a1 and b1 = 0. The high-pass is x - m, which gives b0 = -a1 and b1 = a1. The version
    // with gain multiplies that by b1 / a1, so its numerator becomes -b1, b1.
    const double a1 = -0.87, b1g = 0.61;
    struct Case {
        const char* name;
        const CDCDAWFunction& kernel;
        double b0, b1; // the coefficient set the kernel assumes
    };
    const Case cases[] = {
        {"lp1", DCFunc_DCDAW_fltlp1, 1.0 + a1, 0.0},
        {"hp1", DCFunc_DCDAW_flthp1, -a1, a1},
        {"hp1g", DCFunc_DCDAW_flthp1g, -b1g, b1g},
    };
    // A linear filter at rest is fully described by its impulse response, so one impulse is enough
    // to compare the transfer functions.
    std::vector<double> impulse(64, 0.0);
    impulse[0] = 1.0;
    for (const Case& c : cases) {
        CDCDAWFirstOrderState st{};
        const double coeffs[3] = {c.b0, c.b1, a1};
        Runner::setup(DCFunc_DCDAW_fltlphp1i, &st, coeffs, 3, 48000.0);
        EXPECT_DOUBLE_EQ(st.P, 1.0 + a1) << c.name;
        std::vector<double> out(impulse.size());
        Runner::process(c.kernel, &st, impulse.data(), out.data(), static_cast<int>(out.size()));
        expectNear(out, firstOrderReference(c.b0, c.b1, a1, impulse), 1e-14, c.name);
    }
}

TEST(DCDAWFilterKernels, FirstOrderGlideMovesCoefficientsAlongTheCosine)
{
    // P = 1 + a1 moves from 0.1 to 0.7 and the gain b1 / a1 from about -0.44 to -2.67, so both
    // values of the state change visibly. The b0 entries do not enter the reference below.
    const double from[3] = {0.0, 0.4, -0.9}, to[3] = {0.0, 0.8, -0.3};
    CDCDAWFirstOrderState st{};
    Runner::setup(DCFunc_DCDAW_fltlphp1i, &st, from, 3, 44100.0);
    const int n = st.length;
    const std::vector<double> in = noise(n + 200, 13);
    Runner::setup(DCFunc_DCDAW_fltlphp1u, &st, to, 3, 0.0);
    // The second update arrives while the first glide has not yet run a sample, so it is parked
    // and starts after n samples, leading back to the initial set.
    Runner::setup(DCFunc_DCDAW_fltlphp1u, &st, from, 3, 0.0); // chained, back again
    std::vector<double> out(in.size());
    Runner::process(DCFunc_DCDAW_flthp1g, &st, in.data(), out.data(), static_cast<int>(in.size()));

    double P = 1.0 + from[2], G = from[1] / from[2], tP = 1.0 + to[2], tG = to[1] / to[2];
    double m = 0.0;
    int j = 0;
    for (size_t i = 0; i < in.size(); ++i, ++j) {
        // Swapping start and target turns the reference round for the way back, while m runs on
        // unbroken.
        if (j == n) { // the chained change starts where the first ends
            std::swap(P, tP);
            std::swap(G, tG);
            j = 0;
        }
        const double s = 0.5 * std::cos(j * Pi / n);
        const double p = (0.5 - s) * tP + (0.5 + s) * P;
        const double g = (0.5 - s) * tG + (0.5 + s) * G;
        // Unlike the biquad, this section runs a single filter whose coefficients move. The output
        // uses m after its update, so the order of these two steps matters.
        m = m + (in[i] - m) * p;
        ASSERT_NEAR(out[i], (in[i] - m) * g, 1e-9) << i;
    }
    // At 44100 Hz n is 662 and the input has 862 samples, so 200 samples of the second glide are
    // done and 462 remain.
    EXPECT_EQ(st.left, 2 * n - static_cast<int>(in.size()));
}

TEST(DCDAWFilterKernels, InputAndOutputMayBeOneBlock)
{
    Biquad separate(Peak), inPlace(Peak);
    std::vector<double> in = noise(1500, 17);
    separate.update(LowPassB);
    inPlace.update(LowPassB);
    // This must come before the in-place run, which overwrites the input. The 1500 samples cover
    // the glide of 1200 and the steady part after it.
    const std::vector<double> expected = separate.run(in);
    Runner::process(DCFunc_DCDAW_fltbiqcommon, &inPlace.st, in.data(), in.data(), static_cast<int>(in.size()));
    // A tolerance of zero demands identical samples: sharing the block may not alter even the
    // rounding.
    expectNear(in, expected, 0.0, "in place");
}

// A NaN or an infinity in the input leaves the section at the end of its block, steady or
// while a glide runs (both filters of the glide then hold it), for every shape.
TEST(DCDAWFilterKernels, NonFiniteInputLeavesTheStateAtTheEndOfItsBlock)
{
    using namespace testsupport;
    constexpr int Block = 64;
    const std::vector<double> clean = noise(Block * 16, 23);
    const double g = 0.3;
    struct Shape {
        const char* name;
        const CDCDAWFunction& kernel;
        Coeffs a, b;
    };
    const Shape shapes[] = {
        {"common", DCFunc_DCDAW_fltbiqcommon, Peak, LowPassB},
        {"lp", DCFunc_DCDAW_fltbiqlp, LowPassA, LowPassB},
        {"hp", DCFunc_DCDAW_fltbiqhp, {g, -2 * g, g, -1.2, 0.5}, {g, -2 * g, g, -0.4, 0.2}},
        {"bp", DCFunc_DCDAW_fltbiqbp, {g, 0.0, -g, -1.2, 0.5}, {g, 0.0, -g, -0.4, 0.2}},
        {"notch", DCFunc_DCDAW_fltbiqnotch, {g, 0.4, g, -1.2, 0.5}, {g, -0.9, g, -0.4, 0.2}},
    };
    // Each run starts from a fresh section, so nothing from an earlier spoilt signal can carry
    // over. The update comes at the second block; its glide of 1200 samples is still running when
    // the 1024 samples end.
    const auto runBiquad = [&](const Shape& shape, bool glide, const std::vector<double>& in) {
        Biquad b(shape.a, 48000.0, shape.kernel);
        std::vector<double> out(in.size());
        for (size_t at = 0; at < in.size(); at += Block) {
            if (glide && at == Block)
                b.update(shape.b);
            Runner::process(shape.kernel, &b.st, in.data() + at, out.data() + at, Block);
        }
        return out;
    };
    struct FirstOrder {
        const char* name;
        const CDCDAWFunction& kernel;
    };
    const FirstOrder firstOrders[] = {
        {"lp1", DCFunc_DCDAW_fltlp1}, {"hp1", DCFunc_DCDAW_flthp1}, {"hp1g", DCFunc_DCDAW_flthp1g}};
    // The same scheme for the first-order kernels, whose 720-sample glide ends at sample 784,
    // inside the signal.
    const auto runFirstOrder = [&](const FirstOrder& f, bool glide, const std::vector<double>& in) {
        const double from[3] = {0.0, 0.4, -0.9}, to[3] = {0.0, 0.8, -0.3};
        CDCDAWFirstOrderState st{};
        Runner::setup(DCFunc_DCDAW_fltlphp1i, &st, from, 3, 48000.0);
        std::vector<double> out(in.size());
        for (size_t at = 0; at < in.size(); at += Block) {
            if (glide && at == Block)
                Runner::setup(DCFunc_DCDAW_fltlphp1u, &st, to, 3, 0.0);
            Runner::process(f.kernel, &st, in.data() + at, out.data() + at, Block);
        }
        return out;
    };
    for (double bad : NonFiniteValues)
        for (size_t at : badPositions(Block))
            for (bool glide : {false, true}) {
                std::vector<double> spoilt = clean;
                spoilt[at] = bad;
                const std::string where = nonFiniteName(bad) + " at " + std::to_string(at) + (glide ? " gliding" : "");
                // The helper compares the clean and the spoilt output and returns a text; an empty
                // one means no fault, and any other is printed along with the shape, the bad value
                // and its position.
                for (const Shape& shape : shapes)
                    EXPECT_EQ(healingFault(runBiquad(shape, glide, clean), runBiquad(shape, glide, spoilt), at, Block),
                              "")
                        << shape.name << ", " << where;
                for (const FirstOrder& f : firstOrders)
                    EXPECT_EQ(healingFault(runFirstOrder(f, glide, clean), runFirstOrder(f, glide, spoilt), at, Block),
                              "")
                        << f.name << ", " << where;
            }
}

TEST(DCDAWFilterKernels, RateBelowOneGlideSampleTakesChangesAtOnce)
{
    // The length rounds to 0, so a change has to be copied straight into cur. Glide weights would
    // divide by this length, which is why no glide may start.
    Biquad b(LowPassA, 10.0); // 0.25 samples: no glide
    EXPECT_EQ(b.st.length, 0);
    b.update(LowPassB);
    EXPECT_EQ(b.st.left, 0);
    EXPECT_EQ(b.st.cur[CDCDAWBiquadState::B0], LowPassB[0]);
    const std::vector<double> out = b.run(noise(32));
    for (double v : out)
        EXPECT_TRUE(std::isfinite(v));
}

TEST(DCDAWFilterKernels, RunThroughTheContextWithoutAllocating)
{
    CDCDAWContext context;
    CDSPBlockManager* pool = context.getBlockManager(0);
    // The block from the pool is sized in bytes, and the initialisation kernel scheduled below
    // sets up the section before the first filtering.
    CDSPBlockRef state(pool->alloc(static_cast<int>(sizeof(CDCDAWBiquadState))));
    CDSPBlockRef coeffs(pool->allocSamples(5));
    CDSPBlockRef io(pool->allocSamples(512));
    for (int i = 0; i < 5; ++i)
        coeffs.data()[i] = LowPassA[static_cast<size_t>(i)];
    const std::vector<double> in = noise(512);
    std::copy(in.begin(), in.end(), io.data());
    context.scheduleFunctionVal1w1r(DCFunc_DCDAW_fltbiqi, 5, 48000.0, state.get(), coeffs.get());
    auto process = [&] {
        CDCDAWSchedule* s = context.takeSchedule(DCFunc_DCDAW_fltbiqlp, 512, 0.0);
        // The same block is set as output and input, so the section filters in place. All three
        // blocks are set anew each time, because the record is reused between runs.
        s->setBlock(0, io.get());
        s->setBlock(1, state.get());
        s->setBlock(2, io.get());
        context.runSchedule(s);
    };
    process(); // warm-up: the record
    LUMO_REQUIRE_ALLOCATION_COUNTER();
    AllocationCounter counter;
    // Even the same coefficients start a glide, so the measured part covers the update, a glide of
    // 1200 samples and, within 4 x 512 = 2048 samples, its end.
    context.scheduleFunctionVal1w1r(DCFunc_DCDAW_fltbiqu, 5, 48000.0, state.get(), coeffs.get());
    for (int i = 0; i < 4; ++i)
        process();
    EXPECT_TRUE(counter.isQuiet()) << counter.describe();
    // Only the holder in this test is left, so each run gave back the references its record took.
    EXPECT_EQ(state.get().refCount(), 1);
}

TEST(DCDAWFilterKernels, DescriptorsAreNamedAfterTheirKernels)
{
    struct Case {
        const CDCDAWFunction& f;
        const char* name;
        // Setup kernels have two blocks (state, coefficients) and mask 1; filtering kernels have
        // three (output, state, input) and mask 3, as they change the state as well as the output.
        int blocks, mask;
    };
    const Case cases[] = {
        {DCFunc_DCDAW_fltbiqi, "DCDAW_fltbiqi", 2, 1},          {DCFunc_DCDAW_fltbiqu, "DCDAW_fltbiqu", 2, 1},
        {DCFunc_DCDAW_fltbiqi2, "DCDAW_fltbiqi", 2, 1},         {DCFunc_DCDAW_fltbiqu2, "DCDAW_fltbiqu", 2, 1},
        {DCFunc_DCDAW_fltbiqcommon, "DCDAW_fltbiqcommon", 3, 3}, {DCFunc_DCDAW_fltbiqcommon2, "DCDAW_fltbiqcommon", 3, 3},
        {DCFunc_DCDAW_fltbiqlp, "DCDAW_fltbiqlp", 3, 3},         {DCFunc_DCDAW_fltbiqhp, "DCDAW_fltbiqhp", 3, 3},
        {DCFunc_DCDAW_fltbiqbp, "DCDAW_fltbiqbp", 3, 3},         {DCFunc_DCDAW_fltbiqnotch, "DCDAW_fltbiqnotch", 3, 3},
        {DCFunc_DCDAW_fltlphp1i, "DCDAW_fltlphp1i", 2, 1},       {DCFunc_DCDAW_fltlphp1u, "DCDAW_fltlphp1u", 2, 1},
        {DCFunc_DCDAW_fltlp1, "DCDAW_fltlp1", 3, 3},             {DCFunc_DCDAW_flthp1, "DCDAW_flthp1", 3, 3},
        {DCFunc_DCDAW_flthp1g, "DCDAW_flthp1g", 3, 3},
    };
    for (const Case& c : cases) {
        EXPECT_STREQ(c.f.name, c.name);
        EXPECT_EQ(c.f.blockCount, c.blocks) << c.name;
        EXPECT_EQ(c.f.writeMask, c.mask) << c.name;
    }
    // The descriptors ending in 2 are objects of their own that share the name and the function of
    // their counterparts, so neither the name nor the function pointer tells them apart, only the
    // address.
    EXPECT_NE(&DCFunc_DCDAW_fltbiqcommon, &DCFunc_DCDAW_fltbiqcommon2);
    EXPECT_EQ(DCFunc_DCDAW_fltbiqcommon.function, DCFunc_DCDAW_fltbiqcommon2.function);
}

} // namespace
} // namespace lumo
