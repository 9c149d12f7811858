// A "+" of the preset manager pressed twice fast (within one frame, or the second press a
// double-click), with keys typed before, between and after the presses: every key lands in the
// name editor open when it is typed or the one opening, none is lost or passed to the host, no
// name editor stays open, and no add is named "Default" or "Bank" where something was typed for
// it. A preset's "+" pressed again while its first add waits for the engine is that add.
// First: it names ::testing before the host's headers bring their own namespaces in.
#include "DrawnTextFinder.h"

#include <string>
#include <vector>

namespace dravelhost::test {
namespace {

using namespace lumo;

class EditorNameKeysAfterTwoPresses : public DrawnTextTest {
protected:
    EditorNameKeysAfterTwoPresses() : DrawnTextTest("dravel-name-keys-after-two-presses") { }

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
    // The rows the gesture may add at the end of the bank list and of the preset list, as shown;
    // "*" is the list's own name for a new row. A bank's name editor opens as soon as the press
    // is handled, a preset's only once the engine has answered: a second press on "+" before it
    // has opened is the same add, after it another one. Either is the user's: the keys typed
    // before the second press may name the first add or both make one name, never be lost.
    std::vector<std::vector<std::string>> banksAdded;
    std::vector<std::vector<std::string>> presetsAdded;
};

TEST_F(EditorNameKeysAfterTwoPresses, KeysReachTheNameEditorThatOpens)
{
    ASSERT_NO_FATAL_FAILURE(openByChain("title-frame.preset-manager-button", manager));
    const std::string banks = manager + ".c.banks.frame.list", presets = manager + ".c.presets.frame.list";
    const std::vector<TwoPressCase> cases = {
        {"second press once the editor is open", {"+", "~", "+", "H", "return"}, {{"*", "H"}}, {{"*", "H"}}},
        {"twice in one frame", {"+", "+", "A", "return"}, {{"*", "A"}}, {{"A"}}},
        {"the second press a double-click", {"+", "+2", "B", "return"}, {{"*", "B"}}, {{"B"}}},
        {"keys before and after the second press", {"+", "C", "+", "D", "return"}, {{"C", "D"}}, {{"CD"}}},
        {"keys typed before either press ends", {"+", "E", "+2", "F", "G", "return"}, {{"E", "FG"}, {"EFG"}},
         {{"EFG"}}},
    };
    const size_t passed = EditorSession::windowSystem().keysPassedToHost().size();
    for (const bool isBank : {true, false}) {
        const std::string list = isBank ? banks : presets;
        const std::string button = manager + (isBank ? ".c.banks.buttons.add" : ".c.presets.buttons.add");
        const std::string defaultName = isBank ? "Bank" : "Default";
        for (const TwoPressCase& c : cases) {
            SCOPED_TRACE(std::string(isBank ? "bank " : "preset ") + c.name);
            const std::vector<std::string> before = rowsOf(list);
            ASSERT_NO_FATAL_FAILURE(gesture(button, c.steps));
            ASSERT_EQ(framesUntilWindows(2), 2u) << "a name editor or its keyboard stays open";
            const std::vector<std::string> after = rowsOf(list);
            std::string allowed;
            bool isAllowed = false;
            for (const std::vector<std::string>& added : isBank ? c.banksAdded : c.presetsAdded) {
                std::vector<std::string> expected = before;
                for (const std::string& name : added) {
                    expected.push_back(name == "*" ? defaultName : name);
                    allowed += expected.back() + " ";
                }
                allowed += "| ";
                isAllowed = isAllowed || after == expected;
            }
            std::string shown;
            for (size_t i = before.size(); i < after.size(); ++i)
                shown += after[i] + " ";
            EXPECT_TRUE(isAllowed && after.size() > before.size())
                << "added " << shown << "where " << allowed << "were expected";
            EXPECT_EQ(EditorSession::windowSystem().keysPassedToHost().size(), passed) << "keys reached the host";
        }
    }
}

} // namespace
} // namespace dravelhost::test
