// The profiler list file and the text writer it stores through.
#include "CFileReader.h"
#include "CProfilerList.h"
#include "CTextWriter.h"
#include "ErrorCodes.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

namespace lumo {
namespace {

// Returns the error's text without its last character, and an empty string when isError finds no
// error, so comparing the result with "" tells success from failure. The exact comparisons below
// rely on the dropped character coming after the final full stop.
std::string messageOf(long err)
{
    CString text;
    if (!isError(err, text, false))
        return "";
    std::string s = text.convertToASCII().getASCIIPtr();
    s.pop_back();
    return s;
}

// Gives each test a fresh temporary directory and a list path inside it. SetUp does not create the
// list file, so a test that wants existing content has to write it first.
class ProfilerListTest : public testing::Test {
protected:
    void SetUp() override
    {
        // mkdtemp replaces the X characters in place, so the pattern must be a writable array and
        // not a pointer to a literal.
        char pattern[] = "/tmp/profiler-test-XXXXXX";
        ASSERT_NE(::mkdtemp(pattern), nullptr);
        dir = pattern;
        list = dir + "/list.txt";
    }
    // rmdir removes only an empty directory, so a test that creates a file under a new name needs
    // an unlink for it here. Unlinking a name that was not created just fails, and the result is
    // ignored.
    void TearDown() override
    {
        ::unlink(list.c_str());
        ::unlink((dir + "/other.txt").c_str());
        ::unlink((dir + "/lumo-profiler-list.txt").c_str());
        ::rmdir(dir.c_str());
    }

    // The temporary stream closes at the end of the statement, so the content is in the file
    // before a following load. Binary mode keeps line ends as given, and earlier content is
    // replaced.
    void write(const std::string& path, const std::string& content)
    {
        std::ofstream(path, std::ios::binary) << content;
    }
    // A file that cannot be opened also reads as an empty string, so an empty result does not
    // prove that the file exists.
    std::string read(const std::string& path)
    {
        std::ifstream in(path, std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }

    std::string dir, list;
};

TEST_F(ProfilerListTest, NewNamesFollowTheLargestIdAndAreStoredInIdOrder)
{
    write(list, "7;beta\n3;alpha\n");
    CProfilerList profiler(list.c_str());
    ASSERT_EQ(profiler.load(0), 0);
    EXPECT_TRUE(profiler.isLocked());
    // New ids count up from the largest one loaded: 7 gives gamma 8, asking again returns the same
    // 8, and delta gets 9.
    EXPECT_EQ(profiler.maxId, 7);
    EXPECT_EQ(profiler.getId("alpha"), 3);
    EXPECT_EQ(profiler.getId("gamma"), 8);
    EXPECT_EQ(profiler.getId("gamma"), 8);
    EXPECT_EQ(profiler.getId("delta"), 9);
    ASSERT_EQ(profiler.store(), 0);
    EXPECT_FALSE(profiler.isLocked());
    EXPECT_EQ(read(list), "3;alpha\n7;beta\n8;gamma\n9;delta\n");
}

TEST_F(ProfilerListTest, LinesAreReadLeniently)
{
    // Blanks around fields and a third field are dropped, an id that is not a number reads as 0,
    // and a line without a semicolon adds nothing.
    write(list, "\n  5 ; five ;ignored\r\n\nx;zero\nnoname\n-2;neg\n\xC3\xA9t\xC3\xA9;summer");
    CProfilerList profiler(list.c_str());
    ASSERT_EQ(profiler.load(-1), 0);
    EXPECT_FALSE(profiler.isLocked());
    EXPECT_EQ(profiler.maxId, 5);
    EXPECT_EQ(profiler.getId("five"), 5);
    EXPECT_EQ(profiler.getId("zero"), 0);
    EXPECT_EQ(profiler.getId("neg"), -2);
    EXPECT_EQ(profiler.getId("summer"), 0);
    // Names are counted, not ids: zero and summer both hold id 0. The store below writes one line
    // per id, so only the later name, summer, remains.
    EXPECT_EQ(profiler.ids.getCount(), 4);
    // Written anew: the file was closed after loading.
    ASSERT_EQ(profiler.store(), 0);
    EXPECT_EQ(read(list), "-2;neg\n0;summer\n5;five\n");
}

TEST_F(ProfilerListTest, AMissingListIsCreatedEmpty)
{
    CProfilerList profiler(list.c_str());
    ASSERT_EQ(profiler.load(0), 0);
    // With no entries the largest id is -1, which makes the first id handed out 0.
    EXPECT_EQ(profiler.maxId, -1);
    EXPECT_EQ(profiler.getId("first"), 0);
    ASSERT_EQ(profiler.store(), 0);
    EXPECT_EQ(read(list), "0;first\n");

    // A load clears what an earlier one found.
    write(list, "4;x\n");
    ASSERT_EQ(profiler.load(-1), 0);
    EXPECT_EQ(profiler.ids.getCount(), 1);
    // The name had id 0 before the second load. Getting 5, one above the loaded 4, shows that the
    // old entry is gone.
    EXPECT_EQ(profiler.getId("first"), 5);
}

TEST_F(ProfilerListTest, AShorterListCutsTheFile)
{
    // The same id twice: the later name keeps it, so fewer bytes are written back.
    write(list, "1;a-rather-long-name\n1;b\n");
    CProfilerList profiler(list.c_str());
    ASSERT_EQ(profiler.load(0), 0);
    // The file held 25 bytes and the new list needs 4. Without the cut, the other 21 would still
    // follow them.
    ASSERT_EQ(profiler.store(), 0);
    EXPECT_EQ(read(list), "1;b\n");
}

TEST_F(ProfilerListTest, AListLockedByAnotherProcessIsRefused)
{
    write(list, "1;a\n");
    // The first pipe reports whether the child got its lock; the second keeps the child alive, and
    // the lock held, until the parent has made its attempts.
    int locked[2], release[2];
    ASSERT_EQ(::pipe(locked), 0);
    ASSERT_EQ(::pipe(release), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // Only calls that are safe after a fork.
        const int fd = ::open(list.c_str(), O_RDWR);
        char byte = fd >= 0 && ::lockf(fd, F_LOCK, 0) == 0 ? 1 : 0;
        (void)!::write(locked[1], &byte, 1);
        (void)!::read(release[0], &byte, 1);
        ::_exit(0);
    }
    char byte = 0;
    // This read blocks until the child has tried to lock, so the loads below cannot run too early.
    ASSERT_EQ(::read(locked[0], &byte, 1), 1);
    ASSERT_EQ(byte, 1);

    CProfilerList profiler(list.c_str());
    // A wait of 0 gives up at once, while 30 is a wait in milliseconds and appears in the message
    // as 0.030 seconds.
    EXPECT_EQ(messageOf(profiler.load(0)), "File was not locked.");
    EXPECT_EQ(profiler.ids.getCount(), 0);
    EXPECT_FALSE(profiler.isLocked());
    EXPECT_EQ(messageOf(profiler.load(30)), "Lock wait timeout after 0.030 seconds.");
    EXPECT_EQ(profiler.ids.getCount(), 0);

    (void)!::write(release[1], &byte, 1);
    int status = 0;
    // A lockf lock ends with its process, so the child must be gone before the last load can
    // succeed.
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    for (int fd : {locked[0], locked[1], release[0], release[1]})
        ::close(fd);

    ASSERT_EQ(profiler.load(0), 0);
    EXPECT_EQ(profiler.getId("a"), 1);
}

TEST_F(ProfilerListTest, TheDefaultListLivesInTheUsersPreferencesFolder)
{
    const char* saved = std::getenv("LUMO_PREFS_USER");
    // The value is copied because the setenv call below may invalidate the pointer that getenv
    // returned.
    const std::string savedValue = saved != nullptr ? saved : "";
    ::setenv("LUMO_PREFS_USER", dir.c_str(), 1);
    // The path is settled during construction: the variable is put back right afterwards, yet the
    // file name still points into the test's directory. Restoring it before the first assertion
    // also keeps a failure from leaking the setting into later tests.
    CProfilerList profiler;
    if (saved != nullptr)
        ::setenv("LUMO_PREFS_USER", savedValue.c_str(), 1);
    else
        ::unsetenv("LUMO_PREFS_USER");
    EXPECT_EQ(std::string(profiler.getFileName().convertToASCII().getASCIIPtr()), dir + "/lumo-profiler-list.txt");
    ASSERT_EQ(profiler.load(-1), 0);
    profiler.getId("x");
    ASSERT_EQ(profiler.store(), 0);
    EXPECT_EQ(read(dir + "/lumo-profiler-list.txt"), "0;x\n");
}

TEST_F(ProfilerListTest, ALoadThatCannotOpenTheListFails)
{
    CProfilerList profiler((dir + "/missing-folder/list.txt").c_str());
    const std::string message = messageOf(profiler.load(0));
    // Searching backwards from position 0 can match only at the start, so this compares the
    // beginning of the message and leaves the rest open.
    EXPECT_EQ(message.rfind("Unable to open file '" + dir + "/missing-folder/list.txt' for reading", 0), 0u) << message;
    EXPECT_NE(messageOf(profiler.store()), "");
}

// ---- Text writer ----

TEST_F(ProfilerListTest, TheTextWriterWritesUTF8LinesThroughItsBuffer)
{
    const std::string path = dir + "/other.txt";
    {
        CTextWriter writer;
        // The last line has 35 characters, more than the 16 given here, so it cannot fit into the
        // buffer in one piece.
        ASSERT_EQ(writer.open(path.c_str(), false, 16), 0);
        CString wide;
        wide.assignUTF8(reinterpret_cast<const unsigned char*>("\xE2\x82\xAC"));
        ASSERT_EQ(writer.write("caf\xE9 "), 0);
        ASSERT_EQ(writer.writeLine(wide), 0);
        // The line end is looked up at each writeLine, so the line already written keeps its plain
        // newline.
        writer.lineEnd = "\r\n";
        ASSERT_EQ(writer.writeLine("a longer line than the buffer holds"), 0);
        // Nothing is lost when the destructor does the last flush.
    }
    EXPECT_EQ(read(path), "caf\xC3\xA9 \xE2\x82\xAC\na longer line than the buffer holds\r\n");

    {
        CTextWriter writer;
        // Opening with true keeps the existing content and writes after it.
        ASSERT_EQ(writer.open(path.c_str(), true), 0);
        ASSERT_EQ(writer.write("more"), 0);
        ASSERT_EQ(writer.flush(), 0);
        EXPECT_EQ(read(path), "caf\xC3\xA9 \xE2\x82\xAC\na longer line than the buffer holds\r\nmore");
        ASSERT_EQ(writer.close(), 0);
        ASSERT_EQ(writer.close(), 0);
    }

    // Taking over a locked reader's descriptor rewrites the file from its start.
    CFileReader reader;
    ASSERT_EQ(reader.open(path.c_str(), true), 0);
    bool locked = false;
    ASSERT_EQ(reader.lock(locked, 0, 0), 0);
    ASSERT_TRUE(locked);
    CTextWriter writer;
    ASSERT_EQ(writer.inherit(reader), 0);
    ASSERT_EQ(writer.write("new"), 0);
    // Only three bytes are written over the longer old text, so the remainder has to be cut off
    // before the close.
    ASSERT_EQ(writer.truncate(), 0);
    ASSERT_EQ(writer.close(), 0);
    EXPECT_EQ(read(path), "new");

    CTextWriter failing;
    EXPECT_NE(messageOf(failing.open((dir + "/missing-folder/x.txt").c_str(), false)), "");
    EXPECT_EQ(failing.close(), 0);
}

} // namespace
} // namespace lumo
