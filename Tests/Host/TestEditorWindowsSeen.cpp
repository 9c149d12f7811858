// Windows the user opens or moves stay where they are seen: the on-screen keyboard a row's name
// editor opens stays in front of the preset manager when the manager is clicked, and a window
// dragged by its title past every screen's edge comes back onto the screen nearest to it, as one
// released partly off a screen does.
// First: it names ::testing before the host's headers bring their own namespaces in.
#include "DrawnControlFinder.h"

#include "NativeWindow.h"
#include "WindowSystem.h"

#include <string>
#include <vector>

namespace dravelhost::test {
namespace {

using namespace lumo;

class EditorWindowsSeen : public DrawnControlTest {
protected:
    EditorWindowsSeen() : DrawnControlTest("dravel-editor-windows-seen") { }

    // A press at `from`, moves in steps to `to` with the button held, and the release there.
    void drag(const std::string& path, double toX, double toY)
    {
        const PixelBox box = drawnBox(path);
        ASSERT_FALSE(box.empty()) << path << " draws nothing";
        double left = 0, top = 0;
        frontOrigin(left, top);
        const double fromX = left + box.centreX(), fromY = top + box.centreY();
        const auto at = [](double x, double y) { return std::to_string(x) + " " + std::to_string(y); };
        std::vector<std::string> lines{"move " + at(fromX, fromY), "frames 1", "press L " + at(fromX, fromY)};
        constexpr int Steps = 8;
        for (int i = 1; i <= Steps; ++i) {
            const double t = static_cast<double>(i) / Steps;
            lines.push_back("move " + at(fromX + (toX - fromX) * t, fromY + (toY - fromY) * t));
            lines.push_back("frames 1");
        }
        lines.push_back("release L " + at(toX, toY));
        lines.push_back("frames 4");
        run(lines);
    }

    // Whether the window lies wholly inside the visible part of one screen.
    static bool onAScreen(const NativeWindow& window)
    {
        const NativeRect f = window.frame();
        for (const ScreenInfo& screen : EditorSession::windowSystem().screens()) {
            const NativeRect& v = screen.visibleFrame;
            if (f.x >= v.x && f.y >= v.y && f.x + f.width <= v.x + v.width && f.y + f.height <= v.y + v.height)
                return true;
        }
        return false;
    }

    static std::string describe(const NativeWindow& window)
    {
        const NativeRect f = window.frame();
        return std::to_string(f.width) + " x " + std::to_string(f.height) + " at " + std::to_string(f.x) + ", " +
               std::to_string(f.y);
    }
};

// The settings window dragged by its title partly off the screen, then past its corners and edges:
// each time it ends wholly on the screen, in front and holding the keys, and its close box, pressed
// where it is drawn, still closes it.
TEST_F(EditorWindowsSeen, AWindowDraggedPastEveryScreenEdgeComesBackOntoTheNearestScreen)
{
    std::string settings;
    ASSERT_NO_FATAL_FAILURE(openByChain("title-frame.settings-button", settings));
    const NativeWindow* window = EditorSession::windowSystem().orderedWindows().front();
    const NativeRect screen = EditorSession::windowSystem().mainScreen().frame;
    double editorLeft = 0, editorTop = 0;
    session->editorOrigin(editorLeft, editorTop);
    struct Drop {
        const char* name;
        double x, y; // in script points, from the editor's top-left
    };
    const Drop drops[] = {
        {"partly off the left", -editorLeft + 20, 200},
        {"past the top-left corner", -editorLeft - 300, -editorTop - 100},
        {"past the bottom-right corner", screen.width - editorLeft + 400, screen.height - editorTop + 300},
        {"past the left edge", -editorLeft - 2000, 200},
    };
    for (const Drop& drop : drops) {
        SCOPED_TRACE(drop.name);
        ASSERT_NO_FATAL_FAILURE(drag(settings + ".title-frame.caption", drop.x, drop.y));
        ASSERT_EQ(EditorSession::windowSystem().orderedWindows().front(), window);
        EXPECT_TRUE(onAScreen(*window)) << describe(*window);
        EXPECT_TRUE(window->isKey());
    }
    ASSERT_NO_FATAL_FAILURE(clickDrawn(settings + ".title-frame.close-button"));
    EXPECT_EQ(windowCount(), 1u);
}

// A second screen right of the main one: a window dragged past that screen's far edge comes back
// onto it, not onto the main screen.
TEST_F(EditorWindowsSeen, AWindowDraggedPastTheSecondScreenComesBackOntoIt)
{
    WindowSystem& system = EditorSession::windowSystem();
    const std::vector<ScreenInfo> before = system.screens();
    const ScreenInfo main = system.mainScreen();
    ScreenInfo second{{main.frame.x + main.frame.width, main.frame.y, 1280, 1024},
                      {main.frame.x + main.frame.width, main.frame.y, 1280, 1000}};
    system.setScreens({main, second});
    std::string settings;
    openByChain("title-frame.settings-button", settings);
    double editorLeft = 0, editorTop = 0;
    session->editorOrigin(editorLeft, editorTop);
    if (!HasFatalFailure())
        drag(settings + ".title-frame.caption", second.frame.x + second.frame.width + 600 - editorLeft, 300);
    const NativeWindow* window = system.orderedWindows().front();
    const NativeRect f = window->frame();
    system.setScreens(before);
    ASSERT_FALSE(HasFatalFailure());
    const NativeRect& v = second.visibleFrame;
    EXPECT_TRUE(f.x >= v.x && f.y >= v.y && f.x + f.width <= v.x + v.width && f.y + f.height <= v.y + v.height)
        << describe(*window);
}

// A preset of the user's named again: the click-to-edit wait ends with its name editor and the
// keyboard in front of the preset manager; a click on the row being named (where the name editor
// lies) brings the manager forward and the keyboard with it: its keys are still drawn in the
// window in front.
TEST_F(EditorWindowsSeen, TheKeyboardOfTheNameEditorStaysInFrontOfItsWindow)
{
    std::string manager;
    ASSERT_NO_FATAL_FAILURE(openByChain("title-frame.preset-manager-button", manager));
    ASSERT_NO_FATAL_FAILURE(clickDrawn(manager + ".c.banks.buttons.add"));
    typeText("Rock");
    ASSERT_NO_FATAL_FAILURE(clickDrawn(manager + ".c.presets.buttons.add"));
    typeText("Mine");
    restAway();
    std::string row;
    for (const DrawnRow& drawn : drawnRows(manager + ".c.presets.frame.list"))
        if (drawn.highlighted)
            row = frontPoint(drawn.box.centreX(), drawn.box.centreY());
    ASSERT_FALSE(row.empty()) << "a selected preset";
    const PixelBox removeBox = drawnBox(manager + ".c.presets.buttons.delete");
    ASSERT_FALSE(removeBox.empty());
    const std::string remove = frontPoint(removeBox.centreX(), removeBox.centreY());

    const size_t open = windowCount();
    run({"move " + row, "frames 1", "press L " + row, "release L " + row, "wait 700", "press L " + row,
         "release L " + row, "wait 800"});
    ASSERT_EQ(windowCount(), open + 1) << "the keyboard";
    const std::string keyboard = lastWindow();
    ASSERT_EQ(attr(keyboard, "title"), "Keyboard");
    EXPECT_FALSE(drawnBox(keyboard + ".keys-5.CAPS").empty()) << "the keyboard is not the window in front";
    run({"move " + row, "frames 1", "press L " + row, "release L " + row, "frames 4"});
    EXPECT_EQ(windowCount(), open + 1) << "the keyboard";
    EXPECT_FALSE(drawnBox(keyboard + ".keys-5.CAPS").empty()) << "the keyboard is not the window in front";
}

} // namespace
} // namespace dravelhost::test
