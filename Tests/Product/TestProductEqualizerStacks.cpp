// Whatever its equalizers hold, the whole chain plays nothing by itself: through the product's
// own core, a second of digital silence stays at or below -90 dBFS, and so does the last of three
// seconds after a phrase. The settings are the corners where alike bands multiply what one band
// does: every type stacked alike on all five bands of the emphasis equalizer at each end of its
// frequency, width and gain, mixed stacks of shelves (narrow, at one frequency and staggered), and
// the pre-equalizer's three bands at their ends, under both amplifier types, the cabinet on and
// off, at 44.1, 48 and 96 kHz. A narrow shelf once lifted its corner by 56 dB and five alike ones
// made the chain play +163 dBFS from silence, for ever.
//
// CI hears a table that rotates the amplifier, cabinet, drive and rate through the corners; the
// DISABLED_ sweep, run by hand (--gtest_also_run_disabled_tests), hears every corner under every
// one of them and a seeded sample of mixed stacks, and prints the loudest it found.
#include "TubeStageFixture.h"

#include "GuitarDI.h"
#include "Riff.h"
#include "SanitizedBuild.h"
#include "CornerWeightedDraw.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

namespace lumo::producttest::eqstacks {
namespace {

const std::string Dravel = "plugin.modMain.modDravel.";
constexpr int Bands = 5;
constexpr double SilenceSeconds = 1.0;
constexpr double PhraseSeconds = 1.5;
constexpr double TailSeconds = 3.0;

double linear(double db) { return std::pow(10.0, db / 20.0); }

// One setting of both equalizers: the emphasis equalizer's five bands and the pre-equalizer's
// three gains (dB).
struct CEqualizers {
    std::string name;
    std::vector<CEqBand> bands;
    double pre[3] = { 0.0, 0.0, 0.0 };
};

CEqualizers alike(int type, double freq, double gainDb, double bw)
{
    char name[96];
    std::snprintf(name, sizeof name, "five %s at %g Hz, %g octave, %+g dB", EqTypeNames[type], freq, bw, gainDb);
    return { name, std::vector<CEqBand>(Bands, CEqBand { type, freq, gainDb, bw }), {} };
}

// What the rest of the chain is set to around the equalizers.
struct CChain {
    int amp; // 0 "Type 1", 1 "Type 2"
    bool cabinet;
    double driveDb;
    double rate;
    double levelDb; // the phrase's peaks against -6 dBFS
};

std::string shown(const CChain& c)
{
    char text[128];
    std::snprintf(text, sizeof text, "Type %d, cabinet %s, drive %+g dB, %g Hz, the phrase at %+g dB", c.amp + 1,
        c.cabinet ? "on" : "off", c.driveDb, c.rate, c.levelDb);
    return text;
}

// The chains the table rotates through: both amplifiers, the cabinet on and off, the drive at its
// default and at its top, three rates, the phrase as played and 6 dB softer and harder.
const CChain Chains[] = { { 1, false, 0.0, 48000.0, 0.0 }, { 0, false, 60.0, 44100.0, 6.0 },
    { 1, true, 60.0, 96000.0, -6.0 }, { 0, true, 0.0, 48000.0, 6.0 }, { 1, false, 60.0, 44100.0, -6.0 },
    { 0, false, 0.0, 96000.0, 0.0 }, { 1, false, 60.0, 48000.0, 6.0 } };

// A phrase no equalizer setting was tuned on: an open A and a D chord struck hard, a bend-free
// line up to a high B, and a low E left ringing to the end.
std::vector<float> phraseInput(double rate, double levelDb)
{
    constexpr int Eighth = guitar::TicksPerBeat / 2;
    std::vector<guitar::RiffNote> notes;
    int at = 0;
    for (int note : { 45, 52, 57, 61 })
        notes.push_back({ at, 2 * Eighth, note, 120, false });
    at += 2 * Eighth;
    for (int note : { 50, 57, 62, 66 })
        notes.push_back({ at, 2 * Eighth, note, 112, false });
    at += 2 * Eighth;
    for (int note : { 71, 74, 76, 83 }) {
        notes.push_back({ at, Eighth, note, 100, false });
        at += Eighth;
    }
    notes.push_back({ at, 4 * Eighth, 40, 127, false });
    const std::vector<double> x =
        guitar::renderPhrase(notes, static_cast<size_t>(PhraseSeconds * rate), rate, guitar::DIPeak * linear(levelDb));
    return std::vector<float>(x.begin(), x.end());
}

const std::vector<float>& phraseAt(double rate, double levelDb)
{
    static std::vector<std::pair<std::pair<double, double>, std::vector<float>>> made;
    for (const auto& [at, x] : made)
        if (at.first == rate && at.second == levelDb)
            return x;
    made.emplace_back(std::make_pair(rate, levelDb), phraseInput(rate, levelDb));
    return made.back().second;
}

class EqualizerStacks : public TubeStage {
protected:
    // A fresh core at the chain's rate holding the setting: a second of silence, then the phrase
    // and three seconds of nothing.
    CHeard hear(const CEqualizers& eq, const CChain& chain)
    {
        CHeard heard;
        core.reset();
        makeCore(chain.rate);
        if (HasFatalFailure())
            return heard;
        setEmphasisBands(eq.bands);
        core->setValues((Dravel + "pre-eq-gain").c_str(), { linear(eq.pre[0]), linear(eq.pre[1]), linear(eq.pre[2]) });
        core->setValues((Dravel + "mode").c_str(), { static_cast<double>(chain.amp) });
        core->setValues((Dravel + "cab-enable").c_str(), { chain.cabinet ? 1.0 : 0.0 });
        core->setValues((Dravel + "drive").c_str(), { linear(chain.driveDb) });
        return hearSilenceThenPhrase(phraseAt(chain.rate, chain.levelDb), chain.rate, SilenceSeconds, TailSeconds);
    }

    void expectEverySilent(const std::vector<CEqualizers>& cases);

    void expectSilent(const CEqualizers& eq, const CChain& chain)
    {
        const CHeard h = hear(eq, chain);
        EXPECT_LE(h.fromSilence, SilentDbfs) << eq.name << "; " << shown(chain) << ": from silence";
        EXPECT_LE(h.lastSecond, SilentDbfs) << eq.name << "; " << shown(chain) << ": the last second after "
                                            << "the phrase, which played at " << h.played << " dBFS";
    }
};

// In a sanitized build, every fifth row of a table: its renders are 5 to 10 times slower.
bool heardInThisBuild(size_t row) { return !testsupport::SanitizedBuild || row % 5 == 0; }

// The settings that played +163 dBFS from silence and after a chord without end: narrow shelves
// stacked alike, each under four chains.
TEST_F(EqualizerStacks, TheNarrowShelvesStackedAlikeThatPlayedByThemselvesAreSilent)
{
    const CEqualizers cases[] = {
        alike(HiShelf, 16000.0, 15.0, 0.01),
        alike(HiShelf, 4000.0, 15.0, 0.01),
        alike(HiShelf, 1000.0, 15.0, 0.01),
        alike(LoShelf, 16000.0, 15.0, 0.01),
        alike(LoShelf, 4000.0, 15.0, 0.01),
        alike(HiShelf, 16000.0, 15.0, 0.03),
        alike(LoShelf, 16000.0, 15.0, 0.03),
        alike(LoShelf, 20.0, -15.0, 0.01),
    };
    size_t row = 0;
    for (const CEqualizers& eq : cases)
        for (size_t c = 0; c < 4; ++c, ++row)
            if (heardInThisBuild(row))
                expectSilent(eq, Chains[c]);
}

// Every type alike on all five bands at each end of frequency, width and gain: 80 settings, the
// chain rotating under them so that each type meets both amplifiers, the cabinet on and off and
// every rate.
TEST_F(EqualizerStacks, EveryTypeStackedAlikeAtEveryCornerIsSilent)
{
    size_t row = 0;
    for (int type = Peaking; type <= Bandpass; ++type)
        for (double freq : { 20.0, 16000.0 })
            for (double bw : { 0.01, 7.0 })
                for (double gainDb : { -15.0, 15.0 }) {
                    if (heardInThisBuild(row))
                        expectSilent(alike(type, freq, gainDb, bw), Chains[row % std::size(Chains)]);
                    ++row;
                }
}

// Shelves mixed: low and high at one corner, boosts and cuts alternated, staggered a hair apart,
// beside peaking bands; and the pre-equalizer's three bands at their ends, alone and before a
// stack.
TEST_F(EqualizerStacks, MixedShelvesAndThePreEqualizerAtItsEndsAreSilent)
{
    std::vector<CEqualizers> cases = {
        { "low and high shelves alternated at 16 kHz, 0.01 octave, +15 dB",
            { { LoShelf, 16000, 15, 0.01 }, { HiShelf, 16000, 15, 0.01 }, { LoShelf, 16000, 15, 0.01 },
                { HiShelf, 16000, 15, 0.01 }, { LoShelf, 16000, 15, 0.01 } } },
        { "shelves at 4 kHz, 0.01 octave, boosts and cuts alternated",
            { { HiShelf, 4000, 15, 0.01 }, { LoShelf, 4000, -15, 0.01 }, { HiShelf, 4000, 15, 0.01 },
                { LoShelf, 4000, -15, 0.01 }, { HiShelf, 4000, 15, 0.01 } } },
        { "Hi-shelves staggered from 1 kHz by 2 %, 0.01 octave, +15 dB",
            { { HiShelf, 1000, 15, 0.01 }, { HiShelf, 1020, 15, 0.01 }, { HiShelf, 1040, 15, 0.01 },
                { HiShelf, 1061, 15, 0.01 }, { HiShelf, 1082, 15, 0.01 } } },
        { "two Lo-shelves at 20 Hz -15 dB and three Hi-shelves at 16 kHz +15 dB, 0.01 octave",
            { { LoShelf, 20, -15, 0.01 }, { LoShelf, 20, -15, 0.01 }, { HiShelf, 16000, 15, 0.01 },
                { HiShelf, 16000, 15, 0.01 }, { HiShelf, 16000, 15, 0.01 } } },
        { "shelves and Peaking bands at 2 kHz, 0.01 octave, -15 dB",
            { { LoShelf, 2000, -15, 0.01 }, { Peaking, 2000, -15, 0.01 }, { HiShelf, 2000, -15, 0.01 },
                { Peaking, 2000, -15, 0.01 }, { LoShelf, 2000, -15, 0.01 } } },
        { "four Lo-shelves at 4 kHz +15 dB and a Lo-pass 24 there, 0.01 octave",
            { { LoShelf, 4000, 15, 0.01 }, { LoShelf, 4000, 15, 0.01 }, { LoShelf, 4000, 15, 0.01 },
                { LoShelf, 4000, 15, 0.01 }, { LoPass24, 4000, 15, 0.01 } } },
    };
    for (const double pre : { 12.0, -12.0 }) {
        CEqualizers off = { "", std::vector<CEqBand>(Bands, CEqBand { Off, 1000, 0, 2 }), { pre, pre, pre } };
        off.name = "the pre-equalizer's bands all at " + std::to_string(pre) + " dB";
        cases.push_back(off);
        CEqualizers alternate = { "", off.bands, { pre, -pre, pre } };
        alternate.name = "the pre-equalizer's bands at " + std::to_string(pre) + ", " + std::to_string(-pre) + ", "
            + std::to_string(pre) + " dB";
        cases.push_back(alternate);
        CEqualizers stacked = alike(HiShelf, 16000.0, 15.0, 0.01);
        std::copy(std::begin(off.pre), std::end(off.pre), stacked.pre);
        stacked.name += " after " + off.name;
        cases.push_back(stacked);
    }
    for (size_t row = 0; row < cases.size(); ++row)
        if (heardInThisBuild(row))
            expectSilent(cases[row], Chains[row % std::size(Chains)]);
}

// Every chain: both amplifiers, the cabinet on and off, the drive at its default and top, three
// rates; the phrase's level rotating through as played, 6 dB harder and 6 dB softer.
std::vector<CChain> everyChain()
{
    std::vector<CChain> chains;
    for (int amp : { 0, 1 })
        for (bool cabinet : { false, true })
            for (double driveDb : { 0.0, 60.0 })
                for (double rate : { 44100.0, 48000.0, 96000.0 })
                    chains.push_back({ amp, cabinet, driveDb, rate, 6.0 * (static_cast<double>(chains.size() % 3) - 1.0) });
    return chains;
}

// Every setting under every chain; prints the loudest it heard, from silence or in a last second.
void EqualizerStacks::expectEverySilent(const std::vector<CEqualizers>& cases)
{
    double loudest = -400.0;
    std::string where;
    int renders = 0;
    for (const CChain& chain : everyChain())
        for (const CEqualizers& eq : cases) {
            const CHeard h = hear(eq, chain);
            EXPECT_LE(h.fromSilence, SilentDbfs) << eq.name << "; " << shown(chain);
            EXPECT_LE(h.lastSecond, SilentDbfs) << eq.name << "; " << shown(chain);
            ++renders;
            if (std::max(h.fromSilence, h.lastSecond) > loudest) {
                loudest = std::max(h.fromSilence, h.lastSecond);
                where = eq.name + "; " + shown(chain);
            }
        }
    std::printf("%d renders; the loudest, from silence or in a last second: %.1f dBFS (%s)\n", renders, loudest,
        where.c_str());
}

// By hand: every type alike at every corner under every chain.
TEST_F(EqualizerStacks, DISABLED_EveryCornerUnderEveryChainIsSilent)
{
    std::vector<CEqualizers> cases;
    for (int type = Peaking; type <= Bandpass; ++type)
        for (double freq : { 20.0, 16000.0 })
            for (double bw : { 0.01, 7.0 })
                for (double gainDb : { -15.0, 15.0 })
                    cases.push_back(alike(type, freq, gainDb, bw));
    expectEverySilent(cases);
}

// By hand: 100 seeded stacks of any types and values under every chain, a third of them shelves
// only, each value at an end one time in three, otherwise anywhere on its travel (frequency and
// width on a log scale), the pre-equalizer's gains drawn too.
TEST_F(EqualizerStacks, DISABLED_ASeededSampleOfStacksUnderEveryChainIsSilent)
{
    std::mt19937_64 rng(0x5e1f5eed);
    std::uniform_int_distribution<int> type(Off, Bandpass);
    std::uniform_real_distribution<double> travel(0.0, 1.0);
    testsupport::CornerWeightedDraw value(rng);
    std::vector<CEqualizers> cases;
    for (int n = 0; n < 100; ++n) {
        CEqualizers eq;
        eq.name = "sample " + std::to_string(n) + ":";
        for (int b = 0; b < Bands; ++b) {
            const int t = n % 3 == 0 ? LoShelf + static_cast<int>(travel(rng) * 2.0) : type(rng);
            const CEqBand band { t, value(20.0, 16000.0, true), value(-15.0, 15.0, false), value(0.01, 7.0, true) };
            eq.bands.push_back(band);
            char text[96];
            std::snprintf(text, sizeof text, " %s %.6g Hz %.6g oct %+.4g dB;", EqTypeNames[t], band.freq, band.bw,
                band.gainDb);
            eq.name += text;
        }
        for (double& g : eq.pre)
            g = value(-12.0, 12.0, false);
        cases.push_back(eq);
    }
    expectEverySilent(cases);
}

} // namespace
} // namespace lumo::producttest::eqstacks
