// What the product's editor tells of a shared-bank store or a bank file it cannot read, driven as
// a user does. Met first by the title bar's preset menu (a store one item past what a store
// brings, a bank named by a negative length, or a block that does not read): the menu shows no
// shared bank, the store is set aside with every byte and the damaged-store message names the
// copy, once: neither the menu opened again nor the preset manager tells it again. A bank file
// holding a key of negative length is refused at the manager's Load. Under a long preferences
// path the message still names the copy whole on its last line: the folder loses its middle, not
// its end.
// First: it names ::testing before the host's headers bring their own namespaces in.
#include "DrawnControlFinder.h"

#include "CAppData.h"
#include "CAudioPresetBank.h"
#include "SnapshotFolder.h"
#include "StoredFormBytes.h"
#include "bundle/ListProbe.h"
#include "TestCaseName.h"

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace dravelhost::test {
namespace {

using namespace lumo;
namespace fs = std::filesystem;

const char* const MessagesStore = "Quenlor/Audio Plug-Ins/Dravel/shared-banks";
const char* const MessagesMenuList = "ui.main-window.title-frame.button-popup-presets-quick.dynlist-presets";
// The message window: its size and its button, in units from its top-left; its text's area.
constexpr double MessagesWindowWidth = 360, MessagesWindowHeight = 160;
constexpr double MessagesCloseX = 305, MessagesCloseY = 140;
constexpr Box MessagesTextArea{0, 24, 360, 90};

using storedform::putI32;
using storedform::putText;

// A preset of `items` empty items under ascending keys.
std::string messagesEmptyItemsPreset(const std::string& name, int items)
{
    std::string out;
    putText(out, name);
    putI32(out, items);
    for (int i = 0; i < items; ++i) {
        putText(out, "k" + std::to_string(100000 + i));
        putI32(out, 0);
    }
    return out;
}

// Four banks whose presets hold every item a store brings, then a bank of one preset of one
// item: one item past the store's bound, within every other.
std::string messagesOnePastTheItems()
{
    constexpr int PerPreset = CAudioPreset::MaxItemCount;
    constexpr int Presets = CAudioPresetBank::MaxBankItemCount / PerPreset;
    constexpr int Banks = CAudioPresetBank::MaxListItemCount / CAudioPresetBank::MaxBankItemCount;
    const std::string full = messagesEmptyItemsPreset("DRVL:Full", PerPreset);
    std::string list;
    putI32(list, Banks + 1);
    for (int b = 0; b < Banks; ++b) {
        putText(list, "Full " + std::to_string(b + 1));
        putI32(list, Presets);
        for (int p = 0; p < Presets; ++p)
            list += full;
    }
    putText(list, "Last");
    putI32(list, 1);
    list += messagesEmptyItemsPreset("DRVL:One more", 1);
    return apptest::compressedBlock(list, CAudioPresetBank::ListTag);
}

// A store of two banks, the second named by a length of -1 (no writer puts one).
std::string messagesNegativeBankName()
{
    std::string list;
    putI32(list, 2);
    putText(list, "Stage");
    putI32(list, 1);
    list += messagesEmptyItemsPreset("DRVL:Lead", 2);
    putI32(list, -1);
    putI32(list, 0);
    return apptest::compressedBlock(list, CAudioPresetBank::ListTag);
}

struct UnreadStore {
    const char* name;
    std::string (*bytes)();
};

const UnreadStore UnreadStores[] = {
    {"one item past the store's bound", messagesOnePastTheItems},
    {"a bank name of negative length", messagesNegativeBankName},
    {"a block that does not read", [] { return std::string("not a store of banks"); }},
};

class EditorStoreMessages : public DrawnControlTest {
protected:
    EditorStoreMessages() : DrawnControlTest("dravel-store-messages") { }

    fs::path storeIn(const fs::path& user) const { return user / MessagesStore; }

    bool messageInFront()
    {
        const NativeRect frame = EditorSession::windowSystem().orderedWindows().front()->frame();
        return frame.width == MessagesWindowWidth * scale && frame.height == MessagesWindowHeight * scale;
    }

    // The message in front: its title and text; then closed by its button.
    void takeMessage(std::string& title, std::string& text)
    {
        char root[256] = "";
        auto last = fixtureEntry<DravelProductLastWindowProc>(DRAVEL_PRODUCT_LAST_WINDOW);
        ASSERT_NE(last, nullptr);
        ASSERT_TRUE(last(session->instance()->editor(), root, sizeof root));
        title = longAttr(root, "title");
        text = longAttr(root, "title-message");
        const size_t before = windowCount();
        clickFront(MessagesCloseX, MessagesCloseY);
        ASSERT_EQ(windowCount(), before - 1) << "the message closed";
    }

    std::string longAttr(const std::string& path, const char* name)
    {
        char text[4096] = "";
        auto probe = fixtureEntry<DravelProductAttrProc>(DRAVEL_PRODUCT_ATTR);
        return probe != nullptr && probe(session->instance()->editor(), path.c_str(), name, text, sizeof text)
                   ? text
                   : "<missing>";
    }

    // The rows of the menu's first list, one a line.
    std::string menuRows()
    {
        char text[4096] = "";
        auto items = fixtureEntry<DravelListItemsProc>(DRAVEL_LIST_ITEMS);
        EXPECT_NE(items, nullptr);
        if (items == nullptr || !items(session->instance()->editor(), MessagesMenuList, 0, text, sizeof text))
            return "<no list>";
        return text;
    }

    // The menu opened by a press on its button; what opened with it stays open.
    void openMenu()
    {
        click(mainwindow::QuickPresets);
        session->advanceFrames(8);
    }

    // The lines of a text.
    static std::vector<std::string> linesOf(const std::string& text)
    {
        std::vector<std::string> lines;
        for (size_t from = 0; from <= text.size();) {
            const size_t end = std::min(text.find('\n', from), text.size());
            lines.push_back(text.substr(from, end - from));
            from = end + 1;
        }
        return lines;
    }
};

class EditorStoreMetByTheMenu : public EditorStoreMessages, public ::testing::WithParamInterface<UnreadStore> {
protected:
    void beforeOpening() override
    {
        bytes = GetParam().bytes();
        apptest::writeFileBytes(storeIn(prefs / "user"), bytes);
    }

    std::string bytes;
};

TEST_P(EditorStoreMetByTheMenu, IsSetAsideAndToldOnce)
{
    const fs::path store = storeIn(prefs / "user");
    const fs::path copy = store.string() + CAppData::DamagedSuffix;
    openMenu();
    ASSERT_TRUE(messageInFront()) << "the damaged-store message, over the menu";
    std::string title, text;
    ASSERT_NO_FATAL_FAILURE(takeMessage(title, text));
    EXPECT_EQ(title, "Preset banks");
    // The sentence, the copy's folder on lines of their own (each of at most 42 characters, cut
    // after a "/"), its name.
    const std::vector<std::string> lines = linesOf(text);
    ASSERT_GE(lines.size(), 3u) << text;
    EXPECT_EQ(lines.front(), "The preset banks could not be read. They are kept in");
    EXPECT_EQ(lines.back(), "as shared-banks.damaged.");
    std::string folder;
    for (size_t i = 1; i + 1 < lines.size(); ++i) {
        EXPECT_LE(lines[i].size(), 42u) << lines[i];
        EXPECT_EQ(lines[i].back(), '/') << lines[i];
        folder += lines[i];
    }
    EXPECT_EQ(folder, copy.parent_path().string() + "/");
    EXPECT_FALSE(fs::exists(store));
    EXPECT_TRUE(apptest::fileBytes(copy) == bytes) << "every byte kept";
    EXPECT_EQ(windowCount(), 1u) << "the menu closed with the message";

    // Opened again, the menu shows the programs and the factory presets only, and says nothing.
    openMenu();
    EXPECT_FALSE(messageInFront());
    EXPECT_EQ(menuRows(), "Session Bank\nFactory ROM\n");
    click(mainwindow::QuickPresets);
    ASSERT_EQ(windowCount(), 1u) << "the menu closed by its button";
    // Nor does the preset manager.
    click(mainwindow::ManagerButton);
    session->advanceFrames(12);
    EXPECT_EQ(windowCount(), 2u) << "the manager alone";
    EXPECT_TRUE(apptest::fileBytes(copy) == bytes);
    EXPECT_FALSE(fs::exists(copy.string() + "-2"));
}

INSTANTIATE_TEST_SUITE_P(Stores, EditorStoreMetByTheMenu, ::testing::ValuesIn(UnreadStores),
                         lumo::testsupport::NamedByCaseName());

// A bank file whose second preset holds a key of length -1: the manager's bank Load refuses it
// with the file-load message, and the store keeps what it held.
TEST_F(EditorStoreMessages, ABankFileWithANegativeKeyLengthIsRefusedAtLoad)
{
    constexpr Box MessagesBankAdd{4, 478, 28, 24};
    constexpr Box MessagesBankLoad{68, 478, 44, 24};
    click(mainwindow::ManagerButton);
    session->advanceFrames(8);
    ASSERT_EQ(windowCount(), 2u) << "the manager";
    click(MessagesBankAdd);
    typeText("Rock");
    const fs::path store = storeIn(prefs / "user");
    const std::string before = apptest::fileBytes(store);
    ASSERT_FALSE(before.empty());

    // The same bank but for that key, which a good one stands for: the first is refused, the
    // second loads.
    const auto bankFile = [&](bool negative) {
        std::string bank;
        putText(bank, "Crafted");
        putI32(bank, 2);
        bank += messagesEmptyItemsPreset("Drvl:First", 3);
        putText(bank, "Drvl:Second");
        putI32(bank, 1);
        if (negative)
            putI32(bank, -1);
        else
            putText(bank, "k");
        putI32(bank, 0);
        const fs::path file = prefs / (negative ? "crafted.cbf" : "good.cbf");
        apptest::writeFileBytes(file, apptest::compressedBlock(bank, CAudioPresetBank::FileTag));
        return file;
    };
    run({"choose " + bankFile(true).string()});
    click(MessagesBankLoad);
    session->advanceFrames(8);
    ASSERT_TRUE(messageInFront());
    std::string title, text;
    ASSERT_NO_FATAL_FAILURE(takeMessage(title, text));
    EXPECT_EQ(title, "Bank file load");
    EXPECT_EQ(text, std::string("File \"crafted.cbf") +
                        "\": The file is damaged, or holds more than a bank may (1024 presets, 131072 stored "
                        "settings). Nothing was loaded.");
    EXPECT_TRUE(apptest::fileBytes(store) == before) << "the store keeps what it held";

    run({"choose " + bankFile(false).string()});
    click(MessagesBankLoad);
    session->advanceFrames(8);
    EXPECT_FALSE(messageInFront());
    EXPECT_FALSE(apptest::fileBytes(store) == before) << "the good bank stored";
}

// The preferences folder far below the temporary folder, in folders of long names.
class EditorStoreMessageLongPath : public EditorStoreMessages {
protected:
    void beforeOpening() override
    {
        user = prefs;
        for (int i = 0; i < 4; ++i)
            user /= "a folder of preferences far below the last " + std::to_string(i);
        user /= "user";
        fs::create_directories(user);
        setenv("LUMO_PREFS_USER", user.c_str(), 1);
        apptest::writeFileBytes(storeIn(user), "not a store of banks");
    }

    fs::path user;
};

// The manager's message: the sentence, the folder's start and its last folders on two lines, and
// the copy's name on the last line, whole; drawn, the five lines fit the message's text area.
TEST_F(EditorStoreMessageLongPath, NamesTheCopyWholeOnItsLastLine)
{
    const fs::path copy = storeIn(user).string() + CAppData::DamagedSuffix;
    ASSERT_TRUE(fs::exists(storeIn(user)));
    click(mainwindow::ManagerButton);
    session->advanceFrames(12);
    ASSERT_TRUE(messageInFront());
    const PixelSurface shown = frontPicture();
    EXPECT_TRUE(shown.writePng(testsupport::snapshotPath("StoreMessages", "long-path.png")));
    std::string title, text;
    ASSERT_NO_FATAL_FAILURE(takeMessage(title, text));
    EXPECT_TRUE(fs::exists(copy));

    const std::vector<std::string> lines = linesOf(text);
    ASSERT_EQ(lines.size(), 4u) << text;
    EXPECT_EQ(lines[0], "The preset banks could not be read. A new store was started; the old one is kept in");
    const std::string folder = copy.parent_path().string() + "/";
    EXPECT_LE(lines[1].size(), 42u);
    EXPECT_LE(lines[2].size(), 42u);
    ASSERT_GE(lines[1].size(), 3u);
    EXPECT_EQ(lines[1].substr(lines[1].size() - 3), "...");
    EXPECT_EQ(folder.substr(0, lines[1].size() - 3), lines[1].substr(0, lines[1].size() - 3)) << "the folder's start";
    // Its last folders whole, from a "/" on.
    ASSERT_LT(lines[2].size(), folder.size());
    EXPECT_EQ(folder.substr(folder.size() - lines[2].size()), lines[2]);
    EXPECT_EQ(folder[folder.size() - lines[2].size() - 1], '/');
    EXPECT_EQ(lines[2].substr(lines[2].size() - 30), "Quenlor/Audio Plug-Ins/Dravel/");
    EXPECT_EQ(lines[3], "as shared-banks.damaged.");

    // The sentence wraps once: five rows of text, the last clear of the area's bottom.
    const PixelBox area{static_cast<int>(MessagesTextArea.left * scale), static_cast<int>(MessagesTextArea.top * scale),
                        static_cast<int>((MessagesTextArea.left + MessagesTextArea.width) * scale),
                        static_cast<int>((MessagesTextArea.top + MessagesTextArea.height) * scale)};
    const std::vector<DrawnRow> rows = drawnRowsIn(shown, area);
    ASSERT_EQ(rows.size(), 5u);
    EXPECT_LT(rows.back().box.bottom, area.bottom - 1) << "the last row drawn whole";
}

} // namespace
} // namespace dravelhost::test
