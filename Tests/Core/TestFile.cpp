// File reader and writer: names, standard streams, reads at the end, positions and sizes,
// truncation, hand-over of descriptors and the messages of failures.
#include "CFileReader.h"
#include "CFileWriter.h"
#include "TestFileHelpers.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <filesystem>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace lumo {
namespace {

using namespace testfiles;
namespace fs = std::filesystem;

std::string errnoText(int e)
{
    // The messages carry the bare number, so the tests compare digits and do not depend on the
    // system's error texts or the locale.
    return std::to_string(e);
}

bool isOpenDescriptor(int fd)
{
    // F_GETFD changes neither position nor content and fails for a closed number. Numbers are
    // reused, so ask before anything else is opened: a true result just says that this number is
    // open now.
    return fcntl(fd, F_GETFD) != -1;
}

class File : public testing::Test {
protected:
    // The framework makes a new fixture for each test, so each has its own folder; if that could
    // not be created, the test body is skipped.
    void SetUp() override { ASSERT_TRUE(folder.ok()); }
    TempFolder folder;
};

// A name is bytes on this system: a backslash or a byte that is not UTF-8 names that very file,
// never a neighbour with the byte changed or dropped.
TEST_F(File, NamesReachTheSystemByteForByte)
{
    ASSERT_TRUE(fs::create_directories(folder / "sub"));
    // These two are the decoys. A backslash turned into a slash would reach "sub/name.dat", and a
    // dropped 0xff byte would reach "in.xml".
    writeWholeFile(folder / "sub/name.dat", "neighbour");
    writeWholeFile(folder / "in.xml", "neighbour");
    for (const std::string& leaf : { std::string("sub\\name.dat"), std::string("in\xff.xml") }) {
        CString name;
        // The name goes in as raw bytes, because 0xff can't occur in UTF-8 text and a conversion
        // from text could change it.
        name.assignPathBytes(reinterpret_cast<const unsigned char*>((folder.path() + "/" + leaf).c_str()));
        CFileWriter writer;
        ASSERT_EQ(writer.open(name, false), 0) << leaf;
        ASSERT_EQ(writer.write("abc", 3), 0);
        ASSERT_EQ(writer.close(), 0);
        // Closing also clears the stored name, unlike a failed open, which keeps it.
        EXPECT_TRUE(writer.getName().isEmpty());
        EXPECT_EQ(readWholeFile(folder / leaf), "abc") << leaf;
        CFileReader reader;
        ASSERT_EQ(reader.open(name, false), 0) << leaf;
        char back[3] = {};
        ASSERT_EQ(reader.read(back, 3), 0);
        EXPECT_EQ(std::string(back, 3), "abc");
    }
    // The decoys still hold their first content, so neither write went astray.
    EXPECT_EQ(readWholeFile(folder / "sub/name.dat"), "neighbour");
    EXPECT_EQ(readWholeFile(folder / "in.xml"), "neighbour");
}

TEST_F(File, NonASCIINamesGoToTheSystemAsUTF8)
{
    CString name = str(folder.path() + "/");
    // Adds the characters U+00E9 and U+20AC, which UTF-8 encodes as two and three bytes; the five
    // escaped bytes in the check below are exactly these.
    name += 0xE9;
    name += 0x20AC;
    CFileWriter writer;
    ASSERT_EQ(writer.open(name, false), 0);
    ASSERT_EQ(writer.write("z", 1), 0);
    ASSERT_EQ(writer.close(), 0);
    EXPECT_EQ(readWholeFile(folder / "\xC3\xA9\xE2\x82\xAC"), "z");
}

TEST_F(File, WriterRewritesOrAppends)
{
    const std::string path = folder / "w.txt";
    {
        CFileWriter writer;
        ASSERT_EQ(writer.open(str(path), false), 0);
        ASSERT_EQ(writer.write("first content", 13), 0);
        // There is no close here: the end of the block destroys the writer, which closes the file
        // before the next one opens it.
        ASSERT_EQ(writer.flush(), 0);
    }
    {
        CFileWriter writer;
        // Without the append flag the old 13 bytes are dropped. Were they merely overwritten, the
        // file would read "2ndst content".
        ASSERT_EQ(writer.open(str(path), false), 0);
        ASSERT_EQ(writer.write("2nd", 3), 0);
    }
    EXPECT_EQ(readWholeFile(path), "2nd");
    {
        CFileWriter writer;
        ASSERT_EQ(writer.open(str(path), true), 0);
        // Appending writes at the end whatever the position.
        ASSERT_EQ(writer.setPosition(0), 0);
        ASSERT_EQ(writer.write("+more", 5), 0);
        // A write of zero bytes succeeds and adds nothing.
        ASSERT_EQ(writer.write("", 0), 0);
    }
    EXPECT_EQ(readWholeFile(path), "2nd+more");
    // The expected mode of the created file is 0644: the owner reads and writes, group and others
    // read.
    EXPECT_EQ(fs::status(path).permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read | fs::perms::others_read);
}

TEST_F(File, ReadingBeyondTheEndFailsAndLeavesThePositionAtTheEnd)
{
    const std::string path = folder / "r.bin";
    writeWholeFile(path, "0123456789");
    CFileReader reader;
    ASSERT_EQ(reader.open(str(path), false), 0);
    EXPECT_EQ(reader.getName(), str(path));
    EXPECT_FALSE(reader.isWritable());
    char data[16] = {};
    ASSERT_EQ(reader.read(data, 6), 0);
    EXPECT_EQ(std::string(data, 6), "012345");
    // A read of zero bytes is no error and leaves the position at 6.
    EXPECT_EQ(reader.read(data, 0), 0);

    // Six of the ten bytes are consumed, so a request for 10 finds 4. The call fails, yet those 4
    // bytes count as read, which puts the position at 10.
    const std::vector<std::string> lines = errorLines(reader.read(data, 10));
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0], "Unable to read from file '" + path + "' (required 10 bytes, read 4 bytes).");
    // rfind with start 0 tests for a prefix. The rest of the line, after the parenthesis, is left
    // unchecked so that edits to the reader's source don't break the test.
    EXPECT_EQ(lines[1].rfind("Sources/Core/CFileReader( ", 0), 0u);
    long long position = 0;
    ASSERT_EQ(reader.getPosition(position), 0);
    EXPECT_EQ(position, 10);

    // At the end a streamed read delivers nothing, without an error.
    int count = 8;
    // The count goes in as the number of bytes wanted and comes back as the number delivered, so
    // it has to be set again before the next call.
    ASSERT_EQ(reader.readStreamed(data, count), 0);
    EXPECT_EQ(count, 0);
    ASSERT_EQ(reader.setPosition(7), 0);
    count = 8;
    // From position 7 of 10 a request for 8 bytes delivers the 3 that are left and still succeeds,
    // where read() would fail.
    ASSERT_EQ(reader.readStreamed(data, count), 0);
    EXPECT_EQ(count, 3);
    EXPECT_EQ(std::string(data, 3), "789");
}

TEST_F(File, SkipMovesForwardOnlyAndMayPassTheEnd)
{
    const std::string path = folder / "s.bin";
    writeWholeFile(path, "abcdef");
    CFileReader reader;
    ASSERT_EQ(reader.open(str(path), false), 0);
    ASSERT_EQ(reader.skip(2), 0);
    char c = 0;
    ASSERT_EQ(reader.read(&c, 1), 0);
    EXPECT_EQ(c, 'c');
    // A backwards count is refused and leaves the position where it was.
    for (const int count : { -1, -3, -1000 })
        EXPECT_EQ(firstErrorLine(reader.skip(count)), "Unable to increment file's '" + path + "' position by " +
                                                          std::to_string(count) + " (error " + errnoText(EINVAL) + ").");
    // The position was 3 before the refused skips; reading 'd' shows that none of them moved it.
    ASSERT_EQ(reader.read(&c, 1), 0);
    EXPECT_EQ(c, 'd');
    // From 4 this moves to 104 in a file of 6 bytes. The skip itself succeeds and the next read
    // reports the missing data.
    ASSERT_EQ(reader.skip(100), 0);
    EXPECT_EQ(firstErrorLine(reader.read(&c, 1)),
              "Unable to read from file '" + path + "' (required 1 bytes, read 0 bytes).");
}

// A loader skipping the records of a crafted file must not be sent back to re-read them.
TEST_F(File, SkipDataRefusesANegativeCountFromTheData)
{
    const std::string path = folder / "loop.bin";
    // An int32 of -4 sends a reader that obeys it back to the count itself.
    writeWholeFile(path, std::string("\xfc\xff\xff\xff", 4) + "tail");
    CFileReader reader;
    ASSERT_EQ(reader.open(str(path), false), 0);
    // skipData() takes the number of bytes to skip from the file itself, so the count is untrusted
    // input and is checked before the position moves.
    EXPECT_EQ(firstErrorLine(reader.skipData()), "Negative count -4 while skipping data.");
    long long position = 0;
    ASSERT_EQ(reader.getPosition(position), 0);
    // Just past the four bytes of the count: it was consumed, and the refused skip moved nothing.
    EXPECT_EQ(position, 4);
}

// A reader whose lock flag the test sets, to reach the unlock of close on a descriptor where
// it cannot succeed.
class LockFlagReader : public CFileReader {
public:
    // Sets the flag without taking any lock, which is enough to make close() try to unlock.
    void pretendLocked() { locked = true; }
};

TEST_F(File, CloseReleasesTheDescriptorEvenWhenTheUnlockFails)
{
    // A pipe cannot be positioned, so the unlock's move to 0 fails.
    const std::string path = folder / "fifo";
    ASSERT_EQ(mkfifo(path.c_str(), 0600), 0);
    LockFlagReader reader;
    // Opened as writable, because a FIFO is refused when opened for reading alone.
    ASSERT_EQ(reader.open(str(path), true), 0);
    const int fd = reader.getDescriptor();
    ASSERT_TRUE(isOpenDescriptor(fd));
    reader.pretendLocked();
    // The error of the unlock is still returned, but it must not stop close() from releasing the
    // descriptor, or each such failure would leak one.
    EXPECT_EQ(firstErrorLine(reader.close()),
              "Unable to set file's '" + path + "' position to 0 (error " + errnoText(ESPIPE) + ").");
    EXPECT_FALSE(isOpenDescriptor(fd));
    EXPECT_FALSE(reader.isOpen());
    EXPECT_FALSE(reader.isLocked());
    // The first close has reset the state, lock flag included, so a second one has nothing to do
    // and succeeds.
    EXPECT_EQ(reader.close(), 0);
}

TEST_F(File, SizeLeavesThePositionAndPositionsAre64Bit)
{
    const std::string path = folder / "big.bin";
    CFileWriter writer;
    ASSERT_EQ(writer.open(str(path), false), 0);
    // The temporary string lives until the end of the full expression, so its data is valid during
    // the write.
    ASSERT_EQ(writer.write(std::string(200, 'x').data(), 200), 0);
    ASSERT_EQ(writer.setPosition(100), 0);
    long long size = 0;
    // Asked for with the position at 100, so the checks below tell the size, 200, from the
    // position, which must stay where it was.
    ASSERT_EQ(writer.getSize(size), 0);
    EXPECT_EQ(size, 200);
    long long position = 0;
    ASSERT_EQ(writer.getPosition(position), 0);
    EXPECT_EQ(position, 100);

    // Beyond 4 GB (a sparse file): positions and sizes keep all 64 bits.
    const long long far = 5000000000LL;
    // 5000000000 does not fit in 32 bits; cut to them it would become 705032704, and the checks
    // below would fail.
    ASSERT_EQ(writer.setPosition(far), 0);
    ASSERT_EQ(writer.write("!", 1), 0);
    ASSERT_EQ(writer.getPosition(position), 0);
    EXPECT_EQ(position, far + 1);
    ASSERT_EQ(writer.getSize(size), 0);
    EXPECT_EQ(size, far + 1);
    int narrow = 0;
    // The size is now 5000000001, above the largest int32, so the narrow variant must return an
    // error instead of a cut value.
    EXPECT_FALSE(errorLines(writer.getSizeInt32(narrow)).empty()) << "no 2 GB refusal";
}

TEST_F(File, TruncationCutsAtThePositionOfAWritableFile)
{
    const std::string path = folder / "t.bin";
    writeWholeFile(path, "0123456789");
    CFileReader readOnly;
    ASSERT_EQ(readOnly.open(str(path), false), 0);
    // Truncation depends on how the file was opened, not on its permissions: the same file is cut
    // below through a writable reader.
    EXPECT_EQ(firstErrorLine(readOnly.truncate()), "Unable to truncate file '" + path + "' - file is not writable.");

    CFileReader reader;
    ASSERT_EQ(reader.open(str(path), true), 0);
    EXPECT_TRUE(reader.isWritable());
    // The position is the new length: 4 keeps the bytes 0 to 3.
    ASSERT_EQ(reader.setPosition(4), 0);
    ASSERT_EQ(reader.truncate(), 0);
    ASSERT_EQ(reader.close(), 0);
    EXPECT_EQ(readWholeFile(path), "0123");
}

TEST_F(File, WritableReaderCreatesAMissingFile)
{
    const std::string path = folder / "created.bin";
    CFileReader reader;
    ASSERT_EQ(reader.open(str(path), true), 0);
    // Starts at -1 so that the 0 checked below has to come from getSize().
    long long size = -1;
    ASSERT_EQ(reader.getSize(size), 0);
    EXPECT_EQ(size, 0);
    EXPECT_TRUE(fs::exists(path));
}

TEST_F(File, OpenFailuresNameTheFileTheModeAndTheErrorNumber)
{
    // The folder itself is missing, so even the modes that create a file fail with ENOENT.
    const std::string missing = folder / "no-such-folder/file.bin";
    const std::string enoent = errnoText(ENOENT);
    CFileWriter writer;
    std::vector<std::string> lines = errorLines(writer.open(str(missing), false));
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0], "Unable to open file '" + missing + "' for rewriting (error " + enoent + ").");
    EXPECT_EQ(lines[1].rfind("Sources/Core/CFileWriter( ", 0), 0u);
    EXPECT_EQ(firstErrorLine(writer.open(str(missing), true)),
              "Unable to open file '" + missing + "' for appending (error " + enoent + ").");
    // The name stays stored after a failed open; the object can be opened again.
    EXPECT_EQ(std8(writer.getName()), missing);
    EXPECT_FALSE(writer.isOpen());
    // The same writer opens another file after two failures, so a failed open leaves nothing
    // behind that blocks the next.
    EXPECT_EQ(writer.open(str(folder / "ok.bin"), false), 0);

    CFileReader reader;
    EXPECT_EQ(firstErrorLine(reader.open(str(missing), false)),
              "Unable to open file '" + missing + "' for reading (error " + enoent + ").");
    // Also a reader opened writable says "for reading".
    EXPECT_EQ(firstErrorLine(reader.open(str(missing), true)),
              "Unable to open file '" + missing + "' for reading (error " + enoent + ").");
}

// A file read comes from outside: a FIFO with no writer, a device or a folder is refused at once
// (the open never waits), and the regular file behind a symbolic link is read as usual.
TEST_F(File, ReadersTakeRegularFilesOnlyAndNeverWait)
{
    ASSERT_EQ(mkfifo((folder / "pipe").c_str(), 0600), 0);
    writeWholeFile(folder / "data.bin", "abc");
    // The link's target is relative and is resolved from the folder of the link, not from the
    // current directory.
    ASSERT_EQ(symlink("data.bin", (folder / "link").c_str()), 0);
    for (const std::string& path : {folder / "pipe", std::string("/dev/zero"), folder.path()}) {
        SCOPED_TRACE(path);
        CFileReader reader;
        EXPECT_EQ(firstErrorLine(reader.open(str(path), false)),
                  "Unable to read '" + path + "': it is not a regular file.");
        // The refusal comes after the kind of file is known, and the reader must not keep a
        // descriptor from it.
        EXPECT_FALSE(reader.isOpen());
    }
    CFileReader reader;
    ASSERT_EQ(reader.open(str(folder / "link"), false), 0);
    char bytes[3];
    ASSERT_EQ(reader.read(bytes, 3), 0);
    EXPECT_EQ(std::string(bytes, 3), "abc");
    // The descriptor blocks again once the file is known to be regular.
    EXPECT_EQ(fcntl(reader.getDescriptor(), F_GETFL) & O_NONBLOCK, 0);
}

TEST_F(File, FailuresOfAClosedFile)
{
    const std::string ebadf = errnoText(EBADF);
    CFileReader reader;
    long long value = 0;
    // Without an open file the name is empty, hence the empty quotes, and the calls report EBADF.
    EXPECT_EQ(firstErrorLine(reader.getPosition(value)), "Unable to get file's '' position (error " + ebadf + ").");
    EXPECT_EQ(firstErrorLine(reader.setPosition(12)), "Unable to set file's '' position to 12 (error " + ebadf + ").");
    EXPECT_EQ(firstErrorLine(reader.getSize(value)), "Unable to get file's '' size (error " + ebadf + ").");
    char c;
    EXPECT_EQ(firstErrorLine(reader.read(&c, 1)),
              "Error reading from file '', required 1 bytes (error " + ebadf + ").");
    // Closing a reader that was never opened succeeds, and so does closing it again, so cleanup
    // code need not ask isOpen() first.
    EXPECT_EQ(reader.close(), 0);
    EXPECT_EQ(reader.close(), 0);
}

TEST_F(File, SetPositionRefusesANegativeOffset)
{
    const std::string path = folder / "p.bin";
    CFileWriter writer;
    ASSERT_EQ(writer.open(str(path), false), 0);
    // The refused offset appears in the message as it was passed, together with EINVAL.
    EXPECT_EQ(firstErrorLine(writer.setPosition(-1)),
              "Unable to set file's '" + path + "' position to -1 (error " + errnoText(EINVAL) + ").");
}

TEST_F(File, WriteFailureReportsTheErrorNumber)
{
    // On Linux, writes to /dev/full fail with ENOSPC, which stands for a full disk without filling
    // one; systems that lack the device skip the test.
    if (!fs::exists("/dev/full"))
        GTEST_SKIP() << "no /dev/full";
    CFileWriter writer;
    ASSERT_EQ(writer.open("/dev/full", true), 0);
    EXPECT_EQ(firstErrorLine(writer.write("x", 1)),
              "Unable to write to file '/dev/full' (error " + errnoText(ENOSPC) + ").");
}

TEST_F(File, InheritTakesTheDescriptorOfAWritableFile)
{
    const std::string path = folder / "i.bin";
    writeWholeFile(path, "old content");
    CFileReader reader;
    ASSERT_EQ(reader.open(str(path), true), 0);
    char data[3];
    // Moves the position to 3, so that the 0 checked after inherit() proves a rewind and not an
    // untouched file.
    ASSERT_EQ(reader.read(data, 3), 0);
    const int fd = reader.getDescriptor();

    CFileWriter writer;
    // The descriptor changes owner: the writer gets the same number and the name, and the reader
    // is left with -1 and no name, so the two can't both close it.
    ASSERT_EQ(writer.inherit(reader), 0);
    EXPECT_EQ(writer.getDescriptor(), fd);
    EXPECT_EQ(std8(writer.getName()), path);
    EXPECT_TRUE(writer.isWritable());
    EXPECT_EQ(reader.getDescriptor(), -1);
    EXPECT_TRUE(reader.getName().isEmpty());
    long long position = -1;
    ASSERT_EQ(writer.getPosition(position), 0);
    EXPECT_EQ(position, 0);
    ASSERT_EQ(writer.write("new", 3), 0);
    // Needed because inherit() keeps the old content: without the cut at 3 the file would read
    // "new content".
    ASSERT_EQ(writer.truncate(), 0);
    ASSERT_EQ(writer.close(), 0);
    EXPECT_FALSE(isOpenDescriptor(fd));
    EXPECT_EQ(readWholeFile(path), "new");
    // The reader that gave its descriptor away closes nothing.
    EXPECT_EQ(reader.close(), 0);
}

TEST_F(File, InheritRefusesClosedAndReadOnlyFiles)
{
    const std::string path = folder / "ro.bin";
    writeWholeFile(path, "x");
    CFileWriter writer;
    CFileReader closed;
    EXPECT_EQ(firstErrorLine(writer.inherit(closed)), "Unable to inherit file - file not open.");
    CFileReader readOnly;
    ASSERT_EQ(readOnly.open(str(path), false), 0);
    EXPECT_EQ(firstErrorLine(writer.inherit(readOnly)),
              "Unable to inherit file '" + path + "' - file is not writable.");
    // A refused hand-over leaves the source as it was, still open and still the owner of its
    // descriptor.
    EXPECT_TRUE(readOnly.isOpen());
}

TEST_F(File, InheritClosesTheFileThisObjectHeld)
{
    writeWholeFile(folder / "a.bin", "a");
    writeWholeFile(folder / "b.bin", "b");
    CFileWriter writer;
    ASSERT_EQ(writer.open(str(folder / "a.bin"), true), 0);
    // Remembered here, because after inherit() the writer no longer knows the number of its first
    // file.
    const int own = writer.getDescriptor();
    CFileReader reader;
    ASSERT_EQ(reader.open(str(folder / "b.bin"), true), 0);
    ASSERT_EQ(writer.inherit(reader), 0);
    EXPECT_NE(writer.getDescriptor(), own);
    // Without closing its first file, inherit() would leak this descriptor. Nothing was opened
    // since, so the number can't have been reused.
    EXPECT_FALSE(isOpenDescriptor(own));
}

TEST_F(File, DestructionClosesTheDescriptor)
{
    // Declared outside the block, so that the number can be checked after the writer is destroyed.
    int fd = -1;
    {
        CFileWriter writer;
        ASSERT_EQ(writer.open(str(folder / "d.bin"), false), 0);
        fd = writer.getDescriptor();
        EXPECT_TRUE(isOpenDescriptor(fd));
    }
    EXPECT_FALSE(isOpenDescriptor(fd));
}

// Puts a descriptor in place of a standard one for the life of the object. Buffered output of
// the test framework is flushed first, so that none of it lands in the replacement.
class StandardStreamSwap {
public:
    StandardStreamSwap(int standardFd, int replacement) : fd(standardFd)
    {
        flushAll();
        // The original must be duplicated before dup2(), which closes whatever the standard number
        // refers to.
        saved = dup(standardFd);
        dup2(replacement, standardFd);
    }
    ~StandardStreamSwap()
    {
        // Flushed before the original is restored, so text buffered during the swap goes to the
        // replacement and not to the real stream.
        flushAll();
        dup2(saved, fd);
        ::close(saved);
    }

private:
    static void flushAll()
    {
        std::fflush(stdout);
        std::fflush(stderr);
    }

    int fd;
    // The duplicate of the original stream, owned by this object and closed once it has been put
    // back.
    int saved = -1;
};

TEST_F(File, DashReadsStandardInput)
{
    int pipeFds[2];
    ASSERT_EQ(pipe(pipeFds), 0);
    // Three bytes fit in the pipe's buffer, so the write returns although nobody is reading yet.
    ASSERT_EQ(write(pipeFds[1], "in!", 3), 3);
    ::close(pipeFds[1]);
    {
        StandardStreamSwap swap(0, pipeFds[0]);
        CFileReader reader;
        // "-" stands for standard input and is exempt from the regular file rule: here descriptor
        // 0 is a pipe, and it is read all the same.
        ASSERT_EQ(reader.open("-", false), 0);
        EXPECT_EQ(reader.getName(), "stdin");
        EXPECT_EQ(reader.getDescriptor(), 0);
        char data[3];
        ASSERT_EQ(reader.read(data, 3), 0);
        EXPECT_EQ(std::string(data, 3), "in!");
        // Closing detaches the reader from descriptor 0 without closing it, as the process may
        // still need it.
        ASSERT_EQ(reader.close(), 0);
        // The process's standard input stays open.
        EXPECT_TRUE(isOpenDescriptor(0));
    }
    ::close(pipeFds[0]);
}

TEST_F(File, DashAndDashEWriteStandardOutputAndError)
{
    const std::string outPath = folder / "out.txt";
    const std::string errPath = folder / "err.txt";
    const int outFd = ::open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const int errFd = ::open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ASSERT_GE(outFd, 0);
    ASSERT_GE(errFd, 0);
    {
        // Inside this block the framework's own messages go to these files too, so a failing check
        // here also shows up as extra text in "out.txt". The swaps are undone in reverse order,
        // error stream first.
        StandardStreamSwap outSwap(1, outFd);
        StandardStreamSwap errSwap(2, errFd);
        {
            CFileWriter out;
            ASSERT_EQ(out.open("-", false), 0);
            EXPECT_EQ(out.getName(), "stdout");
            EXPECT_EQ(out.getDescriptor(), 1);
            ASSERT_EQ(out.write("to out", 6), 0);
            CFileWriter err;
            // The two names are opened with different append flags; both reach their standard
            // stream.
            ASSERT_EQ(err.open("-e", true), 0);
            EXPECT_EQ(err.getName(), "stderr");
            EXPECT_EQ(err.getDescriptor(), 2);
            ASSERT_EQ(err.write("to err", 6), 0);
        }
        // Destroying the writers left the standard streams open.
        EXPECT_TRUE(isOpenDescriptor(1));
        EXPECT_TRUE(isOpenDescriptor(2));
    }
    ::close(outFd);
    ::close(errFd);
    // Read after both swaps have ended, so flushed leftovers would show: the exact match means
    // that the files hold the writers' bytes and nothing else.
    EXPECT_EQ(readWholeFile(outPath), "to out");
    EXPECT_EQ(readWholeFile(errPath), "to err");
}

} // namespace
} // namespace lumo
