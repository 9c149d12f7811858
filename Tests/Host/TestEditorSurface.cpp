// The equalizer surface of the product's editor opened through the host: the five default bands
// (31.25, 125, 500, 2000 and 8000 Hz, switched off, 0 dB) drawn as markers centred on their
// points, at the columns of their frequencies on the logarithmic 20 to 16000 Hz axis and on the
// 0 dB row, in the switched-off colour.
#include "ProductControlsTest.h"

#include "MainWindowBoxes.h"
#include "SnapshotFolder.h"

#include <cmath>
#include <cstdlib>
#include <string>
#include <utility>

namespace dravelhost::test {
namespace {

constexpr Box SurfaceArea = mainwindow::EqCurves;
constexpr double SurfaceBands[] = {31.25, 125.0, 500.0, 2000.0, 8000.0};

class EditorSurface : public ProductControlsTest {
protected:
    EditorSurface() : ProductControlsTest("dravel-editor-surface") { }

    // The pixel position of a band's point as the surface places it: x over the area's width
    // less one pixel, y at the middle of the -9 to 9 dB range, the area's origin added.
    int surfaceColumn(double frequency) const
    {
        const double p = std::log(frequency / 20.0) / std::log(16000.0 / 20.0);
        return static_cast<int>(std::lround(SurfaceArea.left * scale + (SurfaceArea.width * scale - 1.0) * p));
    }
    int surfaceRow() const { return static_cast<int>(std::lround((SurfaceArea.top + 0.5 * SurfaceArea.height) * scale)); }

    static int surfaceDistance(const lumo::PixelSurface& shot, int x, int y, const std::uint8_t* colour)
    {
        const std::uint8_t* p = shot.pixelAt(x, y);
        return std::abs(p[0] - colour[0]) + std::abs(p[1] - colour[1]) + std::abs(p[2] - colour[2]);
    }
};

TEST_F(EditorSurface, TheFiveDefaultBandsSitOnTheirColumnsOnTheZeroRow)
{
    const lumo::PixelSurface shot = picture();
    ASSERT_TRUE(shot.writePng(lumo::testsupport::snapshotPath("EqSurface", "default-bands.png")));
    ASSERT_GT(shot.width(), 0);
    const int row = surfaceRow();
    // A disc of radius 5 units centred on the point; these offsets (units) lie well inside it,
    // clear of the summary line on the row itself, and those beyond 7 well outside.
    const std::pair<double, double> inside[] = {{-2.5, -2.5}, {2.5, -2.5}, {0, -3.5}, {0.5, 3}, {-3.5, 1.5}, {3.5, 1.5}};
    const std::pair<double, double> outside[] = {{-8, -2.5}, {8, -2.5}, {0, -8}, {0, 8}};
    const auto at = [&](int x, int y, const std::pair<double, double>& d) {
        return std::pair<int, int>(static_cast<int>(std::floor(x + d.first * scale)),
                                   static_cast<int>(std::floor(y + d.second * scale)));
    };
    const auto [mx, my] = at(surfaceColumn(SurfaceBands[0]), row, inside[0]);
    const std::uint8_t* marker = shot.pixelAt(mx, my);
    // Switched off: a grey, not the band colour of an active band.
    EXPECT_LE(std::abs(marker[0] - marker[1]) + std::abs(marker[1] - marker[2]), 12);
    for (double f : SurfaceBands) {
        SCOPED_TRACE(std::to_string(f) + " Hz");
        const int x = surfaceColumn(f);
        for (const auto& d : inside) {
            const auto [px, py] = at(x, row, d);
            EXPECT_LE(surfaceDistance(shot, px, py, marker), 12) << "inside at " << d.first << ", " << d.second;
        }
        for (const auto& d : outside) {
            const auto [px, py] = at(x, row, d);
            EXPECT_GT(surfaceDistance(shot, px, py, marker), 24) << "outside at " << d.first << ", " << d.second;
        }
    }
    // Nothing like a marker half-way between two bands.
    for (int i = 0; i + 1 < 5; ++i) {
        const int x = (surfaceColumn(SurfaceBands[i]) + surfaceColumn(SurfaceBands[i + 1])) / 2;
        const auto [px, py] = at(x, row, inside[0]);
        EXPECT_GT(surfaceDistance(shot, px, py, marker), 24) << "between bands " << i + 1 << " and " << i + 2;
    }
}

} // namespace
} // namespace dravelhost::test
