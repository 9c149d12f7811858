// The channel-group selector on the real engine side: the first announcement during creation
// and the ready event after it, the active-groups rules with their item forms, the group handle
// winning over the local index once active (rounded, a NaN giving group 0), re-validation on the
// list's changes and its first resolution, and the real client's "update-group-count".
#include "ParamLayerObjectsFixture.h"

#include <cmath>
#include <limits>

LUMO_SOURCE_FILE("Tests/UI/TestParamGroupSelector")

namespace lumo::bridgetest {
namespace {

class ParamGroupSelectorTest : public ParamLayerObjectsTest {
protected:
    CParamGroupSelector* selector(std::initializer_list<std::pair<const char*, const char*>> attrs)
    {
        watch("ui.groupsel", "group-change");
        watch("ui.groupsel", "group-selector-ready");
        return dynamic_cast<CParamGroupSelector*>(addInitialised(ui, CParamGroupSelector::Tag, "groupsel", attrs));
    }

    // Selects and returns the effective group and the events sent.
    std::pair<int, Strings> select(CParamGroupSelector* s, int index)
    {
        EXPECT_EQ(firstLine(s->setAttribute(CString("group-index"), index, true)), "");
        return { s->getGroupIndex(), takeEvents() };
    }
};

TEST_F(ParamGroupSelectorTest, TheFirstAnnouncementComesDuringCreationThenReady)
{
    CParamGroupSelector* s = selector({ { "group-index", "0" }, { "interface-client", "ui.interface-client" } });
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(takeEvents(), (Strings{ "group-change 0", "group-selector-ready" }));
    EXPECT_EQ(s->getGroupIndex(), 0);
    EXPECT_EQ(select(s, 0).second, Strings{});
    EXPECT_EQ(select(s, 2), (std::pair<int, Strings>{ 2, { "group-change 2" } }));
    EXPECT_TRUE(console.take().empty());
}

TEST_F(ParamGroupSelectorTest, ActiveGroupsTable)
{
    const struct Case {
        const char* name;
        std::initializer_list<const char*> items;
        int selected;
        int expected;
    } cases[] = {
        { "listed", { "A;1", "B;3" }, 2, 2 },
        { "unlisted takes the first listed", { "A;1", "B;3" }, 1, 0 },
        { "first listed is not always 0", { "B;3", "A;1" }, 1, 2 },
        { "no separator names group 0", { "A", "B;2" }, 0, 0 },
        { "unlisted with a separatorless item", { "A", "B;2" }, 5, 0 },
        { "nothing readable: 0", { "A;x", "B;0" }, 3, 0 },
        { "hexadecimal number", { "A;1", "B;#10" }, 15, 15 },
        { "the last separator counts", { "A;1", "x;y;0x3" }, 2, 2 },
        { "empty list: any group", {}, 7, 7 },
        { "negative local index passes", { "A;1", "B;3" }, -1, -1 },
        { "negative local index, nothing readable", { "A;x" }, -4, -4 },
    };
    CValueList* list = valueList("groups", {});
    ASSERT_NE(list, nullptr);
    CParamGroupSelector* s = selector({ { "group-index", "0" }, { "active-groups-list", "ui.groups" } });
    ASSERT_NE(s, nullptr);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        setItems(list, c.items);
        takeEvents();
        const auto [group, sent] = select(s, c.selected);
        EXPECT_EQ(group, c.expected);
        EXPECT_EQ(s->getLocalIndex(), c.selected);
        // Announced as the effective group, and only when it moved.
        EXPECT_EQ(s->getLastBroadcastIndex(), c.expected);
        for (const std::string& e : sent)
            EXPECT_EQ(e, "group-change " + std::to_string(c.expected));
    }
}

TEST_F(ParamGroupSelectorTest, ItemReadersTable)
{
    const struct {
        const char* item;
        int index;
        const char* name;
    } cases[] = {
        { "Group 3;3", 2, "Group 3" }, { "A", 0, "A" },        { "A;x", -1, "A" },     { "B;0", -1, "B" },
        { "x;", -1, "x" },             { "a;b;#10", 15, "a;b" }, { "c;$A", 9, "c" },    { "d;0x1F", 30, "d" },
        { "e;-2", -3, "e" },           { "f; 2", -1, "f" },     { ";4", 3, "" },        { "g;-#80000000", -1, "g" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.item);
        EXPECT_EQ(CParamGroupSelector::extractGroupIndexFromString(CString(c.item)), c.index);
        EXPECT_EQ(str(CParamGroupSelector::extractGroupNameFromString(CString(c.item))), c.name);
    }
}

TEST_F(ParamGroupSelectorTest, TheListsChangesAndItsFirstResolutionRevalidate)
{
    CParamGroupSelector* s = selector({ { "group-index", "2" }, { "active-groups-list", "ui.later" } });
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(takeEvents(), (Strings{ "group-change 2", "group-selector-ready" }));
    // The list appears: the next question resolves it, and the group moves to the first listed.
    CValueList* list = valueList("later", { "A;1", "B;2" });
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(s->getGroupIndex(), 0);
    EXPECT_EQ(takeEvents(), (Strings{ "group-change 0" }));
    // "values-changed" of the list.
    setItems(list, { "C;3", "B;2" });
    EXPECT_EQ(takeEvents(), (Strings{ "group-change 2" }));
    setItems(list, { "D;4", "C;3" });
    EXPECT_EQ(takeEvents(), Strings{});
    // Listing the local group again brings it back.
    setItems(list, { "X;3", "Y;1" });
    EXPECT_EQ(takeEvents(), Strings{});
    setItems(list, { "X;3", "Z;3" });
    EXPECT_EQ(takeEvents(), Strings{});
    setItems(list, { "Y;1", "Z;4" });
    EXPECT_EQ(takeEvents(), (Strings{ "group-change 0" }));
    setItems(list, {});
    EXPECT_EQ(takeEvents(), (Strings{ "group-change 2" }));
}

TEST_F(ParamGroupSelectorTest, TheGroupHandleWinsOnceActive)
{
    // A bridge whose description has not arrived yet: the handle is registered but inactive.
    addInitialised(ui, CParamBridge::Tag, "late", { { "interface-client", "ui.interface-client" }, { "param", Gain } });
    CParamGroupSelector* s = selector({ { "group-index", "1" } });
    ASSERT_NE(s, nullptr);
    CUIParam* p = handle(s, "ui-param-group", { { "bridge", "ui.late" } });
    ASSERT_NE(p, nullptr);
    takeEvents();
    EXPECT_FALSE(s->isUIParamActive());
    EXPECT_EQ(select(s, 2), (std::pair<int, Strings>{ 2, { "group-change 2" } }));
    EXPECT_EQ(s->getLocalIndex(), 2);

    // The description arrives: the handle's value (gain's default 1 in group 0) wins.
    drain();
    EXPECT_TRUE(s->isUIParamActive());
    EXPECT_EQ(s->getGroupIndex(), 1);
    EXPECT_EQ(takeEvents(), (Strings{ "group-change 1" }));

    // Values of the engine, rounded half away from zero; a NaN is group 0.
    CParamBridge* late = p->getBridge();
    const struct {
        double value;
        int group;
    } cases[] = { { 2.5, 3 }, { 2.4, 2 }, { 1.5, 2 }, { std::numeric_limits<double>::quiet_NaN(), 0 }, { 6.0, 6 } };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value);
        late->onParamChange(change(gainInfo.storageInfo, 0, 0, { c.value }));
        EXPECT_EQ(s->getGroupIndex(), c.group);
        EXPECT_EQ(s->getLastBroadcastIndex(), c.group);
    }
    takeEvents();

    // A selection now goes to the engine through the handle and is announced from its echo.
    RecordListener& heard = listen(gain);
    EXPECT_EQ(select(s, 4), (std::pair<int, Strings>{ 4, { "group-change 4" } }));
    EXPECT_EQ(s->getLocalIndex(), 2);
    ASSERT_EQ(heard.heard.size(), 1u);
    EXPECT_EQ(heard.heard[0].values, std::vector<double>{ 4.0 });
}

TEST_F(ParamGroupSelectorTest, TheClientsGroupCountLeavingTheGroupAloneSendsNothing)
{
    CParamGroupSelector* s = selector({ { "group-index", "1" }, { "interface-client", "ui.interface-client" } });
    ASSERT_NE(s, nullptr);
    watch("ui.interface-client", "update-group-count");
    takeEvents();
    client->requestGroupCount();
    drain();
    // The client did announce the count; the selector sent nothing.
    EXPECT_EQ(takeEvents(), (Strings{ "update-group-count" }));
    EXPECT_EQ(s->getGroupIndex(), 1);
}

} // namespace
} // namespace lumo::bridgetest
