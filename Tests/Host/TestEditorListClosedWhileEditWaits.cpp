// Every window of the product that holds a list with click-to-edit, closed while the edit waits:
// a second click on the list's selected row starts a wait, after which the row's name editor
// opens. The window's close box pressed 50, 250 or 750 ms after that click, or the editor closed
// by the host in the same wait (with a delete confirmation open, too), ends with the windows gone
// and the editor still answering; the sanitizer build runs the same cases.
// First: it names ::testing before the host's headers bring their own namespaces in.
#include "DrawnControlFinder.h"

#include <sstream>
#include <string>
#include <vector>

namespace dravelhost::test {
namespace {

// A window with a click-to-edit list, opened by the chain of controls a user presses.
struct EditList {
    const char* name;
    const char* opener; // controls pressed in turn, '>' between them (as DrawnControlTest takes it)
    const char* list;   // the list view, below the window's root
    const char* remove; // the button that deletes the list's selected row
    bool addRow;        // the list starts empty: "+" stores a row (and Return keeps its name)
};

constexpr EditList EditLists[] = {
    {"PresetManagerPresets", "title-frame.preset-manager-button", "c.presets.frame.list", "c.presets.buttons.delete",
     false},
    {"PresetManagerBanks", "title-frame.preset-manager-button", "c.banks.frame.list", "c.banks.buttons.delete", false},
    {"SpectrumModePresets", "eq-display.spectrum-settings-button>content.presets", "c.presets.frame.list",
     "c.presets.buttons.delete", true},
    {"UIColorPresets", "title-frame.settings-button>c.color-scheme.edit>schemes.presets", "c.presets.frame.list",
     "c.presets.buttons.delete", true},
};

// After the second click: shorter than the edit's wait of 0.5 s, about it, and past it (the name
// editor, with its on-screen keyboard, is open then).
constexpr int WaitsMs[] = {50, 250, 750};
// Between the two clicks: no double click, and the first one's wait still running.
constexpr int BetweenClicksMs = 200;

class EditorListClosedWhileEditWaits : public DrawnControlTest, public ::testing::WithParamInterface<EditList> {
protected:
    EditorListClosedWhileEditWaits() : DrawnControlTest("dravel-list-closed-while-edit-waits") { }

    // Opens the case's window by its chain: `root` is its root view, `openerRoot` and `lastStep`
    // reopen it once it was closed.
    void openWindow()
    {
        openerRoot = "ui.main-window";
        std::vector<std::string> steps;
        std::stringstream chain(GetParam().opener);
        for (std::string step; std::getline(chain, step, '>');)
            steps.push_back(step);
        std::string joined;
        for (size_t i = 0; i + 1 < steps.size(); ++i)
            joined += (i == 0 ? "" : ">") + steps[i];
        if (!joined.empty()) {
            ASSERT_NO_FATAL_FAILURE(openByChain(joined, openerRoot));
        }
        lastStep = steps.back();
        ASSERT_NO_FATAL_FAILURE(reopen());
    }

    // The case's window opened by the last control of its chain, with a row selected in its list.
    void reopen()
    {
        const size_t before = windowCount();
        ASSERT_NO_FATAL_FAILURE(clickDrawn(openerRoot + "." + lastStep));
        ASSERT_EQ(windowCount(), before + 1);
        root = lastWindow();
        ASSERT_FALSE(root.empty());
        restAway();
        if (GetParam().addRow && drawnRows(listPath()).size() <= 1) {
            ASSERT_NO_FATAL_FAILURE(clickDrawn(root + ".c.presets.buttons.add"));
            run({"key return", "frames 4"});
            ASSERT_EQ(windowCount(), before + 1) << "the name editor closed";
            restAway();
        }
    }

    std::string listPath() const { return root + "." + GetParam().list; }

    // The selected row as drawn (on a background of its own), in script coordinates.
    std::string selectedRow()
    {
        for (const DrawnRow& row : drawnRows(listPath()))
            if (row.highlighted)
                return frontPoint(row.box.centreX(), row.box.centreY());
        ADD_FAILURE() << listPath() << " draws no selected row";
        return "";
    }

    // The middle of what the view at the path draws in the window in front.
    std::string drawnPoint(const std::string& path)
    {
        const PixelBox box = drawnBox(path);
        EXPECT_FALSE(box.empty()) << path << " draws nothing";
        return frontPoint(box.centreX(), box.centreY());
    }

    // Two clicks on the selected row, then the wait: the edit is pending at its end, or (past the
    // edit's wait) the name editor has opened in its place.
    void clickSelectedTwiceAndWait(const std::string& row, int waitMs)
    {
        run({"move " + row, "frames 1", "press L " + row, "release L " + row, "wait " + std::to_string(BetweenClicksMs),
             "press L " + row, "release L " + row, "wait " + std::to_string(waitMs)});
        std::string interval;
        const bool waiting = probeAttr(listPath() + ".editbox-timer", "interval", interval);
        if (waitMs < 500)
            EXPECT_TRUE(waiting) << "the edit waits after " << waitMs << " ms";
        else
            EXPECT_FALSE(waiting) << "the wait ended after " << waitMs << " ms";
    }

    void reopenEditor()
    {
        ASSERT_TRUE(openSession()) << session->error();
        session->advanceFrames(4);
        ASSERT_EQ(windowCount(), 1u);
    }

    std::string root, openerRoot, lastStep;
};

TEST_P(EditorListClosedWhileEditWaits, TheCloseBoxPressedWhileTheEditWaitsClosesTheWindow)
{
    ASSERT_NO_FATAL_FAILURE(openWindow());
    const size_t open = windowCount();
    for (int waitMs : WaitsMs) {
        SCOPED_TRACE("closed " + std::to_string(waitMs) + " ms after the second click");
        const std::string row = selectedRow();
        const std::string closeBox = drawnPoint(root + ".title-frame.close-button");
        ASSERT_FALSE(row.empty());
        clickSelectedTwiceAndWait(row, waitMs);
        run({"move " + closeBox, "press L " + closeBox, "release L " + closeBox, "frames 4"});
        ASSERT_EQ(windowCount(), open - 1) << "the window and what it opened are gone";
        std::string title;
        EXPECT_FALSE(probeAttr(root, "title", title)) << root << " is still in the editor";
        ASSERT_NO_FATAL_FAILURE(reopen());
        ASSERT_EQ(windowCount(), open);
    }
}

TEST_P(EditorListClosedWhileEditWaits, TheHostClosesTheEditorWhileTheEditWaits)
{
    for (int waitMs : WaitsMs) {
        SCOPED_TRACE("closed " + std::to_string(waitMs) + " ms after the second click");
        ASSERT_NO_FATAL_FAILURE(openWindow());
        const std::string row = selectedRow();
        ASSERT_FALSE(row.empty());
        clickSelectedTwiceAndWait(row, waitMs);
        session->close();
        EXPECT_EQ(windowCount(), 0u);
        ASSERT_NO_FATAL_FAILURE(reopenEditor());
    }
}

INSTANTIATE_TEST_SUITE_P(Windows, EditorListClosedWhileEditWaits, ::testing::ValuesIn(EditLists),
                         [](const ::testing::TestParamInfo<EditList>& info) { return std::string(info.param.name); });

// The edit waits while the delete confirmation asks; the host closes the editor then.
class EditorListDeleteAskedWhileEditWaits : public EditorListClosedWhileEditWaits { };

TEST_P(EditorListDeleteAskedWhileEditWaits, TheHostClosesTheEditorWithTheConfirmationOpen)
{
    ASSERT_NO_FATAL_FAILURE(openWindow());
    // The manager deletes presets of the user's banks only: a bank and a preset of its own. A
    // release after a name was given starts no edit: one more click.
    if (std::string(GetParam().name) == "PresetManagerPresets") {
        ASSERT_NO_FATAL_FAILURE(clickDrawn(root + ".c.banks.buttons.add"));
        typeText("Rock");
        ASSERT_NO_FATAL_FAILURE(clickDrawn(root + ".c.presets.buttons.add"));
        typeText("Mine");
        restAway();
    }
    const size_t open = windowCount();
    const std::string row = selectedRow();
    const std::string remove = drawnPoint(root + "." + GetParam().remove);
    ASSERT_FALSE(row.empty());
    run({"move " + row, "frames 1", "press L " + row, "release L " + row, "wait 700"});
    clickSelectedTwiceAndWait(row, 50);
    run({"move " + remove, "press L " + remove, "release L " + remove, "frames 2"});
    ASSERT_EQ(windowCount(), open + 1) << "the confirmation asks";
    std::string interval;
    EXPECT_TRUE(probeAttr(listPath() + ".editbox-timer", "interval", interval)) << "the edit still waits";
    session->close();
    EXPECT_EQ(windowCount(), 0u);
}

INSTANTIATE_TEST_SUITE_P(Windows, EditorListDeleteAskedWhileEditWaits,
                         ::testing::Values(EditLists[0], EditLists[2]),
                         [](const ::testing::TestParamInfo<EditList>& info) { return std::string(info.param.name); });

} // namespace
} // namespace dravelhost::test
