// Each refusal of a store names what stops it, from the error the system gave, in the window and
// in the log: the preset banks' folder without search permission (not the lock), a full disk (not
// a folder that cannot be written), a damaged store beside every copy name the set-aside tries
// (the copies' names, not the folder). A colour scheme pick is stored whole or not at all: with
// either of its two keys refused, neither is written. One dravel-host editor each, as a user runs it.
// First: it names ::testing before the host's headers bring their own namespaces in.
#include "ProductEditorTest.h"

#include "BankListFile.h"
#include "CAppData.h"
#include "CAudioPresetBank.h"
#include "CMemoryReader.h"
#include "CWriteSeqBuffer.h"
#include "FailureShim.h"
#include "HostProgramRun.h"
#include "ManagerScript.h"

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace dravelhost::test {
namespace {
namespace refusalcauses {

using namespace lumo;
using namespace managerscript;
namespace fs = std::filesystem;

constexpr uid_t Nobody = 65534;
const char* const Local = "Quenlor/Audio Plug-Ins/Dravel";
const char* const ManagerMessageClose = "445 383";

class StoreRefusalCauses : public ProductEditorTest {
protected:
    StoreRefusalCauses() : ProductEditorTest("dravel-refusal-causes") { }

    fs::path folder() const { return prefs / "user" / Local; }
    fs::path banks() const { return folder() / "shared-banks"; }

    void writeBanks()
    {
        CAudioPresetBank::CBankList list;
        for (const char* name : {"Rock", "Jazz", "Metal"})
            list.add().setName(CString(name));
        apptest::writeFileBytes(banks(), bankListFile(list));
    }

    HostProgramRun runEditor(const Script& lines, const std::string& prefix = "")
    {
        return runHostEditorScript(prefs / "causes.events", lines, prefix);
    }

    static std::string storedString(const fs::path& file)
    {
        const std::string bytes = apptest::fileBytes(file);
        CMemoryReader reader(reinterpret_cast<const unsigned char*>(bytes.data()), static_cast<int>(bytes.size()));
        CAppData::CByteBuffer block;
        if (reader.readCompressedData(block, CAppData::StringTag) != 0)
            return "<unread>";
        CMemoryReader text(block);
        CString value;
        if (text.readString(value) != 0)
            return "<unread>";
        return value.convertToASCII().getASCIIPtr();
    }
};

const Script AddBank = openManager() + pressAt(ManagerMessageClose) + Script{"frames 2"} + pressAt(BankAdd) +
                       Script{"frames 4", "key escape", "frames 2"};

TEST_F(StoreRefusalCauses, AFolderWithoutSearchPermissionIsNamedNotTheLock)
{
    if (geteuid() == 0 && access("/usr/bin/setpriv", X_OK) != 0)
        GTEST_SKIP() << "no setpriv to run the editor as another account than root";
    ASSERT_NO_FATAL_FAILURE(writeBanks());
    const std::string before = apptest::fileBytes(banks());
    std::string prefix;
    if (geteuid() == 0) {
        for (const auto& entry : fs::recursive_directory_iterator(prefs))
            ASSERT_EQ(lchown(entry.path().c_str(), Nobody, Nobody), 0);
        ASSERT_EQ(chown(prefs.c_str(), Nobody, Nobody), 0);
        prefix = "setpriv --reuid=" + std::to_string(Nobody) + " --regid=" + std::to_string(Nobody) + " --clear-groups --";
    }
    ASSERT_EQ(chmod(folder().c_str(), 0666), 0);
    // Every store of the folder is told as the editor opens: the colours, then the amp and tube
    // stages' mode lists, each in a window over the editor.
    const Script toldAtOpening = pressAt("365 388") + pressAt("365 388") + pressAt("365 388");
    const HostProgramRun ran = runEditor(toldAtOpening + AddBank, prefix);
    ASSERT_EQ(chmod(folder().c_str(), 0755), 0);
    ASSERT_EQ(ran.status, 0) << ran.output;
    const std::string cause = "this account may not open the folder " + folder().string();
    EXPECT_NE(ran.output.find("The stored presets could not be read, as " + cause), std::string::npos) << ran.output;
    EXPECT_NE(ran.output.find("Add bank refused: The change was not stored: the presets' lock file could not be "
                              "opened, as " + cause),
              std::string::npos)
        << ran.output;
    EXPECT_EQ(ran.output.find("must be a plain file"), std::string::npos) << ran.output;
    EXPECT_EQ(apptest::fileBytes(banks()), before);
}

TEST_F(StoreRefusalCauses, AFullDiskIsNamedNotAFolderThatCannotBeWritten)
{
    ASSERT_NO_FATAL_FAILURE(writeBanks());
    const std::string before = apptest::fileBytes(banks());
    const HostProgramRun ran =
        runEditor(AddBank, testsupport::failureShimPrefix({{"write", ENOSPC, -1, "*.lumo-tmp"}}));
    ASSERT_EQ(ran.status, 0) << ran.output;
    if (!testsupport::metFailureShim(ran.output))
        GTEST_SKIP() << "write never reached the failure shim (a sanitizer's interceptor stands before it)";
    EXPECT_NE(ran.output.find("Add bank refused: File write error. The change was not stored. No change can be kept: "
                              "the disk holding this folder is full. Make room on it:"),
              std::string::npos)
        << ran.output;
    EXPECT_NE(ran.output.find("Application data 'shared-banks' could not be stored: No space left on device."),
              std::string::npos)
        << ran.output;
    EXPECT_EQ(ran.output.find("until this folder can be written"), std::string::npos) << ran.output;
    EXPECT_EQ(apptest::fileBytes(banks()), before);
}

TEST_F(StoreRefusalCauses, ADamagedStoreBesideEveryCopyNameNamesTheCopies)
{
    ASSERT_NO_FATAL_FAILURE(writeBanks());
    std::string damaged = apptest::fileBytes(banks());
    damaged.resize(damaged.size() / 2);
    apptest::writeFileBytes(banks(), damaged);
    for (int copy = 1; copy <= CAppData::MaxDamagedCopies; ++copy)
        apptest::writeFileBytes(banks().string() + CAppData::DamagedSuffix +
                                    (copy == 1 ? std::string() : "-" + std::to_string(copy)),
                                "an earlier copy");
    const HostProgramRun ran = runEditor(openManager() + Script{"frames 4"});
    ASSERT_EQ(ran.status, 0) << ran.output;
    const std::string taken =
        "the names its copies are kept under, 'shared-banks.damaged' to 'shared-banks.damaged-999', are all taken";
    EXPECT_NE(ran.output.find("could not be set aside: " + taken + "; it is not written until it can be."),
              std::string::npos)
        << "the log says why\n" << ran.output;
    EXPECT_NE(ran.output.find(taken + ". Move some of them away from this folder:"), std::string::npos)
        << "the window says what to do\n" << ran.output;
    EXPECT_EQ(ran.output.find("until this folder can be written"), std::string::npos) << ran.output;
    EXPECT_EQ(apptest::fileBytes(banks()), damaged);
}

// The settings' colour scheme drop-down and its second row ("Blue").
const Script PickScheme = pressAt("444 16") + Script{"wait 300"} + pressAt("215 458") + Script{"wait 300"} +
                          pressAt("195 301") + Script{"frames 6"};

struct SchemeKey {
    const char* name;
    const char* refused; // the key that cannot be written
    const char* other;
    bool isFolder;       // a folder in its place, else its rename failing
};

const SchemeKey SchemeKeys[] = {
    {"colours a folder", "uicolor-palette", "uicolor-name", true},
    {"name a folder", "uicolor-name", "uicolor-palette", true},
    {"colours failing to rename", "uicolor-palette", "uicolor-name", false},
    {"name failing to rename", "uicolor-name", "uicolor-palette", false},
};

TEST_F(StoreRefusalCauses, ASchemePickIsStoredWholeOrNotAtAll)
{
    for (const SchemeKey& c : SchemeKeys) {
        SCOPED_TRACE(c.name);
        fs::remove_all(prefs / "user");
        fs::create_directories(folder());
        const fs::path refused = folder() / c.refused;
        const fs::path colours = folder() / "uicolor-palette";
        const fs::path name = folder() / "uicolor-name";
        std::string prefix;
        Script script = PickScheme;
        if (c.isFolder) {
            fs::create_directory(refused);
            // Colours or a name that cannot be read are told as the editor opens.
            script = pressAt("365 388") + Script{"frames 2"} + PickScheme;
        } else {
            prefix = testsupport::failureShimPrefix({{"rename", EIO, -1, c.refused}});
        }
        const HostProgramRun ran = runEditor(script, prefix);
        ASSERT_EQ(ran.status, 0) << ran.output;
        if (!c.isFolder && !testsupport::metFailureShim(ran.output)) {
            ADD_FAILURE() << "the pick wrote no colour scheme\n" << ran.output;
            continue;
        }
        EXPECT_NE(ran.output.find("File write error. The change was not stored."), std::string::npos) << ran.output;
        // Neither half is stored: no colours, and the name, if written at all, put back as it was
        // read (the default scheme's).
        EXPECT_FALSE(fs::is_regular_file(colours)) << ran.output;
        if (fs::is_regular_file(name)) {
            EXPECT_EQ(storedString(name), "Gray") << ran.output;
        }
        EXPECT_EQ(fs::is_directory(refused), c.isFolder);
    }
}

// Colours stored damaged are set aside and the defaults drawn: the scheme's name stored beside them
// ("Blue") becomes the default scheme's, the one drawn, so that the drop-down names what is drawn
// (here and at every later opening).
TEST_F(StoreRefusalCauses, AfterDamagedColoursTheSchemeNamedIsTheOneDrawn)
{
    const fs::path colours = folder() / "uicolor-palette";
    const fs::path name = folder() / "uicolor-name";
    CWriteSeqBuffer text(64);
    ASSERT_EQ(text.writeString(CString("Blue")), 0);
    CAppData::CByteBuffer payload;
    text.moveToBuffer(payload);
    apptest::writeFileBytes(name, apptest::compressedBlock(std::string(reinterpret_cast<const char*>(payload.getPtr()),
                                                                       static_cast<size_t>(payload.getCapacity())),
                                                           CAppData::StringTag));
    const std::string damaged = "not a block of colours";
    apptest::writeFileBytes(colours, damaged);
    const HostProgramRun ran = runEditor(pressAt("365 388") + Script{"frames 2"});
    ASSERT_EQ(ran.status, 0) << ran.output;
    EXPECT_EQ(apptest::fileBytes(colours.string() + CAppData::DamagedSuffix), damaged) << ran.output;
    EXPECT_EQ(storedString(name), "Gray") << ran.output;
}

} // namespace refusalcauses
} // namespace
} // namespace dravelhost::test
