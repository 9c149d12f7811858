// The saturation stage's update gives every setting exactly what the holds' plain arithmetic gives
// it, bit for bit, whether it works the setting out or finds it in the shared hold cache: the bias
// it plays, its end point, the makeup, the output gain and the detector gain, from which the sample
// loops take every coefficient. Checked against SaturationHeldReference.h over a seeded sweep of
// the product's ranges at three rates, every combination of the values' ends, and the amp modes and
// factory presets from -10 to +60 dB of drive, on one processor that goes from setting to setting as
// the node's modules do and on fresh ones; and a setting beside one kept, differing in one value the
// holds read or in the rate, is worked out anew.
#include "CDSPModVizUvez.h"
#include "DSPOnePole.h"
#include "DSPSaturationBounds.h"
#include "DSPSaturationCurve.h"
#include "MathConstants.h"

#include "SaturationHeldReference.h"
#include "SaturationReference.h"
#include "SaturationSweep.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

namespace lumo {
namespace {

// What the update derives that the loops read beyond the slots themselves.
struct CUpdateResults {
    double bias, biasEnd, stageDrive, makeup, outputGain, detectorGain;
};

CUpdateResults updateResults(const CDSPModVizUvez& s)
{
    return { s.getBias(), s.getBiasEnd(), s.getStageDrive(), s.getMakeupGain(), s.getOutputGain(), s.getDetectorGain() };
}

// The update as it was, step for step as the processor took them.
CUpdateResults plainResults(const std::vector<double>& v, double fs)
{
    namespace ref = heldreference;
    const double radPerHz = TwoPi / fs;
    const double kD = DSP_onePoleCoeff(CDSPModVizUvez::DcBlockHz * radPerHz);
    const double kL = v[5] > 21000.0 ? 1.0 : DSP_onePoleCoeff(v[5] * radPerHz);
    const double kH = DSP_onePoleCoeff(v[6] * radPerHz);
    const double kX = DSP_onePoleCoeff(v[7] * radPerHz);
    const double h1 = v[1], h2 = v[2], negComplement = 1.0 - v[3], xGain = v[8], g = v[10];
    const double w = DSP_saturationStageDrive(v[0]);
    const CSaturationBias bias =
        ref::biasHeld(v[4], h1, h2, negComplement, w, g, CDSPModVizUvez::MaxMakeupGain, DSP_saturationSwing(xGain, kH, kX));
    const double biasEnd = ref::DSP_saturationBiasEnd(bias.bias, h1, h2);
    const double biasSpan = biasEnd - bias.bias, hardSpan = h2 - h1;
    double makeup = bias.makeup >= -CDSPModVizUvez::MaxMakeupGain ? bias.makeup : -CDSPModVizUvez::MaxMakeupGain;
    const CSaturationShape shape { bias.bias, biasEnd, h1, h2, negComplement };
    const CSaturationSlopes rest = ref::DSP_saturationSlopes(bias.bias + 0.5 * biasSpan, h1 + 0.5 * hardSpan, negComplement);
    const CSaturationHeld held = ref::makeupHeld(shape, w, makeup, g, rest.perInput);
    makeup = held.makeup;
    const CSaturationLoop loop { rest.perInput, rest.perInput * biasSpan + rest.perHardness * hardSpan, w, makeup, kD, kL,
        kH, kX };
    return { bias.bias, biasEnd, w, makeup, held.outputGain, DSP_saturationDetectorHeld(loop, xGain, fs) };
}

std::string describeSetting(const std::vector<double>& v, double fs)
{
    std::string s = "at " + std::to_string(fs) + " Hz, slots";
    for (double x : v)
        s += " " + std::to_string(x);
    return s;
}

// Bit for bit, a NaN as the same NaN; false, with a failure for each value that differs, where
// one does.
bool sameResults(const CUpdateResults& got, const CUpdateResults& want, const std::string& where)
{
    const char* names[] = { "bias", "bias end", "stage drive", "makeup", "output gain", "detector gain" };
    const double g[] = { got.bias, got.biasEnd, got.stageDrive, got.makeup, got.outputGain, got.detectorGain };
    const double w[] = { want.bias, want.biasEnd, want.stageDrive, want.makeup, want.outputGain, want.detectorGain };
    bool all = true;
    for (int i = 0; i < 6; ++i)
        if (std::bit_cast<uint64_t>(g[i]) != std::bit_cast<uint64_t>(w[i])) {
            ADD_FAILURE() << names[i] << " " << g[i] << " against " << w[i] << " " << where;
            all = false;
        }
    return all;
}

// Each setting on the processor that had the one before, then on a fresh one; the number of
// settings that differ (the first few).
int differingSettings(const std::vector<bench::CSaturationSetting>& settings)
{
    CSaturationHoldCache kept;
    CDSPModVizUvez reused;
    int count = 0;
    for (const bench::CSaturationSetting& s : settings) {
        const CUpdateResults want = plainResults(s.slots, s.rate);
        reused.applySlots(s.slots.data(), s.rate, &kept);
        // A fresh processor sharing the cache finds what the other stored, as a node's second
        // channel does; one without a cache works it out.
        CDSPModVizUvez fresh, alone;
        fresh.applySlots(s.slots.data(), s.rate, &kept);
        alone.applySlots(s.slots.data(), s.rate);
        const bool both = sameResults(updateResults(reused), want, describeSetting(s.slots, s.rate)) &&
            sameResults(updateResults(fresh), want, describeSetting(s.slots, s.rate) + " (fresh)") &&
            sameResults(updateResults(alone), want, describeSetting(s.slots, s.rate) + " (without a cache)");
        if (!both && ++count >= 5)
            break;
    }
    return count;
}

TEST(SaturationUpdateResults, ASeededSweepOfTheProductsRangesGetsWhatItGotBefore)
{
    bench::CSaturationSweep sweep(127);
    std::vector<bench::CSaturationSetting> settings;
    for (int i = 0; i < 1500; ++i)
        settings.push_back(sweep.next());
    // And again the other way round, each from a processor that had another.
    for (int i = 1499; i >= 1400; --i)
        settings.push_back(settings[static_cast<size_t>(i)]);
    EXPECT_EQ(differingSettings(settings), 0);
}

TEST(SaturationUpdateResults, EveryCombinationOfTheValuesEndsGetsWhatItGotBefore)
{
    // drive, h1, h2, hN, b1, lp, x-hp, x-lp, x-gain, out-gain-corr at their ends (x-solo off).
    const double low[] = { std::pow(10.0, -10.0 / 20.0), 0.001, 0.001, 0.001, 0.0, 1000, 1, 1, 1, -0.75 };
    const double high[] = { 1000.0, 0.999, 0.999, 0.999, 1.0, 22000, 22000, 22000, std::pow(10.0, 24.0 / 20.0), 0.2 };
    std::vector<bench::CSaturationSetting> settings;
    for (int mask = 0; mask < 1 << 10; ++mask) {
        std::vector<double> v(CDSPModVizUvez::SlotCount, 0.0);
        for (int k = 0; k < 10; ++k)
            v[static_cast<size_t>(k < 9 ? k : 10)] = (mask >> k & 1) != 0 ? high[k] : low[k];
        settings.push_back({ mask % 3 == 0 ? 44100.0 : mask % 3 == 1 ? 48000.0 : 96000.0, v });
    }
    EXPECT_EQ(differingSettings(settings), 0);
}

TEST(SaturationUpdateResults, TheAmpModesAndFactoryPresetsAtEveryDriveGetWhatTheyGotBefore)
{
    std::vector<bench::CSaturationSetting> settings;
    std::vector<sattest::CAmpMode> stages = sattest::ampModes();
    for (const sattest::CAmpMode& p : sattest::factoryPresetStages())
        stages.push_back(p);
    // "Broken" at -4 dB with x-gain +24 dB, Hardness at its bottom and Bias at its top: one of the
    // costliest settings.
    sattest::Slots corner = sattest::ampModes()[4].slots;
    corner[8] = std::pow(10.0, 24.0 / 20.0);
    corner[2] = 0.001;
    corner[4] = 1.0;
    stages.push_back({ "Broken corner", corner });
    for (const sattest::CAmpMode& m : stages)
        for (double rate : bench::SweepRates)
            for (double driveDb = -10.0; driveDb <= 60.0; driveDb += 2.5) {
                std::vector<double> v = m.slots;
                v[0] = std::pow(10.0, driveDb / 20.0);
                settings.push_back({ rate, v });
            }
    EXPECT_EQ(differingSettings(settings), 0);
}

TEST(SaturationUpdateResults, ASettingThatDiffersInOneValueOrRateFromOneKeptIsWorkedOutAnew)
{
    // For each value the holds read, and the rate, a swept setting whose holds move when that value
    // alone takes another swept setting's: the setting is kept, then the one beside it updated.
    const auto differs = [](const CUpdateResults& a, const CUpdateResults& b) {
        return a.bias != b.bias || a.makeup != b.makeup || a.outputGain != b.outputGain || a.detectorGain != b.detectorGain;
    };
    for (size_t k = 0; k <= CDSPModVizUvez::SlotCount; ++k) {
        if (k == 9) // the detector solo, which the holds do not read
            continue;
        const std::string where = k < CDSPModVizUvez::SlotCount ? "slot " + std::to_string(k) : std::string("the rate");
        bench::CSaturationSweep sweep(k + 1);
        bool found = false;
        for (int i = 0; i < 300 && !found; ++i) {
            const bench::CSaturationSetting kept = sweep.next(), other = sweep.next();
            bench::CSaturationSetting beside = kept;
            if (k < CDSPModVizUvez::SlotCount)
                beside.slots[k] = other.slots[k];
            else
                beside.rate = other.rate;
            const CUpdateResults want = plainResults(beside.slots, beside.rate);
            if (!differs(want, plainResults(kept.slots, kept.rate)))
                continue;
            found = true;
            CSaturationHoldCache cache;
            CDSPModVizUvez first, second;
            first.applySlots(kept.slots.data(), kept.rate, &cache);
            second.applySlots(beside.slots.data(), beside.rate, &cache);
            sameResults(updateResults(second), want, where + ", " + describeSetting(beside.slots, beside.rate));
        }
        EXPECT_TRUE(found) << where << " moved no hold in the settings tried";
    }
    // The solo on and off share the holds: found either way, and what working them out gives.
    std::vector<double> v = sattest::ampModes()[4].slots;
    CSaturationHoldCache cache;
    CDSPModVizUvez off, on;
    off.applySlots(v.data(), 48000.0, &cache);
    v[9] = 1.0;
    on.applySlots(v.data(), 48000.0, &cache);
    sameResults(updateResults(on), plainResults(v, 48000.0), "the detector solo on");
}

} // namespace
} // namespace lumo
