// A band of the product's equalizer dragged with injected pointer input on an instance the host
// made: the band lands where the pointer let it go, the drag is one undo step, the hold on the
// band's parameters lifts after the unhold time, the engine follows the held drag at the update
// rate, and the filter stage alone sounds as the display's curve shows.
// First: it names ::testing before the host's headers bring their own namespaces in.
#include "ProductControlsTest.h"

#include "bundle/ProductProbe.h"
#include "bundle/SurfaceProbe.h"

#ifdef DRAVEL_TEST_STAGE_HARNESS
#include "Processes/ModFilterIIRHarness.h"
#endif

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
    // Band `index`'s value of "eq-params.<what>" as the engine stores it (channel group 0), after
    // a short block of silence has taken in what the editor sent.
    double engine(const char* what, int index)
    {
        float in[2][64] = {}, out[2][64] = {};
        float* inputs[] = {in[0], in[1]};
        float* outputs[] = {out[0], out[1]};
        session->instance()->process(inputs, outputs, 64);
        double value = -1.0;
        auto probe = fixtureEntry<DravelSurfaceEngineValueProc>(DRAVEL_SURFACE_ENGINE_VALUE);
        EXPECT_TRUE(probe != nullptr && probe(session->instance()->parameters(), what, index, 0, &value)) << what;
        return value;
    }
    int framesPerSecond()
    {
        DravelProductSettingsState settings;
        auto probe = fixtureEntry<DravelProductSettingsProc>(DRAVEL_PRODUCT_SETTINGS);
        EXPECT_TRUE(probe != nullptr && probe(session->instance()->editor(), &settings));
        return settings.framesPerSecond;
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

// While the button is held the moves reach the engine on the surface's update timer, at the
// settings' frame rate: a move changes nothing there at once, the next tick sends the band where
// the pointer is, and a burst of moves between two ticks is one write.
TEST_F(EditorSurfaceDrag, WhileHeldTheEngineFollowsAtTheUpdateRate)
{
    ASSERT_TRUE(write("mode", 2, 1.0));
    session->advanceFrames(4);
    const int fps = framesPerSecond();
    ASSERT_GT(fps, 0);
    const int periodMs = 1000 / fps;
    const DravelSurfaceBandState before = band(2);
    ASSERT_EQ(before.found, 1);
    ASSERT_NEAR(engine("freq", 2), 500.0, 1e-9);
    ASSERT_NEAR(engine("mode", 2), 1.0, 1e-9);

    const double x = (before.surfaceX + before.markerX) / scale;
    const double y = (before.surfaceY + before.markerY) / scale;
    run({"move " + surfaceAt(x, y), "press L " + surfaceAt(x, y)});
    session->advanceMs(periodMs + 1);
    ASSERT_EQ(band(2).isButtonDown, 1);

    // Each step moves the pointer right, then waits a millisecond at a time until the engine's
    // frequency changes: within one period of the timer, never at the move itself.
    double last = engine("freq", 2);
    for (int step = 1; step <= 4; ++step) {
        SCOPED_TRACE(step);
        run({"move " + surfaceAt(x + 8.0 * step, y)});
        EXPECT_EQ(engine("freq", 2), last) << "written at the move, not on the timer";
        int waited = 0;
        while (engine("freq", 2) == last && waited <= periodMs) {
            session->advanceMs(1);
            ++waited;
        }
        EXPECT_GT(engine("freq", 2), last);
        EXPECT_LE(waited, periodMs);
        last = engine("freq", 2);
        // The tick sent the band as the surface holds it.
        EXPECT_NEAR(band(2).freq, last, 1e-6 * last);
    }

    // A move every millisecond for four periods: the engine's frequency changes about once a
    // period, not at every move.
    int changes = 0;
    for (int ms = 1; ms <= 4 * periodMs; ++ms) {
        run({"move " + surfaceAt(x + 32.0 + 0.25 * ms, y)});
        session->advanceMs(1);
        const double now = engine("freq", 2);
        if (now != last)
            ++changes;
        last = now;
    }
    EXPECT_GE(changes, 3);
    EXPECT_LE(changes, 5);

    run({"release L " + surfaceAt(x + 32.0 + 0.25 * 4 * periodMs, y), "frames 2"});
    EXPECT_NEAR(engine("freq", 2), band(2).freq, 1e-6 * last);
    EXPECT_GT(engine("freq", 2), 500.0);
}

#ifdef DRAVEL_TEST_STAGE_HARNESS
// The filter stage alone in the graph harness of the audio tests, driven from a host test: its
// set-up is run by hand, inside the test that needs it.
class SurfaceDragStage : public lumo::moduletest::ModFilterIIRTest {
public:
    void TestBody() override { }
    void start() { SetUp(); }
    void finish() { TearDown(); }
    // 20 log10 of the gain the stage gives a steady sine of frequency f (Hz), the band's values
    // as the engine holds them; half a second, read from its second quarter on.
    double gainDb(double mode, double freq, double gain, double bw, double rate, double f)
    {
        const int length = static_cast<int>(rate / 2);
        lumo::moduletest::CModuleGraph& g = build("drv", mode, freq, gain, bw, rate);
        g.run({lumo::moduletest::sine(length, f, rate)}, 512);
        const double w = 2.0 * M_PI * f / rate;
        return 20.0 * std::log10(lumo::moduletest::fittedAmplitude(g.captured().signal(0), length / 2, w));
    }
};

// After the drag the band is where the display draws it: the stage alone, fed a sine at the
// band's new frequency with the band's values from the engine, gives the gain the display's
// curve shows there.
TEST_F(EditorSurfaceDrag, TheStageAloneSoundsAsTheCurveShowsAfterTheDrag)
{
    ASSERT_TRUE(write("mode", 2, 1.0));
    session->advanceFrames(4);
    const DravelSurfaceBandState before = band(2);
    ASSERT_EQ(before.found, 1);
    const double x = (before.surfaceX + before.markerX) / scale;
    const double y = (before.surfaceY + before.markerY) / scale;
    run({"move " + surfaceAt(x, y), "frames 1", "press L " + surfaceAt(x, y), "frames 1"});
    for (int step = 1; step <= 4; ++step)
        run({"move " + surfaceAt(x + 10.0 * step, y - 5.0 * step), "frames 1"});
    run({"release L " + surfaceAt(x + 40.0, y - 20.0), "frames 4"});

    const double mode = engine("mode", 2), freq = engine("freq", 2), gain = engine("gain", 2), bw = engine("bw", 2);
    ASSERT_EQ(mode, 1.0);
    ASSERT_GT(freq, 900.0);
    ASSERT_GT(gain, 1.1) << "above 0 dB";
    EXPECT_NEAR(freq, band(2).freq, 1e-6 * freq);

    // The curve over the logarithmic 20 to 16000 Hz axis, its height over the linear -9 to 9 dB.
    double height = -1.0;
    auto graph = fixtureEntry<DravelSurfaceGraphValueProc>(DRAVEL_SURFACE_GRAPH_VALUE);
    ASSERT_TRUE(graph != nullptr &&
                graph(session->instance()->editor(), std::log(freq / 20.0) / std::log(800.0), &height));
    const double shown = -9.0 + 18.0 * height;
    EXPECT_NEAR(shown, 20.0 * std::log10(gain), 0.05) << "a peaking band's top is its gain";

    float rate = 48000.0f;
    session->instance()->GetSampleRate(&rate);
    SurfaceDragStage stage;
    stage.start();
    ASSERT_FALSE(::testing::Test::HasFatalFailure());
    const double heard = stage.gainDb(mode, freq, gain, bw, rate, freq);
    stage.finish();
    EXPECT_NEAR(heard, shown, 0.01) << freq << " Hz, gain " << gain << ", " << bw << " octaves";
}
#endif

} // namespace
} // namespace dravelhost::test
