// Names another program stored (Latin-1, a NUL inside, stray, overlong and surrogate bytes, a
// 4-byte letter) keep their bytes in a dravel-host editor: a bank added beside them, their bank
// saved to a file and a bank file of such names loaded leave every name the user did not change
// as the store and the files held it. And a preset whose stored name carries no registry id is
// told at Activate, at a bank Save and at a pick in the title bar's menu, not used or exported
// in silence. Driven by presses where
// the editor draws its manager.
// First: it names ::testing before the host's headers bring their own namespaces in.
#include "ProductEditorTest.h"

#include "HostProgramRun.h"
#include "ManagerScript.h"
#include "StoredBankList.h"
#include "StoredFormBytes.h"

#include "CAudioPreset.h"
#include "CAudioPresetBank.h"
#include "CWriteSeqBuffer.h"

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace dravelhost::test {
namespace {
namespace namebytes {

using namespace lumo;
using namespace managerscript;
using storedform::putI32;
using storedform::putText;
namespace fs = std::filesystem;

const char* const BankSave = "138 490";
const char* const BankLoad = "90 487";
const char* const Activate = "512 487";

const std::vector<std::string> Names{
    "Se\xF1or",           "Caf\xE9 Noir",          "\xC5ngstr\xF6m",       std::string("nul\0byte", 8),
    "bad\xFF\xFEutf8",    "overlong\xC0\xAFslash", "sur\xED\xA0\x80gate",  "Gibson \xF0\x9F\x8E\xB8 SG",
};

class EditorStoredNameBytes : public ProductEditorTest {
protected:
    EditorStoredNameBytes() : ProductEditorTest("dravel-name-bytes") { }

    fs::path store() const { return prefs / "user/Quenlor/Audio Plug-Ins/Dravel/shared-banks"; }

    // The product's preset form after its name: its settings as an instance stores them.
    void settingsForm(std::string& settings, std::string& id)
    {
        auto scratch = makeInstance(2);
        CAudioPreset preset;
        ASSERT_TRUE(presetOf(*scratch, preset));
        const std::string full(preset.name.convertToASCII().getASCIIPtr());
        id = full.substr(0, full.find(':') + 1);
        preset.name = CString("x");
        CWriteSeqBuffer out(1 << 16);
        ASSERT_EQ(preset.exportData(out), 0);
        CBuffer<unsigned char, 48> bytes;
        out.moveToBuffer(bytes);
        // After the name "x": its count and its byte.
        settings.assign(reinterpret_cast<const char*>(bytes.getPtr()) + 5,
                        static_cast<size_t>(bytes.getCapacity() - 5));
    }

    // A bank of the names' presets, each holding the settings, written byte by byte.
    static std::string bankForm(const std::string& name, const std::vector<std::string>& presets,
                                const std::string& settings)
    {
        std::string out;
        putText(out, name);
        putI32(out, static_cast<int32_t>(presets.size()));
        for (const std::string& preset : presets) {
            putText(out, preset);
            out += settings;
        }
        return out;
    }

    std::string writeScript(const Script& lines) const
    {
        const fs::path path = prefs / "script.events";
        std::ofstream file(path);
        for (const std::string& line : lines)
            file << line << "\n";
        return path.string();
    }

    HostProgramRun runEditor(const Script& script)
    {
        return runHostProgram("--editor --screen 1024x768 --events '" + writeScript(script) + "'");
    }
};

TEST_F(EditorStoredNameBytes, NamesNotChangedKeepTheirBytesThroughAnAddASaveAndALoad)
{
    std::string settings, id;
    ASSERT_NO_FATAL_FAILURE(settingsForm(settings, id));
    std::vector<std::string> presets, loadedPresets;
    for (const std::string& name : Names) {
        presets.push_back(id + name);
        loadedPresets.push_back(id + "L " + name);
    }
    const std::string bank = bankForm("Caf\xE9 \xC0\xAF", presets, settings);
    const std::string loaded = bankForm("\xC5land\xFF", loadedPresets, settings);
    std::string list;
    putI32(list, 1);
    list += bank;
    fs::create_directories(store().parent_path());
    apptest::writeFileBytes(store(), apptest::compressedBlock(list, CAudioPresetBank::ListTag));
    apptest::writeFileBytes(prefs / "other.cbf", apptest::compressedBlock(loaded, CAudioPresetBank::FileTag));

    // A bank added below the one picked, the picked one saved, a bank file loaded below it.
    const HostProgramRun ran =
        runEditor(openManager() + pickBank(0) + pressAt(BankAdd) + typed("New") + pickBank(0) +
                  Script{"choose " + (prefs / "saved.cbf").string()} + pressAt(BankSave) +
                  Script{"choose " + (prefs / "other.cbf").string()} + pressAt(BankLoad) + Script{"frames 4"});
    ASSERT_EQ(ran.status, 0) << ran.output;
    EXPECT_EQ(ran.output.find(" refused"), std::string::npos) << ran.output;
    EXPECT_EQ(storedForm(prefs / "saved.cbf", CAudioPresetBank::FileTag, CAudioPresetBank::MaxListFormBytes), bank);
    const std::string stored = storedForm(store(), CAudioPresetBank::ListTag, CAudioPresetBank::MaxListFormBytes);
    std::string empty;
    putText(empty, "New");
    putI32(empty, 0);
    std::string expected;
    putI32(expected, 3);
    EXPECT_EQ(stored.size(), expected.size() + bank.size() + loaded.size() + empty.size());
    // Each bank whole, in some order: the bytes of each name as they were.
    EXPECT_EQ(stored.substr(0, 4), expected);
    EXPECT_NE(stored.find(bank), std::string::npos);
    EXPECT_NE(stored.find(loaded), std::string::npos);
    EXPECT_NE(stored.find(empty), std::string::npos);
}

TEST_F(EditorStoredNameBytes, APresetWithoutRegistryIdIsToldAtActivateABankSaveAndAMenuPick)
{
    std::string settings, id;
    ASSERT_NO_FATAL_FAILURE(settingsForm(settings, id));
    std::string list;
    putI32(list, 1);
    list += bankForm("Hand", {"nocolon"}, settings);
    fs::create_directories(store().parent_path());
    apptest::writeFileBytes(store(), apptest::compressedBlock(list, CAudioPresetBank::ListTag));
    const std::string before = apptest::fileBytes(store());

    // Each in a run of its own: the message of the first stands over the manager.
    const HostProgramRun activated =
        runEditor(openManager() + pickBank(0) + pickPreset(0) + pressAt(Activate) + Script{"frames 4"});
    const HostProgramRun saved = runEditor(openManager() + pickBank(0) +
                                           Script{"choose " + (prefs / "hand.cbf").string()} + pressAt(BankSave));
    ASSERT_EQ(activated.status, 0) << activated.output;
    ASSERT_EQ(saved.status, 0) << saved.output;
    const std::string output = activated.output + saved.output;
    const std::string why =
        "The preset \"nocolon\" belongs to no plug-in: its stored name does not begin with \"" + id + "\".";
    EXPECT_NE(output.find("Activate preset refused: " + why + " Nothing was activated."), std::string::npos) << output;
    EXPECT_NE(output.find("Bank file save refused: " + why + " A bank file holding it would not load. Nothing was "
                                                             "written."),
              std::string::npos)
        << output;
    EXPECT_FALSE(fs::exists(prefs / "hand.cbf"));

    // Picked in the title bar's menu: told, and nothing activated.
    const HostProgramRun picked =
        runEditor(Script{"move 88 16", "press L 88 16", "release L 88 16", "wait 300", "move 40 71", "frames 2",
                         "press L 40 71", "release L 40 71", "wait 300", "move 200 71", "frames 2", "press L 200 71",
                         "release L 200 71", "frames 4"});
    ASSERT_EQ(picked.status, 0) << picked.output;
    EXPECT_NE(picked.output.find("Activate preset refused: " + why + " Nothing was activated."),
              std::string::npos)
        << picked.output;
    EXPECT_EQ(apptest::fileBytes(store()), before);
}

} // namespace namebytes
} // namespace
} // namespace dravelhost::test
