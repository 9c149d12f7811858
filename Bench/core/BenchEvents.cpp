// Sending events through a tree's notify server: same-thread sends to 1, 10 and 100 listeners
// under the UI bridge (called inside the send), a send nobody listens to, and forced sends
// that go through the bridge and the main loop.
#include "CNotifyServer.h"
#include "CObject.h"
#include "CStdEventBridge.h"
#include "MainLoop.h"
#include "ManualLoopClock.h"

#include <benchmark/benchmark.h>

#include <string>

namespace {

using namespace lumo;

class CBenchListener : public CObject {
public:
    static CObject* create() { return new CBenchListener; }
    static void registerHandlers(CObjectHandlers& handlers)
    {
        CObject::registerHandlers(handlers);
        handlers.regEvent("on-ping", &_onPing);
    }
    static long _onPing(CObject* o, CAttributeMap&)
    {
        ++static_cast<CBenchListener*>(o)->calls;
        return 0;
    }
    long calls = 0;
};

// A tree on a main loop bound to the calling thread: "ui" (the bridge), its sender and
// `listeners` objects listening to the sender's "ping".
class Fixture {
public:
    explicit Fixture(int listeners)
    {
        loop.bindToCurrentThread();
        CObject::registerHandlers(CObject::DefHandlers);
        CBenchListener::registerHandlers(listenerHandlers);
        CStdEventBridge::registerHandlers(bridgeHandlers);
        CObject::Creators[CString("bench:listener")] = CObject::CObjectCreator{&CBenchListener::create, &listenerHandlers};
        CObject::Creators[CString(CStdEventBridge::Tag)] =
            CObject::CObjectCreator{&CStdEventBridge::create, &bridgeHandlers};
        CObject::Creators[CString("bench:plain")] = CObject::CObjectCreator{&CObject::create, &CObject::DefHandlers};
        CObject* root = new CObject;
        root->initRoot(CNotifyServer::createRegistered());
        tree = root;
        CObject* ui = nullptr;
        isError(root->addChild(ui, CString(CStdEventBridge::Tag), CString("ui"), false));
        isError(ui->addChild(sender, CString("bench:plain"), CString("sender"), false));
        for (int i = 0; i < listeners; ++i) {
            CObject* listener = nullptr;
            isError(ui->addChild(listener, CString("bench:listener"), CString("l"), false));
            listener->listenObject(sender->getFullName(), CString("ping"), CString("on-ping"));
        }
    }
    ~Fixture()
    {
        tree.reset();
        CObject::Creators.erase(CString("bench:listener"));
        CObject::Creators.erase(CString(CStdEventBridge::Tag));
        CObject::Creators.erase(CString("bench:plain"));
    }

    ManualLoopClock clock;
    MainLoop loop{&clock};
    CObjectHandlers listenerHandlers;
    CObjectHandlers bridgeHandlers;
    CObjectKeeper<CObject*> tree;
    CObject* sender = nullptr;
};

void BM_SameThreadSend(benchmark::State& state)
{
    Fixture fixture(static_cast<int>(state.range(0)));
    const CString event("ping");
    for (auto _ : state) {
        CObject::CAttributeMap params;
        const long error = fixture.sender->sendEvent(event, params, false);
        benchmark::DoNotOptimize(error);
    }
    state.SetItemsProcessed(state.iterations());
    state.counters["calls/s"] =
        benchmark::Counter(static_cast<double>(state.iterations() * state.range(0)), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_SameThreadSend)->Arg(1)->Arg(10)->Arg(100);

void BM_SendNobodyListensTo(benchmark::State& state)
{
    Fixture fixture(0);
    const CString event("unheard");
    for (auto _ : state) {
        CObject::CAttributeMap params;
        const long error = fixture.sender->sendEvent(event, params, false);
        benchmark::DoNotOptimize(error);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_SendNobodyListensTo);

// A forced send to one listener and its delivery by the loop, in batches of 64.
void BM_ForcedSendAndPump(benchmark::State& state)
{
    Fixture fixture(1);
    const CString event("ping");
    for (auto _ : state) {
        for (int i = 0; i < 64; ++i) {
            CObject::CAttributeMap params;
            benchmark::DoNotOptimize(fixture.sender->sendEvent(event, params, true));
        }
        fixture.loop.pump();
    }
    state.SetItemsProcessed(state.iterations() * 64);
}
BENCHMARK(BM_ForcedSendAndPump);

} // namespace
