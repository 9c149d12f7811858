// Sending through the notify server: calls inside the send for listeners on the sending
// thread, bridged delivery for forced sends and other threads, listeners without a bridge,
// changes of the listener tables during a delivery, nested sends and failing handlers.
#include "TestEventFixture.h"

#include <algorithm>

#include "CObjectEventBridge.h"
#include "CObjectEventBridgeHandler.h"

#include <thread>

namespace lumo::evtest {
namespace {

using Lines = std::vector<std::string>;

TEST_F(EventTest, SameThreadListenerIsCalledInsideTheSend)
{
    CObject* sender = add(ui, "test:plain", "knob");
    CListener* a = listener(ui, "a");
    listen(a, sender, "changed");

    CObject::CAttributeMap params;
    params[CString("value")] = 7;
    // Not forced and on the bridge's own thread, so the handler runs before sendEvent() returns.
    // The caller's map gains only the sender and the event name.
    ASSERT_EQ(sender->sendEvent(CString("changed"), params, false), 0);

    EXPECT_EQ(journal().take(), Lines{"ui.a:on-event"});
    EXPECT_EQ(a->lastSender, "ui.knob");
    EXPECT_EQ(a->lastEventName, "changed");
    // Called directly: no listener keys were added for it.
    EXPECT_EQ(a->lastListener, "<none>");
    EXPECT_EQ(textParam(params, "sender"), "ui.knob");
    EXPECT_EQ(textParam(params, "event-name"), "changed");
    EXPECT_EQ(textParam(params, "value"), "7");
    EXPECT_EQ(loop.pump(), 0);
    EXPECT_TRUE(journal().take().empty());
}

TEST_F(EventTest, ListenerWithoutBridgeIsNeverCalled)
{
    // Outside "ui": an object of a tree without a bridge, like an audio tree.
    CObject* sender = add(root, "test:plain", "engine");
    CListener* a = listener(root, "a");
    listen(a, sender, "changed");
    // Registering needs no bridge; it is the delivery that passes over a listener without one.
    EXPECT_EQ(listenerCount("changed", sender), 1);

    CObject::CAttributeMap params;
    EXPECT_EQ(sender->sendEvent(CString("changed"), params, false), 0);
    // params is not handed to this forced send, so the next check looks at the map of the unforced
    // call above.
    EXPECT_EQ(send(sender, "changed", true), 0);
    EXPECT_EQ(textParam(params, "listener"), "<none>");
    EXPECT_EQ(loop.pump(), 0);
    EXPECT_TRUE(journal().take().empty());
    EXPECT_EQ(a->calls, 0);
}

TEST_F(EventTest, SendingAnEventNobodyListensToLeavesTheMapAlone)
{
    CObject* sender = add(ui, "test:plain", "knob");
    CObject::CAttributeMap params;
    // Nobody listens to this event at all, so not even the names are set; once someone listens to
    // it, even from another sender, they are.
    EXPECT_EQ(sender->sendEvent(CString("unheard"), params, false), 0);
    EXPECT_TRUE(params.isEmpty());

    // The event has an entry, but not for this sender: the names are set, nothing is called.
    CListener* a = listener(ui, "a");
    listen(a, "ui.elsewhere", "unheard");
    EXPECT_EQ(sender->sendEvent(CString("unheard"), params, false), 0);
    EXPECT_EQ(textParam(params, "sender"), "ui.knob");
    EXPECT_EQ(textParam(params, "event-name"), "unheard");
    EXPECT_EQ(a->calls, 0);
}

TEST_F(EventTest, ListeningIsByNameAndReachesAnObjectCreatedLater)
{
    CListener* a = listener(ui, "a");
    // Registered before the object exists. The listening goes by the full name, which the later
    // object then matches.
    listen(a, "ui.later", "ready");
    CObject* later = add(ui, "test:plain", "later");
    ASSERT_EQ(send(later, "ready"), 0);
    EXPECT_EQ(journal().take(), Lines{"ui.a:on-event"});

    // Listening to itself works too.
    listen(a, a, "self");
    ASSERT_EQ(send(a, "self"), 0);
    EXPECT_EQ(journal().take(), Lines{"ui.a:on-event"});
}

TEST_F(EventTest, SecondListeningToTheSameEventKeepsTheFirstHandler)
{
    CObject* sender = add(ui, "test:plain", "knob");
    CListener* a = listener(ui, "a");
    listen(a, sender, "changed", "on-plain");
    // The same listener, sender and event again: the entry is neither replaced nor doubled, so one
    // send gives one call, to on-plain.
    listen(a, sender, "changed", "on-event");
    ASSERT_EQ(send(sender, "changed"), 0);
    EXPECT_EQ(journal().take(), Lines{"ui.a:on-plain"});
}

TEST_F(EventTest, UnknownHandlerNameIsLoggedAndNotRegistered)
{
    CObject* sender = add(ui, "test:plain", "knob");
    CListener* a = listener(ui, "a");
    // The name is looked up when listening starts, so a wrong one shows in the log here and leaves
    // no entry; later sends succeed without a call.
    listen(a, sender, "changed", "on-missing");
    EXPECT_EQ(console.take(), Lines{"Event handler 'on-missing' not found in listenObject(). // ui.a"});
    EXPECT_EQ(listenerCount("changed", sender), 0);
    ASSERT_EQ(send(sender, "changed"), 0);
    EXPECT_TRUE(journal().take().empty());
}

TEST_F(EventTest, UnlistenStopsOneListening)
{
    CObject* sender = add(ui, "test:plain", "knob");
    CListener* a = listener(ui, "a");
    listen(a, sender, "changed");
    listen(a, sender, "moved", "on-other");
    // A listening is identified by sender and event together, so the one for "moved" stays.
    a->unlistenObject(sender->getFullName(), CString("changed"));
    EXPECT_EQ(listenerCount("changed", sender), 0);
    EXPECT_EQ(listenerCount("moved", sender), 1);
    ASSERT_EQ(send(sender, "changed"), 0);
    ASSERT_EQ(send(sender, "moved"), 0);
    EXPECT_EQ(journal().take(), Lines{"ui.a:on-other"});
    // Unknown sender or event: nothing happens.
    a->unlistenObject(CString("ui.nobody"), CString("moved"));
    a->unlistenObject(sender->getFullName(), CString("never"));
    EXPECT_EQ(listenerCount("moved", sender), 1);
}

// Two listeners of one sender; "first" is the one the delivery calls first (key order).
class TwoListeners : public EventTest {
protected:
    // Finds the delivery order by a trial send instead of assuming it: the first journal line
    // decides which of a and b is first. take() leaves the journal empty for the test itself.
    void SetUp() override
    {
        EventTest::SetUp();
        sender = add(ui, "test:plain", "knob");
        CListener* a = listener(ui, "a");
        CListener* b = listener(ui, "b");
        listen(a, sender, "changed");
        listen(b, sender, "changed");
        ASSERT_EQ(send(sender, "changed"), 0);
        const Lines order = journal().take();
        ASSERT_EQ(order.size(), 2u);
        first = order[0] == "ui.a:on-event" ? a : b;
        second = first == a ? b : a;
        firstName = str(first->getFullName()) + ":on-event";
        secondName = str(second->getFullName()) + ":on-event";
    }

    CObject* sender = nullptr;
    CListener* first = nullptr;
    CListener* second = nullptr;
    std::string firstName, secondName;
};

TEST_F(TwoListeners, UnlistenDuringDeliveryStopsThePendingCall)
{
    CListener* other = second;
    CObject* knob = sender;
    // Runs while the call to the second listener is still pending. The delivery has to check each
    // call again before making it, not just walk the list it started with.
    first->action = [other, knob](CListener*, CObject::CAttributeMap&) {
        other->unlistenObject(knob->getFullName(), CString("changed"));
        return 0L;
    };
    ASSERT_EQ(send(sender, "changed"), 0);
    EXPECT_EQ(journal().take(), Lines{firstName});
    EXPECT_EQ(listenerCount("changed", sender), 1);
}

TEST_F(TwoListeners, UnlistenFromAnotherSenderKeepsThePendingCallOfThisOne)
{
    // The second listener hears the same event of two senders with the same handler; dropping
    // the other sender during this delivery must not cost it this sender's call.
    add(ui, "test:plain", "other");
    // The same listener, event and handler as for knob, so only the sender distinguishes the two
    // entries. A check of the pending call that ignored the sender would drop it wrongly.
    listen(second, "ui.other", "changed");
    CListener* other = second;
    first->action = [other](CListener*, CObject::CAttributeMap&) {
        other->unlistenObject(CString("ui.other"), CString("changed"));
        return 0L;
    };
    ASSERT_EQ(send(sender, "changed"), 0);
    EXPECT_EQ(journal().take(), (Lines{firstName, secondName}));
    EXPECT_EQ(server->getListenerCount(CString("changed"), CString("ui.other")), 0);
}

TEST_F(TwoListeners, UnlistenOfAListenerAlreadyCalledChangesNothingForThisDelivery)
{
    CListener* done = first;
    CObject* knob = sender;
    // Drops a listener whose call has already been made: both names appear in this delivery, and
    // only the second in the next.
    second->action = [done, knob](CListener*, CObject::CAttributeMap&) {
        done->unlistenObject(knob->getFullName(), CString("changed"));
        return 0L;
    };
    ASSERT_EQ(send(sender, "changed"), 0);
    EXPECT_EQ(journal().take(), (Lines{firstName, secondName}));
    ASSERT_EQ(send(sender, "changed"), 0);
    EXPECT_EQ(journal().take(), Lines{secondName});
}

TEST_F(TwoListeners, ListenerAddedDuringDeliveryIsCalledFromTheNextSend)
{
    CListener* late = listener(ui, "late");
    CObject* knob = sender;
    first->action = [late, knob](CListener*, CObject::CAttributeMap&) {
        // The new entry may come before or after the current one in key order; either way it must
        // wait for the next send.
        late->listenObject(knob->getFullName(), CString("changed"), CString("on-event"));
        return 0L;
    };
    ASSERT_EQ(send(sender, "changed"), 0);
    EXPECT_EQ(journal().take(), (Lines{firstName, secondName}));
    // Cleared so that the next send does not register late again. Its place in the order is not
    // known, so only the number of calls is checked.
    first->action = nullptr;
    ASSERT_EQ(send(sender, "changed"), 0);
    EXPECT_EQ(journal().take().size(), 3u);
}

TEST_F(TwoListeners, NestedSendOfTheSameEventCompletesFirst)
{
    CObject* knob = sender;
    int depth = 0;
    first->action = [knob, &depth](CListener*, CObject::CAttributeMap&) {
        // The nested send calls this handler too; without this stop it would send again without
        // end. The nested run calls first and second, and only then does the outer one go on to
        // second, which gives the six journal lines.
        if (depth > 0)
            return 0L;
        ++depth;
        journal().add("nested send");
        const long error = knob->sendEvent(CString("changed"), false);
        journal().add("nested send done");
        return error;
    };
    ASSERT_EQ(send(sender, "changed"), 0);
    EXPECT_EQ(journal().take(),
              (Lines{firstName, "nested send", firstName, secondName, "nested send done", secondName}));
}

TEST_F(TwoListeners, FailingHandlerStopsTheDeliveryWithPositionLines)
{
    first->action = [](CListener*, CObject::CAttributeMap&) { return testError("@x Handler refused."); };
    // Four lines: the message and its position from testError(), one position line from the server
    // without an object, and one from the sender with its name.
    const Lines lines = errorLines(send(sender, "changed"));
    EXPECT_EQ(journal().take(), Lines{firstName});
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(lines[0], "Handler refused.");
    EXPECT_TRUE(startsWith(lines[1], "Tests/Core/TestEvents( "));
    EXPECT_TRUE(startsWith(lines[2], "Sources/Core/CNotifyServer( ")) << lines[2];
    EXPECT_TRUE(endsWith(lines[2], " )")) << lines[2];
    EXPECT_TRUE(startsWith(lines[3], "Sources/Core/CObject( ")) << lines[3];
    EXPECT_TRUE(endsWith(lines[3], " ) // ui.knob")) << lines[3];

    // The failure ended only that delivery.
    first->action = nullptr;
    ASSERT_EQ(send(sender, "changed"), 0);
    EXPECT_EQ(journal().take(), (Lines{firstName, secondName}));
}

TEST_F(TwoListeners, ListenerReleasedByAnEarlierHandlerIsNotCalled)
{
    CListener* doomed = second;
    // The second listener is released while its call is pending, and the delivery must not reach
    // for it. The listening is removed first, while the object still exists.
    first->action = [doomed](CListener*, CObject::CAttributeMap&) {
        doomed->unlistenObject(CString("ui.knob"), CString("changed"));
        doomed->release();
        return 0L;
    };
    ASSERT_EQ(send(sender, "changed"), 0);
    EXPECT_EQ(journal().take(), Lines{firstName});
}

// Owns a bridge that refuses every event, on a thread other than the sender's.
class CRefusingBridgeOwner : public CObjectEventBridgeHandler {
public:
    class CRefusingBridge : public CObjectEventBridge {
    public:
        // Refuses whatever it is given by returning an error chain, which the server then has to
        // log.
        long bridgeEvent(const CMap<CString, CAttribute>&) override { return testError("@x Bridge refused."); }
    };

    static CObject* create() { return new CRefusingBridgeOwner; }
    ~CRefusingBridgeOwner() override { delete refusing; }

    // Stores the id of another thread as the bridge's, so events for listeners below this object
    // go to the bridge, although the test itself sends from one thread. join() makes sure that the
    // id is written before anyone reads it.
    void useOtherThread()
    {
        ownEventBridge(refusing);
        std::thread other([this] { bridgeThread = pthread_self(); });
        other.join();
    }

private:
    CRefusingBridge* refusing = new CRefusingBridge;
};

// A bridge that cannot take the event costs the other listeners nothing: it is logged once, however
// many listeners sit below it, and every handler near the sender still runs.
TEST_F(EventTest, FailingBridgeIsLoggedOnceAndTheHandlersStillRun)
{
    // Static because the creator entry stores its address and the object built from it stays in
    // the tree after this function returns.
    static CObjectHandlers handlers;
    CObject::registerHandlers(handlers);
    CObject::Creators[CString("test:refusing")] = CObject::CObjectCreator{&CRefusingBridgeOwner::create, &handlers};
    auto* far = dynamic_cast<CRefusingBridgeOwner*>(add(root, "test:refusing", "far"));
    // The type name is needed only for the add() above; taken out again at once, it cannot show up
    // in other tests.
    CObject::Creators.erase(CString("test:refusing"));
    ASSERT_NE(far, nullptr);
    far->useOtherThread();

    CObject* sender = add(ui, "test:plain", "knob");
    for (const char* name : {"a", "b", "c", "d"})
        listen(listener(ui, name), sender, "changed");
    // Two listeners that share the one refusing bridge; a report for each would log two chains of
    // three lines, 6 instead of 3.
    for (const char* name : {"x", "y"})
        listen(listener(far, name), sender, "changed");
    console.take();

    // A refusal by the bridge is not returned to the sender, in contrast to the error of a handler
    // called directly.
    EXPECT_EQ(send(sender, "changed"), 0);
    const Lines logged = console.take();
    ASSERT_EQ(logged.size(), 3u) << ::testing::PrintToString(logged);
    EXPECT_EQ(logged[0], "Bridge refused.");
    EXPECT_TRUE(startsWith(logged[1], "Tests/Core/TestEvents( "));
    EXPECT_TRUE(startsWith(logged[2], "Sources/Core/CNotifyServer( "));
    EXPECT_TRUE(endsWith(logged[2], " )"));
    Lines heard = journal().take();
    // Sorted because the calls come in key order, which this test does not rely on.
    std::sort(heard.begin(), heard.end());
    EXPECT_EQ(heard, (Lines{"ui.a:on-event", "ui.b:on-event", "ui.c:on-event", "ui.d:on-event"}));
}

TEST_F(EventTest, ObjectOfATreeWithoutServerSendsAndRegistersNothing)
{
    // A tree of its own, started without a server. The fixture's tree does not contain it, so the
    // keeper has to release it.
    CObject* loose = new CObject;
    loose->initRoot(nullptr);
    CObjectKeeper<CObject*> keeper(loose);
    CObject* child = add(loose, "test:listener", "child");
    EXPECT_EQ(loose->getNotifyId(), -1);
    EXPECT_EQ(child->getNotifyId(), -1);
    EXPECT_EQ(child->getNotifyServerId(), 0);
    listen(child, child, "changed");
    CObject::CAttributeMap params;
    EXPECT_EQ(child->sendEvent(CString("changed"), params, false), 0);
    EXPECT_TRUE(params.isEmpty());
    EXPECT_TRUE(journal().take().empty());
}

TEST_F(EventTest, SerialsAreNumberedPerServer)
{
    // Serials count up from 0 in the order of creation, so the root holds 0, ui 1 and the next
    // object 2. That makes 0 a valid serial; an object without a server has -1.
    EXPECT_EQ(root->getNotifyId(), 0);
    EXPECT_EQ(ui->getNotifyId(), 1);
    CObject* a = add(ui, "test:plain", "a");
    EXPECT_EQ(a->getNotifyId(), 2);
    EXPECT_EQ(a->getNotifyServerId(), server->getId());
}

} // namespace
} // namespace lumo::evtest
