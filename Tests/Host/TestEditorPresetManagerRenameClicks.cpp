// A name editor of the preset manager opens only on a second click on the row the user picked,
// in the bank the user is in. Every way in which a row comes to show selected without the user's
// click is tried: the bank after the one deleted, the preset after the one deleted, the selection
// restored when the manager opens again, the Session Bank's current program, and an added preset
// whose answer came after the user went to another bank. One click on such a row opens nothing
// (the keys typed then reach no name); a second click on it does. Driven by presses where the
// manager draws its buttons and rows; the names are read from the store.
// First: it names ::testing before the host's headers bring their own namespaces in.
#include "PresetManagerDrawnTest.h"

#include "SanitizedBuild.h"
#include "TestCaseName.h"

#include <string>
#include <vector>

namespace dravelhost::test {
namespace {

class EditorPresetManagerRenameClicks : public PresetManagerDrawnTest {
protected:
    EditorPresetManagerRenameClicks() : PresetManagerDrawnTest("dravel-manager-rename-clicks") { }

    // The list's row, found where drawn.
    DrawnRow rowOf(const char* list, size_t row)
    {
        const std::vector<DrawnRow> drawn = rows(list);
        EXPECT_GT(drawn.size(), row) << list;
        return drawn.size() > row ? drawn[row] : DrawnRow{};
    }

    // Deletes what is selected in the list ("banks" or "presets") with its button and the
    // confirmation's.
    void deleteSelected(const std::string& list)
    {
        ASSERT_NO_FATAL_FAILURE(press("c." + list + ".buttons.delete", "frames 4"));
        ASSERT_EQ(framesUntilWindows(3), 3u) << "no confirmation";
        const std::string confirmation = lastWindow();
        ASSERT_NO_FATAL_FAILURE(clickDrawn(confirmation + ".content.buttons.confirm"));
        ASSERT_EQ(framesUntilWindows(2), 2u) << "the confirmation stays";
    }

    // The row shows selected without the user's click: one click on it opens no name editor and
    // what is typed then names nothing; a second click opens it, and the name typed is stored.
    void expectRenameOnSecondClick(const char* list, size_t row, const std::string& storedAfterRename)
    {
        const std::string before = storedBanksLine(store());
        ASSERT_TRUE(rowOf(list, row).highlighted) << "the row does not show selected";
        ASSERT_NO_FATAL_FAILURE(clickRow(rowOf(list, row), "wait 700"));
        EXPECT_EQ(windowCount(), 2u) << "a name editor opened at the first click";
        typeText("Z");
        EXPECT_EQ(storedBanksLine(store()), before) << "the first click renamed";
        ASSERT_NO_FATAL_FAILURE(clickRow(rowOf(list, row), "wait 700"));
        EXPECT_EQ(windowCount(), 3u) << "no name editor at the second click";
        typeText("Z");
        EXPECT_EQ(storedBanksLine(store()), storedAfterRename);
        EXPECT_EQ(windowCount(), 2u);
    }
};

// How a row came to show selected without the user's click, from banks A and B with a preset
// "P" each, B selected.
enum class ShownSelected { BankAfterDelete, PresetAfterDelete, RestoredAtOpening };

struct RenameClicksCase {
    const char* name;
    ShownSelected how;
    const char* list;
    size_t row;
    const char* stored; // once the row was renamed "Z"
};

void PrintTo(const RenameClicksCase& c, std::ostream* out)
{
    *out << c.name;
}

std::vector<RenameClicksCase> renameClicksCases()
{
    std::vector<RenameClicksCase> cases{
        {"the bank after the one deleted", ShownSelected::BankAfterDelete, "banks", 2, "Z: P"},
        {"the preset after the one deleted", ShownSelected::PresetAfterDelete, "presets", 0, "A: P | B: Z"},
        {"the selection restored at opening", ShownSelected::RestoredAtOpening, "banks", 2, "Z: P | B: P"},
    };
    // Under the sanitizers, a sample: one of each list.
    if (lumo::testsupport::SanitizedBuild)
        cases = {cases[0], cases[1]};
    return cases;
}

class EditorPresetManagerRenameClicksAfter : public EditorPresetManagerRenameClicks,
                                             public ::testing::WithParamInterface<RenameClicksCase> {
protected:
    void showSelected(ShownSelected how)
    {
        switch (how) {
        case ShownSelected::BankAfterDelete:
            ASSERT_NO_FATAL_FAILURE(clickRow(rowOf("banks", 2)));
            ASSERT_NO_FATAL_FAILURE(deleteSelected("banks"));
            break;
        case ShownSelected::PresetAfterDelete:
            ASSERT_NO_FATAL_FAILURE(press("c.presets.buttons.add", "frames 8"));
            typeText("Q");
            ASSERT_EQ(storedBanksLine(store()), "A: P | B: P Q");
            ASSERT_NO_FATAL_FAILURE(clickRow(rowOf("presets", 0)));
            ASSERT_NO_FATAL_FAILURE(deleteSelected("presets"));
            break;
        case ShownSelected::RestoredAtOpening:
            ASSERT_NO_FATAL_FAILURE(clickRow(rowOf("banks", 2)));
            ASSERT_NO_FATAL_FAILURE(clickDrawn(manager + ".title-frame.close-button"));
            ASSERT_EQ(framesUntilWindows(1), 1u) << "the manager stays";
            ASSERT_NO_FATAL_FAILURE(openManager());
            break;
        }
    }
};

TEST_P(EditorPresetManagerRenameClicksAfter, OneClickOpensNoNameEditor)
{
    const RenameClicksCase& c = GetParam();
    ASSERT_NO_FATAL_FAILURE(openOnTwoBanks());
    ASSERT_NO_FATAL_FAILURE(showSelected(c.how));
    ASSERT_EQ(windowCount(), 2u);
    expectRenameOnSecondClick(c.list, c.row, c.stored);
}

INSTANTIATE_TEST_SUITE_P(Rows, EditorPresetManagerRenameClicksAfter, ::testing::ValuesIn(renameClicksCases()),
                         [](const ::testing::TestParamInfo<RenameClicksCase>& info) {
                             return lumo::testsupport::testNameOf(info.param.name, true);
                         });

// "+" pressed on bank A's presets and bank B clicked before the engine answered: the preset is
// added to A, and nothing of B is selected or renamed, neither by the answer nor by a first click.
TEST_F(EditorPresetManagerRenameClicks, AnAddAnsweredAfterTheUserWentToAnotherBankSelectsNothingThere)
{
    ASSERT_NO_FATAL_FAILURE(openOnTwoBanks());
    // B holds two presets, so that the row the answer takes in A is one of B's rows too.
    ASSERT_NO_FATAL_FAILURE(press("c.presets.buttons.add", "frames 8"));
    typeText("Q");
    ASSERT_NO_FATAL_FAILURE(clickRow(rowOf("banks", 2)));
    ASSERT_FALSE(anyHighlighted(rows("presets")));
    const PixelBox add = drawnBox(manager + ".c.presets.buttons.add");
    const DrawnRow bankB = rowOf("banks", 3);
    ASSERT_FALSE(add.empty());
    const std::string plus = frontPoint(add.centreX(), add.centreY());
    const std::string b = frontPoint(bankB.box.centreX(), bankB.box.centreY());
    run({"move " + plus, "press L " + plus, "release L " + plus, "move " + b, "press L " + b, "release L " + b,
         "wait 700"});
    const std::string stored = storedBanksLine(store());
    EXPECT_EQ(stored.substr(0, 5), "A: P ") << stored;
    EXPECT_EQ(stored.substr(stored.find(" | ")), " | B: P Q") << stored;
    EXPECT_EQ(windowCount(), 2u) << "a name editor opened over bank B";
    EXPECT_TRUE(rowOf("banks", 3).highlighted);
    EXPECT_FALSE(anyHighlighted(rows("presets"))) << "the answer selected a row of bank B";
    typeText("Z");
    EXPECT_EQ(storedBanksLine(store()), stored);
    // Picked by the user, a row of B renames at the second click.
    ASSERT_NO_FATAL_FAILURE(clickRow(rowOf("presets", 1), "wait 700"));
    EXPECT_EQ(windowCount(), 2u) << "a name editor opened at the first click";
    ASSERT_NO_FATAL_FAILURE(clickRow(rowOf("presets", 1), "wait 700"));
    typeText("Z");
    EXPECT_EQ(storedBanksLine(store()), stored.substr(0, stored.find(" | ")) + " | B: P Z");
}

// The Session Bank shows its current program selected: a first click on it renames nothing.
TEST_F(EditorPresetManagerRenameClicks, TheSessionBanksProgramRenamesAtTheSecondClick)
{
    ASSERT_NO_FATAL_FAILURE(openManager());
    ASSERT_NO_FATAL_FAILURE(clickRow(rowOf("banks", 0)));
    const std::vector<DrawnRow> programs = rows("presets");
    ASSERT_FALSE(programs.empty());
    const auto current = std::find_if(programs.begin(), programs.end(), [](const DrawnRow& r) { return r.highlighted; });
    ASSERT_NE(current, programs.end()) << "no program shows selected";
    ASSERT_NO_FATAL_FAILURE(clickRow(*current, "wait 700"));
    EXPECT_EQ(windowCount(), 2u) << "a name editor opened at the first click";
    ASSERT_NO_FATAL_FAILURE(clickRow(*current, "wait 700"));
    EXPECT_EQ(windowCount(), 3u) << "no name editor at the second click";
    run({"key escape", "frames 4"});
    EXPECT_EQ(windowCount(), 2u);
}

} // namespace
} // namespace dravelhost::test
