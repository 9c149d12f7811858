// A store another program deleted, or damaged, while a list shows it. The product's preset manager
// (bank "Full") and the colour editor's "UI Color Presets" open on a store written as bytes, full
// or with room, small or large enough to be held by its names; the test then deletes the store (or
// writes junk over it) as another program would, and presses "+" where it is drawn, "Q" and
// Return typed at once. A store that is not there holds what a first opening finds, no banks: a
// new bank or colour scheme goes into that (named "Q"), a preset into the bank "Full" is refused
// as that bank was deleted, and the banks the other program removed never come back. A damaged
// colour scheme store is told in the colour schemes' own words, and the "+" is done on the store
// started in its place.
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

enum class EList { BankPresets, Banks, Schemes };

constexpr int FewPresets = 4;
// What a list's store takes, at least, to be held by its presets' names while it is only shown:
// one item of settings in each preset takes it past that.
constexpr int HeldByNamesBytes = 4 << 20;

struct GoneCase {
    const char* name;
    EList list;
    bool isShownFull; // the list as it opens: no room for the "+" pressed
    bool isLarge;     // held by its names while it is shown
};

const GoneCase GoneCases[] = {
    {"PresetIntoBankShownFull", EList::BankPresets, true, false},
    {"PresetIntoBankShownWithRoom", EList::BankPresets, false, false},
    {"BankShownFull", EList::Banks, true, false},
    {"BankShownWithRoom", EList::Banks, false, false},
    {"SchemeShownFull", EList::Schemes, true, false},
    {"SchemeShownWithRoom", EList::Schemes, false, false},
    {"PresetIntoBankHeldByNames", EList::BankPresets, false, true},
    {"BankHeldByNames", EList::Banks, false, true},
    {"SchemeHeldByNames", EList::Schemes, false, true},
};

// A stored preset's name past its registry id.
std::string nameOf(const std::string& stored)
{
    return stored.substr(stored.find(':') + 1);
}

bool isColour(EList list)
{
    return list == EList::Schemes;
}

// The store's bytes: the preset manager's "Full" with its presets (or as many banks as a store
// keeps, for a bank "+" shown full) and an empty "Other"; the colour presets' one unnamed bank.
std::string storeBytes(const GoneCase& c)
{
    CAudioPresetBank::CBankList list;
    CAudioPresetBank& bank = list.add();
    bank.setName(CString(isColour(c.list) ? "" : "Full"));
    const char* id = isColour(c.list) ? "UICL" : "DRVL";
    const int presets = c.isShownFull && c.list != EList::Banks ? CAudioPresetBank::MaxPresetCount : FewPresets;
    for (int i = 0; i < presets; ++i) {
        CAudioPreset& preset = bank.presets.add();
        preset.name = CString((std::string(id) + ":Stored " + std::to_string(i + 1)).c_str());
        if (c.isLarge)
            preset.items[CString("settings")].data.allocinit(HeldByNamesBytes / presets + 4096);
    }
    if (!isColour(c.list)) {
        const int banks = c.isShownFull && c.list == EList::Banks ? CAudioPresetBank::MaxListBankCount : 2;
        for (int i = 1; i < banks; ++i)
            list.add().setName(CString(i == 1 ? "Other" : ("Other " + std::to_string(i)).c_str()));
    }
    return bankListFile(list);
}

// Each bank's name and its presets' names, as an editor opened now reads the store.
struct StoredBank {
    std::string name;
    std::vector<std::string> presets;
};

class EditorStoreGoneUnderList : public DrawnControlTest {
protected:
    EditorStoreGoneUnderList() : DrawnControlTest("dravel-plus-on-deleted-store") { }

    fs::path storeFile(EList list) const
    {
        return prefs / "user" /
               (isColour(list) ? "Quenlor/uicolor-presets-user" : "Quenlor/Audio Plug-Ins/Dravel/shared-banks");
    }

    std::vector<StoredBank> storedBanks(EList list)
    {
        CAudioPresetBank::CBankList banks;
        EXPECT_EQ(readStoredBanks(storeFile(list), banks, CAudioPresetBank::MaxListFormBytes), "");
        std::vector<StoredBank> out;
        for (int k = 0; k < banks.getCount(); ++k) {
            StoredBank& each = out.emplace_back();
            each.name = banks[k].name.convertToASCII().getASCIIPtr();
            for (int i = 0; i < banks[k].getItemCount(); ++i)
                each.presets.push_back(banks[k][i].name.convertToASCII().getASCIIPtr());
        }
        return out;
    }

    // How many rows a list of the window shows, its placeholder aside.
    int shownRows(const std::string& list)
    {
        return listedRows(manager + ".c." + list + ".frame.value-list");
    }

    // The list opened where it is drawn: the colour presets, or the manager with bank "Full"
    // (the first of the user's, below the two of the product) picked.
    void openList(EList list)
    {
        if (isColour(list)) {
            ASSERT_NO_FATAL_FAILURE(openByChain("title-frame.settings-button>c.color-scheme.edit>schemes.presets", manager));
            return;
        }
        ASSERT_NO_FATAL_FAILURE(openByChain("title-frame.preset-manager-button", manager));
        ASSERT_NO_FATAL_FAILURE(clickListRow(manager + ".c.banks.frame.list", 2, 17));
    }

    // "+" pressed where it is drawn, "Q" and Return typed at once.
    void plusAndName(EList list)
    {
        const PixelBox plus = drawnBox(manager + (list == EList::Banks ? ".c.banks" : ".c.presets") + ".buttons.add");
        ASSERT_FALSE(plus.empty());
        const std::string at = frontPoint(plus.centreX(), plus.centreY());
        run({"move " + at, "frames 1", "press L " + at, "release L " + at, "key Q", "key return", "frames 8"});
    }

    std::string told()
    {
        std::string shown;
        EXPECT_TRUE(probeAttr(lastWindow(), "title-message", shown));
        return shown;
    }

    std::string manager;
};

class EditorPlusOnDeletedStore : public EditorStoreGoneUnderList, public ::testing::WithParamInterface<GoneCase> {
protected:
    void beforeOpening() override { apptest::writeFileBytes(storeFile(GetParam().list), storeBytes(GetParam())); }
};

TEST_P(EditorPlusOnDeletedStore, ActsOnNoStoreAndNeverBringsTheListShownBack)
{
    const GoneCase& c = GetParam();
    ASSERT_NO_FATAL_FAILURE(openList(c.list));
    const size_t managerWindows = windowCount();
    if (c.list == EList::Banks)
        ASSERT_EQ(shownRows("banks"), 2 + (c.isShownFull ? CAudioPresetBank::MaxListBankCount : 2));
    else
        ASSERT_EQ(shownRows("presets"), c.isShownFull ? CAudioPresetBank::MaxPresetCount : FewPresets);

    // Another program deletes the store while the list shows what it held.
    fs::remove(storeFile(c.list));
    const size_t passed = EditorSession::windowSystem().keysPassedToHost().size();
    ASSERT_NO_FATAL_FAILURE(plusAndName(c.list));
    EXPECT_EQ(EditorSession::windowSystem().keysPassedToHost().size(), passed) << "keys reached the host";

    switch (c.list) {
    case EList::BankPresets:
        // The bank the preset was to go into is no longer stored: told so, and nothing written.
        ASSERT_EQ(windowCount(), managerWindows + 1) << "a message over the manager";
        EXPECT_EQ(told(), "The bank \"Full\" was deleted or renamed in another window. Nothing was stored; the lists "
                          "now show what is stored.");
        EXPECT_FALSE(fs::exists(storeFile(c.list))) << "the list shown was written back";
        EXPECT_EQ(shownRows("banks"), 2) << "the list shows what is stored";
        break;
    case EList::Banks: {
        EXPECT_EQ(windowCount(), managerWindows) << "no message";
        const std::vector<StoredBank> banks = storedBanks(c.list);
        ASSERT_EQ(banks.size(), 1u) << "the new bank alone is stored";
        EXPECT_EQ(banks[0].name, "Q");
        EXPECT_TRUE(banks[0].presets.empty());
        EXPECT_EQ(shownRows("banks"), 3) << "the list shows what is stored";
        break;
    }
    case EList::Schemes: {
        EXPECT_EQ(windowCount(), managerWindows) << "no message";
        const std::vector<StoredBank> banks = storedBanks(c.list);
        ASSERT_EQ(banks.size(), 1u);
        ASSERT_EQ(banks[0].presets.size(), 1u) << "the new scheme alone is stored";
        EXPECT_EQ(nameOf(banks[0].presets[0]), "Q");
        EXPECT_EQ(shownRows("presets"), 1) << "the list shows what is stored";
        break;
    }
    }
}

INSTANTIATE_TEST_SUITE_P(Product, EditorPlusOnDeletedStore, ::testing::ValuesIn(GoneCases),
                         [](const ::testing::TestParamInfo<GoneCase>& info) { return std::string(info.param.name); });

// A rename needs the bank the user saw: on a large store held by its names and deleted since, it is
// refused as deleted in another window (not as a folder that cannot be written), and nothing is
// written.
class EditorRenameOnDeletedStore : public EditorStoreGoneUnderList {
protected:
    void beforeOpening() override
    {
        apptest::writeFileBytes(storeFile(EList::BankPresets), storeBytes({"", EList::BankPresets, false, true}));
    }
};

TEST_F(EditorRenameOnDeletedStore, IsRefusedAsTheBankWasDeleted)
{
    ASSERT_NO_FATAL_FAILURE(openList(EList::BankPresets));
    const size_t managerWindows = windowCount();
    fs::remove(storeFile(EList::BankPresets));

    // A second press on the bank picked, past the double-click time, opens its name editor.
    const PixelBox banks = drawnBox(manager + ".c.banks.frame.list");
    ASSERT_FALSE(banks.empty());
    const std::string at = frontPoint(banks.centreX(), banks.top + 2.5 * 17 * scale);
    run({"wait 700", "move " + at, "press L " + at, "release L " + at, "wait 550", "key end", "key X", "key return",
         "frames 8"});

    ASSERT_EQ(windowCount(), managerWindows + 1) << "a message over the manager";
    std::string title;
    EXPECT_TRUE(probeAttr(lastWindow(), "title", title));
    EXPECT_EQ(title, "Rename");
    EXPECT_EQ(told(), "The bank \"Full\" was deleted or renamed in another window. Nothing was stored; the lists "
                      "now show what is stored.");
    EXPECT_FALSE(fs::exists(storeFile(EList::BankPresets))) << "the list shown was written back";
    EXPECT_EQ(shownRows("banks"), 2) << "the list shows what is stored";
}

// A colour scheme store damaged under an open "UI Color Presets": told in the colour schemes' own
// words, and the "+" pressed meanwhile done on the new store started in its place. A list shown
// whole starts the new store as shown (with room here), and the scheme is added after them; one
// held by its names (here full) starts it empty, and the scheme is its first.
const GoneCase DamagedCases[] = {
    {"ShownWholeWithRoom", EList::Schemes, false, false},
    {"HeldByNamesAndFull", EList::Schemes, true, true},
};

class EditorDamagedSchemesUnderList : public EditorStoreGoneUnderList,
                                      public ::testing::WithParamInterface<GoneCase> {
protected:
    void beforeOpening() override { apptest::writeFileBytes(storeFile(EList::Schemes), storeBytes(GetParam())); }
};

TEST_P(EditorDamagedSchemesUnderList, IsToldAsColourSchemesAndThePlusIsNotDroppedUntold)
{
    ASSERT_NO_FATAL_FAILURE(openList(EList::Schemes));
    const size_t managerWindows = windowCount();
    apptest::writeFileBytes(storeFile(EList::Schemes), std::string(64, 'j'));
    ASSERT_NO_FATAL_FAILURE(plusAndName(EList::Schemes));

    // Each window over the list by its title: the damage's, and the "+"'s refusal if any.
    std::string damageText, refusalText;
    const std::string newest = lastWindow();
    const std::string serials = newest.substr(0, newest.rfind('-') + 1);
    for (int serial = 1; serial < 40; ++serial) {
        std::string title, text;
        const std::string popup = serials + std::to_string(serial);
        if (!probeAttr(popup, "title", title) || !probeAttr(popup, "title-message", text))
            continue;
        if (title == "Colour schemes")
            damageText = text;
        else if (title == "Add preset")
            refusalText = text;
        else
            ADD_FAILURE() << "told in another list's words: \"" << title << "\": " << text;
    }
    EXPECT_EQ(damageText.rfind("Your colour schemes could not be read. A new store was started; the old one is kept in", 0), 0u)
        << damageText;
    EXPECT_NE(damageText.find("as uicolor-presets-user.damaged."), std::string::npos) << damageText;
    EXPECT_TRUE(fs::exists(storeFile(EList::Schemes).string() + ".damaged")) << "the damaged store is kept";

    // The "+" is done on the store started in its place: never dropped without a word.
    EXPECT_EQ(refusalText, "");
    const std::vector<StoredBank> banks = storedBanks(EList::Schemes);
    ASSERT_EQ(banks.size(), 1u);
    ASSERT_EQ(banks[0].presets.size(), GetParam().isLarge ? 1u : static_cast<size_t>(FewPresets + 1));
    EXPECT_EQ(nameOf(banks[0].presets.back()), "Q");
    EXPECT_EQ(shownRows("presets"), static_cast<int>(banks[0].presets.size())) << "the list shows what is stored";
    EXPECT_GT(windowCount(), managerWindows);
}

INSTANTIATE_TEST_SUITE_P(Product, EditorDamagedSchemesUnderList, ::testing::ValuesIn(DamagedCases),
                         [](const ::testing::TestParamInfo<GoneCase>& info) { return std::string(info.param.name); });

} // namespace
} // namespace dravelhost::test
