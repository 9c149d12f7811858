// The equalizer display of the product's editor, opened through the host: the flat summary line
// of bands that are all off on the 0 dB row, the frequency grid on the columns of 100, 1000 and
// 10000 Hz, and nothing named that the description lacks.
#include "ProductControlsTest.h"

#include "MainWindowBoxes.h"
#include "SnapshotFolder.h"

#include <algorithm>
#include <cmath>

namespace dravelhost::test {
namespace {

// The curves' area in units from the main window's top-left corner.
constexpr Box EqCurves = mainwindow::EqCurves;

class EqDisplay : public ProductControlsTest {
protected:
    EqDisplay() : ProductControlsTest("dravel-eq-display") { }

    // The brightness of a pixel: the sum of its three colours.
    static int eqBrightness(const lumo::PixelSurface& picture, int x, int y)
    {
        const std::uint8_t* p = picture.pixelAt(x, y);
        return p[0] + p[1] + p[2];
    }
    // The place of a frequency on the logarithmic 20 to 16000 Hz axis, 0 to 1.
    static double eqPlace(double frequency) { return std::log(frequency / 20.0) / std::log(16000.0 / 20.0); }
    // The pixel column nearest a place: the first column at 0, the last at 1.
    int eqColumn(double frequency) const
    {
        return static_cast<int>(std::lround(EqCurves.left * scale + eqPlace(frequency) * (EqCurves.width * scale - 1.0)));
    }
    // The middle of the line crossing column x between rows y0 and y1: its brightest row and the
    // rows beside it weighted by how far they stand out from the ground four rows off.
    static double eqLineCentre(const lumo::PixelSurface& shot, int x, int y0, int y1)
    {
        int peak = y0;
        for (int y = y0; y < y1; ++y)
            if (eqBrightness(shot, x, y) > eqBrightness(shot, x, peak))
                peak = y;
        const int ground = std::min(eqBrightness(shot, x, peak - 4), eqBrightness(shot, x, peak + 4));
        double sum = 0.0, weight = 0.0;
        for (int y = peak - 3; y <= peak + 3; ++y) {
            const int w = eqBrightness(shot, x, y) - ground;
            if (w > 0) {
                sum += w * (y + 0.5);
                weight += w;
            }
        }
        return weight > 0.0 ? sum / weight : -1.0;
    }
};

TEST_F(EqDisplay, TheFlatSummaryLiesOnTheZeroRowOverTheGrid)
{
    const lumo::PixelSurface shot = picture();
    ASSERT_TRUE(shot.writePng(lumo::testsupport::snapshotPath("EqDisplay", "flat.png")));
    ASSERT_GE(shot.width(), static_cast<int>((EqCurves.left + EqCurves.width) * scale));
    const double top = EqCurves.top * scale, height = EqCurves.height * scale;
    // With every band off the sum is 0 dB, the middle of the -9 to 9 dB range. The line is looked
    // for within a quarter of the area around it, between the bands' points (which lie on it at
    // 31.25, 125, 500, 2000 and 8000 Hz).
    const double zeroRow = top + 0.5 * height;
    for (double f : {45.0, 250.0, 1000.0, 3000.0, 12000.0}) {
        SCOPED_TRACE(f);
        const double centre = eqLineCentre(shot, eqColumn(f), static_cast<int>(zeroRow - 0.25 * height),
                                           static_cast<int>(zeroRow + 0.25 * height));
        EXPECT_LE(std::fabs(centre - zeroRow), 0.5) << centre;
    }
    // The grid: a line on the column of each decade, brighter than the columns two pixels away,
    // on the rows below the summary but for the gain grid's own rows.
    for (double f : {100.0, 1000.0, 10000.0}) {
        SCOPED_TRACE(f);
        const int x = eqColumn(f);
        int rows = 0, lit = 0;
        for (int y = static_cast<int>(zeroRow) + 4; y < top + height - 4; ++y, ++rows) {
            const int here = eqBrightness(shot, x, y);
            lit += here > eqBrightness(shot, x - 2, y) + 12 && here > eqBrightness(shot, x + 2, y) + 12 ? 1 : 0;
        }
        EXPECT_GT(rows, 20);
        EXPECT_GE(lit, rows - 6) << "column " << x;
    }
}

} // namespace
} // namespace dravelhost::test
