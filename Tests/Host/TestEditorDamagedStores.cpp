// The stores the product's editor keeps in application data, each damaged at the block level
// before the editor opens (a flipped byte, a cut, a size field off by one, an empty file, a bad
// header): shared banks, the remembered bank and preset, the user's colour schemes, the colour
// theme and a global setting. Driven as a user would, through the main window's buttons, the
// preset manager, the settings window and the colour editor, every store keeps its damaged
// bytes in one copy beside it, logs one line naming that copy, tells the user once in a window
// where a window belongs to the store (the colour theme as the editor opens), and takes the next
// edit as a fresh store without touching the copy. A second damage of the shared banks is kept
// as a second copy. A shared-bank store that reads whole but holds more than a store may bring
// (written by an older version) is set aside in the same way, with the same message, and the
// banks it held stay in the copy.
// First: it names ::testing before the host's headers bring their own namespaces in.
#include "ProbedPopupTest.h"

#include "CAppData.h"
#include "CAudioPresetBank.h"
#include "CMemoryReader.h"
#include "CWriteSeqBuffer.h"
#include "bundle/ListProbe.h"
#include "TestCaseName.h"

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

namespace dravelhost::test {
namespace {

using namespace lumo;
namespace fs = std::filesystem;

// The preset manager's parts while it stands where it opens, in points from the editor's
// top-left; the rest in points from the top-left of the window they belong to.
constexpr Box ManagerBankAdd{4, 478, 28, 24};
constexpr double ManagerCloseX = 626, ManagerCloseY = 12;
constexpr double MessageWidth = 360, MessageHeight = 160;
constexpr double MessageCloseX = 305, MessageCloseY = 140;
// The settings window: the "Wheel steps lists" check box, the colour scheme's edit button.
constexpr double SettingsWheelOnListsX = 16, SettingsWheelOnListsY = 24 + 122 + 8;
constexpr double SettingsColorEditX = 96 + 232 + 14, SettingsColorEditY = 24 + 298 + 12;
// The colour editor: its scheme drop-down and the "Presets" button below it; the drop-down's
// second row; the presets window's "+" above its bottom edge.
constexpr double ColorSchemesX = 448 + 58, ColorSchemeMenuY = 292 + 12, ColorPresetsY = 292 + 28 + 12;
constexpr double SchemeMenuSecondRowY = 8 + 17;
constexpr double PresetsAddX = 4 + 14, PresetsAddFromBottom = 32 - 4 - 12;

constexpr int AdatTag = makeTag("adat");

struct StoredFile {
    const char* name; // the store as the user knows it
    const char* file; // below the user's Preferences folder
    int tag;
};

const StoredFile Stores[] = {
    {"shared banks", "Quenlor/Audio Plug-Ins/Dravel/shared-banks", CAudioPresetBank::ListTag},
    {"remembered selection", "Quenlor/Audio Plug-Ins/Dravel/preset-manager-selection", CAppData::StringTag},
    {"colour schemes", "Quenlor/uicolor-presets-user", CAudioPresetBank::ListTag},
    {"colour theme", "Quenlor/Audio Plug-Ins/Dravel/uicolor-palette", AdatTag},
    {"settings", "Quenlor/is-mouse-wheel-on-lists", CAppData::StringTag},
};

std::string stringPayload(const char* text)
{
    CWriteSeqBuffer out(64);
    EXPECT_EQ(out.writeString(CString(text)), 0);
    CAppData::CByteBuffer payload;
    out.moveToBuffer(payload);
    return std::string(reinterpret_cast<const char*>(payload.getPtr()), static_cast<size_t>(payload.getCapacity()));
}

// A bank list of one bank holding one preset, as the preset managers store it.
std::string bankListPayload(const char* bankName, const char* presetName)
{
    CAudioPresetBank::CBankList banks;
    CAudioPresetBank& bank = banks.add();
    bank.setName(CString(bankName));
    bank.presets.add().name = CString(presetName);
    CWriteSeqBuffer out(256);
    EXPECT_EQ(CAudioPresetBank::exportList(out, banks), 0);
    CAppData::CByteBuffer payload;
    out.moveToBuffer(payload);
    return std::string(reinterpret_cast<const char*>(payload.getPtr()), static_cast<size_t>(payload.getCapacity()));
}

// The bytes a store held before the damage.
std::string goodBlock(const StoredFile& store)
{
    const std::string name = store.name;
    if (name == "shared banks")
        return apptest::compressedBlock(bankListPayload("Stage", "DRVL:Lead"), store.tag);
    if (name == "colour schemes")
        return apptest::compressedBlock(bankListPayload("User", "UICL:Night"), store.tag);
    if (name == "colour theme")
        return apptest::compressedBlock(std::string(96, '\x5c'), store.tag);
    return apptest::compressedBlock(stringPayload(name == "settings" ? "false" : "2 0"), store.tag);
}

// Whether the file holds one block of the tag that reads whole.
bool readsAsBlock(const fs::path& file, int tag)
{
    const std::string bytes = apptest::fileBytes(file);
    if (bytes.empty())
        return false;
    CMemoryReader reader(reinterpret_cast<const unsigned char*>(bytes.data()), static_cast<int>(bytes.size()));
    CBuffer<unsigned char, 48> block;
    return reader.readCompressedData(block, tag) == 0;
}

class EditorDamagedStores : public ProductControlsTest,
                            public ::testing::WithParamInterface<lumo::apptest::BlockDamageCase> {
protected:
    EditorDamagedStores() : ProductControlsTest("dravel-damaged-stores") { }

    void beforeOpening() override
    {
        for (const StoredFile& store : Stores) {
            damaged.push_back(apptest::damagedBlock(goodBlock(store), GetParam().damage));
            apptest::writeFileBytes(file(store), damaged.back());
        }
    }

    fs::path file(const StoredFile& store) const { return prefs / "user" / store.file; }

    static std::string point(double x, double y) { return std::to_string(x) + " " + std::to_string(y); }

    void clickFront(double x, double y, int frames = 4)
    {
        ProductControlsTest::clickFront(x, y, "frames " + std::to_string(frames));
    }

    // The window in front is the message that a store could not be read: its button closes it.
    void closeMessage()
    {
        const size_t before = windowCount();
        clickFront(MessageCloseX, MessageCloseY);
        ASSERT_EQ(windowCount(), before - 1) << "a message was shown";
    }

    // Whether the window in front is the message that a store could not be read (its size).
    bool messageInFront()
    {
        const lumo::NativeRect frame = EditorSession::windowSystem().orderedWindows().front()->frame();
        return frame.width == MessageWidth * scale && frame.height == MessageHeight * scale;
    }

    // Opens the preset manager from the title bar; true when a message came with it (closed).
    bool openManager()
    {
        click(mainwindow::ManagerButton);
        // The message waits for the manager's window to be shown.
        session->advanceFrames(12);
        if (!messageInFront())
            return false;
        closeMessage();
        return true;
    }

    // The log lines naming a key's kept copy.
    static int keptLines(const Lines& log, const std::string& key, const fs::path& copy)
    {
        const std::string line =
            "Application data '" + key + "' could not be read; it was kept as '" + copy.string() + "'.";
        return static_cast<int>(
            std::count_if(log.begin(), log.end(), [&](const std::string& l) { return l.find(line) != std::string::npos; }));
    }

    // What was logged so far; the capture goes on for the checks at the end.
    Lines takeLog()
    {
        Lines lines = complaints.finish();
        EXPECT_TRUE(complaints.start());
        for (const std::string& line : lines)
            EXPECT_FALSE(namesSomethingMissing(line)) << line;
        return lines;
    }

    std::vector<std::string> damaged; // per store, in the order of Stores
};

TEST_P(EditorDamagedStores, EachStoreKeepsItsDamageAsideAndTakesTheNextEditFresh)
{
    // The colour theme is told as the editor opens, in a message as tall as the copy's name
    // makes it: its Close button lies as far above its bottom as in the others.
    session->advanceFrames(4);
    ASSERT_EQ(windowCount(), 2u) << "the damaged colour theme is told";
    const double messageHeight = EditorSession::windowSystem().orderedWindows().front()->frame().height / scale;
    clickFront(MessageCloseX, messageHeight - (MessageHeight - MessageCloseY));
    ASSERT_EQ(windowCount(), 1u) << "the message closed";
    // The preset manager: its banks and the remembered rows. The user hears of the banks once.
    EXPECT_TRUE(openManager()) << "the damaged banks are told";
    click(ManagerBankAdd);
    typeText("Rock");
    double left = 0, top = 0;
    frontOrigin(left, top);
    click(Box{left + ManagerCloseX - 8, top + ManagerCloseY - 8, 16, 16});
    ASSERT_EQ(windowCount(), 1u) << "the manager closed";

    // The settings window: a check box of a global setting, then the colour editor from it, a
    // scheme picked (the theme) and the user's schemes opened and added to.
    click(mainwindow::SettingsButton);
    ASSERT_EQ(windowCount(), 2u) << "the settings window";
    clickFront(SettingsWheelOnListsX, SettingsWheelOnListsY);
    clickFront(SettingsColorEditX, SettingsColorEditY);
    ASSERT_EQ(windowCount(), 3u) << "the colour editor";
    clickFront(ColorSchemesX, ColorSchemeMenuY, 12);
    ASSERT_EQ(windowCount(), 4u) << "the scheme drop-down";
    clickFront(ColorSchemesX - 448, SchemeMenuSecondRowY, 6);
    ASSERT_EQ(windowCount(), 3u) << "a scheme picked";
    clickFront(ColorSchemesX, ColorPresetsY);
    session->advanceFrames(8);
    ASSERT_TRUE(messageInFront()) << "the damaged colour schemes are told";
    ASSERT_NO_FATAL_FAILURE(closeMessage());
    ASSERT_EQ(windowCount(), 4u) << "the user's colour schemes";
    const double presetsHeight = EditorSession::windowSystem().orderedWindows().front()->frame().height / scale;
    clickFront(PresetsAddX, presetsHeight - PresetsAddFromBottom, 6);

    const Lines log = takeLog();
    for (size_t i = 0; i < std::size(Stores); ++i) {
        const StoredFile& store = Stores[i];
        SCOPED_TRACE(store.name);
        const fs::path copy = file(store).string() + CAppData::DamagedSuffix;
        EXPECT_EQ(apptest::fileBytes(copy), damaged[i]);
        EXPECT_FALSE(fs::exists(file(store).string() + CAppData::DamagedSuffix + "-2"));
        EXPECT_EQ(keptLines(log, file(store).filename().string(), copy), 1);
        EXPECT_TRUE(readsAsBlock(file(store), store.tag)) << "the edit stored afresh";
    }

    // The banks damaged again: the manager opened anew keeps a second copy and names it.
    const StoredFile& banks = Stores[0];
    const std::string second = apptest::damagedBlock(apptest::fileBytes(file(banks)), GetParam().damage);
    apptest::writeFileBytes(file(banks), second);
    EXPECT_TRUE(openManager()) << "the second damage is told";
    const fs::path first = file(banks).string() + CAppData::DamagedSuffix;
    const fs::path next = first.string() + "-2";
    EXPECT_EQ(apptest::fileBytes(first), damaged[0]);
    EXPECT_EQ(apptest::fileBytes(next), second);
    const Lines later = takeLog();
    EXPECT_EQ(keptLines(later, "shared-banks", next), 1);
    EXPECT_EQ(keptLines(later, "shared-banks", first), 0);
}

INSTANTIATE_TEST_SUITE_P(Damages, EditorDamagedStores, ::testing::ValuesIn(lumo::apptest::BlockDamages),
                         lumo::testsupport::NamedByCaseName());

// Shared-bank stores past what a store may bring, each after a first bank "Stage" holding one
// preset: the banks that follow it, and the presets each of them holds.
struct PastBoundsCase {
    const char* name;
    int banks;
    int presets;
};

const PastBoundsCase PastBounds[] = {
    {"a bank past a bank's bound", 1, CAudioPresetBank::MaxPresetCount + 1},
    {"more presets than a store holds", CAudioPresetBank::MaxListPresetCount / CAudioPresetBank::MaxPresetCount,
     CAudioPresetBank::MaxPresetCount},
    {"more banks than a store holds", CAudioPresetBank::MaxListBankCount, 0},
};

class EditorStoresPastTheBounds : public ProbedPopupTest, public ::testing::WithParamInterface<PastBoundsCase> {
protected:
    EditorStoresPastTheBounds() : ProbedPopupTest("dravel-stores-past-bounds") { }

    void beforeOpening() override
    {
        CAudioPresetBank::CBankList banks;
        banks.add().setName(CString("Stage"));
        banks[0].presets.add().name = CString("DRVL:Lead");
        for (int b = 0; b < GetParam().banks; ++b) {
            CAudioPresetBank& bank = banks.add();
            bank.setName(CString("Big"));
            for (int p = 0; p < GetParam().presets; ++p)
                bank.presets.add().name = CString("DRVL:Row");
        }
        CWriteSeqBuffer out(1 << 16);
        ASSERT_EQ(CAudioPresetBank::exportList(out, banks), 0);
        CAppData::CByteBuffer payload;
        out.moveToBuffer(payload);
        stored = apptest::compressedBlock(
            std::string(reinterpret_cast<const char*>(payload.getPtr()), static_cast<size_t>(payload.getCapacity())),
            CAudioPresetBank::ListTag);
        apptest::writeFileBytes(store(), stored);
    }

    fs::path store() const { return prefs / "user" / Stores[0].file; }

    // An attribute of the object at that path, long texts whole; empty when missing.
    std::string attr(const std::string& path, const char* name)
    {
        char text[2048] = "";
        auto probe = fixtureEntry<DravelProductAttrProc>(DRAVEL_PRODUCT_ATTR);
        return probe != nullptr && probe(session->instance()->editor(), path.c_str(), name, text, sizeof text) ? text : "";
    }

    // The rows of the manager's bank list, one a line.
    std::string bankRows(const std::string& manager)
    {
        char text[4096] = "";
        auto items = fixtureEntry<DravelListItemsProc>(DRAVEL_LIST_ITEMS);
        EXPECT_NE(items, nullptr);
        if (items == nullptr ||
            !items(session->instance()->editor(), (manager + ".c.banks.frame.value-list").c_str(), 0, text, sizeof text))
            return "<no list>";
        return text;
    }

    // The banks of the store file; -1 when it does not read as a list.
    int storedBankCount()
    {
        const std::string bytes = apptest::fileBytes(store());
        CMemoryReader reader(reinterpret_cast<const unsigned char*>(bytes.data()), static_cast<int>(bytes.size()));
        CBuffer<unsigned char, 48> block;
        if (reader.readCompressedData(block, CAudioPresetBank::ListTag) != 0)
            return -1;
        CMemoryReader list(block.getPtr(), block.getCapacity());
        CAudioPresetBank::CBankList banks;
        return CAudioPresetBank::importList(list, banks) == 0 ? banks.getCount() : -1;
    }

    std::string stored;
};

// The manager opened by its button tells the user, in the damaged-store message, which copy holds
// the banks; the copy holds every byte of the store, the banks within the bounds among them; the
// list shows no shared bank and the store starts afresh, and a bank added next leaves the copy as
// it was.
TEST_P(EditorStoresPastTheBounds, IsSetAsideWithTheDamagedStoreMessage)
{
    click(mainwindow::ManagerButton);
    session->advanceFrames(12);
    ASSERT_EQ(windowCount(), 3u) << "the manager and its message";
    char root[256] = "";
    auto last = fixtureEntry<DravelProductLastWindowProc>(DRAVEL_PRODUCT_LAST_WINDOW);
    ASSERT_NE(last, nullptr);
    ASSERT_TRUE(last(session->instance()->editor(), root, sizeof root));
    const std::string message = root;
    const std::string manager = message.substr(0, message.rfind('.'));
    const fs::path copy = store().string() + CAppData::DamagedSuffix;
    EXPECT_EQ(attr(message, "title"), "Preset banks");
    std::string shown = attr(message, "title-message");
    shown.erase(std::remove(shown.begin(), shown.end(), '\n'), shown.end());
    EXPECT_EQ(shown, "The preset banks could not be read. A new store was started; the old one is kept in" +
                         copy.parent_path().string() + "/as shared-banks.damaged.")
        << "the folder and the file on lines of their own";
    EXPECT_EQ(apptest::fileBytes(copy), stored) << "the banks are kept in the copy";
    EXPECT_EQ(bankRows(manager), "Session Bank\nFactory ROM\n");
    EXPECT_EQ(storedBankCount(), 0) << "a fresh store";

    double left = 0, top = 0;
    frontOrigin(left, top);
    click(Box{left + MessageCloseX - 8, top + MessageCloseY - 8, 16, 16});
    ASSERT_EQ(windowCount(), 2u) << "the message closed";
    click(ManagerBankAdd);
    run({"key R", "key o", "key c", "key k", "key return", "frames 4"});
    EXPECT_EQ(bankRows(manager), "Session Bank\nFactory ROM\nRock\n");
    EXPECT_EQ(storedBankCount(), 1) << "the bank added is stored";
    EXPECT_EQ(apptest::fileBytes(copy), stored) << "the copy is left as it was";
    EXPECT_FALSE(fs::exists(copy.string() + "-2"));
    int kept = 0;
    for (const std::string& line : complaints.finish())
        kept += line.find("Application data 'shared-banks' could not be read; it was kept as '" + copy.string() +
                          "'.") != std::string::npos
                    ? 1
                    : 0;
    EXPECT_TRUE(complaints.start());
    EXPECT_EQ(kept, 1) << "one log line names the copy";
}

INSTANTIATE_TEST_SUITE_P(Stores, EditorStoresPastTheBounds, ::testing::ValuesIn(PastBounds),
                         lumo::testsupport::NamedByCaseName());

} // namespace
} // namespace dravelhost::test
