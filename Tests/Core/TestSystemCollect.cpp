// Collecting the files of a folder: masks, hidden entries, recursion, folder elements, entry
// types that the file system does not report, and errors of unreadable folders.
#include "CSystem.h"
#include "TestFileHelpers.h"

#include <gtest/gtest.h>

#include <dirent.h>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

namespace lumo {
namespace {

using namespace testfiles;
namespace fs = std::filesystem;

// Runs the collecting functions of CSystem against real files and compares their results with
// tables. The name matching cases need no disk. The others build a small folder tree anew in SetUp
// before each test, let collectFiles append to a CFolderElements, and check paths, names, folder
// flags and error texts. The masks function turns each table's plain strings into the array type
// that CSystem takes, and describe turns results back into short relative paths. The entry kind
// cases reuse the same tree to tell a reported type from one that has to be looked up.
CSystem::CStringArray masks(const std::vector<const char*>& texts)
{
    // An empty list gives an empty array. As an include list that admits every name, and as an
    // exclude list it rejects none.
    CSystem::CStringArray result;
    for (const char* t : texts)
        result.add(CString(t));
    return result;
}

struct MatchCase {
    const char* label;
    const char* name;
    std::vector<const char*> includes;
    std::vector<const char*> excludes;
    bool expected;
};

class SystemFileNameMatching : public testing::TestWithParam<MatchCase> {};

// Only the name is lower-cased before the comparison: "A.WAV" becomes "a.wav" and matches "*.wav",
// but can never match "*.WAV". Masks therefore have to be given in lower case.
TEST_P(SystemFileNameMatching, LowerCasesTheNameButNotTheMasks)
{
    const MatchCase& c = GetParam();
    EXPECT_EQ(CSystem::isFileNameMatching(c.name, masks(c.includes), masks(c.excludes)), c.expected) << c.label;
}

// Excludes are decisive: "take.wav" passes "*.wav" but is rejected because "t*" matches as well.
// The lower-casing holds for excludes too, so "Notes.TMP" falls to "*.tmp".
INSTANTIATE_TEST_SUITE_P(Table, SystemFileNameMatching,
                         testing::Values(MatchCase{"no masks", "Any.File", {}, {}, true},
                                         MatchCase{"upper-case name, lower-case mask", "A.WAV", {"*.wav"}, {}, true},
                                         MatchCase{"upper-case mask matches nothing", "A.WAV", {"*.WAV"}, {}, false},
                                         MatchCase{"second include matches", "x.aif", {"*.wav", "*.aif"}, {}, true},
                                         MatchCase{"no include matches", "x.txt", {"*.wav", "*.aif"}, {}, false},
                                         MatchCase{"exclude wins over include", "take.wav", {"*.wav"}, {"t*"}, false},
                                         MatchCase{"exclude with no includes", "Notes.TMP", {}, {"*.tmp"}, false},
                                         MatchCase{"exclude that does not match", "notes.txt", {}, {"*.tmp"}, true},
                                         MatchCase{"question mark is one character", "a.wav", {"?.wav"}, {}, true},
                                         MatchCase{"question mark is not two", "ab.wav", {"?.wav"}, {}, false},
                                         MatchCase{"whole name must match", "a.wav.bak", {"*.wav"}, {}, false},
                                         MatchCase{"star matches nothing too", ".wav", {"*.wav"}, {}, true}));

// The folder of the collection cases:
//   A.WAV, b.txt, .h (hidden), s/ (with x.wav, Y.txt, .hid/ holding z.wav), .hidden/ (with in.wav)
class SystemCollectFiles : public testing::Test {
protected:
    // A failed ASSERT here is fatal, and the framework then skips the test body, so no test runs
    // on half a tree.
    void SetUp() override
    {
        ASSERT_TRUE(folder.ok());
        writeWholeFile(folder / "A.WAV", "a");
        writeWholeFile(folder / "b.txt", "b");
        writeWholeFile(folder / ".h", "h");
        // Creates s and s/.hid in one call, so it has to come before the writes into either. The
        // result is true only if a folder was really created, which also shows that the tree
        // started out empty.
        ASSERT_TRUE(fs::create_directories(folder / "s/.hid"));
        writeWholeFile(folder / "s/x.wav", "x");
        writeWholeFile(folder / "s/Y.txt", "y");
        writeWholeFile(folder / "s/.hid/z.wav", "z");
        ASSERT_TRUE(fs::create_directories(folder / ".hidden"));
        writeWholeFile(folder / ".hidden/in.wav", "i");
    }

    TempFolder folder;
};

struct CollectCase {
    const char* label;
    bool recursive;
    // Has an effect only together with recursive: the case that sets addFolders alone expects no
    // folder element.
    bool addFolders;
    std::vector<const char*> includes;
    std::vector<const char*> excludes;
    // Paths below the folder, "/" ending folder elements, in any order.
    std::vector<std::string> expected;
};

// Takes the parameter through WithParamInterface, because TestWithParam would bring in a second
// testing::Test base beside the fixture's.
class SystemCollectFilesTable : public SystemCollectFiles, public testing::WithParamInterface<CollectCase> {};

// Cuts the base off each path and marks folders with a final "/". The base must end with "/"
// itself: with base "/t/", the path "/t/s/x.wav" becomes "s/x.wav". The order of the results is
// kept, since a caller checks it.
std::vector<std::string> describe(const CSystem::CFolderElements& found, const std::string& base)
{
    std::vector<std::string> result;
    for (int i = 0; i < found.getCount(); ++i) {
        std::string path = std8(found[i].path);
        // EXPECT rather than ASSERT, because a fatal assertion cannot be used in a function that
        // returns a value. The loop therefore goes on after a mismatch.
        EXPECT_EQ(path.compare(0, base.size(), base), 0) << path;
        path = path.substr(base.size());
        const std::string name = std8(found[i].name);
        // The name has to be the tail of the path, so the two fields of an element cannot
        // disagree.
        EXPECT_EQ(path.substr(path.size() - name.size()), name);
        result.push_back(path + (found[i].isFolder ? "/" : ""));
    }
    return result;
}

TEST_P(SystemCollectFilesTable, FindsTheMatchingEntries)
{
    const CollectCase& c = GetParam();
    CSystem::CFolderElements found;
    ASSERT_EQ(CSystem::collectFiles(str(folder.path()), c.recursive, c.addFolders, found, masks(c.includes),
                                    masks(c.excludes)),
              0)
        << c.label;
    // Kept in the order found until the folder check below is done; sorting first would destroy
    // what that check looks at.
    std::vector<std::string> got = describe(found, folder.path() + "/");
    // A folder's own element comes before its content.
    const auto folderAt = std::find(got.begin(), got.end(), "s/");
    // rfind with position 0 tests for a prefix. The folder's own element has the same prefix and
    // is left out, so this finds the first entry inside s.
    const auto contentAt =
        std::find_if(got.begin(), got.end(), [](const std::string& p) { return p.rfind("s/", 0) == 0 && p != "s/"; });
    // Cases without folder elements, or with nothing matching inside s, have no order to compare.
    if (folderAt != got.end() && contentAt != got.end()) {
        EXPECT_LT(folderAt - got.begin(), contentAt - got.begin()) << c.label;
    }
    // A file system lists entries in no fixed order, so both sides are sorted before they are
    // compared.
    std::sort(got.begin(), got.end());
    std::vector<std::string> expected = c.expected;
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(got, expected) << c.label;
}

// Masks choose files, not folders: "*.WAV" matches no file, yet "s/" is still listed and entered.
// In the last case "A.WAV" falls to "a*" and "Y.txt" to "y*" after lower-casing. Hidden files and
// the content of hidden folders appear in no row, even without masks.
INSTANTIATE_TEST_SUITE_P(
    Table, SystemCollectFilesTable,
    testing::Values(
        CollectCase{"recursive with folders and a wav mask", true, true, {"*.wav"}, {}, {"A.WAV", "s/", "s/x.wav"}},
        CollectCase{"upper-case mask: folders only", true, true, {"*.WAV"}, {}, {"s/"}},
        CollectCase{"recursive without folder elements", true, false, {"*.wav"}, {}, {"A.WAV", "s/x.wav"}},
        CollectCase{"not recursive: no folders at all", false, true, {}, {}, {"A.WAV", "b.txt"}},
        CollectCase{"every visible file", true, false, {}, {}, {"A.WAV", "b.txt", "s/x.wav", "s/Y.txt"}},
        CollectCase{"exclude masks", true, true, {}, {"*.txt"}, {"A.WAV", "s/", "s/x.wav"}},
        CollectCase{"include and exclude", true, false, {"*.wav", "*.txt"}, {"a*", "y*"}, {"b.txt", "s/x.wav"}}));

TEST_F(SystemCollectFiles, FolderNameKeepsItsOwnSeparator)
{
    // A backslash is part of a folder's name here, not a separator.
    ASSERT_TRUE(fs::create_directory(folder.path() + "/b\\s"));
    writeWholeFile(folder.path() + "/b\\s/x.wav", "w");
    CSystem::CFolderElements found;
    // The base already ends with a separator. The exact path expected below shows that no second
    // one is added.
    const CString base = str(folder.path() + "/b\\s/");
    ASSERT_EQ(CSystem::collectFiles(base, false, false, found, masks({"*.wav"}), masks({})), 0);
    ASSERT_EQ(found.getCount(), 1);
    EXPECT_EQ(std8(found[0].path), folder.path() + "/b\\s/x.wav");
    EXPECT_EQ(found[0].name, "x.wav");
    EXPECT_FALSE(found[0].isFolder);
}

TEST_F(SystemCollectFiles, EmptyFolderNameIsTheWorkingFolderAndResultsAreAppended)
{
    // The working folder belongs to the whole process, not to this test, so the keeper is made
    // before it is changed.
    WorkingFolderKeeper keeper;
    fs::current_path(folder.path() + "/s");
    CSystem::CFolderElements found;
    // An element that was there beforehand must stay first. The expected count of 3 is this one
    // plus the two visible files of s.
    found.add().name = "kept";
    ASSERT_EQ(CSystem::collectFiles(CString(), false, false, found, masks({}), masks({})), 0);
    ASSERT_EQ(found.getCount(), 3);
    EXPECT_EQ(found[0].name, "kept");
    std::vector<std::string> paths = {std8(found[1].path), std8(found[2].path)};
    std::sort(paths.begin(), paths.end());
    // Capital letters sort before small ones, so "./Y.txt" comes first. The "./" stands for the
    // empty folder name.
    EXPECT_EQ(paths, (std::vector<std::string>{"./Y.txt", "./x.wav"}));
}

// The link points to a folder but is tested against "l*" like a file and listed without "/". The
// real folder s does not match the mask and is listed all the same.
TEST_F(SystemCollectFiles, LinksAreFilesAndAreNotFollowed)
{
    ASSERT_EQ(symlink((folder / "s").c_str(), (folder / "link").c_str()), 0);
    CSystem::CFolderElements found;
    ASSERT_EQ(CSystem::collectFiles(str(folder.path()), true, true, found, masks({"l*"}), masks({})), 0);
    std::vector<std::string> got = describe(found, folder.path() + "/");
    std::sort(got.begin(), got.end());
    EXPECT_EQ(got, (std::vector<std::string>{"link", "s/"}));
}

TEST_F(SystemCollectFiles, MissingFolderFailsWithItsName)
{
    CSystem::CFolderElements found;
    const std::string missing = folder / "missing";
    const std::vector<std::string> lines =
        errorLines(CSystem::collectFiles(str(missing), true, true, found, masks({}), masks({})));
    // One line for the message and one for the source position where it arose; a failure in the
    // top folder passes through no further level.
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0], "Folder '" + missing + "' cannot be opened");
    EXPECT_EQ(lines[1].rfind("Sources/Core/CSystem( ", 0), 0u) << lines[1];
    EXPECT_EQ(found.getCount(), 0);
}

TEST_F(SystemCollectFiles, SubFolderThatCannotBeOpenedEndsTheWalkWithAChainedError)
{
    // Root reads every folder whatever its mode, so the sub-folder is made unreadable by leaving
    // the process exactly one free descriptor: the top folder takes it, the sub-folder finds
    // none. That runs in a child process, which reports through its exit code.
    fs::remove_all(folder / ".hidden");
    fs::remove(folder / "b.txt");
    // The descriptor limit and the used-up descriptors stay in the child. Each path through the
    // child's block ends in _exit, which runs no destructors, so the child never tears down the
    // fixture or goes on with the parent's tests.
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        const int probe = open("/dev/null", O_RDONLY);
        // The limit bounds descriptor numbers, not their count. With probe 3 the limit is 19, so
        // the numbers up to 18 can still be opened. Lowering both values needs no privilege.
        const rlimit limit{static_cast<rlim_t>(probe + 16), static_cast<rlim_t>(probe + 16)};
        close(probe);
        if (setrlimit(RLIMIT_NOFILE, &limit) != 0)
            _exit(10);
        std::vector<int> taken;
        // Opens until the process has no descriptor left. At least one succeeds, since the number
        // of probe was just closed and lies below the limit, so taken.back() is valid.
        for (int fd = open("/dev/null", O_RDONLY); fd >= 0; fd = open("/dev/null", O_RDONLY))
            taken.push_back(fd);
        close(taken.back());
        CSystem::CFolderElements found;
        const std::vector<std::string> lines =
            errorLines(CSystem::collectFiles(str(folder.path()), true, true, found, masks({}), masks({})));
        // The message is followed by two source lines, one more than when the top folder itself
        // fails, because the error passes through the outer level of the walk.
        if (lines.size() != 3)
            _exit(11);
        if (lines[0] != "Folder '" + folder.path() + "/s/' cannot be opened")
            _exit(12);
        if (lines[1].rfind("Sources/Core/CSystem( ", 0) != 0 || lines[2].rfind("Sources/Core/CSystem( ", 0) != 0)
            _exit(13);
        // What was found before the failure stays: the folder element of s at least.
        bool hasFolder = false;
        for (int i = 0; i < found.getCount(); ++i)
            hasFolder = hasFolder || (found[i].isFolder && found[i].name == "s");
        _exit(hasFolder ? 0 : 14);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    // The exit code has a meaning only after a normal exit; a child killed by a signal has to fail
    // here first. Codes 10 to 14 tell which step in the child failed.
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
}

struct EntryKindCase {
    const char* label;
    // A DT_ value as readdir delivers it in d_type.
    unsigned char reported;
    const char* path; // below the folder; created by the fixture
    CSystem::EntryKind expected;
};

class SystemFolderEntryKind : public SystemCollectFiles, public testing::WithParamInterface<EntryKindCase> {};

TEST_P(SystemFolderEntryKind, UnknownTypesAreAskedOfTheFileSystem)
{
    const EntryKindCase& c = GetParam();
    // The link is made here because the common tree has none. Nothing creates "vanished", so
    // looking up that path must fail.
    ASSERT_EQ(symlink((folder / "s").c_str(), (folder / "link").c_str()), 0);
    const std::string path = folder / c.path;
    EXPECT_EQ(CSystem::getFolderEntryKind(c.reported, path.c_str()), c.expected) << c.label;
}

// With an unknown type, a link to a folder counts as a file, so the link itself is examined and
// not its target. A lookup of "vanished" gives Other, so the rows that expect File or Folder for
// it prove that the reported type was used. Sockets count as files, while pipes and block devices
// do not.
INSTANTIATE_TEST_SUITE_P(
    Table, SystemFolderEntryKind,
    testing::Values(EntryKindCase{"unknown, regular file", DT_UNKNOWN, "b.txt", CSystem::EntryKind::File},
                    EntryKindCase{"unknown, folder", DT_UNKNOWN, "s", CSystem::EntryKind::Folder},
                    EntryKindCase{"unknown, link to a folder", DT_UNKNOWN, "link", CSystem::EntryKind::File},
                    EntryKindCase{"unknown, gone meanwhile", DT_UNKNOWN, "vanished", CSystem::EntryKind::Other},
                    // A reported type is taken as it is, without asking.
                    EntryKindCase{"reported file", DT_REG, "vanished", CSystem::EntryKind::File},
                    EntryKindCase{"reported link", DT_LNK, "vanished", CSystem::EntryKind::File},
                    EntryKindCase{"reported socket", DT_SOCK, "vanished", CSystem::EntryKind::File},
                    EntryKindCase{"reported folder", DT_DIR, "vanished", CSystem::EntryKind::Folder},
                    EntryKindCase{"block device is no folder", DT_BLK, "vanished", CSystem::EntryKind::Other},
                    EntryKindCase{"pipe", DT_FIFO, "vanished", CSystem::EntryKind::Other}));

} // namespace
} // namespace lumo
