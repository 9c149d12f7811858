// Events sent from a worker thread reach the UI thread through the bridge: none is lost, each
// arrives once, in order, and runs on the UI thread; listener tables may change meanwhile.
#include "TestEventFixture.h"

#include "CObjectEventBridgeHandler.h"

#include <atomic>
#include <chrono>
#include <functional>
#include <thread>

namespace lumo::evtest {
namespace {

// Pumps the test thread's loop until done() holds; the worker wakes the loop when it ends, so
// a wait never outlasts the work.
template <class Done>
void serve(MainLoop& loop, Done done)
{
    while (!done())
        loop.dispatchOne(true);
    loop.pump();
}

TEST_F(EventTest, HundredThousandEventsFromAWorkerThreadArriveInOrder)
{
    constexpr int Count = 100000;
    CObject* producer = add(ui, "test:plain", "producer");
    CListener* a = listener(ui, "a");
    listen(a, producer, "data");

    const pthread_t uiThread = pthread_self();
    int received = 0;
    int outOfOrder = 0;
    int wrongThread = 0;
    a->action = [&](CListener*, CObject::CAttributeMap& params) {
        auto* seq = params.findNode(CString("seq"));
        if (seq == nullptr || seq->value.getInt(-1) != received)
            ++outOfOrder;
        if (!pthread_equal(pthread_self(), uiThread))
            ++wrongThread;
        ++received;
        return 0L;
    };

    std::atomic<bool> finished{false};
    std::atomic<int> sendErrors{0};
    std::thread worker([&] {
        for (int i = 0; i < Count; ++i) {
            CObject::CAttributeMap params;
            params[CString("seq")] = i;
            if (producer->sendEvent(CString("data"), params, false) != 0)
                ++sendErrors;
        }
        finished.store(true);
        loop.wake();
    });
    serve(loop, [&] { return finished.load() && ui->getBridge()->getPendingCount() == 0; });
    worker.join();
    loop.pump();

    EXPECT_EQ(sendErrors.load(), 0);
    EXPECT_EQ(received, Count);
    EXPECT_EQ(outOfOrder, 0);
    EXPECT_EQ(wrongThread, 0);
    EXPECT_EQ(ui->getBridge()->getPendingCount(), 0);
}

TEST_F(EventTest, ListeningChangesOnTheUIThreadWhileAWorkerSends)
{
    constexpr int Count = 20000;
    CObject* producer = add(ui, "test:plain", "producer");
    CListener* steady = listener(ui, "steady");
    CListener* flicker = listener(ui, "flicker");
    listen(steady, producer, "data");
    int steadyCalls = 0;
    steady->action = [&](CListener*, CObject::CAttributeMap&) {
        ++steadyCalls;
        return 0L;
    };

    std::atomic<bool> finished{false};
    std::thread worker([&] {
        for (int i = 0; i < Count; ++i)
            producer->sendEvent(CString("data"), false);
        finished.store(true);
        loop.wake();
    });
    int toggles = 0;
    while (!finished.load()) {
        if (toggles++ % 2 == 0)
            listen(flicker, producer, "data");
        else
            flicker->unlistenObject(producer->getFullName(), CString("data"));
        loop.pump();
    }
    worker.join();
    serve(loop, [&] { return ui->getBridge()->getPendingCount() == 0; });

    EXPECT_EQ(steadyCalls, Count);
    EXPECT_LE(flicker->calls, Count);
}

// A bridge whose thread runs no main loop cannot deliver; the send must still reach every
// other listener, and the failing bridge is logged once however many listeners sit below it.
TEST_F(EventTest, ThreadBridgeWithoutALoopIsLoggedOnceAndTheOthersStillHearTheEvent)
{
    CObject* producer = add(ui, "test:plain", "producer");
    CObject* lost = nullptr;
    std::thread creator([this, &lost] { lost = add(root, CStdEventBridge::Tag, "lost"); });
    creator.join();
    ASSERT_NE(lost, nullptr);
    std::vector<CListener*> listeners;
    for (const char* name : { "a", "b", "c" })
        listeners.push_back(listener(ui, name));
    for (const char* name : { "x", "y" })
        listeners.push_back(listener(lost, name));
    for (CListener* l : listeners)
        listen(l, producer, "data");
    console.take();

    for (const bool force : { true, false }) {
        EXPECT_EQ(send(producer, "data", force), 0) << force;
        const std::vector<std::string> logged = console.take();
        ASSERT_EQ(logged.size(), 3u) << force;
        EXPECT_EQ(logged[0], "No main loop runs on the thread of the event bridge.");
        EXPECT_TRUE(startsWith(logged[1], "Sources/Core/CUIEventBridge( "));
        EXPECT_TRUE(startsWith(logged[2], "Sources/Core/CNotifyServer( "));
    }
    loop.pump();
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(listeners[i]->calls, 2) << i;
    for (int i = 3; i < 5; ++i)
        EXPECT_EQ(listeners[i]->calls, 0) << i;
}

// A bridge that runs a probe inside the send that reaches it.
class ProbeBridge : public CObjectEventBridge {
public:
    long bridgeEvent(const CMap<CString, CAttribute>&) override
    {
        if (probe)
            probe();
        return 0;
    }
    std::function<void()> probe;
};

class CProbeBridgeOwner : public CObjectEventBridgeHandler {
public:
    static constexpr const char* Tag = "test:probe-bridge";
    static CObject* create()
    {
        auto* owner = new CProbeBridgeOwner;
        owner->ownEventBridge(&owner->bridge);
        return owner;
    }
    ProbeBridge bridge;
};

// A send from outside the tree needs the registry only to find its server: meanwhile roots
// come and go on other threads without waiting behind it.
TEST_F(EventTest, ThreadSendingFromOutsideDoesNotHoldTheServerRegistry)
{
    CObject::Creators[CString(CProbeBridgeOwner::Tag)] =
        CObject::CObjectCreator{ &CProbeBridgeOwner::create, &bridgeHandlers() };
    auto* owner = dynamic_cast<CProbeBridgeOwner*>(add(root, CProbeBridgeOwner::Tag, "probe"));
    ASSERT_NE(owner, nullptr);
    CObject* sender = add(ui, "test:plain", "dialog");
    listen(listener(owner, "a"), sender, "file-chosen");

    int probes = 0;
    bool registryFree = false;
    bool otherRootMade = false;
    owner->bridge.probe = [&] {
        ++probes;
        std::thread other([&] {
            registryFree = CNotifyServer::IdSync.tryAcquire();
            if (!registryFree)
                return; // it would wait for the send, which waits for this thread
            CNotifyServer::IdSync.release();
            CNotifyServer* made = CNotifyServer::createRegistered();
            otherRootMade = CNotifyServer::isServerRegistered(made->getId());
            delete made;
        });
        other.join();
    };
    CObject::CAttributeMap params;
    ASSERT_EQ(CNotifyServer::sendEventToServer(root->getNotifyServerId(), CString("ui.dialog"),
                  CString("file-chosen"), params),
        0);
    EXPECT_EQ(probes, 1);
    EXPECT_TRUE(registryFree);
    EXPECT_TRUE(otherRootMade);
    CObject::Creators.erase(CString(CProbeBridgeOwner::Tag));
}

// A server being destroyed waits for a send from outside that is running through it, and a send
// that starts after it left the registry finds nothing.
TEST_F(EventTest, ThreadDestroyingAServerWaitsForTheSendRunningThroughIt)
{
    CObject::Creators[CString(CProbeBridgeOwner::Tag)] =
        CObject::CObjectCreator{ &CProbeBridgeOwner::create, &bridgeHandlers() };
    auto* owner = dynamic_cast<CProbeBridgeOwner*>(add(root, CProbeBridgeOwner::Tag, "probe"));
    ASSERT_NE(owner, nullptr);
    CListener* a = listener(owner, "a");
    // A server of its own, so that destroying it touches no object of the tree.
    CNotifyServer* server2 = CNotifyServer::createRegistered();
    const int id = server2->getId();
    server2->registerListener(a, CEventHandler(), CString("on-event"), CString("ui.dialog"), CString("file-chosen"));

    std::atomic<bool> inside{ false }, release{ false }, destroyed{ false };
    owner->bridge.probe = [&] {
        inside.store(true);
        while (!release.load())
            std::this_thread::yield();
        // The server is still whole while the send runs through it.
        EXPECT_FALSE(destroyed.load());
    };
    std::thread sending([&] {
        CObject::CAttributeMap params;
        EXPECT_EQ(CNotifyServer::sendEventToServer(id, CString("ui.dialog"), CString("file-chosen"), params), 0);
    });
    while (!inside.load())
        std::this_thread::yield();
    std::thread destroying([&] {
        delete server2;
        destroyed.store(true);
    });
    // The destruction leaves the registry at once but waits for the send. The registry is
    // only tried, and for a bounded while, so that a send holding it cannot hang the test.
    bool left = false;
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!left && std::chrono::steady_clock::now() < giveUp) {
        if (CNotifyServer::IdSync.tryAcquire()) {
            left = CNotifyServer::NotifyServers.findNode(id) == nullptr;
            CNotifyServer::IdSync.release();
        }
        std::this_thread::yield();
    }
    EXPECT_TRUE(left);
    if (left) {
        CObject::CAttributeMap later;
        EXPECT_EQ(CNotifyServer::sendEventToServer(id, CString("ui.dialog"), CString("file-chosen"), later), 0);
        EXPECT_TRUE(later.isEmpty());
    }
    EXPECT_FALSE(destroyed.load());
    release.store(true);
    sending.join();
    destroying.join();
    EXPECT_TRUE(destroyed.load());
    CObject::Creators.erase(CString(CProbeBridgeOwner::Tag));
}

} // namespace
} // namespace lumo::evtest
