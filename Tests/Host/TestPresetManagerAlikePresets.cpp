// Presets (and banks) alike in every byte, as Update or a copy makes them, in two editors, each a
// dravel-host process of its own on one preferences folder. Editor A's manager shows bank Jazz
// holding three presets "A" alike, and picks one of them; editor B then runs whole and updates the
// third with its own settings (an output gain of -9.1 dB in place of -2.0): there are two alike
// now where A saw three. A then activates, renames, deletes or updates what it picked, or picks
// the first "A" in the title bar's menu, opened on Jazz before B ran. A use of the content takes
// any "A" still alike; an edit takes the one alike at the row A's user saw, and is refused, told,
// where none alike stands there. The store then holds B's store with exactly A's edit made at
// that row, every other byte as B left it. The same for three banks alike, the third changed.
// First: it names ::testing before the host's headers bring their own namespaces in.
#include "ProductEditorTest.h"

#include "AwaitingHostRun.h"
#include "BankListFile.h"
#include "GainStoreEditorsTest.h"
#include "HostProgramRun.h"
#include "ManagerScript.h"
#include "SanitizedBuild.h"
#include "SnapshotFolder.h"
#include "StoredBankList.h"
#include "TestCaseName.h"

#include "CAudioPreset.h"
#include "CAudioPresetBank.h"

#include <algorithm>
#include <filesystem>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

namespace dravelhost::test {
namespace {
namespace alikepresets {

using namespace lumo;
using namespace managerscript;
namespace fs = std::filesystem;

// The stores: each bank's name and its presets' names and output gains.
const std::vector<GainBank> AlikePresets = {
    {"Rock", {{"Clean", "-1.0"}}}, {"Jazz", {{"A", "-2.0"}, {"A", "-2.0"}, {"A", "-2.0"}}}, {"Metal", {{"Lead", "-5.0"}}}};
const std::vector<GainBank> AlikeBanks = {
    {"Rock", {{"Clean", "-1.0"}}}, {"Jazz", {{"A", "-2.0"}}}, {"Jazz", {{"A", "-2.0"}}}, {"Jazz", {{"A", "-2.0"}}}};
// B's settings, which its Update stores over the preset it picked.
const char* const OtherGain = "-9.1";
const char* const Activate = "512 487";

// The title bar's menu: its button, the first shared bank's row and a bank's presets, opening
// level with its row in a menu as narrow as the name "A".
const char* const MenuButton = "88 16";
constexpr double MenuBankX = 40, MenuFirstSharedY = 71, MenuBankStep = 17, MenuPresetX = 168, MenuPresetStep = 17;

std::string menuPoint(double x, double y)
{
    std::ostringstream at;
    at << x << " " << y;
    return at.str();
}

Script openMenuOnBank(int bank)
{
    return pressAt(MenuButton) + Script{"wait 300"} +
           pressAt(menuPoint(MenuBankX, MenuFirstSharedY + bank * MenuBankStep)) + Script{"wait 300"};
}

Script pickInMenu(int bank, int preset)
{
    return pressAt(menuPoint(MenuPresetX, MenuFirstSharedY + bank * MenuBankStep + preset * MenuPresetStep)) +
           Script{"frames 4"};
}

// A second click on the preset row picked, the wait after which its name editor opens, the name.
Script renamePreset(int row, const std::string& name)
{
    return pressAt(rowPoint(PresetRowX, row)) + Script{"wait 550"} + typed(name);
}

// What A's edit makes of B's store; the preset given is what A's engine stores by an Update.
using Edit = std::function<void(CAudioPresetBank::CBankList&, const CAudioPreset& own)>;

struct AlikeCase {
    const char* name;
    bool isBanks;        // three banks Jazz alike (else three presets "A" alike in Jazz)
    int changed;         // the bank (for banks) or Jazz's preset B updates
    Script pick;         // A, before it waits
    Script use;          // A, once B has ended
    const char* gain;    // A's output gain at the end ("" for its own, untouched)
    Edit edit;           // A's edit of B's store (none: the store stays as B left it)
    std::string told;    // what A's user is told; empty: nothing
    bool sanitized = false; // also run under the sanitizers (a sample: two processes run slowly there)
};

void PrintTo(const AlikeCase& c, std::ostream* out)
{
    *out << c.name;
}

std::vector<AlikeCase> alikeCases()
{
    const Script jazzFirst = openManager() + pickBank(1) + pickPreset(0);
    const Script jazzThird = openManager() + pickBank(1) + pickPreset(2);
    const Script firstJazz = openManager() + pickBank(1);
    const Script activate = pressAt(Activate) + Script{"frames 4"};
    const auto renamed = [](int bank, int preset, const char* name) -> Edit {
        return [=](CAudioPresetBank::CBankList& banks, const CAudioPreset&) {
            if (preset < 0)
                banks[bank].setName(CString(name));
            else
                banks[bank][preset].name = CString((std::string("Drvl:") + name).c_str());
        };
    };
    const std::string pastTelling =
        "The presets were changed in another window: of the presets \"A\" alike in every byte there were 3, now 2, "
        "none at the row picked: the one picked cannot be told. Nothing was stored; the lists now show what is "
        "stored.";
    std::vector<AlikeCase> cases{
        {"activate the first", false, 2, jazzFirst, activate, "-2.0", nullptr, "", true},
        {"activate the third, changed: another alike", false, 2, jazzThird, activate, "-2.0", nullptr, ""},
        {"pick the first in the title bar's menu", false, 2, openMenuOnBank(1), pickInMenu(1, 0), "-2.0", nullptr, "",
         true},
        {"pick the third, changed, in the title bar's menu: another alike", false, 2, openMenuOnBank(1),
         pickInMenu(1, 2), "-2.0", nullptr, ""},
        {"rename the first", false, 2, jazzFirst, renamePreset(0, "Renamed"), "", renamed(1, 0, "Renamed"), "", true},
        {"delete the first", false, 2, jazzFirst, confirmed(PresetDelete), "",
         [](CAudioPresetBank::CBankList& banks, const CAudioPreset&) { banks[1].presets.erase(0); }, ""},
        {"update the first", false, 2, jazzFirst, confirmed(PresetUpdate), "",
         [](CAudioPresetBank::CBankList& banks, const CAudioPreset& own) {
             const CString name = banks[1][0].name;
             banks[1][0] = own;
             banks[1][0].name = name;
         },
         ""},
        {"delete the third, changed", false, 2, jazzThird, confirmed(PresetDelete), "", nullptr,
         "Delete preset refused: " + pastTelling},
        {"rename the third, changed", false, 2, jazzThird, renamePreset(2, "Renamed"), "", nullptr,
         "Rename refused: " + pastTelling},
        {"rename the first of three banks alike", true, 3, firstJazz, renameBank(1, "Blues"), "",
         renamed(1, -1, "Blues"), ""},
        {"delete the first of three banks alike", true, 3, firstJazz, confirmed(BankDelete), "",
         [](CAudioPresetBank::CBankList& banks, const CAudioPreset&) { banks.erase(1); }, "", true},
    };
    if (lumo::testsupport::SanitizedBuild)
        cases.erase(std::remove_if(cases.begin(), cases.end(), [](const AlikeCase& c) { return !c.sanitized; }),
                    cases.end());
    return cases;
}

class PresetManagerAlikePresets : public GainStoreEditorsTest, public ::testing::WithParamInterface<AlikeCase> {
protected:
    PresetManagerAlikePresets() : GainStoreEditorsTest("dravel-alike-presets") { }

    CAudioPresetBank::CBankList fixture;
};

TEST_P(PresetManagerAlikePresets, ActsOnTheAlikeOneAtTheRowShownOrTellsWhyNot)
{
    const AlikeCase& c = GetParam();
    ASSERT_NO_FATAL_FAILURE(writeGainStore(c.isBanks ? AlikeBanks : AlikePresets, OtherGain, fixture));
    const fs::path go = prefs / "go";
    const fs::path state = prefs / "a.state";
    // B updates the third "A": in bank Jazz, or in the third bank Jazz.
    const Script other = openManager() + pickBank(c.isBanks ? c.changed : 1) + pickPreset(c.isBanks ? 0 : c.changed) +
                         confirmed(PresetUpdate);
    const std::string aScript = writeScript("a.events", c.pick + Script{"await " + go.string()} + c.use);
    const std::string bScript = writeScript("b.events", other);
    AwaitingHostRun a;
    HostProgramRun b;
    const bool waits = runAUntilGoThenB(
        a, b, aScript, bScript, state, go,
        testsupport::snapshotPath("PresetManagerAlikePresets", lumo::testsupport::testNameOf(c.name, true) + ".png"));
    // B's store, as A finds it.
    CAudioPresetBank::CBankList expected;
    const std::string readAfterB = readStoredBanks(store(), expected);
    const std::string fileAfterB = apptest::fileBytes(store());
    apptest::writeFileBytes(go, "");
    const HostProgramRun& ran = a.finish();
    ASSERT_TRUE(waits) << ran.output;
    ASSERT_EQ(b.status, 0) << b.output;
    ASSERT_EQ(ran.status, 0) << ran.output;
    ASSERT_EQ(readAfterB, "");
    // B changed the third and only the third: two alike are left of the three.
    const int jazz = c.isBanks ? c.changed : 1;
    const int third = c.isBanks ? 0 : c.changed;
    ASSERT_EQ(gainOf(expected[jazz][third]), OtherGain) << b.output;
    CAudioPresetBank::CBankList unchanged = expected;
    unchanged[jazz][third] = fixture[jazz][third];
    ASSERT_TRUE(listForm(unchanged) == listForm(fixture)) << b.output;

    auto own = makeInstance(2);
    const std::string untouched = shown(own->parameters(), "OGain");
    EXPECT_EQ(gainOf(state), *c.gain == '\0' ? untouched : std::string(c.gain)) << ran.output;

    // A use, or a refusal, leaves B's file as it was; an edit stores B's list with the edit alone.
    if (c.edit) {
        CAudioPreset ownPreset;
        ASSERT_TRUE(presetOf(*own, ownPreset));
        c.edit(expected, ownPreset);
        EXPECT_TRUE(storedForm(store()) == listForm(expected)) << ran.output;
    } else {
        EXPECT_TRUE(apptest::fileBytes(store()) == fileAfterB) << ran.output;
    }

    // A message window stands in front of A's manager when the user is told.
    expectUserTold(ran.output, c.told);
}

INSTANTIATE_TEST_SUITE_P(Cases, PresetManagerAlikePresets, ::testing::ValuesIn(alikeCases()),
                         [](const ::testing::TestParamInfo<AlikeCase>& info) {
                             return lumo::testsupport::testNameOf(info.param.name, true);
                         });

} // namespace alikepresets
} // namespace
} // namespace dravelhost::test
