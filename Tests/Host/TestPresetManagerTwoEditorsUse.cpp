// Two editors on one store, each a dravel-host process of its own on the same preferences folder:
// editor A's manager shows a bank and one of its presets picked; editor B then runs whole and
// changes the store (updates the preset with its own settings, an output gain of -9.1 dB, or
// deletes a preset or a bank); then A uses what it picked without changing the store: Activate, a
// double click on the row, preset Save or bank Save to a file, Set as Default. A reads the store
// again first: it uses the preset or bank where it is now, as stored now, or, when it is gone or
// changed, tells its user so and activates or writes nothing. The engine's output gain (A's saved
// state) names the preset that came in; the file written is read back.
// First: it names ::testing before the host's headers bring their own namespaces in.
#include "ProductEditorTest.h"

#include "AwaitingHostRun.h"
#include "GainStoreEditorsTest.h"
#include "HostProgramRun.h"
#include "ManagerScript.h"
#include "SanitizedBuild.h"
#include "SnapshotFolder.h"
#include "TestCaseName.h"

#include "CAudioPreset.h"
#include "CAudioPresetBank.h"

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

namespace dravelhost::test {
namespace {

using namespace lumo;
using namespace managerscript;
namespace fs = std::filesystem;

// The store: Rock [Clean], Jazz [P1, P2, P3]; each preset told from the others by its output gain.
const std::vector<GainBank> StorePresets = {{"Rock", {{"Clean", "-1.0"}}},
                                            {"Jazz", {{"P1", "-2.0"}, {"P2", "-3.0"}, {"P3", "-4.0"}}}};
// B's settings, which its Update stores over the preset it picked.
const char* const OtherGain = "-9.1";
const char* const Activate = "512 487";
const char* const PresetSave = "454 490";
const char* const BankSave = "138 490";
const char* const SetDefault = "592 487";

struct UseCase {
    const char* name;
    Script other; // B's whole run
    Script use;   // A, once B has ended
    std::string gain; // A's output gain at the end ("" for its own, untouched)
    std::string file; // the gains the file written holds, after its bank's name and ":"; "" for none
    std::string told; // what A's user is told; empty: nothing
    bool sanitized = false; // also run under the sanitizers (a sample: two processes run slowly there)
};

void PrintTo(const UseCase& c, std::ostream* out)
{
    *out << c.name;
}

std::vector<UseCase> useCases()
{
    const Script updateP2 = openManager() + pickBank(1) + pickPreset(1) + confirmed(PresetUpdate);
    const Script deleteP1 = openManager() + pickBank(1) + pickPreset(0) + confirmed(PresetDelete);
    const Script deleteP2 = openManager() + pickBank(1) + pickPreset(1) + confirmed(PresetDelete);
    const Script deleteRock = openManager() + pickBank(0) + confirmed(BankDelete);
    const std::string p2 = rowPoint(PresetRowX, 1);
    const Script doubleClickP2 = {"move " + p2, "press L " + p2, "release L " + p2, "frames 1", "press L " + p2 + " 2",
                                  "release L " + p2, "frames 4"};
    const Script presetSave = Script{"choose @FOLDER@/written.cpf"} + pressAt(PresetSave);
    const Script bankSave = Script{"choose @FOLDER@/written.cbf"} + pressAt(BankSave);
    const std::string changed = "The preset \"P2\" was changed in another window.";
    std::vector<UseCase> cases{
        {"activate after the preset was updated", updateP2, pressAt(Activate) + Script{"frames 4"}, "", "",
         "Activate preset refused: " + changed + " Nothing was activated; the lists now show what is stored."},
        {"double click after the preset was updated", updateP2, doubleClickP2, "", "",
         "Activate preset refused: " + changed + " Nothing was activated; the lists now show what is stored."},
        {"activate after the preset above it was deleted", deleteP1, pressAt(Activate) + Script{"frames 4"}, "-3.0", "",
         ""},
        {"activate after the preset was deleted", deleteP2, pressAt(Activate) + Script{"frames 4"}, "", "",
         "Activate preset refused: The preset \"P2\" was deleted or renamed in another window. Nothing was "
         "activated; the lists now show what is stored."},
        {"preset save after the preset was updated", updateP2, presetSave, "", "",
         "Preset file save refused: " + changed + " Nothing was written; the lists now show what is stored."},
        {"preset save after the preset above it was deleted", deleteP1, presetSave, "", "-3.0", ""},
        {"bank save after a preset of the bank was updated", updateP2, bankSave, "", "",
         "Bank file save refused: The bank \"Jazz\" was changed in another window. Nothing was written; the lists "
         "now show what is stored."},
        {"bank save after the bank above it was deleted", deleteRock, bankSave, "", "Jazz: -2.0 -3.0 -4.0", ""},
        {"set as default after the preset was updated", updateP2, confirmed(SetDefault), "", "",
         "Default preset refused: " + changed + " Nothing was stored; the lists now show what is stored."},
    };
    for (const char* sample : {"activate after the preset was updated", "activate after the preset above it was deleted",
                               "preset save after the preset above it was deleted",
                               "bank save after a preset of the bank was updated"})
        for (UseCase& c : cases)
            c.sanitized = c.sanitized || c.name == std::string(sample);
    if (lumo::testsupport::SanitizedBuild)
        cases.erase(std::remove_if(cases.begin(), cases.end(), [](const UseCase& c) { return !c.sanitized; }),
                    cases.end());
    return cases;
}

class PresetManagerTwoEditorsUse : public GainStoreEditorsTest, public ::testing::WithParamInterface<UseCase> {
protected:
    PresetManagerTwoEditorsUse() : GainStoreEditorsTest("dravel-two-editors-use") { }

    // The gain of each preset of the file written, as the bank or preset file holds it.
    std::string fileHolds()
    {
        CAudioPresetBank bank;
        CAudioPreset preset;
        std::string line;
        const fs::path bankFile = prefs / "written.cbf", presetFile = prefs / "written.cpf";
        if (fs::exists(bankFile)) {
            if (bank.load(CString(bankFile.string().c_str())) != 0)
                return "<unreadable bank>";
            line = std::string(bank.name.convertToASCII().getASCIIPtr()) + ":";
            for (int i = 0; i < bank.getItemCount(); ++i)
                line += " " + gainOf(bank[i]);
            return line;
        }
        if (fs::exists(presetFile))
            return preset.load(CString(presetFile.string().c_str())) == 0 ? gainOf(preset) : "<unreadable preset>";
        return "";
    }
};

TEST_P(PresetManagerTwoEditorsUse, UsesThePresetWhereItIsNowOrTellsItIsGoneOrChanged)
{
    const UseCase& c = GetParam();
    CAudioPresetBank::CBankList written;
    ASSERT_NO_FATAL_FAILURE(writeGainStore(StorePresets, OtherGain, written));
    const fs::path go = prefs / "go";
    const fs::path state = prefs / "a.state";
    const Script pick = openManager() + pickBank(1) + pickPreset(1);
    const std::string aScript = writeScript("a.events", pick + Script{"await " + go.string()} + c.use);
    const std::string bScript = writeScript("b.events", c.other);
    AwaitingHostRun a;
    HostProgramRun b;
    const bool waits = runAUntilGoThenB(
        a, b, aScript, bScript, state, go,
        testsupport::snapshotPath("PresetManagerTwoEditorsUse", lumo::testsupport::testNameOf(c.name, true) + ".png"));
    apptest::writeFileBytes(go, "");
    const HostProgramRun& ran = a.finish();
    ASSERT_TRUE(waits) << ran.output;
    ASSERT_EQ(b.status, 0) << b.output;
    ASSERT_EQ(ran.status, 0) << ran.output;
    auto own = makeInstance(2);
    const std::string untouched = shown(own->parameters(), "OGain");
    EXPECT_EQ(gainOf(state), c.gain.empty() ? untouched : c.gain) << ran.output;
    EXPECT_EQ(fileHolds(), c.file) << ran.output;
    // A message window stands in front of A's manager when the user is told.
    expectUserTold(ran.output, c.told);
}

INSTANTIATE_TEST_SUITE_P(Uses, PresetManagerTwoEditorsUse, ::testing::ValuesIn(useCases()),
                         [](const ::testing::TestParamInfo<UseCase>& info) {
                             return lumo::testsupport::testNameOf(info.param.name, true);
                         });

} // namespace
} // namespace dravelhost::test
