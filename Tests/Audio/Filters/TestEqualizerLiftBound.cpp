// How much each equalizer's chain may lift, on the product's generators: the magnitude response
// of the cascade over a dense grid of frequencies (from 0 Hz to half the rate, with every band's
// centre) never rises above the sum of what its bands ask, each band asking its gain (Peaking and
// the shelves), its resonance (the low- and high-passes whose Q is the gain value) or nothing (the
// first-order passes and the band-pass). For the emphasis equalizer that holds for the bands
// before the amplifier stage, for their inverses after it and for the two together; for the
// pre-equalizer, for its three bands at any gains. Over the corners (every type alike at the ends
// of frequency, width and gain) and a seeded sample of stacks of any band values and count, at
// 44.1, 48 and 96 kHz. A narrow shelf lifted its corner by 56 dB; five alike, by 280.
#include "BandRingBound.h"
#include "ChainLiftBound.h"
#include "FilterTestSupport.h"
#include "CornerWeightedDraw.h"

#include <algorithm>
#include <cmath>
#include <random>
#include <string>
#include <vector>

namespace lumo::filtertest {
namespace {

const double Rates[] = {44100.0, 48000.0, 96000.0};

// The emphasis equalizer's band types, as "eq-params.mode" numbers them (rows of "audio.drvfilters").
enum Type { Off, Peaking, LoShelf, HiShelf, LoPass6, HiPass6, LoPass12, HiPass12, LoPass24, HiPass24, Bandpass };
const char* const TypeNames[] = {"Off",        "Peaking",    "Lo-shelf",   "Hi-shelf",   "Lo-pass 6", "Hi-pass 6",
                                 "Lo-pass 12", "Hi-pass 12", "Lo-pass 24", "Hi-pass 24", "Bandpass"};

double linear(double db) { return std::pow(10.0, db / 20.0); }
double dB(double x) { return 20.0 * std::log10(x); }

// The peak of a second-order low- or high-pass of quality Q, in dB: Q / sqrt(1 - 1 / (4 Q^2)) above
// Q = 1 / sqrt(2), none below. The bilinear transform moves the peak, not its height.
double resonanceDB(double Q) { return Q > std::sqrt(0.5) ? dB(Q / std::sqrt(1.0 - 0.25 / (Q * Q))) : 0.0; }

// The first-order high-pass is scaled to lie 3 dB down at its corner, which leaves its pass band
// this far above 0 dB at the most (with its corner at 20 Hz).
constexpr double HighPass6LiftDB = 0.0104;

// What a band of the type asks to lift at its gain g (linear), in dB.
double askedLiftDB(int type, double g)
{
    switch (type) {
    case HiPass6:
        return HighPass6LiftDB;
    case Peaking:
    case LoShelf:
    case HiShelf:
        return std::max(0.0, dB(g));
    case LoPass12:
    case HiPass12:
        return resonanceDB(g);
    case LoPass24:
    case HiPass24:
        return 2.0 * resonanceDB(std::sqrt(g));
    default:
        return 0.0;
    }
}

struct CBand {
    int type;
    double freq, gain, bw; // gain linear
};

std::string shown(const std::vector<CBand>& bands, double fs)
{
    std::string out = std::to_string(static_cast<int>(fs)) + " Hz:";
    for (const CBand& b : bands) {
        char text[96];
        std::snprintf(text, sizeof text, " %s %.6g Hz %.6g oct %+.4g dB;", TypeNames[b.type], b.freq, b.bw, dB(b.gain));
        out += text;
    }
    return out;
}

// The responses to hold within their bounds, and how far they rose.
struct CLift {
    double pre = -1e9, post = -1e9, pair = -1e9; // dB, the greatest over the grid
};

// How far a band's design may stray from its gain in rounding (a cut Peaking band rises above
// 0 dB by about 1e-9 dB), and how closely a Peaking band and its inverse undo each other (to
// within 1e-8 of unity).
constexpr double RoundingDB = 1e-8;
constexpr double PairRoundingDB = 1e-7;

class EqualizerLiftBound : public ProductFiltersTest {
protected:
    // The band's sections from the array's row, at gain g.
    void design(const char* array, const CBand& b, double g, double fs, CAudioFilterStack& stack)
    {
        const auto* rows = find<CAudioFilterGenArray>(array);
        ASSERT_NE(rows, nullptr) << array;
        const CAudioFilterGen* gen = rows->getFilterGenerator(b.type);
        ASSERT_NE(gen, nullptr) << array << " row " << b.type;
        Values v{{"freq", b.freq}, {"gain", g}, {"bw", b.bw}};
        gen->generate(stack, fs, v.params, nullptr);
    }

    // The greatest lift of the bands before the stage (at their gains), of their inverses after
    // it (at the inverse gains) and of both, over a grid of 600 frequencies spaced logarithmically
    // from 1 Hz to half the rate, 0 Hz, half the rate and every band's centre and edges.
    CLift liftOf(const char* array, const std::vector<CBand>& bands, double fs, bool withInverse)
    {
        CAudioFilterStack pre, post;
        std::vector<double> grid = {0.0, 0.5 * fs};
        for (int i = 0; i < 600; ++i)
            grid.push_back(std::pow(0.5 * fs, i / 599.0));
        for (const CBand& b : bands) {
            design(array, b, b.gain, fs, pre);
            if (withInverse)
                design(array, b, 1.0 / b.gain, fs, post);
            for (double edge : {1.0, std::pow(2.0, 0.5 * b.bw), std::pow(0.5, 0.5 * b.bw)})
                if (b.freq * edge <= 0.5 * fs)
                    grid.push_back(b.freq * edge);
        }
        CLift lift;
        for (double f : grid) {
            const double a = std::abs(response(pre, f, fs));
            lift.pre = std::max(lift.pre, dB(a));
            if (withInverse) {
                const double b = std::abs(response(post, f, fs));
                lift.post = std::max(lift.post, dB(b));
                lift.pair = std::max(lift.pair, dB(a * b));
            }
        }
        return lift;
    }

    // The emphasis equalizer's chain holds its bounds: before the stage the sum of what its bands
    // ask, after it the sum of what their inverses ask, and the two together the sum of both
    // (nothing where every band is undone by its inverse). Returns the least margin (dB).
    double expectEmphasisWithin(const std::vector<CBand>& bands, double fs)
    {
        double pre = 0.0, post = 0.0;
        bool undone = true;
        for (const CBand& b : bands) {
            pre += askedLiftDB(b.type, b.gain);
            post += askedLiftDB(b.type, 1.0 / b.gain);
            undone = undone && (b.type == Off || b.type == Peaking || b.type == LoShelf || b.type == HiShelf);
        }
        const double pair = undone ? 0.0 : pre + post;
        const double tolerance = RoundingDB * static_cast<double>(bands.size());
        const CLift lift = liftOf("audio.drvfilters", bands, fs, true);
        EXPECT_LE(lift.pre, pre + tolerance) << "before the stage, " << shown(bands, fs);
        EXPECT_LE(lift.post, post + tolerance) << "after the stage, " << shown(bands, fs);
        EXPECT_LE(lift.pair, pair + PairRoundingDB * static_cast<double>(bands.size())) << "both, " << shown(bands, fs);
        return std::min({pre - lift.pre, post - lift.post, pair - lift.pair});
    }
};

// Every type stacked alike on five bands at each end of frequency, width and gain (and in
// between), and the narrow shelves that stacked to +280 dB, at three rates.
TEST_F(EqualizerLiftBound, EveryTypeStackedAlikeLiftsNoMoreThanItsBandsAsk)
{
    for (double fs : Rates)
        for (int type = Peaking; type <= Bandpass; ++type)
            for (double f : {20.0, 1000.0, 4000.0, 16000.0})
                for (double bw : {0.01, 1.0, 1.89, 7.0})
                    for (double db : {-15.0, -0.5, 15.0})
                        expectEmphasisWithin(std::vector<CBand>(5, CBand{type, f, linear(db), bw}), fs);
}

// A shelf asks for a step from one level to another: designed as narrow as asked, it overshoots on
// both sides of its corner (by 41 dB at 0.01 octave), and its inverse after the stage lifts where
// it dips. Narrowed to where it first overshoots, it keeps its corner and its two levels.
TEST_F(EqualizerLiftBound, AShelfStepsFromOneLevelToTheOtherWithoutOvershoot)
{
    const struct {
        int type;
        double dcDB, nyquistDB; // at +15 dB
    } shelves[] = {{LoShelf, 15.0, 0.0}, {HiShelf, 0.0, 15.0}};
    for (double fs : Rates)
        for (const auto& s : shelves)
            for (double f : {20.0, 1000.0, 16000.0})
                for (double bw : {0.01, 0.5, 1.0, 1.9, 7.0}) {
                    CAudioFilterStack stack;
                    design("audio.drvfilters", {s.type, f, linear(15.0), bw}, linear(15.0), fs, stack);
                    ASSERT_EQ(stack.getCount(), 1);
                    const std::string what = std::string(TypeNames[s.type]) + " " + std::to_string(f) + " Hz " +
                                             std::to_string(bw) + " oct at " + std::to_string(fs);
                    EXPECT_NEAR(responseDB(stack, 0.0, fs), s.dcDB, RoundingDB) << what;
                    EXPECT_NEAR(responseDB(stack, 0.5 * fs, fs), s.nyquistDB, RoundingDB) << what;
                    // Half way in dB at the corner, as the cookbook's shelf is at any width.
                    EXPECT_NEAR(responseDB(stack, f, fs), 7.5, RoundingDB) << what;
                    // Monotonic from one level to the other.
                    double before = responseDB(stack, 1.0, fs);
                    for (int i = 1; i < 400; ++i) {
                        const double now = responseDB(stack, std::pow(0.5 * fs, i / 399.0), fs);
                        if (s.type == LoShelf)
                            EXPECT_LE(now, before + RoundingDB) << what << " at " << std::pow(0.5 * fs, i / 399.0);
                        else
                            EXPECT_GE(now, before - RoundingDB) << what << " at " << std::pow(0.5 * fs, i / 399.0);
                        before = now;
                    }
                }
}

// A seeded sample of stacks of any types and values, of any band count the equalizer has (one to
// 32), each value at an end of its range one time in three: every one within its bounds.
TEST_F(EqualizerLiftBound, ASeededSampleOfStacksLiftsNoMoreThanTheirBandsAsk)
{
    std::mt19937_64 rng(0xe9b0a2d5);
    std::uniform_int_distribution<int> type(Off, Bandpass), count(1, 32);
    std::uniform_real_distribution<double> travel(0.0, 1.0);
    testsupport::CornerWeightedDraw value(rng);
    double least = 1e9;
    for (int n = 0; n < 240; ++n) {
        std::vector<CBand> bands(static_cast<size_t>(n % 4 == 0 ? count(rng) : 5));
        for (CBand& b : bands) {
            // Half the stacks shelves only, where the overshoot lived.
            b.type = n % 2 == 0 ? LoShelf + static_cast<int>(travel(rng) * 2.0) : type(rng);
            b.freq = value(20.0, 16000.0, true);
            b.bw = value(0.01, 7.0, true);
            b.gain = linear(value(-15.0, 15.0, false));
        }
        least = std::min(least, expectEmphasisWithin(bands, Rates[n % 3]));
    }
    // The bounds are the bands' own: a stack of boosts reaches them.
    EXPECT_LT(least, 1e-3);
}

// The pre-equalizer's three bands as the product lays them out (a Lo-shelf at 121 Hz, 2.62
// octaves, a Peaking band at 641 Hz, 4.82 octaves, a Hi-shelf at 3.3 kHz, 2.62 octaves) at any
// gains, and its designers' shelves and Peaking band at any values: no more than their gains ask.
TEST_F(EqualizerLiftBound, ThePreEqualizerLiftsNoMoreThanItsGainsAsk)
{
    std::mt19937_64 rng(0x9e0e9);
    std::uniform_real_distribution<double> gain(-12.0, 12.0), travel(0.0, 1.0);
    const auto check = [&](const std::vector<CBand>& bands, double fs) {
        double asked = 0.0;
        for (const CBand& b : bands)
            asked += askedLiftDB(b.type, b.gain);
        const CLift lift = liftOf("audio.fltarray.std", bands, fs, false);
        EXPECT_LE(lift.pre, asked + RoundingDB * static_cast<double>(bands.size())) << shown(bands, fs);
    };
    for (double fs : Rates) {
        for (int n = 0; n < 40; ++n) {
            const double g[3] = {n < 8 ? (n & 1 ? 12.0 : -12.0) : gain(rng), n < 8 ? (n & 2 ? 12.0 : -12.0) : gain(rng),
                                 n < 8 ? (n & 4 ? 12.0 : -12.0) : gain(rng)};
            check({{LoShelf, 121.0, linear(g[0]), 2.62}, {Peaking, 641.0, linear(g[1]), 4.82},
                   {HiShelf, 3300.0, linear(g[2]), 2.62}},
                  fs);
        }
        for (int n = 0; n < 60; ++n) {
            std::vector<CBand> bands;
            for (int b = 0; b < 3; ++b)
                bands.push_back({Peaking + static_cast<int>(travel(rng) * 3.0), 20.0 * std::pow(1000.0, travel(rng)),
                                 linear(-15.0 + 30.0 * travel(rng)), 0.01 * std::pow(700.0, travel(rng))});
            check(bands, fs);
        }
    }
}

// A chain of any band count as the equalizer's bands design it: the asks of its bands summed, the
// scale its bound asks, each band designed at its gain drawn by that scale; its mirror (the bands
// after the stage) from the inverse gains, scaled as the mirror's own bands scale them.
class ChainLiftBound : public EqualizerLiftBound {
protected:
    struct CChainLift {
        CLift lift;
        double bound = 0.0, scale = 1.0, mirrorScale = 1.0, asked = 0.0;
    };

    // The chain's design values in the order the product's bands hold them (freq, gain, bw).
    static constexpr int GainPosition = 1;

    double scaleOf(const CAudioFilterGenArray& rows, const std::vector<CBand>& bands, double fs, bool inverse,
                   double bound, double& asked)
    {
        Values v{{"freq", 0.0}, {"gain", 1.0}, {"bw", 1.0}};
        CChainAsk ask;
        for (const CBand& b : bands)
            if (const CAudioFilterGen* gen = rows.getFilterGenerator(b.type)) {
                v.values = {b.freq, inverse ? 1.0 / b.gain : b.gain, b.bw};
                addBandAsk(ask, *gen, fs, v.params, GainPosition);
            }
        asked = std::max(ask.own, ask.mirror);
        return chainLiftScale(ask, bound);
    }

    CChainLift chainLiftOf(const char* array, const std::vector<CBand>& bands, double fs, int offered, double gainDB)
    {
        CChainLift out;
        const auto* rows = find<CAudioFilterGenArray>(array);
        EXPECT_NE(rows, nullptr) << array;
        if (rows == nullptr)
            return out;
        Values v{{"freq", 0.0}, {"gain", 1.0}, {"bw", 1.0}};
        out.bound = offeredLiftBound(*rows, fs, v.params, GainPosition, offered, linear(-gainDB), linear(gainDB));
        double mirrorAsked = 0.0;
        out.scale = scaleOf(*rows, bands, fs, false, out.bound, out.asked);
        out.mirrorScale = scaleOf(*rows, bands, fs, true, out.bound, mirrorAsked);
        std::vector<CBand> pre = bands, post = bands;
        for (size_t i = 0; i < bands.size(); ++i) {
            const CAudioFilterGen* gen = rows->getFilterGenerator(bands[i].type);
            if (gen == nullptr)
                continue;
            v.values = {bands[i].freq, bands[i].gain, bands[i].bw};
            const double neutral = gen->neutralGain(v.params);
            pre[i].gain = scaledGain(bands[i].gain, neutral, out.scale);
            post[i].gain = scaledGain(1.0 / bands[i].gain, neutral, out.mirrorScale);
        }
        out.lift = responsesOf(array, pre, post, fs);
        return out;
    }

    // The greatest lift of two chains already at their gains, and of both, over the grid of liftOf.
    CLift responsesOf(const char* array, const std::vector<CBand>& pre, const std::vector<CBand>& post, double fs)
    {
        CAudioFilterStack a, b;
        std::vector<double> grid = {0.0, 0.5 * fs};
        for (int i = 0; i < 600; ++i)
            grid.push_back(std::pow(0.5 * fs, i / 599.0));
        for (size_t i = 0; i < pre.size(); ++i) {
            design(array, pre[i], pre[i].gain, fs, a);
            design(array, post[i], post[i].gain, fs, b);
            for (double edge : {1.0, std::pow(2.0, 0.5 * pre[i].bw), std::pow(0.5, 0.5 * pre[i].bw)})
                if (pre[i].freq * edge <= 0.5 * fs)
                    grid.push_back(pre[i].freq * edge);
        }
        CLift lift;
        for (double f : grid) {
            const double x = std::abs(response(a, f, fs)), y = std::abs(response(b, f, fs));
            lift.pre = std::max(lift.pre, dB(x));
            lift.post = std::max(lift.post, dB(y));
            lift.pair = std::max(lift.pair, dB(x * y));
        }
        return lift;
    }

    // The chain and its mirror lift no more than the bound (nor than their bands ask), draw their
    // gains alike, and a chain of Peaking bands and shelves still cancels its mirror; a chain
    // that asks no more than the bound plays as set. Returns the chain's lift and scale.
    CChainLift expectWithinBound(const char* array, const std::vector<CBand>& bands, double fs, int offered,
                                 double gainDB)
    {
        const CChainLift c = chainLiftOf(array, bands, fs, offered, gainDB);
        const std::string what = std::to_string(bands.size()) + " bands, " + shown(bands, fs);
        const double tolerance = RoundingDB * static_cast<double>(bands.size() + 1);
        EXPECT_LE(c.lift.pre, c.bound + tolerance) << "before the stage, " << what;
        EXPECT_LE(c.lift.post, c.bound + tolerance) << "after the stage, " << what;
        EXPECT_NEAR(c.scale, c.mirrorScale, 1e-12) << what;
        if (c.asked <= c.bound) {
            EXPECT_EQ(c.scale, 1.0) << what;
        } else {
            EXPECT_LT(c.scale, 1.0) << what;
        }
        bool mirrored = true;
        for (const CBand& b : bands)
            mirrored = mirrored && (b.type == Off || b.type == Peaking || b.type == LoShelf || b.type == HiShelf);
        if (mirrored) {
            EXPECT_LE(c.lift.pair, PairRoundingDB * static_cast<double>(bands.size() + 1)) << "both, " << what;
        }
        return c;
    }
};

// The bound is what the offered bands ask at most: five emphasis bands of the type that asks most
// (Lo-pass 24 at +15 dB, its two sections' resonance), three pre-equalizer bands at 12 dB.
TEST_F(ChainLiftBound, TheBoundIsTheMostTheOfferedBandsAsk)
{
    for (double fs : Rates) {
        const CChainLift emphasis = chainLiftOf("audio.drvfilters", {}, fs, 5, 15.0);
        EXPECT_NEAR(emphasis.bound, 5.0 * askedLiftDB(LoPass24, linear(15.0)), 1e-9) << fs;
        const CChainLift pre = chainLiftOf("audio.fltarray.std", {}, fs, 3, 12.0);
        EXPECT_NEAR(pre.bound, 36.0, 1e-9) << fs;
    }
}

// Every type stacked alike on 0, 1, 5, 6, 8, 16 and 32 bands at the ends of frequency, width and
// gain: within the bound; five or fewer play as set, and the many alike cuts that played the
// stage's noise at +130 dBFS (32 Peaking bands at 20 Hz, 0.01 octave, -15 dB) are drawn to it.
TEST_F(ChainLiftBound, EveryTypeStackedAlikeOnAnyBandCountLiftsNoMoreThanTheBound)
{
    int row = 0;
    for (int type = Peaking; type <= Bandpass; ++type)
        for (int count : {0, 1, 5, 6, 8, 16, 32})
            for (double f : {20.0, 16000.0})
                for (double bw : {0.01, 7.0})
                    for (double db : {-15.0, 15.0}) {
                        const double fs = Rates[row++ % 3];
                        const CChainLift c = expectWithinBound(
                            "audio.drvfilters", std::vector<CBand>(static_cast<size_t>(count), CBand{type, f, linear(db), bw}),
                            fs, 5, 15.0);
                        if (count <= 5) {
                            EXPECT_EQ(c.scale, 1.0) << TypeNames[type] << " x" << count;
                        }
                    }
    const CChainLift worst = expectWithinBound("audio.drvfilters", std::vector<CBand>(32, CBand{Peaking, 20.0, linear(-15.0), 0.01}),
                                               48000.0, 5, 15.0);
    EXPECT_NEAR(worst.scale, worst.bound / (32.0 * 15.0), 1e-12);
    // The bound binds: the chain's mirror reaches it.
    EXPECT_GT(worst.lift.post, worst.bound - 0.01);
}

// A seeded sample of chains of any types and values and of any band count the equalizer stores (0
// to 32), half of them shelves and Peaking bands only, each value at an end one time in three.
TEST_F(ChainLiftBound, ASeededSampleOfChainsOfAnyBandCountLiftsNoMoreThanTheBound)
{
    std::mt19937_64 rng(0xb0a2d127);
    std::uniform_int_distribution<int> type(Off, Bandpass), count(0, 32), mirrored(Peaking, HiShelf);
    std::uniform_real_distribution<double> travel(0.0, 1.0);
    testsupport::CornerWeightedDraw value(rng);
    int drawn = 0;
    for (int n = 0; n < 160; ++n) {
        std::vector<CBand> bands(static_cast<size_t>(count(rng)));
        for (CBand& b : bands) {
            b.type = n % 2 == 0 ? mirrored(rng) : type(rng);
            b.freq = value(20.0, 16000.0, true);
            b.bw = value(0.01, 7.0, true);
            b.gain = linear(value(-15.0, 15.0, false));
        }
        drawn += expectWithinBound("audio.drvfilters", bands, Rates[n % 3], 5, 15.0).scale < 1.0 ? 1 : 0;
    }
    // The sample reaches past the bound often enough to hold the scale to account.
    EXPECT_GT(drawn, 40);
}

// The pre-equalizer at any band count (1 to 64): the bands past its three are those of its
// defaults (Lo-shelves at 121 Hz, 2.62 octaves) at the gains a state may store for them.
TEST_F(ChainLiftBound, ThePreEqualizerOfAnyBandCountLiftsNoMoreThanItsThreeBandsAsk)
{
    std::mt19937_64 rng(0x64e9);
    std::uniform_real_distribution<double> gain(-12.0, 12.0);
    const CBand laidOut[3] = {{LoShelf, 121.0, 1.0, 2.62}, {Peaking, 641.0, 1.0, 4.82}, {HiShelf, 3300.0, 1.0, 2.62}};
    int row = 0;
    for (int count : {1, 3, 4, 5, 6, 8, 16, 32, 64})
        for (int kind = 0; kind < 4; ++kind) {
            std::vector<CBand> bands;
            for (int b = 0; b < count; ++b) {
                CBand band = b < 3 ? laidOut[b] : laidOut[0];
                band.gain = linear(kind == 0 ? 12.0 : kind == 1 ? -12.0 : kind == 2 ? (b % 2 ? 12.0 : -12.0) : gain(rng));
                bands.push_back(band);
            }
            const CChainLift c = expectWithinBound("audio.fltarray.std", bands, Rates[row++ % 3], 3, 12.0);
            if (count <= 3) {
                EXPECT_EQ(c.scale, 1.0) << count;
            }
        }
}

// Past the bands offered, a band's roots ring for a share of the ring bound (the chain's tails
// multiply as its lifts do): the narrow low corners of every type that rings there die away by
// 1/e within that share of MaxBandRingSeconds (but where the lag bound holds a band narrower), and a
// whole share designs what the bound alone does.
TEST_F(ChainLiftBound, ABandOfAChainPastItsOfferedBandsRingsForItsShare)
{
    const auto* rows = find<CAudioFilterGenArray>("audio.drvfilters");
    ASSERT_NE(rows, nullptr);
    for (double fs : Rates)
        for (int type : {Peaking, LoShelf, HiShelf, LoPass12, HiPass24, Bandpass})
            for (double f : {20.0, 200.0})
                for (double db : {-15.0, 15.0})
                    for (double share : {1.0, 5.0 / 8.0, 5.0 / 32.0}) {
                        Values v{{"freq", f}, {"gain", linear(db)}, {"bw", 0.01}};
                        v.params.ringShare = share;
                        CAudioFilterStack stack, plain;
                        rows->getFilterGenerator(type)->generate(stack, fs, v.params, nullptr);
                        ASSERT_GT(stack.getCount(), 0) << TypeNames[type];
                        const std::string what = std::string(TypeNames[type]) + " at " + std::to_string(f) + " Hz, " +
                                                 std::to_string(db) + " dB, share " + std::to_string(share) + ", " +
                                                 std::to_string(fs);
                        // A Peaking band at 20 Hz widened that far meets its lag bound, which holds it
                        // narrower: it rings for 1.18 times its share at the most.
                        const double slack = type == Peaking && f == 20.0 && share < 1.0 ? 1.0 / 1.2 : 1.0;
                        const double least = slack / (share * MaxBandRingSeconds * fs);
                        for (int j = 0; j < stack.getCount(); ++j) {
                            const CAudioFilterStackItem& s = stack[j];
                            bool pair = false;
                            const double poles = ringingRootDecay(1.0, s.denCoeffs[0],
                                                                  s.denCoeffs.getCount() > 1 ? s.denCoeffs[1] : 0.0, pair);
                            EXPECT_GE(poles, least * (1.0 - 1e-3)) << what;
                            if (type == Peaking || type == LoShelf || type == HiShelf) {
                                const double zeros = ringingRootDecay(s.numCoeffs[0], s.numCoeffs[1], s.numCoeffs[2], pair);
                                EXPECT_GE(zeros, least * (1.0 - 1e-3)) << what;
                            }
                        }
                        if (share == 1.0) {
                            Values w{{"freq", f}, {"gain", linear(db)}, {"bw", 0.01}};
                            rows->getFilterGenerator(type)->generate(plain, fs, w.params, nullptr);
                            ASSERT_EQ(plain.getCount(), stack.getCount());
                            for (int j = 0; j < stack.getCount(); ++j)
                                for (int k = 0; k < stack[j].numCoeffs.getCount(); ++k)
                                    EXPECT_EQ(stack[j].numCoeffs[k], plain[j].numCoeffs[k]) << what;
                        }
                    }
}

} // namespace
} // namespace lumo::filtertest
