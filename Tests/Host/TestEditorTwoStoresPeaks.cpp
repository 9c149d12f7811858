// One editor reading two large stores one after the other: the shared banks ("held items", the
// most memory items cost in all) and the user's colour schemes list ("bytes and cost", every byte
// a list brings), each as large as the bounds let it be (StoreGestureRun.h). What one store's
// reader took must be given back when its window closes, before the other's reader inflates:
// the settings (whose scheme drop-down reads the colour lists), closed, then the preset manager;
// and the manager, closed, then the settings, the colour editor and its presets window. The
// process is a dravel-host whose peak resident size is read from outside when it ends; it stays
// within 256 MB, and neither store is written but by a gesture that adds. Resident sizes mean
// nothing under the sanitizers, where the test skips.
//
// Both stores' windows open at once, in either order: the manager and the settings, whose
// drop-down holds the colour schemes' names and lets the store's block go; and the manager with
// the settings, the colour editor and its presets window, each manager holding its list by its
// names while it only shows it. With all of them open, a bank + and a bank Load in the manager
// read its list whole for the command (the colour presets window holds names alone meanwhile),
// and the banks stored before keep every setting.
//
// Measured (peak MB; while each manager held its records whole, in brackets): settings then
// manager 111 (197 to 201); manager then the colour presets 121 (196 to 201); manager then
// settings, both open, 114 (232); colour presets then manager, all open, 87 to 121 (281 to 300: the
// banks' records 121 MB, the colour schemes' 91 MB); manager then the colour presets, all open, 83
// (296); all open, then a bank + 207 to 208, a Load 206.
// Both lists of wide names (61,000 letters and one past Latin-1, 120 MB of names a list were it
// held whole), each manager holding its names cut: settings then manager 80, manager then the
// colour presets 85, manager then settings 80, colour presets then manager 88 (317 while the
// managers held whole names), manager then colour presets 88; all open, then a bank + 217, a Load
// 218.
// Each run takes 3 to 16 s on a loaded machine: the longer scripts are run by hand (DISABLED_).
#include "StoreGestureRun.h"
#include "ResidentSizeTest.h"

#include "CPresetManagerPick.h"

#include "TestAppDataFolders.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <ostream>
#include <string>
#include <unistd.h>
#include <vector>

namespace dravelhost::test {
namespace {
namespace twostorespeaks {

using namespace lumo;
namespace fs = std::filesystem;
namespace sg = storegestures;

constexpr double PeakBoundMB = 256;

// Where the presses land, in points of the editor's window, and the windows they open, as the
// host lists them once the script has run.
constexpr double SettingsX = 444, SettingsY = 16;            // the title bar's settings button
constexpr double SettingsCloseX = 417, SettingsCloseY = 136; // the settings window's close box
constexpr double ManagerX = 314, ManagerY = 16;              // the title bar's preset manager button
constexpr double ManagerCloseX = 625, ManagerCloseY = 154;   // the manager's close box
constexpr double ColorEditorX = 392, ColorEditorY = 458;     // the settings' colour editor button
constexpr double ColorPresetsX = 506, ColorPresetsY = 475;   // the colour editor's presets button
const char* const SettingsWindow = "380 x 398 at 50, 124";
const char* const ManagerWindow = "640 x 360 at 0, 143";
const char* const ColorEditorWindow = "572 x 360 at 0, 143";
const char* const ColorPresetsWindow = "400 x 360 at 86, 143";

// The user's colour schemes: a store's shape with the colour registry's names.
std::string colorSchemesFile(const sg::StoreKind& shape)
{
    long long items = 0;
    std::string list = sg::listForm(shape, items);
    for (size_t at = list.find("Drvl:"); at != std::string::npos; at = list.find("Drvl:", at + 5))
        list.replace(at, 5, "QLUS:");
    return sg::compressed(list, CAudioPresetBank::ListTag);
}

// What the shared banks hold once the script has run.
enum class EBanks {
    Unchanged,
    // a bank "R" added, or a bank Load told refused or landed; every bank stored before is kept
    // whole, settings and all
    Kept
};

struct Order {
    const char* name;
    std::vector<std::string> events;
    std::vector<const char*> openAtEnd;
    std::vector<const char*> closedAtEnd;
    const sg::StoreKind* colors = &sg::BytesAndCost;
    EBanks banks = EBanks::Unchanged;
    const sg::StoreKind* shared = &sg::HeldItems;
};

// The same gestures on both lists of the longest names the bounds accept, each held 32-bit
// (120 MB of names a list were it held whole): each manager holds them cut as its rows show them.
Order onWideNames(Order order)
{
    order.colors = &sg::WideAsciiNames;
    order.shared = &sg::WideAsciiNames;
    return order;
}

// The stored list's bank names (its presets' settings left unread) and the prints of its banks
// as stored; "" when it reads, else what went wrong.
std::string storedList(const std::string& file, std::vector<std::string>& names,
                       CPresetManagerPick::CListPrints& prints)
{
    CMemoryReader reader(reinterpret_cast<const unsigned char*>(file.data()), static_cast<int>(file.size()));
    CBuffer<unsigned char, 48> block;
    if (reader.readCompressedData(block, CAudioPresetBank::ListTag) != 0)
        return "<no store>";
    if (!prints.take(block.getPtr(), block.getCapacity()))
        return "<no whole list>";
    CMemoryReader list(block.getPtr(), block.getCapacity());
    CAudioPresetBank::CBankList banks;
    CAudioPresetBank::CBankList spare;
    if (CAudioPresetBank::importList(list, banks, spare, CAudioPreset::ItemFilter()) != 0)
        return "<damaged store>";
    for (int k = 0; k < banks.getCount(); ++k) {
        CBuffer<unsigned char, 48> utf8;
        banks[k].name.convertToUTF8(utf8);
        names.push_back(reinterpret_cast<const char*>(utf8.getPtr()));
    }
    return "";
}

std::vector<std::string> operator+(std::vector<std::string> a, const std::vector<std::string>& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

Order settingsThenManager()
{
    return {"settings closed, then the manager",
            sg::press(SettingsX, SettingsY, "wait 300") + sg::press(SettingsCloseX, SettingsCloseY) +
                sg::press(ManagerX, ManagerY, "frames 8"),
            {ManagerWindow},
            {SettingsWindow}};
}

// Both stores' windows open together, each holding what it shows: the manager its records, the
// settings' scheme drop-down the colour schemes' names.
Order managerThenSettingsBothOpen()
{
    return {"the manager, then the settings, both open",
            sg::press(ManagerX, ManagerY, "frames 8") + sg::press(SettingsX, SettingsY, "wait 300"),
            {ManagerWindow, SettingsWindow},
            {}};
}

// The colour presets window's records and the manager's together.
Order colorPresetsThenManagerAllOpen()
{
    return {"the settings, the colour editor and its presets, then the manager, all open",
            sg::press(SettingsX, SettingsY, "wait 300") + sg::press(ColorEditorX, ColorEditorY, "wait 300") +
                sg::press(ColorPresetsX, ColorPresetsY, "wait 300") + sg::press(ManagerX, ManagerY, "frames 8"),
            {SettingsWindow, ColorEditorWindow, ColorPresetsWindow, ManagerWindow},
            {}};
}

// The manager opened last, in front: its bank + and its Load with every window open.
Order colorPresetsThenManagerAdd()
{
    Order order = colorPresetsThenManagerAllOpen();
    order.name = "all open, then a bank + in the manager";
    order.events = order.events + sg::pressBox(sg::ManagerBankAdd) +
                   std::vector<std::string>{"key R", "key return", "frames 8"};
    order.colors = &sg::ItemsAndCost;
    order.banks = EBanks::Kept;
    return order;
}

Order colorPresetsThenManagerLoad(const std::string& bankFile)
{
    Order order = colorPresetsThenManagerAllOpen();
    order.name = "all open, then a bank Load in the manager";
    order.events = order.events + std::vector<std::string>{"choose " + bankFile} +
                   sg::pressBox(sg::ManagerBankLoad) + std::vector<std::string>{"frames 8"};
    order.colors = &sg::ItemsAndCost;
    order.banks = EBanks::Kept;
    return order;
}

// The manager first, behind the colour windows opened after it.
Order managerThenColorPresetsAllOpen()
{
    return {"the manager, then the settings, the colour editor and its presets, all open",
            sg::press(ManagerX, ManagerY, "frames 8") + sg::press(SettingsX, SettingsY, "wait 300") +
                sg::press(ColorEditorX, ColorEditorY, "wait 300") + sg::press(ColorPresetsX, ColorPresetsY, "wait 300"),
            {ManagerWindow, SettingsWindow, ColorEditorWindow, ColorPresetsWindow},
            {},
            &sg::ItemsAndCost};
}

Order managerThenColorPresets()
{
    return {"manager closed, then the colour presets",
            sg::press(ManagerX, ManagerY, "frames 8") + sg::press(ManagerCloseX, ManagerCloseY) +
                sg::press(SettingsX, SettingsY, "wait 300") + sg::press(ColorEditorX, ColorEditorY, "wait 300") +
                sg::press(ColorPresetsX, ColorPresetsY, "wait 300"),
            {SettingsWindow, ColorEditorWindow, ColorPresetsWindow},
            {ManagerWindow}};
}

class EditorTwoStoresPeaks : public ResidentSizeTest<> {
protected:
    EditorTwoStoresPeaks() : ResidentSizeTest("dravel-two-stores-peaks") { }

    void run(const Order& order)
    {
        // Made before the host starts, and let go: a child's peak begins at its parent's.
        std::string banks = sg::storeFile(*order.shared);
        std::string schemes = colorSchemesFile(*order.colors);
        ASSERT_FALSE(banks.empty());
        ASSERT_FALSE(schemes.empty());
        const fs::path hostPrefs = prefs / "host";
        const fs::path banksFile = sg::makeFolders(hostPrefs, banks) / "shared-banks";
        const fs::path schemesFile = hostPrefs / "user" / "Quenlor" / "uicolor-presets-user";
        apptest::writeFileBytes(schemesFile, schemes);
        const size_t banksBytes = banks.size();
        const size_t schemesBytes = schemes.size();
        const std::hash<std::string> print;
        const size_t banksPrint = print(banks);
        const size_t schemesPrint = print(schemes);
        std::vector<std::string> banksBefore;
        CPresetManagerPick::CListPrints printsBefore;
        if (order.banks != EBanks::Unchanged) {
            ASSERT_EQ(storedList(banks, banksBefore, printsBefore), "");
        }
        std::string().swap(banks);
        std::string().swap(schemes);

        const fs::path log = prefs / "host.out";
        std::FILE* out = std::fopen(log.c_str(), "w");
        ASSERT_NE(out, nullptr);
        const sg::HostPeak peak =
            sg::waitHost(sg::spawnHost(DRAVEL_TEST_HOST_PROGRAM, hostPrefs, order.events, {}, fileno(out)));
        std::fclose(out);
        ASSERT_TRUE(peak.ok) << "the editor ran";
        std::printf("%s: %.0f MB\n", order.name, peak.peakMB);
        RecordProperty("peakMB", std::to_string(peak.peakMB));
        EXPECT_LE(peak.peakMB, PeakBoundMB);

        // The presses reached what they were meant for: the windows left open are the last
        // store's readers, and the first store's window is closed.
        const std::string windows = apptest::fileBytes(log);
        for (const char* open : order.openAtEnd)
            EXPECT_NE(windows.find(open), std::string::npos) << open << " open at the end:\n" << windows;
        for (const char* closed : order.closedAtEnd)
            EXPECT_EQ(windows.find(closed), std::string::npos) << closed << " closed at the end:\n" << windows;

        // Reading is all that was done: both stores hold the bytes they held.
        std::string banksAfter = apptest::fileBytes(banksFile);
        const std::string schemesAfter = apptest::fileBytes(schemesFile);
        if (order.banks == EBanks::Unchanged) {
            EXPECT_TRUE(banksAfter.size() == banksBytes && print(banksAfter) == banksPrint) << "shared banks unchanged";
        } else {
            // The manager held the banks by their names: what it wrote holds every bank stored
            // before, in its place and with every setting, and at most the one bank it added.
            std::vector<std::string> names;
            CPresetManagerPick::CListPrints prints;
            ASSERT_EQ(storedList(banksAfter, names, prints), "");
            std::string().swap(banksAfter);
            ASSERT_GE(names.size(), banksBefore.size());
            ASSERT_LE(names.size(), banksBefore.size() + 1);
            std::vector<std::string> kept = names;
            std::vector<std::uint64_t> keptPrints = prints.banks;
            if (names.size() > banksBefore.size()) {
                const auto added = std::find_if(names.begin(), names.end(),
                                                [](const std::string& name) { return name == "R" || name == "Loaded"; });
                ASSERT_NE(added, names.end()) << "the bank added is the one the gesture made";
                keptPrints.erase(keptPrints.begin() + (added - names.begin()));
                kept.erase(kept.begin() + (added - names.begin()));
            }
            EXPECT_EQ(kept, banksBefore);
            EXPECT_TRUE(keptPrints == printsBefore.banks) << "every bank stored before keeps its presets' settings";
        }
        EXPECT_TRUE(schemesAfter.size() == schemesBytes && print(schemesAfter) == schemesPrint)
            << "colour schemes unchanged";
    }
};

TEST_F(EditorTwoStoresPeaks, SettingsClosedThenManagerStayWithin256MB)
{
    run(settingsThenManager());
}

TEST_F(EditorTwoStoresPeaks, DISABLED_ManagerClosedThenColorPresetsStayWithin256MB)
{
    run(managerThenColorPresets());
}

TEST_F(EditorTwoStoresPeaks, ManagerThenSettingsBothOpenStayWithin256MB)
{
    run(managerThenSettingsBothOpen());
}

TEST_F(EditorTwoStoresPeaks, ColorPresetsThenManagerAllOpenStayWithin256MB)
{
    run(colorPresetsThenManagerAllOpen());
}

TEST_F(EditorTwoStoresPeaks, ManagerThenColorPresetsAllOpenStayWithin256MB)
{
    run(managerThenColorPresetsAllOpen());
}

TEST_F(EditorTwoStoresPeaks, ABankAddWithAllOpenStaysWithin256MBAndKeepsEverySetting)
{
    run(colorPresetsThenManagerAdd());
}

TEST_F(EditorTwoStoresPeaks, DISABLED_ABankLoadWithAllOpenStaysWithin256MB)
{
    const fs::path bankFile = prefs / "largest.cbf";
    apptest::writeFileBytes(bankFile, sg::bankFile(sg::LargestBankFile));
    run(colorPresetsThenManagerLoad(bankFile.string()));
}

// Both lists of wide names at their bounds, in every order of opening their windows, and a bank +
// and a Load among them.
TEST_F(EditorTwoStoresPeaks, DISABLED_WideNamesSettingsClosedThenManagerStayWithin256MB)
{
    run(onWideNames(settingsThenManager()));
}

TEST_F(EditorTwoStoresPeaks, DISABLED_WideNamesManagerClosedThenColorPresetsStayWithin256MB)
{
    run(onWideNames(managerThenColorPresets()));
}

TEST_F(EditorTwoStoresPeaks, WideNamesManagerThenSettingsBothOpenStayWithin256MB)
{
    run(onWideNames(managerThenSettingsBothOpen()));
}

TEST_F(EditorTwoStoresPeaks, WideNamesColorPresetsThenManagerAllOpenStayWithin256MB)
{
    run(onWideNames(colorPresetsThenManagerAllOpen()));
}

TEST_F(EditorTwoStoresPeaks, WideNamesManagerThenColorPresetsAllOpenStayWithin256MB)
{
    run(onWideNames(managerThenColorPresetsAllOpen()));
}

TEST_F(EditorTwoStoresPeaks, DISABLED_WideNamesBankAddWithAllOpenStaysWithin256MBAndKeepsEverySetting)
{
    run(onWideNames(colorPresetsThenManagerAdd()));
}

TEST_F(EditorTwoStoresPeaks, DISABLED_WideNamesBankLoadWithAllOpenStaysWithin256MB)
{
    const fs::path bankFile = prefs / "largest.cbf";
    apptest::writeFileBytes(bankFile, sg::bankFile(sg::LargestBankFile));
    run(onWideNames(colorPresetsThenManagerLoad(bankFile.string())));
}

// Every pair of the stores the bounds accept, the shared banks one and the colour schemes the
// other, with every window of both open in either order: a sweep of 288 runs of 4 to 7 s, run by
// hand (a pair alone: --gtest_filter='*EveryPair*/wide_ASCII_names_by_held_items'). The 23 pairs
// with wide names on either side peak at 84 to 127 MB.
const sg::StoreKind* const EveryStore[] = {&sg::ItemsAndCost,  &sg::BytesAndCost,   &sg::HeldItems,
                                           &sg::TwoByteKeys,   &sg::ThreeByteKeys,  &sg::FourByteKeys,
                                           &sg::WideAsciiKeys, &sg::WideAsciiNames, &sg::TwoByteNames,
                                           &sg::ThreeByteNames, &sg::FourByteNames, &sg::AsciiNames};

struct StorePair {
    const sg::StoreKind* shared;
    const sg::StoreKind* colors;
};

void PrintTo(const StorePair& pair, std::ostream* out)
{
    *out << pair.shared->name << " by " << pair.colors->name;
}

std::vector<StorePair> everyPair()
{
    std::vector<StorePair> pairs;
    for (const sg::StoreKind* shared : EveryStore)
        for (const sg::StoreKind* colors : EveryStore)
            pairs.push_back({shared, colors});
    return pairs;
}

std::string pairName(const ::testing::TestParamInfo<StorePair>& info)
{
    std::string name = std::string(info.param.shared->name) + " by " + info.param.colors->name;
    for (char& c : name)
        if (std::isalnum(static_cast<unsigned char>(c)) == 0)
            c = '_';
    return name;
}

class EditorTwoStoresEveryPair : public EditorTwoStoresPeaks, public ::testing::WithParamInterface<StorePair> {};

TEST_P(EditorTwoStoresEveryPair, AllOpenInEitherOrderStayWithin256MB)
{
    for (Order order : {colorPresetsThenManagerAllOpen(), managerThenColorPresetsAllOpen()}) {
        SCOPED_TRACE(order.name);
        order.shared = GetParam().shared;
        order.colors = GetParam().colors;
        run(order);
    }
}

INSTANTIATE_TEST_SUITE_P(DISABLED_EveryPair, EditorTwoStoresEveryPair, ::testing::ValuesIn(everyPair()), pairName);

} // namespace twostorespeaks
} // namespace
} // namespace dravelhost::test
