// The tube stage's shape knobs (In bias, Load 1 bias) hold the level however hard the guitar is
// played. Over every shipped tube mode and every factory preset that plays through the stage
// (Type 1), each knob at both ends of its travel and at its loudest tenths plays guitar phrases no
// tuning used, each at its own level and 6 dB either side: no render is more than 6 LU above the
// setting as picked on the same phrase at the same level, and no setting's output rises more than
// 1.1 LU a dB of input from one level to the next (a stage that expands makes hard playing a volume
// knob). The phrases' levels span what a guitar gives, peaks of -18 to -1 dBFS.
//
// The tube modes play on the stage alone: the rest of the chain at its defaults is a fixed linear
// filter, which adds nothing to the question. The factory presets play through the product with the
// gate and the reverb off, as their pre-equaliser gives the stage another input and their dry mix
// and cabinet another sound. Levels are K-weighted mean squares (ungated loudness) of the phrase.
//
// The loudest tenths are found on the stage alone at the single-note line's own level. The tube
// modes play every phrase; each factory preset one, in turn. Under the sanitizers the modes play
// one phrase, at the ends and the loudest tenth, and every fourth factory preset plays. With
// DRAVEL_TUBE_EVERY_TENTH set (outside CI) every setting plays every phrase at every tenth.
#include "TubeStageFixture.h"

#include "CAudioParamConverter.h"
#include "GuitarDI.h"
#include "SanitizedBuild.h"
#include "WeightedLevel.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

namespace lumo::producttest::tubelevels {
namespace {

using lumo::testsupport::SanitizedBuild;
using lumo::testsupport::weightedLevel;

constexpr double MostAbovePicked = 6.0;  // LU
constexpr double MostRisePerDb = 1.1;    // LU of output per dB of input
constexpr double LevelStepDb = 6.0;      // the levels below and above a phrase's own
constexpr double PhraseSeconds = 1.5;

const char* const ShapeKnobs[] = { "inbias", "bias1" };

struct Phrase {
    const char* name;
    double ownPeakDbfs;
    std::vector<double> samples;
};

std::vector<double> phraseOf(std::vector<guitar::RiffNote> notes, double peakDbfs)
{
    return guitar::renderPhrase(notes, static_cast<size_t>(PhraseSeconds * Rate), Rate, std::pow(10.0, peakDbfs / 20.0));
}

// Phrases of the plucked-string model that no range, taper, makeup or bound was chosen on, each at
// its own peak so that the three levels of the three span -18 to -1 dBFS.
const std::vector<Phrase>& phrases()
{
    static const std::vector<Phrase> made = [] {
        constexpr int Eighth = guitar::TicksPerBeat / 2;
        std::vector<guitar::RiffNote> line;
        int at = 0;
        for (int note : { 64, 67, 69, 72, 69, 67 }) {
            line.push_back({ at, Eighth, note, 105, false });
            at += Eighth;
        }
        const std::vector<guitar::RiffNote> lowStrings { { 0, 4 * Eighth, 45, 118, false },
            { 4 * Eighth, 2 * Eighth, 40, 118, false } };
        std::vector<guitar::RiffNote> chords;
        for (const auto& [start, strings] : { std::pair { 0, std::vector<int> { 43, 47, 50, 55, 59, 67 } },
                 std::pair { 3 * Eighth, std::vector<int> { 50, 57, 62, 66 } } }) {
            int offset = 0;
            for (int note : strings) {
                chords.push_back({ start + offset, 3 * Eighth - offset, note, 92, false });
                offset += 12;
            }
        }
        return std::vector<Phrase> { { "single-note line", -7.0, phraseOf(line, -7.0) },
            { "low strings let ring", -12.0, phraseOf(lowStrings, -12.0) },
            { "strummed open chords", -9.0, phraseOf(chords, -9.0) } };
    }();
    return made;
}

bool everyTenth() { return std::getenv("DRAVEL_TUBE_EVERY_TENTH") != nullptr; }

// What a setting played: its level on each phrase at each of the three levels.
using Levels = std::vector<std::vector<double>>;

struct Worst {
    double above = -1e9;      // LU over the setting as picked
    double below = -1e9;      // LU under it
    double rise = -1e9;       // LU of output per dB of input
    std::string aboveAt, belowAt, riseAt;
};

class TubeLevelTable : public TubeStage {
protected:
    struct Setting {
        std::string name;
        bool throughProduct;
        std::function<void()> pick;
    };

    // The shipped tube modes, then the factory presets in Type 1, gate and reverb off.
    std::vector<Setting> settings()
    {
        std::vector<Setting> out;
        for (const CTubePreset& mode : shippedTubePresets())
            out.push_back({ "tube mode \"" + mode.name + "\"", false, [this, mode] { apply(mode); } });
        static CAudioPresetBank bank;
        if (bank.getItemCount() == 0) {
            EXPECT_TRUE(dravelmeasure::loadBank(std::string(DRAVEL_TEST_PRESET_DIR) + "/FactoryROM.cbf", bank));
        }
        int typeOne = 0;
        for (int i = 0; i < bank.getItemCount(); ++i) {
            const CAudioPreset* preset = &bank[i];
            const auto pick = [this, preset] {
                for (auto it = preset->items.begin(); it != preset->items.end(); ++it) {
                    const std::string path = std::string("plugin.modMain.") + it.key().getASCIIPtr();
                    const std::vector<double> numbers = dravelhost::numbersOf(it.value());
                    if (!numbers.empty() && core->param(path.c_str()) != nullptr)
                        core->setValues(path.c_str(), numbers);
                }
                core->setValues("plugin.modMain.modDravel.gate-enable", { 0.0 });
                core->setValues("plugin.modMain.modDravel.reverb-enable", { 0.0 });
            };
            pick();
            if (core->value("plugin.modMain.modDravel.mode") != 0.0)
                continue;
            ++typeOne;
            out.push_back({ "factory preset \"" + dravelmeasure::presetName(bank[i]) + "\"", true, pick });
        }
        EXPECT_EQ(typeOne, 12);
        return out;
    }

    void setTenth(const std::string& knob, int tenth)
    {
        const CAudioParamInfo& i = info(knob);
        set(knob, i.getConverter(0)->convertAutomationToReal(i, 0, tenth / 10.0));
    }

    // The level of the phrase at gainDb from its own on the stage alone, as the engine stores it.
    double stageLevel(const Phrase& phrase, double gainDb)
    {
        const std::vector<double> slots = storedSlots();
        CDSPModREZuze k;
        k.applySlots(slots.data(), Rate);
        const double g = std::pow(10.0, gainDb / 20.0);
        std::vector<double> in(phrase.samples.size()), out(phrase.samples.size());
        for (size_t i = 0; i < in.size(); ++i)
            in[i] = g * phrase.samples[i];
        for (size_t at = 0; at < in.size(); at += 512)
            k.process(in.data() + at, out.data() + at, static_cast<int>(std::min<size_t>(512, in.size() - at)));
        return weightedLevel(out);
    }

    double productLevel(const Phrase& phrase, double gainDb)
    {
        const double g = std::pow(10.0, gainDb / 20.0);
        std::vector<float> in(phrase.samples.size());
        for (size_t i = 0; i < in.size(); ++i)
            in[i] = static_cast<float>(g * phrase.samples[i]);
        return weightedLevel(playAfterSettling(in));
    }

    Levels levelsOf(const Setting& s, const std::vector<const Phrase*>& played)
    {
        Levels l;
        for (const Phrase* p : played) {
            std::vector<double> at;
            for (double gain : { -LevelStepDb, 0.0, LevelStepDb })
                at.push_back(s.throughProduct ? productLevel(*p, gain) : stageLevel(*p, gain));
            l.push_back(at);
        }
        return l;
    }

    // The interior tenths of the knob, loudest first, on the stage alone at the single-note line's
    // own level.
    std::vector<int> loudestTenths(const Setting& s, const std::string& knob)
    {
        std::vector<std::pair<double, int>> level;
        for (int tenth = 1; tenth <= 9; ++tenth) {
            s.pick();
            setTenth(knob, tenth);
            level.emplace_back(stageLevel(phrases()[0], 0.0), tenth);
        }
        std::sort(level.rbegin(), level.rend());
        std::vector<int> out;
        for (const auto& [l, tenth] : level)
            out.push_back(tenth);
        return out;
    }

    // A setting's levels break a rule: its output rising faster than 1.1 LU a dB between two levels.
    void checkRise(const Levels& l, const std::vector<const Phrase*>& played, const std::string& what, Worst& worst)
    {
        for (size_t p = 0; p < played.size(); ++p)
            for (size_t k = 1; k < l[p].size(); ++k) {
                const double rise = (l[p][k] - l[p][k - 1]) / LevelStepDb;
                const std::string at = what + ", " + played[p]->name + " at " + levelName(*played[p], k);
                if (rise > worst.rise) {
                    worst.rise = rise;
                    worst.riseAt = at;
                }
                EXPECT_LE(rise, MostRisePerDb) << at << ": " << rise << " LU a dB";
            }
    }

    static std::string levelName(const Phrase& p, size_t k)
    {
        const double peak = p.ownPeakDbfs + (static_cast<double>(k) - 1.0) * LevelStepDb;
        return std::to_string(static_cast<int>(std::lround(peak))) + " dBFS";
    }
};

TEST_F(TubeLevelTable, ShapeKnobsHoldTheLevelAtEveryPlayingStrength)
{
    const bool all = everyTenth();
    Worst worst[2], asPicked;
    int renders = 0;
    int factory = 0;
    for (const Setting& s : settings()) {
        // Renders through the product cost ten times the stage's: each factory preset plays one
        // phrase, in turn, and under the sanitizers only every fourth preset plays.
        std::vector<const Phrase*> played;
        const size_t turn = s.throughProduct ? static_cast<size_t>(factory++) : 0;
        if (!all && SanitizedBuild && s.throughProduct && turn % 4 != 0)
            continue;
        for (size_t p = 0; p < phrases().size(); ++p)
            if (all || (s.throughProduct ? p == turn % phrases().size() : !SanitizedBuild || p == 0))
                played.push_back(&phrases()[p]);
        s.pick();
        const Levels picked = levelsOf(s, played);
        checkRise(picked, played, s.name, asPicked);
        for (size_t knob = 0; knob < std::size(ShapeKnobs); ++knob) {
            std::vector<int> tenths { 0, 10 };
            if (all) {
                tenths = { 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10 };
            } else {
                const std::vector<int> loudest = loudestTenths(s, ShapeKnobs[knob]);
                tenths.insert(tenths.end(), loudest.begin(), loudest.begin() + (SanitizedBuild ? 1 : 2));
            }
            for (int tenth : tenths) {
                s.pick();
                setTenth(ShapeKnobs[knob], tenth);
                const std::string what = s.name + ", " + ShapeKnobs[knob] + " at tenth " + std::to_string(tenth);
                const Levels l = levelsOf(s, played);
                ++renders;
                checkRise(l, played, what, worst[knob]);
                for (size_t p = 0; p < played.size(); ++p)
                    for (size_t k = 0; k < l[p].size(); ++k) {
                        const std::string at = what + ", " + played[p]->name + " at " + levelName(*played[p], k);
                        const double above = l[p][k] - picked[p][k];
                        if (above > worst[knob].above) {
                            worst[knob].above = above;
                            worst[knob].aboveAt = at;
                        }
                        if (-above > worst[knob].below) {
                            worst[knob].below = -above;
                            worst[knob].belowAt = at;
                        }
                        EXPECT_LE(above, MostAbovePicked) << at;
                    }
            }
        }
    }
    for (size_t knob = 0; knob < std::size(ShapeKnobs); ++knob)
        std::printf("%s: at most %.2f LU above the setting (%s), %.2f LU below (%s); rises at most %.3f LU a dB (%s)\n",
            ShapeKnobs[knob], worst[knob].above, worst[knob].aboveAt.c_str(), worst[knob].below,
            worst[knob].belowAt.c_str(), worst[knob].rise, worst[knob].riseAt.c_str());
    std::printf("as picked: rises at most %.3f LU a dB (%s); %d knob settings\n", asPicked.rise, asPicked.riseAt.c_str(),
        renders);
}

} // namespace
} // namespace lumo::producttest::tubelevels
