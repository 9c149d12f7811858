// What stands in the place of a store's file and is no regular file is the user's, and never a
// place to write: with a FIFO, a symbolic link to a device or a folder where each store the
// editor writes keeps its file, one dravel-host editor makes every write of them as a user does
// (a bank added in the preset manager and the manager closed, the wheel precision dragged in the
// settings, a colour scheme picked, a colour preset added, the editor closed). No write waits on a
// FIFO (the run ends by itself within a bound), none goes through a link or replaces what stands
// there, every one is refused and logged naming the file, and those the user asked for are told
// in a window; nothing is left beside the stores but their lock files. A store that is a link to
// a store file elsewhere is read through, and an edit of it is refused and told, the file it leads
// to untouched.
// First: it names ::testing before the host's headers bring their own namespaces in.
#include "ProductEditorTest.h"

#include "BankListFile.h"
#include "BoundedHostRun.h"
#include "ManagerScript.h"
#include "TestCaseName.h"

#include <chrono>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace dravelhost::test {
namespace {
namespace storetargets {

using namespace lumo;
using namespace managerscript;
namespace fs = std::filesystem;

// Far longer than a run takes under the sanitizers: reaching it means the editor waits for ever.
constexpr std::chrono::seconds Bound{180};

struct Store {
    const char* key;
    const char* folder; // below the user's preferences folder
    // What the user hears of the refused write beside the log line, in the output: a refusal in a
    // window up to where it names what stands there ("Its file is "), the one line logged where the
    // write only saves work, or (empty) the settings' window text, which names the file.
    const char* told;
};

const char* const Local = "Quenlor/Audio Plug-Ins/Dravel";
const char* const Global = "Quenlor";

const Store Stores[] = {
    {"shared-banks", Local, "Add bank refused: File write error. The change was not stored. Its file is "},
    {"preset-manager-selection", Local, "The selected bank and preset were not remembered."},
    {"mouse-wheel-precision", Global, ""},
    {"uicolor-palette", Local, ""},
    {"uicolor-name", Local, ""},
    {"ui-palette-cache", Local, "The colour ramps were not cached; the next opening builds them again."},
    {"uicolor-presets-user", Global, "Add preset refused: File write error. The change was not stored. Its file is "},
};

enum class Kind { Fifo, DeviceLink, Folder };

struct TargetKind {
    const char* name;
    Kind kind;
    const char* words; // as the messages name it
};

void PrintTo(const TargetKind& c, std::ostream* out)
{
    *out << c.name;
}

const TargetKind Kinds[] = {
    {"FIFO", Kind::Fifo, "a FIFO"},
    {"link to a device", Kind::DeviceLink, "a symbolic link"},
    {"folder", Kind::Folder, "a folder"},
};

// The message windows' close buttons: the preset manager's (over the manager) and the settings'
// "Not stored" (over the settings).
const char* const ManagerMessageClose = "445 383";
const char* const SettingsMessageClose = "365 388";
const char* const ManagerClose = "626 155";

// Every write, each refusal's message closed so that the next press reaches its control. A store
// that cannot be read is told once, by the first window that meets it as it opens: the editor (its
// colours, the settings), the manager (the banks), the settings' scheme drop-down (the colour
// schemes, and the manager's selection met since); the colour editor and its presets meet none new.
Script everyWrite()
{
    return pressAt(SettingsMessageClose) + openManager() + pressAt(ManagerMessageClose) + pressAt(BankAdd) +
           Script{"frames 6", "key escape"} + pressAt(ManagerMessageClose) + pressAt(ManagerClose) +
           // The settings: the wheel precision dragged from its handle.
           pressAt("444 16") + Script{"wait 300"} + pressAt(SettingsMessageClose) +
           Script{"move 290 166", "press L 290 166", "move 250 166", "move 230 166", "release L 230 166", "frames 8"} +
           pressAt(SettingsMessageClose) +
           // The colour scheme "Blue" from the settings' drop-down.
           pressAt("215 458") + Script{"wait 300"} + pressAt("195 301") + Script{"frames 6"} +
           pressAt(SettingsMessageClose) +
           // The colour editor's presets, one added.
           pressAt("392 458") + Script{"wait 300"} + pressAt("506 475") + Script{"wait 300"} + pressAt("103 487") +
           Script{"frames 8", "key escape", "frames 4"};
}

class StoreTargets : public ProductEditorTest {
protected:
    StoreTargets() : ProductEditorTest("dravel-store-targets") { }

    fs::path fileOf(const Store& store) const { return prefs / "user" / store.folder / store.key; }

    std::string writeScript(const Script& lines) const
    {
        const fs::path path = prefs / "writes.events";
        std::ofstream file(path);
        for (const std::string& line : lines)
            file << line << "\n";
        return path.string();
    }

    // The names in the stores' folders, a lock file marked as such.
    std::set<std::string> entries() const
    {
        std::set<std::string> names;
        for (const char* folder : {Local, Global})
            for (const auto& entry : fs::directory_iterator(prefs / "user" / folder))
                names.insert(std::string(folder) + "/" + entry.path().filename().string());
        return names;
    }
};

class StoreTargetKinds : public StoreTargets, public ::testing::WithParamInterface<TargetKind> { };

TEST_P(StoreTargetKinds, EveryWriteIsRefusedAndToldWithoutWaitingOrWritingThere)
{
    const TargetKind& c = GetParam();
    fs::create_directories(prefs / "user" / Local);
    for (const Store& store : Stores) {
        const fs::path file = fileOf(store);
        switch (c.kind) {
        case Kind::Fifo:
            ASSERT_EQ(mkfifo(file.c_str(), 0644), 0) << file;
            break;
        case Kind::DeviceLink:
            fs::create_symlink("/dev/zero", file);
            break;
        case Kind::Folder:
            fs::create_directory(file);
            break;
        }
    }
    std::set<std::string> expected = entries();
    expected.insert(std::string(Local) + "/shared-banks.lock");
    expected.insert(std::string(Global) + "/uicolor-presets-user.lock");

    const BoundedHostRun ran = runHostProgramBounded({"--editor", "--events", writeScript(everyWrite())}, Bound);
    ASSERT_FALSE(ran.hung) << ran.output;
    ASSERT_EQ(ran.status, 0) << ran.output;
    const auto refusedLine = [&](const Store& store) {
        return "Application data '" + std::string(store.key) + "' was not stored: '" + fileOf(store).string() +
               "' is " + c.words + ", not a regular file, and nothing is written in its place.";
    };
    // A scheme pick refused for one of its two keys need not try the other.
    EXPECT_TRUE(ran.output.find(refusedLine(Stores[3])) != std::string::npos ||
                ran.output.find(refusedLine(Stores[4])) != std::string::npos)
        << "one of the scheme's keys refused\n" << ran.output;
    for (const Store& store : Stores) {
        SCOPED_TRACE(store.key);
        const fs::path file = fileOf(store);
        if (&store != &Stores[3] && &store != &Stores[4]) {
            EXPECT_NE(ran.output.find(refusedLine(store)), std::string::npos) << ran.output;
        }
        const std::string head = store.told;
        const bool namesKind = head.size() >= 8 && head.compare(head.size() - 8, 8, "file is ") == 0;
        const std::string told = namesKind    ? head + c.words
                                 : !head.empty() ? head
                                                 : "File write error. The change was not stored. Its file is " +
                                                       std::string(c.words) + ", not a plain file:\n" + file.string();
        // The colour scheme's two keys are written together: one message names the one refused,
        // and the other is not tried (`AColourSchemePickWithItsColoursRefusedStoresNeitherAndNamesThem`
        // has the colours alone).
        if (std::string(store.key) != "uicolor-palette" && std::string(store.key) != "uicolor-name") {
            EXPECT_NE(ran.output.find(told), std::string::npos) << ran.output;
        }
        switch (c.kind) {
        case Kind::Fifo:
            EXPECT_TRUE(fs::is_fifo(fs::symlink_status(file)));
            break;
        case Kind::DeviceLink:
            ASSERT_TRUE(fs::is_symlink(file));
            EXPECT_EQ(fs::read_symlink(file), fs::path("/dev/zero"));
            break;
        case Kind::Folder:
            EXPECT_TRUE(fs::is_directory(fs::symlink_status(file)));
            EXPECT_TRUE(fs::is_empty(file));
            break;
        }
    }
    EXPECT_EQ(entries(), expected) << "nothing beside the stores but their locks";
}

// Only the scheme's colours stand refused: the scheme's name beside them is not stored either (a
// pick is stored whole or not at all), and the window names what stands in the colours' place, not
// the folder (which is writable).
TEST_P(StoreTargetKinds, AColourSchemePickWithItsColoursRefusedStoresNeitherAndNamesThem)
{
    const TargetKind& c = GetParam();
    const Store& colours = Stores[3];
    ASSERT_STREQ(colours.key, "uicolor-palette");
    fs::create_directories(prefs / "user" / Local);
    const fs::path file = fileOf(colours);
    switch (c.kind) {
    case Kind::Fifo:
        ASSERT_EQ(mkfifo(file.c_str(), 0644), 0) << file;
        break;
    case Kind::DeviceLink:
        fs::create_symlink("/dev/zero", file);
        break;
    case Kind::Folder:
        fs::create_directory(file);
        break;
    }
    // The editor tells at its opening that the colours' file cannot be read.
    const Script pick = pressAt(SettingsMessageClose) + pressAt("444 16") + Script{"wait 300"} + pressAt("215 458") + Script{"wait 300"} +
                        pressAt("195 301") + Script{"frames 6"};
    const BoundedHostRun ran = runHostProgramBounded({"--editor", "--events", writeScript(pick)}, Bound);
    ASSERT_FALSE(ran.hung) << ran.output;
    ASSERT_EQ(ran.status, 0) << ran.output;
    EXPECT_FALSE(fs::exists(fileOf(Stores[4]))) << "the scheme's name is not stored without its colours";
    EXPECT_NE(ran.output.find("File write error. The change was not stored. Its file is " + std::string(c.words) +
                              ", not a plain file:\n" + file.string()),
              std::string::npos)
        << ran.output;
    EXPECT_EQ(ran.output.find("until this folder can be written"), std::string::npos) << ran.output;
}

INSTANTIATE_TEST_SUITE_P(Kinds, StoreTargetKinds, ::testing::ValuesIn(Kinds),
                         [](const ::testing::TestParamInfo<TargetKind>& info) {
                             return lumo::testsupport::testNameOf(info.param.name, true);
                         });

// The shared banks as a link to a store file elsewhere (a user's synchronised folder): the manager
// reads the file it leads to (no damage found, nothing set aside), a bank added is refused and told
// naming the link, and the link and the file it leads to are as they were.
TEST_F(StoreTargets, AStoreThatIsALinkIsReadThroughAndNeverWrittenThrough)
{
    CAudioPresetBank::CBankList banks;
    banks.add().setName(CString("Linked"));
    const std::string bytes = bankListFile(banks);
    const fs::path elsewhere = prefs / "synchronised" / "shared-banks";
    apptest::writeFileBytes(elsewhere, bytes);
    const fs::path store = prefs / "user" / Local / "shared-banks";
    fs::create_directories(store.parent_path());
    fs::create_symlink(elsewhere, store);
    const Script script = openManager() + pickBank(0) + pressAt(BankAdd) + Script{"frames 6"};
    const BoundedHostRun ran = runHostProgramBounded({"--editor", "--events", writeScript(script)}, Bound);
    ASSERT_FALSE(ran.hung) << ran.output;
    ASSERT_EQ(ran.status, 0) << ran.output;
    EXPECT_NE(ran.output.find("Add bank refused: File write error. The change was not stored. Its file is a symbolic "
                              "link, not a plain file:"),
              std::string::npos)
        << ran.output;
    EXPECT_NE(ran.output.find("\n  360 x 160 at "), std::string::npos) << "the message window is open\n" << ran.output;
    EXPECT_EQ(ran.output.find("could not be read"), std::string::npos) << ran.output;
    ASSERT_TRUE(fs::is_symlink(store));
    EXPECT_EQ(fs::read_symlink(store), elsewhere);
    EXPECT_EQ(apptest::fileBytes(elsewhere), bytes);
}

} // namespace storetargets
} // namespace
} // namespace dravelhost::test
