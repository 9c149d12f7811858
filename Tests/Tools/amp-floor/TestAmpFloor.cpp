#include "AmpFloor.h"
#include "CModREZuzeModule.h"
#include "CModVizUvezModule.h"
#include "CTracedPair.h"
#include "CTracedValue.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <iterator>
#include <vector>

using namespace lumo::ampfloor;

namespace {

// Latencies far apart, so that a ready time tells which operations it counts.
const CLatencies Spread { 1.0, 10.0, 100.0, 1000.0 };

TEST(TracedValue, ReadyTimesFollowTheLaterOperand)
{
    const CTracedValue a(3.0, 5.0, Spread), b(2.0, 7.0, Spread);
    struct Case {
        const char* what;
        CTracedValue result;
        double value, ready;
    } cases[] = {
        { "a + b", a + b, 5.0, 8.0 },
        { "a - b", a - b, 1.0, 8.0 },
        { "(a + b) * 2", (a + b) * 2.0, 10.0, 18.0 },
        { "a * b / a", a * b / a, 2.0, 117.0 },
        { "4 - a", 4.0 - a, 1.0, 6.0 },
        { "|0 - a|", magnitude(0.0 - a), 3.0, 1006.0 },
        { "a with the sign of -b", withSign(a, 0.0 - b), -3.0, 2008.0 },
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.result.getValue(), c.value) << c.what;
        EXPECT_EQ(c.result.getReady(), c.ready) << c.what;
    }
}

TEST(TracedValue, ConstantsAreReadyAtOnceAndCostNothing)
{
    const CTracedValue k = CTracedValue(3.0) * 4.0 / 2.0 + 1.0;
    EXPECT_EQ(k.getValue(), 7.0);
    EXPECT_EQ(k.getReady(), 0.0);
    const CTracedValue late(1.0, 50.0, Spread);
    EXPECT_EQ((k * late).getReady(), 60.0);
    EXPECT_FALSE(late > k);
    EXPECT_TRUE(late <= 1.0);
}

TEST(TracedPair, LanesKeepTheirOwnReadyTimes)
{
    const CTracedPair a(CTracedValue(3.0, 5.0, Spread), CTracedValue(-1.0, 20.0, Spread));
    const CTracedPair sum = a + 1.0;
    EXPECT_EQ(sum[0].getValue(), 4.0);
    EXPECT_EQ(sum[0].getReady(), 6.0);
    EXPECT_EQ(sum[1].getValue(), 0.0);
    EXPECT_EQ(sum[1].getReady(), 21.0);
    const CTracedPair m = magnitude(a * a / a);
    EXPECT_EQ(m[0].getReady(), 1115.0);
    EXPECT_EQ(m[1].getValue(), 1.0);
    EXPECT_EQ(m[1].getReady(), 1130.0);
    const CTracedPair k = CTracedPair::of(2.0, 3.0) * 2.0;
    EXPECT_EQ(k[1].getValue(), 6.0);
    EXPECT_EQ(k[1].getReady(), 0.0);
}

// A select is a data dependency: each lane waits for its mask and for both operands, and only the
// values follow the mask.
TEST(TracedPair, SelectWaitsForTheMaskAndBothOperands)
{
    const CTracedPair early(CTracedValue(1.0, 2.0, Spread), CTracedValue(2.0, 2.0, Spread));
    const CTracedPair late(CTracedValue(10.0, 40.0, Spread), CTracedValue(20.0, 3.0, Spread));
    const CTracedPair bound(CTracedValue(1.5, 100.0, Spread), CTracedValue(1.5, 7.0, Spread));
    const CTracedMask m = early > bound;
    EXPECT_FALSE(m.on[0]);
    EXPECT_TRUE(m.on[1]);
    EXPECT_EQ(m.ready[0], 1100.0);
    EXPECT_EQ(m.ready[1], 1007.0);
    EXPECT_TRUE(anyLane(m));
    const CTracedPair s = select(m, late, early);
    EXPECT_EQ(s[0].getValue(), 1.0);
    EXPECT_EQ(s[0].getReady(), 2100.0);
    EXPECT_EQ(s[1].getValue(), 20.0);
    EXPECT_EQ(s[1].getReady(), 2007.0);
    EXPECT_FALSE(anyLane(CTracedPair(0.0) >= CTracedPair(1.0)));
    const CTracedPair constant = select(CTracedPair(1.0) <= CTracedPair(1.0), CTracedPair(4.0), CTracedPair(5.0));
    EXPECT_EQ(constant[0].getValue(), 4.0);
    EXPECT_EQ(constant[0].getReady(), 0.0);
}

// The slots' fallbacks, with the kernel or the solo switch given.
std::vector<double> tubeSlots(bool feedback, bool monitor)
{
    std::vector<double> v(std::begin(lumo::CModREZuzeModule::Fallbacks), std::end(lumo::CModREZuzeModule::Fallbacks));
    v[8] = feedback ? 1.0 : 0.0;
    v[17] = monitor ? 1.0 : 0.0;
    return v;
}
std::vector<double> saturationSlots(bool solo)
{
    std::vector<double> v(std::begin(lumo::CModVizUvezModule::Fallbacks), std::end(lumo::CModVizUvezModule::Fallbacks));
    v[9] = solo ? 1.0 : 0.0;
    return v;
}

std::vector<double> silence() { return std::vector<double>(2048, 0.0); }
std::vector<double> sine()
{
    std::vector<double> v(2048);
    for (size_t i = 0; i < v.size(); ++i)
        v[i] = 0.5 * std::sin(2.0 * 3.141592653589793 * 1000.0 * static_cast<double>(i) / 48000.0);
    return v;
}
std::vector<double> noise()
{
    std::vector<double> v(2048);
    unsigned seed = 11;
    for (double& x : v) {
        seed = seed * 1664525u + 1013904223u;
        x = 2.0 * (static_cast<double>(seed >> 8) / 16777216.0) - 1.0;
    }
    return v;
}

struct CLoopCase {
    const char* name;
    std::vector<double> slots;
    bool tube;
};

const std::vector<CLoopCase>& loops()
{
    static const std::vector<CLoopCase> all = {
        { "tube high-pass path", tubeSlots(false, false), true },
        { "tube feedback path", tubeSlots(true, false), true },
        { "tube monitor", tubeSlots(false, true), true },
        { "saturation", saturationSlots(false), false },
        { "saturation solo", saturationSlots(true), false },
    };
    return all;
}

CFloor floorOf(const CLoopCase& loop, const std::vector<double>& in, const CLatencies& latencies)
{
    if (loop.tube)
        return tubeFloor(loop.slots, in, latencies, 48000.0);
    return saturationFloor(loop.slots, in, latencies, 48000.0);
}

// A floor that does not follow the processor's own arithmetic would tell nothing about it.
TEST(AmpFloor, TracedLoopsGiveTheProcessorsOutputsBitForBit)
{
    const std::vector<double> signals[] = { silence(), sine(), noise() };
    for (const CLoopCase& loop : loops())
        for (const std::vector<double>& in : signals) {
            const CFloor f = floorOf(loop, in, CLatencies {});
            EXPECT_TRUE(f.matches) << loop.name;
            EXPECT_GT(f.perSample, 0.0) << loop.name;
        }
}

// At rest no curve clips, and the chains from one sample to the next hold as many divisions as
// the loops' forms put there: the tube's control offset, and two stages' curves of the
// saturation (the stage before's and the stage after's detector source). A longer division
// lengthens the floor by that many times the difference.
TEST(AmpFloor, DivisionsOnTheChainsAtRest)
{
    const CLatencies quick { 2.0, 3.0, 13.0, 1.0 };
    CLatencies slow = quick;
    slow.div += 1000.0;
    for (const CLoopCase& loop : loops()) {
        const double added = floorOf(loop, silence(), slow).perSample - floorOf(loop, silence(), quick).perSample;
        const double divisions = loop.tube ? 1.0 : 2.0;
        EXPECT_NEAR(added, 1000.0 * divisions, 1.0) << loop.name;
    }
}

CFloor pairFloorOf(const CLoopCase& loop, const std::vector<double>& a, const std::vector<double>& b,
    const CLatencies& latencies)
{
    if (loop.tube)
        return tubePairFloor(loop.slots, a, b, latencies, 48000.0);
    return saturationPairFloor(loop.slots, a, b, latencies, 48000.0);
}

// The pairs are traced as processPair runs them, on equal and on different lanes.
TEST(AmpFloor, TracedPairsGiveTheProcessorsOutputsBitForBit)
{
    const std::vector<double> signals[] = { silence(), sine(), noise() };
    for (const CLoopCase& loop : loops())
        for (const std::vector<double>& a : signals)
            for (const std::vector<double>& b : signals) {
                const CFloor f = pairFloorOf(loop, a, b, CLatencies {});
                EXPECT_TRUE(f.matches) << loop.name;
                EXPECT_GT(f.perSample, 0.0) << loop.name;
            }
}

// Where either lane of the saturation's pair is past its knee, both form the clipped part and
// select. On a signal that the one-channel loop often passes inside the knee (a hardness from
// 0.001, as the amp modes have), lanes that are inside together (equal lanes) take one lane's time
// for two channels, while lanes that are not (a sine and its negation) wait for the knee.
TEST(AmpFloor, SaturationPairWaitsForTheKneeUnlessBothLanesAreInside)
{
    const CLatencies quick { 2.0, 3.0, 13.0, 1.0 };
    std::vector<double> slots = saturationSlots(false);
    slots[1] = 0.001;
    slots[2] = 0.58;
    slots[4] = 0.33;
    std::vector<double> negated = sine();
    for (double& x : negated)
        x = -x;
    const double lane = saturationFloor(slots, sine(), quick, 48000.0).perSample;
    EXPECT_LT(lane, saturationFloor(slots, silence(), quick, 48000.0).perSample);
    EXPECT_LT(2.0 * saturationPairFloor(slots, sine(), sine(), quick, 48000.0).perSample, 1.05 * lane);
    EXPECT_GT(2.0 * saturationPairFloor(slots, sine(), negated, quick, 48000.0).perSample, 1.1 * lane);
}

// Lanes that never clip run side by side, so a pair takes one lane's time for two channels. Where
// one lane clips, both form the clipped part and select: lanes that clip at different times (a
// sine and its cosine) then both take the clipped chain on many more samples than lanes that clip
// together.
TEST(AmpFloor, PairFloorIsHalfTheLanesUnlessTheyClipApart)
{
    const CLatencies quick { 2.0, 3.0, 13.0, 1.0 };
    std::vector<double> cosine(sine().size());
    for (size_t i = 0; i < cosine.size(); ++i)
        cosine[i] = 0.5 * std::cos(2.0 * 3.141592653589793 * 1000.0 * static_cast<double>(i) / 48000.0);
    for (const CLoopCase& loop : loops()) {
        if (!loop.tube)
            continue;
        const double rest = floorOf(loop, silence(), quick).perSample;
        EXPECT_EQ(tubePairFloor(loop.slots, silence(), silence(), quick, 48000.0).perSample, 0.5 * rest) << loop.name;
        const double together = tubePairFloor(loop.slots, sine(), sine(), quick, 48000.0).perSample;
        EXPECT_GE(together, 0.5 * floorOf(loop, sine(), quick).perSample) << loop.name;
        EXPECT_GT(tubePairFloor(loop.slots, sine(), cosine, quick, 48000.0).perSample, 1.1 * together) << loop.name;
    }
}

} // namespace
