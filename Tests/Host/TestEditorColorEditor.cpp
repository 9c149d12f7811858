// The product's colour editor in the host, opened by a test's pop-up toggle on the main window and
// then driven by injected pointer and key input only: the first colour row ("Panel") is imported
// into the picker; a drag on the field changes the palette colour at the next tick of the
// picker's timer, not before; a typed tone is written at once; a tone that reads -1 is ignored;
// a wheel step on the contrast slider sets the colour's contrast to the slider's complement.
// First: it names ::testing before the host's headers bring their own namespaces in.
#include "ProbedPopupTest.h"

#include <cstdlib>
#include <string>
#include <vector>

namespace dravelhost::test {
namespace {

using namespace lumo;

// The editor's parts in units from its window's top-left corner (the picker sits below the
// 24-unit title bar).
constexpr double ColorEditorFieldLeft = 196;
constexpr double ColorEditorFieldTop = 24 + 8;
constexpr double ColorEditorReadoutRight = 196 + 14 + 78;
constexpr double ColorEditorReadoutMiddle = 24 + 268 + 10;
constexpr double ColorEditorContrastX = 196 + 64 + 65;
constexpr double ColorEditorContrastY = 24 + 268 + 22 + 10;

class EditorColorEditor : public ProbedPopupTest {
protected:
    EditorColorEditor() : ProbedPopupTest("dravel-color-editor") { }

    std::string attr(const std::string& path, const char* name)
    {
        std::string value;
        EXPECT_TRUE(probeAttr(path, name, value)) << path << " " << name;
        return value;
    }

    void open()
    {
        std::string popup;
        ASSERT_NO_FATAL_FAILURE(openPopup("ui:uicolor-editor", "", ".picker", "color-fill", popup));
        picker = popup + ".picker";
    }

    std::string tone() { return attr("ui.palette.Panel", "tone"); }

    std::string picker;
};

TEST_F(EditorColorEditor, FieldDragTypedToneAndContrastReachThePalette)
{
    ASSERT_NO_FATAL_FAILURE(open());
    ASSERT_EQ(tone(), "454545");
    // The first colour row is imported: its tone in the read-out, its contrast's complement on
    // the slider.
    EXPECT_EQ(attr(picker + ".color-frame.editbox.readout", "title"), "454545");
    EXPECT_EQ(std::atof(attr(picker + ".color-frame.contrast-slider.ui-param", "shared-attribute-value").c_str()),
              0.5);

    // Grey is hue 0 (red): the drag to the middle of the field's upper half (saturation 0.5,
    // brightness 0.75) makes bf6060, written only when the timer ticks.
    run({"move " + at(ColorEditorFieldLeft + 10, ColorEditorFieldTop + 10), "press L " +
             at(ColorEditorFieldLeft + 10, ColorEditorFieldTop + 10),
         "move " + at(ColorEditorFieldLeft + 128, ColorEditorFieldTop + 64)});
    EXPECT_EQ(tone(), "454545");
    run({"frames 2"});
    EXPECT_EQ(tone(), "bf6060");
    run({"release L " + at(ColorEditorFieldLeft + 128, ColorEditorFieldTop + 64), "frames 2"});
    EXPECT_EQ(tone(), "bf6060");

    // A tone typed into the read-out is written at once; eight "f" digits read -1 and leave the
    // colour as it was.
    const std::string field = at(ColorEditorReadoutRight, ColorEditorReadoutMiddle);
    Lines typing = {"move " + field, "press L " + field, "release L " + field, "frames 2"};
    for (int i = 0; i < 8; ++i)
        typing.push_back("key backspace");
    for (const char* key : {"key 0", "key 0", "key f", "key f", "key 0", "key 0", "key return", "frames 2"})
        typing.push_back(key);
    run(typing);
    EXPECT_EQ(tone(), "00ff00");
    typing = {"move " + field, "press L " + field, "release L " + field, "frames 2"};
    for (int i = 0; i < 8; ++i)
        typing.push_back("key backspace");
    for (int i = 0; i < 8; ++i)
        typing.push_back("key f");
    typing.push_back("key return");
    typing.push_back("frames 2");
    run(typing);
    EXPECT_EQ(tone(), "00ff00");

    // A wheel step on the contrast slider: the colour's contrast is its complement at the tick.
    run({"move " + at(ColorEditorContrastX, ColorEditorContrastY), "wheel 1 " + at(ColorEditorContrastX,
                                                                                    ColorEditorContrastY),
         "frames 2"});
    const double slider =
        std::atof(attr(picker + ".color-frame.contrast-slider.ui-param", "shared-attribute-value").c_str());
    EXPECT_NE(slider, 0.5);
    EXPECT_NEAR(std::atof(attr("ui.palette.Panel", "contrast").c_str()), 1.0 - slider, 1e-4);
}

} // namespace
} // namespace dravelhost::test
