// The preset manager's files and application data: saved presets and banks read back, saves
// that fail leave the user's file as it was, damaged and foreign files change nothing, loads go
// below the selection, a damaged shared-bank store is set aside and never written back over the
// banks, and the remembered selection read with bounds.
#include "TestPresetManagerFixture.h"

#include <algorithm>
#include <cstring>
#include <thread>

namespace lumo::presetmanagertest {
namespace {

namespace fs = std::filesystem;

// A load's message ("window | title | why") as told of the file: its name before why.
std::string namingTheFile(const std::string& told, const std::string& file)
{
    // The last separator ends the title, so the file's name goes right after it: "ui:win-message |
    // Bank file load | Why" becomes "... | File "x.cbf": Why". The told text must hold a
    // separator, and the reason must hold none, or the split lands in the wrong place.
    const size_t why = told.rfind(" | ") + 3;
    return told.substr(0, why) + "File \"" + file + "\": " + told.substr(why);
}

// Gives each test a subfolder of its own, so a listing of it shows just the test's files and
// whatever a save left behind.
class PresetManagerFiles : public PresetManagerTest {
protected:
    void SetUp() override
    {
        PresetManagerTest::SetUp();
        folder = prefs.folder / "files";
        fs::create_directories(folder);
    }

    // Sends a file command with its folder and file name as two parameters, the folder ending in a
    // slash. An empty folder argument means the test's own, so a missing folder has to be passed
    // by path. The tests expect an empty result even for a refused file: the refusal is read from
    // the manager's popups.
    long perform(CPresetManager* m, const char* event, const char* fileName, const fs::path& in = {})
    {
        const std::string path = (in.empty() ? folder : in).string() + "/";
        return run(m, event, { { "path", path.c_str() }, { "filename", fileName } });
    }

    static std::vector<std::string> listing(const fs::path& dir)
    {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(dir))
            names.push_back(entry.path().filename().string());
        // A directory iterator gives no fixed order, so the names are sorted before tests compare
        // whole listings.
        std::sort(names.begin(), names.end());
        return names;
    }

    static void writeFile(const fs::path& path, const Bytes& bytes)
    {
        // Opening truncates a file already there, and the stream closes on return, so the bytes
        // are on disk before a manager opens the file.
        std::ofstream out(path, std::ios::binary);
        out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    }

    // The first four bytes as text. A shorter file gives an empty string, which matches no tag,
    // instead of reading past its end.
    static std::string tagOf(const Bytes& bytes)
    {
        return bytes.size() < 4 ? std::string() : std::string(bytes.begin(), bytes.begin() + 4);
    }

    // A manager showing shared bank "Rock" with one preset of the engine's state, selected.
    CFixturePresetManager* withStoredPreset()
    {
        // The banks are stored before the manager opens, because it reads them on opening.
        storeBanks({ makeBank("Rock", {}) });
        CFixturePresetManager* m = manager("pm");
        if (m == nullptr)
            return nullptr;
        // Rows 0 and 1 are the engine's Session Bank and Factory ROM, so shared bank k is shown at
        // row k + 2.
        click(m->getBankList(), 2);
        EXPECT_EQ(firstLine(run(m, "preset-add")), "");
        // The added preset exists once the engine's answer has been handled. Without this the
        // click on row 0 would find an empty list.
        settle();
        click(m->getPresetList(), 0);
        return m;
    }

    // Set in SetUp; the manager is given this folder as a path in the commands.
    fs::path folder;
};

// Files are read back with the load methods of the preset and bank, not through the manager, so a
// save and a load sharing one mistake in the manager could not hide it. Shared rows are saved
// within the command; engine rows have to wait for an answer.
TEST_F(PresetManagerFiles, SavedPresetsAndBanksReadBack)
{
    CFixturePresetManager* m = withStoredPreset();
    ASSERT_NE(m, nullptr);
    ASSERT_EQ(storedNames(m, 0), Items{ "DRVL:Lead" });
    const int items = m->getSharedBanks()[0][0].items.getCount();
    // With no items the count compared after loading would match even if the file had lost the
    // state.
    ASSERT_GT(items, 0) << "the engine's state";

    // No settle comes before these files are read: the manager holds the data of shared rows
    // itself and writes it at once.
    ASSERT_EQ(firstLine(perform(m, "perform-preset-save", "shared.cpf")), "");
    ASSERT_EQ(firstLine(perform(m, "perform-bank-save", "shared.cbf")), "");
    EXPECT_EQ(tagOf(fileBytes(folder / "shared.cpf")), "aprs");
    EXPECT_EQ(tagOf(fileBytes(folder / "shared.cbf")), "abnk");
    CAudioPreset preset;
    ASSERT_EQ(firstLine(preset.load(CString((folder / "shared.cpf").c_str()))), "");
    EXPECT_EQ(str(preset.name), "DRVL:Lead");
    EXPECT_EQ(preset.items.getCount(), items);
    CAudioPresetBank bank;
    ASSERT_EQ(firstLine(bank.load(CString((folder / "shared.cbf").c_str()))), "");
    EXPECT_EQ(str(bank.name), "Rock");
    ASSERT_EQ(bank.getItemCount(), 1);
    EXPECT_EQ(str(bank[0].name), "DRVL:Lead");

    // The engine's rows are written when its answer arrives.
    click(m->getBankList(), 1);
    click(m->getPresetList(), 2);
    ASSERT_EQ(firstLine(perform(m, "perform-preset-save", "factory.cpf")), "");
    ASSERT_EQ(firstLine(perform(m, "perform-bank-save", "factory.cbf")), "");
    EXPECT_FALSE(fs::exists(folder / "factory.cpf"));
    // Delivers the engine's answers to both factory saves; the files exist from here on.
    settle();
    // The same preset and bank objects are loaded again. A load has to replace what they held: the
    // bank held one preset, and must count 3 afterwards, not 4.
    ASSERT_EQ(firstLine(preset.load(CString((folder / "factory.cpf").c_str()))), "");
    EXPECT_EQ(str(preset.name), "DRVL:Crunch");
    ASSERT_EQ(firstLine(bank.load(CString((folder / "factory.cbf").c_str()))), "");
    EXPECT_EQ(bank.getItemCount(), 3);
    click(m->getBankList(), 0);
    ASSERT_EQ(firstLine(perform(m, "perform-bank-save", "session.cbf")), "");
    settle();
    ASSERT_EQ(firstLine(bank.load(CString((folder / "session.cbf").c_str()))), "");
    EXPECT_EQ(str(bank.name), "Session Bank");
    EXPECT_EQ(m->getPendingActions().getCount(), 0);

    // An empty file name does nothing.
    const auto before = listing(folder);
    // Compared by listing the folder before and after, so a file saved under any name would show
    // up.
    for (const char* event : { "perform-preset-save", "perform-bank-save", "perform-preset-load", "perform-bank-load" })
        EXPECT_EQ(firstLine(perform(m, event, "")), "") << event;
    settle();
    EXPECT_EQ(listing(folder), before);
    EXPECT_EQ(takeCommand(m), "");
}

// Forces a failure at each step of replacing a file, then uses a folder that does not exist. In
// every round the message gives the reason, and the old file and the folder's listing must be
// unchanged.
TEST_F(PresetManagerFiles, AFailedSaveLeavesTheFileAsItWas)
{
    CFixturePresetManager* m = withStoredPreset();
    ASSERT_NE(m, nullptr);
    const Bytes old{ 'o', 'l', 'd', ' ', 'b', 'y', 't', 'e', 's' };
    using Step = CFileReplacer::Step;
    for (const char* event : { "perform-preset-save", "perform-bank-save" }) {
        // The part both reasons share. A forced failure ends it with the system's refusal, a
        // missing folder with the folder's absence.
        const std::string told = std::string(event) == "perform-preset-save"
                                     ? "ui:win-message | Preset file save | File write error. The preset was not saved: "
                                     : "ui:win-message | Bank file save | File write error. The bank was not saved: ";
        for (Step step : { Step::Open, Step::Write, Step::Flush, Step::Rename }) {
            SCOPED_TRACE(std::string(event) + " " + std::to_string(static_cast<int>(step)));
            // Written anew each round, so that damage done at one step cannot carry over into the
            // check of the next.
            writeFile(folder / "mine.bin", old);
            m->getFileReplacer().setFailingStep(step);
            m->popups.clear();
            EXPECT_EQ(firstLine(perform(m, event, "mine.bin")), "") << "reported in the message only";
            EXPECT_EQ(takeCommand(m), "");
            // Nothing the user can mend: the system refused it.
            EXPECT_EQ(m->popups, std::vector<std::string>{ told + "the system refused to write it." });
            EXPECT_EQ(fileBytes(folder / "mine.bin"), old);
            EXPECT_EQ(listing(folder), std::vector<std::string>{ "mine.bin" }) << "no temporary file left";
        }
        // A failing step stays set until changed. Left on, it could be the cause of the next
        // failure in place of the missing folder.
        m->getFileReplacer().setFailingStep(Step::None);
        // A folder that is not there.
        m->popups.clear();
        EXPECT_EQ(firstLine(perform(m, event, "x.bin", folder / "missing")), "");
        EXPECT_EQ(m->popups, std::vector<std::string>{ told + "its folder does not exist." });
    }
    // The engine's answer written into a folder that is not there.
    click(m->getBankList(), 0);
    m->popups.clear();
    // The Session Bank's preset comes from the engine, so the command itself returns without an
    // error and the failure is told when the answer is written, after settle.
    ASSERT_EQ(firstLine(perform(m, "perform-preset-save", "x.cpf", folder / "missing")), "");
    settle();
    EXPECT_EQ(m->popups, std::vector<std::string>{ "ui:win-message | Preset file save | File write error. The preset was "
                                                   "not saved: its folder does not exist." });
}

// Each file is a well-formed block spoiled in one way, so each message can be traced to a single
// cause. Every refusal must leave the one shared bank and its preset alone.
TEST_F(PresetManagerFiles, DamagedOrForeignFilesChangeNothing)
{
    CAudioPreset foreign;
    foreign.name = CString("OTHER:Fuzz");
    writeFile(folder / "foreign.cpf", blockOf(foreign, CAudioPreset::FileTag));
    CAudioPreset own;
    own.name = CString("DRVL:Own");
    Bytes damaged = blockOf(own, CAudioPreset::FileTag);
    // Cutting the end keeps the tag at the front, so the file still counts as a preset file and is
    // refused as damaged, not as the wrong kind.
    damaged.resize(damaged.size() - 3);
    writeFile(folder / "damaged.cpf", damaged);
    // The form inside is a good preset; only the tag is a bank's, so the tag alone must decide
    // this refusal.
    writeFile(folder / "wrong-tag.cpf", blockOf(own, CAudioPresetBank::FileTag));
    // One foreign preset among three is enough to refuse the whole bank: its two own presets are
    // not loaded without it.
    writeFile(folder / "foreign.cbf",
              blockOf(makeBank("Mixed", { "DRVL:A", "OTHER:B", "DRVL:C" }), CAudioPresetBank::FileTag));
    Bytes damagedBank = blockOf(makeBank("Cut", { "DRVL:A" }), CAudioPresetBank::FileTag);
    // Eight bytes keep the four of the tag and four more, too few for the bank.
    damagedBank.resize(8);
    writeFile(folder / "damaged.cbf", damagedBank);

    storeBanks({ makeBank("Rock", { "DRVL:A" }) });
    CFixturePresetManager* m = manager("pm");
    ASSERT_NE(m, nullptr);
    click(m->getBankList(), 2);
    // The expected message is written without the file's name, which namingTheFile adds when it is
    // compared.
    struct Case {
        const char* event;
        const char* file;
        std::string told;
    };
    const std::string nothing = " Nothing was loaded.";
    const std::string otherPlugIn = "The presets in this file were stored by another plug-in, or are of another kind." + nothing;
    const std::string presetDamaged = "The file is damaged, or holds more than a preset may (4096 stored settings)." + nothing;
    const std::string bankDamaged =
        "The file is damaged, or holds more than a bank may (1024 presets, 131072 stored settings)." + nothing;
    const std::string presetLoad = "ui:win-message | Preset file load | ";
    const std::string bankLoad = "ui:win-message | Bank file load | ";
    // The last case shows which reason wins when two apply: foreign.cpf is both another plug-in's
    // and a preset file, and loaded as a bank it is told to be of the wrong kind. The kind is
    // judged before the ids.
    for (const Case& c : std::vector<Case>{
             { "perform-preset-load", "foreign.cpf", presetLoad + otherPlugIn },
             { "perform-preset-load", "damaged.cpf", presetLoad + presetDamaged },
             { "perform-preset-load", "wrong-tag.cpf", presetLoad + "This is a bank file, not a preset file." + nothing },
             { "perform-preset-load", "absent.cpf", presetLoad + "The file could not be opened: it does not exist." + nothing },
             { "perform-bank-load", "foreign.cbf", bankLoad + otherPlugIn },
             { "perform-bank-load", "damaged.cbf", bankLoad + bankDamaged },
             { "perform-bank-load", "foreign.cpf", bankLoad + "This is a preset file, not a bank file." + nothing } }) {
        SCOPED_TRACE(c.file);
        m->popups.clear();
        EXPECT_EQ(firstLine(perform(m, c.event, c.file)), "");
        EXPECT_EQ(takeCommand(m), "");
        EXPECT_EQ(m->popups, std::vector<std::string>{ namingTheFile(c.told, c.file) });
        // The message is already there before settling; settling afterwards shows that no change
        // to the banks arrives late.
        settle();
        EXPECT_EQ(m->getSharedBanks().getCount(), 1);
        EXPECT_EQ(storedNames(m, 0), Items{ "DRVL:A" });
    }

    // The accepted foreign id takes this registry's.
    CFixturePresetManager* compat = manager("compat", { { "preset-id-compat", "OTHER" } });
    ASSERT_NE(compat, nullptr);
    click(compat->getBankList(), 2);
    EXPECT_EQ(firstLine(perform(compat, "perform-preset-load", "foreign.cpf")), "");
    EXPECT_EQ(firstLine(perform(compat, "perform-bank-load", "foreign.cbf")), "");
    EXPECT_EQ(takeCommand(compat), "");
    settle();
    // No preset picked in the bank: the file's goes first.
    EXPECT_EQ(storedNames(compat, 0), (Items{ "DRVL:Fuzz", "DRVL:A" }));
    // The bank went below the selected one, so it is shared bank 1. Its mixed ids are now all this
    // registry's: "OTHER:B" became "DRVL:B", and the two that already matched are unchanged.
    EXPECT_EQ(storedNames(compat, 1), (Items{ "DRVL:A", "DRVL:B", "DRVL:C" }));
}

// Files past what a bank may hold, and damage read as a record before: each is refused and the
// user told why (a size with the bound it passed), and the banks and the store stay as they were. A full store takes no
// further bank or preset, so that it never holds what its readers would refuse: a good file it
// cannot take is refused with a message saying what is full, not that the file is unreadable.
TEST_F(PresetManagerFiles, FilesPastTheBoundsChangeNothing)
{
    // Presets with a short name and no items reach the count bound while their bytes stay few, so
    // it is the count that is tested.
    const auto presets = [](const char* name, int count) {
        CAudioPresetBank bank = makeBank(name, {});
        for (int i = 0; i < count; ++i)
            bank.presets.add().name = CString("DRVL:P");
        return bank;
    };
    CAudioPreset own;
    own.name = CString("DRVL:Own");
    const Bytes ownForm = blockOf(own, CAudioPreset::FileTag);
    CBuffer<unsigned char, 48> zeros;
    // One byte past the bound on the form. Zeros compress to a small file, so the refusal has to
    // come from the length after unpacking, not from the file's size. The message expected below
    // gives 4.1 MB against 4 MB: the size is rounded up, so that it never reads as equal to the
    // bound it passed.
    zeros.allocinit(CAudioPreset::MaxFormBytes + 1);
    std::memset(zeros.getPtr(), 0, static_cast<size_t>(zeros.getCapacity()));
    CWriteSeqBuffer longWriter(1024);
    ASSERT_EQ(longWriter.writeCompressedData(zeros, CAudioPreset::FileTag), 0);
    CBuffer<unsigned char, 48> longBlock;
    longWriter.moveToBuffer(longBlock);
    // A preset form whose item count is -1.
    CWriteSeqBuffer negativeForm(64);
    ASSERT_EQ(negativeForm.writeString(CString("DRVL:Own")), 0);
    // The name before it is good, and the block around it will have the right tag and compression,
    // so the negative count is the only thing wrong. Taken as a number of items without a check,
    // it would pass a test for too many.
    ASSERT_EQ(negativeForm.writeInt32(-1), 0);
    CBuffer<unsigned char, 48> negative;
    negativeForm.moveToBuffer(negative);
    CWriteSeqBuffer negativeBlock(64);
    ASSERT_EQ(negativeBlock.writeCompressedData(negative, CAudioPreset::FileTag), 0);
    CBuffer<unsigned char, 48> negativeBytes;
    negativeBlock.moveToBuffer(negativeBytes);

    // 1025 presets, one past what a bank holds: refused for the file itself. The next file has
    // exactly 1024 and is good, so only the store's total can refuse it.
    writeFile(folder / "too-many.cbf", blockOf(presets("Many", CAudioPresetBank::MaxPresetCount + 1), CAudioPresetBank::FileTag));
    writeFile(folder / "full.cbf", blockOf(presets("Full", CAudioPresetBank::MaxPresetCount), CAudioPresetBank::FileTag));
    writeFile(folder / "long.cpf", Bytes(longBlock.getPtr(), longBlock.getPtr() + longBlock.getCapacity()));
    writeFile(folder / "negative.cpf", Bytes(negativeBytes.getPtr(), negativeBytes.getPtr() + negativeBytes.getCapacity()));
    writeFile(folder / "own.cpf", ownForm);

    // Three full banks: the store takes a fourth full one, then no bank and no preset more.
    CAudioPresetBank::CBankList list;
    list.add(makeBank("Rock", { "DRVL:A" }));
    for (const char* name : { "F1", "F2", "F3" })
        list.add(presets(name, CAudioPresetBank::MaxPresetCount));
    // Grows Rock from 1 preset to 1023. With the three full banks the store holds 1023 + 3 * 1024
    // = 4095 presets, which leaves room for one preset but not for the 1024 of full.cbf.
    list[0].presets.setItemCount(CAudioPresetBank::MaxPresetCount - 1);
    CWriteSeqBuffer out(1024);
    ASSERT_EQ(CAudioPresetBank::exportList(out, list), 0);
    CAppData::CByteBuffer stored;
    out.moveToBuffer(stored);
    AppDataLocal.setData(CString("shared-banks"), stored, nullptr, CAudioPresetBank::ListTag);
    // The store's own file, compared byte for byte to tell whether anything was written.
    const fs::path store = fs::path(AppDataLocal.getUserFolder().convertToASCII().getASCIIPtr()) / "shared-banks";

    CFixturePresetManager* m = manager("pm");
    ASSERT_NE(m, nullptr);
    click(m->getBankList(), 2);
    const std::string allFull = "There is no room: the banks keep at most 4096 presets in all. Delete presets to make room.";
    const std::string bankFull =
        "There is no room in this bank: a bank keeps at most 1024 presets. Delete a preset or choose another bank.";
    // The message leaves out the popup's prefix and the file's name, both added at the comparison;
    // an empty one would mean that no popup is expected.
    struct Case {
        const char* event;
        const char* file;
        const char* command;
        std::string message;
    };
    const std::string nothing = " Nothing was loaded.";
    for (const Case& c : std::vector<Case>{
             { "perform-bank-load", "too-many.cbf", "",
               "Bank file load | The file is damaged, or holds more than a bank may (1024 presets, 131072 stored "
               "settings)." + nothing },
             { "perform-preset-load", "long.cpf", "",
               "Preset file load | This preset file holds 4.1 MB, more than a preset file may (4 MB)." + nothing },
             { "perform-preset-load", "negative.cpf", "",
               "Preset file load | The file is damaged, or holds more than a preset may (4096 stored settings)." +
                   nothing },
             { "perform-bank-load", "full.cbf", "", "Bank file load | " + allFull } }) {
        SCOPED_TRACE(c.file);
        const Bytes before = fileBytes(store);
        m->popups.clear();
        EXPECT_EQ(firstLine(perform(m, c.event, c.file)), "");
        EXPECT_EQ(takeCommand(m), c.command);
        EXPECT_EQ(m->popups, c.message.empty() ? std::vector<std::string>{}
                                               : std::vector<std::string>{ namingTheFile("ui:win-message | " + c.message, c.file) });
        settle();
        EXPECT_EQ(m->getSharedBanks().getCount(), 4);
        EXPECT_EQ(fileBytes(store), before) << "the store is not written";
    }

    // One preset fills the first bank; the next is refused, as is any bank.
    EXPECT_EQ(firstLine(perform(m, "perform-preset-load", "own.cpf")), "");
    EXPECT_EQ(takeCommand(m), "");
    settle();
    ASSERT_EQ(m->getSharedBanks()[0].getItemCount(), CAudioPresetBank::MaxPresetCount);
    const Bytes full = fileBytes(store);
    // Each load now meets the total, and the preset meets its bank's bound as well. The preset is
    // told of the full bank, the narrower bound, and the bank of the total.
    for (const char* file : { "own.cpf", "full.cbf" }) {
        SCOPED_TRACE(file);
        const bool bank = std::string(file) == "full.cbf";
        m->popups.clear();
        EXPECT_EQ(firstLine(perform(m, bank ? "perform-bank-load" : "perform-preset-load", file)), "");
        EXPECT_EQ(takeCommand(m), "");
        EXPECT_EQ(m->popups, std::vector<std::string>{ namingTheFile(bank ? "ui:win-message | Bank file load | " + allFull
                                                                          : "ui:win-message | Preset file load | " + bankFull,
                                                                     file) });
        settle();
        EXPECT_EQ(fileBytes(store), full);
    }
    EXPECT_EQ(m->getSharedBanks()[0].getItemCount(), CAudioPresetBank::MaxPresetCount);
    EXPECT_EQ(m->getSharedBanks().getCount(), 4);
}

// Follows the selection through a run of loads. Each load shifts the rows below it, so the row
// numbers clicked later depend on the loads before them.
TEST_F(PresetManagerFiles, LoadsGoBelowTheSelection)
{
    CAudioPreset own;
    own.name = CString("DRVL:Loaded");
    writeFile(folder / "own.cpf", blockOf(own, CAudioPreset::FileTag));
    writeFile(folder / "own.cbf", blockOf(makeBank("Filed", { "DRVL:F" }), CAudioPresetBank::FileTag));
    writeFile(folder / "empty.cbf", blockOf(makeBank("Empty", {}), CAudioPresetBank::FileTag));
    storeBanks({ makeBank("Rock", { "DRVL:A", "DRVL:B", "DRVL:C" }), makeBank("Jazz", {}) });
    CFixturePresetManager* m = manager("pm");
    ASSERT_NE(m, nullptr);

    click(m->getBankList(), 2);
    // Row 1 is "DRVL:B". The loaded preset goes to row 2, pushes "DRVL:C" down and becomes the
    // selected one.
    click(m->getPresetList(), 1);
    ASSERT_EQ(firstLine(perform(m, "perform-preset-load", "own.cpf")), "");
    settle();
    EXPECT_EQ(storedNames(m, 0), (Items{ "DRVL:A", "DRVL:B", "DRVL:Loaded", "DRVL:C" }));
    EXPECT_EQ(m->getSelectedPresetRow(), 2);
    // Jazz has no presets and so nothing to go below: the preset becomes row 0.
    click(m->getBankList(), 3);
    ASSERT_EQ(firstLine(perform(m, "perform-preset-load", "own.cpf")), "");
    settle();
    EXPECT_EQ(storedNames(m, 1), Items{ "DRVL:Loaded" });
    EXPECT_EQ(m->getSelectedPresetRow(), 0);

    // Banks: first while an engine row is selected, else below the selected bank.
    click(m->getBankList(), 1);
    ASSERT_EQ(firstLine(perform(m, "perform-bank-load", "own.cbf")), "");
    // The new bank is selected within the command, before settling. With an engine row selected
    // there is no shared bank to go below, so it takes row 2, the first shared one.
    EXPECT_EQ(m->getSelectedBankRow(), 2);
    settle();
    EXPECT_EQ(bankRows(m), (Items{ "Session Bank", "Factory ROM", "Filed", "Rock", "Jazz" }));
    // Row 3 is Rock now, since "Filed" took row 2. The bank loaded here has no presets, which is a
    // good file and not a damaged one, and it lands at row 4.
    click(m->getBankList(), 3);
    ASSERT_EQ(firstLine(perform(m, "perform-bank-load", "empty.cbf")), "");
    settle();
    EXPECT_EQ(bankRows(m), (Items{ "Session Bank", "Factory ROM", "Filed", "Rock", "Empty", "Jazz" }));
    EXPECT_EQ(m->getSelectedBankRow(), 4);

    // Into the current program, or nothing for the factory bank.
    click(m->getBankList(), 1);
    // The factory bank cannot be changed: the load reports no error, and program 0 keeps its name.
    // With the Session Bank selected the same file replaces it.
    ASSERT_EQ(firstLine(perform(m, "perform-preset-load", "own.cpf")), "");
    settle();
    EXPECT_EQ(str(registry->getProgramName(0)), "DRVL:Lead");
    click(m->getBankList(), 0);
    ASSERT_EQ(firstLine(perform(m, "perform-preset-load", "own.cpf")), "");
    settle();
    EXPECT_EQ(str(registry->getProgramName(0)), "DRVL:Loaded");
    EXPECT_EQ(takeCommand(m), "");
}

TEST_F(PresetManagerFiles, TheDefaultPresetGoesToItsScope)
{
    CFixturePresetManager* m = withStoredPreset();
    ASSERT_NE(m, nullptr);
    // Reads the default preset straight from one store. A missing block and one that does not
    // import both give "none"; the size is tested first, so an empty block is not imported.
    const auto defaultName = [](CAppData& store) {
        CAppData::CByteBuffer block;
        store.getData(CString(CAudioParamRegistry::DefPresetItemName), block, CAudioPreset::FileTag, true);
        CAudioPreset preset;
        CMemoryReader reader(block);
        return block.getCapacity() == 0 || preset.importData(reader) != 0 ? std::string("none") : str(preset.name);
    };
    ASSERT_EQ(firstLine(run(m, "preset-set-default")), "");
    // A shared preset is stored as the default within the command. The factory row below needs a
    // settle, as its state comes from the engine.
    EXPECT_EQ(defaultName(AppDataLocal), "DRVL:Lead");
    EXPECT_EQ(defaultName(AppDataGlobal), "none");
    click(m->getBankList(), 1);
    click(m->getPresetList(), 1);
    ASSERT_EQ(firstLine(run(m, "preset-set-default")), "");
    settle();
    EXPECT_EQ(defaultName(AppDataLocal), "DRVL:Clean");

    // This manager works on the global data and has no bank list, so its added preset goes into
    // its single list and its default into the global store.
    CFixturePresetManager* global = manager("global", { { "is-global-data", "true" }, { "test-bank-list", "false" } });
    ASSERT_NE(global, nullptr);
    ASSERT_EQ(firstLine(run(global, "preset-add")), "");
    settle();
    click(global->getPresetList(), 0);
    ASSERT_EQ(firstLine(run(global, "preset-set-default")), "");
    EXPECT_EQ(defaultName(AppDataGlobal), "DRVL:Lead");
    EXPECT_EQ(defaultName(AppDataLocal), "DRVL:Clean") << "the local one stays";
}

// Two managers hold good banks when the store under them is replaced by a damaged one. One of them
// must move the damaged file aside and start a new store from the banks shown; both must go on
// showing those banks, and the user is told once.
TEST_F(PresetManagerFiles, ADamagedStoreIsSetAsideAndNeverWrittenBack)
{
    storeBanks({ makeBank("Rock", { "DRVL:A" }), makeBank("Jazz", { "DRVL:B" }) });
    CFixturePresetManager* first = manager("first");
    CFixturePresetManager* second = manager("second");
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);

    // A store that stops inside its second bank, written by another thread.
    CAudioPresetBank::CBankList banks;
    banks.add(makeBank("Only", { "DRVL:X" }));
    banks.add(makeBank("Cut", { "DRVL:Y" }));
    CWriteSeqBuffer out(1024);
    ASSERT_EQ(CAudioPresetBank::exportList(out, banks), 0);
    CAppData::CByteBuffer whole;
    out.moveToBuffer(whole);
    CAppData::CByteBuffer part;
    // Two bytes are cut from the exported list before it is stored under the right tag. The first
    // bank, "Only", is still whole, so a reader that kept what it could would show it; the checks
    // below expect neither of the two banks.
    streamtest::fillBuffer(part, Bytes(whole.getPtr(), whole.getPtr() + whole.getCapacity() - 2));
    std::thread writer([&] { AppDataLocal.setData(CString("shared-banks"), part, nullptr, CAudioPresetBank::ListTag); });
    // The write has to be finished before the file is read as the copy that the kept file is
    // compared with.
    writer.join();
    const fs::path store = fs::path(AppDataLocal.getUserFolder().convertToASCII().getASCIIPtr()) / "shared-banks";
    const Bytes damagedFile = fileBytes(store);
    ASSERT_FALSE(damagedFile.empty());
    console.take();
    settle();

    for (CFixturePresetManager* m : { first, second }) {
        EXPECT_EQ(bankRows(m), (Items{ "Session Bank", "Factory ROM", "Rock", "Jazz" }));
        EXPECT_EQ(storedNames(m, 1), Items{ "DRVL:B" });
    }
    const fs::path aside = store.string() + ".damaged";
    EXPECT_EQ(fileBytes(aside), damagedFile);
    // Which manager finds the damage first is not fixed, so the popups of both are added up. Any
    // total but one gives an empty list here, which fails the next check.
    const std::vector<std::string> told = first->popups.size() + second->popups.size() == 1
                                              ? (first->popups.empty() ? second->popups : first->popups)
                                              : std::vector<std::string>{};
    ASSERT_EQ(told.size(), 1u) << "one manager found the damage and told the user";
    std::string shown = told[0];
    // The message breaks its lines around the path. With the breaks removed the words run
    // together, which is why the expected text has "in" right before the path and "as" right after
    // its slash.
    shown.erase(std::remove(shown.begin(), shown.end(), '\n'), shown.end());
    EXPECT_EQ(shown, "ui:win-message | Preset banks | The preset banks could not be read. A new store was started; the "
                     "old one is kept in" + store.parent_path().string() + "/as shared-banks.damaged.");
    // The fresh store holds the banks shown.
    CFixturePresetManager* third = manager("third");
    // A manager opened now has no earlier banks to fall back on, so its rows come from the new
    // store.
    ASSERT_NE(third, nullptr);
    EXPECT_EQ(bankRows(third), (Items{ "Session Bank", "Factory ROM", "Rock", "Jazz" }));

    // A further edit leaves the kept file alone.
    ASSERT_EQ(firstLine(run(first, "bank-add")), "");
    settle();
    // The bank added in the first manager reaches the second through the new store, so the two
    // still share it after the damage.
    EXPECT_EQ(bankRows(second), (Items{ "Session Bank", "Factory ROM", "Rock", "Jazz", "Bank" }));
    EXPECT_EQ(fileBytes(aside), damagedFile);
}

// The remembered text is a bank row and a preset row parted by spaces. Jazz is at row 3 with two
// presets, so "3 1" is in range, while "3 7" keeps the bank and selects no preset.
TEST_F(PresetManagerFiles, TheRememberedSelectionIsReadWithBounds)
{
    struct Case {
        const char* text;
        int bankRow;
        int presetRow;
    };
    // A shared bank shows no preset selected unless one is remembered in its range; the Session
    // Bank shows its current program.
    const std::vector<Case> cases{
        { "3 1", 3, 1 },       { "3 x", 3, 0 },       { "3 -1", 3, -1 }, { "3", 0, 0 },
        { "9 0", 0, 0 },       { "  3   1 ", 3, 1 },  { "x 1", 0, 1 },   { "3 1 2", 0, 0 },
        { "", 0, 0 },          { "-1 1", 0, 0 },      { "99999999999 1", 0, 1 },
        { "3 99999999999", 3, 0 }, { "3 7", 3, -1 },
    };
    // Text that is no number, or too large a one, reads as 0: "x 1" gives bank 0 with preset 1. A
    // number that reads but is no bank row, as in "-1 1" or "9 0", drops the preset row too, so
    // the Session Bank shows its current program, row 0. One field or three are ignored
    // altogether.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        storeBanks({ makeBank("Rock", { "DRVL:A" }), makeBank("Jazz", { "DRVL:B", "DRVL:C" }) });
        // Set anew for each case and before the manager opens: it reads the selection on opening,
        // and the manager of the case before wrote its own rows when it closed.
        AppDataLocal.setString(CString(CPresetManager::SelectionKey), CString(c.text), nullptr);
        CFixturePresetManager* m = manager("pm");
        ASSERT_NE(m, nullptr);
        EXPECT_EQ(m->getSelectedBankRow(), c.bankRow);
        EXPECT_EQ(m->getSelectedPresetRow(), c.presetRow);
        // No preset row may be left waiting to be selected once the manager is open.
        EXPECT_EQ(m->getPendingPresetRow(), -1);
        m->release();
    }
    // Closing remembers the rows.
    CFixturePresetManager* m = manager("pm");
    ASSERT_NE(m, nullptr);
    click(m->getBankList(), 3);
    click(m->getPresetList(), 1);
    m->release();
    // The last case closed with no preset selected, so "3 1" can only come from the two clicks
    // above.
    EXPECT_EQ(str(AppDataLocal.getString(CString(CPresetManager::SelectionKey), CString())), "3 1");
}

} // namespace
} // namespace lumo::presetmanagertest
