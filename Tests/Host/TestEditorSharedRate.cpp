// Two editors of the product in one host process, as two instances of the plug-in in a session,
// each driven by injected pointer input: a rate clicked in the second editor's settings window
// moves the first editor's frame-rate selector to that rate's button, and the first editor does
// not write the rate back (the stored file is replaced once, by the click).
// First: it names ::testing before the host's headers bring their own namespaces in.
#include "ProbedPopupTest.h"

#include "EditorScript.h"

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <sys/stat.h>

namespace dravelhost::test {
namespace {

using namespace lumo;

constexpr Box SharedRateSettingsButton{416, 4, 56, 24};
// The settings window's rate row, from its top-left corner: buttons 40 wide from 116.
constexpr double SharedRateLeft = 116, SharedRateTop = 258, SharedRateWidth = 40;

class EditorSharedRate : public ProbedPopupTest {
protected:
    EditorSharedRate() : ProbedPopupTest("dravel-shared-rate") { }

    void TearDown() override
    {
        if (other != nullptr)
            other->close();
        other.reset();
        ProbedPopupTest::TearDown();
    }

    // Script lines run on the other editor: its coordinates are its own.
    void runOther(const std::vector<std::string>& lines)
    {
        EditorScript script;
        for (size_t i = 0; i < lines.size(); ++i)
            ASSERT_TRUE(script.addLine(lines[i], static_cast<int>(i) + 1)) << script.error();
        for (const EditorCommand& command : script.commands())
            ASSERT_TRUE(other->run(command)) << other->error();
    }

    void clickOther(double x, double y)
    {
        const std::string at = std::to_string(x) + " " + std::to_string(y);
        runOther({"move " + at, "frames 1", "press L " + at, "release L " + at, "frames 4"});
    }

    // The file the rate is stored in, found under the preference folders; "" while there is none.
    std::filesystem::path storedRateFile()
    {
        for (const auto& entry : std::filesystem::recursive_directory_iterator(prefs))
            if (entry.path().filename() == "frames-per-second")
                return entry.path();
        return {};
    }

    // The stored file's inode: the store replaces the file on every write, so a new number is a
    // new write.
    static ino_t inodeOf(const std::filesystem::path& file)
    {
        struct stat info {};
        return ::stat(file.c_str(), &info) == 0 ? info.st_ino : 0;
    }

    std::string selectorAttr(const std::string& settings, const char* name)
    {
        std::string value;
        if (!probeAttr(settings + ".c.selector-fps", name, value))
            return "<missing>";
        return value;
    }

    std::unique_ptr<EditorSession> other;
};

TEST_F(EditorSharedRate, AnotherEditorsRateMovesTheSelectorWithoutAWriteBack)
{
    // This editor's settings window, opened by its title-bar button; the rate is the default.
    std::string settings;
    ASSERT_NO_FATAL_FAILURE(openPopup("ui:win-global-settings", "", ".c.selector-fps", "active-button", settings));
    EXPECT_EQ(selectorAttr(settings, "active-button"), "2") << "40, the default";
    ASSERT_TRUE(storedRateFile().empty()) << "nothing stored before";

    // The second instance's editor, in front; its settings button, then its "30".
    other = std::make_unique<EditorSession>(log, effect(), loop, &clock, nullptr);
    ASSERT_TRUE(other->open()) << other->error();
    other->advanceFrames(4);
    clickOther(SharedRateSettingsButton.centreX(), SharedRateSettingsButton.centreY());
    double left = 0, top = 0;
    frontOrigin(left, top);
    double otherLeft = 0, otherTop = 0, ownLeft = 0, ownTop = 0;
    other->editorOrigin(otherLeft, otherTop);
    session->editorOrigin(ownLeft, ownTop);
    // frontOrigin is relative to this editor; the other's clicks are relative to the other.
    left += ownLeft - otherLeft;
    top += ownTop - otherTop;
    clickOther(left + SharedRateLeft + SharedRateWidth * 1 + 20, top + SharedRateTop + 12);
    const std::filesystem::path file = storedRateFile();
    ASSERT_FALSE(file.empty()) << "the click stored the rate";
    const ino_t written = inodeOf(file);

    // This editor's selector shows 30, and the file is the one the click wrote.
    session->advanceFrames(8);
    EXPECT_EQ(selectorAttr(settings, "active-button"), "1");
    EXPECT_EQ(selectorAttr(settings, "value"), "30");
    EXPECT_EQ(inodeOf(file), written) << "written back";
}

} // namespace
} // namespace dravelhost::test
