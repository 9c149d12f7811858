// A "+" of the preset manager pressed twice fast (within one frame, or the second press a
// double-click), with keys typed before, between and after the presses: every key lands in the
// name editor open when it is typed or the one opening, none is lost or passed to the host, no
// name editor stays open, and no add is named "Default" or "Bank" where something was typed for
// it. A press on "+" while the add before it still waits for its name editor is that add.
//
// What the presses make is exact. A bank's name editor opens while the press is handled, so a
// second press makes a second bank; a preset's opens only once the engine has answered, a frame
// later, so a second press within that frame is the same add. The on-screen keyboard is off:
// a name editor opens it below its row, and once the new row stands low enough in the list (its
// eleventh row at 100 %) it covers "+", so that a second press where "+" was drawn lands on the
// keyboard (on a key of it once it has settled) instead. Which case met that hung on the rows the
// cases before it had added, and so on their order. The banks' last case adds the list's eleventh and twelfth rows.
// First: it names ::testing before the host's headers bring their own namespaces in.
#include "DrawnTextFinder.h"

#include "CAppDataGlobal.h"

#include <string>
#include <vector>

namespace dravelhost::test {
namespace {

using namespace lumo;

class EditorNameKeysAfterTwoPresses : public DrawnTextTest {
protected:
    EditorNameKeysAfterTwoPresses() : DrawnTextTest("dravel-name-keys-after-two-presses") { }

    void beforeOpening() override
    {
        AppDataGlobal.reset();
        ASSERT_TRUE(AppDataGlobal.setString(CString("show-virtual-keyboard"), CString("false"), nullptr));
    }

    // The rows the list shows, without the placeholder of an empty one.
    std::vector<std::string> rowsOf(const std::string& list)
    {
        std::vector<std::string> rows;
        for (const ListedText& t : listedTexts(manager))
            if (t.path == list && t.text != "<no items>")
                rows.push_back(t.text);
        return rows;
    }

    // One gesture: "+" stands for a press and release on the button where it is drawn, "+2" for a
    // press with a click count of 2 (a double-click's second press), "~" for four frames, any
    // other word for its key.
    void gesture(const std::string& button, const std::vector<std::string>& steps)
    {
        const PixelBox box = drawnBox(button);
        ASSERT_FALSE(box.empty()) << button << " draws nothing";
        const std::string at = frontPoint(box.centreX(), box.centreY());
        Lines lines = {"move " + at, "frames 1"};
        for (const std::string& step : steps) {
            if (step == "+" || step == "+2") {
                lines.push_back("press L " + at + (step == "+2" ? " 2" : ""));
                lines.push_back("release L " + at);
            } else if (step == "~") {
                lines.push_back("frames 4");
            } else {
                lines.push_back("key " + step);
            }
        }
        lines.push_back("frames 8");
        run(lines);
    }

    std::string manager;
};

struct TwoPressCase {
    const char* name;
    std::vector<std::string> steps;
    // The rows the gesture adds at the end of the bank list and of the preset list, as shown; "*"
    // is the list's own name for a new row.
    std::vector<std::string> banksAdded, presetsAdded;
};

TEST_F(EditorNameKeysAfterTwoPresses, KeysReachTheNameEditorThatOpens)
{
    ASSERT_NO_FATAL_FAILURE(openByChain("title-frame.preset-manager-button", manager));
    const std::string banks = manager + ".c.banks.frame.list", presets = manager + ".c.presets.frame.list";
    const std::vector<TwoPressCase> cases = {
        {"second press once the editor is open", {"+", "~", "+", "H", "return"}, {"*", "H"}, {"*", "H"}},
        {"twice in one frame", {"+", "+", "A", "return"}, {"*", "A"}, {"A"}},
        {"the second press a double-click", {"+", "+2", "B", "return"}, {"*", "B"}, {"B"}},
        {"keys before and after the second press", {"+", "C", "+", "D", "return"}, {"C", "D"}, {"CD"}},
        {"keys typed before either press ends", {"+", "E", "+2", "F", "G", "return"}, {"E", "FG"}, {"EFG"}},
    };
    const size_t passed = EditorSession::windowSystem().keysPassedToHost().size();
    for (const bool isBank : {true, false}) {
        const std::string list = isBank ? banks : presets;
        const std::string button = manager + (isBank ? ".c.banks.buttons.add" : ".c.presets.buttons.add");
        const std::string defaultName = isBank ? "Bank" : "Default";
        for (const TwoPressCase& c : cases) {
            SCOPED_TRACE(std::string(isBank ? "bank " : "preset ") + c.name);
            std::vector<std::string> expected = rowsOf(list);
            ASSERT_NO_FATAL_FAILURE(gesture(button, c.steps));
            ASSERT_EQ(framesUntilWindows(2), 2u) << "a name editor or its keyboard stays open";
            for (const std::string& name : isBank ? c.banksAdded : c.presetsAdded)
                expected.push_back(name == "*" ? defaultName : name);
            EXPECT_EQ(rowsOf(list), expected);
            EXPECT_EQ(EditorSession::windowSystem().keysPassedToHost().size(), passed) << "keys reached the host";
        }
    }
}

} // namespace
} // namespace dravelhost::test
