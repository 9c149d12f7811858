// Running handlers by name, and everything that goes through the event bridge: runs posted to
// the bridge's thread, release on the bridge's thread, the serial check that drops events for
// replaced objects, errors of bridged handlers and the bridge's teardown.
#include "TestEventFixture.h"

namespace lumo::evtest {
namespace {

using Lines = std::vector<std::string>;

// ---- runEvent ----

TEST_F(EventTest, RunEventCallsTheHandlerWithTheCallersMap)
{
    CListener* a = listener(ui, "a");
    // Runs inside the handler and writes to the caller's own map; the returned 0 is the handler's
    // error code, success.
    a->action = [](CListener*, CObject::CAttributeMap& params) {
        params[CString("answer")] = 42;
        return 0L;
    };
    CObject::CAttributeMap params;
    params[CString("sender")].assignOptimal(CString("someone"));
    ASSERT_EQ(a->runEvent(CString("on-event"), params), 0);
    EXPECT_EQ(journal().take(), Lines{"ui.a:on-event"});
    EXPECT_EQ(a->lastSender, "someone");
    // Nothing is added by the run itself; what the handler wrote, the caller sees.
    EXPECT_EQ(textParam(params, "event-name"), "<none>");
    EXPECT_EQ(textParam(params, "answer"), "42");
    // Nothing was queued: runEvent() calls the handler directly, without the bridge.
    EXPECT_EQ(loop.pump(), 0);
}

TEST_F(EventTest, RunEventWithoutParametersPassesAnEmptyMap)
{
    CListener* a = listener(ui, "a");
    // -1 tells a handler that was never called from one that got an empty map.
    int seen = -1;
    a->action = [&seen](CListener*, CObject::CAttributeMap& params) {
        seen = params.getCount();
        return 0L;
    };
    ASSERT_EQ(a->runEvent(CString("on-event")), 0);
    EXPECT_EQ(seen, 0);
}

TEST_F(EventTest, PlainHandlerLeavesTheMapUntouched)
{
    CListener* a = listener(ui, "a");
    CObject::CAttributeMap params;
    params[CString("x")] = 1;
    ASSERT_EQ(a->runEvent(CString("on-plain"), params), 0);
    EXPECT_EQ(journal().take(), Lines{"ui.a:on-plain"});
    EXPECT_EQ(params.getCount(), 1);
}

TEST_F(EventTest, RunEventOfAnUnknownNameIsAnError)
{
    CListener* a = listener(ui, "a");
    // Sending an event nobody hears succeeds, but running a handler that does not exist is an
    // error: one message line and one position line naming the object.
    const Lines lines = errorLines(a->runEvent(CString("no-such-event")));
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0], "Unknown event 'no-such-event'.");
    EXPECT_TRUE(startsWith(lines[1], "Sources/Core/CObject( "));
    EXPECT_TRUE(endsWith(lines[1], " ) // ui.a"));
    // A handler only a base class registered is found.
    EXPECT_EQ(a->runEvent(CString("release-child-bridged")), 0);
}

TEST_F(EventTest, RunEventPassesAHandlerErrorUp)
{
    CListener* a = listener(ui, "a");
    a->action = [](CListener*, CObject::CAttributeMap&) { return testError("@x Nope."); };
    const Lines lines = errorLines(a->runEvent(CString("on-event")));
    // The message, the position line of testError(), and the one runEvent() adds with the name of
    // the listener.
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0], "Nope.");
    EXPECT_TRUE(endsWith(lines[2], " ) // ui.a"));
}

// ---- Forced sends ----

TEST_F(EventTest, ForcedSendIsDeliveredOnlyAfterPump)
{
    CObject* timer = add(ui, "test:plain", "timer");
    CListener* a = listener(ui, "a");
    listen(a, timer, "tick");

    CObject::CAttributeMap params;
    // The third argument forces the event through the bridge, even though the listener could be
    // called directly on this thread.
    ASSERT_EQ(timer->sendEvent(CString("tick"), params, true), 0);
    EXPECT_TRUE(journal().peek().empty());
    EXPECT_EQ(ui->getBridge()->getPendingCount(), 1);
    // The caller's map keeps the keys of the bridged listener.
    EXPECT_EQ(textParam(params, "listener"), "ui.a");
    EXPECT_EQ(textParam(params, "listener-id"), std::to_string(a->getNotifyId()));
    EXPECT_EQ(textParam(params, "listener-proc"), "on-event");

    // pump() counts the loop tasks it ran, not the events: two events queued before the same pass
    // also give 1, as later tests show.
    EXPECT_EQ(loop.pump(), 1);
    EXPECT_EQ(journal().take(), Lines{"ui.a:on-event"});
    EXPECT_EQ(a->lastSender, "ui.timer");
    EXPECT_EQ(a->lastListener, "ui.a");
    EXPECT_EQ(a->lastListenerProc, "on-event");
    EXPECT_EQ(ui->getBridge()->getPendingCount(), 0);
}

TEST_F(EventTest, SendingFromOutsideTheTreeGoesThroughTheBridge)
{
    CObject* dialog = add(ui, "test:plain", "dialog");
    CListener* a = listener(ui, "a");
    listen(a, dialog, "file-chosen");
    const int id = root->getNotifyServerId();

    CObject::CAttributeMap params;
    params[CString("path")].assignOptimal(CString("/tmp/x.cpf"));
    ASSERT_EQ(CNotifyServer::sendEventToServer(id, CString("ui.dialog"), CString("file-chosen"), params), 0);
    // Forced: nothing runs until the loop does.
    EXPECT_TRUE(journal().peek().empty());
    EXPECT_EQ(loop.pump(), 1);
    EXPECT_EQ(journal().take(), Lines{"ui.a:on-event"});
    EXPECT_EQ(a->lastSender, "ui.dialog");

    // With the tree gone the number finds no server. The send still returns success, adds no keys
    // to the map and queues nothing.
    rootKeeper.reset();
    CObject::CAttributeMap later;
    EXPECT_EQ(CNotifyServer::sendEventToServer(id, CString("ui.dialog"), CString("file-chosen"), later), 0);
    EXPECT_TRUE(later.isEmpty());
    EXPECT_EQ(loop.pump(), 0);
}

// ---- runEventBridged ----

TEST_F(EventTest, RunEventBridgedRunsLaterOnTheBridgeThread)
{
    CListener* a = listener(ui, "a");
    CObject::CAttributeMap params;
    params[CString("payload")].assignOptimal(CString("p"));
    std::string payload;
    a->action = [&payload](CListener*, CObject::CAttributeMap& p) {
        payload = textParam(p, "payload");
        return 0L;
    };
    // The handler finds the sender, listener, id and handler name among its parameters; the
    // caller's own key travels along with them.
    a->runEventBridged(CString("origin"), CString("on-event"), params);
    EXPECT_TRUE(journal().peek().empty());
    EXPECT_EQ(loop.pump(), 1);
    EXPECT_EQ(journal().take(), Lines{"ui.a:on-event"});
    EXPECT_EQ(a->lastSender, "origin");
    EXPECT_EQ(a->lastListener, "ui.a");
    EXPECT_EQ(a->lastListenerId, std::to_string(a->getNotifyId()));
    EXPECT_EQ(a->lastListenerProc, "on-event");
    EXPECT_EQ(payload, "p");
}

TEST_F(EventTest, RunEventBridgedWithoutBridgeDoesNothing)
{
    // Placed under root, outside ui, so no bridge is found above it.
    CListener* a = listener(root, "a");
    CObject::CAttributeMap params;
    a->runEventBridged(CString("origin"), CString("on-event"), params);
    EXPECT_TRUE(params.isEmpty());
    EXPECT_EQ(loop.pump(), 0);
    EXPECT_TRUE(journal().take().empty());
}

TEST_F(EventTest, BridgedHandlerErrorIsLoggedAndLaterEventsStillRun)
{
    CListener* a = listener(ui, "a");
    CListener* b = listener(ui, "b");
    // The error has no caller to return to, because the handler runs from the loop. It has to end
    // in the log, and b's event behind it must still run.
    a->action = [](CListener*, CObject::CAttributeMap&) { return testError("@x Bridged handler refused."); };
    CObject::CAttributeMap params;
    a->runEventBridged(CString("s"), CString("on-event"), params);
    CObject::CAttributeMap other;
    b->runEventBridged(CString("s"), CString("on-event"), other);
    loop.pump();
    EXPECT_EQ(journal().take(), (Lines{"ui.a:on-event", "ui.b:on-event"}));
    const Lines logged = console.take();
    // Only the first line and the last two are checked: the handler's message, then the bridge
    // object's position line naming ui, then the bridge's own. The number of lines between them is
    // left open.
    ASSERT_GE(logged.size(), 4u);
    EXPECT_EQ(logged[0], "Bridged handler refused.");
    EXPECT_TRUE(startsWith(logged[logged.size() - 2], "Sources/Core/CObjectEventBridgeHandler( "));
    EXPECT_TRUE(endsWith(logged[logged.size() - 2], " ) // ui"));
    EXPECT_TRUE(startsWith(logged.back(), "Sources/Core/CUIEventBridge( "));
}

// ---- Replaced and released listeners ----

TEST_F(EventTest, BridgedEventForAReplacedObjectIsDropped)
{
    CObject* timer = add(ui, "test:plain", "timer");
    CListener* a = listener(ui, "a");
    listen(a, timer, "tick");
    ASSERT_EQ(send(timer, "tick", true), 0);
    ASSERT_EQ(ui->getBridge()->getPendingCount(), 1);

    // Read before the release, as a must not be used afterwards.
    const int oldSerial = a->getNotifyId();
    a->unlistenObject(timer->getFullName(), CString("tick"));
    a->release();
    // Takes the same full name, so a lookup by name alone would hand it the old event; only the
    // serial that travels with the event tells the two apart.
    CListener* replacement = listener(ui, "a");
    ASSERT_EQ(str(replacement->getFullName()), "ui.a");
    ASSERT_NE(replacement->getNotifyId(), oldSerial);

    // The loop task still runs, hence 1, but it calls no handler.
    EXPECT_EQ(loop.pump(), 1);
    EXPECT_TRUE(journal().take().empty());
    EXPECT_EQ(replacement->calls, 0);
}

TEST_F(EventTest, BridgedEventForAReleasedObjectIsDropped)
{
    CListener* a = listener(ui, "a");
    CObject::CAttributeMap params;
    a->runEventBridged(CString("s"), CString("on-event"), params);
    // Here no new object takes over the name, so the event finds nobody at all.
    a->release();
    EXPECT_EQ(loop.pump(), 1);
    EXPECT_TRUE(journal().take().empty());
}

TEST_F(EventTest, ReleaseBridgedReleasesOnTheBridgeThread)
{
    CObject* panel = add(ui, "test:plain", "panel");
    CListener* a = listener(panel, "a");
    a->releaseBridged();
    // The request has only been queued: the child stays in place until the loop runs.
    ASSERT_EQ(panel->getChilds().getCount(), 1);
    EXPECT_EQ(panel->getChilds()[0], a);
    EXPECT_EQ(loop.pump(), 1);
    EXPECT_EQ(panel->getChilds().getCount(), 0);
    // Asking twice is harmless: the second run finds nothing.
    CListener* b = listener(panel, "b");
    b->releaseBridged();
    b->releaseBridged();
    // Both requests are handled by one loop task; the first releases b and the second must not
    // release it again.
    EXPECT_EQ(loop.pump(), 1);
    EXPECT_EQ(panel->getChilds().getCount(), 0);
}

TEST_F(EventTest, ReleaseBridgedWithoutBridgeOrParentDoesNothing)
{
    // root has no parent to release it from, and node has a parent but no bridge above it; both
    // calls leave the objects in place and queue nothing.
    root->releaseBridged();
    CObject* engine = add(root, "test:plain", "engine");
    CObject* node = add(engine, "test:plain", "node");
    node->releaseBridged();
    EXPECT_EQ(loop.pump(), 0);
    EXPECT_EQ(engine->getChilds().getCount(), 1);
}

TEST_F(EventTest, ReleasingTheBridgeObjectDropsQueuedEvents)
{
    CObject* timer = add(ui, "test:plain", "timer");
    CListener* a = listener(ui, "a");
    listen(a, timer, "tick");
    for (int i = 0; i < 3; ++i)
        ASSERT_EQ(send(timer, "tick", true), 0);
    a->unlistenObject(timer->getFullName(), CString("tick"));
    CUIEventBridge* bridge = ui->getBridge();
    // Three events are waiting, yet they share a single loop task, which is why pump() returns 1
    // below.
    ASSERT_EQ(bridge->getPendingCount(), 3);
    ui->release();
    ui = nullptr;
    // The queued loop task runs and finds nothing.
    EXPECT_EQ(loop.pump(), 1);
    EXPECT_TRUE(journal().take().empty());
}

TEST_F(EventTest, ReleasedBridgeObjectFilesNothingMore)
{
    CObject* timer = add(ui, "test:plain", "timer");
    CListener* a = listener(ui, "a");
    listen(a, timer, "tick");
    // releaseListeners of the bridge object comes before its children: sends reaching its
    // listeners meanwhile are dropped.
    ui->releaseListeners();
    EXPECT_FALSE(ui->getBridge()->isLive());
    // The send still succeeds and the listening was never removed; it is the bridge, no longer
    // live, that drops the event.
    ASSERT_EQ(send(timer, "tick", true), 0);
    EXPECT_EQ(ui->getBridge()->getPendingCount(), 0);
    EXPECT_EQ(loop.pump(), 0);
    EXPECT_TRUE(journal().take().empty());
}

TEST_F(EventTest, HandlerMayReleaseTheWholeBridgeDuringDelivery)
{
    CListener* a = listener(ui, "a");
    CListener* b = listener(ui, "b");
    // Refers to the fixture's own pointer, so the handler clears ui itself and the last check can
    // see it.
    CStdEventBridge*& bridgeObject = ui;
    a->action = [&bridgeObject](CListener*, CObject::CAttributeMap&) {
        bridgeObject->release();
        bridgeObject = nullptr;
        return 0L;
    };
    CObject::CAttributeMap p1, p2;
    a->runEventBridged(CString("s"), CString("on-event"), p1);
    // Queued behind a's event; when that handler releases ui, b and its event go with it, so one
    // journal line remains.
    b->runEventBridged(CString("s"), CString("on-event"), p2);
    EXPECT_EQ(loop.pump(), 1);
    EXPECT_EQ(journal().take(), Lines{"ui.a:on-event"});
    EXPECT_EQ(ui, nullptr);
}

// ---- The main loop of the bridge ----

TEST_F(EventTest, EventsBridgedByAHandlerRunInTheNextPass)
{
    CListener* a = listener(ui, "a");
    int runs = 0;
    a->action = [&runs](CListener* self, CObject::CAttributeMap&) {
        // The first two runs queue another, the third does not: the passes bring runs to 1, 2 and
        // 3, and the fourth pump() finds nothing. If new events joined the current pass, the first
        // pump() would already make all three runs.
        if (++runs < 3) {
            // This map ends with the handler, before the next pass, so the queued event cannot
            // rely on it.
            CObject::CAttributeMap again;
            self->runEventBridged(CString("s"), CString("on-event"), again);
        }
        return 0L;
    };
    CObject::CAttributeMap params;
    a->runEventBridged(CString("s"), CString("on-event"), params);
    EXPECT_EQ(loop.pump(), 1);
    EXPECT_EQ(runs, 1);
    EXPECT_EQ(loop.pump(), 1);
    EXPECT_EQ(runs, 2);
    EXPECT_EQ(loop.pump(), 1);
    EXPECT_EQ(runs, 3);
    EXPECT_EQ(loop.pump(), 0);
}

TEST_F(EventTest, BridgedEventsRunInTheOrderTheyWereBridged)
{
    std::vector<CListener*> listeners;
    // Created in reverse alphabetical order and bridged in two rounds, so neither sorting by name
    // nor grouping by listener could give the expected order.
    for (const char* name : {"d", "c", "b", "a"})
        listeners.push_back(listener(ui, name));
    for (int round = 0; round < 2; ++round)
        for (CListener* l : listeners) {
            CObject::CAttributeMap params;
            l->runEventBridged(CString("s"), CString("on-event"), params);
        }
    loop.pump();
    EXPECT_EQ(journal().take(), (Lines{"ui.d:on-event", "ui.c:on-event", "ui.b:on-event", "ui.a:on-event",
                                       "ui.d:on-event", "ui.c:on-event", "ui.b:on-event", "ui.a:on-event"}));
}

} // namespace
} // namespace lumo::evtest
