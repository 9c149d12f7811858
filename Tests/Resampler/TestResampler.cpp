/*
 * Builds resamplers for many rate pairs and checks both the chain they choose and the samples they
 * deliver. A chain is a row of filter stages, each able to double or halve the rate, followed by a
 * fractional interpolator where those steps do not reach the target. Signals go through it either
 * block by block with process, which keeps history between calls, or whole with oneshot, which
 * returns a requested number of samples. Later tests cover requests at and beyond the accepted
 * limits and construction on several threads at once.
 */
#include "Resampler/CDSPFIRFilter.h"
#include "Resampler/CDSPRealFFTKeeper.h"
#include "Resampler/CDSPResampler16.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <thread>
#include <vector>

using namespace q4s;

namespace {

// Expected properties of one filter stage; the attenuation is left out because the test expects
// the same 136.45 throughout.
struct CStageSpec {
    int up;
    int down;
    double normFreq;
    double transBand;
    double gain;
};

// One rate pair with the chain it must produce, stages in the order the signal passes them.
struct CChainCase {
    double src;
    double dst;
    std::vector<CStageSpec> stages;
    double interpSrc; // 0: no interpolator
    double interpDst;
};

// Found by googletest through the type's namespace, so a failure shows the two rates instead of
// the raw bytes of the struct.
void PrintTo(const CChainCase& c, std::ostream* os)
{
    *os << c.src << " -> " << c.dst;
}

// Fixes the design values that the expected stage tables rely on. The object comes from new and
// belongs to the caller, so the tests put it into a keeper at once.
CDSPResampler16* make(double src, double dst, int maxInLen = 512)
{
    return new CDSPResampler16(src, dst, maxInLen, 2.0, 136.45, fprLinearPhase, true);
}

// Takes the input by value because the resampler wants a writable pointer, so a caller's signal
// can be used again. The output starts at -7, a value that would stand out if a sample were left
// unwritten. The check is an EXPECT because a fatal assertion cannot be used in a function that
// returns a value.
std::vector<double> oneshot(CDSPResampler16& r, std::vector<double> in, int outLen)
{
    std::vector<double> out(static_cast<size_t>(outLen), -7.0);
    EXPECT_TRUE(r.oneshot(512, in.data(), static_cast<int>(in.size()), out.data(), outLen));
    return out;
}

} // namespace

class ResamplerChains : public testing::TestWithParam<CChainCase> {};

TEST_P(ResamplerChains, BuildsTheChainOfTheRatio)
{
    const CChainCase& c = GetParam();
    CPtrKeeper<CDSPResampler16*> r(make(c.src, c.dst));
    ASSERT_TRUE(r->isValid());
    // Fatal on purpose: the loop below indexes the expected stages by the actual count.
    ASSERT_EQ(r->getStageCount(), static_cast<int>(c.stages.size()));
    for (int i = 0; i < r->getStageCount(); i++) {
        const CDSPBlockConvolver* s = r->getStage(i);
        const CStageSpec& e = c.stages[static_cast<size_t>(i)];
        EXPECT_EQ(s->getUpFactor(), e.up) << i;
        EXPECT_EQ(s->getDownFactor(), e.down) << i;
        // This value is a computed quotient, such as 44100 / 96000 = 0.459375, so it is compared
        // with a few units of rounding allowed; the other figures must match exactly.
        EXPECT_DOUBLE_EQ(s->getFilter()->normFreq, e.normFreq) << i;
        EXPECT_EQ(s->getFilter()->transBand, e.transBand) << i;
        EXPECT_EQ(s->getFilter()->stopAtten, 136.45) << i;
        EXPECT_EQ(s->getFilter()->gain, e.gain) << i;
        EXPECT_EQ(s->getLatencyFrac(), 0.0) << i;
    }
    if (c.interpSrc == 0.0) {
        EXPECT_EQ(r->getInterpolator(), nullptr);
    } else {
        ASSERT_NE(r->getInterpolator(), nullptr);
        EXPECT_EQ(r->getInterpolator()->getSrcRate(), c.interpSrc);
        EXPECT_EQ(r->getInterpolator()->getDstRate(), c.interpDst);
        EXPECT_EQ(r->getInterpolator()->getStartOffset(), 0.0);
    }
    EXPECT_EQ(r->getLatency(), 0);
    EXPECT_EQ(r->getLatencyFrac(), 0.0);
    EXPECT_EQ(r->getMaxOutLen(512), 0);
}

// 44100 to 48000 doubles to 88200 and interpolates down from there. 192000 to 44100 halves to
// 96000, filters at that rate with the cutoff 44100 / 96000 and interpolates the rest. 8000 to
// 192000 is a factor of 24, not a power of two, so it doubles once and leaves 16000 to 192000 to
// the interpolator. A doubling stage has gain 2 to make up for the zeros between its input
// samples.
INSTANTIATE_TEST_SUITE_P(Table, ResamplerChains,
    testing::Values(CChainCase{44100, 48000, {{2, 1, 0.5, 2.0, 2.0}}, 88200, 48000},
        CChainCase{48000, 44100, {{2, 1, 0.459375, 2.0, 2.0}}, 96000, 44100},
        CChainCase{96000, 44100, {{1, 1, 0.459375, 2.0, 1.0}}, 96000, 44100},
        CChainCase{96000, 48000, {{1, 2, 0.5, 2.0, 1.0}}, 0, 0},
        CChainCase{192000, 44100, {{1, 2, 0.5, 34.0, 1.0}, {1, 1, 0.459375, 2.0, 1.0}}, 96000, 44100},
        CChainCase{192000, 48000, {{1, 2, 0.5, 34.0, 1.0}, {1, 2, 0.5, 2.0, 1.0}}, 0, 0},
        CChainCase{384000, 44100,
            {{1, 2, 0.5, 45.0, 1.0}, {1, 2, 0.5, 34.0, 1.0}, {1, 1, 0.459375, 2.0, 1.0}}, 96000, 44100},
        CChainCase{44100, 88200, {{2, 1, 0.5, 2.0, 2.0}}, 0, 0},
        CChainCase{44100, 176400, {{2, 1, 0.5, 2.0, 2.0}, {2, 1, 0.5, 34.0, 2.0}}, 0, 0},
        CChainCase{8000, 192000, {{2, 1, 0.5, 2.0, 2.0}}, 16000, 192000}),
    [](const testing::TestParamInfo<CChainCase>& info) {
        // Test names may not contain a decimal point, so the rates are cut to integers first:
        // 44100_to_48000.
        return std::to_string(static_cast<long>(info.param.src)) + "_to_"
            + std::to_string(static_cast<long>(info.param.dst));
    });

TEST(Resampler, WithoutPowerOfTwoStagesAnInterpolatorFinishesTheChain)
{
    // The last argument turns the power-of-two shortcuts off. The doubling stage already arrives
    // at 88200, yet an interpolator with equal rates on both sides still follows.
    CDSPResampler16 up(44100, 88200, 512, 2.0, 136.45, fprLinearPhase, false);
    ASSERT_TRUE(up.isValid());
    EXPECT_EQ(up.getStageCount(), 1);
    ASSERT_NE(up.getInterpolator(), nullptr);
    EXPECT_EQ(up.getInterpolator()->getSrcRate(), 88200.0);
    CDSPResampler16 down(96000, 48000, 512, 2.0, 136.45, fprLinearPhase, false);
    ASSERT_TRUE(down.isValid());
    // With the shortcut off the stage only filters, and the halving is left to the interpolator.
    EXPECT_EQ(down.getStage(0)->getDownFactor(), 1);
    ASSERT_NE(down.getInterpolator(), nullptr);
}

TEST(Resampler, EqualRatesPassTheInputThrough)
{
    CPtrKeeper<CDSPResampler16*> r(make(48000, 48000));
    ASSERT_TRUE(r->isValid());
    EXPECT_EQ(r->getStageCount(), 0);
    std::vector<double> in = {1, 2, 3, 4, 5};
    // process sets this pointer itself. With equal rates it points at the caller's own buffer and
    // nothing is copied, so the output lives only as long as the input does.
    double* op = nullptr;
    EXPECT_EQ(r->process(in.data(), 5, op), 5);
    EXPECT_EQ(op, in.data());
    EXPECT_EQ(in[4], 5.0);

    // oneshot has to meet the requested length even without stages: a longer request is padded
    // with zeros, a shorter one is cut.
    const std::vector<double> out = oneshot(*r, {1, 2, 3}, 6);
    EXPECT_EQ(out, (std::vector<double>{1, 2, 3, 0, 0, 0}));
    EXPECT_EQ(oneshot(*r, {1, 2, 3, 4, 5}, 2), (std::vector<double>{1, 2}));
}

TEST(Resampler, ImpulseFrom96To48GivesTheDecimatedRightHalfOfTheKernel)
{
    CPtrKeeper<CDSPResampler16*> r(make(96000, 48000));
    ASSERT_TRUE(r->isValid());
    const CDSPFIRFilter* f = r->getStage(0)->getFilter();
    // The spectrum covers twice the kernel's block, so the transform needs one order more: with
    // kernelBits = 10, n is 2048 and the order 11.
    const int n = 2 << f->kernelBits;
    // A copy, because the inverse works in place and the filter's own spectrum must stay intact.
    std::vector<double> taps(f->kernelSpectrum.get(), f->kernelSpectrum.get() + n);
    CDSPRealFFTKeeper fft(f->kernelBits + 1);
    // The result is compared as it comes out, without the factor 2/n, so the stored spectrum must
    // already carry that scaling.
    fft->inverse(taps.data());

    std::vector<double> in(2000, 0.0);
    in[0] = 1.0;
    const std::vector<double> out = oneshot(*r, in, 1500);
    // Equal to the kernel's taps up to what the decimation drops of the impulse's
    // spectrum above the stop-band edge.
    for (int k = 0; k <= 270; k++) {
        // The stage keeps every second sample, so output 3 meets tap 6 and output 270 meets tap
        // 540.
        ASSERT_NEAR(out[k], taps[2 * k], 1e-9) << k;
    }
    // Past the reach of the kernel the response must be silent.
    for (int k = 271; k < 1500; k++) {
        ASSERT_NEAR(out[k], 0.0, 1e-9) << k;
    }
}

TEST(Resampler, ConstantInputComesOutUnchanged)
{
    const double ratios[][2] = {{44100, 48000}, {48000, 44100}, {96000, 48000}, {96000, 44100},
        {192000, 44100}, {8000, 192000}, {44100, 176400}, {22050, 96000}};
    for (const auto& rr : ratios) {
        CPtrKeeper<CDSPResampler16*> r(make(rr[0], rr[1]));
        ASSERT_TRUE(r->isValid());
        const int inLen = 12000;
        // Rounded to the nearest sample: 12000 * 48000 / 44100 = 13061.2 gives 13061.
        const int outLen = static_cast<int>(std::lround(inLen * rr[1] / rr[0]));
        const std::vector<double> out = oneshot(*r, std::vector<double>(inLen, 0.75), outLen);
        // Away from the start and the end, where the kernels reach into silence. A constant's
        // images are suppressed by the stop band, so it passes to within 136.45 dB.
        const int margin = static_cast<int>(2500 * std::max(1.0, rr[1] / rr[0]));
        // The margin is counted in output samples and so grows with an upward ratio: 8000 to
        // 192000 skips 60000 of 288000 at each end. The tolerance is 0.75 * 1.5e-7, about 1.1e-7.
        for (int k = margin; k < outLen - margin; k++) {
            ASSERT_NEAR(out[k], 0.75, 0.75 * std::pow(10.0, -136.45 / 20)) << rr[0] << "->" << rr[1] << " k=" << k;
        }
    }
}

TEST(Resampler, OneshotDeliversExactlyTheRequestedLengthAndDecaysToZero)
{
    CPtrKeeper<CDSPResampler16*> r(make(44100, 48000));
    std::vector<double> in(3000);
    for (int i = 0; i < 3000; i++) {
        in[i] = std::sin(i * 0.1);
    }
    const int outLen = 9000; // far more than the input alone yields
    // Sixteen extra elements hold a marker value that shows a write past the requested length.
    std::vector<double> out(outLen + 16, 123.0);
    std::vector<double> copy = in;
    ASSERT_TRUE(r->oneshot(512, copy.data(), 3000, out.data(), outLen));
    for (int k = outLen; k < outLen + 16; k++) {
        EXPECT_EQ(out[k], 123.0) << "written past the requested length";
    }
    // The tail: the filters' decay, then silence once no block holds any input.
    for (int k = 7000; k < outLen; k++) {
        ASSERT_EQ(out[k], 0.0) << k;
    }
    double energy = 0.0;
    // 3000 input samples last 3000 * 48000 / 44100 = 3265.3 outputs, so output 3266 is the first
    // one after the input's end. Energy there shows that the filters' tail is delivered and not
    // cut off with the input.
    for (int k = 3266; k < 3300; k++) {
        energy += out[k] * out[k];
    }
    EXPECT_GT(energy, 0.0);
}

// History left over from the first run would change the start of the second. Both runs cut the
// signal into the same chunks, so the results can be compared for exact equality.
TEST(Resampler, OneshotTwiceGivesTheSameResult)
{
    for (const auto& rr : {std::pair{44100.0, 48000.0}, std::pair{96000.0, 48000.0}, std::pair{192000.0, 44100.0}}) {
        CPtrKeeper<CDSPResampler16*> r(make(rr.first, rr.second));
        std::vector<double> in(5000);
        for (int i = 0; i < 5000; i++) {
            in[i] = std::sin(i * 0.03) + 0.1 * std::cos(i * 1.3);
        }
        const int outLen = static_cast<int>(5000 * rr.second / rr.first);
        const std::vector<double> a = oneshot(*r, in, outLen);
        const std::vector<double> b = oneshot(*r, in, outLen);
        EXPECT_EQ(a, b) << rr.first << "->" << rr.second;
        // And the same as a fresh resampler.
        CPtrKeeper<CDSPResampler16*> fresh(make(rr.first, rr.second));
        EXPECT_EQ(oneshot(*fresh, in, outLen), a);
    }
}

TEST(Resampler, ProcessInBlocksMatchesOneshot)
{
    CPtrKeeper<CDSPResampler16*> r(make(48000, 44100, 256));
    std::vector<double> in(6000);
    for (int i = 0; i < 6000; i++) {
        in[i] = std::sin(i * 0.07);
    }
    std::vector<double> streamed;
    for (int pos = 0; pos < 6000; pos += 256) {
        // The last block is shorter: 23 blocks of 256 cover 5888 samples and 112 remain.
        std::vector<double> block(in.begin() + pos, in.begin() + std::min(6000, pos + 256));
        double* op = nullptr;
        const int w = r->process(block.data(), static_cast<int>(block.size()), op);
        // The samples are copied out before the next call, since op refers to storage the test
        // does not own.
        streamed.insert(streamed.end(), op, op + w);
    }
    // Drops the history that streaming left behind, so the whole-signal run starts from silence.
    r->clear();
    // Asks only for what streaming has released so far; the tail still held in the filters is not
    // part of the comparison.
    const std::vector<double> whole = oneshot(*r, in, static_cast<int>(streamed.size()));
    ASSERT_EQ(whole.size(), streamed.size());
    for (size_t k = 0; k < whole.size(); k++) {
        ASSERT_NEAR(whole[k], streamed[k], 1e-12) << k;
    }
}

// The requirement is worked out backwards: the interpolator says how much input it needs for an
// output position, and the stage before it is then asked for that many samples of its own output.
TEST(Resampler, InputLengthBeforeFirstOutputIsComposedFromTheStages)
{
    CPtrKeeper<CDSPResampler16*> down(make(96000, 48000));
    // A halving stage without an interpolator delivers its first sample once one full hop of input
    // is in.
    EXPECT_EQ(down->getInLenBeforeOutStart(0), down->getStage(0)->getHopLen());
    CPtrKeeper<CDSPResampler16*> up(make(44100, 48000));
    const int v = up->getInterpolator()->getInLenBeforeOutStart(10);
    EXPECT_EQ(up->getInLenBeforeOutStart(10), up->getStage(0)->getInLenBeforeOutStart(v));
}

// Requests the chain cannot serve are refused at construction; the rest of the API then
// produces nothing and reports failure instead of writing past its tables or dividing by 0.
struct CRefusal {
    // Also becomes the test's name, so it must be unique and made of letters, digits or
    // underscores.
    const char* name;
    double src;
    double dst;
    int maxInLen;
    double transBand;
    double stopAtten;
    // Whether construction must succeed; it also selects which half of the test runs.
    bool valid;
};

void PrintTo(const CRefusal& c, std::ostream* os)
{
    *os << c.name;
}

class ResamplerLimits : public testing::TestWithParam<CRefusal> {};

TEST_P(ResamplerLimits, RefusesOrAcceptsAtTheLimits)
{
    const CRefusal c = GetParam();
    CDSPResampler16 r(c.src, c.dst, c.maxInLen, c.transBand, c.stopAtten, fprLinearPhase, true);
    // Fatal, because the calls that follow differ between a refused and an accepted resampler.
    ASSERT_EQ(r.isValid(), c.valid) << c.name << " " << c.src << "->" << c.dst << " len " << c.maxInLen;
    EXPECT_LE(r.getStageCount(), CDSPResampler16::MaxStages);

    std::vector<double> in(600, 1.0);
    std::vector<double> out(64, 5.0);
    if (!c.valid) {
        double* op = nullptr;
        EXPECT_EQ(r.process(in.data(), 100, op), 0);
        EXPECT_FALSE(r.oneshot(512, in.data(), 600, out.data(), 64));
        // The buffer held 5.0 before: a refused resampler still clears the output, so a caller
        // that ignores the result gets silence.
        for (double v : out) {
            EXPECT_EQ(v, 0.0);
        }
        return;
    }
    // A usable chain at the limit: DC passes through once the start's ringing has decayed.
    const double ratio = c.dst / c.src;
    // Gives the chain more input than the requested output covers, so the probe lies well inside
    // the signal. At a ratio of 256 there are 2000 inputs and 384000 outputs, with the probe at
    // output 256000, which is input 1000. Going down, 511999 to 1000 takes 1279997 inputs for 2000
    // outputs.
    const int inLen = ratio >= 1.0 ? 2000 : static_cast<int>(2500 / ratio);
    const int outLen = ratio >= 1.0 ? static_cast<int>(1500 * ratio) : 2000;
    const int probe = ratio >= 1.0 ? static_cast<int>(1000 * ratio) : 1000;
    std::vector<double> src(static_cast<size_t>(inLen), 1.0);
    std::vector<double> res(static_cast<size_t>(outLen));
    ASSERT_TRUE(r.oneshot(c.maxInLen, src.data(), inLen, res.data(), outLen));
    // Twice the stop-band level: about 3e-7 at 136.45 dB, but 0.007 at 49 dB.
    EXPECT_NEAR(res[static_cast<size_t>(probe)], 1.0, 2.0 * std::pow(10.0, -c.stopAtten / 20));
}

// NaN makes every ordered comparison false, so a check such as rate <= 0 would let it through.
// Each of the four floating-point arguments is therefore tried with it.
constexpr double NaN = std::numeric_limits<double>::quiet_NaN();
constexpr double Inf = std::numeric_limits<double>::infinity();

// Many cases come in pairs around a limit, such as 255999 and 256001 for the largest upward ratio,
// so a limit that moves by one step shows up. The last case combines the widest band with the
// lowest attenuation, both still accepted.
INSTANTIATE_TEST_SUITE_P(Cases, ResamplerLimits,
    testing::Values(
        // rates
        CRefusal{"ZeroSource", 0, 48000, 512, 2, 136.45, false}, CRefusal{"ZeroDestination", 48000, 0, 512, 2, 136.45, false},
        CRefusal{"NegativeSource", -44100, 48000, 512, 2, 136.45, false}, CRefusal{"NegativeDestination", 44100, -48000, 512, 2, 136.45, false},
        CRefusal{"NaNSource", NaN, 48000, 512, 2, 136.45, false}, CRefusal{"NaNDestination", 44100, NaN, 512, 2, 136.45, false},
        CRefusal{"InfiniteSource", Inf, 48000, 512, 2, 136.45, false}, CRefusal{"InfiniteDestination", 44100, Inf, 512, 2, 136.45, false},
        CRefusal{"BothNaN", NaN, NaN, 512, 2, 136.45, false},
        // ratios: 2^8 up is the last power of two that fits eight stages, 2^9 needs nine
        CRefusal{"Up256PowerOfTwo", 1000, 256000, 512, 2, 136.45, true}, CRefusal{"Up512PowerOfTwo", 1000, 512000, 512, 2, 136.45, false},
        CRefusal{"UpAbove256", 1000, 256001, 512, 2, 136.45, false}, CRefusal{"UpBelow256", 1000, 255999, 512, 2, 136.45, true},
        // down: below 512 takes seven half-band stages and the final one, 512 would need nine
        CRefusal{"DownBelow512", 511999, 1000, 512, 2, 136.45, true}, CRefusal{"Down512", 512000, 1000, 512, 2, 136.45, false},
        CRefusal{"DownHuge", 1e9, 1000, 512, 2, 136.45, false},
        // block lengths
        CRefusal{"ZeroBlock", 44100, 48000, 0, 2, 136.45, false}, CRefusal{"NegativeBlock", 44100, 48000, -5, 2, 136.45, false},
        CRefusal{"BlockAboveLimit", 44100, 48000, CDSPResampler16::MaxInLenLimit + 1, 2, 136.45, false},
        CRefusal{"BlockOfOne", 44100, 48000, 1, 2, 136.45, true},
        // design span
        CRefusal{"ZeroBand", 44100, 48000, 512, 0, 136.45, false}, CRefusal{"NaNBand", 44100, 48000, 512, NaN, 136.45, false},
        CRefusal{"BandAbove45", 44100, 48000, 512, 46, 136.45, false}, CRefusal{"AttenBelow49", 44100, 48000, 512, 2, 48, false},
        CRefusal{"AttenAbove225", 44100, 48000, 512, 2, 226, false}, CRefusal{"NaNAtten", 44100, 48000, 512, 2, NaN, false},
        CRefusal{"WidestBandLowestAtten", 44100, 48000, 512, 45, 49, true}),
    [](const testing::TestParamInfo<CRefusal>& info) { return std::string(info.param.name); });

// Eight doublings give exactly 256, so no interpolator is needed. The downward ratio is just short
// of 512, also uses eight stages and still needs an interpolator for the remainder.
TEST(Resampler, StageTableIsFullAtTheLimits)
{
    CDSPResampler16 up(1000, 256000, 512, 2.0, 136.45, fprLinearPhase, true);
    ASSERT_TRUE(up.isValid());
    EXPECT_EQ(up.getStageCount(), 8);
    EXPECT_EQ(up.getInterpolator(), nullptr);
    CDSPResampler16 down(511999, 1000, 512, 2.0, 136.45, fprLinearPhase, true);
    ASSERT_TRUE(down.isValid());
    EXPECT_EQ(down.getStageCount(), 8);
    EXPECT_NE(down.getInterpolator(), nullptr);
}

TEST(Resampler, RefusesBlocksLongerThanDeclared)
{
    CPtrKeeper<CDSPResampler16*> r(make(44100, 48000, 100));
    std::vector<double> in(101, 1.0);
    double* op = nullptr;
    EXPECT_EQ(r->process(in.data(), 101, op), 0);
    // The pointer is set even when the block is refused, so only the returned count tells whether
    // there is output.
    EXPECT_EQ(op, in.data());
    // oneshot caps its chunks at the declared length instead.
    std::vector<double> out(500);
    std::vector<double> sig(1000, 1.0);
    EXPECT_TRUE(r->oneshot(4096, sig.data(), 1000, out.data(), 500));
    // Output 400 lies near input 367, far from both ends of the constant signal.
    EXPECT_NEAR(out[400], 1.0, 1e-9);
}

TEST(Resampler, OneshotRefusesUnusableArguments)
{
    CPtrKeeper<CDSPResampler16*> r(make(44100, 48000));
    std::vector<double> in(100, 1.0);
    std::vector<double> out(10, 3.0);
    // With a usable output buffer but an unusable chunk length, the call fails and still zeroes
    // the output.
    EXPECT_FALSE(r->oneshot(0, in.data(), 100, out.data(), 10));
    EXPECT_EQ(out[0], 0.0);
    EXPECT_FALSE(r->oneshot(512, nullptr, 100, out.data(), 10));
    EXPECT_FALSE(r->oneshot(512, in.data(), -1, out.data(), 10));
    // An output length below 1 is no result: refused, nothing written.
    std::fill(out.begin(), out.end(), 3.0);
    EXPECT_FALSE(r->oneshot(512, in.data(), 100, out.data(), 0));
    EXPECT_FALSE(r->oneshot(512, in.data(), 100, out.data(), -3));
    EXPECT_FALSE(r->oneshot(512, in.data(), 100, nullptr, 10));
    EXPECT_EQ(out[0], 3.0);
    // No input at all: silence of the requested length.
    std::fill(out.begin(), out.end(), 3.0);
    // An empty input is valid, unlike a negative length or a null pointer, and succeeds.
    EXPECT_TRUE(r->oneshot(512, in.data(), 0, out.data(), 10));
    for (double v : out) {
        EXPECT_EQ(v, 0.0);
    }
}

TEST(Resampler, ResamplersBuiltOnSeveralThreadsAgreeWithOneThread)
{
    // Construction and destruction share the filter cache and the transform lists.
    const double ratios[][2] = {{44100, 48000}, {96000, 48000}, {48000, 44100}, {192000, 44100}};
    std::vector<double> in(3000);
    for (int i = 0; i < 3000; i++) {
        in[i] = std::sin(i * 0.05) + 0.2 * std::sin(i * 0.9);
    }
    // Reference results are computed before any thread starts, so they come from undisturbed
    // construction.
    std::vector<std::vector<double>> expected;
    for (const auto& rr : ratios) {
        CPtrKeeper<CDSPResampler16*> r(make(rr[0], rr[1]));
        expected.push_back(oneshot(*r, in, 2000));
    }
    constexpr int Threads = 4;
    std::vector<int> mismatches(Threads, 0);
    std::vector<std::thread> threads;
    for (int t = 0; t < Threads; t++) {
        threads.emplace_back([&, t] {
            for (int round = 0; round < 6; round++) {
                // Shifts the ratio by one each round, so a thread meets all four within its six
                // rounds: thread 1 takes 1, 2, 3, 0, 1, 2. Threads in the same round use different
                // ratios, while overlapping rounds can request the same filter at once.
                const int which = (t + round) % 4;
                // Built and destroyed inside the round, so both ends of its life run against the
                // other threads.
                CDSPResampler16 r(ratios[which][0], ratios[which][1], 512, 2.0, 136.45, fprLinearPhase, true);
                // The input is shared by the threads and oneshot takes a writable pointer, so each
                // run works on its own copy.
                std::vector<double> copy = in;
                std::vector<double> out(2000);
                if (!r.isValid() || !r.oneshot(512, copy.data(), 3000, out.data(), 2000)
                    || out != expected[static_cast<size_t>(which)]) {
                    mismatches[static_cast<size_t>(t)]++;
                }
            }
        });
    }
    // After the joins the mismatch counters, one per thread, can be read without a lock.
    for (auto& th : threads) {
        th.join();
    }
    for (int t = 0; t < Threads; t++) {
        EXPECT_EQ(mismatches[static_cast<size_t>(t)], 0) << t;
    }
}
