// The factory bank and the cabinet impulses as a guitarist hears them, through the product
// bundle: every preset distorts as its name promises and plays the guitar riff at the level of
// "Default"; "Default" is the defaults; the impulses are distinct cabinets whose low end stays
// in check. The figures come from the same measurement as the READMEs' tables
// (Tools/measure), so a change of the bank or the impulses that breaks a rule fails here.
#include "CAudioPresetBank.h"
#include "CMemoryReader.h"
#include "VoicingFigures.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace dravelmeasure {
namespace {

using namespace lumo;

std::string presetFile(const char* name) { return std::string(DRAVEL_TEST_PRESET_DIR) + "/" + name; }

// One bundle and one measurement of the bank and of the impulses for the whole suite: each
// renders a few minutes of audio, which every test then reads.
class Voicing : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        renderer = std::make_unique<BundleRenderer>();
        if (!renderer->load(DRAVEL_TEST_BUNDLE))
            return;
        bank = std::make_unique<CAudioPresetBank>();
        const std::vector<float> riff = readWave(DRAVEL_TEST_GUITAR_DI);
        if (loadBank(presetFile("FactoryROM.cbf"), *bank) && !riff.empty()) {
            for (int i = 0; i < bank->getItemCount(); ++i) {
                PresetFigures figures;
                if (!measurePreset(*renderer, (*bank)[i], riff, figures))
                    break;
                presets.push_back(figures);
            }
        }
        CAudioPresetBank probe;
        if (loadBank(DRAVEL_TEST_IMPULSE_PROBE, probe))
            measureImpulses(*renderer, probe, impulses);
    }

    static void TearDownTestSuite()
    {
        bank.reset();
        renderer.reset();
    }

    void SetUp() override
    {
        ASSERT_TRUE(renderer->error().empty()) << renderer->error();
        ASSERT_EQ(bank->getItemCount(), 21);
        ASSERT_EQ(presets.size(), 21u);
        ASSERT_EQ(presets[0].name, "Default");
    }

    static std::unique_ptr<BundleRenderer> renderer;
    static std::unique_ptr<CAudioPresetBank> bank;
    static std::vector<PresetFigures> presets;
    static std::vector<ImpulseFigures> impulses;
};

std::unique_ptr<BundleRenderer> Voicing::renderer;
std::unique_ptr<CAudioPresetBank> Voicing::bank;
std::vector<PresetFigures> Voicing::presets;
std::vector<ImpulseFigures> Voicing::impulses;

TEST_F(Voicing, EveryPresetDistortsAsItsNamePromises)
{
    for (const PresetFigures& p : presets) {
        SCOPED_TRACE(p.name);
        const VoiceClass* voice = classOfPreset(p.name);
        ASSERT_NE(voice, nullptr) << "a preset the bank gives no class";
        EXPECT_GE(p.thdN, voice->minThd) << voice->name;
        EXPECT_LE(p.thdN, voice->maxThd) << voice->name;
    }
}

TEST_F(Voicing, EveryPresetPlaysTheRiffWithinTheLoudnessWindowOfDefault)
{
    const double reference = presets[0].riffRms;
    ASSERT_GT(reference, 0.0);
    for (const PresetFigures& p : presets) {
        SCOPED_TRACE(p.name);
        ASSERT_GT(p.riffRms, 0.0);
        EXPECT_NEAR(toDb(p.riffRms / reference), 0.0, LoudnessWindowDb);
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
    ASSERT_EQ(impulses.size(), 61u);
    for (const ImpulseFigures& f : impulses)
        EXPECT_GE(f.nearestDb, MinImpulseDistanceDb) << "impulses " << f.id << " and " << f.nearestId;
}

TEST_F(Voicing, NoImpulseLiftsTheLowEndMoreThanFourDb)
{
    ASSERT_EQ(impulses.size(), 61u);
    for (const ImpulseFigures& f : impulses)
        EXPECT_LE(f.bassLiftDb, MaxBassLiftDb) << "impulse " << f.id;
}

} // namespace
} // namespace dravelmeasure
