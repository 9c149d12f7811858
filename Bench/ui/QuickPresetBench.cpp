// The quick preset drop-down and the progress window, on the rig's editor with the window
// manager and the palette:
//   BM_QuickPresetDropDown     the drop-down's 25 items generated from the selector (one popup
//                              opening), target at most 0.25 ms
//   BM_ProgressReportIdle      one progress report with no event pending: the bar's width set
//                              and the pump that finds nothing, target at most 20 us
#include "CProgressBar.h"
#include "CQuickPresetSelector.h"
#include "EditorRigSupport.h"
#include "PresetBankFill.h"

#include <benchmark/benchmark.h>

namespace {

using namespace lumo;
using namespace lumo::benchrig;

// The editor rig with one selector and one progress bar under its "ui" object. Both pointers refer
// to children in the rig's tree, so they are of use only while rig lives, and this class deletes
// neither.
class QuickPresetRig {
public:
    QuickPresetRig() : rig(1, "0")
    {
        registerEditorCreators();
        static bool registered = false;
        static CObjectHandlers tables[2];
        // The creator table is shared by the process and takes the addresses of these handler
        // tables, so the tables are static and filled once, however many rigs the benchmarks
        // build. The temporary preference folder is set up here too, before the first bank is
        // stored: setting it resets the local application data.
        if (!registered) {
            registered = true;
            bench::useFreshPreferenceFolders("/tmp/lumo-bench-quickpreset-XXXXXX");
            CQuickPresetSelector::registerHandlers(tables[0]);
            CProgressBar::registerHandlers(tables[1]);
            CObject::Creators[CString(CQuickPresetSelector::Tag)] = {&CQuickPresetSelector::create, &tables[0]};
            CObject::Creators[CString("bench:progress-bar")] = {&CProgressBar::create, &tables[1]};
        }
        CAppData::CByteBuffer payload;
        // One bank of 25 presets, stored before the selector exists because its names are checked
        // right after it is made. The key has to match the selector's "store-name" below.
        bench::storePresetBanks(CString("bench-quick-presets"), 1, 25, payload);
        CObject* ui = rig.editors[0]->root->findObject(CString("ui"));
        child(ui, CWindowSharedData::Tag, "window-shared-data", {});
        child(ui, CGlobalSettings::Tag, "global-settings", {});
        addDefaultPalette(ui);
        CObject* panel = child(ui, CView::Tag, "panel", {{"is-root-view", "true"}});
        selector = dynamic_cast<CQuickPresetSelector*>(
            child(panel, CQuickPresetSelector::Tag, "selector",
                  {{"store-name", "bench-quick-presets"}, {"has-borders", "false"}}));
        // The cast also gives null when the child is of another type. 1 bank x 25 presets has to
        // give 25 names, or the benchmark would time a shorter list.
        if (selector == nullptr || selector->getMainNames().getCount() != 25)
            std::abort();
        bar = dynamic_cast<CProgressBar*>(child(ui, "bench:progress-bar", "progress",
                                                {{"is-root-view", "true"},
                                                 {"path-current-bar-fill", ".fill"},
                                                 {"path-overall-bar-fill", ".fill"}}));
        if (bar == nullptr)
            std::abort();
        // Both fill paths of the bar name this one child, so the current and the overall progress
        // share a view, which starts at zero width.
        child(bar, CView::Tag, "fill", {{"placement", "left"}, {"width", "0%"}});
    }

    Rig rig;
    CQuickPresetSelector* selector = nullptr;
    CProgressBar* bar = nullptr;
};

void BM_QuickPresetDropDown(benchmark::State& state)
{
    QuickPresetRig rig;
    CDynList::Strings items;
    for (auto _ : state) {
        rig.selector->getListItems(0, items, false);
        benchmark::DoNotOptimize(items.getCount());
    }
    // The same list is reused by every iteration, so this also shows that each call replaces the
    // items: appending would leave 50 after two.
    if (items.getCount() != 25)
        state.SkipWithError("the drop-down does not hold 25 items");
}
BENCHMARK(BM_QuickPresetDropDown)->Unit(benchmark::kMicrosecond);

void BM_ProgressReportIdle(benchmark::State& state)
{
    QuickPresetRig rig;
    int step = 0;
    for (auto _ : state) {
        // The value runs 0.000, 0.001 up to 0.999 and starts again at 0 on step 1000, so each
        // report differs from the one before it.
        if (rig.bar->setCurrentProgress((step++ % 1000) / 1000.0) != 0)
            std::abort();
    }
}
BENCHMARK(BM_ProgressReportIdle)->Unit(benchmark::kMicrosecond);

} // namespace
