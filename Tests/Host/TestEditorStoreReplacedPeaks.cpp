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
#include "ResidentSizeTest.h"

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

class EditorStoreReplacedPeaks : public ResidentSizeTest<::testing::TestWithParam<Replacement>> {
protected:
    EditorStoreReplacedPeaks() : ResidentSizeTest("dravel-replaced-peaks") { }

    void runReplacement()
    {
        const Replacement& c = GetParam();
        const fs::path second = prefs / "second";
        std::string expected;
        // Made before the host starts, and let go: a child's peak begins at its parent's.
        std::string first = sg::storeFile(*c.first);
        {
            const std::string bytes = sg::storeFile(*c.second);
            apptest::writeFileBytes(second, bytes);
            const fs::path probe = prefs / "probe";
            apptest::writeFileBytes(probe, bytes);
            expected = sg::storedBankCounts(probe) + "R 0\n";
        }
        const fs::path folder = sg::makeFolders(prefs / "host", first);
        std::string().swap(first);
        const fs::path go = prefs / "go";
        std::vector<std::string> events = sg::managerOpening();
        events.push_back("await " + go.string());
        const std::vector<std::string> add = sg::pressBox(sg::ManagerBankAdd);
        events.insert(events.end(), add.begin(), add.end());
        events.insert(events.end(), {"key R", "key return", "frames 8"});

        sg::AwaitingHost host;
        ASSERT_TRUE(host.start(DRAVEL_TEST_HOST_PROGRAM, prefs / "host", events));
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
        EXPECT_EQ(sg::storedBankCounts(folder / "shared-banks"), expected) << "the second store and the bank added";
    }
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
