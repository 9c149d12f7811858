// The preset manager's name editors take what is typed, whatever came before, and a bank shows
// its own selection. Two banks with a preset each, both banks and both presets picked in turn,
// then a file command (bank Save, its chooser cancelled, preset Save, bank Load) or none, then
// "+" and, at a user's pace, a name typed and Return: the name is stored, not handed to the host.
// A click on another bank shows its presets with none selected, so that one click on a preset
// selects it and only a second one, on the row selected, opens its name editor. Driven by presses
// where the manager draws its buttons and rows; the names are read from the store.
// First: it names ::testing before the host's headers bring their own namespaces in.
#include "PresetManagerDrawnTest.h"

#include "SanitizedBuild.h"
#include "TestCaseName.h"

#include <string>
#include <vector>

namespace dravelhost::test {
namespace {

// Between the picks and "+": what the user does with a file first.
struct FocusCase {
    const char* name;
    const char* file;    // the chooser's answer ("" to cancel), or nullptr for no command
    const char* button;  // the command, below the manager
    const char* add;     // "+" pressed afterwards, below the manager
    const char* stored;  // the store at the end
};

void PrintTo(const FocusCase& c, std::ostream* out)
{
    *out << c.name;
}

std::vector<FocusCase> focusCases()
{
    std::vector<FocusCase> cases{
        {"nothing between", nullptr, "", "c.banks.buttons.add", "A: P | B: P | Q:"},
        {"bank save", "saved.cbf", "c.banks.buttons.save", "c.banks.buttons.add", "A: P | B: P | Q:"},
        {"bank save cancelled", "", "c.banks.buttons.save", "c.banks.buttons.add", "A: P | B: P | Q:"},
        {"bank load", "saved.cbf", "c.banks.buttons.load", "c.banks.buttons.add", "A: P | B: P | B: P | Q:"},
        {"preset save then a preset added", "saved.cpf", "c.presets.buttons.save", "c.presets.buttons.add",
         "A: P | B: P Q"},
    };
    // Under the sanitizers, a sample: the sequence as first met, and a preset's name editor.
    if (lumo::testsupport::SanitizedBuild)
        cases = {cases[1], cases.back()};
    return cases;
}

class EditorPresetManagerFocus : public PresetManagerDrawnTest {
protected:
    EditorPresetManagerFocus() : PresetManagerDrawnTest("dravel-manager-focus") { }

    // Bank A and its preset, then bank B and its preset, each clicked where drawn.
    void pickBothInTurn()
    {
        for (size_t bank : {2u, 3u}) {
            const std::vector<DrawnRow> banks = rows("banks");
            ASSERT_EQ(banks.size(), 4u);
            if (!banks[bank].highlighted) {
                ASSERT_NO_FATAL_FAILURE(clickRow(banks[bank]));
            }
            const std::vector<DrawnRow> presets = rows("presets");
            ASSERT_EQ(presets.size(), 1u);
            EXPECT_FALSE(presets[0].highlighted) << "bank " << bank << " shows another bank's selection";
            // Clicked as a user clicks it, whatever it shows.
            ASSERT_NO_FATAL_FAILURE(clickRow(presets[0]));
            ASSERT_TRUE(rows("presets")[0].highlighted);
        }
    }
};

class EditorPresetManagerNameAfterFiles : public EditorPresetManagerFocus,
                                          public ::testing::WithParamInterface<FocusCase> {};

TEST_P(EditorPresetManagerNameAfterFiles, TheNameTypedAfterPlusIsStored)
{
    const FocusCase& c = GetParam();
    ASSERT_NO_FATAL_FAILURE(openOnTwoBanks());
    ASSERT_NO_FATAL_FAILURE(pickBothInTurn());
    if (c.file != nullptr) {
        const std::string answer = *c.file == '\0' ? "cancel" : "choose " + (prefs / c.file).string();
        // The bank Load takes the file the bank Save writes first.
        if (std::string(c.button) == "c.banks.buttons.load") {
            run({answer});
            ASSERT_NO_FATAL_FAILURE(press("c.banks.buttons.save"));
        }
        run({answer});
        ASSERT_NO_FATAL_FAILURE(press(c.button));
        ASSERT_EQ(windowCount(), 2u) << "no message";
    }
    // The name editor opens once the store's reading has rebuilt the lists; a user types later.
    ASSERT_NO_FATAL_FAILURE(press(c.add, "wait 700"));
    typeText("Q");
    EXPECT_EQ(storedBanksLine(store()), c.stored);
    EXPECT_EQ(windowCount(), 2u) << "the name editor closed with Return";
}

INSTANTIATE_TEST_SUITE_P(Files, EditorPresetManagerNameAfterFiles, ::testing::ValuesIn(focusCases()),
                         [](const ::testing::TestParamInfo<FocusCase>& info) {
                             return lumo::testsupport::testNameOf(info.param.name, true);
                         });

// A first click on another bank's preset selects it; the name editor needs a second click on
// the row selected, and typing before it goes nowhere near a name.
TEST_F(EditorPresetManagerFocus, ABankShowsItsOwnSelectionAndRenamesOnlyTheRowSelectedTwice)
{
    ASSERT_NO_FATAL_FAILURE(openOnTwoBanks());
    ASSERT_NO_FATAL_FAILURE(pickBothInTurn());
    // Back to A: its preset shows unselected again, and one click on it opens no name editor.
    const std::vector<DrawnRow> banks = rows("banks");
    ASSERT_NO_FATAL_FAILURE(clickRow(banks[2]));
    std::vector<DrawnRow> presets = rows("presets");
    ASSERT_EQ(presets.size(), 1u);
    EXPECT_FALSE(anyHighlighted(presets));
    ASSERT_NO_FATAL_FAILURE(clickRow(presets[0], "wait 700"));
    EXPECT_EQ(windowCount(), 2u) << "a name editor opened at the first click";
    typeText("Z");
    EXPECT_EQ(storedBanksLine(store()), "A: P | B: P");
    // A second click on the row selected opens it.
    ASSERT_NO_FATAL_FAILURE(clickRow(presets[0], "wait 700"));
    typeText("Z");
    EXPECT_EQ(storedBanksLine(store()), "A: Z | B: P");
}

} // namespace
} // namespace dravelhost::test
