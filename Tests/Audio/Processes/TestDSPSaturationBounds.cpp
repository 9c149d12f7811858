// The saturation stage held back where its formulas run away: settings that oscillated out of the
// anti-denormal noise stay silent, settings that lifted a noise floor far below hearing by 80 dB
// and more keep it within 36 dB, and the five amp modes at every drive keep the detector gain and
// the makeup gain the formulas give them, so that they sound as they did.
#include "CDSPModVizUvez.h"

#include "SaturationReference.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <string>
#include <vector>

namespace lumo {
namespace {

using namespace sattest;

// The peak of the last of two seconds of uniform noise of that RMS through the processor, in dBFS.
double lastSecondPeakDb(const Slots& v, double noiseDb)
{
    CDSPModVizUvez s;
    s.applySlots(v.data(), 48000.0);
    std::mt19937 random(11);
    const double peak = std::sqrt(3.0) * std::pow(10.0, noiseDb / 20.0);
    std::uniform_real_distribution<double> uniform(-peak, peak);
    std::vector<double> in(480), out(480);
    double largest = 0.0;
    for (int block = 0; block < 200; ++block) {
        for (double& x : in)
            x = uniform(random);
        s.process(in.data(), nullptr, out.data(), static_cast<int>(in.size()));
        if (block >= 100)
            for (double y : out)
                largest = std::max(largest, std::fabs(y));
    }
    return 20.0 * std::log10(largest + 1e-300);
}

// Slots from the drive and x-gain in dB.
Slots slotsOf(double driveDb, double h1, double h2, double hN, double b1, double lp, double xhp, double xlp,
              double xGainDb, double g)
{
    return { std::pow(10.0, driveDb / 20.0), h1, h2, hN, b1, lp, xhp, xlp, std::pow(10.0, xGainDb / 20.0), 0, g };
}

struct Runaway {
    const char* name;
    Slots slots;
};

// Found by sampling the whole range: each rose from noise at -220 dBFS to full scale.
const Runaway Oscillating[] = {
    { "bias and knees at the top, crossover +36 dB", slotsOf(0, 0.001, 0.999, 0.25, 1.0, 10200, 300, 5150, 36, -0.42) },
    { "moderate drive, crossover +21 dB", slotsOf(0.9, 0.142, 0.999, 0.757, 1.0, 6866, 195.3, 852.6, 20.8, -0.75) },
    { "high drive, rising output correction", slotsOf(45.9, 0.811, 0.253, 0.370, 0.548, 2883, 133.1, 2800.5, 28.2, 0.18) },
    { "drive +53 dB, knee 1 at the top", slotsOf(52.7, 0.999, 0.572, 0.001, 1.0, 3259, 95.1, 18328, 27.4, 0.198) },
};

TEST(DSPSaturationBounds, SettingsThatOscillatedStaySilentWithTheirDetectorGainHeldBack)
{
    for (const Runaway& r : Oscillating) {
        SCOPED_TRACE(r.name);
        CDSPModVizUvez s;
        s.applySlots(r.slots.data(), 48000.0);
        EXPECT_LT(s.getDetectorGain(), r.slots[8]);
        EXPECT_GT(s.getDetectorGain(), 0.0);
        EXPECT_LE(lastSecondPeakDb(r.slots, -220.0), -150.0);
        EXPECT_LE(lastSecondPeakDb(r.slots, -140.0), -90.0);
    }
}

// Linear, not runaway: noise 80 dB louder comes out 80 dB louder. The formulas lifted it by 80 to
// 100 dB: an operating point at the curve's ceiling (bias and knees near 1), or the full drive
// with a rising output correction.
const Runaway Loud[] = {
    { "bias and knees at the top, crossover +28 dB", slotsOf(5.8, 0.978, 0.999, 0.598, 1.0, 12112, 15.0, 1.6, 27.9, -0.456) },
    { "full drive, output correction +0.14", slotsOf(60, 0.481, 0.0256, 0.0016, 0.4306, 18083, 1, 16.68, 10.8, 0.1369) },
    { "full drive, knees at the top", slotsOf(56.7, 0.999, 0.869, 0.626, 0.986, 1302, 1133.2, 3048, 0, -0.618) },
};

TEST(DSPSaturationBounds, SmallSignalsAreLiftedByThirtySixDecibelsAtMost)
{
    for (const Runaway& r : Loud) {
        SCOPED_TRACE(r.name);
        const double quiet = lastSecondPeakDb(r.slots, -220.0);
        const double louder = lastSecondPeakDb(r.slots, -140.0);
        EXPECT_NEAR(louder - quiet, 80.0, 1.0) << "linear";
        // Uniform noise peaks 4.8 dB above its RMS; a peak of the held gain and the noise's own
        // crest leave the rest of the margin.
        EXPECT_LE(louder, -140.0 + 4.8 + 36.0 + 6.0);
    }
}

TEST(DSPSaturationBounds, TheAmpModesKeepTheFormulasGainsAtEveryDrive)
{
    for (const CAmpMode& mode : ampModes())
        for (double driveDb = -10.0; driveDb <= 60.0; driveDb += 5.0) {
            SCOPED_TRACE(std::string(mode.name) + " at " + std::to_string(driveDb) + " dB");
            Slots v = mode.slots;
            v[0] = std::pow(10.0, driveDb / 20.0);
            CDSPModVizUvez s;
            s.applySlots(v.data(), 48000.0);
            EXPECT_EQ(s.getDetectorGain(), v[8]);
            const CRefSat<long double> ref(v, 48000.0);
            EXPECT_NEAR(s.getMakeupGain(), static_cast<double>(ref.getMakeup()), 1e-9 * std::fabs(s.getMakeupGain()));
        }
}

} // namespace
} // namespace lumo
