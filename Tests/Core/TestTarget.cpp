// Named references: resolution at every use with a class check, the owner's change event, the
// holder's listenings through the reference, copies that own no listenings, and missing targets.
#include "TestEventFixture.h"

#include "CTarget.h"

namespace lumo::evtest {
namespace {

using Lines = std::vector<std::string>;

// Exercises CTarget, a reference that stores a name and looks the object up again at each use. Two
// listener objects, ui.holder and ui.knob, are made before each test. Results are seen in three
// places: console lines for failed lookups, journal lines for events received, and the server's
// listener counts. Taking the console or journal also empties it, so each comparison covers only
// what happened since the last take, and the order of the calls matters. Most tests record
// listenings, bind, then resolve with get.
class TargetTest : public EventTest {
protected:
    // The base part comes first because the lines after it use what it prepares. Both logs are
    // emptied last, so lines written while the objects are created cannot turn up in a test's
    // first comparison.
    void SetUp() override
    {
        EventTest::SetUp();
        holder = listener(ui, "holder");
        knob = listener(ui, "knob");
        console.take();
        journal().take();
    }

    // Asks the server and not the reference, so a listening that the reference has forgotten but
    // not withdrawn is still counted. The sender is a full name such as "ui.knob".
    int listenings(const char* event, const char* sender) const
    {
        return server->getListenerCount(CString(event), CString(sender));
    }

    CListener* holder = nullptr;
    CListener* knob = nullptr;
};

// A plain get on an unbound reference stays silent, while access through the arrow logs. There is
// no "Owner" line, as there is no holder to name.
TEST_F(TargetTest, UnboundReferenceResolvesNothing)
{
    CTarget<CObject*> target;
    EXPECT_EQ(target.get(), nullptr);
    EXPECT_TRUE(console.take().empty());
    // Called by its full name so that the null result can be compared; the usual arrow form would
    // go on to dereference it.
    EXPECT_EQ(target.operator->(), nullptr);
    EXPECT_EQ(console.take(), (Lines{"NULL pointer usage detected!", "ObjectName: "}));
    target.reset();
    EXPECT_TRUE(console.take().empty());
    EXPECT_TRUE(journal().take().empty());
}

TEST_F(TargetTest, RequiredReferenceWithAMissingAttributeLogsEveryResolution)
{
    CTarget<CObject*> target;
    target.listen(CString("changed"), CString("on-event"));
    // The name is empty and the attribute is not set on the holder, so there is nothing to look
    // up. That leaves two blanks in the log line, where the name would stand.
    target.bindRequired(holder, CString(), CString(), nullptr, CString("target-path"));
    // The name is empty: nothing is listened to.
    EXPECT_TRUE(target.getListenPath().isEmpty());
    EXPECT_FALSE(server->hasEventEntry(CString("changed")));
    // Two rounds show that the failure is logged at each resolution and not just the first time.
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(target.get(), nullptr);
        EXPECT_EQ(console.take(), (Lines{"Target object not found:  (attr: target-path)", "Owner: ui.holder"}));
    }
}

// The same path gives null or the object depending on the class asked for. The untyped reference
// proves that the object exists, so the typed one failed on the class alone.
TEST_F(TargetTest, ObjectOfAnotherClassCountsAsNotFound)
{
    CObject* plain = add(ui, "test:plain", "plain");
    CTarget<CListener*> typed;
    typed.bind(holder, CString("ui.plain"), CString(), nullptr, CString());
    EXPECT_EQ(typed.get(), nullptr);
    CTarget<CObject*> untyped;
    untyped.bind(holder, CString("ui.plain"), CString(), nullptr, CString());
    EXPECT_EQ(untyped.get(), plain);
    typed.bind(holder, CString("ui.knob"), CString(), nullptr, CString());
    EXPECT_EQ(typed.get(), knob);
}

TEST_F(TargetTest, ChangeEventRunsAtBindAndAtTheFirstGetThatFindsTheObject)
{
    CTarget<CListener*> target;
    target.bind(holder, CString("ui.knob"), CString("on-change"), nullptr, CString());
    // The event is sent by bind itself, before any get. The first get that finds the object sends
    // a second one.
    EXPECT_EQ(journal().take(), Lines{"ui.holder:on-change"});
    EXPECT_EQ(target.get(), knob);
    EXPECT_EQ(journal().take(), Lines{"ui.holder:on-change"});
    // Conversion and arrow resolve as get does. They find the object already known, so the journal
    // stays empty.
    EXPECT_EQ(static_cast<CListener*>(target), knob);
    EXPECT_EQ(target->getFullName(), CString("ui.knob"));
    EXPECT_TRUE(journal().take().empty());

    // Another owner receives the change event instead of the holder.
    CListener* owner = listener(ui, "owner");
    CTarget<CListener*> owned;
    // The fourth argument names the receiver of the change event; null, as above, means the
    // holder.
    owned.bind(holder, CString("ui.knob"), CString("on-change"), owner, CString());
    EXPECT_EQ(journal().take(), Lines{"ui.owner:on-change"});
}

TEST_F(TargetTest, ReplacedObjectIsFoundWithOneChangeEvent)
{
    CTarget<CListener*> target;
    target.listen(CString("view-area-update"), CString("on-other"));
    target.bind(holder, CString("ui.knob"), CString("on-change"), nullptr, CString());
    ASSERT_EQ(target.get(), knob);
    journal().take();

    // Removes the object from the tree while the reference still remembers it. The next get has to
    // look the name up again instead of returning the remembered pointer.
    knob->release();
    EXPECT_EQ(target.get(), nullptr);
    // Gone: the owner hears of it, but there is no object to ask for its view area.
    EXPECT_EQ(journal().take(), Lines{"ui.holder:on-change"});

    CListener* replacement = listener(ui, "knob");
    EXPECT_EQ(target.get(), replacement);
    // The holder is told first, then the new object is asked for its view area. That request comes
    // from listening to "view-area-update". The get after this finds the same object and sends
    // nothing.
    EXPECT_EQ(journal().take(), (Lines{"ui.holder:on-change", "ui.knob:request-view-area-updates"}));
    EXPECT_EQ(target.get(), replacement);
    EXPECT_TRUE(journal().take().empty());
}

// Each bind announces, even with nothing changed, but the listening must not pile up: a second
// registration would bring "on-event" twice for one send.
TEST_F(TargetTest, BindingTwiceToTheSamePathAnnouncesTwiceAndListensOnce)
{
    CTarget<CObject*> target;
    target.listen(CString("changed"), CString("on-event"));
    target.bind(holder, CString("ui.knob"), CString("on-change"), nullptr, CString());
    target.bind(holder, CString("ui.knob"), CString("on-change"), nullptr, CString());
    EXPECT_EQ(journal().take(), (Lines{"ui.holder:on-change", "ui.holder:on-change"}));
    EXPECT_EQ(listenings("changed", "ui.knob"), 1);
    ASSERT_EQ(send(knob, "changed"), 0);
    EXPECT_EQ(journal().take(), Lines{"ui.holder:on-event"});
}

TEST_F(TargetTest, ChangeHandlerThatResolvesDuringBindNestsOnce)
{
    CTarget<CListener*> target;
    // The handler resolves the reference while its change event is still running. Bind announces,
    // the handler's get finds knob and announces once more, and the get inside that finds knob
    // already stored and stops. If the object were stored only after announcing, this would never
    // end.
    holder->changeAction = [&target](CListener*) { target.get(); };
    target.bind(holder, CString("ui.knob"), CString("on-change"), nullptr, CString());
    EXPECT_EQ(journal().take(), (Lines{"ui.holder:on-change", "ui.holder:on-change"}));
    EXPECT_EQ(target.getStoredObject(), knob);
    EXPECT_EQ(target.get(), knob);
    EXPECT_TRUE(journal().take().empty());
    // The action holds a reference to the local target, and the holder outlives this function, so
    // the action has to be removed before target is gone.
    holder->changeAction = nullptr;
}

TEST_F(TargetTest, ListenBeforeBindIsRecordedAndListenAfterBindIsRegistered)
{
    CTarget<CObject*> target;
    target.listen(CString("changed"), CString("on-event"));
    // Without a bound name there is no sender to register with, so the listening is only recorded.
    // Bind registers it later, and from then on listen registers at once.
    EXPECT_FALSE(server->hasEventEntry(CString("changed")));
    target.bind(holder, CString("ui.knob"), CString(), nullptr, CString());
    EXPECT_EQ(listenings("changed", "ui.knob"), 1);
    target.listen(CString("moved"), CString("on-other"));
    EXPECT_EQ(listenings("moved", "ui.knob"), 1);
    ASSERT_EQ(send(knob, "changed"), 0);
    ASSERT_EQ(send(knob, "moved"), 0);
    EXPECT_EQ(journal().take(), (Lines{"ui.holder:on-event", "ui.holder:on-other"}));
}

TEST_F(TargetTest, AttributeNamesTheTargetAtEveryGetWhileListeningsWaitForTheNextBind)
{
    CListener* dial = listener(ui, "dial");
    ASSERT_EQ(holder->setAttribute(CString("target"), CString("ui.knob"), true), 0);
    CTarget<CListener*> target;
    target.listen(CString("changed"), CString("on-event"));
    target.bindByAttr(holder, CString("target"), CString("on-change"), nullptr);
    EXPECT_EQ(target.getObjectName(), CString("ui.knob"));
    EXPECT_EQ(target.get(), knob);

    ASSERT_EQ(holder->setAttribute(CString("target"), CString("ui.dial"), true), 0);
    journal().take();
    // The attribute is read again at each get, so the new name works without a new bind.
    EXPECT_EQ(target.get(), dial);
    EXPECT_EQ(journal().take(), Lines{"ui.holder:on-change"});
    // Until the next bind the two sides differ: get returns dial, while events still arrive from
    // knob.
    EXPECT_EQ(listenings("changed", "ui.knob"), 1);
    EXPECT_EQ(listenings("changed", "ui.dial"), 0);

    // Rebinding moves the listenings: the old name's go before the new name's come.
    target.bindByAttr(holder, CString("target"), CString("on-change"), nullptr);
    EXPECT_EQ(listenings("changed", "ui.knob"), 0);
    EXPECT_EQ(listenings("changed", "ui.dial"), 1);
    EXPECT_EQ(target.getBoundName(), CString("ui.dial"));
}

// The former holder made the listenings, so the former holder must withdraw them: otherwise it
// keeps being called for a reference it no longer holds.
TEST_F(TargetTest, RebindingToAnotherHolderMovesTheListenings)
{
    CListener* second = listener(ui, "second");
    CTarget<CListener*> target;
    target.listen(CString("changed"), CString("on-event"));
    target.bind(holder, CString("ui.knob"), CString(), nullptr, CString());
    ASSERT_EQ(listenings("changed", "ui.knob"), 1);
    target.bind(second, CString("ui.knob"), CString(), nullptr, CString());
    // The count is 1 whether the listening moved or merely stayed with the old holder. The send
    // below decides it: "on-event" must reach ui.second, and the first holder must not have been
    // called.
    EXPECT_EQ(listenings("changed", "ui.knob"), 1);
    journal().take();
    ASSERT_EQ(send(knob, "changed"), 0);
    EXPECT_EQ(journal().take(), Lines{"ui.second:on-event"});
    EXPECT_EQ(holder->calls, 0);
    // And back to the first.
    target.bind(holder, CString("ui.knob"), CString(), nullptr, CString());
    ASSERT_EQ(send(knob, "changed"), 0);
    EXPECT_EQ(journal().take(), Lines{"ui.holder:on-event"});
    target.reset();
    EXPECT_EQ(listenings("changed", "ui.knob"), 0);
}

TEST_F(TargetTest, ReferencesWithTheSameConfigurationCompareEqual)
{
    CTarget<CObject*> a;
    CTarget<CObject*> b;
    a.bind(holder, CString("ui.knob"), CString("on-change"), nullptr, CString());
    b.bind(holder, CString("ui.knob"), CString("on-change"), nullptr, CString());
    // Gives a a resolved object while b has none. The comparison looks at the configuration only,
    // so they still count as equal.
    a.get();
    EXPECT_TRUE(a == b);
    b.setRequired(true);
    EXPECT_FALSE(a == b);
    b.bind(holder, CString("ui.knob"), CString("on-change"), knob, CString());
    EXPECT_FALSE(a == b);
    b.bind(holder, CString("ui.dial"), CString("on-change"), nullptr, CString());
    EXPECT_FALSE(a == b);
    // Both references now name their target through the attribute and are equal again, so the
    // required flag set on b above has not survived the bindings since.
    b.bindByAttr(holder, CString("target"), CString("on-change"), nullptr);
    a.bindByAttr(holder, CString("target"), CString("on-change"), nullptr);
    EXPECT_TRUE(a == b);
}

TEST_F(TargetTest, DestroyingACopyLeavesTheSourcesListenings)
{
    CTarget<CListener*> source;
    source.listen(CString("changed"), CString("on-event"));
    source.bind(holder, CString("ui.knob"), CString("on-change"), nullptr, CString());
    journal().take();
    {
        CTarget<CListener*> copy(source);
        EXPECT_TRUE(copy == source);
        // The copy takes over the configuration but registers nothing, so its listen path is empty
        // although it compares equal.
        EXPECT_TRUE(copy.getListenPath().isEmpty());
        EXPECT_EQ(copy.get(), knob);
        journal().take();
    }
    // The copy has been destroyed by now. Had it believed that it owned the listening, the count
    // would be 0 and the source would no longer hear its events.
    EXPECT_EQ(listenings("changed", "ui.knob"), 1);
    ASSERT_EQ(send(knob, "changed"), 0);
    EXPECT_EQ(journal().take(), Lines{"ui.holder:on-event"});

    // Destroying the source withdraws them.
    source.reset();
    EXPECT_EQ(listenings("changed", "ui.knob"), 0);
}

TEST_F(TargetTest, AssignmentWithdrawsOwnListeningsAndTakesNone)
{
    CListener* dial = listener(ui, "dial");
    CTarget<CListener*> source;
    source.listen(CString("changed"), CString("on-event"));
    source.bind(holder, CString("ui.knob"), CString(), nullptr, CString());
    {
        CTarget<CListener*> other;
        other.listen(CString("moved"), CString("on-other"));
        other.bind(holder, CString("ui.dial"), CString(), nullptr, CString());
        EXPECT_EQ(listenings("moved", "ui.dial"), 1);
        // The target of an assignment first gives up its own listening on ui.dial, then takes the
        // source's configuration without the source's listening. It resolves to knob from here on.
        other = source;
        EXPECT_EQ(listenings("moved", "ui.dial"), 0);
        EXPECT_TRUE(other == source);
        EXPECT_EQ(other.get(), knob);
    }
    EXPECT_EQ(listenings("changed", "ui.knob"), 1);
    (void)dial;
}

TEST_F(TargetTest, ResetWithdrawsTheListeningsAndKeepsTheBoundName)
{
    CTarget<CListener*> target;
    target.listen(CString("changed"), CString("on-event"));
    target.listen(CString("moved"), CString("on-other"));
    target.bindRequired(holder, CString("ui.knob"), CString("on-change"), nullptr, CString());
    ASSERT_EQ(target.get(), knob);
    journal().take();
    target.reset();
    EXPECT_EQ(listenings("changed", "ui.knob"), 0);
    EXPECT_EQ(listenings("moved", "ui.knob"), 0);
    // The bound name is the one thing kept. Holder, required flag and recorded events are cleared,
    // so a later bind has no listenings to register unless listen is called again.
    EXPECT_EQ(target.getBoundName(), CString("ui.knob"));
    EXPECT_EQ(target.getHolder(), nullptr);
    EXPECT_FALSE(target.isRequired());
    EXPECT_TRUE(target.getEvents().isEmpty());
    // Unbound again: no log, since reset cleared the required flag.
    EXPECT_EQ(target.get(), nullptr);
    EXPECT_TRUE(console.take().empty());
    EXPECT_TRUE(journal().take().empty());
}

TEST_F(TargetTest, DestructionWithdrawsTheListenings)
{
    {
        CTarget<CObject*> target;
        target.listen(CString("changed"), CString("on-event"));
        target.bind(holder, CString("ui.knob"), CString(), nullptr, CString());
        EXPECT_EQ(listenings("changed", "ui.knob"), 1);
    }
    EXPECT_EQ(listenings("changed", "ui.knob"), 0);
}

TEST_F(TargetTest, MissingTargetThroughUseIsAnErrorAfterTheLogLines)
{
    CTarget<CListener*> target;
    target.bind(holder, CString("ui.none"), CString(), nullptr, CString());
    // Starts as a valid pointer, so the null afterwards proves that a failing use overwrites its
    // output argument and leaves no stale object in it.
    CListener* found = knob;
    const Lines lines = errorLines(target.use(found));
    EXPECT_EQ(found, nullptr);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0], "Target object 'ui.none' not found.");
    EXPECT_TRUE(startsWith(lines[1], "Sources/Core/CTarget( "));
    // The source line ends with the holder's full name, which tells whose reference failed.
    EXPECT_TRUE(endsWith(lines[1], " ) // ui.holder"));
    EXPECT_EQ(console.take(), (Lines{"NULL pointer usage detected!", "Owner: ui.holder", "ObjectName: ui.none"}));

    target.bind(holder, CString("ui.knob"), CString(), nullptr, CString());
    EXPECT_EQ(target.use(found), 0);
    EXPECT_EQ(found, knob);
    EXPECT_TRUE(console.take().empty());
}

TEST_F(TargetTest, RelativePathsResolveAgainstTheHolder)
{
    CListener* inner = listener(holder, "inner");
    CTarget<CListener*> target;
    target.listen(CString("changed"), CString("on-event"));
    target.bind(holder, CString(".inner"), CString(), nullptr, CString());
    EXPECT_EQ(target.get(), inner);
    // The leading dot is resolved against the holder at bind, so ".inner" becomes
    // "ui.holder.inner". The listening is made under that full name, and the event sent by inner
    // arrives.
    EXPECT_EQ(target.getListenPath(), CString("ui.holder.inner"));
    ASSERT_EQ(send(inner, "changed"), 0);
    EXPECT_EQ(journal().take(), Lines{"ui.holder:on-event"});
}

} // namespace
} // namespace lumo::evtest
