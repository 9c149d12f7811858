// Data sets: loading from resources, files and blobs, storing to files and blobs, and what a
// failed store leaves behind.
#include "CDataSet.h"
#include "CFileReplacer.h"
#include "CInputStream.h"
#include "COutputStream.h"
#include "CResourceReader.h"
#include "TestFileHelpers.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <string>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace lumo {
namespace {

using namespace testfiles;
namespace fs = std::filesystem;

// A data set of a version number and a text. Its store can be made to fail after writing some
// bytes (more than one buffer's worth when big), as a set whose content turns out bad would.
class TextSet : public CDataSet {
public:
    int getDataSetId() override { return 0x74657874; } // "text"

    long loadSetFromStream(CInputStream* stream) override
    {
        int version = 0;
        if (const long error = stream->readInt32(version))
            return error;
        if (version != 1)
            return createErrorCode(0, "Tests/Core/TestDataSet", __LINE__, getFullName(), "Bad version %1.",
                                   CString::itos<int>(version), CString::EmptyString, CString::EmptyString,
                                   CString::EmptyString, CString::EmptyString);
        return stream->readString(text);
    }

    long storeSetToStream(COutputStream* stream) override
    {
        if (const long error = stream->writeInt32(1))
            return error;
        if (failStore) {
            const std::string filler(failAfterBytes, 'f');
            if (const long error = stream->write(filler.data(), static_cast<int>(filler.size())))
                return error;
            return createErrorCode(0, "Tests/Core/TestDataSet", __LINE__, getFullName(), "Store refused.",
                                   CString::EmptyString, CString::EmptyString, CString::EmptyString,
                                   CString::EmptyString, CString::EmptyString);
        }
        return stream->writeString(text);
    }

    CString text;
    bool failStore = false;
    int failAfterBytes = 10;
};

std::string blobBytes(const CBuffer<unsigned char, 48>& blob)
{
    return std::string(reinterpret_cast<const char*>(blob.getPtr()), static_cast<size_t>(blob.getCapacity()));
}

void setBlob(CBuffer<unsigned char, 48>& blob, const std::string& bytes)
{
    blob.allocinit(static_cast<int>(bytes.size()));
    for (size_t i = 0; i < bytes.size(); ++i)
        blob[static_cast<int>(i)] = static_cast<unsigned char>(bytes[i]);
}

const std::string HelloForm = std::string("\x01\x00\x00\x00\x05\x00\x00\x00hello", 13);

class DataSet : public testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(folder.ok()); }
    void TearDown() override
    {
        if (!resourceName.isEmpty())
            CResourceReader::MemoryResList.erase(resourceName);
    }

    // Files of the folder other than the given one (left-over temporary files).
    std::vector<std::string> otherFiles(const std::string& keep) const
    {
        std::vector<std::string> others;
        for (const auto& entry : fs::directory_iterator(folder.path()))
            if (entry.path().filename() != keep)
                others.push_back(entry.path().filename().string());
        return others;
    }

    TempFolder folder;
    CString resourceName;
};

TEST_F(DataSet, StoresAndLoadsFilesWithNothingAroundTheStreamForm)
{
    const std::string path = folder / "set.dat";
    TextSet set;
    set.text = "hello";
    ASSERT_EQ(set.storeSet(str(path)), 0);
    EXPECT_EQ(readWholeFile(path), HelloForm);
    EXPECT_TRUE(otherFiles("set.dat").empty());

    TextSet loaded;
    ASSERT_EQ(loaded.loadSet(str(path)), 0);
    EXPECT_EQ(loaded.text, "hello");

    // Storing again replaces the content entirely.
    set.text = "hi";
    ASSERT_EQ(set.storeSet(str(path)), 0);
    ASSERT_EQ(loaded.loadSet(str(path)), 0);
    EXPECT_EQ(loaded.text, "hi");
}

TEST_F(DataSet, LargeSetsGoThroughTheBufferWhole)
{
    const std::string path = folder / "large.dat";
    TextSet set;
    set.text = str(std::string(60000, 'q'));
    ASSERT_EQ(set.storeSet(str(path)), 0);
    TextSet loaded;
    ASSERT_EQ(loaded.loadSet(str(path)), 0);
    EXPECT_EQ(loaded.text, set.text);
}

TEST_F(DataSet, StoresAndLoadsBlobs)
{
    TextSet set;
    set.text = "hello";
    CBuffer<unsigned char, 48> blob;
    ASSERT_EQ(set.storeSet(blob), 0);
    EXPECT_EQ(blobBytes(blob), HelloForm);
    TextSet loaded;
    ASSERT_EQ(loaded.loadSet(blob), 0);
    EXPECT_EQ(loaded.text, "hello");
}

TEST_F(DataSet, EmbeddedResourceIsReadBeforeAFileOfTheSameName)
{
    const std::string path = folder / "both.dat";
    TextSet fileSet;
    fileSet.text = "from file";
    ASSERT_EQ(fileSet.storeSet(str(path)), 0);
    resourceName = str(path);
    CResourceReader::addMemoryResource(resourceName, HelloForm.data(), static_cast<int>(HelloForm.size()));

    TextSet loaded;
    ASSERT_EQ(loaded.loadSet(str(path)), 0);
    EXPECT_EQ(loaded.text, "hello");
}

struct FailedStoreCase {
    const char* label;
    int bytesBeforeFailure; // more than the 32768-byte buffer reaches the file before failing
};

class DataSetFailedStore : public DataSet, public testing::WithParamInterface<FailedStoreCase> {};

TEST_P(DataSetFailedStore, LeavesThePreviousFileAndBlobUntouched)
{
    const FailedStoreCase& c = GetParam();
    const std::string path = folder / "keep.dat";
    TextSet good;
    good.text = "hello";
    ASSERT_EQ(good.storeSet(str(path)), 0);
    ASSERT_EQ(chmod(path.c_str(), 0600), 0);

    TextSet bad;
    bad.failStore = true;
    bad.failAfterBytes = c.bytesBeforeFailure;
    std::vector<std::string> lines = errorLines(bad.storeSet(str(path)));
    ASSERT_GE(lines.size(), 3u) << c.label;
    EXPECT_EQ(lines[0], "Store refused.");
    EXPECT_EQ(lines.back().rfind("Sources/Core/CDataSet( ", 0), 0u);
    EXPECT_EQ(readWholeFile(path), HelloForm) << c.label;
    EXPECT_TRUE(otherFiles("keep.dat").empty()) << c.label;

    CBuffer<unsigned char, 48> blob;
    setBlob(blob, "previous blob");
    lines = errorLines(bad.storeSet(blob));
    ASSERT_GE(lines.size(), 2u);
    EXPECT_EQ(lines[0], "Store refused.");
    EXPECT_EQ(blobBytes(blob), "previous blob") << c.label;

    // A successful store keeps the access rights of the file it replaces.
    ASSERT_EQ(good.storeSet(str(path)), 0);
    struct stat info;
    ASSERT_EQ(stat(path.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);
}

INSTANTIATE_TEST_SUITE_P(Table, DataSetFailedStore,
                         testing::Values(FailedStoreCase{"failure inside the buffer", 10},
                                         FailedStoreCase{"failure after the buffer was written out", 100000}));

// A write that fails after the open (or at the device flush, or the rename) leaves the old file
// as it was and no temporary file.
TEST_F(DataSet, AStoreFailingAfterTheOpenLeavesTheOldFileByteIdentical)
{
    const std::string path = folder / "keep.dat";
    TextSet set;
    set.text = "hello";
    ASSERT_EQ(set.storeSet(str(path)), 0);
    set.text = std::string(50000, 'x').c_str();
    using Step = CFileReplacer::Step;
    for (Step step : {Step::Write, Step::Flush, Step::Rename}) {
        CFileReplacer replacer;
        replacer.setFailingStep(step);
        const std::vector<std::string> lines = errorLines(set.storeSet(str(path), replacer));
        ASSERT_GE(lines.size(), 3u) << static_cast<int>(step);
        EXPECT_EQ(lines[0].rfind("Injected failure while writing '", 0), 0u) << lines[0];
        EXPECT_EQ(lines.back().rfind("Sources/Core/CDataSet( ", 0), 0u);
        EXPECT_EQ(readWholeFile(path), HelloForm) << static_cast<int>(step);
        EXPECT_TRUE(otherFiles("keep.dat").empty()) << static_cast<int>(step);
    }
}

TEST_F(DataSet, StoreIntoAMissingFolderFailsAndCreatesNothing)
{
    TextSet set;
    set.text = "x";
    const std::string path = folder / "missing/set.dat";
    const std::vector<std::string> lines = errorLines(set.storeSet(str(path)));
    ASSERT_GE(lines.size(), 3u);
    EXPECT_EQ(lines[0], "Unable to create a temporary file for '" + folder.path() + "/missing/.set.dat.' (error 2).");
    EXPECT_TRUE(otherFiles("").empty());
}

TEST_F(DataSet, TargetThatCannotBeReplacedFailsAndLeavesNoTemporaryFile)
{
    // A folder that is not empty cannot be replaced by a file.
    const std::string path = folder / "taken.dat";
    ASSERT_TRUE(fs::create_directories(path + "/inside"));
    TextSet set;
    set.text = "x";
    const std::vector<std::string> lines = errorLines(set.storeSet(str(path)));
    ASSERT_GE(lines.size(), 3u);
    EXPECT_EQ(lines[0], "Unable to replace file '" + path + "' (error " + std::to_string(EISDIR) + ").");
    EXPECT_EQ(lines.back().rfind("Sources/Core/CDataSet( ", 0), 0u);
    EXPECT_TRUE(otherFiles("taken.dat").empty());
    EXPECT_TRUE(fs::is_directory(path + "/inside"));
}

// In a shared folder another user may plant links where a predictable temporary name would
// be: the store's temporary file is a new file of its own, so no planted link is followed.
TEST_F(DataSet, TheTemporaryFileIsNeverOneSomeoneElsePlaced)
{
    const std::string victim = folder / "victim.txt";
    writeWholeFile(victim, "untouched");
    const std::string path = folder / "set.dat";
    // Every name a temporary made of the process id and a count would take in this process.
    for (int n = 1; n <= 1000; ++n)
        fs::create_symlink(victim, path + "." + std::to_string(getpid()) + "-" + std::to_string(n) + ".tmp");
    TextSet set;
    set.text = "hello";
    ASSERT_EQ(errorLines(set.storeSet(str(path))), std::vector<std::string>());
    EXPECT_EQ(readWholeFile(victim), "untouched");
    EXPECT_EQ(readWholeFile(path), HelloForm);
    EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(path)));
    struct stat info {};
    ASSERT_EQ(stat(path.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0644u);
}

// A special file (a pipe here, the null device for a user who stores there) is written in place;
// a rename would put a regular file where it was.
TEST_F(DataSet, ASpecialTargetIsWrittenInPlace)
{
    const std::string path = folder / "pipe";
    ASSERT_EQ(mkfifo(path.c_str(), 0600), 0);
    const int held = open(path.c_str(), O_RDWR | O_NONBLOCK);
    ASSERT_GE(held, 0);
    TextSet set;
    set.text = "hello";
    EXPECT_EQ(errorLines(set.storeSet(str(path))), std::vector<std::string>());
    char buffer[64] = {};
    const ssize_t n = read(held, buffer, sizeof buffer);
    close(held);
    EXPECT_EQ(std::string(buffer, n > 0 ? static_cast<size_t>(n) : 0), HelloForm);
    EXPECT_TRUE(fs::is_fifo(fs::symlink_status(path)));
    EXPECT_TRUE(otherFiles("pipe").empty());
}

TEST_F(DataSet, LoadFailuresArePassedUp)
{
    TextSet set;
    std::vector<std::string> lines = errorLines(set.loadSet(str(folder / "missing.dat")));
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(lines[3].rfind("Sources/Core/CDataSet( ", 0), 0u);

    CBuffer<unsigned char, 48> blob;
    setBlob(blob, std::string("\x02\x00\x00\x00", 4));
    lines = errorLines(set.loadSet(blob));
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0], "Bad version 2.");
    EXPECT_EQ(lines[2].rfind("Sources/Core/CDataSet( ", 0), 0u);
}

} // namespace
} // namespace lumo
