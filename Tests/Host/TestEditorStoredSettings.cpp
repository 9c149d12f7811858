// Settings other software stored, read by the product's editor: a scale it cannot use opens the
// editor at 100 %, says so once in the log and titles the settings window's scale button with the
// 100 % it uses; one past the offered scales opens at the nearest, and one too large for the
// screen opens an editor that fits on it; a frame rate
// written with decimals lights its button. Each opens a session on its own stored value. The
// anti-denormal check box, pressed where it is drawn, is stored and heard; the window's credits
// name the product's version and the host interface.
// First: it names ::testing before the host's headers bring their own namespaces in.
#include "TestAppDataFolders.h"

#include "CAppDataGlobal.h"
#include "CAppDataLocal.h"
#include "DrawnControlFinder.h"
#include "WindowSystem.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <utility>
#include <vector>

namespace dravelhost::test {
namespace {

using namespace lumo;

// The settings window's scale button and rate row, in units from the window's top-left corner.
constexpr double StoredRateLeft = 116, StoredRateTop = 258, StoredRateWidth = 40;

class EditorStoredSettings : public DrawnControlTest {
protected:
    EditorStoredSettings() : DrawnControlTest("dravel-stored-settings") { }

    // The store holds the values before the session opens: ProductControlsTest::SetUp opens it.
    void SetUp() override { }
    void TearDown() override
    {
        DrawnControlTest::TearDown();
        AppDataGlobal.reset();
        AppDataLocal.reset();
    }

    // Stores the value, opens the editor on it and returns the log lines of the opening.
    Lines openWith(CAppData& store, const char* key, const char* value)
    {
        AppDataGlobal.reset();
        AppDataLocal.reset();
        ProductEditorTest::SetUp();
        store.setString(CString(key), CString(value), nullptr);
        EXPECT_TRUE(complaints.start());
        EXPECT_TRUE(openSession()) << session->error();
        scale = editorSize().horizontal / 480.0;
        session->advanceFrames(4);
        Lines lines = complaints.finish();
        EXPECT_TRUE(complaints.start());
        return lines;
    }

    HostPoint editorSize()
    {
        HostPoint size;
        EXPECT_EQ(session->instance()->editor()->GetViewSize(&size), HostResults::Ok);
        return size;
    }

    static int count(const Lines& lines, const char* text)
    {
        int n = 0;
        for (const std::string& line : lines)
            n += line.find(text) != std::string::npos ? 1 : 0;
        return n;
    }
};

class EditorStoredScale : public EditorStoredSettings, public ::testing::WithParamInterface<const char*> {};

TEST_P(EditorStoredScale, AScaleTheEditorCannotUseOpensItAt100PercentAndSaysSo)
{
    const Lines lines = openWith(AppDataLocal, "ui-scale", GetParam());
    EXPECT_EQ(editorSize().horizontal, 480);
    EXPECT_EQ(editorSize().vertical, 646);
    EXPECT_EQ(count(lines, "cannot be used: the editor opens at 100 %"), 1) << ::testing::PrintToString(lines);
    std::string settings, title;
    ASSERT_NO_FATAL_FAILURE(openByChain("title-frame.settings-button", settings));
    ASSERT_TRUE(probeAttr(settings + ".c.ui-scale-selector2.button", "title", title));
    EXPECT_EQ(title, "100%");
}

INSTANTIATE_TEST_SUITE_P(Product, EditorStoredScale, ::testing::Values("abc", "0", "-1", "nan", "inf"),
                         [](const ::testing::TestParamInfo<const char*>& info) {
                             return std::string(info.index == 0 ? "Text" : info.index == 1 ? "Zero"
                                                                       : info.index == 2 ? "Negative"
                                                                       : info.index == 3 ? "NaN"
                                                                                         : "Infinite");
                         });

// A stored scale past the largest the settings offer opens the editor at that one (150 %) and
// says so once.
TEST_F(EditorStoredSettings, AScalePastTheOfferedOnesOpensAtTheLargest)
{
    const Lines lines = openWith(AppDataLocal, "ui-scale", "4");
    EXPECT_EQ(editorSize().horizontal, 720) << "the largest offered scale";
    EXPECT_EQ(editorSize().vertical, 969) << "the largest offered scale";
    EXPECT_EQ(count(lines, "cannot be used: the editor opens at 150 %"), 1) << ::testing::PrintToString(lines);
}

// On a screen too small for the stored scale the editor opens at the largest offered scale that
// fits the screen's visible part (110 % on 1280 x 800), the host's window and the editor at one
// size, and says so. The stored text stays until the user picks a scale.
TEST_F(EditorStoredSettings, AScaleTooLargeForTheScreenOpensAnEditorThatFits)
{
    WindowSystem& system = EditorSession::windowSystem();
    const std::vector<ScreenInfo> before = system.screens();
    const NativeRect small{0.0, 0.0, 1280.0, 800.0};
    system.setScreens({ScreenInfo{small, small}});
    const Lines lines = openWith(AppDataLocal, "ui-scale", "1.5");
    const ScreenInfo screen = EditorSession::windowSystem().mainScreen();
    const HostPoint size = editorSize();
    EXPECT_LE(size.horizontal, screen.visibleFrame.width);
    EXPECT_LE(size.vertical, screen.visibleFrame.height);
    EXPECT_EQ(size.horizontal, 528) << "the largest offered scale that fits";
    EXPECT_EQ(size.vertical, 711) << "the largest offered scale that fits";
    EXPECT_EQ(picture().height(), static_cast<int>(size.vertical)) << "the editor draws at the host window's size";
    EXPECT_EQ(count(lines, "does not fit on the screen"), 1) << ::testing::PrintToString(lines);
    // Read from its file, as the editor left it.
    AppDataLocal.reset();
    EXPECT_EQ(AppDataLocal.getString(CString("ui-scale"), CString()), "1.5") << "the stored scale kept";
    system.setScreens(before);
}

// A stored "40.0" runs at 40 frames a second and lights the "40" button, as "40" does.
TEST_F(EditorStoredSettings, ARateWrittenWithDecimalsLightsItsButton)
{
    openWith(AppDataGlobal, "frames-per-second", "40.0");
    std::string settings;
    ASSERT_NO_FATAL_FAILURE(openByChain("title-frame.settings-button", settings));
    const PixelSurface shot = frontPicture();
    std::vector<std::vector<int>> faces;
    for (int i = 0; i < 5; ++i) {
        const std::uint8_t* p = shot.pixelAt(static_cast<int>((StoredRateLeft + StoredRateWidth * i + 5) * scale),
                                             static_cast<int>((StoredRateTop + 12) * scale));
        faces.push_back({p[0], p[1], p[2]});
    }
    EXPECT_NE(faces[2], faces[0]) << "40 is not lit";
    for (int i : {1, 3, 4})
        EXPECT_EQ(faces[i], faces[0]) << "button " << i;
}

// The anti-denormal noise is the only thing silence brings out of the default chain: pressed off
// where the check box is drawn, the output of silence is exact zeros, and it stays off in a new
// instance (the switch is stored for every instance); pressed on again, the noise is back.
TEST_F(EditorStoredSettings, TheAntiDenormalCheckBoxSwitchesTheNoiseThatSilenceBringsOut)
{
    openWith(AppDataGlobal, "frames-per-second", "40");
    // The peak of the last half second of four seconds of silence: the noise let in before a
    // switch rings out of the cabinet's and the reverb's tails first.
    const auto silencePeak = [this] {
        constexpr int Block = 480, Blocks = 400;
        float in[2][Block] = {}, out[2][Block] = {};
        float* inputs[] = {in[0], in[1]};
        float* outputs[] = {out[0], out[1]};
        float peak = 0;
        for (int b = 0; b < Blocks; ++b) {
            EXPECT_TRUE(session->instance()->process(inputs, outputs, Block));
            if (b >= Blocks - 50)
                for (const auto& channel : out)
                    for (float v : channel)
                        peak = std::max(peak, std::fabs(v));
        }
        return peak;
    };
    ASSERT_GT(silencePeak(), 0.0f) << "the noise is on by default";

    std::string settings;
    ASSERT_NO_FATAL_FAILURE(openByChain("title-frame.settings-button", settings));
    ASSERT_NO_FATAL_FAILURE(clickDrawn(settings + ".c.denorm-enable"));
    session->advanceFrames(4);
    EXPECT_EQ(silencePeak(), 0.0f) << "switched off";
    session->close();
    ASSERT_TRUE(openSession()) << session->error();
    session->advanceFrames(4);
    EXPECT_EQ(silencePeak(), 0.0f) << "a new instance takes the stored switch";

    ASSERT_NO_FATAL_FAILURE(openByChain("title-frame.settings-button", settings));
    ASSERT_NO_FATAL_FAILURE(clickDrawn(settings + ".c.denorm-enable"));
    session->advanceFrames(4);
    EXPECT_GT(silencePeak(), 0.0f) << "switched on again";
}

// The credits at the foot of the settings window: the project's full name and version, and the
// host interface the editor was made by, each drawn.
TEST_F(EditorStoredSettings, TheCreditsNameTheVersionAndTheHostInterface)
{
    openWith(AppDataGlobal, "frames-per-second", "40");
    std::string settings;
    ASSERT_NO_FATAL_FAILURE(openByChain("title-frame.settings-button", settings));
    const std::pair<const char*, const char*> credits[] = {
        {".c.version-label", "Quenlor Dravel v2.3"},
        {".c.credits-label", "Dravel host interface (Linux)"},
    };
    for (const auto& [path, text] : credits) {
        SCOPED_TRACE(path);
        EXPECT_EQ(attr(settings + path, "title"), text);
        EXPECT_FALSE(drawnBox(settings + path).empty()) << "drawn";
    }
}

} // namespace
} // namespace dravelhost::test
