// The product's preset manager in the host, driven by injected pointer and key input only: the
// title bar's button opens it; "+" adds and a right click inserts, each new row named with typed
// keys; the files saved through the chooser read back; a deletion waits for its confirmation,
// which a click gives or withholds; a double click activates a program in the engine.
#include "CAudioPreset.h"
#include "CAudioPresetBank.h"
#include "CPresetManager.h"
#include "ErrorCodes.h"
#include "NativeWindow.h"
#include "ProductControlsTest.h"
#include "MainWindowBoxes.h"
#include "WindowSystem.h"

namespace dravelhost::test {
namespace {

using namespace lumo;

// The main window's button, and the manager's parts in points from the editor's top-left while
// the manager stands where it opens (below the title bar).
constexpr Box ManagerButton = mainwindow::ManagerButton;
constexpr Box BankAdd{4, 478, 28, 24};
constexpr Box BankSave{116, 478, 44, 24};
constexpr Box PresetAdd{260, 478, 28, 24};
constexpr Box PresetDelete{292, 478, 28, 24};
constexpr Box PresetSave{432, 478, 44, 24};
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

    void type(const std::string& text)
    {
        Lines lines;
        for (char c : text)
            lines.push_back(std::string("key ") + c);
        lines.push_back("key return");
        lines.push_back("frames 4");
        run(lines);
    }

    size_t windowCount() { return EditorSession::windowSystem().orderedWindows().size(); }

    // The front window's top-left in editor points.
    void frontOrigin(double& x, double& y)
    {
        const WindowSystem& system = EditorSession::windowSystem();
        const NativeRect frame = system.orderedWindows().front()->frame();
        double ex = 0, ey = 0;
        session->editorOrigin(ex, ey);
        x = frame.x - ex;
        y = system.flipY(frame.y + frame.height) - ey;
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
    type("Rock");
    click(PresetAdd);
    type("Mine");
    rightClick(PresetAdd);
    type("First");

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
    click(ManagerButton);
    ASSERT_EQ(windowCount(), 2u);
    const std::vector<double> before = engineValues();
    const std::string row = at(300, RowTop + 2.5 * RowHeight);
    run({"move " + row, "frames 1", "press L " + row, "release L " + row, "press L " + row + " 2", "release L " + row,
         "frames 4"});
    EXPECT_NE(engineValues(), before) << "program 2's values";
}

} // namespace
} // namespace dravelhost::test
