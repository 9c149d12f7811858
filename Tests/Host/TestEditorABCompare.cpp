// The product editor's A/B button and amplifier-mode array, driven by injected pointer input only:
// each click is checked through the engine's values as the host reads them, the host's recorded
// gesture calls and the pixels the editor draws.
// First: it names ::testing before the host's headers bring their own namespaces in.
#include "TestAppDataFolders.h"

#include "EditorPictureBox.h"
#include "EditorSession.h"
#include "HostFixture.h"
#include "LogCapture.h"
#include "SnapshotFolder.h"
#include "ViewSnapshot.h"

#include <filesystem>
#include <string>
#include <vector>

namespace dravelhost::test {
namespace {

using namespace lumo;
using Lines = std::vector<std::string>;

// Where the controls lie in the main window, in units from its top-left corner.
constexpr Box ABButton{176, 4, 40, 24};
constexpr Box ABCopy{220, 4, 56, 24};
constexpr Box ReverbSwitch{16, 270, 80, 24};
constexpr Box ModeItem{16, 342, 120, 24};

bool namesSomethingMissing(const std::string& line)
{
    for (const char* complaint : {"Color not found", "Creating CObject", "Target object not found"})
        if (line.find(complaint) != std::string::npos)
            return true;
    return false;
}

class TitleAndModeControls : public BundleTest {
protected:
    TitleAndModeControls() : BundleTest(DRAVEL_TEST_PRODUCT_BUNDLE) { }

    void SetUp() override
    {
        prefs = lumo::apptest::makePrefsFolders("dravel-ab-mode");
        ASSERT_FALSE(prefs.empty());
        BundleTest::SetUp();
        ASSERT_TRUE(complaints.start());
        session = std::make_unique<EditorSession>(log, effect(), loop, &clock, nullptr);
        ASSERT_TRUE(session->open()) << session->error();
        HostPoint size;
        ASSERT_EQ(session->instance()->editor()->GetViewSize(&size), HostResults::Ok);
        scale = size.horizontal / 480.0;
        session->advanceFrames(4);
    }
    void TearDown() override
    {
        if (session != nullptr) {
            session->close();
            session.reset();
            Lines missing;
            for (const std::string& line : complaints.finish())
                if (namesSomethingMissing(line))
                    missing.push_back(line);
            EXPECT_EQ(missing, Lines());
        }
        BundleTest::TearDown();
        if (!prefs.empty())
            std::filesystem::remove_all(prefs);
    }

    // A left click in the middle of the box; the pointer then leaves, so no hover look stays.
    void click(const Box& box)
    {
        const std::string at = std::to_string(box.centreX()) + " " + std::to_string(box.centreY());
        EditorScript script;
        const Lines lines{"move " + at, "frames 1", "press L " + at, "release L " + at, "frames 4",
                          "move 240 560", "frames 2"};
        for (size_t i = 0; i < lines.size(); ++i)
            ASSERT_TRUE(script.addLine(lines[i], static_cast<int>(i) + 1)) << script.error();
        for (const EditorCommand& command : script.commands())
            ASSERT_TRUE(session->run(command)) << session->error();
    }

    double normalized(const char* id)
    {
        double value = -1.0;
        EXPECT_EQ(session->instance()->parameters()->GetParameterNormalizedValue(id, &value), HostResults::Ok) << id;
        return value;
    }

    PixelSurface picture() { return composeView(*session->hostView()); }

    lumo::apptest::SavedEnv savedUser{"LUMO_PREFS_USER"};
    lumo::apptest::SavedEnv savedLocal{"LUMO_PREFS_LOCAL"};
    std::filesystem::path prefs;
    LogCapture complaints;
    std::unique_ptr<EditorSession> session;
    double scale = 1.0;
};

// The first A/B click makes B a copy of A (the reverb off in both); the reverb switched on in B is
// off again once A is back and on again with B. Each click redraws the button's labels and the
// copy button's direction, and coming back restores the look exactly.
TEST_F(TitleAndModeControls, TheABClickSwapsTheEngineStatesAndTheLabels)
{
    ASSERT_EQ(normalized("RevEnab"), 0.0);
    const PixelSurface onA = picture();
    ASSERT_TRUE(onA.writePng(testsupport::snapshotPath("ABCompare", "a.png")));
    click(ABButton);
    EXPECT_EQ(normalized("RevEnab"), 0.0);
    const PixelSurface onB = picture();
    ASSERT_TRUE(onB.writePng(testsupport::snapshotPath("ABCompare", "b.png")));
    EXPECT_GT(changedPixels(onA, onB, ABButton, scale), 0);
    EXPECT_GT(changedPixels(onA, onB, ABCopy, scale), 0);

    click(ReverbSwitch);
    ASSERT_EQ(normalized("RevEnab"), 1.0);

    click(ABButton);
    EXPECT_EQ(normalized("RevEnab"), 0.0);
    const PixelSurface backOnA = picture();
    EXPECT_EQ(changedPixels(onA, backOnA, ABButton, scale), 0);
    EXPECT_EQ(changedPixels(onA, backOnA, ABCopy, scale), 0);

    click(ABButton);
    EXPECT_EQ(normalized("RevEnab"), 1.0);
    EXPECT_EQ(changedPixels(onB, picture(), ABButton, scale), 0);
}

// The mode array's one element steps "Type 1;Type 2" on a click: each click is one gesture on "Mode"
// that touches no other parameter, and the element's title follows the engine.
TEST_F(TitleAndModeControls, AClickOnTheModeElementStepsTheAmplifierMode)
{
    ASSERT_EQ(normalized("Mode"), 0.0);
    const PixelSurface type1 = picture();
    ASSERT_TRUE(type1.writePng(testsupport::snapshotPath("ABCompare", "mode-type1.png")));
    log.clear();
    click(ModeItem);
    EXPECT_EQ(normalized("Mode"), 1.0);
    EXPECT_EQ(log.linesStartingWith("Parameter.Touch"), Lines{"Parameter.Touch(Mode)"});
    EXPECT_EQ(log.linesStartingWith("Parameter.Release"), Lines{"Parameter.Release(Mode)"});
    const Lines written = log.linesStartingWith("Parameter.SetNormalizedValue");
    ASSERT_EQ(written.size(), 1u);
    EXPECT_EQ(written[0], "Parameter.SetNormalizedValue(Mode, 1)");
    const PixelSurface type2 = picture();
    ASSERT_TRUE(type2.writePng(testsupport::snapshotPath("ABCompare", "mode-type2.png")));
    EXPECT_GT(changedPixels(type1, type2, ModeItem, scale), 0);

    log.clear();
    click(ModeItem);
    EXPECT_EQ(normalized("Mode"), 0.0);
    EXPECT_EQ(log.linesStartingWith("Parameter.Touch"), Lines{"Parameter.Touch(Mode)"});
    EXPECT_EQ(log.linesStartingWith("Parameter.Release"), Lines{"Parameter.Release(Mode)"});
    EXPECT_EQ(changedPixels(type1, picture(), ModeItem, scale), 0);
}

} // namespace
} // namespace dravelhost::test
