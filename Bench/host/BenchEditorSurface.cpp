// Frames of the product's editor through the host library (manual clock, headless window
// system, temporary preference folders), one 25 ms render period each:
//   - idle: nothing changes, the reference;
//   - pointer: the pointer moves between the default bands 2 and 3 over the equalizer surface;
//   - live: 25 ms of a 1 kHz sine processed before the frame, so the live spectrum under the
//     surface changes and the equalizer display's sectors, the surface's markers with them, are
//     painted every frame; "audio only" is the same processing without frames, to subtract;
//   - drag: a band of the equalizer pressed and dragged with 1 or 32 bands selected, each injected
//     move on its own (drag, hover, read-outs, weak updates: to stay within 20 us) and one frame
//     while the drag is held and the pointer moved since the last one.
// Times are per frame; the whole equalizer display with the surface is to stay within 12 % of
// the frame (3 ms).
#include "EditorScript.h"
#include "ProductBenchEditor.h"

#ifdef DRAVEL_BENCH_PRODUCT_PROBE_BUNDLE
#include "bundle/SurfaceProbe.h"
#endif

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <string>

#ifdef DRAVEL_BENCH_PRODUCT_BUNDLE
namespace {

using namespace dravelhost;

// The product editor opened once for the whole run, on preference folders of its own.
struct SurfaceBenchEditor : bench::ProductBenchEditor {
#ifdef DRAVEL_BENCH_PRODUCT_PROBE_BUNDLE
    // The product with entry points into its editor: the drags switch bands on through them.
    SurfaceBenchEditor() : ProductBenchEditor("surface", DRAVEL_BENCH_PRODUCT_PROBE_BUNDLE) { }
#else
    SurfaceBenchEditor() : ProductBenchEditor("surface", DRAVEL_BENCH_PRODUCT_BUNDLE) { }
#endif

    // 25 ms of a 1 kHz sine at -12 dBFS on both channels, in blocks of at most 512.
    void playFrame()
    {
        float rate = 48000.0f;
        session->instance()->GetSampleRate(&rate);
        const int perFrame = static_cast<int>(std::lround(rate * 0.025));
        float* inputs[] = {left, right};
        float* outputs[] = {outLeft, outRight};
        for (int done = 0; done < perFrame;) {
            const int n = std::min(512, perFrame - done);
            for (int i = 0; i < n; ++i, ++phase)
                left[i] = right[i] = static_cast<float>(0.25 * std::sin(2.0 * M_PI * 1000.0 * phase / rate));
            session->instance()->process(inputs, outputs, n);
            done += n;
        }
    }

    float left[512] = {}, right[512] = {}, outLeft[512] = {}, outRight[512] = {};
    long long phase = 0;

    // The point of a default band in main-window units: the curves' area (44, 40, 324 x 180)
    // on the logarithmic 20 to 16000 Hz axis, the 0 dB row.
    static EditorCommand moveTo(double frequency)
    {
        EditorCommand move;
        move.kind = EditorCommand::Kind::Move;
        move.x = 44.0 + 323.0 * std::log(frequency / 20.0) / std::log(800.0);
        move.y = 130.0;
        return move;
    }
};

SurfaceBenchEditor& surfaceBenchEditor()
{
    static SurfaceBenchEditor editor;
    return editor;
}

void BM_EditorFramePointerOverSurface(benchmark::State& state)
{
    SurfaceBenchEditor& editor = surfaceBenchEditor();
    if (!editor.ready) {
        state.SkipWithError("the product editor did not open");
        return;
    }
    const EditorCommand moves[] = {SurfaceBenchEditor::moveTo(125.0), SurfaceBenchEditor::moveTo(500.0)};
    int k = 0;
    for (auto _ : state) {
        editor.session->run(moves[k]);
        k ^= 1;
        editor.session->advanceFrames(1);
    }
}
BENCHMARK(BM_EditorFramePointerOverSurface)->Unit(benchmark::kMicrosecond);

void BM_EditorFrameLiveSpectrum(benchmark::State& state)
{
    SurfaceBenchEditor& editor = surfaceBenchEditor();
    if (!editor.ready) {
        state.SkipWithError("the product editor did not open");
        return;
    }
    for (auto _ : state) {
        editor.playFrame();
        editor.session->advanceFrames(1);
    }
}
BENCHMARK(BM_EditorFrameLiveSpectrum)->Unit(benchmark::kMicrosecond);

void BM_EditorFrameAudioOnly(benchmark::State& state)
{
    SurfaceBenchEditor& editor = surfaceBenchEditor();
    if (!editor.ready) {
        state.SkipWithError("the product editor did not open");
        return;
    }
    for (auto _ : state)
        editor.playFrame();
}
BENCHMARK(BM_EditorFrameAudioOnly)->Unit(benchmark::kMicrosecond);

void BM_EditorFrameIdle(benchmark::State& state)
{
    SurfaceBenchEditor& editor = surfaceBenchEditor();
    if (!editor.ready) {
        state.SkipWithError("the product editor did not open");
        return;
    }
    for (auto _ : state)
        editor.session->advanceFrames(1);
}
BENCHMARK(BM_EditorFrameIdle)->Unit(benchmark::kMicrosecond);

#ifdef DRAVEL_BENCH_PRODUCT_PROBE_BUNDLE
// ---- Dragging bands of the equalizer surface ----
// Band i of n sits at 0 dB, spread over 40 .. 12000 Hz; band 2 is the one pressed.
double surfaceDragFrequency(int band, int count)
{
    return 40.0 * std::pow(300.0, static_cast<double>(band) / (count - 1));
}

EditorCommand surfaceDragCommand(EditorCommand::Kind kind, double x, double y)
{
    EditorCommand command;
    command.kind = kind;
    command.x = x;
    command.y = y;
    return command;
}

// Switches `selected` bands on (at least the product's five counted), selects them and presses on
// band 2; false with the reason when the product's editor refuses a step.
bool surfaceDragBegin(SurfaceBenchEditor& editor, int selected, double& x, double& y, std::string& why)
{
    auto write = reinterpret_cast<DravelSurfaceWriteProc>(editor.bundle.symbol(DRAVEL_SURFACE_WRITE));
    auto band = reinterpret_cast<DravelSurfaceBandProc>(editor.bundle.symbol(DRAVEL_SURFACE_BAND));
    if (write == nullptr || band == nullptr) {
        why = "the bundle has no surface entry points";
        return false;
    }
    lumo::HostEffectGUI* gui = editor.session->instance()->editor();
    lumo::HostPoint size;
    if (gui->GetViewSize(&size) != lumo::HostResults::Ok) {
        why = "no editor size";
        return false;
    }
    const double scale = size.horizontal / 480.0;
    const int count = std::max(selected, 5);
    if (!write(gui, "count", 0, count)) {
        why = "the band count was refused";
        return false;
    }
    editor.session->advanceFrames(2);
    for (int i = 0; i < count; ++i)
        if (!write(gui, "freq", i, surfaceDragFrequency(i, count)) || !write(gui, "gain", i, 1.0) ||
            !write(gui, "mode", i, i == 2 || selected > 1 ? 1.0 : 0.0)) {
            why = "band " + std::to_string(i) + " was refused";
            return false;
        }
    editor.session->advanceFrames(4);
    DravelSurfaceBandState state;
    if (!band(gui, 2, &state) || state.found != 1 || state.drawnCount != count) {
        why = "band 2 is not drawn, or not every band is";
        return false;
    }
    // A click on the empty top-left corner of the drawing area clears an earlier selection; with
    // more than one band, a rectangle from there to the bottom-right corner selects them all.
    const double left = (state.surfaceX + state.areaX + 2.0) / scale, top = (state.surfaceY + state.areaY + 2.0) / scale;
    const double right = (state.surfaceX + state.areaX + state.areaWidth - 2.0) / scale;
    const double bottom = (state.surfaceY + state.areaY + state.areaHeight - 2.0) / scale;
    using Kind = EditorCommand::Kind;
    editor.session->run(surfaceDragCommand(Kind::Move, left, top));
    editor.session->run(surfaceDragCommand(Kind::Press, left, top));
    if (selected > 1)
        for (int step = 1; step <= 8; ++step)
            editor.session->run(
                surfaceDragCommand(Kind::Move, left + (right - left) * step / 8.0, top + (bottom - top) * step / 8.0));
    editor.session->run(surfaceDragCommand(Kind::Release, selected > 1 ? right : left, selected > 1 ? bottom : top));
    editor.session->advanceFrames(2);
    int chosen = 0;
    for (int i = 0; i < count; ++i) {
        DravelSurfaceBandState other;
        if (band(gui, i, &other) && other.selected == 1)
            ++chosen;
    }
    if (chosen != (selected > 1 ? count : 0)) {
        why = std::to_string(chosen) + " bands selected before the press";
        return false;
    }
    x = (state.surfaceX + state.markerX) / scale;
    y = (state.surfaceY + state.markerY) / scale;
    editor.session->run(surfaceDragCommand(Kind::Move, x, y));
    editor.session->run(surfaceDragCommand(Kind::Press, x, y));
    // Past the threshold, so every timed move drags.
    editor.session->run(surfaceDragCommand(Kind::Move, x + 3.0, y));
    editor.session->advanceFrames(1);
    if (!band(gui, 2, &state) || state.isButtonDown != 1 || state.selected != 1) {
        why = "the press did not take band 2";
        return false;
    }
    chosen = 0;
    for (int i = 0; i < count; ++i) {
        DravelSurfaceBandState other;
        if (band(gui, i, &other) && other.selected == 1)
            ++chosen;
    }
    if (chosen != selected) {
        why = std::to_string(chosen) + " bands selected in the drag";
        return false;
    }
    return true;
}

void surfaceDragEnd(SurfaceBenchEditor& editor, double x, double y)
{
    editor.session->run(surfaceDragCommand(EditorCommand::Kind::Release, x, y));
    editor.session->advanceFrames(20);
}

// A held drag on band 2 with `state.range(0)` bands selected, and two small moves to either side
// of the press that keep it going without walking off; false (the benchmark skipped) when the
// editor or the drag cannot be set up.
struct SurfaceHeldDrag {
    double x = 0.0;
    double y = 0.0;
    EditorCommand moves[2];
};

bool surfaceHoldDrag(benchmark::State& state, SurfaceBenchEditor& editor, SurfaceHeldDrag& drag)
{
    if (!editor.ready) {
        state.SkipWithError("the product editor did not open");
        return false;
    }
    std::string why;
    if (!surfaceDragBegin(editor, static_cast<int>(state.range(0)), drag.x, drag.y, why)) {
        state.SkipWithError(why.c_str());
        return false;
    }
    drag.moves[0] = surfaceDragCommand(EditorCommand::Kind::Move, drag.x + 2.0, drag.y - 1.0);
    drag.moves[1] = surfaceDragCommand(EditorCommand::Kind::Move, drag.x + 4.0, drag.y + 1.0);
    return true;
}

void BM_SurfaceDragMove(benchmark::State& state)
{
    SurfaceBenchEditor& editor = surfaceBenchEditor();
    SurfaceHeldDrag drag;
    if (!surfaceHoldDrag(state, editor, drag))
        return;
    int k = 0;
    long long frames = 0;
    for (auto _ : state) {
        editor.session->run(drag.moves[k]);
        k ^= 1;
        // The clock stays still while timing; a frame now and then keeps the weak updates flowing.
        if ((++frames & 255) == 0) {
            state.PauseTiming();
            editor.session->advanceFrames(1);
            state.ResumeTiming();
        }
    }
    surfaceDragEnd(editor, drag.x + 2.0, drag.y);
}
BENCHMARK(BM_SurfaceDragMove)->Arg(1)->Arg(32)->Unit(benchmark::kMicrosecond);

void BM_SurfaceDragFrame(benchmark::State& state)
{
    SurfaceBenchEditor& editor = surfaceBenchEditor();
    SurfaceHeldDrag drag;
    if (!surfaceHoldDrag(state, editor, drag))
        return;
    int k = 0;
    // The move is timed with its frame: what it invalidates may be painted by either.
    for (auto _ : state) {
        editor.session->run(drag.moves[k]);
        k ^= 1;
        editor.session->advanceFrames(1);
    }
    surfaceDragEnd(editor, drag.x + 2.0, drag.y);
}
BENCHMARK(BM_SurfaceDragFrame)->Arg(1)->Arg(32)->Unit(benchmark::kMicrosecond);
// ---- end of dragging ----
#endif

} // namespace
#endif
