// Pins the exact output bits of the resampler: any change to the arithmetic of the
// transform, the convolver or the interpolator (an operation reordered, a fused
// multiply-add, a sum split differently) changes a hash here. Faster code must keep every
// bit; when a hash changes on purpose, the new value is a decision to record, not a fix.
// Every instruction-set level the processor has runs the same cases: all give the same bits.
#include "Resampler/CDSPRealFFT.h"
#include "Resampler/CDSPResampler16.h"
#include "Resampler/SimdLevel.h"
#include "Resampler/ooura_fft.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

using namespace q4s;

namespace {

// FNV-1a over the bit patterns of the samples and their count.
struct CBitHash {
    std::uint64_t h = 0xcbf29ce484222325ull;
    void add(std::uint64_t v)
    {
        for (int i = 0; i < 8; i++) {
            h ^= (v >> (8 * i)) & 0xff;
            h *= 0x100000001b3ull;
        }
    }
    void add(const double* p, std::size_t n)
    {
        for (std::size_t i = 0; i < n; i++) {
            add(std::bit_cast<std::uint64_t>(p[i]));
        }
    }
};

std::string hex(std::uint64_t v)
{
    char text[20];
    std::snprintf(text, sizeof(text), "0x%016llx", static_cast<unsigned long long>(v));
    return text;
}

// Band-limited-ish noise made with integer arithmetic and two multiplications, so that the
// input does not depend on the maths library.
std::vector<double> makeInput(std::size_t n)
{
    std::vector<double> x(n);
    std::uint64_t s = 0x9e3779b97f4a7c15ull;
    double lp = 0.0;
    for (std::size_t i = 0; i < n; i++) {
        s += 0x9e3779b97f4a7c15ull;
        std::uint64_t z = s;
        z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ull;
        z = (z ^ (z >> 27)) * 0x94d049bb133111ebull;
        z ^= z >> 31;
        const double u = static_cast<double>(z >> 11) * 0x1.0p-52 - 1.0; // [-1, 1)
        lp = 0.9 * lp + 0.1 * u;
        x[i] = 0.6 * lp + 0.2 * u;
    }
    return x;
}

constexpr int MaxInLen = 512;
// Odd sizes, none a divisor of another, so that block edges fall everywhere in the
// convolvers' hops and in the interpolator's ring.
constexpr int StreamBlocks[] = {509, 1, 127, 3, 255, 61, 511, 17, 313};

struct CGoldenCase {
    double src;
    double dst;
    std::uint64_t oneshotHash;
    std::uint64_t streamHash;
};

void PrintTo(const CGoldenCase& c, std::ostream* os)
{
    *os << c.src << " -> " << c.dst;
}

// One second of the source rate: long enough to cross many transform blocks and the
// interpolator's re-anchoring.
std::vector<double> inputOf(const CGoldenCase& c)
{
    return makeInput(static_cast<std::size_t>(c.src));
}

std::uint64_t oneshotHash(const CGoldenCase& c)
{
    std::vector<double> in = inputOf(c);
    const int outLen = static_cast<int>(static_cast<double>(in.size()) * c.dst / c.src);
    std::vector<double> out(static_cast<std::size_t>(outLen));
    CDSPResampler16 r(c.src, c.dst, MaxInLen, 2.0, 136.45, fprLinearPhase, true);
    EXPECT_TRUE(r.isValid());
    EXPECT_TRUE(r.oneshot(MaxInLen, in.data(), static_cast<int>(in.size()), out.data(), outLen));
    CBitHash h;
    h.add(static_cast<std::uint64_t>(outLen));
    h.add(out.data(), out.size());
    return h.h;
}

std::uint64_t streamHash(const CGoldenCase& c)
{
    const std::vector<double> in = inputOf(c);
    CDSPResampler16 r(c.src, c.dst, MaxInLen, 2.0, 136.45, fprLinearPhase, true);
    EXPECT_TRUE(r.isValid());
    std::vector<double> block(MaxInLen);
    CBitHash h;
    std::uint64_t total = 0;
    std::size_t pos = 0;
    for (int b = 0; pos < in.size(); b++) {
        const std::size_t want = static_cast<std::size_t>(StreamBlocks[b % std::size(StreamBlocks)]);
        const std::size_t len = want < in.size() - pos ? want : in.size() - pos;
        std::copy(in.begin() + static_cast<std::ptrdiff_t>(pos), in.begin() + static_cast<std::ptrdiff_t>(pos + len),
            block.begin());
        pos += len;
        double* op = nullptr;
        const int w = r.process(block.data(), static_cast<int>(len), op);
        h.add(op, static_cast<std::size_t>(w));
        total += static_cast<std::uint64_t>(w);
    }
    h.add(total);
    return h.h;
}

// Runs check once at every level the processor supports, then restores the best one.
template<class F>
void atEveryLevel(F check)
{
    for (ESimdLevel level : {simdSse2, simdAvx2, simdAvx512}) {
        if (!setSimdLevel(level)) {
            continue;
        }
        SCOPED_TRACE("instruction-set level " + std::to_string(level));
        check();
    }
    setSimdLevel(getBestSimdLevel());
}

} // namespace

class ResamplerGolden : public testing::TestWithParam<CGoldenCase> {};

TEST_P(ResamplerGolden, OutputBitsAreUnchanged)
{
    const CGoldenCase& c = GetParam();
    atEveryLevel([&c] {
        EXPECT_EQ(hex(oneshotHash(c)), hex(c.oneshotHash)) << "one-shot";
        EXPECT_EQ(hex(streamHash(c)), hex(c.streamHash)) << "streamed in odd blocks";
    });
}

// The ratios of the chain table: every kind of stage, alone and chained.
INSTANTIATE_TEST_SUITE_P(Chains, ResamplerGolden,
    testing::Values(
        CGoldenCase{44100, 48000, 0x733a5c1c1425b0abull, 0x8c62e40450a018b7ull},
        CGoldenCase{48000, 44100, 0xa2df029a38f6a1baull, 0x5dd89adda6656ce2ull},
        CGoldenCase{96000, 44100, 0x93fa187426f31b74ull, 0xd2da2391e7f7fe18ull},
        CGoldenCase{96000, 48000, 0x415d0c254eb2d240ull, 0xb0f0ebc838050efdull},
        CGoldenCase{192000, 44100, 0x4f98849734d41548ull, 0xf8da5a017d4547e8ull},
        CGoldenCase{192000, 48000, 0x605dcae0b3ba3275ull, 0x7b8b20537747dd85ull},
        CGoldenCase{384000, 44100, 0xa3152ff02f38398full, 0xef2077fdb040247dull},
        CGoldenCase{44100, 88200, 0x1da3fe3a3bb551cbull, 0x7e0d15c894aac60cull},
        CGoldenCase{44100, 176400, 0xd59c604a6971c33bull, 0x6ebbd06e68b73fc5ull},
        CGoldenCase{8000, 192000, 0x552bf63f2f364433ull, 0x63cebaf9bc227632ull}),
    [](const testing::TestParamInfo<CGoldenCase>& info) {
        return std::to_string(static_cast<long>(info.param.src)) + "_to_"
            + std::to_string(static_cast<long>(info.param.dst));
    });

// Hashes of the forward and the inverse transform of every length from 2 to 2^16, made by
// transform(order, sign, values).
template<class Transform>
void expectTransformBits(Transform transform)
{
    CBitHash forward;
    CBitHash inverse;
    for (int order = 1; order <= 16; order++) {
        const std::size_t n = std::size_t{1} << order;
        std::vector<double> a = makeInput(n);
        transform(order, 1, a.data());
        forward.add(a.data(), a.size());
        a = makeInput(n);
        transform(order, -1, a.data());
        inverse.add(a.data(), a.size());
    }
    EXPECT_EQ(hex(forward.h), hex(0x07f55cde7e5c3d64ull));
    EXPECT_EQ(hex(inverse.h), hex(0x8ffb5482de90f0cfull));
}

// The transform on its own, both ways, including lengths the chains above never use.
TEST(RealDFTGolden, OutputBitsAreUnchanged)
{
    atEveryLevel([] {
        expectTransformBits([](int order, int sign, double* a) {
            const int n = 1 << order;
            std::vector<int> ip(static_cast<std::size_t>(std::ceil(2 + std::sqrt(n / 2.0))), 0);
            std::vector<double> w(static_cast<std::size_t>(n / 2));
            ooura_fft::rdft(n, sign, a, ip.data(), w.data());
        });
    });
}

// The transform objects read their twiddles from a pass table: the same bits.
TEST(RealDFTGolden, TransformObjectsGiveTheSameBits)
{
    atEveryLevel([] {
        expectTransformBits([](int order, int sign, double* a) {
            CDSPRealFFT fft(order);
            ASSERT_TRUE(fft.isValid());
            EXPECT_EQ(fft.passTable.get() != nullptr, order >= 4) << order;
            if (sign > 0) {
                fft.forward(a);
            } else {
                fft.inverse(a);
            }
        });
    });
}

TEST(SimdLevel, EveryLevelUpToTheBestCanBeChosen)
{
    const ESimdLevel best = getBestSimdLevel();
    EXPECT_EQ(getSimdLevel(), best);
    EXPECT_TRUE(setSimdLevel(simdSse2));
    EXPECT_EQ(getSimdLevel(), simdSse2);
    EXPECT_FALSE(setSimdLevel(static_cast<ESimdLevel>(best + 1)));
    EXPECT_EQ(getSimdLevel(), simdSse2);
    EXPECT_FALSE(setSimdLevel(static_cast<ESimdLevel>(-1)));
    EXPECT_TRUE(setSimdLevel(best));
    EXPECT_EQ(getSimdLevel(), best);
}
