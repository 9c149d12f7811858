// Events sent from a worker thread reach the UI thread through the bridge: none is lost, each
// arrives once, in order, and runs on the UI thread; listener tables may change meanwhile.
#include "TestEventFixture.h"

#include <atomic>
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

} // namespace
} // namespace lumo::evtest
