// The preset manager holds a large store by its presets' names while it only shows it, and reads
// it whole for a command that uses a preset. When that reading fails (what stands at the store's
// name is no longer a file it can read), the command is refused and told: a preset held by its
// name alone is never activated nor written to a file as if it had no settings. One dravel-host
// process opens the manager on a store of a few presets of large settings (StoreGestureRun.h: a
// block of 12 MB, well past what a manager holds whole while it shows it); the test
// then puts something else in the store's place, as another program would; the process uses the
// first shared bank's first preset. Nothing is written over what stands there.
#include "StoreGestureRun.h"

#include "TestAppDataFolders.h"

#include <gtest/gtest.h>

#include <cstdio>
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

class EditorListHeldByNames : public ::testing::Test {
protected:
    void SetUp() override
    {
        root = apptest::makePrefsFolders("dravel-held-by-names");
        ASSERT_FALSE(root.empty());
    }
    void TearDown() override
    {
        if (!root.empty())
            fs::remove_all(root);
    }

    apptest::SavedEnv savedUser{"LUMO_PREFS_USER"};
    apptest::SavedEnv savedLocal{"LUMO_PREFS_LOCAL"};
    fs::path root;
};

TEST_F(EditorListHeldByNames, AUseWhoseStoreNoLongerReadsIsRefusedAndTold)
{
    const fs::path saved = root / "saved.cbf";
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
        const fs::path prefs = root / "prefs";
        const fs::path file = sg::makeFolders(prefs, store) / "shared-banks";
        std::string().swap(store);
        const fs::path go = root / "go";
        fs::remove(go);
        std::vector<std::string> events = sg::managerOpening();
        const std::vector<std::string> bank = sg::press(sg::ManagerBankX, sg::managerRowY(2));
        events.insert(events.end(), bank.begin(), bank.end());
        events.push_back("await " + go.string());
        events.insert(events.end(), use.events.begin(), use.events.end());

        PausedHost host;
        ASSERT_TRUE(host.start(prefs, events));
        ASSERT_TRUE(host.untilAwaiting(go)) << host.said;
        // A folder now stands at the store's name.
        fs::rename(file, prefs / "elsewhere");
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
    const fs::path prefs = root / "prefs";
    sg::makeFolders(prefs, store);
    std::string().swap(store);
    const fs::path saved = root / "saved.cbf";
    std::vector<std::string> events = sg::managerOpening();
    for (const auto& part : {sg::press(sg::ManagerBankX, sg::managerRowY(2)), std::vector<std::string>{"choose " + saved.string()},
                             sg::pressBox(sg::ManagerBankSave)})
        events.insert(events.end(), part.begin(), part.end());
    ASSERT_TRUE(sg::waitHost(sg::spawnHost(DRAVEL_TEST_HOST_PROGRAM, prefs, events)).ok);

    CAudioPresetBank bank;
    ASSERT_EQ(bank.load(CString(saved.c_str())), 0) << "the bank file reads back";
    EXPECT_EQ(bank.formBytes(), static_cast<long long>(sg::bankForm("Bank 1", LargeValues.banks[0]).size()));
    ASSERT_EQ(bank.getItemCount(), 2);
    for (int p = 0; p < bank.getItemCount(); ++p) {
        ASSERT_EQ(bank[p].items.getCount(), 1);
        EXPECT_EQ(bank[p].items.begin().value().data.getCapacity(), 3 << 20) << "preset " << p << " keeps its settings";
    }
}

} // namespace heldbynames
} // namespace
} // namespace dravelhost::test
