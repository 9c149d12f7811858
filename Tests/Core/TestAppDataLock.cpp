// The lock a writer of an application-data key holds from its reading to the replaced file, and
// the temporary files a writer killed mid-write leaves, which only a lock that can be taken lets
// anyone remove: against a temporary user folder, with other holders in this process and in a
// child process.
#include "CAppDataLocal.h"
#include "CAppDataLock.h"
#include "CFileReplacer.h"
#include "TestAppDataFolders.h"

#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <set>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

using namespace lumo;
using namespace lumo::apptest;

namespace {

namespace fs = std::filesystem;
using EResult = CAppDataLock::EResult;

class AppDataLockTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        root = makePrefsFolders("dravel-appdata-lock");
        ASSERT_FALSE(root.empty());
    }
    void TearDown() override
    {
        if (!root.empty())
            fs::remove_all(root);
    }

    fs::path userFile(const std::string& name)
    {
        // The folders are worked out by the first call that needs them.
        store.getUserFile(CString("shared-banks"));
        return fs::path(std::string(store.getUserFolder().convertToASCII().getASCIIPtr())) / name;
    }

    SavedEnv savedUser{"LUMO_PREFS_USER"};
    SavedEnv savedLocal{"LUMO_PREFS_LOCAL"};
    fs::path root;
    CAppDataLocal store{"Quenlor", "Audio Plug-Ins", "Dravel"};
};

// A child process holding the key's lock until it is killed, as a writer dies mid-write.
class ChildHolder {
public:
    ChildHolder(CAppData& store, const CString& key)
    {
        int ready[2];
        if (pipe(ready) != 0)
            return;
        pid = fork();
        if (pid == 0) {
            CAppDataLock lock;
            lock.assign(&store, key);
            const CAppDataLock::CHeld held = lock.hold(0);
            const char status = held.getResult() == EResult::Taken ? 'L' : 'E';
            if (write(ready[1], &status, 1) != 1)
                _exit(2);
            for (;;)
                pause();
        }
        ::close(ready[1]);
        char status = 0;
        holds = pid > 0 && read(ready[0], &status, 1) == 1 && status == 'L';
        ::close(ready[0]);
    }
    ~ChildHolder() { kill(); }

    void kill()
    {
        if (pid <= 0)
            return;
        ::kill(pid, SIGKILL);
        int status = 0;
        waitpid(pid, &status, 0);
        pid = -1;
    }

    bool holds = false;

private:
    pid_t pid = -1;
};

TEST_F(AppDataLockTest, HoldsNestAndKeepOtherHoldersOutUntilTheOutermostEnds)
{
    const CString key("shared-banks");
    CAppDataLock mine;
    CAppDataLock other;
    mine.assign(&store, key);
    other.assign(&store, key);
    {
        const CAppDataLock::CHeld outer = mine.hold(0);
        ASSERT_EQ(outer.getResult(), EResult::Taken);
        EXPECT_TRUE(fs::exists(userFile("shared-banks.lock")));
        {
            const CAppDataLock::CHeld inner = mine.hold(0);
            EXPECT_EQ(inner.getResult(), EResult::Taken);
            // Another holder of this process waits like one of another process, and gives up.
            const CAppDataLock::CHeld waited = other.hold(20);
            EXPECT_EQ(waited.getResult(), EResult::Busy);
            EXPECT_FALSE(waited.mayWrite());
        }
        EXPECT_TRUE(mine.isHeld()) << "the inner hold ended, the outer one goes on";
        EXPECT_EQ(other.hold(0).getResult(), EResult::Busy);
    }
    EXPECT_FALSE(mine.isHeld());
    EXPECT_EQ(other.hold(0).getResult(), EResult::Taken);
    // Another key has a lock of its own.
    CAppDataLock third;
    third.assign(&store, CString("default-preset"));
    const CAppDataLock::CHeld held = other.hold(0);
    EXPECT_EQ(third.hold(0).getResult(), EResult::Taken);
}

TEST_F(AppDataLockTest, ALockTheHolderDiedWithIsFreeAndItsTemporariesGo)
{
    const CString key("shared-banks");
    ChildHolder child(store, key);
    ASSERT_TRUE(child.holds);
    // The writer's temporary files, beside what is not one: the store, its lock, copies set aside
    // or made by the user (an earlier version's temporary among them: nothing tells it from a
    // copy), another key's temporary, names one character off the form, a folder and a link named
    // like one.
    const std::set<std::string> kept = {"shared-banks",
                                        "shared-banks.lock",
                                        "shared-banks.damaged",
                                        "shared-banks.damaged-2",
                                        "shared-banks.backup",
                                        "shared-banks.Ab3dE9",
                                        ".default-preset.Ab3dE9.lumo-tmp",
                                        ".shared-banks.Ab3dE.lumo-tmp",
                                        ".shared-banks.Ab3dE9x.lumo-tmp",
                                        ".shared-banks.Ab3d-9.lumo-tmp",
                                        ".shared-banks.Ab3dE9.lumo-tmpx",
                                        ".shared-banks.Ab3dE9.lumo-tm",
                                        "shared-banks.Ab3dE9.lumo-tmp",
                                        "..shared-banks.Ab3dE9.lumo-tmp",
                                        ".shared-banksXAb3dE9.lumo-tmp",
                                        ".shared-banks.Folder.lumo-tmp",
                                        ".shared-banks.Linked.lumo-tmp"};
    for (const std::string& name : kept)
        if (name != ".shared-banks.Folder.lumo-tmp" && name != ".shared-banks.Linked.lumo-tmp" &&
            name != "shared-banks.lock")
            writeFileBytes(userFile(name), "x");
    fs::create_directories(userFile(".shared-banks.Folder.lumo-tmp"));
    fs::create_symlink(userFile("shared-banks.backup"), userFile(".shared-banks.Linked.lumo-tmp"));
    writeFileBytes(userFile(".shared-banks.Ab3dE9.lumo-tmp"), "half a store");
    writeFileBytes(userFile(".shared-banks.zz09QQ.lumo-tmp"), "");

    CAppDataLock lock;
    lock.assign(&store, key);
    EXPECT_EQ(lock.clearLeftTemporaries(), 0) << "a live writer's temporary files stay";
    EXPECT_TRUE(fs::exists(userFile(".shared-banks.Ab3dE9.lumo-tmp")));
    child.kill();
    EXPECT_EQ(lock.clearLeftTemporaries(), 2);
    std::set<std::string> left;
    for (const auto& entry : fs::directory_iterator(userFile("")))
        left.insert(entry.path().filename().string());
    EXPECT_EQ(left, kept);
}

TEST_F(AppDataLockTest, AReaderWithNothingToClearLeavesThePreferencesAsTheyWere)
{
    CAppDataLock lock;
    lock.assign(&store, CString("shared-banks"));
    EXPECT_EQ(lock.clearLeftTemporaries(), 0);
    EXPECT_FALSE(fs::exists(root / "user")) << "no folder, no lock file";
    writeFileBytes(userFile("shared-banks"), "x");
    EXPECT_EQ(lock.clearLeftTemporaries(), 0);
    EXPECT_FALSE(fs::exists(userFile("shared-banks.lock")));
}

TEST_F(AppDataLockTest, ALockThatCannotBeHadRefusesTheWriterAndClearsNothing)
{
    // A user folder where a file stands: no lock file, and no key file either, can be made.
    writeFileBytes(root / "user", "not a folder");
    CAppDataLock lock;
    lock.assign(&store, CString("shared-banks"));
    const CAppDataLock::CHeld held = lock.hold(0);
    EXPECT_EQ(held.getResult(), EResult::Unavailable);
    EXPECT_FALSE(held.mayWrite());
    EXPECT_FALSE(lock.isHeld());
    CAppDataLock none;
    EXPECT_EQ(none.hold(0).getResult(), EResult::Unavailable) << "no key";
    EXPECT_TRUE(CAppDataLock::CHeld().mayWrite()) << "a writer with nothing to guard";

    // A lock file that gives no lock: a left temporary file stays, since no lock tells that no
    // live writer has it in hand.
    fs::remove(root / "user");
    fs::create_directories(userFile("shared-banks.lock"));
    writeFileBytes(userFile(".shared-banks.Ab3dE9.lumo-tmp"), "half a store");
    const CAppDataLock::CHeld refused = lock.hold(0);
    EXPECT_EQ(refused.getResult(), EResult::Unusable);
    EXPECT_FALSE(refused.mayWrite());
    EXPECT_EQ(lock.clearLeftTemporaries(), 0);
    EXPECT_TRUE(fs::exists(userFile(".shared-banks.Ab3dE9.lumo-tmp")));
    EXPECT_EQ(std::string(lock.getLockFile().getASCIIPtr()), userFile("shared-banks.lock").string());
}

} // namespace
