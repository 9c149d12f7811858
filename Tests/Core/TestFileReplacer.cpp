// The one writer that replaces a file only when its new content is complete: every step made to
// fail leaves the old file byte for byte and no temporary file, a complete write takes the old
// file's access rights, and the content's own error ends the write the same way.
#include "CFileReplacer.h"
#include "COutputStream.h"
#include "ErrorCodes.h"
#include "TestFileHelpers.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fcntl.h>
#include <filesystem>
#include <functional>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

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

// A path's bytes as the file classes take them (UTF-8 decoded, not each byte a character).
CString pathOf(const std::string& path)
{
    CString s;
    s.assignPathBytes(reinterpret_cast<const unsigned char*>(path.c_str()));
    return s;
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
    const Case cases[] = {{Step::Open, ".target.bin."}, {Step::Write, ""}, {Step::Flush, ""}, {Step::Rename, "target.bin"}};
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
            EXPECT_EQ(lines[0].rfind("Injected failure while writing '" + (folder / ".target.bin."), 0), 0u) << lines[0];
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

// The temporary file of a replacement is the only file ever taken for one: a user's copies beside
// the target, whatever their names (every length of letters and digits after the target's, the
// form earlier versions gave their temporaries), are not, nor is another target's temporary, a
// name one character off, or what is not a regular file. A target's name too long to leave room
// for the form is cut in its temporary's, which is still known as the target's.
TEST(FileReplacer, OnlyTheWritersOwnTemporaryFilesAreTakenForOne)
{
    const std::string alphabet = "aZ09bY18cX27dW36eV45";
    for (const std::string& targetName : {std::string("shared-banks"), std::string(237, 'k') + "\xC3\xA9\xC3\xA9"}) {
        SCOPED_TRACE(targetName.size());
        TempFolder folder;
        ASSERT_TRUE(folder.ok());
        const std::string target = folder / targetName;
        writeWholeFile(target, "old");
        std::vector<std::string> users;
        for (size_t length = 0; length <= alphabet.size() && targetName.size() + 1 + length <= 255; ++length) {
            users.push_back(targetName + "." + alphabet.substr(0, length));
            if (targetName.size() + 2 + length <= 255)
                users.push_back("." + targetName + "." + alphabet.substr(0, length));
        }
        for (const char* name : {"shared-banks.backup", "shared-banks.bak001", "shared-banks.201224",
                                 "shared-banks.before", "shared-banks.old123", ".shared-banks.Ab3dE9.tmp",
                                 ".shared-banks.Ab3dE9.lumo-tmpx", ".other.Ab3dE9.lumo-tmp"})
            users.push_back(name);
        for (const std::string& name : users)
            writeWholeFile(folder / name, "the user's");
        EXPECT_TRUE(CFileReplacer::findLeftTemporaries(pathOf(target)).empty());

        // The replacement's own temporary file, seen while its content is written.
        std::vector<std::string> duringWrite;
        CFileReplacer replacer;
        ASSERT_EQ(errorLines(replacer.replace(pathOf(target), [&](COutputStream& out) {
                      duringWrite = CFileReplacer::findLeftTemporaries(pathOf(target));
                      return out.write("new", 3);
                  })),
                  std::vector<std::string>());
        ASSERT_EQ(duringWrite.size(), 1u);
        const std::string temporary = fs::path(duringWrite[0]).filename().string();
        EXPECT_TRUE(CFileReplacer::isTemporaryName(temporary, targetName)) << temporary;
        EXPECT_LE(temporary.size(), 255u);
        EXPECT_EQ(readWholeFile(target), "new");
        for (const std::string& name : users)
            EXPECT_EQ(readWholeFile(folder / name), "the user's") << name;
        EXPECT_TRUE(CFileReplacer::findLeftTemporaries(pathOf(target)).empty());

        // One left by a writer killed mid-write goes; a folder or a link of that name stays.
        writeWholeFile(folder / temporary, "half");
        EXPECT_EQ(CFileReplacer::removeLeftTemporaries(pathOf(target)), 1);
        EXPECT_FALSE(fs::exists(folder / temporary));
        fs::create_directory(folder / temporary);
        EXPECT_EQ(CFileReplacer::removeLeftTemporaries(pathOf(target)), 0);
        EXPECT_TRUE(fs::is_directory(folder / temporary));
        fs::remove(folder / temporary);
        ASSERT_EQ(symlink(target.c_str(), (folder / temporary).c_str()), 0);
        EXPECT_EQ(CFileReplacer::removeLeftTemporaries(pathOf(target)), 0);
        EXPECT_TRUE(fs::is_symlink(folder / temporary));
    }
}

// A replacer of files only it writes refuses a target that is no regular file, unopened and
// unwaited; the default one writes a device or FIFO in place, and a FIFO that no reader holds
// open is an error, never a wait.
TEST(FileReplacer, TargetsThatAreNoRegularFileAreRefusedOrWrittenInPlaceWithoutWaiting)
{
    TempFolder folder;
    ASSERT_TRUE(folder.ok());
    const std::string target = folder / "store";
    const std::string elsewhere = folder / "elsewhere";
    struct Case {
        const char* name;
        const char* kind;
        std::function<bool()> make;
    };
    const Case cases[] = {
        {"FIFO", "a FIFO", [&] { return mkfifo(target.c_str(), 0644) == 0; }},
        {"link to a device", "a symbolic link", [&] { return symlink("/dev/zero", target.c_str()) == 0; }},
        {"link to a file", "a symbolic link", [&] {
             writeWholeFile(elsewhere, "elsewhere");
             return symlink(elsewhere.c_str(), target.c_str()) == 0;
         }},
        {"folder", "a folder", [&] { return fs::create_directory(target); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(c.make());
        const fs::file_type kind = fs::symlink_status(target).type();
        CFileReplacer replacer;
        replacer.setRefusesSpecialFiles(true);
        bool wrote = false;
        const std::vector<std::string> lines = errorLines(replacer.replace(str(target), [&](COutputStream& out) {
            wrote = true;
            return out.write("new", 3);
        }));
        ASSERT_FALSE(lines.empty());
        EXPECT_EQ(lines[0], "Unable to replace '" + target + "': it is " + c.kind + ", not a regular file.");
        EXPECT_FALSE(wrote);
        EXPECT_EQ(fs::symlink_status(target).type(), kind);
        std::vector<std::string> names = filesIn(folder);
        std::sort(names.begin(), names.end());
        const std::vector<std::string> expected =
            fs::exists(elsewhere) ? std::vector<std::string>{"elsewhere", "store"} : std::vector<std::string>{"store"};
        EXPECT_EQ(names, expected) << "nothing beside it";
        if (fs::exists(elsewhere)) {
            EXPECT_EQ(readWholeFile(elsewhere), "elsewhere");
        }
        fs::remove(target);
        fs::remove(elsewhere);
    }

    ASSERT_EQ(mkfifo(target.c_str(), 0644), 0);
    CFileReplacer inPlace;
    const std::vector<std::string> lines = errorLines(inPlace.replace(str(target), writing("new")));
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines[0], "Unable to open file '" + target + "' for rewriting (error " + std::to_string(ENXIO) + ").");
    // With a reader, the FIFO takes what is written.
    const int reader = ::open(target.c_str(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(reader, 0);
    EXPECT_EQ(errorLines(inPlace.replace(str(target), writing("new"))), std::vector<std::string>());
    char got[4] = {};
    EXPECT_EQ(::read(reader, got, sizeof got), 3);
    EXPECT_EQ(std::string(got, 3), "new");
    ::close(reader);
}

} // namespace
} // namespace lumo
