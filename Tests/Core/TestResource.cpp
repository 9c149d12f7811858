// Resource reader: embedded resources win over files of the same name, read in place; other
// names fall back to files.
#include "CResourceReader.h"
#include "TestFileHelpers.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace lumo {
namespace {

using namespace testfiles;
namespace fs = std::filesystem;

// There is no terminating zero, so sizeof gives exactly the 8 bytes of the word.
const unsigned char EmbeddedBytes[] = {'e', 'm', 'b', 'e', 'd', 'd', 'e', 'd'};

// Registers resources for one test and removes them afterwards.
class ResourceReader : public testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(folder.ok()); }
    void TearDown() override
    {
        for (const CString& name : registered)
            CResourceReader::MemoryResList.erase(name);
    }
    // The resource list is static and outlives the test, so each name is also noted for TearDown
    // to erase. Registering past this helper would leave the entry for later tests. The bytes are
    // used in place and must live as long as the entry.
    void addResource(const CString& name, const void* data, int size)
    {
        CResourceReader::addMemoryResource(name, data, size);
        registered.push_back(name);
    }

    TempFolder folder;
    std::vector<CString> registered;
};

TEST_F(ResourceReader, RegisteredResourceWinsOverAFileOfTheSameName)
{
    // The file is really there under the registered name, so reading its text instead of the
    // embedded bytes would show a wrong order of lookup.
    const std::string path = folder / "res.bin";
    writeWholeFile(path, "file content");
    addResource(str(path), EmbeddedBytes, sizeof(EmbeddedBytes));

    CResourceReader reader;
    ASSERT_EQ(reader.open(str(path)), 0);
    EXPECT_TRUE(reader.isMemoryResource());
    long long size = 0;
    ASSERT_EQ(reader.getSize(size), 0);
    EXPECT_EQ(size, 8);
    // Read in place: the pointer is the embedded bytes themselves.
    EXPECT_EQ(reader.getDataPtr(), EmbeddedBytes);
    char data[8];
    ASSERT_EQ(reader.read(data, 5), 0);
    EXPECT_EQ(std::string(data, 5), "embed");
    EXPECT_EQ(reader.getDataPtr(), EmbeddedBytes + 5);
    ASSERT_EQ(reader.skip(3), 0);
    // At the end of the data, 5 read plus 3 skipped of 8, the pointer is null and not one past the
    // last byte.
    EXPECT_EQ(reader.getDataPtr(), nullptr);
    ASSERT_EQ(reader.setPosition(2), 0);
    // The count goes in as the bytes wanted and comes back as the bytes delivered. From position 2
    // only 6 of the 8 are left, and that is not an error.
    int count = 8;
    ASSERT_EQ(reader.readStreamed(data, count), 0);
    EXPECT_EQ(count, 6);
    EXPECT_EQ(std::string(data, 6), "bedded");
    long long position = 0;
    ASSERT_EQ(reader.getPosition(position), 0);
    EXPECT_EQ(position, 8);
}

TEST_F(ResourceReader, RegisteredResourceNeverTouchesTheFileSystem)
{
    // The folder does not exist, so an attempt to open the path as a file would fail.
    const std::string path = folder / "no-such-folder/res.bin";
    addResource(str(path), EmbeddedBytes, sizeof(EmbeddedBytes));
    CResourceReader reader;
    ASSERT_EQ(reader.open(str(path)), 0);
    char data[8];
    ASSERT_EQ(reader.read(data, 8), 0);
}

TEST_F(ResourceReader, NamesCompareExactly)
{
    // The two names differ only in the case of their first letter, which is enough to send the
    // open to the file system.
    addResource("Shared.bin", EmbeddedBytes, sizeof(EmbeddedBytes));
    CResourceReader reader;
    const std::vector<std::string> lines = errorLines(reader.open("shared.bin"));
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines[0].rfind("Unable to open file 'shared.bin' for reading", 0), 0u);
    EXPECT_FALSE(reader.isMemoryResource());
}

TEST_F(ResourceReader, UnregisteredNameFallsBackToTheFile)
{
    const std::string path = folder / "plain.bin";
    writeWholeFile(path, "from the file");
    CResourceReader reader;
    ASSERT_EQ(reader.open(str(path)), 0);
    EXPECT_FALSE(reader.isMemoryResource());
    // A file has no bytes in memory to point at, so code using getDataPtr must be ready to fall
    // back to read.
    EXPECT_EQ(reader.getDataPtr(), nullptr);
    long long size = 0;
    ASSERT_EQ(reader.getSize(size), 0);
    EXPECT_EQ(size, 13);
    char data[13];
    // Skipping the 5 characters of "from " leaves the position at "the".
    ASSERT_EQ(reader.skip(5), 0);
    ASSERT_EQ(reader.read(data, 3), 0);
    EXPECT_EQ(std::string(data, 3), "the");

    // Each open replaces the inner stream: the same reader now reads a resource.
    addResource("other", EmbeddedBytes, sizeof(EmbeddedBytes));
    ASSERT_EQ(reader.open("other"), 0);
    EXPECT_TRUE(reader.isMemoryResource());
    ASSERT_EQ(reader.read(data, 2), 0);
    EXPECT_EQ(std::string(data, 2), "em");
}

TEST_F(ResourceReader, MissingFileFailsWithTheOpenMessageAndAPositionLine)
{
    const std::string path = folder / "missing.bin";
    CResourceReader reader;
    const std::vector<std::string> lines = errorLines(reader.open(str(path)));
    // The chain grows from the inside out: the message, then the file reader's position line, then
    // the resource reader's. Only the start of the position lines is compared, so their remaining
    // text may change.
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0], "Unable to open file '" + path + "' for reading (error 2).");
    EXPECT_EQ(lines[1].rfind("Sources/Core/CFileReader( ", 0), 0u);
    EXPECT_EQ(lines[2].rfind("Sources/Core/CResourceReader( ", 0), 0u);
}

TEST_F(ResourceReader, FailuresOfTheInnerStreamGainAPositionLine)
{
    // Only 3 of the 8 bytes are registered, so the read of 8 below must fail in the memory stream.
    addResource("short", EmbeddedBytes, 3);
    CResourceReader reader;
    ASSERT_EQ(reader.open("short"), 0);
    char data[8];
    const std::vector<std::string> lines = errorLines(reader.read(data, 8));
    // The number of inner lines is left open; what counts is that the resource reader's own line
    // comes last.
    ASSERT_GE(lines.size(), 2u);
    EXPECT_EQ(lines.back().rfind("Sources/Core/CResourceReader( ", 0), 0u);
}

} // namespace
} // namespace lumo
