// Value lists as the update builds them: "---", manual items and generated items, the capacity
// behind the fixed items, the separator's display rule, announcements only on real changes, a
// failing generator; the adapter's texts and item values; and assignValueList's two bindings.
#include "ListTestSupport.h"

namespace lumo::listtest {
namespace {

// The tests build lists with genList, whose rows come from the list's gen member, then change them
// through attributes, the "update-values" event, doUpdateValues or setValues. After each step they
// compare the list's two arrays, display forms and full items, and the events journalled since the
// last takeEvents. The later tests read the same lists through an adapter, which turns each item
// into a text and an integer value, and bind such adapters to an owner's references. Lists stay
// under ui while a test runs, so each one made in a loop gets a name of its own.
class ValueListUpdates : public ListTest {
protected:
    // getValues(false) gives the display forms, cut at the separator when an update built them;
    // getValues(true) gives the items whole.
    Items shown(const CValueList* list) { return itemsOf(list->getValues(false)); }
    Items full(const CValueList* list) { return itemsOf(list->getValues(true)); }
};

TEST_F(ValueListUpdates, EmptyValueManualItemsAndCapacity)
{
    // Watched by path before the list exists, because the events expected below are sent while
    // genList sets it up.
    watch("ui.empty", "values-changed");
    watch("ui.empty", "value-list-ready");
    GenList* empty = genList("empty", { { "add-empty-value", "true" } });
    ASSERT_NE(empty, nullptr);
    EXPECT_EQ(full(empty), Items{ "---" });
    EXPECT_EQ(takeEvents(), (Strings{ "values-changed", "value-list-ready" }));

    // The capacity limits the generated rows only: with 2, "---" comes on top of "a" and "b",
    // three items in all.
    GenList* capped =
        genList("capped", { { "add-empty-value", "true" }, { "max-capacity", "2" } }, { "a", "b", "c", "d", "e" });
    ASSERT_NE(capped, nullptr);
    EXPECT_EQ(full(capped), (Items{ "---", "a", "b" }));
    EXPECT_EQ(capped->getFixedItemCount(), 1);
    watch("ui.capped", "values-changed");
    // Remembered here so that the check below counts only the updates caused by setting the
    // capacity.
    const int updates = capped->updates;
    ASSERT_EQ(firstLine(capped->setAttribute(CString("max-capacity"), 3, true)), "");
    EXPECT_EQ(full(capped), (Items{ "---", "a", "b", "c" }));
    EXPECT_EQ(takeEvents(), Strings{ "values-changed" });
    ASSERT_EQ(firstLine(capped->setAttribute(CString("max-capacity"), 3, true)), "");
    EXPECT_EQ(capped->updates, updates + 1) << "the same capacity again updates nothing";
    // Zero lifts the limit: "---" and all five rows make six items.
    ASSERT_EQ(firstLine(capped->setAttribute(CString("max-capacity"), 0, true)), "");
    EXPECT_EQ(full(capped).size(), 6u);

    // Manual items written under the list count as fixed items when added first.
    GenList* manual = genList("manual", { { "is-add-manual-items", "true" }, { "max-capacity", "1" } }, { "g1", "g2" });
    ASSERT_NE(manual, nullptr);
    // A child that is no text item: it must not turn up in the list below.
    CObject* p = addInitialised(manual, "test:plain", "p1", {});
    ASSERT_NE(p, nullptr);
    CObject* para = nullptr;
    CObject::CAttributeMap attrs;
    // Only the "content" children carry a value and become items; the paragraph children around
    // them add none.
    ASSERT_EQ(manual->createChild(para, CString("ui:textview-p"), CString(), false, nullptr, &attrs), 0);
    attrs[CString("value")] = CString("m1;1");
    ASSERT_EQ(manual->createChild(para, CString("content"), CString(), false, nullptr, &attrs), 0);
    ASSERT_EQ(manual->createChild(para, CString("ui:textview-p"), CString(), false, nullptr, nullptr), 0);
    attrs[CString("value")] = CString("m2;2");
    ASSERT_EQ(manual->createChild(para, CString("content"), CString(), false, nullptr, &attrs), 0);
    // The manual items arrived after the list was set up, so an update has to be run to take them
    // in.
    ASSERT_EQ(firstLine(manual->runEvent(CString("update-values"))), "");
    // Capacity 1 leaves room for "g1" behind the two fixed items, and "g2" is dropped.
    EXPECT_EQ(full(manual), (Items{ "m1;1", "m2;2", "g1" }));
    EXPECT_EQ(manual->getFixedItemCount(), 2);
    // The base generator lists the manual items itself when they are not added first.
    auto* plain = dynamic_cast<CValueList*>(addInitialised(ui, "ui:value-list-manual", "plain", {}));
    ASSERT_NE(plain, nullptr);
    attrs[CString("value")] = CString("only");
    ASSERT_EQ(plain->createChild(para, CString("content"), CString(), false, nullptr, &attrs), 0);
    ASSERT_EQ(firstLine(plain->runEvent(CString("update-values"))), "");
    EXPECT_EQ(full(plain), Items{ "only" });
    // The same kind of item counts as generated here, so the fixed count stays 0.
    EXPECT_EQ(plain->getFixedItemCount(), 0);
}

// A list holds at most MaxItemCount items, given or generated: one more keeps the first ones,
// in order, and says so in one line naming the list; a list at the bound says nothing.
TEST_F(ValueListUpdates, ListsKeepTheirFirstItemsUpToTheBound)
{
    const int bound = CValueList::MaxItemCount;
    struct Case {
        const char* name;
        int count;
        bool generated;
    };
    const Case cases[] = {{"given at the bound", bound, false}, {"given past it", bound + 7, false},
                          {"generated past it", bound + 7, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Items rows;
        for (int i = 0; i < c.count; ++i)
            rows.push_back("r" + std::to_string(i));
        // Starts before the list is made, because a generated list is filled, and logs its cut,
        // during creation. Each case gets a new capture.
        testsupport::LogCapture log;
        const std::string name = std::string(c.generated ? "gen" : "given") + std::to_string(c.count);
        // A "given" list starts with no generated rows and is filled through setValues below.
        GenList* list = genList(name.c_str(), {}, c.generated ? rows : Items{});
        ASSERT_NE(list, nullptr);
        if (!c.generated) {
            CValueList::Strings given;
            for (const std::string& row : rows)
                given.add(CString(row.c_str()));
            ASSERT_EQ(firstLine(list->setValues(given)), "");
        }
        // Both arrays have to be cut alike, so that an index means the same row in either.
        for (const bool whole : {false, true}) {
            const CValueList::Strings& kept = list->getValues(whole);
            ASSERT_EQ(kept.getCount(), bound);
            EXPECT_EQ(str(kept[0]), "r0");
            // The last row kept is the one at bound - 1, so the seven surplus rows are lost from
            // the end.
            EXPECT_EQ(str(kept[bound - 1]), "r" + std::to_string(bound - 1));
        }
        if (c.count == bound)
            EXPECT_TRUE(log.lines.empty());
        else {
            // The message gives the count before the cut; the line after it carries the path of
            // the list.
            ASSERT_EQ(log.lines.size(), 2u);
            EXPECT_EQ(log.lines[0], "A list of " + std::to_string(c.count) + " items shows its first " +
                                        std::to_string(bound) + ".");
            EXPECT_NE(log.lines[1].find(" // ui." + name), std::string::npos) << log.lines[1];
        }
    }
}

TEST_F(ValueListUpdates, DisplayFormsCutAtTheLastSeparator)
{
    struct Case {
        const char* separator;
        const char* item;
        const char* shown;
    };
    // The last match is searched as a whole string: in "x:::y" the last "::" starts at index 2,
    // which leaves "x:", while a search from the front would leave "x". A lone ":" is no match for
    // "::", and an empty separator cuts nothing.
    const Case cases[] = {
        { ";", "80%;0.8", "80%" },   { ";", "a;b;c", "a;b" }, { ";", ";only", "" },   { ";", "whole", "whole" },
        { "", "80%;0.8", "80%;0.8" }, { "::", "a::b::c", "a::b" }, { "::", "a:b", "a:b" }, { "::", "x:::y", "x:" },
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.separator) + " " + c.item);
        const std::string name = "sep" + std::to_string(n++);
        GenList* list = genList(name.c_str(), { { "separator-char", c.separator } }, { c.item });
        ASSERT_NE(list, nullptr);
        EXPECT_EQ(shown(list), Items{ c.shown });
        EXPECT_EQ(full(list), Items{ c.item });
    }
}

TEST_F(ValueListUpdates, AnnouncesOnlyRealChangesAndKeepsContentOnFailure)
{
    GenList* list = genList("list", { { "separator-char", ";" } }, { "80%;0.8", "90%;0.9" });
    ASSERT_NE(list, nullptr);
    // Watched only after creation, so the journal starts without the events of the first fill.
    watch("ui.list", "values-changed");
    ASSERT_EQ(firstLine(list->doUpdateValues()), "");
    EXPECT_EQ(takeEvents(), Strings{}) << "the same items again";
    // Both versions display as "80%" and "90%", so the change is noticed only if the full items
    // are compared too.
    list->gen = { "80%;0.8", "90%;0.95" }; // the same display forms, another full value
    ASSERT_EQ(firstLine(list->doUpdateValues()), "");
    EXPECT_EQ(takeEvents(), Strings{ "values-changed" });
    list->gen = { "80%;0.8" };
    ASSERT_EQ(firstLine(list->doUpdateValues()), "");
    EXPECT_EQ(takeEvents(), Strings{ "values-changed" });

    list->fail = true;
    const std::vector<std::string> lines = allLines(list->runEvent(CString("update-values")));
    ASSERT_GE(lines.size(), 2u);
    EXPECT_EQ(lines[0], "Generator refused.");
    // The old items survive, so an update must not empty the list before the generator has
    // succeeded.
    EXPECT_EQ(full(list), Items{ "80%;0.8" });
    EXPECT_EQ(takeEvents(), Strings{});

    // setValues always announces and takes the strings as they are.
    CValueList::Strings same;
    // Equal to what the list already holds in full, which an update would pass over in silence.
    same.add(CString("80%;0.8"));
    for (int round = 0; round < 2; ++round) {
        ASSERT_EQ(firstLine(list->setValues(same)), "");
        EXPECT_EQ(takeEvents(), Strings{ "values-changed" });
    }
    // The update before had cut this item to "80%"; setValues applies no separator, so the display
    // form is now whole.
    EXPECT_EQ(shown(list), Items{ "80%;0.8" });
}

TEST_F(ValueListUpdates, AdapterTextsAndItemValues)
{
    GenList* list = genList("list", { { "separator-char", ";" } }, { "x;3", "20", "80%;0.8", "a;b;-7", ";12" });
    ASSERT_NE(list, nullptr);
    auto* adapter =
        dynamic_cast<CDynListValueList*>(addInitialised(ui, CDynListValueList::Tag, "adapter", { { "value-list", "^list" } }));
    ASSERT_NE(adapter, nullptr);
    struct Case {
        const char* text;
        int value;
    };
    // The part behind the last separator is the value if it is a whole number, as 3 in "x;3" or -7
    // in "a;b;-7". Otherwise the item's index is used: "20" has no separator and gets 1, and
    // "80%;0.8" gets 2 because 0.8 is no integer.
    const std::vector<Case> expected = { { "x", 3 }, { "20", 1 }, { "80%", 2 }, { "a;b", -7 }, { "", 12 } };
    // Two unrelated list ids have to give the same items, since the adapter has one value list
    // behind it.
    for (int listId : { 0, 5 }) {
        // Comes before the record checks, as it has the adapter build the records for this id.
        const Items texts = listOf(*adapter, listId);
        ASSERT_EQ(texts.size(), expected.size());
        for (size_t i = 0; i < expected.size(); ++i) {
            SCOPED_TRACE(expected[i].text);
            EXPECT_EQ(texts[i], expected[i].text);
            EXPECT_EQ(adapter->getListItemRecord(listId, static_cast<int>(i)).value, expected[i].value);
            EXPECT_FALSE(adapter->getListItemRecord(listId, static_cast<int>(i)).isDisabled);
        }
    }
    // A list filled by setValues: its display values stay whole, the adapter cuts them itself.
    CValueList::Strings set;
    set.add(CString("Drive;4"));
    watch("ui.adapter", "dynamic-list-updated");
    ASSERT_EQ(firstLine(list->setValues(set)), "");
    EXPECT_EQ(takeEvents(), Strings{ "dynamic-list-updated" });
    // Has to be asked before listOf below, which builds the records again.
    EXPECT_FALSE(adapter->hasListItems(0)) << "the records went with the change";
    EXPECT_EQ(itemsOf(list->getValues(false)), Items{ "Drive;4" });
    EXPECT_EQ(listOf(*adapter, 0), Items{ "Drive" });
    EXPECT_EQ(adapter->getListItemRecord(0, 0).value, 4);

    // A value list that cannot be found gives empty lists.
    console.take();
    // The missing list is no error at creation: the adapter is still made.
    auto* lost =
        dynamic_cast<CDynListValueList*>(addInitialised(ui, CDynListValueList::Tag, "lost", { { "value-list", "^nowhere" } }));
    ASSERT_NE(lost, nullptr);
    EXPECT_EQ(listOf(*lost, 0), Items{});
}

// An owner of a dynamic-list reference, as a button or control array binds theirs.
class ListOwner : public CObject {
public:
    static CObject* create() { return new ListOwner; }
    // The reference that assignValueList fills; it lives as long as the owner, beyond the locals
    // of the test.
    CTarget<CDynListObject*> source;
};

TEST_F(ValueListUpdates, AssignValueListMakesAnAdapterPerCallOrBindsTheName)
{
    CObjectHandlers ownerHandlers;
    CObject::registerHandlers(ownerHandlers);
    creator("test:list-owner", &ListOwner::create, &ownerHandlers);
    GenList* list = genList("values", { { "separator-char", ";" } }, { "one;1", "two;2" });
    ASSERT_NE(list, nullptr);
    // "item-list" names an existing list, the tag attribute says which class of adapter to make
    // for it, and "other" names nothing, for the failing lookups below.
    auto* owner = dynamic_cast<ListOwner*>(addInitialised(
        ui, "test:list-owner", "owner",
        { { "item-list", "ui.values" }, { "dynlist-value-list-tag", CDynListValueList::Tag }, { "other", "ui.nothing" } }));
    ASSERT_NE(owner, nullptr);
    // The second call binds the same reference again. It makes a new adapter instead of reusing
    // the first, which stays a child of the owner.
    for (int call = 0; call < 2; ++call) {
        ASSERT_EQ(firstLine(CDynListValueList::assignValueList(owner, owner->source, CString("item-list"),
                                                               CString("item-list-updated"), false)),
                  "");
        CDynListObject* bound = owner->source.get();
        ASSERT_NE(bound, nullptr);
        EXPECT_EQ(listOf(*bound, 0), (Items{ "one", "two" }));
    }
    // Counted by type among the owner's children, so the result does not depend on the names the
    // adapters get.
    int adapters = 0;
    for (const auto& child : owner->getChilds())
        if (dynamic_cast<const CDynListValueList*>(static_cast<const CObject*>(child)) != nullptr)
            ++adapters;
    EXPECT_EQ(adapters, 2) << "one adapter per call";

    // A name that finds nothing: fine unless it must exist.
    CTarget<CDynListObject*> other;
    EXPECT_EQ(firstLine(CDynListValueList::assignValueList(owner, other, CString("other"), CString(), false)), "");
    EXPECT_EQ(other.get(), nullptr);
    console.take();
    CTarget<CDynListObject*> required;
    // With the last argument true the same lookup fails, and the message names the attribute, its
    // value and the owner.
    EXPECT_EQ(firstLine(CDynListValueList::assignValueList(owner, required, CString("other"), CString(), true)),
              "Name attribute 'other' refers to invalid dynamic/value list 'ui.nothing' (in 'ui.owner').");

    // A template that makes no adapter fails.
    ASSERT_EQ(owner->setAttribute(CString("dynlist-value-list-tag"), CString("test:plain"), true), 0);
    CTarget<CDynListObject*> broken;
    EXPECT_NE(firstLine(CDynListValueList::assignValueList(owner, broken, CString("item-list"), CString(), false)), "");
    // The references are let go before the creator is removed. The one in the owner needs this
    // most, as it would not end with this function.
    owner->source.reset();
    other.reset();
    required.reset();
    broken.reset();
    // The creator was registered with the address of ownerHandlers, a local, so it must be gone
    // before the test returns.
    CObject::Creators.erase(CString("test:list-owner"));
}

} // namespace
} // namespace lumo::listtest
