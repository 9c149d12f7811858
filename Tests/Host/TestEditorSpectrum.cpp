// The spectrum behind the equalizer's curves, end to end: a 1 kHz sine at -12 dBFS processed by
// a product instance on the test thread, one editor frame (25 ms) advanced and pumped per
// frame's worth of blocks. The curve peaks at the 1 kHz column of the display and goes when the
// records stop; the level the view shows at the 1 kHz column is the analyser's level there plus
// the builder's slope and block-length correction.
#include "ProductControlsTest.h"

#include "CSpectrumBuilder.h"
#include "EditorPictureBox.h"
#include "SnapshotFolder.h"
#include "bundle/MeterProbe.h"

#include <cmath>
#include <cstring>
#include <vector>

namespace dravelhost::test {

namespace {

// The equalizer's drawing area in the main window (units): the display's main container.
constexpr Box SpectrumArea{44, 40, 324, 180};

class EditorSpectrum : public ProductControlsTest {
protected:
    EditorSpectrum() : ProductControlsTest("dravel-editor-spectrum", DRAVEL_TEST_PRODUCT_PROBE_BUNDLE) {}

    // frames editor frames of the signal sample(phase, rate) on both inputs, each frame's samples
    // processed in blocks of at most 512 before the frame is advanced.
    template <class Sample> void playFrames(int frames, const Sample& sample)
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
                    left[i] = right[i] = static_cast<float>(sample(phase, rate));
                ASSERT_TRUE(session->instance()->process(inputs, outputs, n));
                done += n;
            }
            session->advanceFrames(1);
        }
    }

    // A 1 kHz sine of the given amplitude (0: silence).
    void play(int frames, double amplitude)
    {
        playFrames(frames, [amplitude](long long n, float rate) { return amplitude * std::sin(2.0 * M_PI * 1000.0 * n / rate); });
    }

    // An impulse every period samples: a spectrum that is flat at the analyser's input, and
    // smooth behind the chain once the cabinet is off.
    void playImpulses(int frames, int period, double amplitude)
    {
        playFrames(frames, [period, amplitude](long long n, float) { return n % period == 0 ? amplitude : 0.0; });
    }

    DravelSpectrumColumnState column(int secondary, double frequency)
    {
        DravelSpectrumColumnState state;
        auto probe = fixtureEntry<DravelSpectrumColumnProc>(DRAVEL_SPECTRUM_COLUMN);
        EXPECT_NE(probe, nullptr);
        if (probe != nullptr) {
            EXPECT_TRUE(probe(session->instance()->editor(), secondary, frequency, &state));
        }
        return state;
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

// The primary view's level at the 1 kHz column is the analyser's level at that column's
// frequency plus the builder's correction (the slope about 1 kHz and the block length's term,
// 20 log10(1 / sqrt(2048 / N))), within 0.1 dB. An impulse train makes the spectrum smooth
// around 1 kHz, so the analyser's level there does not hang on how the column meets the bins.
TEST_F(EditorSpectrum, TheLevelAtOneKilohertzIsTheAnalysersPlusTheCorrection)
{
    ASSERT_EQ(session->instance()->parameters()->UpdateParameterNormalizedValue("CabEnab", 0.0,
                                                                                lumo::UpdateSourceAutomation),
              lumo::HostResults::Ok);
    playImpulses(60, 2048, std::pow(10.0, -12.0 / 20.0));
    // 1 kHz, where the slope adds nothing, and two octaves either side, where it adds its most.
    for (double frequency : {1000.0, 250.0, 4000.0}) {
        SCOPED_TRACE(frequency);
        const DravelSpectrumColumnState s = column(0, frequency);
        ASSERT_EQ(s.found, 1);
        ASSERT_EQ(s.blockLength, 2048);
        ASSERT_GT(s.sampleRate, 0.0);
        // The column nearest the frequency: within half a column of the 324 across 20..16000 Hz.
        EXPECT_NEAR(std::log(s.columnFrequency / frequency), 0.0, 0.5 * std::log(800.0) / 323.0);
        // The correction, from its definition.
        const double expectedCorrection = s.slope / std::log(2.0) * std::log(s.columnFrequency / 1000.0) +
                                          20.0 * std::log10(1.0 / std::sqrt(2048.0 / s.blockLength));
        EXPECT_NEAR(s.correction, expectedCorrection, 1e-9);
        // The analyser's level at the column's frequency, between the two bins around it; the
        // spectrum is smooth there, or the comparison would say nothing.
        ASSERT_NEAR(s.binLevels[1], s.binLevels[2], 0.5);
        ASSERT_GT(s.binLevels[1], -150.0);
        const double t = s.binPosition - std::floor(s.binPosition);
        const double analyser = s.binLevels[1] + t * (s.binLevels[2] - s.binLevels[1]);
        EXPECT_NEAR(s.level, analyser + s.correction + s.gainShift, 0.1);
    }
    // The slope makes the two octaves differ from 1 kHz by 2 × 4.5 dB in the correction alone.
    EXPECT_NEAR(column(0, 4000.0).correction - column(0, 250.0).correction, 4.0 * column(0, 1000.0).slope, 0.2);
    EXPECT_GT(column(0, 1000.0).slope, 0.0);
}

// The secondary view draws a curve of its own over the live primary one, inside the graph only
// (its records handed over as its source would: the product's engine sends none until the
// second spectrum is switched on). A picture for people: snapshots/Spectrum/secondary.png.
TEST_F(EditorSpectrum, TheSecondaryViewDrawsItsOwnCurve)
{
    play(40, std::pow(10.0, -12.0 / 20.0));
    const lumo::PixelSurface primaryOnly = picture();
    auto feed = fixtureEntry<DravelSpectrumFeedProc>(DRAVEL_SPECTRUM_FEED);
    ASSERT_NE(feed, nullptr);
    // Falling 3 dB per octave from -20 dB, 2049 bins.
    std::vector<double> bins(2049);
    for (size_t b = 0; b < bins.size(); ++b)
        bins[b] = 0.1 * std::sqrt(8.0 / static_cast<double>(std::max<size_t>(b, 8)));
    for (int f = 0; f < 4; ++f) {
        ASSERT_TRUE(feed(session->instance()->editor(), 1, bins.data(), static_cast<int>(bins.size())));
        play(1, std::pow(10.0, -12.0 / 20.0));
    }
    const lumo::PixelSurface both = picture();
    ASSERT_TRUE(both.writePng(lumo::testsupport::snapshotPath("Spectrum", "secondary.png")));
    EXPECT_GT(changedPixels(primaryOnly, both, SpectrumArea, scale), 200);
    // Nothing outside the graph changed: the window left of the meter column (whose lamps move
    // with the sine) less the area is the same.
    const Box window{0, 0, 405, 646};
    EXPECT_EQ(changedPixels(primaryOnly, both, window, scale) - changedPixels(primaryOnly, both, SpectrumArea, scale), 0);
    // The secondary's level at 1 kHz is its record's there plus the correction (block 4096: +3 dB).
    const DravelSpectrumColumnState s = column(1, 1000.0);
    ASSERT_EQ(s.found, 1);
    EXPECT_EQ(s.blockLength, 4096);
    EXPECT_NEAR(s.correction, s.slope / std::log(2.0) * std::log(s.columnFrequency / 1000.0) + 10.0 * std::log10(2.0),
                1e-9);
}

} // namespace dravelhost::test
