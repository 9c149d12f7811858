// The equalizer surface's read-outs, drawing steps and hairlines on the product's editor, with the
// switches the product leaves off turned on in the product's own description: the level
// difference of the two spectra under the pointer, the read-outs while the zoomed view is panned,
// the marker where a band would be added, the hover look of a freehand stroke, and the scale
// ticks beside each slider bar.
// First: it names ::testing before the host's headers bring their own namespaces in.
#include "SurfaceEditorTest.h"

#include "bundle/MeterProbe.h"

#include <cmath>
#include <string>
#include <vector>

namespace dravelhost::test {
namespace {

constexpr const char* DeltaValuePath =
    "ui.main-window.eq-display.main-container.cs-container.db-delta.value";

class EditorSurfaceParts : public SurfaceEditorTest {
protected:
    explicit EditorSurfaceParts(const char* bundle = DRAVEL_TEST_PRODUCT_PROBE_BUNDLE)
        : SurfaceEditorTest("dravel-surface-parts", bundle)
    {
    }

    // Both spectrum views get a record each frame, the second `ratio` times the first in every
    // bin, as their sources would hand them over.
    void feedFrames(int frames, double ratio)
    {
        auto feed = fixtureEntry<DravelSpectrumFeedProc>(DRAVEL_SPECTRUM_FEED);
        ASSERT_NE(feed, nullptr);
        std::vector<double> first(1025), second(1025);
        for (size_t b = 0; b < first.size(); ++b) {
            first[b] = 0.05 * std::sqrt(8.0 / static_cast<double>(std::max<size_t>(b, 8)));
            second[b] = first[b] * ratio;
        }
        for (int f = 0; f < frames; ++f) {
            ASSERT_TRUE(feed(session->instance()->editor(), 0, first.data(), static_cast<int>(first.size())));
            ASSERT_TRUE(feed(session->instance()->editor(), 1, second.data(), static_cast<int>(second.size())));
            session->advanceFrames(1);
        }
    }
};

// Two spectra 6.02 dB apart: with the pointer over the curves the surface publishes the
// difference with one decimal and the read-out in the curves' corner shows it; with the pointer
// elsewhere the difference is not measured and the read-out is not drawn.
TEST_F(EditorSurfaceParts, TheLevelDifferenceUnderThePointerIsShownWhileItIsMeasured)
{
    const Box value = viewBox(DeltaValuePath);
    ASSERT_GT(value.width, 0);
    EXPECT_TRUE(mainwindow::EqCurves.holds(static_cast<int>(value.left * scale), static_cast<int>(value.top * scale), scale));
    run({"move " + restPoint(), "frames 1"});
    feedFrames(4, 2.0);
    EXPECT_EQ(std::stod(surfaceAttr("curpos-db-delta-opacity")), 0.0) << "not over the curves";
    const lumo::PixelSurface away = picture();

    // The pointer enters the surface with its first move and points with the next.
    run({"move 199 101", "move 200 100", "frames 1"});
    feedFrames(2, 2.0);
    EXPECT_EQ(surfaceAttr("curpos-db-delta"), "6.0");
    EXPECT_EQ(std::stod(surfaceAttr("curpos-db-delta-opacity")), 1.0);
    EXPECT_GT(changedPixels(away, picture(), value, scale), 10) << "the value drawn";

    // The other way round, on another column: the sign follows.
    run({"move 300 150", "frames 1"});
    feedFrames(2, 0.5);
    EXPECT_EQ(surfaceAttr("curpos-db-delta"), "-6.0");

    run({"move " + restPoint(), "frames 1"});
    feedFrames(2, 2.0);
    EXPECT_EQ(std::stod(surfaceAttr("curpos-db-delta-opacity")), 0.0);
    EXPECT_EQ(changedPixels(away, picture(), value, scale), 0) << "the value no longer drawn";
}

// ---- Zooming, adding at the snap point and freehand strokes on ----

class EditorSurfaceSwitches : public EditorSurfaceParts {
protected:
    EditorSurfaceSwitches() : EditorSurfaceParts(DRAVEL_TEST_SURFACE_SWITCHES_BUNDLE) { }
};

// Panning the zoomed view with Alt and the right button takes the pointer off what it points at:
// while the pan lasts the level difference is not measured; after the release it is again at
// the next move.
TEST_F(EditorSurfaceSwitches, PanningTheZoomedViewCountsAsThePointerOutside)
{
    run({"move 199 101", "move 200 100", "frames 1"});
    feedFrames(2, 2.0);
    ASSERT_EQ(std::stod(surfaceAttr("curpos-db-delta-opacity")), 1.0);

    run({"press R 200 100 alt", "frames 1", "move 210 100 alt", "frames 1"});
    feedFrames(2, 2.0);
    EXPECT_EQ(std::stod(surfaceAttr("curpos-db-delta-opacity")), 0.0);

    run({"release R 210 100 alt", "frames 1", "move 200 100", "frames 1"});
    feedFrames(2, 2.0);
    EXPECT_EQ(std::stod(surfaceAttr("curpos-db-delta-opacity")), 1.0);
    EXPECT_EQ(surfaceAttr("curpos-db-delta"), "6.0");
}

// With adding at the snap point on, hovering the summed curve away from the bands draws a
// marker where a press would add a band, at half strength; it goes when the pointer leaves the
// curve, and a press and a move there add the band under the pointer.
TEST_F(EditorSurfaceSwitches, TheSnapPointShowsWhereABandWouldBeAdded)
{
    run({"move " + restPoint(), "frames 2"});
    const lumo::PixelSurface away = picture();
    // On the 0 dB curve between bands 3 and 4, 4 units off it (the pointer enters the surface
    // with its first move and points with the next).
    run({"move 232 107", "move 233 107", "frames 2"});
    const lumo::PixelSurface hovering = picture();
    const Box marker{227, 105, 12, 12};
    EXPECT_GT(changedPixels(away, hovering, marker, scale), 20);
    // Half strength: the marker's middle lies between the empty curves and a band's marker.
    double bx = 0, by = 0;
    markerOf(2, bx, by);
    const unsigned char* middle = pixel(hovering, 233, 111);
    const unsigned char* empty = pixel(away, 233, 101);
    const unsigned char* full = pixel(hovering, bx, by);
    EXPECT_GT(difference(middle, empty), 8);
    EXPECT_GT(difference(middle, full), 8);

    run({"move 233 91", "frames 2"});
    EXPECT_EQ(changedPixels(away, picture(), marker, scale), 0) << "off the curve: no marker";

    run({"move 233 107", "frames 1", "press L 233 107", "frames 1", "move 233 97", "frames 1", "release L 233 97",
         "frames 2"});
    restAndSettle();
    EXPECT_EQ(engine("band-count", 0), 6.0);
}

// With freehand strokes on, a right-button stroke shows every band it can change in their hover
// look while it lasts.
TEST_F(EditorSurfaceSwitches, AFreehandStrokeShowsTheBandsItCanChangeHovered)
{
    run({"move " + restPoint(), "frames 2"});
    const lumo::PixelSurface before = picture();
    // Shorter than the stroke's least length (3 units): it changes no band yet.
    run({"move 100 60", "frames 1", "press R 100 60", "frames 1", "move 102 60", "frames 2"});
    const lumo::PixelSurface stroking = picture();
    for (int index = 0; index < 5; ++index) {
        SCOPED_TRACE(index);
        double x = 0, y = 0;
        markerOf(index, x, y);
        EXPECT_TRUE(markerDrawnAt(stroking, x, y));
        EXPECT_GT(difference(pixel(before, x, y), pixel(stroking, x, y)), 8) << "in the hover look";
    }
    run({"release R 102 60", "frames 1", "move " + restPoint(), "frames 2"});
    const lumo::PixelSurface after = picture();
    for (int index = 0; index < 5; ++index) {
        double x = 0, y = 0;
        markerOf(index, x, y);
        EXPECT_LE(difference(pixel(before, x, y), pixel(after, x, y)), 2) << index << ": the look ends with the stroke";
    }
}

// ---- Slider mode ----

class EditorSurfaceSlider : public EditorSurfaceParts {
protected:
    EditorSurfaceSlider() : EditorSurfaceParts(DRAVEL_TEST_SURFACE_SLIDER_BUNDLE) { }
    static std::string hairlines(int k) { return std::string(SurfacePath) + ".hairlines#+" + std::to_string(k); }
};

// Each slider bar gets a hairline view centred on it, its two rulers over the height the bar's
// points take, and scale ticks drawn beside the bar; a sixth band gets a sixth, and a band
// taken away takes its own away.
TEST_F(EditorSurfaceSlider, EachSliderBarGetsItsScaleTicks)
{
    const auto check = [&](int bars) {
        SCOPED_TRACE(bars);
        ASSERT_EQ(band(0).pointCount, bars);
        // Each view brings its two rulers (the surface names none of its own).
        EXPECT_EQ(band(0).hairlineViews, bars);
        EXPECT_EQ(band(0).rulerTargets, 2 * bars);
        const lumo::PixelSurface shown = picture();
        for (int k = 0; k < bars; ++k) {
            SCOPED_TRACE(k);
            double x = 0, y = 0;
            markerOf(k, x, y);
            const Box view = viewBox(hairlines(k).c_str());
            ASSERT_GT(view.height, 0);
            // The slider images are centred on the point, so the bar's middle is the marker's; the
            // view lies on whole pixels, the marker anywhere between.
            EXPECT_NEAR(view.centreX(), x, 1.0 / scale);
            // The ticks: light marks within ten units either side of the bar, on several rows.
            int marked = 0;
            for (double ty = view.top; ty < view.top + view.height; ty += 1.0 / scale)
                for (double tx = x - 10.0; tx <= x + 10.0; tx += 1.0 / scale)
                    if (difference(pixel(shown, tx, ty), pixel(shown, x - 14.0, ty)) > 40) {
                        ++marked;
                        break;
                    }
            EXPECT_GT(marked, 6);
        }
        auto probe = fixtureEntry<DravelSurfaceViewRectProc>(DRAVEL_SURFACE_VIEW_RECT);
        double rect[4] = {};
        EXPECT_FALSE(probe(session->instance()->editor(), hairlines(bars).c_str(), rect)) << "one view a bar";
    };
    check(5);
    ASSERT_TRUE(write("count", 0, 6.0));
    session->advanceFrames(4);
    check(6);
    ASSERT_TRUE(write("count", 0, 4.0));
    session->advanceFrames(4);
    check(4);
}

} // namespace
} // namespace dravelhost::test
