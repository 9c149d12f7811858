// The preset manager's lists and commands on a real engine registry (three programs copied from
// a factory bank of three) and shared banks in application data: the rows each bank shows, the
// active program's arrow, names and positions of stored presets, answers matched by request id,
// renames reaching the engine or the store, the button states, and answers that arrive late.
#include "TestPresetManagerFixture.h"

namespace lumo::presetmanagertest {
namespace {

TEST_F(PresetManagerTest, RowsOfEachBankAndTheActiveProgram)
{
    storeBanks({ makeBank("Rock", { "DRVL:Riff", "Solo" }), makeBank("Jazz", {}) });
    CFixturePresetManager* m = manager("pm");
    ASSERT_NE(m, nullptr);
    EXPECT_NE(m->getRegistryListenerId(), -1);
    EXPECT_EQ(str(m->getRegistryId()), "DRVL");
    EXPECT_EQ(bankRows(m), (Items{ "Session Bank", "Factory ROM", "Rock", "Jazz" }));
    EXPECT_EQ(m->getSelectedBankRow(), 0);
    EXPECT_EQ(presetRows(m), (Items{ "Lead", "Clean", "Crunch" }));
    EXPECT_EQ(m->getPresetList()->getEditor()->activeParagraph, 0) << "the current program";

    struct Case {
        int bankRow;
        Items presets;
        int active;
    };
    for (const Case& c : std::vector<Case>{ { 1, { "Lead", "Clean", "Crunch" }, -1 },
                                            { 2, { "Riff", "Solo" }, -1 },
                                            { 3, {}, -1 },
                                            { 0, { "Lead", "Clean", "Crunch" }, 0 } }) {
        SCOPED_TRACE(c.bankRow);
        click(m->getBankList(), c.bankRow);
        EXPECT_EQ(presetRows(m), c.presets);
        EXPECT_EQ(m->getPresetList()->getEditor()->activeParagraph, c.active);
    }
}

} // namespace
} // namespace lumo::presetmanagertest
