// The one writer that replaces a file only when its new content is complete: every step made to
// fail leaves the old file byte for byte and no temporary file, a complete write takes the old
// file's access rights, and the content's own error ends the write the same way.
#include "CFileReplacer.h"
#include "COutputStream.h"
#include "ErrorCodes.h"
#include "TestFileHelpers.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <sys/stat.h>

namespace lumo {
namespace {

using namespace testfiles;
namespace fs = std::filesystem;

using Step = CFileReplacer::Step;

// More than the replacer's buffer, so that part of it reaches the temporary file before a
// late failure.
const std::string LongContent(100000, 'n');

CFileReplacer::Content writing(const std::string& bytes)
{
    return [bytes](COutputStream& out) { return out.write(bytes.data(), static_cast<int>(bytes.size())); };
}

std::vector<std::string> filesIn(const TempFolder& folder)
{
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder.path()))
        names.push_back(entry.path().filename().string());
    return names;
}

TEST(FileReplacer, EveryFailingStepLeavesTheOldFileAndNoTemporaryFile)
{
    struct Case {
        Step step;
        std::string named; // the file the message names, below the folder
    };
    const Case cases[] = {{Step::Open, "target.bin."}, {Step::Write, ""}, {Step::Flush, ""}, {Step::Rename, "target.bin"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.step));
        TempFolder folder;
        ASSERT_TRUE(folder.ok());
        const std::string target = folder / "target.bin";
        writeWholeFile(target, "old bytes\n");
        CFileReplacer replacer;
        replacer.setFailingStep(c.step);
        const std::vector<std::string> lines = errorLines(replacer.replace(str(target), writing(LongContent)));
        ASSERT_GE(lines.size(), 2u);
        if (c.named.empty())
            // The temporary file's name, which is made up when it is created.
            EXPECT_EQ(lines[0].rfind("Injected failure while writing '" + target + ".", 0), 0u) << lines[0];
        else
            EXPECT_EQ(lines[0], "Injected failure while writing '" + (folder / c.named) + "'.");
        EXPECT_EQ(lines.back().rfind("Sources/Core/CFileReplacer( ", 0), 0u) << lines.back();
        EXPECT_EQ(readWholeFile(target), "old bytes\n");
        EXPECT_EQ(filesIn(folder), std::vector<std::string>{"target.bin"});

        // The same replacer, no longer failing, replaces the file whole.
        replacer.setFailingStep(Step::None);
        EXPECT_EQ(errorLines(replacer.replace(str(target), writing(LongContent))), std::vector<std::string>());
        EXPECT_EQ(readWholeFile(target), LongContent);
        EXPECT_EQ(filesIn(folder), std::vector<std::string>{"target.bin"});
    }
}

TEST(FileReplacer, TheContentsErrorEndsTheWriteLikeAFailingStep)
{
    TempFolder folder;
    ASSERT_TRUE(folder.ok());
    const std::string target = folder / "target.bin";
    writeWholeFile(target, "old bytes\n");
    CFileReplacer replacer;
    const long error = replacer.replace(str(target), [](COutputStream& out) {
        if (const long e = out.write(LongContent.data(), static_cast<int>(LongContent.size())))
            return e;
        return createErrorCode(0, "Tests/Core/TestFileReplacer", __LINE__, CString("content"), "Content refused.",
                               CString::EmptyString, CString::EmptyString, CString::EmptyString, CString::EmptyString,
                               CString::EmptyString);
    });
    const std::vector<std::string> lines = errorLines(error);
    ASSERT_GE(lines.size(), 2u);
    EXPECT_EQ(lines[0], "Content refused.");
    EXPECT_EQ(lines.back().rfind("Sources/Core/CFileReplacer( ", 0), 0u) << lines.back();
    EXPECT_EQ(readWholeFile(target), "old bytes\n");
    EXPECT_EQ(filesIn(folder), std::vector<std::string>{"target.bin"});
}

TEST(FileReplacer, ANewFileIsMadeAndAReplacedOneKeepsItsAccessRights)
{
    TempFolder folder;
    ASSERT_TRUE(folder.ok());
    const std::string target = folder / "new.bin";
    CFileReplacer replacer;
    ASSERT_EQ(errorLines(replacer.replace(str(target), writing("first"))), std::vector<std::string>());
    EXPECT_EQ(readWholeFile(target), "first");
    struct stat info {};
    ASSERT_EQ(stat(target.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0644u);

    ASSERT_EQ(chmod(target.c_str(), 0600), 0);
    ASSERT_EQ(errorLines(replacer.replace(str(target), writing("second"))), std::vector<std::string>());
    EXPECT_EQ(readWholeFile(target), "second");
    ASSERT_EQ(stat(target.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    EXPECT_EQ(filesIn(folder), std::vector<std::string>{"new.bin"});
}

} // namespace
} // namespace lumo
