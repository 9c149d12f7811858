// The editor's frame cost with every parameter bound: an engine of 96 parameters (the product's
// bridge count) over the in-process connectors, and per editor 96 bridges, each carrying two
// handles under a direct-mode owner.
//   BM_FrameChangedNoEditor   every parameter changed once on the engine side, no editor
//   BM_FrameChanged           the same changes, then one editor frame (the client's drain)
//   BM_FrameIdle              an editor frame with nothing queued
//   BM_HandleWrite/N          one handle write round trip with N editors (the others drained)
//   BM_FanOutParamChange      one "param-change" reaching two handles and their owner
//   BM_FanOutSignals2         the same two slots behind a boost::signals2 signal
// Targets: a changed frame at most 1 ms (4 % of a 25 ms frame), an idle frame at most 25 us
// (0.1 %), a write at most 50 us.
#include "ParamBridgeRig.h"

#include <benchmark/benchmark.h>
#if __has_include(<boost/signals2.hpp>)
#include <boost/signals2.hpp>
#define LUMO_BENCH_HAVE_SIGNALS2 1
#endif

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace {

using namespace lumo;
using namespace lumo::benchrig;

void BM_FrameChangedNoEditor(benchmark::State& state)
{
    Rig rig(0);
    double v = 0.0;
    for (auto _ : state) {
        v = v < 0.5 ? 0.75 : 0.25;
        rig.changeAll(v);
    }
    // The last value the engine holds, which shows that the changes were applied.
    state.counters["engine-value"] = rig.params[ParamCount - 1]->getStorage().getElementValue(0, 0, -1.0);
}
BENCHMARK(BM_FrameChangedNoEditor)->Unit(benchmark::kMicrosecond);

void BM_FrameChanged(benchmark::State& state)
{
    Rig rig(1);
    double v = 0.0;
    for (auto _ : state) {
        v = v < 0.5 ? 0.75 : 0.25;
        rig.changeAll(v);
        rig.editors[0]->connector->retrieveAndProcessBaseData();
    }
    state.counters["owner-updates"] = static_cast<double>(rig.editors[0]->owners[0]->updates);
    state.counters["engine-value"] = rig.params[ParamCount - 1]->getStorage().getElementValue(0, 0, -1.0);
}
BENCHMARK(BM_FrameChanged)->Unit(benchmark::kMicrosecond);

void BM_FrameIdle(benchmark::State& state)
{
    Rig rig(1);
    for (auto _ : state)
        rig.editors[0]->connector->retrieveAndProcessBaseData();
}
BENCHMARK(BM_FrameIdle)->Unit(benchmark::kMicrosecond);

void BM_HandleWrite(benchmark::State& state)
{
    Rig rig(static_cast<int>(state.range(0)));
    CUIParam* handle = rig.editors[0]->handles[10];
    double v = 0.0;
    for (auto _ : state) {
        v = v < 0.5 ? 0.75 : 0.25;
        handle->setAutomationValue(0, CSubDouble(v), -1);
        for (size_t e = 1; e < rig.editors.size(); ++e)
            rig.editors[e]->connector->retrieveAndProcessBaseData();
    }
}
BENCHMARK(BM_HandleWrite)->Arg(1)->Arg(8)->Unit(benchmark::kMicrosecond);

void BM_FanOutParamChange(benchmark::State& state)
{
    Rig rig(1);
    CParamBridge* bridge = rig.editors[0]->bridges[0];
    double v = 0.5;
    CAudioParamChangeData change;
    change.elementCount = 1;
    change.storageInfo = bridge->getParamInfo()->storageInfo;
    change.values = &v;
    for (auto _ : state)
        bridge->onParamChange(change);
}
BENCHMARK(BM_FanOutParamChange)->Unit(benchmark::kNanosecond);

#ifdef LUMO_BENCH_HAVE_SIGNALS2
void BM_FanOutSignals2(benchmark::State& state)
{
    Rig rig(1);
    CountingOwner* owner = rig.editors[0]->owners[0];
    CUIParam* a = rig.editors[0]->handles[0];
    CUIParam* b = rig.editors[0]->handles[1];
    boost::signals2::signal<void(int, int, int, bool)> paramChange;
    paramChange.connect([owner, a](int, int offset, int count, bool) { owner->performUpdateParamState(a, offset, count); });
    paramChange.connect([owner, b](int, int offset, int count, bool) { owner->performUpdateParamState(b, offset, count); });
    for (auto _ : state)
        paramChange(0, 0, 1, false);
}
BENCHMARK(BM_FanOutSignals2)->Unit(benchmark::kNanosecond);
#endif

} // namespace
