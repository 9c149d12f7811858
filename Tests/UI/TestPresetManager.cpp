// The preset manager's lists and commands on a real engine registry (three programs copied from
// a factory bank of three) and shared banks in application data: the rows each bank shows, the
// active program's arrow, names and positions of stored presets, answers matched by request id,
// renames reaching the engine or the store, the button states, and answers that arrive late.
#include "TestPresetManagerFixture.h"

namespace lumo::presetmanagertest {
namespace {

// Bank rows 0 and 1 are the engine's own banks and shared banks start at row 2, so row 2 is shared
// bank 0. Preset rows show the part of the stored name after the first ":", which turns
// "DRVL:Riff" into "Riff".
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
    // The last case goes back to row 0 on the same manager, which proves that the arrow comes back
    // after being cleared. The factory rows carry the same three names as the programs but get no
    // arrow.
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


// Whether the list's name editor was asked open.
bool presetManagerEditorOpen(CTextView* list)
{
    // An editor counts as open while its opening is still pending, as well as once it has an edit
    // box name, so the answer doesn't depend on how far the opening has got.
    return list->getIsEditBoxPending() || !list->getEditBoxName().isEmpty();
}

// An add or replace stores nothing at once: it leaves a pending action, and the current program
// ("Lead") goes into the shared bank when the answer arrives during settle(). Each case writes the
// banks afresh and makes its own manager, so no case sees the rows of the one before.
TEST_F(PresetManagerTest, StoredPresetsTakeTheirNamesAndPlaces)
{
    struct Case {
        const char* what;
        int bankRow;
        int presetRow;
        const char* event;
        bool insert;
        Items stored;
        int selected;
        bool renames;
    };
    // With row 1 selected in A, B, C, an append puts Lead at index 3 and an insert puts it at
    // index 1, moving B to 2. Replacing row 1 turns "OTHER:B" into "DRVL:B": the preset keeps its
    // visible name but takes the prefix of the registry its data now comes from, and no name
    // editor opens.
    const std::vector<Case> cases{
        { "append", 2, 1, "preset-add", false, { "DRVL:A", "OTHER:B", "DRVL:C", "DRVL:Lead" }, 3, true },
        { "insert at the selected row", 2, 1, "preset-add", true, { "DRVL:A", "DRVL:Lead", "OTHER:B", "DRVL:C" }, 1, true },
        { "insert into an empty bank appends", 3, -1, "preset-add", true, { "DRVL:Lead" }, 0, true },
        { "replace keeps the name part under this registry's id", 2, 1, "preset-replace", false,
          { "DRVL:A", "DRVL:B", "DRVL:C" }, 1, false },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        storeBanks({ makeBank("Rock", { "DRVL:A", "OTHER:B", "DRVL:C" }), makeBank("Jazz", {}) });
        CFixturePresetManager* m = manager("pm");
        ASSERT_NE(m, nullptr);
        click(m->getBankList(), c.bankRow);
        // A presetRow of -1 stands for the empty bank, which has no row to click.
        if (c.presetRow >= 0)
            click(m->getPresetList(), c.presetRow);
        ASSERT_EQ(firstLine(run(m, c.event, { { "is-insert", c.insert ? "true" : "false" } })), "");
        // This has to be checked before settle(), which delivers the answer and takes the action
        // off the pending list.
        EXPECT_EQ(m->getPendingActions().getCount(), 1);
        settle();
        EXPECT_EQ(storedNames(m, c.bankRow - 2), c.stored);
        EXPECT_EQ(m->getPendingActions().getCount(), 0);
        // The new row is selected before the reload brings it, and stays selected after.
        EXPECT_EQ(m->getSelectedPresetRow(), c.selected);
        EXPECT_FALSE(m->getIsRenameNewPreset()) << "cleared by the rebuild";
        EXPECT_EQ(presetManagerEditorOpen(m->getPresetList()), c.renames);
        // What the store holds, as a second manager reads it.
        CFixturePresetManager* other = manager("other");
        ASSERT_NE(other, nullptr);
        EXPECT_EQ(storedNames(other, c.bankRow - 2), c.stored);
        other->release();
        m->release();
    }
}

// The program's name is emptied and settled before the add, so the stored preset can't pick up the
// old "Lead". The default still gets the registry's prefix, and the row shows only "Preset".
TEST_F(PresetManagerTest, ACurrentProgramWithoutANameGivesTheDefaultName)
{
    storeBanks({ makeBank("Rock", {}) });
    CFixturePresetManager* m = manager("pm");
    ASSERT_NE(m, nullptr);
    registry->setPresetName(0, CString(""), nullptr);
    settle();
    click(m->getBankList(), 2);
    ASSERT_EQ(firstLine(run(m, "preset-add")), "");
    settle();
    EXPECT_EQ(storedNames(m, 0), Items{ "DRVL:Preset" });
    EXPECT_EQ(presetRows(m), Items{ "Preset" });
}

// Both requests are sent before either is answered, so each answer has to find its own action by
// id. Request 0 inserts at row 0, giving Lead, A, B; request 1 appends, giving Lead, A, B, Lead.
// Mixing up the two kinds of add or dropping one would change that list.
TEST_F(PresetManagerTest, TwoQuickAddsAreMatchedByRequestId)
{
    storeBanks({ makeBank("Rock", { "DRVL:A", "DRVL:B" }) });
    CFixturePresetManager* m = manager("pm");
    ASSERT_NE(m, nullptr);
    click(m->getBankList(), 2);
    click(m->getPresetList(), 0);
    ASSERT_EQ(firstLine(run(m, "preset-add", { { "is-insert", "true" } })), "");
    ASSERT_EQ(firstLine(run(m, "preset-add")), "");
    ASSERT_EQ(m->getPendingActions().getCount(), 2);
    EXPECT_NE(m->getPendingActions().findNode(0), nullptr);
    EXPECT_NE(m->getPendingActions().findNode(1), nullptr);
    EXPECT_EQ(m->getLastRequestId(), 1);
    settle();
    EXPECT_EQ(storedNames(m, 0), (Items{ "DRVL:Lead", "DRVL:A", "DRVL:B", "DRVL:Lead" }));
    EXPECT_EQ(m->getPendingActions().getCount(), 0);

    // An answer nobody waits for changes nothing, and ids are never reused.
    CAudioPreset stray;
    // Id 0 was issued and already answered, while 42 was never issued. Both are ignored without an
    // error, and the bank keeps its four presets.
    stray.name = CString("DRVL:Stray");
    EXPECT_EQ(firstLine(m->onRegistryPresetData(0, stray)), "");
    EXPECT_EQ(firstLine(m->onRegistryPresetData(42, stray)), "");
    EXPECT_EQ(storedNames(m, 0).size(), 4u);
    ASSERT_EQ(firstLine(run(m, "preset-replace")), "");
    // The pending list is empty again by now, yet the next request takes id 2 and not 0. A late
    // duplicate of an old answer therefore can't match a newer request.
    EXPECT_NE(m->getPendingActions().findNode(2), nullptr);
    settle();
}

TEST_F(PresetManagerTest, RenamesReachTheEngineOrTheStore)
{
    storeBanks({ makeBank("Rock", { "X:One", "Two" }) });
    CFixturePresetManager* m = manager("pm");
    ASSERT_NE(m, nullptr);
    // The text goes into the editor first because the event carries only the row index; the
    // manager has to find the new name in the list itself.
    const auto rename = [&](int row, const char* text) {
        m->getPresetList()->getEditor()->changeParagraph(row, CString(text));
        CObject::CAttributeMap params;
        params[CString("paragraph-index")] = row;
        EXPECT_EQ(firstLine(m->getPresetList()->sendEvent(CString("paragraph-text-changed"), params, false)), "");
        settle();
    };
    rename(1, "Warm");
    EXPECT_EQ(str(registry->getProgramName(1)), "DRVL:Warm");
    EXPECT_EQ(presetRows(m), (Items{ "Lead", "Warm", "Crunch" }));

    click(m->getBankList(), 1);
    rename(0, "Changed");
    // Factory row 0 and program 0 share the name "Lead", so this checks that a rename in the
    // factory bank doesn't slip through to the program with the same index.
    EXPECT_EQ(str(registry->getProgramName(0)), "DRVL:Lead");
    EXPECT_EQ(presetRows(m), (Items{ "Lead", "Clean", "Crunch" })) << "factory names stay";

    click(m->getBankList(), 2);
    rename(0, "Uno");
    rename(1, "Dos");
    // A rename replaces only the part after the first ":". "X:One" keeps its prefix and becomes
    // "X:Uno"; "Two" has no prefix, so it is stored as ":Dos" with an empty one. Both rows show
    // just the new name.
    EXPECT_EQ(storedNames(m, 0), (Items{ "X:Uno", ":Dos" }));
    EXPECT_EQ(presetRows(m), (Items{ "Uno", "Dos" }));
}

// One manager goes through all the cases, so buttons must be enabled again as well as disabled
// when the selection moves.
TEST_F(PresetManagerTest, ButtonStatesFollowTheSelection)
{
    storeBanks({ makeBank("Rock", { "DRVL:A", "DRVL:B" }), makeBank("Jazz", {}) });
    CFixturePresetManager* m = manager("pm");
    ASSERT_NE(m, nullptr);
    using B = CPresetManager;
    struct Case {
        int bankRow;
        int presetRow;
        // Disabled: bank add, delete, load, save; preset add, delete, replace, load, save,
        // activate, set-default.
        std::vector<bool> disabled;
    };
    // In the session bank, preset load is enabled on row 0, the current program, and disabled on
    // row 1. An empty shared bank still allows add and load, but disables the buttons that need an
    // existing preset: delete, replace, save, activate and set-default.
    const std::vector<Case> cases{
        { 0, 0, { 0, 1, 0, 0, 1, 1, 1, 0, 0, 0, 0 } },
        { 0, 1, { 0, 1, 0, 0, 1, 1, 1, 1, 0, 0, 0 } },
        { 1, 0, { 0, 1, 0, 0, 1, 1, 1, 1, 0, 0, 0 } },
        { 2, 1, { 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0 } },
        { 3, -1, { 0, 0, 0, 0, 0, 1, 1, 0, 1, 1, 1 } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.bankRow) + " " + std::to_string(c.presetRow));
        click(m->getBankList(), c.bankRow);
        if (c.presetRow >= 0)
            click(m->getPresetList(), c.presetRow);
        // The button number is also the index into the disabled table, so the table must follow
        // the enum's order and have an entry for every button below ButtonCount.
        for (int b = B::BankAdd; b < B::ButtonCount; ++b) {
            ASSERT_NE(m->getButton(static_cast<B::EButton>(b)), nullptr) << b;
            EXPECT_EQ(m->getButton(static_cast<B::EButton>(b))->getIsDisabled(), c.disabled[static_cast<size_t>(b)]) << b;
        }
    }
}

TEST_F(PresetManagerTest, AnAnswerForADeletedBankChangesNothing)
{
    storeBanks({ makeBank("Rock", { "DRVL:A" }), makeBank("Jazz", { "DRVL:B" }) });
    CFixturePresetManager* m = manager("pm");
    ASSERT_NE(m, nullptr);
    click(m->getBankList(), 3);
    ASSERT_EQ(firstLine(run(m, "preset-add")), "");
    // Another instance deletes the bank before the engine answers.
    storeBanks({ makeBank("Rock", { "DRVL:A" }) });
    // The order matters: pumping first brings in the shorter bank list, and the assertion confirms
    // that the target, shared bank 1, is gone while the request is still open. The answer handled
    // in settle() must then drop its action without recreating Jazz or adding to Rock.
    loop.pump();
    ASSERT_EQ(m->getSharedBanks().getCount(), 1);
    settle();
    EXPECT_EQ(m->getPendingActions().getCount(), 0);
    EXPECT_EQ(m->getSharedBanks().getCount(), 1);
    EXPECT_EQ(storedNames(m, 0), Items{ "DRVL:A" });
    EXPECT_EQ(bankRows(m), (Items{ "Session Bank", "Factory ROM", "Rock" }));
}

TEST_F(PresetManagerTest, BanksAreAddedAtTheirPlaceAndOnlySharedOnesDeleted)
{
    struct Case {
        bool insert;
        int selected;
        Items banks;
        int newRow;
    };
    // An insert at selected row r goes to shared index r - 2, held between 0 and the number of
    // shared banks. Row 4 gives index 2, before B2; row 0 gives -2, raised to 0; row 9 gives 7,
    // lowered to 3. The new row is that index plus 2.
    const std::vector<Case> cases{
        { false, 0, { "B0", "B1", "B2", "Bank" }, 5 },
        { true, 0, { "Bank", "B0", "B1", "B2" }, 2 },
        { true, 2, { "Bank", "B0", "B1", "B2" }, 2 },
        { true, 4, { "B0", "B1", "Bank", "B2" }, 4 },
        // A selection beyond the rows (kept until a rebuild) inserts at the end.
        { true, 9, { "B0", "B1", "B2", "Bank" }, 5 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.insert) + " " + std::to_string(c.selected));
        storeBanks({ makeBank("B0", {}), makeBank("B1", {}), makeBank("B2", {}) });
        CFixturePresetManager* m = manager("pm");
        ASSERT_NE(m, nullptr);
        select(m->getBankList(), c.selected);
        ASSERT_EQ(firstLine(run(m, "bank-add", { { "is-insert", c.insert ? "true" : "false" } })), "");
        EXPECT_EQ(m->getSelectedBankRow(), c.newRow);
        settle();
        Items names;
        for (int k = 0; k < m->getSharedBanks().getCount(); ++k)
            names.push_back(str(m->getSharedBanks()[k].name));
        EXPECT_EQ(names, c.banks);
        EXPECT_EQ(m->getSelectedBankRow(), c.newRow);
        EXPECT_TRUE(presetManagerEditorOpen(m->getBankList())) << "the new bank's name editor";
        m->release();
    }

    storeBanks({ makeBank("B0", {}) });
    CFixturePresetManager* m = manager("pm");
    ASSERT_NE(m, nullptr);
    // Deleting an engine bank is not an error: the command returns an empty result and the shared
    // bank stays.
    for (int row : { 0, 1 }) {
        click(m->getBankList(), row);
        ASSERT_EQ(firstLine(run(m, "bank-delete")), "");
        settle();
        EXPECT_EQ(m->getSharedBanks().getCount(), 1) << row;
    }
    click(m->getBankList(), 2);
    ASSERT_EQ(firstLine(run(m, "bank-delete")), "");
    settle();
    EXPECT_EQ(m->getSharedBanks().getCount(), 0);
    EXPECT_EQ(bankRows(m), (Items{ "Session Bank", "Factory ROM" }));
}

TEST_F(PresetManagerTest, ActivatingAProgramOrAFactoryPreset)
{
    CFixturePresetManager* m = manager("pm");
    ASSERT_NE(m, nullptr);
    // The row is selected first because the double-click event is sent without parameters and
    // doesn't say which row was hit.
    select(m->getPresetList(), 2);
    ASSERT_EQ(firstLine(m->getPresetList()->sendEvent(CString("paragraph-dbl-clicked"), false)), "");
    settle();
    EXPECT_EQ(registry->getCurrentProgram(), 2);
    EXPECT_EQ(m->getCurrentProgram(), 2);
    EXPECT_EQ(m->getPresetList()->getEditor()->activeParagraph, 2);

    // Program 2 gets a name of its own first, so the later "DRVL:Clean" can only come from the
    // factory preset. Activating a factory preset overwrites the current program's content and
    // leaves the program number at 2.
    registry->setPresetName(2, CString("Mine"), nullptr);
    settle();
    click(m->getBankList(), 1);
    select(m->getPresetList(), 1);
    ASSERT_EQ(firstLine(run(m, "preset-activate")), "");
    settle();
    EXPECT_EQ(registry->getCurrentProgram(), 2);
    EXPECT_EQ(str(registry->getProgramName(2)), "DRVL:Clean") << "the factory preset went into the current program";
}

// With no bank list there is no bank selection, so the presets shown and added belong to shared
// bank 0. The store starts without banks: add is enabled all the same, and the first add creates
// that bank with an empty name.
TEST_F(PresetManagerTest, AWindowWithoutABankListWorksOnSharedBankZero)
{
    CFixturePresetManager* m = manager("pm", { { "test-bank-list", "false" } });
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->getBankList(), nullptr);
    EXPECT_EQ(presetRows(m), Items{});
    EXPECT_TRUE(m->getButton(CPresetManager::PresetLoad)->getIsDisabled());
    EXPECT_FALSE(m->getButton(CPresetManager::PresetAdd)->getIsDisabled());
    ASSERT_EQ(firstLine(run(m, "preset-add")), "");
    settle();
    ASSERT_EQ(m->getSharedBanks().getCount(), 1);
    EXPECT_EQ(str(m->getSharedBanks()[0].name), "");
    EXPECT_EQ(presetRows(m), Items{ "Lead" });
    EXPECT_TRUE(m->getButton(CPresetManager::PresetLoad)->getIsDisabled());
}

// Shared banks come from application data, so they are still listed without an engine. Commands
// that need the engine return no error, change nothing in the store and use up no request id,
// which is why the last id is still -1 at the end.
TEST_F(PresetManagerTest, WithoutARegistryTheEngineRowsStayEmpty)
{
    storeBanks({ makeBank("Rock", { "DRVL:A" }) });
    CFixturePresetManager* m = manager("pm", { { "param-registry", "" } });
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->getRegistryListenerId(), -1);
    EXPECT_EQ(presetRows(m), Items{});
    click(m->getBankList(), 2);
    EXPECT_EQ(presetRows(m), Items{ "A" });
    for (const char* event : { "preset-add", "preset-replace", "preset-activate", "preset-set-default" })
        EXPECT_EQ(firstLine(run(m, event)), "") << event;
    settle();
    EXPECT_EQ(storedNames(m, 0), Items{ "DRVL:A" });
    EXPECT_EQ(m->getLastRequestId(), -1);
}
} // namespace
} // namespace lumo::presetmanagertest
