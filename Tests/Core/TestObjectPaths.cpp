// Paths between objects: resolution from an object, selection among children of one base name,
// shortcuts, the absolute names built for messages and the descent tests on full names.
#include "TestObjectFixture.h"

namespace lumo::objtest {
namespace {

// Expected results are written as full names; these stand for objects without one, or none.
constexpr const char* Root = "<root>";
constexpr const char* Shared = "<shared>";
constexpr const char* None = "<none>";

// Root holds ui (main with knob.label, style, color-swatch), list with three items, real.child and
// the shortcut container links. The shared tree holds project.app. The tables below depend on
// these names.
class PathTest : public ObjectTest {
protected:
    void SetUp() override
    {
        ObjectTest::SetUp();
        // A plain pointer, kept so that a test that detaches the shared tree can put it back.
        shared = CObject::SharedObject.get();
        project = add(shared, "core:object", "project");
        add(project, "core:object", "app");
        ui = add(root, "core:object", "ui");
        main = add(ui, "core:object", "main");
        add(add(main, "core:object", "knob"), "core:object", "label");
        add(ui, "core:object", "style");
        add(ui, "core:object", "color-swatch");
        CObject* list = add(root, "core:object", "list");
        add(list, "core:object", "item");
        // The name is taken, so this child becomes item#1. With item#5 after it the indexes are 0,
        // 1 and 5, and the gap makes choosing by index differ from choosing by position.
        add(list, "core:object", "item");
        add(list, "core:object", "item#5");
        real = add(root, "core:object", "real");
        add(real, "core:object", "child");
        links = add(root, "core:shortcut", "links");
    }

    // A child of the shortcut container standing for target.
    CObject* shortcut(const char* name, const char* target)
    {
        CObject* s = add(links, "core:object", name);
        // The tag is the ordinary core:object; being a child of links is what makes the object a
        // shortcut.
        EXPECT_TRUE(s->isShortcutObject());
        s->setAttribute(CString("target"), CString(target), true);
        return s;
    }

    // Shortcuts s1 ... sn, each standing for the next, the last for "real".
    void chain(int n)
    {
        // chain(3) gives s1 the target "^.s2", s2 "^.s3" and s3 "^^.real". From a shortcut "^" is
        // links and "^^" is root, so following s1 to real takes three redirections, or n in
        // general.
        for (int i = 1; i <= n; ++i) {
            const std::string next = i < n ? "^.s" + std::to_string(i + 1) : "^^.real";
            shortcut(("s" + std::to_string(i)).c_str(), next.c_str());
        }
    }

    // Root and the shared object are told apart by pointer before getFullName is asked, because
    // their full names are empty and would look the same in a failed comparison. Names from the
    // shared tree carry no prefix: "project.app" is app in the shared tree.
    std::string nameOf(const CObject* found) const
    {
        if (found == nullptr)
            return None;
        if (found == root)
            return Root;
        if (found == shared)
            return Shared;
        return str(found->getFullName());
    }

    CObject* shared = nullptr;
    CObject* project = nullptr;
    CObject* ui = nullptr;
    CObject* main = nullptr;
    CObject* real = nullptr;
    CObject* links = nullptr;
};

// The path is asked from ui.main, and found is written the way nameOf returns it.
struct PathCase {
    const char* path;
    const char* found;
};

class PathResolution : public PathTest, public ::testing::WithParamInterface<PathCase> {};

TEST_P(PathResolution, FromUiMain)
{
    // Targets are resolved from the shortcut itself: "^^" climbs from alias over links to root,
    // and "up" with "^" gives links.
    shortcut("alias", "^^.real");
    shortcut("up", "^");
    shortcut("home", "/ui.style");
    shortcut("blank", "");
    add(shortcut("kid", "inner"), "core:object", "inner");
    const PathCase& c = GetParam();
    EXPECT_EQ(nameOf(main->findObjectInternal(CString(c.path))), c.found) << "path " << c.path;
    // Both lookups must give the same pointer, also when the result is null.
    EXPECT_EQ(main->findObject(CString(c.path)), main->findObjectInternal(CString(c.path)));
}

// Items have the indexes 0, 1 and 5. "#5" asks for an index, "#+2" for the third from the lowest
// and "#-1" for the second from the highest, which is index 1; a bare "#" gives the highest. "#2"
// fails because that index is free, "#+3" because there are just three items. In "ui.main^" the
// "^" first drops main, leaving ui, and then steps up to root, whereas in "ui.main.^" the dot
// completes main, so the step ends at ui.
INSTANTIATE_TEST_SUITE_P(
    Table, PathResolution,
    ::testing::Values(
        // Starting points.
        PathCase{"", None}, PathCase{".", "ui.main"}, PathCase{"^", "ui"}, PathCase{"^^", Root},
        PathCase{"^^^", None}, PathCase{"/", Root}, PathCase{"shared::", Shared},
        // Absolute and relative names.
        PathCase{"ui", "ui"}, PathCase{"ui.style", "ui.style"}, PathCase{"knob", None}, PathCase{".knob", "ui.main.knob"},
        PathCase{".knob.label", "ui.main.knob.label"}, PathCase{"ui.main.knob.label", "ui.main.knob.label"},
        PathCase{"missing", None}, PathCase{"ui.missing.main", None}, PathCase{".knob.label.deeper", None},
        // "^" steps up and may be followed directly by a name.
        PathCase{"^style", "ui.style"}, PathCase{"^.style", "ui.style"}, PathCase{"^^ui", "ui"},
        PathCase{"^^.list", "list"}, PathCase{".knob.label^^", "ui"}, PathCase{"ui.main.^", "ui"},
        // Empty segments are no steps; "^" and "/" drop the segment before them.
        PathCase{"ui..style", "ui.style"}, PathCase{"ui.style.", "ui.style"}, PathCase{"..knob", "ui.main.knob"},
        PathCase{"ui.main^", Root}, PathCase{"ui.main.knob^style", "ui.style"}, PathCase{"nothing/ui", "ui"},
        // "/" restarts at the root of the tree of the object asked.
        PathCase{".knob./ui.color-swatch", "ui.color-swatch"}, PathCase{"/ui.main", "ui.main"},
        PathCase{"shared::project./ui", "ui"},
        // The shared tree.
        PathCase{"shared::project", "project"}, PathCase{"shared::project.app", "project.app"},
        PathCase{"shared::project.^", Shared}, PathCase{"shared::ui", None}, PathCase{"shared:project", None},
        // Children of one base name.
        PathCase{"list.item", "list.item"}, PathCase{"list.item#", "list.item#5"}, PathCase{"list.item#0", "list.item"},
        PathCase{"list.item#1", "list.item#1"}, PathCase{"list.item#5", "list.item#5"},
        PathCase{"list.item#+0", "list.item"}, PathCase{"list.item#+1", "list.item#1"},
        PathCase{"list.item#+2", "list.item#5"}, PathCase{"list.item#-0", "list.item#5"},
        PathCase{"list.item#-1", "list.item#1"}, PathCase{"list.item#-2", "list.item"},
        PathCase{"list.item#0x5", "list.item#5"}, PathCase{"list.item#$1", "list.item#1"},
        PathCase{"list.item#2", None}, PathCase{"list.item#+3", None}, PathCase{"list.item#-3", None},
        PathCase{"list.item#x", None}, PathCase{"list.item#+", None}, PathCase{"list.item#1x", None},
        PathCase{"list.other#", None},
        // Shortcuts stand for their targets, and a path goes on from there.
        PathCase{"links.alias", "real"}, PathCase{"links.alias.child", "real.child"},
        PathCase{"links.alias.missing", None}, PathCase{"links.alias^", Root}, PathCase{"links.up", "links"},
        PathCase{"links.home", "ui.style"}, PathCase{"links.alias./ui", "ui"},
        // A target that begins with a name starts at the shortcut.
        PathCase{"links.kid", "links.kid.inner"}, PathCase{"kid", None},
        // A shortcut never stands for itself.
        PathCase{"links.blank", None}, PathCase{"links", "links"}),
    [](const ::testing::TestParamInfo<PathCase>& info) { return "Case" + std::to_string(info.index); });

TEST_F(PathTest, RootAndSharedEdges)
{
    // Root has no parent, so a step up ends the search with null instead of staying at root.
    EXPECT_EQ(root->findObjectInternal(CString("^")), nullptr);
    EXPECT_EQ(root->findObjectInternal(CString(".")), root);
    EXPECT_EQ(nameOf(root->findObjectInternal(CString(".ui.main"))), "ui.main");
    // From inside the shared tree an absolute path stays in the shared tree.
    EXPECT_EQ(project->findObjectInternal(CString("project.app")), project->findObjectInternal(CString(".app")));
    // "/" means the root of the tree the asking object is in, so project gets the shared object
    // and not root.
    EXPECT_EQ(project->findObjectInternal(CString("/")), shared);
    // Without a shared tree "shared::" finds nothing.
    CObject::SharedObject.detach();
    EXPECT_EQ(main->findObjectInternal(CString("shared::")), nullptr);
    EXPECT_EQ(main->findObjectInternal(CString("shared::project")), nullptr);
    // detach let go of the object without releasing it, so it can be put back here. TearDown then
    // releases it as usual. The checks before use EXPECT, which carries on after a failure, so
    // this line is still reached.
    CObject::SharedObject = shared;
}

TEST_F(PathTest, NamedChildSelection)
{
    CObject* list = root->findObjectInternal(CString("list"));
    EXPECT_EQ(nameOf(list->getNamedChild(CString("item"))), "list.item");
    EXPECT_EQ(nameOf(list->getNamedChild(CString("item#"))), "list.item#5");
    EXPECT_EQ(nameOf(list->getNamedChild(CString("item#-1"))), "list.item#1");
    // An empty base name selects no child, with or without an index mark.
    EXPECT_EQ(list->getNamedChild(CString("")), nullptr);
    EXPECT_EQ(list->getNamedChild(CString("#")), nullptr);
    // After the lowest index goes, the next one is the default.
    list->getNamedChild(CString("item"))->release();
    // The remaining items keep their indexes 1 and 5. The plain name gives the lowest one left,
    // and "#+1" counts positions from there, so it gives 5.
    EXPECT_EQ(nameOf(list->getNamedChild(CString("item"))), "list.item#1");
    EXPECT_EQ(nameOf(list->getNamedChild(CString("item#+1"))), "list.item#5");
}

TEST_F(PathTest, ShortcutChainsEndAfterTenRedirections)
{
    // s1 to s9 lead to the next shortcut and s10 leads to real, which makes exactly ten
    // redirections from s1, the most that still succeed.
    chain(10);
    // Asked from links, "^" goes up to root, and the name after it leads down into links again.
    EXPECT_EQ(links->findObjectInternal(CString("^links.s1")), real);
    EXPECT_EQ(nameOf(main->findObjectInternal(CString("links.s1.child"))), "real.child");
    // The second of ten leaves nine to follow.
    EXPECT_EQ(main->findObjectInternal(CString("links.s2")), real);
}

TEST_F(PathTest, ShortcutChainOfElevenFindsNothing)
{
    // From s1 the way to real now takes eleven redirections, one too many. From s2 it takes ten,
    // so the limit belongs to the search and not to the chain.
    chain(11);
    EXPECT_EQ(main->findObjectInternal(CString("links.s1")), nullptr);
    EXPECT_EQ(main->findObjectInternal(CString("links.s2")), real);
}

// Each of these searches has to come back with null instead of running on. In "links.ping.x" the
// shortcut cannot be resolved, so there is no object in which to look for x.
TEST_F(PathTest, ShortcutCyclesFindNothing)
{
    shortcut("self", "^.self");
    shortcut("ping", "^.pong");
    shortcut("pong", "^.ping");
    EXPECT_EQ(main->findObjectInternal(CString("links.self")), nullptr);
    EXPECT_EQ(main->findObjectInternal(CString("links.ping.x")), nullptr);
    // A shortcut whose target goes through another one counts both.
    shortcut("via", "^^links.pong");
    // From via the target climbs to root and goes down to pong, so the search enters the ping and
    // pong cycle from outside and must still end.
    EXPECT_EQ(main->findObjectInternal(CString("links.via")), nullptr);
}

// Here the expected value is the text of the name itself, without the marks for root and for no
// object.
struct NameCase {
    const char* path;
    const char* built;
};

class BuiltNames : public PathTest, public ::testing::WithParamInterface<NameCase> {};

// The name is built even when no object has it, so that a message can name what was not found.
TEST_P(BuiltNames, FromUiMain)
{
    shortcut("alias", "^^.real");
    const NameCase& c = GetParam();
    EXPECT_EQ(str(main->buildObjectName(CString(c.path))), c.built) << "path " << c.path;
}

// In ".knob.nope^x" the "^" drops nope and steps from knob up to ui.main, which gives "ui.main.x".
// A missing child keeps its text, as in "list.item#7", while "list.item#" is turned into the
// highest index present, 5. "^^" gives the empty name of root, and "^^^" leaves the tree and gives
// an empty string too, so the result does not tell the two apart.
INSTANTIATE_TEST_SUITE_P(
    Table, BuiltNames,
    ::testing::Values(NameCase{"", ""}, NameCase{".", "ui.main"}, NameCase{"^", "ui"}, NameCase{"^^", ""},
                      NameCase{"^^^", ""}, NameCase{"^^^.ui", ""}, NameCase{".knob", "ui.main.knob"},
                      NameCase{".missing.deeper", "ui.main.missing.deeper"}, NameCase{"ui.nope.main", "ui.nope.main"},
                      NameCase{".knob.nope^x", "ui.main.x"}, NameCase{"ui.main.", "ui.main"},
                      NameCase{"^x", "ui.x"}, NameCase{"/ui.style", "ui.style"},
                      NameCase{".knob./ui.missing", "ui.missing"}, NameCase{"shared::project.app", "project.app"},
                      NameCase{"shared::project.none", "project.none"}, NameCase{"list.item#", "list.item#5"},
                      NameCase{"list.item#7", "list.item#7"},
                      // Shortcuts are not followed: the name is the shortcut's own.
                      NameCase{"links.alias", "links.alias"}, NameCase{"links.alias.child", "links.alias.child"}),
    [](const ::testing::TestParamInfo<NameCase>& info) { return "Case" + std::to_string(info.index); });

TEST_F(PathTest, BuiltNameWithoutSharedTreeIsEmpty)
{
    CObject::SharedObject.detach();
    // The result is empty and not "project", which would read like a name in the tree of main.
    EXPECT_EQ(str(main->buildObjectName(CString("shared::project"))), "");
    CObject::SharedObject = shared;
}

TEST_F(PathTest, ExpandObjectNameWritesTheFullNameFound)
{
    shortcut("alias", "^^.real");
    // The old content shows whether out is really written, also when nothing is found.
    CString out("previous");
    // Shortcuts are followed here, unlike in buildObjectName, which keeps "links.alias.child" for
    // the same path.
    main->expandObjectName(CString("links.alias.child"), out);
    EXPECT_EQ(str(out), "real.child");
    main->expandObjectName(CString(".missing"), out);
    EXPECT_EQ(str(out), "");
    // The check before left out empty. Without this line the next one would pass even if the call
    // wrote nothing.
    out = "previous";
    main->expandObjectName(CString("/"), out);
    // Root is found, but its full name is empty, so the caller sees the same as for a missing
    // object.
    EXPECT_EQ(str(out), "");
}

// The two results differ just for the object's own name, "ui.main", which counts for the second
// test and not for the first.
struct DescentCase {
    const char* name;
    bool from;
    bool fromOrEqual;
};

class Descent : public PathTest, public ::testing::WithParamInterface<DescentCase> {};

TEST_P(Descent, NameTestsOfUiMain)
{
    const DescentCase& c = GetParam();
    EXPECT_EQ(main->descendsFrom(CString(c.name)), c.from) << c.name;
    EXPECT_EQ(main->descendsFromOrEqual(CString(c.name)), c.fromOrEqual) << c.name;
}

// The empty string is the full name of root, so ui.main descends from it. "u" and "ui.ma" are
// beginnings of the text "ui.main" but end inside a segment, so they do not count. "main" is a
// plain name, not a full one.
INSTANTIATE_TEST_SUITE_P(Table, Descent,
                         ::testing::Values(DescentCase{"", true, true}, DescentCase{"ui", true, true},
                                           DescentCase{"ui.main", false, true}, DescentCase{"ui.ma", false, false},
                                           DescentCase{"u", false, false}, DescentCase{"ui.main.knob", false, false},
                                           DescentCase{"ui.", false, false}, DescentCase{"main", false, false}),
                         [](const ::testing::TestParamInfo<DescentCase>& info) {
                             // A gtest name may not contain dots or be empty, so the cases are
                             // told apart by their index.
                             return "Case" + std::to_string(info.index);
                         });

TEST_F(PathTest, DescentBetweenObjects)
{
    CObject* label = main->findObjectInternal(CString(".knob.label"));
    EXPECT_TRUE(label->descendsFrom(main));
    // Root has an empty full name, so this works through the rule for the empty string.
    EXPECT_TRUE(label->descendsFrom(root));
    EXPECT_FALSE(main->descendsFrom(main));
    EXPECT_TRUE(main->descendsFromOrEqual(main));
    EXPECT_FALSE(main->descendsFrom(label));
    // A name test: ui.items is no descendant of ui.item.
    CObject* items = add(ui, "core:object", "items");
    CObject* item = add(ui, "core:object", "item");
    // "ui.items" begins with the text "ui.item", so a comparison of beginnings alone would say
    // true; the match has to end at a dot or at the end of the name.
    EXPECT_FALSE(items->descendsFromOrEqual(item));
}

} // namespace
} // namespace lumo::objtest
