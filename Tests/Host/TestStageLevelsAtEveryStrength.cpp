// What the stages' level does as the guitar is played harder, through the product bundle as a host
// restores a session (Tools/measure/StageLevels.h: ungated loudness, gate and reverb off): the
// settings where docs/tube-stage.md and docs/saturation-stage.md name the worst figures of the
// sweep outside CI (dravel-levels), each as picked and with the shape knob at the end named, on
// the phrase where the sweep found that figure, at peaks from -24 to -1 dBFS. The phrases are
// notes plucked by sox and by the project's string model, and the model's notes played from the
// General MIDI sound font, that no range, taper, makeup or bound was chosen on. Each figure stays within what the docs state, so that a change that makes a
// stage rise faster, a knob play louder or peaks climb fails here, and one that mends them shows.
#include "BundleRenderer.h"
#include "SanitizedBuild.h"
#include "StageLevels.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

namespace dravelhost::test {
namespace stagelevels {

using namespace dravelmeasure;
using lumo::testsupport::SanitizedBuild;

// The settings as picked stay within this of the guitar: they never expand.
constexpr double PickedRiseLuPerDb = 1.05;
// What a measured figure may move before the docs' statement of it is wrong.
constexpr double RiseMargin = 0.03;  // LU per dB
constexpr double LevelMargin = 0.3;  // LU or dB

struct Case {
    const char* setting;  // as StageLevels names it
    const char* knob;     // the end, as StageLevels names it
    const char* phrase;
    double riseLuPerDb;   // the knob's steepest rise
    double aboveLu;       // the most it plays above the setting as picked
    double peakDbfs;      // its loudest output peak
};

// The figures the docs state, each where the sweep found the worst of its kind.
const Case Cases[] = {
    { "factory preset \"Default\"", "Load 1 bias at its bottom", "sox-plucked D2", 1.26, 1.24, 0.09 },
    { "factory preset \"Dark Box\"", "Load 1 bias at its bottom", "sampled A1", 1.40, 3.56, 1.65 },
    { "tube mode \"Medium\"", "Load 1 bias at its bottom", "sampled D2", 1.05, 0.94, 2.52 },
    { "tube mode \"Debass\"", "Load 1 bias at its top", "plucked E2", 1.00, 2.59, 7.38 },
    { "tube mode \"Bright\"", "In bias at its bottom", "sampled E2", 1.09, 4.83, 1.89 },
    { "amp mode \"Harder\" at +60 dB", "Bias at its top", "sox-plucked G and D chords", 2.72, 0.44, -6.93 },
    { "amp mode \"Broken\" at +40 dB", "Hardness at its top", "sampled crescendo", 0.53, 8.05, -0.87 },
    { "amp mode \"Medium\" at +12 dB", "Bias at its top", "sox-plucked A1", 1.01, 5.62, -1.26 },
    { "amp mode \"Crisper\" at -10 dB", "Bias at its top", "sampled A1", 1.27, 2.33, 0.98 },
    { "factory preset \"Small Combo\"", "Bias at its top", "plucked E2", 0.99, 4.40, 4.23 },
};

class StageLevelsAtEveryStrength : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(renderer.load(DRAVEL_TEST_PRODUCT_BUNDLE)) << renderer.error();
        std::string error;
        ASSERT_TRUE(loadShippedSettings(renderer, DRAVEL_TEST_PRESET_DIR, shipped, error)) << error;
    }

    const StageSetting* find(const std::string& name)
    {
        if (settings.empty()) {
            settings = tubeSettings(shipped);
            const std::vector<StageSetting> more = saturationSettings(shipped, { -10.0, 12.0, 40.0, 60.0 });
            settings.insert(settings.end(), more.begin(), more.end());
        }
        for (const StageSetting& s : settings)
            if (s.name == name)
                return &s;
        return nullptr;
    }

    BundleRenderer renderer;
    ShippedSettings shipped;
    std::vector<StageSetting> settings;
};

TEST_F(StageLevelsAtEveryStrength, ShapeKnobEndsRiseAndPlayAsTheDocsState)
{
    std::vector<LevelPhrase> phrases = pluckedLevelPhrases();
#ifdef DRAVEL_TEST_SOX
    const std::vector<LevelPhrase> plucked = soxPluckedPhrases(DRAVEL_TEST_SOX);
    EXPECT_EQ(plucked.size(), 5u) << DRAVEL_TEST_SOX << " does not pluck";
    phrases.insert(phrases.end(), plucked.begin(), plucked.end());
#endif
    if (std::string(DRAVEL_TEST_GM_SOUND_FONT).empty()) {
        std::printf("no General MIDI sound font: the sampled phrases are not played\n");
    } else {
        const std::vector<LevelPhrase> sampled = sampledLevelPhrases(DRAVEL_TEST_GM_SOUND_FONT);
        EXPECT_EQ(sampled.size(), 5u) << DRAVEL_TEST_GM_SOUND_FONT << " does not play";
        phrases.insert(phrases.end(), sampled.begin(), sampled.end());
    }
    // Under the sanitizers, where a render costs several times as much: every fourth case.
    for (size_t c = 0; c < std::size(Cases); c += SanitizedBuild ? 4 : 1) {
        const Case& test = Cases[c];
        SCOPED_TRACE(std::string(test.setting) + ", " + test.knob + ", " + test.phrase);
        const auto phrase = std::find_if(phrases.begin(), phrases.end(), [&](const LevelPhrase& p) { return p.name == test.phrase; });
        if (phrase == phrases.end()) {
            std::printf("%s, %s: not played, nothing to make %s\n", test.setting, test.knob, test.phrase);
            continue;
        }
        const StageSetting* setting = find(test.setting);
        ASSERT_NE(setting, nullptr) << "no shipped setting of that name";
        std::vector<KnobEnd> ends;
        ASSERT_TRUE(shapeKnobEnds(renderer, *setting, ends)) << renderer.error();
        const auto end = std::find_if(ends.begin(), ends.end(), [&](const KnobEnd& e) { return e.name == test.knob; });
        ASSERT_NE(end, ends.end());
        PlayedLevels picked, knob;
        ASSERT_TRUE(playLevels(renderer, *setting, { *phrase }, picked)) << renderer.error();
        ASSERT_TRUE(playLevels(renderer, withKnob(*setting, *end), { *phrase }, knob)) << renderer.error();
        EXPECT_LE(steepestRise(picked).luPerDb, PickedRiseLuPerDb) << "as picked";
        const double rise = steepestRise(knob).luPerDb;
        double above = -1e9, peak = -1e9;
        for (size_t k = 0; k < static_cast<size_t>(LevelPeakCount); ++k) {
            above = std::max(above, knob.loudness[0][k] - picked.loudness[0][k]);
            peak = std::max(peak, knob.peakDbfs[0][k]);
        }
        std::printf("%s, %s, %s: rise %.3f LU/dB, %+.2f LU above, peak %+.2f dBFS\n", test.setting, test.knob,
            test.phrase, rise, above, peak);
        EXPECT_LE(rise, test.riseLuPerDb + RiseMargin);
        EXPECT_LE(above, test.aboveLu + LevelMargin);
        EXPECT_LE(peak, test.peakDbfs + LevelMargin);
    }
}

// The settings the sweep and the test above play are what they are named: each shipped mode's
// values in the stage's place of the state, and Drive where the host reads it.
TEST_F(StageLevelsAtEveryStrength, EachSettingHoldsItsModeAndDrive)
{
    const std::vector<StageSetting> tube = tubeSettings(shipped);
    const std::vector<StageSetting> saturation = saturationSettings(shipped, { -10.0, 60.0 });
    ASSERT_EQ(tube.size(), shipped.tubeModes.size() + 12u) << "the tube modes and the factory presets in Type 1";
    ASSERT_EQ(saturation.size(), 2 * shipped.ampModes.size() + 9u) << "the amp modes at two drives and the Type 2 presets";
    const auto holdsMode = [](const StageSetting& setting, const lumo::CAudioPreset& mode, const std::string& prefix) {
        int numbers = 0;
        for (auto it = mode.items.begin(); it != mode.items.end(); ++it) {
            const double value = storedNumber(mode, it.key().getASCIIPtr());
            if (std::isnan(value))
                continue;
            ++numbers;
            EXPECT_EQ(storedNumber(setting.state, prefix + it.key().getASCIIPtr()), value)
                << setting.name << ": " << it.key().getASCIIPtr();
        }
        EXPECT_GE(numbers, 9) << setting.name; // the amp modes store nine values, the tube modes more
    };
    for (size_t i = 0; i < shipped.tubeModes.size(); ++i)
        holdsMode(tube[i], shipped.tubeModes[i], "modDravel.rezuze-params.");
    for (size_t i = 0; i < shipped.ampModes.size(); ++i)
        for (size_t d = 0; d < 2; ++d) {
            const StageSetting& s = saturation[2 * i + d];
            holdsMode(s, shipped.ampModes[i], "modDravel.vizuvez-params.");
            auto instance = renderer.instance(s.state);
            ASSERT_NE(instance, nullptr) << renderer.error();
            double value = 0.0;
            char text[64] = {};
            ASSERT_EQ(instance->parameters()->GetParameterNormalizedValue("Drive", &value), 0);
            ASSERT_EQ(instance->parameters()->GetParameterValueString("Drive", value, 0, text, sizeof text), 0);
            EXPECT_EQ(std::string(text).rfind(d == 0 ? "-10" : "60", 0), 0u) << s.name << ": Drive reads " << text;
        }
}

} // namespace stagelevels
} // namespace dravelhost::test
