// One click on a switch button through the real engine side: the press and the release the
// window manager sends, the release command toggling "is-active", the button writing its state
// through its activity handle in one change bracket, the bridge and the in-process connectors
// into the engine's parameter, and the editor's drain of the echo.
//   BM_ButtonClick   one click, alternating on and off
// Target: at most 100 us.
#include "CButton.h"
#include "CViewCommand.h"
#include "EditorRigSupport.h"

#include <benchmark/benchmark.h>

namespace {

using namespace lumo;
using namespace lumo::benchrig;

// The rig's editor with the window manager, the settings, the editor's palette and a root view
// holding a switch whose activity handle is on the first parameter.
class ButtonRig {
public:
    ButtonRig() : rig(1, "0")
    {
        registerEditorCreators();
        static bool registered = false;
        static CObjectHandlers tables[2];
        if (!registered) {
            registered = true;
            CObject::registerHandlers(tables[0]);
            CButton::registerHandlers(tables[1]);
            CObject::Creators[CString(CViewCommand::Tag)] = {&CViewCommand::create, &tables[0]};
            CObject::Creators[CString(CButton::Tag)] = {&CButton::create, &tables[1]};
        }
        CObject* ui = rig.editors[0]->root->findObject(CString("ui"));
        child(ui, CWindowSharedData::Tag, "window-shared-data", {});
        child(ui, CGlobalSettings::Tag, "global-settings", {});
        addDefaultPalette(ui);
        CObject* panel = child(ui, CView::Tag, "panel", {{"is-root-view", "true"}});
        button = dynamic_cast<CButton*>(child(panel, CButton::Tag, "switch", {{"has-borders", "false"}}));
        child(button, CViewCommand::Tag, "toggle", {{"on-event", "mouse-release"}, {"toggle-attr", "is-active"}});
        child(button, CUIParam::Tag, "ui-param-activity", {{"bridge", "ui.b0"}});
    }

    void click()
    {
        if (isError(button->runEvent(CString("mouse-press"), params)) ||
            isError(button->runEvent(CString("mouse-release"), params)))
            std::abort();
        rig.editors[0]->connector->retrieveAndProcessBaseData();
    }

    Rig rig;
    CButton* button = nullptr;
    CObject::CAttributeMap params;
};

void BM_ButtonClick(benchmark::State& state)
{
    ButtonRig rig;
    for (auto _ : state)
        rig.click();
    // One more click must flip the engine's value: the clicks were written, not only shown.
    const double before = rig.rig.params[0]->getStorage().getElementValue(0, 0, -1.0);
    rig.click();
    state.counters["engine-flipped"] = rig.rig.params[0]->getStorage().getElementValue(0, 0, -1.0) != before ? 1 : 0;
}
BENCHMARK(BM_ButtonClick)->Unit(benchmark::kMicrosecond);

} // namespace
