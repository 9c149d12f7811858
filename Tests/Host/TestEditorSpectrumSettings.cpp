// The spectrum settings window reached from the main window, driven by injected pointer input
// only: the button in the equalizer display's corner opens "ui:spectrum-editor", a second click
// or the window's close button closes it, the press never reaches the surface below, and
// hovering the button shows its hint in the status line.
#include "ProductControlsTest.h"

#include "EditorPictureBox.h"

namespace dravelhost::test {
namespace {

using namespace lumo;

// The settings window's size and its close button's centre, from its top-left corner.
constexpr double SpectrumSettingsWidth = 352, SpectrumSettingsHeight = 300;
constexpr double SpectrumSettingsCloseX = 338, SpectrumSettingsCloseY = 12;

class EditorSpectrumSettings : public ProductControlsTest {
protected:
    EditorSpectrumSettings() : ProductControlsTest("dravel-spectrum-settings") { }

    // Opens the window with a click on the button and checks it is the spectrum settings.
    void openSpectrumSettings()
    {
        ASSERT_EQ(windowCount(), 1u) << "the main window alone";
        click(mainwindow::SpectrumSettingsButton);
        ASSERT_EQ(windowCount(), 2u) << "the spectrum settings over the main window";
        const NativeRect frame = EditorSession::windowSystem().orderedWindows().front()->frame();
        EXPECT_EQ(frame.width, SpectrumSettingsWidth * scale);
        EXPECT_EQ(frame.height, SpectrumSettingsHeight * scale);
    }

    std::string spectrumSettingsAt(double x, double y)
    {
        return std::to_string(x) + " " + std::to_string(y);
    }
};

// A click opens the window and a second click on the same button closes it; the pair can be
// repeated, and neither click touches an engine parameter through the surface below.
TEST_F(EditorSpectrumSettings, TheButtonTogglesTheWindow)
{
    log.clear();
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        ASSERT_NO_FATAL_FAILURE(openSpectrumSettings());
        click(mainwindow::SpectrumSettingsButton);
        EXPECT_EQ(windowCount(), 1u) << "the second click closes it";
    }
    EXPECT_EQ(log.linesStartingWith("Parameter.Touch"), Lines());
    EXPECT_EQ(log.linesStartingWith("Parameter.SetNormalizedValue"), Lines());
}

// The window's own close button closes it, and the main window's button opens it again.
TEST_F(EditorSpectrumSettings, TheCloseButtonClosesTheWindow)
{
    ASSERT_NO_FATAL_FAILURE(openSpectrumSettings());
    double x = 0, y = 0;
    frontOrigin(x, y);
    const std::string close = spectrumSettingsAt(x + SpectrumSettingsCloseX, y + SpectrumSettingsCloseY);
    LogCapture closeLog;
    ASSERT_TRUE(closeLog.start());
    run({"move " + close, "frames 1", "press L " + close, "release L " + close, "frames 4",
         "move " + restPoint(), "frames 2"});
    EXPECT_EQ(closeLog.finish(), Lines()) << "closing logs nothing";
    ASSERT_EQ(windowCount(), 1u) << "closed by its own button";
    ASSERT_NO_FATAL_FAILURE(openSpectrumSettings());
}

// Resting on the button writes its hint into the main window's status line.
TEST_F(EditorSpectrumSettings, HoveringShowsTheHint)
{
    const lumo::PixelSurface away = picture();
    const Box& button = mainwindow::SpectrumSettingsButton;
    run({"move " + spectrumSettingsAt(button.centreX(), button.centreY()), "frames 2"});
    const lumo::PixelSurface over = picture();
    EXPECT_GT(changedPixels(away, over, mainwindow::StatusLine, scale), 0);
    EXPECT_EQ(windowCount(), 1u) << "hovering opens nothing";
}

} // namespace
} // namespace dravelhost::test
