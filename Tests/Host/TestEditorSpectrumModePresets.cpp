// "Spectrum Mode Presets", reached as a user reaches it: the spectrum settings' Presets button
// opens it on the spectrum registry's user list and the editor's channel group. A spectrum mode
// stored with "+" lands in the global user list and, after the settings moved on, "Activate"
// brings it back into the channel group the editor shows, whose mode then bears its name.
// First: it names ::testing before the host's headers bring their own namespaces in.
#include "ProbedPopupTest.h"

#include "MainWindowBoxes.h"
#include "SnapshotFolder.h"
#include "bundle/GroupProbe.h"
#include "bundle/ListProbe.h"

#include <filesystem>
#include <string>

namespace dravelhost::test {
namespace {

using namespace lumo;

// The spectrum settings (from its top-left corner): the spectrum type's element, the Presets
// button. A preset window: its buttons' row centred 16 units above its bottom, "+" and
// "Activate". Drop-down rows: 17 units apart, the first centred 8 below the list's top.
constexpr double ModePresetsTypeX = 144 + 60, ModePresetsTypeY = 64 + 11;
constexpr double ModePresetsButtonX = 272 + 36, ModePresetsButtonY = 32 + 12;
constexpr double ModePresetsAddX = 4 + 14, ModePresetsActivateX = 128 + 32, ModePresetsRowFromBottom = 16;
constexpr double ModePresetsRowStep = 17, ModePresetsFirstRow = 8;

class EditorSpectrumModePresets : public ProbedPopupTest {
protected:
    EditorSpectrumModePresets() : ProbedPopupTest("dravel-spectrum-mode-presets") { }


    void clickFront(double x, double y) { ProbedPopupTest::clickFront(x, y, "frames 6"); }

    double frontHeight() const
    {
        return EditorSession::windowSystem().orderedWindows().front()->frame().height / scale;
    }

    // The spectrum type picked in the settings' drop-down (row k of "RT Avg;Max;Avg;RT Max;RT Sigma").
    void pickSpectrumType(int k)
    {
        const size_t before = windowCount();
        clickFront(ModePresetsTypeX, ModePresetsTypeY);
        ASSERT_EQ(windowCount(), before + 1) << "the type's drop-down";
        clickFront(20, ModePresetsFirstRow + ModePresetsRowStep * k);
        ASSERT_EQ(windowCount(), before);
    }

    // The spectrum type the bridge holds for the channel group shown (the first), normalised
    // (0, 0.25 ... 1), and the block size's.
    double bridgeValue(const char* bridge)
    {
        auto value = fixtureEntry<DravelGroupValueProc>(DRAVEL_GROUP_VALUE);
        double held = -1.0;
        EXPECT_TRUE(value != nullptr && value(session->instance()->editor(), bridge, 0, 0, &held)) << bridge;
        return held;
    }
    double spectrumType() { return bridgeValue("ui.spectrum-type-bridge"); }

    // Opens "Spectrum Mode Presets" from the spectrum settings in front; its path.
    std::string openModePresets(const std::string& settings)
    {
        const size_t before = windowCount();
        clickFront(ModePresetsButtonX, ModePresetsButtonY);
        EXPECT_EQ(windowCount(), before + 1) << "the presets window";
        std::string found;
        for (int serial = 1; serial < 40; ++serial) {
            const std::string path = settings + ".content.presets.popup-" + std::to_string(serial);
            if (attr(path, "title") != "<missing>")
                found = path;
        }
        return found;
    }

    // The rows the presets window's list shows.
    std::string rows(const std::string& window)
    {
        auto items = fixtureEntry<DravelListItemsProc>(DRAVEL_LIST_ITEMS);
        char text[1024] = "";
        EXPECT_TRUE(items != nullptr &&
                    items(session->instance()->editor(), (window + ".c.presets.frame.value-list").c_str(), 0, text,
                          sizeof text));
        return text;
    }
};

TEST_F(EditorSpectrumModePresets, AStoredModeComesBackIntoTheGroupShown)
{
    click(mainwindow::SpectrumSettingsButton);
    ASSERT_EQ(windowCount(), 2u);
    std::string settings;
    for (int serial = 1; serial < 20 && settings.empty(); ++serial) {
        const std::string path = "ui.main-window.popup-" + std::to_string(serial);
        if (attr(path + ".content.presets", "title") == "Presets")
            settings = path;
    }
    ASSERT_FALSE(settings.empty());
    const std::string mode = settings + ".content.spectrum-mode.selector";
    const double blockSize = bridgeValue("ui.spectrum-block-size-bridge");

    // "Max" for the first curve.
    ASSERT_NO_FATAL_FAILURE(pickSpectrumType(1));
    ASSERT_EQ(spectrumType(), 0.25);

    // The window the Presets button opens: the spectrum registry, its global user list, the
    // editor's channel group; no user mode yet.
    const std::string presets = openModePresets(settings);
    ASSERT_FALSE(presets.empty());
    EXPECT_EQ(attr(presets, "title"), "Spectrum Mode Presets");
    EXPECT_EQ(attr(presets, "param-registry"), "plugin.param-registry-spectrum");
    EXPECT_EQ(attr(presets, "store-name"), "spectrum-presets-user");
    EXPECT_EQ(attr(presets, "is-global-data"), "true");
    EXPECT_EQ(attr(presets, "group-selector"), "ui.groupsel");
    EXPECT_EQ(rows(presets), "");

    // "+" stores the shown group's spectrum mode as the first user mode, whose name editor
    // opens; Return keeps the name. The global store holds it.
    clickFront(ModePresetsAddX, frontHeight() - ModePresetsRowFromBottom);
    session->advanceFrames(6);
    run({"key return", "frames 4"});
    ASSERT_TRUE(writeViewSnapshot(*EditorSession::windowSystem().orderedWindows().front()->contentView(),
                                  testsupport::snapshotPath("SpectrumModePresets", "stored.png")));
    std::string name = rows(presets);
    name = name.substr(0, name.find('\n'));
    EXPECT_NE(name, "");
    const std::filesystem::path stored = prefs / "user" / "Quenlor" / "spectrum-presets-user";
    ASSERT_TRUE(std::filesystem::exists(stored)) << stored;
    EXPECT_GT(std::filesystem::file_size(stored), 0u);
    clickFront(EditorSession::windowSystem().orderedWindows().front()->frame().width / scale - 14, 12);
    ASSERT_EQ(windowCount(), 2u) << "the presets window closed";

    // The settings move on to "Avg"; "Activate" on the stored mode brings "Max" back, names the
    // mode after it and leaves the block size.
    ASSERT_NO_FATAL_FAILURE(pickSpectrumType(2));
    ASSERT_EQ(spectrumType(), 0.5);
    const std::string again = openModePresets(settings);
    ASSERT_FALSE(again.empty());
    clickFront(ModePresetsActivateX, frontHeight() - ModePresetsRowFromBottom);
    session->advanceFrames(6);
    EXPECT_EQ(spectrumType(), 0.25);
    EXPECT_EQ(attr(mode, "title"), name);
    EXPECT_EQ(bridgeValue("ui.spectrum-block-size-bridge"), blockSize);
}

} // namespace
} // namespace dravelhost::test
