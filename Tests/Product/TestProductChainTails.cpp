// Every tail of the whole chain dies after a note, through the product's own core: a seeded
// sample of states over every stored parameter that shapes the sound (both equalizers' bands,
// the gate, the cabinet on and off and its impulse, both amplifier stages, the drive, the mixes,
// the output), each weighted to the corners of every range (a value at one end or the other one
// time in three, otherwise anywhere on its travel as the product's converter lays it out), each
// played a guitar phrase no range was tuned on, 6 dB softer, as played or 6 dB harder, and then
// three seconds of nothing: the last of those seconds is silent (at or below -90 dBFS). With the
// reverb off, and again with it on and its RT60 added to the wait. The narrow low equalizer bands
// that once rang for half a minute after the DI are heard first, by name.
//
// The sample CI hears is a few hundred states at 48 kHz; the DISABLED_ sweep below, run by hand
// (--gtest_also_run_disabled_tests), hears thousands at 44.1, 48 and 96 kHz.
#include "TubeStageFixture.h"

#include "CAudioParamConverter.h"
#include "CAudioParamRegistry.h"
#include "CAudioPreset.h"
#include "GuitarDI.h"
#include "Riff.h"
#include "SanitizedBuild.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <random>
#include <string>
#include <utility>
#include <vector>

namespace lumo::producttest::chaintails {
namespace {

const std::string Main = "plugin.modMain.";
const std::string Dravel = "plugin.modMain.modDravel.";
constexpr double TailSeconds = 3.0;
constexpr double PhraseSeconds = 1.5;

// Stored parameters the sample leaves as they are: the bypass (which passes the input as it is),
// the editor's group and the routing (where the sound goes, not how it sounds), the analyser's
// settings and the editor's memory of a band's last type. The reverb's are drawn only where the
// reverb is on.
bool isLeftAlone(const std::string& key)
{
    const char* const prefixes[] = { "bypass-enable", "groupsel", "io-params.", "modDravel.spectrum-params.",
        "modDravel.eq-params.prevmode" };
    for (const char* prefix : prefixes)
        if (key.rfind(prefix, 0) == 0)
            return true;
    return false;
}

bool isReverb(const std::string& key) { return key.rfind("modDravel.reverb-", 0) == 0; }

// Two phrases no range or voicing was tuned on: palm-muted eighths on the low E between power
// chords, ending on a low E5 left ringing, which gives a stage the most to make below the guitar's
// range; and a line high on the neck ending on a held double stop.
struct CPhrase {
    const char* name;
    std::vector<guitar::RiffNote> notes;
};

const std::vector<CPhrase>& phrases()
{
    constexpr int Eighth = guitar::TicksPerBeat / 2;
    static const std::vector<CPhrase> made = [] {
        std::vector<guitar::RiffNote> low;
        int at = 0;
        for (int n = 0; n < 3; ++n, at += Eighth)
            low.push_back({ at, Eighth, 40, 112, true });
        for (int root : { 43, 45 }) {
            for (int note : { root, root + 7 })
                low.push_back({ at, Eighth, note, 120, false });
            at += Eighth;
        }
        for (int note : { 40, 47, 52 })
            low.push_back({ at, 4 * Eighth, note, 124, false });
        std::vector<guitar::RiffNote> high;
        at = 0;
        for (int note : { 69, 72, 74, 76, 79 }) {
            high.push_back({ at, Eighth, note, 104, false });
            at += Eighth;
        }
        for (int note : { 76, 81 })
            high.push_back({ at, 3 * Eighth, note, 118, false });
        return std::vector<CPhrase> { { "low riff", low }, { "high line", high } };
    }();
    return made;
}

// The phrase at the rate, its peaks at -6 dBFS moved by levelDb, followed by silence.
std::vector<float> phraseInput(const CPhrase& phrase, double rate, double levelDb, double silenceSeconds)
{
    const size_t frames = static_cast<size_t>(PhraseSeconds * rate);
    const std::vector<double> x =
        guitar::renderPhrase(phrase.notes, frames, rate, guitar::DIPeak * std::pow(10.0, levelDb / 20.0));
    std::vector<float> out(x.begin(), x.end());
    out.resize(frames + static_cast<size_t>(silenceSeconds * rate), 0.0f);
    return out;
}

// One stored parameter as the sample draws it: its path, description and how many elements.
struct CStoredParam {
    std::string key;
    const CAudioParamInfo* info = nullptr;
    int elements = 1;
};

// A drawn state: every drawn parameter's values, in elements.
using CState = std::vector<std::pair<std::string, std::vector<double>>>;

std::string shown(const CState& state)
{
    std::string out;
    for (const auto& [key, values] : state) {
        out += " " + key + "=";
        for (size_t i = 0; i < values.size(); ++i) {
            char value[32];
            std::snprintf(value, sizeof value, "%s%.17g", i > 0 ? "," : "", values[i]);
            out += value;
        }
    }
    return out;
}

// How many states each sample hears and at which rates; the sanitizers' renders are 5 to 10 times
// slower and hear a smaller draw.
struct CSweep {
    int states, reverbStates;
    std::vector<double> rates;
};

const CSweep CiSweep = testsupport::SanitizedBuild ? CSweep { 20, 3, { 48000.0 } } : CSweep { 200, 30, { 48000.0 } };
const CSweep HandSweep = { 700, 120, { 44100.0, 48000.0, 96000.0 } };

class ChainTails : public TubeStage {
protected:
    // The stored parameters the sample draws, from the state the master registry stores; the band
    // values of the equalizer for every band it can have. The reverb's switch is the sample's.
    std::vector<CStoredParam> storedParams(bool withReverb)
    {
        CAudioPreset preset;
        core->getMasterRegistry()->acquirePresetForBank(preset);
        const CAudioParamInfo& bandCount = info(Dravel + "eq-params.band-count");
        const int bands = static_cast<int>(bandCount.maxValues[0]);
        std::vector<CStoredParam> params;
        for (auto it = preset.items.begin(); it != preset.items.end(); ++it) {
            const std::string key(it.key().getASCIIPtr());
            CAudioParam* p = core->param((Main + key).c_str());
            if (p == nullptr || isLeftAlone(key) || key == "modDravel.reverb-enable" || (isReverb(key) && !withReverb))
                continue;
            const CAudioParamInfo* i = p->getInfo();
            if (i->storageInfo.dataType != CAudioParamStorageInfo::DataTypeReal || i->getConverter(0) == nullptr)
                continue;
            int elements = std::max(1, p->getDefaultStorage().getElementCount(0));
            if (key.rfind("modDravel.eq-params.", 0) == 0 && elements > 1)
                elements = bands;
            params.push_back({ key, i, elements });
        }
        return params;
    }

    const CAudioParamInfo& info(const std::string& path) { return *core->param(path.c_str())->getInfo(); }

    // Each value at its lowest one time in six, at its highest one time in six, otherwise
    // anywhere on its travel; a discrete one on a step.
    CState draw(const std::vector<CStoredParam>& params, std::mt19937_64& rng)
    {
        std::uniform_int_distribution<int> sixth(0, 5);
        std::uniform_real_distribution<double> travel(0.0, 1.0);
        CState state;
        for (const CStoredParam& p : params) {
            const CAudioParamConverter* converter = p.info->getConverter(0);
            std::vector<double> values;
            for (int e = 0; e < p.elements; ++e) {
                const int end = sixth(rng);
                double v = end == 0 ? p.info->minValues[0]
                    : end == 1      ? p.info->maxValues[0]
                                    : converter->convertAutomationToReal(*p.info, 0, travel(rng));
                if (converter->isDiscrete)
                    v = std::round(v);
                values.push_back(v);
            }
            state.emplace_back(p.key, values);
        }
        return state;
    }

    // A fresh core at the rate holding the state, the reverb on or off.
    void hold(const CState& state, double rate, bool reverb)
    {
        core.reset();
        ASSERT_NO_FATAL_FAILURE(makeCore(rate));
        for (const auto& [key, values] : state)
            core->setValues((Main + key).c_str(), values);
        core->setValues((Dravel + "reverb-enable").c_str(), { reverb ? 1.0 : 0.0 });
    }

    // The peak of both channels over the input, and over its last second, in dBFS.
    std::pair<double, double> peakAndLast(const std::vector<float>& input, double rate)
    {
        double peak = 0.0, last = 0.0;
        for (const std::vector<float>& channel : play(input)) {
            peak = std::max(peak, peakFrom(channel, 0));
            last = std::max(last, peakFrom(channel, channel.size() - static_cast<size_t>(rate)));
        }
        return { dbfs(peak), dbfs(last) };
    }

    // Every state of the sweep, each after its phrase and level, through a fresh core. With the
    // reverb on, the wait is as long again as the reverb's RT60 takes it from the loudest the
    // state played down to -90 dBFS (60 dB per RT60, from 0 dBFS at least). Returns how many
    // states played louder than -6 dBFS.
    int expectEveryTailDies(const CSweep& sweep, bool reverb, unsigned seed)
    {
        const std::vector<CStoredParam> params = storedParams(reverb);
        int loud = 0;
        for (double rate : sweep.rates) {
            std::mt19937_64 rng(seed);
            const int count = reverb ? sweep.reverbStates : sweep.states;
            for (int n = 0; n < count; ++n) {
                const CState state = draw(params, rng);
                const CPhrase& phrase = phrases()[static_cast<size_t>(n) % phrases().size()];
                const double levelDb = 6.0 * (static_cast<int>(n / phrases().size()) % 3 - 1);
                hold(state, rate, reverb);
                if (HasFatalFailure())
                    return loud;
                const double played = peakAndLast(phraseInput(phrase, rate, levelDb, 0.0), rate).first;
                double wait = TailSeconds;
                for (const auto& [key, values] : state)
                    if (reverb && key == "modDravel.reverb-time")
                        wait += values[0] * (std::max(played, 0.0) - SilentDbfs) / 60.0;
                const double last = peakAndLast(std::vector<float>(static_cast<size_t>(wait * rate), 0.0f), rate).second;
                EXPECT_LE(last, SilentDbfs) << "state " << n << " at " << rate << " Hz, " << wait
                                            << " s after the " << phrase.name << " at " << levelDb
                                            << " dB, played at " << played << " dBFS:" << shown(state);
                loud += played > -6.0 ? 1 : 0;
            }
        }
        return loud;
    }
};

// The corner that held a 13 Hz tone for half a minute after the DI (a Lo-shelf band at 20 Hz,
// 0.01 octave, -14.8 dB before the saturation stage at +39 dB drive and its inverse after it, the
// cabinet off), the Peaking band there that still played at -60 dBFS three seconds on, and a
// Hi-shelf band there, which rang as long: after the DI and after both phrases at three levels,
// the last of three seconds after the note is silent.
TEST_F(ChainTails, TheNarrowLowBandsThatRangForHalfAMinuteDieAway)
{
    const std::vector<float>& di = guitarDI();
    ASSERT_GT(di.size(), static_cast<size_t>(4 * Rate));
    const struct {
        const char* type;
        double mode;
    } types[] = { { "Lo-shelf", 2 }, { "Peaking", 1 }, { "Hi-shelf", 3 } };
    for (const auto& t : types) {
        const CState corner = { { "modDravel.cab-enable", { 0.0 } }, { "modDravel.mode", { 1.0 } },
            { "modDravel.drive", { std::pow(10.0, 39.0 / 20.0) } }, { "modDravel.eq-params.mode", { t.mode } },
            { "modDravel.eq-params.freq", { 20.0 } }, { "modDravel.eq-params.bw", { 0.01 } },
            { "modDravel.eq-params.gain", { std::pow(10.0, -14.8 / 20.0) } } };
        std::vector<std::pair<std::string, std::vector<float>>> inputs;
        std::vector<float> afterDI = di;
        afterDI.resize(di.size() + static_cast<size_t>(TailSeconds * Rate), 0.0f);
        inputs.emplace_back("DI", std::move(afterDI));
        for (const CPhrase& phrase : phrases())
            for (double levelDb : { -6.0, 0.0, 6.0 })
                inputs.emplace_back(std::string(phrase.name) + " at " + std::to_string(levelDb) + " dB",
                    phraseInput(phrase, Rate, levelDb, TailSeconds));
        for (const auto& [name, input] : inputs) {
            ASSERT_NO_FATAL_FAILURE(hold(corner, Rate, false));
            const auto [played, last] = peakAndLast(input, Rate);
            EXPECT_GT(played, -40.0) << t.type << " after the " << name;
            EXPECT_LE(last, SilentDbfs) << t.type << " after the " << name;
        }
    }
}

TEST_F(ChainTails, ACornerWeightedSampleOfTheWholeChainFallsSilentAfterAPhrase)
{
    const std::vector<CStoredParam> params = storedParams(false);
    // The stages, the equalizers, the gate, the cabinet, the drive, the mixes and the output.
    for (const char* key : { "modDravel.eq-params.mode", "modDravel.eq-params.bw", "modDravel.pre-eq-gain",
             "modDravel.gate-threshold", "modDravel.cab-index", "modDravel.cab-enable",
             "modDravel.rezuze-params.xoverfltbw", "modDravel.vizuvez-params.hardness2", "modDravel.drive",
             "modDravel.sat-drymix", "modDravel.cab-drymix", "modOutGain.gain" })
        EXPECT_TRUE(std::any_of(params.begin(), params.end(), [&](const CStoredParam& p) { return p.key == key; }))
            << key;
    const int loud = expectEveryTailDies(CiSweep, false, 0x7a11c4a1);
    // The corners are reached: many states play loud, where a tail has the most to lose.
    EXPECT_GE(loud, CiSweep.states / 10);
}

TEST_F(ChainTails, WithTheReverbOnEveryTailDiesAfterItsRT60)
{
    const std::vector<CStoredParam> params = storedParams(true);
    EXPECT_TRUE(std::any_of(
        params.begin(), params.end(), [](const CStoredParam& p) { return p.key == "modDravel.reverb-time"; }));
    expectEveryTailDies(CiSweep, true, 0x5eedc0de);
}

// By hand: thousands of states at three rates.
TEST_F(ChainTails, DISABLED_ThousandsOfStatesAtThreeRatesFallSilent)
{
    expectEveryTailDies(HandSweep, false, 0x1eaf5eed);
    expectEveryTailDies(HandSweep, true, 0x0dd5eed5);
}

} // namespace
} // namespace lumo::producttest::chaintails
