// The attribute doubler: its targets, the copy of "value" into each of them, and forwarding a
// linked attribute to an object that a link cannot write into.
#include "CAttrDoubler.h"
#include "TestObjectFixture.h"

namespace lumo::objtest {
namespace {

using Lines = std::vector<std::string>;
using testsupport::positionless;

// Each test starts with two probes under root and an empty journal. A probe's write shows up there
// as "name.attribute=value", so one comparison checks which targets were written, with what, and
// in what order.
class DoublerTest : public ObjectTest {
protected:
    // The creator entry made in SetUp keeps the address of this table, so the table is a
    // function-local static that outlives every fixture object.
    static CObjectHandlers& doublerHandlers()
    {
        static CObjectHandlers handlers;
        return handlers;
    }

    void SetUp() override
    {
        ObjectTest::SetUp();
        CAttrDoubler::registerHandlers(doublerHandlers());
        // add() can make a doubler by its tag only while this entry exists. Creators is static and
        // outlasts the fixture, so TearDown has to take the entry out again.
        CObject::Creators[CString("core:attr-doubler")] = CObject::CObjectCreator{&CAttrDoubler::create, &doublerHandlers()};
        first = probe(root, "first");
        second = probe(root, "second");
        journal().clear();
    }

    void TearDown() override
    {
        CObject::Creators.erase(CString("core:attr-doubler"));
        ObjectTest::TearDown();
    }

    // A doubler under parent, its attributes set as a description sets them (handlers deferred),
    // then initialised; returns the initialisation's error lines.
    Lines makeDoubler(CObject* parent, const char* target, const char* attr, const char* value)
    {
        doubler = dynamic_cast<CAttrDoubler*>(add(parent, "core:attr-doubler", "doubler"));
        EXPECT_NE(doubler, nullptr);
        // A null target leaves the attribute unset, which InitErrors needs as a case apart from a
        // target made of blanks.
        if (target != nullptr)
            doubler->setAttribute(CString("target"), CString(target), false);
        doubler->setAttribute(CString("attr"), CString(attr), false);
        if (value != nullptr)
            doubler->setAttribute(CString("value"), CString(value), false);
        // The error text carries source line numbers; positionless turns them into "( n )", so
        // expected lines survive edits to the sources.
        return positionless(errorLines(initialise(doubler)));
    }

    static long set(CObject* object, const char* name, const char* value)
    {
        // Passing true runs the handlers at once: by the time set(doubler, "value", ...) returns,
        // the copies are made and an error from them is in the result.
        return object->setAttribute(CString(name), CString(value), true);
    }
    static std::string get(const CObject* object, const char* name)
    {
        return str(object->getStringAttribute(CString(name)));
    }

    CProbe* first = nullptr;
    CProbe* second = nullptr;
    CAttrDoubler* doubler = nullptr;
};

TEST_F(DoublerTest, EveryValueReachesEachTargetInOrder)
{
    // Names may be separated by several blanks; the first copy runs with the deferred handlers.
    ASSERT_EQ(makeDoubler(root, "second   first", "title", "Start"), Lines());
    // Three blanks between the names still give two targets, with no empty name counted in
    // between.
    EXPECT_EQ(doubler->getTargets().getCount(), 2);
    // The order follows the target text, not the tree, where first was added before second. One
    // line per probe also shows that initialisation copies the value once.
    EXPECT_EQ(journal(), (Lines{"second.title=Start", "first.title=Start"}));

    journal().clear();
    ASSERT_EQ(set(doubler, "value", "Next"), 0);
    EXPECT_EQ(journal(), (Lines{"second.title=Next", "first.title=Next"}));
    EXPECT_EQ(get(first, "title"), "Next");
    EXPECT_EQ(get(second, "title"), "Next");
}

TEST_F(DoublerTest, TargetsAndAttributeAreReadOnlyByInit)
{
    ASSERT_EQ(makeDoubler(root, "first", "title", nullptr), Lines());
    // Both calls succeed and store their text, but the doubler keeps working with what it resolved
    // at initialisation.
    ASSERT_EQ(set(doubler, "target", "second"), 0);
    ASSERT_EQ(set(doubler, "attr", "width"), 0);
    journal().clear();
    ASSERT_EQ(set(doubler, "value", "7"), 0);
    // A target read again would give a line for second, and an attr read again would give
    // "first.width=7".
    EXPECT_EQ(journal(), (Lines{"first.title=7"}));
}

TEST_F(DoublerTest, NumbersArriveAsTheirText)
{
    ASSERT_EQ(makeDoubler(root, "first", "label", nullptr), Lines());
    ASSERT_EQ(doubler->setAttribute(CString("value"), 2.5, true), 0);
    const CAttribute* label = first->findAttribute(CString("label"));
    ASSERT_NE(label, nullptr);
    // A double's text has four decimals; stored from text it is a string, not a number.
    EXPECT_EQ(label->getType(), CAttribute::String);
    EXPECT_EQ(get(first, "label"), "2.5000");

    ASSERT_EQ(doubler->setAttribute(CString("value"), 12, true), 0);
    // The type is decided afresh by each copied text: "12" is stored as an Int, although the same
    // attribute held a String after "2.5000".
    EXPECT_EQ(first->findAttribute(CString("label"))->getType(), CAttribute::Int);
    EXPECT_EQ(get(first, "label"), "12");
}

TEST_F(DoublerTest, ForwardsALinkedAttributeUpTheTree)
{
    // The editor's scroller: the parent's height goes to the grandparent's scroller-height.
    CProbe* owner = probe(root, "owner");
    CProbe* view = probe(owner, "view");
    ASSERT_EQ(set(view, "height", "120"), 0);
    // Seen from the doubler, "^" is view and "^^" is owner. The link makes value follow view's
    // height, which is already 120, so the first copy happens during initialisation.
    ASSERT_EQ(makeDoubler(view, "^^", "scroller-height", "{*/^ height}"), Lines());
    EXPECT_EQ(get(owner, "scroller-height"), "120");

    // Only view is touched here. The change travels through the link into the doubler's value, and
    // the handler of value writes it on to owner.
    ASSERT_EQ(view->setAttribute(CString("height"), 96, true), 0);
    EXPECT_EQ(get(owner, "scroller-height"), "96");
    EXPECT_EQ(get(doubler, "value"), "96");
}

TEST_F(DoublerTest, ValueBeforeInitCopiesNothing)
{
    // Added but not initialised, the doubler has resolved no names. Setting value therefore
    // succeeds with an empty target list and writes to no probe.
    doubler = dynamic_cast<CAttrDoubler*>(add(root, "core:attr-doubler", "early"));
    ASSERT_NE(doubler, nullptr);
    ASSERT_EQ(set(doubler, "value", "x"), 0);
    EXPECT_TRUE(doubler->getTargets().isEmpty());
    EXPECT_TRUE(journal().empty());
}

TEST_F(DoublerTest, InitErrors)
{
    struct Case {
        const char* target;
        Lines expected;
        // Counts the targets resolved before the error. For "first missing second" it is 1: first
        // is kept, the search ends at missing, and second is not reached.
        int targetsKept;
    };
    const Case cases[] = {
        {nullptr, {"No target objects specified.", "Sources/Core/CAttrDoubler( n ) // doubler"}, 0},
        {"   ", {"No target objects specified.", "Sources/Core/CAttrDoubler( n ) // doubler"}, 0},
        {"first missing second",
         {"Target object 'missing' not found.", "Sources/Core/CAttrDoubler( n ) // doubler"},
         1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.target != nullptr ? c.target : "(none)");
        EXPECT_EQ(makeDoubler(root, c.target, "title", nullptr), c.expected);
        EXPECT_EQ(doubler->getTargets().getCount(), c.targetsKept);
        // Every round adds a doubler with the same name under root, so the one just checked is
        // released first.
        doubler->release();
    }
}

TEST_F(DoublerTest, FailedInitStillCopiesToTheTargetsFound)
{
    // The error does not undo the part already done: first was resolved before missing failed, and
    // it goes on receiving values.
    EXPECT_FALSE(makeDoubler(root, "first missing", "title", nullptr).empty());
    journal().clear();
    ASSERT_EQ(set(doubler, "value", "kept"), 0);
    EXPECT_EQ(journal(), (Lines{"first.title=kept"}));
}

TEST_F(DoublerTest, TargetErrorStopsTheCopy)
{
    ASSERT_EQ(makeDoubler(root, "first second", "a", nullptr), Lines());
    // Set after initialisation, which had no value to copy, so the refusal is met by the one copy
    // made below.
    first->failA = true;
    journal().clear();
    const Lines lines = positionless(errorLines(doubler->setAttribute(CString("value"), CString("3"), true)));
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.front(), "Value refused.");
    // The target's own message comes first, and the doubler adds its location further down, so the
    // trace leads from the cause to the object that passed the value on.
    EXPECT_NE(std::find(lines.begin(), lines.end(), "Sources/Core/CAttrDoubler( n ) // doubler"), lines.end());
    // The second target was never reached.
    EXPECT_EQ(journal(), (Lines{"first.a=3"}));
    // The refused write is in the journal all the same, because the probe records it before
    // refusing. For second there is neither a line nor a stored value.
    EXPECT_EQ(get(second, "a"), "");
}

TEST_F(DoublerTest, ValueComingBackToItsDoublerEnds)
{
    // A doubler writing its own "value" would copy for ever.
    ASSERT_EQ(makeDoubler(root, ". first", "value", nullptr), Lines());
    journal().clear();
    // The doubler is its own first target, so the copy sets value again while the handler of value
    // is still running. That inner round has to end for this call to return.
    ASSERT_EQ(set(doubler, "value", "once"), 0);
    EXPECT_EQ(get(doubler, "value"), "once");
    // Cutting the round short must not cost the other targets their copy: first comes after the
    // doubler in the list and still gets the text.
    EXPECT_EQ(get(first, "value"), "once");
}

} // namespace
} // namespace lumo::objtest
