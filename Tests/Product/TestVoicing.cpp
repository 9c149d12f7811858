// The factory bank and the cabinet impulses as a guitarist hears them, through the product
// bundle: every preset distorts as its name promises, plays every guitar input picked hard at the
// loudness of "Default" and sounds as its tonal word says, also at 384 kHz; "Default" is the
// defaults; every preset's cabinet is a step of the host's "CabIndx"; the impulses are distinct
// cabinets whose low end stays in check. The figures come from the same measurement as the
// READMEs' tables (Tools/measure), so a change of the bank or the impulses that breaks a rule
// fails here, and so does a table that is not the measurement's.
#include "CAudioPresetBank.h"
#include "CMemoryReader.h"
#include "GuitarInputs.h"
#include "MidiFile.h"
#include "SoundFontRenderer.h"
#include "VoicingFigures.h"
#include "VoicingTables.h"

#include "SanitizedBuild.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace dravelmeasure {
namespace {

using namespace lumo;

std::string presetFile(const char* name) { return std::string(DRAVEL_TEST_PRESET_DIR) + "/" + name; }

// The sanitizers' 5 to 10 times slower renders would make the sound figures the longest test of
// their run; the figures are the same, so those tests run in the normal build alone.
using lumo::testsupport::SanitizedBuild;

// One bundle for the whole suite; each measurement is made the first time a test asks for it
// (each renders some seconds of audio per preset) and read by every test after.
class Voicing : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        renderer = std::make_unique<BundleRenderer>();
        if (!renderer->load(DRAVEL_TEST_BUNDLE))
            return;
        bank = std::make_unique<CAudioPresetBank>();
        loadBank(presetFile("FactoryROM.cbf"), *bank);
    }

    static void TearDownTestSuite()
    {
        bank.reset();
        renderer.reset();
        presets.clear();
        impulses.clear();
        inputs.clear();
        made = {};
    }

    void SetUp() override
    {
        ASSERT_TRUE(renderer->error().empty()) << renderer->error();
        ASSERT_EQ(bank->getItemCount(), 21);
        ASSERT_EQ(presetName((*bank)[0]), "Default");
    }

    // Each part once: its steps run at the first call, and a failure is kept for every later call.
    struct Made {
        bool classes = false, inputs = false, voicing = false, impulses = false;
        std::string classesError, inputsError, voicingError, impulsesError;
    };

    static bool once(bool& done, std::string& error, const std::function<std::string()>& make)
    {
        if (!done) {
            done = true;
            error = make();
        }
        EXPECT_EQ(error, "");
        return error.empty();
    }

    // THD+N of every preset.
    static bool measureClasses()
    {
        return once(made.classes, made.classesError, [] {
            presets.resize(static_cast<size_t>(bank->getItemCount()));
            for (int i = 0; i < bank->getItemCount(); ++i)
                if (!measurePreset(*renderer, (*bank)[i], presets[static_cast<size_t>(i)]))
                    return "preset " + std::to_string(i) + ": " + renderer->error();
            return std::string();
        });
    }

    static bool makeInputs()
    {
        return once(made.inputs, made.inputsError, [] {
            std::string error;
            makeGuitarInputs(SampledSource{DRAVEL_TEST_GM_SOUND_FONT},
                             readWave(DRAVEL_TEST_GUITAR_DI), inputs, error);
            return error;
        });
    }

    // Loudness, tone and the rate comparison of every preset on every input.
    static bool measureVoicing()
    {
        if (!measureClasses() || !makeInputs())
            return false;
        return once(made.voicing, made.voicingError, [] {
            for (int i = 0; i < bank->getItemCount(); ++i)
                if (!measurePresetOnInputs(*renderer, (*bank)[i], inputs, presets[static_cast<size_t>(i)]))
                    return "preset " + std::to_string(i) + ": " + renderer->error();
            return std::string();
        });
    }

    static bool measureImpulseSet()
    {
        return once(made.impulses, made.impulsesError, [] {
            CAudioPresetBank probe;
            if (!loadBank(DRAVEL_TEST_IMPULSE_PROBE, probe))
                return std::string("cannot read the impulse probe");
            return measureImpulses(*renderer, probe, impulses) ? std::string() : renderer->error();
        });
    }

    static std::unique_ptr<BundleRenderer> renderer;
    static std::unique_ptr<CAudioPresetBank> bank;
    static std::vector<PresetFigures> presets;
    static std::vector<ImpulseFigures> impulses;
    static std::vector<GuitarInput> inputs;
    static Made made;
};

std::unique_ptr<BundleRenderer> Voicing::renderer;
std::unique_ptr<CAudioPresetBank> Voicing::bank;
std::vector<PresetFigures> Voicing::presets;
std::vector<ImpulseFigures> Voicing::impulses;
std::vector<GuitarInput> Voicing::inputs;
Voicing::Made Voicing::made;

TEST_F(Voicing, EveryPresetDistortsAsItsNamePromises)
{
    ASSERT_TRUE(measureClasses());
    for (const PresetFigures& p : presets) {
        SCOPED_TRACE(p.name);
        const VoiceClass* voice = classOfPreset(p.name);
        ASSERT_NE(voice, nullptr) << "a preset the bank gives no class";
        EXPECT_GE(p.thdN, voice->minThd) << voice->name;
        EXPECT_LE(p.thdN, voice->maxThd) << voice->name;
    }
}

// The inputs are what the loudness rules need: the same three phrases from two sources, each
// picked hard and soft at its stated peak, the sampled ones really the sound font's.
TEST_F(Voicing, TheGuitarInputsDifferInPhraseSourceAndPicking)
{
    ASSERT_TRUE(makeInputs());
    ASSERT_EQ(inputs.size(), 13u);
    std::map<std::string, int> phrases;
    int sampled = 0, fits = 0, soft = 0;
    for (const GuitarInput& input : inputs) {
        SCOPED_TRACE(input.name);
        ASSERT_GT(input.samples.size(), static_cast<size_t>(PhraseSeconds * BundleRenderer::Rate) - 1);
        double peak = 0.0;
        for (float v : input.samples)
            peak = std::max(peak, static_cast<double>(std::fabs(v)));
        EXPECT_NEAR(toDb(peak), input.peakDbfs, 0.01);
        EXPECT_TRUE(input.peakDbfs == HardPeakDbfs || input.peakDbfs == SoftPeakDbfs);
        ++phrases[input.phrase];
        sampled += input.sampled;
        fits += input.fits;
        soft += input.peakDbfs == SoftPeakDbfs;
        // Only hard inputs fit, and never a check-only phrase.
        EXPECT_FALSE(input.fits && input.peakDbfs != HardPeakDbfs);
    }
    EXPECT_EQ(phrases.size(), 4u);  // three phrases and the DI
    EXPECT_EQ(sampled, 6);
    EXPECT_EQ(soft, 6);
    EXPECT_EQ(fits, 4);
    // A sampled phrase is a render of its own, not the plucked one again: the two play the same
    // notes, but their waveforms share little.
    for (size_t i = 0; i + 1 < 12; i += 2) {
        const GuitarInput& plucked = inputs[i];
        const GuitarInput& font = inputs[i + 1];
        ASSERT_EQ(plucked.phrase, font.phrase);
        ASSERT_TRUE(!plucked.sampled && font.sampled);
        double both = 0.0, a = 0.0, b = 0.0;
        for (size_t n = 0; n < plucked.samples.size(); ++n) {
            both += static_cast<double>(plucked.samples[n]) * font.samples[n];
            a += static_cast<double>(plucked.samples[n]) * plucked.samples[n];
            b += static_cast<double>(font.samples[n]) * font.samples[n];
        }
        EXPECT_LT(std::fabs(both) / std::sqrt(a * b), 0.5) << font.name;
    }
}

// A sampled render that cannot be made says why, and gives no samples.
TEST(SoundFontRender, FailsWithTheReasonWhenTheFontOrTheFileIsUnusable)
{
    const std::string midi = lumo::guitar::encodePhraseMidi({{0, 480, 52, 100, false}}, 27, 28, "probe");
    const std::string notAFont = testing::TempDir() + "/not-a-font.sf2";
    {
        std::ofstream out(notAFont, std::ios::binary | std::ios::trunc);
        out << "RIFF\x04\0\0\0sfbk";
    }
    const struct {
        const char* name;
        std::string font, midi;
        const char* starts;
    } cases[] = {
        {"no font", "", midi, "no General MIDI sound font"},
        // The library would play nothing, or another font, instead.
        {"font missing", "/nonexistent/font.sf2", midi, "no sound font at /nonexistent/font.sf2"},
        {"font unreadable", notAFont, midi, "cannot read the sound font "},
        {"no MIDI file", DRAVEL_TEST_GM_SOUND_FONT, "MThd", "the MIDI file played nothing"},
    };
    for (const auto& c : cases) {
        SoundFontRenderer renderer(c.font);
        EXPECT_TRUE(renderer.render(c.midi, 48000.0).empty()) << c.name;
        EXPECT_EQ(renderer.error().rfind(c.starts, 0), 0u) << c.name << ": " << renderer.error();
    }
    std::remove(notAFont.c_str());
    // The phrase, a 480-tick note, plays for its length and no longer, at either rate.
    for (const double rate : {48000.0, 44100.0}) {
        SoundFontRenderer renderer(DRAVEL_TEST_GM_SOUND_FONT);
        const std::vector<float> played = renderer.render(midi, rate);
        EXPECT_GT(rmsOf(played), 1e-4) << renderer.error();
        EXPECT_LT(static_cast<double>(played.size()), 5.0 * rate) << rate;
    }
}

TEST_F(Voicing, EveryPresetPlaysEveryHardInputWithinThreeLuOfDefault)
{
    if (SanitizedBuild)
        GTEST_SKIP() << "sound figures are judged in the normal build";
    ASSERT_TRUE(measureVoicing());
    for (size_t i = 0; i < inputs.size(); ++i) {
        if (inputs[i].peakDbfs != HardPeakDbfs)
            continue;
        SCOPED_TRACE(inputs[i].name);
        ASSERT_GT(presets[0].inputs[i].lufs, -40.0);
        for (size_t p = 1; p < presets.size(); ++p)
            EXPECT_NEAR(loudnessReDefault(presets, p, i), 0.0, LoudnessWindowLu) << presets[p].name;
    }
}

// "Bright" and "Crisp" add 2-6 kHz re 200-800 Hz, "Dark" takes it away, "Scoop" takes 500-1200 Hz
// away re 100-300 Hz and 2-5 kHz: on the mean over the hard inputs, and no input says otherwise.
TEST_F(Voicing, EveryTonalWordMovesItsFigureFromDefault)
{
    if (SanitizedBuild)
        GTEST_SKIP() << "sound figures are judged in the normal build";
    ASSERT_TRUE(measureVoicing());
    struct Rule {
        Tone tone;
        double InputFigures::*figure;
        double sign;  // +1: more than "Default"
    };
    const Rule rules[] = {{Tone::Brighter, &InputFigures::brightnessDb, 1.0},
                          {Tone::Darker, &InputFigures::brightnessDb, -1.0},
                          {Tone::Scooped, &InputFigures::midsDb, -1.0}};
    std::map<Tone, int> named;
    for (const PresetFigures& p : presets) {
        const Tone tone = toneOfPreset(p.name);
        for (const Rule& rule : rules) {
            if (rule.tone != tone)
                continue;
            SCOPED_TRACE(p.name);
            ++named[tone];
            double sum = 0.0;
            int count = 0;
            for (size_t i = 0; i < inputs.size(); ++i) {
                if (inputs[i].peakDbfs != HardPeakDbfs)
                    continue;
                const double moved = rule.sign * (p.inputs[i].*rule.figure - presets[0].inputs[i].*rule.figure);
                EXPECT_GT(moved, -ToneReverseLimitDb) << inputs[i].name;
                sum += moved;
                ++count;
            }
            EXPECT_GE(sum / count, ToneMarginDb);
        }
    }
    // "Bright Tube" and "Crisp Saturation", "Dark Box", "Mid Scoop".
    EXPECT_EQ(named[Tone::Brighter], 2);
    EXPECT_EQ(named[Tone::Darker], 1);
    EXPECT_EQ(named[Tone::Scooped], 1);
}

TEST_F(Voicing, EveryPresetPlaysAt384kHzWithinOneDbOf48kHz)
{
    if (SanitizedBuild)
        GTEST_SKIP() << "sound figures are judged in the normal build";
    ASSERT_TRUE(measureVoicing());
    for (const PresetFigures& p : presets) {
        SCOPED_TRACE(p.name);
        ASSERT_EQ(p.rateDiffDb.size(), 2u);  // the riff from both sources
        for (double d : p.rateDiffDb)
            EXPECT_NEAR(d, 0.0, RateWindowDb);
    }
}

// The bank README's tables are this measurement: every row and cell, the figures within what a
// different compiler's rounding could move.
TEST_F(Voicing, TheBankReadmeTablesAreTheMeasurement)
{
    if (SanitizedBuild)
        GTEST_SKIP() << "sound figures are judged in the normal build";
    ASSERT_TRUE(measureVoicing());
    std::ifstream file(DRAVEL_TEST_BANK_README);
    std::stringstream text;
    text << file.rdbuf();
    const std::string written = tablesOf(text.str());
    ASSERT_FALSE(written.empty()) << "no measured part in the README";
    const auto cellsOf = [](const std::string& tables) {
        std::vector<std::string> cells;
        std::istringstream lines(tables);
        for (std::string line; std::getline(lines, line);) {
            std::istringstream parts(line);
            for (std::string cell; std::getline(parts, cell, '|');)
                if (cell.find_first_not_of(' ') != std::string::npos)
                    cells.push_back(cell.substr(cell.find_first_not_of(' '), cell.find_last_not_of(' ') + 1));
        }
        return cells;
    };
    const std::vector<std::string> want = cellsOf(voicingTables(presets, inputs));
    const std::vector<std::string> have = cellsOf(written);
    ASSERT_EQ(have.size(), want.size());
    for (size_t c = 0; c < want.size(); ++c) {
        // Numbers ("+1.2", "-0.4 to +2.1") may move by a tenth or two; every other cell is exact.
        double w[2] = {}, h[2] = {};
        const int nw = std::sscanf(want[c].c_str(), "%lf to %lf", &w[0], &w[1]);
        const int nh = std::sscanf(have[c].c_str(), "%lf to %lf", &h[0], &h[1]);
        if (nw >= 1 && nw == nh && want[c].find_first_of("abcdefghijklmnopqrsuvwxyz") == std::string::npos) {
            for (int k = 0; k < nw; ++k)
                EXPECT_NEAR(h[k], w[k], 0.25) << "cell " << c << ": " << have[c] << " against " << want[c];
        } else {
            EXPECT_EQ(have[c], want[c]) << "cell " << c;
        }
    }
}

// The preset's items, as the state chunk of a fresh instance carries them.
CAudioPreset stateOf(dravelhost::HostedInstance& instance)
{
    CAudioPreset preset;
    std::vector<unsigned char> chunk;
    EXPECT_TRUE(instance.saveState(chunk)) << instance.error();
    CMemoryReader reader(chunk.data(), static_cast<int>(chunk.size()));
    CBuffer<unsigned char, 48> plain;
    EXPECT_EQ(reader.readCompressedData(plain, CAudioPreset::FileTag), 0);
    CMemoryReader items(plain);
    EXPECT_EQ(preset.importData(items), 0);
    return preset;
}

TEST_F(Voicing, DefaultHoldsExactlyTheDefaults)
{
    auto fresh = renderer->instance();
    ASSERT_NE(fresh, nullptr) << renderer->error();
    const CAudioPreset defaults = stateOf(*fresh);
    const CAudioPreset& first = (*bank)[0];
    ASSERT_GT(first.items.getCount(), 0);
    int compared = 0;
    for (auto it = first.items.begin(); it != first.items.end(); ++it) {
        // The sound's settings; the routing items follow the host's channel layout.
        const std::string key(it.key().getASCIIPtr());
        if (key.rfind("modDravel.", 0) != 0 && key.rfind("modOutGain.", 0) != 0)
            continue;
        ++compared;
        const auto* node = defaults.items.findNode(it.key());
        ASSERT_NE(node, nullptr) << key;
        const auto& a = it.value().data;
        const auto& b = node->value.data;
        ASSERT_EQ(a.getCapacity(), b.getCapacity()) << key;
        EXPECT_EQ(std::vector<unsigned char>(a.getPtr(), a.getPtr() + a.getCapacity()),
                  std::vector<unsigned char>(b.getPtr(), b.getPtr() + b.getCapacity()))
            << key;
    }
    EXPECT_GT(compared, 40);
}

TEST_F(Voicing, TheProbeSelectsEveryImpulseOnce)
{
    ASSERT_TRUE(measureImpulseSet());
    ASSERT_EQ(impulses.size(), 61u);
    std::set<int> ids;
    for (const ImpulseFigures& f : impulses)
        ids.insert(f.id);
    EXPECT_EQ(ids.size(), 61u);
    EXPECT_EQ(*ids.begin(), 1);
    EXPECT_EQ(*ids.rbegin(), 61);
}

TEST_F(Voicing, NoTwoImpulsesLieWithinTwoDbOfEachOther)
{
    ASSERT_TRUE(measureImpulseSet());
    ASSERT_EQ(impulses.size(), 61u);
    for (const ImpulseFigures& f : impulses)
        EXPECT_GE(f.nearestDb, MinImpulseDistanceDb) << "impulses " << f.id << " and " << f.nearestId;
}

TEST_F(Voicing, NoImpulseLiftsTheLowEndMoreThanFourDb)
{
    ASSERT_TRUE(measureImpulseSet());
    ASSERT_EQ(impulses.size(), 61u);
    for (const ImpulseFigures& f : impulses)
        EXPECT_LE(f.bassLiftDb, MaxBassLiftDb) << "impulse " << f.id;
}

// The stored bytes of one item of the instance's state ("modDravel.cab-index"); empty when absent.
std::vector<unsigned char> stateItem(dravelhost::HostedInstance& instance, const char* key)
{
    const CAudioPreset state = stateOf(instance);
    for (auto it = state.items.begin(); it != state.items.end(); ++it) {
        const std::string name(it.key().getASCIIPtr());
        if (name.size() >= std::strlen(key) && name.compare(name.size() - std::strlen(key), std::string::npos, key) == 0) {
            const auto& data = it.value().data;
            return std::vector<unsigned char>(data.getPtr(), data.getPtr() + data.getCapacity());
        }
    }
    return {};
}

// Every preset's cabinet is a step of "CabIndx": automation that returns to the value the host
// reads with the preset loaded plays the preset's impulse again.
TEST_F(Voicing, EveryPresetsCabinetIsAHostStep)
{
    for (int i = 0; i < bank->getItemCount(); ++i) {
        const CAudioPreset& preset = (*bank)[i];
        SCOPED_TRACE(presetName(preset));
        auto loaded = renderer->instance(preset);
        auto automated = renderer->instance();
        ASSERT_TRUE(loaded && automated) << renderer->error();
        double step = -1.0;
        ASSERT_EQ(loaded->parameters()->GetParameterNormalizedValue("CabIndx", &step), 0);
        ASSERT_EQ(automated->parameters()->UpdateParameterNormalizedValue("CabIndx", step, UpdateSourceAutomation), 0);
        const auto shown = [](dravelhost::HostedInstance& instance) {
            double value = -1.0;
            char text[32] = {};
            instance.parameters()->GetParameterNormalizedValue("CabIndx", &value);
            instance.parameters()->GetParameterValueString("CabIndx", value, 0, text, sizeof text);
            return std::string(text);
        };
        EXPECT_EQ(shown(*automated), shown(*loaded));
        EXPECT_EQ(stateItem(*automated, "modDravel.cab-index"), stateItem(*loaded, "modDravel.cab-index"));
    }
}

} // namespace
} // namespace dravelmeasure
