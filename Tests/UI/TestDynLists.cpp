// Dynamic lists: single items and counts without emptying the records, the default sub-list
// rule, the change announcement that drops every record, the version history over the shared
// tree, and the export-slot label parser.
#include "CDynListAudioExportSlots.h"
#include "CDynListObject.h"
#include "CDynListWhatsNew.h"
#include "CTextWrapper.h"
#include "ListTestSupport.h"

namespace lumo::listtest {
namespace {

// Three items; item 1 is disabled and every item carries 10 x its index.
class ThreeItems : public CDynListObject {
public:
    static CObject* create() { return new ThreeItems; }
    // Names item i of a list "listId:i", so list 4 gives "4:0", "4:1" and "4:2". It writes records
    // 0 to 2 only, which is why a record made at index 7 can outlive a run.
    void generateList(int listId, Strings& items) override
    {
        ++generated;
        for (int i = 0; i < 3; ++i) {
            items.add(CString::itos(listId) + ":" + CString::itos(i));
            touchListItem(listId, i).value = 10 * i;
        }
        touchListItem(listId, 1).isDisabled = true;
    }
    // Runs of generateList since construction; tests compare differences, not totals.
    int generated = 0;
};

class DynLists : public ListTest {
protected:
    void SetUp() override
    {
        ListTest::SetUp();
        CObject::registerHandlers(handlers);
        // The tag has to be registered before addInitialised asks for an object by it.
        creator("test:three", &ThreeItems::create, &handlers);
        three = dynamic_cast<ThreeItems*>(addInitialised(ui, "test:three", "three", {}));
        // The cast gives null when creation failed or made another class. The tests use the
        // pointer unchecked, so a failure here keeps their bodies from running.
        ASSERT_NE(three, nullptr);
    }
    void TearDown() override
    {
        ListTest::TearDown();
        // The creator table is static and outlives the fixture, while the handlers registered with
        // this tag are a member of it, so the entry must not stay behind.
        CObject::Creators.erase(CString("test:three"));
    }
    CObjectHandlers handlers;
    ThreeItems* three = nullptr;
};

TEST_F(DynLists, SingleItemsAndCountsGenerateAfreshAndKeepTheRecords)
{
    struct Case {
        int index;
        std::string expected;
    };
    // Indexes -1 and 3 lie just outside the three items and 100 far outside: each gives an empty
    // string, not an error.
    for (const Case& c : std::vector<Case>{ { -1, "" }, { 0, "4:0" }, { 2, "4:2" }, { 3, "" }, { 100, "" } }) {
        SCOPED_TRACE(c.index);
        // Taken anew for each case, because even a request for an index that does not exist runs
        // the generator once.
        const int before = three->generated;
        EXPECT_EQ(str(three->getListItem(4, c.index, true)), c.expected);
        EXPECT_EQ(three->generated, before + 1); // nothing is cached
        EXPECT_TRUE(three->getIsCompact());
    }
    // A record a consumer touched survives getListItem and getListItemCount, which overwrite
    // only what they generate; getListItems empties the list's records first.
    three->touchListItem(4, 7).value = 77;
    EXPECT_EQ(str(three->getListItem(4, 0, false)), "4:0");
    // The compact flag follows the last argument of the latest getListItem call: true set it in
    // the loop, false clears it here.
    EXPECT_FALSE(three->getIsCompact());
    // The count comes from the generated strings, not from the records: the record at index 7 does
    // not raise it.
    EXPECT_EQ(three->getListItemCount(4), 3);
    EXPECT_EQ(three->getListItemRecord(4, 7).value, 77);
    EXPECT_TRUE(three->getListItemRecord(4, 1).isDisabled);
    EXPECT_EQ(listOf(*three, 4), (Items{ "4:0", "4:1", "4:2" }));
    // A record that nobody has written reads as value -1, which differs from the 0 that item 0
    // carries.
    EXPECT_EQ(three->getListItemRecord(4, 7).value, -1) << "getListItems empties the list's records";
    EXPECT_EQ(three->getListItemRecord(4, 2).value, 20);
    // getListItemCount leaves the compact flag as it was.
    three->getListItem(4, 0, true);
    three->getListItemCount(4);
    EXPECT_TRUE(three->getIsCompact());
}

TEST_F(DynLists, DefaultsNestOnlyFromNoParent)
{
    for (int list : { -1, 0, 1, 5 }) {
        SCOPED_TRACE(list);
        // Only the pseudo-list -1, the level with no parent, leads on to a sub-list, and that is
        // list 0 for either index. Lists 0, 1 and 5 answer -1, so nesting ends there.
        for (int index : { 0, 3 })
            EXPECT_EQ(three->getSubListId(list, index), list == -1 ? 0 : -1);
        EXPECT_EQ(three->getActiveItem(list), -1);
        CMap<CString, CString> attrs;
        // Put in beforehand so that the zero count below proves the call empties the map, and not
        // merely that it adds nothing.
        attrs[CString("left")] = CString("over");
        EXPECT_EQ(three->getListItemAttrs(list, 0, attrs), 0);
        EXPECT_EQ(attrs.getCount(), 0);
    }
}

TEST_F(DynLists, ChangeDropsEveryRecordThenAnnounces)
{
    three->updateListValues(0);
    three->updateListValues(2);
    ASSERT_TRUE(three->hasListItems(0));
    // Starts false, so the test also fails if the announcement never reaches the watcher.
    bool recordsGoneWhenHeard = false;
    watch("ui.three", "dynamic-list-updated");
    watcher->action = [&](evtest::CListener*, CObject::CAttributeMap&) {
        // Looked up inside the handler because a check after notifyDynListChange returns could not
        // tell whether the records went before or after the announcement.
        recordsGoneWhenHeard = !three->hasListItems(0) && !three->hasListItems(2);
        return 0L;
    };
    EXPECT_EQ(firstLine(three->notifyDynListChange()), "");
    EXPECT_TRUE(recordsGoneWhenHeard);
    // A consumer that needs a record now makes the list's records first.
    EXPECT_FALSE(three->hasListItems(2));
    three->updateListValues(2);
    EXPECT_TRUE(three->getListItemRecord(2, 1).isDisabled);

    // Replaces the first action. An error returned by a listener comes back through
    // notifyDynListChange, its text first and the place in CDynListObject last.
    watcher->action = [](evtest::CListener*, CObject::CAttributeMap&) { return evtest::testError("@x Refused."); };
    const std::vector<std::string> lines = allLines(three->notifyDynListChange());
    // Fatal, because the next checks index into the lines.
    ASSERT_GE(lines.size(), 2u);
    EXPECT_EQ(lines[0], "Refused.");
    // Searching backwards from position 0 can only match at the start, so this is a prefix test
    // that leaves the line number open.
    EXPECT_EQ(lines.back().rfind("Sources/UI/CDynListObject(", 0), 0u) << lines.back();
}

class WhatsNew : public ListTest {
protected:
    // A version object under the shared root with one "p" per line (empty: a "p" without
    // children).
    void version(const char* v, const char* date, Items lines)
    {
        // Every version block has the same object name, "whatsnew"; only its attributes tell one
        // version from another.
        CObject* block =
            addInitialised(CObject::SharedObject.get(), "test:folder", "whatsnew", { { "version", v }, { "date", date } });
        for (const std::string& line : lines) {
            CObject* p = addInitialised(block, "test:folder", "p", {});
            if (!line.empty())
                addInitialised(p, "test:folder", "content", { { "value", line.c_str() } });
        }
    }
    Items history()
    {
        // The list is a plain local outside the object tree and still finds the versions, since it
        // reads them from the shared root.
        CDynListWhatsNew list;
        return listOf(list, 7);
    }
};

TEST_F(WhatsNew, VersionsFromTheSharedRootParted)
{
    EXPECT_EQ(history(), Items{});
    // Carries a version attribute but another object name, so it must add no row.
    addInitialised(CObject::SharedObject.get(), "test:folder", "news", { { "version", "9" } });
    version("2.1", "22-jun-2015", { "Added gate module.", "" });
    // The "p" without content gives no row, leaving the heading and one marked line.
    EXPECT_EQ(history(), (Items{ "[B]Version 2.1, 22-jun-2015[/B]",
                                 "[IMG=is.button#DynListCircle:ListItemMarker] Added gate module." }));
    // A version whose only "p" is empty still gets its heading. The separator stands between
    // versions and not after the last one.
    version("2.0", "03-dec-2014", { "" });
    const std::string separator = str(CTextWrapper::SeparatorLine);
    EXPECT_EQ(history(), (Items{ "[B]Version 2.1, 22-jun-2015[/B]",
                                 "[IMG=is.button#DynListCircle:ListItemMarker] Added gate module.", separator,
                                 "[B]Version 2.0, 03-dec-2014[/B]" }));
    CDynListWhatsNew list;
    list.updateListValues(1);
    EXPECT_FALSE(list.hasListItems(1)) << "no records are written";
}

TEST(ExportSlotLabels, NameAndColourFromTheLastBar)
{
    struct Case {
        const char* slot;
        const char* name;
        int color;
    };
    // The name is cut at the last bar, and only when a colour of 0 or more follows "color=".
    // Without a readable number the colour is -1 and the text stays whole.
    const Case cases[] = {
        { "Lead|color=3", "Lead", 3 },
        { "Lead", "Lead", -1 },
        { "Lead|color=x", "Lead|color=x", -1 },
        { "A|B|color=2", "A|B", 2 },
        { "Lead|colour=3", "Lead|colour=3", -1 },
        { "Lead|color=", "Lead|color=", -1 },
        { "Lead|color=-2", "Lead|color=-2", -2 }, // a number, but no colour: the name stays whole
        { "|color=0", "", 0 },
        { "", "", -1 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.slot);
        CString name(c.slot);
        // No case expects 99, so a colour the parser failed to set would show.
        int color = 99;
        CDynListAudioExportSlots::splitColorName(name, color);
        EXPECT_EQ(str(name), c.name);
        EXPECT_EQ(color, c.color);
    }
    // Stale values on purpose: without a slot source both outputs must be overwritten, not left
    // alone.
    CString name("left over");
    int color = 5;
    CDynListAudioExportSlots::getColorNameFromSlot(nullptr, 0, name, color);
    EXPECT_EQ(str(name), "");
    EXPECT_EQ(color, -1);
}

} // namespace
} // namespace lumo::listtest
