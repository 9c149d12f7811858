// A name another program stored whose first byte is no part of a character (Latin-1, a stray or
// overlong byte, a NUL, a surrogate's bytes) renamed in a dravel-host editor: the bank and the
// preset in the preset manager, and a scheme in the colour editor's presets, each renamed by a
// second click where its row is drawn and the name typed. The store then holds exactly the text
// typed, nothing of the bytes it replaced (no U+FFFD, no stray byte); a name edited around what
// it shows (a letter typed after its U+FFFD) keeps the bytes the user did not change and adds
// what was typed; a name confirmed as shown keeps its bytes, and every name not touched keeps
// them too.
// First: it names ::testing before the host's headers bring their own namespaces in.
#include "ProductEditorTest.h"

#include "BankListFile.h"
#include "HostProgramRun.h"
#include "ManagerScript.h"
#include "StoredBankList.h"
#include "StoredFormBytes.h"
#include "TestCaseName.h"

#include "CAudioPresetBank.h"

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace dravelhost::test {
namespace {
namespace renamebytes {

using namespace lumo;
using namespace managerscript;
using storedform::bankListForm;
namespace fs = std::filesystem;

struct Name {
    const char* label;
    std::string bytes;
    std::string shown; // in UTF-8: each byte that is no part of a character one U+FFFD, a NUL a space
};

#define FFFD "\xEF\xBF\xBD"
const Name Names[] = {
    {"latin1 letters around a letter", "\xE9t\xE9", FFFD "t" FFFD},
    {"a stray byte first", "\xFF" "abc", FFFD "abc"},
    {"an overlong slash first", "\xC0\xAF" "x", FFFD FFFD "x"},
    {"a NUL first", std::string("\0nul", 4), " nul"}, // a control character: a space
    {"a surrogate first", "\xED\xA0\x80" "sur", FFFD FFFD FFFD "sur"},
    {"a cut letter first", "\xC3" "bc", FFFD "bc"},
};
#undef FFFD

void PrintTo(const Name& name, std::ostream* out)
{
    *out << name.label;
}

// A second click on a row picked a moment before opens its name editor, half a second on.
Script renamed(const std::string& row, const Script& keys)
{
    return pressAt(row) + Script{"wait 700"} + pressAt(row) + Script{"wait 700"} + keys;
}

class EditorRenameStoredNameBytes : public ProductEditorTest, public ::testing::WithParamInterface<Name> {
protected:
    EditorRenameStoredNameBytes() : ProductEditorTest("dravel-rename-bytes") { }

    HostProgramRun runEditor(const Script& lines)
    {
        const fs::path script = prefs / "rename.events";
        {
            std::ofstream out(script);
            for (const std::string& line : lines)
                out << line << "\n";
        }
        return runHostProgram("--editor --screen 1024x768 --events '" + script.string() + "'");
    }
};

TEST_P(EditorRenameStoredNameBytes, TheStoreHoldsWhatWasTypedAndEveryNameNotChangedAsItWas)
{
    const std::string name = GetParam().bytes;
    const fs::path banks = prefs / "user/Quenlor/Audio Plug-Ins/Dravel/shared-banks";
    const fs::path schemes = prefs / "user/Quenlor/uicolor-presets-user";
    fs::create_directories(banks.parent_path());
    apptest::writeFileBytes(banks, bankListFile(bankListForm({{name, {"Drvl:" + name, "Drvl:" + name + "2"}},
                                                             {name + "3", {"Drvl:" + name}}})));
    apptest::writeFileBytes(schemes, bankListFile(bankListForm({{"User", {"QLUS:" + name, "QLUS:" + name + "2"}}})));

    // The first bank renamed, its first preset renamed and its second confirmed as shown.
    const HostProgramRun managed =
        runEditor(openManager() + pickBank(0) + renameBank(0, "New") + pickPreset(1) +
                  renamed(rowPoint(PresetRowX, 0), typed("Pq")) +
                  renamed(rowPoint(PresetRowX, 1), Script{"key return", "frames 2"}) + Script{"frames 4"});
    ASSERT_EQ(managed.status, 0) << managed.output;
    EXPECT_EQ(storedForm(banks),
              bankListForm({{"New", {"Drvl:Pq", "Drvl:" + name + "2"}}, {name + "3", {"Drvl:" + name}}}))
        << managed.output;

    // The colour editor's presets: the first scheme renamed, the second confirmed as shown.
    const HostProgramRun coloured = runEditor(
        pressAt("444 16") + Script{"wait 300"} + pressAt("392 458") + Script{"wait 300"} + pressAt("506 475") +
        Script{"wait 300"} + pressAt("200 212") + Script{"wait 700"} + renamed("200 195", typed("New")) +
        renamed("200 212", Script{"key return", "frames 2"}) + Script{"frames 4"});
    ASSERT_EQ(coloured.status, 0) << coloured.output;
    EXPECT_EQ(storedForm(schemes), bankListForm({{"User", {"QLUS:New", "QLUS:" + name + "2"}}}))
        << coloured.output;
}

// The name kept as shown and a letter typed after it: what the user left as it was keeps its
// bytes (each U+FFFD stands for the byte it shows), and the letter is added.
TEST_P(EditorRenameStoredNameBytes, ANameEditedAroundItsReplacementsKeepsTheBytesNotChanged)
{
    const std::string name = GetParam().bytes;
    const fs::path banks = prefs / "user/Quenlor/Audio Plug-Ins/Dravel/shared-banks";
    const fs::path schemes = prefs / "user/Quenlor/uicolor-presets-user";
    apptest::writeFileBytes(banks, bankListFile(bankListForm({{name, {"Drvl:" + name, "Drvl:" + name + "2"}}})));
    apptest::writeFileBytes(schemes, bankListFile(bankListForm({{"User", {"QLUS:" + name, "QLUS:" + name + "2"}}})));
    const Script appended{"key end", "key X", "key return", "frames 2"};

    const HostProgramRun managed = runEditor(openManager() + pickBank(0) + pressAt(rowPoint(BankRowX, FirstSharedRow)) +
                                             Script{"wait 550"} + appended + pickPreset(0) +
                                             renamed(rowPoint(PresetRowX, 0), appended) + Script{"frames 4"});
    ASSERT_EQ(managed.status, 0) << managed.output;
    EXPECT_EQ(storedForm(banks), bankListForm({{name + "X", {"Drvl:" + name + "X", "Drvl:" + name + "2"}}}))
        << managed.output;

    const HostProgramRun coloured = runEditor(
        pressAt("444 16") + Script{"wait 300"} + pressAt("392 458") + Script{"wait 300"} + pressAt("506 475") +
        Script{"wait 300"} + pressAt("200 212") + Script{"wait 700"} + renamed("200 195", appended) + Script{"frames 4"});
    ASSERT_EQ(coloured.status, 0) << coloured.output;
    EXPECT_EQ(storedForm(schemes), bankListForm({{"User", {"QLUS:" + name + "X", "QLUS:" + name + "2"}}}))
        << coloured.output;
}

INSTANTIATE_TEST_SUITE_P(Names, EditorRenameStoredNameBytes, ::testing::ValuesIn(Names),
                         [](const ::testing::TestParamInfo<Name>& info) {
                             return testsupport::testNameOf(info.param.label, true);
                         });

} // namespace renamebytes
} // namespace
} // namespace dravelhost::test
