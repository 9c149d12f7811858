// Live attribute links: "*" references and whole-object schemes, their propagation, and cycles
// of links that must end.
#include "TestObjectFixture.h"

namespace lumo::objtest {
namespace {

class LinkTest : public ObjectTest {
protected:
    void SetUp() override
    {
        ObjectTest::SetUp();
        panel = probe(root, "panel");
        panel->setAttribute(CString("title"), CString("Panel"), true);
        label = probe(panel, "label");
    }

    static long set(CObject* object, const char* name, const char* value)
    {
        return object->setAttribute(CString(name), CString(value), true);
    }
    // Initialised while no shared tree exists, an object ends read-only.
    static void makeReadOnly(CObject* object)
    {
        // The shared tree is away only while initChilds runs and is put back before the assertion.
        // A failing ASSERT_TRUE returns from the helper at once, so asserting earlier would leave
        // later tests without the tree.
        CObject* shared = CObject::SharedObject.detach();
        object->initChilds();
        CObject::SharedObject = shared;
        ASSERT_TRUE(object->isReadOnly());
    }
    static std::string get(const CObject* object, const char* name)
    {
        return str(object->getStringAttribute(CString(name)));
    }

    CProbe* panel = nullptr;
    CProbe* label = nullptr;
};

TEST_F(LinkTest, LinkPropagatesLaterChanges)
{
    ASSERT_EQ(set(label, "title", "{*/^ title}"), 0);
    EXPECT_EQ(get(label, "title"), "Panel");
    // Drops what linking itself logged, so that the exact comparison below sees only the entries
    // of the one change.
    journal().clear();
    ASSERT_EQ(set(panel, "title", "Renamed"), 0);
    EXPECT_EQ(get(label, "title"), "Renamed");
    // The follower's handler runs at once, after the scheme's own.
    EXPECT_EQ(journal(), (std::vector<std::string>{"panel.title=Renamed", "follow panel.label.title=Renamed from panel",
                                                   "panel.label.title=Renamed"}));
    // Any setter of the scheme reaches the follower, and so does a deferred set.
    ASSERT_EQ(panel->setAttribute(CString("title"), 7, false), 0);
    EXPECT_EQ(label->getIntAttribute(CString("title")), 7);
    // A plain value on the follower does not end the link.
    ASSERT_EQ(set(label, "title", "Own"), 0);
    ASSERT_EQ(set(panel, "title", "Again"), 0);
    EXPECT_EQ(get(label, "title"), "Again");
}

// The type tells the two ways apart: linking turns the double 0.5 into the string "0.5000", while
// a later change copies the attribute with its type, so the follower's becomes a Double.
TEST_F(LinkTest, ValueArrivesAsTextAtLinkTimeAndAsACopyLater)
{
    panel->setAttribute(CString("ratio"), 0.5, true);
    ASSERT_EQ(set(label, "ratio", "{*/^ ratio}"), 0);
    EXPECT_EQ(label->findAttribute(CString("ratio"))->getType(), CAttribute::String);
    EXPECT_EQ(get(label, "ratio"), "0.5000");
    panel->setAttribute(CString("ratio"), 0.25, true);
    EXPECT_EQ(label->findAttribute(CString("ratio"))->getType(), CAttribute::Double);
    EXPECT_DOUBLE_EQ(label->getDoubleAttribute(CString("ratio")), 0.25);
}

// For one follower, a scheme attribute leads to one attribute at a time. Linking b to title takes
// it from a, which keeps the "Panel" it read when linked. Linking a again reads "New" and then
// follows to "Newer", while b stays at "New".
TEST_F(LinkTest, LastLinkOfASchemeAttributeWins)
{
    ASSERT_EQ(set(label, "a", "{*/^ title}"), 0);
    ASSERT_EQ(set(label, "b", "{*/^ title}"), 0);
    EXPECT_EQ(get(label, "a"), "Panel");
    ASSERT_EQ(set(panel, "title", "New"), 0);
    EXPECT_EQ(get(label, "b"), "New");
    EXPECT_EQ(get(label, "a"), "Panel");
    // Linking the first attribute again takes the mapping back.
    ASSERT_EQ(set(label, "a", "{*/^ title}"), 0);
    ASSERT_EQ(set(panel, "title", "Newer"), 0);
    EXPECT_EQ(get(label, "a"), "Newer");
    EXPECT_EQ(get(label, "b"), "New");
}

TEST_F(LinkTest, LinkBeforeTheSchemeHasTheAttribute)
{
    ASSERT_EQ(set(label, "width", "{*/^ width}"), 0);
    // The link leaves an attribute without a type on the follower, so findAttribute already finds
    // it before the scheme has a value to give.
    EXPECT_EQ(label->findAttribute(CString("width"))->getType(), CAttribute::Undef);
    ASSERT_EQ(set(panel, "width", "12"), 0);
    EXPECT_EQ(label->getIntAttribute(CString("width")), 12);
}

TEST_F(LinkTest, LinksThatAreNotMade)
{
    // One word, the follower itself, a missing object: the empty text and no link.
    for (const char* text : {"{*/^}", "{*/. title}", "{*/nowhere title}", "{*}"}) {
        // The setter answers 0 for these too, so only the empty text and followsSomething show
        // that no link was made.
        ASSERT_EQ(set(label, "title", text), 0) << text;
        EXPECT_EQ(get(label, "title"), "") << text;
        EXPECT_FALSE(label->followsSomething()) << text;
    }
    // A read-only scheme.
    CObject* fixed = add(root, "core:object", "fixed");
    // With a title present, the empty text below can only come from the scheme being read-only,
    // not from a missing attribute.
    fixed->setAttribute(CString("title"), CString("Fixed"), true);
    makeReadOnly(fixed);
    // Written as a value, a link to a read-only scheme is passed over with 0.
    // processSchemeAttribute reports an error for the same kind of object, see SchemeErrors.
    ASSERT_EQ(set(label, "title", "{*/fixed title}"), 0);
    EXPECT_EQ(get(label, "title"), "");
    EXPECT_FALSE(label->followsSomething());
}

TEST_F(LinkTest, SchemeByBaseNameIsTheNearestChildOfThatName)
{
    // From the label: not its own child, but its parent's (the lowest index).
    CProbe* style = probe(panel, "style");
    CProbe* style1 = probe(panel, "style");
    style->setAttribute(CString("color"), CString("Red"), true);
    style1->setAttribute(CString("color"), CString("Green"), true);
    // The third candidate, further away. "Red" below means the panel's first style was taken;
    // "Green" would be its second and "Far" this one.
    probe(root, "style")->setAttribute(CString("color"), CString("Far"), true);
    ASSERT_EQ(set(label, "color", "{*style  color}"), 0);
    EXPECT_EQ(get(label, "color"), "Red");
    ASSERT_EQ(set(style, "color", "Blue"), 0);
    EXPECT_EQ(get(label, "color"), "Blue");
    // The link is bound to the object found when it was made, so a namesake's change does not
    // reach the label.
    ASSERT_EQ(set(style1, "color", "Grey"), 0);
    EXPECT_EQ(get(label, "color"), "Blue");
}

TEST_F(LinkTest, SchemeAttributeNamedSchemeIsNotCopied)
{
    panel->setAttribute(CString("scheme"), CString("something"), true);
    ASSERT_EQ(set(label, "copy", "{*/^ scheme}"), 0);
    EXPECT_EQ(get(label, "copy"), "");
    // Unlike the links that are not made, this one exists; only the value is held back.
    EXPECT_TRUE(label->followsSomething());
}

TEST_F(LinkTest, ReleasedEndsLeaveNoLink)
{
    ASSERT_EQ(set(label, "title", "{*/^ title}"), 0);
    CProbe* other = probe(root, "other");
    // Makes a chain from panel over label to other. Releasing the middle must cut both links, the
    // one where label follows and the one where it is followed.
    ASSERT_EQ(set(other, "title", "{*/panel.label title}"), 0);
    EXPECT_TRUE(label->hasFollower(other));
    label->release();
    EXPECT_FALSE(panel->hasFollower(label));
    EXPECT_FALSE(other->followsSomething());
    journal().clear();
    ASSERT_EQ(set(panel, "title", "After"), 0);
    // A link left behind would add a "follow" entry after the panel's own.
    EXPECT_EQ(journal(), (std::vector<std::string>{"panel.title=After"}));
}

TEST_F(LinkTest, FollowerErrorReachesTheSchemeSetter)
{
    ASSERT_EQ(set(label, "title", "{*/^ title}"), 0);
    // Makes the label's follow handler return an error. The scheme has stored its value by then,
    // and the error is passed back without undoing it.
    label->failFollow = true;
    const std::vector<std::string> lines = errorLines(set(panel, "title", "X"));
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines[0], "Follower refused.");
    // The scheme keeps its value.
    EXPECT_EQ(get(panel, "title"), "X");
}

TEST_F(LinkTest, CycleOfLinksEndsWithAnError)
{
    CProbe* a = probe(root, "a");
    CProbe* b = probe(root, "b");
    // b has no y yet, so this half of the cycle is made without an error.
    ASSERT_EQ(set(a, "x", "{*/b y}"), 0);
    // Closing the cycle already sets the linked attribute, which comes back round.
    std::vector<std::string> lines = errorLines(set(b, "y", "{*/a x}"));
    ASSERT_FALSE(lines.empty());
    EXPECT_NE(lines[0].find("run too deep"), std::string::npos) << lines[0];
    // Emptied so that the count below covers the second run only: however many rounds the cycle
    // makes, one line reaches the console.
    console.lines.clear();
    lines = errorLines(set(a, "x", "1"));
    ASSERT_FALSE(lines.empty());
    EXPECT_NE(lines[0].find("run too deep"), std::string::npos) << lines[0];
    ASSERT_EQ(console.lines.size(), 1u);
    EXPECT_NE(console.lines[0].find("run too deep"), std::string::npos) << console.lines[0];
    // The value had gone from a to b before the depth limit stopped the rounds, and the error does
    // not take it back.
    EXPECT_EQ(get(b, "y"), "1");

    // A link of an attribute to itself through a whole-object scheme pair ends the same way,
    // and the objects stay usable.
    CProbe* c = probe(root, "c");
    CProbe* d = probe(root, "d");
    // Linking the two objects both ways succeeds; the cycle shows only once an attribute is set
    // and travels from d to c and back.
    ASSERT_EQ(c->processSchemeAttribute(CString("/d"), true), 0);
    ASSERT_EQ(d->processSchemeAttribute(CString("/c"), true), 0);
    EXPECT_FALSE(errorLines(set(d, "width", "5")).empty());
    EXPECT_EQ(c->getIntAttribute(CString("width")), 5);
    c->release();
    // With c released nothing follows d any more, so the same kind of set ends without an error.
    EXPECT_EQ(set(d, "width", "6"), 0);
}

TEST_F(LinkTest, WholeObjectSchemeFollowsEveryAttribute)
{
    CProbe* scheme = probe(root, "scheme");
    scheme->setAttribute(CString("width"), 10, true);
    scheme->setAttribute(CString("title"), CString("T"), true);
    CProbe* follower = probe(root, "follower");
    journal().clear();
    // Spaces around the name are ignored. With no attribute words after it the link covers the
    // whole object, including attributes the scheme gets later, such as "anything".
    ASSERT_EQ(follower->processSchemeAttribute(CString("  scheme "), true), 0);
    // Every attribute in key order, with the follower's handlers at once; its name stays its own.
    EXPECT_EQ(journal(), (std::vector<std::string>{"follower.title=T", "follower.width=10"}));
    EXPECT_EQ(str(follower->getFullName()), "follower");
    ASSERT_EQ(set(scheme, "anything", "new"), 0);
    EXPECT_EQ(get(follower, "anything"), "new");
}

// Each word after the object picks one attribute. "width=a" brings the scheme's width to the
// follower's a, "title" keeps its name, "scheme" is skipped even when asked for, and "absent" is
// linked before the scheme has it.
TEST_F(LinkTest, NamedSchemeMapsChosenAttributes)
{
    CProbe* scheme = probe(root, "scheme");
    scheme->setAttribute(CString("width"), 10, true);
    scheme->setAttribute(CString("title"), CString("T"), true);
    scheme->setAttribute(CString("scheme"), CString("x"), true);
    CProbe* follower = probe(root, "follower");
    journal().clear();
    // Deferred handlers with now false.
    ASSERT_EQ(follower->processSchemeAttribute(CString("/scheme width=a title scheme absent"), false), 0);
    // The values have arrived, as the next checks show, but no handler has run for them yet.
    EXPECT_TRUE(journal().empty());
    EXPECT_EQ(follower->getIntAttribute(CString("a")), 10);
    EXPECT_EQ(get(follower, "title"), "T");
    EXPECT_EQ(follower->findAttribute(CString("scheme")), nullptr);
    EXPECT_EQ(follower->findAttribute(CString("width")), nullptr);
    ASSERT_EQ(set(scheme, "width", "11"), 0);
    EXPECT_EQ(follower->getIntAttribute(CString("a")), 11);
    ASSERT_EQ(set(scheme, "absent", "now"), 0);
    EXPECT_EQ(get(follower, "absent"), "now");
    ASSERT_EQ(set(scheme, "other", "no"), 0);
    // The list is closed: an attribute it does not name is not followed, unlike with a
    // whole-object scheme.
    EXPECT_EQ(follower->findAttribute(CString("other")), nullptr);
}

TEST_F(LinkTest, SchemeErrors)
{
    // No words, or no such object: nothing happens.
    EXPECT_EQ(label->processSchemeAttribute(CString("   "), true), 0);
    EXPECT_EQ(label->processSchemeAttribute(CString("/nowhere"), true), 0);
    EXPECT_FALSE(label->followsSomething());

    std::vector<std::string> lines = errorLines(label->processSchemeAttribute(CString("/panel.label title"), true));
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0], "Circular scheme '/panel.label' reference.");
    // 17 is the length of the expected ending: 6 characters up to the name and 11 for
    // "panel.label", the object that reported the error.
    EXPECT_EQ(lines[1].substr(lines[1].size() - 17), " ) // panel.label");

    CObject* fixed = add(root, "core:object", "fixed");
    makeReadOnly(fixed);
    lines = errorLines(label->processSchemeAttribute(CString("fixed"), true));
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0], "Attaching to read-only scheme 'fixed' is an error.");
    EXPECT_FALSE(label->followsSomething());
}

} // namespace
} // namespace lumo::objtest
