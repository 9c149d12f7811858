// A store replaced from outside while the preset manager holds it, then a bank added: the manager
// reads the new store before it writes, and the process stays within 256 MB whatever the two
// stores hold, each as large as the bounds let it be (StoreGestureRun.h): many small items
// replaced by names of wide characters, and the other way round. One dravel-host process opens
// the manager on the first store; the test then puts the second in its
// place, as another program would (a file renamed over it); the process adds a bank. Its peak
// resident size is read when it ends. Resident sizes mean nothing under the sanitizers, where the
// test skips.
//
// Measured (peak MB; with the banks' records in the pools, which keep every chunk, in brackets):
// wide ASCII names by items and cost 193 (189); items and cost by wide ASCII names 195 (284); held
// items by wide ASCII names 197 (314); bytes and cost by wide ASCII keys 195 (232); wide ASCII
// keys by held items 199 (222). The pairs that take ten seconds and more are run by hand
// (DISABLED_).
#include "StoreGestureRun.h"

#include "CMemoryReader.h"
#include "SanitizedBuild.h"
#include "TestAppDataFolders.h"
#include "TestCaseName.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace dravelhost::test {
namespace {
namespace replacedpeaks {

using namespace lumo;
namespace fs = std::filesystem;
namespace sg = storegestures;

constexpr double PeakBoundMB = 256;

struct Replacement {
    const char* name;
    const sg::StoreKind* first;
    const sg::StoreKind* second;
    bool inCI; // run outside DISABLED_ (each run takes seconds of CI's budget)
};

void PrintTo(const Replacement& c, std::ostream* out)
{
    *out << c.name;
}

const Replacement Replacements[] = {
    {"items and cost by wide ASCII names", &sg::ItemsAndCost, &sg::WideAsciiNames, false},
    {"wide ASCII names by items and cost", &sg::WideAsciiNames, &sg::ItemsAndCost, true},
    {"held items by wide ASCII names", &sg::HeldItems, &sg::WideAsciiNames, false},
    {"bytes and cost by wide ASCII keys", &sg::BytesAndCost, &sg::WideAsciiKeys, false},
    {"wide ASCII keys by held items", &sg::WideAsciiKeys, &sg::HeldItems, true},
};

// The banks' names and preset counts the store file holds, one "name count" a line.
std::string storedBanks(const fs::path& file)
{
    const std::string bytes = apptest::fileBytes(file);
    CMemoryReader reader(reinterpret_cast<const unsigned char*>(bytes.data()), static_cast<int>(bytes.size()));
    CAppData::CByteBuffer block;
    if (bytes.empty() ||
        reader.readCompressedData(block, CAudioPresetBank::ListTag, CAudioPresetBank::MaxListFormBytes) != 0)
        return "<unreadable>";
    CMemoryReader list(block);
    CAudioPresetBank::CBankList banks, spare;
    if (CAudioPresetBank::importList(list, banks, spare, CAudioPreset::ItemFilter()) != 0)
        return "<unreadable>";
    std::string text;
    for (int k = 0; k < banks.getCount(); ++k)
        text += std::string(banks[k].name.convertToASCII().getASCIIPtr()) + " " +
                std::to_string(banks[k].getItemCount()) + "\n";
    return text;
}

class EditorStoreReplacedPeaks : public ::testing::TestWithParam<Replacement> {
protected:
    void SetUp() override
    {
        if (testsupport::SanitizedBuild)
            GTEST_SKIP() << "resident sizes mean nothing under the sanitizers";
        root = apptest::makePrefsFolders("dravel-replaced-peaks");
        ASSERT_FALSE(root.empty());
    }
    void TearDown() override
    {
        if (!root.empty())
            fs::remove_all(root);
    }

    void runReplacement()
    {
        const Replacement& c = GetParam();
        const fs::path second = root / "second";
        std::string expected;
        // Made before the host starts, and let go: a child's peak begins at its parent's.
        std::string first = sg::storeFile(*c.first);
        {
            const std::string bytes = sg::storeFile(*c.second);
            apptest::writeFileBytes(second, bytes);
            const fs::path probe = root / "probe";
            apptest::writeFileBytes(probe, bytes);
            expected = storedBanks(probe) + "R 0\n";
        }
        const fs::path folder = sg::makeFolders(root / "prefs", first);
        std::string().swap(first);
        const fs::path go = root / "go";
        std::vector<std::string> events = sg::managerOpening();
        events.push_back("await " + go.string());
        const std::vector<std::string> add = sg::pressBox(sg::ManagerBankAdd);
        events.insert(events.end(), add.begin(), add.end());
        events.insert(events.end(), {"key R", "key return", "frames 8"});

        sg::AwaitingHost host;
        ASSERT_TRUE(host.start(DRAVEL_TEST_HOST_PROGRAM, root / "prefs", events));
        const bool awaiting = host.untilAwaiting(go);
        // Renamed over the store, as another program replaces it.
        fs::copy_file(second, folder / "shared-banks.new");
        fs::rename(folder / "shared-banks.new", folder / "shared-banks");
        apptest::writeFileBytes(go, "");
        const sg::HostPeak peak = host.finish();
        ASSERT_TRUE(awaiting);
        ASSERT_TRUE(peak.ok) << "dravel-host ran";
        EXPECT_LE(peak.peakMB, PeakBoundMB) << c.name;
        RecordProperty("peakMB", std::to_string(peak.peakMB));
        std::printf("%s: %.0f MB\n", c.name, peak.peakMB);
        EXPECT_EQ(storedBanks(folder / "shared-banks"), expected) << "the second store and the bank added";
    }

    apptest::SavedEnv savedUser{"LUMO_PREFS_USER"};
    apptest::SavedEnv savedLocal{"LUMO_PREFS_LOCAL"};
    fs::path root;
};

class EditorStoreReplacedPeaksEvery : public EditorStoreReplacedPeaks { };

TEST_P(EditorStoreReplacedPeaks, StayWithin256MB)
{
    runReplacement();
}

// The rest of the pairs: ten to fifteen seconds each, outside CI's budget.
TEST_P(EditorStoreReplacedPeaksEvery, DISABLED_StayWithin256MB)
{
    runReplacement();
}

std::vector<Replacement> replacements(bool inCI)
{
    std::vector<Replacement> out;
    for (const Replacement& c : Replacements)
        if (c.inCI == inCI)
            out.push_back(c);
    return out;
}

const auto caseName = [](const ::testing::TestParamInfo<Replacement>& info) {
    return lumo::testsupport::testNameOf(info.param.name);
};

INSTANTIATE_TEST_SUITE_P(Stores, EditorStoreReplacedPeaks, ::testing::ValuesIn(replacements(true)), caseName);
INSTANTIATE_TEST_SUITE_P(Stores, EditorStoreReplacedPeaksEvery, ::testing::ValuesIn(replacements(false)), caseName);

} // namespace replacedpeaks
} // namespace
} // namespace dravelhost::test
