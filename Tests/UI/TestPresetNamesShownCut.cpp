// Names far longer than a row shows, from the store and from the engine's programs: the menu
// holds them cut to presetname::MostShown characters ending in "...", the preset manager's rows and
// the quick menu's show them cut further to what a row shows (shownname::of), while the manager's
// records keep them whole, and a rename or delete of such a preset, or
// of one beside it, keeps every other name and every setting. The menu holds its names cut and a
// pick by a cut name finds its preset whole in the store.
#include "CDynListPresets.h"
#include "PresetShownName.h"
#include "ShownName.h"
#include "TestPresetManagerFixture.h"

#include <string>

namespace lumo::presetmanagertest {
namespace {
namespace namesshowncut {

const std::string LongPart(5000, 'x');
const std::string BankName(300, 'R');

std::string cut(const std::string& text)
{
    return str(presetname::shown(CString(text.c_str())));
}

// As a row shows it.
std::string row(const std::string& text)
{
    return str(shownname::of(CString(text.c_str())));
}

CAudioPreset presetNamed(const std::string& name, unsigned char setting)
{
    CAudioPreset preset;
    preset.name = CString(name.c_str());
    streamtest::fillBuffer(preset.items[CString("gain")].data, Bytes{ setting, setting });
    return preset;
}

CAudioPresetBank longNamedBank()
{
    CAudioPresetBank bank;
    bank.setName(CString(BankName.c_str()));
    bank.presets.add() = presetNamed("DRVL:" + LongPart + "1", 1);
    bank.presets.add() = presetNamed("DRVL:Clean", 2);
    bank.presets.add() = presetNamed("DRVL:" + LongPart + "3", 3);
    return bank;
}

Bytes formOf(const CAudioPreset& preset)
{
    CWriteSeqBuffer out(1024);
    EXPECT_EQ(preset.exportData(out), 0);
    CBuffer<unsigned char, 48> bytes;
    out.moveToBuffer(bytes);
    return Bytes(bytes.getPtr(), bytes.getPtr() + bytes.getCapacity());
}

TEST_F(PresetManagerTest, LongNamesShowCutAndAreKeptWhole)
{
    const CAudioPresetBank stored = longNamedBank();
    storeBanks({ stored });
    CFixturePresetManager* m = manager("pm");
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(bankRows(m), (Items{ "Session Bank", "Factory ROM", row(BankName) }));
    click(m->getBankList(), 2);
    EXPECT_EQ(presetRows(m), (Items{ row(LongPart + "1"), "Clean", row(LongPart + "3") }));

    // A program named from a state or a file: its row is cut too.
    registry->setPresetName(1, CString((LongPart + "P").c_str()), nullptr);
    settle();
    click(m->getBankList(), 0);
    EXPECT_EQ(presetRows(m), (Items{ "Lead", row(LongPart + "P"), "Crunch" }));
    EXPECT_EQ(str(registry->getProgramName(1)), "DRVL:" + LongPart + "P") << "the engine keeps it whole";

    // The preset between two long ones renamed, the first deleted: the last keeps its whole name
    // and its setting, the renamed one its setting.
    click(m->getBankList(), 2);
    m->getPresetList()->getEditor()->changeParagraph(1, CString("Warm"));
    CObject::CAttributeMap params;
    params[CString("paragraph-index")] = 1;
    EXPECT_EQ(firstLine(m->getPresetList()->sendEvent(CString("paragraph-text-changed"), params, false)), "");
    settle();
    click(m->getPresetList(), 0);
    EXPECT_EQ(firstLine(run(m, "preset-delete")), "");
    settle();
    ASSERT_EQ(m->getSharedBanks().getCount(), 1);
    const CAudioPresetBank& after = m->getSharedBanks()[0];
    EXPECT_EQ(str(after.name), BankName);
    ASSERT_EQ(after.getItemCount(), 2);
    EXPECT_EQ(formOf(after[0]), formOf(presetNamed("DRVL:Warm", 2)));
    EXPECT_EQ(formOf(after[1]), formOf(stored[2])) << "whole";
    EXPECT_EQ(presetRows(m), (Items{ "Warm", row(LongPart + "3") }));
}

class PresetListNames : public PresetManagerTest {
protected:
    void SetUp() override
    {
        PresetManagerTest::SetUp();
        CDynListPresets::registerHandlers(menuHandlers);
        creator(CDynListPresets::Tag, &CDynListPresets::create, &menuHandlers);
    }
    void TearDown() override
    {
        PresetManagerTest::TearDown();
        CObject::Creators.erase(CString(CDynListPresets::Tag));
    }

    CObjectHandlers menuHandlers;
};

TEST_F(PresetListNames, TheMenuHoldsItsNamesCutAndPicksThemWhole)
{
    CAudioPresetBank::CBankList list;
    list.add(longNamedBank());
    CWriteSeqBuffer out(1024);
    ASSERT_EQ(CAudioPresetBank::exportList(out, list), 0);
    CAppData::CByteBuffer bytes;
    out.moveToBuffer(bytes);
    AppDataLocal.setData(CString("shared-banks"), bytes, nullptr, CAudioPresetBank::ListTag);
    auto* menu = dynamic_cast<CDynListPresets*>(
        addInitialised(ui, CDynListPresets::Tag, "menu",
                       { { "is-show-banks", "true" }, { "store-name", "shared-banks" },
                         { "interface-client", "ui.interface-client" }, { "param-registry", "plugin.param-registry" } }));
    ASSERT_NE(menu, nullptr);
    settle();
    EXPECT_EQ(listOf(*menu, 0), (Items{ "Session Bank", "Factory ROM", row(BankName) }));
    EXPECT_EQ(listOf(*menu, 3), (Items{ row(LongPart + "1"), "Clean", row(LongPart + "3") }));
    const CAudioPreset* held = menu->findSharedPreset(3, 2);
    ASSERT_NE(held, nullptr);
    EXPECT_EQ(str(held->name), "DRVL:" + cut(LongPart + "3")) << "held as shown";

    // Programs named from anywhere are held as shown.
    registry->setPresetName(1, CString((LongPart + "P").c_str()), nullptr);
    settle();
    EXPECT_EQ(listOf(*menu, 1), (Items{ "Lead", row(LongPart + "P"), "Crunch" }));

    // Two presets whose names are cut alike: each pick reads its own, whole.
    for (const int index : { 0, 2 }) {
        CAudioPreset picked;
        CString lost;
        ASSERT_TRUE(menu->readSharedPreset(3, index, picked, lost)) << str(lost);
        EXPECT_EQ(formOf(picked), formOf(list[0][index])) << index;
    }
}

} // namespace namesshowncut
} // namespace
} // namespace lumo::presetmanagertest
