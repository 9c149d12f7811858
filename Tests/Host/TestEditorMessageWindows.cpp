// The message and confirmation windows the product opens, at every scale the settings offer, in
// the grey scheme and the light one: a damaged stored colour theme told at opening (the error
// window), a shared-bank store the preset menu cannot read (the message window), a colour scheme
// saved into a folder that is a file (the error window) and the manager's bank delete question
// (the confirmation window). The preference folders' path holds caption mark-up and a run of
// letters wider than a message's line; the file name chosen for the save holds mark-up too.
//
// In each window the writing keeps inside its margins: the pixels the text draws lie that far
// from the window's edges, and every line the text view lays out starts and ends inside them;
// where the view does not scroll, its last line ends above the view's foot. The path is there
// whole, every letter of it on some line in its order, and its mark-up shows as the letters it is
// made of.
// First: it names ::testing before the host's headers bring their own namespaces in.
#include "DrawnTextFinder.h"

#include "CAppData.h"
#include "CAppDataLocal.h"
#include "FileChooser.h"
#include "SanitizedBuild.h"
#include "SnapshotFolder.h"
#include "bundle/TextLinesProbe.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

namespace dravelhost::test {

namespace {

using namespace lumo;
namespace fs = std::filesystem;

// The preference folders are made under a name holding mark-up of every kind a caption reads and
// a run of letters wider than any message line at any scale.
const char* const MessagePrefs =
    "dravel-messages-[B]bold-[BR]-[IMG=is.button#GlyphClose]-[C1]dim-[SUP]up-"
    "WWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWW";
// The file a colour scheme is saved as, in a folder that is a file.
const char* const SavedScheme = "[B]grey[BR]scheme[SUP]2.ccf";

// The scales the settings' "Scale" drop-down offers, as stored; under the sanitizers (several
// times slower) the two where labels were lost before.
std::vector<const char*> messageScales()
{
    if (testsupport::SanitizedBuild)
        return {"0.9", "1.25"};
    return {"0.8", "0.9", "1.0", "1.1", "1.25", "1.5"};
}

// The margin the editor keeps between a text window's edge and its writing, in units.
constexpr double MessageMargin = 6;
// Half a pixel of rounding at each end of a laid-out line.
constexpr double Slack = 0.5;

// One laid-out line of a text view (bundle/TextLinesProbe.h).
struct TextLine {
    int paragraph = 0;
    double left = 0, top = 0, width = 0, height = 0;
    std::string characters;
};

std::string withoutBlanks(const std::string& text)
{
    std::string out;
    for (const char c : text)
        if (c != ' ' && c != '\n')
            out += c;
    return out;
}

class EditorMessageWindows : public DrawnTextTest, public ::testing::WithParamInterface<const char*> {
protected:
    EditorMessageWindows() : DrawnTextTest(MessagePrefs) { }

    // The stores the editor meets damaged, and the scale stored, before it opens.
    void beforeOpening() override
    {
        ASSERT_NO_FATAL_FAILURE(damageStores());
        ASSERT_TRUE(AppDataLocal.setString(CString("ui-scale"), CString(GetParam()), nullptr));
        stored = GetParam();
    }

    std::vector<TextLine> textLines(const std::string& view)
    {
        auto probe = fixtureEntry<DravelProductTextLinesProc>(DRAVEL_PRODUCT_TEXT_LINES);
        static char text[1 << 16];
        text[0] = 0;
        EXPECT_TRUE(probe != nullptr && probe(session->instance()->editor(), view.c_str(), text, sizeof text)) << view;
        std::vector<TextLine> lines;
        std::istringstream in(text);
        for (std::string row; std::getline(in, row);) {
            std::istringstream fields(row);
            TextLine line;
            std::string number;
            std::getline(fields, number, '\t');
            line.paragraph = std::atoi(number.c_str());
            for (double* value : {&line.left, &line.top, &line.width, &line.height}) {
                std::getline(fields, number, '\t');
                *value = std::atof(number.c_str());
            }
            std::getline(fields, line.characters);
            lines.push_back(line);
        }
        return lines;
    }

    // A stored colour theme that does not read (an empty file where the palette keeps its theme),
    // and a store of shared banks that does not read: the editor opened next meets both.
    void damageStores()
    {
        AppDataLocal.reset();
        CAppData::CByteBuffer theme;
        theme.allocinit(4);
        std::memset(theme.getPtr(), 0, 4);
        ASSERT_TRUE(AppDataLocal.setData(CString("uicolor-palette"), theme, nullptr, 0x74616461));
        themePath.clear();
        for (const auto& entry : fs::recursive_directory_iterator(prefs))
            if (entry.path().filename() == "uicolor-palette")
                themePath = entry.path().string();
        ASSERT_FALSE(themePath.empty());
        apptest::writeFileBytes(themePath, std::string());
        apptest::writeFileBytes(prefs / "user" / "Quenlor/Audio Plug-Ins/Dravel/shared-banks", "not a store of banks");
    }

    // The message window in front, of that title: its writing inside its margins, and each text
    // the words hold shown whole and as written; then closed by its button where it is drawn.
    void expectMessage(const char* title, const std::vector<std::string>& holds, const char* closeButton)
    {
        const std::string window = lastWindow();
        SCOPED_TRACE(std::string(title) + " at " + stored + " in " + scheme);
        ASSERT_FALSE(window.empty());
        ASSERT_EQ(attr(window, "title"), title);
        restAway();
        const std::string view = window + ".content.message";
        const PixelSurface shown = frontPicture();
        const double margin = MessageMargin * scale;
        const double right = shown.width() - margin;
        std::string barWidth;
        const bool scrolls = probeAttr(view + ".scroller-v", "width", barWidth) && std::atof(barWidth.c_str()) > 0;

        // Every line laid out inside the margins, and (where the view does not scroll) above its foot.
        const std::vector<TextLine> lines = textLines(view);
        ASSERT_FALSE(lines.empty());
        std::string all;
        bool failed = false;
        for (const TextLine& line : lines) {
            all += line.characters;
            if (line.characters.empty())
                continue;
            if (line.left < margin - Slack || line.left + line.width > right + Slack) {
                ADD_FAILURE() << "\"" << line.characters << "\" laid out from " << line.left << " to "
                              << line.left + line.width << ", outside " << margin << " to " << right;
                failed = true;
            }
        }
        if (!scrolls) {
            std::string height;
            ASSERT_TRUE(probeAttr(view, "height", height));
            const TextLine& last = lines.back();
            // The first line stands at the view's top (below its inner border).
            EXPECT_LE(last.top + last.height, lines.front().top + std::atof(height.c_str()) * scale + Slack)
                << "\"" << last.characters << "\" runs below the view's foot";
        }
        // The strokes drawn: inside the margins on both sides (the scroller, drawn with the text
        // view, left out).
        auto set = fixtureEntry<DravelProductSetProc>(DRAVEL_PRODUCT_SET);
        ASSERT_TRUE(set(session->instance()->editor(), view.c_str(), "opacity", "0"));
        session->advanceFrames(2);
        const PixelSurface without = frontPicture();
        ASSERT_TRUE(set(session->instance()->editor(), view.c_str(), "opacity", "1"));
        session->advanceFrames(2);
        const PixelBox ink = changedBox(without, shown);
        PixelBox strokes;
        const int textRight = scrolls ? static_cast<int>(drawnBoxInPlace(view + ".scroller-v").left) : shown.width();
        for (int y = std::max(0, ink.top); y < std::min(shown.height(), ink.bottom); ++y)
            for (int x = std::max(0, ink.left); x < std::min(textRight, ink.right); ++x)
                if (std::memcmp(shown.pixelAt(x, y), without.pixelAt(x, y), 3) != 0)
                    strokes.add(x, y);
        ASSERT_FALSE(strokes.empty()) << "the message draws no text";
        // A letter's edge may shade the pixel beside where it stands.
        if (strokes.left < margin - Slack - 1 || strokes.right > right + Slack + 1) {
            ADD_FAILURE() << "strokes from " << strokes.left << " to " << strokes.right << ", outside " << margin
                          << " to " << right;
            failed = true;
        }
        // Every letter of what the words hold, in order, brackets and all.
        for (const std::string& held : holds)
            if (withoutBlanks(all).find(withoutBlanks(held)) == std::string::npos) {
                ADD_FAILURE() << "\"" << held << "\" is not shown whole: " << all;
                failed = true;
            }
        if (failed)
            shown.writePng(testsupport::snapshotPath("MessageWindows", std::string(title) + " " + stored + " " + scheme + ".png"));
        const size_t windows = windowCount();
        ASSERT_NO_FATAL_FAILURE(clickDrawn(window + ".content.buttons." + closeButton));
        ASSERT_EQ(framesUntilWindows(windows - 1), windows - 1) << "the window stays";
    }

    // The scheme of that row picked in the settings' drop-down.
    void pickScheme(const std::string& settings, size_t row, const char* name)
    {
        const std::string selector = settings + ".c.color-scheme.selector";
        const size_t windows = windowCount();
        ASSERT_NO_FATAL_FAILURE(clickDrawn(selector));
        ASSERT_EQ(windowCount(), windows + 1) << "the drop-down";
        PixelBox box;
        for (const ListedText& t : listedTexts(lastWindow()))
            if (t.index == static_cast<int>(row) && t.text == name)
                box = t.box;
        ASSERT_FALSE(box.empty()) << name << " is not listed";
        const std::string at = frontPoint(box.centreX(), box.centreY());
        run({"move " + at, "frames 1", "press L " + at, "release L " + at, "frames 6"});
        ASSERT_EQ(framesUntilWindows(windows), windows);
        ASSERT_EQ(attr(selector, "title"), name);
    }

    // The settings' colour scheme Save into a folder that is a file: the error window names the
    // file chosen.
    void saveSchemeRefused(const std::string& settings)
    {
        apptest::writeFileBytes(prefs / "blocked", "a file");
        const fs::path file = prefs / "blocked" / SavedScheme;
        const size_t windows = windowCount();
        EditorSession::windowSystem().fileChooser().queueChoice(file.string());
        ASSERT_NO_FATAL_FAILURE(clickDrawn(settings + ".c.color-scheme.save"));
        ASSERT_EQ(framesUntilWindows(windows + 1), windows + 1) << "no message";
        ASSERT_NO_FATAL_FAILURE(expectMessage("Preset file save", {file.string()}, "close"));
    }

    // The manager's question before a bank is deleted, asked by its Delete button pressed where
    // it is drawn over a bank added for it; answered "Cancel", then the manager closed.
    void askBankDelete()
    {
        std::string manager;
        ASSERT_NO_FATAL_FAILURE(openByChain("title-frame.preset-manager-button", manager));
        ASSERT_NO_FATAL_FAILURE(clickDrawn(manager + ".c.banks.buttons.add"));
        typeText("Rock");
        const size_t windows = windowCount();
        ASSERT_NO_FATAL_FAILURE(clickDrawn(manager + ".c.banks.buttons.delete"));
        ASSERT_EQ(framesUntilWindows(windows + 1), windows + 1) << "no question";
        ASSERT_NO_FATAL_FAILURE(expectMessage("Delete bank?", {"Are you sure you want to delete selected bank?"}, "cancel"));
        ASSERT_NO_FATAL_FAILURE(clickDrawn(manager + ".title-frame.close-button"));
        ASSERT_EQ(framesUntilWindows(1), 1u) << "the manager stays";
    }

    std::string stored, scheme, themePath;
};

TEST_P(EditorMessageWindows, WritingKeepsInsideTheMarginsAndDataShowsAsWritten)
{
    ASSERT_NEAR(scale, std::atof(stored.c_str()), 1e-9) << "opened at another scale";
    // The start of the preference folders' path, its first mark-up with it: a path too long for
    // the lines the store's message gives it loses its middle, never its start.
    const std::string folderStart = prefs.string().substr(0, prefs.string().find("[BR]") + 4);
    scheme = "Gray";

    // At opening: the damaged theme, with the name its copy was kept as.
    ASSERT_EQ(framesUntilWindows(2), 2u) << "the damaged theme is not told";
    ASSERT_NO_FATAL_FAILURE(expectMessage("Color scheme", {themePath}, "close"));

    // The preset menu meets the store it cannot read.
    click(mainwindow::QuickPresets);
    session->advanceFrames(8);
    ASSERT_NO_FATAL_FAILURE(expectMessage("Preset banks", {folderStart, "shared-banks.damaged"}, "close"));
    if (windowCount() > 1)
        click(mainwindow::QuickPresets);
    ASSERT_EQ(framesUntilWindows(1), 1u);

    ASSERT_NO_FATAL_FAILURE(askBankDelete());
    std::string settings;
    ASSERT_NO_FATAL_FAILURE(openByChain("title-frame.settings-button", settings));
    ASSERT_NO_FATAL_FAILURE(saveSchemeRefused(settings));

    scheme = "White";
    ASSERT_NO_FATAL_FAILURE(pickScheme(settings, 6, "White"));
    ASSERT_NO_FATAL_FAILURE(saveSchemeRefused(settings));
    ASSERT_NO_FATAL_FAILURE(clickDrawn(settings + ".title-frame.close-button"));
    ASSERT_EQ(framesUntilWindows(1), 1u);
    ASSERT_NO_FATAL_FAILURE(askBankDelete());
}

// Every scale the settings offer (under the sanitizers, several times slower, the two where
// labels were lost before).
INSTANTIATE_TEST_SUITE_P(Scales, EditorMessageWindows, ::testing::ValuesIn(messageScales()),
                         [](const ::testing::TestParamInfo<const char*>& info) {
                             std::string name = std::string("At") + info.param;
                             std::replace(name.begin(), name.end(), '.', '_');
                             return name;
                         });

} // namespace
} // namespace dravelhost::test
