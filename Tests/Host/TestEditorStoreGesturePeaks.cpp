// Every gesture of the product's editor on the largest shared-bank stores the bounds accept keeps
// the process within 256 MB: on a store of every item, on a store of every byte a store brings
// (each with what its cost leaves of the other) and on stores of keys of 2-, 3- and 4-byte
// characters and of ASCII widened by one Cyrillic letter (StoreGestureRun.h), one dravel-host
// process opens the editor, opens the title bar's preset menu and picks a shared preset in it,
// opens the preset manager, activates a preset there, saves a bank to a file, adds a bank and
// loads the largest bank file; its peak resident size is read when it ends (BM_StoreGesture
// reports each gesture's own, on these stores and more). Gestures are checked by what they leave:
// the file saved holds the bank, and the store holds the bank added. A bank of wide keys loaded
// again and again fills the store to its cost within the same bound. Resident sizes mean nothing
// under the sanitizers, where the test skips.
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

using namespace lumo;
namespace fs = std::filesystem;
namespace sg = storegestures;

constexpr double GesturesPeakBoundMB = 256;

class EditorStoreGesturePeaks : public ResidentSizeTest<::testing::TestWithParam<const sg::StoreKind*>> {
protected:
    EditorStoreGesturePeaks() : ResidentSizeTest("dravel-gesture-peaks") { }
};

TEST_P(EditorStoreGesturePeaks, StayWithin256MB)
{
    const sg::StoreKind& kind = *GetParam();
    std::string store;
    {
        long long items = 0;
        const std::string list = sg::listForm(kind, items);
        // As large as the bounds let it be: within each, and within 1 % of its cost.
        ASSERT_LE(static_cast<long long>(list.size()), CAudioPresetBank::MaxListFormBytes);
        ASSERT_LE(items, CAudioPresetBank::MaxListItemCount);
        const long long cost = sg::listCost(list);
        ASSERT_GE(cost, 0) << "the store reads";
        ASSERT_LE(cost, CAudioPresetBank::MaxListCost);
        ASSERT_GT(cost * 100, CAudioPresetBank::MaxListCost * 99);
        store = sg::compressed(list, CAudioPresetBank::ListTag);
    }
    const fs::path bankFile = prefs / "largest.cbf";
    apptest::writeFileBytes(bankFile, sg::bankFile(sg::LargestBankFile));
    const fs::path saved = prefs / "saved.cbf";

    std::vector<std::string> events;
    bool managerOpen = false;
    for (const sg::Gesture& gesture : sg::gestures(bankFile.string(), saved.string())) {
        if (gesture.inManager && !managerOpen) {
            const std::vector<std::string> opening = sg::managerOpening();
            events.insert(events.end(), opening.begin(), opening.end());
            managerOpen = true;
        }
        // The menu's gestures leave it closed by the pick, or close it by its button.
        events.insert(events.end(), gesture.events.begin(), gesture.events.end());
        if (std::string(gesture.name) == "menu")
            events.insert(events.end(), gesture.events.begin(), gesture.events.end());
    }
    const sg::HostPeak peak = sg::runHost(DRAVEL_TEST_HOST_PROGRAM, prefs / "host", store, events);
    ASSERT_TRUE(peak.ok) << "dravel-host ran";
    EXPECT_LE(peak.peakMB, GesturesPeakBoundMB) << kind.name;
    RecordProperty("peakMB", std::to_string(peak.peakMB));

    CAudioPresetBank bank;
    ASSERT_EQ(bank.load(CString(saved.c_str())), 0) << "the bank saved";
    EXPECT_EQ(bank.getItemCount(), kind.banks.front().presets);
    const std::string stored = sg::storedBankCounts(prefs / "host/user/Quenlor/Audio Plug-Ins/Dravel/shared-banks");
    ASSERT_GE(stored.size(), 4u);
    EXPECT_EQ(stored.substr(stored.size() - 4), "R 0\n") << "the bank added, last; the bank file refused";
}

// A bank file of 4 presets of 64 keys of 61,440 bytes of Cyrillic letters (15.7 MB of form, 31 MB
// once read) loaded again and again with the manager's bank Load, from no store: three loads fit
// the store's cost, the fourth is refused with a message, and the process stays within 256 MB.
TEST_F(EditorStoreGesturePeaks, RepeatedLoadsOfAWideBankStayWithin256MB)
{
    const fs::path bankFile = prefs / "wide.cbf";
    apptest::writeFileBytes(bankFile, sg::bankFile(sg::BankRun{1, 4, 64, 0, sg::repeated("\xD0\x96", 30717)}));
    const sg::Gesture load = sg::gestures(bankFile.string(), (prefs / "saved.cbf").string()).back();
    std::vector<std::string> events = sg::managerOpening();
    for (int times = 0; times < 4; ++times)
        events.insert(events.end(), load.events.begin(), load.events.end());
    const sg::HostPeak peak = sg::runHost(DRAVEL_TEST_HOST_PROGRAM, prefs / "host", std::string(), events);
    ASSERT_TRUE(peak.ok) << "dravel-host ran";
    EXPECT_LE(peak.peakMB, GesturesPeakBoundMB);
    RecordProperty("peakMB", std::to_string(peak.peakMB));
    EXPECT_EQ(sg::storedBankCounts(prefs / "host/user/Quenlor/Audio Plug-Ins/Dravel/shared-banks"),
              "Loaded 4\nLoaded 4\nLoaded 4\n")
        << "three loads stored, the fourth refused";
}

INSTANTIATE_TEST_SUITE_P(Stores, EditorStoreGesturePeaks,
                         ::testing::Values(&sg::ItemsAndCost, &sg::BytesAndCost, &sg::TwoByteKeys, &sg::ThreeByteKeys,
                                           &sg::FourByteKeys, &sg::WideAsciiKeys),
                         [](const ::testing::TestParamInfo<const sg::StoreKind*>& info) {
                             return lumo::testsupport::testNameOf(info.param->name);
                         });

} // namespace
} // namespace dravelhost::test
