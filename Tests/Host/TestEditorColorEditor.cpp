// The product's colour editor in the host, opened by a test's pop-up toggle on the main window and
// then driven by injected pointer and key input only: the first colour row ("Panel") is imported
// into the picker; a drag on the field changes the palette colour at the next tick of the
// picker's timer, not before; a typed tone is written at once; a tone that reads -1 is ignored;
// a wheel step on the contrast slider sets the colour's contrast to the slider's complement.
// Opened as the settings window's colour button opens it, its scheme drop-down lists the ten
// factory schemes and a pick applies one; its "Presets" button opens "UI Color Presets" on the
// user's list, and a scheme added there joins the drop-down after the factory ones. The colour
// list, longer than its box, pages by a press on its scroller's track. A drag on the field
// writes the stored theme ("uicolor-palette") once, at its end, not per tick; another instance
// follows with the drag's final colour; an editor closed in the middle of a drag stores it.
// First: it names ::testing before the host's headers bring their own namespaces in.
#include "DrawnControlFinder.h"

#include "SnapshotFolder.h"
#include "ViewSnapshot.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <sys/stat.h>

namespace dravelhost::test {
namespace {

using namespace lumo;

// The editor's parts in units from its window's top-left corner (the picker sits below the
// 24-unit title bar; the field and the parts below it start right of the 240-unit list).
constexpr double ColorEditorFieldLeft = 248;
constexpr double ColorEditorFieldTop = 24 + 8;
constexpr double ColorEditorReadoutRight = 248 + 14 + 78;
constexpr double ColorEditorReadoutMiddle = 24 + 268 + 10;
constexpr double ColorEditorContrastX = 248 + 64 + 65;
constexpr double ColorEditorContrastY = 24 + 268 + 22 + 10;
// The scheme row at the editor's lower right: the drop-down above the "Presets" button.
constexpr double ColorEditorSchemesX = 448 + 58;
constexpr double ColorEditorSchemesTop = 292;
constexpr double ColorEditorSchemeMenuY = ColorEditorSchemesTop + 12;
constexpr double ColorEditorPresetsY = ColorEditorSchemesTop + 28 + 12;
// The colour list: 240 × 320 at L6 T8 of the picker, its scroller the rightmost 22 units, with an
// arrow button 22 units high at each end of its track.
constexpr double ColorEditorListLeft = 6;
constexpr double ColorEditorListTop = 24 + 8;
constexpr double ColorEditorListHeight = 320;
constexpr double ColorEditorListTrackX = 6 + 240 - 11;
// The settings window's colour button (the colour-scheme row at L96 T298 below its title bar).
constexpr double ColorEditorSettingsEditX = 96 + 232 + 14;
constexpr double ColorEditorSettingsEditY = 24 + 298 + 12;
// The drop-down's rows, 17 units apart, the first centred 8 units below the list's top.
constexpr double ColorEditorMenuRowStep = 17;
constexpr double ColorEditorMenuFirstRow = 8;
// The preset window's "+" button: 28 × 24 at L4 T4 of the 32-unit row along its bottom.
constexpr double ColorEditorAddX = 4 + 14;
constexpr double ColorEditorAddFromBottom = 32 - 4 - 12;

class EditorColorEditor : public DrawnControlTest {
protected:
    EditorColorEditor() : DrawnControlTest("dravel-color-editor") { }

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
        colorEditor = popup;
        picker = popup + ".picker";
    }

    std::string tone() { return attr("ui.palette.Panel", "tone"); }

    // The window the view at owner opened last: its "popup-N" child holding the attribute probe
    // on the part, or "" when there is none.
    std::string openedBy(const std::string& owner, const std::string& part, const char* probe)
    {
        std::string found, value;
        for (int serial = 1; serial < 40; ++serial) {
            const std::string path = owner + ".popup-" + std::to_string(serial);
            if (probeAttr(path + part, probe, value))
                found = path;
        }
        return found;
    }

    // The colour editor opened as the product opens it: by a click on the settings window's
    // colour button. Leaves the editor's window in front and its path in editor.
    void openFromSettings()
    {
        std::string settings;
        ASSERT_NO_FATAL_FAILURE(openPopup("ui:win-global-settings", "", ".c.color-scheme.selector", "title", settings));
        const size_t before = windowCount();
        clickFront(ColorEditorSettingsEditX, ColorEditorSettingsEditY);
        session->advanceFrames(4);
        ASSERT_EQ(windowCount(), before + 1);
        editor = openedBy(settings + ".c.color-scheme.edit", ".picker", "color-fill");
        ASSERT_FALSE(editor.empty());
        settingsSelector = settings + ".c.color-scheme.selector";
    }

    // Opens the editor's scheme drop-down from the editor's window in front: the column of its
    // rows (script coordinates) and the list window's top-left. The list opens above or below the
    // selector, wherever it has room, so its rows are found from its own window.
    void openSchemeMenu(std::string& x, double& listLeft, double& listTop)
    {
        double left = 0, top = 0;
        frontOrigin(left, top);
        x = std::to_string(left + ColorEditorSchemesX * scale);
        const std::string menu = std::to_string(top + ColorEditorSchemeMenuY * scale);
        const size_t before = windowCount();
        run({"move " + x + " " + menu, "frames 1", "press L " + x + " " + menu, "release L " + x + " " + menu,
             "wait 300"});
        ASSERT_EQ(windowCount(), before + 1);
        frontOrigin(listLeft, listTop);
    }

    // Opens the editor's scheme drop-down and clicks its row (0 the first); the editor's window
    // is in front before and after.
    void pickScheme(int row)
    {
        const size_t before = windowCount();
        std::string x;
        double listLeft = 0, listTop = 0;
        ASSERT_NO_FATAL_FAILURE(openSchemeMenu(x, listLeft, listTop));
        const std::string rowY =
            std::to_string(listTop + (ColorEditorMenuFirstRow + row * ColorEditorMenuRowStep) * scale);
        run({"move " + x + " " + rowY, "frames 2", "press L " + x + " " + rowY, "release L " + x + " " + rowY,
             "frames 6"});
        EXPECT_EQ(windowCount(), before);
    }

    // Clicks the editor's "Presets" button: the path of the window it opens.
    void openPresets(std::string& presets)
    {
        const size_t before = windowCount();
        clickFront(ColorEditorSchemesX, ColorEditorPresetsY);
        session->advanceFrames(4);
        ASSERT_EQ(windowCount(), before + 1);
        presets = openedBy(editor + ".schemes.presets", ".c.presets", "placement");
        ASSERT_FALSE(presets.empty());
    }

    bool runOnEditor(const std::string& path, const char* event)
    {
        auto run = fixtureEntry<DravelProductRunEventProc>(DRAVEL_PRODUCT_RUN_EVENT);
        return run != nullptr && run(session->instance()->editor(), path.c_str(), event, "");
    }

    // The file the theme is stored in, "" while there is none (the embedded default is used).
    std::filesystem::path storedThemeFile()
    {
        for (const auto& entry : std::filesystem::recursive_directory_iterator(prefs))
            if (entry.path().filename() == "uicolor-palette")
                return entry.path();
        return {};
    }

    // Inode and modification time of the stored theme: the store replaces the file on every
    // write, so a new stamp is a new write. Empty while there is no file.
    std::string storedThemeStamp()
    {
        const std::filesystem::path file = storedThemeFile();
        struct stat info {};
        if (file.empty() || ::stat(file.c_str(), &info) != 0)
            return {};
        return std::to_string(info.st_ino) + ":" + std::to_string(info.st_mtim.tv_sec) + "."
            + std::to_string(info.st_mtim.tv_nsec);
    }

    // The field points of a drag, in units from the editor window's top-left corner; each makes
    // a different tone, each dark enough for the panels under the grey scheme's light text.
    std::vector<std::string> dragPoints() const
    {
        std::vector<std::string> points;
        for (int i = 0; i < 5; ++i)
            points.push_back(at(ColorEditorFieldLeft + 20 + 40 * i, ColorEditorFieldTop + 100 + 30 * i));
        return points;
    }

    // Presses on the first point and moves through the rest with a tick after each, the button
    // kept down; the tones the ticks wrote, in order.
    std::vector<std::string> dragWithoutRelease(const std::vector<std::string>& points)
    {
        std::vector<std::string> tones;
        run({"move " + points[0], "press L " + points[0], "frames 2"});
        tones.push_back(tone());
        for (size_t i = 1; i < points.size(); ++i) {
            run({"move " + points[i], "frames 2"});
            tones.push_back(tone());
        }
        return tones;
    }

    // The Panel tone in another editor.
    std::string toneIn(EditorSession& other)
    {
        char text[256] = "";
        auto probe = fixtureEntry<DravelProductAttrProc>(DRAVEL_PRODUCT_ATTR);
        EXPECT_NE(probe, nullptr);
        if (probe == nullptr || !probe(other.instance()->editor(), "ui.palette.Panel", "tone", text, sizeof text))
            return "<missing>";
        return text;
    }

    std::string editor, settingsSelector;

    std::string picker, colorEditor;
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

    // A tone typed into the read-out is written at once; eight "f" digits are no tone: the colour
    // stays, the field shows its tone again, and a message says why.
    const std::string field = at(ColorEditorReadoutRight, ColorEditorReadoutMiddle);
    Lines typing = {"move " + field, "press L " + field, "release L " + field, "frames 2"};
    for (int i = 0; i < 8; ++i)
        typing.push_back("key backspace");
    for (const char* key : {"key 0", "key 0", "key 6", "key 0", "key 0", "key 0", "key return", "frames 2"})
        typing.push_back(key);
    run(typing);
    EXPECT_EQ(tone(), "006000");
    typing = {"move " + field, "press L " + field, "release L " + field, "frames 2"};
    for (int i = 0; i < 8; ++i)
        typing.push_back("key backspace");
    for (int i = 0; i < 8; ++i)
        typing.push_back("key f");
    typing.push_back("key return");
    typing.push_back("frames 2");
    const size_t windows = windowCount();
    run(typing);
    EXPECT_EQ(tone(), "006000");
    EXPECT_EQ(attr(picker + ".color-frame.editbox.readout", "title"), "006000");
    ASSERT_EQ(windowCount(), windows + 1) << "the refusal is not told";
    ASSERT_NO_FATAL_FAILURE(clickDrawn(lastWindow() + ".content.buttons.close"));
    ASSERT_EQ(framesUntilWindows(windows), windows) << "the message stays";

    // A wheel step on the contrast slider: the colour's contrast is its complement at the tick.
    run({"move " + at(ColorEditorContrastX, ColorEditorContrastY), "wheel 1 " + at(ColorEditorContrastX,
                                                                                    ColorEditorContrastY),
         "frames 2"});
    const double slider =
        std::atof(attr(picker + ".color-frame.contrast-slider.ui-param", "shared-attribute-value").c_str());
    EXPECT_NE(slider, 0.5);
    EXPECT_NEAR(std::atof(attr("ui.palette.Panel", "contrast").c_str()), 1.0 - slider, 1e-4);
}

// Every tick of a drag shows its colour at once, but the stored theme is written only when the
// drag ends, once; idle ticks after it write nothing more.
TEST_F(EditorColorEditor, AFieldDragStoresTheThemeOnceAtItsEnd)
{
    ASSERT_NO_FATAL_FAILURE(open());
    ASSERT_EQ(tone(), "454545");
    const std::string before = storedThemeStamp();
    const std::vector<std::string> points = dragPoints();
    const std::vector<std::string> tones = dragWithoutRelease(points);
    for (size_t i = 0; i < tones.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_NE(tones[i], i == 0 ? std::string("454545") : tones[i - 1]) << "each tick shows its tone";
    }
    EXPECT_EQ(storedThemeStamp(), before) << "written during the drag";

    run({"release L " + points.back(), "frames 2"});
    const std::string written = storedThemeStamp();
    ASSERT_FALSE(written.empty()) << "the drag's end stored the theme";
    EXPECT_NE(written, before);
    run({"frames 8"});
    EXPECT_EQ(storedThemeStamp(), written) << "written again after the drag";
    EXPECT_EQ(tone(), tones.back());

    // An editor opened afterwards reads the drag's colour from the store.
    session->close();
    ASSERT_TRUE(openSession()) << session->error();
    session->advanceFrames(4);
    EXPECT_EQ(tone(), tones.back());
}

// Steps on the contrast slider, each applied at the next tick, are stored together at the first
// tick that finds nothing to apply.
TEST_F(EditorColorEditor, ContrastStepsAreStoredAtTheFirstIdleTick)
{
    ASSERT_NO_FATAL_FAILURE(open());
    const std::string before = storedThemeStamp();
    const std::string slider = at(ColorEditorContrastX, ColorEditorContrastY);
    run({"move " + slider, "frames 2"});
    std::string contrast = attr("ui.palette.Panel", "contrast");
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        run({"wheel 1 " + slider, "frames 1"});
        const std::string now = attr("ui.palette.Panel", "contrast");
        EXPECT_NE(now, contrast) << "the tick applied the step";
        contrast = now;
        EXPECT_EQ(storedThemeStamp(), before) << "stored while the steps came";
    }
    run({"frames 2"});
    const std::string written = storedThemeStamp();
    EXPECT_NE(written, before);
    run({"frames 4"});
    EXPECT_EQ(storedThemeStamp(), written);
    EXPECT_EQ(attr("ui.palette.Panel", "contrast"), contrast);
}

// A second instance follows the stored theme: during the drag it keeps the colour it had, and
// after the drag it shows the drag's final colour.
TEST_F(EditorColorEditor, AnotherInstanceSeesTheColourAtTheDragsEnd)
{
    auto other = std::make_unique<EditorSession>(log, effect(), loop, &clock, nullptr);
    ASSERT_TRUE(other->open()) << other->error();
    other->advanceFrames(4);
    ASSERT_EQ(toneIn(*other), "454545");
    ASSERT_NO_FATAL_FAILURE(open());

    const std::vector<std::string> points = dragPoints();
    const std::vector<std::string> tones = dragWithoutRelease(points);
    ASSERT_NE(tones.back(), "454545");
    other->advanceFrames(2);
    EXPECT_EQ(toneIn(*other), "454545") << "the other instance followed a tick of the drag";

    run({"release L " + points.back(), "frames 2"});
    other->advanceFrames(4);
    EXPECT_EQ(toneIn(*other), tones.back());
    EXPECT_EQ(tone(), tones.back());
    other->close();
}

// The editor closed while the button is still down, right after a tick wrote a tone: the tone is
// stored on the way out, and the next editor opens with it.
TEST_F(EditorColorEditor, ClosingTheEditorMidDragStoresTheColour)
{
    ASSERT_NO_FATAL_FAILURE(open());
    const std::string before = storedThemeStamp();
    const std::vector<std::string> tones = dragWithoutRelease(dragPoints());
    ASSERT_NE(tones.back(), "454545");
    EXPECT_EQ(storedThemeStamp(), before);

    session->close();
    EXPECT_NE(storedThemeStamp(), before) << "the close stored the theme";
    ASSERT_TRUE(openSession()) << session->error();
    session->advanceFrames(4);
    EXPECT_EQ(tone(), tones.back());
}

// The colour editor's window closed in the middle of a drag, the editor left open: the picker
// stores the tone as it goes, and the palette keeps it.
TEST_F(EditorColorEditor, ClosingTheColourEditorMidDragStoresTheColour)
{
    ASSERT_NO_FATAL_FAILURE(open());
    const std::string before = storedThemeStamp();
    const std::vector<std::string> tones = dragWithoutRelease(dragPoints());
    ASSERT_NE(tones.back(), "454545");
    EXPECT_EQ(storedThemeStamp(), before);

    ASSERT_TRUE(runOnEditor(colorEditor, "close-window"));
    session->advanceFrames(4);
    EXPECT_NE(storedThemeStamp(), before) << "the window's close stored the theme";
    EXPECT_EQ(tone(), tones.back());
}

TEST_F(EditorColorEditor, TheSchemeDropDownListsTheTenSchemesAndAPickAppliesOne)
{
    ASSERT_NO_FATAL_FAILURE(openFromSettings());
    const std::string selector = editor + ".schemes.selector";
    // The stores and the registry the settings window passed reach the drop-down.
    EXPECT_EQ(attr(selector, "store-name"), "uicolor-presets");
    EXPECT_EQ(attr(selector, "store-name-user"), "uicolor-presets-user");
    EXPECT_EQ(attr(selector, "param-registry"), "plugin.param-registry-uicolor");
    ASSERT_EQ(tone(), "454545");

    // Rows in the factory order: the fourth is "Red", the last "Beige Soft"; each pick recolours
    // the palette, the picker imports the new tone, and the settings window's drop-down follows.
    ASSERT_NO_FATAL_FAILURE(pickScheme(3));
    EXPECT_EQ(attr(selector, "title"), "Red");
    EXPECT_EQ(attr(settingsSelector, "title"), "Red");
    const std::string red = tone();
    EXPECT_NE(red, "454545");
    EXPECT_EQ(attr(editor + ".picker.color-frame.editbox.readout", "title"), red);
    ASSERT_TRUE(writeViewSnapshot(*EditorSession::windowSystem().orderedWindows().front()->contentView(),
                                  testsupport::snapshotPath("ColorEditor", "red-scheme.png")));

    ASSERT_NO_FATAL_FAILURE(pickScheme(9));
    EXPECT_EQ(attr(selector, "title"), "Beige Soft");
    EXPECT_NE(tone(), red);
    ASSERT_NO_FATAL_FAILURE(pickScheme(0));
    EXPECT_EQ(attr(selector, "title"), "Gray");
    EXPECT_EQ(tone(), "454545");
}

TEST_F(EditorColorEditor, PresetsOpensTheUserListWhoseSchemesJoinTheDropDown)
{
    ASSERT_NO_FATAL_FAILURE(openFromSettings());
    ASSERT_NO_FATAL_FAILURE(pickScheme(1));
    ASSERT_EQ(attr(editor + ".schemes.selector", "title"), "Blue");
    const std::string blue = tone();

    std::string presets;
    ASSERT_NO_FATAL_FAILURE(openPresets(presets));
    EXPECT_EQ(attr(presets, "title"), "UI Color Presets");
    EXPECT_EQ(attr(presets, "store-name"), "uicolor-presets-user");
    EXPECT_EQ(attr(presets, "param-registry"), "plugin.param-registry-uicolor");
    EXPECT_EQ(attr(presets, "is-global-data"), "true");

    // "+" stores the current scheme (Blue) as the user's first preset.
    double left = 0, top = 0;
    frontOrigin(left, top);
    const lumo::NativeRect frame = EditorSession::windowSystem().orderedWindows().front()->frame();
    clickFront(ColorEditorAddX, frame.height / scale - ColorEditorAddFromBottom);
    session->advanceFrames(6);
    ASSERT_TRUE(writeViewSnapshot(*EditorSession::windowSystem().orderedWindows().front()->contentView(),
                                  testsupport::snapshotPath("ColorEditor", "ui-color-presets.png")));
    EXPECT_TRUE(runOnEditor(presets, "close-window"));
    session->advanceFrames(4);

    // Back in the editor: Gray, then the user's row after the ten (the separator between them is
    // a thin line, not a row) gives Blue again.
    ASSERT_NO_FATAL_FAILURE(pickScheme(0));
    ASSERT_EQ(tone(), "454545");
    ASSERT_NO_FATAL_FAILURE(pickScheme(10));
    EXPECT_EQ(tone(), blue);
    EXPECT_EQ(attr(editor + ".schemes.selector", "title"), "Blue");
}

// Before the user stores a scheme the user's list is empty: "UI Color Presets" shows "<no items>"
// in its first row, drawn neither selected nor in the selection's colours, not a selected blank
// row.
TEST_F(EditorColorEditor, AnEmptyUserListShowsNoItemsAndSelectsNothing)
{
    ASSERT_NO_FATAL_FAILURE(openFromSettings());
    std::string presets;
    ASSERT_NO_FATAL_FAILURE(openPresets(presets));
    double left = 0, top = 0;
    frontOrigin(left, top);
    run({"move " + std::to_string(left + 200 * scale) + " " + std::to_string(top + 12 * scale), "frames 4"});
    const std::shared_ptr<NativeView> content = EditorSession::windowSystem().orderedWindows().front()->contentView();
    ASSERT_NE(content, nullptr);
    const PixelSurface shot = composeView(*content);
    ASSERT_TRUE(writeViewSnapshot(*content, testsupport::snapshotPath("ColorEditor", "ui-color-presets-empty.png")));
    const unsigned long selection = std::strtoul(attr("ui.palette.Selection", "tone").c_str(), nullptr, 16);
    // The list: the window's width below the 24-unit title bar and the 20-unit heading, its first
    // row 17 units high, the 32-unit button row below it.
    const int x1 = static_cast<int>(400 * scale), y0 = static_cast<int>(44 * scale);
    const int rowEnd = static_cast<int>((44 + 17) * scale), y1 = static_cast<int>((360 - 32) * scale);
    int darkest = 3 * 255, ink = 0, selected = 0;
    for (int y = y0; y < rowEnd; ++y)
        for (int x = 0; x < x1; ++x) {
            const unsigned char* p = shot.pixelAt(x, y);
            darkest = std::min(darkest, p[0] + p[1] + p[2]);
        }
    for (int y = y0; y < y1; ++y)
        for (int x = 0; x < x1; ++x) {
            const unsigned char* p = shot.pixelAt(x, y);
            ink += y < rowEnd && p[0] + p[1] + p[2] >= darkest + 3 * 30 ? 1 : 0;
            selected += p[0] == (selection >> 16 & 255) && p[1] == (selection >> 8 & 255) && p[2] == (selection & 255);
        }
    EXPECT_GT(ink, 20) << "the first row shows a text";
    EXPECT_EQ(selected, 0) << "no row is drawn selected";
    EXPECT_TRUE(runOnEditor(presets, "close-window"));
    session->advanceFrames(4);
}

// More schemes than the drop-down shows at once (13 rows): the ten, the separator and eight of
// the user's. The list scrolls by the wheel to its end, where the user's last scheme is picked.
TEST_F(EditorColorEditor, ALongSchemeDropDownScrollsToItsLastRow)
{
    ASSERT_NO_FATAL_FAILURE(openFromSettings());
    const auto storeCurrent = [&](int times) {
        const size_t before = windowCount();
        std::string presets;
        ASSERT_NO_FATAL_FAILURE(openPresets(presets));
        const lumo::NativeRect frame = EditorSession::windowSystem().orderedWindows().front()->frame();
        for (int i = 0; i < times; ++i) {
            clickFront(ColorEditorAddX, frame.height / scale - ColorEditorAddFromBottom);
            session->advanceFrames(4);
        }
        EXPECT_TRUE(runOnEditor(presets, "close-window"));
        session->advanceFrames(4);
        ASSERT_EQ(windowCount(), before);
    };
    ASSERT_NO_FATAL_FAILURE(storeCurrent(7));
    ASSERT_NO_FATAL_FAILURE(pickScheme(3));
    const std::string red = tone();
    ASSERT_NE(red, "454545");
    ASSERT_NO_FATAL_FAILURE(storeCurrent(1));
    ASSERT_NO_FATAL_FAILURE(pickScheme(0));
    ASSERT_EQ(tone(), "454545");

    // Open the drop-down; wheel steps over it bring its end into view; the last row is Red.
    const size_t before = windowCount();
    std::string x;
    double listLeft = 0, listTop = 0;
    ASSERT_NO_FATAL_FAILURE(openSchemeMenu(x, listLeft, listTop));
    const lumo::NativeRect frame = EditorSession::windowSystem().orderedWindows().front()->frame();
    EXPECT_LT(frame.height / scale, 16 * ColorEditorMenuRowStep) << "the list shows fewer rows than it holds";
    const std::string middle = std::to_string(listTop + frame.height / scale / 2 * scale);
    Lines wheel = {"move " + x + " " + middle, "frames 1"};
    for (int i = 0; i < 10; ++i)
        wheel.push_back("wheel -1 " + x + " " + middle);
    wheel.push_back("frames 2");
    run(wheel);
    ASSERT_TRUE(writeDisplaySnapshot(EditorSession::windowSystem(),
                                     testsupport::snapshotPath("ColorEditor", "long-scheme-list.png")));
    const std::string last = std::to_string(listTop + (frame.height / scale - 9) * scale);
    run({"move " + x + " " + last, "frames 2", "press L " + x + " " + last, "release L " + x + " " + last,
         "frames 6"});
    EXPECT_EQ(windowCount(), before);
    EXPECT_EQ(tone(), red);
}

TEST_F(EditorColorEditor, TheColourListPagesByAPressOnItsScrollerTrack)
{
    ASSERT_NO_FATAL_FAILURE(open());
    const std::string list = picker + ".color-selector.list";
    const auto number = [&](const char* name) { return std::atof(attr(list, name).c_str()); };
    // The rows overflow the box: the bar shows part of them, from the top.
    const double ratio = number("ratio-y");
    ASSERT_GT(ratio, 0.2);
    ASSERT_LT(ratio, 0.9);
    EXPECT_EQ(number("offset-y"), 0.0);
    EXPECT_EQ(attr(list + ".scroller-v.bar", "is-vertical"), "true");

    // A press on the track near the bottom, above the arrow button, pages by 0.9 of what the box
    // shows.
    const std::string track = at(ColorEditorListTrackX, ColorEditorListTop + ColorEditorListHeight - 30);
    run({"move " + track, "press L " + track, "release L " + track, "frames 2"});
    EXPECT_NEAR(number("offset-y"), 0.9 * ratio, 1e-4);

    // The top row is now "Action (alternate)", which was below the box: a click on it makes the
    // picker edit that colour, whose tone the read-out then shows and a typed tone changes.
    ASSERT_TRUE(writeViewSnapshot(*EditorSession::windowSystem().orderedWindows().front()->contentView(),
                                  testsupport::snapshotPath("ColorEditor", "colour-list-paged.png")));
    const std::string topRow = at(ColorEditorListLeft + 60, ColorEditorListTop + 6);
    run({"move " + topRow, "frames 1", "press L " + topRow, "release L " + topRow, "frames 2"});
    const std::string readout = picker + ".color-frame.editbox.readout";
    EXPECT_EQ(attr(readout, "title"), attr("ui.palette.ActionAlt", "tone"));
    EXPECT_NE(attr(readout, "title"), tone());
    const std::string field = at(ColorEditorReadoutRight, ColorEditorReadoutMiddle);
    Lines typing = {"move " + field, "press L " + field, "release L " + field, "frames 2"};
    for (int i = 0; i < 8; ++i)
        typing.push_back("key backspace");
    for (const char* key : {"key 1", "key 2", "key 3", "key 4", "key 5", "key 6", "key return", "frames 2"})
        typing.push_back(key);
    run(typing);
    EXPECT_EQ(attr("ui.palette.ActionAlt", "tone"), "123456");
    EXPECT_EQ(tone(), "454545");
}

// The hue of a colour in degrees (0 to 360), and the distance of two hues around the circle.
double hueDegrees(int r, int g, int b)
{
    const int high = std::max({r, g, b}), low = std::min({r, g, b});
    if (high == low)
        return 0;
    const double d = high - low;
    double h = high == r ? (g - b) / d : high == g ? 2 + (b - r) / d : 4 + (r - g) / d;
    h *= 60;
    return h < 0 ? h + 360 : h;
}

double hueApart(double a, double b)
{
    const double d = std::fabs(a - b);
    return std::min(d, 360 - d);
}

double toneHue(const std::string& tone)
{
    const unsigned long v = std::strtoul(tone.c_str(), nullptr, 16);
    return hueDegrees(static_cast<int>(v >> 16 & 255), static_cast<int>(v >> 8 & 255), static_cast<int>(v & 255));
}

// The colour editor's hue strip: tones typed into the picker's read-out, and the strip's picture
// without its marker.
class EditorHueStrip : public EditorColorEditor {
protected:
    void typeTone(const std::string& typed)
    {
        const std::string field = at(ColorEditorReadoutRight, ColorEditorReadoutMiddle);
        const size_t windows = windowCount();
        Lines typing = {"move " + field, "press L " + field, "release L " + field, "frames 2"};
        for (int i = 0; i < 8; ++i)
            typing.push_back("key backspace");
        for (const char c : typed)
            typing.push_back(std::string("key ") + c);
        typing.push_back("key return");
        typing.push_back("frames 2");
        run(typing);
        ASSERT_EQ(tone(), typed);
        // The field's on-screen keyboard closes with it.
        ASSERT_EQ(framesUntilWindows(windows), windows);
    }

    // The strip as drawn, without its marker: its box and its picture.
    void stripAsDrawn(PixelBox& strip, PixelSurface& shot)
    {
        auto set = fixtureEntry<DravelProductSetProc>(DRAVEL_PRODUCT_SET);
        ASSERT_NE(set, nullptr);
        strip = drawnBoxInPlace(picker + ".spec-frame.spec");
        ASSERT_GT(strip.height(), 200);
        set(session->instance()->editor(), (picker + ".spec-frame.spec.selector").c_str(), "opacity", "0");
        session->advanceFrames(2);
        shot = frontPicture();
        set(session->instance()->editor(), (picker + ".spec-frame.spec.selector").c_str(), "opacity", "1");
        session->advanceFrames(2);
    }

    static double hueAt(const PixelSurface& shot, int x, int y)
    {
        const unsigned char* p = shot.pixelAt(x, y);
        return hueDegrees(p[0], p[1], p[2]);
    }
};

// Pressed at several heights where the strip is drawn, the colour takes the hue drawn there; the
// hue's marker then stands where that hue is drawn. A saturated colour first, so that its hue
// shows, and a dark one, so that the panel's writing stays readable on every hue.
TEST_F(EditorHueStrip, APressOnTheStripSetsTheHueDrawnThere)
{
    ASSERT_NO_FATAL_FAILURE(open());
    ASSERT_NO_FATAL_FAILURE(typeTone("4d1414"));
    const size_t windows = windowCount();
    PixelBox strip;
    PixelSurface shot;
    ASSERT_NO_FATAL_FAILURE(stripAsDrawn(strip, shot));
    const int x = static_cast<int>(strip.centreX());
    for (const double share : {0.08, 0.25, 0.4, 0.55, 0.7, 0.9}) {
        const int y = strip.top + static_cast<int>(share * strip.height());
        const double drawn = hueAt(shot, x, y);
        SCOPED_TRACE("at " + std::to_string(share) + " of the strip, drawn hue " + std::to_string(drawn));
        const std::string at = frontPoint(x, y);
        run({"move " + at, "frames 1", "press L " + at, "release L " + at, "frames 3"});
        ASSERT_EQ(windowCount(), windows) << "the hue was refused";
        const std::string set = tone();
        EXPECT_LT(hueApart(toneHue(set), drawn), 4.0) << set;
        const PixelBox marker = drawnBoxInPlace(picker + ".spec-frame.spec.selector");
        ASSERT_FALSE(marker.empty());
        EXPECT_NEAR(marker.centreY(), y, 2.0 * scale) << "the marker stands elsewhere";
    }
}

// A stored colour's marker stands on its hue: dark tones typed in the read-out, each of a hue far
// from the others, put the marker where the strip draws that hue.
TEST_F(EditorHueStrip, TheMarkerOfAToneStandsOnItsHue)
{
    ASSERT_NO_FATAL_FAILURE(open());
    PixelBox strip;
    PixelSurface shot;
    ASSERT_NO_FATAL_FAILURE(stripAsDrawn(strip, shot));
    const int x = static_cast<int>(strip.centreX());
    for (const char* tone : {"4d4d10", "104d20", "10384d", "28104d", "4d1040", "4d2810"}) {
        SCOPED_TRACE(tone);
        ASSERT_NO_FATAL_FAILURE(typeTone(tone));
        const PixelBox marker = drawnBoxInPlace(picker + ".spec-frame.spec.selector");
        ASSERT_FALSE(marker.empty());
        const int y = static_cast<int>(std::lround(marker.centreY()));
        ASSERT_GE(y, strip.top);
        ASSERT_LT(y, strip.bottom);
        EXPECT_LT(hueApart(hueAt(shot, x, y), toneHue(tone)), 4.0) << "the marker stands on another hue";
    }
}

} // namespace
} // namespace dravelhost::test
