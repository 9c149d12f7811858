// The equalizer display's pixels on a product instance through the host: band 2 made a +6 dB
// peak through the display's own UI params, the summary curve on the row its designed sections
// give, the frequency grid on its decade columns, no seam where 128-pixel sectors meet, and the
// window drawn on two renderer threads equal to the window drawn on the UI thread alone.
// First: it names ::testing before the host's headers bring their own namespaces in.
#include "ProductControlsTest.h"

#include "../UI/PixelCompare.h"
#include "MainWindowBoxes.h"
#include "SnapshotFolder.h"
#include "bundle/EqProbe.h"
#include "bundle/ProductProbe.h"

#include <algorithm>
#include <cmath>
#include <string>

namespace dravelhost::test {
namespace {

constexpr const char* EqPixelsEvaluator = "ui.main-window.eq-display.main-container.cs-container.filter-response";
// The display's ranges as the description gives them: 20 to 16000 Hz, -9 to 9 dB.
constexpr double EqPixelsLowest = 20.0, EqPixelsHighest = 16000.0;
constexpr double EqPixelsGainMin = -9.0, EqPixelsGainMax = 9.0;
constexpr int EqPixelsSector = 128;

class EqDisplayPixels : public ProductControlsTest {
protected:
    EqDisplayPixels() : ProductControlsTest("dravel-eq-pixels", DRAVEL_TEST_PRODUCT_PROBE_BUNDLE) { }

    lumo::HostEffectGUI* gui() { return session->instance()->editor(); }

    // Band `band` of one of the evaluator's five handles, as another control of the editor writes it.
    bool setBand(const char* handle, int band, double value)
    {
        auto probe = fixtureEntry<DravelEqSetBandProc>(DRAVEL_EQ_SET_BAND);
        const std::string path = std::string(EqPixelsEvaluator) + "." + handle;
        return probe != nullptr && probe(gui(), path.c_str(), band, value);
    }
    DravelEqSumState sumAt(double frequency)
    {
        DravelEqSumState state;
        auto probe = fixtureEntry<DravelEqSumLevelProc>(DRAVEL_EQ_SUM_LEVEL);
        EXPECT_NE(probe, nullptr);
        if (probe != nullptr) {
            EXPECT_TRUE(probe(gui(), EqPixelsEvaluator, frequency, &state));
        }
        return state;
    }
    bool redraw(int threads)
    {
        auto probe = fixtureEntry<DravelEqRedrawProc>(DRAVEL_EQ_REDRAW);
        return probe != nullptr && probe(gui(), threads);
    }

    // The curves' area in window pixels.
    double left() const { return mainwindow::EqCurves.left * scale; }
    double top() const { return mainwindow::EqCurves.top * scale; }
    double width() const { return mainwindow::EqCurves.width * scale; }
    double height() const { return mainwindow::EqCurves.height * scale; }
    // The graph evaluates one point per pixel column, the first at the lowest frequency and the
    // last at the highest.
    int columns() const { return static_cast<int>(std::lround(width())); }
    double frequencyOfColumn(int i) const
    {
        return EqPixelsLowest * std::pow(EqPixelsHighest / EqPixelsLowest, i / (columns() - 1.0));
    }
    int columnOf(double frequency) const
    {
        return static_cast<int>(std::lround(std::log(frequency / EqPixelsLowest) /
                                            std::log(EqPixelsHighest / EqPixelsLowest) * (columns() - 1.0)));
    }
    // The y of a level: the top of the area at the highest gain, its bottom at the lowest.
    double rowOf(double level) const
    {
        return top() + (EqPixelsGainMax - level) / (EqPixelsGainMax - EqPixelsGainMin) * height();
    }

    static int eqBrightness(const lumo::PixelSurface& shot, int x, int y)
    {
        const std::uint8_t* p = shot.pixelAt(x, y);
        return p[0] + p[1] + p[2];
    }
    int brightestRow(const lumo::PixelSurface& shot, int x) const
    {
        const int first = static_cast<int>(std::ceil(top()));
        const int last = static_cast<int>(std::floor(top() + height())) - 1;
        int best = first;
        for (int y = first; y <= last; ++y)
            if (eqBrightness(shot, x, y) > eqBrightness(shot, x, best))
                best = y;
        return best;
    }

    // The middle of the line crossing column x: its brightest row and the rows beside it that
    // stand out from the ground, weighted by how far they stand out.
    double lineCentre(const lumo::PixelSurface& shot, int x) const
    {
        const int peak = brightestRow(shot, x);
        const int ground = std::min(eqBrightness(shot, x, peak - 4), eqBrightness(shot, x, peak + 4));
        double sum = 0.0, weight = 0.0;
        for (int y = peak - 3; y <= peak + 3; ++y) {
            const double w = std::max(0, eqBrightness(shot, x, y) - ground);
            sum += w * (y + 0.5);
            weight += w;
        }
        return weight > 0.0 ? sum / weight : -1.0;
    }

    // Band 2 broadened to a 4-octave +6 dB peak, the bands coloured, and band 2 picked with a
    // click on its point: the graph fills its curve toward the 0 dB row, translucent, over both
    // sector borders the curves' area holds.
    void fillBandTwo()
    {
        ASSERT_TRUE(setBand("filter-type-param", 2, 1.0));
        ASSERT_TRUE(setBand("gain-param", 2, std::pow(10.0, 6.0 / 20.0)));
        ASSERT_TRUE(setBand("bw-param", 2, 4.0));
        auto set = fixtureEntry<DravelProductSetProc>(DRAVEL_PRODUCT_SET);
        ASSERT_NE(set, nullptr);
        ASSERT_TRUE(set(gui(), "ui.global-data.colorized-bands-enable", "colorized-bands-enable", "true"));
        session->advanceFrames(4);
        const Box curves = mainwindow::EqCurves;
        const double p = std::log(500.0 / EqPixelsLowest) / std::log(EqPixelsHighest / EqPixelsLowest);
        click(Box{curves.left + p * curves.width - 1.0, curves.top + 3.0 / 18.0 * curves.height - 1.0, 2.0, 2.0});
        session->advanceFrames(8);
    }

    // Band 2 (500 Hz, bandwidth 2 by default) a Peaking band at +6 dB.
    void peakBandTwo()
    {
        ASSERT_TRUE(setBand("filter-type-param", 2, 1.0));
        ASSERT_TRUE(setBand("gain-param", 2, std::pow(10.0, 6.0 / 20.0)));
        session->advanceFrames(4);
    }
};

TEST_F(EqDisplayPixels, APeakOfBandTwoDrawsTheSummaryOnItsComputedRowOverTheDecadeGrid)
{
    peakBandTwo();
    const lumo::PixelSurface shot = picture();
    ASSERT_TRUE(shot.writePng(lumo::testsupport::snapshotPath("EqDisplay", "band2-peak.png")));
    ASSERT_GE(shot.width(), static_cast<int>(left() + width()));

    // The engine holds the band: its sections give the set gain at their centre.
    const DravelEqSumState centre = sumAt(500.0);
    EXPECT_EQ(centre.bands, 5);
    EXPECT_GT(centre.sampleRate, 0.0);
    EXPECT_NEAR(centre.level, 6.0, 1e-6);

    // The band points lie on the curve at their frequencies: the surface hidden, the summary
    // at 500 Hz and on either side, where the curve is steeper, lies within a pixel of the row
    // the sum of the designed sections gives at the column's frequency; far from the band it is
    // flat on the 0 dB row.
    auto set = fixtureEntry<DravelProductSetProc>(DRAVEL_PRODUCT_SET);
    ASSERT_NE(set, nullptr);
    ASSERT_TRUE(set(gui(), "ui.main-window.eq-display.main-container.cs-container.control-surface", "is-hidden", "true"));
    session->advanceFrames(2);
    const lumo::PixelSurface curves = picture();
    ASSERT_TRUE(curves.writePng(lumo::testsupport::snapshotPath("EqDisplay", "band2-peak-curves.png")));
    for (double f : {500.0, 150.0, 1500.0, 8000.0, 14000.0}) {
        SCOPED_TRACE(f);
        const int i = columnOf(f);
        const double level = sumAt(frequencyOfColumn(i)).level;
        const int x = static_cast<int>(std::floor(left())) + i;
        EXPECT_LE(std::fabs(lineCentre(curves, x) - rowOf(level)), 0.5) << level;
    }
    EXPECT_GT(sumAt(frequencyOfColumn(columnOf(500.0))).level, 5.99);
    EXPECT_LT(std::fabs(sumAt(frequencyOfColumn(columnOf(14000.0))).level), 0.1);

    // The frequency grid: one pixel column at each decade, brighter than the columns two pixels
    // away, on the rows below the curve (but for the gain grid's own rows).
    for (double f : {100.0, 1000.0, 10000.0}) {
        SCOPED_TRACE(f);
        const double p = std::log(f / EqPixelsLowest) / std::log(EqPixelsHighest / EqPixelsLowest);
        const int x = static_cast<int>(std::lround(left() + p * (width() - 1.0)));
        int lit = 0, rows = 0;
        for (int y = static_cast<int>(rowOf(-0.5)); y < rowOf(-8.5); ++y, ++rows)
            if (eqBrightness(shot, x, y) > eqBrightness(shot, x - 2, y) + 12 &&
                eqBrightness(shot, x, y) > eqBrightness(shot, x + 2, y) + 12)
                ++lit;
        EXPECT_GT(rows, 50);
        EXPECT_GE(lit, rows - 6) << "column " << x;
    }
}

// Pixels of one row either side of a sector border: the fill's rows are one colour from column
// to column, so a pixel blended twice at the end of a sector shows as a step.
TEST_F(EqDisplayPixels, ATranslucentBandFillHasNoSeamAtSectorBorders)
{
    peakBandTwo();
    const lumo::PixelSurface unfilled = picture();
    fillBandTwo();
    const lumo::PixelSurface shot = picture();
    ASSERT_TRUE(shot.writePng(lumo::testsupport::snapshotPath("EqDisplay", "band2-fill.png")));
    int borders = 0;
    for (int b = EqPixelsSector; b < static_cast<int>(left() + width()); b += EqPixelsSector) {
        if (b < left() + 4)
            continue;
        SCOPED_TRACE(b);
        ++borders;
        // From a little below the band's curve to halfway to the 0 dB row, where the fill fades
        // out: clear of the outline and of the points of the bands that are off.
        const double level = sumAt(frequencyOfColumn(b - static_cast<int>(std::floor(left())))).level;
        ASSERT_GT(level, 1.0) << "the fill must reach over the border";
        const int first = static_cast<int>(std::ceil(rowOf(level))) + 4;
        const int last = static_cast<int>(std::floor(0.5 * (rowOf(level) + rowOf(0.0))));
        ASSERT_GT(last - first, 4);
        int pairs = 0;
        for (int y = first; y <= last; ++y) {
            SCOPED_TRACE(y);
            // Both pixels of each pair across and beside the border; a pair with a step of its
            // own before the fill (a grid line) proves nothing.
            for (int x = b - 3; x < b + 2; ++x) {
                bool flatBefore = true;
                for (int c = 0; c < 3; ++c)
                    flatBefore = flatBefore && unfilled.pixelAt(x, y)[c] == unfilled.pixelAt(x + 1, y)[c];
                if (!flatBefore)
                    continue;
                ++pairs;
                for (int c = 0; c < 3; ++c)
                    EXPECT_LE(std::abs(shot.pixelAt(x, y)[c] - shot.pixelAt(x + 1, y)[c]), 1)
                        << "columns " << x << " and " << x + 1 << " channel " << c;
            }
            // The fill covers the pixels either side of the border.
            EXPECT_NE(eqBrightness(shot, b - 1, y), eqBrightness(unfilled, b - 1, y));
            EXPECT_NE(eqBrightness(shot, b, y), eqBrightness(unfilled, b, y));
        }
        EXPECT_GE(pairs, 3 * (last - first + 1));
    }
    EXPECT_EQ(borders, 2);
}

// The whole window drawn again on the UI thread and two workers equals it drawn on the UI thread
// alone.
TEST_F(EqDisplayPixels, TwoRendererThreadsDrawWhatOneDraws)
{
    fillBandTwo();
    ASSERT_TRUE(redraw(2));
    session->advanceFrames(1);
    const lumo::PixelSurface parallel = picture();
    ASSERT_TRUE(redraw(0));
    session->advanceFrames(1);
    const lumo::PixelSurface serial = picture();
    EXPECT_TRUE(lumo::uitest::samePixels(parallel, serial));
    // Back to the product's two threads, again the same.
    ASSERT_TRUE(redraw(2));
    session->advanceFrames(1);
    EXPECT_TRUE(lumo::uitest::samePixels(picture(), serial));
}

} // namespace
} // namespace dravelhost::test
