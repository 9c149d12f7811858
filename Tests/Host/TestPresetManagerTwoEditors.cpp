// Two editors on one store, each a dravel-host process of its own on the same preferences folder,
// as a user keeps presets across two open plug-in windows. Editor A opens the preset manager and
// picks a bank or preset; it then waits while editor B runs whole (opens its manager, edits the
// store, closes); then A makes its edit. The store must then hold exactly what A's user picked
// changed (found again wherever B's edit moved it), or A's user is told, in a message window and
// the log, that the bank or preset picked is gone or changed, and nothing of A's edit is stored.
// Another instance of the same process storing the banks moves the selection with what was
// picked, also while an update waits for the engine's answer. The editors are driven by clicks on
// the rows and buttons where the manager draws them.
// First: it names ::testing before the host's headers bring their own namespaces in.
#include "ProductControlsTest.h"

#include "AwaitingHostRun.h"
#include "BankListLine.h"
#include "ManagerScript.h"
#include "PrefsFoldersTest.h"
#include "CAudioPreset.h"
#include "CAudioPresetBank.h"
#include "CWriteSeqBuffer.h"
#include "HostProgramRun.h"
#include "SnapshotFolder.h"
#include "StoredBankList.h"
#include "bundle/ListProbe.h"
#include "TestCaseName.h"

#include <cctype>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace dravelhost::test {
namespace {
namespace twoeditors {

using namespace lumo;
using namespace managerscript;
namespace fs = std::filesystem;

const char* const StoreFile = "Quenlor/Audio Plug-Ins/Dravel/shared-banks";
const char* const RegistryId = "Drvl";

// A store as a line: each bank's name, ":", and its presets' names; " | " between banks. A
// preset whose settings are not those the fixture gave it is marked "*".
std::string presetSettings(const std::string& name)
{
    return "settings of " + name;
}

bool hasFixtureSettings(const CAudioPreset& preset, const std::string& name)
{
    if (preset.items.getCount() != 1)
        return false;
    const auto* item = preset.items.findNode(CString("fixture"));
    const std::string want = presetSettings(name);
    return item != nullptr && item->value.data.getCapacity() == static_cast<int>(want.size()) &&
           std::memcmp(item->value.data.getPtr(), want.data(), want.size()) == 0;
}

std::string ascii(const CString& text)
{
    return text.convertToASCII().getASCIIPtr();
}

// The preset of that name part, with the fixture's settings.
CAudioPreset fixturePreset(const std::string& name)
{
    CAudioPreset preset;
    preset.name = CString((std::string(RegistryId) + ":" + name).c_str());
    const std::string settings = presetSettings(name);
    CAudioPresetItem& item = preset.items[CString("fixture")];
    item.data.allocinit(static_cast<int>(settings.size()));
    std::memcpy(item.data.getPtr(), settings.data(), settings.size());
    return preset;
}

CAudioPresetBank::CBankList banksOf(const std::string& line)
{
    return lumo::testsupport::bankListOfLine(line, fixturePreset);
}

std::string lineOf(const CAudioPresetBank::CBankList& banks)
{
    std::string line;
    for (int k = 0; k < banks.getCount(); ++k) {
        line += (k > 0 ? " | " : "") + ascii(banks[k].name) + ":";
        for (int p = 0; p < banks[k].getItemCount(); ++p) {
            const std::string full = ascii(banks[k][p].name);
            const std::string name = full.substr(full.find(':') + 1);
            line += " " + name + (hasFixtureSettings(banks[k][p], name) ? "" : "*");
        }
    }
    return line;
}

std::string bytesOf(const CAppData::CByteBuffer& buffer)
{
    return std::string(reinterpret_cast<const char*>(buffer.getPtr()), static_cast<size_t>(buffer.getCapacity()));
}

// The list form of a store given as a line.
std::string listFormOf(const std::string& line)
{
    const CAudioPresetBank::CBankList banks = banksOf(line);
    EXPECT_EQ(lineOf(banks), line) << "the fixture reads back";
    CWriteSeqBuffer out(4096);
    EXPECT_EQ(CAudioPresetBank::exportList(out, banks), 0);
    CAppData::CByteBuffer list;
    out.moveToBuffer(list);
    return bytesOf(list);
}

// The store file as a line; what went wrong when it does not read.
std::string storedIn(const fs::path& file)
{
    CAudioPresetBank::CBankList banks;
    if (const std::string failed = readStoredBanks(file, banks); !failed.empty())
        return failed;
    return lineOf(banks);
}

struct Interleaving {
    const char* name;
    const char* before; // the store both editors open on
    Script pick;        // A, before it waits
    Script other;       // B, its whole run
    Script edit;        // A, once B has ended
    const char* after;  // the store then
    const char* told;   // what A's user is told; empty: nothing
};

void PrintTo(const Interleaving& c, std::ostream* out)
{
    *out << c.name;
}

const char* const Fixture = "Rock: Riff | Jazz: P1 P2 P3 | Metal: Lead";

std::vector<Interleaving> interleavings()
{
    const Script jazz = openManager() + pickBank(1);
    const Script jazzP2 = jazz + pickPreset(1);
    const Script deleteRock = openManager() + pickBank(0) + confirmed(BankDelete);
    const Script deleteJazz = openManager() + pickBank(1) + confirmed(BankDelete);
    const Script deleteP1 = openManager() + pickBank(1) + pickPreset(0) + confirmed(PresetDelete);
    const Script deleteP2 = openManager() + pickBank(1) + pickPreset(1) + confirmed(PresetDelete);
    const Script updateP2 = openManager() + pickBank(1) + pickPreset(1) + confirmed(PresetUpdate);
    // A right click on "+" inserts a bank above the selected row, here "Session Bank": at the top.
    const Script insertAtTop = openManager() + pressAt(BankAdd, "R") + typed("New");
    const Script loadPreset = Script{"choose @LOADED@"} + pressAt(PresetLoad);
    // The engine answers a few frames on; the name editor that then opens on the new row is left.
    const Script addPreset = pressAt(PresetAdd) + Script{"frames 4", "key escape", "frames 2"};
    const Script insertPreset = pressAt(PresetAdd, "R") + Script{"frames 4", "key escape", "frames 2"};
    // A refused add opens no name editor: Escape would answer the message, which stays to be seen.
    const Script addPresetRefused = pressAt(PresetAdd) + Script{"frames 6"};
    const Script insertPresetRefused = pressAt(PresetAdd, "R") + Script{"frames 6"};
    return {
        // What the user picked has moved: A's edit finds it where it is now.
        {"bank delete after the bank above it was deleted", Fixture, jazz, deleteRock, confirmed(BankDelete),
         "Metal: Lead", ""},
        {"bank delete after a bank was inserted at the top", Fixture, jazz, insertAtTop, confirmed(BankDelete),
         "New: | Rock: Riff | Metal: Lead", ""},
        {"bank rename after the bank above it was deleted", Fixture, jazz, deleteRock, renameBank(1, "Blues"),
         "Blues: P1 P2 P3 | Metal: Lead", ""},
        {"preset delete after the preset above it was deleted", Fixture, jazzP2, deleteP1, confirmed(PresetDelete),
         "Rock: Riff | Jazz: P3 | Metal: Lead", ""},
        {"preset update after the preset above it was deleted", Fixture, jazzP2, deleteP1, confirmed(PresetUpdate),
         "Rock: Riff | Jazz: P2* P3 | Metal: Lead", ""},
        // No preset picked: the file's goes first.
        {"preset file load after the bank above it was deleted", Fixture, jazz, deleteRock, loadPreset,
         "Jazz: Loaded P1 P2 P3 | Metal: Lead", ""},
        // "+" appends whatever is selected: a selection deleted meanwhile is none of its business.
        {"preset add after the preset selected was deleted", Fixture, jazzP2, deleteP2, addPreset,
         "Rock: Riff | Jazz: P1 P3 Default* | Metal: Lead", ""},
        {"preset add after the bank above it was deleted", Fixture, jazzP2, deleteRock, addPreset,
         "Jazz: P1 P2 P3 Default* | Metal: Lead", ""},
        // Two banks of one name: the one picked is told from the other by what it holds.
        {"bank delete of one of two banks named alike after the other was deleted",
         "Rock: Riff | Jazz: P1 | Jazz: P2 | Metal: Lead", openManager() + pickBank(2), deleteJazz,
         confirmed(BankDelete), "Rock: Riff | Metal: Lead", ""},
        // What the user picked is gone or changed: A's user is told and nothing is stored.
        {"bank delete after the bank was deleted", Fixture, jazz, deleteJazz, confirmed(BankDelete),
         "Rock: Riff | Metal: Lead", "Delete bank refused: The bank \"Jazz\" was deleted or renamed in another window."},
        {"bank delete after a preset of the bank was deleted", Fixture, jazz, deleteP1, confirmed(BankDelete),
         "Rock: Riff | Jazz: P2 P3 | Metal: Lead", "Delete bank refused: The bank \"Jazz\" was changed in another window."},
        {"bank rename after the bank was deleted", Fixture, jazz, deleteJazz, renameBank(1, "Blues"),
         "Rock: Riff | Metal: Lead",
         "Rename refused: The bank \"Jazz\" was deleted or renamed in another window."},
        {"preset delete after the preset was deleted", Fixture, jazzP2, deleteP2, confirmed(PresetDelete),
         "Rock: Riff | Jazz: P1 P3 | Metal: Lead",
         "Delete preset refused: The preset \"P2\" was deleted or renamed in another window."},
        {"preset delete after the preset was updated", Fixture, jazzP2, updateP2, confirmed(PresetDelete),
         "Rock: Riff | Jazz: P1 P2* P3 | Metal: Lead",
         "Delete preset refused: The preset \"P2\" was changed in another window."},
        {"preset update after the preset was deleted", Fixture, jazzP2, deleteP2, confirmed(PresetUpdate),
         "Rock: Riff | Jazz: P1 P3 | Metal: Lead",
         "Update preset refused: The preset \"P2\" was deleted or renamed in another window."},
        // A right click on "+" inserts above the selected preset: that preset gone, the place is.
        {"preset insert after the preset selected was deleted", Fixture, jazzP2, deleteP2, insertPresetRefused,
         "Rock: Riff | Jazz: P1 P3 | Metal: Lead",
         "Add preset refused: The preset \"P2\" was deleted or renamed in another window."},
        {"preset add after the bank was deleted", Fixture, jazzP2, deleteJazz, addPresetRefused,
         "Rock: Riff | Metal: Lead",
         "Add preset refused: The bank \"Jazz\" was deleted or renamed in another window."},
        {"preset file load after the bank was deleted", Fixture, jazz, deleteJazz, loadPreset,
         "Rock: Riff | Metal: Lead",
         "Preset file load refused: The bank \"Jazz\" was deleted or renamed in another window."},
    };
}

std::string testName(const ::testing::TestParamInfo<Interleaving>& info)
{
    return lumo::testsupport::testNameOf(info.param.name, true);
}

class PresetManagerTwoEditors : public PrefsFoldersTest<::testing::TestWithParam<Interleaving>> {
protected:
    PresetManagerTwoEditors() : PrefsFoldersTest("dravel-two-editors") { }

    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(PrefsFoldersTest::SetUp());
        apptest::writeFileBytes(store(),
                                apptest::compressedBlock(listFormOf(GetParam().before), CAudioPresetBank::ListTag));
        // The preset file A loads.
        CWriteSeqBuffer presetOut(256);
        ASSERT_EQ(fixturePreset("Loaded").exportData(presetOut), 0);
        CAppData::CByteBuffer preset;
        presetOut.moveToBuffer(preset);
        apptest::writeFileBytes(loaded(), apptest::compressedBlock(bytesOf(preset), CAudioPreset::FileTag));
    }

    fs::path store() const { return prefs / "user" / StoreFile; }
    fs::path loaded() const { return prefs / "Loaded.cpf"; }

    std::string stored() const { return storedIn(store()); }

    std::string writeScript(const char* name, const Script& lines) const
    {
        const fs::path path = prefs / name;
        std::ofstream file(path);
        for (std::string line : lines) {
            const size_t at = line.find("@LOADED@");
            if (at != std::string::npos)
                line.replace(at, 8, loaded().string());
            file << line << "\n";
        }
        return path.string();
    }

    // A runs its pick and waits; B runs whole; then A goes on. A's screen at the end, when its
    // user is told, is kept for people.
    void runBoth(HostProgramRun& a, HostProgramRun& b)
    {
        const fs::path go = prefs / "go";
        const Interleaving& c = GetParam();
        const std::string aScript = writeScript("a.events", c.pick + Script{"await " + go.string()} + c.edit);
        const std::string bScript = writeScript("b.events", c.other);
        // The message told, for people to see.
        const std::string picture =
            *c.told == '\0' ? std::string()
                             : " --screen-png '" +
                                   testsupport::snapshotPath("PresetManagerTwoEditors", testName({c, 0}) + ".png") + "'";
        AwaitingHostRun first;
        // B runs only once A says it waits.
        const bool waits =
            first.startUntilAwaiting("--editor --screen 1024x768 --events '" + aScript + "'" + picture, go.string());
        if (waits)
            b = runHostProgram("--editor --events '" + bScript + "'");
        // Whatever became of B, A goes on and ends.
        apptest::writeFileBytes(go, "");
        a = first.finish();
        ASSERT_TRUE(waits) << a.output;
    }
};

TEST_P(PresetManagerTwoEditors, ChangesOnlyWhatTheUserPickedOrTellsWhy)
{
    const Interleaving& c = GetParam();
    HostProgramRun a, b;
    ASSERT_NO_FATAL_FAILURE(runBoth(a, b));
    ASSERT_EQ(b.status, 0) << b.output;
    EXPECT_EQ(a.status, 0) << a.output;
    EXPECT_EQ(stored(), c.after) << a.output;
    // A message window, 360 x 160, stands in front of A's manager when the user is told.
    const bool messageShown = a.output.find("\n  360 x 160 at ") != std::string::npos;
    if (*c.told == '\0') {
        EXPECT_EQ(a.output.find(" refused: "), std::string::npos) << a.output;
        EXPECT_FALSE(messageShown) << a.output;
    } else {
        EXPECT_NE(a.output.find(std::string(c.told) + " Nothing was stored; the lists now show what is stored."),
                  std::string::npos)
            << a.output;
        EXPECT_TRUE(messageShown) << a.output;
    }
}

INSTANTIATE_TEST_SUITE_P(Interleavings, PresetManagerTwoEditors, ::testing::ValuesIn(interleavings()), testName);

// One editor of this process; another instance of the process stores the banks as its manager
// would, from its own thread, and every manager of the process reads them again when told.
class PresetManagerOtherInstance : public ProductControlsTest {
protected:
    PresetManagerOtherInstance() : ProductControlsTest("dravel-other-instance", DRAVEL_TEST_PRODUCT_PROBE_BUNDLE) { }

    void beforeOpening() override
    {
        apptest::writeFileBytes(store(), apptest::compressedBlock(listFormOf(Fixture), CAudioPresetBank::ListTag));
    }

    fs::path store() const { return prefs / "user" / StoreFile; }

    void storeAsAnotherInstance(const std::string& line)
    {
        const std::string form = listFormOf(line);
        auto write = fixtureEntry<DravelListStoreProc>(DRAVEL_LIST_STORE);
        ASSERT_NE(write, nullptr);
        ASSERT_TRUE(write("shared-banks", "alst", reinterpret_cast<const unsigned char*>(form.data()),
                          static_cast<int>(form.size())));
    }
};

// The other instance deletes the bank above the one picked here: the rows move up, and so does
// the selection, so that the delete confirmed next deletes the bank picked.
TEST_F(PresetManagerOtherInstance, DeletesTheBankPickedAfterItMovedUp)
{
    run(openManager() + pickBank(1));
    storeAsAnotherInstance("Jazz: P1 P2 P3 | Metal: Lead");
    run({"frames 4"});
    run(confirmed(BankDelete));
    EXPECT_EQ(storedIn(store()), "Metal: Lead");
}

// Update confirmed on P2; before the engine's answer comes, the other instance deletes the bank
// above and the preset above. The answer goes over P2, where the bank and preset are now.
TEST_F(PresetManagerOtherInstance, UpdatesThePresetPickedWhenTheAnswerComesAfterTheRowsMoved)
{
    const std::string confirm = Confirm;
    run(openManager() + pickBank(1) + pickPreset(1) + pressAt(PresetUpdate) +
        Script{"move " + confirm, "press L " + confirm, "release L " + confirm});
    storeAsAnotherInstance("Jazz: P2 P3 | Metal: Lead");
    run({"frames 8"});
    EXPECT_EQ(storedIn(store()), "Jazz: P2* P3 | Metal: Lead");
}

} // namespace twoeditors
} // namespace
} // namespace dravelhost::test
