// The product's equalizer surface as a user drags it, with injected input on the default state:
// a sweep leaves the equalizer as it found it whatever its path, a band held above +6 dB is
// stored as shown, bands just switched on move together, the area selection shows what it
// covers, the cursor read-outs show their whole texts, and a band let go far outside the
// display stays inside it.
// First: it names ::testing before the host's headers bring their own namespaces in.
#include "SurfaceEditorTest.h"

#include <cmath>
#include <memory>
#include <numbers>
#include <string>
#include <vector>

namespace dravelhost::test {
namespace {

class EditorSurfaceAsDragged : public SurfaceEditorTest {
protected:
    EditorSurfaceAsDragged() : SurfaceEditorTest("dravel-surface-as-dragged") { }

    // Every band's mode, frequency, gain and bandwidth as the engine holds them, and the count.
    std::vector<double> engineBands()
    {
        std::vector<double> values{engine("band-count", 0)};
        for (int i = 0; i < 5; ++i)
            for (const char* what : {"mode", "freq", "gain", "bw"})
                values.push_back(engine(what, i));
        return values;
    }
};

// ---- The sweep ----

// A plucked chord (decaying harmonics of 82 and 110 Hz) in both channels, as a DI would give it.
float pluck(int channel, long long t)
{
    const double s = static_cast<double>(t % 9600) / 48000.0;
    double x = 0.0;
    for (int h = 1; h <= 8; ++h)
        x += (std::sin(2.0 * std::numbers::pi * 82.41 * h * static_cast<double>(t) / 48000.0 + channel) +
              std::sin(2.0 * std::numbers::pi * 110.0 * h * static_cast<double>(t) / 48000.0)) /
             (h * h);
    return static_cast<float>(0.25 * std::exp(-6.0 * s) * x);
}

// Both channels of 0.4 s of the pluck through an instance, interleaved, after `silent` blocks of
// 64 samples of silence.
std::vector<float> renderPluck(HostedInstance& instance, int silent)
{
    constexpr int Frames = 256;
    std::vector<float> left(Frames), right(Frames), outLeft(Frames), outRight(Frames), rendered;
    float* inputs[] = {left.data(), right.data()};
    float* outputs[] = {outLeft.data(), outRight.data()};
    for (int block = 0; block < silent; ++block)
        if (!instance.process(inputs, outputs, 64))
            return {};
    long long t = 0;
    for (int block = 0; block < 75; ++block) {
        for (int i = 0; i < Frames; ++i, ++t) {
            left[static_cast<size_t>(i)] = pluck(0, t);
            right[static_cast<size_t>(i)] = pluck(1, t);
        }
        if (!instance.process(inputs, outputs, Frames))
            return {};
        for (int i = 0; i < Frames; ++i) {
            rendered.push_back(outLeft[static_cast<size_t>(i)]);
            rendered.push_back(outRight[static_cast<size_t>(i)]);
        }
    }
    return rendered;
}

double rmsDb(const std::vector<float>& samples)
{
    double sum = 0.0;
    for (const float v : samples)
        sum += static_cast<double>(v) * v;
    return 10.0 * std::log10(sum / static_cast<double>(samples.size()) + 1e-30);
}

struct SweepPath {
    const char* name;
    std::vector<std::string> lines; // after the Ctrl press at (150, 80)
};

// Ctrl (the editor's Command) and a press on empty space: a temporary band-pass band follows
// the pointer while the button is held. Whichever way the pointer goes, near the editor's edge,
// out of the editor or nowhere, the release leaves the count, every band, the saved state and
// the sound as they were, with no undo step.
TEST_F(EditorSurfaceAsDragged, ASweepLeavesTheEqualizerAsItFoundItWhateverItsPath)
{
    const SweepPath paths[] = {
        {"up above +6 dB", {"move 150 55 cmd", "frames 2", "release L 150 55 cmd"}},
        {"down to -9 dB", {"move 150 135 cmd", "frames 2", "move 150 183 cmd", "frames 2", "release L 150 183 cmd"}},
        {"along the top edge", {"move 250 45 cmd", "frames 2", "move 360 41 cmd", "frames 2", "release L 360 41 cmd"}},
        {"out of the editor", {"move 150 60 cmd", "frames 1", "move -200 -200 cmd", "frames 2", "release L -200 -200 cmd"}},
        {"out over the read-outs", {"move 200 150 cmd", "frames 1", "move 200 224 cmd", "frames 2", "release L 200 224 cmd"}},
        {"nowhere", {"frames 2", "release L 150 80 cmd"}},
    };
    restAndSettle();
    const std::vector<unsigned char> stateBefore = savedState();
    const std::vector<double> bandsBefore = engineBands();
    ASSERT_EQ(bandsBefore[0], 5.0);
    const int undoBefore = band(0).undoEntries;
    const lumo::PixelSurface pictureBefore = picture();

    for (const SweepPath& path : paths) {
        SCOPED_TRACE(path.name);
        run({"move 150 80", "frames 1", "press L 150 80 1 cmd", "frames 2"});
        ASSERT_EQ(group(0).sweeping, 1);
        ASSERT_EQ(engine("band-count", 0), 6.0) << "the temporary band";
        run(path.lines);
        restAndSettle();

        EXPECT_EQ(group(0).sweeping, 0);
        EXPECT_EQ(band(0).isButtonDown, 0);
        EXPECT_EQ(band(0).held, 0);
        EXPECT_EQ(band(0).pointCount, 5);
        EXPECT_EQ(band(0).drawnCount, 5);
        EXPECT_EQ(engineBands(), bandsBefore);
        EXPECT_EQ(band(0).undoEntries, undoBefore) << band(0).lastUndo;
        EXPECT_TRUE(savedState() == stateBefore) << "the saved state keeps no trace of the band";
        EXPECT_EQ(changedPixels(pictureBefore, picture(), mainwindow::EqDisplay, scale), 0);
    }

    // What the instance the sweeps ran on plays is what an instance that never saw them plays.
    std::unique_ptr<HostedInstance> untouched = makeInstance(2);
    ASSERT_NE(untouched, nullptr);
    const std::vector<float> heard = renderPluck(*session->instance(), 0);
    const std::vector<float> expected = renderPluck(*untouched, silentBlocks);
    ASSERT_FALSE(expected.empty());
    ASSERT_EQ(heard.size(), expected.size());
    EXPECT_GT(rmsDb(expected), -40.0);
    EXPECT_NEAR(rmsDb(heard), rmsDb(expected), 0.01);
    double largest = 0.0;
    for (size_t i = 0; i < heard.size(); ++i)
        largest = std::max(largest, static_cast<double>(std::fabs(heard[i] - expected[i])));
    EXPECT_LT(largest, 1e-6);
}

// ---- A band held above +6 dB ----

// Every band pressed where its marker is drawn and taken up in steps to 62.5 units, 6.1 dB above
// the 0 dB row at 111 (the last band's marker just clear of the spectrum button above it): what the gain read-out shows while the button is held is what the release
// stores, what the engine holds and where the marker is drawn afterwards.
TEST_F(EditorSurfaceAsDragged, ABandHeldAboveSixDecibelsIsStoredAsShown)
{
    constexpr double ZeroRow = 111.0, Held = 62.5;
    const double perDb = unitsPerDb();
    ASSERT_NEAR(perDb, 142.0 / 18.0, 0.2);
    for (int index = 0; index < 5; ++index) {
        SCOPED_TRACE(index);
        double x = 0, y = 0;
        markerOf(index, x, y);
        ASSERT_TRUE(markerDrawnAt(picture(), x, y));
        Lines lines = {"move " + at(x, y), "frames 1", "press L " + at(x, y), "frames 1"};
        for (double to = y - 10.0; to > Held; to -= 10.0)
            lines.insert(lines.end(), {"move " + at(x, to), "frames 1"});
        lines.insert(lines.end(), {"move " + at(x, Held), "frames 2"});
        run(lines);
        const std::string held = attr("ui.main-window.band-frame.gain", "title");
        EXPECT_EQ(held, "6.1");
        run({"release L " + at(x, Held), "frames 2"});
        EXPECT_EQ(attr("ui.main-window.band-frame.gain", "title"), held) << "one frame after the release";
        restAndSettle();
        EXPECT_EQ(attr("ui.main-window.band-frame.gain", "title"), held);
        EXPECT_NEAR(engineGainDb(index), (ZeroRow - Held) / perDb, 0.05);
        EXPECT_EQ(engine("mode", index), index == 0 ? 2.0 : index == 4 ? 3.0 : 1.0) << "switched on by the drag";
        double mx = 0, my = 0;
        markerOf(index, mx, my);
        EXPECT_NEAR(my, Held, 0.6);
        EXPECT_TRUE(markerDrawnAt(picture(), mx, my));
    }
}

// ---- Several bands just switched on ----

// Band 2 clicked, band 4 Shift-clicked, band 4 dragged up 40 units: both bands, switched on by
// the drag from 0 dB, rise 4 dB together in one undo step.
TEST_F(EditorSurfaceAsDragged, SeveralBandsJustSwitchedOnMoveTogether)
{
    const double perDb = unitsPerDb();
    double x1 = 0, y1 = 0, x3 = 0, y3 = 0;
    markerOf(1, x1, y1);
    markerOf(3, x3, y3);
    const lumo::PixelSurface before = picture();
    ASSERT_TRUE(markerDrawnAt(before, x1, y1));
    ASSERT_TRUE(markerDrawnAt(before, x3, y3));
    ASSERT_EQ(engine("mode", 1), 0.0);
    ASSERT_EQ(engine("mode", 3), 0.0);
    const int undoBefore = band(0).undoEntries;

    run({"move " + at(x1, y1), "press L " + at(x1, y1), "release L " + at(x1, y1), "frames 2",
         "move " + at(x3, y3) + " shift", "press L " + at(x3, y3) + " shift", "release L " + at(x3, y3) + " shift",
         "frames 2"});
    ASSERT_EQ(band(1).selected, 1);
    ASSERT_EQ(band(3).selected, 1);
    Lines drag = {"move " + at(x3, y3), "press L " + at(x3, y3), "frames 1"};
    for (int step = 1; step <= 4; ++step)
        drag.insert(drag.end(), {"move " + at(x3, y3 - 10.0 * step), "frames 1"});
    drag.insert(drag.end(), {"release L " + at(x3, y3 - 40.0), "frames 2"});
    run(drag);
    restAndSettle();

    for (const int index : {1, 3}) {
        SCOPED_TRACE(index);
        EXPECT_EQ(engine("mode", index), 1.0);
        EXPECT_NEAR(engineGainDb(index), 40.0 / perDb, 0.05);
    }
    EXPECT_NEAR(engineGainDb(2), 0.0, 1e-9) << "only the selected bands";
    // Switching the bands on is a step of its own, before the move's.
    EXPECT_EQ(band(0).undoEntries, undoBefore + 2);
    EXPECT_EQ(std::string(band(0).lastUndo).rfind("Control points group position change", 0), 0u) << band(0).lastUndo;
    const lumo::PixelSurface after = picture();
    EXPECT_TRUE(markerDrawnAt(after, x1, y1 - 40.0));
    EXPECT_TRUE(markerDrawnAt(after, x3, y3 - 40.0));
}

// ---- The area selection ----

// The share of a run of pixels (a row or a column, in units) that is much brighter than the
// pixel the run starts beside.
double brightShare(const lumo::PixelSurface& picture, double scale, double x0, double y0, double dx, double dy, int n,
                   const unsigned char* ground)
{
    int bright = 0;
    for (int i = 0; i < n; ++i) {
        const unsigned char* p = picture.pixelAt(static_cast<int>(std::lround((x0 + dx * i) * scale)),
                                                 static_cast<int>(std::lround((y0 + dy * i) * scale)));
        if (p[0] + p[1] + p[2] > ground[0] + ground[1] + ground[2] + 150)
            ++bright;
    }
    return static_cast<double>(bright) / n;
}

// A press on empty space dragged over bands 2 to 4: the area is filled see-through, so the
// markers and the grid inside it still show, and its edges are dashed; the release selects the
// three bands.
TEST_F(EditorSurfaceAsDragged, TheAreaSelectionShowsWhatItCoversInsideDashedEdges)
{
    double x2 = 0, y2 = 0;
    markerOf(2, x2, y2);
    const lumo::PixelSurface before = picture();
    run({"move 100 56", "frames 1", "press L 100 56", "frames 1", "move 200 103", "frames 1", "move 300 143",
         "frames 2"});
    const lumo::PixelSurface during = picture();

    // Inside: the fill changed the empty curves, band 3's marker still stands out of it, and
    // the grid's lines still cross it.
    EXPECT_GT(difference(pixel(before, 180, 95), pixel(during, 180, 95)), 0) << "filled";
    EXPECT_TRUE(markerDrawnAt(during, x2, y2));
    int columns = 0;
    for (double x = 110; x < 290; x += 1.0 / scale)
        if (difference(pixel(during, x, 95), pixel(during, 110, 95)) > 8)
            ++columns;
    EXPECT_GT(columns, 3) << "grid lines seen through the fill";

    // The edges: every other short run of pixels drawn light along the top and the left edge,
    // not inside.
    const unsigned char* ground = pixel(during, 180, 95);
    const double top = brightShare(during, scale, 104, 56, 1.0 / scale, 0, static_cast<int>(180 * scale), ground);
    const double left = brightShare(during, scale, 100, 60, 0, 1.0 / scale, static_cast<int>(76 * scale), ground);
    const double inner = brightShare(during, scale, 104, 72, 1.0 / scale, 0, static_cast<int>(180 * scale), ground);
    EXPECT_GT(top, 0.3);
    EXPECT_LT(top, 0.7);
    EXPECT_GT(left, 0.3);
    EXPECT_LT(left, 0.7);
    EXPECT_LT(inner, 0.1);

    run({"release L 300 143", "frames 2"});
    EXPECT_EQ(band(0).selected, 0);
    EXPECT_EQ(band(1).selected, 1);
    EXPECT_EQ(band(2).selected, 1);
    EXPECT_EQ(band(3).selected, 1);
    EXPECT_EQ(band(4).selected, 0);
}

// ---- The cursor read-outs ----

// What the pointer is over, shown whole: hovering 277 Hz the note read-out holds "C#4", and at
// the curves' bottom-left corner the gain is -9.0 dB and the spectrum level -36.0 dB (the
// spectrum's own scale, not the gain's). No read-out has ink in its box's two leftmost columns,
// where a text too wide for its box is cut.
TEST_F(EditorSurfaceAsDragged, TheCursorReadOutsShowTheirWholeTexts)
{
    const struct {
        double x, y;
        std::vector<std::pair<const char*, const char*>> texts;
    } places[] = {
        {171, 70, {{"curpos-note", "C#4"}}},
        {45, 181, {{"curpos-y", "-9.0"}, {"curpos-y-alt", "-36.0"}, {"curpos-note", "E0"}}},
        {367, 40, {{"curpos-x", "16.0k"}, {"curpos-y", "9.0"}, {"curpos-y-alt", "36.0"}}},
    };
    const char* captions[] = {"cursor-freq", "cursor-note", "cursor-detune", "cursor-gain", "cursor-level"};
    for (const auto& place : places) {
        SCOPED_TRACE(at(place.x, place.y));
        // The pointer enters the surface with its first move and points with the next.
        run({"move " + at(place.x + 1.0, place.y), "move " + at(place.x, place.y), "frames 4"});
        for (const auto& [name, text] : place.texts)
            EXPECT_EQ(surfaceAttr(name), text) << name;
        const lumo::PixelSurface shown = picture();
        for (const char* caption : captions) {
            SCOPED_TRACE(caption);
            const Box box = viewBox((std::string("ui.main-window.band-frame.") + caption).c_str());
            ASSERT_GT(box.width, 0);
            const unsigned char* ground = pixel(shown, box.left, box.top);
            const auto inked = [&](double x) {
                for (double y = box.top; y < box.top + box.height; y += 1.0 / scale)
                    if (difference(pixel(shown, x, y), ground) > 40)
                        return true;
                return false;
            };
            int inkedColumns = 0;
            for (double x = box.left; x < box.left + box.width; x += 1.0 / scale)
                inkedColumns += inked(x) ? 1 : 0;
            EXPECT_GT(inkedColumns, 4) << "a text is shown";
            EXPECT_FALSE(inked(box.left)) << "the first letter is cut at the box's edge";
            EXPECT_FALSE(inked(box.left + 1.0 / scale));
        }
    }
}

// ---- A band let go far outside ----

// Band 3 dragged out of the editor and let go at (-200, -200): the gesture ends there with the
// band where the display's range stops (20 Hz, +9 dB), drawn, in one undo step, and the sum
// keeps it.
TEST_F(EditorSurfaceAsDragged, ABandLetGoFarOutsideStaysInsideTheDisplay)
{
    double x = 0, y = 0;
    markerOf(2, x, y);
    ASSERT_TRUE(markerDrawnAt(picture(), x, y));
    const int undoBefore = band(0).undoEntries;
    run({"move " + at(x, y), "frames 1", "press L " + at(x, y), "frames 1", "move 150 100", "frames 1",
         "move -200 -200", "frames 2", "release L -200 -200", "frames 2"});
    EXPECT_EQ(band(2).isButtonDown, 0) << "the release ended the drag";
    restAndSettle();
    EXPECT_EQ(band(2).held, 0);
    // Switching the band on is a step of its own, before the move's.
    EXPECT_EQ(band(0).undoEntries, undoBefore + 2);
    EXPECT_EQ(std::string(band(0).lastUndo).rfind("Control point position change", 0), 0u) << band(0).lastUndo;
    EXPECT_EQ(engine("band-count", 0), 5.0);
    EXPECT_EQ(engine("mode", 2), 1.0);
    EXPECT_NEAR(engine("freq", 2), SurfaceMinFreq, 1e-6 * SurfaceMinFreq);
    EXPECT_NEAR(engineGainDb(2), SurfaceMaxGainDb, 0.05);
    const DravelSurfaceBandState shown = band(2);
    EXPECT_EQ(shown.found, 1);
    EXPECT_EQ(shown.drawnCount, 5);
    // The summed curve stands at the top of the display at its left end.
    double height = -1.0;
    auto graph = fixtureEntry<DravelSurfaceGraphValueProc>(DRAVEL_SURFACE_GRAPH_VALUE);
    ASSERT_TRUE(graph != nullptr && graph(session->instance()->editor(), 0.0, &height));
    EXPECT_NEAR(height, 1.0, 0.01);
}

} // namespace
} // namespace dravelhost::test
