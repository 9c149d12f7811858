// The shared banks never grow past what their store's readers take: a bank added past the bank
// count, a preset stored into a full bank or past the presets of all banks, an answer that no
// longer fits when it arrives, and any change that would take the store past its bytes (a new
// preset, a larger state over a preset, a loaded file, a longer name) is refused with a message
// saying what is full; nothing changes, in the lists or in the store. Just below a bound the same
// command adds and stores. A bank or preset that the store holds but a file could not is not saved
// to one: its readers would refuse that file.
#include "TestPresetManagerFixture.h"

#include "COutputSizeStream.h"

#include <cstring>
#include <functional>

namespace lumo::presetmanagertest {
namespace {

namespace fs = std::filesystem;

const std::string BanksFull = "There is no room: the preset manager keeps at most 256 banks. Delete a bank to make room.";
const std::string BankFull =
    "There is no room in this bank: a bank keeps at most 1024 presets. Delete a preset or choose another bank.";
const std::string ListFull = "There is no room: the list keeps at most 1024 presets. Delete a preset to make room.";
const std::string AllFull = "There is no room: the banks keep at most 4096 presets in all. Delete presets to make room.";
const std::string BytesFull = "There is no room: the banks keep at most 64 MB of presets in all. Delete presets to make room.";
const std::string CostFull = "There is no room: the presets of all banks, with the settings they store, fill the 144 MB of "
                             "memory the banks keep. Delete presets to make room.";

std::string message(const char* title, const std::string& text)
{
    return std::string("ui:win-message | ") + title + " | " + text;
}

class PresetManagerBounds : public PresetManagerTest {
protected:
    // Banks "B0", "B1", ... of which the first hold the counts given, presets "DRVL:P".
    static CAudioPresetBank::CBankList banksOf(int banks, const std::vector<int>& presets)
    {
        CAudioPresetBank::CBankList list;
        for (int k = 0; k < banks; ++k)
            list.add(makeBank(("B" + std::to_string(k)).c_str(), {}));
        int k = 0;
        for (int count : presets) {
            for (int i = 0; i < count; ++i)
                list[k].presets.add().name = CString("DRVL:P");
            ++k;
        }
        return list;
    }

    // The list stored as another instance would have stored it: exported into the file as it
    // is compressed.
    static void storeList(const CAudioPresetBank::CBankList& list)
    {
        COutputSizeStream size;
        ASSERT_EQ(CAudioPresetBank::exportList(size, list), 0);
        ASSERT_TRUE(AppDataLocal.setData(CString("shared-banks"), static_cast<int>(size.getSize()),
                                         [&](COutputStream& out) { return CAudioPresetBank::exportList(out, list); },
                                         nullptr, CAudioPresetBank::ListTag));
    }

    static fs::path storeFile()
    {
        return fs::path(AppDataLocal.getUserFolder().convertToASCII().getASCIIPtr()) / "shared-banks";
    }

    // The bank and preset counts of the store as a manager opened now reads them.
    std::vector<int> storedCounts()
    {
        std::vector<int> counts;
        CFixturePresetManager* reader = manager("reader");
        if (reader == nullptr)
            return counts;
        for (int k = 0; k < reader->getSharedBanks().getCount(); ++k)
            counts.push_back(reader->getSharedBanks()[k].getItemCount());
        reader->release();
        return counts;
    }

    static std::vector<int> countsOf(CPresetManager* m)
    {
        std::vector<int> counts;
        for (int k = 0; k < m->getSharedBanks().getCount(); ++k)
            counts.push_back(m->getSharedBanks()[k].getItemCount());
        return counts;
    }

    void rename(CTextView* list, int row, const char* text)
    {
        list->getEditor()->changeParagraph(row, CString(text));
        CObject::CAttributeMap params;
        params[CString("paragraph-index")] = row;
        EXPECT_EQ(firstLine(list->sendEvent(CString("paragraph-text-changed"), params, false)), "");
        settle();
    }
};

// Each growing command at a bound is refused at the click, before the engine is asked: a message
// names the bound, no request waits, the banks and rows stay and the store keeps its bytes. One
// below the bound the same command adds, and the store holds what the lists show.
TEST_F(PresetManagerBounds, GrowingCommandsStopAtTheBoundsAndAddBelowThem)
{
    struct Case {
        const char* what;
        int banks;
        std::vector<int> presets;
        int bankRow;
        int presetRow;
        const char* event;
        bool insert;
        std::string refusal; // empty: added and stored
        std::vector<int> storedAfter;
    };
    const std::vector<Case> cases{
        { "a bank past the bank count", 256, {}, 2, -1, "bank-add", false, message("Add bank", BanksFull), {} },
        { "a bank inserted past the bank count", 256, {}, 5, -1, "bank-add", true, message("Add bank", BanksFull), {} },
        { "the last bank the list takes", 255, {}, 2, -1, "bank-add", false, "", std::vector<int>(256, 0) },
        { "a preset past a full bank", 2, { 1024, 0 }, 2, -1, "preset-add", false, message("Add preset", BankFull), {} },
        { "a preset inserted into a full bank", 2, { 1024, 0 }, 2, 3, "preset-add", true, message("Add preset", BankFull),
          {} },
        { "a preset into the bank beside a full one", 2, { 1024, 0 }, 3, -1, "preset-add", false, "", { 1024, 1 } },
        { "a preset past the presets of all banks", 5, { 1024, 1024, 1024, 1024, 0 }, 6, -1, "preset-add", false,
          message("Add preset", AllFull), {} },
        { "the last preset a bank takes", 1, { 1023 }, 2, 0, "preset-add", true, "", { 1024 } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const CAudioPresetBank::CBankList list = banksOf(c.banks, c.presets);
        storeList(list);
        const Bytes before = fileBytes(storeFile());
        ASSERT_FALSE(before.empty());
        CFixturePresetManager* m = manager("pm");
        ASSERT_NE(m, nullptr);
        const std::vector<int> held = countsOf(m);
        click(m->getBankList(), c.bankRow);
        if (c.presetRow >= 0)
            click(m->getPresetList(), c.presetRow);
        const Items banksShown = bankRows(m);
        const Items presetsShown = presetRows(m);
        const int lastRequest = m->getLastRequestId();

        ASSERT_EQ(firstLine(run(m, c.event, { { "is-insert", c.insert ? "true" : "false" } })), "");
        if (!c.refusal.empty()) {
            // A preset's room is judged once the engine has answered, on the store read again:
            // the rows shown may be stale.
            if (std::string(c.event) != "preset-add") {
                EXPECT_EQ(m->popups, std::vector<std::string>{ c.refusal });
                EXPECT_EQ(m->getLastRequestId(), lastRequest) << "the engine is not asked";
            }
            settle();
            EXPECT_EQ(m->popups, std::vector<std::string>{ c.refusal });
            EXPECT_EQ(m->getPendingActions().getCount(), 0);
            EXPECT_EQ(countsOf(m), held);
            EXPECT_EQ(bankRows(m), banksShown);
            EXPECT_EQ(presetRows(m), presetsShown);
            EXPECT_EQ(fileBytes(storeFile()), before) << "the store is not written";
        } else {
            settle();
            EXPECT_EQ(m->popups, std::vector<std::string>{});
            EXPECT_EQ(countsOf(m), c.storedAfter);
            EXPECT_EQ(storedCounts(), c.storedAfter) << "what the store holds";
            EXPECT_EQ(bankRows(m).size(), c.storedAfter.size() + 2);
            if (std::string(c.event) == "preset-add") {
                EXPECT_EQ(presetRows(m).size(), static_cast<size_t>(c.storedAfter[static_cast<size_t>(c.bankRow - 2)]));
            }
        }
        m->release();
    }
}

// Two adds clicked while the bank had room for one: the first answer fills the bank, the second
// is refused when it arrives. Updating a preset of the full bank still works: it adds nothing.
TEST_F(PresetManagerBounds, AnAnswerThatNoLongerFitsIsRefused)
{
    storeList(banksOf(1, { 1023 }));
    CFixturePresetManager* m = manager("pm");
    ASSERT_NE(m, nullptr);
    click(m->getBankList(), 2);
    ASSERT_EQ(firstLine(run(m, "preset-add")), "");
    ASSERT_EQ(firstLine(run(m, "preset-add")), "");
    EXPECT_EQ(m->getPendingActions().getCount(), 2);
    EXPECT_EQ(m->popups, std::vector<std::string>{});
    settle();
    EXPECT_EQ(m->popups, std::vector<std::string>{ message("Add preset", BankFull) });
    EXPECT_EQ(m->getPendingActions().getCount(), 0);
    EXPECT_EQ(countsOf(m), std::vector<int>{ 1024 });
    EXPECT_EQ(presetRows(m).size(), 1024u);
    EXPECT_EQ(storedCounts(), std::vector<int>{ 1024 });
    EXPECT_EQ(str(m->getSharedBanks()[0][1023].name), "DRVL:Lead") << "the first answer";

    m->popups.clear();
    click(m->getPresetList(), 0);
    ASSERT_EQ(firstLine(run(m, "preset-replace")), "");
    settle();
    EXPECT_EQ(m->popups, std::vector<std::string>{});
    EXPECT_GT(m->getSharedBanks()[0][0].items.getCount(), 0) << "the engine's state over the preset";
    EXPECT_EQ(storedCounts(), std::vector<int>{ 1024 });
}

// A window without a bank list works on one list of presets, and says so when it is full.
TEST_F(PresetManagerBounds, AWindowWithoutABankListRefusesPastItsList)
{
    storeList(banksOf(1, { 1024 }));
    const Bytes before = fileBytes(storeFile());
    CFixturePresetManager* m = manager("pm", { { "test-bank-list", "false" } });
    ASSERT_NE(m, nullptr);
    ASSERT_EQ(presetRows(m).size(), 1024u);
    for (const char* insert : { "false", "true" }) {
        SCOPED_TRACE(insert);
        m->popups.clear();
        click(m->getPresetList(), 1);
        ASSERT_EQ(firstLine(run(m, "preset-add", { { "is-insert", insert } })), "");
        settle();
        EXPECT_EQ(m->popups, std::vector<std::string>{ message("Add preset", ListFull) });
        EXPECT_EQ(m->getPendingActions().getCount(), 0);
        EXPECT_EQ(countsOf(m), std::vector<int>{ 1024 });
        EXPECT_EQ(fileBytes(storeFile()), before);
    }
}

// The store's bytes are known once a change is made: a change that would take them past the
// bound is taken back before anything is shown or stored. The store is filled to its last byte,
// which its readers still take.
TEST_F(PresetManagerBounds, ChangesPastTheStoreBytesAreTakenBack)
{
    // Bank "Rock": sixteen presets of about 4 MB each (as many preset files would bring), then
    // "Small" without items; the first sized so that the stored form is exactly the bound.
    constexpr int Big = 16;
    constexpr int ItemBytes = 4 << 20;
    // As stored: a manager shows a list this large by its names alone.
    long long rockBytes = 0;
    long long big1Bytes = 0;
    const auto formBytes = [](const CAudioPresetBank::CBankList& list) {
        COutputSizeStream size;
        EXPECT_EQ(CAudioPresetBank::exportList(size, list), 0);
        return size.getSize();
    };
    {
        CAudioPresetBank::CBankList list;
        CAudioPresetBank& rock = list.add();
        rock.setName(CString("Rock"));
        for (int i = 0; i < Big; ++i)
            rock.presets.add().name = CString(("DRVL:Big" + std::to_string(i)).c_str());
        rock.presets.add().name = CString("DRVL:Small");
        CBuffer<unsigned char, 48, CLumoMemAllocator>& first = rock[0].items[CString("data")].data;
        const long long room = CAudioPresetBank::MaxListFormBytes - formBytes(list) - (Big - 1) * (4 + 4 + 4);
        ASSERT_GT(room, ItemBytes);
        for (int i = 0; i < Big; ++i) {
            CBuffer<unsigned char, 48, CLumoMemAllocator>& data = rock[i].items[CString("data")].data;
            data.allocinit(i == 0 ? static_cast<int>(room - (Big - 1) * static_cast<long long>(ItemBytes)) : ItemBytes);
            std::memset(data.getPtr(), 0, static_cast<size_t>(data.getCapacity()));
        }
        ASSERT_GT(first.getCapacity(), 0);
        ASSERT_EQ(formBytes(list), CAudioPresetBank::MaxListFormBytes);
        rockBytes = list[0].formBytes();
        big1Bytes = list[0][1].formBytes();
        storeList(list);
    }
    const Bytes full = fileBytes(storeFile());

    CAudioPreset filed;
    filed.name = CString("DRVL:Filed");
    const Bytes filedBytes = blockOf(filed, CAudioPreset::FileTag);
    std::ofstream(prefs.folder / "filed.cpf", std::ios::binary)
        .write(reinterpret_cast<const char*>(filedBytes.data()), static_cast<std::streamsize>(filedBytes.size()));

    CFixturePresetManager* m = manager("pm");
    ASSERT_NE(m, nullptr);
    click(m->getBankList(), 2);
    ASSERT_EQ(presetRows(m).size(), static_cast<size_t>(Big + 1));
    Items rows;
    for (int i = 0; i < Big; ++i)
        rows.push_back("Big" + std::to_string(i));
    rows.push_back("Small");
    ASSERT_EQ(presetRows(m), rows);

    struct Case {
        const char* what;
        std::function<void()> command;
        std::string refusal;
    };
    const std::vector<Case> cases{
        { "a longer preset name", [&] { rename(m->getPresetList(), 1, "Big1x"); }, message("Rename", BytesFull) },
        { "a longer bank name", [&] { rename(m->getBankList(), 2, "Rocky"); }, message("Rename", BytesFull) },
        { "a new bank", [&] { EXPECT_EQ(firstLine(run(m, "bank-add")), ""); }, message("Add bank", BytesFull) },
        { "the engine's state as a new preset",
          [&] {
              click(m->getPresetList(), 0);
              EXPECT_EQ(firstLine(run(m, "preset-add", { { "is-insert", "true" } })), "");
          },
          message("Add preset", BytesFull) },
        { "the engine's state over a preset without items",
          [&] {
              click(m->getPresetList(), Big);
              EXPECT_EQ(firstLine(run(m, "preset-replace")), "");
          },
          message("Update preset", BytesFull) },
        { "a preset file",
          [&] {
              const std::string folder = prefs.folder.string() + "/";
              EXPECT_EQ(firstLine(run(m, "perform-preset-load", { { "path", folder.c_str() }, { "filename", "filed.cpf" } })),
                        "");
          },
          message("Preset file load", "File \"filed.cpf\": " + BytesFull) },
        // The store holds more than one file takes: saved, such a file could never be loaded.
        { "the bank to a bank file",
          [&] {
              const std::string folder = prefs.folder.string() + "/";
              EXPECT_EQ(firstLine(run(m, "perform-bank-save", { { "path", folder.c_str() }, { "filename", "rock.cbf" } })),
                        "");
              EXPECT_FALSE(fs::exists(prefs.folder / "rock.cbf"));
          },
          message("Bank file save", "This bank takes " + str(CRecordFileRefusal::megabytes(rockBytes)) +
                                        ", more than a bank file holds (" +
                                        std::to_string(CAudioPresetBank::MaxFormBytes >> 20) + " MB). Nothing was written.") },
        { "a preset of about 4 MB to a preset file",
          [&] {
              click(m->getPresetList(), 1);
              const std::string folder = prefs.folder.string() + "/";
              EXPECT_EQ(firstLine(run(m, "perform-preset-save", { { "path", folder.c_str() }, { "filename", "big.cpf" } })),
                        "");
              EXPECT_FALSE(fs::exists(prefs.folder / "big.cpf"));
          },
          message("Preset file save", "This preset takes " +
                                          str(CRecordFileRefusal::megabytes(big1Bytes)) +
                                          ", more than a preset file holds (4 MB). Nothing was written.") },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        m->popups.clear();
        c.command();
        settle();
        EXPECT_EQ(m->popups, std::vector<std::string>{ c.refusal });
        EXPECT_EQ(m->getPendingActions().getCount(), 0);
        EXPECT_EQ(bankRows(m), (Items{ "Session Bank", "Factory ROM", "Rock" }));
        EXPECT_EQ(presetRows(m), rows) << "the rows show what is stored";
        ASSERT_EQ(countsOf(m), std::vector<int>{ Big + 1 });
        EXPECT_EQ(m->getSharedBanks()[0][Big].items.getCount(), 0);
        EXPECT_TRUE(fileBytes(storeFile()) == full) << "the store is not written";
    }
}

// Within the counts and the bytes, a store may still cost more in memory than it may hold: the
// items and the bytes together. With one byte of room left, a longer bank name by one letter is
// stored, and from then on every change that adds a byte (a new bank, a longer name) is taken
// back and told while the store keeps its bytes.
TEST_F(PresetManagerBounds, ChangesPastTheStoreCostAreTakenBack)
{
    // Bank "Rock": "Big" with one item filling the bytes, then presets of 4000 empty items, so that
    // the store costs its bound less one byte; "Spare", without items, last.
    constexpr int ItemCount = 96000;
    constexpr int PerPreset = 4000;
    CAudioPresetBank::CBankList list;
    CAudioPresetBank& rock = list.add();
    rock.setName(CString("Rock"));
    rock.presets.add().name = CString("DRVL:Big");
    for (int left = ItemCount - 1, p = 0; left > 0; left -= PerPreset, ++p) {
        CAudioPreset& preset = rock.presets.add();
        preset.name = CString(("DRVL:Many" + std::to_string(p)).c_str());
        for (int i = 0; i < std::min(left, PerPreset); ++i)
            preset.items[CString(("k" + std::to_string(100000 + i)).c_str())];
    }
    rock.presets.add().name = CString("DRVL:Spare");
    const int presets = rock.getItemCount();
    COutputSizeStream size;
    ASSERT_EQ(CAudioPresetBank::exportList(size, list), 0);
    // The filler item "data" costs its key, its length field and its bytes in the form, and its
    // key, its bytes and its node once read: two a byte of it. A byte more of a name costs two.
    const long long held = CAudioPresetBank::heldBytes(list);
    const long long filler =
        (CAudioPresetBank::MaxListCost - 2 - size.getSize() - held - (4 + 4 + 4) - (4 + CAudioPreset::ItemHeldBytes)) / 2;
    CBuffer<unsigned char, 48, CLumoMemAllocator>& data = rock[0].items[CString("data")].data;
    data.allocinit(static_cast<int>(filler));
    std::memset(data.getPtr(), 0, static_cast<size_t>(filler));
    ASSERT_EQ(CAudioPresetBank::countItems(list), ItemCount);
    const long long cost = CAudioPresetBank::listCost(4 + rock.formBytes(), CAudioPresetBank::heldBytes(list));
    ASSERT_LE(cost, CAudioPresetBank::MaxListCost - 2) << "room for a byte";
    ASSERT_GT(cost, CAudioPresetBank::MaxListCost - 4) << "not for two";
    ASSERT_LE(4 + rock.formBytes(), CAudioPresetBank::MaxListFormBytes);
    storeList(list);
    list.clear();

    CFixturePresetManager* m = manager("pm");
    ASSERT_NE(m, nullptr);
    ASSERT_EQ(bankRows(m), (Items{ "Session Bank", "Factory ROM", "Rock" })) << "the store reads";
    click(m->getBankList(), 2);
    ASSERT_EQ(presetRows(m).size(), static_cast<size_t>(presets));

    struct Case {
        const char* what;
        std::function<void()> command;
        // The refusal, or empty for a change that is stored.
        std::string refusal;
        const char* bank;
    };
    const std::vector<Case> cases{
        { "a new bank", [&] { EXPECT_EQ(firstLine(run(m, "bank-add")), ""); }, message("Add bank", CostFull), "Rock" },
        { "a bank name longer by the byte left", [&] { rename(m->getBankList(), 2, "Rocky"); }, "", "Rocky" },
        { "a longer preset name", [&] { rename(m->getPresetList(), presets - 1, "Spares"); },
          message("Rename", CostFull), "Rocky" },
        { "a longer bank name", [&] { rename(m->getBankList(), 2, "Rockys"); }, message("Rename", CostFull), "Rocky" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Bytes before = fileBytes(storeFile());
        m->popups.clear();
        c.command();
        settle();
        EXPECT_EQ(m->popups, c.refusal.empty() ? std::vector<std::string>{} : std::vector<std::string>{ c.refusal });
        EXPECT_EQ(bankRows(m), (Items{ "Session Bank", "Factory ROM", c.bank }));
        ASSERT_EQ(countsOf(m), std::vector<int>{ presets });
        EXPECT_EQ(presetRows(m).back(), "Spare");
        EXPECT_EQ(fileBytes(storeFile()) == before, !c.refusal.empty()) << "stored only when not refused";
    }
}

} // namespace
} // namespace lumo::presetmanagertest
