// The shared banks' store written by several editors at once, each a dravel-host process of its
// own on one preferences folder. Two editors on the full store of the product's presets (4 banks
// of 1022, 37 MB of form, as long to read and write as stores get) press "+" of the banks, or of
// the presets of one bank, the second a set time after the first: each edit holds the store's lock
// from its reading to the replaced file, so both are stored whatever the spacing, or the later one
// is refused and its user told; nothing is lost without a word. An editor whose edit meets the
// lock held past its wait by another writer is refused and told. A temporary file that a writer
// killed mid-write left is removed when an editor next reads the store, unless a live writer
// holds the lock.
// First: it names ::testing before the host's headers bring their own namespaces in.
#include "ProductEditorTest.h"

#include "AwaitingHostRun.h"
#include "BankListFile.h"
#include "CAppDataLock.h"
#include "CAudioPresetBank.h"
#include "CMemoryReader.h"
#include "CWriteSeqBuffer.h"
#include "FileLock.h"
#include "ManagerScript.h"
#include "SanitizedBuild.h"
#include "TestCaseName.h"

#include <filesystem>
#include <fstream>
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

class PresetStoreTwoAdds : public PresetStoreLockTest, public ::testing::WithParamInterface<Gesture> { };

// The two editors stay open over the rounds: each round both wait, the test lets them go at once,
// and the second waits the round's spacing before its press; they wait again only once their own
// add has ended.
TEST_P(PresetStoreTwoAdds, BothAreStoredOrTheLaterIsToldAtEverySpacing)
{
    const Gesture& gesture = GetParam();
    // A bank that takes two adds a round, in stores as full of presets as the bounds let them be.
    const int Banks = 4, Presets = CAudioPresetBank::MaxPresetCount - 2 * static_cast<int>(Spacings.size());
    ASSERT_NO_FATAL_FAILURE(writeStore(Banks, Presets));
    const auto go = [&](size_t round) { return (prefs / ("go-" + std::to_string(round))).string(); };
    Script first = gesture.before;
    Script second = gesture.before;
    for (size_t round = 0; round < Spacings.size(); ++round) {
        first = first + Script{"await " + go(round)} + gesture.press;
        second = second + Script{"await " + go(round), "wait " + std::to_string(Spacings[round])} + gesture.press;
    }
    first.push_back("await " + go(Spacings.size()));
    second.push_back("await " + go(Spacings.size()));
    AwaitingHostRun a, b;
    ASSERT_TRUE(a.startUntilAwaiting("--editor --realtime --events '" + writeScript("a.events", first) + "'", go(0)))
        << a.finish().output;
    ASSERT_TRUE(b.startUntilAwaiting("--editor --realtime --events '" + writeScript("b.events", second) + "'", go(0)))
        << b.finish().output;
    const std::string refused = std::string(gesture.title) + " refused: " + BusyText;
    std::vector<int> expected(Banks, Presets);
    for (size_t round = 0; round < Spacings.size(); ++round) {
        const int refusalsBefore = countOf(a.result().output, refused) + countOf(b.result().output, refused);
        apptest::writeFileBytes(go(round), "");
        // Each waits again once its own add has ended.
        ASSERT_TRUE(a.untilAwaiting(go(round + 1))) << a.finish().output;
        ASSERT_TRUE(b.untilAwaiting(go(round + 1))) << b.finish().output;
        const int told = countOf(a.result().output, refused) + countOf(b.result().output, refused) - refusalsBefore;
        EXPECT_LE(told, 1) << "one of them always gets the lock first";
        if (gesture.bank < 0)
            expected.insert(expected.end(), 2 - told, 0);
        else
            expected[static_cast<size_t>(gesture.bank)] += 2 - told;
        EXPECT_EQ(storedCounts(store()), expected) << "at " << Spacings[round] << " ms\n"
                                                  << a.result().output << b.result().output;
    }
    apptest::writeFileBytes(go(Spacings.size()), "");
    const HostProgramRun& ranA = a.finish();
    const HostProgramRun& ranB = b.finish();
    ASSERT_EQ(ranA.status, 0) << ranA.output;
    ASSERT_EQ(ranB.status, 0) << ranB.output;
    // No refusal but the one for waiting too long.
    for (const HostProgramRun* ran : {&ranA, &ranB})
        EXPECT_EQ(countOf(ran->output, " refused: "), countOf(ran->output, refused)) << ran->output;
}

INSTANTIATE_TEST_SUITE_P(Rounds, PresetStoreTwoAdds, ::testing::ValuesIn(Gestures),
                         [](const ::testing::TestParamInfo<Gesture>& info) { return std::string(info.param.name); });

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

// ---- A dead writer's temporary file ----

struct LeftTemporary {
    const char* name;
    Script opening;
    bool isLockHeld; // by a live writer
};

void PrintTo(const LeftTemporary& c, std::ostream* out)
{
    *out << c.name;
}

const LeftTemporary LeftTemporaries[] = {
    {"the preset manager's opening", openManager(), false},
    {"the preset menu's first opening", pressAt("88 16") + Script{"wait 300"}, false},
    {"the preset manager's opening while a live writer holds the lock", openManager(), true},
};

class PresetStoreLeftTemporary : public PresetStoreLockTest, public ::testing::WithParamInterface<LeftTemporary> { };

TEST_P(PresetStoreLeftTemporary, IsRemovedUnlessALiveWriterHoldsTheLock)
{
    const LeftTemporary& c = GetParam();
    ASSERT_NO_FATAL_FAILURE(writeStore(1, 2));
    const std::string before = apptest::fileBytes(store());
    // What a write killed after it made its temporary file leaves: part of a store.
    const fs::path temporary = folder() / "shared-banks.q7Lx0Z";
    apptest::writeFileBytes(temporary, before.substr(0, before.size() / 2));
    const fs::path damaged = folder() / "shared-banks.damaged";
    apptest::writeFileBytes(damaged, "a copy set aside");
    FileLock writer;
    if (c.isLockHeld) {
        ASSERT_EQ(writer.lock(lockFile(), 0), FileLock::Result::Taken);
    }
    const HostProgramRun ran = runHostProgram("--editor --events '" + writeScript("a.events", c.opening) + "'");
    ASSERT_EQ(ran.status, 0) << ran.output;
    EXPECT_EQ(fs::exists(temporary), c.isLockHeld) << ran.output;
    EXPECT_TRUE(fs::exists(damaged));
    EXPECT_EQ(apptest::fileBytes(store()), before);
}

INSTANTIATE_TEST_SUITE_P(Openings, PresetStoreLeftTemporary, ::testing::ValuesIn(LeftTemporaries),
                         [](const ::testing::TestParamInfo<LeftTemporary>& info) {
                             return testsupport::testNameOf(info.param.name, true);
                         });

} // namespace storelock
} // namespace
} // namespace dravelhost::test
