// The message road between an engine and its editors: client ids, queues, broadcast, the drain
// on the editor's timer, the hand-over through the event bridge and the lookups of both ends.
#include "ParamInterfaceFixture.h"

namespace lumo::msgtest {
namespace {

using testsupport::messageOf;
using testsupport::positionless;

using streamtest::bytesOf;

// Returns the buffer it was given, so a call can stand directly as the argument of
// sendDataToClient or of a CMemoryReader. The caller's buffer has to outlive that use.
CBuffer<unsigned char, 48>& fill(CBuffer<unsigned char, 48>& buffer, const Bytes& bytes)
{
    streamtest::fillBuffer(buffer, bytes);
    return buffer;
}

// "update-undo-history" with a position and no names: what the client shows as its position.
Bytes historyUpdate(int position)
{
    return ByteTable().text("update-undo-history").ints({ position, 1 }).text("Undo history start");
}

// Adds a record of what the editor's client saw. A test that wants it calls watchHistory() first;
// without that call positions stays empty whatever arrives.
class TransportTest : public ParamInterfaceTest {
protected:
    // The client positions heard at each "undo-history-changed", in order.
    evtest::CListener* watchHistory()
    {
        evtest::CListener* watcher = dynamic_cast<evtest::CListener*>(addInitialised(ui, "test:listener", "watcher", {}));
        // The position is read from the client when the event runs, not from the message, so an
        // entry shows that the update had already been applied by then.
        watcher->action = [this](evtest::CListener*, CObject::CAttributeMap&) {
            positions.push_back(client->getUndoHistoryPos());
            return 0L;
        };
        watcher->listenObject(client->getFullName(), CString("undo-history-changed"), CString("on-event"));
        return watcher;
    }

    // Grows over the whole test, so a test with several cases has to clear it before each one.
    std::vector<int> positions;
};

TEST_F(TransportTest, ClientIdsAreTheLowestFreeOnes)
{
    EXPECT_EQ(connector->getClientId(), 0);
    EXPECT_EQ(client->getClientId(), 0);
    CParamInterfaceClientConnectorUni* second = addConnector("second");
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(second->getClientId(), 1);
    // Frees id 1 while the fixture's own connector keeps id 0, which leaves a gap of exactly one
    // id to be reused below.
    second->release();

    // The released client's id is gone with its queue: a message for it stays the caller's.
    CBuffer<unsigned char, 48> message;
    const Bytes update = historyUpdate(3);
    baseConnector->sendDataToClient(1, fill(message, update));
    // A message that is accepted leaves its buffer empty, as the table in QueueingTable shows.
    // Unchanged bytes here mean that nobody took it.
    EXPECT_EQ(bytesOf(message), update);
    EXPECT_EQ(baseConnector->getQueuedCount(1), 0);

    CParamInterfaceClientConnectorUni* third = addConnector("third");
    ASSERT_NE(third, nullptr);
    EXPECT_EQ(third->getClientId(), 1) << "the id of the client that left";
    // Three connections were made in all, with the ids 0, 1 and 1 again, so the last id is 1 and
    // not 2.
    EXPECT_EQ(baseConnector->getLastClientId(), 1);
}

// Every id a client forms from its client id (x 65536 + a serial) stays a positive int, however
// many editors came and went.
TEST_F(TransportTest, ManyConnectionsKeepTheIdsSmall)
{
    // The fixture's connector stands in for each client: the base connector only keeps it.
    CParamInterfaceClientConnectorUni* stand = connector;
    // The count is high enough to expose ids that only grow: 32768 x 65536 is already 2^31, one
    // more than an int can hold. With reuse each round gets 1, because 0 belongs to the fixture's
    // connector.
    for (int i = 0; i < 40000; ++i) {
        const int id = baseConnector->connectClient(stand);
        ASSERT_EQ(id, 1) << i;
        baseConnector->disconnectClient(id);
    }
    // With every id held, the next connection is refused and enters nothing.
    std::vector<int> held;
    // The loop ends only when connectClient returns a negative id, so it relies on the refusal
    // that is checked again below.
    for (int id; (id = baseConnector->connectClient(stand)) >= 0;)
        held.push_back(id);
    // Id 0 is taken already, so the held ids run from 1 to MaxClientId, which makes MaxClientId
    // entries and puts the highest one last.
    EXPECT_EQ(held.size(), static_cast<size_t>(CParamInterfaceBaseConnectorUni::MaxClientId));
    EXPECT_EQ(held.back(), CParamInterfaceBaseConnectorUni::MaxClientId);
    // Computed as long long, so that a limit set too high shows up as a failed comparison instead
    // of overflowing inside the check.
    EXPECT_LE(static_cast<long long>(held.back()) * 65536 + CParamInterfaceClient::MaxSerial, INT32_MAX);
    EXPECT_EQ(baseConnector->connectClient(stand), -1);
    for (int id : held)
        baseConnector->disconnectClient(id);
    EXPECT_EQ(baseConnector->connectClient(stand), 1);
    baseConnector->disconnectClient(1);
}

TEST_F(TransportTest, QueueingTable)
{
    CParamInterfaceClientConnectorUni* second = addConnector("second");
    ASSERT_NE(second, nullptr);
    // A second base connector in the same engine with no client of its own. It shows that ids
    // count per base connector: client 0 exists on the fixture's one but not here.
    CParamInterfaceBaseConnectorUni* lonely = dynamic_cast<CParamInterfaceBaseConnectorUni*>(
        addInitialised(plugin, CParamInterfaceBaseConnectorUni::Tag, "lonely", {}));
    ASSERT_NE(lonely, nullptr);
    const Bytes update = historyUpdate(2);
    // bufferAfter tells who owns the bytes after the call: empty when the connector took them, the
    // original message when there was no one to take it.
    struct Case {
        const char* name;
        CParamInterfaceBaseConnectorUni* target;
        int clientId;
        Bytes message;
        Bytes bufferAfter;
        std::vector<int> queuedPerClient;  // clients 0 and 1
    };
    // Both non-empty outcomes occur for a broadcast: with two clients each queue gets its own full
    // copy and the buffer is emptied, with none the buffer keeps the update. An empty message
    // queues nothing, even for a connected client.
    const Case cases[] = {
        { "broadcast to two clients", baseConnector, -1, update, {}, { 1, 1 } },
        { "one client", baseConnector, 1, update, {}, { 0, 1 } },
        { "broadcast without clients", lonely, -1, update, update, { 0, 0 } },
        { "client not connected", baseConnector, 7, update, update, { 0, 0 } },
        { "client not connected here", lonely, 0, update, update, { 0, 0 } },
        { "empty broadcast", baseConnector, -1, {}, {}, { 0, 0 } },
        { "empty to one client", baseConnector, 0, {}, {}, { 0, 0 } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CBuffer<unsigned char, 48> message;
        c.target->sendDataToClient(c.clientId, fill(message, c.message));
        EXPECT_EQ(bytesOf(message), c.bufferAfter);
        for (int id = 0; id < 2; ++id) {
            // Each row expects counts from zero, so queued() must also take the messages out.
            // Otherwise the second row would find the broadcast of the first still waiting for
            // client 0.
            const std::vector<Bytes> got = queued(id);
            ASSERT_EQ(static_cast<int>(got.size()), c.queuedPerClient[id]) << "client " << id;
            for (const Bytes& b : got)
                EXPECT_EQ(b, update);
        }
        EXPECT_EQ(lonely->getQueuedCount(0), 0);
    }
}

TEST_F(TransportTest, UnknownRequestFailsAndChangesNothing)
{
    // Compared as text after both requests, so a request that fails halfway but has altered the
    // history would be noticed.
    const std::string before = history();
    EXPECT_FALSE(request(ByteTable().text("no-such-request").i32(1)));
    EXPECT_FALSE(request(Bytes{ 0xff, 0xff }));
    EXPECT_EQ(history(), before);
    EXPECT_EQ(baseConnector->getQueuedCount(0), 0);
    // Nothing is logged for a failed request: the transport drops it silently.
    EXPECT_EQ(console.take(), Strings());

    // Calls the base connector directly, because request() only tells whether it worked while
    // processClientData returns the error chain itself.
    CBuffer<unsigned char, 48> message;
    CMemoryReader reader(fill(message, ByteTable().text("no-such-request")));
    EXPECT_EQ(positionless(evtest::errorLines(baseConnector->processClientData(reader))),
              (Strings{ "Unknown event 'no-such-request'.", "Sources/Core/CObject( n ) // plugin.interface-base",
                        "Sources/Other/CParamInterface( n ) // plugin.interface-base-connector" }));
}

TEST_F(TransportTest, UpdatesRunInOrderWithinOneTickAndAFailureStopsOnlyItself)
{
    watchHistory();
    struct Case {
        const char* name;
        std::vector<Bytes> updates;
        std::vector<int> positions;
        int logged;
    };
    // In the third row the failing update ends after its first number, where historyUpdate writes
    // a second number and a text. Position 8 must not show up, so the expected list is 7, 9.
    const Case cases[] = {
        { "three in order", { historyUpdate(1), historyUpdate(2), historyUpdate(3) }, { 1, 2, 3 }, 0 },
        { "the second fails", { historyUpdate(4), ByteTable().text("no-such-update"), historyUpdate(6) }, { 4, 6 }, 1 },
        { "a short payload fails", { historyUpdate(7), ByteTable().text("update-undo-history").i32(8), historyUpdate(9) },
          { 7, 9 }, 1 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Without this the second case would compare 1, 2, 3, 4, 6 with its expected 4, 6.
        positions.clear();
        for (const Bytes& u : c.updates) {
            CBuffer<unsigned char, 48> message;
            baseConnector->sendDataToClient(0, fill(message, u));
        }
        // One drain for all the updates of a case: those behind a failed one must still be handled
        // in the same pass.
        drain();
        EXPECT_EQ(positions, c.positions);
        EXPECT_EQ(baseConnector->getQueuedCount(0), 0);
        // One chain per failed update: its message line, then position lines.
        int errors = 0;
        for (const std::string& line : console.take())
            errors += line.rfind("Sources/", 0) == 0 ? 0 : 1;
        EXPECT_EQ(errors, c.logged);
    }
}

TEST_F(TransportTest, MessagesHandedOverFromAnotherThreadWaitForTheBridge)
{
    watchHistory();
    CBuffer<unsigned char, 48> first, second;
    fill(first, historyUpdate(5));
    fill(second, historyUpdate(6));
    // The buffers belong to the test's thread and outlive the other one, which is joined before
    // anything is checked. Both messages are therefore handed over, in order, before the loop is
    // pumped.
    std::thread other([&] {
        connector->processBaseData(first);
        connector->processBaseData(second);
    });
    other.join();
    // Still empty after the join: processBaseData must not run the update on the thread that calls
    // it.
    EXPECT_EQ(positions, std::vector<int>());
    loop.pump();
    EXPECT_EQ(positions, (std::vector<int>{ 5, 6 }));
}

TEST_F(TransportTest, SettingTheRateTwiceKeepsOneTimerAndRetunesIt)
{
    CTimer* timer = dynamic_cast<CTimer*>(connector->getTimer());
    ASSERT_NE(timer, nullptr);
    EXPECT_EQ(str(timer->getFullName()), "ui.interface-client-connector.timer");
    // The interval is the inverse of the rate in seconds: 0.025 corresponds to 40 per second, and
    // the 10.0 set below gives 0.1.
    EXPECT_NEAR(timer->getInterval(), 0.025, 1e-12);
    ASSERT_EQ(firstLine(connector->setAttribute(CString("fps"), 10.0, true)), "");
    EXPECT_EQ(connector->getTimer(), timer);
    // The same pointer alone would not show a second timer left beside the first, so the children
    // of the connector and the timers of the loop are counted too.
    EXPECT_EQ(connector->getChilds().getCount(), 1);
    EXPECT_NEAR(timer->getInterval(), 0.1, 1e-12);
    EXPECT_EQ(loop.timerCount(), 1u);

    // A connector without "fps" never drains.
    CParamInterfaceClientConnectorUni* quiet = addConnector("quiet");
    CBuffer<unsigned char, 48> message;
    baseConnector->sendDataToClient(quiet->getClientId(), fill(message, historyUpdate(1)));
    // A full second is forty intervals of the fixture's timer, so a message still queued
    // afterwards was not merely waiting for its tick.
    clock.advanceMs(1000);
    loop.pump();
    loop.pump();
    EXPECT_EQ(quiet->getTimer(), nullptr);
    EXPECT_EQ(baseConnector->getQueuedCount(quiet->getClientId()), 1);
}

TEST_F(TransportTest, TimerOfAnUnknownTagIsRefused)
{
    CObject* child = nullptr;
    ASSERT_EQ(firstLine(makeChild(child, ui, CParamInterfaceClientConnectorUni::Tag, "odd",
                                  { { "base-connector", "plugin.interface-base-connector" }, { "timer-tag", "test:listener" } })),
              "");
    auto* odd = dynamic_cast<CParamInterfaceClientConnectorUni*>(child);
    // A listener object is made but gets no "fps" handler: it stays, and nothing listens to it.
    EXPECT_EQ(firstLine(odd->setAttribute(CString("fps"), 20.0, true)), "");
    ASSERT_NE(odd->getTimer(), nullptr);
    EXPECT_EQ(str(odd->getTimer()->getTag()), "test:listener");
}

TEST_F(TransportTest, TheBaseConnectorIsFoundFromTheEngineRootOrTheOwnRoot)
{
    // A root of its own, without "BaseConnectorRootPtr": paths resolve from it.
    CObjectKeeper<CObject*> otherKeeper;
    CObject* other = new CObject;
    other->initRoot(CNotifyServer::createRegistered());
    otherKeeper = other;
    CObject* otherPlugin = addInitialised(other, "test:folder", "plugin", {});
    // Has the same path as the fixture's base connector, so only the object that is found tells
    // which root a lookup started from.
    auto* own = dynamic_cast<CParamInterfaceBaseConnectorUni*>(
        addInitialised(otherPlugin, CParamInterfaceBaseConnectorUni::Tag, "interface-base-connector", {}));
    CObject* otherUi = addInitialised(other, CStdEventBridge::Tag, "ui", {});
    struct Case {
        CObject* parent;
        const char* path;
        CParamInterfaceBaseConnectorUni* found;
        std::string message;
    };
    // The first two rows use one path and get different objects, depending on the parent. The last
    // two separate a path that leads nowhere from one that leads to an object of another type.
    const Case cases[] = {
        { otherUi, "plugin.interface-base-connector", own, "" },
        { ui, "plugin.interface-base-connector", baseConnector, "" },
        { ui, "plugin.nothing-here", nullptr, "Unable to find object 'plugin.nothing-here' ('plugin.nothing-here')" },
        { ui, "plugin.interface-base", nullptr, "Incompatible type of object 'plugin.interface-base' ('plugin.interface-base')" },
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        CObject* child = nullptr;
        // Several rows create their child under the same parent, so each gets its own name:
        // lookup0, lookup1 and so on.
        const std::string name = "lookup" + std::to_string(n++);
        const long error = makeChild(child, c.parent, CParamInterfaceClientConnectorUni::Tag, name.c_str(),
                                     { { "base-connector", c.path }, { "timer-tag", "core:timer" } });
        EXPECT_EQ(messageOf(error), c.message);
        if (c.found != nullptr) {
            auto* made = dynamic_cast<CParamInterfaceClientConnectorUni*>(child);
            ASSERT_NE(made, nullptr);
            EXPECT_EQ(made->getBaseConnector(), c.found);
        }
    }
}

TEST_F(TransportTest, AfterTheInterfaceReleasesItsListenersRequestsFail)
{
    // Cuts the interface off while its base connector stays alive. Requests still reach the
    // connector, which then has to report the absent object as an error.
    base->releaseListeners();
    CBuffer<unsigned char, 48> message;
    CMemoryReader reader(fill(message, ByteTable().text("request-undo-history").i32(0)));
    EXPECT_EQ(positionless(evtest::errorLines(baseConnector->processClientData(reader))),
              (Strings{ "No base object defined.", "Sources/Other/CParamInterface( n ) // plugin.interface-base-connector" }));
    EXPECT_FALSE(request(ByteTable().text("request-undo-history").i32(0)));
    // Parameter changes no longer reach the listeners of the interface.
    setElement(gain, 0, 0, 50);
    // The client is still connected, so an empty queue means that the change to the parameter
    // produced no message at all.
    EXPECT_EQ(baseConnector->getQueuedCount(0), 0);
}

TEST_F(TransportTest, DrainWithoutAClientObjectDiscardsAndLogs)
{
    // The connector and its timer remain, only the client behind them is detached, so the drain
    // still runs and finds no one to pass the message to.
    client->releaseListeners();
    // Drops anything logged up to here, so that the first line checked below comes from the drain.
    console.take();
    CBuffer<unsigned char, 48> message;
    baseConnector->sendDataToClient(0, fill(message, historyUpdate(4)));
    drain();
    EXPECT_EQ(baseConnector->getQueuedCount(0), 0);
    // The position is still 0 and not the 4 from the message, so the update was discarded and not
    // applied.
    EXPECT_EQ(client->getUndoHistoryPos(), 0);
    const Strings lines = positionless(console.take());
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines[0], "No client object defined.");
}

TEST_F(TransportTest, AnEngineReleasedBeforeItsEditorLeavesTheEditorUnconnected)
{
    CBuffer<unsigned char, 48> message;
    baseConnector->sendDataToClient(0, fill(message, historyUpdate(4)));
    // The engine goes while a message for the editor is still queued. The connector must have let
    // go of its base connector by the next line, as the request and the drain after it would
    // otherwise use a destroyed object.
    instance.reset();
    EXPECT_EQ(connector->getBaseConnector(), nullptr);
    EXPECT_FALSE(request(ByteTable().text("request-undo-history").i32(0)));
    drain();
    EXPECT_EQ(client->getUndoHistoryPos(), 0);
    // Released here, not left to the fixture, so that the order under test, engine first and
    // editor second, runs to its end inside the test.
    editorKeeper.reset();
}

} // namespace
} // namespace lumo::msgtest
