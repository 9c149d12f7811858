// The value box of the product's knobs, driven by injected pointer input only: a hovered knob
// shows its ring of scale values and, in the dark box at the ring's bottom, its own value; the
// box follows a drag and goes with the ring.
// First: it names ::testing before the host's headers bring their own namespaces in.
#include "ProbedPopupTest.h"

#include "MainWindowBoxes.h"
#include "SnapshotFolder.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace dravelhost::test {
namespace {

using namespace lumo;

const char* const KnobReadOutDrive = "ui.main-window.knob-panel.drive.knob-base";

class EditorKnobReadOut : public ProbedPopupTest {
protected:
    EditorKnobReadOut() : ProbedPopupTest("dravel-knob-readout") { }

    static std::string knobReadOutPoint(double x, double y)
    {
        char text[64];
        std::snprintf(text, sizeof text, "%g %g", x, y);
        return text;
    }

    std::string knobReadOutAttr(const std::string& path, const char* name)
    {
        std::string value;
        if (!probeAttr(path, name, value))
            return "<missing>";
        return value;
    }

    // The pixels of the value box (52 x 18 units centred at the bottom of the ring, whose view
    // stands 3 units left of and 2 above the knob group) that are light grey like text, not the
    // knob's coloured pointer nor the box's dark face.
    int knobReadOutBrightPixels(const Box& knob)
    {
        const PixelSurface shot = picture();
        const double left = knob.left - 3 + 14, top = knob.top - 2 + 52;
        int bright = 0;
        for (int y = static_cast<int>(std::ceil(top * scale)); y < static_cast<int>((top + 18) * scale); ++y)
            for (int x = static_cast<int>(std::ceil(left * scale)); x < static_cast<int>((left + 52) * scale); ++x) {
                const unsigned char* p = shot.pixelAt(x, y);
                const int high = std::max({p[0], p[1], p[2]}), low = std::min({p[0], p[1], p[2]});
                if (low >= 150 && high - low <= 40)
                    ++bright;
            }
        return bright;
    }
};

// Every knob has a value box bound to its own element and showing a value.
TEST_F(EditorKnobReadOut, EveryKnobsBoxHoldsItsValue)
{
    for (const auto& knob : mainwindow::Knobs) {
        SCOPED_TRACE(knob.name);
        const std::string base = "ui.main-window.knob-panel." + std::string(knob.name) + ".knob-base";
        const std::string title = knobReadOutAttr(base + ".knob-labels.readout", "title");
        EXPECT_NE(title, "<missing>");
        EXPECT_NE(title, "");
        EXPECT_EQ(knobReadOutAttr(base + ".knob-labels.readout", "element"), knobReadOutAttr(base, "element"));
    }
}

// Hovering drive shows "0.0" in the box, in pixels; a drag up raises the shown value with the
// engine's; moving away hides box and value together.
TEST_F(EditorKnobReadOut, TheHoveredBoxShowsTheValueAndFollowsADrag)
{
    // Drive takes input in Type 2, where it acts.
    click(mainwindow::ModeItem);
    const Box& box = mainwindow::DriveKnob;
    const std::string readout = std::string(KnobReadOutDrive) + ".knob-labels.readout";
    const double x = box.left + box.width * 0.5, y = box.top + box.height * 0.45;
    const std::string at = knobReadOutPoint(x, y);

    run({"move " + restPoint(), "frames 2"});
    EXPECT_EQ(knobReadOutBrightPixels(box), 0) << "nothing shows away from the knob";

    run({"move " + at, "wait 300", "frames 2"});
    EXPECT_EQ(std::atof(knobReadOutAttr(std::string(KnobReadOutDrive) + ".knob-labels", "opacity").c_str()), 1.0);
    EXPECT_EQ(knobReadOutAttr(readout, "title"), "0.0");
    EXPECT_GT(knobReadOutBrightPixels(box), 10) << "the box shows text";
    ASSERT_TRUE(picture().writePng(testsupport::snapshotPath("KnobReadOut", "drive-hovered.png")));

    const std::string up = knobReadOutPoint(x, y - 30);
    run({"press L " + at, "move " + up, "frames 2"});
    auto param = fixtureEntry<DravelProductParamProc>(DRAVEL_PRODUCT_PARAM);
    DravelProductParamState state;
    ASSERT_TRUE(param != nullptr &&
                param(session->instance()->editor(), (std::string(KnobReadOutDrive) + ".ui-param").c_str(), &state));
    // Drive spans -10 to 60 dB; the box shows a tenth.
    const double shown = std::atof(knobReadOutAttr(readout, "title").c_str());
    EXPECT_GT(shown, 0.0);
    EXPECT_NEAR(shown, -10.0 + 70.0 * state.uiParam, 0.051);
    ASSERT_TRUE(picture().writePng(testsupport::snapshotPath("KnobReadOut", "drive-dragged.png")));

    run({"release L " + up, "frames 2", "move " + restPoint(), "wait 300", "frames 2"});
    EXPECT_EQ(knobReadOutBrightPixels(box), 0) << "the box goes with the ring";
}

} // namespace
} // namespace dravelhost::test
