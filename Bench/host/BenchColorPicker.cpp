// The colour editor's picker in the product's editor through the host library (manual clock,
// headless window system, temporary preference folders):
//   BM_ColorPickerTick     one tick of the picker's update timer during a drag on its field: the
//                          pending position becomes a tone, written into the edited palette
//                          colour ("Panel"), which re-colours every view that uses it. Budget 1 ms.
//   BM_ColorPickerDragEnd  the drag's end: the release and the next tick, which store the theme
//                          once (the engine's palette parameter, kept by local application data
//                          in a replaced and flushed file). Once per gesture, so no tick budget.
// Moves, presses and checks are outside the timed part. The ticks of a drag keep the theme in
// memory, so their wall time holds no disk share; the drag's end does, so its wall time may be
// well above its CPU time. No library does this job, so there is no side-by-side reference: the
// figures are ours against the budget.
#include "ProductBenchEditor.h"

#ifdef DRAVEL_BENCH_PRODUCT_PROBE_BUNDLE
#include "bundle/ProductProbe.h"
#endif

#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>

#include <sys/stat.h>

#ifdef DRAVEL_BENCH_PRODUCT_PROBE_BUNDLE
namespace {

using namespace dravelhost;

// The probed product's editor with the colour editor open, once for the whole run.
struct ColorPickerBenchEditor : bench::ProductBenchEditor {
    DravelProductRunEventProc runEvent = nullptr;
    DravelProductAttrProc attr = nullptr;
    std::string picker;

    ColorPickerBenchEditor() : ProductBenchEditor("picker", DRAVEL_BENCH_PRODUCT_PROBE_BUNDLE)
    {
        runEvent = entry<DravelProductRunEventProc>(DRAVEL_PRODUCT_RUN_EVENT);
        attr = entry<DravelProductAttrProc>(DRAVEL_PRODUCT_ATTR);
        if (!ready || runEvent == nullptr || attr == nullptr)
            return;
        if (!run("ui.main-window", "popup-toggle", "popup-tag=ui:uicolor-editor"))
            return;
        session->advanceFrames(4);
        for (int serial = 1; serial < 20 && picker.empty(); ++serial) {
            const std::string path = "ui.main-window.popup-" + std::to_string(serial) + ".picker";
            if (!read(path, "color-fill").empty())
                picker = path;
        }
    }
    ColorPickerBenchEditor(const ColorPickerBenchEditor&) = delete;
    ColorPickerBenchEditor& operator=(const ColorPickerBenchEditor&) = delete;

    bool run(const std::string& path, const char* event, const std::string& params)
    {
        return runEvent(session->instance()->editor(), path.c_str(), event, params.c_str());
    }

    std::string read(const std::string& path, const char* name)
    {
        char text[256] = "";
        if (!attr(session->instance()->editor(), path.c_str(), name, text, sizeof text))
            return std::string();
        return text;
    }
};

// Two points of the field (256 × 256 at L196 T8 of the picker) whose tones differ.
const char* const ColorPickerBenchPoints[] = {"x=260;y=72", "x=388;y=136"};

// Inode and modification time of the stored theme, "" while there is none: a new stamp is a
// new write.
std::string colorPickerBenchThemeStamp(const std::filesystem::path& prefs)
{
    for (const auto& entry : std::filesystem::recursive_directory_iterator(prefs)) {
        struct stat info {};
        if (entry.path().filename() == "uicolor-palette" && ::stat(entry.path().c_str(), &info) == 0)
            return std::to_string(info.st_ino) + ":" + std::to_string(info.st_mtim.tv_sec) + "."
                + std::to_string(info.st_mtim.tv_nsec);
    }
    return {};
}

ColorPickerBenchEditor& colorPickerBenchEditor()
{
    static ColorPickerBenchEditor editor;
    return editor;
}

void BM_ColorPickerTick(benchmark::State& state)
{
    ColorPickerBenchEditor& editor = colorPickerBenchEditor();
    if (editor.picker.empty()) {
        state.SkipWithError("the colour editor did not open");
        return;
    }
    // One drag for the run: pressed once, then moved between the two points, a tick after each.
    static int turn = 0; // kept across runs, so that the first tick of a run writes too
    editor.run(editor.picker, "mouse-press", ColorPickerBenchPoints[turn]);
    const std::string storedBefore = colorPickerBenchThemeStamp(editor.prefs);
    long long written = 0;
    std::string last = editor.read("ui.palette.Panel", "tone");
    for (auto _ : state) {
        state.PauseTiming();
        turn = 1 - turn;
        editor.run(editor.picker, "mouse-move", ColorPickerBenchPoints[turn]);
        state.ResumeTiming();
        editor.run(editor.picker, "update-timer", "");
        state.PauseTiming();
        const std::string tone = editor.read("ui.palette.Panel", "tone");
        written += tone != last ? 1 : 0;
        last = tone;
        state.ResumeTiming();
    }
    const bool storedDuringDrag = colorPickerBenchThemeStamp(editor.prefs) != storedBefore;
    editor.run(editor.picker, "mouse-release", "");
    editor.run(editor.picker, "update-timer", "");
    // Every tick wrote a new tone (equal to the iterations); none stored the theme (0).
    state.counters["written"] = static_cast<double>(written);
    state.counters["stored_during_drag"] = storedDuringDrag ? 1.0 : 0.0;
}
BENCHMARK(BM_ColorPickerTick)->Unit(benchmark::kMicrosecond);

void BM_ColorPickerDragEnd(benchmark::State& state)
{
    ColorPickerBenchEditor& editor = colorPickerBenchEditor();
    if (editor.picker.empty()) {
        state.SkipWithError("the colour editor did not open");
        return;
    }
    static int turn = 0;
    long long stored = 0;
    std::string stamp = colorPickerBenchThemeStamp(editor.prefs);
    for (auto _ : state) {
        state.PauseTiming();
        turn = 1 - turn;
        editor.run(editor.picker, "mouse-press", ColorPickerBenchPoints[turn]);
        editor.run(editor.picker, "update-timer", "");
        state.ResumeTiming();
        editor.run(editor.picker, "mouse-release", "");
        editor.run(editor.picker, "update-timer", "");
        state.PauseTiming();
        const std::string now = colorPickerBenchThemeStamp(editor.prefs);
        stored += now != stamp ? 1 : 0;
        stamp = now;
        state.ResumeTiming();
    }
    // Every drag's end stored the theme once: equal to the iterations.
    state.counters["stored"] = static_cast<double>(stored);
}
BENCHMARK(BM_ColorPickerDragEnd)->Unit(benchmark::kMicrosecond);

} // namespace
#endif
