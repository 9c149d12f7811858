// Several stored files that are there and cannot be opened, met by one opening of the editor (its
// colours, their scheme's name, two settings): one window names each file and why, not a window
// per reader one behind the other. A file met again by later readers (the settings' scheme
// drop-down, then the colour editor's) is told once, in a window of its own when the opening did
// not meet it. Nothing is written over any of them (a setting changed meanwhile is refused and
// told), and the next editor that can read them reads them whole. The open failures come from the
// failure shim, or the files are the user's own at 0000.
// First: it names ::testing before the host's headers bring their own namespaces in.
#include "ProductEditorTest.h"

#include "FailureShim.h"
#include "HostProgramRun.h"
#include "ManagerScript.h"
#include "TestCaseName.h"

#include <cerrno>
#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>
#include <fstream>
#include <map>
#include <string>
#include <vector>

namespace dravelhost::test {
namespace {
namespace unreadablestores {

using namespace lumo;
using namespace managerscript;
using testsupport::FailingCall;
namespace fs = std::filesystem;

const char* const Settings = "444 16";
const char* const SchemeList = "215 458";
const char* const SecondScheme = "200 283";
const char* const WheelStepsLists = "66 278";
const char* const TabletMode = "66 366";
const char* const ColourEditor = "392 458";
// The colour editor's Presets, and the "+" of the window it opens.
const char* const ColourPresets = "506 475";
const char* const AddScheme = "103 487";
// The close button of a message over the editor or over the settings.
const char* const CloseMessage = "365 388";

struct Kept {
    const char* file;   // below the user's preferences folder
    const char* holder; // how the message begins of it
    bool atOpening;     // read as the editor opens
};

const Kept Files[] = {
    {"Quenlor/Audio Plug-Ins/Dravel/uicolor-palette", "The colour scheme kept for the editor", true},
    {"Quenlor/Audio Plug-Ins/Dravel/uicolor-name", "The name of the colour scheme kept for the editor", true},
    {"Quenlor/tablet-mode", "A stored setting", true},
    {"Quenlor/is-mouse-wheel-on-lists", "A stored setting", true},
    {"Quenlor/uicolor-presets-user", "Your colour schemes", false},
};

int countOf(const std::string& text, const std::string& part)
{
    int count = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size()))
        ++count;
    return count;
}

// The messages' lines as the log gives them, each message from its first line to its last.
std::vector<std::string> messagesOf(const std::string& output)
{
    std::vector<std::string> messages;
    const std::string start = "Stored files not read: ";
    for (size_t at = output.find(start); at != std::string::npos; at = output.find(start, at + 1)) {
        const size_t end = output.find(" // ", at);
        messages.push_back(output.substr(at + start.size(), end == std::string::npos ? end : end - at - start.size()));
    }
    return messages;
}

constexpr uid_t Nobody = 65534;

// What keeps the files from being read: their open failing with EMFILE, or the user's own files
// at 0000 (the editor run as "nobody" when the tests run as root, whom no mode refuses).
struct Obstacle {
    const char* name;
    bool isShim;
    const char* why; // as the messages give the cause
};

const Obstacle Obstacles[] = {
    {"open failing with EMFILE", true, "this program has too many files open"},
    {"the user's own files at 0000", false, "this account may not read it"},
};

void PrintTo(const Obstacle& o, std::ostream* out)
{
    *out << o.name;
}

class EditorUnreadableStores : public ProductEditorTest, public ::testing::WithParamInterface<Obstacle> {
protected:
    EditorUnreadableStores() : ProductEditorTest("dravel-unreadable-stores") { }

    bool isOtherAccount() const { return !GetParam().isShim && geteuid() == 0; }

    // Shell words before the program: the shim's rules, or the account it runs as.
    std::string prefix(const std::vector<FailingCall>& failing) const
    {
        if (GetParam().isShim)
            return "env " + testsupport::failureShimPrefix(failing);
        return isOtherAccount() ? "setpriv --reuid=" + std::to_string(Nobody) + " --regid=" + std::to_string(Nobody) +
                                      " --clear-groups --"
                                : std::string();
    }

    // The file's bytes now, read by the test whatever its mode.
    std::string bytesOf(const Kept& kept) const
    {
        struct stat info {};
        if (stat(file(kept).c_str(), &info) != 0)
            return std::string();
        chmod(file(kept).c_str(), 0644);
        const std::string bytes = apptest::fileBytes(file(kept));
        chmod(file(kept).c_str(), info.st_mode & 07777);
        return bytes;
    }

    // Every file the editor makes or reads becomes the account's it runs as, the kept ones at mode.
    void placeObstacle(mode_t mode)
    {
        if (GetParam().isShim)
            return;
        if (isOtherAccount()) {
            for (const auto& entry : fs::recursive_directory_iterator(prefs))
                ASSERT_EQ(lchown(entry.path().c_str(), Nobody, Nobody), 0) << entry.path();
            ASSERT_EQ(chown(prefs.c_str(), Nobody, Nobody), 0);
        }
        for (const Kept& kept : Files)
            ASSERT_EQ(chmod(file(kept).c_str(), mode), 0) << kept.file;
    }

    fs::path file(const Kept& kept) const { return prefs / "user" / kept.file; }

    HostProgramRun runEditor(const Script& lines, const std::string& words = std::string()) const
    {
        return runHostEditorScript(prefs / "stores.events", lines, words, isOtherAccount() ? static_cast<int>(Nobody) : -1);
    }
};

TEST_P(EditorUnreadableStores, AnOpeningTellsEveryFileItCouldNotReadInOneWindow)
{
    if (isOtherAccount() && access("/usr/bin/setpriv", X_OK) != 0)
        GTEST_SKIP() << "no setpriv to run the editor as another account than root";
    // The product makes each file: a scheme picked, two settings changed, a scheme added.
    const HostProgramRun made =
        runEditor(pressAt(Settings) + Script{"wait 300"} + pressAt(SchemeList) + Script{"wait 300"} +
                  pressAt(SecondScheme) + pressAt(WheelStepsLists) + pressAt(TabletMode) + pressAt(ColourEditor) +
                  Script{"wait 300"} + pressAt(ColourPresets) + Script{"wait 300"} + pressAt(AddScheme) +
                  Script{"frames 8", "key escape", "frames 4"});
    ASSERT_EQ(made.status, 0) << made.output;
    std::map<std::string, std::string> before;
    std::vector<FailingCall> failing;
    for (const Kept& kept : Files) {
        before[kept.file] = apptest::fileBytes(file(kept));
        ASSERT_FALSE(before[kept.file].empty()) << kept.file;
        failing.push_back(FailingCall{"open", EMFILE, -1, kept.file});
    }
    ASSERT_NO_FATAL_FAILURE(placeObstacle(0));

    // The opening, the message closed, the settings and the colour editor opened.
    const HostProgramRun ran =
        runEditor(Script{"frames 4"} + pressAt(CloseMessage) + pressAt(Settings) + Script{"wait 300"} +
                      pressAt(CloseMessage) + pressAt(ColourEditor) + Script{"wait 300", "frames 4"},
                  prefix(failing));
    ASSERT_EQ(ran.status, 0) << ran.output;
    if (GetParam().isShim && !testsupport::metFailureShim(ran.output))
        GTEST_SKIP() << "open never reached the failure shim (a sanitizer's interceptor stands before it)";
    const std::vector<std::string> messages = messagesOf(ran.output);
    ASSERT_EQ(messages.size(), 2u) << ran.output;
    const std::string why = "could not be read, as " + std::string(GetParam().why) + ":\n";
    for (const Kept& kept : Files) {
        SCOPED_TRACE(kept.file);
        // Named whole in the message of the gesture that met it, and in no other.
        const std::string& told = messages[kept.atOpening ? 0 : 1];
        const std::string& other = messages[kept.atOpening ? 1 : 0];
        // The file's name ends the lines of a sentence about it (its folder may be cut short to
        // fit them).
        const std::string name = fs::path(kept.file).filename().string();
        const std::string begins = std::string(kept.holder) + " " + why;
        bool isNamed = false;
        for (size_t at = told.find(begins); at != std::string::npos && !isNamed; at = told.find(begins, at + 1)) {
            const size_t after = at + begins.size();
            isNamed = told.substr(after, told.find(" could not be read", after) - after).find(name + "\n") !=
                      std::string::npos;
        }
        EXPECT_TRUE(isNamed) << told;
        EXPECT_NE(ran.output.find("could not be read from '" + file(kept).string() + "' (" + GetParam().why + ")"),
                  std::string::npos);
        EXPECT_EQ(other.find(name), std::string::npos) << other;
        EXPECT_EQ(bytesOf(kept), before[kept.file]) << "nothing written over it";
    }
    EXPECT_EQ(countOf(messages[0], " could not be read, as "), 4) << messages[0];
    EXPECT_EQ(countOf(messages[1], " could not be read, as "), 1) << messages[1];

    // A setting changed while its file cannot be read: refused and told, its file as it was.
    const HostProgramRun edited =
        runEditor(Script{"frames 4"} + pressAt(CloseMessage) + pressAt(Settings) + Script{"wait 300"} +
                      pressAt(CloseMessage) + pressAt(TabletMode) + Script{"frames 4"},
                  prefix(failing));
    ASSERT_EQ(edited.status, 0) << edited.output;
    EXPECT_NE(edited.output.find("The change was not stored. Its stored file could not be read (" +
                                 std::string(GetParam().why) + "), and nothing is written over it until it can be"),
              std::string::npos)
        << edited.output;
    EXPECT_EQ(edited.output.find("File write error."), std::string::npos) << edited.output;
    for (const Kept& kept : Files)
        EXPECT_EQ(bytesOf(kept), before[kept.file]) << kept.file;

    // Readable again: read whole, nothing told.
    ASSERT_NO_FATAL_FAILURE(placeObstacle(0644));
    const HostProgramRun again = runEditor(Script{"frames 4"} + pressAt(Settings) + Script{"wait 300"} +
                                           pressAt(ColourEditor) + Script{"wait 300", "frames 4"},
                                           GetParam().isShim ? std::string() : prefix(failing));
    ASSERT_EQ(again.status, 0) << again.output;
    EXPECT_EQ(again.output.find("could not be read"), std::string::npos) << again.output;
    for (const Kept& kept : Files)
        EXPECT_EQ(bytesOf(kept), before[kept.file]) << kept.file;
}

// The preset manager's shared banks and its remembered selection, both there and not readable:
// its opening names both, each with its cause, in one window. A bank and a preset picked and the
// editor closed (which remembers the selection) write over neither; readable again, both are read
// whole and the selection comes back where it was.
const Kept ManagerFiles[] = {
    {"Quenlor/Audio Plug-Ins/Dravel/shared-banks", "The stored presets", true},
    {"Quenlor/Audio Plug-Ins/Dravel/preset-manager-selection", "The bank and preset the preset manager showed last",
     true},
};
// The close button of a message over the preset manager.
const char* const CloseManagerMessage = "445 383";

TEST_P(EditorUnreadableStores, TheManagerNamesItsBanksAndItsSelectionAndWritesOverNeither)
{
    if (isOtherAccount() && access("/usr/bin/setpriv", X_OK) != 0)
        GTEST_SKIP() << "no setpriv to run the editor as another account than root";
    // Two banks made with "+", the first picked when the editor closes, which remembers it.
    const HostProgramRun made = runEditor(openManager() + pressAt(BankAdd) + typed("Rock") + pressAt(BankAdd) +
                                          typed("Jazz") + pickBank(0) + Script{"frames 4"});
    ASSERT_EQ(made.status, 0) << made.output;
    std::map<std::string, std::string> before;
    for (const Kept& kept : ManagerFiles) {
        before[kept.file] = apptest::fileBytes(file(kept));
        ASSERT_FALSE(before[kept.file].empty()) << kept.file;
    }
    if (isOtherAccount()) {
        for (const auto& entry : fs::recursive_directory_iterator(prefs))
            ASSERT_EQ(lchown(entry.path().c_str(), Nobody, Nobody), 0) << entry.path();
        ASSERT_EQ(chown(prefs.c_str(), Nobody, Nobody), 0);
    }

    // The banks and the selection, then the selection alone, not readable.
    const std::vector<std::vector<const Kept*>> unreadable = {{&ManagerFiles[0], &ManagerFiles[1]},
                                                              {&ManagerFiles[1]}};
    for (const std::vector<const Kept*>& files : unreadable) {
        SCOPED_TRACE(std::to_string(files.size()) + " file(s)");
        std::vector<FailingCall> failing;
        for (const Kept* kept : files) {
            failing.push_back(FailingCall{"open", EMFILE, -1, kept->file});
            if (!GetParam().isShim) {
                ASSERT_EQ(chmod(file(*kept).c_str(), 0), 0) << kept->file;
            }
        }
        // Opened, told, the message closed; Session Bank and its first preset picked; closed.
        const HostProgramRun ran = runEditor(openManager() + Script{"frames 4"} + pressAt(CloseManagerMessage) +
                                                 pressAt(rowPoint(BankRowX, 0)) + pickPreset(0) + Script{"frames 4"},
                                             prefix(failing));
        ASSERT_EQ(ran.status, 0) << ran.output;
        if (GetParam().isShim && !testsupport::metFailureShim(ran.output))
            GTEST_SKIP() << "open never reached the failure shim (a sanitizer's interceptor stands before it)";
        const std::vector<std::string> messages = messagesOf(ran.output);
        ASSERT_EQ(messages.size(), 1u) << ran.output;
        const std::string why = "could not be read, as " + std::string(GetParam().why) + ":\n";
        for (const Kept* kept : files) {
            SCOPED_TRACE(kept->file);
            const size_t at = messages[0].find(std::string(kept->holder) + " " + why);
            ASSERT_NE(at, std::string::npos) << messages[0];
            // Its file ends the lines that follow the sentence (the folder may be cut to fit them).
            const std::string name = fs::path(kept->file).filename().string();
            EXPECT_NE(messages[0].find(name + "\n", at), std::string::npos) << messages[0];
        }
        EXPECT_EQ(countOf(messages[0], " could not be read, as "), static_cast<int>(files.size())) << messages[0];
        EXPECT_NE(ran.output.find("The selected bank and preset were not remembered."), std::string::npos)
            << ran.output;
        for (const Kept& kept : ManagerFiles)
            EXPECT_EQ(bytesOf(kept), before[kept.file]) << kept.file << ": nothing written over it";
        for (const Kept* kept : files) {
            if (!GetParam().isShim) {
                ASSERT_EQ(chmod(file(*kept).c_str(), 0644), 0) << kept->file;
            }
        }
    }

    // Readable again: nothing told, and the selection read back is the one stored again at the end.
    const HostProgramRun again = runEditor(openManager() + Script{"frames 4"},
                                           GetParam().isShim ? std::string() : prefix({}));
    ASSERT_EQ(again.status, 0) << again.output;
    EXPECT_EQ(again.output.find("could not be read"), std::string::npos) << again.output;
    for (const Kept& kept : ManagerFiles)
        EXPECT_EQ(bytesOf(kept), before[kept.file]) << kept.file;
}

INSTANTIATE_TEST_SUITE_P(Obstacles, EditorUnreadableStores, ::testing::ValuesIn(Obstacles),
                         [](const ::testing::TestParamInfo<Obstacle>& info) {
                             return testsupport::testNameOf(info.param.name, true);
                         });

} // namespace unreadablestores
} // namespace
} // namespace dravelhost::test
