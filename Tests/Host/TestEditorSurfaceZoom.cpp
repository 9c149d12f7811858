// The equalizer surface's zoom on the product's editor, with zooming (which the product leaves
// off) turned on in the product's own description. An Alt rectangle drawn with the pointer zooms
// the frequencies (the curves' area) and the spectrum's levels (the spectrum container): the
// rulers then label the range under the rectangle, the bands' markers move to their places in it,
// and Alt with a double click brings the whole range back.
// First: it names ::testing before the host's headers bring their own namespaces in.
#include "SurfaceEditorTest.h"

#include "SnapshotFolder.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

namespace dravelhost::test {
namespace {

constexpr const char* FreqRulerPath = "ui.main-window.eq-display.ruler-freq";
constexpr const char* SpectrumRulerPath = "ui.main-window.eq-display.ruler-spectrum";
constexpr const char* GainRulerPath = "ui.main-window.eq-display.ruler-gain";
constexpr const char* ZoomLabelPath = "ui.main-window.eq-display.main-container.cs-container.control-surface.zoom-in-label";
// The spectrum's default levels, top to bottom.
constexpr double SpectrumTopDb = 36.0, SpectrumBottomDb = -36.0;
constexpr double BandFreqs[] = {31.25, 125.0, 500.0, 2000.0, 8000.0};

// What the curves' area shows: frequencies left to right (logarithmic), spectrum levels top to
// bottom (linear).
struct Shown {
    double lo = SurfaceMinFreq, hi = SurfaceMaxFreq, top = SpectrumTopDb, bottom = SpectrumBottomDb;
};

struct ShownLabel {
    std::string title;
    Box box;
};

class EditorSurfaceZoom : public SurfaceEditorTest {
protected:
    EditorSurfaceZoom() : SurfaceEditorTest("dravel-surface-zoom", DRAVEL_TEST_SURFACE_SWITCHES_BUNDLE) { }

    static constexpr Box Area = mainwindow::EqCurves;

    std::vector<ShownLabel> labels(const char* ruler)
    {
        auto probe = fixtureEntry<DravelRulerLabelsProc>(DRAVEL_RULER_LABELS);
        EXPECT_NE(probe, nullptr);
        std::vector<DravelRulerLabel> found(64);
        const int count = probe != nullptr ? probe(session->instance()->editor(), ruler, found.data(), 64) : -1;
        EXPECT_GE(count, 0) << ruler;
        std::vector<ShownLabel> shown;
        for (int i = 0; i < count; ++i)
            shown.push_back({found[i].title, Box{found[i].rect[0] / scale, found[i].rect[1] / scale,
                                                 found[i].rect[2] / scale, found[i].rect[3] / scale}});
        return shown;
    }
    std::vector<std::string> titles(const char* ruler)
    {
        std::vector<std::string> all;
        for (const ShownLabel& label : labels(ruler))
            all.push_back(label.title);
        return all;
    }
    // "300" is 300, "1k" 1000.
    static double valueOf(const std::string& title)
    {
        char* end = nullptr;
        const double v = std::strtod(title.c_str(), &end);
        EXPECT_NE(end, title.c_str()) << title;
        return end != nullptr && *end == 'k' ? v * 1000.0 : v;
    }

    // The range under a rectangle of the area as it shows `now`, its corners held to the area.
    static Shown under(const Shown& now, double x1, double y1, double x2, double y2)
    {
        const auto across = [](double x) { return std::clamp((x - Area.left) / Area.width, 0.0, 1.0); };
        const auto down = [](double y) { return std::clamp((y - Area.top) / Area.height, 0.0, 1.0); };
        const auto freq = [&](double f) { return now.lo * std::pow(now.hi / now.lo, f); };
        const auto level = [&](double f) { return now.top + (now.bottom - now.top) * f; };
        return Shown{freq(std::min(across(x1), across(x2))), freq(std::max(across(x1), across(x2))),
                     level(std::min(down(y1), down(y2))), level(std::max(down(y1), down(y2)))};
    }

    // The rulers label what the area shows, each label drawn; the equalizer's gains keep their
    // scale; the bands inside the range are drawn where their frequencies lie in it.
    void expectShowing(const Shown& range, const std::vector<std::string>& gainTitles)
    {
        const lumo::PixelSurface shown = picture();
        const std::vector<ShownLabel> freqs = labels(FreqRulerPath);
        EXPECT_GE(freqs.size(), 2u);
        for (const ShownLabel& label : freqs) {
            SCOPED_TRACE(label.title);
            EXPECT_GE(valueOf(label.title), range.lo * 0.98);
            EXPECT_LE(valueOf(label.title), range.hi * 1.02);
            EXPECT_GT(inked(shown, label.box), 3);
        }
        const std::vector<ShownLabel> levels = labels(SpectrumRulerPath);
        EXPECT_GE(levels.size(), 2u);
        for (const ShownLabel& label : levels) {
            SCOPED_TRACE(label.title);
            EXPECT_LE(valueOf(label.title), range.top + 0.5);
            EXPECT_GE(valueOf(label.title), range.bottom - 0.5);
            EXPECT_GT(inked(shown, label.box), 3);
        }
        EXPECT_EQ(titles(GainRulerPath), gainTitles);
        for (int k = 0; k < 5; ++k) {
            const double f = BandFreqs[k];
            if (f < range.lo * 1.02 || f > range.hi / 1.02)
                continue;
            SCOPED_TRACE(f);
            double x = 0, y = 0;
            markerOf(k, x, y);
            EXPECT_NEAR(x, Area.left + Area.width * std::log(f / range.lo) / std::log(range.hi / range.lo), 1.5);
            EXPECT_TRUE(markerDrawnAt(shown, x, y));
        }
    }

    // Alt with a double click, as a user zooms out.
    void zoomOut()
    {
        const std::string at = "150 90";
        run({"move " + at, "press L " + at + " alt", "release L " + at + " alt", "press L " + at + " 2 alt",
             "release L " + at + " alt", "frames 2", "move " + restPoint(), "frames 2"});
    }
};

// Pictures and labels of the whole range, then a rectangle drawn with Alt: the frequency and
// spectrum rulers label only the range under it, the gain ruler keeps -9 to 9 dB; Alt with a
// double click brings back the picture of the whole range, pixel for pixel.
TEST_F(EditorSurfaceZoom, AnAltRectangleZoomsIntoTheRangeUnderItAndADoubleClickZoomsOut)
{
    run({"move " + restPoint(), "frames 2"});
    const lumo::PixelSurface whole = picture();
    const std::vector<std::string> freqTitles = titles(FreqRulerPath);
    const std::vector<std::string> levelTitles = titles(SpectrumRulerPath);
    const std::vector<std::string> gainTitles = titles(GainRulerPath);
    for (const char* end : {"20", "16k"})
        EXPECT_NE(std::find(freqTitles.begin(), freqTitles.end(), end), freqTitles.end()) << end;
    ASSERT_NO_FATAL_FAILURE(expectShowing(Shown{}, gainTitles));

    run({"move 100 60", "press L 100 60 alt", "frames 1", "move 150 90 alt", "frames 1", "move 210 120 alt",
         "frames 1", "release L 210 120 alt", "frames 2", "move " + restPoint(), "frames 2"});
    {
        SCOPED_TRACE("zoomed");
        expectShowing(under(Shown{}, 100, 60, 210, 120), gainTitles);
    }
    EXPECT_NE(titles(FreqRulerPath), freqTitles);
    EXPECT_NE(titles(SpectrumRulerPath), levelTitles);
    const lumo::PixelSurface zoomed = picture();
    ASSERT_TRUE(zoomed.writePng(lumo::testsupport::snapshotPath("EqSurface", "zoomed.png")));
    EXPECT_GT(changedPixels(whole, zoomed, mainwindow::EqDisplay, scale), 1000);

    zoomOut();
    EXPECT_EQ(titles(FreqRulerPath), freqTitles);
    EXPECT_EQ(titles(SpectrumRulerPath), levelTitles);
    EXPECT_EQ(changedPixels(whole, picture(), mainwindow::EqDisplay, scale), 0);
}

// The gesture's edges, each from the whole range: a rectangle released outside the surface ends
// at its edges, one that Alt was let go of during the drag still zooms (the press chose the
// zoom), a line straight down zooms the frequencies to a twentieth of their range around it, and
// a click or a rectangle under ten pixels across zooms nothing.
TEST_F(EditorSurfaceZoom, TheRectanglesEdges)
{
    run({"move " + restPoint(), "frames 2"});
    const std::vector<std::string> gainTitles = titles(GainRulerPath);
    const std::vector<std::string> freqTitles = titles(FreqRulerPath);
    const std::vector<std::string> levelTitles = titles(SpectrumRulerPath);
    // A twentieth of the area's width.
    const double least = 0.05 * Area.width / 2.0;
    struct Case {
        const char* name;
        std::vector<std::string> lines;
        bool zooms;
        Shown range;
    };
    const std::vector<Case> cases = {
        {"released outside the surface",
         {"move 300 150", "press L 300 150 alt", "move 400 230 alt", "frames 1", "move 460 300 alt", "frames 1",
          "release L 460 300 alt"},
         true, under(Shown{}, 300, 150, 460, 300)},
        {"Alt let go during the drag",
         {"move 100 60", "press L 100 60 alt", "move 150 90", "frames 1", "move 210 120", "frames 1",
          "release L 210 120"},
         true, under(Shown{}, 100, 60, 210, 120)},
        {"a line straight down",
         {"move 216 50", "press L 216 50 alt", "move 216 110 alt", "frames 1", "move 216 170 alt", "frames 1",
          "release L 216 170 alt"},
         true, under(Shown{}, 216 - least, 50, 216 + least, 170)},
        {"a click", {"move 150 90", "press L 150 90 alt", "frames 1", "release L 150 90 alt"}, false, Shown{}},
        {"nine pixels across",
         {"move 150 90", "press L 150 90 alt", "move 155 97 alt", "frames 1", "release L 155 97 alt"}, false,
         Shown{}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> lines = c.lines;
        lines.insert(lines.end(), {"frames 2", "move " + restPoint(), "frames 2"});
        run(lines);
        if (c.zooms) {
            expectShowing(c.range, gainTitles);
            zoomOut();
        }
        EXPECT_EQ(titles(FreqRulerPath), freqTitles);
        EXPECT_EQ(titles(SpectrumRulerPath), levelTitles);
    }
    // Released beyond the right and bottom edges, the range runs to their ends.
    EXPECT_EQ(cases[0].range.hi, SurfaceMaxFreq);
    EXPECT_EQ(cases[0].range.bottom, SpectrumBottomDb);
}

// A second rectangle drawn on the zoomed area zooms into what it shows: frequencies and levels
// both, though the levels' view lies beside the surface rather than around it.
TEST_F(EditorSurfaceZoom, ASecondRectangleZoomsIntoTheFirst)
{
    run({"move " + restPoint(), "frames 2"});
    const std::vector<std::string> gainTitles = titles(GainRulerPath);
    run({"move 80 50", "press L 80 50 alt", "move 200 120 alt", "frames 1", "move 320 170 alt", "frames 1",
         "release L 320 170 alt", "frames 2"});
    const Shown first = under(Shown{}, 80, 50, 320, 170);
    run({"move 150 70", "press L 150 70 alt", "move 200 100 alt", "frames 1", "move 260 150 alt", "frames 1",
         "release L 260 150 alt", "frames 2", "move " + restPoint(), "frames 2"});
    expectShowing(under(first, 150, 70, 260, 150), gainTitles);
}

// While the rectangle is drawn its label shows inside its top-left corner, once it is ten pixels
// across; it goes with the release.
TEST_F(EditorSurfaceZoom, TheLabelShowsInTheRectanglesCornerWhileItIsDrawn)
{
    run({"move " + restPoint(), "frames 2"});
    const lumo::PixelSurface before = picture();
    run({"move 100 60", "press L 100 60 alt", "move 104 62 alt", "frames 1"});
    EXPECT_EQ(attr(ZoomLabelPath, "is-hidden"), "1") << "under ten pixels";
    run({"move 210 120 alt", "frames 1"});
    EXPECT_EQ(attr(ZoomLabelPath, "is-hidden"), "0");
    const Box label = viewBox(ZoomLabelPath);
    EXPECT_NEAR(label.left, 104.0, 1.0 / scale);
    EXPECT_NEAR(label.top, 61.0, 1.0 / scale);
    const lumo::PixelSurface drawing = picture();
    ASSERT_TRUE(drawing.writePng(lumo::testsupport::snapshotPath("EqSurface", "zoom-rectangle.png")));
    EXPECT_GT(inked(drawing, label), 10);
    EXPECT_EQ(inked(before, label), 0) << "nothing there before";
    run({"release L 210 120 alt", "frames 1"});
    EXPECT_EQ(attr(ZoomLabelPath, "is-hidden"), "1");
}

// The editor closed while a rectangle is drawn: the next editor of the instance shows the whole
// range, and a rectangle drawn there zooms.
TEST_F(EditorSurfaceZoom, TheEditorClosedDuringTheDragLeavesTheNextOneWhole)
{
    run({"move " + restPoint(), "frames 2"});
    const std::vector<std::string> freqTitles = titles(FreqRulerPath);
    const std::vector<std::string> gainTitles = titles(GainRulerPath);
    run({"move 100 60", "press L 100 60 alt", "move 150 90 alt", "frames 1", "move 210 120 alt", "frames 1"});
    session->close();
    session.reset();
    ASSERT_TRUE(openSession()) << session->error();
    session->advanceFrames(4);
    EXPECT_EQ(titles(FreqRulerPath), freqTitles);
    run({"move 100 60", "press L 100 60 alt", "move 150 90 alt", "frames 1", "move 210 120 alt", "frames 1",
         "release L 210 120 alt", "frames 2", "move " + restPoint(), "frames 2"});
    expectShowing(under(Shown{}, 100, 60, 210, 120), gainTitles);
}

} // namespace
} // namespace dravelhost::test
