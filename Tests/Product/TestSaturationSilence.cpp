// The saturation stage never sounds from nothing: with the amplifier in "Type 2", every stored
// setting of the stage and the master drive that feeds it, alone at the lowest and at the highest
// value the instance accepts, and a seeded sample of settings of all of them at once, play two
// seconds of silence and two seconds of noise at -140 dBFS and end at or below -90 dBFS over the
// last second. The accepted ranges are the instance's own: a state that stores a number far past
// either end is kept at that end, and that is the value tried.
#include "BundleRenderer.h"
#include "CAudioPreset.h"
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
    std::mt19937 random(20240110);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    for (int n = 0; n < SampledStates; ++n) {
        Setting setting;
        setting.what = "sample " + std::to_string(n) + ":";
        for (const StageParam& p : params) {
            // One value in six at an end, where a kernel runs away first; the rest across the
            // range, ranges that span decades on a logarithmic scale.
            const double pick = unit(random), at = unit(random);
            double value;
            if (pick < 1.0 / 12.0)
                value = p.lowest;
            else if (pick < 1.0 / 6.0)
                value = p.highest;
            else if (p.lowest > 0.0 && p.highest / p.lowest > 10.0)
                value = p.lowest * std::pow(p.highest / p.lowest, at);
            else
                value = p.lowest + (p.highest - p.lowest) * at;
            setting.values.push_back({p.key, value});
            setting.what += " " + p.key.substr(p.key.rfind('.') + 1) + "=" + std::to_string(value);
        }
        expectQuiet(setting);
    }
}

} // namespace satsilence
} // namespace dravelhost
