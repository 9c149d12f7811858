// The equalizer's band curves against what the filter stage does to the sound: the evaluator
// computes a band's curve on its own grid of 24 points from the sections the stage's array
// designs, the stage "audio:modFilterIIR" plays a steady sine at each grid frequency, and the
// sine's gain is read back by least squares; both agree within 0.01 dB.
#include "CFilterResponse.h"
#include "Filters/FilterTestSupport.h"
#include "Processes/ModFilterIIRHarness.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <vector>

LUMO_SOURCE_FILE("Tests/UI/TestFilterResponseSounds")

namespace lumo::moduletest {
namespace {

class FilterResponseSounds : public ModFilterIIRTest {
protected:
    // The band's curve in dB over grid, as the evaluator builds it from the designed sections.
    std::vector<double> curve(int type, double freq, double gain, double bw, double rate,
                              const CFilterResponse::CGrid& grid, int& sections)
    {
        const auto* array = dynamic_cast<const CAudioFilterGenArray*>(
            CObject::SharedObject->findObject(CString("fgen.drvfilters")));
        EXPECT_NE(array, nullptr);
        const CAudioFilterGen* generator = array != nullptr ? array->getFilterGenerator(type) : nullptr;
        EXPECT_NE(generator, nullptr);
        CAudioFilterStack stack;
        if (generator != nullptr) {
            filtertest::Values values{ { "freq", freq }, { "gain", gain }, { "bw", bw } };
            generator->generate(stack, rate, values.params, nullptr);
        }
        sections = stack.getCount();
        std::vector<double> power(grid.count, 0.0), level(grid.count, 0.0);
        for (int j = 0; j < stack.getCount(); ++j)
            evaluator.calcResponse(stack[j], power.data(), level.data(), grid.firstAngle, grid.ratio, grid.count,
                                   j == 0);
        return level;
    }

    CObjectKeeper<CObject*> keeper{ CFilterResponse::create() };
    CFilterResponse& evaluator = *static_cast<CFilterResponse*>(keeper.get());
};

TEST_F(FilterResponseSounds, SteadySinesThroughTheStageMatchTheCurves)
{
    // Every type of the array, at the three rates; gains are the designers' factors, as the
    // product's gain converter hands them on.
    const struct {
        const char* name;
        int type;
        double freq, gain, bw;
    } bands[] = {
        { "Off", 0, 1000.0, 2.0, 1.0 },
        { "Peaking +6 dB", 1, 1000.0, 2.0, 1.0 },
        { "Low shelf -6 dB", 2, 250.0, 0.5, 1.0 },
        { "High shelf +3 dB", 3, 4000.0, 1.4125, 2.0 },
        { "Lo-pass 6", 4, 1000.0, 1.0, 1.0 },
        { "Hi-pass 6", 5, 500.0, 1.0, 1.0 },
        { "Lo-pass 12", 6, 3000.0, 1.0, 1.0 },
        { "High-pass 12", 7, 300.0, 1.0, 1.0 },
        { "Lo-pass 24", 8, 2000.0, 1.0, 1.0 },
        { "Hi-pass 24", 9, 200.0, 1.0, 1.0 },
        { "Bandpass", 10, 1000.0, 1.0, 1.0 },
    };
    for (const double rate : { 44100.0, 48000.0, 96000.0 }) {
        const CFilterResponse::CGrid grid = CFilterResponse::computeGrid(40.0, 16000.0, 24, rate);
        ASSERT_EQ(grid.count, 24) << rate;
        // Half a second, read from its second quarter on: the glide and the transients are over.
        const int length = static_cast<int>(rate / 2), settle = length / 2;
        for (const auto& band : bands) {
            int sections = 0;
            const std::vector<double> level = curve(band.type, band.freq, band.gain, band.bw, rate, grid, sections);
            // "Off" designs nothing: its curve and the sound stay as they are.
            const bool off = band.type == 0;
            ASSERT_EQ(sections > 0, !off) << band.name;
            double lowest = level[0], highest = level[0];
            for (int i = 0; i < grid.count; ++i) {
                const double w = grid.firstAngle * std::pow(grid.ratio, i);
                const double f = w * rate / (2.0 * std::numbers::pi);
                SCOPED_TRACE(::testing::Message() << band.name << " at " << rate << " Hz, " << f << " Hz");
                CModuleGraph& g = build("drv", band.type, band.freq, band.gain, band.bw, rate);
                g.run({ sine(length, f, rate) }, 512);
                EXPECT_EQ(module()->getSectionCount(), sections);
                const double got = 20.0 * std::log10(fittedAmplitude(g.captured().signal(0), settle, w));
                EXPECT_NEAR(got, level[i], 0.01);
                lowest = std::min(lowest, level[i]);
                highest = std::max(highest, level[i]);
            }
            // The curve is no flat line that a stage passing everything would match too; "Off" is
            // that line, at 0 dB.
            if (off) {
                EXPECT_EQ(highest, 0.0) << rate;
                EXPECT_EQ(lowest, 0.0) << rate;
            } else {
                EXPECT_GT(highest - lowest, 2.5) << band.name << " at " << rate;
            }
        }
    }
}

} // namespace
} // namespace lumo::moduletest
