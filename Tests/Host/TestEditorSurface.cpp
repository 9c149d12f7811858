// The equalizer surface of the product's editor opened through the host: the five default bands
// (31.25, 125, 500, 2000 and 8000 Hz, switched off, 0 dB) drawn as markers centred on their
// points, at the columns of their frequencies on the logarithmic 20 to 16000 Hz axis and on the
// 0 dB row, in the switched-off colour; and the markers following values written to the bands
// from outside the surface.
#include "ProductControlsTest.h"

#include "MainWindowBoxes.h"
#include "SnapshotFolder.h"
#include "bundle/ProductProbe.h"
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

// How the surface answers the pointer, in the product's pixels: a hovered band is drawn in its
// hover look, a selected one gets a ring of radius 8 units around its marker, and with the
// "cs-crosshair" preference on, lines through the pointer cross the surface.
class EditorSurfaceLooks : public EditorSurface {
protected:
    EditorSurfaceLooks() : EditorSurface("dravel-editor-surface-looks", DRAVEL_TEST_PRODUCT_PROBE_BUNDLE) { }

    // A pixel position as the script's unit coordinates.
    std::string surfaceUnits(int x, int y) const { return std::to_string(x / scale) + " " + std::to_string(y / scale); }

    int surfaceChange(const lumo::PixelSurface& a, const lumo::PixelSurface& b, int x, int y) const
    {
        return surfaceDistance(b, x, y, a.pixelAt(x, y));
    }
};

TEST_F(EditorSurfaceLooks, AHoveredBandChangesItsLookAndASelectedOneGetsItsRing)
{
    const int x = surfaceColumn(500.0), y = surfaceRow();
    const lumo::PixelSurface plain = picture();
    ASSERT_GT(plain.width(), 0);

    run({"move " + surfaceUnits(x, y), "frames 2"});
    const lumo::PixelSurface hovered = picture();
    ASSERT_TRUE(hovered.writePng(lumo::testsupport::snapshotPath("EqSurface", "band-hovered.png")));
    int changed = 0;
    for (const auto& d : SurfaceInside) {
        const auto [px, py] = surfaceAt(x, y, d);
        changed += surfaceChange(plain, hovered, px, py) > 24 ? 1 : 0;
    }
    EXPECT_GT(changed, 0) << "the hovered marker looks as before";
    // The neighbours keep their look.
    for (double f : {125.0, 2000.0}) {
        const auto [px, py] = surfaceAt(surfaceColumn(f), y, SurfaceInside[0]);
        EXPECT_LE(surfaceChange(plain, hovered, px, py), 12) << f << " Hz";
    }

    run({"press L " + surfaceUnits(x, y), "release L " + surfaceUnits(x, y), "frames 2", "move " + restPoint(), "frames 4"});
    const lumo::PixelSurface selected = picture();
    ASSERT_TRUE(selected.writePng(lumo::testsupport::snapshotPath("EqSurface", "band-selected.png")));
    // On the ring, above and below the point (clear of the summary line on the row), and on its
    // diagonals: off the bare surface before, drawn now. Beyond the ring nothing changes.
    const double r = 8.0, diagonal = r / std::sqrt(2.0);
    for (const auto& d : {std::pair{0.0, -r}, std::pair{0.0, r}, std::pair{diagonal, -diagonal}, std::pair{-diagonal, diagonal}}) {
        const auto [px, py] = surfaceAt(x, y, d);
        EXPECT_GT(surfaceChange(plain, selected, px, py), 24) << "ring at " << d.first << ", " << d.second;
    }
    for (const auto& d : {std::pair{0.0, -12.0}, std::pair{0.0, 12.0}}) {
        const auto [px, py] = surfaceAt(x, y, d);
        EXPECT_LE(surfaceChange(plain, selected, px, py), 12) << "beyond the ring at " << d.second;
    }
}

TEST_F(EditorSurfaceLooks, TheCrosshairCrossesThePointerOnlyWithThePreferenceOn)
{
    // An empty spot of the surface, away from every band and from the 0 dB line.
    const int x = static_cast<int>(std::lround((SurfaceArea.left + 0.62 * SurfaceArea.width) * scale));
    const int y = static_cast<int>(std::lround((SurfaceArea.top + 0.25 * SurfaceArea.height) * scale));
    run({"move " + surfaceUnits(x, y), "frames 2"});
    const lumo::PixelSurface off = picture();

    auto set = fixtureEntry<DravelProductSetProc>(DRAVEL_PRODUCT_SET);
    ASSERT_NE(set, nullptr);
    ASSERT_TRUE(set(session->instance()->editor(), "ui.global-data.cs-crosshair", "cs-crosshair", "true"));
    run({"frames 2", "move " + surfaceUnits(x + 1, y), "move " + surfaceUnits(x, y), "frames 2"});
    const lumo::PixelSurface on = picture();
    ASSERT_TRUE(on.writePng(lumo::testsupport::snapshotPath("EqSurface", "crosshair.png")));

    const int away = static_cast<int>(std::lround(30 * scale));
    for (const auto& [px, py] : {std::pair{x, y - away}, std::pair{x, y + away}, std::pair{x - away, y}, std::pair{x + away, y}})
        EXPECT_GT(surfaceChange(off, on, px, py), 24) << "on the lines at " << px << ", " << py;
    for (const auto& [px, py] : {std::pair{x - away, y - away}, std::pair{x + away, y + away}})
        EXPECT_LE(surfaceChange(off, on, px, py), 12) << "off the lines at " << px << ", " << py;
}

} // namespace
} // namespace dravelhost::test
