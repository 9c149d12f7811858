// Something that is no folder where the preset manager's folder, or a folder above it, should be
// (a file, a FIFO, a symbolic link leading nowhere or to a file): a bank "+" is refused naming
// what stands there and where, in words that say to move it away (no permission can mend it),
// never as a folder that cannot be written; what stands there is left as it was. One dravel-host
// editor each, as a user runs it.
// First: it names ::testing before the host's headers bring their own namespaces in.
#include "ProductEditorTest.h"

#include "HostProgramRun.h"
#include "ManagerScript.h"

#include <filesystem>
#include <fstream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace dravelhost::test {
namespace {
namespace foldernotafolder {

using namespace lumo;
using namespace managerscript;
namespace fs = std::filesystem;

class StoreFolderNotAFolder : public ProductEditorTest {
protected:
    StoreFolderNotAFolder() : ProductEditorTest("dravel-folder-not-a-folder") { }
};

enum class EStanding { File, Fifo, DanglingLink, LinkToFile };

struct StandingCase {
    const char* name;
    EStanding standing;
    // Where it stands, below the user's preferences folder.
    const char* at;
    // What the refusal says of it.
    const char* told;
};

// Makes it, and gives what tells it is still as it was.
std::string makeStanding(const fs::path& at, const fs::path& aside, EStanding standing)
{
    switch (standing) {
    case EStanding::File:
        std::ofstream(at) << "a user's file";
        return "file:" + apptest::fileBytes(at);
    case EStanding::Fifo:
        return mkfifo(at.c_str(), 0644) == 0 ? "fifo" : "";
    case EStanding::DanglingLink:
        fs::create_symlink(aside / "nowhere" / "dir", at);
        return "link:" + fs::read_symlink(at).string();
    case EStanding::LinkToFile:
        std::ofstream(aside / "target") << "the link's file";
        fs::create_symlink(aside / "target", at);
        return "link:" + fs::read_symlink(at).string() + ":" + apptest::fileBytes(aside / "target");
    }
    return "";
}

std::string standingNow(const fs::path& at, const fs::path& aside, EStanding standing)
{
    struct stat info {};
    if (lstat(at.c_str(), &info) != 0)
        return "gone";
    switch (standing) {
    case EStanding::File:
        return S_ISREG(info.st_mode) ? "file:" + apptest::fileBytes(at) : "changed";
    case EStanding::Fifo:
        return S_ISFIFO(info.st_mode) ? "fifo" : "changed";
    case EStanding::DanglingLink:
        return S_ISLNK(info.st_mode) ? "link:" + fs::read_symlink(at).string() : "changed";
    case EStanding::LinkToFile:
        return S_ISLNK(info.st_mode)
                   ? "link:" + fs::read_symlink(at).string() + ":" + apptest::fileBytes(aside / "target")
                   : "changed";
    }
    return "";
}

TEST_F(StoreFolderNotAFolder, ABankAddNamesWhatStandsInTheFoldersPlace)
{
    const std::vector<StandingCase> cases = {
        {"a file at the folder", EStanding::File, "Quenlor/Audio Plug-Ins/Dravel",
         "a file, not a folder, stands where this folder should be. Move it away"},
        {"a FIFO at the folder", EStanding::Fifo, "Quenlor/Audio Plug-Ins/Dravel",
         "a FIFO, not a folder, stands where this folder should be. Move it away"},
        {"a link leading nowhere at the folder", EStanding::DanglingLink, "Quenlor/Audio Plug-Ins/Dravel",
         "a symbolic link that leads nowhere, not a folder, stands where this folder should be. Move it away"},
        {"a link to a file at the folder", EStanding::LinkToFile, "Quenlor/Audio Plug-Ins/Dravel",
         "a symbolic link to a file, not a folder, stands where this folder should be. Move it away"},
        {"a file at a folder above it", EStanding::File, "Quenlor",
         "a file, not a folder, stands at @/Quenlor, where a folder above this one should be. Move it away"},
    };
    const fs::path user = prefs / "user";
    for (const StandingCase& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(user / "Quenlor");
        fs::remove_all(prefs / "aside");
        fs::create_directories(prefs / "aside");
        const fs::path at = user / c.at;
        fs::create_directories(at.parent_path());
        const std::string before = makeStanding(at, prefs / "aside", c.standing);
        ASSERT_FALSE(before.empty());
        const HostProgramRun ran = runHostEditorScript(prefs / "folder.events",
                                                       openManager() + Script{"frames 2"} + pressAt(BankAdd) +
                                                           Script{"frames 4", "key escape", "frames 2"});
        ASSERT_EQ(ran.status, 0) << ran.output;
        std::string told = c.told;
        if (const size_t root = told.find('@'); root != std::string::npos)
            told.replace(root, 1, user.string());
        EXPECT_NE(ran.output.find("Add bank refused: File write error. The change was not stored. No change can be "
                                  "kept: " + told),
                  std::string::npos)
            << ran.output;
        EXPECT_EQ(ran.output.find("until this folder can be written"), std::string::npos) << ran.output;
        EXPECT_EQ(standingNow(at, prefs / "aside", c.standing), before);
    }
}

} // namespace foldernotafolder
} // namespace
} // namespace dravelhost::test
