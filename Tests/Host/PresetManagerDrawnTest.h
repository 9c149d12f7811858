// The product's preset manager driven as a user drives it: presses where the manager draws its
// buttons and rows (found in its pictures), keys typed into what has the focus, and the shared
// banks read back from the store's file.
#pragma once

// First: it names ::testing before the host's headers bring their own namespaces in.
#include "DrawnControlFinder.h"

#include "StoredBankList.h"

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

namespace dravelhost::test {

// The store as a line: each bank's name, ":", its presets' names after their registry's id.
inline std::string storedBanksLine(const std::filesystem::path& file)
{
    lumo::CAudioPresetBank::CBankList banks;
    if (const std::string failed = readStoredBanks(file, banks); !failed.empty())
        return failed;
    std::string line;
    for (int k = 0; k < banks.getCount(); ++k) {
        line += std::string(k > 0 ? " | " : "") + banks[k].name.convertToASCII().getASCIIPtr() + ":";
        for (int p = 0; p < banks[k].getItemCount(); ++p) {
            const std::string name = banks[k][p].name.convertToASCII().getASCIIPtr();
            line += " " + name.substr(name.find(':') + 1);
        }
    }
    return line;
}

class PresetManagerDrawnTest : public DrawnControlTest {
protected:
    explicit PresetManagerDrawnTest(const char* prefsName) : DrawnControlTest(prefsName) { }

    std::filesystem::path store() const { return prefs / "user/Quenlor/Audio Plug-Ins/Dravel/shared-banks"; }

    // A click where the manager draws the part below its root; the wait a user takes after it.
    void press(const std::string& part, const char* wait = "frames 4")
    {
        const PixelBox box = drawnBox(manager + "." + part);
        ASSERT_FALSE(box.empty()) << part << " draws nothing";
        const std::string at = frontPoint(box.centreX(), box.centreY());
        run({"move " + at, "frames 1", "press L " + at, "release L " + at, wait});
    }

    void clickRow(const DrawnRow& row, const char* wait = "frames 4")
    {
        const std::string at = frontPoint(row.box.centreX(), row.box.centreY());
        run({"move " + at, "frames 1", "press L " + at, "release L " + at, wait});
    }

    // The rows a list of the manager draws ("banks" or "presets"): its frame's, less the caption
    // above the list.
    std::vector<DrawnRow> rows(const char* list)
    {
        const std::string frame = manager + ".c." + list + ".frame";
        std::vector<DrawnRow> drawn = drawnRowsIn(frontPicture(), drawnBox(frame));
        if (!drawn.empty())
            drawn.erase(drawn.begin());
        return drawn;
    }

    static bool anyHighlighted(const std::vector<DrawnRow>& drawn)
    {
        return std::any_of(drawn.begin(), drawn.end(), [](const DrawnRow& row) { return row.highlighted; });
    }

    void openManager()
    {
        click(mainwindow::ManagerButton);
        ASSERT_EQ(framesUntilWindows(2), 2u);
        manager = lastWindow();
    }

    // The manager open on banks A and B with a preset "P" each, typed into their name editors.
    void openOnTwoBanks()
    {
        ASSERT_NO_FATAL_FAILURE(openManager());
        for (const char* bank : {"A", "B"}) {
            ASSERT_NO_FATAL_FAILURE(press("c.banks.buttons.add"));
            typeText(bank);
            ASSERT_NO_FATAL_FAILURE(press("c.presets.buttons.add", "frames 8"));
            typeText("P");
        }
        ASSERT_EQ(storedBanksLine(store()), "A: P | B: P");
        ASSERT_EQ(windowCount(), 2u) << "every name editor closed";
    }

    std::string manager;
};

} // namespace dravelhost::test
