// Every knob of the product's main window hovered as a user hovers it, at 100 % and at 150 %: its
// ring of scale values shows each value whole (nothing of it cut by its own box or covered), on
// the window, and clear of every other text there (the knobs' names above and below, the value
// in the ring's box, the ring's other values). The values are read from the labels the ring
// holds, so a changed range or format is checked as it is drawn; the pixels say what is drawn.
// First: it names ::testing before the host's headers bring their own namespaces in.
#include "DrawnControlFinder.h"

#include "MainWindowBoxes.h"
#include "SnapshotFolder.h"
#include "bundle/BenchProbe.h"
#include "bundle/TextBoxProbe.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

namespace dravelhost::test {
namespace {

using namespace lumo;

// A text the probe lists: where the view draws it, in window pixels.
struct LabelText {
    std::string path, text;
    double x = 0, y = 0, width = 0, height = 0;
};

// A knob as a user finds it: its group's full path and its box in the main window (units).
struct HoveredKnob {
    std::string path;
    Box box;
};

// A pixel of a text's strokes, its edges' too: light grey, as the editor's "Text" colour is, on the
// dark panels and the knobs' darker colours.
bool isInk(const std::uint8_t* p)
{
    return std::min({p[0], p[1], p[2]}) >= 100;
}

// A pixel a shown text lightens: the thin strokes of a minus sign too, which stay grey.
bool isLightened(const std::uint8_t* shown, const std::uint8_t* without)
{
    return std::min({shown[0], shown[1], shown[2]}) >= std::min({without[0], without[1], without[2]}) + 24;
}

bool overlaps(const PixelBox& a, const PixelBox& b)
{
    return !a.empty() && !b.empty() && a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;
}

std::string boxText(const PixelBox& b)
{
    return "(" + std::to_string(b.left) + ", " + std::to_string(b.top) + ") - (" + std::to_string(b.right) + ", " +
           std::to_string(b.bottom) + ")";
}

class EditorKnobLabelsHovered : public DrawnControlTest {
protected:
    EditorKnobLabelsHovered() : DrawnControlTest("dravel-knob-labels-hovered") { }

    std::string units(double x, double y) const { return std::to_string(x * scale) + " " + std::to_string(y * scale); }

    void clickUnits(const Box& box)
    {
        const std::string at = units(box.centreX(), box.centreY());
        run({"move " + at, "frames 1", "press L " + at, "release L " + at, "wait 300"});
    }

    // The shown texts below the object at the full path.
    std::vector<LabelText> shownTexts(const std::string& path)
    {
        auto probe = fixtureEntry<DravelProductTextBoxesProc>(DRAVEL_PRODUCT_TEXT_BOXES);
        static char text[65536];
        text[0] = 0;
        EXPECT_TRUE(probe != nullptr && probe(session->instance()->editor(), path.c_str(), text, sizeof text));
        std::vector<LabelText> out;
        std::istringstream in(text);
        for (std::string line; std::getline(in, line);) {
            std::istringstream fields(line);
            LabelText t;
            std::string number;
            std::getline(fields, t.path, '\t');
            std::getline(fields, t.text, '\t');
            double* values[] = {&t.x, &t.y, &t.width, &t.height};
            for (double* v : values) {
                std::getline(fields, number, '\t');
                *v = std::atof(number.c_str());
            }
            out.push_back(t);
        }
        return out;
    }

    // The box around the ink inside a text's box (a pixel of slack around it) of one picture, or,
    // with `without`, what the text lightens against that picture.
    static PixelBox inkOf(const LabelText& t, const PixelSurface& shot, const PixelSurface* without = nullptr)
    {
        const PixelBox area{static_cast<int>(std::floor(t.x)) - 1, static_cast<int>(std::floor(t.y)) - 1,
                            static_cast<int>(std::ceil(t.x + t.width)) + 1,
                            static_cast<int>(std::ceil(t.y + t.height)) + 1};
        PixelBox ink;
        for (int y = std::max(0, area.top); y < std::min(shot.height(), area.bottom); ++y)
            for (int x = std::max(0, area.left); x < std::min(shot.width(), area.right); ++x)
                if (without != nullptr ? isLightened(shot.pixelAt(x, y), without->pixelAt(x, y))
                                       : isInk(shot.pixelAt(x, y)))
                    ink.add(x, y);
        return ink;
    }

    // Hovers the knob and checks what its ring draws; the picture goes to the snapshots when a
    // check fails.
    void checkHovered(const HoveredKnob& knob, const char* scaleName)
    {
        SCOPED_TRACE(knob.path);
        const std::string labels = knob.path + ".knob-base.knob-labels";
        run({"move " + units(knob.box.left + knob.box.width * 0.5, knob.box.top + knob.box.height * 0.45),
             "wait 300", "frames 2"});
        const PixelSurface shown = picture();
        auto set = fixtureEntry<DravelProductSetProc>(DRAVEL_PRODUCT_SET);
        ASSERT_TRUE(set != nullptr && set(session->instance()->editor(), labels.c_str(), "is-hidden", "true"));
        session->advanceFrames(2);
        const PixelSurface hidden = picture();
        set(session->instance()->editor(), labels.c_str(), "is-hidden", "false");
        session->advanceFrames(2);

        std::vector<LabelText> ring, others;
        for (const LabelText& t : shownTexts("ui.main-window"))
            (t.path.rfind(labels + ".label", 0) == 0 ? ring : others).push_back(t);
        EXPECT_GE(ring.size(), 2u) << "the hovered knob shows no ring of values";

        const int failuresBefore = ::testing::UnitTest::GetInstance()->current_test_info()->result()->total_part_count();
        const double slack = 2.0 * scale;
        std::vector<PixelBox> ringInk;
        for (const LabelText& label : ring) {
            SCOPED_TRACE("\"" + label.text + "\"");
            EXPECT_FALSE(label.text.empty());
            const PixelBox ink = inkOf(label, shown, &hidden);
            ringInk.push_back(ink);
            ASSERT_FALSE(ink.empty()) << "not drawn";
            // Whole: the strokes reach both ends of the text's box, and are as high as digits are
            // (more than 0.4 of the line), on the window.
            EXPECT_LE(ink.left, label.x + slack) << "its start is cut or covered";
            EXPECT_GE(ink.right, label.x + label.width - slack) << "its end is cut or covered";
            EXPECT_GE(ink.height(), 0.4 * label.height) << "cut or covered across";
            EXPECT_GE(label.x, 0.0);
            EXPECT_LE(label.x + label.width, shown.width());
            EXPECT_GE(label.y, 0.0);
            // Clear of every other text: the names, the ring's value, the panels' captions.
            for (const LabelText& other : others) {
                const PixelBox otherInk = inkOf(other, other.path.rfind(labels, 0) == 0 ? shown : hidden);
                EXPECT_FALSE(overlaps(ink, otherInk))
                    << "runs into \"" << other.text << "\" (" << other.path << ") at " << boxText(ink) << " and "
                    << boxText(otherInk);
            }
        }
        for (size_t i = 0; i < ringInk.size(); ++i)
            for (size_t j = i + 1; j < ringInk.size(); ++j)
                EXPECT_FALSE(overlaps(ringInk[i], ringInk[j]))
                    << "\"" << ring[i].text << "\" runs into \"" << ring[j].text << "\"";
        if (::testing::UnitTest::GetInstance()->current_test_info()->result()->total_part_count() != failuresBefore) {
            const std::string name = knob.path.substr(knob.path.rfind('.') + 1) + "-" + scaleName + ".png";
            shown.writePng(testsupport::snapshotPath("KnobLabelsHovered", name));
        }
    }
};

struct HoverScale {
    const char* stored;
    const char* name;
};

const HoverScale HoverScales[] = {{"1.0", "100"}, {"1.5", "150"}};

TEST_F(EditorKnobLabelsHovered, EveryKnobShowsItsValuesWholeAndClearOfOtherTextsAtBothScales)
{
    for (const HoverScale& s : HoverScales) {
        SCOPED_TRACE(s.stored);
        ASSERT_NO_FATAL_FAILURE(reopenAt(s.stored));
        // The reverb's knobs take input (and show their rings) while the reverb is on.
        clickUnits(mainwindow::ReverbSwitch);
        std::vector<HoveredKnob> knobs;
        // Drive takes input in Type 2.
        for (const auto& knob : mainwindow::Knobs)
            if (std::string(knob.name) != "drive")
                knobs.push_back({"ui.main-window.knob-panel." + std::string(knob.name), knob.box});
        for (const auto& knob : mainwindow::AmpKnobs)
            if (std::string(knob.panel) == "tube-knobs")
                knobs.push_back({"ui.main-window.tube-knobs." + std::string(knob.name), knob.box});
        for (const HoveredKnob& knob : knobs)
            ASSERT_NO_FATAL_FAILURE(checkHovered(knob, s.name));
        // The saturation stage's knobs show in Type 2.
        clickUnits(mainwindow::ModeItem);
        ASSERT_NO_FATAL_FAILURE(checkHovered({"ui.main-window.knob-panel.drive", mainwindow::DriveKnob}, s.name));
        for (const auto& knob : mainwindow::AmpKnobs) {
            if (std::string(knob.panel) == "saturation-knobs") {
                ASSERT_NO_FATAL_FAILURE(
                    checkHovered({"ui.main-window.saturation-knobs." + std::string(knob.name), knob.box}, s.name));
            }
        }
    }
}

// The saturation stage's drive level, dragged to each end of its travel where it is drawn: the
// ring's first and last values read what the knob's own value box shows there, so that the scale
// tells the range the knob reaches.
TEST_F(EditorKnobLabelsHovered, TheDriveLevelsScaleReadsTheEndsItsKnobReaches)
{
    clickUnits(mainwindow::ModeItem);
    const std::string base = "ui.main-window.saturation-knobs.drive-level.knob-base";
    const PixelBox box = drawnBoxInPlace(base);
    ASSERT_FALSE(box.empty());
    // Hovered, it shows its ring.
    run({"move " + frontPoint(box.centreX(), box.centreY()), "wait 300", "frames 2"});
    std::vector<std::string> ring;
    for (const LabelText& t : shownTexts("ui.main-window"))
        if (t.path.rfind(base + ".knob-labels.label", 0) == 0)
            ring.push_back(t.text);
    ASSERT_GE(ring.size(), 2u);
    // A drag far past each end, the button held: the value box shows the end.
    const auto shownAtEnd = [&](double dy) {
        const double x = box.centreX(), y = box.centreY();
        const std::string from = frontPoint(x, y);
        const std::string to = frontPoint(x, y + dy * scale);
        run({"move " + from, "frames 1", "press L " + from, "move " + to, "frames 2"});
        std::string value;
        EXPECT_TRUE(probeAttr(base + ".knob-labels.readout", "title", value));
        run({"release L " + to, "frames 2"});
        return value;
    };
    EXPECT_EQ(ring.front(), shownAtEnd(600)) << "the scale's bottom";
    EXPECT_EQ(ring.back(), shownAtEnd(-600)) << "the scale's top";
}

} // namespace
} // namespace dravelhost::test
