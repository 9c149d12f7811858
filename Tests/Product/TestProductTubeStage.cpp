// The tube stage (Type 1) through the product's own graph, descriptions and shipped tube presets.
// With nothing played it stays silent whatever is stored in it (each parameter at either end of
// its declared range; each shipped preset with each of its four knobs at either end or at its
// default), and it falls silent after the guitar stops; a seeded sample of the whole space of its
// parameters, drawn through the product's own ranges and converters, runs on the stage's kernel
// beside it. "Silent" is a peak at or below -90 dBFS over the last second of two. After a guitar
// phrase the tail dies within three seconds with each value at either end. Its gains go the way
// they are named, on the guitar DI.
#include "TubeStageFixture.h"

#include "CAudioParamConverter.h"
#include "CDSPModREZuze.h"
#include "GuitarInputs.h"
#include "SanitizedBuild.h"
#include "WeightedLevel.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <random>
#include <string>
#include <vector>

namespace lumo::producttest {
namespace {

using lumo::testsupport::SanitizedBuild;
using lumo::testsupport::weightedLevel;

// The four the main window shows as knobs.
const char* const TubeKnobs[] = { "ingain", "inbias", "bias1", "gain2" };

// Every stored parameter of the stage at the lowest and at the highest value its range accepts,
// the others at their defaults.
TEST_F(TubeStage, EachParameterAtEitherEndOfItsRangeStaysSilent)
{
    int tried = 0;
    for (int slot = 0; slot < CDSPModREZuze::SlotCount; ++slot) {
        if (slot == MonitorSlot)
            continue;
        const std::string name = TubeParams[slot];
        ASSERT_TRUE(info(name).isStorable) << name;
        for (double end : { lowest(name), highest(name) }) {
            setDefaults();
            set(name, end);
            EXPECT_EQ(silenceFault(), "") << name << " = " << end;
            ++tried;
        }
    }
    EXPECT_EQ(tried, 46);
}

// Each shipped tube preset as picked, and with each of its knobs turned to either end of its
// travel or reset to its default by a double-click.
TEST_F(TubeStage, EveryShippedPresetWithAnyKnobAtAnEndOrItsDefaultStaysSilent)
{
    const std::vector<CTubePreset> presets = shippedTubePresets();
    ASSERT_EQ(presets.size(), 10u);
    int tried = 0;
    for (const CTubePreset& preset : presets) {
        apply(preset);
        EXPECT_EQ(silenceFault(), "") << preset.name;
        const std::vector<double> picked = storedSlots();
        for (const char* knob : TubeKnobs)
            for (double value : { lowest(knob), highest(knob), fallback(knob) }) {
                apply(preset);
                set(knob, value);
                if (storedSlots() == picked)
                    continue; // the preset as picked again
                EXPECT_EQ(silenceFault(), "") << preset.name << " with " << knob << " = " << value;
                ++tried;
            }
    }
    EXPECT_GE(tried, 80);
}

// Two seconds of the guitar DI and then nothing: the last second after it is silent, with the
// defaults and with each shipped preset, as picked and with each of its knobs reset to its
// default by a double-click (a guitarist's one gesture). The stage also sounds while the guitar
// plays.
TEST_F(TubeStage, ItFallsSilentWhenTheGuitarStops)
{
    std::vector<float> input(guitarDI().begin(), guitarDI().begin() + 2 * static_cast<size_t>(Rate));
    input.resize(4 * static_cast<size_t>(Rate), 0.0f);
    std::vector<CTubePreset> presets = shippedTubePresets();
    presets.insert(presets.begin(), { "defaults", {} });
    int tried = 0;
    for (const CTubePreset& preset : presets) {
        std::vector<std::vector<double>> played;
        for (const char* knob : { "", "ingain", "inbias", "bias1", "gain2" }) {
            apply(preset);
            if (*knob != 0)
                set(knob, fallback(knob));
            const std::vector<double> slots = storedSlots();
            if (std::find(played.begin(), played.end(), slots) != played.end())
                continue;
            played.push_back(slots);
            ++tried;
            const std::string what = preset.name + (*knob != 0 ? std::string(" with ") + knob + " reset" : "");
            for (const std::vector<float>& channel : play(input)) {
                EXPECT_GT(dbfs(peakFrom(channel, 0)), -30.0) << what << " plays";
                EXPECT_LE(dbfs(peakFrom(channel, 3 * static_cast<size_t>(Rate))), SilentDbfs) << what;
            }
        }
    }
    EXPECT_GE(tried, 25);
}

// Three hundred states drawn across every stored parameter at once, each uniformly over its
// travel as the product's converter maps it (so gains in dB, frequencies on a log scale), run on
// the stage's kernel: two seconds of the product's anti-denormal noise and of noise at -140 dBFS.
TEST_F(TubeStage, ASeededSampleOfTheWholeSpaceStaysSilent)
{
    std::mt19937_64 rng(20240611);
    std::uniform_real_distribution<double> travel(0.0, 1.0);
    for (int state = 0; state < 300; ++state) {
        std::vector<double> slots(CDSPModREZuze::SlotCount, 0.0);
        std::string shown;
        for (int slot = 0; slot < CDSPModREZuze::SlotCount; ++slot) {
            if (slot == MonitorSlot)
                continue;
            const CAudioParamInfo& i = info(TubeParams[slot]);
            slots[static_cast<size_t>(slot)] = i.getConverter(0)->convertAutomationToReal(i, 0, travel(rng));
            shown += std::string(" ") + TubeParams[slot] + "=" + std::to_string(slots[static_cast<size_t>(slot)]);
        }
        EXPECT_LE(kernelLastSecondDbfs(slots, kernelNoise(-220.0)), SilentDbfs) << "state " << state << ":" << shown;
        EXPECT_EQ(noiseFault(slots), "") << "state " << state << ":" << shown;
    }
}

// Two seconds of the guitar DI, then three of nothing: the last second is silent, through the
// product, for the corner where a tone once stayed for good (the feedback mode driven hard, its
// crossover at 20 Hz) and for each stored parameter at either end of its range.
TEST_F(TubeStage, ATailDiesAfterTheGuitarWhateverIsStored)
{
    const long second = static_cast<long>(Rate);
    std::vector<float> input(guitarDI().begin(), guitarDI().begin() + 2 * second);
    input.resize(static_cast<size_t>(5 * second), 0.0f);

    setDefaults();
    for (const auto& [name, value] : cornerThatHeldATone())
        set(name, value);
    EXPECT_LE(lastSecondDbfs(input), SilentDbfs) << "the stored corner";

    int tried = 0;
    for (int slot = 0; slot < CDSPModREZuze::SlotCount; ++slot) {
        if (slot == MonitorSlot)
            continue;
        const std::string name = TubeParams[slot];
        for (double end : { lowest(name), highest(name) }) {
            setDefaults();
            set(name, end);
            EXPECT_LE(lastSecondDbfs(input), SilentDbfs) << name << " = " << end;
            ++tried;
        }
    }
    EXPECT_EQ(tried, 46);

}

// At the default settings each of the stage's gains, turned up a tenth of its travel at a time from
// the bottom to the top, makes the DI louder at every step. The line-1 output gain (with its
// switch on) is line 1's alone: turned up, it makes the stage louder at every step where line 1
// leads the blend (crossover bias -100 %), and never quieter where line 2 does (+100 %).
TEST_F(TubeStage, AtTheDefaultsEveryGainGoesTheWayItIsNamed)
{
    const std::vector<float> input(guitarDI().begin(), guitarDI().begin() + 2 * static_cast<size_t>(Rate));
    const auto levels = [&](const std::string& name) {
        const CAudioParamInfo& i = info(name);
        std::vector<double> out;
        for (int step = 0; step <= 10; ++step) {
            set(name, i.getConverter(0)->convertAutomationToReal(i, 0, step / 10.0));
            out.push_back(weightedLevel(playAfterSettling(input)));
        }
        return out;
    };
    struct {
        const char* name;
        std::vector<std::pair<std::string, double>> setting;
        double minStep; // dB louder at each step, at least
    } cases[] = { { "ingain", {}, 0.1 }, { "gain2", {}, 0.1 }, { "outgain", {}, 0.1 },
        { "outgain1", { { "ogenable", 1.0 }, { "xoverbias", -1.0 } }, 0.1 },
        { "outgain1", { { "ogenable", 1.0 }, { "xoverbias", 1.0 } }, 0.0 } };
    for (const auto& c : cases) {
        setDefaults();
        for (const auto& [name, value] : c.setting)
            set(name, value);
        const std::vector<double> l = levels(c.name);
        for (int step = 1; step <= 10; ++step)
            EXPECT_GE(l[static_cast<size_t>(step)] - l[static_cast<size_t>(step) - 1], c.minStep)
                << c.name << " (" << c.setting.size() << " set) step " << step;
    }
}

// The sampled guitar's phrases picked hard, which no range, taper or makeup was chosen on: the
// open chords and the palm-muted riff on the low strings.
constexpr const char* SampledChords = "open chords, sampled, -6 dBFS";
constexpr const char* SampledRiff = "low palm-muted riff, sampled, -6 dBFS";

const std::vector<float>& sampledPhrase(const std::string& name)
{
    static const std::vector<dravelmeasure::GuitarInput> inputs = [] {
        std::vector<dravelmeasure::GuitarInput> made;
        std::string error;
        dravelmeasure::makeGuitarInputs(dravelmeasure::SampledSource { DRAVEL_TEST_GM_SOUND_FONT }, guitarDI(), made, error);
        return made;
    }();
    static const std::vector<float> none;
    for (const dravelmeasure::GuitarInput& input : inputs)
        if (input.name == name)
            return input.samples;
    return none;
}

// Every shipped tube mode (and the defaults), with a knob turned to each tenth of its travel as
// the product's converter places it, plays the chords (the mode's own level first, then per knob
// and tenth). fault names what a level breaks, or is empty.
class TubeKnobSweep : public TubeStage {
protected:
    using Check = std::function<std::string(double own, double below, double level)>;

    void sweep(const std::vector<std::string>& knobs, const Check& fault, const char* phrase = SampledChords)
    {
        const std::vector<float>& input = sampledPhrase(phrase);
        ASSERT_FALSE(input.empty());
        std::vector<CTubePreset> presets = shippedTubePresets();
        presets.insert(presets.begin(), { "defaults", {} });
        for (const CTubePreset& preset : presets) {
            apply(preset);
            const double own = weightedLevel(playAfterSettling(input));
            for (const std::string& knob : knobs) {
                apply(preset);
                double below = own;
                // Under the sanitizers, where renders are several times slower: the ends and the
                // middle.
                for (int step = 0; step <= 10; step += SanitizedBuild ? 5 : 1) {
                    const CAudioParamInfo& i = *core->param(knob.c_str())->getInfo();
                    core->setValues(knob.c_str(), { i.getConverter(0)->convertAutomationToReal(i, 0, step / 10.0) });
                    const double level = weightedLevel(playAfterSettling(input));
                    EXPECT_EQ(fault(own, step == 0 ? -1e9 : below, level), "")
                        << preset.name << ", " << knob << " at tenth " << step;
                    below = level;
                }
                core->setValues(OutGain, { fallbackOf(OutGain) });
            }
        }
    }

    static constexpr const char* OutGain = "plugin.modMain.modOutGain.gain";
};

// In gain and the Output gain knob, turned up a tenth at a time, never make any mode quieter
// (0.05 LU, well under what is heard).
TEST_F(TubeKnobSweep, InGainAndTheOutputGainNeverLowerTheLevel)
{
    sweep({ TubePath + "ingain", OutGain }, [](double, double below, double level) {
        return level >= below - 0.05 ? "" : "quieter by " + std::to_string(below - level) + " LU";
    });
}

// A shape knob (In bias, Load 1 bias) at any tenth is never more than 6 LU above the mode's own
// level: neither the lines' makeup nor the control loop turns it into a volume knob. Where a bias
// drives both lines towards their limits the stage gates what is played and plays quieter: In bias
// ends within 4.7 LU of the mode on these chords (17 LU when it reached 180 %), Load 1 bias up to
// 6.9 LU below (11.4 while its loop took up to 10 dB from what is played): never more than 8. Load 2
// gain, turned up, never makes any mode quieter.
TEST_F(TubeKnobSweep, ShapeKnobsKeepTheLevelAndLoadTwoGainNeverLowersIt)
{
    sweep({ TubePath + "inbias", TubePath + "bias1" }, [](double own, double, double level) {
        if (level > own + 6.0)
            return "louder by " + std::to_string(level - own) + " LU";
        return level >= own - 8.0 ? "" : "quieter by " + std::to_string(own - level) + " LU";
    });
    sweep({ TubePath + "gain2" }, [](double, double below, double level) {
        return level >= below - 0.05 ? "" : "quieter by " + std::to_string(below - level) + " LU";
    });
}

// The same shape knobs on the sampled palm-muted riff, whose notes lie low: no tenth plays more
// than 6 LU above the mode. "Bright" with Load 1 bias at its top played 6.8 LU above it while line
// 1, its rest past its limit, lent the blend a makeup 6.5 dB above the blended shape's; kept to
// 4.2 dB, it plays 2.6 LU above (3.3 at its ninth tenth). In bias at its bottom on "Bright" played
// 7 LU above it when it reached -180 %. The quiet ends stay within 7.4 LU of the mode (19.4 when In
// bias reached 180 %): never more than 9.
TEST_F(TubeKnobSweep, ShapeKnobsKeepTheLevelOnALowRiff)
{
    sweep({ TubePath + "inbias", TubePath + "bias1" },
        [](double own, double, double level) {
            if (level > own + 6.0)
                return "louder by " + std::to_string(level - own) + " LU";
            return level >= own - 9.0 ? "" : "quieter by " + std::to_string(own - level) + " LU";
        },
        SampledRiff);
}

// Turning Load 2 gain down below line 1's gain (0 dB) never makes a shipped preset louder: line 2
// is made up at line 1's gain, whatever its own. On the stage's kernel.
TEST_F(TubeStage, LoadTwoGainBelowLineOnesNeverMakesAPresetLouder)
{
    std::vector<double> input(guitarDI().begin(), guitarDI().begin() + 2 * static_cast<size_t>(Rate));
    const CAudioParamInfo& gain2 = info("gain2");
    const double bottom = gain2.getConverter(0)->convertRealToAutomation(gain2, 0, lowest("gain2"));
    const double unity = gain2.getConverter(0)->convertRealToAutomation(gain2, 0, 1.0);
    for (const CTubePreset& preset : shippedTubePresets()) {
        apply(preset);
        std::vector<double> slots = storedSlots();
        double before = -1e9;
        for (int step = 0; step <= 10; ++step) {
            slots[6] = gain2.getConverter(0)->convertAutomationToReal(gain2, 0, bottom + (unity - bottom) * step / 10.0);
            CDSPModREZuze k;
            k.applySlots(slots.data(), Rate);
            std::vector<double> out(input.size());
            for (size_t at = 0; at < input.size(); at += 512)
                k.process(input.data() + at, out.data() + at, static_cast<int>(std::min<size_t>(512, input.size() - at)));
            const double level = weightedLevel(out);
            EXPECT_GT(level, before) << preset.name << " step " << step;
            before = level;
        }
    }
}

} // namespace
} // namespace lumo::producttest
