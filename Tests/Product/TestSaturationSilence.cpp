// The saturation stage never sounds from nothing, and stops when the strings stop: with the
// amplifier in "Type 2", every stored setting of the stage and the master drive that feeds it,
// alone at the lowest and at the highest value the instance accepts, and a seeded sample of
// settings of all of them at once, play two seconds of silence and two seconds of noise at -140
// dBFS, and a guitar phrase followed by three seconds of silence; each ends at or below -90 dBFS
// over the last second. A note moves the detectors, and with them the operating points, far from
// where silence keeps them: a stage stable at rest may still ring on after a note. The accepted
// ranges are the instance's own: a state that stores a number far past either end is kept at that
// end, and that is the value tried.
#include "BundleRenderer.h"
#include "CAudioPreset.h"
#include "GuitarDI.h"
#include "PresetItemNumbers.h"
#include "ProductBundleFixture.h"
#include "SanitizedBuild.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <string>
#include <vector>

namespace dravelhost {
namespace satsilence {

using namespace lumo;

constexpr int Block = 512;
constexpr double Seconds = 2.0;
constexpr double NoiseDbfs = -140.0;
constexpr double CeilingDbfs = -90.0;
// A few hundred settings; the sanitizers' slower renders take a tenth of them.
constexpr int SampledStates = lumo::testsupport::SanitizedBuild ? 20 : 200;
constexpr int SampledTails = lumo::testsupport::SanitizedBuild ? 20 : 300;
constexpr double TailSeconds = 3.0;
constexpr const char* StagePrefix = "modDravel.vizuvez-params.";
constexpr const char* DriveKey = "modDravel.drive";
constexpr const char* ModeKey = "modDravel.mode";

struct StageParam {
    std::string key;
    double lowest = 0.0, highest = 0.0;
};

struct Setting {
    std::string what;
    std::vector<std::pair<std::string, double>> values;
};

class SaturationSilence : public ProductBundleTest {
protected:
    void SetUp() override
    {
        ProductBundleTest::SetUp();
        if (HasFatalFailure())
            return;
        auto instance = makeInstance(1);
        ASSERT_TRUE(instance->saveState(defaultChunk)) << instance->error();
        ASSERT_TRUE(dravelmeasure::presetOfChunk(defaultChunk, defaults));
    }

    // The state with the amplifier in "Type 2" and the values given.
    std::vector<unsigned char> chunkOf(const std::vector<std::pair<std::string, double>>& values)
    {
        CAudioPreset preset = defaults;
        const auto setAll = [&](const char* key, double value) {
            CAudioPresetItem& item = preset.items[CString(key)];
            return withEveryNumber(item, value, item);
        };
        EXPECT_TRUE(setAll(ModeKey, 1.0));
        for (const auto& [key, value] : values)
            EXPECT_TRUE(setAll(key.c_str(), value)) << key;
        return dravelmeasure::presetChunk(preset);
    }

    // What the instance keeps of a stored value: the value itself, or the end of the range it
    // passed.
    double kept(HostedInstance& instance, const std::string& key, double value)
    {
        if (!instance.loadState(chunkOf({{key, value}})))
            return NAN;
        std::vector<unsigned char> chunk;
        CAudioPreset preset;
        if (!instance.saveState(chunk) || !dravelmeasure::presetOfChunk(chunk, preset))
            return NAN;
        const std::vector<double> numbers = numbersOf(preset.items[CString(key.c_str())]);
        return numbers.empty() ? NAN : numbers.front();
    }

    // The stage's stored numbers and the master drive, each with the range the instance accepts.
    std::vector<StageParam> stageParams()
    {
        std::vector<StageParam> params;
        auto instance = makeInstance(1);
        for (auto it = defaults.items.begin(); it != defaults.items.end(); ++it) {
            const std::string key(it.key().getASCIIPtr());
            if ((key.rfind(StagePrefix, 0) == 0 && !numbersOf(it.value()).empty()) || key == DriveKey)
                params.push_back({key, kept(*instance, key, -1e300), kept(*instance, key, 1e300)});
        }
        return params;
    }

    // The peak of the last second of a render from rest, in dBFS; the input is silence or the
    // seeded noise at NoiseDbfs.
    double lastSecondPeakDbfs(const std::vector<unsigned char>& state, bool noise, const std::string& what)
    {
        auto instance = makeInstance(1);
        EXPECT_TRUE(instance->loadState(state)) << what << ": " << instance->error();
        double value = -1.0;
        EXPECT_EQ(instance->parameters()->GetParameterNormalizedValue("Mode", &value), HostResults::Ok);
        EXPECT_EQ(value, 1.0) << what << ": the saturation stage";
        std::vector<float> in(Block), out(Block);
        float* inputs[] = {in.data()};
        float* outputs[] = {out.data()};
        std::mt19937 random(7);
        // Uniform noise of that RMS: its peak is root three times the RMS.
        const double peak = std::sqrt(3.0) * std::pow(10.0, NoiseDbfs / 20.0);
        std::uniform_real_distribution<double> uniform(-peak, peak);
        const int blocks = static_cast<int>(Seconds * BundleRate) / Block;
        double largest = 0.0;
        for (int b = 0; b < blocks; ++b) {
            for (float& x : in)
                x = noise ? static_cast<float>(uniform(random)) : 0.0f;
            EXPECT_TRUE(instance->process(inputs, outputs, Block)) << what;
            if (b >= blocks / 2)
                for (float y : out)
                    largest = std::max(largest, static_cast<double>(std::fabs(y)));
        }
        return largest > 0.0 ? 20.0 * std::log10(largest) : -HUGE_VAL;
    }

    // The peak of the last second of the phrase followed by TailSeconds of silence, from rest, in
    // dBFS.
    double tailPeakDbfs(const std::vector<unsigned char>& state, const std::string& what)
    {
        auto instance = makeInstance(1);
        EXPECT_TRUE(instance->loadState(state)) << what << ": " << instance->error();
        std::vector<float> signal(phrase.begin(), phrase.end());
        signal.resize(signal.size() + static_cast<size_t>(TailSeconds * BundleRate), 0.0f);
        std::vector<float> in(Block), out(Block);
        float* inputs[] = {in.data()};
        float* outputs[] = {out.data()};
        const size_t lastSecond = signal.size() - static_cast<size_t>(BundleRate);
        double largest = 0.0;
        for (size_t pos = 0; pos + Block <= signal.size(); pos += Block) {
            std::copy_n(signal.begin() + static_cast<long>(pos), Block, in.begin());
            EXPECT_TRUE(instance->process(inputs, outputs, Block)) << what;
            if (pos >= lastSecond)
                for (float y : out)
                    largest = std::max(largest, static_cast<double>(std::fabs(y)));
        }
        return largest > 0.0 ? 20.0 * std::log10(largest) : -HUGE_VAL;
    }

    void expectTailDies(const Setting& setting)
    {
        EXPECT_LE(tailPeakDbfs(chunkOf(setting.values), setting.what), CeilingDbfs) << setting.what << " after the phrase";
    }

    // A line on the middle strings and a held A5 power chord, picked hard: a phrase no range was
    // tuned on, each note's attack moving the detectors far from rest.
    static std::vector<float> guitarPhrase()
    {
        using lumo::guitar::RiffNote;
        constexpr int Eighth = lumo::guitar::TicksPerBeat / 2;
        std::vector<RiffNote> notes;
        int at = 0;
        for (int note : {47, 50, 52, 55, 57}) {
            notes.push_back({at, Eighth, note, 118, false});
            at += Eighth;
        }
        for (int note : {45, 52, 57})
            notes.push_back({at, 3 * Eighth, note, 124, false});
        const std::vector<double> x =
            lumo::guitar::renderPhrase(notes, static_cast<size_t>(1.5 * BundleRate), BundleRate, lumo::guitar::DIPeak);
        return std::vector<float>(x.begin(), x.end());
    }

    // Settings sampled over the whole stage: each value at its lowest one time in `ends`, at its
    // highest as often, the rest across the range, on a logarithmic scale where it spans decades.
    std::vector<Setting> sampledSettings(const std::vector<StageParam>& params, unsigned seed, int count, int ends)
    {
        std::mt19937 random(seed);
        std::uniform_real_distribution<double> unit(0.0, 1.0);
        std::vector<Setting> settings;
        for (int n = 0; n < count; ++n) {
            Setting setting;
            setting.what = "sample " + std::to_string(n) + ":";
            for (const StageParam& p : params) {
                const double pick = unit(random), at = unit(random);
                double value;
                if (pick < 1.0 / (2 * ends))
                    value = p.lowest;
                else if (pick < 1.0 / ends)
                    value = p.highest;
                else if (p.lowest > 0.0 && p.highest / p.lowest > 10.0)
                    value = p.lowest * std::pow(p.highest / p.lowest, at);
                else
                    value = p.lowest + (p.highest - p.lowest) * at;
                setting.values.push_back({p.key, value});
                setting.what += " " + p.key.substr(p.key.rfind('.') + 1) + "=" + std::to_string(value);
            }
            settings.push_back(setting);
        }
        return settings;
    }

    const std::vector<float> phrase = guitarPhrase();

    void expectQuiet(const Setting& setting)
    {
        const std::vector<unsigned char> state = chunkOf(setting.values);
        for (bool noise : {false, true}) {
            const double peak = lastSecondPeakDbfs(state, noise, setting.what);
            EXPECT_LE(peak, CeilingDbfs) << setting.what << (noise ? " on noise" : " on silence");
        }
    }

    std::vector<unsigned char> defaultChunk;
    CAudioPreset defaults;
};

TEST_F(SaturationSilence, EveryStageParameterAtEachEndStaysQuiet)
{
    const std::vector<StageParam> params = stageParams();
    // The drive and the nine stored settings of the stage.
    ASSERT_EQ(params.size(), 10u);
    for (const StageParam& p : params) {
        SCOPED_TRACE(p.key);
        ASSERT_TRUE(std::isfinite(p.lowest) && std::isfinite(p.highest));
        ASSERT_LT(p.lowest, p.highest);
        expectQuiet({p.key + " at its lowest", {{p.key, p.lowest}}});
        expectQuiet({p.key + " at its highest", {{p.key, p.highest}}});
    }
}

TEST_F(SaturationSilence, ASeededSampleOfSettingsOfTheWholeStageStaysQuiet)
{
    const std::vector<StageParam> params = stageParams();
    ASSERT_EQ(params.size(), 10u);
    // One value in six at an end, where a kernel runs away first.
    for (const Setting& setting : sampledSettings(params, 20240110, SampledStates, 6))
        expectQuiet(setting);
}

TEST_F(SaturationSilence, EveryStageParameterAtEachEndDiesAwayAfterAPhrase)
{
    const std::vector<StageParam> params = stageParams();
    ASSERT_EQ(params.size(), 10u);
    for (const StageParam& p : params) {
        expectTailDies({p.key + " at its lowest", {{p.key, p.lowest}}});
        expectTailDies({p.key + " at its highest", {{p.key, p.highest}}});
    }
}

// Settings a stored state or a host's chunk carries as easily as a knob sets them: the corner
// that rang at about 705 Hz and +64 dBFS for as long as it played, and settings found ringing
// by sampling.
TEST_F(SaturationSilence, SettingsThatRangOnAfterANoteDieAway)
{
    const auto key = [](const char* name) { return std::string(StagePrefix) + name; };
    const Setting settings[] = {
        {"hardness1 0.999 and bias1 1.0", {{key("hardness1"), 0.999}, {key("bias1"), 1.0}}},
        {"hardness1 0.999, bias1 1.0, full drive",
         {{key("hardness1"), 0.999}, {key("bias1"), 1.0}, {DriveKey, 1000.0}, {key("hardness2"), 0.0948}}},
        {"hardness1 0.999, bias1 1.0, crossover +24 dB, drive +50 dB",
         {{key("hardness1"), 0.999}, {key("bias1"), 1.0}, {key("x-gain"), 15.85}, {DriveKey, 325.8},
          {key("x-lp-freq"), 697.7}}},
    };
    for (const Setting& setting : settings)
        expectTailDies(setting);
}

TEST_F(SaturationSilence, ASeededSampleOfSettingsDiesAwayAfterAPhrase)
{
    const std::vector<StageParam> params = stageParams();
    ASSERT_EQ(params.size(), 10u);
    // One value in three at an end.
    for (const Setting& setting : sampledSettings(params, 20261216, SampledTails, 3))
        expectTailDies(setting);
}

} // namespace satsilence
} // namespace dravelhost
