// The lock between processes that writers of a store hold: what stands at the lock's path decides
// whether a lock can be had at all. A plain file, the holder's or another account's that it may
// only read, gives one that keeps other holders out; a folder, a FIFO, a device, a link (wherever
// it leads) and a file that cannot be opened give none, are never opened or followed and never
// wait; a file system that takes no lock is told apart. Other accounts are played by a child
// process that leaves root for "nobody" when the tests run as root (whom no mode refuses).
#include "FileLock.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <utility>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace lumo;

namespace {

namespace fs = std::filesystem;
using Result = FileLock::Result;

constexpr uid_t Nobody = 65534;

class FileLockTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::string pattern = (fs::temp_directory_path() / "lumo-file-lock-XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        folder = pattern;
        // Searchable by the account a child plays.
        fs::permissions(folder, fs::perms::owner_all | fs::perms::group_exec | fs::perms::others_exec);
        path = (folder / "store.lock").string();
    }
    void TearDown() override
    {
        std::error_code ignored;
        fs::remove_all(folder, ignored);
    }

    void writePlainFile(const std::string& at, mode_t mode)
    {
        std::ofstream(at) << "";
        ASSERT_EQ(chmod(at.c_str(), mode), 0);
    }

    fs::path folder;
    std::string path;
};

// What lock() answers in a child process that is not root, for another account's files.
Result lockAsAnotherAccount(const std::string& path)
{
    const pid_t pid = fork();
    if (pid == 0) {
        if (geteuid() == 0 && (setgid(Nobody) != 0 || setuid(Nobody) != 0))
            _exit(100);
        FileLock lock;
        _exit(static_cast<int>(lock.lock(path, 0)));
    }
    int status = 0;
    waitpid(pid, &status, 0);
    return static_cast<Result>(WIFEXITED(status) ? WEXITSTATUS(status) : 100);
}

TEST_F(FileLockTest, APlainFileGivesALockThatKeepsOtherHoldersOut)
{
    FileLock first;
    ASSERT_EQ(first.lock(path, 0), Result::Taken);
    EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(path))) << "made when missing";
    FileLock second;
    EXPECT_EQ(second.lock(path, 10), Result::Busy);
    first.unlock();
    EXPECT_EQ(second.lock(path, 0), Result::Taken);
    FileLock inMissingFolder;
    EXPECT_EQ(inMissingFolder.lock((folder / "missing" / "store.lock").string(), 0), Result::Unavailable);
}

// A lock file that may only be read (another account's, mode 0644) gives a lock all the same,
// one that keeps the file's owner out while it is held; one that cannot be opened gives none.
TEST_F(FileLockTest, AFileThatMayOnlyBeReadGivesALockAndOneThatCannotBeOpenedNone)
{
    writePlainFile(path, geteuid() == 0 ? 0644 : 0444);
    int ready[2], release[2];
    ASSERT_EQ(pipe(ready), 0);
    ASSERT_EQ(pipe(release), 0);
    const pid_t pid = fork();
    if (pid == 0) {
        ::close(ready[0]);
        ::close(release[1]);
        if (geteuid() == 0 && (setgid(Nobody) != 0 || setuid(Nobody) != 0))
            _exit(1);
        FileLock lock;
        const char status = lock.lock(path, 0) == Result::Taken ? 'L' : 'E';
        char c;
        if (write(ready[1], &status, 1) != 1 || read(release[0], &c, 1) < 0)
            _exit(2);
        _exit(0);
    }
    ::close(ready[1]);
    ::close(release[0]);
    char status = 0;
    ASSERT_EQ(read(ready[0], &status, 1), 1);
    EXPECT_EQ(status, 'L');
    FileLock owner;
    EXPECT_EQ(owner.lock(path, 0), Result::Busy) << "a lock on a read-only descriptor excludes";
    ::close(release[1]);
    ::close(ready[0]);
    int exited = 0;
    waitpid(pid, &exited, 0);
    EXPECT_EQ(owner.lock(path, 0), Result::Taken);
    owner.unlock();

    ASSERT_EQ(chmod(path.c_str(), geteuid() == 0 ? 0600 : 0), 0);
    EXPECT_EQ(lockAsAnotherAccount(path), Result::Unusable);
}

TEST_F(FileLockTest, WhatIsNoPlainFileGivesNoLockAndIsNeverOpenedOrFollowed)
{
    const std::string elsewhere = (folder / "elsewhere").string();
    struct Case {
        const char* name;
        std::function<bool()> make;
    };
    const Case cases[] = {
        {"folder", [&] { return fs::create_directory(path); }},
        {"FIFO", [&] { return mkfifo(path.c_str(), 0644) == 0; }},
        {"link to a file", [&] {
             std::ofstream(elsewhere) << "";
             return symlink(elsewhere.c_str(), path.c_str()) == 0;
         }},
        {"link to nothing", [&] { return symlink(elsewhere.c_str(), path.c_str()) == 0; }},
        {"link to a device", [&] { return symlink("/dev/zero", path.c_str()) == 0; }},
        {"device", [&] { return mknod(path.c_str(), S_IFCHR | 0644, makedev(1, 5)) == 0; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (!c.make()) {
            // Making a device node takes a privilege a test run may not have.
            EXPECT_EQ(std::string(c.name), "device");
            continue;
        }
        const fs::file_type kind = fs::symlink_status(path).type();
        FileLock lock;
        EXPECT_EQ(lock.lock(path, 10), Result::Unusable);
        EXPECT_FALSE(lock.isLocked());
        EXPECT_EQ(fs::symlink_status(path).type(), kind);
        if (std::string(c.name) == "link to nothing") {
            EXPECT_FALSE(fs::exists(elsewhere)) << "no file made where the link leads";
        }
        fs::remove_all(path);
        fs::remove(elsewhere);
    }
}

// Run in a process of its own with the failure shim preloaded (below): the lock it is told to take
// fails as the shim's rule says.
TEST(FileLockUnderShim, DISABLED_TakesTheLockNamed)
{
    const char* path = std::getenv("LUMO_TEST_LOCK_PATH");
    const char* expected = std::getenv("LUMO_TEST_LOCK_RESULT");
    ASSERT_NE(path, nullptr);
    ASSERT_NE(expected, nullptr);
    FileLock lock;
    EXPECT_EQ(static_cast<int>(lock.lock(path, 10)), std::atoi(expected));
    EXPECT_EQ(lock.isLocked(), std::atoi(expected) == static_cast<int>(Result::Taken));
    // The error the system gave is kept for the message.
    const char* error = std::getenv("LUMO_TEST_LOCK_ERROR");
    EXPECT_EQ(lock.getError(), error != nullptr ? std::atoi(error) : 0);
}

// This test program run again for the test above with the shim's rule: its exit status and what
// it printed.
std::pair<int, std::string> runUnderShim(const std::string& lockPath, const std::string& rule, Result expected,
                                         int error)
{
    // The child starts through a shell, whose /proc/self is its own: the program's path is read here.
    const std::string self = fs::read_symlink("/proc/self/exe").string();
    const std::string command = "LD_PRELOAD='" LUMO_FAILURE_SHIM "' LUMO_FAIL_CALLS='" + rule +
                                "' LUMO_TEST_LOCK_PATH='" + lockPath + "' LUMO_TEST_LOCK_ERROR=" + std::to_string(error) +
                                " LUMO_TEST_LOCK_RESULT=" +
                                std::to_string(static_cast<int>(expected)) + " '" + self +
                                "' --gtest_also_run_disabled_tests "
                                "--gtest_filter=FileLockUnderShim.DISABLED_TakesTheLockNamed 2>&1";
    std::string output;
    std::FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr)
        return {-1, output};
    char buffer[4096];
    size_t got = 0;
    while ((got = std::fread(buffer, 1, sizeof buffer, pipe)) > 0)
        output.append(buffer, got);
    const int status = pclose(pipe);
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, output};
}

TEST_F(FileLockTest, AFileSystemThatTakesNoLockIsToldApart)
{
    for (const int error : {ENOLCK, EOPNOTSUPP, EINVAL}) {
        SCOPED_TRACE(error);
        const auto [status, output] =
            runUnderShim(path, "flock:" + std::to_string(error) + ":-1:store.lock", Result::Unsupported, error);
        if (output.find("fail-shim: flock") == std::string::npos)
            GTEST_SKIP() << "flock never reached the failure shim (a sanitizer's interceptor stands before it)\n"
                         << output;
        EXPECT_EQ(status, 0) << output;
    }
    // The lock file's open failing (the runs above made it) gives no lock, with the system's error
    // kept for the message.
    const auto [opened, openedOutput] =
        runUnderShim(path, "open:" + std::to_string(EMFILE) + ":-1:store.lock", Result::Unusable, EMFILE);
    EXPECT_EQ(opened, 0) << openedOutput;
    // A rule for another file's lock leaves this one alone.
    const auto [other, otherOutput] = runUnderShim(path, "flock:" + std::to_string(ENOLCK) + ":-1:other.lock",
                                                   Result::Taken, 0);
    EXPECT_EQ(other, 0) << otherOutput;
    FileLock lock;
    EXPECT_EQ(lock.lock(path, 0), Result::Taken);
}

} // namespace
