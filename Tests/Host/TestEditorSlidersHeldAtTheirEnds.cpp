// The product's sliders whose values are plain attributes (the settings' three precisions, the
// colour editor's contrast and opacity) dragged past their ends as a user drags them: pressed
// where the handle is drawn, moved 10 units a frame or in one long move, released off the strip.
// What they store stays within the slider's range, the handle stays on its strip and is grabbed
// again there, and the editor opened next keeps what was stored: the settings, and the colour
// theme, which an out-of-range contrast or opacity would make it refuse as a whole.
// First: it names ::testing before the host's headers bring their own namespaces in.
#include "DrawnControlFinder.h"

#include "CAppDataGlobal.h"

#include <cstdlib>
#include <string>
#include <vector>

namespace dravelhost::test {
namespace {

using namespace lumo;

struct EndsSlider {
    const char* name;
    const char* opener; // the controls pressed to open its window (see DrawnControlTest)
    const char* path;   // below the window's root
    // The stored setting, or the attribute of the edited colour "Hint" (the contrast stored as
    // the slider's complement): no writing lies on it, so that the palette's check takes every
    // value of either slider.
    const char* what;
    bool isColour;
};

const EndsSlider EndsSliders[] = {
    {"WheelPrecision", "title-frame.settings-button", "c.mouse-wheel-precision", "mouse-wheel-precision", false},
    {"ShiftPrecision", "title-frame.settings-button", "c.shift-key-precision", "shift-key-precision", false},
    {"DragPrecision", "title-frame.settings-button", "c.drag-precision", "drag-precision", false},
    {"Contrast", "title-frame.settings-button>c.color-scheme.edit", "picker.color-frame.contrast-slider", "contrast",
     true},
    {"Opacity", "title-frame.settings-button>c.color-scheme.edit", "picker.color-frame.opacity-slider", "opacity",
     true},
};

void PrintTo(const EndsSlider& slider, std::ostream* out)
{
    *out << slider.name;
}

// The ways past an end: towards which end, and whether in steps of 10 units, a frame apart.
struct EndsDrag {
    const char* name;
    double towards; // +1 the end, -1 the start
    bool slowly;
};

const EndsDrag EndsDrags[] = {
    {"slowly past the end", +1, true},
    {"in one move past the start", -1, false},
    {"in one move past the end", +1, false},
    {"slowly past the start", -1, true},
};

class EditorSliderHeldAtTheEnds : public DrawnControlTest, public ::testing::WithParamInterface<EndsSlider> {
protected:
    EditorSliderHeldAtTheEnds() : DrawnControlTest("dravel-sliders-held-at-ends") { }

    // What the slider's own handle holds: the number it stores.
    double held(const std::string& path)
    {
        std::string text;
        EXPECT_TRUE(probeAttr(path + ".ui-param", "shared-attribute-value", text)) << path;
        return std::atof(text.c_str());
    }

    // What the product keeps: the stored setting, or the colour's attribute.
    std::string kept(const EndsSlider& slider)
    {
        if (!slider.isColour) {
            AppDataGlobal.reset();
            return AppDataGlobal.getString(CString(slider.what), CString("<none>")).convertToASCII().getASCIIPtr();
        }
        return attr("ui.palette.Hint", slider.what);
    }

    // The slider's value as the product keeps it.
    double keptValue(const EndsSlider& slider)
    {
        const double v = std::atof(kept(slider).c_str());
        return slider.isColour && std::string(slider.what) == "contrast" ? 1.0 - v : v;
    }

    // A script line of a pointer command at a pixel of the front window.
    std::string line(const char* command, double px, double py)
    {
        return std::string(command) + " " + frontPoint(px, py);
    }

    // Presses the drawn handle at its middle and drags it past the end (towards +1) or the start
    // far beyond the strip, then off it, and releases it there.
    void dragPast(const PixelBox& box, const EndsDrag& drag)
    {
        const PixelBox handle = handleIn(box);
        if (handle.empty()) {
            // Not fatal: what is stored by then must still open again.
            ADD_FAILURE() << "no handle to grab";
            return;
        }
        const double x = handle.centreX(), y = handle.centreY();
        const double beyond = drag.towards > 0 ? box.right + 60.0 * scale : box.left - 60.0 * scale;
        std::vector<std::string> lines = {line("move", x, y), "frames 1", line("press L", x, y)};
        double at = x;
        if (drag.slowly) {
            while ((at - beyond) * drag.towards < 0) {
                at += drag.towards * 10.0 * scale;
                lines.push_back(line("move", at, y));
                lines.push_back("frames 1");
            }
        } else {
            // Far beyond, but on the screen: 300 units past the end, or 2 from the screen's left.
            double left = 0, top = 0;
            frontOrigin(left, top);
            at = drag.towards > 0 ? beyond + 300.0 * scale : 2.0 - left;
            lines.push_back(line("move", at, y));
            lines.push_back("frames 1");
        }
        // Straight off the strip: a move back along it would move the handle back.
        const double below = y + 3.0 * box.height();
        lines.push_back(line("move", at, below));
        lines.push_back("frames 1");
        lines.push_back(line("release L", at, below));
        // The colour editor applies and stores at its timer's ticks.
        lines.push_back("frames 6");
        run(lines);
        restAway();
    }
};

TEST_P(EditorSliderHeldAtTheEnds, StoresOnlyItsRangeKeepsItsHandleOnTheStripAndTheNextOpeningKeepsIt)
{
    const EndsSlider& slider = GetParam();
    FoundSlider found;
    ASSERT_NO_FATAL_FAILURE(findSlider(slider.opener, slider.path, found));
    if (slider.isColour) {
        // "View with a hint", the 8th row, pressed where it is drawn.
        const std::string picker = found.path.substr(0, found.path.find(".picker.") + std::string(".picker").size());
        const std::vector<DrawnRow> rows = drawnRows(picker + ".color-selector.list");
        ASSERT_GT(rows.size(), 7u);
        const std::string at = frontPoint(rows[7].box.centreX(), rows[7].box.centreY());
        run({"move " + at, "frames 1", "press L " + at, "release L " + at, "frames 2"});
        ASSERT_EQ(attr(picker + ".color-frame.editbox.readout", "title"), attr("ui.palette.Hint", "tone"));
        restAway();
    }
    const std::string& path = found.path;
    const PixelBox& box = found.strip;
    const PixelBox& atRest = found.handle;

    for (const EndsDrag& drag : EndsDrags) {
        SCOPED_TRACE(drag.name);
        ASSERT_NO_FATAL_FAILURE(dragPast(box, drag));
        const double end = drag.towards > 0 ? 1.0 : 0.0;
        EXPECT_EQ(held(path), end);
        EXPECT_NEAR(keptValue(slider), end, 1e-9) << kept(slider);
        // The handle is whole on the strip, at the end it was dragged to.
        const PixelBox handle = handleIn(box);
        EXPECT_EQ(handle.width(), atRest.width()) << "the handle left its strip";
        EXPECT_EQ(handle.height(), atRest.height());
        if (drag.towards > 0)
            EXPECT_NEAR(handle.right, box.right, 3.0 * scale);
        else
            EXPECT_NEAR(handle.left, box.left, 3.0 * scale);
    }

    // Grabbed again where it is drawn, it answers the first 10 units back.
    const PixelBox handle = handleIn(box);
    EXPECT_FALSE(handle.empty()) << "no handle to grab";
    if (!handle.empty()) {
        const double x = handle.centreX(), y = handle.centreY();
        run({line("move", x, y), "frames 1", line("press L", x, y), line("move", x + 10.0 * scale, y), "frames 1",
             line("release L", x + 10.0 * scale, y), "frames 6"});
        restAway();
        const double stepped = held(path);
        EXPECT_GT(stepped, 0.0) << "the handle at the start was not grabbed";
        EXPECT_LT(stepped, 0.2);
    }

    // The next opening keeps what is stored: the setting, or the whole colour theme.
    const std::string before = kept(slider);
    session->close();
    ASSERT_TRUE(openSession()) << session->error();
    session->advanceFrames(4);
    if (slider.isColour) {
        EXPECT_EQ(attr("ui.palette.Hint", slider.what), before) << "the stored theme was refused";
    } else {
        std::string reopened;
        ASSERT_NO_FATAL_FAILURE(openByChain(slider.opener, reopened));
        EXPECT_EQ(held(reopened + "." + slider.path), std::atof(before.c_str()));
    }
}

INSTANTIATE_TEST_SUITE_P(Product, EditorSliderHeldAtTheEnds, ::testing::ValuesIn(EndsSliders),
                         [](const ::testing::TestParamInfo<EndsSlider>& info) { return std::string(info.param.name); });

} // namespace
} // namespace dravelhost::test
