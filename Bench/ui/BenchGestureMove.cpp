// One immediate drag step of the gesture controller through the real engine side: the pointer
// moves, move() computes the values and writes them through the handle, the bridge and the
// in-process connectors into the engine's parameter, inside the gesture's open undo record.
//   BM_GestureMove/1/1   one element in the own group
//   BM_GestureMove/8/3   eight elements, armed for three channel groups (the difference goes
//                        to the two others)
// Targets: one element at most 160 us (2 % of an 8 ms pointer-event period), the multi-group
// case at most 24 times that (3.84 ms).
#include "CHIDInfo.h"
#include "CUIParamController.h"
#include "EditorRigSupport.h"

#include <benchmark/benchmark.h>

#include <string>

namespace {

using namespace lumo;
using namespace lumo::benchrig;

// A view that owns handles, as knobs do.
class Knob : public CView, public CUIParamUpdateHandler {
public:
    static CObject* create() { return new Knob; }
};

// The rig's editor with the window manager, the settings at their shared defaults, a list of
// groups and a knob view owning a handle on the first parameter and a controller.
class GestureRig {
public:
    GestureRig(int elements, int groups) : rig(1, defValues(elements, groups).c_str())
    {
        registerEditorCreators();
        static bool registered = false;
        static CObjectHandlers tables[2];
        if (!registered) {
            registered = true;
            CUIParamController::registerHandlers(tables[0]);
            CView::registerHandlers(tables[1]);
            CObject::Creators[CString(CUIParamController::Tag)] = {&CUIParamController::create, &tables[0]};
            CObject::Creators[CString("bench:knob")] = {&Knob::create, &tables[1]};
        }
        CObject* ui = rig.editors[0]->root->findObject(CString("ui"));
        manager = dynamic_cast<CWindowSharedData*>(child(ui, CWindowSharedData::Tag, "window-shared-data", {}));
        child(ui, CGlobalSettings::Tag, "global-settings",
              {{"drag-precision", "0.8"}, {"mouse-wheel-precision", "0.5"}, {"shift-key-precision", "0.5"}});
        auto* list = dynamic_cast<CValueList*>(child(ui, "ui:value-list-manual", "groups", {}));
        CValueList::Strings items;
        for (int g = 1; g <= groups; ++g)
            items.add(CString(("G;" + std::to_string(g)).c_str()));
        list->setValues(items);
        addDefaultPalette(ui);
        CObject* panel = child(ui, CView::Tag, "panel", {{"is-root-view", "true"}});
        CObject* knob = child(panel, "bench:knob", "knob", {});
        child(knob, CUIParam::Tag, "ui-param", {{"bridge", "ui.b0"}});
        controller = dynamic_cast<CUIParamController*>(
            child(knob, CUIParamController::Tag, "ctl",
                  {{"ui-param", "^ui-param"}, {"is-vertical", "true"}, {"sensitivity", "1.0"},
                   {"active-audio-groups", "ui.groups"}}));
        controller->isMultiGroupArmed = groups > 1;
    }

    // The default run of every parameter: elements of 0.5 in each group.
    static std::string defValues(int elements, int groups)
    {
        std::string group;
        for (int e = 0; e < elements; ++e)
            group += e == 0 ? "0.5" : ",0.5";
        std::string all;
        for (int g = 0; g < groups; ++g)
            all += (g == 0 ? "" : ";") + group;
        return all;
    }

    void pointerAt(double y)
    {
        CHIDInfo& hid = manager->getHIDInfo();
        hid.x = hid.lastX = 100.0;
        hid.y = hid.lastY = y;
    }

    Rig rig;
    CWindowSharedData* manager = nullptr;
    CUIParamController* controller = nullptr;
};

void BM_GestureMove(benchmark::State& state)
{
    const int elements = static_cast<int>(state.range(0));
    GestureRig g(elements, static_cast<int>(state.range(1)));
    g.pointerAt(300.0);
    g.controller->startDrag(CUIParamController::ChangeModeShift, 0, elements, nullptr);
    double y = 300.0;
    for (auto _ : state) {
        y = y == 290.0 ? 280.0 : 290.0;
        g.pointerAt(y);
        g.controller->move(false, false, false);
    }
    // The value the engine holds last, which shows that the writes went through.
    state.counters["engine-value"] = g.rig.params[0]->getStorage().getElementValue(0, elements - 1, -1.0);
    state.counters["change-open"] = g.controller->getIsChangeOpen() ? 1.0 : 0.0;
    g.controller->finish();
}
BENCHMARK(BM_GestureMove)->Args({1, 1})->Args({8, 3})->Unit(benchmark::kMicrosecond);

} // namespace
