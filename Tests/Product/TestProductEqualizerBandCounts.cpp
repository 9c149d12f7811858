// Whatever band count a state stores for either equalizer, the whole chain plays nothing by itself:
// through the product's own core, a second of digital silence stays at or below -90 dBFS, and so
// does the last of three seconds after a phrase, with many bands set alike (the emphasis
// equalizer's 6 to 32, the pre-equalizer's 64), under both amplifier types and the cabinet on and
// off. 32 alike Peaking cuts at 20 Hz once played +130 dBFS from silence, and 32 alike band-passes
// rang on for seconds after a note. And bands that ask
// nothing (a count past the bands set, the rest "Off") leave the chain playing as it did.
#include "TubeStageFixture.h"

#include "GuitarDI.h"
#include "Riff.h"
#include "SanitizedBuild.h"

#include "CAudioEnv.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

namespace lumo::producttest::eqbandcounts {
namespace {

const std::string Dravel = "plugin.modMain.modDravel.";
constexpr double SilenceSeconds = 1.0;
constexpr double PhraseSeconds = 1.5;
constexpr double TailSeconds = 3.0;

double linear(double db) { return std::pow(10.0, db / 20.0); }

// Both equalizers' band counts and bands: the emphasis equalizer's `count` bands alike, and the
// pre-equalizer's count with every one of its gains (dB).
struct CSetting {
    int count;
    int type;
    double freq, gainDb, bw;
    int preCount = 3;
    double preGainDb = 0.0;

    std::string shown() const
    {
        char text[160];
        std::snprintf(text, sizeof text, "%d %s at %g Hz, %g octave, %+g dB; the pre-equalizer's %d bands at %+g dB",
            count, EqTypeNames[type], freq, bw, gainDb, preCount, preGainDb);
        return text;
    }
};

struct CChain {
    int amp; // 0 "Type 1", 1 "Type 2"
    bool cabinet;
    double driveDb;
    double rate;
};

std::string shown(const CChain& c)
{
    char text[96];
    std::snprintf(text, sizeof text, "Type %d, cabinet %s, drive %+g dB, %g Hz", c.amp + 1, c.cabinet ? "on" : "off",
        c.driveDb, c.rate);
    return text;
}

// An open A chord struck hard and a low E left ringing, at -6 dBFS peaks.
std::vector<float> phraseAt(double rate)
{
    constexpr int Eighth = guitar::TicksPerBeat / 2;
    std::vector<guitar::RiffNote> notes;
    for (int note : { 45, 52, 57, 61 })
        notes.push_back({ 0, 2 * Eighth, note, 120, false });
    notes.push_back({ 2 * Eighth, 4 * Eighth, 40, 127, false });
    const std::vector<double> x =
        guitar::renderPhrase(notes, static_cast<size_t>(PhraseSeconds * rate), rate, guitar::DIPeak);
    return std::vector<float>(x.begin(), x.end());
}

class EqualizerBandCounts : public TubeStage {
protected:
    void hold(const CSetting& s, const CChain& chain)
    {
        core.reset();
        makeCore(chain.rate);
        if (HasFatalFailure())
            return;
        const size_t n = static_cast<size_t>(std::max(s.count, 5));
        core->setValues((Dravel + "eq-params.band-count").c_str(), { static_cast<double>(s.count) });
        core->setValues((Dravel + "eq-params.mode").c_str(), std::vector<double>(n, s.type));
        core->setValues((Dravel + "eq-params.freq").c_str(), std::vector<double>(n, s.freq));
        core->setValues((Dravel + "eq-params.gain").c_str(), std::vector<double>(n, linear(s.gainDb)));
        core->setValues((Dravel + "eq-params.bw").c_str(), std::vector<double>(n, s.bw));
        core->setValues((Dravel + "pre-eq-band-count").c_str(), { static_cast<double>(s.preCount) });
        core->setValues((Dravel + "pre-eq-gain").c_str(),
            std::vector<double>(static_cast<size_t>(std::max(s.preCount, 3)), linear(s.preGainDb)));
        core->setValues((Dravel + "mode").c_str(), { static_cast<double>(chain.amp) });
        core->setValues((Dravel + "cab-enable").c_str(), { chain.cabinet ? 1.0 : 0.0 });
        core->setValues((Dravel + "drive").c_str(), { linear(chain.driveDb) });
    }

    void expectSilent(const CSetting& s, const CChain& chain)
    {
        hold(s, chain);
        if (HasFatalFailure())
            return;
        const CHeard h = hearSilenceThenPhrase(phraseAt(chain.rate), chain.rate, SilenceSeconds, TailSeconds);
        EXPECT_LE(h.fromSilence, SilentDbfs) << s.shown() << "; " << shown(chain) << ": from silence";
        EXPECT_LE(h.lastSecond, SilentDbfs) << s.shown() << "; " << shown(chain) << ": the last second after the "
                                            << "phrase, which played at " << h.played << " dBFS";
    }
};

// Both amplifier types with the cabinet on and off; the drive and the rate rotate with them.
const CChain Chains[] = { { 1, false, 0.0, 48000.0 }, { 0, false, 60.0, 44100.0 }, { 1, true, 60.0, 96000.0 },
    { 0, true, 0.0, 48000.0 } };

// In a sanitized build, every third row: its renders are 5 to 10 times slower.
bool heardInThisBuild(size_t row) { return !testsupport::SanitizedBuild || row % 3 == 0; }

TEST_F(EqualizerBandCounts, ManyAlikeBandsOfEitherEqualizerPlayNothingByThemselves)
{
    const CSetting settings[] = {
        { 32, Peaking, 20.0, -15.0, 0.01 },
        { 32, LoShelf, 20.0, -15.0, 0.01 },
        { 16, HiShelf, 16000.0, 15.0, 0.01 },
        { 8, Peaking, 16000.0, -15.0, 0.01 },
        { 6, LoShelf, 4000.0, 15.0, 0.01 },
        { 32, LoPass24, 16000.0, 15.0, 7.0 },
        { 32, HiPass12, 20.0, -15.0, 0.01 },
        { 5, Off, 1000.0, 0.0, 2.0, 64, 12.0 },
        { 5, Off, 1000.0, 0.0, 2.0, 64, -12.0 },
        { 32, Peaking, 20.0, -15.0, 0.01, 64, 12.0 },
        // Band-passes lift nothing, but 32 before the stage and 32 after once rang as t^63 e^(-t/T):
        // -56 to -81 dBFS in the last second.
        { 32, Bandpass, 1000.0, 15.0, 0.01 },
        { 32, Bandpass, 20.0, -15.0, 0.01 },
        { 16, Bandpass, 20.0, -15.0, 0.01 },
    };
    size_t row = 0;
    for (const CSetting& s : settings)
        for (size_t c = 0; c < 2; ++c, ++row)
            if (heardInThisBuild(row))
                expectSilent(s, Chains[(row + c) % std::size(Chains)]);
}

// Five bands set, and the band count raised past them with the rest "Off": the same render, bit for
// bit, as the bands that ask nothing leave the chain's bound as it was.
TEST_F(EqualizerBandCounts, BandsThatAskNothingLeaveTheChainAsItPlayed)
{
    const std::vector<double> modes = { Peaking, LoShelf, HiShelf, Peaking, LoPass24 };
    const std::vector<double> gains = { linear(-15.0), linear(15.0), linear(-15.0), linear(15.0), linear(15.0) };
    const auto render = [&](int count) {
        // The anti-denormal noise from one seed, as the host renders with it.
        CAudioEnv::rndinit.store(1, std::memory_order_relaxed);
        core.reset();
        makeCore(48000.0);
        std::vector<double> m = modes, g = gains;
        m.resize(32, Off);
        g.resize(32, linear(-15.0));
        core->setValues((Dravel + "eq-params.band-count").c_str(), { static_cast<double>(count) });
        core->setValues((Dravel + "eq-params.mode").c_str(), m);
        core->setValues((Dravel + "eq-params.freq").c_str(), std::vector<double>(32, 400.0));
        core->setValues((Dravel + "eq-params.gain").c_str(), g);
        core->setValues((Dravel + "eq-params.bw").c_str(), std::vector<double>(32, 0.5));
        core->setValues((Dravel + "mode").c_str(), { 1.0 });
        std::vector<float> input = phraseAt(48000.0);
        input.resize(input.size() + 24000, 0.0f);
        return play(input);
    };
    const std::vector<std::vector<float>> five = render(5);
    const std::vector<std::vector<float>> many = render(32);
    ASSERT_EQ(five.size(), many.size());
    for (size_t c = 0; c < five.size(); ++c) {
        size_t first = five[c].size();
        double most = 0.0;
        for (size_t i = 0; i < five[c].size() && i < many[c].size(); ++i)
            if (five[c][i] != many[c][i]) {
                first = std::min(first, i);
                most = std::max(most, static_cast<double>(std::fabs(five[c][i] - many[c][i])));
            }
        EXPECT_TRUE(five[c] == many[c]) << "channel " << c << ": from sample " << first << ", by up to " << most;
    }
    // The five bands do shape what plays: not the render of no band.
    EXPECT_FALSE(render(0)[0] == five[0]);
}

} // namespace
} // namespace lumo::producttest::eqbandcounts
