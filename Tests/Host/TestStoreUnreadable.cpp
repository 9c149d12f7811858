// A store that is there and cannot be opened is never taken for no store: the shared banks and the
// user's colour schemes, each another account's file at 0600, the user's own at 0000 (the editor
// run as "nobody" when the tests run as root, whom no mode refuses), or with its open failing
// with EMFILE once, twice or always (the failure shim). One dravel-host editor opens the store's
// window and presses "+" twice: the user is told at the opening which file could not be read and
// why; an add whose reading under the lock fails again is refused and told the same way, its store
// byte-identical; an add whose reading succeeds is stored over the store read whole. Once the
// store can be read again, the next editor's add keeps everything it held.
// First: it names ::testing before the host's headers bring their own namespaces in.
#include "ProductEditorTest.h"

#include "BankListFile.h"
#include "CAudioPresetBank.h"
#include "CMemoryReader.h"
#include "FailureShim.h"
#include "HostProgramRun.h"
#include "ManagerScript.h"
#include "SanitizedBuild.h"
#include "TestCaseName.h"

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>
#include <vector>

namespace dravelhost::test {
namespace {
namespace storeunreadable {

using namespace lumo;
using namespace managerscript;
using testsupport::FailingCall;
namespace fs = std::filesystem;

constexpr uid_t Nobody = 65534;

// A bank's name and how many presets it holds.
using BankShape = std::pair<std::string, int>;

struct Store {
    const char* name;
    const char* file;      // below the user's preferences folder
    const char* preset;    // a stored preset's registry id and ":"
    Script opening;        // the presses that open the window that lists and edits the store
    Script toldOpening;    // the same where the store could not be read, each message closed
    Script add;            // its "+", up to its end
    const char* closeBox;  // the close button of a message over that window
    const char* title;     // as the refusal of the add is logged
    bool addsBank;         // "+" adds a bank (else a preset to the first bank)
    int readsBeforeAdd;    // how many times the editor opens the file before the first "+"
};

// The colour editor's "Presets" opens the user's colour schemes: a preset manager of its own,
// whose "+" adds a scheme to its one list.
const Store Stores[] = {
    {"shared banks", "Quenlor/Audio Plug-Ins/Dravel/shared-banks", "Drvl:", openManager(),
     openManager() + pressAt("445 383") + Script{"frames 2"}, pressAt(BankAdd) + Script{"frames 4", "key escape", "frames 2"}, "445 383", "Add bank", true, 1},
    {"colour schemes", "Quenlor/uicolor-presets-user", "QLUS:",
     pressAt("444 16") + Script{"wait 300"} + pressAt("392 458") + Script{"wait 300"} + pressAt("506 475") +
         Script{"wait 300"},
     // The settings' scheme drop-down tells, in a window over the settings; the colour editor's
     // own drop-down meets the same file and tells nothing more.
     pressAt("444 16") + Script{"wait 300"} + pressAt("365 388") + Script{"frames 2"} + pressAt("392 458") +
         Script{"wait 300"} + pressAt("506 475") + Script{"wait 300"},
     pressAt("103 487") + Script{"frames 8", "key escape", "frames 4"}, "385 383", "Add preset", false, 3},
};

enum class Obstacle { OtherOwner0600, Own0000, FailsOnce, FailsTwice, FailsAlways };

struct Condition {
    const char* name;
    Obstacle obstacle;
    const char* why; // as the messages give the cause
};

const Condition Conditions[] = {
    {"another account's file at 0600", Obstacle::OtherOwner0600, "this account may not read it"},
    {"the user's own file at 0000", Obstacle::Own0000, "this account may not read it"},
    {"open failing with EMFILE once", Obstacle::FailsOnce, "this program has too many files open"},
    {"open failing with EMFILE twice", Obstacle::FailsTwice, "this program has too many files open"},
    {"open failing with EMFILE always", Obstacle::FailsAlways, "this program has too many files open"},
};

struct Case {
    Store store;
    Condition condition;
};

void PrintTo(const Case& c, std::ostream* out)
{
    *out << c.store.name << ", " << c.condition.name;
}

std::vector<Case> allCases()
{
    std::vector<Case> cases;
    for (const Store& store : Stores)
        for (const Condition& condition : Conditions)
            cases.push_back(Case{store, condition});
    return cases;
}

// The banks the file holds, as an editor opened now reads them; empty when it does not read.
std::vector<BankShape> storedShape(const fs::path& file)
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
    std::vector<BankShape> shape;
    for (int k = 0; k < banks.getCount(); ++k)
        shape.emplace_back(banks[k].name.convertToASCII().getASCIIPtr(), banks[k].getItemCount());
    return shape;
}

int countOf(const std::string& text, const std::string& part)
{
    int count = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size()))
        ++count;
    return count;
}

class StoreUnreadable : public ProductEditorTest, public ::testing::WithParamInterface<Case> {
protected:
    StoreUnreadable() : ProductEditorTest("dravel-store-unreadable") { }

    fs::path file() const { return prefs / "user" / GetParam().store.file; }

    // Three banks of one preset each, or (the colour schemes) one list of three.
    void writeStore()
    {
        CAudioPresetBank::CBankList banks;
        const std::string id = GetParam().store.preset;
        if (GetParam().store.addsBank) {
            for (const char* name : {"Rock", "Jazz", "Metal"}) {
                CAudioPresetBank& bank = banks.add();
                bank.setName(CString(name));
                bank.presets.add().name = CString((id + name).c_str());
            }
        } else {
            CAudioPresetBank& bank = banks.add();
            bank.setName(CString("User"));
            for (const char* name : {"Night", "Dusk", "Dawn"})
                bank.presets.add().name = CString((id + name).c_str());
        }
        apptest::writeFileBytes(file(), bankListFile(banks));
    }

    bool isOtherAccount() const
    {
        const Obstacle o = GetParam().condition.obstacle;
        return (o == Obstacle::OtherOwner0600 || o == Obstacle::Own0000) && geteuid() == 0;
    }

    // Everything the editor makes or reads becomes the account's it runs as; the store's file is
    // root's at 0600, or the account's own at 0000.
    void placeObstacle()
    {
        const Obstacle o = GetParam().condition.obstacle;
        if (o != Obstacle::OtherOwner0600 && o != Obstacle::Own0000)
            return;
        if (isOtherAccount()) {
            for (const auto& entry : fs::recursive_directory_iterator(prefs))
                ASSERT_EQ(lchown(entry.path().c_str(), Nobody, Nobody), 0) << entry.path();
            ASSERT_EQ(chown(prefs.c_str(), Nobody, Nobody), 0);
            if (o == Obstacle::OtherOwner0600) {
                ASSERT_EQ(chown(file().c_str(), 0, 0), 0);
            }
        }
        ASSERT_EQ(chmod(file().c_str(), o == Obstacle::OtherOwner0600 ? 0600 : 0), 0);
    }

    void removeObstacle() { ASSERT_EQ(chmod(file().c_str(), 0666), 0); }

    std::string prefix(bool withObstacle) const
    {
        std::string words;
        if (isOtherAccount())
            words = "setpriv --reuid=" + std::to_string(Nobody) + " --regid=" + std::to_string(Nobody) +
                    " --clear-groups -- ";
        if (!withObstacle)
            return words;
        const Obstacle o = GetParam().condition.obstacle;
        const int times = o == Obstacle::FailsOnce ? 1 : o == Obstacle::FailsTwice ? 2 : -1;
        if (o == Obstacle::FailsOnce || o == Obstacle::FailsTwice || o == Obstacle::FailsAlways)
            words = "env " + testsupport::failureShimPrefix({FailingCall{"open", EMFILE, times, GetParam().store.file}}) +
                    " " + words;
        return words;
    }

    HostProgramRun runEditor(const Script& lines, bool withObstacle) const
    {
        return runHostEditorScript(prefs / "unreadable.events", lines, prefix(withObstacle),
                                   isOtherAccount() ? static_cast<int>(Nobody) : -1);
    }
};

TEST_P(StoreUnreadable, IsToldNeverWrittenOverAndReadWholeOnceItReads)
{
    const Store& store = GetParam().store;
    const Condition& condition = GetParam().condition;
    if (isOtherAccount() && access("/usr/bin/setpriv", X_OK) != 0)
        GTEST_SKIP() << "no setpriv to run the editor as another account than root";
    if (condition.obstacle == Obstacle::OtherOwner0600 && geteuid() != 0)
        GTEST_SKIP() << "another account's file takes root to make";
    ASSERT_NO_FATAL_FAILURE(writeStore());
    const std::string before = apptest::fileBytes(file());
    const std::vector<BankShape> shape = storedShape(file());
    ASSERT_FALSE(shape.empty());
    ASSERT_NO_FATAL_FAILURE(placeObstacle());

    // Each press closes the message over the window, if one stands there.
    const Script closeMessage = pressAt(store.closeBox) + Script{"frames 2"};
    const HostProgramRun ran = runEditor(store.toldOpening + closeMessage + store.add + closeMessage + store.add +
                                             closeMessage, true);
    ASSERT_EQ(ran.status, 0) << ran.output;
    const bool isShim = condition.obstacle == Obstacle::FailsOnce || condition.obstacle == Obstacle::FailsTwice ||
                        condition.obstacle == Obstacle::FailsAlways;
    if (isShim && !testsupport::metFailureShim(ran.output))
        GTEST_SKIP() << "open never reached the failure shim (a sanitizer's interceptor stands before it)";

    // How many of the editor's opens fail: the first `failing` of them.
    const int failing = condition.obstacle == Obstacle::FailsOnce    ? 1
                        : condition.obstacle == Obstacle::FailsTwice ? 2
                                                                     : 1000;
    // Told where it met it, naming the file and why.
    EXPECT_NE(ran.output.find("could not be read from '" + file().string() + "' (" + condition.why + ")"),
              std::string::npos)
        << ran.output;
    EXPECT_NE(ran.output.find("could not be read, as " + std::string(condition.why)), std::string::npos)
        << ran.output;
    // Once, however many of the editor's lists met it.
    EXPECT_EQ(countOf(ran.output, "Stored files not read: "), 1) << ran.output;
    // Each add meets the file once more, under the lock.
    const int adds = 2;
    int stored = 0;
    for (int add = 0; add < adds; ++add)
        stored += store.readsBeforeAdd + add + 1 > failing ? 1 : 0;
    const std::string refusal = std::string(store.title) +
                                " refused: The change was not stored. Its stored file could not be "
                                "read (" + condition.why + "), and nothing is written over it until it can be:";
    EXPECT_EQ(countOf(ran.output, refusal), adds - stored) << ran.output;
    // Nothing failed to write: the refusal never blames a write.
    EXPECT_EQ(countOf(ran.output, "File write error."), 0) << ran.output;
    std::vector<BankShape> expected = shape;
    if (store.addsBank)
        expected.insert(expected.end(), static_cast<size_t>(stored), BankShape{"Bank", 0});
    else
        expected[0].second += stored;
    if (stored == 0) {
        EXPECT_EQ(apptest::fileBytes(file()), before) << "nothing written over it";
        // Once it reads again, the next editor's add keeps everything it held.
        ASSERT_NO_FATAL_FAILURE(removeObstacle());
        const HostProgramRun again = runEditor(store.opening + store.add, false);
        ASSERT_EQ(again.status, 0) << again.output;
        EXPECT_EQ(again.output.find("could not be read"), std::string::npos) << again.output;
        if (store.addsBank)
            expected.emplace_back("Bank", 0);
        else
            expected[0].second += 1;
    }
    const std::vector<BankShape> now = storedShape(file());
    ASSERT_EQ(now.size(), expected.size()) << ran.output;
    for (size_t k = 0; k < expected.size(); ++k) {
        EXPECT_EQ(now[k].second, expected[k].second) << k;
        if (k < shape.size()) {
            EXPECT_EQ(now[k].first, expected[k].first) << "every bank it held stays";
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Stores, StoreUnreadable, ::testing::ValuesIn(allCases()),
                         [](const ::testing::TestParamInfo<Case>& info) {
                             const std::string name =
                                 std::string(info.param.store.name) + " " + info.param.condition.name;
                             return testsupport::testNameOf(name.c_str(), true);
                         });

} // namespace storeunreadable
} // namespace
} // namespace dravelhost::test
