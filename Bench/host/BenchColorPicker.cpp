// The colour editor's picker in the product's editor through the host library (manual clock,
// headless window system, temporary preference folders):
//   BM_ColorPickerTick  one tick of the picker's update timer after a press on its field: the
//                       pending position becomes a tone, written into the edited palette colour
//                       ("Panel"), which re-colours every view that uses it. Budget 1 ms.
// The press is outside the timed part. The written colour reaches the engine's palette parameter,
// which local application data keeps: each tick also replaces that file (with its flush), so
// the wall time holds the disk's share and the CPU time does not. No library does this job, so
// there is no side-by-side reference: the figure is ours against the budget.
#include "EditorSession.h"
#include "LoadedBundle.h"
#include "MainLoop.h"
#include "ManualLoopClock.h"
#include "RecordingCollection.h"

#ifdef DRAVEL_BENCH_PRODUCT_PROBE_BUNDLE
#include "bundle/ProductProbe.h"
#endif

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include <unistd.h>

#ifdef DRAVEL_BENCH_PRODUCT_PROBE_BUNDLE
namespace {

using namespace dravelhost;

// The probed product's editor with the colour editor open, once for the whole run.
struct ColorPickerBenchEditor {
    std::filesystem::path prefs;
    lumo::ManualLoopClock clock;
    lumo::MainLoop loop{&clock};
    CallLog log;
    LoadedBundle bundle;
    std::unique_ptr<RecordingCollection> collection;
    std::unique_ptr<EditorSession> session;
    DravelProductRunEventProc runEvent = nullptr;
    DravelProductAttrProc attr = nullptr;
    std::string picker;

    ColorPickerBenchEditor()
    {
        prefs = std::filesystem::temp_directory_path() / ("dravel-picker-bench-" + std::to_string(::getpid()));
        std::filesystem::create_directories(prefs / "user");
        std::filesystem::create_directories(prefs / "local");
        ::setenv("LUMO_PREFS_USER", (prefs / "user").c_str(), 1);
        ::setenv("LUMO_PREFS_LOCAL", (prefs / "local").c_str(), 1);
        loop.bindToCurrentThread();
        loop.makeMain();
        if (!bundle.load(DRAVEL_BENCH_PRODUCT_PROBE_BUNDLE)) {
            std::fprintf(stderr, "%s\n", bundle.error().c_str());
            return;
        }
        runEvent = reinterpret_cast<DravelProductRunEventProc>(bundle.symbol(DRAVEL_PRODUCT_RUN_EVENT));
        attr = reinterpret_cast<DravelProductAttrProc>(bundle.symbol(DRAVEL_PRODUCT_ATTR));
        collection = std::make_unique<RecordingCollection>(log);
        if (runEvent == nullptr || attr == nullptr || bundle.entries().getEffectDescriptions(collection.get()) != 0)
            return;
        session = std::make_unique<EditorSession>(log, collection->description().effects.at(0), loop, &clock, nullptr);
        if (!session->open()) {
            std::fprintf(stderr, "editor did not open: %s\n", session->error().c_str());
            return;
        }
        session->advanceFrames(4);
        if (!run("ui.main-window", "popup-toggle", "popup-tag=ui:uicolor-editor"))
            return;
        session->advanceFrames(4);
        for (int serial = 1; serial < 20 && picker.empty(); ++serial) {
            const std::string path = "ui.main-window.popup-" + std::to_string(serial) + ".picker";
            if (!read(path, "color-fill").empty())
                picker = path;
        }
    }
    ~ColorPickerBenchEditor()
    {
        if (session != nullptr)
            session->close();
        session.reset();
        collection.reset();
        std::filesystem::remove_all(prefs);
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

void BM_ColorPickerTick(benchmark::State& state)
{
    static ColorPickerBenchEditor editor;
    if (editor.picker.empty()) {
        state.SkipWithError("the colour editor did not open");
        return;
    }
    // Two points of the field (256 × 256 at L196 T8 of the picker) whose tones differ, pressed in
    // turn so that every tick writes a new tone.
    const char* const presses[] = {"x=260;y=72", "x=388;y=136"};
    static int turn = 0; // kept across runs, so that the first tick of a run writes too
    long long written = 0;
    std::string last = editor.read("ui.palette.Panel", "tone");
    for (auto _ : state) {
        state.PauseTiming();
        editor.run(editor.picker, "mouse-press", presses[turn]);
        editor.run(editor.picker, "mouse-release", "");
        turn = 1 - turn;
        state.ResumeTiming();
        editor.run(editor.picker, "update-timer", "");
        state.PauseTiming();
        const std::string tone = editor.read("ui.palette.Panel", "tone");
        written += tone != last ? 1 : 0;
        last = tone;
        state.ResumeTiming();
    }
    // Every tick wrote a new tone: equal to the iterations.
    state.counters["written"] = static_cast<double>(written);
}
BENCHMARK(BM_ColorPickerTick)->Unit(benchmark::kMicrosecond);

} // namespace
#endif
