// One click on a switch button through the real engine side: the press and the release the
// window manager sends, the release command toggling "is-active", the button writing its state
// through its activity handle in one change bracket, the bridge and the in-process connectors
// into the engine's parameter, and the editor's drain of the echo.
//   BM_ButtonClick   one click, alternating on and off
// Target: at most 100 us.
#include "CButton.h"
#include "CDynamicPalette.h"
#include "CGlobalSettings.h"
#include "CValueList.h"
#include "CView.h"
#include "CViewCommand.h"
#include "CWindowSharedData.h"
#include "ParamBridgeRig.h"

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
        static bool registered = false;
        static CObjectHandlers tables[6];
        if (!registered) {
            registered = true;
            CObject::registerHandlers(tables[0]);
            CGlobalSettings::registerHandlers(tables[1]);
            CValueList::registerHandlers(tables[2]);
            CView::registerHandlers(tables[3]);
            CButton::registerHandlers(tables[4]);
            CDynamicPalette::registerHandlers(tables[5]);
            CObject::Creators[CString(CWindowSharedData::Tag)] = {&CWindowSharedData::create, &tables[0]};
            CObject::Creators[CString(CViewCommand::Tag)] = {&CViewCommand::create, &tables[0]};
            CObject::Creators[CString(CGlobalSettings::Tag)] = {&CGlobalSettings::create, &tables[1]};
            CObject::Creators[CString("ui:value-list-manual")] = {&CValueList::create, &tables[2]};
            CObject::Creators[CString(CView::Tag)] = {&CView::create, &tables[3]};
            CObject::Creators[CString(CButton::Tag)] = {&CButton::create, &tables[4]};
            CObject::Creators[CString("ui:dynamic-palette")] = {&CDynamicPalette::create, &tables[5]};
        }
        CObject* ui = rig.editors[0]->root->findObject(CString("ui"));
        child(ui, CWindowSharedData::Tag, "window-shared-data", {});
        child(ui, CGlobalSettings::Tag, "global-settings", {});
        CObject* palette = nullptr;
        ui->addChild(palette, CString("ui:dynamic-palette"), CString("palette"), false);
        palette->setAttribute(CString("color-list"), CString(".color-list"), false);
        palette->init();
        palette->initAttrs();
        child(palette, "ui:value-list-manual", "color-list", {});
        palette->initChilds();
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
