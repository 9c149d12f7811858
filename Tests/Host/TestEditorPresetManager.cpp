// The product's preset manager in the host, driven by injected pointer and key input only: the
// title bar's button opens it; "+" adds and a right click inserts, each new row named with typed
// keys; the files saved through the chooser read back; a deletion waits for its confirmation,
// which a click gives or withholds; a double click activates a program in the engine, with the
// program's own undo history; the title frame drags the window, which closes cleanly right after.
// Files past what a bank or a preset holds are refused with the file-load message and leave the
// stored banks as they were.
#include "CAudioPreset.h"
#include "CAudioPresetBank.h"
#include "CPresetManager.h"
#include "ErrorCodes.h"
#include "NativeWindow.h"
#include "ProbedPopupTest.h"
#include "ProductControlsTest.h"
#include "MainWindowBoxes.h"
#include "WindowSystem.h"
#include "CWriteSeqBuffer.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>

namespace dravelhost::test {
namespace {

using namespace lumo;

// The main window's button, and the manager's parts in points from the editor's top-left while
// the manager stands where it opens (below the title bar).
constexpr Box ManagerButton = mainwindow::ManagerButton;
constexpr Box BankAdd{4, 478, 28, 24};
constexpr Box BankLoad{68, 478, 44, 24};
constexpr Box BankSave{116, 478, 44, 24};
constexpr Box PresetAdd{260, 478, 28, 24};
constexpr Box PresetDelete{292, 478, 28, 24};
constexpr Box PresetLoad{384, 478, 44, 24};
constexpr Box PresetSave{432, 478, 44, 24};
constexpr Box ManagerUndo = mainwindow::inside(mainwindow::TitleFrame, 360, 4, 24, 24);
constexpr Box ManagerRedo = mainwindow::inside(mainwindow::TitleFrame, 388, 4, 24, 24);
constexpr double RowTop = 189;
constexpr double RowHeight = 17;

// The chain's text (released), empty for none.
std::string presetManagerChain(long error)
{
    CString text;
    isError(error, text, true);
    return text.convertToASCII().getASCIIPtr();
}

std::string presetManagerName(const CString& fullName)
{
    return CPresetManager::extractPresetName(fullName).convertToASCII().getASCIIPtr();
}

class EditorPresetManager : public ProductControlsTest {
protected:
    EditorPresetManager() : ProductControlsTest("dravel-preset-manager") { }

    static std::string at(double x, double y) { return std::to_string(x) + " " + std::to_string(y); }

    void rightClick(const Box& box)
    {
        const std::string p = at(box.centreX(), box.centreY());
        run({"move " + p, "frames 1", "press R " + p, "release R " + p, "frames 4"});
    }

    // Answers the open confirmation window: its confirm or its "Cancel" button.
    void answer(bool confirm)
    {
        double x = 0, y = 0;
        frontOrigin(x, y);
        click(Box{x + (confirm ? 150 : 260), y + 128, confirm ? 100.0 : 90.0, 24});
    }

    std::vector<double> engineValues()
    {
        std::vector<double> values;
        HostEffectParameters* parameters = session->instance()->parameters();
        int32_t count = 0;
        EXPECT_EQ(parameters->GetNumberOfParameters(&count), HostResults::Ok);
        for (int32_t i = 0; i < count; ++i) {
            double value = 0;
            parameters->GetParameterNormalizedValue(parameters->GetParameterInfo(i)->Identifier(), &value);
            values.push_back(value);
        }
        return values;
    }

    std::string savedPath(const char* name) { return (prefs / name).string(); }
};

TEST_F(EditorPresetManager, AddInsertRenameSaveAndConfirmedDelete)
{
    click(ManagerButton);
    ASSERT_EQ(windowCount(), 2u) << "the manager over the main window";

    click(BankAdd);
    typeText("Rock");
    click(PresetAdd);
    typeText("Mine");
    rightClick(PresetAdd);
    typeText("First");

    run({"choose " + savedPath("rock.cbf")});
    click(BankSave);
    CAudioPresetBank bank;
    ASSERT_EQ(presetManagerChain(bank.load(CString(savedPath("rock.cbf").c_str()))), "");
    EXPECT_EQ(std::string(bank.name.convertToASCII().getASCIIPtr()), "Rock");
    ASSERT_EQ(bank.getItemCount(), 2);
    EXPECT_EQ(presetManagerName((bank[0].name)), "First") << "inserted above";
    EXPECT_EQ(presetManagerName((bank[1].name)), "Mine");
    EXPECT_GT(bank[1].items.getCount(), 0) << "the engine's state";

    run({"choose " + savedPath("first.cpf")});
    click(PresetSave);
    CAudioPreset preset;
    ASSERT_EQ(presetManagerChain(preset.load(CString(savedPath("first.cpf").c_str()))), "");
    EXPECT_EQ(presetManagerName((preset.name)), "First");

    // Withheld, then given: only the second deletes.
    click(PresetDelete);
    ASSERT_EQ(windowCount(), 3u) << "the confirmation";
    answer(false);
    EXPECT_EQ(windowCount(), 2u);
    click(PresetDelete);
    ASSERT_EQ(windowCount(), 3u);
    answer(true);
    EXPECT_EQ(windowCount(), 2u);
    run({"choose " + savedPath("after.cbf")});
    click(BankSave);
    ASSERT_EQ(presetManagerChain(bank.load(CString(savedPath("after.cbf").c_str()))), "");
    ASSERT_EQ(bank.getItemCount(), 1);
    EXPECT_EQ(presetManagerName((bank[0].name)), "Mine");
}

TEST_F(EditorPresetManager, ADoubleClickActivatesAProgram)
{
    // A change in the first program, one step of its undo history.
    click(mainwindow::ReverbSwitch);
    ASSERT_EQ(normalized("RevEnab"), 1.0);
    click(ManagerButton);
    ASSERT_EQ(windowCount(), 2u);
    const std::vector<double> before = engineValues();
    const auto activate = [&](int row) {
        const std::string at = EditorPresetManager::at(300, RowTop + (row + 0.5) * RowHeight);
        run({"move " + at, "frames 1", "press L " + at, "release L " + at, "press L " + at + " 2", "release L " + at,
             "frames 4"});
    };
    activate(2);
    const std::vector<double> activated = engineValues();
    EXPECT_NE(activated, before) << "program 2's values";

    // A program switch is no undo step: program 2 has a history of its own, empty, so Undo in the
    // title bar changes nothing.
    click(ManagerUndo);
    EXPECT_EQ(engineValues(), activated);

    // Back in the first program its values and its history return: Undo takes the change back.
    activate(0);
    EXPECT_EQ(engineValues(), before);
    click(ManagerUndo);
    EXPECT_EQ(normalized("RevEnab"), 0.0);
    click(ManagerRedo);
    EXPECT_EQ(engineValues(), before);
}

// The title frame drags the window; a click on its close button right after the release closes
// it, and the pointer moving on over where it stood reaches no tracker of the closed window.
TEST_F(EditorPresetManager, ClosingRightAfterADragLeavesNoTracker)
{
    click(ManagerButton);
    ASSERT_EQ(windowCount(), 2u);
    double x0 = 0, y0 = 0;
    frontOrigin(x0, y0);
    const std::string grab = at(x0 + 300, y0 + 12), drop = at(x0 + 330, y0 + 52);
    run({"move " + grab, "frames 1", "press L " + grab, "move " + at(x0 + 315, y0 + 32), "move " + drop,
         "frames 1", "release L " + drop, "frames 1"});
    double x1 = 0, y1 = 0;
    frontOrigin(x1, y1);
    EXPECT_EQ(x1 - x0, 30.0) << "the window followed the drag";
    EXPECT_EQ(y1 - y0, 40.0);

    const std::string close = at(x1 + 626, y1 + 12);
    run({"move " + close, "press L " + close, "release L " + close, "frames 2"});
    ASSERT_EQ(windowCount(), 1u) << "closed";
    run({"move " + drop, "move " + grab, "press L " + grab, "move " + drop, "release L " + drop, "frames 4",
         "move " + restPoint(), "frames 2"});
    EXPECT_EQ(windowCount(), 1u);

    // Opened again, it still drags.
    click(ManagerButton);
    ASSERT_EQ(windowCount(), 2u);
    double x2 = 0, y2 = 0;
    frontOrigin(x2, y2);
    const std::string grab2 = at(x2 + 300, y2 + 12), drop2 = at(x2 + 320, y2 + 22);
    run({"move " + grab2, "frames 1", "press L " + grab2, "move " + drop2, "frames 1", "release L " + drop2, "frames 1"});
    double x3 = 0, y3 = 0;
    frontOrigin(x3, y3);
    EXPECT_EQ(x3 - x2, 20.0);
    EXPECT_EQ(y3 - y2, 10.0);
}

// More banks than the list shows: after the adds the list shows the newest at its end; three
// wheel steps over it scroll it through its scroller by 0.3 of its 32 rows towards the start, so
// the row at the top is a bank about ten rows earlier.
TEST_F(EditorPresetManager, WheelStepsScrollALongBankList)
{
    click(ManagerButton);
    ASSERT_EQ(windowCount(), 2u);
    for (int i = 1; i <= 30; ++i) {
        click(BankAdd);
        typeText("k" + std::to_string(i));
    }
    // The row of a bank in the list: the two fixed banks, then k1 ... k30.
    const auto row = [](const std::string& name) {
        return name == "Session Bank" ? 0 : name == "Factory ROM" ? 1 : 1 + std::atoi(name.c_str() + 1);
    };
    const auto savedTopRow = [&](const char* file) {
        click(Box{90, RowTop, 20, RowHeight});
        run({"choose " + savedPath(file)});
        click(BankSave);
        CAudioPresetBank bank;
        EXPECT_EQ(presetManagerChain(bank.load(CString(savedPath(file).c_str()))), "");
        return std::string(bank.name.convertToASCII().getASCIIPtr());
    };
    const std::string before = savedTopRow("before.cbf");
    ASSERT_EQ(before.rfind("k", 0), 0u) << before;
    ASSERT_GE(row(before), 12) << before;

    const std::string top = at(100, RowTop + 0.5 * RowHeight);
    run({"move " + top, "wheel 1 " + top, "wheel 1 " + top, "wheel 1 " + top, "frames 2"});
    const std::string after = savedTopRow("after.cbf");
    EXPECT_GE(row(before) - row(after), 9) << before << " then " << after;
    EXPECT_LE(row(before) - row(after), 11) << before << " then " << after;
}

// The manager's file loads in the probed product, which can read the message a refusal shows.
class EditorPresetManagerFiles : public ProbedPopupTest {
protected:
    EditorPresetManagerFiles() : ProbedPopupTest("dravel-preset-manager-files") { }

    void SetUp() override
    {
        ProbedPopupTest::SetUp();
        if (HasFatalFailure())
            return;
        // A shared bank, so that the store holds something an import could overwrite.
        click(ManagerButton);
        ASSERT_EQ(windowCount(), 2u);
        click(BankAdd);
        run({"key R", "key o", "key c", "key k", "key return", "frames 4"});
        storeBefore = storeBytes();
        ASSERT_FALSE(storeBefore.empty()) << "the bank added was stored";
    }

    // The bytes of the "shared-banks" store in the session's preference folders.
    std::string storeBytes()
    {
        for (const auto& entry : std::filesystem::recursive_directory_iterator(prefs))
            if (entry.path().filename() == "shared-banks") {
                std::ifstream in(entry.path(), std::ios::binary);
                return std::string(std::istreambuf_iterator<char>(in), {});
            }
        return {};
    }

    // The texts of the message windows the manager opened (windows are made under the view that
    // asked for them: the manager under its button, a message under the manager).
    std::vector<std::string> messages()
    {
        std::vector<std::string> texts;
        std::string value;
        for (int serial = 1; serial < 12; ++serial)
            for (int inner = serial + 1; inner < 12; ++inner) {
                const std::string path = "ui.main-window.title-frame.preset-manager-button.popup-" +
                                         std::to_string(serial) + ".popup-" + std::to_string(inner);
                if (probeAttr(path, "title-message", value) && !value.empty())
                    texts.push_back(value);
            }
        return texts;
    }

    // Writes the file, chooses it in the dialog the button opens, and expects the refusal told.
    void expectRefused(const Box& button, const std::string& name, const std::vector<unsigned char>& bytes,
                       const std::string& told)
    {
        const std::string path = (prefs / name).string();
        std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                    static_cast<std::streamsize>(bytes.size()));
        run({"choose " + path});
        click(button);
        EXPECT_EQ(windowCount(), 3u) << "the message over the manager";
        // Told of the file, by its name.
        const std::vector<std::string> texts = messages();
        EXPECT_NE(std::find(texts.begin(), texts.end(), "File \"" + name + "\": " + told), texts.end());
        EXPECT_EQ(storeBytes(), storeBefore) << "nothing stored changed";
    }

    static std::vector<unsigned char> compressed(const std::vector<unsigned char>& plain, int tag)
    {
        CBuffer<unsigned char, 48> bytes;
        bytes.allocinit(static_cast<int>(plain.size()));
        std::memcpy(bytes.getPtr(), plain.data(), plain.size());
        CWriteSeqBuffer out(1 << 16);
        EXPECT_EQ(out.writeCompressedData(bytes, tag), 0);
        CBuffer<unsigned char, 48> block;
        out.moveToBuffer(block);
        return std::vector<unsigned char>(block.getPtr(), block.getPtr() + block.getCapacity());
    }

    std::string storeBefore;
};

// A bank file of a million empty presets is refused at its preset count, before a single preset
// is made.
TEST_F(EditorPresetManagerFiles, AMillionPresetBankIsRefused)
{
    std::vector<unsigned char> plain;
    const auto i32 = [&](int32_t v) {
        for (int i = 0; i < 4; ++i)
            plain.push_back(static_cast<unsigned char>(static_cast<uint32_t>(v) >> (8 * i)));
    };
    const auto text = [&](const std::string& s) {
        i32(static_cast<int32_t>(s.size()));
        plain.insert(plain.end(), s.begin(), s.end());
    };
    constexpr int Presets = 1000000;
    text("Huge");
    i32(Presets);
    // Each preset an empty name and no items.
    plain.resize(plain.size() + static_cast<size_t>(Presets) * 8, 0);
    expectRefused(BankLoad, "huge.cbf", compressed(plain, CAudioPresetBank::FileTag),
                  "The file is damaged, or holds more than a bank may (1024 presets, 131072 stored settings). "
                  "Nothing was loaded.");
}

// A preset file longer than a preset holds is refused at its head.
TEST_F(EditorPresetManagerFiles, APresetLongerThanAPresetHoldsIsRefused)
{
    expectRefused(PresetLoad, "long.cpf",
                  compressed(std::vector<unsigned char>(CAudioPreset::MaxFormBytes + 1, 0), CAudioPreset::FileTag),
                  "This preset file holds 4.1 MB, more than a preset file may (4 MB). Nothing was loaded.");
}

} // namespace
} // namespace dravelhost::test
