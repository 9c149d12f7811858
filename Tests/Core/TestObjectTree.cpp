// The object tree: creation by tag, unique names and indices, full names, serials, the
// initialisation states, release order and read-only objects.
#include "TestObjectFixture.h"

#include <climits>

namespace lumo::objtest {
namespace {

// ---- Names ----

struct NamingCase {
    // Printed when the name comparison fails, because the generated test names carry just the
    // row's index.
    const char* label;
    // Order matters here: the name a child gets depends on the names already taken by the entries
    // before it.
    std::vector<const char*> asked;
    // Expected names in child order. It must be as long as asked, since the full-name loop indexes
    // it by child position.
    std::vector<const char*> given;
};

// Each table row runs as a separate test with a newly constructed fixture, so the names taken in
// one row do not disturb the next.
class ObjectNaming : public ObjectTest, public ::testing::WithParamInterface<NamingCase> {};

// Adds the asked names under one parent, compares the child list in order, then checks that each
// full name is the parent's name, a dot and the child's own name. In the first row the third "p"
// becomes "list.p#2".
TEST_P(ObjectNaming, NamesAreUniquePerBaseName)
{
    const NamingCase& c = GetParam();
    CObject* parent = add(root, "core:object", "list");
    for (const char* name : c.asked)
        add(parent, "core:object", name);
    // Converted to std::string so that the comparison is by text and not by pointer.
    std::vector<std::string> expected(c.given.begin(), c.given.end());
    EXPECT_EQ(childNames(parent), expected) << c.label;
    for (int i = 0; i < parent->getChilds().getCount(); ++i)
        EXPECT_EQ(str(parent->getChilds()[i]->getFullName()), "list." + expected[i]);
}

// Index 0 is written without a suffix. In "taken index after a gap" three plain items take 0, 1
// and 2, so the asked "item#1" moves on to 3. In "explicit index then plain" index 0 is still free
// for "p", while the second "p#5" goes up to 6. Hexadecimal input is kept in decimal: 0x10 is 16
// and $a is 10. Above 2147483647 there is no further int, so the search starts again from 0 and
// gives "p", then "p#1".
INSTANTIATE_TEST_SUITE_P(
    Table, ObjectNaming,
    ::testing::Values(NamingCase{"repeated", {"p", "p", "p"}, {"p", "p#1", "p#2"}},
                      NamingCase{"explicit index then plain", {"p#5", "p", "p#5"}, {"p#5", "p", "p#6"}},
                      NamingCase{"taken index after a gap", {"item", "item", "item", "item#1"},
                                 {"item", "item#1", "item#2", "item#3"}},
                      NamingCase{"hexadecimal index", {"p#0x10", "p#$a"}, {"p#16", "p#10"}},
                      NamingCase{"explicit zero", {"p#0", "p#00"}, {"p", "p#1"}},
                      NamingCase{"empty base name", {"", ""}, {"", "#1"}},
                      NamingCase{"different base names", {"p", "q", "p"}, {"p", "q", "p#1"}},
                      NamingCase{"greatest index taken", {"p#2147483647", "p#2147483647", "p#2147483647"},
                                 {"p#2147483647", "p", "p#1"}}),
    [](const ::testing::TestParamInfo<NamingCase>& info) { return "Case" + std::to_string(info.index); });

// An object must be found by its own full name, which listenings, references and bridged events
// use: a "#" suffix that lookup would read as something else is refused, and nothing is added.
TEST_F(ObjectTest, ANameWhoseSuffixIsNotAnIndexIsRefused)
{
    CObject* parent = add(root, "core:object", "list");
    // The suffixes are, in turn: letters, two signed numbers, nothing, a number with a trailing
    // space, a second '#', and 2147483648, which is one more than the greatest int.
    for (const char* name : { "y#abc", "x#-1", "x#+1", "x#", "p#1 ", "a#b#1", "p#2147483648" }) {
        CObject* child = nullptr;
        const std::vector<std::string> lines = errorLines(parent->addChild(child, CString("core:object"),
                                                                           CString(name), false));
        ASSERT_FALSE(lines.empty()) << name;
        EXPECT_EQ(lines[0], std::string("Invalid child name '") + name + "': only an index may follow '#'.");
        // A refused name leaves the out parameter untouched, so the caller still holds its null.
        EXPECT_EQ(child, nullptr) << name;
    }
    EXPECT_TRUE(childNames(parent).empty());
    // Every name that is taken is found by the full name it gets.
    for (const char* name : { "y", "x#1", "x#0x10", "x#7", "x#" }) {
        CObject* child = nullptr;
        // Of these names "x#" is refused and skipped; the other four are taken and must be found
        // again.
        if (isError(parent->addChild(child, CString("core:object"), CString(name), false)))
            continue;
        // The lookup uses the name the child was given, not the one asked for: "x#0x10" is stored
        // as "x#16".
        EXPECT_EQ(root->findObjectInternal(child->getFullName()), child) << name;
    }
    EXPECT_EQ(childNames(parent), (std::vector<std::string>{ "y", "x#1", "x#16", "x#7" }));
}

// A full name joins the names on the path with dots. The root's empty name adds neither text nor a
// leading dot.
TEST_F(ObjectTest, FullNamesFollowTheTree)
{
    EXPECT_EQ(str(root->getFullName()), "");
    // The root carries no "full-name" attribute, so getFullName has to give an empty string when
    // the attribute is absent.
    EXPECT_EQ(root->findAttribute(CString("full-name")), nullptr);
    CObject* whatsnew = add(root, "core:object", "whatsnew");
    CObject* p0 = add(whatsnew, "core:object", "p");
    CObject* p1 = add(whatsnew, "core:object", "p");
    CObject* p2 = add(whatsnew, "core:object", "p");
    EXPECT_EQ(str(whatsnew->getFullName()), "whatsnew");
    EXPECT_EQ(str(p0->getFullName()), "whatsnew.p");
    EXPECT_EQ(str(p1->getFullName()), "whatsnew.p#1");
    EXPECT_EQ(str(p2->getFullName()), "whatsnew.p#2");
    // The short name is the part after the last dot and keeps its index suffix.
    EXPECT_EQ(str(p2->getName()), "p#2");
    EXPECT_EQ(str(root->getName()), "");

    CObject* ui = add(root, "core:object", "ui");
    CObject* window = add(ui, "core:object", "main-window");
    EXPECT_EQ(str(window->getFullName()), "ui.main-window");
    EXPECT_EQ(str(window->getName()), "main-window");
    EXPECT_EQ(window->getParent(), ui);
    EXPECT_EQ(window->getRoot(), root);
    EXPECT_EQ(window->getNotifyServer(), server);

    // A full name that reads as an integer is kept as one and still reads back.
    CObject* five = add(root, "core:object", "5");
    EXPECT_EQ(five->findAttribute(CString("full-name"))->getType(), CAttribute::Int);
    EXPECT_EQ(str(five->getFullName()), "5");
    // A child's name is joined to the text form of its parent's, even where the parent's is held
    // as an integer.
    EXPECT_EQ(str(add(five, "core:object", "x")->getFullName()), "5.x");
}

// Releasing a child frees its index, and the next plain request takes the lowest free one.
TEST_F(ObjectTest, ReleasedIndexIsTakenAgain)
{
    CObject* parent = add(root, "core:object", "list");
    // Index 0 is free again after this release, so the following "p" has no suffix.
    add(parent, "core:object", "p")->release();
    EXPECT_EQ(str(add(parent, "core:object", "p")->getName()), "p");
    add(parent, "core:object", "p")->release(); // p#1 goes
    EXPECT_EQ(str(add(parent, "core:object", "p")->getName()), "p#1");
    EXPECT_EQ(childNames(parent), (std::vector<std::string>{"p", "p#1"}));
    // The named-children map forgets a base name with its last child.
    parent->getChilds()[1]->release();
    // The higher position was released first, so position 0 still holds "p".
    parent->getChilds()[0]->release();
    EXPECT_TRUE(parent->getNamedChilds().isEmpty());
}

// Descent is decided by comparing full names, where the ancestor's name must be followed by a dot.
// The plain form excludes equality and the OrEqual form accepts it.
TEST_F(ObjectTest, DescentIsANameTest)
{
    CObject* ui = add(root, "core:object", "ui");
    CObject* main = add(ui, "core:object", "main");
    CObject* items = add(ui, "core:object", "items");
    CObject* item = add(ui, "core:object", "item");
    EXPECT_TRUE(main->descendsFrom(ui));
    EXPECT_TRUE(main->descendsFrom(root));
    // The empty name is the exception to the strict form: the root counts as its own descendant,
    // while main does not.
    EXPECT_TRUE(root->descendsFrom(root));
    EXPECT_FALSE(main->descendsFrom(main));
    EXPECT_TRUE(main->descendsFromOrEqual(main));
    // "ui.items" begins with "ui.item", but the next character is an "s" and not a dot, so a bare
    // prefix is not enough.
    EXPECT_FALSE(items->descendsFrom(item));
    EXPECT_FALSE(items->descendsFromOrEqual(item));
    // The text form takes any string, whether or not an object of that name exists.
    EXPECT_FALSE(main->descendsFrom(CString("ui.ma")));
    EXPECT_TRUE(main->descendsFrom(CString("")));
    EXPECT_TRUE(main->descendsFromOrEqual(CString("ui.main")));
    EXPECT_FALSE(ui->descendsFrom(main));

    // An object of another tree with an equal full name counts as well.
    CObjectKeeper<CObject*> otherRoot(new CObject);
    // This second tree has no notify server, and the keeper releases it at the end of the test.
    otherRoot->initRoot(nullptr);
    CObject* otherUi = add(otherRoot, "core:object", "ui");
    EXPECT_TRUE(main->descendsFrom(otherUi));
    EXPECT_TRUE(ui->descendsFromOrEqual(otherUi));
}

// ---- Creation by tag ----

TEST_F(ObjectTest, CreatorTableDecidesClassAndHandlers)
{
    CObject* known = add(root, "test:probe", "known");
    EXPECT_NE(dynamic_cast<CProbe*>(known), nullptr);
    EXPECT_EQ(str(known->getTag()), "test:probe");
    CObject* plain = add(root, "ui:nothing-like-this", "plain");
    // typeid compares the exact class; a dynamic_cast to CObject would also accept a derived one.
    EXPECT_EQ(typeid(*plain), typeid(CObject));
    EXPECT_EQ(str(plain->getTag()), "ui:nothing-like-this");
    // The probe's tag is in the creator table, so its creation writes no line.
    EXPECT_EQ(console.lines, (std::vector<std::string>{"Creating CObject 'plain' (tag 'ui:nothing-like-this')"}));
    // Each gets its class's handlers: the probe reacts to "width", the plain object does not.
    EXPECT_EQ(known->setAttribute(CString("width"), CString("1"), true), 0);
    // Setting an attribute that has no handler still succeeds. It just leaves no journal entry,
    // which is why a single line is expected below.
    EXPECT_EQ(plain->setAttribute(CString("width"), CString("1"), true), 0);
    EXPECT_EQ(journal(), (std::vector<std::string>{"known.width=1"}));
}

TEST_F(ObjectTest, UnknownTagIsLogged)
{
    CObject* parent = add(root, "core:object", "panel");
    // Empties the log so that the count below covers just the five adds that follow.
    console.lines.clear();
    add(root, "ui:mystery", "m1");
    add(parent, "ui:mystery", "m2");
    add(parent, "template", "t");
    add(parent, "content", "c");
    add(parent, "test:probe", "p");
    // Five objects are added but two lines appear: "template", "content" and the known
    // "test:probe" are not reported.
    ASSERT_EQ(console.lines.size(), 2u);
    EXPECT_EQ(console.lines[0], "Creating CObject 'm1' (tag 'ui:mystery')");
    // The parent's full name follows the "//". For a child of the root that name is empty and the
    // whole ending is left out, as in the line for m1.
    EXPECT_EQ(console.lines[1], "Creating CObject 'm2' (tag 'ui:mystery') // panel");
}

TEST_F(ObjectTest, ShortcutFlagComesFromTheParentTag)
{
    CObject* shortcut = add(root, "core:shortcut", "sc");
    // The object tagged "core:shortcut" is not flagged itself; the flag goes to the children
    // created under it.
    EXPECT_FALSE(shortcut->isShortcutObject());
    EXPECT_TRUE(add(shortcut, "core:object", "x")->isShortcutObject());
}

TEST_F(ObjectTest, SerialsComeFromTheNotifyServer)
{
    CObjectKeeper<CObject*> bare(new CObject);
    bare->initRoot(nullptr);
    // Without a notify server there is nothing to number objects with, and -1 stands for "no
    // serial".
    EXPECT_EQ(bare->getNotifyId(), -1);
    EXPECT_EQ(add(bare, "core:object", "x")->getNotifyId(), -1);

    CNotifyServer* s = new CNotifyServer;
    // Uses up serials 0 to 6, so the root receives 7 in initRoot and the next two children 8 and
    // 9.
    for (int i = 0; i < 7; ++i)
        s->takeSerial();
    CObjectKeeper<CObject*> served(new CObject);
    served->initRoot(s);
    EXPECT_EQ(served->getNotifyId(), 7);
    EXPECT_EQ(s->peekNextSerial(), 8);
    EXPECT_EQ(add(served, "core:object", "a")->getNotifyId(), 8);
    EXPECT_EQ(add(served, "core:object", "b")->getNotifyId(), 9);
}

// ---- Failures while adding ----

TEST_F(ObjectTest, PerformAddChildFailureKeepsTheChild)
{
    CProbe* parent = probe(root, "parent");
    // Makes the parent's own step in addChild fail after the child has been linked. The caller
    // gets an error and a child that is part of the tree, so an error return alone does not mean
    // that nothing was added.
    parent->failAddChild = true;
    CObject* child = nullptr;
    const long error = parent->addChild(child, CString("core:object"), CString("kid"), false);
    ASSERT_NE(error, 0);
    const std::vector<std::string> lines = errorLines(error);
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0], "Child refused.");
    // rfind with position 0 is a prefix test. Only the fixed start and the ending are compared, so
    // the text between the brackets may change freely.
    EXPECT_EQ(lines[2].rfind("Sources/Core/CObject( ", 0), 0u);
    EXPECT_NE(lines[2].find(" ) // parent"), std::string::npos);
    // Unlike a refused name, this failure does set the out parameter.
    ASSERT_NE(child, nullptr);
    EXPECT_EQ(str(child->getFullName()), "parent.kid");
    EXPECT_EQ(parent->getChilds().getCount(), 1);
}

// ---- Release ----

TEST_F(ObjectTest, ReleaseRunsChildrenLastToFirstThenDetaches)
{
    CProbe* a = probe(root, "a");
    probe(a, "a1");
    CProbe* a2 = probe(a, "a2");
    probe(a2, "x");
    probe(a, "a3");
    probe(root, "b");
    // Drops the entries written while the tree was built.
    journal().clear();
    a->release();
    // An object's listeners go before its children are touched. The children then go from last to
    // first, each with its whole subtree, and the object's own performRelease and delete come
    // last. So a.a2.x is deleted between the listeners of a.a2 and its performRelease.
    const std::vector<std::string> expected = {
        "releaseListeners a",
        "releaseListeners a.a3", "performRelease a.a3", "delete a.a3",
        "releaseListeners a.a2",
        "releaseListeners a.a2.x", "performRelease a.a2.x", "delete a.a2.x",
        "performRelease a.a2", "delete a.a2",
        "releaseListeners a.a1", "performRelease a.a1", "delete a.a1",
        "performRelease a", "delete a",
    };
    EXPECT_EQ(journal(), expected);
    EXPECT_EQ(childNames(root), (std::vector<std::string>{"b"}));
    // Leaving the child list is not enough: the name entry must go too, or "a" would stay taken.
    EXPECT_EQ(CObject::valueOf(root->getNamedChilds(), CString("a")), nullptr);
}

TEST_F(ObjectTest, KeeperReleasesLikeRelease)
{
    CObjectKeeper<CObject*> keeper(new CProbe);
    keeper->initRoot(nullptr);
    probe(keeper, "first");
    probe(keeper, "second");
    probe(keeper, "third");
    journal().clear();
    // Resetting the keeper must run the full release sequence and not a bare delete, so the
    // journal has the same order as after release.
    keeper.reset();
    EXPECT_TRUE(keeper.isEmpty());
    // The root's name is empty, so its entries end in the space after the verb.
    const std::vector<std::string> expected = {
        "releaseListeners ",
        "releaseListeners third", "performRelease third", "delete third",
        "releaseListeners second", "performRelease second", "delete second",
        "releaseListeners first", "performRelease first", "delete first",
        "performRelease ", "delete ",
    };
    EXPECT_EQ(journal(), expected);
}

// Both children are called "x", so a removal that matched by name would drop the wrong entry.
TEST_F(ObjectTest, RemoveChildOfAStrangerLeavesOwnEntries)
{
    CObject* p = add(root, "core:object", "p");
    CObject* q = add(root, "core:object", "q");
    CObject* px = add(p, "core:object", "x");
    CObject* qx = add(q, "core:object", "x");
    // qx is not p's child: p keeps its child and its name entry.
    p->removeChild(qx);
    EXPECT_EQ(p->getChilds().getCount(), 1);
    // The new child gets index 1, which proves that px still holds index 0.
    EXPECT_EQ(str(add(p, "core:object", "x")->getName()), "x#1");
    p->removeNamedChild(qx);
    EXPECT_EQ(str(add(p, "core:object", "x")->getName()), "x#2");
    EXPECT_EQ(px->getParent(), p);
    // Removing its own child unlinks it but does not release it.
    p->removeChild(px);
    EXPECT_EQ(childNames(p), (std::vector<std::string>{"x#1", "x#2"}));
    // Index 0 became free when px was unlinked, so the plain name is given out again.
    EXPECT_EQ(str(add(p, "core:object", "x")->getName()), "x");
    delete px; // px had been detached and is nobody's child now
}

TEST_F(ObjectTest, NameWithADotIsRemovedByIdentity)
{
    CObject* p = add(root, "core:object", "p");
    CObject* odd = add(p, "core:object", "a.b");
    // The dot inside the name makes getName return just "b". A removal that looked up that text
    // would miss the entry of "a.b".
    EXPECT_EQ(str(odd->getName()), "b");
    odd->release();
    EXPECT_TRUE(p->getNamedChilds().isEmpty());
    // No "#1" is added, so the release did free the name.
    EXPECT_EQ(str(add(p, "core:object", "a.b")->getFullName()), "p.a.b");
}

// ---- States and read-only objects ----

TEST_F(ObjectTest, InitialisationStates)
{
    // The three steps are called one by one to see the state grow from 0 to 3, one for each step.
    CProbe* object = probe(root, "o");
    EXPECT_EQ(object->getInitState(), 0);
    EXPECT_EQ(object->init(), 0);
    EXPECT_EQ(object->getInitState(), 1);
    EXPECT_EQ(object->initAttrs(), 0);
    EXPECT_EQ(object->getInitState(), 2);
    EXPECT_EQ(object->initChilds(), 0);
    EXPECT_EQ(object->getInitState(), 3);
    EXPECT_FALSE(object->isReadOnly());
}

TEST_F(ObjectTest, ObjectInitialisedWithoutSharedTreeIsReadOnly)
{
    // The pointer must be null while the object is being initialised; that is what turns it
    // read-only.
    CObject::SharedObject = nullptr;
    CProbe* frozen = probe(root, "frozen");
    // With false as the last argument the handler does not run at once. It waits for the
    // initialisation, so the journal has "init frozen" before "frozen.width=5".
    EXPECT_EQ(frozen->setAttribute(CString("width"), CString("5"), false), 0);
    EXPECT_EQ(initialise(frozen), 0);
    EXPECT_TRUE(frozen->isReadOnly());
    EXPECT_EQ(journal(), (std::vector<std::string>{"init frozen", "frozen.width=5"}));

    journal().clear();
    const CAttribute value;
    // Writes to a read-only object return 0 and do nothing, whichever overload is used: the width
    // stays 5, no title appears and no handler runs. Callers cannot tell from the result that a
    // write was dropped.
    EXPECT_EQ(frozen->setAttribute(CString("width"), CString("9"), true), 0);
    EXPECT_EQ(frozen->setAttribute(CString("width"), 9, true), 0);
    EXPECT_EQ(frozen->setAttribute(CString("width"), 9.5, true), 0);
    EXPECT_EQ(frozen->setAttribute(CString("width"), value, true), 0);
    EXPECT_EQ(frozen->setAttribute(CString("ptr"), static_cast<void*>(frozen), true), 0);
    CObject::CAttributeMap map;
    map[CString("title")] = "x";
    EXPECT_EQ(frozen->setAttributes(map, true), 0);
    EXPECT_EQ(frozen->getIntAttribute(CString("width")), 5);
    EXPECT_EQ(frozen->findAttribute(CString("title")), nullptr);
    EXPECT_TRUE(journal().empty());

    // A marker that is neither null nor a real object shows that addChild leaves the out parameter
    // alone. It must not be dereferenced.
    CObject* child = reinterpret_cast<CObject*>(0x1);
    const long error = frozen->addChild(child, CString("core:object"), CString("kid"), false);
    EXPECT_EQ(child, reinterpret_cast<CObject*>(0x1));
    const std::vector<std::string> lines = errorLines(error);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0], "Error adding child to read-only object.");
    EXPECT_EQ(lines[1].rfind("Sources/Core/CObject( ", 0), 0u);
    // The ending " ) // frozen" is 12 characters long.
    EXPECT_EQ(lines[1].substr(lines[1].size() - 12), " ) // frozen");
    EXPECT_TRUE(frozen->getChilds().isEmpty());

    // With a shared tree, the same steps leave the object writable.
    CObject* shared = new CObject;
    shared->initRoot(nullptr);
    CObject::SharedObject = shared;
    CProbe* open = probe(root, "open");
    EXPECT_EQ(initialise(open), 0);
    EXPECT_FALSE(open->isReadOnly());
    EXPECT_EQ(open->setAttribute(CString("width"), CString("9"), true), 0);
    EXPECT_EQ(open->getIntAttribute(CString("width")), 9);
}

TEST_F(ObjectTest, ReadOnlyObjectKeepsItsPendingHandlers)
{
    CProbe* object = probe(root, "o");
    EXPECT_EQ(object->setAttribute(CString("width"), CString("3"), false), 0);
    // Cleared before the last step, so the object becomes read-only while its width handler is
    // still waiting.
    CObject::SharedObject = nullptr;
    EXPECT_EQ(object->initChilds(), 0);
    // The update reports success but runs nothing: the journal stays empty and the handler stays
    // pending.
    EXPECT_EQ(object->updateState(), 0);
    EXPECT_TRUE(journal().empty());
    EXPECT_TRUE(object->hasPending());
}

} // namespace
} // namespace lumo::objtest
