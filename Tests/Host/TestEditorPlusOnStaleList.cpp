// A "+" judged against the store as it is when the add is made, not against the rows shown. The
// product's preset manager (bank "Full") and the colour editor's "UI Color Presets" open on a store
// written as bytes; another program then writes the store again, with room where the rows showed
// none (1,024 presets, then 4) or none where they showed room (4, then 1,024). A press on "+"
// where it is drawn, "Q" and Return typed at once: with room now, the preset is added to what is
// stored (4 -> 5) and named "Q"; with none, the message says what is full and the store keeps its
// bytes. Either way not one of the keys reaches the host.
// First: it names ::testing before the host's headers bring their own namespaces in.
#include "DrawnControlFinder.h"

#include "CAudioPresetBank.h"
#include "CMemoryReader.h"
#include "CWriteSeqBuffer.h"
#include "BankListFile.h"
#include "StoredBankList.h"
#include "TestAppDataFolders.h"
#include "bundle/ListProbe.h"

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

namespace dravelhost::test {
namespace {

using namespace lumo;
namespace fs = std::filesystem;

constexpr int StaleFewPresets = 4;

struct StaleCase {
    const char* name;
    bool isColourList;  // "UI Color Presets", else the preset manager's bank "Full"
    int shownPresets;   // in the store as the list opens
    int storedPresets;  // in the store another program writes before "+"
};

const StaleCase StaleCases[] = {
    {"BankFullAsShownHasRoomNow", false, CAudioPresetBank::MaxPresetCount, StaleFewPresets},
    {"BankWithRoomAsShownIsFullNow", false, StaleFewPresets, CAudioPresetBank::MaxPresetCount},
    {"SchemesFullAsShownHaveRoomNow", true, CAudioPresetBank::MaxPresetCount, StaleFewPresets},
    {"SchemesWithRoomAsShownAreFullNow", true, StaleFewPresets, CAudioPresetBank::MaxPresetCount},
};

// The store's bytes: one list of banks as the managers keep it. The preset manager's holds "Full"
// with the presets and an empty "Other"; the colour presets' one unnamed bank.
std::string staleStoreBytes(bool isColourList, int presets)
{
    CAudioPresetBank::CBankList list;
    CAudioPresetBank& bank = list.add();
    bank.setName(CString(isColourList ? "" : "Full"));
    const char* id = isColourList ? "UICL" : "DRVL";
    for (int i = 0; i < presets; ++i)
        bank.presets.add().name = CString((std::string(id) + ":Stored " + std::to_string(i + 1)).c_str());
    if (!isColourList)
        list.add().setName(CString("Other"));
    return bankListFile(list);
}

class EditorPlusOnStaleList : public DrawnControlTest, public ::testing::WithParamInterface<StaleCase> {
protected:
    EditorPlusOnStaleList() : DrawnControlTest("dravel-plus-on-stale-list") { }

    fs::path storeFile() const
    {
        return prefs / "user" /
               (GetParam().isColourList ? "Quenlor/uicolor-presets-user" : "Quenlor/Audio Plug-Ins/Dravel/shared-banks");
    }

    void beforeOpening() override
    {
        apptest::writeFileBytes(storeFile(), staleStoreBytes(GetParam().isColourList, GetParam().shownPresets));
    }

    // The names of the first bank's presets, as an editor opened now reads them.
    std::vector<std::string> storedNames()
    {
        CAudioPresetBank::CBankList banks;
        EXPECT_EQ(readStoredBanks(storeFile(), banks, CAudioPresetBank::MaxListFormBytes), "");
        std::vector<std::string> names;
        if (banks.getCount() > 0)
            for (int i = 0; i < banks[0].getItemCount(); ++i)
                names.push_back(banks[0][i].name.convertToASCII().getASCIIPtr());
        return names;
    }

    // How many rows the manager's preset list shows, its placeholder aside.
    int shownRows()
    {
        return listedRows(manager + ".c.presets.frame.value-list");
    }

    std::string manager;
};

TEST_P(EditorPlusOnStaleList, TheRoomIsJudgedAgainstTheStoreAsItIsNow)
{
    const StaleCase& c = GetParam();
    if (c.isColourList) {
        ASSERT_NO_FATAL_FAILURE(openByChain("title-frame.settings-button>c.color-scheme.edit>schemes.presets", manager));
    } else {
        ASSERT_NO_FATAL_FAILURE(openByChain("title-frame.preset-manager-button", manager));
        // Bank "Full", the first of the user's, below the two of the product.
        ASSERT_NO_FATAL_FAILURE(clickListRow(manager + ".c.banks.frame.list", 2, 17));
    }
    const size_t managerWindows = windowCount();
    ASSERT_EQ(shownRows(), c.shownPresets);

    // Another program writes the store while the list shows what it held.
    apptest::writeFileBytes(storeFile(), staleStoreBytes(c.isColourList, c.storedPresets));
    const std::string stored = apptest::fileBytes(storeFile());
    const size_t passed = EditorSession::windowSystem().keysPassedToHost().size();

    const PixelBox plus = drawnBox(manager + ".c.presets.buttons.add");
    ASSERT_FALSE(plus.empty());
    const std::string at = frontPoint(plus.centreX(), plus.centreY());
    run({"move " + at, "frames 1", "press L " + at, "release L " + at, "key Q", "key return", "frames 8"});
    EXPECT_EQ(EditorSession::windowSystem().keysPassedToHost().size(), passed) << "keys reached the host";

    if (c.storedPresets < CAudioPresetBank::MaxPresetCount) {
        EXPECT_EQ(windowCount(), managerWindows) << "no message";
        const std::vector<std::string> names = storedNames();
        ASSERT_EQ(names.size(), static_cast<size_t>(c.storedPresets + 1)) << "the preset is added to what is stored";
        EXPECT_EQ(names.back().substr(names.back().find(':') + 1), "Q");
        EXPECT_EQ(shownRows(), c.storedPresets + 1) << "the list shows what is stored";
    } else {
        ASSERT_EQ(windowCount(), managerWindows + 1) << "a message over the manager";
        std::string shown;
        EXPECT_TRUE(probeAttr(lastWindow(), "title-message", shown));
        EXPECT_EQ(shown, c.isColourList
                             ? "There is no room: the list keeps at most 1024 presets. Delete a preset to make room."
                             : "There is no room in this bank: a bank keeps at most 1024 presets. Delete a preset "
                               "or choose another bank.");
        EXPECT_TRUE(apptest::fileBytes(storeFile()) == stored) << "the store is not written";
        EXPECT_EQ(shownRows(), c.storedPresets) << "the list shows what is stored";
    }
}

INSTANTIATE_TEST_SUITE_P(Product, EditorPlusOnStaleList, ::testing::ValuesIn(StaleCases),
                         [](const ::testing::TestParamInfo<StaleCase>& info) { return std::string(info.param.name); });

} // namespace
} // namespace dravelhost::test
