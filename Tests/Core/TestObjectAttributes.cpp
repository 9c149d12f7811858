// Setting and reading attributes of objects: the handler road (now or deferred), brace
// references, followers, the typed getters and the handler tables of derived classes.
#include "TestObjectFixture.h"

namespace lumo::objtest {
namespace {

// Builds a value whose type is String whatever the text looks like. The text setter would store
// "42" as an Int, so tests that need a true String come through here.
CAttribute stringValue(const char* text)
{
    CAttribute a;
    a.assignString(CString(text));
    return a;
}

// ---- Handlers: now and deferred ----

TEST_F(ObjectTest, DeferredHandlerRunsOnceWithTheLatestValue)
{
    CProbe* o = probe(root, "o");
    // The last argument chooses when the handler runs: true runs it at once, false stores the
    // value and queues the attribute for the next walk.
    EXPECT_EQ(o->setAttribute(CString("width"), CString("10"), false), 0);
    EXPECT_EQ(o->setAttribute(CString("width"), CString("20"), false), 0);
    EXPECT_TRUE(journal().empty());
    EXPECT_TRUE(o->findAttribute(CString("width"))->isPending());
    EXPECT_EQ(o->init(), 0);
    EXPECT_EQ(o->initAttrs(), 0);
    // Two sets but one handler line: the second only replaced the value of an attribute that was
    // already queued. The object's own init comes before its attributes.
    EXPECT_EQ(journal(), (std::vector<std::string>{"init o", "o.width=20"}));
    EXPECT_FALSE(o->findAttribute(CString("width"))->isPending());
    EXPECT_FALSE(o->hasPending());
    // The list is empty now: another walk runs nothing.
    EXPECT_EQ(o->updateState(), 0);
    // Still the two lines from before, so the walk emptied the queue as it ran.
    EXPECT_EQ(journal().size(), 2u);
}

TEST_F(ObjectTest, DeferredHandlersRunLastDeferredFirst)
{
    CProbe* o = probe(root, "o");
    journal().clear();
    o->setAttribute(CString("a"), CString("1"), false);
    o->setAttribute(CString("b"), CString("2"), false);
    o->setAttribute(CString("c"), CString("3"), false);
    o->setAttribute(CString("a"), CString("4"), false); // already queued: keeps its place
    EXPECT_EQ(o->updateState(), 0);
    // The walk starts at the newest entry. The second set of a changed its value to 4 but not its
    // place, so a still comes last.
    EXPECT_EQ(journal(), (std::vector<std::string>{"o.c=3", "o.b=2", "o.a=4"}));
}

TEST_F(ObjectTest, QueuedAttributeSetNowRunsAtOnceAndAgainLater)
{
    CProbe* o = probe(root, "o");
    o->setAttribute(CString("width"), CString("1"), false);
    // An immediate set does not take the attribute out of the queue, so the walk below runs the
    // handler a second time with the same value.
    o->setAttribute(CString("width"), CString("2"), true);
    EXPECT_EQ(journal(), (std::vector<std::string>{"o.width=2"}));
    o->updateState();
    EXPECT_EQ(journal(), (std::vector<std::string>{"o.width=2", "o.width=2"}));
}

TEST_F(ObjectTest, AttributeWithoutHandlerIsStoredNeverQueued)
{
    CProbe* o = probe(root, "o");
    // No handler is registered for this name, so even a deferred set has nothing to queue and the
    // value is simply stored.
    EXPECT_EQ(o->setAttribute(CString("colour"), CString("red"), false), 0);
    const CAttribute* colour = o->findAttribute(CString("colour"));
    ASSERT_NE(colour, nullptr);
    EXPECT_FALSE(colour->isPending());
    EXPECT_FALSE(colour->hasCachedHandler());
    EXPECT_FALSE(o->hasPending());
    EXPECT_EQ(str(o->getStringAttribute(CString("colour"))), "red");
    // A handled attribute caches its handler at the first set.
    o->setAttribute(CString("width"), CString("1"), false);
    EXPECT_TRUE(o->findAttribute(CString("width"))->hasCachedHandler());
}

TEST_F(ObjectTest, EmptyNameChangesNothing)
{
    CProbe* o = probe(root, "o");
    // The count is compared before and after because an empty name is not an error: the text, int,
    // double, attribute and pointer setters all return 0 and add nothing.
    const int before = o->getAttributes().getCount();
    EXPECT_EQ(o->setAttribute(CString(), CString("x"), true), 0);
    EXPECT_EQ(o->setAttribute(CString(), 5, true), 0);
    EXPECT_EQ(o->setAttribute(CString(), 5.0, true), 0);
    EXPECT_EQ(o->setAttribute(CString(), stringValue("x"), true), 0);
    EXPECT_EQ(o->setAttribute(CString(), static_cast<void*>(o), true), 0);
    EXPECT_EQ(o->getAttributes().getCount(), before);
}

TEST_F(ObjectTest, HandlerErrorKeepsTheValueAndSkipsFollowers)
{
    CProbe* scheme = probe(root, "scheme");
    CProbe* follower = probe(root, "follower");
    // Two empty names make a follower of every attribute, each under its own name.
    scheme->addFollower(follower, "", "");
    scheme->failWidth = true;
    journal().clear();
    const long error = scheme->setAttribute(CString("width"), CString("7"), true);
    const std::vector<std::string> lines = errorLines(error);
    // The message comes first and the places the error passed through come after it. The second
    // line is not checked here.
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(lines[0], "Value refused.");
    for (int i = 2; i < 4; ++i)
        EXPECT_EQ(lines[i].rfind("Sources/Core/CObject( ", 0), 0u) << lines[i];
    // " ) // scheme" is 12 characters long. The last line has to name the object whose attribute
    // was set.
    EXPECT_EQ(lines[3].substr(lines[3].size() - 12), " ) // scheme");
    // The value is stored before the handler runs and is not rolled back when the handler refuses
    // it.
    EXPECT_EQ(scheme->getIntAttribute(CString("width")), 7);
    // The handler notes its line before it refuses. No follow line comes after it, so the follower
    // was never told.
    EXPECT_EQ(journal(), (std::vector<std::string>{"scheme.width=7"}));
}

TEST_F(ObjectTest, FailingDeferredHandlerStopsTheWalk)
{
    CProbe* o = probe(root, "o");
    o->failA = true;
    o->setAttribute(CString("a"), CString("1"), false);
    o->setAttribute(CString("b"), CString("2"), false);
    o->setAttribute(CString("c"), CString("3"), false);
    o->setAttribute(CString("width"), CString("4"), false);
    journal().clear();
    // Walk: width, c, b, then a fails; the list is gone afterwards.
    o->failWidth = true;
    // width was queued last, so it runs first and is refused. c, b and a are never reached, which
    // is why the journal holds one line.
    EXPECT_NE(errorLines(o->initAttrs()).size(), 0u);
    EXPECT_EQ(journal(), (std::vector<std::string>{"o.width=4"}));
    // A failed walk must not count as done, so the init state stays at 0.
    EXPECT_EQ(o->getInitState(), 0);
    EXPECT_FALSE(o->hasPending());
    // The attributes not reached can be queued again.
    o->failWidth = false;
    journal().clear();
    // The stopped walk has to clear the pending mark of c as well. If the mark stayed, this set
    // would take c for already queued and the handler would never run again.
    o->setAttribute(CString("c"), CString("5"), false);
    EXPECT_TRUE(o->findAttribute(CString("c"))->isPending());
    EXPECT_EQ(o->updateState(), 0);
    EXPECT_EQ(journal(), (std::vector<std::string>{"o.c=5"}));
}

TEST_F(ObjectTest, SetAttributesDefersThenRunsWhenAsked)
{
    CProbe* o = probe(root, "o");
    CObject::CAttributeMap map;
    // Filled in the order b, a on purpose: the queue follows the key order of the map, not the
    // order of these lines.
    map[CString("b")] = "2";
    map[CString("a")] = "1";
    map[CString("plain")] = 3.5;
    journal().clear();
    EXPECT_EQ(o->setAttributes(map, false), 0);
    EXPECT_TRUE(journal().empty());
    // Has no handler, so the value can be read at once even though the call deferred.
    EXPECT_DOUBLE_EQ(o->getDoubleAttribute(CString("plain")), 3.5);
    // Key order a, b: run last-deferred first.
    EXPECT_EQ(o->setAttributes(map, true), 0);
    // Each handler ran once, although both calls set both attributes: the second call found them
    // still queued from the first.
    EXPECT_EQ(journal(), (std::vector<std::string>{"o.b=2", "o.a=1"}));
}

TEST_F(ObjectTest, TypedSettersStoreTheirType)
{
    CProbe* o = probe(root, "o");
    o->setAttribute(CString("n"), 42, true);
    o->setAttribute(CString("d"), 0.5, true);
    o->setAttribute(CString("t"), CString("42"), true);
    o->setAttribute(CString("s"), stringValue("42"), true);
    o->setAttribute(CString("f"), CString("{x"), true);
    EXPECT_EQ(o->findAttribute(CString("n"))->getType(), CAttribute::Int);
    EXPECT_EQ(o->findAttribute(CString("d"))->getType(), CAttribute::Double);
    // A Double becomes text with four decimals.
    EXPECT_EQ(str(o->getStringAttribute(CString("d"))), "0.5000");
    // The text setter picks the fitting type; a String value without references stays a String.
    EXPECT_EQ(o->findAttribute(CString("t"))->getType(), CAttribute::Int);
    EXPECT_EQ(o->findAttribute(CString("s"))->getType(), CAttribute::String);

    journal().clear();
    int target = 0;
    // A pointer runs its handler like any other value but has no text form, so reading it as a
    // string gives an empty one.
    EXPECT_EQ(o->setAttribute(CString("ptr"), static_cast<void*>(&target), true), 0);
    EXPECT_EQ(o->findAttribute(CString("ptr"))->getType(), CAttribute::Pointer);
    EXPECT_EQ(o->findAttribute(CString("ptr"))->getPointer(), &target);
    EXPECT_EQ(str(o->getStringAttribute(CString("ptr"))), "");
    EXPECT_EQ(journal(), (std::vector<std::string>{"o.ptr set"}));

    // Plain numbers run their handler too, and are never expanded.
    journal().clear();
    o->setAttribute(CString("width"), 3, false);
    o->setAttribute(CString("width"), 4.25, false);
    o->updateState();
    // The Int 3 was replaced by the Double 4.25 before the walk, so one run sees only the later
    // value and type.
    EXPECT_EQ(journal(), (std::vector<std::string>{"o.width=4.2500"}));
}

TEST_F(ObjectTest, TypedGettersReadOwnAttributesOnly)
{
    CObject* parent = add(root, "core:object", "parent");
    // Set on the parent only. The typed getters do not climb to it, unlike the brace references
    // tested below.
    parent->setAttribute(CString("inherited"), CString("5"), true);
    CObject* o = add(parent, "core:object", "o");
    o->setAttribute(CString("hex"), CString("0x10"), true);
    o->setAttribute(CString("yes"), CString("true"), true);
    o->setAttribute(CString("word"), CString("word"), true);
    EXPECT_EQ(o->getIntAttribute(CString("hex")), 16);
    // A missing attribute reads as 0 or as an empty string, with no way to tell it from a real
    // one; findAttribute is the call that shows the difference.
    EXPECT_EQ(o->getIntAttribute(CString("absent")), 0);
    EXPECT_EQ(o->getIntAttribute(CString("inherited")), 0);
    // A Bool converts to the Int 1, but the Double getter gives 0.0 for the same value.
    EXPECT_EQ(o->getIntAttribute(CString("yes")), 1);
    EXPECT_DOUBLE_EQ(o->getDoubleAttribute(CString("yes")), 0.0);
    EXPECT_TRUE(o->getBoolAttribute(CString("yes")));
    EXPECT_FALSE(o->getBoolAttribute(CString("word")));
    EXPECT_EQ(str(o->getStringAttribute(CString("absent"))), "");
    // A successful conversion is kept in the entry.
    EXPECT_NE(o->findAttribute(CString("hex"))->getFlags() & CAttribute::FlagInt, 0);
}

// ---- Brace references ----

struct ExpansionCase {
    // The text to set. A name in braces is replaced by the text of that attribute, and what
    // follows the first question mark is the default.
    const char* value;
    const char* stored;
    // Type expected after the text setter. A String value that contains nothing to replace stays a
    // String instead.
    CAttribute::EType type;
};

// ObjectTest already brings in the test base class, so only the parameter interface is added;
// TestWithParam would bring in that base a second time.
class ObjectExpansion : public ObjectTest, public ::testing::WithParamInterface<ExpansionCase> {};

TEST_P(ObjectExpansion, ReferencesAreResolvedWhenSet)
{
    const ExpansionCase& c = GetParam();
    CObject* parent = add(root, "core:object", "parent");
    parent->setAttribute(CString("width"), 10, true);
    parent->setAttribute(CString("title"), CString("Parent title"), true);
    parent->setAttribute(CString("ratio"), 0.5, true);
    CObject* o = add(parent, "core:object", "o");
    o->setAttribute(CString("a"), 42, true);
    // Holds the name of another attribute, so "{{inner}}" first becomes "{a}" and then 42.
    o->setAttribute(CString("inner"), CString("a"), true);
    // Ends in an open brace. In "{open}}" it joins the brace left over to make "{}", which reads
    // target itself and gives "xbefore".
    o->setAttribute(CString("open"), CString("x{"), true);
    o->setAttribute(CString("b"), CString("B"), true);
    o->setAttribute(CString("d"), CString("{x"), true);
    // An empty reference reads the attribute being set, so target needs a known value before each
    // set.
    o->setAttribute(CString("target"), CString("before"), true);
    // Through the text setter and through a String value alike.
    for (int form = 0; form < 2; ++form) {
        const long error = form == 0 ? o->setAttribute(CString("target"), CString(c.value), true)
                                     : o->setAttribute(CString("target"), stringValue(c.value), true);
        EXPECT_EQ(error, 0);
        const CAttribute* target = o->findAttribute(CString("target"));
        EXPECT_EQ(str(o->getStringAttribute(CString("target"))), c.stored) << "value " << c.value;
        // Without a replacement the String value keeps its type.
        const bool untouched = std::string(c.value) == c.stored && form == 1;
        EXPECT_EQ(target->getType(), untouched ? CAttribute::String : c.type) << "value " << c.value;
        // Puts the former value back, since the second form of "{?5}" has to find "before" again
        // and not the result of the first.
        o->setAttribute(CString("target"), CString("before"), true);
    }
}

// A plain name is looked up on the object and then on its parent, while @ stays on the object:
// "{title?Untitled}" finds the parent's title, but "{@title?Untitled}" falls back to the default.
// Only the first question mark splits, so "{missing?b?c}" gives "b?c". The type is chosen from the
// finished text, so "{a}{width}" joins 42 and 10 into the Int 4210. A brace that never closes
// stays as written and also stops the references to its left, as in "{a}{".
INSTANTIATE_TEST_SUITE_P(
    Table, ObjectExpansion,
    ::testing::Values(ExpansionCase{"{a}", "42", CAttribute::Int},
                      ExpansionCase{"{width}", "10", CAttribute::Int},
                      ExpansionCase{"{ratio}", "0.5000", CAttribute::String},
                      ExpansionCase{"{missing}", "", CAttribute::Undef},
                      ExpansionCase{"{missing?7}", "7", CAttribute::Int},
                      ExpansionCase{"{?5}", "before", CAttribute::String},
                      ExpansionCase{"{@title?Untitled}", "Untitled", CAttribute::String},
                      ExpansionCase{"{title?Untitled}", "Parent title", CAttribute::String},
                      ExpansionCase{"{@a}", "42", CAttribute::Int},
                      ExpansionCase{"{a?b?c}", "42", CAttribute::Int},
                      ExpansionCase{"{missing?b?c}", "b?c", CAttribute::String},
                      ExpansionCase{"w={width}px", "w=10px", CAttribute::String},
                      ExpansionCase{"{a}{width}", "4210", CAttribute::Int},
                      ExpansionCase{"{{inner}}", "42", CAttribute::Int},
                      // Right to left: {d} brings a "{" whose missing "}" ends the expansion.
                      ExpansionCase{"a{b}c{d}", "a{b}c{x", CAttribute::String},
                      ExpansionCase{"a{d}c{b}", "a{xcB", CAttribute::String},
                      ExpansionCase{"{open}}", "xbefore", CAttribute::String},
                      ExpansionCase{"{abc", "{abc", CAttribute::String},
                      ExpansionCase{"x{", "x{", CAttribute::String},
                      ExpansionCase{"{a}{", "{a}{", CAttribute::String},
                      ExpansionCase{"}{a}", "}42", CAttribute::String},
                      ExpansionCase{"{/nowhere x?d}", "d", CAttribute::String},
                      ExpansionCase{"{*scheme attr}", "", CAttribute::Undef},
                      ExpansionCase{"{?true}", "before", CAttribute::String}),
    [](const ::testing::TestParamInfo<ExpansionCase>& info) { return "Case" + std::to_string(info.index); });

TEST_F(ObjectTest, EmptyReferenceReadsTheAttributeBeingSet)
{
    CObject* parent = add(root, "core:object", "parent");
    parent->setAttribute(CString("colour"), CString("Panel"), true);
    CObject* o = add(parent, "core:object", "o");
    // Not on the object: the parent's value.
    o->setAttribute(CString("colour"), CString("{?false}"), true);
    // The default false is not used, because the lookup climbs to the parent before it gives up.
    EXPECT_EQ(str(o->getStringAttribute(CString("colour"))), "Panel");
    // Set nowhere: the default, stored under its fitting type.
    o->setAttribute(CString("flag"), CString("{?false}"), true);
    // The default goes through the same choice of type as any text, so "false" is stored as a Bool
    // and "5" below reads as the Int 5.
    EXPECT_EQ(o->findAttribute(CString("flag"))->getType(), CAttribute::Bool);
    o->setAttribute(CString("count"), CString("{?5}"), true);
    EXPECT_EQ(o->getIntAttribute(CString("count")), 5);
}

TEST_F(ObjectTest, SelfReproducingReferenceEnds)
{
    CObject* o = add(root, "core:object", "o");
    // {} reads the attribute being set, whose value brings the braces back.
    o->setAttribute(CString("loop"), stringValue("{}"), false);
    // Writing straight into the entry goes round the setter and its expansion, so the braces
    // themselves become the stored value.
    o->findAttribute(CString("loop"))->assignString(CString("{}"));
    // The expansion gives up with an error and keeps the former value.
    EXPECT_TRUE(isError(o->setAttribute(CString("loop"), CString("{}"), true)));
    // Each replacement brings "{}" back, so the text never runs out of references. The setter has
    // to stop by itself and must not store a half-expanded text.
    EXPECT_EQ(str(o->getStringAttribute(CString("loop"))), "{}");
}

// ---- Followers ----

TEST_F(ObjectTest, FollowersAreToldAfterTheHandler)
{
    CProbe* scheme = probe(root, "scheme");
    CProbe* all = probe(root, "all");
    CProbe* mapped = probe(root, "mapped");
    scheme->addFollower(all, "", "");
    // Follows width only and receives it as title, as the journal below shows.
    scheme->addFollower(mapped, "width", "title");
    journal().clear();
    EXPECT_EQ(scheme->setAttribute(CString("width"), CString("12"), true), 0);
    std::vector<std::string> seen = journal();
    // One line from the scheme's own handler, then two for each follower: its handler and its
    // follow notice.
    ASSERT_EQ(seen.size(), 5u);
    EXPECT_EQ(seen[0], "scheme.width=12");
    // The rest comes in follower address order.
    std::vector<std::string> rest(seen.begin() + 1, seen.end());
    // Addresses differ from run to run, so these four lines are sorted before they are compared.
    std::sort(rest.begin(), rest.end());
    EXPECT_EQ(rest, (std::vector<std::string>{"all.width=12", "follow all.width=12 from scheme",
                                              "follow mapped.title=12 from scheme", "mapped.title=12"}));
    EXPECT_EQ(all->getIntAttribute(CString("width")), 12);
    EXPECT_EQ(mapped->getIntAttribute(CString("title")), 12);
    EXPECT_EQ(mapped->findAttribute(CString("width")), nullptr);

    // An attribute the mapped follower does not follow reaches only the other one; a Double
    // arrives as a Double.
    journal().clear();
    scheme->setAttribute(CString("ratio"), 0.25, true);
    // Only the notice appears, with no handler line, and nothing reaches the follower that is tied
    // to width.
    EXPECT_EQ(journal(), (std::vector<std::string>{"follow all.ratio=0.2500 from scheme"}));
    EXPECT_EQ(all->findAttribute(CString("ratio"))->getType(), CAttribute::Double);

    // Every set tells them, even with an unchanged value, and a deferred set too.
    journal().clear();
    scheme->setAttribute(CString("ratio"), 0.25, false);
    // The notice came without a walk: deferring holds back the handler but not the followers.
    EXPECT_EQ(journal().size(), 1u);
}

TEST_F(ObjectTest, FollowerErrorComesBackAfterTheHandler)
{
    CProbe* scheme = probe(root, "scheme");
    CProbe* follower = probe(root, "follower");
    scheme->addFollower(follower, "width", "width");
    follower->failFollow = true;
    journal().clear();
    const std::vector<std::string> lines = errorLines(scheme->setAttribute(CString("width"), CString("3"), true));
    // Checked first, because the lines below read the first and the last entry.
    ASSERT_GE(lines.size(), 3u);
    EXPECT_EQ(lines[0], "Follower refused.");
    // The scheme's handler had already run when the follower refused, so the error does not undo
    // the set. The follower's own handler line is missing.
    EXPECT_EQ(journal(), (std::vector<std::string>{"scheme.width=3", "follow follower.width=3 from scheme"}));
    // The error passes back through the object that was set, so the caller sees scheme named last.
    EXPECT_EQ(lines.back().substr(lines.back().size() - 12), " ) // scheme");
}

TEST_F(ObjectTest, ReleasedFollowerLeavesTheLink)
{
    CProbe* scheme = probe(root, "scheme");
    CProbe* follower = probe(root, "follower");
    scheme->addFollower(follower, "", "");
    // A link in the other direction too, so that the release has to clear both the follower list
    // of scheme and its record of what it follows.
    follower->addFollower(scheme, "x", "y");
    EXPECT_TRUE(scheme->hasFollower(follower));
    follower->release();
    EXPECT_FALSE(scheme->hasFollower(follower));
    EXPECT_FALSE(scheme->followsSomething());
    journal().clear();
    EXPECT_EQ(scheme->setAttribute(CString("width"), CString("1"), true), 0);
    // Only the scheme's own line: a link left behind would lead this set to a released object.
    EXPECT_EQ(journal(), (std::vector<std::string>{"scheme.width=1"}));
}

TEST_F(ObjectTest, FollowerReleasedWhileBeingToldIsSkipped)
{
    // The first follower (by address) releases the other one from its handler.
    CProbe* scheme = probe(root, "scheme");
    CProbe* f1 = probe(root, "f1");
    CProbe* f2 = probe(root, "f2");
    // Followers are told in address order, so comparing the pointers tells which one has its turn
    // first.
    CProbe* first = f1 < f2 ? f1 : f2;
    CProbe* second = f1 < f2 ? f2 : f1;
    scheme->addFollower(first, "", "");
    scheme->addFollower(second, "", "");
    CObjectHandlers handlers;
    CObject::registerHandlers(handlers);
    // The handler lambda captures nothing, so it reaches the object to release through this
    // static.
    static CProbe* victim;
    victim = second;
    handlers.regAttribute("width", [](CObject*, CAttribute&) -> long {
        // Changes the scheme's follower list while the scheme is still going through it.
        victim->release();
        return 0;
    });
    first->setHandlers(&handlers);
    journal().clear();
    // The second follower was in the list when the set began but is gone before its turn. The walk
    // has to notice that instead of calling it.
    EXPECT_EQ(scheme->setAttribute(CString("width"), CString("1"), true), 0);
    EXPECT_FALSE(scheme->hasFollower(second));
    for (const std::string& entry : journal())
        EXPECT_EQ(entry.find("follow " + str(CString(second == f1 ? "f1" : "f2")) + "."), std::string::npos) << entry;
}

TEST_F(ObjectTest, LinkCycleIsCutWithAnError)
{
    CProbe* x = probe(root, "x");
    CProbe* y = probe(root, "y");
    // Every set tells the followers, even when the value has not changed, so x and y would pass
    // this one back and forth without end. A limit on the depth turns the loop into an error.
    x->addFollower(y, "", "");
    y->addFollower(x, "", "");
    const std::vector<std::string> lines = errorLines(x->setAttribute(CString("v"), CString("1"), true));
    ASSERT_FALSE(lines.empty());
    EXPECT_NE(lines[0].find("run too deep"), std::string::npos) << lines[0];
}

// ---- Handler tables ----

class CDerivedProbe : public CProbe {
public:
    static CObject* create() { return new CDerivedProbe; }
    static void registerHandlers(CObjectHandlers& handlers)
    {
        // The base goes first, because a later registration under the same name replaces the
        // earlier one. Called last, it would overwrite the entries below.
        CProbe::registerHandlers(handlers);
        // Takes the params map, which the probe's own ping does not. The test tells the two
        // records apart by that.
        handlers.regEvent("ping", [](CObject*, CObject::CAttributeMap&) -> long { return 0; });
        handlers.regAttribute("width", [](CObject* o, CAttribute& v) -> long {
            note(str(o->getFullName()) + " derived width=" + str(v.getString()));
            return 0;
        });
    }
};

TEST_F(ObjectTest, DerivedTableReplacesOnlyItsOwnEntries)
{
    CObjectHandlers base;
    CObjectHandlers derived;
    CProbe::registerHandlers(base);
    CDerivedProbe::registerHandlers(derived);
    // Inherited from every base: the object's event and the probe's attributes.
    ASSERT_NE(CObject::valueOf(derived.eventHandlers, CString("release-child-bridged")), nullptr);
    EXPECT_TRUE(CObject::valueOf(derived.eventHandlers, CString("release-child-bridged"))->takesParams);
    ASSERT_NE(CObject::valueOf(derived.attrHandlers, CString("title")), nullptr);
    // Replaced in the derived table only.
    EXPECT_TRUE(CObject::valueOf(derived.eventHandlers, CString("ping"))->takesParams);
    EXPECT_FALSE(CObject::valueOf(base.eventHandlers, CString("ping"))->takesParams);
    // Compares the stored handlers themselves: filling the derived table must leave the base table
    // as it was.
    EXPECT_NE(*CObject::valueOf(derived.attrHandlers, CString("width")),
              *CObject::valueOf(base.attrHandlers, CString("width")));

    // The creator entry keeps a pointer to the local table, so the entry must not outlive this
    // test.
    CObject::Creators[CString("test:derived")] = CObject::CObjectCreator{&CDerivedProbe::create, &derived};
    CObject* d = add(root, "test:derived", "d");
    CObject* p = add(root, "test:probe", "p");
    journal().clear();
    d->setAttribute(CString("width"), CString("1"), true);
    p->setAttribute(CString("width"), CString("1"), true);
    d->setAttribute(CString("title"), CString("t"), true);
    // d uses its own width handler, p keeps the probe's, and title on d still runs the handler
    // inherited from the probe.
    EXPECT_EQ(journal(), (std::vector<std::string>{"d derived width=1", "p.width=1", "d.title=t"}));
    // The object goes first and the creator entry after it, both before the local table they use
    // goes out of scope.
    d->release();
    CObject::Creators.erase(CString("test:derived"));
}

TEST_F(ObjectTest, DefaultHandlersKnowReleaseChildBridged)
{
    const CEventHandler* record = CObject::valueOf(CObject::DefHandlers.eventHandlers, CString("release-child-bridged"));
    ASSERT_NE(record, nullptr);
    EXPECT_TRUE(record->takesParams);
    // A record that takes params leaves its plain handler null, so a caller has to look at
    // takesParams before choosing which one to call.
    EXPECT_EQ(record->plain, nullptr);
    EXPECT_TRUE(CObject::DefHandlers.attrHandlers.isEmpty());
}

} // namespace
} // namespace lumo::objtest
