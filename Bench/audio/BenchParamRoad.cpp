// The change road of a parameter: one setElements, the audio thread's distribution of 100
// events, and the hand-over per event (addEvent, the pending list taken, distributed and
// destroyed) beside boost's lock-free queue carrying the same change into the same storage.
#include "CAudioEventList.h"
#include "CAudioParamInfo.h"
#include "CSyncKeeperSpin.h"
#include "ParamBenchInstance.h"

#include <benchmark/benchmark.h>

#if __has_include(<boost/lockfree/queue.hpp>)
#include <boost/lockfree/queue.hpp>
#define LUMO_BENCH_HAVE_BOOST_LOCKFREE 1
#endif


using namespace lumo;

namespace {

constexpr int ElementCount = 8;

// One instance's environment and collector with one numeric parameter of eight elements.
struct ParamRoadInstance : bench::ParamBenchRoot {
    ParamRoadInstance()
    {
        info.fullName = CString("plugin.gain");
        info.defaultValues.setInfo(info.storageInfo);
        const double zeros[ElementCount] = {};
        info.defaultValues.setDefElements(zeros, ElementCount, nullptr);
        CAudioParamChangeData run;
        run.elementCount = ElementCount;
        run.isReplacing = true;
        run.values = zeros;
        info.defaultValues.setElements(run);
        param = collector->getParam(info.fullName);
        param->assignParamInfo(info, nullptr, CAudioParamDist(nullptr, nullptr, true));
    }

    void setProcessing(bool on)
    {
        CSyncKeeperSpin keeper(&env->envLock);
        env->isProcessing = on;
    }

    CAudioParamChangeData record(int element, const double& value) const
    {
        CAudioParamChangeData r;
        r.elementOffset = element;
        r.elementCount = 1;
        r.storageInfo = info.storageInfo;
        r.values = &value;
        return r;
    }

    // The host wrapper's step at a host block.
    void runBlock()
    {
        CPtrKeeper<CAudioEventList*> list;
        collector->takePendingEvents(list);
        collector->distributeEvents(list);
    }

    CAudioParamInfo info;
    CAudioParam* param = nullptr;
};

ParamRoadInstance& paramRoadInstance()
{
    static ParamRoadInstance made;
    return made;
}

// One change on the road while the host processes: lock, values, a queued event, listeners.
void BM_ParamSetElements(benchmark::State& state)
{
    ParamRoadInstance& in = paramRoadInstance();
    in.setProcessing(true);
    double value = 0.0;
    int n = 0;
    for (auto _ : state) {
        value += 0.5;
        in.param->setElements(in.record(n % ElementCount, value), nullptr, CAudioParamDist());
        if (++n % 1024 == 0) {
            state.PauseTiming();
            in.runBlock();
            state.ResumeTiming();
        }
    }
    in.runBlock();
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_ParamSetElements);

// The audio thread's application of 100 waiting events (the list is kept and reused).
void BM_ParamDistributeEvents100(benchmark::State& state)
{
    ParamRoadInstance& in = paramRoadInstance();
    CPtrKeeper<CAudioEventList*> list(new CAudioEventList);
    for (int i = 0; i < 100; ++i) {
        const double value = i;
        list->append(new CAudioEvent(in.param, in.record(i % ElementCount, value)));
    }
    for (auto _ : state) {
        in.collector->distributeEvents(list);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * 100);
}
BENCHMARK(BM_ParamDistributeEvents100);

// Per event: addEvent on the control side, then the block's take, distribution and destruction.
void BM_ParamHandOver(benchmark::State& state)
{
    ParamRoadInstance& in = paramRoadInstance();
    in.setProcessing(true);
    const int batch = static_cast<int>(state.range(0));
    double value = 0.0;
    for (auto _ : state) {
        for (int i = 0; i < batch; ++i) {
            value += 0.5;
            in.collector->addEvent(in.param, in.record(i % ElementCount, value), false);
        }
        in.runBlock();
    }
    state.SetItemsProcessed(state.iterations() * batch);
}
BENCHMARK(BM_ParamHandOver)->Arg(1)->Arg(16);

#ifdef LUMO_BENCH_HAVE_BOOST_LOCKFREE
// The reference: the same change as a plain record through a bounded lock-free queue, applied to
// the same audio-side storage.
struct QueuedChange {
    int32_t element;
    double value;
};

void BM_BoostQueueHandOver(benchmark::State& state)
{
    ParamRoadInstance& in = paramRoadInstance();
    static boost::lockfree::queue<QueuedChange, boost::lockfree::capacity<1024>> queue;
    const int batch = static_cast<int>(state.range(0));
    double value = 0.0;
    for (auto _ : state) {
        for (int i = 0; i < batch; ++i) {
            value += 0.5;
            queue.push(QueuedChange{ i % ElementCount, value });
        }
        QueuedChange taken;
        while (queue.pop(taken))
            in.param->applyAudioChange(in.record(taken.element, taken.value));
    }
    state.SetItemsProcessed(state.iterations() * batch);
}
BENCHMARK(BM_BoostQueueHandOver)->Arg(1)->Arg(16);
#endif

} // namespace
