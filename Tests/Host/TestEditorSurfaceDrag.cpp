// A band of the product's equalizer dragged with injected pointer input on an instance the host
// made: the band lands where the pointer let it go, the drag is one undo step, and the hold on
// the band's parameters lifts after the unhold time.
// First: it names ::testing before the host's headers bring their own namespaces in.
#include "ProductControlsTest.h"

#include "bundle/SurfaceProbe.h"

#include <cmath>
#include <cstdio>
#include <string>

namespace dravelhost::test {
namespace {

class EditorSurfaceDrag : public ProductControlsTest {
protected:
    EditorSurfaceDrag() : ProductControlsTest("dravel-surface-drag", DRAVEL_TEST_PRODUCT_PROBE_BUNDLE) { }

    DravelSurfaceBandState band(int index)
    {
        DravelSurfaceBandState state;
        if (auto probe = fixtureEntry<DravelSurfaceBandProc>(DRAVEL_SURFACE_BAND)) {
            EXPECT_TRUE(probe(session->instance()->editor(), index, &state));
        }
        return state;
    }
    bool write(const char* what, int index, double value)
    {
        auto probe = fixtureEntry<DravelSurfaceWriteProc>(DRAVEL_SURFACE_WRITE);
        return probe != nullptr && probe(session->instance()->editor(), what, index, value);
    }
    static std::string surfaceAt(double x, double y)
    {
        char text[64];
        std::snprintf(text, sizeof text, "%g %g", x, y);
        return text;
    }
};

TEST_F(EditorSurfaceDrag, ADraggedBandLandsUnderThePointerInOneUndoStep)
{
    // Every band starts off; switched on beforehand the first move adds no step of its own.
    ASSERT_TRUE(write("mode", 2, 1.0));
    session->advanceFrames(4);
    const DravelSurfaceBandState before = band(2);
    ASSERT_EQ(before.found, 1);
    EXPECT_EQ(before.drawnCount, 5);
    EXPECT_EQ(before.mode, 1.0);
    EXPECT_NEAR(before.freq, 500.0, 1e-9);
    EXPECT_NEAR(before.gain, 1.0, 1e-9); // a gain factor: 0 dB
    ASSERT_GT(before.areaWidth, 100.0);
    ASSERT_GT(before.areaHeight, 100.0);

    // The marker in script units.
    const double x = (before.surfaceX + before.markerX) / scale;
    const double y = (before.surfaceY + before.markerY) / scale;
    run({"move " + surfaceAt(x, y), "frames 1", "press L " + surfaceAt(x, y), "frames 1"});
    EXPECT_EQ(band(2).selected, 1);
    EXPECT_EQ(band(2).isButtonDown, 1);
    for (int step = 1; step <= 4; ++step)
        run({"move " + surfaceAt(x + 10.0 * step, y - 5.0 * step), "frames 1"});
    run({"release L " + surfaceAt(x + 40.0, y - 20.0), "frames 1"});

    // The band sits where the pointer let go: 40 units right on the logarithmic 20..16000 Hz
    // axis, 20 units up on the linear -9..9 dB one, each within one pixel's worth.
    const DravelSurfaceBandState after = band(2);
    EXPECT_EQ(after.isButtonDown, 0);
    const double pixelsRight = 40.0 * scale, pixelsUp = 20.0 * scale;
    const double freqPixel = std::pow(800.0, 1.0 / before.areaWidth);
    const double expectedFreq = 500.0 * std::pow(800.0, pixelsRight / before.areaWidth);
    EXPECT_LT(std::fabs(std::log(after.freq / expectedFreq)), std::log(freqPixel)) << after.freq;
    const double gainPixel = 18.0 / before.areaHeight;
    EXPECT_NEAR(20.0 * std::log10(after.gain), 18.0 * pixelsUp / before.areaHeight, gainPixel) << after.gain;
    EXPECT_EQ(after.mode, 1.0);

    // One undo step, named for one point (the band parameters have no visual names of their
    // own), with the channel group the equalizer's parameters belong to.
    EXPECT_EQ(after.undoEntries, before.undoEntries + 1);
    EXPECT_EQ(std::string(after.lastUndo).rfind("Control point position change", 0), 0u) << after.lastUndo;

    // Held until the unhold time (0.2 s) has passed.
    EXPECT_EQ(after.held, 1);
    session->advanceMs(100);
    EXPECT_EQ(band(2).held, 1);
    session->advanceMs(150);
    EXPECT_EQ(band(2).held, 0);
    // What the engine holds comes back the same.
    session->advanceFrames(2);
    EXPECT_NEAR(band(2).freq, after.freq, 1e-6);
    EXPECT_NEAR(band(2).gain, after.gain, 1e-6);
}

} // namespace
} // namespace dravelhost::test
