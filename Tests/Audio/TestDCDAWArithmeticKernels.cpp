// The element-wise kernels: one table of all 35 with a reference operation each, run on
// separate buffers at every output alignment of 0 to 7 samples, on overlapping buffers (the
// output one of the inputs, or one sample ahead of it), with NaN, signed zeros and count 0.
#include "DCDAWArithmeticKernels.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <string>
#include <vector>

namespace lumo {
namespace {

constexpr double NaN = std::numeric_limits<double>::quiet_NaN();
constexpr double Inf = std::numeric_limits<double>::infinity();

// Operands of one sample; x is the output's old value, k the record's value, a0 = a[0],
// c0 = c[0], c1 = c[1] (the scalars some kernels take from their blocks).
struct Operands {
    double x, a, b, c, d, k, a0, c0, c1;
};

struct KernelCase {
    const char* name;
    const CDCDAWFunction& f;
    int inputs; // data[1] .. data[inputs]
    std::function<double(const Operands&)> op;
};

double gt(double p, double q) { return p > q ? p : q; }
double lt(double p, double q) { return p < q ? p : q; }

const std::vector<KernelCase>& cases()
{
    static const std::vector<KernelCase> table = {
        {"copy", DCFunc_DCDAW_copy, 1, [](const Operands& o) { return o.a; }},
        {"fill0", DCFunc_DCDAW_fill0, 0, [](const Operands&) { return 0.0; }},
        {"fillc", DCFunc_DCDAW_fillc, 0, [](const Operands& o) { return o.k; }},
        {"filld", DCFunc_DCDAW_filld, 1, [](const Operands& o) { return o.a0; }},
        {"addc", DCFunc_DCDAW_addc, 1, [](const Operands& o) { return o.a + o.k; }},
        {"addcid", DCFunc_DCDAW_addcid, 1, [](const Operands& o) { return o.x + o.a0; }},
        {"add2", DCFunc_DCDAW_add2, 2, [](const Operands& o) { return o.a + o.b; }},
        {"add2i", DCFunc_DCDAW_add2i, 1, [](const Operands& o) { return o.x + o.a; }},
        {"add3", DCFunc_DCDAW_add3, 3, [](const Operands& o) { return o.a + o.b + o.c; }},
        {"add4", DCFunc_DCDAW_add4, 4, [](const Operands& o) { return o.a + o.b + o.c + o.d; }},
        {"sub2", DCFunc_DCDAW_sub2, 2, [](const Operands& o) { return o.a - o.b; }},
        {"add2mul", DCFunc_DCDAW_add2mul, 2, [](const Operands& o) { return (o.a + o.b) * o.k; }},
        {"add3mul", DCFunc_DCDAW_add3mul, 3, [](const Operands& o) { return (o.a + o.b + o.c) * o.k; }},
        {"add2mul1c", DCFunc_DCDAW_add2mul1c, 2, [](const Operands& o) { return o.a * o.k + o.b; }},
        {"add2mul1ci", DCFunc_DCDAW_add2mul1ci, 1, [](const Operands& o) { return o.a * o.k + o.x; }},
        {"mulc", DCFunc_DCDAW_mulc, 1, [](const Operands& o) { return o.a * o.k; }},
        {"mulci", DCFunc_DCDAW_mulci, 0, [](const Operands& o) { return o.x * o.k; }},
        {"mul2", DCFunc_DCDAW_mul2, 2, [](const Operands& o) { return o.a * o.b; }},
        {"mul2i", DCFunc_DCDAW_mul2i, 1, [](const Operands& o) { return o.x * o.a; }},
        {"mul2addi", DCFunc_DCDAW_mul2addi, 2, [](const Operands& o) { return o.a * o.b + o.x; }},
        {"div2", DCFunc_DCDAW_div2, 2, [](const Operands& o) { return o.a / o.b; }},
        {"max2", DCFunc_DCDAW_max2, 2, [](const Operands& o) { return gt(o.a, o.b); }},
        {"max2i", DCFunc_DCDAW_max2i, 1, [](const Operands& o) { return gt(o.a, o.x); }},
        {"max3", DCFunc_DCDAW_max3, 3, [](const Operands& o) { return gt(gt(o.a, o.b), o.c); }},
        {"max4", DCFunc_DCDAW_max4, 4, [](const Operands& o) { return gt(gt(o.a, o.b), gt(o.c, o.d)); }},
        {"min2", DCFunc_DCDAW_min2, 2, [](const Operands& o) { return lt(o.a, o.b); }},
        {"min3", DCFunc_DCDAW_min3, 3, [](const Operands& o) { return lt(lt(o.a, o.b), o.c); }},
        {"min4", DCFunc_DCDAW_min4, 4, [](const Operands& o) { return lt(lt(o.a, o.b), lt(o.c, o.d)); }},
        {"mix", DCFunc_DCDAW_mix, 2, [](const Operands& o) { return (o.a - o.b) * o.k + o.b; }},
        {"mix2", DCFunc_DCDAW_mix2, 3, [](const Operands& o) { return o.a * o.c0 + o.b * o.c1; }},
        {"mixb", DCFunc_DCDAW_mixb, 3, [](const Operands& o) { return (o.a - o.b) * o.c + o.b; }},
        {"mixbc", DCFunc_DCDAW_mixbc, 3, [](const Operands& o) { return ((o.a - o.b) * o.c + o.b) * o.k; }},
        {"abs", DCFunc_DCDAW_abs, 1, [](const Operands& o) { return std::fabs(o.a); }},
        {"sqrt", DCFunc_DCDAW_sqrt, 1, [](const Operands& o) { return std::sqrt(o.a); }},
        {"clip", DCFunc_DCDAW_clip, 1, [](const Operands& o) { return o.k < o.a ? o.k : (-o.k > o.a ? -o.k : o.a); }},
    };
    return table;
}

// NaN equals NaN (whatever its payload: the order of commutative operands is the compiler's),
// and otherwise bitwise, so that -0.0 differs from +0.0.
bool same(double p, double q)
{
    if (std::isnan(p) || std::isnan(q))
        return std::isnan(p) && std::isnan(q);
    return std::memcmp(&p, &q, sizeof p) == 0;
}

// Values with NaN, infinities, signed zeros, ties and negatives for square roots.
double sample(int block, int n)
{
    static const double special[] = {NaN, -0.0, 0.0, Inf, -Inf, 2.0, -3.0, 0.5, 1.0, -1.0};
    const int i = n * 7 + block * 3;
    if (i % 5 == 0)
        return special[(i / 5) % 10];
    return std::sin(0.37 * i + block) * 4.0;
}

// One memory area; every operand is an offset into it. The reference runs the table's
// operation sample by sample in increasing order on a copy, as the overlap rule reads.
struct Layout {
    int x;
    int in[4];
};

void check(const KernelCase& kc, const Layout& at, int count, double k, const std::string& label)
{
    std::vector<double> mem(256 + 16);
    for (size_t i = 0; i < mem.size(); ++i)
        mem[i] = sample(static_cast<int>(i) % 5, static_cast<int>(i));
    // mix2 takes its gains from c[0] and c[1]: keep them finite so the products tell.
    if (kc.inputs >= 3) {
        mem[static_cast<size_t>(at.in[2])] = 0.75;
        mem[static_cast<size_t>(at.in[2] + 1)] = -0.25;
    }
    std::vector<double> expected = mem;
    const double a0 = expected[static_cast<size_t>(at.in[0])];
    const double c0 = expected[static_cast<size_t>(at.in[2])];
    const double c1 = expected[static_cast<size_t>(at.in[2] + 1)];
    for (int n = 0; n < count; ++n) {
        auto v = [&](int i) { return expected[static_cast<size_t>(i + n)]; };
        const Operands o{v(at.x), v(at.in[0]), v(at.in[1]), v(at.in[2]), v(at.in[3]), k, a0, c0, c1};
        expected[static_cast<size_t>(at.x + n)] = kc.op(o);
    }

    CDCDAWSchedule s;
    s.function = &kc.f;
    s.count = count;
    s.value = k;
    s.data[0] = mem.data() + at.x;
    for (int i = 0; i < kc.inputs; ++i)
        s.data[i + 1] = mem.data() + at.in[i];
    kc.f.function(s);
    for (size_t i = 0; i < mem.size(); ++i)
        ASSERT_TRUE(same(mem[i], expected[i]))
            << kc.name << " " << label << " count " << count << " word " << i << ": " << mem[i] << " expected "
            << expected[i];
}

TEST(DCDAWArithmeticKernels, EveryKernelOnSeparateBuffersAtEveryAlignment)
{
    for (const KernelCase& kc : cases())
        for (int align = 0; align < 8; ++align)
            for (int count : {0, 1, 3, 8, 13, 29, 40}) {
                // Output at 2 + align (the area itself is 16-byte aligned by the allocator), inputs
                // well apart; the scalar gains of mix2 lie in c's own block.
                const Layout at{2 + align, {60, 110, 160, 210}};
                check(kc, at, count, 1.0, "separate, alignment " + std::to_string(align));
                check(kc, at, count, -0.5, "separate, k -0.5, alignment " + std::to_string(align));
            }
}

TEST(DCDAWArithmeticKernels, EveryKernelOnOverlappingBuffers)
{
    for (const KernelCase& kc : cases()) {
        if (kc.inputs == 0)
            continue;
        for (int count : {1, 5, 16, 33}) {
            // The output is input a; then a lies one sample behind the output, so a sequential run
            // reads values it has just written.
            check(kc, Layout{40, {40, 110, 160, 210}}, count, 2.0, "output is a");
            check(kc, Layout{41, {40, 110, 160, 210}}, count, 2.0, "a one behind");
            if (kc.inputs >= 2)
                check(kc, Layout{110, {40, 110, 160, 210}}, count, 2.0, "output is b");
        }
    }
}

TEST(DCDAWArithmeticKernels, NamedEdgeCases)
{
    auto run1 = [](const CDCDAWFunction& f, double a, double b, double k) {
        double x = 99.0, av = a, bv = b;
        CDCDAWSchedule s;
        s.count = 1;
        s.value = k;
        s.data[0] = &x;
        s.data[1] = &av;
        s.data[2] = &bv;
        f.function(s);
        return x;
    };
    EXPECT_TRUE(same(run1(DCFunc_DCDAW_abs, -0.0, 0, 0), 0.0));
    EXPECT_TRUE(std::isnan(run1(DCFunc_DCDAW_abs, NaN, 0, 0)));
    EXPECT_EQ(run1(DCFunc_DCDAW_clip, 2.0, 0, 1.0), 1.0);
    EXPECT_EQ(run1(DCFunc_DCDAW_clip, -3.0, 0, 1.0), -1.0);
    EXPECT_EQ(run1(DCFunc_DCDAW_clip, 0.5, 0, 1.0), 0.5);
    EXPECT_TRUE(std::isnan(run1(DCFunc_DCDAW_clip, NaN, 0, 1.0)));
    EXPECT_EQ(run1(DCFunc_DCDAW_max2, NaN, 3.0, 0), 3.0);
    EXPECT_TRUE(std::isnan(run1(DCFunc_DCDAW_max2, 3.0, NaN, 0)));
    EXPECT_EQ(run1(DCFunc_DCDAW_min2, NaN, 3.0, 0), 3.0);
    EXPECT_EQ(run1(DCFunc_DCDAW_mix, 5.0, 2.0, 0.0), 2.0);
    EXPECT_EQ(run1(DCFunc_DCDAW_div2, 1.0, 0.0, 0), Inf);
    EXPECT_EQ(run1(DCFunc_DCDAW_div2, -1.0, 0.0, 0), -Inf);
    EXPECT_TRUE(std::isnan(run1(DCFunc_DCDAW_div2, 0.0, 0.0, 0)));
    // max2i keeps x when a is NaN.
    EXPECT_EQ(run1(DCFunc_DCDAW_max2i, NaN, 0, 0), 99.0);
}

TEST(DCDAWArithmeticKernels, NegativeCountWritesNothing)
{
    for (const KernelCase& kc : cases()) {
        std::vector<double> mem(64, 1.5);
        CDCDAWSchedule s;
        s.count = -4;
        s.value = 3.0;
        for (int i = 0; i < 5; ++i)
            s.data[i] = mem.data() + 8 * i;
        kc.f.function(s);
        for (double v : mem)
            ASSERT_EQ(v, 1.5) << kc.name;
    }
}

TEST(DCDAWArithmeticKernels, DescriptorsCountTheirBlocks)
{
    for (const KernelCase& kc : cases()) {
        EXPECT_EQ(std::string(kc.f.name), std::string("DCDAW_") + kc.name);
        // mix2 reads its gains from a third block; the in-place kernels hold one block fewer.
        EXPECT_EQ(kc.f.blockCount, kc.inputs + 1) << kc.name;
        EXPECT_EQ(kc.f.writeMask, 1) << kc.name;
    }
    EXPECT_EQ(cases().size(), 35u);
}

} // namespace
} // namespace lumo
