// Two editors on one store of many small values, each as large as the bounds let it be
// (StoreGestureRun.h): the first opens the preset manager on it and waits; the second deletes
// every bank and loads bank files of large values (4 presets of one 4.1 MB item, or 247 presets
// of long wide names) into the room the deletions left; then the first adds a bank, reading the
// store the second left. Both are dravel-host processes whose peak resident size is read from
// outside when they end; each stays within 256 MB, and the store holds the banks loaded and the
// bank added. Resident sizes mean nothing under the sanitizers, where the test skips.
//
// Measured (peak MB of the editor deleting and loading / of the next add; with the banks' records
// in the pools, which keep every chunk, in brackets): items and cost, large values loaded 201 / 181
// (291 / 269); held items, large values loaded 228 / 201 (329 / 299); held items, wide names
// loaded 238 / 197 (357 / 314); items and cost, wide names loaded 231 / 195 (320 / 284). Each
// pair of processes takes about 20 s, outside CI's budget: run by hand (DISABLED_).
#include "ManagerScript.h"
#include "ResidentSizeTest.h"
#include "StoreGestureRun.h"

#include "TestAppDataFolders.h"
#include "TestCaseName.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

namespace dravelhost::test {
namespace {
namespace deleteloadpeaks {

using namespace lumo;
namespace fs = std::filesystem;
namespace sg = storegestures;
namespace ms = managerscript;
using ms::operator+;

constexpr double PeakBoundMB = 256;

struct DeleteAndLoad {
    const char* name;
    const sg::StoreKind* store;
    sg::BankRun loaded; // one bank
    int loads;
};

void PrintTo(const DeleteAndLoad& c, std::ostream* out)
{
    *out << c.name;
}

const sg::BankRun LargeValues{1, 4, 1, 4115000};
const sg::BankRun WideNames{1, 247, 1, 8, "", sg::repeated("x", 61000) + "\xE4\xB8\xAD"};

const DeleteAndLoad Cases[] = {
    {"items and cost, large values loaded", &sg::ItemsAndCost, LargeValues, 4},
    {"held items, large values loaded", &sg::HeldItems, LargeValues, 4},
    {"held items, wide names loaded", &sg::HeldItems, WideNames, 2},
    {"items and cost, wide names loaded", &sg::ItemsAndCost, WideNames, 2},
};

// The banks' names and preset counts the store file holds, one "name count" a line, sorted: the
// rows the loads land on follow the selection the deletions leave.
std::vector<std::string> storedBanks(const fs::path& file)
{
    std::vector<std::string> lines;
    std::istringstream text(sg::storedBankCounts(file));
    for (std::string line; std::getline(text, line);)
        lines.push_back(line);
    std::sort(lines.begin(), lines.end());
    return lines;
}

class EditorStoreDeleteLoadPeaks : public ResidentSizeTest<::testing::TestWithParam<DeleteAndLoad>> {
protected:
    EditorStoreDeleteLoadPeaks() : ResidentSizeTest("dravel-delete-load-peaks") { }

    void runBoth()
    {
        const DeleteAndLoad& c = GetParam();
        int banks = 0;
        for (const sg::BankRun& run : c.store->banks)
            banks += run.count;
        const fs::path bankFile = prefs / "large.cbf";
        // Made before the hosts start, and let go: a child's peak begins at its parent's.
        std::string store = sg::storeFile(*c.store);
        apptest::writeFileBytes(bankFile, sg::bankFile(c.loaded));
        const fs::path folder = sg::makeFolders(prefs / "host", store);
        std::string().swap(store);

        const fs::path go = prefs / "go";
        std::vector<std::string> first = sg::managerOpening();
        first.push_back("await " + go.string());
        const std::vector<std::string> add = sg::pressBox(sg::ManagerBankAdd);
        first.insert(first.end(), add.begin(), add.end());
        first.insert(first.end(), {"key R", "key return", "frames 8"});

        ms::Script second = ms::openManager() + ms::Script{"frames 8"};
        for (int k = 0; k < banks; ++k)
            second = second + ms::pickBank(0) + ms::confirmed(ms::BankDelete);
        for (int k = 0; k < c.loads; ++k)
            second = second + ms::Script{"choose " + bankFile.string()} + sg::pressBox(sg::ManagerBankLoad) +
                     ms::Script{"frames 8"};

        sg::AwaitingHost holder;
        ASSERT_TRUE(holder.start(DRAVEL_TEST_HOST_PROGRAM, prefs / "host", first));
        const bool awaiting = holder.untilAwaiting(go);
        const sg::HostPeak other = sg::waitHost(sg::spawnHost(DRAVEL_TEST_HOST_PROGRAM, prefs / "host", second));
        const std::vector<std::string> afterOther = storedBanks(folder / "shared-banks");
        apptest::writeFileBytes(go, "");
        const sg::HostPeak peak = holder.finish();
        ASSERT_TRUE(awaiting);
        ASSERT_TRUE(other.ok) << "the editor deleting and loading ran";
        ASSERT_TRUE(peak.ok) << "the editor holding the manager ran";
        std::printf("%s: deleting and loading %.0f MB, the next add %.0f MB\n", c.name, other.peakMB, peak.peakMB);
        RecordProperty("deleteLoadPeakMB", std::to_string(other.peakMB));
        RecordProperty("nextAddPeakMB", std::to_string(peak.peakMB));
        EXPECT_LE(other.peakMB, PeakBoundMB) << "deleting and loading";
        EXPECT_LE(peak.peakMB, PeakBoundMB) << "the next add";

        const std::vector<std::string> loaded(static_cast<size_t>(c.loads),
                                              "Loaded " + std::to_string(c.loaded.presets));
        EXPECT_EQ(afterOther, loaded) << "every bank deleted, every file loaded";
        std::vector<std::string> expected = loaded;
        expected.push_back("R 0");
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(storedBanks(folder / "shared-banks"), expected) << "and the bank added after them";
    }
};

TEST_P(EditorStoreDeleteLoadPeaks, DISABLED_StayWithin256MB)
{
    runBoth();
}

const auto caseName = [](const ::testing::TestParamInfo<DeleteAndLoad>& info) {
    return lumo::testsupport::testNameOf(info.param.name);
};

INSTANTIATE_TEST_SUITE_P(Stores, EditorStoreDeleteLoadPeaks, ::testing::ValuesIn(Cases), caseName);

} // namespace deleteloadpeaks
} // namespace
} // namespace dravelhost::test
