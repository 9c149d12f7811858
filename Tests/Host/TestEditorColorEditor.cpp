// The product's colour editor in the host, opened by a test's pop-up toggle on the main window and
// then driven by injected pointer and key input only: the first colour row ("Panel") is imported
// into the picker; a drag on the field changes the palette colour at the next tick of the
// picker's timer, not before; a typed tone is written at once; a tone that reads -1 is ignored;
// a wheel step on the contrast slider sets the colour's contrast to the slider's complement.
// First: it names ::testing before the host's headers bring their own namespaces in.
#include "ProductControlsTest.h"
#include "bundle/ProductProbe.h"

#include "EditorSession.h"
#include "NativeWindow.h"
#include "WindowSystem.h"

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

class EditorColorEditor : public ProductControlsTest {
protected:
    EditorColorEditor() : ProductControlsTest("dravel-color-editor", DRAVEL_TEST_PRODUCT_PROBE_BUNDLE) { }

    std::string attr(const std::string& path, const char* name)
    {
        char text[256] = "";
        auto probe = fixtureEntry<DravelProductAttrProc>(DRAVEL_PRODUCT_ATTR);
        EXPECT_TRUE(probe != nullptr && probe(session->instance()->editor(), path.c_str(), name, text, sizeof text))
            << path << " " << name;
        return text;
    }

    bool exists(const std::string& path, const char* name)
    {
        char text[256] = "";
        auto probe = fixtureEntry<DravelProductAttrProc>(DRAVEL_PRODUCT_ATTR);
        return probe != nullptr && probe(session->instance()->editor(), path.c_str(), name, text, sizeof text);
    }

    // Opens the editor as a button of the product would, and finds its window and the picker.
    void open()
    {
        auto toggle = fixtureEntry<DravelProductRunEventProc>(DRAVEL_PRODUCT_RUN_EVENT);
        ASSERT_NE(toggle, nullptr);
        const WindowSystem& system = EditorSession::windowSystem();
        const size_t before = system.orderedWindows().size();
        ASSERT_TRUE(toggle(session->instance()->editor(), "ui.main-window", "popup-toggle",
                           "popup-tag=ui:uicolor-editor"));
        session->advanceFrames(4);
        ASSERT_EQ(system.orderedWindows().size(), before + 1);
        for (int serial = 1; serial < 20 && picker.empty(); ++serial) {
            const std::string path = "ui.main-window.popup-" + std::to_string(serial) + ".picker";
            if (exists(path, "color-fill"))
                picker = path;
        }
        ASSERT_FALSE(picker.empty());
        // The front window is the editor's; its top-left relative to the main editor's.
        const NativeWindow* window = system.orderedWindows().front();
        double editorLeft = 0.0, editorTop = 0.0;
        session->editorOrigin(editorLeft, editorTop);
        left = window->frame().x - editorLeft;
        top = system.flipY(window->frame().y + window->frame().height) - editorTop;
    }

    // A point of the colour editor, in the script's coordinates.
    std::string at(double x, double y) const
    {
        return std::to_string(left + x * scale) + " " + std::to_string(top + y * scale);
    }

    std::string tone() { return attr("ui.palette.Panel", "tone"); }

    std::string picker;
    double left = 0.0, top = 0.0;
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
