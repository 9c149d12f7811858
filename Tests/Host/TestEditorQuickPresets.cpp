// The product editor's undo history and tube-stage drop-down, driven by injected pointer input
// only: Undo and Redo in the title bar move the engine's undo position and its values, and a pick
// in the tube-stage drop-down makes that preset the engine's mode, which the state chunk carries.
#include "MainWindowBoxes.h"
#include "ProductControlsTest.h"
#include "SnapshotFolder.h"

#include "CAudioPreset.h"
#include "CMemoryReader.h"

#include <algorithm>

namespace dravelhost::test {
namespace {

using namespace lumo;

// Where the controls lie in the main window, in units from its top-left corner.
constexpr Box QuickUndo = mainwindow::inside(mainwindow::TitleFrame, 360, 4, 24, 24);
constexpr Box QuickRedo = mainwindow::inside(mainwindow::TitleFrame, 388, 4, 24, 24);
constexpr Box QuickReverbSwitch = mainwindow::ReverbSwitch;
constexpr Box QuickTubeStage = mainwindow::RezuzeMode;

class EditorQuickPresets : public ProductControlsTest {
protected:
    EditorQuickPresets() : ProductControlsTest("dravel-quick-presets") { }

    // The name the state chunk's item of the parameter path ends with holds, as its bytes.
    std::string itemBytes(const char* pathEnd)
    {
        std::vector<unsigned char> chunk;
        if (!session->instance()->saveState(chunk))
            return "<no state>";
        CMemoryReader reader(chunk.data(), static_cast<int>(chunk.size()));
        CBuffer<unsigned char, 48> plain;
        if (reader.readCompressedData(plain, CAudioPreset::FileTag) != 0)
            return "<no preset>";
        CMemoryReader items(plain);
        CAudioPreset preset;
        if (preset.importData(items) != 0)
            return "<damaged preset>";
        const std::string end(pathEnd);
        for (auto it = preset.items.begin(); it != preset.items.end(); ++it) {
            const std::string key(it.key().convertToASCII().getASCIIPtr());
            if (key.size() >= end.size() && key.compare(key.size() - end.size(), end.size(), end) == 0) {
                const CBuffer<unsigned char, 48>& data = it.value().data;
                return std::string(reinterpret_cast<const char*>(data.getPtr()), static_cast<size_t>(data.getCapacity()));
            }
        }
        return "<no item>";
    }

    static bool holdsText(const std::string& bytes, const char* text)
    {
        return bytes.find(text) != std::string::npos;
    }
};

TEST_F(EditorQuickPresets, UndoAndRedoMoveTheEnginesHistory)
{
    ASSERT_EQ(normalized("RevEnab"), 0.0);
    const PixelSurface start = picture();
    // Nothing to undo yet: a click on Undo changes nothing.
    click(QuickUndo);
    EXPECT_EQ(normalized("RevEnab"), 0.0);

    click(QuickReverbSwitch);
    ASSERT_EQ(normalized("RevEnab"), 1.0);
    click(QuickReverbSwitch);
    ASSERT_EQ(normalized("RevEnab"), 0.0);

    const struct {
        const Box* button;
        double reverb;
    } steps[] = {{&QuickUndo, 1.0}, {&QuickUndo, 0.0}, {&QuickUndo, 0.0},
                 {&QuickRedo, 1.0}, {&QuickRedo, 0.0}, {&QuickRedo, 0.0}};
    int i = 0;
    for (const auto& step : steps) {
        SCOPED_TRACE(i++);
        click(*step.button);
        EXPECT_EQ(normalized("RevEnab"), step.reverb);
    }
    // The buttons drew their enabled look once the history had entries.
    EXPECT_GT(changedPixels(start, picture(), QuickUndo, scale), 0);
}

TEST_F(EditorQuickPresets, APickInTheTubeStageDropDownActivatesThatPreset)
{
    const std::string before = itemBytes("rezuze-params.mode-name");
    ASSERT_TRUE(holdsText(before, "Default")) << before;
    ASSERT_FALSE(holdsText(before, "Hard")) << before;
    const PixelSurface closed = picture();
    const std::string x = std::to_string(QuickTubeStage.centreX());
    const std::string y = std::to_string(QuickTubeStage.centreY());
    run({"move " + x + " " + y, "frames 1", "press L " + x + " " + y, "release L " + x + " " + y, "wait 300"});
    const PixelSurface open = picture();
    ASSERT_TRUE(open.writePng(testsupport::snapshotPath("QuickPresets", "tube-stage-drop-down.png")));
    // The third row ("Hard") of the list that opens below the button, rows 17 units apart.
    const std::string row = std::to_string(QuickTubeStage.top + QuickTubeStage.height + 7 + 2 * 17);
    run({"move " + x + " " + row, "frames 2", "press L " + x + " " + row, "release L " + x + " " + row, "frames 4",
         "move 240 560", "frames 2"});
    const std::string after = itemBytes("rezuze-params.mode-name");
    EXPECT_TRUE(holdsText(after, "Hard")) << after;
    EXPECT_GT(changedPixels(closed, picture(), QuickTubeStage, scale), 0);
}

// The extra mouse buttons ("4" back, "5" on) step through the modes and wrap at both ends: back
// from the first mode to the last, and on from the last to the first.
TEST_F(EditorQuickPresets, ExtraButtonStepsWrapAroundTheTubeStageModes)
{
    const std::string x = std::to_string(QuickTubeStage.centreX());
    const std::string y = std::to_string(QuickTubeStage.centreY());
    run({"move " + x + " " + y, "frames 1", "press L " + x + " " + y, "release L " + x + " " + y, "wait 300"});
    const std::string first = std::to_string(QuickTubeStage.top + QuickTubeStage.height + 7);
    run({"move " + x + " " + first, "frames 2", "press L " + x + " " + first, "release L " + x + " " + first,
         "frames 4"});
    ASSERT_TRUE(holdsText(itemBytes("rezuze-params.mode-name"), "Soft"));
    const struct {
        const char* button;
        const char* mode;
    } steps[] = {{"4", "Straw"}, {"5", "Soft"}, {"5", "Medium"}, {"4", "Soft"}};
    for (const auto& step : steps) {
        SCOPED_TRACE(step.mode);
        run({"move " + x + " " + y, "frames 1", std::string("press ") + step.button + " " + x + " " + y,
             std::string("release ") + step.button + " " + x + " " + y, "frames 4"});
        EXPECT_TRUE(holdsText(itemBytes("rezuze-params.mode-name"), step.mode));
    }
}

} // namespace
} // namespace dravelhost::test
