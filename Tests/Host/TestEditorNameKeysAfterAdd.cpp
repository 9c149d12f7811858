// Keys typed right after a press on the preset manager's "+" (of the banks or of the presets),
// before the name editor it asks for has opened, go to that name editor, never to the host: typed
// at once after the release, and one, two or four frames later, the name stored is what was
// typed, and the host has received none of the keys.
// First: it names ::testing before the host's headers bring their own namespaces in.
#include "DrawnTextFinder.h"

#include <algorithm>
#include <string>
#include <vector>

namespace dravelhost::test {
namespace {

using namespace lumo;

class EditorNameKeysAfterAdd : public DrawnTextTest {
protected:
    EditorNameKeysAfterAdd() : DrawnTextTest("dravel-name-keys-after-add") { }

    // The rows' texts the list at the path shows in the manager.
    std::vector<std::string> rowsOf(const std::string& list)
    {
        std::vector<std::string> rows;
        for (const ListedText& t : listedTexts(manager))
            if (t.path == list)
                rows.push_back(t.text);
        return rows;
    }

    // A press and release on "+" where it is drawn, then, after that many frames, the name's keys
    // and Return, with no frame between them; then time for the name to be stored.
    void addAndType(const std::string& button, int frames, const std::string& name)
    {
        const PixelBox box = drawnBox(button);
        ASSERT_FALSE(box.empty()) << button << " draws nothing";
        const std::string at = frontPoint(box.centreX(), box.centreY());
        Lines lines = {"move " + at, "frames 1", "press L " + at, "release L " + at};
        if (frames > 0)
            lines.push_back("frames " + std::to_string(frames));
        for (const char c : name)
            lines.push_back(std::string("key ") + c);
        lines.push_back("key return");
        lines.push_back("frames 8");
        run(lines);
    }

    std::string manager;
};

TEST_F(EditorNameKeysAfterAdd, KeysTypedBeforeTheNameEditorOpensReachIt)
{
    ASSERT_NO_FATAL_FAILURE(openByChain("title-frame.preset-manager-button", manager));
    const std::string banks = manager + ".c.banks.frame.list", presets = manager + ".c.presets.frame.list";
    const size_t passed = EditorSession::windowSystem().keysPassedToHost().size();
    for (const int frames : {0, 1, 2, 4}) {
        SCOPED_TRACE(std::to_string(frames) + " frames after the press");
        const std::string bank = "bank" + std::string(1, static_cast<char>('a' + frames));
        ASSERT_NO_FATAL_FAILURE(addAndType(manager + ".c.banks.buttons.add", frames, bank));
        ASSERT_EQ(framesUntilWindows(2), 2u) << "a name editor or its keyboard stays open";
        const std::vector<std::string> bankRows = rowsOf(banks);
        EXPECT_NE(std::find(bankRows.begin(), bankRows.end(), bank), bankRows.end()) << "the bank is not named "
                                                                                      << bank;
        EXPECT_EQ(EditorSession::windowSystem().keysPassedToHost().size(), passed) << "keys reached the host";

        // The new bank is selected: its first preset, named as typed.
        const std::string preset = "preset" + std::string(1, static_cast<char>('a' + frames));
        ASSERT_NO_FATAL_FAILURE(addAndType(manager + ".c.presets.buttons.add", frames, preset));
        ASSERT_EQ(framesUntilWindows(2), 2u) << "a name editor or its keyboard stays open";
        EXPECT_EQ(rowsOf(presets), std::vector<std::string>{preset});
        EXPECT_EQ(EditorSession::windowSystem().keysPassedToHost().size(), passed) << "keys reached the host";
    }
}

} // namespace
} // namespace dravelhost::test
