// The whole-file lock between processes: a child process holds or probes the lock while this
// process tries it with and without waiting.
#include "CFileReader.h"
#include "CFileWriter.h"
#include "CSystem.h"
#include "TestFileHelpers.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>

namespace lumo {
namespace {

using namespace testfiles;

// A child process that takes the lock of a file and keeps it until released.
class LockHolder {
public:
    explicit LockHolder(const std::string& path)
    {
        int ready[2];
        int release[2];
        if (pipe(ready) != 0 || pipe(release) != 0)
            return;
        pid = fork();
        if (pid == 0) {
            ::close(ready[0]);
            ::close(release[1]);
            const int fd = ::open(path.c_str(), O_RDWR);
            const char status = fd >= 0 && lockf(fd, F_TLOCK, 0) == 0 ? 'L' : 'E';
            if (write(ready[1], &status, 1) != 1)
                _exit(2);
            char c;
            // Returns when the parent writes or goes away; exiting releases the lock.
            while (read(release[0], &c, 1) < 0) {
            }
            _exit(0);
        }
        ::close(ready[1]);
        ::close(release[0]);
        releaseFd = release[1];
        char status = 0;
        locked = pid > 0 && read(ready[0], &status, 1) == 1 && status == 'L';
        ::close(ready[0]);
    }
    ~LockHolder() { release(); }

    void release()
    {
        if (pid <= 0)
            return;
        ::close(releaseFd);
        int status = 0;
        waitpid(pid, &status, 0);
        pid = -1;
    }

    bool locked = false;

private:
    pid_t pid = -1;
    int releaseFd = -1;
};

// Whether another process can take the lock of the file right now.
bool lockableFromAnotherProcess(const std::string& path)
{
    const pid_t pid = fork();
    if (pid == 0) {
        const int fd = ::open(path.c_str(), O_RDWR);
        _exit(fd >= 0 && lockf(fd, F_TLOCK, 0) == 0 ? 0 : 1);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

class FileLock : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(folder.ok());
        path = folder / "locked.bin";
        writeWholeFile(path, std::string(100, 'l'));
    }
    TempFolder folder;
    std::string path;
};

TEST_F(FileLock, HeldElsewhereIsNoErrorAndATimedWaitGivesUp)
{
    LockHolder holder(path);
    ASSERT_TRUE(holder.locked);

    CFileReader reader;
    ASSERT_EQ(reader.open(str(path), true), 0);
    ASSERT_EQ(reader.setPosition(30), 0);

    // Timeout 0: one attempt, answered at once.
    bool locked = true;
    EXPECT_EQ(reader.lock(locked, 0, 0), 0);
    EXPECT_FALSE(locked);
    EXPECT_FALSE(reader.isLocked());
    long long position = 0;
    ASSERT_EQ(reader.getPosition(position), 0);
    EXPECT_EQ(position, 30);

    // A timed wait retries, then fails with the time-out in seconds.
    const TClock start = CSystem::getClock();
    locked = true;
    const std::vector<std::string> lines = errorLines(reader.lock(locked, 250, 20));
    const double waited = CSystem::getClockDiffSec(start);
    ASSERT_GE(lines.size(), 2u);
    EXPECT_EQ(lines[0], "Lock wait timeout after 0.250 seconds.");
    EXPECT_EQ(lines[1].rfind("Sources/Core/CFileBase( ", 0), 0u);
    EXPECT_FALSE(locked);
    EXPECT_GE(waited, 0.25);

    // Once the other process lets go, the lock is taken.
    holder.release();
    EXPECT_EQ(reader.lock(locked, -1, 1), 0);
    EXPECT_TRUE(locked);
    EXPECT_TRUE(reader.isLocked());
    ASSERT_EQ(reader.getPosition(position), 0);
    EXPECT_EQ(position, 30);
    EXPECT_FALSE(lockableFromAnotherProcess(path));
}

TEST_F(FileLock, TimeoutMessageShowsThreeDecimals)
{
    LockHolder holder(path);
    ASSERT_TRUE(holder.locked);
    CFileReader reader;
    ASSERT_EQ(reader.open(str(path), true), 0);
    bool locked = true;
    // No poll interval: the wait yields between attempts.
    EXPECT_EQ(firstErrorLine(reader.lock(locked, 1, 0)), "Lock wait timeout after 0.001 seconds.");
    EXPECT_FALSE(locked);
}

TEST_F(FileLock, CloseReleasesTheWholeFileLockFromAnyPosition)
{
    CFileReader reader;
    ASSERT_EQ(reader.open(str(path), true), 0);
    bool locked = false;
    ASSERT_EQ(reader.lock(locked, 1000, 10), 0);
    ASSERT_TRUE(locked);
    EXPECT_FALSE(lockableFromAnotherProcess(path));

    // The lock covers the whole file although it was taken at position 50.
    ASSERT_EQ(reader.setPosition(50), 0);
    ASSERT_EQ(reader.close(), 0);
    EXPECT_FALSE(reader.isLocked());
    EXPECT_TRUE(lockableFromAnotherProcess(path));
}

TEST_F(FileLock, LockTakenAtAPositionCoversTheWholeFile)
{
    CFileReader reader;
    ASSERT_EQ(reader.open(str(path), true), 0);
    ASSERT_EQ(reader.setPosition(60), 0);
    bool locked = false;
    ASSERT_EQ(reader.lockInner(locked), 0);
    ASSERT_TRUE(locked);
    // A lock from position 60 onwards would leave the start free for another process.
    const pid_t pid = fork();
    if (pid == 0) {
        const int fd = ::open(path.c_str(), O_RDWR);
        _exit(fd >= 0 && lockf(fd, F_TLOCK, 10) == 0 ? 0 : 1);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1);
}

TEST_F(FileLock, WriterInheritsTheLockAndItsCloseReleasesIt)
{
    CFileReader reader;
    ASSERT_EQ(reader.open(str(path), true), 0);
    bool locked = false;
    ASSERT_EQ(reader.lock(locked, 0, 0), 0);
    ASSERT_TRUE(locked);
    char data[4];
    ASSERT_EQ(reader.read(data, 4), 0);

    CFileWriter writer;
    ASSERT_EQ(writer.inherit(reader), 0);
    EXPECT_TRUE(writer.isLocked());
    EXPECT_FALSE(reader.isLocked());
    ASSERT_EQ(writer.write("rewritten", 9), 0);
    ASSERT_EQ(writer.truncate(), 0);
    EXPECT_FALSE(lockableFromAnotherProcess(path));
    ASSERT_EQ(writer.close(), 0);
    EXPECT_TRUE(lockableFromAnotherProcess(path));
    EXPECT_EQ(readWholeFile(path), "rewritten");
}

TEST_F(FileLock, LockOfAFileWithoutWriteAccessFails)
{
    // lockf needs a descriptor open for writing.
    CFileReader reader;
    ASSERT_EQ(reader.open(str(path), false), 0);
    bool locked = true;
    const std::string line = firstErrorLine(reader.lock(locked, 0, 0));
    EXPECT_EQ(line.rfind("Unable to lock file '" + path + "' (error ", 0), 0u) << line;
    EXPECT_FALSE(locked);
}

} // namespace
} // namespace lumo
