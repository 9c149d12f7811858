// A "change-param" request with eight editor clients listening to the parameter, from the send
// to the eight "update-param" messages being queued (the queues are emptied outside the timing).
// The reference is the same change on the parameter's own road with eight listeners that only
// count: what the messaging adds on top of the change itself. Reported as requests per second.
#include "../audio/ParamBenchInstance.h"
#include "CAudioParamInfo.h"
#include "CAudioParamUpdateData.h"
#include "CParamInterfaceBase.h"
#include "CParamInterfaceUni.h"
#include "CWriteSeqBuffer.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

using namespace lumo;

namespace {

constexpr int ClientCount = 8;
constexpr int ElementCount = 8;
// Requests between two emptyings of the queues.
constexpr int Batch = 256;

// Exists only to give the factory table a create function, as the instance registers this class
// under its own tag.
class CBenchInterfaceBase : public CParamInterfaceBase {
public:
    static CObject* create() { return new CBenchInterfaceBase; }
};

// Builds the fixture both benchmarks share: the connector, the interface object, two parameters of
// equal shape and eight listening clients. A failed creation or listen request aborts the process,
// so no benchmark runs on a half-built setup.
struct ParamInterfaceInstance : bench::ParamBenchRoot {
    ParamInterfaceInstance()
    {
        // The handler table is filled before a creator entry takes its address. That entry keeps
        // pointing at this member, so the instance has to outlive any use of the entry.
        CParamInterfaceBase::registerHandlers(baseHandlers);
        CObject::Creators[CString("bench:interface-base")] = CObject::CObjectCreator{ &CBenchInterfaceBase::create, &baseHandlers };
        CObject::Creators[CString(CParamInterfaceBaseConnectorUni::Tag)] =
            CObject::CObjectCreator{ &CParamInterfaceBaseConnectorUni::create, &CObject::DefHandlers };
        // The connector is created first because the interface object's "base-connector" attribute
        // below refers to it by the name given here.
        CObject* made = nullptr;
        if (root->createChild(made, CString(CParamInterfaceBaseConnectorUni::Tag), CString("interface-base-connector"),
                              false, nullptr, nullptr))
            std::abort();
        connector = static_cast<CParamInterfaceBaseConnectorUni*>(made);
        CObject::CAttributeMap attrs;
        attrs[CString("base-connector")] = CString("^interface-base-connector");
        attrs[CString("param-collector")] = CString("^param-collector");
        if (root->createChild(made, CString("bench:interface-base"), CString("interface-base"), false, nullptr, &attrs))
            std::abort();

        info.fullName = CString("plugin.gain");
        // The storage layout is set before the default elements, which are then given as eight
        // zeros to match ElementCount.
        info.defaultValues.setInfo(info.storageInfo);
        const double zeros[ElementCount] = {};
        info.defaultValues.setDefElements(zeros, ElementCount, nullptr);
        param = collector->getParam(info.fullName);
        param->assignParamInfo(info, nullptr, CAudioParamDist(nullptr, nullptr, true));
        // The reference's parameter, of the same shape, which no client follows.
        refInfo.fullName = CString("plugin.gain-reference");
        refInfo.defaultValues.setInfo(refInfo.storageInfo);
        refInfo.defaultValues.setDefElements(zeros, ElementCount, nullptr);
        refParam = collector->getParam(refInfo.fullName);
        refParam->assignParamInfo(refInfo, nullptr, CAudioParamDist(nullptr, nullptr, true));

        for (int c = 0; c < ClientCount; ++c) {
            clients.emplace_back(new CParamInterfaceClientConnectorUni);
            connector->connectClient(clients.back().get());
            CWriteSeqBuffer out(256);
            out.writeString(CString("listen-param"));
            out.writeString(info.fullName);
            // The listener id holds the client index above the low 16 bits and 1 below: client 0
            // gets 1, client 1 gets 65537, client 7 gets 458753. changeRequest relies on client
            // 0's value.
            out.writeInt32(c * 65536 + 1);
            if (!run(out))
                std::abort();
        }
        // Whatever the setup left in the queues is discarded, so the first timed batch does not
        // start with it.
        drain();
    }

    // Hands the written bytes to the connector as a client message. The buffer is a local that
    // outlives the reader built over it.
    bool run(CWriteSeqBuffer& out)
    {
        CBuffer<unsigned char, 48> bytes;
        out.moveToBuffer(bytes);
        CMemoryReader reader(bytes);
        return !isError(connector->processClientData(reader));
    }

    // Takes messages until each client's queue reports none left. The index passed is the client's
    // place in connection order, so clients must be connected in the order they are stored.
    void drain()
    {
        CBuffer<unsigned char, 48> message;
        for (int c = 0; c < ClientCount; ++c)
            while (connector->takeMessage(c, message))
                ;
    }

    // "change-param" of client 0's listener: one element, no undo record.
    void changeRequest(CBuffer<unsigned char, 48>& out, int element, double value) const
    {
        CWriteSeqBuffer w(256);
        w.writeString(CString("change-param"));
        // This is the id client 0 registered with: 0 * 65536 + 1.
        w.writeInt32(1);
        w.writeInt32(0);
        CAudioParamChangeData r;
        r.elementOffset = element;
        r.elementCount = 1;
        r.storageInfo = info.storageInfo;
        // Only the address of the by-value argument is kept here, so the record must be stored
        // before this method returns.
        r.values = &value;
        r.store(w);
        w.moveToBuffer(out);
    }

    CObjectHandlers baseHandlers;
    CParamInterfaceBaseConnectorUni* connector = nullptr;
    // Held by pointer because the connector is given raw addresses, which must stay the same when
    // the vector grows.
    std::vector<std::unique_ptr<CParamInterfaceClientConnectorUni>> clients;
    CAudioParamInfo info, refInfo;
    CAudioParam* param = nullptr;
    CAudioParam* refParam = nullptr;
};

ParamInterfaceInstance& paramInterfaceInstance()
{
    // Built on the first call and deliberately never deleted, so the registered handler table
    // stays valid until the process ends.
    static ParamInterfaceInstance* made = new ParamInterfaceInstance;
    return *made;
}

void BM_ChangeParamRequestToEightClients(benchmark::State& state)
{
    ParamInterfaceInstance& in = paramInterfaceInstance();
    // Two requests of other values, so that every one changes the parameter.
    CBuffer<unsigned char, 48> requests[2];
    in.changeRequest(requests[0], 3, 0.25);
    in.changeRequest(requests[1], 3, 0.75);
    int n = 0;
    for (auto _ : state) {
        CMemoryReader reader(requests[n & 1]);
        benchmark::DoNotOptimize(in.connector->processClientData(reader));
        // With one message per client and request, a batch leaves 256 * 8 = 2048 messages to empty
        // while the clock is stopped.
        if (++n % Batch == 0) {
            state.PauseTiming();
            in.drain();
            state.ResumeTiming();
        }
    }
    in.drain();
    state.counters["requests/s"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_ChangeParamRequestToEightClients);

// Counts the changes it hears, nothing more.
class CountingListener : public CUpdateListener {
public:
    // The listeners live on the benchmark's stack while the collector and parameter live on, so
    // each one detaches before its memory goes.
    ~CountingListener() override { setUpdateNotifier(nullptr, nullptr); }
    void onUpdate(const CUpdateData*) override { ++heard; }
    long heard = 0;
};

void BM_ReferenceChangeRoadToEightListeners(benchmark::State& state)
{
    ParamInterfaceInstance& in = paramInterfaceInstance();
    CountingListener listeners[ClientCount];
    for (CountingListener& l : listeners)
        l.setUpdateNotifier(in.collector, in.refParam);
    const double values[2] = { 0.25, 0.75 };
    int n = 0;
    for (auto _ : state) {
        // The change record is filled inside the timed loop, so its small cost counts towards the
        // reference.
        CAudioParamChangeData r;
        r.elementOffset = 3;
        r.elementCount = 1;
        r.storageInfo = in.refInfo.storageInfo;
        // The post-increment picks 0.25 for n = 0 and 0.75 for n = 1, and leaves n as the number
        // of changes made for the batch test below.
        r.values = &values[n++ & 1];
        in.refParam->setElements(r, nullptr, CAudioParamDist());
        // No client follows this parameter; pausing at the same interval gives both benchmarks the
        // same timer overhead.
        if (n % Batch == 0) {
            state.PauseTiming();
            in.drain();
            state.ResumeTiming();
        }
    }
    // The listeners are new in each run and count from zero, so the first one must have heard
    // exactly one update per iteration.
    if (listeners[0].heard != state.iterations())
        state.SkipWithError("a listener missed a change");
    in.drain();
    state.counters["changes/s"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_ReferenceChangeRoadToEightListeners);

} // namespace
