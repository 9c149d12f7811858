// The spectrum behind the equalizer's curves, end to end: a 1 kHz sine at -12 dBFS processed by
// a product instance on the test thread, one editor frame (25 ms) advanced and pumped per
// frame's worth of blocks. The curve peaks at the 1 kHz column of the display and goes when the
// records stop.
#include "ProductControlsTest.h"

#include "EditorPictureBox.h"
#include "SnapshotFolder.h"

#include <cmath>
#include <cstring>
#include <vector>

namespace dravelhost::test {

namespace {

// The equalizer's drawing area in the main window (units): the display's main container.
constexpr Box SpectrumArea{44, 40, 324, 180};

class EditorSpectrum : public ProductControlsTest {
protected:
    EditorSpectrum() : ProductControlsTest("dravel-editor-spectrum") {}

    // frames editor frames of a sine of the given amplitude (0: silence), each frame's samples
    // processed in blocks of at most 512 before the frame is advanced.
    void play(int frames, double amplitude)
    {
        float rate = 0.0f;
        ASSERT_EQ(session->instance()->GetSampleRate(&rate), lumo::HostResults::Ok);
        ASSERT_GT(rate, 0.0f);
        const int perFrame = static_cast<int>(std::lround(rate * 0.025));
        std::vector<float> left(512), right(512), outLeft(512), outRight(512);
        float* inputs[] = {left.data(), right.data()};
        float* outputs[] = {outLeft.data(), outRight.data()};
        for (int f = 0; f < frames; ++f) {
            for (int done = 0; done < perFrame;) {
                const int n = std::min(512, perFrame - done);
                for (int i = 0; i < n; ++i, ++phase)
                    left[i] = right[i] = static_cast<float>(amplitude * std::sin(2.0 * M_PI * 1000.0 * phase / rate));
                ASSERT_TRUE(session->instance()->process(inputs, outputs, n));
                done += n;
            }
            session->advanceFrames(1);
        }
    }

    // The column (window pixels) of the highest changed pixel inside the area, -1 when none.
    int peakColumn(const lumo::PixelSurface& before, const lumo::PixelSurface& after)
    {
        for (int y = 0; y < after.height(); ++y)
            for (int x = 0; x < after.width(); ++x)
                if (SpectrumArea.holds(x, y, scale) && std::memcmp(before.pixelAt(x, y), after.pixelAt(x, y), 3) != 0)
                    return x;
        return -1;
    }

    long long phase = 0;
};

} // namespace

TEST_F(EditorSpectrum, ASineDrawsItsPeakAtItsColumnAndGoesWhenTheRecordsStop)
{
    const lumo::PixelSurface silent = picture();
    play(40, std::pow(10.0, -12.0 / 20.0));
    const lumo::PixelSurface playing = picture();
    ASSERT_TRUE(playing.writePng(lumo::testsupport::snapshotPath("Spectrum", "sine-1k.png")));
    EXPECT_GT(changedPixels(silent, playing, SpectrumArea, scale), 0);
    // 1 kHz lies at ln(1000/20) / ln(16000/20) of the logarithmic axis.
    const double expected = (SpectrumArea.left + SpectrumArea.width * std::log(50.0) / std::log(800.0)) * scale;
    const int peak = peakColumn(silent, playing);
    ASSERT_GE(peak, 0);
    EXPECT_NEAR(peak, expected, 3.0 * scale);

    // No records: the curve goes at the first tick after 0.6 s of silence, within 1.2 s.
    session->advanceFrames(48);
    const lumo::PixelSurface after = picture();
    ASSERT_TRUE(after.writePng(lumo::testsupport::snapshotPath("Spectrum", "after-stop.png")));
    EXPECT_EQ(changedPixels(silent, after, SpectrumArea, scale), 0);
}

} // namespace dravelhost::test
