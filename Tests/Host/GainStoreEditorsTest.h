// Editors as dravel-host processes of their own on one preferences folder, on a shared-banks store
// whose presets are told from each other by their output gain: the store and a second editor's
// settings written, the gain an instance takes from a preset or a saved state read back, and
// what the first editor's user was told.
#pragma once

#include "ProductEditorTest.h"

#include "AwaitingHostRun.h"
#include "BankListFile.h"
#include "HostProgramRun.h"
#include "ManagerScript.h"

#include "CAudioPreset.h"
#include "CAudioPresetBank.h"

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

namespace dravelhost::test {

// A bank of the store: its name and its presets' names and output gains.
struct GainBank {
    const char* name;
    std::vector<std::pair<const char*, const char*>> presets;
};

class GainStoreEditorsTest : public ProductEditorTest {
protected:
    using ProductEditorTest::ProductEditorTest;

    std::filesystem::path store() const { return prefs / "user/Quenlor/Audio Plug-Ins/Dravel/shared-banks"; }

    // The store, each preset named as the product names its own; and otherGain, the second
    // editor's settings, as the state file "b.state". The banks written are returned.
    void writeGainStore(const std::vector<GainBank>& given, const char* otherGain,
                        lumo::CAudioPresetBank::CBankList& banks)
    {
        using namespace lumo;
        auto scratch = makeInstance(2);
        CAudioPreset defaults;
        ASSERT_TRUE(presetOf(*scratch, defaults));
        const std::string full(defaults.name.convertToASCII().getASCIIPtr());
        for (const GainBank& each : given) {
            CAudioPresetBank& bank = banks.add();
            bank.setName(CString(each.name));
            for (const auto& [name, gain] : each.presets) {
                setText(*scratch, "OGain", gain);
                CAudioPreset& preset = bank.presets.add();
                ASSERT_TRUE(presetOf(*scratch, preset));
                preset.name = CString((full.substr(0, full.find(':') + 1) + name).c_str());
            }
        }
        lumo::apptest::writeFileBytes(store(), bankListFile(banks));
        setText(*scratch, "OGain", otherGain);
        std::vector<unsigned char> state;
        ASSERT_TRUE(scratch->saveState(state));
        lumo::apptest::writeFileBytes(prefs / "b.state", std::string(state.begin(), state.end()));
    }

    // The script written to the file of that name in the preferences folder, "@FOLDER@" in its
    // lines standing for that folder; the file's path.
    std::string writeScript(const char* name, managerscript::Script lines) const
    {
        for (std::string& line : lines) {
            const size_t at = line.find("@FOLDER@");
            if (at != std::string::npos)
                line.replace(at, 8, prefs.string());
        }
        return managerscript::writtenScript(prefs / name, lines);
    }

    // Editor A on its script, its state saved to `state` and its screen kept as the picture, run
    // until it awaits `go`; then editor B on "b.state" and its script, run whole. False when A
    // ended first (B is not run then); A goes on once the caller makes `go`.
    bool runAUntilGoThenB(AwaitingHostRun& a, HostProgramRun& b, const std::string& aScript, const std::string& bScript,
                          const std::filesystem::path& state, const std::filesystem::path& go,
                          const std::string& picture) const
    {
        const bool waits = a.startUntilAwaiting("--editor --screen 1024x768 --events '" + aScript + "' --save-state '" +
                                                    state.string() + "' --screen-png '" + picture + "'",
                                                go.string());
        if (waits)
            b = runHostProgram("--load-state '" + (prefs / "b.state").string() + "' --editor --events '" + bScript +
                               "'");
        return waits;
    }

    // The output gain of an instance given the preset's settings over its own.
    std::string gainOf(const lumo::CAudioPreset& preset)
    {
        auto probe = makeInstance(2);
        lumo::CAudioPreset own;
        if (!presetOf(*probe, own))
            return "<no preset>";
        for (auto it = preset.items.begin(); it != preset.items.end(); ++it)
            own.items[it.key()] = it.value();
        if (!probe->loadState(dravelmeasure::presetChunk(own)))
            return "<refused>";
        return shown(probe->parameters(), "OGain");
    }

    // The output gain of an instance in the state of that file.
    std::string gainOf(const std::filesystem::path& file)
    {
        const std::string bytes = lumo::apptest::fileBytes(file);
        auto probe = makeInstance(2);
        if (!probe->loadState(std::vector<unsigned char>(bytes.begin(), bytes.end())))
            return "<no state>";
        return shown(probe->parameters(), "OGain");
    }
};

// What an editor's run printed tells its user: nothing refused and no message window when told
// is empty, else told and a message window, 360 x 160, in front.
inline void expectUserTold(const std::string& output, const std::string& told)
{
    const bool messageShown = output.find("\n  360 x 160 at ") != std::string::npos;
    if (told.empty()) {
        EXPECT_EQ(output.find(" refused: "), std::string::npos) << output;
        EXPECT_FALSE(messageShown) << output;
    } else {
        EXPECT_NE(output.find(told), std::string::npos) << output;
        EXPECT_TRUE(messageShown) << output;
    }
}

} // namespace dravelhost::test
