// The tube amplifier (Type 1) falls silent after a phrase and plays nothing by itself whatever its
// knobs say, under the emphasis equalizer's stacks that cut the most before it and so lift the
// most after it: through the product's own core, a second of digital silence stays at or below
// -90 dBFS, and so does the last of three seconds after a phrase. Five Lo-shelves cutting 15 dB
// lift the slow drift of the stage's mean by 75 dB after it, and more where the drift dies about as
// fast as their inverse lags; "Straw" driven hard with Load 1 bias at its top once sounded at
// -57 dBFS there, and the loudest drifts at the DC removal's floor at -67 dBFS.
//
// The settings are the stage's corners: its modes (the high-pass path and the feedback mode, the
// input low-pass), its knobs and its DC removal at their ends, under low and high shelf stacks and
// Peaking bands at the stage's own crossover, the cabinet on and off, at 44.1, 48 and 96 kHz. The
// phrase is one no bound was chosen on. CI hears a table weighted to the corners; the DISABLED_
// sweep, run by hand (--gtest_also_run_disabled_tests), hears a seeded sample of every stored value
// of the stage under a seeded sample of stacks and prints the loudest it found.
#include "TubeStageFixture.h"

#include "CAudioParamConverter.h"
#include "GuitarDI.h"
#include "Riff.h"
#include "SanitizedBuild.h"
#include "CornerWeightedDraw.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

namespace lumo::producttest::tubeshelves {
namespace {

const std::string Dravel = "plugin.modMain.modDravel.";
constexpr int Bands = 5;
constexpr double SilenceSeconds = 1.0;
constexpr double PhraseSeconds = 2.0;
constexpr double TailSeconds = 3.0;

double linear(double db) { return std::pow(10.0, db / 20.0); }

struct CStack {
    std::string name;
    std::vector<CEqBand> bands;
};

CStack alike(int count, int type, double freq, double gainDb, double bw)
{
    char name[96];
    std::snprintf(name, sizeof name, "%d %s at %g Hz, %g octave, %+g dB", count, EqTypeNames[type], freq, bw, gainDb);
    std::vector<CEqBand> bands(static_cast<size_t>(count), CEqBand { type, freq, gainDb, bw });
    bands.resize(static_cast<size_t>(std::max(count, Bands)), CEqBand { Off, 1000.0, 0.0, 2.0 });
    return { name, bands };
}

// The stage: one of its modes, then values of its own on top.
struct CTube {
    std::string name;
    std::string mode;
    std::vector<std::pair<std::string, double>> values;
};

struct CChain {
    double rate;
    bool cabinet;
    double levelDb; // the phrase's peaks against -6 dBFS
};

std::string shown(const CChain& c)
{
    char text[96];
    std::snprintf(text, sizeof text, "cabinet %s, %g Hz, the phrase at %+g dB", c.cabinet ? "on" : "off", c.rate,
        c.levelDb);
    return text;
}

// Plucked low notes let ring (A1, D2, E2, each struck harder), then an open G major chord struck
// hard and damped a quarter of a second before the phrase ends: what the stage makes of a note's
// envelope lies low, where the shelves lift it the most.
std::vector<float> phraseInput(double rate, double levelDb)
{
    constexpr int Beat = guitar::TicksPerBeat;
    constexpr int Chord = 3 * Beat / 2;
    const std::vector<guitar::RiffNote> notes = { { 0, Beat, 33, 90, false }, { Beat, Beat, 38, 110, false },
        { 2 * Beat, Beat, 40, 127, false }, { 3 * Beat, Chord, 43, 124, false },
        { 3 * Beat + 20, Chord - 20, 47, 120, false }, { 3 * Beat + 40, Chord - 40, 50, 118, false },
        { 3 * Beat + 60, Chord - 60, 55, 116, false }, { 3 * Beat + 80, Chord - 80, 59, 114, false },
        { 3 * Beat + 100, Chord - 100, 67, 112, false } };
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

class TubeShelfTails : public TubeStage {
protected:
    // The tube mode of that name as shipped, or a failure.
    const CTubePreset* mode(const std::string& name)
    {
        static const std::vector<CTubePreset> presets = shippedTubePresets();
        for (const CTubePreset& p : presets)
            if (p.name == name || p.name == "QLXT:" + name)
                return &p;
        ADD_FAILURE() << "no tube mode " << name;
        return nullptr;
    }

    // A fresh core at the chain's rate holding the stage and the stack: a second of silence, then
    // the phrase and three seconds of nothing.
    CHeard hear(const CTube& tube, const CStack& eq, const CChain& chain, double panelOutput = 1.0, double preEq = 1.0)
    {
        CHeard heard;
        core.reset();
        makeCore(chain.rate);
        const CTubePreset* preset = mode(tube.mode);
        if (HasFatalFailure() || preset == nullptr)
            return heard;
        apply(*preset);
        for (const auto& [name, value] : tube.values)
            set(name, value);
        setEmphasisBands(eq.bands);
        core->setValues((Dravel + "mode").c_str(), { 0.0 });
        core->setValues((Dravel + "cab-enable").c_str(), { chain.cabinet ? 1.0 : 0.0 });
        core->setValues("plugin.modMain.modOutGain.gain", { panelOutput });
        core->setValues((Dravel + "pre-eq-gain").c_str(), { preEq, preEq, preEq });
        return hearSilenceThenPhrase(phraseAt(chain.rate, chain.levelDb), chain.rate, SilenceSeconds, TailSeconds);
    }

    void expectSilent(const CTube& tube, const CStack& eq, const CChain& chain)
    {
        const CHeard h = hear(tube, eq, chain);
        EXPECT_LE(h.fromSilence, SilentDbfs) << tube.name << "; " << eq.name << "; " << shown(chain)
                                             << ": from silence";
        EXPECT_LE(h.lastSecond, SilentDbfs) << tube.name << "; " << eq.name << "; " << shown(chain)
                                            << ": the last second after the phrase, which played at " << h.played
                                            << " dBFS";
    }
};

// In a sanitized build, every fourth row of a table: its renders are 5 to 10 times slower.
bool heardInThisBuild(size_t row) { return !testsupport::SanitizedBuild || row % 4 == 0; }

const CChain Chains[] = { { 48000.0, false, 0.0 }, { 44100.0, false, 6.0 }, { 96000.0, true, -6.0 },
    { 48000.0, true, 6.0 }, { 96000.0, false, 0.0 }, { 44100.0, true, -6.0 } };

// The stage's corners: its knobs (In gain, In bias, Load 1 bias, Load 2 gain) and its DC removal
// at their ends on modes of both paths, the input low-pass at its bottom, the output at its top.
std::vector<CTube> tubeCorners()
{
    const double top = linear(30.0);
    return {
        { "\"Straw\" at In gain 30 dB, Load 1 bias +200 %, Load 2 gain +24 dB", "Straw",
            { { "ingain", top }, { "bias1", 2.0 }, { "gain2", linear(24.0) } } },
        { "\"Straw\" at In gain 30 dB, Load 1 bias +200 %, Load 2 gain +24 dB, the DC removal at 1 Hz", "Straw",
            { { "ingain", top }, { "bias1", 2.0 }, { "gain2", linear(24.0) }, { "hpfreq", 1.0 } } },
        { "\"Straw\" at In gain 30 dB, Load 1 bias -200 %, In bias +100 %, Load 2 gain +24 dB, output +24 dB",
            "Straw",
            { { "ingain", top }, { "bias1", -2.0 }, { "inbias", 1.0 }, { "gain2", linear(24.0) },
                { "outgain", linear(24.0) } } },
        { "\"Soft\" at In gain 30 dB, In bias -100 %, the DC removal at 1 Hz", "Soft",
            { { "ingain", top }, { "inbias", -1.0 }, { "hpfreq", 1.0 } } },
        { "\"Hard\" (feedback) at In gain 30 dB, Load 1 bias +200 %, Load 2 gain -24 dB, the DC removal at 1 Hz",
            "Hard", { { "ingain", top }, { "bias1", 2.0 }, { "gain2", linear(-24.0) }, { "hpfreq", 1.0 } } },
        { "\"Poppy\" (feedback, input low-pass) at In gain 30 dB, In bias +100 %, the DC removal at 22 kHz",
            "Poppy", { { "ingain", top }, { "inbias", 1.0 }, { "hpfreq", 22000.0 } } },
        { "\"Debass\" at Load 1 bias -200 %, Load 2 gain +24 dB, the DC removal at 1 Hz", "Debass",
            { { "bias1", -2.0 }, { "gain2", linear(24.0) }, { "hpfreq", 1.0 } } },
        { "\"Warm\" at In gain 30 dB, Load 1 bias +200 %, the input low-pass at 1 Hz", "Warm",
            { { "ingain", top }, { "bias1", 2.0 }, { "lpenable", 1.0 }, { "lpfreq", 1.0 } } },
        { "\"Bright\" at In bias -100 %, Load 2 gain +24 dB, output +24 dB", "Bright",
            { { "inbias", -1.0 }, { "gain2", linear(24.0) }, { "outgain", linear(24.0) } } },
        { "\"Harder\" at In gain 30 dB, Load 1 bias -200 %, Load 2 gain +24 dB", "Harder",
            { { "ingain", top }, { "bias1", -2.0 }, { "gain2", linear(24.0) } } },
    };
}

// The stacks that lift the most after the stage: low shelves cutting before it at the bottom of
// the range and up to where a guitar's lowest notes lie, four and five alike; high shelves; Peaking
// bands at "Straw"'s crossover (402.8 Hz), where its loop rings; and shelves boosting into the stage.
std::vector<CStack> liftingStacks()
{
    std::vector<CStack> stacks = { alike(5, LoShelf, 20.0, -15.0, 7.0), alike(5, LoShelf, 100.0, -15.0, 1.9),
        alike(4, LoShelf, 400.0, -15.0, 0.01), alike(5, LoShelf, 250.0, -15.0, 4.0),
        alike(5, HiShelf, 16000.0, -15.0, 0.01), alike(5, HiShelf, 1000.0, -15.0, 7.0),
        alike(5, Peaking, 402.77476422650426, -15.0, 0.01), alike(5, LoShelf, 20.0, 15.0, 7.0) };
    CStack mixed = alike(3, LoShelf, 20.0, -15.0, 7.0);
    mixed.bands[3] = mixed.bands[4] = CEqBand { HiShelf, 16000.0, -15.0, 0.01 };
    mixed.name = "3 Lo-shelf at 20 Hz, 7 octave, -15 dB and 2 Hi-shelf at 16 kHz, 0.01 octave, -15 dB";
    stacks.push_back(mixed);
    return stacks;
}

// Every corner of the stage under the stacks, the stack and the chain rotating so that each corner
// meets four stacks and each stack every rate with the cabinet on and off.
TEST_F(TubeShelfTails, TheStagesCornersUnderTheLiftingStacksAreSilent)
{
    const std::vector<CTube> tubes = tubeCorners();
    const std::vector<CStack> stacks = liftingStacks();
    size_t row = 0;
    for (size_t t = 0; t < tubes.size(); ++t)
        for (size_t k = 0; k < 4; ++k, ++row)
            if (heardInThisBuild(row))
                expectSilent(tubes[t], stacks[(t + 3 * k) % stacks.size()], Chains[row % std::size(Chains)]);
}

// The corner that sounded, under the stacks that lifted it, at every rate with the cabinet on and
// off.
TEST_F(TubeShelfTails, StrawDrivenHardUnderLowShelvesFallsSilentAtEveryRate)
{
    const CTube straw = tubeCorners()[0];
    const std::vector<CStack> stacks = liftingStacks();
    size_t row = 0;
    for (const CStack* eq : { &stacks[0], &stacks[1], &stacks[2] })
        for (const CChain& chain : Chains)
            if (heardInThisBuild(row++))
                expectSilent(straw, *eq, chain);
}

// The loudest drifts at the DC removal's floor, under the shelves whose inverse lags the longest
// (Lo-shelves at 20 Hz, 7 octaves, -15 dB): a drift dying about as fast as their inverse lags was
// lifted by 119 dB instead of their 75, and these played -67 to -88 dBFS in the last second.
TEST_F(TubeShelfTails, LoudDriftAtTheDCRemovalsFloorUnderTheWidestShelvesFallsSilent)
{
    const double top = linear(30.0);
    const std::vector<std::pair<std::string, double>> strawHard = { { "ingain", top }, { "bias1", 2.0 },
        { "gain2", linear(24.0) } };
    const auto straw = [&](const std::string& name, std::pair<std::string, double> more) {
        CTube t { "\"Straw\" at In gain 30 dB, Load 1 bias +200 %, Load 2 gain +24 dB, " + name, "Straw", strawHard };
        t.values.push_back(more);
        return t;
    };
    const CTube tubes[] = { tubeCorners()[2],
        { "\"Harder\" at In gain 30 dB, Load 1 bias -200 %, Load 2 gain +24 dB, the DC removal at 1 Hz", "Harder",
            { { "ingain", top }, { "bias1", -2.0 }, { "gain2", linear(24.0) }, { "hpfreq", 1.0 } } },
        straw("the stage's output +12 dB", { "outgain", linear(12.0) }),
        straw("the DC removal at 2 Hz", { "hpfreq", 2.0 }) };
    const CStack eq = liftingStacks()[0];
    // The phrase at -6 dBFS peaks and 6 dB harder (the louder it plays, the louder its drift).
    const CChain chains[] = { { 48000.0, false, 6.0 }, { 44100.0, false, 0.0 }, { 96000.0, false, 6.0 } };
    size_t row = 0;
    for (const CTube& tube : tubes)
        for (size_t k = 0; k < 2; ++k, ++row)
            if (heardInThisBuild(row))
                expectSilent(tube, eq, chains[(row + k) % std::size(chains)]);
    // The panel's output gain at its top raises it all, after the shelves.
    if (!testsupport::SanitizedBuild) {
        const CHeard h = hear(tubeCorners()[0], eq, chains[0], linear(12.0));
        const std::string what = tubeCorners()[0].name + ", the panel's output at +12 dB; " + eq.name + "; " +
                                 shown(chains[0]);
        EXPECT_LE(h.fromSilence, SilentDbfs) << what << ": from silence";
        EXPECT_LE(h.lastSecond, SilentDbfs) << what << ": the last second, which played at " << h.played << " dBFS";
    }
}

// The DC removal's floor rises with how loud the stage plays as set: "Soft" with its output at the
// top (+24 dB) and the DC removal stored at 1 Hz sounded on under five Lo-shelves at 20 Hz at a
// fixed floor of 1.9 Hz, driven hard the loudest. The phrase at -6 dBFS peaks: 6 dB harder, the
// hard-driven state still sits just over -90 dBFS (docs/tube-stage.md).
TEST_F(TubeShelfTails, ALoudStageRaisesItsDCRemovalsFloorAndFallsSilent)
{
    const double top = linear(30.0);
    const CTube tubes[] = { { "\"Soft\" at In gain 30 dB, Load 2 gain +24 dB, output +24 dB, the DC removal at 1 Hz", "Soft",
                                { { "ingain", top }, { "gain2", linear(24.0) }, { "outgain", linear(24.0) }, { "hpfreq", 1.0 } } },
        { "\"Soft\" at In gain 30 dB, output +24 dB, the DC removal at 1 Hz", "Soft",
            { { "ingain", top }, { "outgain", linear(24.0) }, { "hpfreq", 1.0 } } } };
    const CChain chain { 48000.0, false, 0.0 };
    for (size_t row = 0; row < std::size(tubes); ++row)
        if (heardInThisBuild(row))
            expectSilent(tubes[row], liftingStacks()[0], chain);
}

// Stages louder than the voicings whose tails outlasted the lift: "Soft" driven hard with its
// output at the top under five Lo-shelves at 20 Hz with the panel's output at +12 dB (its drift,
// lifted past the shelves' gain by their lag: -85.9 dBFS), under five Peaking bands at 50 Hz,
// 3 octaves (its crossover's ring at 65 Hz, lifted 75 dB: -87.7) and under five narrow ones at its
// crossover with the panel at +12 dB (-66), and a drawn "Harder" state at 44.1 kHz with the panel
// at +12 dB (-85.4); and the first with its DC removal by feedback. Now each rings down and lets
// go of its drift faster, by what it plays louder.
TEST_F(TubeShelfTails, LoudStagesWhoseRingOrDriftOutlastedTheLiftFallSilent)
{
    const double top = linear(30.0);
    const CTube soft { "\"Soft\" at In gain 30 dB, Load 2 gain +24 dB, output +24 dB, the DC removal at 1 Hz", "Soft",
        { { "ingain", top }, { "gain2", linear(24.0) }, { "outgain", linear(24.0) }, { "hpfreq", 1.0 } } };
    CTube softFeedback = soft;
    softFeedback.name += ", the DC removal by feedback";
    softFeedback.values.emplace_back("hpfeedback", 1.0);
    const CTube harder { "a drawn \"Harder\" state (Load 1 bias and Load 2 bias +200 %, In bias -100 %)", "Harder",
        { { "limit1", 0.1 }, { "bias1", 2.0 }, { "knee1", 1000.0 }, { "limit2", 0.1 }, { "bias2", 2.0 },
            { "knee2", 1000.0 }, { "gain2", 15.848931924611133 }, { "hpfreq", 1.0 }, { "hpfeedback", 0.0 },
            { "lpenable", 0.0 }, { "lpfreq", 1.0 }, { "xovergain", 62.07272471214376 }, { "xoverbias", 1.0 },
            { "xoverfltfreq", 5160.018808842084 }, { "xoverfltbw", 0.018083197410703817 },
            { "ingain", 10.248153713483246 }, { "inbias", -1.0 }, { "outgain1", 0.03162277660168379 },
            { "ogenable", 0.0 }, { "outgaincorr1", -0.13049556875112112 }, { "outgaincorr2", -0.75 },
            { "outgaincorr3", 0.75 }, { "outgain", 15.848931924611133 } } };
    const CStack shelves = liftingStacks()[0];
    const CStack peaking = alike(5, Peaking, 50.0, -15.0, 3.0);
    const CStack atCrossover = alike(5, Peaking, 64.90547620259481, -15.0, 0.5);
    CStack mixed = alike(3, LoShelf, 20.0, -15.0, 7.0);
    mixed.bands[3] = mixed.bands[4] = atCrossover.bands[0];
    mixed.name = "3 Lo-shelf at 20 Hz, 7 octave, -15 dB and 2 Peaking at 64.9 Hz, 0.5 octave, -15 dB";
    const struct {
        const CTube& tube;
        const CStack& eq;
        double panelDb;
        CChain chain;
    } rows[] = { { soft, shelves, 12.0, { 48000.0, false, 6.0 } }, { soft, shelves, 12.0, { 44100.0, false, 0.0 } },
        { soft, shelves, 12.0, { 96000.0, false, 6.0 } }, { soft, peaking, 0.0, { 48000.0, false, 6.0 } },
        { soft, peaking, 12.0, { 96000.0, false, 0.0 } }, { soft, atCrossover, 12.0, { 48000.0, false, 6.0 } },
        { soft, atCrossover, 12.0, { 44100.0, false, 0.0 } }, { soft, mixed, 12.0, { 48000.0, false, 6.0 } },
        { harder, shelves, 12.0, { 44100.0, false, 0.0 } }, { harder, shelves, 12.0, { 48000.0, false, 6.0 } },
        { harder, atCrossover, 12.0, { 96000.0, true, 6.0 } }, { softFeedback, peaking, 12.0, { 48000.0, false, 6.0 } },
        { softFeedback, shelves, 12.0, { 44100.0, false, 6.0 } } };
    size_t row = 0;
    for (const auto& r : rows) {
        if (!heardInThisBuild(row++))
            continue;
        const CHeard h = hear(r.tube, r.eq, r.chain, linear(r.panelDb));
        char panel[48];
        std::snprintf(panel, sizeof panel, ", the panel's output at %+g dB", r.panelDb);
        const std::string what = r.tube.name + panel + "; " + r.eq.name + "; " + shown(r.chain);
        EXPECT_LE(h.fromSilence, SilentDbfs) << what << ": from silence";
        EXPECT_LE(h.lastSecond, SilentDbfs) << what << ": the last second, which played at " << h.played << " dBFS";
    }
}

// A state may store more shelves than the five the editor offers: past the chain's lift bound each
// plays weaker, and many weak ones lagging as long as a strong one lifted the drift the most (10 to
// 32 played -89 to -76 dBFS in the last second; sharing the lag among them as the ring bound is
// shared once brought 6 to 8 to -87 to -89).
TEST_F(TubeShelfTails, StrawDrivenHardUnderManyStoredLowShelvesFallsSilent)
{
    const CTube straw = tubeCorners()[0];
    const double rates[] = { 48000.0, 44100.0, 96000.0 };
    size_t row = 0;
    for (int count : { 6, 8, 10, 16, 32 }) {
        const CStack eq = alike(count, LoShelf, 20.0, -15.0, 7.0);
        if (heardInThisBuild(row))
            expectSilent(straw, eq, { rates[row % std::size(rates)], false, 0.0 });
        ++row;
    }
}

// By hand: a seeded sample of every stored value of the stage (each at an end one time in three,
// otherwise anywhere on its travel as the product lays it out) under the lifting stacks and seeded
// stacks of shelves and Peaking bands, at a drawn rate with the cabinet on or off; prints the
// loudest it found.
TEST_F(TubeShelfTails, DISABLED_ASeededSampleOfTheStageUnderLiftingStacksIsSilent)
{
    const int count = std::getenv("DRAVEL_TUBE_SHELF_STATES") ? std::atoi(std::getenv("DRAVEL_TUBE_SHELF_STATES")) : 600;
    std::mt19937_64 rng(0x57a3f00d);
    std::uniform_int_distribution<int> sixth(0, 5), type(Peaking, HiShelf);
    std::uniform_real_distribution<double> travel(0.0, 1.0);
    testsupport::CornerWeightedDraw value(rng);
    const std::vector<CStack> lifting = liftingStacks();
    const char* const modes[] = { "Soft", "Medium", "Hard", "Harder", "Poppy", "Bright", "Warm", "Crisp", "Debass",
        "Straw" };
    double loudest = -400.0;
    std::string where;
    int over = 0;
    for (int n = 0; n < count; ++n) {
        CTube tube { "state " + std::to_string(n) + ":", modes[static_cast<size_t>(n) % std::size(modes)], {} };
        for (int slot = 0; slot < CDSPModREZuze::SlotCount; ++slot) {
            if (slot == MonitorSlot)
                continue;
            const std::string name = TubeParams[slot];
            const CAudioParamInfo& i = info(name);
            const int end = sixth(rng);
            const double along = travel(rng);
            const double v = end == 0 ? lowest(name) : end == 1 ? highest(name)
                                                                 : i.getConverter(0)->convertAutomationToReal(i, 0, along);
            tube.values.emplace_back(name, v);
            char text[64];
            std::snprintf(text, sizeof text, " %s=%.17g", name.c_str(), v);
            tube.name += text;
        }
        CStack eq;
        if (n % 2 == 0) {
            eq = lifting[static_cast<size_t>(n / 2) % lifting.size()];
        } else {
            eq.name = "stack:";
            for (int b = 0; b < Bands; ++b) {
                const int t = n % 3 == 0 ? Peaking : type(rng);
                const CEqBand band { t, value(20.0, 16000.0, true), value(-15.0, 15.0, false), value(0.01, 7.0, true) };
                eq.bands.push_back(band);
                char text[96];
                std::snprintf(text, sizeof text, " %s %.6g Hz %.6g oct %+.4g dB;", EqTypeNames[t], band.freq, band.bw,
                    band.gainDb);
                eq.name += text;
            }
        }
        const double rates[] = { 44100.0, 48000.0, 96000.0 };
        const CChain chain { rates[sixth(rng) % 3], sixth(rng) < 3, 6.0 * (sixth(rng) % 3 - 1.0) };
        const CHeard h = hear(tube, eq, chain);
        EXPECT_LE(h.fromSilence, SilentDbfs) << tube.name << "; " << eq.name << "; " << shown(chain);
        EXPECT_LE(h.lastSecond, SilentDbfs) << tube.name << "; " << eq.name << "; " << shown(chain) << "; played "
                                            << h.played;
        const double heard = std::max(h.fromSilence, h.lastSecond);
        over += heard > SilentDbfs ? 1 : 0;
        if (heard > loudest) {
            loudest = heard;
            where = tube.name + "; " + eq.name + "; " + shown(chain);
        }
    }
    std::printf("%d states, %d over %.0f dBFS; the loudest, from silence or in a last second: %.1f dBFS (%s)\n",
        count, over, SilentDbfs, loudest, where.c_str());
}

// "Soft" driven past the voicings under five narrow Peaking bands at exactly its crossover (64.9 Hz),
// the panel's output at +12 dB. Its tail is the crossover's own ring at 65 Hz, lifted 75 dB by the
// bands and more as it decays nearer their own ring; In gain moves nothing the loop's loudness
// reads, yet drives 40 to 50 dB more into the ring than the voicing. These played -70 to -87 dBFS
// in the last second before the ring followed the stage's drive and the bands' lift at its rate.
TEST_F(TubeShelfTails, DrivenSoftUnderNarrowPeakingAtItsCrossoverFallsSilent)
{
    const double top = linear(30.0);
    const double crossover = 64.90547620259481;
    const CTube in30 { "\"Soft\" at In gain 30 dB, the DC removal at 1 Hz", "Soft", { { "ingain", top }, { "hpfreq", 1.0 } } };
    CTube load2 = in30;
    load2.name += ", Load 2 gain +24 dB";
    load2.values.emplace_back("gain2", linear(24.0));
    CTube output = load2;
    output.name += ", output +24 dB";
    output.values.emplace_back("outgain", linear(24.0));
    CTube feedback = output;
    feedback.name += ", the DC removal by feedback";
    feedback.values.emplace_back("hpfeedback", 1.0);
    const CStack narrow = alike(5, Peaking, crossover, -15.0, 0.01);
    const CStack half = alike(5, Peaking, crossover, -15.0, 0.5);
    const struct {
        const CTube& tube;
        const CStack& eq;
        CChain chain;
    } rows[] = { { in30, narrow, { 48000.0, false, 6.0 } }, { load2, narrow, { 48000.0, false, 0.0 } },
        { load2, narrow, { 44100.0, false, 6.0 } }, { output, narrow, { 48000.0, false, 6.0 } },
        { output, narrow, { 96000.0, false, 0.0 } }, { output, narrow, { 96000.0, true, 0.0 } }, { feedback, half, { 48000.0, false, 6.0 } },
        { feedback, narrow, { 44100.0, false, 0.0 } }, { feedback, narrow, { 48000.0, true, 6.0 } } };
    size_t row = 0;
    for (const auto& r : rows) {
        if (!heardInThisBuild(row++))
            continue;
        const CHeard h = hear(r.tube, r.eq, r.chain, linear(12.0));
        const std::string what = r.tube.name + ", the panel's output at +12 dB; " + r.eq.name + "; " + shown(r.chain);
        std::printf("%s: the last second %.1f dBFS\n", what.c_str(), h.lastSecond);
        EXPECT_LE(h.fromSilence, SilentDbfs) << what << ": from silence";
        EXPECT_LE(h.lastSecond, SilentDbfs) << what << ": the last second, which played at " << h.played << " dBFS";
    }
}

// "Soft" driven past the voicings with In bias +50 %, under five Peaking bands of 0.1 octave just
// below its crossover (0.99 to 0.996 times it, where the bands' inverse lifts its ring the most),
// the pre-equalizer's three bands at their top (+12 dB) before it: the pre-equalizer drives the
// clip harder still than In gain and Load 2 gain say. Before the stage counted what the
// pre-equalizer may lift, these played -90.8 to -120.1 dBFS in the last second.
TEST_F(TubeShelfTails, DrivenSoftUnderTheLiftingPreEqualizerAndPeakingJustBelowItsCrossoverFallsSilent)
{
    const double crossover = 64.90547620259481;
    const CTube in30 { "\"Soft\" at In gain 30 dB, In bias +50 %, the DC removal at 1 Hz", "Soft",
        { { "ingain", linear(30.0) }, { "inbias", 0.5 }, { "hpfreq", 1.0 } } };
    CTube load2 = in30;
    load2.name += ", Load 2 gain +24 dB";
    load2.values.emplace_back("gain2", linear(24.0));
    const struct {
        const CTube& tube;
        double offset;
        CChain chain;
    } rows[] = { { in30, 0.993, { 48000.0, false, 6.0 } }, { in30, 0.99, { 44100.0, false, 0.0 } },
        { load2, 0.996, { 48000.0, true, 6.0 } }, { load2, 0.993, { 96000.0, false, 0.0 } },
        { load2, 0.99, { 44100.0, false, 6.0 } }, { in30, 0.99, { 44100.0, false, 6.0 } } };
    size_t row = 0;
    for (const auto& r : rows) {
        if (!heardInThisBuild(row++))
            continue;
        const CStack eq = alike(5, Peaking, crossover * r.offset, -15.0, 0.1);
        const CHeard h = hear(r.tube, eq, r.chain, linear(12.0), linear(12.0));
        const std::string what = r.tube.name + ", the pre-equalizer at +12 dB, the panel's output at +12 dB; "
            + eq.name + "; " + shown(r.chain);
        std::printf("%s: the last second %.1f dBFS\n", what.c_str(), h.lastSecond);
        EXPECT_LE(h.fromSilence, SilentDbfs) << what << ": from silence";
        EXPECT_LE(h.lastSecond, SilentDbfs) << what << ": the last second, which played at " << h.played << " dBFS";
    }
}

// Around what the tests above hold fixed, run by hand: each mode driven past the voicings (In gain,
// Load 2 gain and the output at their tops, the DC removal at 1 Hz, either path), under one to five
// alike Peaking bands at or near its own crossover (0.8 to 1.25 times it, and 0.99 to 0.996, where
// their inverse lifts its ring the most), 0.01 to 3 octaves, cutting 15 or 6 dB, at a drawn rate,
// the cabinet on or off, the phrase at -6, 0 or +6 dB, the pre-equalizer flat or at its top, the
// panel's output at +12 dB.
// DRAVEL_TUBE_RING_STATES sets how many (300 by default); it prints the loudest.
TEST_F(TubeShelfTails, DISABLED_DrivenModesUnderNarrowPeakingAboutTheirCrossoverFallSilent)
{
    const int count = std::getenv("DRAVEL_TUBE_RING_STATES") ? std::atoi(std::getenv("DRAVEL_TUBE_RING_STATES")) : 300;
    std::mt19937_64 rng(0x61e3b127);
    std::uniform_int_distribution<int> pick(0, 1 << 20);
    const char* const modes[] = { "Soft", "Medium", "Hard", "Harder", "Poppy", "Bright", "Warm", "Crisp", "Debass",
        "Straw" };
    const double widths[] = { 0.01, 0.03, 0.1, 0.3, 0.5, 1.0, 2.0, 3.0 };
    const double offsets[] = { 1.0, 1.0, 0.97, 1.05, 0.8, 1.25, 0.99, 0.993, 0.996 };
    const double rates[] = { 44100.0, 48000.0, 96000.0 };
    double loudest = -400.0;
    std::string where;
    int over = 0;
    for (int n = 0; n < count; ++n) {
        const char* name = modes[static_cast<size_t>(n) % std::size(modes)];
        const CTubePreset* preset = mode(name);
        ASSERT_NE(preset, nullptr);
        double crossover = 0.0;
        for (const auto& [slot, value] : preset->values)
            if (slot == "xoverfltfreq")
                crossover = value;
        const int drive = pick(rng) % 4;
        CTube tube { std::string("\"") + name + "\" at In gain 30 dB, the DC removal at 1 Hz", name,
            { { "ingain", linear(30.0) }, { "hpfreq", 1.0 } } };
        if (drive >= 1) {
            tube.values.emplace_back("gain2", linear(24.0));
            tube.name += ", Load 2 gain +24 dB";
        }
        if (drive >= 2) {
            tube.values.emplace_back("outgain", linear(24.0));
            tube.name += ", output +24 dB";
        }
        if (pick(rng) % 3 == 0) {
            tube.values.emplace_back("hpfeedback", pick(rng) % 2 == 0 ? 1.0 : 0.0);
            tube.name += tube.values.back().second > 0.5 ? ", the DC removal by feedback" : ", the high-pass path";
        }
        const int bands = 1 + pick(rng) % Bands;
        const double freq = crossover * offsets[static_cast<size_t>(pick(rng)) % std::size(offsets)];
        const double width = widths[static_cast<size_t>(pick(rng)) % std::size(widths)];
        const CStack eq = alike(bands, Peaking, freq, pick(rng) % 4 == 0 ? -6.0 : -15.0, width);
        const CChain chain { rates[static_cast<size_t>(pick(rng)) % 3], pick(rng) % 3 == 0, 6.0 * (pick(rng) % 3 - 1.0) };
        const double preEq = pick(rng) % 2 == 0 ? 12.0 : 0.0;
        const CHeard h = hear(tube, eq, chain, linear(12.0), linear(preEq));
        const std::string what = tube.name + ", the panel's output at +12 dB, the pre-equalizer at "
            + (preEq > 0.0 ? "+12 dB; " : "0 dB; ") + eq.name + "; " + shown(chain);
        EXPECT_LE(h.fromSilence, SilentDbfs) << what << ": from silence";
        EXPECT_LE(h.lastSecond, SilentDbfs) << what << ": the last second, which played at " << h.played << " dBFS";
        const double heard = std::max(h.fromSilence, h.lastSecond);
        over += heard > SilentDbfs ? 1 : 0;
        if (heard > loudest) {
            loudest = heard;
            where = what;
        }
    }
    std::printf("%d states, %d over %.0f dBFS; the loudest, from silence or in a last second: %.1f dBFS (%s)\n",
        count, over, SilentDbfs, loudest, where.c_str());
}

} // namespace
} // namespace lumo::producttest::tubeshelves
