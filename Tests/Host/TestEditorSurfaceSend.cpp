// A band of the product's equalizer changed without the mouse, as the surface's own gestures send
// it: the editable layers held, band 2's record moved, the send path run. The engine hears one
// single-element run per parameter at element 2; the send path itself arms no unhold and submits
// nothing, so the caller does both, and the unhold 0.2 s later leaves one undo step and the
// graph's summary curve on the new gain.
// First: it names ::testing before the host's headers bring their own namespaces in.
#include "ProductControlsTest.h"

#include "MainWindowBoxes.h"
#include "SnapshotFolder.h"
#include "bundle/SurfaceProbe.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

namespace dravelhost::test {
namespace {

class EditorSurfaceSend : public ProductControlsTest {
protected:
    EditorSurfaceSend() : ProductControlsTest("dravel-surface-send", DRAVEL_TEST_PRODUCT_PROBE_BUNDLE) { }

    lumo::HostEffectGUI* gui() { return session->instance()->editor(); }
    DravelSurfaceBandState sendBand(int index)
    {
        DravelSurfaceBandState state;
        if (auto probe = fixtureEntry<DravelSurfaceBandProc>(DRAVEL_SURFACE_BAND)) {
            EXPECT_TRUE(probe(gui(), index, &state));
        }
        return state;
    }
    DravelSurfaceSendState sendState(int index)
    {
        DravelSurfaceSendState state;
        if (auto probe = fixtureEntry<DravelSurfaceSendStateProc>(DRAVEL_SURFACE_SEND_STATE)) {
            EXPECT_TRUE(probe(gui(), index, &state));
        }
        return state;
    }
    double sendBandwidth(int index)
    {
        DravelSurfaceGroupState state;
        auto probe = fixtureEntry<DravelSurfaceGroupProc>(DRAVEL_SURFACE_GROUP);
        return probe != nullptr && probe(gui(), index, 0, &state) ? state.bw : -1.0;
    }
    bool step(const char* what)
    {
        auto probe = fixtureEntry<DravelSurfaceSendStepProc>(DRAVEL_SURFACE_SEND_STEP);
        return probe != nullptr && probe(gui(), what);
    }
    std::vector<DravelSurfaceRun> runs()
    {
        std::vector<DravelSurfaceRun> heard(16);
        auto probe = fixtureEntry<DravelSurfaceRunsProc>(DRAVEL_SURFACE_RUNS);
        const int count = probe != nullptr ? probe(gui(), heard.data(), static_cast<int>(heard.size())) : -1;
        heard.resize(count > 0 ? std::min<size_t>(static_cast<size_t>(count), heard.size()) : 0);
        return heard;
    }
    // The brightest row of the curves' area at a frequency's column, in pixels.
    int brightestRowAt(const lumo::PixelSurface& shot, double frequency) const
    {
        constexpr Box curves = mainwindow::EqCurves;
        const double p = std::log(frequency / 20.0) / std::log(16000.0 / 20.0);
        const int x = static_cast<int>(std::floor((curves.left + p * (curves.width - 1)) * scale + 0.5));
        const int top = static_cast<int>(std::ceil(curves.top * scale));
        const int bottom = static_cast<int>(std::floor((curves.top + curves.height) * scale)) - 1;
        auto brightness = [&](int y) {
            const std::uint8_t* px = shot.pixelAt(x, y);
            return px[0] + px[1] + px[2];
        };
        int brightest = top;
        for (int y = top; y <= bottom; ++y)
            if (brightness(y) > brightness(brightest))
                brightest = y;
        return brightest;
    }
};

TEST_F(EditorSurfaceSend, TheSendPathWritesOneRunPerParameterAndTheCallerMakesItOneUndoStep)
{
    auto write = fixtureEntry<DravelSurfaceWriteProc>(DRAVEL_SURFACE_WRITE);
    auto send = fixtureEntry<DravelSurfaceSendProc>(DRAVEL_SURFACE_SEND);
    ASSERT_NE(write, nullptr);
    ASSERT_NE(send, nullptr);
    // A peaking band, so that the summary curve shows its gain.
    ASSERT_TRUE(write(gui(), "mode", 2, 1.0));
    session->advanceFrames(4);
    const DravelSurfaceBandState before = sendBand(2);
    ASSERT_EQ(before.found, 1);
    ASSERT_EQ(before.held, 0);
    const double bandwidthBefore = sendBandwidth(2);
    const double recordBandwidth = sendState(2).bandwidth;

    ASSERT_TRUE(step("listen"));
    session->advanceFrames(1);
    ASSERT_TRUE(step("clear"));
    ASSERT_TRUE(step("hold"));
    EXPECT_EQ(sendBand(2).held, 1);
    // 1000 Hz on the logarithmic 20 .. 16000 Hz axis; +6 dB on the -9 .. 9 dB one, which runs
    // upwards.
    const double x = std::log(1000.0 / 20.0) / std::log(800.0);
    const double y = (6.0 + 9.0) / 18.0;
    ASSERT_TRUE(send(gui(), 2, x, y, recordBandwidth + 0.05));
    session->advanceFrames(1);

    // Three single-element runs at element 2, one each for the frequency, gain and bandwidth, in
    // the group the equalizer edits (the echoes come in the engine's order).
    std::vector<DravelSurfaceRun> heard = runs();
    std::sort(heard.begin(), heard.end(),
              [](const DravelSurfaceRun& a, const DravelSurfaceRun& b) { return a.param < b.param; });
    ASSERT_EQ(heard.size(), 3u);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(heard[static_cast<size_t>(i)].param, i);
        EXPECT_EQ(heard[static_cast<size_t>(i)].offset, 2) << i;
        EXPECT_EQ(heard[static_cast<size_t>(i)].count, 1) << i;
        EXPECT_EQ(heard[static_cast<size_t>(i)].group, 0) << i;
    }
    ASSERT_TRUE(step("unlisten"));

    // The send path armed no unhold and submitted nothing: the record holds all three.
    DravelSurfaceSendState sent = sendState(2);
    EXPECT_EQ(sent.unholdArmed, 0);
    EXPECT_EQ(sent.undoParams, 3);
    const DravelSurfaceBandState held = sendBand(2);
    EXPECT_EQ(held.held, 1);
    EXPECT_EQ(held.undoEntries, before.undoEntries);
    EXPECT_NEAR(held.freq, 1000.0, 1e-6);
    EXPECT_NEAR(20.0 * std::log10(held.gain), 6.0, 1e-6);
    EXPECT_GT(sendBandwidth(2), bandwidthBefore);

    // The caller lifts the hold and names the step.
    ASSERT_TRUE(step("unhold"));
    EXPECT_EQ(sendState(2).unholdArmed, 1);
    ASSERT_TRUE(step("submit"));
    session->advanceMs(100);
    EXPECT_EQ(sendBand(2).held, 1);
    session->advanceMs(150);
    session->advanceFrames(2);
    const DravelSurfaceBandState after = sendBand(2);
    EXPECT_EQ(after.held, 0);
    EXPECT_EQ(after.undoEntries, before.undoEntries + 1);
    EXPECT_EQ(std::string(after.lastUndo).rfind("Control point position change", 0), 0u) << after.lastUndo;
    EXPECT_NEAR(after.freq, 1000.0, 1e-6);
    EXPECT_NEAR(20.0 * std::log10(after.gain), 6.0, 1e-6);

    // The graph follows: the summary's peak, exactly the band's gain at its centre, on the +6 dB
    // row at 1000 Hz; the flat 0 dB row far from the band.
    const lumo::PixelSurface shot = picture();
    ASSERT_TRUE(shot.writePng(lumo::testsupport::snapshotPath("EqSurface", "sent-band.png")));
    constexpr Box curves = mainwindow::EqCurves;
    const double peakRow = (curves.top + (1.0 - 15.0 / 18.0) * curves.height) * scale;
    EXPECT_LE(std::fabs(brightestRowAt(shot, 1000.0) + 0.5 - peakRow), 1.0 + scale);
    const double zeroRow = (curves.top + 0.5 * curves.height) * scale;
    EXPECT_LE(std::fabs(brightestRowAt(shot, 40.0) + 0.5 - zeroRow), 1.0 + scale);
}

} // namespace
} // namespace dravelhost::test
