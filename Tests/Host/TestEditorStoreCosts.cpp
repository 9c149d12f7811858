// What the preset manager's store costs and what becomes of its writes, in the probed product
// driven as a user does. Banks inside every byte and preset bound whose items would cost
// hundreds of MB once read (1024 presets of 1636 empty items; four banks of 1024 presets of 1630)
// are refused at the manager's bank Load, which says they hold more than a bank may, and, placed
// as the store itself, are set aside with the damaged-store message. A write that fails (the user's preferences folder
// replaced by a file, or every write failing as on a full disk) tells the user and leaves the lists
// as the store holds them, and the next edit stores nothing of the failed one. Another editor
// process adding a bank between two of this one's edits keeps its bank. A stored default preset
// refused by the preset reader is set aside and logged.
// First: it names ::testing before the host's headers bring their own namespaces in.
#include "ProbedPopupTest.h"

#include "CAppData.h"
#include "CFileReplacer.h"
#include "CAudioPresetBank.h"
#include "CMemoryReader.h"
#include "CWriteSeqBuffer.h"
#include "ErrorCodes.h"
#include "HostProgramRun.h"
#include "SnapshotFolder.h"
#include "StoreGestureRun.h"
#include "StoredFormBytes.h"
#include "bundle/ListProbe.h"
#include "TestCaseName.h"

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace dravelhost::test {
namespace {

using namespace lumo;
namespace fs = std::filesystem;

// The manager's parts while it stands where it opens, in points from the editor's top-left.
constexpr Box StoreBankAdd{4, 478, 28, 24};
constexpr Box StoreBankLoad{68, 478, 44, 24};
constexpr Box StorePresetLoad{384, 478, 44, 24};

const char* const StoreFile = "Quenlor/Audio Plug-Ins/Dravel/shared-banks";
const char* const DefaultPresetFile = "Quenlor/Audio Plug-Ins/Dravel/default-preset";
// What a bank file past a bank's items is refused with.
const char* const FileLoadRefused =
    "The file is damaged, or holds more than a bank may (1024 presets, 131072 stored settings). Nothing was loaded.";

using storedform::putI32;
using storedform::putText;

// A bank form of `presets` presets of `items` empty items each, under distinct two-letter keys in
// ascending order: 10 bytes an item, the smallest form of an item that costs a map node.
std::string bankForm(const std::string& name, int presets, int items)
{
    static const std::string letters = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz+-";
    std::string item;
    for (int i = 0; i < items; ++i) {
        putText(item, std::string{letters[i / 64], letters[i % 64]});
        putI32(item, 0);
    }
    std::string out;
    putText(out, name);
    putI32(out, presets);
    for (int p = 0; p < presets; ++p) {
        putText(out, "Drvl:Big " + std::to_string(p + 1));
        putI32(out, items);
        out += item;
    }
    return out;
}

// A store of `copies` such banks, as the manager's bank Load would have made it.
std::string listForm(int copies, int presets, int items)
{
    std::string out;
    putI32(out, copies);
    const std::string bank = bankForm("Big", presets, items);
    for (int k = 0; k < copies; ++k)
        out += bank;
    return out;
}

// Checks that text is before, then the folder cut into lines of at most 42 characters (each but
// the last ending in "/": the folders here have short names), then after.
void expectFolderLines(const std::string& text, const std::string& before, const fs::path& folder,
                       const std::string& after)
{
    ASSERT_GE(text.size(), before.size() + after.size()) << text;
    EXPECT_EQ(text.substr(0, before.size()), before) << text;
    EXPECT_EQ(text.substr(text.size() - after.size()), after) << text;
    const std::string middle = text.substr(before.size(), text.size() - before.size() - after.size());
    std::string joined;
    size_t from = 0;
    while (from <= middle.size()) {
        size_t end = middle.find('\n', from);
        const bool last = end == std::string::npos;
        end = last ? middle.size() : end;
        const std::string line = middle.substr(from, end - from);
        EXPECT_LE(line.size(), 42u) << line;
        EXPECT_TRUE(last || (!line.empty() && line.back() == '/')) << line;
        joined += line;
        from = end + 1;
    }
    EXPECT_EQ(joined, folder.string() + "/");
}

struct CostlyCase {
    const char* name;
    int banks; // as the store: the Loads that made it
    int presets;
    int items;
};

// Each inside the bounds of bytes (16 MB a bank, 64 MB a store) and of presets.
const CostlyCase CostlyCases[] = {
    {"1024 presets of 1636 empty items", 1, 1024, 1636},
    {"four Loads of 1024 presets of 1630 items", 4, 1024, 1630},
};

std::string costlyCaseName(const ::testing::TestParamInfo<CostlyCase>& info)
{
    return lumo::testsupport::testNameOf(info.param.name);
}

// The product's editor in the probed bundle, with what its manager shows and what is stored.
class StoreEditorTest : public ProbedPopupTest {
protected:
    explicit StoreEditorTest(const char* prefsName) : ProbedPopupTest(prefsName) { }

    fs::path store() const { return prefs / "user" / StoreFile; }

    // The rows of one of the manager's lists ("banks" or "presets"), one a line.
    std::string rows(const char* list)
    {
        std::vector<char> text(1 << 16);
        auto items = fixtureEntry<DravelListItemsProc>(DRAVEL_LIST_ITEMS);
        EXPECT_NE(items, nullptr);
        if (items == nullptr || !items(session->instance()->editor(), (manager + ".c." + list + ".frame.value-list").c_str(),
                                       0, text.data(), static_cast<int>(text.size())))
            return "<no list>";
        return text.data();
    }

    // The banks and their presets the store file holds, as the manager shows them: a bank's
    // name, then its presets' names after ":", one a line; "<unreadable>" when it does not read.
    std::string stored()
    {
        const std::string bytes = apptest::fileBytes(store());
        CMemoryReader file(reinterpret_cast<const unsigned char*>(bytes.data()), static_cast<int>(bytes.size()));
        CAppData::CByteBuffer block;
        if (bytes.empty() || isError(file.readCompressedData(block, CAudioPresetBank::ListTag)))
            return "<unreadable>";
        CMemoryReader reader(block);
        CAudioPresetBank::CBankList banks;
        if (isError(CAudioPresetBank::importList(reader, banks)))
            return "<unreadable>";
        std::string text;
        for (int k = 0; k < banks.getCount(); ++k) {
            text += std::string(banks[k].name.convertToASCII().getASCIIPtr()) + ":";
            for (int p = 0; p < banks[k].getItemCount(); ++p) {
                const std::string name = banks[k][p].name.convertToASCII().getASCIIPtr();
                text += " " + name.substr(name.find(':') + 1);
            }
            text += "\n";
        }
        return text;
    }

    // The manager opened by its button, with a message over it when withMessage; its root's full
    // name kept in `manager`.
    void openManager(bool withMessage = false)
    {
        const size_t before = windowCount();
        click(mainwindow::ManagerButton);
        ASSERT_EQ(windowCount(), before + (withMessage ? 2 : 1)) << "the manager";
        char root[256] = "";
        auto last = fixtureEntry<DravelProductLastWindowProc>(DRAVEL_PRODUCT_LAST_WINDOW);
        ASSERT_NE(last, nullptr);
        ASSERT_TRUE(last(session->instance()->editor(), root, sizeof root));
        manager = root;
        // A message opens under the manager that asked for it.
        if (withMessage)
            manager = manager.substr(0, manager.rfind('.'));
    }

    // The message in front: its title and text, kept as a picture for people when one is named,
    // then closed with its button.
    void takeMessage(std::string& title, std::string& text, const char* picture = nullptr)
    {
        char root[256] = "";
        auto last = fixtureEntry<DravelProductLastWindowProc>(DRAVEL_PRODUCT_LAST_WINDOW);
        ASSERT_NE(last, nullptr);
        ASSERT_TRUE(last(session->instance()->editor(), root, sizeof root));
        const std::string message = root;
        ASSERT_NE(message, manager) << "a message in front";
        title = longAttr(message, "title");
        text = longAttr(message, "title-message");
        if (picture != nullptr)
            writeViewSnapshot(*EditorSession::windowSystem().orderedWindows().front()->contentView(),
                              testsupport::snapshotPath("StoreCosts", picture));
        const size_t before = windowCount();
        double left = 0, top = 0;
        frontOrigin(left, top);
        click(Box{left + 305 - 8, top + 140 - 8, 16, 16});
        ASSERT_EQ(windowCount(), before - 1) << "the message closed";
    }

    std::string longAttr(const std::string& path, const char* name)
    {
        char text[4096] = "";
        auto probe = fixtureEntry<DravelProductAttrProc>(DRAVEL_PRODUCT_ATTR);
        return probe != nullptr && probe(session->instance()->editor(), path.c_str(), name, text, sizeof text) ? text
                                                                                                             : "<missing>";
    }

    // A file chosen in the dialog the button opens.
    void chooseFor(const Box& button, const fs::path& file)
    {
        run({"choose " + file.string()});
        click(button);
    }

    std::string manager;
};

class EditorCostlyBanks : public StoreEditorTest, public ::testing::WithParamInterface<CostlyCase> {
protected:
    EditorCostlyBanks() : StoreEditorTest("dravel-costly-banks") { }
};

// Loaded through the manager's bank Load: refused, told why, and nothing stored changes.
TEST_P(EditorCostlyBanks, AreRefusedAtLoad)
{
    const CostlyCase& c = GetParam();
    ASSERT_NO_FATAL_FAILURE(openManager());
    click(StoreBankAdd);
    typeText("Rock");
    const std::string before = apptest::fileBytes(store());
    ASSERT_EQ(stored(), "Rock:\n");

    const fs::path file = prefs / "big.cbf";
    const std::string form = bankForm("Big", c.presets, c.items);
    ASSERT_LE(form.size(), static_cast<size_t>(CAudioPresetBank::MaxFormBytes)) << "inside the byte bound";
    apptest::writeFileBytes(file, apptest::compressedBlock(form, CAudioPresetBank::FileTag));
    ASSERT_LE(fs::file_size(file), 8u << 20) << "a file of a few MB";
    ASSERT_NO_FATAL_FAILURE(chooseFor(StoreBankLoad, file));
    std::string title, text;
    ASSERT_NO_FATAL_FAILURE(takeMessage(title, text));
    EXPECT_EQ(title, "Bank file load");
    EXPECT_EQ(text, std::string("File \"big.cbf\": ") + FileLoadRefused);
    EXPECT_EQ(rows("banks"), "Session Bank\nFactory ROM\nRock\n");
    EXPECT_TRUE(apptest::fileBytes(store()) == before) << "the store is not written";
}

class EditorCostlyStores : public StoreEditorTest, public ::testing::WithParamInterface<CostlyCase> {
protected:
    EditorCostlyStores() : StoreEditorTest("dravel-costly-stores") { }

    void beforeOpening() override
    {
        const CostlyCase& c = GetParam();
        const std::string payload = listForm(c.banks, c.presets, c.items);
        ASSERT_LE(payload.size(), static_cast<size_t>(CAudioPresetBank::MaxListFormBytes)) << "inside the byte bound";
        bytes = apptest::compressedBlock(payload, CAudioPresetBank::ListTag);
        apptest::writeFileBytes(store(), bytes);
    }

    std::string bytes;
};

// Placed as the store: the editor opens with no shared bank, the manager names the copy that
// holds every byte, and the next bank added starts a store of its own beside the copy.
TEST_P(EditorCostlyStores, AreSetAsideAsDamaged)
{
    ASSERT_NO_FATAL_FAILURE(openManager(true));
    std::string title, text;
    ASSERT_NO_FATAL_FAILURE(takeMessage(title, text, "set-aside.png"));
    const fs::path copy = store().string() + CAppData::DamagedSuffix;
    EXPECT_EQ(title, "Preset banks");
    expectFolderLines(text, "The preset banks could not be read. A new store was started; the old one is kept in\n",
                      copy.parent_path(), "\nas shared-banks.damaged.");
    EXPECT_TRUE(apptest::fileBytes(copy) == bytes) << "every byte kept";
    EXPECT_EQ(rows("banks"), "Session Bank\nFactory ROM\n");
    click(StoreBankAdd);
    typeText("Rock");
    EXPECT_EQ(stored(), "Rock:\n");
    EXPECT_TRUE(apptest::fileBytes(copy) == bytes) << "the copy is left as it was";
}

// A store within its bytes that its wide keys take past the cost (the store of keys of ASCII
// widened by one Cyrillic letter at its cost, and a bank more of them): refused as it inflates,
// set aside with every byte, and the manager and the log say it was refused for its size.
class EditorStorePastItsCost : public StoreEditorTest {
protected:
    EditorStorePastItsCost() : StoreEditorTest("dravel-store-past-cost") { }

    void beforeOpening() override
    {
        storegestures::StoreKind kind = storegestures::WideAsciiKeys;
        kind.banks.front().count += 1;
        long long items = 0;
        const std::string list = storegestures::listForm(kind, items);
        size = static_cast<long long>(list.size());
        ASSERT_LE(size, CAudioPresetBank::MaxListFormBytes) << "inside the byte bound";
        ASSERT_EQ(storegestures::listCost(list), -1) << "past the cost";
        bytes = apptest::compressedBlock(list, CAudioPresetBank::ListTag);
        apptest::writeFileBytes(store(), bytes);
    }

    std::string bytes;
    long long size = 0;
};

TEST_F(EditorStorePastItsCost, IsSetAsideAndToldItsSize)
{
    ASSERT_NO_FATAL_FAILURE(openManager(true));
    std::string title, text;
    ASSERT_NO_FATAL_FAILURE(takeMessage(title, text, "refused-for-size.png"));
    const fs::path copy = store().string() + CAppData::DamagedSuffix;
    const std::string reason = CAudioPresetBank::refusalText(size).convertToASCII().getASCIIPtr();
    EXPECT_EQ(title, "Preset banks");
    EXPECT_EQ(reason.substr(reason.find(' ')), " MB, over 144 MB once read") << "its size and the bound";
    expectFolderLines(text, "The preset banks are too large: " + reason + ". They are kept in\n", copy.parent_path(),
                      "\nas shared-banks.damaged.");
    EXPECT_TRUE(apptest::fileBytes(copy) == bytes) << "every byte kept";
    EXPECT_EQ(rows("banks"), "Session Bank\nFactory ROM\n");
    int told = 0;
    for (const std::string& line : complaints.finish())
        told += line.find("Application data 'shared-banks' could not be read (" + reason + "); it was kept as '" +
                          copy.string() + "'.") != std::string::npos;
    EXPECT_TRUE(complaints.start());
    EXPECT_EQ(told, 1) << "one log line names the size and the copy";
}

INSTANTIATE_TEST_SUITE_P(Banks, EditorCostlyBanks, ::testing::ValuesIn(CostlyCases), costlyCaseName);
INSTANTIATE_TEST_SUITE_P(Stores, EditorCostlyStores, ::testing::ValuesIn(CostlyCases), costlyCaseName);

class EditorStoreWrites : public StoreEditorTest {
protected:
    EditorStoreWrites() : StoreEditorTest("dravel-store-writes") { }

    // A preset file of the product's registry, holding no settings.
    fs::path presetFile()
    {
        const fs::path file = prefs / "loud.cpf";
        std::string form;
        putText(form, "Drvl:Loud");
        putI32(form, 0);
        apptest::writeFileBytes(file, apptest::compressedBlock(form, CAudioPreset::FileTag));
        return file;
    }
};

// The user's preferences folder replaced by a file while the manager is open (as a folder gone
// read-only would refuse the write): a preset Loaded into bank "Rock" is refused with the write
// error, the lists show what is stored, and once the folder is back the next edit (a bank added)
// stores that bank and nothing of the preset.
TEST_F(EditorStoreWrites, AFailedWriteIsToldAndTheListsStayWhatIsStored)
{
    ASSERT_NO_FATAL_FAILURE(openManager());
    click(StoreBankAdd);
    typeText("Rock");
    const fs::path file = presetFile();
    ASSERT_EQ(stored(), "Rock:\n");
    ASSERT_EQ(rows("presets"), "");

    const fs::path folder = store().parent_path();
    const fs::path away = folder.string() + ".away";
    fs::rename(folder, away);
    apptest::writeFileBytes(folder, "a file where the folder was");
    ASSERT_NO_FATAL_FAILURE(chooseFor(StorePresetLoad, file));
    std::string title, text;
    ASSERT_NO_FATAL_FAILURE(takeMessage(title, text));
    EXPECT_EQ(title, "Preset file load");
    // The cause the system gave: the folder is no folder now, and what stands there is named.
    expectFolderLines(text, "File write error. The change was not stored. No change can be kept: a file, not a "
                            "folder, stands where this folder should be. Move it away:\n", folder, "");
    EXPECT_EQ(rows("banks"), "Session Bank\nFactory ROM\nRock\n");
    EXPECT_EQ(rows("presets"), "") << "the preset that was not stored is not shown";

    fs::remove(folder);
    fs::rename(away, folder);
    click(StoreBankAdd);
    typeText("Jazz");
    EXPECT_EQ(stored(), "Rock:\nJazz:\n") << "nothing of the failed edit";
    EXPECT_EQ(rows("banks"), "Session Bank\nFactory ROM\nRock\nJazz\n");
}

// Every write failing from the start, as on a full disk.
class EditorStoreWritesFailing : public StoreEditorTest {
protected:
    EditorStoreWritesFailing() : StoreEditorTest("dravel-store-writes-failing") { }

    void beforeOpening() override
    {
        fail = fixtureEntry<DravelProductFailStoreWritesProc>(DRAVEL_PRODUCT_FAIL_STORE_WRITES);
        ASSERT_NE(fail, nullptr);
        apptest::writeFileBytes(store(), damaged);
        fail(static_cast<int>(CFileReplacer::Step::Write));
    }

    void TearDown() override
    {
        if (fail != nullptr)
            fail(0);
        StoreEditorTest::TearDown();
    }

    DravelProductFailStoreWritesProc fail = nullptr;
    const std::string damaged = "not a store";
};

// With a damaged store, the copy is kept, and the message says that nothing was lost and that
// edits cannot be kept, not that a new store was started. A bank added is refused with the write
// error and not shown.
TEST_F(EditorStoreWritesFailing, ADamagedStoreThatCannotBeReplacedSaysEditsCannotBeKept)
{
    ASSERT_NO_FATAL_FAILURE(openManager(true));
    std::string title, text;
    ASSERT_NO_FATAL_FAILURE(takeMessage(title, text, "cannot-be-kept.png"));
    const fs::path copy = store().string() + CAppData::DamagedSuffix;
    EXPECT_EQ(title, "Preset banks");
    expectFolderLines(text, "The preset banks could not be read and are kept as shared-banks.damaged in\n",
                      copy.parent_path(), "\nNo edit can be kept until it can be written.");
    EXPECT_EQ(apptest::fileBytes(copy), damaged);
    EXPECT_FALSE(fs::exists(store())) << "no store was started";

    click(StoreBankAdd);
    ASSERT_NO_FATAL_FAILURE(takeMessage(title, text));
    EXPECT_EQ(title, "Add bank");
    EXPECT_EQ(text.rfind("File write error. The change was not stored.", 0), 0u) << text;
    EXPECT_EQ(rows("banks"), "Session Bank\nFactory ROM\n");
    EXPECT_FALSE(fs::exists(store()));
}

// Two editors, each in its own process, on one store: this one opens its manager, the other opens
// its own and adds "Live", then this one adds "Rock". Both banks are stored, this manager shows
// both, and the other's bank is not lost.
TEST_F(EditorStoreWrites, ABankAnotherProcessAddedIsKept)
{
    ASSERT_NO_FATAL_FAILURE(openManager());
    click(StoreBankAdd);
    typeText("Mine");
    ASSERT_EQ(stored(), "Mine:\n");

    const auto pressAt = [](const Box& box) {
        const std::string at = std::to_string(box.centreX()) + " " + std::to_string(box.centreY());
        return " --event 'move " + at + "' --event 'press L " + at + "' --event 'release L " + at +
               "' --event 'frames 4'";
    };
    std::string events = " --frames 4" + pressAt(mainwindow::ManagerButton) + pressAt(StoreBankAdd);
    for (const char* key : {"L", "i", "v", "e", "return"})
        events += std::string(" --event 'key ") + key + "'";
    events += " --event 'frames 4'";
    const HostProgramRun other = runHostProgram("--editor" + events);
    ASSERT_EQ(other.status, 0) << other.output;
    ASSERT_EQ(stored(), "Mine:\nLive:\n") << "the other process's bank";

    click(StoreBankAdd);
    typeText("Rock");
    EXPECT_EQ(stored(), "Mine:\nLive:\nRock:\n");
    EXPECT_EQ(rows("banks"), "Session Bank\nFactory ROM\nMine\nLive\nRock\n");
}

// A stored default preset the preset reader refuses, each in a block that reads: the instance
// starts from the factory's default, the file is set aside beside it with its bytes, and a log
// line names the copy.
struct RefusedDefault {
    const char* name;
    std::string payload;
};

std::vector<RefusedDefault> refusedDefaults()
{
    std::string pastItems, negative, trailing;
    putText(pastItems, "Drvl:Mine");
    putI32(pastItems, CAudioPreset::MaxItemCount + 1);
    for (int i = 0; i <= CAudioPreset::MaxItemCount; ++i) {
        putText(pastItems, "k" + std::to_string(100000 + i));
        putI32(pastItems, 0);
    }
    putText(negative, "Drvl:Mine");
    putI32(negative, -1);
    putText(trailing, "Drvl:Mine");
    putI32(trailing, 0);
    trailing += "tail";
    return {{"4097 items", pastItems}, {"a count of -1", negative}, {"bytes after the record", trailing}};
}

class EditorRefusedDefaultPreset : public StoreEditorTest, public ::testing::WithParamInterface<RefusedDefault> {
protected:
    EditorRefusedDefaultPreset() : StoreEditorTest("dravel-refused-default") { }

    void beforeOpening() override
    {
        bytes = apptest::compressedBlock(GetParam().payload, CAudioPreset::FileTag);
        apptest::writeFileBytes(prefs / "user" / DefaultPresetFile, bytes);
    }

    std::string bytes;
};

TEST_P(EditorRefusedDefaultPreset, IsSetAsideAndLogged)
{
    const fs::path file = prefs / "user" / DefaultPresetFile;
    const fs::path copy = file.string() + CAppData::DamagedSuffix;
    EXPECT_FALSE(fs::exists(file));
    EXPECT_TRUE(apptest::fileBytes(copy) == bytes) << "kept with its bytes";
    EXPECT_FALSE(fs::exists(copy.string() + "-2")) << "one copy";
    int named = 0;
    for (const std::string& line : complaints.finish())
        named += line.find("Application data 'default-preset' could not be read; it was kept as '" + copy.string() +
                           "'.") != std::string::npos;
    EXPECT_TRUE(complaints.start());
    EXPECT_EQ(named, 1) << "one log line names the copy";
}

INSTANTIATE_TEST_SUITE_P(Records, EditorRefusedDefaultPreset, ::testing::ValuesIn(refusedDefaults()),
                         lumo::testsupport::NamedByCaseName());

} // namespace
} // namespace dravelhost::test
