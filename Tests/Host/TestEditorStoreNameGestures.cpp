// Stores whose size lies in the presets' names (StoreGestureRun.h: names of 60,000 bytes of ASCII
// widened by one CJK letter, of CJK letters and of emoji, each store at its cost or bytes bound),
// used as a user does in dravel-host processes whose peak resident size is read when they end.
// One editor picks a preset in the title bar's menu, then, in the preset manager, lists a bank,
// activates a preset, saves it to a file, saves the bank to a file, renames a preset, deletes one
// and loads the bank it saved. Two editors: one reads the menu and the manager's lists, another
// changes the store, and the first picks in its menu and adds a bank. Every process stays within
// 256 MB; what each gesture leaves is checked: the state activated, the files saved (a preset and
// a bank whose names and settings are those stored, the bank loading back into a store with room,
// through the product), the store with the one preset renamed and the one deleted, every other
// name whole. Resident sizes mean nothing under the sanitizers, where the tests skip.
#include "StoreGestureRun.h"
#include "ResidentSizeTest.h"

#include "CMemoryReader.h"
#include "CRecordFileRefusal.h"
#include "CWriteSeqBuffer.h"
#include "ManagerScript.h"
#include "TestAppDataFolders.h"
#include "TestCaseName.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace dravelhost::test {
namespace {
namespace namegestures {

using namespace lumo;
using namespace managerscript;
namespace fs = std::filesystem;
namespace sg = storegestures;

constexpr double PeakBoundMB = 256;
const char* const StoreFile = "user/Quenlor/Audio Plug-Ins/Dravel/shared-banks";
// The preset manager's buttons not in ManagerScript.h, and the title bar's menu.
const char* const BankLoad = "90 487";
const char* const BankSave = "137 487";
const char* const PresetSave = "453 487";

std::string bytesOf(const CAppData::CByteBuffer& buffer)
{
    return std::string(reinterpret_cast<const char*>(buffer.getPtr()), static_cast<size_t>(buffer.getCapacity()));
}

template <class Record>
std::string formOf(const Record& record)
{
    CWriteSeqBuffer out(1 << 16);
    EXPECT_EQ(record.exportData(out), 0);
    CAppData::CByteBuffer bytes;
    out.moveToBuffer(bytes);
    return bytesOf(bytes);
}

// The stored list, read whole; empty when it does not read.
CAudioPresetBank::CBankList storedList(const fs::path& file)
{
    CAudioPresetBank::CBankList banks;
    const std::string bytes = apptest::fileBytes(file);
    CMemoryReader reader(reinterpret_cast<const unsigned char*>(bytes.data()), static_cast<int>(bytes.size()));
    CAppData::CByteBuffer block;
    if (bytes.empty() || reader.readCompressedData(block, CAudioPresetBank::ListTag, CAudioPresetBank::MaxListFormBytes))
        return banks;
    CMemoryReader list(block);
    if (CAudioPresetBank::importList(list, banks) != 0)
        banks.clear();
    return banks;
}

// The name of the preset the state activated last, as its block holds it.
std::string stateName(const fs::path& file)
{
    const std::string bytes = apptest::fileBytes(file);
    CMemoryReader reader(reinterpret_cast<const unsigned char*>(bytes.data()), static_cast<int>(bytes.size()));
    CAppData::CByteBuffer block;
    CAudioPreset preset;
    if (bytes.empty() || reader.readCompressedData(block, CAudioPreset::FileTag, CAudioPreset::MaxFormBytes) ||
        preset.importBlock(block))
        return "<no state>";
    CAppData::CByteBuffer name;
    preset.name.convertToUTF8(name);
    return std::string(reinterpret_cast<const char*>(name.getPtr()));
}

std::string fullName(const sg::BankRun& run, int preset)
{
    return "Drvl:" + sg::presetName(run, preset);
}

// The form of bank k (from 0) of a store of the run, its presets as made but for those `edit`
// changes (a form, or empty for a preset deleted).
std::string editedBank(const sg::BankRun& run, int k, const std::function<std::string(int, const std::string&)>& edit)
{
    std::string presets;
    int count = 0;
    for (int p = 0; p < run.presets; ++p) {
        const std::string form = edit(p, sg::presetForm(sg::presetName(run, p), run.items, run.itemBytes));
        presets += form;
        count += form.empty() ? 0 : 1;
    }
    std::string out;
    storedform::putText(out, "Bank " + std::to_string(k + 1));
    storedform::putI32(out, count);
    return out + presets;
}

int bankCount(const sg::StoreKind& kind)
{
    int count = 0;
    for (const sg::BankRun& banks : kind.banks)
        count += banks.count;
    return count;
}

// The title bar's menu opened and shared bank `shared` shown in it; its preset `preset` picked.
Script menuShown(int shared)
{
    return sg::press(mainwindow::QuickPresets.centreX(), mainwindow::QuickPresets.centreY(), "wait 300") +
           sg::press(sg::MenuRowX, sg::MenuFirstBankY + shared * RowStep, "wait 300");
}

Script menuPicked(int shared, int preset)
{
    return sg::press(sg::MenuPresetX, sg::MenuFirstBankY + (shared + preset) * RowStep);
}

Script activated(int row)
{
    const std::string at = rowPoint(PresetRowX, row);
    return pickPreset(row) + Script{"press L " + at + " 2", "release L " + at, "frames 4"};
}

// A click on the preset row picked, and the wait after which its name editor opens.
Script renamed(int row, const std::string& name)
{
    return pickPreset(row) + pressAt(rowPoint(PresetRowX, row)) + Script{"wait 550"} + typed(name);
}

Script chosen(const fs::path& file, const char* button)
{
    return Script{"choose " + file.string()} + pressAt(button) + Script{"frames 4"};
}

Script awaited(const fs::path& go)
{
    return Script{"await " + go.string()};
}

// As large as the bounds let it be: within each, and within 1 % of the cost or the bytes.
void expectAtTheBounds(const std::string& list)
{
    const long long bytes = static_cast<long long>(list.size());
    const long long cost = sg::listCost(list);
    ASSERT_GE(cost, 0) << "the store reads";
    ASSERT_LE(bytes, CAudioPresetBank::MaxListFormBytes);
    ASSERT_LE(cost, CAudioPresetBank::MaxListCost);
    ASSERT_TRUE(cost * 100 > CAudioPresetBank::MaxListCost * 99 || bytes * 100 > CAudioPresetBank::MaxListFormBytes * 99LL)
        << "cost " << cost << ", bytes " << bytes;
}

class EditorStoreNameGestures : public ResidentSizeTest<::testing::TestWithParam<const sg::StoreKind*>> {
protected:
    EditorStoreNameGestures() : ResidentSizeTest("dravel-name-gestures") { }

    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(ResidentSizeTest::SetUp());
        if (IsSkipped())
            return;
        run = GetParam()->banks.front();
        long long items = 0;
        const std::string list = sg::listForm(*GetParam(), items);
        ASSERT_NO_FATAL_FAILURE(expectAtTheBounds(list));
        store = sg::compressed(list, CAudioPresetBank::ListTag);
    }

    fs::path hostPrefs() const { return prefs / "host"; }

    // Bank k (from 0) of the store as it was made.
    std::string bankForm(int k) const { return sg::bankForm("Bank " + std::to_string(k + 1), run); }
    // The form of one preset of the run as made.
    std::string presetForm(int p) const { return sg::presetForm(sg::presetName(run, p), run.items, run.itemBytes); }

    void expectWithin(const sg::HostPeak& peak, const char* who)
    {
        EXPECT_TRUE(peak.ok) << who << ": dravel-host ran";
        EXPECT_LE(peak.peakMB, PeakBoundMB) << who << ", " << GetParam()->name;
        RecordProperty(std::string(who) + " peakMB", std::to_string(peak.peakMB));
    }

    sg::BankRun run{0, 0, 0, 0};
    std::string store;
};

TEST_P(EditorStoreNameGestures, OneEditorStaysWithin256MBAndKeepsEverySetting)
{
    const fs::path presetFile = prefs / "saved.cpf";
    const fs::path bankFile = prefs / "saved.cbf";
    const fs::path state = prefs / "after.state";
    const Script events = menuShown(1) + menuPicked(1, 1) + openManager() + pickBank(0) + activated(0) +
                          chosen(presetFile, PresetSave) + chosen(bankFile, BankSave) + renamed(1, "Renamed") +
                          pickPreset(2) + confirmed(PresetDelete) + chosen(bankFile, BankLoad);
    expectWithin(sg::runHost(DRAVEL_TEST_HOST_PROGRAM, hostPrefs(), store, events, {"--save-state", state.string()}),
                 "the editor");
    // The bank saved loads back through the product into a store with room. Run before this
    // process reads anything large: a child's peak starts at its starter's.
    const fs::path empty = prefs / "empty";
    expectWithin(sg::runHost(DRAVEL_TEST_HOST_PROGRAM, empty, std::string(), openManager() + chosen(bankFile, BankLoad)),
                 "a load into an empty store");

    EXPECT_EQ(stateName(state), fullName(run, 0)) << "the preset activated last";
    CAudioPreset preset;
    ASSERT_EQ(preset.load(CString(presetFile.c_str())), 0) << "the preset saved";
    EXPECT_TRUE(formOf(preset) == presetForm(0)) << "the preset saved whole";
    // Read as the manager reads it into a store with room.
    CAudioPresetBank bank;
    CRecordFileRefusal why;
    ASSERT_EQ(bank.load(CString(bankFile.c_str()), CAudioPresetBank::MaxListCost, why), 0) << "the bank saved";
    EXPECT_TRUE(formOf(bank) == bankForm(0)) << "the bank saved whole";
    const CAudioPresetBank::CBankList loaded = storedList(empty / StoreFile);
    ASSERT_EQ(loaded.getCount(), 1);
    EXPECT_TRUE(formOf(loaded[0]) == bankForm(0)) << "loaded whole";

    // One preset renamed with its settings, one deleted, every other name whole; the bank loaded
    // again found no room at the bounds (or went below the first).
    std::string renamedForm;
    storedform::putText(renamedForm, "Drvl:Renamed");
    const std::string edited = editedBank(run, 0, [&](int p, const std::string& form) {
        return p == 2 ? std::string() : p == 1 ? renamedForm + form.substr(4 + fullName(run, 1).size()) : form;
    });
    const CAudioPresetBank::CBankList banks = storedList(hostPrefs() / StoreFile);
    const int count = bankCount(*GetParam());
    ASSERT_TRUE(banks.getCount() == count || banks.getCount() == count + 1) << banks.getCount();
    EXPECT_TRUE(formOf(banks[0]) == edited);
    if (banks.getCount() > count) {
        EXPECT_TRUE(formOf(banks[1]) == bankForm(0)) << "the bank loaded again";
    }
    EXPECT_TRUE(formOf(banks[banks.getCount() - 1]) == bankForm(count - 1));
}

class EditorStoreNameTwoEditors : public EditorStoreNameGestures {};

// Editor B reads its menu, editor A adds a bank, B picks a preset in the menu it read; B lists a
// bank in its manager, A deletes a preset of another bank, B adds a bank. Every change is kept.
TEST_P(EditorStoreNameTwoEditors, StayWithin256MBAndKeepEveryChange)
{
    const fs::path firstGo = prefs / "go-1";
    const fs::path secondGo = prefs / "go-2";
    const fs::path state = prefs / "after.state";
    sg::makeFolders(hostPrefs(), store);
    const Script b = menuShown(0) + awaited(firstGo) + menuPicked(0, 1) + openManager() + pickBank(0) +
                     awaited(secondGo) + pressAt(BankAdd) + typed("Mine");
    sg::AwaitingHost editor;
    ASSERT_TRUE(editor.start(DRAVEL_TEST_HOST_PROGRAM, hostPrefs(), b, {"--save-state", state.string()}));
    ASSERT_TRUE(editor.untilAwaiting(firstGo));
    expectWithin(sg::waitHost(sg::spawnHost(DRAVEL_TEST_HOST_PROGRAM, hostPrefs(), openManager() + pressAt(BankAdd) +
                                                                             typed("Other"))),
                 "the other editor's add");
    apptest::writeFileBytes(firstGo, "");
    ASSERT_TRUE(editor.untilAwaiting(secondGo));
    expectWithin(sg::waitHost(sg::spawnHost(DRAVEL_TEST_HOST_PROGRAM, hostPrefs(),
                                            openManager() + pickBank(1) + pickPreset(0) + confirmed(PresetDelete))),
                 "the other editor's delete");
    apptest::writeFileBytes(secondGo, "");
    expectWithin(editor.finish(), "the editor");
    EXPECT_EQ(stateName(state), fullName(run, 1)) << "the preset picked after the other's add";

    const CAudioPresetBank::CBankList banks = storedList(hostPrefs() / StoreFile);
    const int count = bankCount(*GetParam());
    ASSERT_EQ(banks.getCount(), count + 2);
    const std::string second = editedBank(run, 1, [](int p, const std::string& form) { return p == 0 ? std::string() : form; });
    EXPECT_TRUE(formOf(banks[1]) == second) << "the other's delete";
    for (int k = 0; k < count; ++k) {
        if (k != 1) {
            EXPECT_TRUE(formOf(banks[k]) == bankForm(k)) << k;
        }
    }
    EXPECT_EQ(banks[count].name, CString("Other"));
    EXPECT_EQ(banks[count + 1].name, CString("Mine"));
}

std::string storeName(const ::testing::TestParamInfo<const sg::StoreKind*>& info)
{
    return lumo::testsupport::testNameOf(info.param->name);
}

// A few stores at the bounds (each run takes seconds); BM_StoreGesture runs every gesture alone
// on every store, with one editor and two.
INSTANTIATE_TEST_SUITE_P(Stores, EditorStoreNameGestures,
                         ::testing::Values(&sg::WideAsciiNames, &sg::ThreeByteNames), storeName);
INSTANTIATE_TEST_SUITE_P(Stores, EditorStoreNameTwoEditors, ::testing::Values(&sg::ThreeByteNames), storeName);

} // namespace namegestures
} // namespace
} // namespace dravelhost::test
