// Impulse auto-gain: the generator, the level of known impulses, the averaging of channels,
// the limits and the impulses that reach them.
#include "CDSPConvolverAG.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>
#include <string>
#include <vector>

namespace lumo {
namespace {

using Channels = CDSPConvolverAG::CChannels;

// Appends one channel and copies the samples into its own buffer, so the vector passed in may be a
// temporary.
void addChannel(Channels& channels, const std::vector<double>& samples)
{
    CBuffer<double, 48, CLumoMemAllocator>& ch = channels.add();
    ch.allocinit(static_cast<int>(samples.size()));
    for (size_t i = 0; i < samples.size(); ++i)
        ch.getPtr()[i] = samples[i];
}

// The outer vector holds one entry per channel. The channels and the calculator are built anew on
// each call, so no state passes from one gain to the next and results can be compared exactly.
double gainOf(const std::vector<std::vector<double>>& impulse, double rate = 48000.0)
{
    Channels channels;
    for (const std::vector<double>& samples : impulse)
        addChannel(channels, samples);
    CDSPConvolverAG ag;
    return ag.calculate(channels, rate);
}

TEST(DSPConvolverAG, GeneratorGivesThePublishedSequence)
{
    // The published check of the universal generator: seeds 1802 and 9373 give this state;
    // after 20000 draws the next six, times 2^24, are these integers.
    CDSPConvolverAG::CRandom random(12, 34, 56, 78);
    for (int i = 0; i < 20000; ++i)
        random.next();
    // Multiplying by 2^24 only shifts the exponent of a double, so the comparison can be exact.
    const double expected[] = { 6533892.0, 14220222.0, 7275067.0, 6172232.0, 8354498.0, 10633180.0 };
    for (double e : expected)
        EXPECT_EQ(random.next() * 16777216.0, e);
}

TEST(DSPConvolverAG, DrawsStayInTheUnitInterval)
{
    CDSPConvolverAG::CRandom random;
    // The extremes start at the opposite ends, so the first draw inside the interval replaces
    // both.
    double lowest = 1.0, highest = 0.0, sum = 0.0;
    for (int i = 0; i < 100000; ++i) {
        const double v = random.next();
        lowest = std::min(lowest, v);
        highest = std::max(highest, v);
        sum += v;
    }
    EXPECT_GE(lowest, 0.0);
    EXPECT_LT(highest, 1.0);
    // The mean of 100000 uniform draws has a standard deviation of about 0.0009, so 0.01 leaves
    // wide room.
    EXPECT_NEAR(sum / 100000, 0.5, 0.01);
}

struct GainCase {
    const char* name;
    std::vector<std::vector<double>> impulse;
    double gain;
};

TEST(DSPConvolverAG, GainLevelsTheImpulseWithinThirtyDecibels)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    // The two samples lie 4096 places apart, so they cancel once the impulse is folded at a length
    // that divides 4096.
    std::vector<double> cancelling(4097, 0.0);
    cancelling.front() = 0.75;
    cancelling.back() = -0.75;
    // Levels 0.001 and 100 would need gains of 1000 and 0.01, so they end at the limits of about
    // 31.6 and 0.0316. One silent channel takes the whole gain to the maximum, but a sample that
    // is not finite takes it to the minimum, even beside a silent channel.
    const GainCase cases[] = {
        { "unit impulse", { { 1.0 } }, 1.0 },
        { "double level", { { 2.0 } }, 0.5 },
        { "very quiet", { { 0.001 } }, CDSPConvolverAG::maxGain() },
        { "very loud", { { 100.0 } }, CDSPConvolverAG::minGain() },
        // Power ratios 1 and 1/4 average to 0.625; averaging decibels would give 0.7071.
        { "unequal channels average in power", { { 1.0 }, { 2.0 } }, std::sqrt(0.5 * (1.0 + 0.25)) },
        { "folds to silence", { cancelling }, CDSPConvolverAG::maxGain() },
        { "all zero", { { 0.0, 0.0, 0.0 } }, CDSPConvolverAG::maxGain() },
        { "one silent channel", { { 1.0 }, { 0.0 } }, CDSPConvolverAG::maxGain() },
        { "NaN sample", { { 1.0, nan, 0.5 } }, CDSPConvolverAG::minGain() },
        { "infinite sample", { { 1.0, inf } }, CDSPConvolverAG::minGain() },
        { "negative infinite sample", { { -inf } }, CDSPConvolverAG::minGain() },
        { "NaN beside a silent channel", { { 0.0 }, { nan } }, CDSPConvolverAG::minGain() },
    };
    // The tolerance scales with the expected gain, so both limits are held to the same relative
    // precision.
    for (const GainCase& c : cases)
        EXPECT_NEAR(gainOf(c.impulse), c.gain, 1e-12 * c.gain) << c.name;

    EXPECT_NEAR(CDSPConvolverAG::maxGain(), std::pow(10.0, 1.5), 1e-12);
    EXPECT_NEAR(CDSPConvolverAG::minGain(), std::pow(10.0, -1.5), 1e-15);
    EXPECT_NEAR(20.0 * std::log10(gainOf({ { 2.0 } })), -6.0206, 1e-4);
}

TEST(DSPConvolverAG, IdenticalChannelsGiveTheGainOfOne)
{
    std::mt19937 rng(3);
    std::normal_distribution<double> dist(0.0, 0.3);
    std::vector<double> cabinet(3000);
    for (size_t i = 0; i < cabinet.size(); ++i)
        cabinet[i] = dist(rng) * std::exp(-static_cast<double>(i) / 400.0);
    const double mono = gainOf({ cabinet });
    // Strictly inside the limits: a clamped gain would make the comparison of one and two channels
    // pass whatever the averaging did.
    EXPECT_GT(mono, CDSPConvolverAG::minGain());
    EXPECT_LT(mono, CDSPConvolverAG::maxGain());
    EXPECT_DOUBLE_EQ(gainOf({ cabinet, cabinet }), mono);
    // The noise depends on the rate, so the gain of a coloured impulse does too.
    EXPECT_NE(gainOf({ cabinet }, 44100.0), mono);
    EXPECT_EQ(gainOf({ cabinet }, 44100.0), gainOf({ cabinet }, 44100.0));
}

TEST(DSPConvolverAG, LongImpulseIsFoldedNotCut)
{
    std::mt19937 rng(9);
    std::uniform_real_distribution<double> dist(-0.2, 0.2);
    std::vector<double> impulse(10000);
    for (double& v : impulse)
        v = dist(rng);
    std::vector<double> folded(CDSPConvolverAG::NoiseLen, 0.0);
    // Adds in ascending index order. Floating-point sums depend on order, and the folded gain is
    // compared for exact equality below.
    for (size_t i = 0; i < impulse.size(); ++i)
        folded[i % folded.size()] += impulse[i];
    const std::vector<double> cut(impulse.begin(), impulse.begin() + CDSPConvolverAG::NoiseLen);
    EXPECT_EQ(gainOf({ impulse }), gainOf({ folded }));
    EXPECT_NE(gainOf({ impulse }), gainOf({ cut }));
}

// The burst covers about 85 ms at every rate (the product's impulses measured through the
// bundle at 48 and 384 kHz are held to one level in Tests/Product).
TEST(DSPConvolverAG, TheBurstGrowsByPowersOfTwoAboveFortyEightKilohertz)
{
    // The span still is 1 at 67000 and becomes 2 by 88200, so the change comes before the rate has
    // doubled. 6144000 is 128 times 48000, yet the span stops at 16; a NaN rate gives 1.
    const struct {
        double rate;
        int span;
    } cases[] = {{8000.0, 1},  {44100.0, 1},  {48000.0, 1},  {67000.0, 1},   {88200.0, 2},
                 {96000.0, 2}, {192000.0, 4}, {384000.0, 8}, {768000.0, 16}, {6144000.0, 16},
                 {std::numeric_limits<double>::quiet_NaN(), 1}};
    for (const auto& c : cases)
        EXPECT_EQ(CDSPConvolverAG::spanOf(c.rate), c.span) << c.rate;
}

TEST(DSPConvolverAG, FailsWithoutARealFFTObjectOrChannels)
{
    Channels channels;
    addChannel(channels, { 1.0 });
    // The flag is up only while this one object is constructed. The failure below comes after it
    // is cleared, so it is settled at construction, and the next object is unaffected.
    CDSPRealFFTKeeper::SimulateNoObject = true;
    CDSPConvolverAG without;
    CDSPRealFFTKeeper::SimulateNoObject = false;
    EXPECT_EQ(without.calculate(channels, 48000.0), 0.0);

    CDSPConvolverAG ag;
    Channels none;
    // Zero lies below the minimum gain, so it can't be mistaken for a result. The same object then
    // works normally, so a failed call leaves it usable.
    EXPECT_EQ(ag.calculate(none, 48000.0), 0.0);
    EXPECT_NEAR(ag.calculate(channels, 48000.0), 1.0, 1e-12);
}

} // namespace
} // namespace lumo
