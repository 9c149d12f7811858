// A state switch watching 20 bridges of the parameter rig's editor (values 0.5, read as 1):
//   BM_StateSwitchEvaluate  one evaluation of an expression of 20 conditions, one per bridge,
//                           every one holding, so that all 20 handles are read
//   BM_StateSwitchApply     the switch's whole application after a change: that expression and
//                           a second state on one bridge evaluated, the holding state's attribute
//                           set on its target
// Target: an evaluation at most 20 us.
#include "CStateSwitch.h"
#include "ParamBridgeRig.h"

#include <benchmark/benchmark.h>

#include <string>

namespace {

using namespace lumo;
using namespace lumo::benchrig;

constexpr int WatchedBridges = 20;

// The switch below the rig's editor, with the 20-bridge state writing "title" on a target.
CStateSwitch* makeSwitch(Rig& rig)
{
    static CObjectHandlers table;
    static bool registered = false;
    if (!registered) {
        registered = true;
        CObject::registerHandlers(table);
        CObject::Creators[CString(CStateSwitch::Tag)] = CObject::CObjectCreator{ &CStateSwitch::create, &table };
        CObject::Creators[CString(CStateSwitch::StateDataTag)] = CObject::CObjectCreator{ &CObject::create, &table };
    }
    CObject* ui = rig.editors[0]->root->findObject(CString("ui"));
    child(ui, "core:object", "target", {});
    auto* sw = dynamic_cast<CStateSwitch*>(child(ui, CStateSwitch::Tag, "switch", {}));
    std::string condition;
    for (int i = 0; i < WatchedBridges; ++i)
        condition += (i > 0 ? " & ui.b" : "ui.b") + std::to_string(i) + " == 0 1";
    child(sw, CStateSwitch::StateDataTag, "all",
          { { "if", condition }, { "state-target", "ui.target" }, { "state-attrs", "title" }, { "title", "all" } });
    child(sw, CStateSwitch::StateDataTag, "none",
          { { "if", "ui.b0 == 5" }, { "state-target", "ui.target" }, { "state-attrs", "title" }, { "title", "none" } });
    if (const long error = sw->registerState(sw)) {
        std::fprintf(stderr, "%s", echoErrorChain(error).convertToASCII().getASCIIPtr());
        std::abort();
    }
    return sw;
}

void BM_StateSwitchEvaluate(benchmark::State& state)
{
    Rig rig(1);
    CStateSwitch* sw = makeSwitch(rig);
    const CStateSwitch::CConditionGroups& groups = sw->getStates()[0].conditionGroups;
    long holding = 0;
    for (auto _ : state)
        holding += sw->evaluateExpression(groups) ? 1 : 0;
    state.counters["watched"] = static_cast<double>(sw->getWatchedParams().getCount());
    state.counters["held-share"] = static_cast<double>(holding) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_StateSwitchEvaluate)->Unit(benchmark::kMicrosecond);

void BM_StateSwitchApply(benchmark::State& state)
{
    Rig rig(1);
    CStateSwitch* sw = makeSwitch(rig);
    for (auto _ : state) {
        if (const long error = sw->updateFromUIParam(true)) {
            state.SkipWithError(echoErrorChain(error).convertToASCII().getASCIIPtr());
            break;
        }
    }
    CObject* target = rig.editors[0]->root->findObject(CString("ui.target"));
    state.counters["applied"] = target->getStringAttribute(CString("title")) == "all" ? 1.0 : 0.0;
}
BENCHMARK(BM_StateSwitchApply)->Unit(benchmark::kMicrosecond);

} // namespace
