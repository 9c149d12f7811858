// The measurement behind the voicing's rules, checked on signals whose figures are known: a
// sine with a stated harmonic, band levels of a flat response, and level-aligned distances.
#include "SignalFigures.h"
#include "VoicingFigures.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace dravelmeasure {
namespace {

constexpr double Rate = 48000.0;

std::vector<float> tones(std::initializer_list<std::pair<double, double>> partials, size_t frames)
{
    std::vector<float> x(frames);
    for (size_t i = 0; i < frames; ++i) {
        double v = 0.0;
        for (const auto& [hz, amplitude] : partials)
            v += amplitude * std::sin(2.0 * M_PI * hz * static_cast<double>(i) / Rate);
        x[i] = static_cast<float>(v);
    }
    return x;
}

TEST(SignalFigures, ThdPlusNoiseCountsOnlyWhatLiesAboveTheCut)
{
    struct Case {
        const char* name;
        std::vector<float> signal;
        double expected;
    };
    const Case cases[] = {
        {"pure sine", tones({{220.0, 0.25}}, 24000), 0.0},
        // 10 % third harmonic: 0.1 / sqrt(1 + 0.01) of the whole.
        {"third harmonic", tones({{220.0, 0.25}, {660.0, 0.025}}, 24000), 0.1 / std::sqrt(1.01)},
        {"equal second harmonic", tones({{220.0, 0.25}, {440.0, 0.25}}, 24000), std::sqrt(0.5)},
        // A partial below the cut is signal, not distortion.
        {"partial under the cut", tones({{220.0, 0.25}, {300.0, 0.25}}, 24000), 0.0},
    };
    for (const Case& c : cases)
        EXPECT_NEAR(thdPlusNoise(c.signal, Rate, ThdCutHz), c.expected, 2e-3) << c.name;
    EXPECT_EQ(thdPlusNoise(std::vector<float>(1000, 0.0f), Rate, ThdCutHz), 0.0);
}

TEST(SignalFigures, RmsOfASineIsItsAmplitudeOverRootTwo)
{
    EXPECT_NEAR(rmsOf(tones({{1000.0, 0.5}}, 48000)), 0.5 / std::sqrt(2.0), 1e-4);
    EXPECT_EQ(rmsOf({}), 0.0);
    EXPECT_NEAR(toDb(0.5), -6.0206, 1e-4);
}

TEST(SignalFigures, AClickHasAFlatResponseAndAPathIsItsQuotient)
{
    std::vector<float> click(4800, 0.0f), halved(4800, 0.0f);
    click[10] = 1.0f;
    halved[10] = 0.5f;
    const Spectrum s = spectrumOf(click, Rate, 8192, false);
    ASSERT_EQ(s.power.size(), 4097u);
    EXPECT_DOUBLE_EQ(s.binHz, Rate / 8192.0);
    EXPECT_NEAR(bandLevelDb(s, 60.0, 120.0), 0.0, 1e-9);
    EXPECT_NEAR(bandLevelDb(s, 1000.0, 3000.0), 0.0, 1e-9);
    const Spectrum path = responseOf(spectrumOf(halved, Rate, 8192, false), s);
    EXPECT_NEAR(bandLevelDb(path, 80.0, 8000.0), toDb(0.5), 1e-9);
    // Sixth-octave bands from 80 Hz up to 8 kHz: whole bands only.
    const std::vector<double> bands = bandLevelsDb(path, 80.0, 8000.0, 6);
    EXPECT_EQ(bands.size(), 39u);
    for (double level : bands)
        EXPECT_NEAR(level, toDb(0.5), 1e-9);
}

TEST(SignalFigures, DistanceIgnoresLevelAndWeighsShape)
{
    const std::vector<double> a = {0.0, 3.0, -2.0, 1.0};
    std::vector<double> louder = a;
    for (double& v : louder)
        v += 5.0;
    EXPECT_NEAR(levelAlignedDistanceDb(a, louder), 0.0, 1e-12);
    // One band 6 dB up: residuals 4.5, -1.5, -1.5, -1.5 after the mean of 1.5.
    std::vector<double> peaked = a;
    peaked[1] += 6.0;
    EXPECT_NEAR(levelAlignedDistanceDb(peaked, a), std::sqrt(27.0 / 4.0), 1e-12);
    EXPECT_NEAR(levelAlignedDistanceDb(a, peaked), levelAlignedDistanceDb(peaked, a), 1e-12);
    EXPECT_EQ(levelAlignedDistanceDb({}, {}), 0.0);
}

TEST(VoiceClasses, ANameWordSetsTheClassAndTheBankNamesTheRest)
{
    struct Case {
        const char* name;
        const VoiceClass* expected;
    };
    const Case cases[] = {
        {"Clean Edge", &CleanClass},          {"Ambient Clean", &CleanClass},
        {"Tube Push", &DrivenClass},          {"Warm Crunch", &DrivenClass},
        {"Small Combo", &DrivenClass},        {"Lead Tube", &SaturatedClass},
        {"Heavy Saturation", &SaturatedClass}, {"Big Stack", &SaturatedClass},
        {"Broken Fuzz", &SaturatedClass},     {"Default", &CleanClass},
        {"Tight Gate", &SaturatedClass},      {"Plain Boost", &DrivenClass},
        // Whole words only, and no class for a name the bank does not know.
        {"Cleaner", nullptr},                 {"Unknown", nullptr},
        {"", nullptr},
    };
    for (const Case& c : cases)
        EXPECT_EQ(classOfPreset(c.name), c.expected) << c.name;
    EXPECT_LE(CleanClass.maxThd, 0.03);
    EXPECT_EQ(DrivenClass.minThd, 0.05);
    EXPECT_EQ(DrivenClass.maxThd, 0.20);
    EXPECT_EQ(SaturatedClass.minThd, 0.20);
}

} // namespace
} // namespace dravelmeasure
