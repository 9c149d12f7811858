// One frame of the whole equalizer display with its surface on a product instance (host library,
// manual clock, headless windows, temporary preference folders): 5 or 32 peaking bands, band 2
// selected, the crosshair shown under the pointer, and each frame a band's gain changed so that
// the curves are rebuilt and the display and surface are painted again. Budget: 3 ms (12 % of
// the 25 ms frame). Also hoverAt over 32 bands (budget 5 us). No reference does like work.
#include "EditorScript.h"
#include "ProductBenchEditor.h"

#ifdef DRAVEL_BENCH_PRODUCT_PROBE_BUNDLE
#include "bundle/ProductProbe.h"
#include "bundle/SurfaceProbe.h"
#endif

#include <benchmark/benchmark.h>

#include <cmath>
#include <string>

#ifdef DRAVEL_BENCH_PRODUCT_PROBE_BUNDLE
namespace {

using namespace dravelhost;

constexpr const char* EqFrameSurfacePath = "ui.main-window.eq-display.main-container.cs-container.control-surface";

// The probed product's editor, opened once for the run on preference folders of its own.
struct EqFrameEditor : bench::ProductBenchEditor {
    EqFrameEditor() : ProductBenchEditor("eq-frame", DRAVEL_BENCH_PRODUCT_PROBE_BUNDLE) { }
};

EqFrameEditor& eqFrameEditor()
{
    static EqFrameEditor editor;
    return editor;
}

EditorCommand eqFrameCommand(EditorCommand::Kind kind, double x, double y)
{
    EditorCommand command;
    command.kind = kind;
    command.x = x;
    command.y = y;
    return command;
}

// `count` peaking bands spread over 40 .. 12000 Hz at +-3 dB, band 2 clicked (selected) and the
// pointer left over the surface with the crosshair on; false with the reason on failure.
bool eqFrameSetUp(EqFrameEditor& editor, int count, DravelSurfaceBandState& marker, std::string& why)
{
    auto write = reinterpret_cast<DravelSurfaceWriteProc>(editor.bundle.symbol(DRAVEL_SURFACE_WRITE));
    auto band = reinterpret_cast<DravelSurfaceBandProc>(editor.bundle.symbol(DRAVEL_SURFACE_BAND));
    auto set = reinterpret_cast<DravelProductSetProc>(editor.bundle.symbol(DRAVEL_PRODUCT_SET));
    if (write == nullptr || band == nullptr || set == nullptr) {
        why = "the bundle has no surface entry points";
        return false;
    }
    lumo::HostPoint size;
    if (editor.gui()->GetViewSize(&size) != lumo::HostResults::Ok) {
        why = "no editor size";
        return false;
    }
    const double scale = size.horizontal / 480.0;
    if (!write(editor.gui(), "count", 0, count)) {
        why = "the band count was refused";
        return false;
    }
    editor.session->advanceFrames(2);
    for (int i = 0; i < count; ++i)
        if (!write(editor.gui(), "freq", i, 40.0 * std::pow(300.0, static_cast<double>(i) / (count - 1))) ||
            !write(editor.gui(), "gain", i, i % 2 == 0 ? 1.4125 : 0.7079) || !write(editor.gui(), "mode", i, 1.0)) {
            why = "band " + std::to_string(i) + " was refused";
            return false;
        }
    if (!set(editor.gui(), EqFrameSurfacePath, "is-crosshair-shown", "true")) {
        why = "the crosshair was refused";
        return false;
    }
    editor.session->advanceFrames(4);
    if (!band(editor.gui(), 2, &marker) || marker.found != 1 || marker.drawnCount != count) {
        why = "not every band is drawn";
        return false;
    }
    const double x = (marker.surfaceX + marker.markerX) / scale, y = (marker.surfaceY + marker.markerY) / scale;
    using Kind = EditorCommand::Kind;
    editor.session->run(eqFrameCommand(Kind::Move, x, y));
    editor.session->run(eqFrameCommand(Kind::Press, x, y));
    editor.session->run(eqFrameCommand(Kind::Release, x, y));
    // The pointer rests below the band, over the surface, for the crosshair.
    editor.session->run(eqFrameCommand(Kind::Move, x + 7.0, y + 30.0));
    editor.session->advanceFrames(20);
    if (!band(editor.gui(), 2, &marker) || marker.selected != 1) {
        why = "band 2 is not selected";
        return false;
    }
    return true;
}

void BM_EqDisplayFrameWithSurface(benchmark::State& state)
{
    EqFrameEditor& editor = eqFrameEditor();
    DravelSurfaceBandState marker;
    std::string why;
    if (!editor.ready || !eqFrameSetUp(editor, static_cast<int>(state.range(0)), marker, why)) {
        state.SkipWithError(editor.ready ? why.c_str() : "the product editor did not open");
        return;
    }
    auto write = reinterpret_cast<DravelSurfaceWriteProc>(editor.bundle.symbol(DRAVEL_SURFACE_WRITE));
    const double gains[] = {1.4125, 1.2589};
    int k = 0;
    for (auto _ : state) {
        // A band other than the selected one changes: every curve is rebuilt and drawn again.
        write(editor.gui(), "gain", 0, gains[k]);
        k ^= 1;
        editor.session->advanceFrames(1);
    }
}
BENCHMARK(BM_EqDisplayFrameWithSurface)->Arg(5)->Arg(32)->Unit(benchmark::kMicrosecond);

void BM_EqSurfaceHoverAt(benchmark::State& state)
{
    EqFrameEditor& editor = eqFrameEditor();
    DravelSurfaceBandState marker;
    std::string why;
    if (!editor.ready || !eqFrameSetUp(editor, 32, marker, why)) {
        state.SkipWithError(editor.ready ? why.c_str() : "the product editor did not open");
        return;
    }
    auto hover = reinterpret_cast<DravelSurfaceHoverAtProc>(editor.bundle.symbol(DRAVEL_SURFACE_HOVER_AT));
    if (hover == nullptr) {
        state.SkipWithError("the bundle has no hover entry point");
        return;
    }
    // On band 2's marker and beside it, by turns, 64 times per iteration: "hover" is the time of one.
    constexpr int times = 64;
    for (auto _ : state)
        benchmark::DoNotOptimize(hover(editor.gui(), marker.markerX, marker.markerX + 40.0, marker.markerY, times));
    state.counters["hover"] =
        benchmark::Counter(times, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_EqSurfaceHoverAt)->Unit(benchmark::kMicrosecond);

} // namespace
#endif
