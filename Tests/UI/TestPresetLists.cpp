// The quick preset menu's list without an engine registry: the two layouts, names after the
// first ":", the routing check's disabled rows, the flat layout's pick mapping, and the shared
// banks read from application data (a damaged or truncated block keeps the banks loaded
// before; a write on another thread reaches the list after pumping, on the UI thread; nothing is
// read before the list is first asked for).
#include "CAppDataLocal.h"
#include "CDynListPresets.h"
#include "CTextWrapper.h"
#include "CWriteSeqBuffer.h"
#include "ListTestSupport.h"
#include "MainLoop.h"

#include <thread>

namespace lumo::listtest {
namespace {

CAudioPresetBank bank(const char* name, std::initializer_list<const char*> presets)
{
    CAudioPresetBank b;
    b.setName(CString(name));
    for (const char* p : presets)
        b.presets.add().name = CString(p);
    return b;
}

void listBytes(const CAudioPresetBank::CBankList& banks, CAppData::CByteBuffer& bytes)
{
    CWriteSeqBuffer out(1024);
    EXPECT_EQ(CAudioPresetBank::exportList(out, banks), 0);
    out.moveToBuffer(bytes);
}

void store(const char* key, std::initializer_list<CAudioPresetBank> banks)
{
    CAudioPresetBank::CBankList list;
    for (const CAudioPresetBank& b : banks)
        list.add(b);
    CAppData::CByteBuffer bytes;
    listBytes(list, bytes);
    AppDataLocal.setData(CString(key), bytes, nullptr, CAudioPresetBank::ListTag);
}

class PresetLists : public StoreListTest<CDynListPresets> {
protected:
    CDynListPresets* presetList(const char* name, std::initializer_list<std::pair<const char*, const char*>> attrs)
    {
        return dynamic_cast<CDynListPresets*>(addInitialised(ui, CDynListPresets::Tag, name, attrs));
    }
    // The pick a flat or bank layout maps to, as the name of the preset, or "nothing".
    static std::string pick(CDynListPresets* list, int listId, int index)
    {
        const CAudioPreset* preset = list->findSharedPreset(listId, index);
        return preset != nullptr ? str(preset->name) : "nothing";
    }
};

TEST_F(PresetLists, BankLayoutRowsSubListsAndNames)
{
    CDynListPresets* empty = presetList("empty", { { "is-show-banks", "true" }, { "store-name", "shared-banks" } });
    ASSERT_NE(empty, nullptr);
    EXPECT_EQ(listOf(*empty, 0), (Items{ "Session Bank", "Factory ROM" }));
    EXPECT_EQ(listOf(*empty, 1), Items{}) << "no registry followed";
    EXPECT_EQ(empty->getRegistryListenerId(), -1);

    store("shared-banks", { bank("Rock", { "master:Clean", "Clean", "A:B:C" }), bank("Jazz", { "x" }) });
    CDynListPresets* list = presetList("list", { { "is-show-banks", "true" }, { "store-name", "shared-banks" } });
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(listOf(*list, 0), (Items{ "Session Bank", "Factory ROM", "Rock", "Jazz" }));
    EXPECT_EQ(listOf(*list, 3), (Items{ "Clean", "Clean", "B:C" }));
    EXPECT_EQ(listOf(*list, 4), Items{ "x" });
    EXPECT_EQ(listOf(*list, 5), Items{ "Invalid list identifier 5" });
    EXPECT_TRUE(list->getListItemRecord(5, 0).isDisabled);
    struct Sub {
        int listId, index, expected;
    };
    for (const Sub& s : std::vector<Sub>{ { -1, 0, 0 }, { 0, 0, 1 }, { 0, 1, 2 }, { 0, 3, 4 }, { 1, 0, -1 }, { 3, 2, -1 } })
        EXPECT_EQ(list->getSubListId(s.listId, s.index), s.expected) << s.listId << " " << s.index;
    for (int id : { 0, 1, 2, 3 })
        EXPECT_EQ(list->getActiveItem(id), -1) << "no program list reported yet";

    // Picks of shared-bank rows; programs, factory presets and the root pick no shared preset.
    EXPECT_EQ(pick(list, 3, 2), "A:B:C");
    EXPECT_EQ(pick(list, 4, 0), "x");
    for (const auto& [id, index] : std::vector<std::pair<int, int>>{ { 3, 3 }, { 4, 1 }, { 5, 0 }, { 0, 2 }, { 1, 0 }, { 3, -1 } })
        EXPECT_EQ(pick(list, id, index), "nothing") << id << " " << index;
}

TEST_F(PresetLists, FlatLayoutWithTheUserBankAfterTheSeparator)
{
    store("flat-shared", { bank("S", { "s0", "s1", "s2" }) });
    store("flat-user", { bank("U", { "u0", "u1" }) });
    CDynListPresets* list =
        presetList("flat", { { "store-name", "flat-shared" }, { "store-name-user", "flat-user" } });
    ASSERT_NE(list, nullptr);
    const std::string separator = str(CTextWrapper::SeparatorLine);
    EXPECT_EQ(listOf(*list, 0), (Items{ "s0", "s1", "s2", separator, "u0", "u1" }));
    EXPECT_EQ(listOf(*list, 1), Items{});
    EXPECT_EQ(list->getSubListId(-1, 0), 0);
    EXPECT_EQ(list->getSubListId(0, 1), -1);
    struct Case {
        int index;
        const char* preset;
    };
    for (const Case& c : std::vector<Case>{ { 0, "s0" }, { 2, "s2" }, { 3, "nothing" }, { 4, "u0" }, { 5, "u1" }, { 6, "nothing" } })
        EXPECT_EQ(pick(list, 0, c.index), c.preset) << c.index;
    EXPECT_EQ(pick(list, 1, 0), "nothing");

    // A user bank without presets adds no separator.
    store("flat-user", { bank("U", {}) });
    ASSERT_EQ(firstLine(list->runEvent(CString("shared-banks-update"))), "");
    EXPECT_EQ(listOf(*list, 0), (Items{ "s0", "s1", "s2" }));
}

TEST_F(PresetLists, RoutingCheckMarksWhatThisInstanceCannotUse)
{
    CAudioPresetBank b = bank("B", { "plain", "side" });
    b[1].items[CString("sidechain")] = routingItem("plugin.sidechain", { 1, 1 });
    store("checked", { b });
    CDynListPresets* list = presetList(
        "checked", { { "is-show-banks", "true" }, { "store-name", "checked" }, { "is-check-routing-compatibility", "true" } });
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(listOf(*list, 3), (Items{ "plain", "(n/a) side" }));
    EXPECT_FALSE(list->getListItemRecord(3, 0).isDisabled);
    EXPECT_TRUE(list->getListItemRecord(3, 1).isDisabled);
    CDynListPresets* allowed = presetList("allowed", { { "is-show-banks", "true" }, { "store-name", "checked" },
                                                      { "is-check-routing-compatibility", "true" }, { "is-sidechain", "true" } });
    ASSERT_NE(allowed, nullptr);
    EXPECT_EQ(listOf(*allowed, 3), (Items{ "plain", "side" }));
}

TEST_F(PresetLists, DamagedBlocksKeepTheBanksLoadedBefore)
{
    store("banks", { bank("First", { "a", "b" }) });
    CDynListPresets* list = presetList("list", { { "is-show-banks", "true" }, { "store-name", "banks" } });
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(listOf(*list, 0), (Items{ "Session Bank", "Factory ROM", "First" }));
    watch("ui.list", "dynamic-list-updated");

    // A block whose bank list stops inside its second bank: nothing of it is taken.
    CAudioPresetBank::CBankList two;
    two.add(bank("Second", { "c" }));
    two.add(bank("Third", { "d", "e" }));
    CAppData::CByteBuffer whole;
    listBytes(two, whole);
    for (int cut : { 4, whole.getCapacity() - 3 }) {
        SCOPED_TRACE(cut);
        CAppData::CByteBuffer part;
        streamtest::fillBuffer(part, streamtest::Bytes(whole.getPtr(), whole.getPtr() + cut));
        console.take();
        AppDataLocal.setData(CString("banks"), part, nullptr, CAudioPresetBank::ListTag);
        loop.pump();
        EXPECT_EQ(listOf(*list, 0), (Items{ "Session Bank", "Factory ROM", "First" }));
        EXPECT_EQ(listOf(*list, 3), (Items{ "a", "b" }));
        EXPECT_EQ(takeEvents(), Strings{}) << "no change announced";
        const std::vector<std::string> lines = console.take();
        ASSERT_FALSE(lines.empty());
        bool logged = false;
        for (const std::string& line : lines)
            logged = logged || line.find("Bank list 'banks' could not be read; the banks loaded before stay.") != std::string::npos;
        EXPECT_TRUE(logged);
    }
    // The reader itself: a failing list leaves the caller's banks as they were.
    CAudioPresetBank::CBankList held;
    held.add(bank("Held", { "h" }));
    CMemoryReader truncated(whole.getPtr(), whole.getCapacity() - 1);
    EXPECT_NE(firstLine(CAudioPresetBank::importList(truncated, held)), "");
    ASSERT_EQ(held.getCount(), 1);
    EXPECT_EQ(str(held[0].name), "Held");
    EXPECT_EQ(held[0].getItemCount(), 1);

    // A key never written keeps them too.
    CDynListPresets* other = presetList("other", { { "is-show-banks", "true" }, { "store-name", "never-written" } });
    ASSERT_NE(other, nullptr);
    EXPECT_EQ(firstLine(other->loadSharedBanks(CString("never-written"), false, true)), "");
    EXPECT_EQ(other->getSharedBanks().getCount(), 0);
}

// The list reads its store when it is first asked for, not when it opens: a damaged block stored
// before and one written after the opening are met (and logged) only then; a change before that
// is announced all the same, and every change after it is read as it comes.
TEST_F(PresetLists, TheBanksAreReadWhenTheListIsFirstAskedFor)
{
    CAppData::CByteBuffer damaged;
    streamtest::fillBuffer(damaged, streamtest::Bytes{ 3, 0, 0, 0, 9, 9 });
    const auto storeDamaged = [&] { AppDataLocal.setData(CString("later"), damaged, nullptr, CAudioPresetBank::ListTag); };
    const auto loggedDamage = [&] {
        bool logged = false;
        for (const std::string& line : console.take())
            logged = logged || line.find("Bank list 'later' could not be read") != std::string::npos;
        return logged;
    };
    storeDamaged();
    console.take();
    CDynListPresets* list = presetList("list", { { "is-show-banks", "true" }, { "store-name", "later" } });
    ASSERT_NE(list, nullptr);
    watch("ui.list", "dynamic-list-updated");
    storeDamaged();
    loop.pump();
    EXPECT_EQ(takeEvents().size(), 1u) << "the change is announced";
    EXPECT_FALSE(list->isRead());
    EXPECT_FALSE(loggedDamage()) << "nothing read yet";

    EXPECT_EQ(listOf(*list, 0), (Items{ "Session Bank", "Factory ROM" }));
    EXPECT_TRUE(list->isRead());
    EXPECT_TRUE(loggedDamage()) << "read when first generated";

    store("later", { bank("Stage", { "p", "q" }) });
    loop.pump();
    EXPECT_EQ(takeEvents().size(), 1u);
    EXPECT_EQ(listOf(*list, 0), (Items{ "Session Bank", "Factory ROM", "Stage" }));
    EXPECT_EQ(pick(list, 3, 1), "q");
}

TEST_F(PresetLists, AWriteOnAnotherThreadReachesTheListOnTheUIThread)
{
    CDynListPresets* list = presetList("list", { { "is-show-banks", "true" }, { "store-name", "threaded" } });
    ASSERT_NE(list, nullptr);
    MainLoop* uiLoop = nullptr;
    int heard = 0;
    watch("ui.list", "dynamic-list-updated");
    watcher->action = [&](evtest::CListener*, CObject::CAttributeMap&) {
        uiLoop = MainLoop::current();
        ++heard;
        return 0L;
    };
    std::thread writer([] { store("threaded", { bank("Late", { "p" }) }); });
    writer.join();
    EXPECT_EQ(heard, 0) << "nothing before the UI thread pumps";
    loop.pump();
    EXPECT_EQ(heard, 1);
    EXPECT_EQ(uiLoop, &loop);
    EXPECT_EQ(listOf(*list, 0), (Items{ "Session Bank", "Factory ROM", "Late" }));
}

} // namespace
} // namespace lumo::listtest
