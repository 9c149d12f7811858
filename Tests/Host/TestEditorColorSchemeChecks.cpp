// Colour schemes the editor must not take, reaching it every way a scheme does: the user's list of
// schemes ("uicolor-presets-user", as a preferences folder copied from elsewhere would hold it),
// picked from the settings' drop-down and activated in "UI Color Presets", a scheme file loaded,
// and the theme stored for the editor. Each scheme is the product's own grey one, saved by the
// editor, with every colour's contrast made NaN, every opacity 0 or every brightness -100. Each
// way refuses it and says so in a window; the picture stays as it was (the Settings button's
// caption readable), and nothing is stored; so is a scheme whose selected rows hide their text, or
// whose disabled text is drawn in no opacity. A scheme made deliberately darker (every brightness
// down by 8) is taken from the list and stored.
// First: it names ::testing before the host's headers bring their own namespaces in.
#include "DrawnTextFinder.h"
#include "PresetFileBytes.h"
#include "UserSchemeStore.h"

#include "CAppDataGlobal.h"
#include "CAppDataLocal.h"
#include "CAudioPreset.h"
#include "CAudioPresetBank.h"
#include "CDynamicColorData.h"
#include "CFileReplacer.h"
#include "CMemoryReader.h"
#include "CWriteSeqBuffer.h"
#include "FileChooser.h"

#include <cmath>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <limits>
#include <string>
#include <vector>

namespace dravelhost::test {
namespace {

using namespace lumo;
namespace fs = std::filesystem;

// What a scheme does to every colour record of the grey one, or to the one record named.
struct SchemeChange {
    const char* name;
    double brightness; // NaN: kept
    double contrast;   // NaN: made NaN; 0.5: kept
    double opacity;    // NaN: kept
    const char* record = nullptr;
    int tone = -2; // -2: kept
};

const double Keep = std::numeric_limits<double>::quiet_NaN();
const SchemeChange NaNContrast{"NaN", Keep, std::numeric_limits<double>::quiet_NaN(), Keep};
const SchemeChange Faded{"Faded", Keep, 0.5, 0.0};
const SchemeChange Dark{"Dark", -100.0, 0.5, Keep};
const SchemeChange Deep{"Deep", -8.0, 0.5, Keep};
// Selected rows drawn in their text's own colour, and disabled text drawn in none.
const SchemeChange SelectionAsText{"SelectionAsText", Keep, 0.5, Keep, "Selection", 0xE6E6E6};
const SchemeChange FadedDisabledText{"FadedDisabledText", Keep, 0.5, 0.0, "DisabledText"};

std::string bytesOf(const CBuffer<unsigned char, 48>& buffer)
{
    return std::string(reinterpret_cast<const char*>(buffer.getPtr()), static_cast<size_t>(buffer.getCapacity()));
}

int32_t readI32(const std::string& bytes, size_t at)
{
    uint32_t value = 0;
    for (int i = 0; i < 4; ++i)
        value |= static_cast<uint32_t>(static_cast<unsigned char>(bytes[at + i])) << (8 * i);
    return static_cast<int32_t>(value);
}

void writeF64(std::string& bytes, size_t at, double value)
{
    std::memcpy(&bytes[at], &value, 8);
}

// The theme form inside bytes: version 1, then its records in key order, the first "Action".
// Where it starts and ends; false when there is none.
bool findTheme(const std::string& bytes, size_t& start, size_t& end)
{
    const std::string head = std::string("\x01\0\0\0\x06\0\0\0", 8) + "Action";
    start = bytes.find(head);
    if (start == std::string::npos)
        return false;
    size_t at = start + 4;
    while (at + 4 <= bytes.size()) {
        const int32_t length = readI32(bytes, at);
        at += 4;
        if (length == 0) {
            end = at;
            return true;
        }
        at += static_cast<size_t>(length) + 3 * 8 + 3 * 4;
    }
    return false;
}

// The theme form inside bytes with every record, or the one named, changed; the same length.
// False when there is no theme or no such record.
bool changeTheme(std::string& bytes, const SchemeChange& change)
{
    size_t start = 0, end = 0;
    if (!findTheme(bytes, start, end))
        return false;
    bool changed = false;
    for (size_t at = start + 4; at < end - 4;) {
        const int32_t length = readI32(bytes, at);
        const size_t numbers = at + 4 + static_cast<size_t>(length);
        const size_t next = numbers + 3 * 8 + 3 * 4;
        if (change.record != nullptr && bytes.substr(at + 4, static_cast<size_t>(length)) != change.record) {
            at = next;
            continue;
        }
        changed = true;
        if (change.tone != -2)
            std::memcpy(&bytes[numbers + 3 * 8], &change.tone, 4);
        if (!std::isnan(change.brightness))
            writeF64(bytes, numbers, change.brightness);
        if (std::isnan(change.contrast) || change.contrast != 0.5)
            writeF64(bytes, numbers + 8, change.contrast);
        if (!std::isnan(change.opacity))
            writeF64(bytes, numbers + 16, change.opacity);
        at = next;
    }
    return changed;
}

class EditorColorSchemeChecks : public DrawnTextTest {
protected:
    EditorColorSchemeChecks() : DrawnTextTest("dravel-scheme-checks") { }

    void TearDown() override
    {
        DrawnControlTest::TearDown();
        AppDataGlobal.reset();
        AppDataLocal.reset();
    }

    // The product's grey scheme as the settings' Save writes it.
    void saveGrey(CAudioPreset& grey)
    {
        std::string settings;
        ASSERT_NO_FATAL_FAILURE(openByChain("title-frame.settings-button", settings));
        const fs::path file = prefs / "grey.ccf";
        EditorSession::windowSystem().fileChooser().queueChoice(file.string());
        ASSERT_NO_FATAL_FAILURE(clickDrawn(settings + ".c.color-scheme.save"));
        session->advanceFrames(4);
        ASSERT_EQ(grey.load(CString(file.string().c_str())), 0);
    }

    // The grey scheme with the change, under its name.
    static void changed(const CAudioPreset& grey, const SchemeChange& change, CAudioPreset& out)
    {
        out = grey;
        out.name = CString("QLUS:") + change.name;
        int themes = 0;
        for (auto it = out.items.begin(); it != out.items.end(); ++it) {
            std::string bytes = bytesOf(it.value().data);
            if (!changeTheme(bytes, change))
                continue;
            ++themes;
            it.value().data.allocinit(static_cast<int>(bytes.size()));
            std::memcpy(it.value().data.getPtr(), bytes.data(), bytes.size());
        }
        EXPECT_EQ(themes, 1);
    }

    // The scheme as a file, as the settings' Save writes one.
    static void writeScheme(const CAudioPreset& scheme, const fs::path& file)
    {
        const std::string bytes = presetFileBytes(scheme);
        ASSERT_FALSE(bytes.empty());
        apptest::writeFileBytes(file, bytes);
    }

    // The scheme as the only preset of the user's list, and as a scheme file; then the editor
    // opens again on what is stored.
    void storeAndReopen(const CAudioPreset& scheme, const fs::path& file)
    {
        session->close();
        CAudioPresetBank::CBankList banks;
        banks.add().name = CString("Bank");
        banks[0].presets.add() = scheme;
        ASSERT_TRUE(storeUserSchemes(banks));
        ASSERT_NO_FATAL_FAILURE(writeScheme(scheme, file));
        ASSERT_TRUE(openSession()) << session->error();
        session->advanceFrames(4);
    }

    // The bytes of the store's file of that name, "" while there is none.
    std::string storedFile(const char* name)
    {
        for (const auto& entry : fs::recursive_directory_iterator(prefs))
            if (entry.path().filename() == name)
                return apptest::fileBytes(entry.path());
        return {};
    }

    // How "Settings" stands out of its button in the main window: the largest difference (R, G
    // and B summed) between the picture with its caption and without; 0 when it shows nothing.
    int settingsInk()
    {
        auto set = fixtureEntry<DravelProductSetProc>(DRAVEL_PRODUCT_SET);
        const char* caption = "ui.main-window.title-frame.settings-button.caption";
        if (set == nullptr || !set(session->instance()->editor(), caption, "is-hidden", "true"))
            return -1;
        session->advanceFrames(2);
        const PixelSurface without = picture();
        set(session->instance()->editor(), caption, "is-hidden", "false");
        session->advanceFrames(2);
        const PixelSurface with = picture();
        int most = 0;
        for (int y = 0; y < with.height(); ++y)
            for (int x = 0; x < with.width(); ++x) {
                const std::uint8_t* a = with.pixelAt(x, y);
                const std::uint8_t* b = without.pixelAt(x, y);
                most = std::max(most, std::abs(a[0] - b[0]) + std::abs(a[1] - b[1]) + std::abs(a[2] - b[2]));
            }
        return most;
    }

    // The mean brightness of the main window, or of the window in front, 0 (black) to 1 (white).
    double meanBrightness() { return brightnessOf(picture()); }
    double frontBrightness() { return brightnessOf(frontPicture()); }
    static double brightnessOf(const PixelSurface& shot)
    {
        double sum = 0;
        for (int y = 0; y < shot.height(); ++y)
            for (int x = 0; x < shot.width(); ++x) {
                const std::uint8_t* p = shot.pixelAt(x, y);
                sum += p[0] + p[1] + p[2];
            }
        return sum / (3.0 * 255.0 * shot.width() * shot.height());
    }

    // Presses the control at the path below root where it is drawn; the window it opens goes to
    // opened.
    void openFrom(const std::string& root, const std::string& control, std::string& opened)
    {
        const size_t windows = windowCount();
        ASSERT_NO_FATAL_FAILURE(clickDrawn(root + "." + control));
        ASSERT_EQ(windowCount(), windows + 1) << control << " opens nothing";
        opened = lastWindow();
        restAway();
    }

    // The message window in front says it with the title and a text holding the words; its Close
    // button, pressed where it is drawn, closes it.
    void expectTold(const char* title, const char* words)
    {
        const std::string message = lastWindow();
        ASSERT_FALSE(message.empty());
        EXPECT_EQ(attr(message, "title"), title);
        EXPECT_NE(attr(message, "title-message").find(words), std::string::npos) << attr(message, "title-message");
        const size_t windows = windowCount();
        ASSERT_NO_FATAL_FAILURE(clickDrawn(message + ".content.buttons.close"));
        EXPECT_EQ(framesUntilWindows(windows - 1), windows - 1) << "the message stays";
    }

    // The text of the message window in front, of that title, closed by its Close button pressed
    // where it is drawn; the editor then has that many windows, the message told once.
    void readTold(const char* title, std::string& text)
    {
        const std::string message = lastWindow();
        ASSERT_FALSE(message.empty());
        EXPECT_EQ(attr(message, "title"), title);
        text = attr(message, "title-message");
        const size_t windows = windowCount();
        ASSERT_NO_FATAL_FAILURE(clickDrawn(message + ".content.buttons.close"));
        EXPECT_EQ(framesUntilWindows(windows - 1), windows - 1) << "the message stays";
        EXPECT_EQ(framesUntilWindows(windows), windows - 1) << "told twice";
    }

    // The pair a refusal names: "'Text' on 'Panel'", "" when it names none.
    static std::string namedPair(const std::string& text)
    {
        const std::string writing = "writing in '", ground = "' would not be readable on '";
        const size_t a = text.find(writing), b = text.find(ground);
        if (a == std::string::npos || b == std::string::npos || text.find(writing, a + 1) != std::string::npos)
            return "";
        const size_t end = text.find('\'', b + ground.size());
        if (end == std::string::npos)
            return "";
        return "'" + text.substr(a + writing.size(), b - a - writing.size()) + "' on '"
            + text.substr(b + ground.size(), end - b - ground.size()) + "'";
    }

    // What a refusal leaves as it was.
    struct Kept {
        std::string theme, name, opacity, contrast;
        PixelSurface shot;
    };
    Kept kept()
    {
        restAway();
        return {storedFile("uicolor-palette"), storedFile("uicolor-name"), attr("ui.palette.Text", "opacity"),
                attr("ui.palette.Panel", "contrast"), picture()};
    }
    void expectKept(const Kept& before)
    {
        restAway();
        EXPECT_EQ(storedFile("uicolor-palette"), before.theme) << "a theme was stored";
        EXPECT_EQ(storedFile("uicolor-name"), before.name) << "a scheme name was stored";
        EXPECT_EQ(attr("ui.palette.Text", "opacity"), before.opacity);
        EXPECT_EQ(attr("ui.palette.Panel", "contrast"), before.contrast);
        EXPECT_TRUE(changedBox(before.shot, picture()).empty()) << "the picture changed";
    }

    // The file chosen for the settings' Load is refused with a message saying why, and nothing
    // changes: the stored theme and name, the colours, the picture, the drop-down's name (shown).
    void expectLoadRefused(const std::string& settings, const fs::path& file, const std::string& shown)
    {
        const Kept before = kept();
        const size_t windows = windowCount();
        EditorSession::windowSystem().fileChooser().queueChoice(file.string());
        ASSERT_NO_FATAL_FAILURE(clickDrawn(settings + ".c.color-scheme.load"));
        ASSERT_EQ(framesUntilWindows(windows + 1), windows + 1) << "no message";
        // The check's own words follow, saying why.
        ASSERT_NO_FATAL_FAILURE(expectTold("Color scheme load", "This colour scheme cannot be used, and nothing was loaded.\n"));
        ASSERT_NO_FATAL_FAILURE(expectKept(before));
        EXPECT_EQ(attr(settings + ".c.color-scheme.selector", "title"), shown);
    }

    // The settings opened and "Blue", the drop-down's second row, picked in it.
    void openSettingsOnBlue(std::string& settings, std::string& selector)
    {
        ASSERT_NO_FATAL_FAILURE(openByChain("title-frame.settings-button", settings));
        selector = settings + ".c.color-scheme.selector";
        ASSERT_NO_FATAL_FAILURE(pickFromDropDown(selector, 10, 1));
        ASSERT_EQ(attr(selector, "title"), "Blue");
    }

    // Opens the drop-down where the selector is drawn, finds its rows where the list draws them
    // and presses row `row` (the last one for -1); time for the pick's timer after.
    void pickFromDropDown(const std::string& selector, size_t rowCount, int row)
    {
        const size_t windows = windowCount();
        ASSERT_NO_FATAL_FAILURE(clickDrawn(selector));
        ASSERT_EQ(windowCount(), windows + 1) << "the drop-down";
        const std::vector<DrawnRow> rows = popupRows(lastWindow());
        ASSERT_EQ(rows.size(), rowCount);
        const PixelBox& box = rows[row < 0 ? rows.size() - 1 : static_cast<size_t>(row)].box;
        const std::string at = frontPoint(box.centreX(), box.centreY());
        run({"move " + at, "frames 1", "press L " + at, "release L " + at, "frames 6"});
    }
};

class EditorUnusableScheme : public EditorColorSchemeChecks, public ::testing::WithParamInterface<SchemeChange> {};

TEST_P(EditorUnusableScheme, IsRefusedAndToldOnEveryWayAndNothingIsStored)
{
    CAudioPreset grey, scheme;
    ASSERT_NO_FATAL_FAILURE(saveGrey(grey));
    changed(grey, GetParam(), scheme);
    const fs::path file = prefs / "scheme.ccf";
    ASSERT_NO_FATAL_FAILURE(storeAndReopen(scheme, file));
    const int ink = settingsInk();
    const double brightness = meanBrightness();
    ASSERT_GT(ink, 200) << "the grey scheme's Settings caption";
    const std::string theme = storedFile("uicolor-palette"), name = storedFile("uicolor-name");
    std::string settings;
    ASSERT_NO_FATAL_FAILURE(openByChain("title-frame.settings-button", settings));
    const std::string selector = settings + ".c.color-scheme.selector";
    const std::string shown = attr(selector, "title");

    // The settings' drop-down: the ten factory schemes, then the user's one, picked.
    {
        SCOPED_TRACE("drop-down");
        const Kept before = kept();
        const size_t windows = windowCount();
        ASSERT_NO_FATAL_FAILURE(pickFromDropDown(selector, 11, -1));
        ASSERT_EQ(framesUntilWindows(windows + 1), windows + 1) << "no message";
        ASSERT_NO_FATAL_FAILURE(expectTold("Preset", "cannot be used"));
        ASSERT_NO_FATAL_FAILURE(expectKept(before));
        EXPECT_EQ(attr(selector, "title"), shown);
    }

    // "UI Color Presets", opened from the colour editor: the user's scheme selected and activated.
    {
        SCOPED_TRACE("UI Color Presets");
        std::string editor, presets;
        ASSERT_NO_FATAL_FAILURE(openFrom(settings, "c.color-scheme.edit", editor));
        ASSERT_NO_FATAL_FAILURE(openFrom(editor, "schemes.presets", presets));
        // The manager opens with its first row selected (a press on it would rename it).
        const std::vector<DrawnRow> rows = drawnRows(presets + ".c.presets.frame.list");
        ASSERT_EQ(rows.size(), 1u);
        ASSERT_TRUE(rows[0].highlighted);
        const Kept before = kept();
        const size_t windows = windowCount();
        ASSERT_NO_FATAL_FAILURE(clickDrawn(presets + ".c.presets.buttons.activate"));
        ASSERT_EQ(framesUntilWindows(windows + 1), windows + 1) << "no message";
        ASSERT_NO_FATAL_FAILURE(expectTold("Activate preset", "cannot be used"));
        ASSERT_NO_FATAL_FAILURE(expectKept(before));
        EXPECT_EQ(attr(selector, "title"), shown);
    }

    // The settings' Load, with the scheme's file chosen, in an editor opened again.
    {
        SCOPED_TRACE("file Load");
        session->close();
        ASSERT_TRUE(openSession()) << session->error();
        session->advanceFrames(4);
        ASSERT_NO_FATAL_FAILURE(openByChain("title-frame.settings-button", settings));
        ASSERT_NO_FATAL_FAILURE(expectLoadRefused(settings, file, shown));
        run({"key escape", "frames 2"});
    }
    EXPECT_EQ(storedFile("uicolor-palette"), theme);
    EXPECT_EQ(storedFile("uicolor-name"), name);
    restAway();
    EXPECT_EQ(settingsInk(), ink);
    EXPECT_EQ(meanBrightness(), brightness);
}

INSTANTIATE_TEST_SUITE_P(Product, EditorUnusableScheme,
                         ::testing::Values(NaNContrast, Faded, Dark, SelectionAsText, FadedDisabledText),
                         [](const ::testing::TestParamInfo<SchemeChange>& info) { return info.param.name; });

void writeI32(std::string& bytes, size_t at, int32_t value)
{
    std::memcpy(&bytes[at], &value, 4);
}

// One field of a scheme file changed, in the theme item's key or data; false when the field was
// not found.
struct SchemeDamage {
    const char* name;
    bool (*damage)(std::string& key, std::string& data);
};

// The item's data: the parameter's definition name, then the data set's version and element size.
size_t elementSizeAt(const std::string& data)
{
    return 4 + static_cast<size_t>(readI32(data, 0)) + 4;
}

bool themeField(std::string& data, size_t offset, int32_t value)
{
    size_t start = 0, end = 0;
    if (!findTheme(data, start, end))
        return false;
    writeI32(data, start + offset, value);
    return true;
}

const SchemeDamage SchemeDamages[] = {
    {"ElementSizeNegative", [](std::string&, std::string& data) {
         writeI32(data, elementSizeAt(data), -4);
         return true;
     }},
    {"ParameterNameChanged", [](std::string&, std::string& data) {
         data.replace(elementSizeAt(data) - 4 - 4, 4, "xxxx");
         return true;
     }},
    {"ItemUnderAnotherName", [](std::string& key, std::string&) {
         key = "pabette";
         return true;
     }},
    {"ThemeVersion2", [](std::string&, std::string& data) { return themeField(data, 0, 2); }},
    {"ThemeVersionMinus1", [](std::string&, std::string& data) { return themeField(data, 0, -1); }},
    {"FirstNameLengthMinus100", [](std::string&, std::string& data) { return themeField(data, 4, -100); }},
    {"Contrast5", [](std::string&, std::string& data) { return changeTheme(data, {"", Keep, 5.0, Keep}); }},
    {"NaNContrast", [](std::string&, std::string& data) { return changeTheme(data, NaNContrast); }},
    {"Faded", [](std::string&, std::string& data) { return changeTheme(data, Faded); }},
};

// Variants of the product's "Blue" scheme, saved by the settings' Save with "Blue" in use and
// changed in one field each, loaded with the settings' Load: each is refused with the message,
// and the palette, the stored theme and name, the picture and the drop-down's "Blue" stay.
TEST_F(EditorColorSchemeChecks, DamagedSchemeFilesAreRefusedAndToldAndChangeNothing)
{
    std::string settings, selector;
    ASSERT_NO_FATAL_FAILURE(openSettingsOnBlue(settings, selector));
    const fs::path saved = prefs / "blue.ccf";
    EditorSession::windowSystem().fileChooser().queueChoice(saved.string());
    ASSERT_NO_FATAL_FAILURE(clickDrawn(settings + ".c.color-scheme.save"));
    session->advanceFrames(4);
    CAudioPreset blue;
    ASSERT_EQ(blue.load(CString(saved.string().c_str())), 0);
    ASSERT_NE(blue.items.findNode(CString("palette")), nullptr);

    for (const SchemeDamage& c : SchemeDamages) {
        SCOPED_TRACE(c.name);
        CAudioPreset scheme = blue;
        std::string key = "palette";
        std::string data = bytesOf(scheme.items.findNode(CString(key.c_str()))->value.data);
        ASSERT_TRUE(c.damage(key, data));
        scheme.items.erase(CString("palette"));
        CAudioPresetItem& item = scheme.items.insertNode(CString(key.c_str()))->value;
        item.data.allocinit(static_cast<int>(data.size()));
        std::memcpy(item.data.getPtr(), data.data(), data.size());
        const fs::path file = prefs / (std::string(c.name) + ".ccf");
        ASSERT_NO_FATAL_FAILURE(writeScheme(scheme, file));

        ASSERT_NO_FATAL_FAILURE(expectLoadRefused(settings, file, "Blue"));
    }
}

class EditorColorEditorChecks : public EditorColorSchemeChecks {
protected:
    void openRow(const std::string& settings, size_t row, const char* tone)
    {
        std::string editor;
        ASSERT_NO_FATAL_FAILURE(openFrom(settings, "c.color-scheme.edit", editor));
        picker = editor + ".picker";
        const std::vector<DrawnRow> rows = drawnRows(picker + ".color-selector.list");
        ASSERT_GT(rows.size(), row);
        const std::string at = frontPoint(rows[row].box.centreX(), rows[row].box.centreY());
        run({"move " + at, "frames 1", "press L " + at, "release L " + at, "frames 2"});
        ASSERT_EQ(attr(readout(), "title"), tone) << "another row";
    }
    std::string readout() const { return picker + ".color-frame.editbox.readout"; }

    // The colour list's row of the paragraph, scrolled into view by wheel steps over the list and
    // pressed where it is drawn.
    void openParagraph(const std::string& settings, int paragraph, const char* tone)
    {
        std::string editor;
        ASSERT_NO_FATAL_FAILURE(openFrom(settings, "c.color-scheme.edit", editor));
        picker = editor + ".picker";
        const std::string list = picker + ".color-selector.list";
        const PixelBox area = drawnBox(list);
        ASSERT_FALSE(area.empty());
        const std::string over = frontPoint(area.centreX(), area.centreY());
        for (int step = 0; step < 20; ++step) {
            for (const ListedText& row : listedTexts(editor))
                if (row.path == list && row.index == paragraph) {
                    const std::string at = frontPoint(row.box.centreX(), row.box.centreY());
                    run({"move " + at, "frames 1", "press L " + at, "release L " + at, "frames 2"});
                    ASSERT_EQ(attr(readout(), "title"), tone) << "another row";
                    return;
                }
            run({"move " + over, "wheel -1 " + over, "frames 2"});
        }
        FAIL() << "paragraph " << paragraph << " never shows";
    }

    std::string picker;
};

// The Text row's opacity handle dragged towards 0, then off the slider and released outside it:
// the colour takes the steps that keep the writing readable on the panels and none past them;
// the refusal is told once, after the release (no window opens under the dragging pointer), in a
// window drawn readable (its Close button is found and pressed where it is drawn). What is shown
// is what is stored: the editor opened again shows the same opacity, readable, and tells nothing.
TEST_F(EditorColorEditorChecks, AnOpacityDragThatWouldHideTheTextStopsAtTheLastReadableStep)
{
    std::string settings;
    ASSERT_NO_FATAL_FAILURE(openByChain("title-frame.settings-button", settings));
    ASSERT_NO_FATAL_FAILURE(openRow(settings, 4, "e6e6e6"));
    const PixelBox strip = drawnBox(picker + ".color-frame.opacity-slider");
    const PixelBox handle = handleIn(strip);
    ASSERT_FALSE(handle.empty());
    const size_t windows = windowCount();
    const std::string from = frontPoint(handle.centreX(), handle.centreY());
    const std::string part = frontPoint(strip.left + strip.width() * 0.4, strip.centreY());
    const std::string off = frontPoint(strip.left - 60, strip.bottom + 40);
    run({"move " + from, "frames 1", "press L " + from, "move " + part, "frames 3"});
    const std::string readable = attr("ui.palette.Text", "opacity");
    ASSERT_LT(std::atof(readable.c_str()), 1.0) << "the readable step was not taken";
    run({"move " + off, "frames 3"});
    EXPECT_EQ(windowCount(), windows) << "a window opened during the drag";
    run({"release L " + off, "frames 4"});
    ASSERT_EQ(framesUntilWindows(windows + 1), windows + 1) << "not told";
    // It moved, and stopped: said so once, naming one pair of the text.
    std::string told;
    ASSERT_NO_FATAL_FAILURE(readTold("Color scheme", told));
    EXPECT_EQ(told.rfind("The opacity stopped at the last step that keeps the writing readable.\n", 0), 0u) << told;
    EXPECT_EQ(told.find("kept"), std::string::npos) << told;
    EXPECT_EQ(namedPair(told).rfind("'Text' on '", 0), 0u) << told;
    EXPECT_EQ(attr("ui.palette.Text", "opacity"), readable);
    EXPECT_EQ(std::atof(attr(picker + ".color-frame.opacity-slider.ui-param", "shared-attribute-value").c_str()),
              std::atof(readable.c_str()));
    EXPECT_NE(storedFile("uicolor-palette"), "");

    session->close();
    ASSERT_TRUE(openSession()) << session->error();
    EXPECT_EQ(framesUntilWindows(2), 1u) << "a message at opening";
    EXPECT_EQ(attr("ui.palette.Text", "opacity"), readable);
    restAway();
    EXPECT_GT(settingsInk(), 150);
}

// A drag of the Text row's opacity handle straight to the slider's far end in one move, then off
// the slider and released outside it: the colour stops at the last readable step, not back where
// the drag began, and one message tells why, after the release. The slider and the store show
// the value held; a second drag further on moves nothing.
TEST_F(EditorColorEditorChecks, AnOpacityDragPastTheLimitInOneMoveStopsAtTheLastReadableStep)
{
    std::string settings;
    ASSERT_NO_FATAL_FAILURE(openByChain("title-frame.settings-button", settings));
    ASSERT_NO_FATAL_FAILURE(openRow(settings, 4, "e6e6e6"));
    const std::string slider = picker + ".color-frame.opacity-slider";
    const PixelBox strip = drawnBox(slider);
    const PixelBox handle = handleIn(strip);
    ASSERT_FALSE(handle.empty());
    const size_t windows = windowCount();
    const auto drag = [&](const PixelBox& from) {
        const std::string at = frontPoint(from.centreX(), from.centreY());
        const std::string end = frontPoint(strip.left + strip.width() * 0.02, strip.centreY());
        const std::string off = frontPoint(strip.left - 60, strip.bottom + 40);
        run({"move " + at, "frames 1", "press L " + at, "move " + end, "frames 3", "move " + off, "frames 3"});
        EXPECT_EQ(windowCount(), windows) << "a window opened during the drag";
        run({"release L " + off, "frames 4"});
    };
    drag(handle);
    ASSERT_EQ(framesUntilWindows(windows + 1), windows + 1) << "not told";
    std::string stopped;
    ASSERT_NO_FATAL_FAILURE(readTold("Color scheme", stopped));
    EXPECT_EQ(stopped.rfind("The opacity stopped at the last step that keeps the writing readable.\n", 0), 0u)
        << stopped;
    const std::string pair = namedPair(stopped);
    EXPECT_EQ(pair.rfind("'Text' on '", 0), 0u) << stopped;
    const double held = std::atof(attr("ui.palette.Text", "opacity").c_str());
    EXPECT_LT(held, 0.99) << "the drag was thrown away";
    EXPECT_GT(held, 0.05);
    EXPECT_EQ(std::atof(attr(slider + ".ui-param", "shared-attribute-value").c_str()), held);
    restAway();
    EXPECT_GT(settingsInk(), 60) << "the Settings caption at the held opacity";

    // From the held handle, on past the end once more: the limit is where it stopped, the colour
    // kept, by the same pair.
    drag(handleIn(drawnBox(slider)));
    ASSERT_EQ(framesUntilWindows(windows + 1), windows + 1) << "not told";
    std::string kept;
    ASSERT_NO_FATAL_FAILURE(readTold("Color scheme", kept));
    EXPECT_EQ(kept.rfind("The opacity was kept as it is.\n", 0), 0u) << kept;
    EXPECT_EQ(namedPair(kept), pair) << kept;
    EXPECT_NEAR(std::atof(attr("ui.palette.Text", "opacity").c_str()), held, 1.0 / 512);

    session->close();
    ASSERT_TRUE(openSession()) << session->error();
    EXPECT_EQ(framesUntilWindows(2), 1u) << "a message at opening";
    EXPECT_NEAR(std::atof(attr("ui.palette.Text", "opacity").c_str()), held, 1.0 / 512);
}

// Text's marker dragged in the colour field towards black (down), and, from the light grey
// again, towards full colour (right), each on past the field's edge and released outside it: the
// colour stops at the last tone the check takes on the way (soon: the grey scheme's text is
// near its limit on the selected rows' gold), told once after the release; one step further along
// the same axis, typed into the tone field, is refused.
TEST_F(EditorColorEditorChecks, AFieldDragPastTheLimitStopsAtTheLastReadableStepOnEitherAxis)
{
    std::string settings;
    ASSERT_NO_FATAL_FAILURE(openByChain("title-frame.settings-button", settings));
    ASSERT_NO_FATAL_FAILURE(openRow(settings, 4, "e6e6e6"));
    const PixelBox field = drawnBox(picker + ".grad-frame.grad");
    ASSERT_GT(field.width(), 100);
    const auto channel = [](const std::string& tone, int at) { return std::stoi(tone.substr(at * 2, 2), nullptr, 16); };
    const auto hex = [](int r, int g, int b) {
        char text[8];
        std::snprintf(text, sizeof text, "%02x%02x%02x", r, g, b);
        return std::string(text);
    };
    // The field's point of the light grey: no colour (left edge), its brightness from the top.
    const double greyY = field.top + field.height() * (1.0 - 0xE6 / 255.0);
    struct Axis {
        const char* name;
        double toX, toY;     // the pointer's end, as a share of the field
        double offX, offY;   // then outside the field
    };
    const Axis axes[] = {{"towards black", 0.0, 0.98, -30, 40}, {"towards full colour", 0.98, -1, 40, 0}};
    for (const Axis& axis : axes) {
        SCOPED_TRACE(axis.name);
        // Back to the light grey, typed.
        ASSERT_NO_FATAL_FAILURE(clickDrawn(readout()));
        run({"key e", "key 6", "key e", "key 6", "key e", "key 6", "key return", "frames 4"});
        ASSERT_EQ(attr("ui.palette.Text", "tone"), "e6e6e6");
        const size_t windows = windowCount();
        const std::string from = frontPoint(field.left, greyY);
        const double endY = axis.toY < 0 ? greyY : field.top + field.height() * axis.toY;
        const std::string end = frontPoint(field.left + field.width() * axis.toX, endY);
        const std::string off = frontPoint(field.left + field.width() * axis.toX + axis.offX, endY + axis.offY);
        run({"move " + from, "frames 1", "press L " + from, "frames 2", "move " + end, "frames 3", "move " + off,
             "frames 3"});
        EXPECT_EQ(windowCount(), windows) << "a window opened during the drag";
        run({"release L " + off, "frames 4"});
        ASSERT_EQ(framesUntilWindows(windows + 1), windows + 1) << "not told";
        std::string told;
        ASSERT_NO_FATAL_FAILURE(readTold("Color scheme", told));
        EXPECT_EQ(told.rfind("The colour stopped at the last step that keeps the writing readable.\n", 0), 0u) << told;
        EXPECT_EQ(told.find("kept"), std::string::npos) << told;
        const std::string pair = namedPair(told);
        EXPECT_EQ(pair.rfind("'Text' on '", 0), 0u) << told;
        const std::string held = attr("ui.palette.Text", "tone");
        EXPECT_EQ(attr(readout(), "title"), held);
        const int r = channel(held, 0), g = channel(held, 1), b = channel(held, 2);
        std::string further;
        if (axis.toY > 0.5) {
            // Still a grey, darker than it was, not black.
            EXPECT_TRUE(r == g && g == b) << held;
            EXPECT_LT(r, 0xE6) << "the drag was thrown away";
            EXPECT_GT(r, 0x10);
            further = hex(r - 3, g - 3, b - 3);
        } else {
            // Red at the grey's brightness, part saturated.
            EXPECT_EQ(r, 0xE6) << held;
            EXPECT_EQ(g, b);
            EXPECT_LT(g, 0xE6) << "the drag was thrown away";
            EXPECT_GT(g, 0x04);
            further = hex(r, g - 3, b - 3);
        }
        // One step further on, typed: refused.
        ASSERT_NO_FATAL_FAILURE(clickDrawn(readout()));
        std::vector<std::string> keys;
        for (const char c : further)
            keys.push_back(std::string("key ") + c);
        keys.push_back("key return");
        keys.push_back("frames 4");
        run(keys);
        ASSERT_EQ(framesUntilWindows(windows + 1), windows + 1) << further << " not refused";
        // The typed step past the stop breaks the pair the drag named: the one that stopped it.
        std::string typed;
        ASSERT_NO_FATAL_FAILURE(readTold("Color scheme", typed));
        EXPECT_EQ(typed.rfind("The colour was kept as it is.\n", 0), 0u) << typed;
        EXPECT_EQ(namedPair(typed), pair) << typed;
        EXPECT_EQ(attr("ui.palette.Text", "tone"), held);
    }
}

// The text's own tone typed in the tone field of "Selection": every selected row would hide its
// text. Refused and told; the colour, the field and what is stored stay.
TEST_F(EditorColorEditorChecks, TheTextsToneOnTheSelectionIsRefused)
{
    std::string settings;
    ASSERT_NO_FATAL_FAILURE(openByChain("title-frame.settings-button", settings));
    const std::string text = attr("ui.palette.Text", "tone"), selection = attr("ui.palette.Selection", "tone");
    ASSERT_NE(text, selection);
    // "Selection" is the 25th row: after the first two headings and the 22 colours under them.
    ASSERT_NO_FATAL_FAILURE(openParagraph(settings, 24, selection.c_str()));
    const Kept before = kept();
    const size_t windows = windowCount();
    ASSERT_NO_FATAL_FAILURE(clickDrawn(readout()));
    std::vector<std::string> keys;
    for (const char c : text)
        keys.push_back(std::string("key ") + c);
    keys.push_back("key return");
    keys.push_back("frames 4");
    run(keys);
    ASSERT_EQ(framesUntilWindows(windows + 1), windows + 1) << "not told";
    ASSERT_NO_FATAL_FAILURE(expectTold("Color scheme", "writing in 'Text' would not be readable on 'Selection'"));
    EXPECT_EQ(attr("ui.palette.Selection", "tone"), selection);
    EXPECT_EQ(attr(readout(), "title"), selection);
    ASSERT_NO_FATAL_FAILURE(expectKept(before));
}

// Entries in the tone field of "Disabled text" under the "Blue" scheme: anything but six
// hexadecimal digits is refused and told, the field shows the colour's tone again and nothing is
// stored (the drop-down still names "Blue"); six digits are taken and stored.
TEST_F(EditorColorEditorChecks, TheToneFieldTakesSixHexadecimalDigitsOnly)
{
    std::string settings, selector;
    ASSERT_NO_FATAL_FAILURE(openSettingsOnBlue(settings, selector));
    const std::string tone = attr("ui.palette.DisabledText", "tone");
    ASSERT_NO_FATAL_FAILURE(openRow(settings, 5, tone.c_str()));
    struct Entry {
        const char* what;
        std::vector<std::string> keys;
        const char* stored; // null: refused
    };
    const std::vector<Entry> entries = {
        {"a seventh digit", {"key end", "key 0"}, nullptr},
        {"five digits", {"key end", "key backspace"}, nullptr},
        {"nothing", {"key end", "key backspace", "key backspace", "key backspace", "key backspace",
                     "key backspace", "key backspace"}, nullptr},
        {"six digits", {"key a", "key 0", "key b", "key 4", "key C", "key 8"}, "a0b4c8"},
    };
    for (const Entry& entry : entries) {
        SCOPED_TRACE(entry.what);
        const Kept before = kept();
        const size_t windows = windowCount();
        // A press selects the field's text; typing replaces it, End keeps it.
        ASSERT_NO_FATAL_FAILURE(clickDrawn(readout()));
        std::vector<std::string> lines = entry.keys;
        lines.push_back("key return");
        lines.push_back("frames 4");
        run(lines);
        if (entry.stored != nullptr) {
            EXPECT_EQ(framesUntilWindows(windows), windows) << "a message";
            EXPECT_EQ(attr("ui.palette.DisabledText", "tone"), entry.stored);
            EXPECT_NE(storedFile("uicolor-palette"), before.theme);
            continue;
        }
        ASSERT_EQ(framesUntilWindows(windows + 1), windows + 1) << "not told";
        ASSERT_NO_FATAL_FAILURE(expectTold("Color scheme", "six hexadecimal digits"));
        EXPECT_EQ(attr(readout(), "title"), tone);
        EXPECT_EQ(attr("ui.palette.DisabledText", "tone"), tone);
        ASSERT_NO_FATAL_FAILURE(expectKept(before));
        EXPECT_EQ(attr(selector, "title"), "Blue");
    }

    // A seventh digit left in the field when the colour editor is closed by its close box: the
    // closing commits it, and the refusal is told over the windows that stay.
    const std::string stored = attr("ui.palette.DisabledText", "tone");
    const std::string editor = picker.substr(0, picker.size() - std::string(".picker").size());
    const size_t windows = windowCount();
    ASSERT_NO_FATAL_FAILURE(clickDrawn(readout()));
    run({"key end", "key 0", "frames 1"});
    ASSERT_NO_FATAL_FAILURE(clickDrawn(editor + ".title-frame.close-button"));
    ASSERT_EQ(framesUntilWindows(windows), windows) << "the colour editor and its message";
    ASSERT_NO_FATAL_FAILURE(expectTold("Color scheme", "six hexadecimal digits"));
    EXPECT_EQ(attr("ui.palette.DisabledText", "tone"), stored);
}

// A scheme made darker on purpose but still readable is taken from the list: stored, the editor
// darker, its Settings caption still standing out. (Much darker hides the A|B switch's dim
// letter first: the grey scheme has it near the limit.)
TEST_F(EditorColorSchemeChecks, ADeliberatelyDarkSchemeIsTakenFromTheList)
{
    CAudioPreset grey, scheme;
    ASSERT_NO_FATAL_FAILURE(saveGrey(grey));
    changed(grey, Deep, scheme);
    ASSERT_NO_FATAL_FAILURE(storeAndReopen(scheme, prefs / "deep.ccf"));
    const double brightness = meanBrightness();
    std::string settings;
    ASSERT_NO_FATAL_FAILURE(openByChain("title-frame.settings-button", settings));
    const std::string selector = settings + ".c.color-scheme.selector";
    const size_t windows = windowCount();
    ASSERT_NO_FATAL_FAILURE(pickFromDropDown(selector, 11, -1));
    EXPECT_EQ(framesUntilWindows(windows), windows) << "a message";
    EXPECT_EQ(attr(selector, "title"), "Deep");
    EXPECT_NE(storedFile("uicolor-palette"), "");
    EXPECT_EQ(std::atof(attr("ui.palette.Text", "brightness").c_str()), -8.0);
    run({"key escape", "frames 2"});
    restAway();
    EXPECT_LT(meanBrightness(), brightness - 0.01);
    EXPECT_GT(settingsInk(), 150);
}

// A theme stored for the editor that the check refuses (its records of the writing colours and
// their grounds, the grey scheme's, changed): the editor opens in its default colours, readable,
// and tells once; nothing is stored over the theme.
class EditorStoredUnusableScheme : public EditorColorSchemeChecks,
                                   public ::testing::WithParamInterface<SchemeChange> {
protected:
    void beforeOpening() override
    {
        const SchemeChange& change = GetParam();
        CWriteSeqBuffer form(1024);
        ASSERT_EQ(form.writeInt32(1), 0);
        // In key order, as the palette writes them.
        const std::pair<const char*, int> colours[] = {{"Button", 0x5C5C5C},      {"EditBox", 0x262C33},
                                                       {"HoveredParagraph", 0x5C5C5C}, {"Panel", 0x454545},
                                                       {"StatusLine", 0x2B2B2B},  {"StatusText", 0xD2C28C},
                                                       {"Text", 0xE6E6E6},        {"WindowTitle", 0x3A3A3A}};
        for (const auto& [name, tone] : colours) {
            ASSERT_EQ(form.writeString(CString(name)), 0);
            ASSERT_EQ(form.writeDouble(std::isnan(change.brightness) ? 0.0 : change.brightness), 0);
            ASSERT_EQ(form.writeDouble(change.contrast), 0);
            ASSERT_EQ(form.writeDouble(std::isnan(change.opacity) ? 1.0 : change.opacity), 0);
            for (int value : {tone, -1, -1})
                ASSERT_EQ(form.writeInt32(value), 0);
        }
        ASSERT_EQ(form.writeString(CString()), 0);
        CAppData::CByteBuffer theme;
        form.moveToBuffer(theme);
        AppDataLocal.reset();
        ASSERT_TRUE(AppDataLocal.setData(CString("uicolor-palette"), theme, nullptr, 0x74616461));
        stored = storedFile("uicolor-palette");
        ASSERT_FALSE(stored.empty());
        // As a version without the check left it: the ramp cache built from that theme. (A NaN
        // contrast builds no ramp worth keeping: no cache then.)
        if (std::isnan(change.contrast))
            return;
        CWriteSeqBuffer cache(65536);
        ASSERT_EQ(cache.writeInt32(1), 0);
        ASSERT_EQ(cache.writeInt32(static_cast<int>(std::size(colours))), 0);
        for (const auto& [name, tone] : colours) {
            CDynamicColorData record(1, std::string(name) == "Button");
            record.update(std::isnan(change.brightness) ? 0.0 : change.brightness, change.contrast,
                          std::isnan(change.opacity) ? 1.0 : change.opacity, tone, -1, -1);
            ASSERT_EQ(cache.writeString(CString(name)), 0);
            ASSERT_EQ(record.writeToStream(cache), 0);
        }
        CAppData::CByteBuffer ramps;
        cache.moveToBuffer(ramps);
        ASSERT_TRUE(AppDataLocal.setData(CString("ui-palette-cache"), ramps, nullptr, 0x74616461));
    }

    std::string stored;
};

TEST_P(EditorStoredUnusableScheme, OpensInTheDefaultColoursAndSaysSo)
{
    ASSERT_EQ(framesUntilWindows(2), 2u) << "nothing told";
    ASSERT_NO_FATAL_FAILURE(expectTold("Color scheme", "cannot be used and was not applied"));
    EXPECT_EQ(framesUntilWindows(2), 1u) << "told twice";
    EXPECT_EQ(std::atof(attr("ui.palette.Text", "opacity").c_str()), 1.0);
    EXPECT_EQ(std::atof(attr("ui.palette.Panel", "contrast").c_str()), 0.5);
    EXPECT_EQ(std::atof(attr("ui.palette.Panel", "brightness").c_str()), 0.0);
    restAway();
    // As the grey scheme draws: "Settings" stands out by more than 200 (the three channels
    // summed), and the editor's mean brightness is 0.216.
    EXPECT_GT(settingsInk(), 200);
    EXPECT_NEAR(meanBrightness(), 0.216, 0.01);
    EXPECT_EQ(storedFile("uicolor-palette"), stored);
    // The settings opened after it draw as in a fresh folder (mean brightness 0.168).
    std::string settings;
    ASSERT_NO_FATAL_FAILURE(openByChain("title-frame.settings-button", settings));
    restAway();
    EXPECT_NEAR(frontBrightness(), 0.168, 0.01);
}

INSTANTIATE_TEST_SUITE_P(Product, EditorStoredUnusableScheme, ::testing::Values(NaNContrast, Faded, Dark),
                         [](const ::testing::TestParamInfo<SchemeChange>& info) { return info.param.name; });

// A stored theme damaged so that it does not read at all.
struct ThemeDamage {
    const char* name;
    std::string (*damage)(const std::string& bytes);
};

const ThemeDamage ThemeDamages[] = {
    {"Truncated", [](const std::string& bytes) { return bytes.substr(0, bytes.size() / 2); }},
    {"FlippedByte",
     [](const std::string& bytes) {
         std::string out = bytes;
         out[out.size() / 2] = static_cast<char>(out[out.size() / 2] ^ 0x20);
         return out;
     }},
    {"Emptied", [](const std::string&) { return std::string(); }},
};

// A blue theme stored, with the ramps the cache keeps of it, then the stored theme damaged as a
// crash or a full disk leaves it: the editor opens in its default colours from the first picture
// on (never the cached blue), tells once where the damaged file was kept, and stores nothing; the
// copy is kept as it was, and the opening after that draws the same and tells nothing. The user's
// next pick is stored, the copy still kept.
class EditorDamagedStoredTheme : public EditorColorSchemeChecks, public ::testing::WithParamInterface<ThemeDamage> {
protected:
    void beforeOpening() override
    {
        // In key order, as the palette writes them.
        const std::pair<const char*, int> colours[] = {{"Button", 0x4A5A78},  {"Panel", 0x34405A},
                                                       {"StatusLine", 0x1E2838}, {"Text", 0xD8E6FF},
                                                       {"WindowTitle", 0x2A3448}};
        CWriteSeqBuffer form(1024), cache(65536);
        ASSERT_EQ(form.writeInt32(1), 0);
        ASSERT_EQ(cache.writeInt32(1), 0);
        ASSERT_EQ(cache.writeInt32(static_cast<int>(std::size(colours))), 0);
        for (const auto& [name, tone] : colours) {
            ASSERT_EQ(form.writeString(CString(name)), 0);
            for (double value : {0.0, 0.5, 1.0})
                ASSERT_EQ(form.writeDouble(value), 0);
            for (int value : {tone, -1, -1})
                ASSERT_EQ(form.writeInt32(value), 0);
            CDynamicColorData record(1, std::string(name) == "Button");
            record.update(0.0, 0.5, 1.0, tone, -1, -1);
            ASSERT_EQ(cache.writeString(CString(name)), 0);
            ASSERT_EQ(record.writeToStream(cache), 0);
        }
        ASSERT_EQ(form.writeString(CString()), 0);
        CAppData::CByteBuffer theme, ramps;
        form.moveToBuffer(theme);
        cache.moveToBuffer(ramps);
        AppDataLocal.reset();
        ASSERT_TRUE(AppDataLocal.setData(CString("uicolor-palette"), theme, nullptr, 0x74616461));
        ASSERT_TRUE(AppDataLocal.setData(CString("ui-palette-cache"), ramps, nullptr, 0x74616461));
        path = storedPath("uicolor-palette");
        ASSERT_FALSE(path.empty());
        damaged = GetParam().damage(apptest::fileBytes(path));
        apptest::writeFileBytes(path, damaged);
    }

    std::string storedPath(const char* name)
    {
        for (const auto& entry : fs::recursive_directory_iterator(prefs))
            if (entry.path().filename() == name)
                return entry.path().string();
        return {};
    }

    std::string path, damaged;
};

TEST_P(EditorDamagedStoredTheme, DrawsTheDefaultColoursTellsOnceAndKeepsTheFile)
{
    PixelSurface pictures[2];
    for (const bool first : {true, false}) {
        SCOPED_TRACE(first ? "the first opening" : "the next opening");
        if (!first) {
            session->close();
            ASSERT_TRUE(openSession()) << session->error();
        }
        session->advanceFrames(1);
        const PixelSurface opened = picture();
        if (first) {
            const bool told = framesUntilWindows(2) == 2u;
            EXPECT_TRUE(told) << "nothing told";
            if (told) {
                EXPECT_NE(attr(lastWindow(), "title-message").find(path + ".damaged"), std::string::npos);
                ASSERT_NO_FATAL_FAILURE(expectTold("Color scheme", "could not be read"));
            }
        }
        EXPECT_EQ(framesUntilWindows(2), 1u) << "told again";
        restAway();
        pictures[first ? 0 : 1] = picture();
        EXPECT_TRUE(changedBox(opened, pictures[first ? 0 : 1]).empty()) << "the first picture drew other colours";
        EXPECT_EQ(attr("ui.palette.Panel", "tone"), "454545");
        // The panels' grey, between the knob rows: no blue.
        const std::uint8_t* panel = opened.pixelAt(static_cast<int>(240 * scale), static_cast<int>(560 * scale));
        EXPECT_TRUE(panel[0] == panel[1] && panel[1] == panel[2]);
        EXPECT_EQ(storedPath("uicolor-palette"), "") << "a theme was stored";
        EXPECT_EQ(apptest::fileBytes(path + ".damaged"), damaged) << "the damaged file was not kept as it was";
    }
    EXPECT_TRUE(changedBox(pictures[0], pictures[1]).empty()) << "the two openings draw otherwise";
    std::string settings, selector;
    ASSERT_NO_FATAL_FAILURE(openSettingsOnBlue(settings, selector));
    EXPECT_NE(storedFile("uicolor-palette"), "");
    EXPECT_EQ(apptest::fileBytes(path + ".damaged"), damaged);
}

INSTANTIATE_TEST_SUITE_P(Product, EditorDamagedStoredTheme, ::testing::ValuesIn(ThemeDamages),
                         [](const ::testing::TestParamInfo<ThemeDamage>& info) { return info.param.name; });


// Writes the user causes while nothing can be written: every store write failing as on a full
// disk, or failing at its first step as in a preferences folder that cannot be written (chmod
// would not hold back a test run as root). The "Wheel steps lists" check box, the frame rate, a
// colour scheme picked and a colour scheme saved are each told in a window, and each control then
// shows what is stored: the box unchecked (also in an editor opened again), 40 frames a second
// lit, the grey scheme and its name, no file.
class EditorUnwritablePreferences : public EditorColorSchemeChecks,
                                    public ::testing::WithParamInterface<CFileReplacer::Step> {
protected:
    void beforeOpening() override
    {
        fail = fixtureEntry<DravelProductFailStoreWritesProc>(DRAVEL_PRODUCT_FAIL_STORE_WRITES);
        ASSERT_NE(fail, nullptr);
        fail(static_cast<int>(GetParam()));
    }

    void TearDown() override
    {
        if (fail != nullptr)
            fail(0);
        EditorColorSchemeChecks::TearDown();
    }

    DravelProductFailStoreWritesProc fail = nullptr;
};

TEST_P(EditorUnwritablePreferences, WritesTheUserCausedAreToldAndTheControlsShowWhatIsStored)
{
    std::string settings;
    ASSERT_NO_FATAL_FAILURE(openByChain("title-frame.settings-button", settings));
    const std::string box = settings + ".c.is-mouse-wheel-on-lists";
    {
        SCOPED_TRACE("Wheel steps lists");
        const std::string unchecked = attr(box, "is-active");
        ASSERT_NE(unchecked, "true");
        restAway();
        const PixelBox drawn = drawnBox(box);
        const PixelSurface before = frontPicture();
        const size_t windows = windowCount();
        ASSERT_NO_FATAL_FAILURE(clickDrawn(box));
        ASSERT_EQ(framesUntilWindows(windows + 1), windows + 1) << "no message";
        ASSERT_NO_FATAL_FAILURE(expectTold("Not stored", "File write error. The change was not stored."));
        EXPECT_EQ(attr(box, "is-active"), unchecked);
        EXPECT_EQ(storedFile("is-mouse-wheel-on-lists"), "");
        restAway();
        const PixelBox changed = changedBox(before, frontPicture());
        EXPECT_TRUE(changed.empty() || changed.right <= drawn.left || changed.left >= drawn.right
                    || changed.bottom <= drawn.top || changed.top >= drawn.bottom)
            << "the box is drawn otherwise";
    }
    {
        SCOPED_TRACE("frame rate");
        // Five buttons side by side, 20 to 60 frames a second; 40 lit.
        const std::string rates = settings + ".c.selector-fps";
        ASSERT_EQ(attr(rates, "active-button"), "2");
        const PixelBox row = drawnBox(rates);
        ASSERT_FALSE(row.empty());
        const std::string at = frontPoint(row.left + row.width() * 0.9, row.centreY());
        const size_t windows = windowCount();
        run({"move " + at, "frames 1", "press L " + at, "release L " + at, "frames 4"});
        ASSERT_EQ(framesUntilWindows(windows + 1), windows + 1) << "no message";
        ASSERT_NO_FATAL_FAILURE(expectTold("Not stored", "File write error. The change was not stored."));
        EXPECT_EQ(attr(rates, "active-button"), "2") << "the stored rate is not the one lit";
        EXPECT_EQ(storedFile("frames-per-second"), "");
    }
    const std::string selector = settings + ".c.color-scheme.selector";
    {
        SCOPED_TRACE("colour scheme pick");
        const std::string tone = attr("ui.palette.Panel", "tone");
        const Kept before = kept();
        const size_t windows = windowCount();
        // "Blue", the second row.
        ASSERT_NO_FATAL_FAILURE(pickFromDropDown(selector, 10, 1));
        ASSERT_EQ(framesUntilWindows(windows + 1), windows + 1) << "no message";
        ASSERT_NO_FATAL_FAILURE(expectTold("Not stored", "File write error. The change was not stored."));
        EXPECT_EQ(attr("ui.palette.Panel", "tone"), tone);
        EXPECT_EQ(attr(selector, "title"), "Gray");
        ASSERT_NO_FATAL_FAILURE(expectKept(before));
    }
    {
        SCOPED_TRACE("colour scheme save");
        // Into a folder that is a file.
        apptest::writeFileBytes(prefs / "blocked", "a file");
        const fs::path file = prefs / "blocked" / "grey.ccf";
        const size_t windows = windowCount();
        EditorSession::windowSystem().fileChooser().queueChoice(file.string());
        ASSERT_NO_FATAL_FAILURE(clickDrawn(settings + ".c.color-scheme.save"));
        ASSERT_EQ(framesUntilWindows(windows + 1), windows + 1) << "no message";
        ASSERT_NO_FATAL_FAILURE(expectTold("Preset file save", "File write error."));
        EXPECT_FALSE(fs::exists(file));
    }
    session->close();
    ASSERT_TRUE(openSession()) << session->error();
    session->advanceFrames(4);
    ASSERT_NO_FATAL_FAILURE(openByChain("title-frame.settings-button", settings));
    EXPECT_NE(attr(settings + ".c.is-mouse-wheel-on-lists", "is-active"), "true");
    EXPECT_EQ(attr(settings + ".c.color-scheme.selector", "title"), "Gray");
}

// One drag of a precision slider, each step a write that fails, leaving the slider and released
// outside it: no window opens while the button is held, and one "Not stored" message is told
// after the release; the slider shows the stored value.
TEST_P(EditorUnwritablePreferences, OneDragOfASliderTellsOnce)
{
    FoundSlider slider;
    ASSERT_NO_FATAL_FAILURE(findSlider("title-frame.settings-button", "c.mouse-wheel-precision", slider));
    const std::string stored = attr(slider.path, "shared-attribute-value");
    const size_t windows = windowCount();
    const std::string from = frontPoint(slider.handle.centreX(), slider.handle.centreY());
    Lines drag = {"move " + from, "frames 1", "press L " + from};
    for (double step : {0.4, 0.3, 0.2, 0.1})
        drag.push_back("move " + frontPoint(slider.strip.left + slider.strip.width() * step, slider.strip.centreY()));
    drag.push_back("frames 2");
    const std::string off = frontPoint(slider.strip.left - 40, slider.strip.bottom + 60);
    drag.push_back("move " + off);
    drag.push_back("frames 2");
    run(drag);
    EXPECT_EQ(windowCount(), windows) << "a window opened during the drag";
    run({"release L " + off, "frames 4"});
    ASSERT_EQ(framesUntilWindows(windows + 1), windows + 1) << "not told";
    ASSERT_NO_FATAL_FAILURE(expectTold("Not stored", "File write error. The change was not stored."));
    EXPECT_EQ(framesUntilWindows(windows + 1), windows) << "told twice";
    EXPECT_EQ(attr(slider.path, "shared-attribute-value"), stored);
}

INSTANTIATE_TEST_SUITE_P(Product, EditorUnwritablePreferences,
                         ::testing::Values(CFileReplacer::Step::Write, CFileReplacer::Step::Open),
                         [](const ::testing::TestParamInfo<CFileReplacer::Step>& info) {
                             return std::string(info.param == CFileReplacer::Step::Write ? "FullDisk"
                                                                                          : "FolderNotWritable");
                         });

// A user folder that cannot even be made (a file stands in its place): the first write fails and
// leaves the store unable to read anything more, so the scheme a user then picks cannot be read
// from its list. Both are told; the palette stays grey.
class EditorUserFolderIsAFile : public EditorColorSchemeChecks {
protected:
    void beforeOpening() override { apptest::writeFileBytes(prefs / "user", "not a folder"); }
};

TEST_F(EditorUserFolderIsAFile, ASchemeThatCannotBeReadIsToldAsTheWriteBeforeIt)
{
    std::string settings;
    ASSERT_NO_FATAL_FAILURE(openByChain("title-frame.settings-button", settings));
    size_t windows = windowCount();
    ASSERT_NO_FATAL_FAILURE(clickDrawn(settings + ".c.is-mouse-wheel-on-lists"));
    ASSERT_EQ(framesUntilWindows(windows + 1), windows + 1) << "no message";
    ASSERT_NO_FATAL_FAILURE(expectTold("Not stored", "File write error. The change was not stored."));

    const std::string tone = attr("ui.palette.Panel", "tone");
    windows = windowCount();
    ASSERT_NO_FATAL_FAILURE(pickFromDropDown(settings + ".c.color-scheme.selector", 10, 1));
    ASSERT_EQ(framesUntilWindows(windows + 1), windows + 1) << "no message";
    ASSERT_NO_FATAL_FAILURE(expectTold("Preset", "'Blue' is no longer in its list as shown, or the list cannot be read"));
    EXPECT_EQ(attr("ui.palette.Panel", "tone"), tone);
    EXPECT_EQ(attr(settings + ".c.color-scheme.selector", "title"), "Gray");
}

} // namespace
} // namespace dravelhost::test
