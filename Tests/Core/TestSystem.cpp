// Platform services: clock, module folder, bundle lookup, full names, working folder, existence
// and dates, folder creation, UUID text, UTF-8 reading and the message windows.
#include "BundleRegistry.h"
#include "CSystem.h"
#include "TestFileHelpers.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/time.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

namespace lumo {
namespace {

using namespace testfiles;
namespace fs = std::filesystem;

TEST(SystemClock, DifferenceOfTheCurrentClockIsSmallAndNotNegative)
{
    const TClock now = CSystem::getClock();
    const double diff = CSystem::getClockDiffSec(now);
    EXPECT_GE(diff, 0.0);
    EXPECT_LT(diff, 10.0);
    EXPECT_LE(CSystem::AppInitClock, now);
    EXPECT_GT(CSystem::getClockDiffSec(CSystem::AppInitClock), 0.0);
    EXPECT_GT(CSystem::PerfCounter.numer, 0.0);
    EXPECT_GT(CSystem::PerfCounter.denom, 0.0);
}

TEST(SystemClock, ClockDifferenceIsTakenAsUnsigned)
{
    // A clock value from the future wraps around to a huge positive count, as the unsigned
    // difference of ticks says.
    const TClock future = CSystem::getClock() + 1000000000ull;
    // A signed difference would be negative here and fail the check. Code that measures a time has
    // to pass the earlier clock.
    EXPECT_GT(CSystem::getClockDiffSec(future), 1e9);
}

TEST(SystemIdentity, StringsAreSetAtLoad)
{
    EXPECT_EQ(CSystem::AppVendor, "Quenlor");
    EXPECT_EQ(CSystem::AppGroup, "Audio Plug-Ins");
    EXPECT_EQ(CSystem::AppFormat, "AAX");
    EXPECT_EQ(CSystem::AppName, "Dravel");
    EXPECT_FALSE(CSystem::AppAuthor.isEmpty());
    EXPECT_GE(CSystem::getProcessorCount(), 1);
}

// Saves and restores the module strings, which initModuleName sets only once.
class SystemModuleName : public testing::Test {
protected:
    void SetUp() override
    {
        savedName = CSystem::AppModuleName;
        savedPath = CSystem::AppModulePath;
        // initModuleName leaves a path that is already set alone, so the tests have to start from
        // an empty one.
        CSystem::AppModulePath.clear();
    }
    // Runs after a failed assertion too, so later tests in the process get the module strings
    // back.
    void TearDown() override
    {
        CSystem::AppModuleName = savedName;
        CSystem::AppModulePath = savedPath;
    }
    CString savedName;
    CString savedPath;
};

TEST_F(SystemModuleName, FolderIsTakenOnceWithItsSlash)
{
    CSystem::AppModuleName = "/x/y/Dravel.aaxplugin";
    CSystem::initModuleName();
    EXPECT_EQ(CSystem::AppModulePath, "/x/y/");

    // The second name is in another folder, but the path is no longer empty and so stays /x/y/. To
    // take a new folder, AppModulePath has to be cleared first.
    CSystem::AppModuleName = "/other/place/Dravel.aaxplugin";
    CSystem::initModuleName();
    EXPECT_EQ(CSystem::AppModulePath, "/x/y/");
}

TEST_F(SystemModuleName, NameWithoutSlashLeavesThePathEmpty)
{
    CSystem::AppModuleName = "Dravel.aaxplugin";
    CSystem::initModuleName();
    // No slash means no folder, and an empty path still counts as not set, which lets the next
    // call fill it.
    EXPECT_TRUE(CSystem::AppModulePath.isEmpty());

    // ... and a later name with a folder still sets it.
    CSystem::AppModuleName = "/b/Dravel.aaxplugin";
    CSystem::initModuleName();
    EXPECT_EQ(CSystem::AppModulePath, "/b/");
}

TEST(SystemBundle, RegisteredBundleIsFoundWithItsPathDecoded)
{
    ASSERT_TRUE(BundleRegistry::registerBundle("com.quenlor.test.files", "/opt/pl\xC3\xBCgins/Dravel.aaxplugin"));
    CString path("unchanged");
    ASSERT_TRUE(CSystem::getBundlePath("com.quenlor.test.files", path));
    // The path has 30 bytes but 29 characters, since the two bytes C3 BC become the single
    // character FC.
    EXPECT_EQ(path.getLength(), 29);
    EXPECT_EQ(path[7], 0xFC); // the UTF-8 of the path decoded to one character
    EXPECT_FALSE(path.isWideChar());

    CString missing("unchanged");
    EXPECT_FALSE(CSystem::getBundlePath("com.quenlor.test.absent", missing));
    // A failed lookup leaves the output as it was, so a caller can keep a default in it.
    EXPECT_EQ(missing, "unchanged");
    BundleRegistry::unregisterBundle("com.quenlor.test.files");
}

struct FullNameCase {
    const char* name;
    const char* expected; // relative to the working folder when it does not start with "/"
};

class SystemFullFileName : public testing::TestWithParam<FullNameCase> {};

TEST_P(SystemFullFileName, IsAbsoluteAndNormalised)
{
    const FullNameCase& c = GetParam();
    TempFolder folder;
    ASSERT_TRUE(folder.ok());
    WorkingFolderKeeper keeper;
    fs::current_path(folder.path());
    // Read back from the system instead of taken from the folder object, because a temporary path
    // may contain symbolic links that are resolved on the way.
    const std::string cwd = fs::current_path().string() + "/";

    std::string expected = c.expected;
    // An empty name is the exception among the relative ones: it gives an empty result, not the
    // working folder.
    if (!expected.empty() && expected[0] != '/')
        expected = cwd + expected;
    EXPECT_EQ(std8(CSystem::getFullFileName(c.name)), expected) << c.name;
}

// In a\b/./c/../d the backslash becomes a slash, the dot goes and .. removes c, which leaves a/b/d
// below the working folder. Two .. remove two levels, so /a/b/c/../../d gives /a/d. At the top
// there is nothing to remove, and /../x gives /x. A slash at the end stays.
INSTANTIATE_TEST_SUITE_P(Table, SystemFullFileName,
                         testing::Values(FullNameCase{"", ""}, FullNameCase{"a\\b/./c/../d", "a/b/d"},
                                         FullNameCase{"/a/b/../c", "/a/c"}, FullNameCase{"\\a\\b", "/a/b"},
                                         FullNameCase{"/a/./b/./c", "/a/b/c"}, FullNameCase{"/a/././b", "/a/b"},
                                         FullNameCase{"/a/b/c/../../d", "/a/d"}, FullNameCase{"/../x", "/x"},
                                         FullNameCase{"/a/./../b", "/b"}, FullNameCase{"name.txt", "name.txt"},
                                         FullNameCase{"/a/b/", "/a/b/"}));

TEST(SystemCurrentFolder, EndsInSlashAndIsEmptyWhenTheFolderIsGone)
{
    TempFolder folder;
    ASSERT_TRUE(folder.ok());
    WorkingFolderKeeper keeper;
    fs::current_path(folder.path());
    EXPECT_EQ(std8(CSystem::getCurrentFolder()), fs::current_path().string() + "/");

    // A working folder that has been removed has no name: the result is empty, not garbage.
    const std::string gone = folder / "gone";
    ASSERT_EQ(mkdir(gone.c_str(), 0755), 0);
    fs::current_path(gone);
    ASSERT_EQ(rmdir(gone.c_str()), 0);
    EXPECT_TRUE(CSystem::getCurrentFolder().isEmpty());
    // With no working folder to put in front, the name comes back with just its own 8 characters.
    EXPECT_TRUE(CSystem::getFullFileName("relative").getLength() == 8);
}

TEST(SystemFiles, ExistenceOfFilesAndFolders)
{
    TempFolder folder;
    ASSERT_TRUE(folder.ok());
    const std::string file = folder / "f\xC3\xA9.txt";
    writeWholeFile(file, "x");
    CString fileName;
    // Decoding turns the two bytes of the accented letter into one character, and the existence
    // check has to turn it back into the same bytes to find the file.
    fileName.assignUTF8(reinterpret_cast<const unsigned char*>(file.c_str()));

    EXPECT_TRUE(CSystem::isFileNameExists(fileName));
    EXPECT_FALSE(CSystem::isFolderExists(fileName));
    // A folder counts as an existing file name too; isFolderExists tells the two apart.
    EXPECT_TRUE(CSystem::isFileNameExists(str(folder.path())));
    EXPECT_TRUE(CSystem::isFolderExists(str(folder.path())));
    EXPECT_FALSE(CSystem::isFileNameExists(str(folder / "missing")));
    EXPECT_FALSE(CSystem::isFolderExists(str(folder / "missing")));
    // A name reaches the system byte for byte: a backslash is part of the name.
    ASSERT_TRUE(fs::create_directory(folder.path() + "/back\\slash"));
    EXPECT_TRUE(CSystem::isFolderExists(str(folder.path() + "/back\\slash")));
    // The backslash is no separator here, unlike in getFullFileName and createFolder, so this does
    // not mean the folder itself with a slash at its end.
    EXPECT_FALSE(CSystem::isFolderExists(str(folder.path() + "\\")));
    // Both calls report an empty name as existing, so a caller that needs a real file has to test
    // for an empty name itself.
    EXPECT_TRUE(CSystem::isFileNameExists(CString()));
    EXPECT_TRUE(CSystem::isFolderExists(CString()));
}

TEST(SystemFiles, DatesCompareStrictlyAndMissingFilesCountAsOlder)
{
    TempFolder folder;
    ASSERT_TRUE(folder.ok());
    const std::string older = folder / "older";
    const std::string newer = folder / "newer";
    writeWholeFile(older, "1");
    writeWholeFile(newer, "2");
    // Access and modification time, set by hand a million seconds apart, so the result does not
    // depend on how quickly the two files were written.
    const timeval oldTimes[2] = {{1000000, 0}, {1000000, 0}};
    const timeval newTimes[2] = {{2000000, 0}, {2000000, 0}};
    ASSERT_EQ(utimes(older.c_str(), oldTimes), 0);
    ASSERT_EQ(utimes(newer.c_str(), newTimes), 0);

    CFileDateTime time;
    ASSERT_TRUE(CSystem::getFileDateTime(str(older), time));
    EXPECT_EQ(time.seconds, 1000000);
    EXPECT_FALSE(CSystem::getFileDateTime(str(folder / "missing"), time));

    EXPECT_TRUE(CSystem::isFile1OlderThanFile2(str(older), str(newer)));
    EXPECT_FALSE(CSystem::isFile1OlderThanFile2(str(newer), str(older)));
    EXPECT_FALSE(CSystem::isFile1OlderThanFile2(str(older), str(older)));
    EXPECT_TRUE(CSystem::isFile1OlderThanFile2(str(folder / "missing"), str(older)));
    // A missing file on either side makes the answer true, even when the first file exists. A
    // caller cannot take true as proof that both files are there.
    EXPECT_TRUE(CSystem::isFile1OlderThanFile2(str(newer), str(folder / "missing")));
}

TEST(SystemFiles, RenameAndDelete)
{
    TempFolder folder;
    ASSERT_TRUE(folder.ok());
    writeWholeFile(folder / "a", "data");
    EXPECT_TRUE(CSystem::renameFile(str(folder / "a"), str(folder / "b")));
    EXPECT_FALSE(fs::exists(folder / "a"));
    EXPECT_EQ(readWholeFile(folder / "b"), "data");
    EXPECT_FALSE(CSystem::renameFile(str(folder / "a"), str(folder / "c")));
    EXPECT_TRUE(CSystem::deleteFile(str(folder / "b")));
    EXPECT_FALSE(CSystem::deleteFile(str(folder / "b")));

    ASSERT_EQ(mkdir((folder / "d").c_str(), 0755), 0);
    EXPECT_TRUE(CSystem::deleteFolder(str(folder / "d")));
    EXPECT_FALSE(fs::exists(folder / "d"));
}

struct CreateFolderCase {
    const char* label;
    std::vector<std::string> existingFolders; // made before the call
    std::vector<std::string> existingFiles;
    std::string name; // below the temporary folder ("" for an empty name)
    bool expected;
    std::vector<std::string> foldersAfter; // must exist afterwards
    std::vector<std::string> absentAfter;  // must not exist afterwards
};

class SystemCreateFolder : public testing::TestWithParam<CreateFolderCase> {};

TEST_P(SystemCreateFolder, CreatesEveryMissingLevel)
{
    const CreateFolderCase& c = GetParam();
    TempFolder folder;
    ASSERT_TRUE(folder.ok());
    // create_directories returns true only when it made something, so a case lists just the
    // deepest folder: a/b listed after a/b/c would fail this check.
    for (const std::string& f : c.existingFolders)
        ASSERT_TRUE(fs::create_directories(folder / f)) << f;
    for (const std::string& f : c.existingFiles)
        writeWholeFile(folder / f, "file");

    // An empty name is passed as it is; joined to the temporary path it would name a folder that
    // exists.
    const CString name = c.name.empty() ? CString() : str(folder.path() + c.name);
    EXPECT_EQ(CSystem::createFolder(name), c.expected) << c.label;
    for (const std::string& f : c.foldersAfter)
        EXPECT_TRUE(fs::is_directory(folder / f)) << c.label << ": " << f;
    for (const std::string& f : c.absentAfter)
        EXPECT_FALSE(fs::exists(folder / f)) << c.label << ": " << f;
}

// Runs of separators count as one, and a backslash is a separator: /a//b\c makes a, a/b and a/b/c.
// A failure gives false but does not undo earlier levels. The name of 300 letters is beyond the
// usual limit of 255 for one level, so q and q/r are made and the rest is not.
INSTANTIATE_TEST_SUITE_P(
    Table, SystemCreateFolder,
    testing::Values(
        CreateFolderCase{"three new levels", {}, {}, "/a/b/c", true, {"a", "a/b", "a/b/c"}, {}},
        CreateFolderCase{"runs of mixed separators", {}, {}, "/a//b\\c", true, {"a", "a/b", "a/b/c"}, {}},
        CreateFolderCase{"leading run of separators", {}, {}, "\\\\a", true, {"a"}, {}},
        CreateFolderCase{"trailing separator", {}, {}, "/a/b/", true, {"a", "a/b"}, {}},
        CreateFolderCase{"only the last level missing", {"a/b"}, {}, "/a/b/c", true, {"a/b/c"}, {}},
        // mkdir on an existing folder fails, so success shows that no level was made again.
        CreateFolderCase{"every level exists", {"a/b/c"}, {}, "/a/b/c", true, {"a/b/c"}, {}},
        CreateFolderCase{"a file stands in the way", {"a"}, {"a/f"}, "/a/f/g", false, {"a"}, {"a/f/g"}},
        // A level whose name is too long cannot be made; the levels before it stay.
        CreateFolderCase{
            "levels before a failure stay", {}, {}, "/q/r/" + std::string(300, 'n') + "/s", false, {"q", "q/r"}, {}},
        CreateFolderCase{"empty name", {}, {}, "", false, {}, {}}));

TEST(SystemCreateFolderRelative, RelativeNamesStartAtTheWorkingFolder)
{
    TempFolder folder;
    ASSERT_TRUE(folder.ok());
    WorkingFolderKeeper keeper;
    fs::current_path(folder.path());
    EXPECT_TRUE(CSystem::createFolder("x/y\\z"));
    EXPECT_TRUE(fs::is_directory(folder / "x/y/z"));
}

struct UUIDCase {
    const char* label;
    const char* text;
    bool expected;
    std::vector<unsigned char> bytes; // the 16 output bytes, also after a failure
};

class SystemUUID : public testing::TestWithParam<UUIDCase> {};

TEST_P(SystemUUID, ParsesDigitsInWritingOrder)
{
    const UUIDCase& c = GetParam();
    unsigned char uuid[16];
    // A value that no case expects, so an output byte left unwritten by the call shows up.
    for (unsigned char& b : uuid)
        b = 0xEE;
    EXPECT_EQ(CSystem::convertStringToUUID(c.text, uuid), c.expected) << c.label;
    EXPECT_EQ(std::vector<unsigned char>(uuid, uuid + 16), c.bytes) << c.label;
}

// The bytes stand in the order of the text, so 123e4567 gives 12 3e 45 67; no group is swapped to
// the machine's byte order.
const std::vector<unsigned char> SampleUUID = {0x12, 0x3e, 0x45, 0x67, 0xe8, 0x9b, 0x12, 0xd3,
                                               0xa4, 0x56, 0x42, 0x66, 0x14, 0x17, 0x40, 0x0f};

// A text of 35 characters gives 16 zero bytes, with none of its digits taken over. From 36 on,
// pairs are converted up to the first bad one: in 12ge4567 the first pair gives 12, the pair ge
// fails and the rest stays zero. The bytes may thus be half filled, and the result alone tells
// success.
INSTANTIATE_TEST_SUITE_P(
    Table, SystemUUID,
    testing::Values(
        UUIDCase{"lower case", "123e4567-e89b-12d3-a456-42661417400f", true, SampleUUID},
        UUIDCase{"upper case", "123E4567-E89B-12D3-A456-42661417400F", true, SampleUUID},
        UUIDCase{"separators are not looked at", "123e4567_e89bx12d3.a456 42661417400f", true, SampleUUID},
        UUIDCase{"characters after 36 are ignored", "123e4567-e89b-12d3-a456-42661417400f}xyz", true, SampleUUID},
        UUIDCase{"35 characters", "123e4567-e89b-12d3-a456-42661417400", false, std::vector<unsigned char>(16, 0)},
        UUIDCase{"empty", "", false, std::vector<unsigned char>(16, 0)},
        // The bytes read before the bad digit stay.
        UUIDCase{"letter beyond f",
                 "12ge4567-e89b-12d3-a456-42661417400f",
                 false,
                 {0x12, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
        UUIDCase{"bad digit at the end",
                 "123e4567-e89b-12d3-a456-42661417400z",
                 false,
                 {0x12, 0x3e, 0x45, 0x67, 0xe8, 0x9b, 0x12, 0xd3, 0xa4, 0x56, 0x42, 0x66, 0x14, 0x17, 0x40, 0x00}}));

struct UTF8Case {
    const char* label;
    std::vector<unsigned char> bytes; // the counted variant gets exactly these
    int expected;
    int consumed; // bytes the cursor moved
};

class SystemReadCharUTF8 : public testing::TestWithParam<UTF8Case> {};

TEST_P(SystemReadCharUTF8, CountedVariant)
{
    const UTF8Case& c = GetParam();
    const unsigned char* start = c.bytes.data();
    const unsigned char* p = start;
    int left = static_cast<int>(c.bytes.size());
    EXPECT_EQ(readCharUTF8(p, left), c.expected) << c.label;
    EXPECT_EQ(p - start, c.consumed) << c.label;
    // Cursor and count have to move together; if they drifted apart, the next call would read past
    // the end or stop early.
    EXPECT_EQ(left, static_cast<int>(c.bytes.size()) - c.consumed) << c.label;
}

// For E2 82 AC the payloads are 2, 2 and 44, and 2 * 4096 + 2 * 64 + 44 is 20AC in hex. C3 29
// gives the same E9 as C3 A9, because the low six bits of the second byte are used without a look
// at its top bits. Skipped bytes count as consumed. A cut sequence returns 0 and moves nothing, so
// a reading loop has to stop on 0 and not wait for the count to run out.
INSTANTIATE_TEST_SUITE_P(Table, SystemReadCharUTF8,
                         testing::Values(UTF8Case{"ASCII", {0x41, 0x42}, 0x41, 1},
                                         UTF8Case{"two bytes", {0xC3, 0xA9}, 0xE9, 2},
                                         UTF8Case{"three bytes", {0xE2, 0x82, 0xAC}, 0x20AC, 3},
                                         UTF8Case{"four bytes", {0xF0, 0x9F, 0x98, 0x80}, 0x1F600, 4},
                                         UTF8Case{"stray continuation skipped", {0x80, 0x41}, 0x41, 2},
                                         UTF8Case{"byte F8 skipped", {0xF8, 0x42}, 0x42, 2},
                                         UTF8Case{"continuation not checked", {0xC3, 0x29}, 0xE9, 2},
                                         UTF8Case{"sequence cut by the count", {0xE2, 0x82}, 0, 0},
                                         UTF8Case{"nothing left", {}, 0, 0}));

TEST(SystemReadCharUTF8Zero, ZeroTerminatedVariantReadsOneCharacterAtATime)
{
    const unsigned char text[] = {0xC3, 0xA9, 0x80, 0x41, 0xE2, 0x82, 0xAC, 0};
    const unsigned char* p = text;
    EXPECT_EQ(readCharUTF8(p), 0xE9);
    EXPECT_EQ(readCharUTF8(p), 0x41);
    EXPECT_EQ(readCharUTF8(p), 0x20AC);
    EXPECT_EQ(readCharUTF8(p), 0);
    // The terminator is read but not passed: the cursor stays on it at index 7, so a further call
    // would give 0 again. The stray 80 at index 2 was skipped by the second read.
    EXPECT_EQ(p, text + 7);
}

TEST(SystemMessages, WindowsAnswerAsIfDismissed)
{
    // Nobody presses a button in a test run, so these calls have to return by themselves. The
    // confirmation answers false, which a caller must be ready to take as not accepted.
    CSystem::showMessage("Title", "Text", true);
    CSystem::showMessage("Title", "Text", false);
    EXPECT_FALSE(CSystem::showConfirmation("Title", "Proceed?", "OK", "Cancel"));
}

} // namespace
} // namespace lumo
