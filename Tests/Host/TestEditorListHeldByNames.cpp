// The preset manager holds a large store by its presets' names while it only shows it, and reads
// it whole for a command that uses a preset. When that reading fails (what stands at the store's
// name is no longer a file it can read), the command is refused and told: a preset held by its
// name alone is never activated nor written to a file as if it had no settings. One dravel-host
// process opens the manager on a store of a few presets of large settings (StoreGestureRun.h: a
// block of 12 MB, well past what a manager holds whole while it shows it); the test
// then puts something else in the store's place, as another program would; the process uses the
// first shared bank's first preset. Nothing is written over what stands there.
#include "StoreGestureRun.h"

#include "BankListFile.h"
#include "ManagerScript.h"
#include "PrefsFoldersTest.h"
#include "StoredBankList.h"
#include "StoredFormBytes.h"
#include "TestAppDataFolders.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>
#include <utility>
#include <vector>

namespace dravelhost::test {
namespace {
namespace heldbynames {

using namespace lumo;
namespace fs = std::filesystem;
namespace sg = storegestures;

// A dravel-host run, paused at an "await" line, whose output is kept whole.
class PausedHost {
public:
    ~PausedHost()
    {
        if (child != 0)
            finish();
    }

    bool start(const fs::path& root, const std::vector<std::string>& events)
    {
        int ends[2];
        if (pipe(ends) != 0)
            return false;
        child = sg::spawnHost(DRAVEL_TEST_HOST_PROGRAM, root, events, {}, ends[1]);
        close(ends[1]);
        output = fdopen(ends[0], "r");
        return child != 0 && output != nullptr;
    }

    bool untilAwaiting(const fs::path& go)
    {
        const std::string awaiting = "Awaiting " + go.string() + ".";
        char line[4096];
        while (output != nullptr && std::fgets(line, sizeof line, output) != nullptr) {
            said += line;
            if (std::string(line).rfind(awaiting, 0) == 0)
                return true;
        }
        return false;
    }

    sg::HostPeak finish()
    {
        char line[4096];
        while (output != nullptr && std::fgets(line, sizeof line, output) != nullptr)
            said += line;
        if (output != nullptr)
            std::fclose(std::exchange(output, nullptr));
        return sg::waitHost(std::exchange(child, 0));
    }

    std::string said;

private:
    pid_t child = 0;
    std::FILE* output = nullptr;
};

// Two banks of two presets of one item of 3 MB.
const sg::StoreKind LargeValues{"large values", {{2, 2, 1, 3 << 20}}};

struct Use {
    const char* name;
    std::vector<std::string> events;
    const char* refusal;
};

class EditorListHeldByNames : public PrefsFoldersTest<> {
protected:
    EditorListHeldByNames() : PrefsFoldersTest("dravel-held-by-names") { }
};

TEST_F(EditorListHeldByNames, AUseWhoseStoreNoLongerReadsIsRefusedAndTold)
{
    const fs::path saved = prefs / "saved.cbf";
    const std::string preset = sg::point(sg::ManagerPresetX, sg::managerRowY(0));
    const std::vector<Use> uses{
        {"activate",
         {"move " + preset, "press L " + preset, "release L " + preset, "press L " + preset + " 2",
          "release L " + preset, "frames 4"},
         "Activate preset"},
        {"bank save", [&] {
             std::vector<std::string> events{"choose " + saved.string()};
             const std::vector<std::string> press = sg::pressBox(sg::ManagerBankSave);
             events.insert(events.end(), press.begin(), press.end());
             return events;
         }(),
         "Bank file save"},
    };
    for (const Use& use : uses) {
        SCOPED_TRACE(use.name);
        std::string store = sg::storeFile(LargeValues);
        ASSERT_FALSE(store.empty());
        const fs::path hostPrefs = prefs / "host";
        const fs::path file = sg::makeFolders(hostPrefs, store) / "shared-banks";
        std::string().swap(store);
        const fs::path go = prefs / "go";
        fs::remove(go);
        std::vector<std::string> events = sg::managerOpening();
        const std::vector<std::string> bank = sg::press(sg::ManagerBankX, sg::managerRowY(2));
        events.insert(events.end(), bank.begin(), bank.end());
        events.push_back("await " + go.string());
        events.insert(events.end(), use.events.begin(), use.events.end());

        PausedHost host;
        ASSERT_TRUE(host.start(hostPrefs, events));
        ASSERT_TRUE(host.untilAwaiting(go)) << host.said;
        // A folder now stands at the store's name.
        fs::rename(file, hostPrefs / "elsewhere");
        fs::create_directory(file);
        std::ofstream(go.string()) << "go";
        ASSERT_TRUE(host.finish().ok) << host.said;

        EXPECT_NE(host.said.find("The stored presets could not be read again."), std::string::npos)
            << "the " << use.name << " is told refused:\n"
            << host.said;
        EXPECT_NE(host.said.find(use.refusal), std::string::npos) << host.said;
        EXPECT_TRUE(fs::is_directory(file)) << "what stands at the store's name is left as it is";
        EXPECT_TRUE(fs::is_empty(file));
        EXPECT_FALSE(fs::exists(saved)) << "no bank file of names alone";
    }
}

// The same bank saved while the store reads: the file holds the bank whole, settings and all, as
// the store holds it.
TEST_F(EditorListHeldByNames, ABankSavedFromAListHeldByNamesHoldsItsSettings)
{
    std::string store = sg::storeFile(LargeValues);
    ASSERT_FALSE(store.empty());
    const fs::path hostPrefs = prefs / "host";
    sg::makeFolders(hostPrefs, store);
    std::string().swap(store);
    const fs::path saved = prefs / "saved.cbf";
    std::vector<std::string> events = sg::managerOpening();
    for (const auto& part : {sg::press(sg::ManagerBankX, sg::managerRowY(2)), std::vector<std::string>{"choose " + saved.string()},
                             sg::pressBox(sg::ManagerBankSave)})
        events.insert(events.end(), part.begin(), part.end());
    ASSERT_TRUE(sg::waitHost(sg::spawnHost(DRAVEL_TEST_HOST_PROGRAM, hostPrefs, events)).ok);

    CAudioPresetBank bank;
    ASSERT_EQ(bank.load(CString(saved.c_str())), 0) << "the bank file reads back";
    EXPECT_EQ(bank.formBytes(), static_cast<long long>(sg::bankForm("Bank 1", LargeValues.banks[0]).size()));
    ASSERT_EQ(bank.getItemCount(), 2);
    for (int p = 0; p < bank.getItemCount(); ++p) {
        ASSERT_EQ(bank[p].items.getCount(), 1);
        EXPECT_EQ(bank[p].items.begin().value().data.getCapacity(), 3 << 20) << "preset " << p << " keeps its settings";
    }
}

// Names past what a row shows, in a list held by its names: the manager holds them cut as its
// rows show them, and a name editor opens on the whole name as stored. A bank named by 300
// letters and one past Latin-1, two presets whose names differ only past their first 1,000
// letters (shown alike, told apart by what is stored), and a bank of presets of 61,000 letters
// that takes the list past what a manager holds whole while it shows it. Such a name is longer
// than a name editor lets a user type, so its last letter is taken off: the bank's and the second
// preset's, the second preset's then again (once the list is back to its names), and the first is
// confirmed as shown. The store holds exactly that, in the preset
// manager and in the colour presets window alike: an editor opened on the name as a row shows it
// would store its first 253 letters and "..." .
namespace longnames {

using namespace managerscript;
using storedform::bankListForm;

// Each name of a list form as its length and last letters, for a failure to show.
std::string summary(const std::string& form)
{
    std::string out;
    size_t at = 0;
    const auto i32 = [&] {
        int32_t v = 0;
        if (at + 4 <= form.size())
            std::memcpy(&v, form.data() + at, 4);
        at += 4;
        return v;
    };
    const auto text = [&] {
        const int32_t n = i32();
        const std::string name = at + static_cast<size_t>(n) <= form.size() ? form.substr(at, static_cast<size_t>(n)) : "";
        at += static_cast<size_t>(n);
        return std::to_string(n) + ":" + name.substr(name.size() > 4 ? name.size() - 4 : 0) + " ";
    };
    for (int32_t banks = i32(), k = 0; k < banks && at < form.size(); ++k) {
        out += "[" + text();
        for (int32_t presets = i32(), p = 0; p < presets && at < form.size(); ++p) {
            out += p < 3 ? text() : (text(), "");
            i32();
        }
        out += "] ";
    }
    return out;
}

const std::string BankName = std::string(300, 'b') + "\xC3\xA9";
const std::string First = std::string(1000, 'a') + "A";
const std::string Second = std::string(1000, 'a') + "B";

// The presets of 61,000 letters that take the list past 4 MB.
std::vector<std::string> padding(const std::string& id)
{
    std::vector<std::string> presets;
    for (int p = 0; p < 80; ++p)
        presets.push_back(id + std::string(61000, 'p') + std::to_string(p));
    return presets;
}

const Script Shortened{"key end", "key backspace", "key return", "frames 2"};
const Script Confirmed{"key return", "frames 2"};

// A second click on a row picked a moment before opens its name editor, half a second on.
Script renamed(const std::string& row, const Script& keys)
{
    return pressAt(row) + Script{"wait 700"} + pressAt(row) + Script{"wait 700"} + keys;
}

std::string runHost(const fs::path& prefs, const Script& events)
{
    const fs::path log = prefs.parent_path() / "host.out";
    std::FILE* out = std::fopen(log.c_str(), "w");
    if (out == nullptr)
        return "<no log>";
    const sg::HostPeak peak = sg::waitHost(
        sg::spawnHost(DRAVEL_TEST_HOST_PROGRAM, prefs, events, {"--screen", "1024x768"}, fileno(out)));
    std::fclose(out);
    EXPECT_TRUE(peak.ok) << "the editor ran";
    return apptest::fileBytes(log);
}

} // namespace longnames

TEST_F(EditorListHeldByNames, ANameEditorOpensOnTheWholeStoredNameOfARowHeldCut)
{
    using namespace longnames;
    const fs::path hostPrefs = prefs / "host";
    const fs::path banks = hostPrefs / "user/Quenlor/Audio Plug-Ins/Dravel/shared-banks";
    const fs::path schemes = hostPrefs / "user/Quenlor/uicolor-presets-user";
    fs::create_directories(banks.parent_path());
    const std::vector<std::string> pad = padding("Drvl:");
    apptest::writeFileBytes(banks,
                            bankListFile(bankListForm({{BankName, {"Drvl:" + First, "Drvl:" + Second}}, {"Pad", pad}})));
    std::vector<std::string> colours{"QLUS:" + First, "QLUS:" + Second};
    for (const std::string& name : padding("QLUS:"))
        colours.push_back(name);
    apptest::writeFileBytes(schemes, bankListFile(bankListForm({{"User", colours}})));
    ASSERT_GE(storedForm(banks).size(), size_t{4} << 20) << "held by its names while shown";

    const std::string second = rowPoint(PresetRowX, 1);
    const std::string managed =
        runHost(hostPrefs, openManager() + Script{"frames 8"} + pickBank(0) + Script{"wait 700"} + pressAt(rowPoint(BankRowX, FirstSharedRow)) +
                           Script{"wait 700"} + Shortened + renamed(second, Shortened) +
                           renamed(second, Shortened) + renamed(rowPoint(PresetRowX, 0), Confirmed) +
                           Script{"frames 4"});
    const std::string stored = storedForm(banks);
    const std::string expected =
        bankListForm({{std::string(300, 'b'), {"Drvl:" + First, "Drvl:" + std::string(999, 'a')}}, {"Pad", pad}});
    EXPECT_EQ(summary(stored), summary(expected));
    EXPECT_TRUE(stored == expected) << "every name whole but for the letters taken off:\n" << managed;

    const std::string coloured = runHost(
        hostPrefs, pressAt("444 16") + Script{"wait 300"} + pressAt("392 458") + Script{"wait 300"} + pressAt("506 475") +
                   Script{"wait 300"} + renamed("200 212", Shortened) + renamed("200 212", Shortened) +
                   renamed("200 195", Confirmed) + Script{"frames 4"});
    colours[1] = "QLUS:" + std::string(999, 'a');
    const std::string storedSchemes = storedForm(schemes);
    EXPECT_EQ(summary(storedSchemes), summary(bankListForm({{"User", colours}})));
    EXPECT_TRUE(storedSchemes == bankListForm({{"User", colours}}))
        << "every scheme's name whole but for the letters taken off:\n"
        << coloured;
}

} // namespace heldbynames
} // namespace
} // namespace dravelhost::test
