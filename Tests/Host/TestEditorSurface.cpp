// The equalizer surface of the product's editor opened through the host: the five default bands
// (31.25, 125, 500, 2000 and 8000 Hz, switched off, 0 dB) drawn as markers centred on their
// points, at the columns of their frequencies on the logarithmic 20 to 16000 Hz axis and on the
// 0 dB row, in the switched-off colour; and the markers following values written to the bands
// from outside the surface.
#include "ProductControlsTest.h"

#include "MainWindowBoxes.h"
#include "SnapshotFolder.h"
#include "bundle/SurfaceProbe.h"

#include <cmath>
#include <cstdlib>
#include <string>
#include <utility>

namespace dravelhost::test {
namespace {

constexpr Box SurfaceArea = mainwindow::EqCurves;
constexpr double SurfaceBands[] = {31.25, 125.0, 500.0, 2000.0, 8000.0};
// A disc of radius 5 units centred on the point; these offsets (units) lie well inside it, clear
// of the summary line on the row itself, and those beyond 7 well outside.
constexpr std::pair<double, double> SurfaceInside[] = {{-2.5, -2.5}, {2.5, -2.5}, {0, -3.5}, {0.5, 3}, {-3.5, 1.5}, {3.5, 1.5}};
constexpr std::pair<double, double> SurfaceOutside[] = {{-8, -2.5}, {8, -2.5}, {0, -8}, {0, 8}};

class EditorSurface : public ProductControlsTest {
protected:
    explicit EditorSurface(const char* prefsName = "dravel-editor-surface", const char* bundlePath = DRAVEL_TEST_PRODUCT_BUNDLE)
        : ProductControlsTest(prefsName, bundlePath)
    {
    }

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

    // The pixel at offset d (units) from the pixel (x, y).
    std::pair<int, int> surfaceAt(int x, int y, const std::pair<double, double>& d) const
    {
        return {static_cast<int>(std::floor(x + d.first * scale)), static_cast<int>(std::floor(y + d.second * scale))};
    }

    // The colour of the first band's marker, which every default band shares.
    const std::uint8_t* surfaceMarkerColour(const lumo::PixelSurface& shot) const
    {
        const auto [mx, my] = surfaceAt(surfaceColumn(SurfaceBands[0]), surfaceRow(), SurfaceInside[0]);
        return shot.pixelAt(mx, my);
    }

    // A marker of that colour centred at (x, y): every inside offset in its colour, every outside
    // one clearly not.
    void expectSurfaceMarker(const lumo::PixelSurface& shot, int x, int y, const std::uint8_t* marker) const
    {
        for (const auto& d : SurfaceInside) {
            const auto [px, py] = surfaceAt(x, y, d);
            EXPECT_LE(surfaceDistance(shot, px, py, marker), 12) << "inside at " << d.first << ", " << d.second;
        }
        for (const auto& d : SurfaceOutside) {
            const auto [px, py] = surfaceAt(x, y, d);
            EXPECT_GT(surfaceDistance(shot, px, py, marker), 24) << "outside at " << d.first << ", " << d.second;
        }
    }

    // No pixel of the marker's disc around (x, y) in the marker's colour.
    void expectNoSurfaceMarker(const lumo::PixelSurface& shot, int x, int y, const std::uint8_t* marker) const
    {
        for (const auto& d : SurfaceInside) {
            const auto [px, py] = surfaceAt(x, y, d);
            EXPECT_GT(surfaceDistance(shot, px, py, marker), 24) << "inside at " << d.first << ", " << d.second;
        }
    }
};

TEST_F(EditorSurface, TheFiveDefaultBandsSitOnTheirColumnsOnTheZeroRow)
{
    const lumo::PixelSurface shot = picture();
    ASSERT_TRUE(shot.writePng(lumo::testsupport::snapshotPath("EqSurface", "default-bands.png")));
    ASSERT_GT(shot.width(), 0);
    const int row = surfaceRow();
    const std::uint8_t* marker = surfaceMarkerColour(shot);
    // Switched off: a grey, not the band colour of an active band.
    EXPECT_LE(std::abs(marker[0] - marker[1]) + std::abs(marker[1] - marker[2]), 12);
    for (double f : SurfaceBands) {
        SCOPED_TRACE(std::to_string(f) + " Hz");
        expectSurfaceMarker(shot, surfaceColumn(f), row, marker);
    }
    // Nothing like a marker half-way between two bands.
    for (int i = 0; i + 1 < 5; ++i) {
        const int x = (surfaceColumn(SurfaceBands[i]) + surfaceColumn(SurfaceBands[i + 1])) / 2;
        const auto [px, py] = surfaceAt(x, row, SurfaceInside[0]);
        EXPECT_GT(surfaceDistance(shot, px, py, marker), 24) << "between bands " << i + 1 << " and " << i + 2;
    }
}

// The same surface in the probed bundle, whose band values can be written as another writer of
// the engine's parameters would.
class EditorSurfaceFollow : public EditorSurface {
protected:
    EditorSurfaceFollow() : EditorSurface("dravel-editor-surface-follow", DRAVEL_TEST_PRODUCT_PROBE_BUNDLE) { }

    bool surfaceWrite(const char* what, int band, double value)
    {
        auto probe = fixtureEntry<DravelSurfaceWriteProc>(DRAVEL_SURFACE_WRITE);
        return probe != nullptr && probe(session->instance()->editor(), what, band, value);
    }
    DravelSurfaceBandState surfaceBand(int band)
    {
        DravelSurfaceBandState state;
        if (auto probe = fixtureEntry<DravelSurfaceBandProc>(DRAVEL_SURFACE_BAND)) {
            EXPECT_TRUE(probe(session->instance()->editor(), band, &state));
        }
        return state;
    }
};

TEST_F(EditorSurfaceFollow, AMarkerMovesToTheFrequencyWrittenToItsBand)
{
    ASSERT_TRUE(surfaceWrite("freq", 2, 1000.0));
    session->advanceFrames(4);
    EXPECT_NEAR(surfaceBand(2).freq, 1000.0, 1e-9);

    const lumo::PixelSurface shot = picture();
    ASSERT_TRUE(shot.writePng(lumo::testsupport::snapshotPath("EqSurface", "band-moved.png")));
    ASSERT_GT(shot.width(), 0);
    const int row = surfaceRow();
    const std::uint8_t* marker = surfaceMarkerColour(shot);
    {
        SCOPED_TRACE("the moved band at 1000 Hz");
        expectSurfaceMarker(shot, surfaceColumn(1000.0), row, marker);
    }
    {
        SCOPED_TRACE("the band's old column at 500 Hz");
        expectNoSurfaceMarker(shot, surfaceColumn(500.0), row, marker);
    }
    // The other bands stay where they were.
    for (int i : {0, 1, 3, 4}) {
        SCOPED_TRACE(std::to_string(SurfaceBands[i]) + " Hz");
        expectSurfaceMarker(shot, surfaceColumn(SurfaceBands[i]), row, marker);
    }
}

TEST_F(EditorSurfaceFollow, AFallingBandCountHidesTheMarkersBeyondIt)
{
    ASSERT_EQ(surfaceBand(0).drawnCount, 5);
    ASSERT_TRUE(surfaceWrite("count", 0, 3.0));
    session->advanceFrames(4);
    EXPECT_EQ(surfaceBand(0).drawnCount, 3);

    const lumo::PixelSurface shot = picture();
    ASSERT_TRUE(shot.writePng(lumo::testsupport::snapshotPath("EqSurface", "three-bands.png")));
    ASSERT_GT(shot.width(), 0);
    const int row = surfaceRow();
    const std::uint8_t* marker = surfaceMarkerColour(shot);
    for (int i = 0; i < 5; ++i) {
        SCOPED_TRACE(std::to_string(SurfaceBands[i]) + " Hz");
        if (i < 3)
            expectSurfaceMarker(shot, surfaceColumn(SurfaceBands[i]), row, marker);
        else
            expectNoSurfaceMarker(shot, surfaceColumn(SurfaceBands[i]), row, marker);
    }
}

} // namespace
} // namespace dravelhost::test
