// The quick preset menu over a shared bank on the product's engine: a bank stored in the local
// application data before the editor opens shows as the row after "Factory ROM", and a pick of
// its fifth preset (list 3, item 4) makes that preset the engine's values, driven by injected
// input only. Then two editors, each a dravel-host process of its own on one preferences folder:
// while one's menu is open, or after it was read and the manager read the store again, the other
// deletes or inserts a bank; a pick then activates the preset picked, wherever it is now, or
// tells that it is gone.
// First: it names ::testing before the host's headers bring their own namespaces in.
#include "ProductEditorTest.h"

#include "AwaitingHostRun.h"
#include "BankListFile.h"
#include "GainStoreEditorsTest.h"
#include "ManagerScript.h"
#include "SnapshotFolder.h"
#include "TestCaseName.h"

#include "CAppDataLocal.h"
#include "CAudioPresetBank.h"
#include "CWriteSeqBuffer.h"

#include <cstdio>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

namespace dravelhost::test {
namespace {

using namespace lumo;

class QuickPresetSharedBank : public ProductEditorTest {
protected:
    QuickPresetSharedBank() : ProductEditorTest("dravel-shared-bank") { printed = std::tmpfile(); }

    void SetUp() override
    {
        // The local application data forgets the folders an earlier test pointed it at, before
        // the bundle loads.
        AppDataLocal.reset();
        ProductEditorTest::SetUp();
        if (HasFatalFailure())
            return;
    }
    void TearDown() override
    {
        ProductEditorTest::TearDown();
        AppDataLocal.reset();
    }

    static CString renamed(const CString& name, const char* own)
    {
        const std::string text(name.getASCIIPtr());
        return CString((text.substr(0, text.find(':')) + ":" + own).c_str());
    }

};

TEST_F(QuickPresetSharedBank, APickOfList3Item4ActivatesThatSharedPreset)
{
    // The presets as the engine stores them: its defaults, and the same with three values set.
    const char* const ids[] = {"SDryMix", "CabIndx", "OGain"};
    const std::vector<std::string> set = {"30.0", "14", "-4.5"};
    CAudioPreset defaults;
    CAudioPreset changed;
    {
        auto scratch = makeInstance(2);
        ASSERT_TRUE(presetOf(*scratch, defaults));
        for (size_t i = 0; i < std::size(ids); ++i)
            setText(*scratch, ids[i], set[i].c_str());
        ASSERT_TRUE(presetOf(*scratch, changed));
    }
    // One shared bank of six presets; only the fifth differs from the defaults, so a pick of any
    // other row leaves the engine as it was.
    CAudioPresetBank::CBankList banks;
    CAudioPresetBank& bank = banks.add();
    bank.setName(CString("Stage"));
    char name[32];
    for (int i = 0; i < 6; ++i) {
        CAudioPreset& preset = bank.presets.add();
        preset = i == 4 ? changed : defaults;
        std::snprintf(name, sizeof name, "Shared %d", i);
        preset.name = renamed(defaults.name, name);
    }
    CWriteSeqBuffer out(1 << 16);
    ASSERT_EQ(CAudioPresetBank::exportList(out, banks), 0);
    CAppData::CByteBuffer block;
    out.moveToBuffer(block);
    AppDataLocal.setData(CString("shared-banks"), block, nullptr, CAudioPresetBank::ListTag);
    ASSERT_TRUE(std::filesystem::exists(prefs / "user/Quenlor/Audio Plug-Ins/Dravel/shared-banks"));

    ASSERT_NE(printed, nullptr);
    ASSERT_TRUE(openSession()) << session->error();
    session->advanceFrames(2);
    HostEffectParameters* parameters = session->instance()->parameters();
    std::vector<std::string> before;
    for (const char* id : ids)
        before.push_back(shown(parameters, id));
    ASSERT_NE(before, set);

    // The rows: "Session Bank", "Factory ROM", "Stage"; the bank's presets open level with its
    // row, one row apart.
    run({"move 88 16", "press L 88 16", "release L 88 16", "wait 300", "move 40 71", "frames 2",
               "press L 40 71", "release L 40 71", "wait 300", "move 200 143", "frames 2", "press L 200 143",
               "release L 200 143", "frames 4"});
    std::vector<std::string> after;
    for (const char* id : ids)
        after.push_back(shown(parameters, id));
    EXPECT_EQ(after, set);
}

namespace menurace {

using namespace managerscript;
namespace fs = std::filesystem;

// The store: banks Rock [Clean, Crunch], Jazz [Clean, Crunch, Lead], Metal [Clean, Crunch]; each
// preset is told from the others by its output gain, so the engine's gain names the one a pick
// activated.
struct FixturePreset {
    const char* bank;
    const char* name;
    const char* gain;
};
const FixturePreset FixturePresets[] = {
    {"Rock", "Clean", "-1.0"}, {"Rock", "Crunch", "-2.0"}, {"Jazz", "Clean", "-3.0"}, {"Jazz", "Crunch", "-4.0"},
    {"Jazz", "Lead", "-5.0"},  {"Metal", "Clean", "-6.0"}, {"Metal", "Crunch", "-7.0"},
};

// The title bar's menu: its button, its bank rows 17 points apart from the first shared bank's,
// and a bank's presets opening level with its row, 18 points apart.
const char* const MenuButton = "88 16";
constexpr double MenuBankX = 40, MenuFirstSharedY = 71, MenuBankStep = 17, MenuPresetX = 200, MenuPresetStep = 18;

Script openMenu()
{
    return pressAt(MenuButton) + Script{"wait 300"};
}

Script closeMenu()
{
    return {"key escape", "frames 2"};
}

// The presets of shared bank `row` opened, then preset `preset` of them pressed.
Script openBank(int row)
{
    std::ostringstream at;
    at << MenuBankX << " " << MenuFirstSharedY + row * MenuBankStep;
    return pressAt(at.str()) + Script{"wait 300"};
}

Script pickInBank(int row, int preset)
{
    std::ostringstream at;
    at << MenuPresetX << " " << MenuFirstSharedY + row * MenuBankStep + preset * MenuPresetStep;
    return pressAt(at.str()) + Script{"frames 4"};
}

struct MenuRace {
    const char* name;
    Script pick;      // A, before it waits
    Script other;     // B, its whole run
    Script then;      // A, once B has ended
    const char* activated; // "bank/preset" the engine then holds, or "" for none
    const char* told;      // what A's user is told; empty: nothing
    int menuRows = 0;      // the rows of the menu A ends with open (what is stored); 0: none open
};

void PrintTo(const MenuRace& c, std::ostream* out)
{
    *out << c.name;
}

std::vector<MenuRace> menuRaces()
{
    const Script deleteRock = openManager() + pickBank(0) + confirmed(BankDelete);
    const Script deleteJazz = openManager() + pickBank(1) + confirmed(BankDelete);
    const Script insertAtTop = openManager() + pressAt(BankAdd, "R") + typed("New");
    // The menu read (and closed) before the other editor's change; the manager opened and closed
    // after it, which reads the store again in this process; then the menu opened again shows
    // what is stored, and Jazz is pressed where it is drawn now.
    const Script readBefore = openMenu() + closeMenu();
    const Script managerAfter = openManager() + pressAt(ManagerButton);
    // The menu open on Jazz's presets while the other editor changes the store.
    const Script jazzOpen = openMenu() + openBank(1);
    return {
        {"pick from a menu open while the bank above was deleted", jazzOpen, deleteRock, pickInBank(1, 1), "Jazz/Crunch", ""},
        {"pick of the last preset from a menu open while the bank above was deleted", jazzOpen, deleteRock,
         pickInBank(1, 2), "Jazz/Lead", ""},
        {"pick from a menu open while a bank was inserted at the top", jazzOpen, insertAtTop, pickInBank(1, 1),
         "Jazz/Crunch", ""},
        {"pick from a menu open while its bank was deleted", jazzOpen, deleteJazz, pickInBank(1, 1), "",
         "The bank \"Jazz\" was deleted or renamed in another window."},
        {"pick after the bank above was deleted and the manager read it", readBefore, deleteRock,
         managerAfter + openMenu() + openBank(0) + pickInBank(0, 1), "Jazz/Crunch", ""},
        {"pick of the last preset after the bank above was deleted and the manager read it", readBefore, deleteRock,
         managerAfter + openMenu() + openBank(0) + pickInBank(0, 2), "Jazz/Lead", ""},
        {"pick after a bank was inserted at the top and the manager read it", readBefore, insertAtTop,
         managerAfter + openMenu() + openBank(2) + pickInBank(2, 1), "Jazz/Crunch", ""},
        // The menu opened again lists what is stored: "Session Bank", "Factory ROM" and the banks.
        {"menu after the bank above was deleted and the manager read it", readBefore, deleteRock,
         managerAfter + openMenu(), "", "", 4},
        {"menu after a bank was inserted at the top and the manager read it", readBefore, insertAtTop,
         managerAfter + openMenu(), "", "", 6},
    };
}

std::string menuRaceName(const ::testing::TestParamInfo<MenuRace>& info)
{
    return lumo::testsupport::testNameOf(info.param.name, true);
}

class QuickPresetMenuTwoEditors : public QuickPresetSharedBank, public ::testing::WithParamInterface<MenuRace> {
protected:
    fs::path store() const { return prefs / "user/Quenlor/Audio Plug-Ins/Dravel/shared-banks"; }

    // The fixture's store written as a file, and the item that the output gain is stored in.
    void writeStore()
    {
        auto scratch = makeInstance(2);
        ASSERT_TRUE(presetOf(*scratch, defaults));
        CAudioPresetBank::CBankList banks;
        for (const FixturePreset& each : FixturePresets) {
            if (banks.getCount() == 0 || banks[banks.getCount() - 1].name != CString(each.bank))
                banks.add().setName(CString(each.bank));
            setText(*scratch, "OGain", each.gain);
            CAudioPreset& preset = banks[banks.getCount() - 1].presets.add();
            ASSERT_TRUE(presetOf(*scratch, preset));
            preset.name = renamed(defaults.name, each.name);
            fixture.emplace_back(std::string(each.bank) + "/" + each.name, preset);
        }
        // The gain's item: the one whose bytes two presets hold apart.
        for (auto it = fixture[0].second.items.begin(); it != fixture[0].second.items.end(); ++it) {
            const auto* other = fixture[1].second.items.findNode(it.key());
            if (other != nullptr && !sameBytes(other->value, it.value()))
                gainKey = it.key();
        }
        ASSERT_FALSE(gainKey.isEmpty());
        apptest::writeFileBytes(store(), bankListFile(banks));
    }

    static bool sameBytes(const CAudioPresetItem& a, const CAudioPresetItem& b)
    {
        return a.data.getCapacity() == b.data.getCapacity() &&
               std::equal(a.data.getPtr(), a.data.getPtr() + a.data.getCapacity(), b.data.getPtr());
    }

    // The fixture preset whose gain the saved state holds; "" for the defaults', "?" for none.
    std::string activatedIn(const fs::path& state) const
    {
        const std::string bytes = apptest::fileBytes(state);
        CAudioPreset saved;
        if (!dravelmeasure::presetOfChunk(std::vector<unsigned char>(bytes.begin(), bytes.end()), saved))
            return "<no state>";
        const auto* gain = saved.items.findNode(gainKey);
        const auto* unset = defaults.items.findNode(gainKey);
        if (gain == nullptr || unset == nullptr)
            return "<no gain>";
        if (sameBytes(gain->value, unset->value))
            return "";
        for (const auto& [name, preset] : fixture)
            if (sameBytes(gain->value, preset.items.findNode(gainKey)->value))
                return name;
        return "?";
    }

    std::string writeScript(const char* name, const Script& lines) const
    {
        return writtenScript(prefs / name, lines);
    }

    CAudioPreset defaults;
    std::vector<std::pair<std::string, CAudioPreset>> fixture;
    CString gainKey;
};

TEST_P(QuickPresetMenuTwoEditors, APickActivatesThePresetPickedWhereverItIsNowOrTellsItIsGone)
{
    const MenuRace& c = GetParam();
    ASSERT_NO_FATAL_FAILURE(writeStore());
    const fs::path go = prefs / "go";
    const fs::path state = prefs / "a.state";
    const std::string aScript = writeScript("a.events", c.pick + Script{"await " + go.string()} + c.then);
    const std::string bScript = writeScript("b.events", c.other);
    const std::string picture = testsupport::snapshotPath("QuickPresetMenuTwoEditors", menuRaceName({c, 0}) + ".png");
    AwaitingHostRun a;
    const bool waits = a.startUntilAwaiting("--editor --screen 1024x768 --events '" + aScript + "' --save-state '" +
                                                state.string() + "' --screen-png '" + picture + "'",
                                            go.string());
    HostProgramRun b;
    if (waits)
        b = runHostProgram("--editor --events '" + bScript + "'");
    apptest::writeFileBytes(go, "");
    const HostProgramRun& ran = a.finish();
    ASSERT_TRUE(waits) << ran.output;
    ASSERT_EQ(b.status, 0) << b.output;
    ASSERT_EQ(ran.status, 0) << ran.output;
    EXPECT_EQ(activatedIn(state), c.activated) << ran.output;
    // The menu's window is as tall as its rows, 17 points each.
    if (c.menuRows > 0) {
        EXPECT_NE(ran.output.find("\n  156 x " + std::to_string(17 * c.menuRows) + " at 8, 28; level modal panel\n"),
                  std::string::npos)
            << ran.output;
    }
    // A message window stands in front of A's editor when the user is told.
    expectUserTold(ran.output, *c.told == '\0' ? std::string()
                                            : std::string("Activate preset refused: ") + c.told +
                                                  " Nothing was activated; the menu now shows what is stored.");
}

INSTANTIATE_TEST_SUITE_P(Races, QuickPresetMenuTwoEditors, ::testing::ValuesIn(menuRaces()), menuRaceName);

} // namespace menurace
} // namespace
} // namespace dravelhost::test
