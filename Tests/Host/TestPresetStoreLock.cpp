// The shared banks' store written by several editors at once, each a dravel-host process of its
// own on one preferences folder. Two editors on the full store of the product's presets (4 banks
// of 1022, 37 MB of form, as long to read and write as stores get) press "+" of the banks, or of
// the presets of one bank, the second a set time after the first: each edit holds the store's lock
// from its reading to the replaced file, so both are stored whatever the spacing, or the later one
// is refused and its user told; nothing is lost without a word. So it goes when the lock file may
// only be read (another account's); where no lock can be had (the lock's path a folder, a link, a
// file that cannot be opened, a file system without locks) every edit is refused and told, never
// made unguarded (a file system without locks is played by the failure shim, which makes the lock's
// flock fail). An editor whose edit meets the lock held past its wait by another writer is
// refused and told. A temporary file that a writer killed mid-write left is removed when an editor
// next reads the store, unless a live writer holds the lock; the user's own files beside every
// store, whatever their names, are never taken for one.
// First: it names ::testing before the host's headers bring their own namespaces in.
#include "ProductEditorTest.h"

#include "AwaitingHostRun.h"
#include "BankListFile.h"
#include "CAppDataLock.h"
#include "CAudioPresetBank.h"
#include "CMemoryReader.h"
#include "CWriteSeqBuffer.h"
#include "FailureShim.h"
#include "FileLock.h"
#include "ManagerScript.h"
#include "SanitizedBuild.h"
#include "TestCaseName.h"

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <map>
#include <unistd.h>
#include <string>
#include <vector>

namespace dravelhost::test {
namespace {
namespace storelock {

using namespace lumo;
using namespace managerscript;
namespace fs = std::filesystem;

const char* const StoreFolder = "user/Quenlor/Audio Plug-Ins/Dravel";
const char* const BusyText = "Another window kept storing the presets for longer than this one waits, so the change "
                             "was not stored. Try again.";

// The preset counts of the banks stored, as an editor opened now reads them; empty when the store
// does not read.
std::vector<int> storedCounts(const fs::path& file)
{
    const std::string bytes = apptest::fileBytes(file);
    CMemoryReader reader(reinterpret_cast<const unsigned char*>(bytes.data()), static_cast<int>(bytes.size()));
    CAppData::CByteBuffer block;
    if (reader.readCompressedData(block, CAudioPresetBank::ListTag, CAudioPresetBank::MaxListFormBytes) != 0)
        return {};
    CMemoryReader list(block);
    CAudioPresetBank::CBankList banks;
    if (CAudioPresetBank::importList(list, banks) != 0)
        return {};
    std::vector<int> counts;
    for (int k = 0; k < banks.getCount(); ++k)
        counts.push_back(banks[k].getItemCount());
    return counts;
}

int countOf(const std::string& text, const std::string& part)
{
    int count = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size()))
        ++count;
    return count;
}

struct Gesture;
struct TwoAddsOutcome;

class PresetStoreLockTest : public ProductEditorTest {
protected:
    PresetStoreLockTest() : ProductEditorTest("dravel-store-lock") { }

    fs::path folder() const { return prefs / StoreFolder; }
    fs::path store() const { return folder() / "shared-banks"; }

    // `banks` banks of `presets` copies of the product's default preset, written as the store.
    void writeStore(int banks, int presets)
    {
        auto scratch = makeInstance(2);
        CAudioPreset preset;
        ASSERT_TRUE(presetOf(*scratch, preset));
        CAudioPresetBank::CBankList list;
        for (int k = 0; k < banks; ++k) {
            CAudioPresetBank& bank = list.add();
            bank.setName(CString(("Bank " + std::to_string(k + 1)).c_str()));
            for (int p = 0; p < presets; ++p)
                bank.presets.add() = preset;
        }
        apptest::writeFileBytes(store(), bankListFile(list));
    }

    std::string writeScript(const std::string& name, const Script& lines) const
    {
        const fs::path path = prefs / name;
        std::ofstream file(path);
        for (const std::string& line : lines)
            file << line << "\n";
        return path.string();
    }

    // Where a writer of another process holds the store's lock.
    std::string lockFile() const { return (folder() / (std::string("shared-banks") + CAppDataLock::LockSuffix)).string(); }

    // Two editors add at once, round after round (see below).
    void runTwoAdds(const Gesture& gesture, const std::vector<int>& spacings, int banks, const TwoAddsOutcome& outcome,
                    const std::string& prefix = "");
    // What a test sets up once the store is written and before the editors start.
    virtual void beforeEditors() { }
};

// ---- Two adds at a spacing ----

struct Gesture {
    const char* name;
    Script before; // where the editor stands when it first waits
    Script press;  // the add, up to its end (the engine answers a preset add a few frames on)
    int bank;      // the bank that grows; -1: the banks
    const char* title;
};

// A refusal's message holds every press of the manager until it is closed, so each round ends
// with a press on its close box. With no message there, that point is the presets list's fourth
// row, which only selects: neither add depends on the selection.
const char* const MessageCloseBox = "486 255";

// The name editor that opens on the new row is left with Escape.
const Gesture Gestures[] = {
    {"Bank", openManager(),
     pressAt(BankAdd) + Script{"frames 4", "key escape", "frames 2"} + pressAt(MessageCloseBox), -1, "Add bank"},
    {"Preset", openManager() + pickBank(0),
     pressAt(PresetAdd) + Script{"frames 8", "key escape", "frames 2"} + pressAt(MessageCloseBox), 0, "Add preset"},
};

void PrintTo(const Gesture& gesture, std::ostream* out)
{
    *out << gesture.name;
}

// Milliseconds between the two presses of each round. The lock makes the outcome the same at every
// one of them; under the sanitizers, where a reading of the store takes seconds, the rounds are
// the first and the one at which the store was found to lose an add.
const std::vector<int> Spacings = testsupport::SanitizedBuild ? std::vector<int>{0, 500}
                                                                 : std::vector<int>{0, 100, 300, 500, 1000};

// What two editors' adds at the spacings may give: the later one refused with `refusal` (each
// round at most one of them), or, when `refusesAll`, both refused with it every round.
struct TwoAddsOutcome {
    const char* refusal;
    bool refusesAll;
};

// The two editors stay open over the rounds: each round both wait, the test lets them go at once,
// and the second waits the round's spacing before its press; they wait again only once their own
// add has ended. A store of `banks` banks, each as full of presets as the bounds let it be and
// still take two adds a round (unless every add is to be refused). prefix: shell words before
// each editor's program.
void PresetStoreLockTest::runTwoAdds(const Gesture& gesture, const std::vector<int>& spacings, int banks,
                                     const TwoAddsOutcome& outcome, const std::string& prefix)
{
    // Where both are refused, the store's size changes nothing: a small one is read at once.
    const int Presets = outcome.refusesAll ? 2 : CAudioPresetBank::MaxPresetCount - 2 * static_cast<int>(spacings.size());
    ASSERT_NO_FATAL_FAILURE(writeStore(banks, Presets));
    ASSERT_NO_FATAL_FAILURE(beforeEditors());
    const auto go = [&](size_t round) { return (prefs / ("go-" + std::to_string(round))).string(); };
    Script first = gesture.before;
    Script second = gesture.before;
    for (size_t round = 0; round < spacings.size(); ++round) {
        first = first + Script{"await " + go(round)} + gesture.press;
        second = second + Script{"await " + go(round), "wait " + std::to_string(spacings[round])} + gesture.press;
    }
    first.push_back("await " + go(spacings.size()));
    second.push_back("await " + go(spacings.size()));
    AwaitingHostRun a, b;
    ASSERT_TRUE(a.startUntilAwaiting("--editor --realtime --events '" + writeScript("a.events", first) + "'", go(0),
                                     prefix))
        << a.finish().output;
    ASSERT_TRUE(b.startUntilAwaiting("--editor --realtime --events '" + writeScript("b.events", second) + "'", go(0),
                                     prefix))
        << b.finish().output;
    const std::string refused = std::string(gesture.title) + " refused: " + outcome.refusal;
    std::vector<int> expected(static_cast<size_t>(banks), Presets);
    for (size_t round = 0; round < spacings.size(); ++round) {
        const int refusalsBefore = countOf(a.result().output, refused) + countOf(b.result().output, refused);
        apptest::writeFileBytes(go(round), "");
        // Each waits again once its own add has ended.
        ASSERT_TRUE(a.untilAwaiting(go(round + 1))) << a.finish().output;
        ASSERT_TRUE(b.untilAwaiting(go(round + 1))) << b.finish().output;
        const int told = countOf(a.result().output, refused) + countOf(b.result().output, refused) - refusalsBefore;
        if (outcome.refusesAll)
            EXPECT_EQ(told, 2) << "no edit without the lock";
        else
            EXPECT_LE(told, 1) << "one of them always gets the lock first";
        if (gesture.bank < 0)
            expected.insert(expected.end(), 2 - told, 0);
        else
            expected[static_cast<size_t>(gesture.bank)] += 2 - told;
        EXPECT_EQ(storedCounts(store()), expected) << "at " << spacings[round] << " ms\n"
                                                  << a.result().output << b.result().output;
    }
    apptest::writeFileBytes(go(spacings.size()), "");
    const HostProgramRun& ranA = a.finish();
    const HostProgramRun& ranB = b.finish();
    ASSERT_EQ(ranA.status, 0) << ranA.output;
    ASSERT_EQ(ranB.status, 0) << ranB.output;
    // No other refusal.
    for (const HostProgramRun* ran : {&ranA, &ranB})
        EXPECT_EQ(countOf(ran->output, " refused: "), countOf(ran->output, refused)) << ran->output;
}

class PresetStoreTwoAdds : public PresetStoreLockTest, public ::testing::WithParamInterface<Gesture> { };

TEST_P(PresetStoreTwoAdds, BothAreStoredOrTheLaterIsToldAtEverySpacing)
{
    runTwoAdds(GetParam(), Spacings, 4, TwoAddsOutcome{BusyText, false});
}

INSTANTIATE_TEST_SUITE_P(Rounds, PresetStoreTwoAdds, ::testing::ValuesIn(Gestures),
                         [](const ::testing::TestParamInfo<Gesture>& info) { return std::string(info.param.name); });

// ---- Two adds where the lock's path gives no lock, or one for reading only ----

const char* const UnusableText = "The change was not stored: the presets' lock must be a plain file this account can "
                                 "open:";
const char* const NoLocksText = "The change was not stored: the disk holding the presets' lock file takes no locks:";

enum class LockPathKind { Folder, LinkToAFile, Unopenable, ReadOnly, NoLocks };

struct LockPath {
    const char* name;
    LockPathKind kind;
    TwoAddsOutcome outcome;
};

void PrintTo(const LockPath& c, std::ostream* out)
{
    *out << c.name;
}

// Another account's lock file is one the editors, run as "nobody" when the tests run as root
// (whom no mode refuses), did not make: mode 0600 refuses it, 0644 lets it be read. Run as
// another account, they are the test's own files with modes that refuse the same.
const LockPath LockPaths[] = {
    {"a folder", LockPathKind::Folder, {UnusableText, true}},
    {"a link to a file", LockPathKind::LinkToAFile, {UnusableText, true}},
    {"another account's file it cannot open", LockPathKind::Unopenable, {UnusableText, true}},
    {"another account's file it may only read", LockPathKind::ReadOnly, {BusyText, false}},
    {"on a disk without locks", LockPathKind::NoLocks, {NoLocksText, true}},
};

class PresetStoreLockPath : public PresetStoreLockTest, public ::testing::WithParamInterface<LockPath> {
protected:
    bool isOtherAccount() const
    {
        const LockPathKind kind = GetParam().kind;
        return (kind == LockPathKind::Unopenable || kind == LockPathKind::ReadOnly) && geteuid() == 0;
    }

    void beforeEditors() override
    {
        const std::string lock = lockFile();
        const fs::path elsewhere = prefs / "elsewhere.lock";
        switch (GetParam().kind) {
        case LockPathKind::Folder:
            fs::create_directories(lock);
            break;
        case LockPathKind::LinkToAFile:
            apptest::writeFileBytes(elsewhere, "");
            fs::create_symlink(elsewhere, lock);
            break;
        case LockPathKind::Unopenable:
        case LockPathKind::ReadOnly: {
            apptest::writeFileBytes(lock, "");
            const bool readable = GetParam().kind == LockPathKind::ReadOnly;
            if (isOtherAccount()) {
                // Everything but the lock file becomes the editors' own.
                for (const auto& entry : fs::recursive_directory_iterator(prefs))
                    ASSERT_EQ(lchown(entry.path().c_str(), OtherAccount, OtherAccount), 0) << entry.path();
                ASSERT_EQ(chown(prefs.c_str(), OtherAccount, OtherAccount), 0);
                ASSERT_EQ(chown(lock.c_str(), 0, 0), 0);
                ASSERT_EQ(chmod(lock.c_str(), readable ? 0644 : 0600), 0);
            } else {
                ASSERT_EQ(chmod(lock.c_str(), readable ? 0444 : 0), 0);
            }
            break;
        }
        case LockPathKind::NoLocks:
            break;
        }
    }

    std::string editorPrefix() const
    {
        if (GetParam().kind == LockPathKind::NoLocks)
            return testsupport::failureShimPrefix({{"flock", ENOLCK, -1, "shared-banks.lock"}});
        if (isOtherAccount())
            return "setpriv --reuid=" + std::to_string(OtherAccount) + " --regid=" + std::to_string(OtherAccount) +
                   " --clear-groups --";
        return "";
    }

    static constexpr uid_t OtherAccount = 65534;
};

TEST_P(PresetStoreLockPath, TwoAddsAreBothStoredOrToldNeverMadeUnguarded)
{
    if (isOtherAccount() && access("/usr/bin/setpriv", X_OK) != 0)
        GTEST_SKIP() << "no setpriv to run the editors as another account than root";
    // The sanitizers' own flock stands before the shim's in the program they are built into.
    if (GetParam().kind == LockPathKind::NoLocks && testsupport::SanitizedBuild)
        GTEST_SKIP() << "flock cannot be made to fail from outside a sanitized program";
    const LockPath& c = GetParam();
    // Where both are stored, a store whose reading takes long enough that edits at the shortest
    // spacings meet (under the sanitizers, where a reading takes seconds, one bank).
    const bool refusesAll = c.outcome.refusesAll;
    const std::vector<int> spacings = testsupport::SanitizedBuild ? std::vector<int>{0}
                                      : refusesAll               ? std::vector<int>{0, 300, 600}
                                                                 : std::vector<int>{0, 300};
    runTwoAdds(Gestures[0], spacings, refusesAll || testsupport::SanitizedBuild ? 1 : 2, c.outcome, editorPrefix());
    if (c.kind == LockPathKind::LinkToAFile) {
        EXPECT_TRUE(fs::is_symlink(lockFile()));
        EXPECT_EQ(apptest::fileBytes(prefs / "elsewhere.lock"), "") << "the link's file untouched";
    }
}

INSTANTIATE_TEST_SUITE_P(LockPaths, PresetStoreLockPath, ::testing::ValuesIn(LockPaths),
                         [](const ::testing::TestParamInfo<LockPath>& info) {
                             return testsupport::testNameOf(info.param.name, true);
                         });

// ---- An edit that the lock keeps waiting past its bound ----

TEST_F(PresetStoreLockTest, AnEditThatAnotherWriterKeepsWaitingIsRefusedAndTold)
{
    ASSERT_NO_FATAL_FAILURE(writeStore(1, 2));
    const std::string before = apptest::fileBytes(store());
    // Another writer, as a process of its own would, holds the lock for the whole edit.
    FileLock writer;
    ASSERT_EQ(writer.lock(lockFile(), 0), FileLock::Result::Taken);
    const std::string script = writeScript("a.events", openManager() + pressAt(BankAdd) + Script{"frames 2"});
    const HostProgramRun ran = runHostProgram("--editor --events '" + script + "'");
    ASSERT_EQ(ran.status, 0) << ran.output;
    EXPECT_NE(ran.output.find(std::string("Add bank refused: ") + BusyText), std::string::npos) << ran.output;
    EXPECT_NE(ran.output.find("\n  360 x 160 at "), std::string::npos) << "the message window is open\n" << ran.output;
    EXPECT_EQ(apptest::fileBytes(store()), before);
    writer.unlock();
    // Once it is let go, the same press is stored.
    EXPECT_EQ(runHostProgram("--editor --events '" + script + "'").status, 0);
    EXPECT_EQ(storedCounts(store()), (std::vector<int>{2, 0}));
}

// ---- A dead writer's temporary file, and the user's files beside the stores ----

// The stores' keys, each in the folders it is read from (the user's and the local one of its
// scope): below them the user's own files stand beside every key.
const char* const StoreKeys[] = {
    "Quenlor/Audio Plug-Ins/Dravel/shared-banks",     "Quenlor/Audio Plug-Ins/Dravel/preset-manager-selection",
    "Quenlor/Audio Plug-Ins/Dravel/uicolor-palette",  "Quenlor/Audio Plug-Ins/Dravel/uicolor-name",
    "Quenlor/Audio Plug-Ins/Dravel/ui-palette-cache", "Quenlor/Audio Plug-Ins/Dravel/default-preset",
    "Quenlor/uicolor-presets-user",                   "Quenlor/uicolor-presets",
    "Quenlor/mouse-wheel-precision",                  "Quenlor/is-mouse-wheel-on-lists",
    "Quenlor/Audio Plug-Ins/shared-banks",
};

// The names a user may give a copy of the key's file: the key, "." and every length of letters and
// digits (an earlier version's temporary file among them, which nothing tells from a copy), the
// usual backup names, and hidden ones of the temporary file's form but for one character.
std::vector<std::string> userCopyNames(const std::string& key)
{
    std::vector<std::string> names;
    const std::string letters = "bak20Qx9Zold123before";
    for (size_t length = 0; length <= letters.size(); ++length)
        names.push_back(key + "." + letters.substr(0, length));
    for (const char* ending : {"backup", "bak001", "201224", "before", "old123", "~", ".lumo-tmp"})
        names.push_back(key + "." + ending);
    for (const char* hidden : {".Ab3dE9", ".Ab3dE9.tmp", ".Ab3dE.lumo-tmp", ".Ab3dE9x.lumo-tmp", ".Ab3dE9.lumo-tmpx",
                               ".Ab-dE9.lumo-tmp"})
        names.push_back("." + key + hidden);
    return names;
}

struct LeftTemporary {
    const char* name;
    Script opening;
    const char* cleared; // the key whose dead writer's temporary file the opening removes; null: none
    bool isLockHeld;     // by a live writer
};

void PrintTo(const LeftTemporary& c, std::ostream* out)
{
    *out << c.name;
}

// The settings' colour "■" button opens the colour editor, whose "Presets" opens the user's colour
// schemes: a preset manager of its own.
const Script ColourPresetsOpening = pressAt("444 16") + Script{"wait 300"} + pressAt("392 458") +
                                    Script{"wait 300"} + pressAt("506 475") + Script{"wait 300"};

const LeftTemporary LeftTemporaries[] = {
    {"the preset manager's opening", openManager(), "shared-banks", false},
    {"the preset menu's first opening", pressAt("88 16") + Script{"wait 300"}, "shared-banks", false},
    {"the colour presets window's opening", ColourPresetsOpening, "uicolor-presets-user", false},
    {"the preset manager's opening while a live writer holds the lock", openManager(), nullptr, true},
};

class PresetStoreLeftTemporary : public PresetStoreLockTest, public ::testing::WithParamInterface<LeftTemporary> { };

TEST_P(PresetStoreLeftTemporary, IsRemovedUnlessALiveWriterHoldsTheLockAndTheUsersFilesStay)
{
    const LeftTemporary& c = GetParam();
    ASSERT_NO_FATAL_FAILURE(writeStore(1, 2));
    const std::string before = apptest::fileBytes(store());
    std::map<fs::path, std::string> users;
    for (const char* key : StoreKeys)
        for (const char* side : {"user", "local"}) {
            const fs::path file = prefs / side / key;
            for (const std::string& name : userCopyNames(file.filename().string())) {
                users[file.parent_path() / name] = "the user's " + name;
                apptest::writeFileBytes(file.parent_path() / name, users[file.parent_path() / name]);
            }
        }
    // What writes killed after they made their temporary files leave: part of a store.
    const fs::path temporaries[] = {folder() / ".shared-banks.q7Lx0Z.lumo-tmp",
                                    prefs / "user/Quenlor/.uicolor-presets-user.Qx09zz.lumo-tmp"};
    for (const fs::path& temporary : temporaries)
        apptest::writeFileBytes(temporary, before.substr(0, before.size() / 2));
    FileLock writer;
    if (c.isLockHeld) {
        ASSERT_EQ(writer.lock(lockFile(), 0), FileLock::Result::Taken);
    }
    const HostProgramRun ran = runHostProgram("--editor --events '" + writeScript("a.events", c.opening) + "'");
    ASSERT_EQ(ran.status, 0) << ran.output;
    for (const fs::path& temporary : temporaries) {
        const bool isCleared = c.cleared != nullptr && temporary.filename().string().rfind(std::string(".") + c.cleared + ".", 0) == 0;
        EXPECT_EQ(fs::exists(temporary), !isCleared) << temporary << "\n" << ran.output;
    }
    for (const auto& [file, bytes] : users)
        EXPECT_EQ(apptest::fileBytes(file), bytes) << file;
    EXPECT_EQ(apptest::fileBytes(store()), before);
}

INSTANTIATE_TEST_SUITE_P(Openings, PresetStoreLeftTemporary, ::testing::ValuesIn(LeftTemporaries),
                         [](const ::testing::TestParamInfo<LeftTemporary>& info) {
                             return testsupport::testNameOf(info.param.name, true);
                         });

} // namespace storelock
} // namespace
} // namespace dravelhost::test
