// The product's six sliders grabbed where their handles are drawn: the gate threshold in the main
// window, the three precisions of the settings window and the colour editor's contrast and
// opacity. Each slider is found in its window's picture (the pixels that change when it is
// hidden), its handle as the light disc on its dark bar; a press at the middle of the disc and at
// each of its outermost drawn pixels grabs it, and the drag moves what the slider sets. While
// dragged the handle keeps its size, and the colour editor's sliders show their bar.
// First: it names ::testing before the host's headers bring their own namespaces in.
#include "DrawnControlFinder.h"

#include "CAppDataGlobal.h"
#include "MainWindowBoxes.h"

#include <cstdlib>
#include <string>

namespace dravelhost::test {
namespace {

using namespace lumo;

enum class SliderSets { Host, Global, Palette };

struct DrawnSlider {
    const char* name;
    const char* opener; // the controls pressed to open its window (see DrawnControlTest)
    const char* path;   // below the window's root
    SliderSets sets;
    const char* what; // host parameter, stored key, or attribute of the edited colour "Panel"
};

const DrawnSlider DrawnSliders[] = {
    {"GateThreshold", "", "gate-panel.gate-threshold", SliderSets::Host, "GatThrs"},
    {"WheelPrecision", "title-frame.settings-button", "c.mouse-wheel-precision", SliderSets::Global,
     "mouse-wheel-precision"},
    {"ShiftPrecision", "title-frame.settings-button", "c.shift-key-precision", SliderSets::Global,
     "shift-key-precision"},
    {"DragPrecision", "title-frame.settings-button", "c.drag-precision", SliderSets::Global, "drag-precision"},
    {"Contrast", "title-frame.settings-button>c.color-scheme.edit", "picker.color-frame.contrast-slider",
     SliderSets::Palette, "contrast"},
    {"Opacity", "title-frame.settings-button>c.color-scheme.edit", "picker.color-frame.opacity-slider",
     SliderSets::Palette, "opacity"},
};

void PrintTo(const DrawnSlider& slider, std::ostream* out)
{
    *out << slider.name;
}

class EditorSlidersDrawn : public DrawnControlTest, public ::testing::WithParamInterface<DrawnSlider> {
protected:
    EditorSlidersDrawn() : DrawnControlTest("dravel-sliders-drawn") { }

    std::string value(const DrawnSlider& slider)
    {
        if (slider.sets == SliderSets::Host)
            return std::to_string(normalized(slider.what));
        if (slider.sets == SliderSets::Global) {
            AppDataGlobal.reset();
            return AppDataGlobal.getString(CString(slider.what), CString("<none>")).convertToASCII().getASCIIPtr();
        }
        std::string text;
        EXPECT_TRUE(probeAttr("ui.palette.Panel", slider.what, text));
        return text;
    }
};

TEST_P(EditorSlidersDrawn, APressAnywhereOnTheDrawnHandleGrabsIt)
{
    const DrawnSlider& slider = GetParam();
    std::string root;
    ASSERT_NO_FATAL_FAILURE(openByChain(slider.opener, root));
    const std::string path = root + "." + slider.path;
    PixelSurface without, with;
    const PixelBox box = drawnBox(path, without, with);
    ASSERT_FALSE(box.empty()) << "the slider draws nothing";
    const PixelBox handle = handleIn(box);
    ASSERT_GE(handle.width(), 8 * scale) << "no handle drawn";
    ASSERT_GE(handle.height(), 8 * scale);
    // The bar shows: through the handle's middle, most of the slider's width differs visibly from
    // the window behind it.
    int shown = 0;
    const int row = static_cast<int>(handle.centreY());
    for (int x = box.left; x < box.right; ++x) {
        const std::uint8_t *a = without.pixelAt(x, row), *b = with.pixelAt(x, row);
        shown += std::abs(a[0] - b[0]) + std::abs(a[1] - b[1]) + std::abs(a[2] - b[2]) >= 12 ? 1 : 0;
    }
    EXPECT_GE(shown, box.width() * 0.8) << "the bar hardly shows";

    // The middle of the disc and its leftmost, rightmost, topmost and bottommost drawn pixels.
    const double cx = handle.centreX(), cy = handle.centreY();
    const struct {
        const char* where;
        double x, y;
    } spots[] = {{"middle", cx, cy},
                 {"left edge", handle.left + 0.5, cy},
                 {"right edge", handle.right - 0.5, cy},
                 {"top edge", cx, handle.top + 0.5},
                 {"bottom edge", cx, handle.bottom - 0.5}};
    // Alternately right and left, so that each drag has room.
    double along = cx - box.left < box.right - cx ? 24 : -24;
    for (const auto& spot : spots) {
        SCOPED_TRACE(spot.where);
        const PixelBox now = handleIn(box);
        // The spot on the handle where it stands now.
        const double x = spot.x - cx + now.centreX(), y = spot.y - cy + now.centreY();
        const std::string before = value(slider);
        const std::string at = frontPoint(x, y), half = frontPoint(x + along * scale / 2, y),
                          end = frontPoint(x + along * scale, y);
        run({"move " + at, "frames 1", "press L " + at, "move " + half, "move " + end, "frames 2"});
        // Dragged, the handle is drawn as large as it was.
        const PixelBox dragged = handleIn(box);
        EXPECT_GE(dragged.width(), now.width() - 2) << "the dragged handle is a sliver";
        EXPECT_GE(dragged.height(), now.height() - 2) << "the dragged handle is a sliver";
        run({"release L " + end, "frames 4"});
        restAway();
        EXPECT_NE(value(slider), before) << "the press at " << x << ", " << y << " did not grab the handle";
        along = -along;
    }
}

INSTANTIATE_TEST_SUITE_P(Product, EditorSlidersDrawn, ::testing::ValuesIn(DrawnSliders),
                         [](const ::testing::TestParamInfo<DrawnSlider>& info) { return std::string(info.param.name); });

// The press the report gives: on the drawn handle of the gate threshold at its default, just right
// of the middle.
class EditorSliderReport : public DrawnControlTest {
protected:
    EditorSliderReport() : DrawnControlTest("dravel-slider-report") { }
};

TEST_F(EditorSliderReport, APressRightOfTheHandlesMiddleMovesTheThreshold)
{
    const double before = normalized("GatThrs");
    run({"move 397 329", "frames 1", "press L 397 329", "move 376 329", "move 356 329", "frames 1",
         "release L 356 329", "frames 2"});
    EXPECT_LT(normalized("GatThrs"), before - 0.1);
}

} // namespace
} // namespace dravelhost::test
