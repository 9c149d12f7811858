// The undo history: a drag of 1,000 combinable steps merged into one step, and moving the
// history across one step that touched 231 parameters (both ways, every event handed over).
#include "CAudioEventList.h"
#include "CAudioParamInfo.h"
#include "CAudioParamUndo.h"
#include "ParamBenchInstance.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

using namespace lumo;

namespace {

constexpr int ParamCount = 231;
constexpr int DragSteps = 1000;

// The history without the engine-side interface: the collector is set directly.
class BenchUndo : public CAudioParamUndo {
public:
    explicit BenchUndo(CAudioParamCollector* owner) { collector = owner; }
};

// One instance's environment and collector with 231 storable numeric parameters.
struct ParamUndoInstance : bench::ParamBenchRoot {
    ParamUndoInstance()
    {
        for (int i = 0; i < ParamCount; ++i) {
            CAudioParamInfo& info = *infos.emplace_back(std::make_unique<CAudioParamInfo>());
            info.fullName = CString(("plugin.p" + std::to_string(i)).c_str());
            info.isStorable = true;
            info.defaultValues.setInfo(info.storageInfo);
            const double zero = 0.0;
            info.defaultValues.setDefElements(&zero, 1, nullptr);
            params.push_back(collector->getParam(info.fullName));
            params.back()->assignParamInfo(info, nullptr, CAudioParamDist(nullptr, nullptr, true));
        }
    }

    void set(CAudioParam* param, double value, CAudioParamUndoData* undoData)
    {
        CAudioParamChangeData r;
        r.elementCount = 1;
        r.storageInfo = param->getInfo()->storageInfo;
        r.values = &value;
        param->setElements(r, nullptr, CAudioParamDist(undoData, nullptr, false));
    }

    void dropPending()
    {
        CPtrKeeper<CAudioEventList*> list;
        collector->takePendingEvents(list);
        collector->distributeEvents(list);
    }

    std::vector<std::unique_ptr<CAudioParamInfo>> infos;
    std::vector<CAudioParam*> params;
};

ParamUndoInstance& paramUndoInstance()
{
    static ParamUndoInstance made;
    return made;
}

CAudioParamUndoData* dragRecord()
{
    auto* record = new CAudioParamUndoData;
    record->isCombinable = true;
    record->combineId = 1;
    return record;
}

// 1,000 drag steps of one parameter, each recorded and submitted; all merge into one step.
void BM_UndoDragMerged1000(benchmark::State& state)
{
    ParamUndoInstance& in = paramUndoInstance();
    for (auto _ : state) {
        BenchUndo undo(in.collector);
        for (int i = 0; i < DragSteps; ++i) {
            CAudioParamUndoData* record = dragRecord();
            in.set(in.params[0], i, record);
            undo.addUndoData(record);
        }
        state.PauseTiming();
        in.dropPending();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * DragSteps);
}
BENCHMARK(BM_UndoDragMerged1000)->Unit(benchmark::kMicrosecond);

// setUndoHistoryPos across one step of 231 parameters, alternately undone and redone.
void BM_UndoMoveAcross231(benchmark::State& state)
{
    ParamUndoInstance& in = paramUndoInstance();
    BenchUndo undo(in.collector);
    auto* record = new CAudioParamUndoData;
    for (int i = 0; i < ParamCount; ++i)
        in.set(in.params[i], i + 0.5, record);
    undo.addUndoData(record);
    in.dropPending();
    int target = 0;
    for (auto _ : state) {
        undo.setUndoHistoryPos(target, false);
        target = 1 - target;
        state.PauseTiming();
        in.dropPending();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * ParamCount);
}
BENCHMARK(BM_UndoMoveAcross231)->Unit(benchmark::kMicrosecond);

} // namespace
