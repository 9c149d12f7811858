// The saturation stage holds its level however hard the guitar is played. Every shipped setting
// that plays the stage (the amp modes at Drive 0, +12, +16 and +25 dB, the factory presets in
// "Type 2"), as the product's parameters hold it, and with each shape knob (Bias, Hardness,
// Low-pass) at either end and at its loudest tenths as the product's converters place them, plays
// guitar phrases at their own level (-7 or -12 dBFS peaks), 6 dB below and 6 dB above through the stage
// alone: the chain after it is linear and the same for a setting and its knob, and the gate is not
// in the question. No render may rise more than MaxRisePerDb LU per dB of input from one level to
// the next (the stage never expands), and none may play more than HeadroomLu above the setting as
// picked on the same phrase at the same level; nor further below it than QuietEnds allows.
//
// The phrases: the plucked model's palm-muted riff (low, dense, struck hard: four muted eighths on
// the low E, then a power chord), and two that no range, taper or bound was chosen on, the plucked
// model's low strings and the sound font's high single-note line. Levels are K-weighted mean
// squares over the whole phrase, ungated: the gate of integrated loudness drops the blocks more than
// 10 LU below the loudest, and a knob that plays the riff's chord louder than its muted eighths
// drops them where the setting keeps them, so that the integrated figures of the two measure
// different parts of the phrase (the riff's chord 2.3 LU louder with Bias up on "Medium" at
// +25 dB, its muted eighths 1.6 LU quieter, integrated 4.9 LU above).
//
// A run outside CI sweeps every tenth of every knob (the disabled test below:
// --gtest_also_run_disabled_tests --gtest_filter='SaturationLevelHold.DISABLED_*').
#include "ProductCoreFixture.h"

#include "CAudioParamConverter.h"
#include "CAudioPreset.h"
#include "CAudioPresetBank.h"
#include "CDSPModVizUvez.h"
#include "GuitarDI.h"
#include "GuitarInputs.h"
#include "PresetItemNumbers.h"
#include "Riff.h"
#include "SanitizedBuild.h"
#include "WeightedLevel.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

namespace lumo::producttest {
namespace satlevelhold {

using lumo::testsupport::SanitizedBuild;
using lumo::testsupport::weightedLevel;

constexpr double Rate = 48000.0;
constexpr int Block = 512;
// The phrases' own levels: the low ones struck hard, the high line softer, so that the levels
// played span what a guitar gives, peaks of -18 to -1 dBFS.
constexpr double HardPeakDbfs = -7.0;
constexpr double SoftPeakDbfs = -12.0;
// The riff as the knob tests play it; the other two phrases' first second.
constexpr double RiffSeconds = 1.5;
constexpr double PhraseSeconds = 1.0;
// "Broken"'s swing is judged on whole phrases: the sound font's chords last two seconds.
constexpr double BrokenPhraseSeconds = 2.0;
constexpr double LevelStepDb = 6.0;
constexpr double MaxRisePerDb = 1.1;
constexpr double HeadroomLu = 6.0;
constexpr double FloorLu = 6.5;
const std::string StagePath = "plugin.modMain.modDravel.vizuvez-params.";
const std::string DrivePath = "plugin.modMain.modDravel.drive";
// The stage's slots in order; slot 0 is the master drive.
const char* const SlotNames[CDSPModVizUvez::SlotCount] = { "drive", "hardness1", "hardness2", "hardnessN", "bias1",
    "lp-freq", "x-hp-freq", "x-lp-freq", "x-gain", "x-solo", "out-gain-corr" };

struct Knob {
    const char* name; // the caption
    const char* param;
    int slot;
    std::vector<int> tenths; // in CI: both ends and the loudest tenths
};

const Knob Knobs[] = {
    { "Bias", "bias1", 4, { 0, 8, 9, 10 } },
    { "Hardness", "hardness2", 2, { 0, 5, 10 } },
    { "Low-pass", "lp-freq", 5, { 0, 10 } },
};

// Where a knob plays a shipped setting further below it, with how far (about 0.5 LU beyond the
// quietest measured). The asymmetric amp modes owe their level to the makeup's probes, which
// amplify the half-wave their bias leaves unclipped; with the bias down to the symmetric stage
// they play as their drive level has it ("Broken", -0.75, 10.7 to 14.9 LU below at +12 to +25 dB;
// "Crisper" and "Harder" at +16 and +25 dB 6.2 to 9.2 LU, the most on the softly played line).
// Hardness at its bottom takes "Crisper" at +25 dB, played softly, 6.5 LU down. The low-pass's
// bottom (1 kHz) takes the top off a bright guitar (13.3 LU).
struct QuietEnd {
    const char* setting; // null: every setting
    const char* knob;
    double quieterLu;
};
const QuietEnd QuietEnds[] = {
    { "Broken at 12 dB", "Bias", 11.6 },
    { "Broken at 16 dB", "Bias", 13.1 },
    { "Broken at 25 dB", "Bias", 15.4 },
    { "Crisper at 16 dB", "Bias", 8.1 },
    { "Crisper at 25 dB", "Bias", 9.7 },
    { "Crisper at 25 dB", "Hardness", 7.0 },
    { "Harder at 16 dB", "Bias", 7.4 },
    { "Harder at 25 dB", "Bias", 9.1 },
    { nullptr, "Low-pass", 13.8 },
};

double quieterBound(const std::string& setting, const char* knob)
{
    for (const QuietEnd& q : QuietEnds)
        if ((q.setting == nullptr || setting == q.setting) && std::string(knob) == q.knob)
            return q.quieterLu;
    return FloorLu;
}

// A shipped setting: the stage's parameters it sets (the others at their defaults) and the drive.
struct Setting {
    std::string name;
    std::vector<std::pair<std::string, double>> values; // stage parameter names
    double drive = 1.0;
};

bool firstNumber(const CAudioPresetItem& item, double& value)
{
    const std::vector<double> numbers = dravelhost::numbersOf(item);
    if (numbers.empty())
        return false;
    value = numbers.front();
    return true;
}

// The amp modes at the four drives, then the factory presets that pick "Type 2".
std::vector<Setting> shippedSettings()
{
    std::vector<Setting> settings;
    CAudioPresetBank::CBankList modes;
    const std::string dir = DRAVEL_TEST_PRESET_DIR;
    EXPECT_EQ(CAudioPreset::readFile(CString((dir + "/AppDataLocal_vizuvez-presets").c_str()), CAudioPresetBank::ListTag,
                  [&](CInputStream& stream) { return CAudioPresetBank::importList(stream, modes); }),
        0);
    if (modes.getCount() != 1)
        return settings;
    for (int i = 0; i < modes[0].getItemCount(); ++i) {
        Setting mode;
        std::string name = modes[0][i].name.getASCIIPtr();
        mode.name = name.substr(name.find(':') + 1);
        for (auto it = modes[0][i].items.begin(); it != modes[0][i].items.end(); ++it) {
            double value = 0.0;
            if (firstNumber(it.value(), value))
                mode.values.emplace_back(it.key().getASCIIPtr(), value);
        }
        for (double driveDb : { 0.0, 12.0, 16.0, 25.0 }) {
            Setting s = mode;
            s.name += " at " + std::to_string(static_cast<int>(driveDb)) + " dB";
            s.drive = std::pow(10.0, driveDb / 20.0);
            settings.push_back(s);
        }
    }
    CAudioPresetBank bank;
    EXPECT_EQ(bank.load(CString((dir + "/FactoryROM.cbf").c_str())), 0);
    const std::string prefix = "modDravel.vizuvez-params.";
    for (int i = 0; i < bank.getItemCount(); ++i) {
        Setting preset;
        std::string name = bank[i].name.getASCIIPtr();
        preset.name = name.substr(name.find(':') + 1);
        double mode = 0.0;
        for (auto it = bank[i].items.begin(); it != bank[i].items.end(); ++it) {
            const std::string key = it.key().getASCIIPtr();
            double value = 0.0;
            if (!firstNumber(it.value(), value))
                continue;
            if (key == "modDravel.mode")
                mode = value;
            else if (key == "modDravel.drive")
                preset.drive = value;
            else if (key.rfind(prefix, 0) == 0)
                preset.values.emplace_back(key.substr(prefix.size()), value);
        }
        if (mode == 1.0)
            settings.push_back(preset);
    }
    return settings;
}

std::vector<float> rendered(const std::vector<guitar::RiffNote>& notes, double seconds)
{
    const std::vector<double> x = guitar::renderPhrase(notes, static_cast<size_t>(seconds * Rate), Rate, 1.0);
    return std::vector<float>(x.begin(), x.end());
}

// The palm-muted riff: four muted eighths on the low E, then an E5 chord struck hard.
std::vector<float> palmMutedRiff()
{
    const std::vector<guitar::RiffNote> notes = guitar::palmMutedRiffNotes();
    return rendered(notes, RiffSeconds);
}

// Plucked low strings, single notes let ring and a slide of fifths: no range, taper or hold was
// chosen on them.
std::vector<float> pluckedLowStrings()
{
    using guitar::RiffNote;
    constexpr int Beat = guitar::TicksPerBeat;
    const std::vector<RiffNote> notes = { { 0, Beat, 40, 118, false }, { Beat, Beat / 2, 45, 90, false },
        { 3 * Beat / 2, Beat / 2, 47, 100, false }, { 2 * Beat, Beat, 43, 124, false }, { 2 * Beat + 20, Beat - 20, 50, 110, false } };
    return rendered(notes, PhraseSeconds);
}

// The guitar inputs the measurement tools play: the plucked model's and the sound font's phrases.
std::vector<dravelmeasure::GuitarInput> guitarInputs()
{
    std::vector<dravelmeasure::GuitarInput> inputs;
    std::string error;
    const std::vector<float> di = dravelmeasure::readWave(DRAVEL_TEST_GUITAR_DI);
    EXPECT_TRUE(dravelmeasure::makeGuitarInputs(dravelmeasure::SampledSource { DRAVEL_TEST_GM_SOUND_FONT }, di, inputs, error))
        << error;
    return inputs;
}

// The named input's first seconds.
std::vector<float> excerpt(const std::vector<dravelmeasure::GuitarInput>& inputs, const std::string& name, double seconds)
{
    for (const dravelmeasure::GuitarInput& input : inputs)
        if (input.name == name)
            return std::vector<float>(input.samples.begin(),
                input.samples.begin() + static_cast<long>(std::min(seconds * Rate, static_cast<double>(input.samples.size()))));
    ADD_FAILURE() << "no " << name;
    return {};
}

// The sound font's high single-note line (fitted nothing), its first second.
std::vector<float> sampledLine()
{
    return excerpt(guitarInputs(), "high single-note line, sampled, -6 dBFS", PhraseSeconds);
}

std::vector<double> atPeak(const std::vector<float>& x, double peakDbfs)
{
    double peak = 0.0;
    for (float v : x)
        peak = std::max(peak, static_cast<double>(std::fabs(v)));
    const double scale = std::pow(10.0, peakDbfs / 20.0) / peak;
    std::vector<double> y(x.size());
    for (size_t i = 0; i < x.size(); ++i)
        y[i] = x[i] * scale;
    return y;
}

struct Phrase {
    const char* name;
    std::vector<std::vector<double>> levels; // 6 dB below its own level, at it, 6 dB above
};

Phrase atLevels(const char* name, const std::vector<float>& x, double ownPeakDbfs)
{
    Phrase p { name, {} };
    for (double offset : { -LevelStepDb, 0.0, LevelStepDb })
        p.levels.push_back(atPeak(x, ownPeakDbfs + offset));
    return p;
}

class SaturationLevelHold : public ProductCoreTest {
protected:
    void SetUp() override
    {
        ProductCoreTest::SetUp();
        if (!HasFatalFailure())
            makeCoreHolding(Rate, SlotNames, path);
    }

    static std::string path(const std::string& name) { return name == "drive" ? DrivePath : StagePath + name; }
    const CAudioParamInfo& info(const std::string& name) { return *core->param(path(name).c_str())->getInfo(); }

    // The stage's slots as the product holds the setting.
    std::vector<double> slotsOf(const Setting& setting)
    {
        for (const char* name : SlotNames) {
            const std::string p = path(name);
            core->setValues(p.c_str(), { core->param(p.c_str())->getDefaultStorage().getElementValue(0, 0, NAN) });
        }
        for (const auto& [name, value] : setting.values)
            if (name != "mode-name")
                core->setValues(path(name).c_str(), { value });
        core->setValues(DrivePath.c_str(), { setting.drive });
        std::vector<double> slots;
        for (const char* name : SlotNames)
            slots.push_back(core->value(path(name).c_str()));
        return slots;
    }

    double tenthValue(const Knob& knob, int tenth)
    {
        const CAudioParamInfo& i = info(knob.param);
        return i.getConverter(0)->convertAutomationToReal(i, 0, tenth / 10.0);
    }

    static double levelOf(const std::vector<double>& slots, const std::vector<double>& in)
    {
        CDSPModVizUvez stage;
        stage.applySlots(slots.data(), Rate);
        std::vector<double> out(in.size());
        for (size_t at = 0; at < in.size(); at += Block)
            stage.process(in.data() + at, nullptr, out.data() + at, static_cast<int>(std::min<size_t>(Block, in.size() - at)));
        return weightedLevel(out);
    }

    // The phrase's level through the stage, played at its three levels.
    static std::vector<double> levelsOf(const std::vector<double>& slots, const Phrase& phrase)
    {
        std::vector<double> levels;
        for (const std::vector<double>& in : phrase.levels)
            levels.push_back(levelOf(slots, in));
        return levels;
    }

    static std::string expansionFault(const std::vector<double>& levels)
    {
        std::string fault;
        for (size_t k = 1; k < levels.size(); ++k) {
            const double perDb = (levels[k] - levels[k - 1]) / LevelStepDb;
            if (perDb > MaxRisePerDb)
                fault += " " + std::to_string(perDb).substr(0, 4) + " LU/dB above level " + std::to_string(k - 1);
        }
        return fault;
    }

    // Every setting, every knob at the tenths given (or each knob's own), every phrase and level.
    void sweep(const std::vector<Setting>& settings, const std::vector<Phrase>& phrases, bool everyTenth)
    {
        double loudest = -99.0, steepest = 0.0;
        for (const Setting& setting : settings) {
            SCOPED_TRACE(setting.name);
            const std::vector<double> own = slotsOf(setting);
            for (const Phrase& phrase : phrases) {
                SCOPED_TRACE(phrase.name);
                const std::vector<double> picked = levelsOf(own, phrase);
                EXPECT_EQ(expansionFault(picked), "") << "as picked";
                for (const Knob& knob : Knobs) {
                    std::vector<int> tenths = knob.tenths;
                    if (everyTenth)
                        tenths = { 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10 };
                    std::string figures;
                    double most = -99.0, least = 99.0;
                    for (int tenth : tenths) {
                        std::vector<double> slots = own;
                        slots[static_cast<size_t>(knob.slot)] = tenthValue(knob, tenth);
                        const std::vector<double> levels = levelsOf(slots, phrase);
                        EXPECT_EQ(expansionFault(levels), "") << knob.name << " at tenth " << tenth;
                        for (size_t k = 0; k < levels.size(); ++k) {
                            const double lu = levels[k] - picked[k];
                            loudest = std::max(loudest, lu);
                            most = std::max(most, lu);
                            least = std::min(least, lu);
                            figures += " " + std::to_string(lu).substr(0, 5);
                            EXPECT_LE(lu, HeadroomLu) << knob.name << " at tenth " << tenth << ", level " << k;
                            EXPECT_GE(lu, -quieterBound(setting.name, knob.name)) << knob.name << " at tenth " << tenth << ", level " << k;
                        }
                        for (size_t k = 1; k < levels.size(); ++k)
                            steepest = std::max(steepest, (levels[k] - levels[k - 1]) / LevelStepDb);
                    }
                    std::printf("%s, %s, %s: %+.2f to %+.2f LU re the setting\n", setting.name.c_str(), phrase.name,
                        knob.name, least, most);
                    if (everyTenth)
                        std::printf("  (low, own, high level per tenth):%s\n", figures.c_str());
                }
            }
        }
        std::printf("loudest knob position re its setting: %.2f LU; steepest rise: %.4f LU per dB\n", loudest, steepest);
    }

    // The riff, and the other two unless only one is played.
    std::vector<Phrase> phrases(bool all)
    {
        std::vector<Phrase> made;
        const auto add = [&](const char* name, const std::vector<float>& x, double ownPeakDbfs) {
            made.push_back(atLevels(name, x, ownPeakDbfs));
        };
        add("palm-muted riff", palmMutedRiff(), HardPeakDbfs);
        if (!all)
            return made;
        add("plucked low strings", pluckedLowStrings(), HardPeakDbfs);
        add("sampled single-note line", sampledLine(), SoftPeakDbfs);
        return made;
    }
};

TEST_F(SaturationLevelHold, NoShapeKnobExpandsTheStageOrPlaysAShippedSettingMoreThanSixLuLouder)
{
    std::vector<Setting> settings = shippedSettings();
    ASSERT_EQ(settings.size(), 5u * 4u + 9u) << "the amp modes at four drives and the factory presets in Type 2";
    // Under the sanitizers, where a render takes several times longer: every fourth setting on
    // one phrase.
    if (SanitizedBuild) {
        std::vector<Setting> sampled;
        for (size_t i = 0; i < settings.size(); i += 4)
            sampled.push_back(settings[i]);
        settings = sampled;
    }
    sweep(settings, phrases(!SanitizedBuild), false);
}

// "Broken"'s detectors listen about four times harder than the other modes', and a hard note swings
// its operating points into the curve's ceiling where a quiet one's stay clear of it. The stage at
// rest does not expand there, and the phrases above did not show it; the sound font's chords did:
// "Broken" at 0 dB with its Hardness at the bottom rose 1.17 LU per dB of input on them played
// hard and softly, with its Bias at the ninth tenth 1.13, and as picked at -10 dB of drive 1.16
// (1.07, 1.05 and 1.03 with the swing held). The plucked model's low riff, which no bound was
// chosen on, plays alongside (at most 1.01 either way).
TEST_F(SaturationLevelHold, BrokenDoesNotExpandWhereItsDetectorsSwingItsOperatingPoints)
{
    Setting broken;
    for (const Setting& s : shippedSettings())
        if (s.name == "Broken at 0 dB")
            broken = s;
    ASSERT_FALSE(broken.values.empty());
    struct Case {
        const char* name;
        std::vector<double> slots;
    };
    std::vector<Case> cases;
    const std::vector<double> own = slotsOf(broken);
    std::vector<double> slots = own;
    slots[static_cast<size_t>(Knobs[1].slot)] = tenthValue(Knobs[1], 0);
    cases.push_back({ "Hardness at its bottom", slots });
    slots = own;
    slots[static_cast<size_t>(Knobs[0].slot)] = tenthValue(Knobs[0], 9);
    cases.push_back({ "Bias at its ninth tenth", slots });
    slots = own;
    slots[0] = std::pow(10.0, -10.0 / 20.0);
    cases.push_back({ "as picked at -10 dB of drive", slots });
    const std::vector<dravelmeasure::GuitarInput> inputs = guitarInputs();
    std::vector<Phrase> played;
    const auto add = [&](const char* name, const char* input, double ownPeakDbfs) {
        played.push_back(atLevels(name, excerpt(inputs, input, BrokenPhraseSeconds), ownPeakDbfs));
    };
    add("sampled open chords", "open chords, sampled, -6 dBFS", HardPeakDbfs);
    // Under the sanitizers the chords played hard alone.
    if (!SanitizedBuild) {
        add("sampled open chords played softly", "open chords, sampled, -18 dBFS", SoftPeakDbfs);
        add("plucked low riff", "low palm-muted riff, plucked, -6 dBFS", HardPeakDbfs);
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (const Phrase& phrase : played) {
            SCOPED_TRACE(phrase.name);
            EXPECT_EQ(expansionFault(levelsOf(c.slots, phrase)), "");
        }
    }
}

TEST_F(SaturationLevelHold, DISABLED_EveryTenthOfEveryShapeKnob)
{
    sweep(shippedSettings(), phrases(true), true);
}

} // namespace satlevelhold
} // namespace lumo::producttest
