// The product's preset manager over a shared-bank store at its bounds, and one short of them,
// written as bytes before the editor opens: 256 banks and 4096 presets in all, bank "Full"
// holding the 1024 presets a bank keeps. Driven by presses where the buttons and rows are drawn:
// at the bounds "+" of the banks (pressed and right-pressed) and "+" of the presets (into the full
// bank and into an empty one) each open a message naming what is full, the lists keep their
// rows and the stored "shared-banks" bytes stay as they were; one short of the bounds the same
// presses add a preset and a bank, and the store holds them, after which the next bank is
// refused. The colour editor's "UI Color
// Presets", a manager of the same kind without banks, refuses its "+" likewise once its list
// holds the 1024 presets it keeps.
// First: it names ::testing before the host's headers bring their own namespaces in.
#include "DrawnControlFinder.h"

#include "CAudioPresetBank.h"
#include "CMemoryReader.h"
#include "CWriteSeqBuffer.h"
#include "SnapshotFolder.h"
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

// List rows are 17 units apart.
constexpr double BoundsRowHeight = 17;

const char* const BoundsBanksFull = "There is no room: the preset manager keeps at most 256 banks. Delete a bank to make room.";
const char* const BoundsBankFull =
    "There is no room in this bank: a bank keeps at most 1024 presets. Delete a preset or choose another bank.";
const char* const BoundsListFull = "There is no room: the list keeps at most 1024 presets. Delete a preset to make room.";
const char* const BoundsAllFull = "There is no room: the banks keep at most 4096 presets in all. Delete presets to make room.";

struct BoundCase {
    const char* name;
    int banks;       // in the store
    int fullPresets; // in bank "Full", row 2
    bool atBounds;
};

const BoundCase BoundCases[] = {
    {"AtTheBounds", CAudioPresetBank::MaxListBankCount, CAudioPresetBank::MaxPresetCount, true},
    {"OneShortOfThem", CAudioPresetBank::MaxListBankCount - 1, CAudioPresetBank::MaxPresetCount - 1, false},
};

// The banks as a block of the preset managers' store.
std::string boundsListBlock(const CAudioPresetBank::CBankList& list)
{
    return bankListFile(list);
}

// A bank of `presets` presets of the registry `id`.
void addBoundsBank(CAudioPresetBank::CBankList& list, const std::string& name, int presets, const char* id)
{
    CAudioPresetBank& bank = list.add();
    bank.setName(CString(name.c_str()));
    for (int i = 0; i < presets; ++i)
        bank.presets.add().name = CString((std::string(id) + ":Stored " + std::to_string(i + 1)).c_str());
}

// The main window's store: "Full" with fullPresets presets, "Room" without any, then "Bank 3",
// "Bank 4", ... up to `banks`, the first three of them full; so the presets of all banks are the
// 4096 the store keeps when "Full" is.
std::string boundsStoreBlock(int banks, int fullPresets)
{
    CAudioPresetBank::CBankList list;
    for (int k = 0; k < banks; ++k)
        addBoundsBank(list, k == 0 ? "Full" : k == 1 ? "Room" : "Bank " + std::to_string(k + 1),
                      k == 0 ? fullPresets : k >= 2 && k <= 4 ? CAudioPresetBank::MaxPresetCount : 0, "DRVL");
    return boundsListBlock(list);
}

// A preset manager of the product's editor over a store written before it opens.
class PresetManagerBoundsTest : public DrawnControlTest {
protected:
    PresetManagerBoundsTest(const char* prefsName, const char* storeFile)
        : DrawnControlTest(prefsName), storeFileName(storeFile)
    {
    }

    fs::path storeFile() const { return prefs / "user" / storeFileName; }

    // The preset count of every bank the store holds, as an editor opened now reads them.
    std::vector<int> storedCounts()
    {
        CAudioPresetBank::CBankList banks;
        EXPECT_EQ(readStoredBanks(storeFile(), banks, CAudioPresetBank::MaxListFormBytes), "");
        std::vector<int> counts;
        for (int k = 0; k < banks.getCount(); ++k)
            counts.push_back(banks[k].getItemCount());
        return counts;
    }

    // How many rows a list of the manager shows ("banks" or "presets"), its placeholder aside.
    int shownRows(const char* list)
    {
        return listedRows(manager + ".c." + list + ".frame.value-list");
    }

    // A press at the middle of bank row `row`, counted from the list's first drawn row.
    void pressBankRow(int row)
    {
        clickListRow(manager + ".c.banks.frame.list", row, BoundsRowHeight);
    }

    // A right press at the middle of what the view draws.
    void rightPressDrawn(const std::string& path)
    {
        const PixelBox box = drawnBox(path);
        ASSERT_FALSE(box.empty()) << path;
        const std::string at = frontPoint(box.centreX(), box.centreY());
        run({"move " + at, "frames 1", "press R " + at, "release R " + at, "wait 300"});
    }

    // The window in front is the manager's message with that text: kept as a picture, then closed
    // with its button.
    void expectMessage(const std::string& text, const char* picture)
    {
        ASSERT_EQ(windowCount(), managerWindows + 1) << "a message over the manager";
        const std::string message = lastWindow();
        std::string shown;
        EXPECT_TRUE(probeAttr(message, "title-message", shown));
        EXPECT_EQ(shown, text);
        writeViewSnapshot(*EditorSession::windowSystem().orderedWindows().front()->contentView(),
                          testsupport::snapshotPath("PresetManagerBounds", picture));
        clickDrawn(message + ".content.buttons.close");
        ASSERT_EQ(windowCount(), managerWindows) << "the message closed";
    }

    // The manager's root, and how many windows are open with it in front.
    std::string manager;
    size_t managerWindows = 0;
    const char* storeFileName;
};

class EditorPresetManagerBounds : public PresetManagerBoundsTest, public ::testing::WithParamInterface<BoundCase> {
protected:
    EditorPresetManagerBounds()
        : PresetManagerBoundsTest("dravel-preset-manager-bounds", "Quenlor/Audio Plug-Ins/Dravel/shared-banks")
    {
    }

    void beforeOpening() override
    {
        apptest::writeFileBytes(storeFile(), boundsStoreBlock(GetParam().banks, GetParam().fullPresets));
    }
};

TEST_P(EditorPresetManagerBounds, PlusRefusesAtTheBoundsAndAddsBelowThem)
{
    const BoundCase& c = GetParam();
    const std::string stored = apptest::fileBytes(storeFile());
    ASSERT_NO_FATAL_FAILURE(openByChain("title-frame.preset-manager-button", manager));
    managerWindows = windowCount();
    ASSERT_EQ(managerWindows, 2u);
    const int banks = c.banks + 2;
    ASSERT_EQ(shownRows("banks"), banks);

    // A preset into "Full".
    ASSERT_NO_FATAL_FAILURE(pressBankRow(2));
    ASSERT_EQ(shownRows("presets"), c.fullPresets) << "bank Full shown";
    ASSERT_NO_FATAL_FAILURE(clickDrawn(manager + ".c.presets.buttons.add"));
    if (c.atBounds) {
        ASSERT_NO_FATAL_FAILURE(expectMessage(BoundsBankFull, "bank-full.png"));
        EXPECT_EQ(shownRows("presets"), c.fullPresets);
        EXPECT_TRUE(apptest::fileBytes(storeFile()) == stored) << "the store is not written";

        // A preset into the empty bank beside it: all banks together are full.
        ASSERT_NO_FATAL_FAILURE(pressBankRow(3));
        ASSERT_EQ(shownRows("presets"), 0) << "bank Room shown";
        ASSERT_NO_FATAL_FAILURE(clickDrawn(manager + ".c.presets.buttons.add"));
        ASSERT_NO_FATAL_FAILURE(expectMessage(BoundsAllFull, "all-full.png"));
        EXPECT_EQ(shownRows("presets"), 0);
        EXPECT_TRUE(apptest::fileBytes(storeFile()) == stored);
    } else {
        run({"key return", "frames 4"});
        EXPECT_EQ(windowCount(), managerWindows) << "no message";
        EXPECT_EQ(shownRows("presets"), c.fullPresets + 1);
        const std::vector<int> counts = storedCounts();
        ASSERT_EQ(counts.size(), static_cast<size_t>(c.banks));
        EXPECT_EQ(counts[0], c.fullPresets + 1) << "the new preset is stored";
    }

    // A bank, appended and inserted.
    ASSERT_NO_FATAL_FAILURE(clickDrawn(manager + ".c.banks.buttons.add"));
    if (c.atBounds) {
        ASSERT_NO_FATAL_FAILURE(expectMessage(BoundsBanksFull, "banks-full.png"));
        ASSERT_NO_FATAL_FAILURE(rightPressDrawn(manager + ".c.banks.buttons.add"));
        ASSERT_NO_FATAL_FAILURE(expectMessage(BoundsBanksFull, "banks-full.png"));
        EXPECT_EQ(shownRows("banks"), banks);
        EXPECT_TRUE(apptest::fileBytes(storeFile()) == stored);
    } else {
        run({"key return", "frames 4"});
        EXPECT_EQ(windowCount(), managerWindows) << "no message";
        EXPECT_EQ(shownRows("banks"), banks + 1);
        const std::vector<int> counts = storedCounts();
        ASSERT_EQ(counts.size(), static_cast<size_t>(c.banks + 1)) << "the new bank is stored";
        EXPECT_EQ(counts.back(), 0);

        // That was the last bank the store keeps.
        const std::string full = apptest::fileBytes(storeFile());
        ASSERT_NO_FATAL_FAILURE(rightPressDrawn(manager + ".c.banks.buttons.add"));
        ASSERT_NO_FATAL_FAILURE(expectMessage(BoundsBanksFull, "banks-full.png"));
        EXPECT_EQ(shownRows("banks"), banks + 1);
        EXPECT_TRUE(apptest::fileBytes(storeFile()) == full);
    }
}

class EditorColorPresetsBounds : public PresetManagerBoundsTest {
protected:
    EditorColorPresetsBounds() : PresetManagerBoundsTest("dravel-color-presets-bounds", "Quenlor/uicolor-presets-user") { }

    void beforeOpening() override
    {
        CAudioPresetBank::CBankList list;
        addBoundsBank(list, "", CAudioPresetBank::MaxPresetCount, "UICL");
        apptest::writeFileBytes(storeFile(), boundsListBlock(list));
    }
};

TEST_F(EditorColorPresetsBounds, PlusRefusesPastTheList)
{
    const std::string stored = apptest::fileBytes(storeFile());
    ASSERT_NO_FATAL_FAILURE(openByChain("title-frame.settings-button>c.color-scheme.edit>schemes.presets", manager));
    managerWindows = windowCount();
    ASSERT_EQ(managerWindows, 4u) << "settings, colour editor, presets";
    ASSERT_EQ(shownRows("presets"), CAudioPresetBank::MaxPresetCount);
    for (bool insert : {false, true}) {
        SCOPED_TRACE(insert ? "inserted" : "appended");
        if (insert)
            ASSERT_NO_FATAL_FAILURE(rightPressDrawn(manager + ".c.presets.buttons.add"));
        else
            ASSERT_NO_FATAL_FAILURE(clickDrawn(manager + ".c.presets.buttons.add"));
        ASSERT_NO_FATAL_FAILURE(expectMessage(BoundsListFull, "list-full.png"));
        EXPECT_EQ(shownRows("presets"), CAudioPresetBank::MaxPresetCount);
        EXPECT_TRUE(apptest::fileBytes(storeFile()) == stored) << "the store is not written";
    }
}

INSTANTIATE_TEST_SUITE_P(Product, EditorPresetManagerBounds, ::testing::ValuesIn(BoundCases),
                         [](const ::testing::TestParamInfo<BoundCase>& info) { return std::string(info.param.name); });

} // namespace
} // namespace dravelhost::test
