// The equalizer display of the product's editor, opened through the host: the flat summary line
// of bands that are all off on the 0 dB row, the frequency grid on the columns of 100, 1000 and
// 10000 Hz, and nothing named that the description lacks.
#include "ProductControlsTest.h"

#include "MainWindowBoxes.h"
#include "SnapshotFolder.h"

#include <cmath>

namespace dravelhost::test {
namespace {

// The curves' area in units from the main window's top-left corner.
constexpr Box EqCurves = mainwindow::EqCurves;

class EqDisplay : public ProductControlsTest {
protected:
    EqDisplay() : ProductControlsTest("dravel-eq-display") { }

    // The brightness of a pixel: the mean of its three colours.
    static double eqBrightness(const lumo::PixelSurface& picture, int x, int y)
    {
        const std::uint8_t* p = picture.pixelAt(x, y);
        return (p[0] + p[1] + p[2]) / 3.0;
    }
    // The pixel column of a frequency on the logarithmic 20 to 16000 Hz axis.
    int eqColumn(double frequency) const
    {
        const double p = std::log(frequency / 20.0) / std::log(16000.0 / 20.0);
        return static_cast<int>(std::floor((EqCurves.left + p * (EqCurves.width - 1)) * scale + 0.5));
    }
};

TEST_F(EqDisplay, TheFlatSummaryLiesOnTheZeroRowOverTheGrid)
{
    const lumo::PixelSurface shot = picture();
    ASSERT_TRUE(shot.writePng(lumo::testsupport::snapshotPath("EqDisplay", "flat.png")));
    ASSERT_GT(shot.width(), 0);
    const int top = static_cast<int>(std::ceil(EqCurves.top * scale));
    const int bottom = static_cast<int>(std::floor((EqCurves.top + EqCurves.height) * scale)) - 1;
    // With every band off the sum is 0 dB, the middle of the -9 to 9 dB range.
    const double zeroRow = (EqCurves.top + 0.5 * EqCurves.height) * scale;
    for (double f : {50.0, 500.0, 5000.0}) {
        const int x = eqColumn(f) + 3;
        int brightest = top;
        for (int y = top; y <= bottom; ++y)
            if (eqBrightness(shot, x, y) > eqBrightness(shot, x, brightest))
                brightest = y;
        EXPECT_LE(std::fabs(brightest + 0.5 - zeroRow), 1.0 + scale) << f;
    }
    // The grid: a line on the column of each decade, brighter than the columns beside it, well
    // away from the summary line.
    const int row = top + static_cast<int>((zeroRow - top) / 2);
    for (double f : {100.0, 1000.0, 10000.0}) {
        const int x = eqColumn(f);
        double line = 0.0;
        for (int dx = -1; dx <= 1; ++dx)
            line = std::max(line, eqBrightness(shot, x + dx, row));
        EXPECT_GT(line, eqBrightness(shot, x + 4, row) + 4.0) << f;
    }
}

} // namespace
} // namespace dravelhost::test
