// The saturation stage's processor: its derived values, its rest, the solo and multiplying inputs,
// and all four loops on the five amp modes against a plain long-double model of the same formulas
// written here.
#include "CDSPModVizUvez.h"
#include "CSaturationHoldCache.h"

#include "AllocationCounter.h"
#include "KernelSignals.h"
#include "NonFiniteSupport.h"
#include "SaturationReference.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

namespace lumo {
namespace {

using namespace testsupport;
using namespace sattest;

// ---- The processor -----------------------------------------------------------------------------

CDSPModVizUvez madeVizUvez(const Slots& v, double rate = 48000.0)
{
    CDSPModVizUvez s;
    s.applySlots(v.data(), rate);
    return s;
}

Signal runBlocks(CDSPModVizUvez& s, const Signal& x, const Signal* factor, int chunk)
{
    Signal y(x.size());
    forEachChunk(x.size(), chunk,
        [&](size_t at, int n) { s.process(x.data() + at, factor ? factor->data() + at : nullptr, y.data() + at, n); });
    return y;
}

TEST(DSPModVizUvez, Coefficients)
{
    Slots v = sattest::fallbackSlots();
    struct {
        double lpFreq;
        bool bypassed;
    } cases[] = { { 1000, false }, { 21000, false }, { 21000.5, true }, { 22000, true } };
    for (const auto& c : cases) {
        v[5] = c.lpFreq;
        const CDSPModVizUvez s = madeVizUvez(v, 44100.0);
        if (c.bypassed)
            EXPECT_EQ(s.getLowPassCoeff(), 1.0) << c.lpFreq;
        else
            EXPECT_EQ(s.getLowPassCoeff(), refCoeff(c.lpFreq, 44100.0)) << c.lpFreq;
        EXPECT_EQ(s.getDcCoeff(), refCoeff(10.0, 44100.0));
        EXPECT_EQ(s.getDetectorHighPassCoeff(), refCoeff(200.0, 44100.0));
        EXPECT_EQ(s.getDetectorLowPassCoeff(), refCoeff(1000.0, 44100.0));
    }
    // The one-pole's gain at its frequency is 1 / sqrt(2) in the limit of low frequencies.
    const double k = refCoeff(100.0, 48000.0);
    const double w = 6.283185307179586 * 100.0 / 48000.0;
    EXPECT_NEAR(k / std::sqrt(1.0 - 2.0 * (1.0 - k) * std::cos(w) + (1.0 - k) * (1.0 - k)), std::sqrt(0.5), 1e-4);
}

TEST(DSPModVizUvez, StageDriveAndOutputGainCorrection)
{
    struct {
        double driveDb, stageDrive, tolerance;
        bool corrected;
    } cases[] = {
        { -1, dbToRatio(-1), 0.0, false }, // below 0 dB: the drive itself
        { 0, 1.0, 0.0, false },            // at 0 dB: 1, still no correction
        { 12, 1.995, 0.0005, true },       // above: its square root, and M times w^g
    };
    for (const auto& c : cases) {
        Slots v = ampModes()[0].slots;
        v[0] = dbToRatio(c.driveDb);
        const CDSPModVizUvez plain = madeVizUvez(v);
        EXPECT_NEAR(plain.getStageDrive(), c.stageDrive, c.tolerance) << c.driveDb;
        v[10] = 0.0;
        const CDSPModVizUvez uncorrected = madeVizUvez(v);
        const double ratio = plain.getMakeupGain() / uncorrected.getMakeupGain();
        if (c.corrected)
            EXPECT_NEAR(ratio, std::pow(plain.getStageDrive(), -0.41899967281898276), 1e-14) << c.driveDb;
        else
            EXPECT_EQ(ratio, 1.0) << c.driveDb;
    }
}

TEST(DSPModVizUvez, MakeupGainIsNegativeAndMatchesTheModel)
{
    for (const CAmpMode& mode : ampModes()) {
        for (double driveDb : { -10.0, 0.0, 24.0, 60.0 }) {
            Slots v = mode.slots;
            v[0] = dbToRatio(driveDb);
            const CDSPModVizUvez s = madeVizUvez(v);
            // The model on the bias the stage plays: the stored one but where the detectors' swing
            // holds it ("Broken" below 0 dB of drive).
            if (s.getBias() != v[4]) {
                EXPECT_TRUE(std::string(mode.name) == "Broken" && driveDb < 0.0) << mode.name << " " << driveDb;
            }
            v[4] = s.getBias();
            const long double expected = CRefSat<long double>(v, 48000.0).getMakeup();
            EXPECT_LT(s.getMakeupGain(), 0.0) << mode.name << " " << driveDb;
            EXPECT_NEAR(s.getMakeupGain() / static_cast<double>(expected), 1.0, 1e-13) << mode.name << " " << driveDb;
            // The rest value is the curve at the middle of the control range.
            EXPECT_EQ(s.getStage(0).a, s.getRestValue());
            EXPECT_EQ(s.getStage(2).a, s.getRestValue());
        }
    }
    // A drive of 0 flattens every probe: the gain is bounded, and silence stays silent.
    Slots v = ampModes()[0].slots;
    v[0] = 0.0;
    CDSPModVizUvez s = madeVizUvez(v);
    EXPECT_EQ(s.getMakeupGain(), -CDSPModVizUvez::MaxMakeupGain);
    const Signal y = runBlocks(s, whiteNoise(1000, 3), nullptr, 512);
    for (double value : y)
        ASSERT_EQ(value, 0.0);
}

TEST(DSPModVizUvez, SilenceAfterUpdateOrClearIsExactlyZero)
{
    const Signal zeros(3000, 0.0), ones(3000, 1.0);
    std::vector<CAmpMode> cases = ampModes();
    cases.push_back({ "fallbacks", sattest::fallbackSlots() });
    Slots below = sattest::fallbackSlots();
    below[4] = -0.3; // outside the range: the bias end point's negative branch
    cases.push_back({ "negative bias", below });
    for (const CAmpMode& c : cases) {
        for (double driveDb : { -10.0, 0.0, 30.0 }) {
            for (double solo : { 0.0, 1.0 }) {
                for (const Signal* factor : { static_cast<const Signal*>(nullptr), &ones }) {
                    Slots v = c.slots;
                    v[0] = dbToRatio(driveDb);
                    v[9] = solo;
                    CDSPModVizUvez s = madeVizUvez(v);
                    const std::string where = std::string(c.name) + " " + std::to_string(driveDb) + " dB solo "
                        + std::to_string(solo) + (factor ? " factor" : "");
                    for (double y : runBlocks(s, zeros, factor, 37))
                        ASSERT_EQ(y, 0.0) << where;
                    runBlocks(s, whiteNoise(3000, 9), factor, 512);
                    s.clear();
                    EXPECT_EQ(s.getStage(1).a, s.getRestValue()) << where;
                    for (double y : runBlocks(s, zeros, factor, 512))
                        ASSERT_EQ(y, 0.0) << where;
                }
            }
        }
    }
}

TEST(DSPModVizUvez, SoloOutputsHalfTheLastEnvelopeAndKeepsTheStagesRunning)
{
    const Signal x = whiteNoise(20000, 12, 2.0);
    for (const CAmpMode& c : ampModes()) {
        Slots v = c.slots;
        v[0] = dbToRatio(40);
        v[8] = dbToRatio(36); // the detector driven hard
        CDSPModVizUvez audio = madeVizUvez(v);
        v[9] = 1.0;
        CDSPModVizUvez solo = madeVizUvez(v);
        const Signal y = runBlocks(solo, x, nullptr, 1);
        EXPECT_EQ(y[0], 0.0); // from rest: stage 3 has no output yet for its detector
        double largest = 0.0;
        for (double value : y) {
            ASSERT_LE(std::fabs(value), 0.501) << c.name;
            largest = std::max(largest, std::fabs(value));
        }
        EXPECT_GT(largest, 0.3) << c.name; // the envelope did move
        runBlocks(audio, x, nullptr, 512);
        EXPECT_NEAR(solo.getStage(2).r * 0.5, y.back(), 1e-15) << c.name;
        for (int i = 0; i < 3; ++i) {
            EXPECT_EQ(solo.getStage(i).o, audio.getStage(i).o) << c.name << " stage " << i;
            EXPECT_EQ(solo.getStage(i).r, audio.getStage(i).r) << c.name << " stage " << i;
        }
    }
}

TEST(DSPModVizUvez, SecondInputMultipliesTheOutputAndWhatTheDetectorsSee)
{
    const Signal x = whiteNoise(4000, 31);
    const Signal ones(x.size(), 1.0);
    Signal gated = ones;
    for (size_t i = 1000; i < 1003; ++i)
        gated[i] = 0.0;
    for (const CAmpMode& c : ampModes()) {
        // A factor of 1 throughout changes nothing.
        CDSPModVizUvez plain = madeVizUvez(c.slots), unity = madeVizUvez(c.slots);
        EXPECT_EQ(runBlocks(plain, x, nullptr, 37), runBlocks(unity, x, &ones, 37)) << c.name;

        // A zero silences its sample and is what stage 3's detector source holds for the next one.
        CDSPModVizUvez s = madeVizUvez(c.slots), reference = madeVizUvez(c.slots);
        Signal y(x.size());
        for (size_t i = 0; i < x.size(); ++i) {
            s.process(&x[i], &gated[i], &y[i], 1);
            if (gated[i] == 0.0) {
                ASSERT_EQ(y[i], 0.0) << c.name << " at " << i;
                ASSERT_EQ(s.getStage(2).o, 0.0) << c.name << " at " << i;
            }
        }
        // ... so the stages run on differently from an unmultiplied run.
        const Signal free = runBlocks(reference, x, nullptr, 512);
        EXPECT_EQ(free[999], y[999]) << c.name;
        EXPECT_NE(free[1010], y[1010]) << c.name;
    }
}

TEST(DSPModVizUvez, OutputIsInPhaseWithTheInput)
{
    // A quiet low tone: three inverting stages, the first on the inverted input.
    Signal x(9600);
    for (size_t i = 0; i < x.size(); ++i)
        x[i] = 0.01 * std::sin(6.283185307179586 * 200.0 * static_cast<double>(i) / 48000.0);
    for (const CAmpMode& c : ampModes()) {
        CDSPModVizUvez s = madeVizUvez(c.slots);
        const Signal y = runBlocks(s, x, nullptr, 512);
        double correlation = 0.0, power = 0.0;
        for (size_t i = 4800; i < x.size(); ++i) {
            correlation += x[i] * y[i];
            power += x[i] * x[i];
        }
        EXPECT_GT(correlation / power, 0.3) << c.name;
    }
}

TEST(DSPModVizUvez, EmptyAndNegativeCountsDoNothing)
{
    CDSPModVizUvez s = madeVizUvez(ampModes()[1].slots);
    runBlocks(s, whiteNoise(100, 1), nullptr, 100);
    const double o = s.getStage(2).o;
    double in = 0.3, out = 12345.0;
    s.process(&in, nullptr, &out, 0);
    s.process(&in, &in, &out, -3);
    EXPECT_EQ(out, 12345.0);
    EXPECT_EQ(s.getStage(2).o, o);
}

TEST(DSPModVizUvez, MatchesThePlainModel)
{
    constexpr size_t Length = 8192;
    const Signal factor = whiteNoise(Length, 41);
    for (double rate : KernelRates) {
        const auto signals = kernelSignals(Length, rate);
        for (const CAmpMode& mode : ampModes()) {
            for (double driveDb : { -6.0, 24.0 }) {
                for (int loop = 0; loop < 4; ++loop) {
                    Slots v = mode.slots;
                    v[0] = dbToRatio(driveDb);
                    v[9] = loop & 1 ? 1.0 : 0.0;
                    const Signal* f = loop & 2 ? &factor : nullptr;
                    for (const CKernelSignal& s : signals) {
                        const CDSPModVizUvez made = madeVizUvez(v, rate);
                        // The model on the bias the stage plays (held on "Broken" below 0 dB).
                        Slots played = v;
                        played[4] = made.getBias();
                        const RefSignal expected =
                            CRefSat<long double>(played, rate, made.getOutputGain()).run(s.samples, f);
                        for (int chunk : KernelChunks) {
                            CDSPModVizUvez sat = madeVizUvez(v, rate);
                            const Signal y = runBlocks(sat, s.samples, f, chunk);
                            const std::string where = std::string(mode.name) + " " + std::to_string(driveDb) + " dB loop "
                                + std::to_string(loop) + " " + s.name + " at " + std::to_string(rate) + " chunk "
                                + std::to_string(chunk);
                            ASSERT_TRUE(allFinite(y)) << where;
                            EXPECT_LE(relativeRmsError(y, expected), 1e-12) << where;
                        }
                    }
                }
            }
        }
    }
}

// A hardness past 1 / 0.999999 (beyond its range, which the control's overshoot only grazes)
// takes the positive knee's span through 0 to below it: the clip then scales by the span's
// magnitude, as the reciprocal form did.
TEST(DSPModVizUvez, KneeSpanThroughZeroMatchesThePlainModel)
{
    const Signal x = whiteNoise(6000, 61, 4.0);
    struct {
        const char* name;
        double hardness1, hardness2, hardnessN;
    } cases[] = {
        { "rising", 0.001, 1.002, 0.001 },
        { "falling", 1.002, 0.3, 0.999 },
    };
    std::vector<Slots> slots;
    std::vector<Signal> alone;
    for (const auto& c : cases) {
        Slots v = ampModes()[0].slots;
        v[0] = dbToRatio(40);
        v[1] = c.hardness1;
        v[2] = c.hardness2;
        v[3] = c.hardnessN;
        v[8] = dbToRatio(36);
        const RefSignal expected = CRefSat<long double>(v, 48000.0).run(x, nullptr);
        CDSPModVizUvez s = madeVizUvez(v);
        const Signal y = runBlocks(s, x, nullptr, 512);
        ASSERT_TRUE(allFinite(y)) << c.name;
        EXPECT_LE(relativeRmsError(y, expected), 1e-12) << c.name;
        slots.push_back(v);
        alone.push_back(y);
    }
    // The two in lanes, each as it runs alone.
    CDSPModVizUvez a = madeVizUvez(slots[0]), b = madeVizUvez(slots[1]);
    Signal ya(x.size()), yb(x.size());
    CDSPModVizUvez::processPair(a, x.data(), nullptr, ya.data(), b, x.data(), nullptr, yb.data(), static_cast<int>(x.size()));
    EXPECT_EQ(ya, alone[0]);
    EXPECT_EQ(yb, alone[1]);
}

// The loops carry each detector's soft clip undivided into the curve, whose quotient then holds
// the clip's denominator to the fifth power. Far beyond any audio level, in the input (1e60) and
// in the multiplying input (1e12), at the widest drive and detector gain, the output stays
// finite, alone and in lanes.
TEST(DSPModVizUvez, ExtremeLevelsStayFinite)
{
    Slots v = ampModes()[4].slots;
    v[0] = dbToRatio(60);
    v[8] = dbToRatio(36);
    const struct {
        const char* name;
        double input, factor;
    } cases[] = { { "input", 1e60, 0.0 }, { "factor", 1.0, 1e12 } };
    for (const auto& c : cases) {
        const Signal x = whiteNoise(20000, 71, c.input);
        const Signal f = whiteNoise(20000, 72, c.factor);
        const Signal* factor = c.factor > 0.0 ? &f : nullptr;
        CDSPModVizUvez alone = madeVizUvez(v), a = madeVizUvez(v), b = madeVizUvez(v);
        EXPECT_TRUE(allFinite(runBlocks(alone, x, factor, 512))) << c.name;
        Signal ya(x.size()), yb(x.size());
        CDSPModVizUvez::processPair(a, x.data(), factor ? f.data() : nullptr, ya.data(), b, f.data(),
            factor ? x.data() : nullptr, yb.data(), static_cast<int>(x.size()));
        EXPECT_TRUE(allFinite(ya)) << c.name;
        EXPECT_TRUE(allFinite(yb)) << c.name;
    }
}

// The two paired paths, the lanes and the scalar steps they are held to.
using PairRun = void (*)(CDSPModVizUvez&, const double*, const double*, double*, CDSPModVizUvez&, const double*,
    const double*, double*, int);
const struct {
    const char* name;
    PairRun run;
} PairPaths[] = { { "lanes", &CDSPModVizUvez::processPair }, { "scalar", &CDSPModVizUvez::processPairScalar } };

// Two channels in one pass give each channel exactly what it gets alone, in all four loops, in
// register lanes and with the scalar steps interleaved: for different amp modes, for a channel
// driven hard beside a silent one (the lanes take different sides of the curve), when only one
// has a factor or a solo (run one after the other), and with an output written over its own
// input.
TEST(DSPModVizUvez, PairedChannelsMatchSingleChannelsBitForBit)
{
    const Signal x = whiteNoise(3000, 51);
    const Signal fx = whiteNoise(3000, 53), fz = whiteNoise(3000, 54, 2.0);
    struct {
        const char* name;
        int modeA, modeB;
        bool factorA, factorB, soloA, soloB;
        double levelB;
    } cases[] = {
        { "plain", 0, 0, false, false, false, false, 0.5 },
        { "solo, two modes", 1, 3, false, false, true, true, 0.5 },
        { "factor", 2, 4, true, true, false, false, 0.5 },
        { "factor and solo", 0, 2, true, true, true, true, 0.5 },
        { "hard beside silent", 4, 1, false, false, false, false, 0.0 },
        { "silent-factor beside hard", 3, 3, true, true, false, false, 16.0 },
        { "one factor", 0, 1, true, false, false, false, 0.5 },
        { "one solo", 3, 4, false, false, false, true, 0.5 },
    };
    for (const auto& c : cases) {
        const Signal z = whiteNoise(3000, 52, c.levelB);
        // With a hard B, A's factor is silent: A's output, and the detectors that read it, rest while
        // B's stages clip.
        const Signal fa = c.levelB > 1.0 ? whiteNoise(3000, 55, 0.0) : fx;
        Slots va = ampModes()[c.modeA].slots, vb = ampModes()[c.modeB].slots;
        va[9] = c.soloA ? 1.0 : 0.0;
        vb[9] = c.soloB ? 1.0 : 0.0;
        for (const auto& path : PairPaths) {
            for (int chunk : KernelChunks) {
                CDSPModVizUvez a = madeVizUvez(va), b = madeVizUvez(vb), pa = madeVizUvez(va), pb = madeVizUvez(vb);
                const Signal ya = runBlocks(a, x, c.factorA ? &fa : nullptr, chunk);
                const Signal yb = runBlocks(b, z, c.factorB ? &fz : nullptr, chunk);
                Signal pairA(x.size()), pairB = z; // B in place
                forEachChunk(x.size(), chunk, [&](size_t at, int n) {
                    path.run(pa, x.data() + at, c.factorA ? fa.data() + at : nullptr, pairA.data() + at, pb,
                        pairB.data() + at, c.factorB ? fz.data() + at : nullptr, pairB.data() + at, n);
                });
                const std::string where = std::string(c.name) + " " + path.name + " chunk " + std::to_string(chunk);
                EXPECT_EQ(pairA, ya) << where;
                EXPECT_EQ(pairB, yb) << where;
                for (int i = 0; i < 3; ++i) {
                    EXPECT_EQ(pa.getStage(i).o, a.getStage(i).o) << where;
                    EXPECT_EQ(pb.getStage(i).r, b.getStage(i).r) << where;
                }
            }
        }
    }
}

// A NaN or an infinity, in the input or in the multiplying input, leaves the stages at the end of
// its block, in every amp mode and solo setting, alone and beside a clean channel (on both paired
// paths), which it never touches.
TEST(DSPModVizUvez, NonFiniteInputLeavesTheStagesAtTheEndOfItsBlock)
{
    constexpr int Block = 128;
    const Signal clean = whiteNoise(Block * 24, 71, 0.5), other = whiteNoise(Block * 24, 72, 0.5);
    const Signal factor = whiteNoise(Block * 24, 73, 1.0);
    for (const CAmpMode& mode : ampModes())
        for (bool solo : { false, true })
            for (bool inFactor : { false, true }) {
                Slots v = mode.slots;
                v[9] = solo ? 1.0 : 0.0;
                const Signal* f = inFactor ? &factor : nullptr;
                CDSPModVizUvez reference = madeVizUvez(v), otherAlone = madeVizUvez(v);
                const Signal expected = runBlocks(reference, clean, f, Block);
                const Signal otherExpected = runBlocks(otherAlone, other, f, Block);
                for (double bad : NonFiniteValues)
                    for (size_t at : badPositions(Block)) {
                        Signal x = clean, spoiltFactor = factor;
                        (inFactor ? spoiltFactor : x)[at] = bad;
                        const Signal* sf = inFactor ? &spoiltFactor : nullptr;
                        const std::string where = std::string(mode.name) + (solo ? " solo" : "")
                            + (inFactor ? ", factor " : ", input ") + nonFiniteName(bad) + " at " + std::to_string(at);
                        CDSPModVizUvez s = madeVizUvez(v);
                        EXPECT_EQ(healingFault(expected, runBlocks(s, x, sf, Block), at, Block), "") << where;
                        for (const auto& path : PairPaths) {
                            CDSPModVizUvez a = madeVizUvez(v), b = madeVizUvez(v);
                            Signal pairA(x.size()), pairB(other.size());
                            forEachChunk(x.size(), Block, [&](size_t from, int n) {
                                path.run(a, x.data() + from, sf ? sf->data() + from : nullptr, pairA.data() + from, b,
                                    other.data() + from, f ? f->data() + from : nullptr, pairB.data() + from, n);
                            });
                            EXPECT_EQ(healingFault(expected, pairA, at, Block), "") << where << " " << path.name;
                            EXPECT_EQ(pairB, otherExpected) << where << " " << path.name << ": the clean lane";
                        }
                    }
            }
}

TEST(DSPModVizUvez, BlocksAndUpdatesNeitherAllocateNorLock)
{
    LUMO_REQUIRE_ALLOCATION_COUNTER();
    const Signal x = whiteNoise(512, 2);
    Signal y(512);
    // The amp modes, and the corners whose update searches the bias with the detectors' swing
    // modelled: "Broken" at -10 dB of drive, and at 0 dB with Bias near its top.
    std::vector<Slots> settings;
    for (const CAmpMode& c : ampModes())
        settings.push_back(c.slots);
    const auto broken = std::find_if(ampModes().begin(), ampModes().end(),
        [](const CAmpMode& c) { return std::string(c.name) == "Broken"; });
    ASSERT_NE(broken, ampModes().end());
    Slots held = broken->slots;
    held[0] = std::pow(10.0, -10.0 / 20.0);
    settings.push_back(held);
    held = broken->slots;
    held[4] = 0.9;
    settings.push_back(held);
    std::vector<CDSPModVizUvez> stages;
    for (const Slots& v : settings)
        stages.push_back(madeVizUvez(v));
    for (CDSPModVizUvez& s : stages)
        s.process(x.data(), nullptr, y.data(), 512);
    // Half the stages share a cache of the holds, the rest work every change out.
    CSaturationHoldCache kept;
    AllocationCounter counter;
    for (int block = 0; block < 8; ++block) {
        for (size_t i = 0; i < stages.size(); ++i) {
            stages[i].process(x.data(), block & 1 ? x.data() : nullptr, y.data(), 512);
            stages[i].applySlots(settings[(i + 1) % settings.size()].data(), 44100.0, i % 2 == 0 ? &kept : nullptr);
        }
    }
    EXPECT_TRUE(counter.isQuiet()) << counter.describe();
}

} // namespace
} // namespace lumo
