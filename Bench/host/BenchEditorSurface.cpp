// Frames of the product's editor through the host library (manual clock, headless window
// system, temporary preference folders), one 25 ms render period each:
//   - idle: nothing changes, the reference;
//   - pointer: the pointer moves between the default bands 2 and 3 over the equalizer surface;
//   - live: 25 ms of a 1 kHz sine processed before the frame, so the live spectrum under the
//     surface changes and the equalizer display's sectors, the surface's markers with them, are
//     painted every frame; "audio only" is the same processing without frames, to subtract.
// Times are per frame; the whole equalizer display with the surface is to stay within 12 % of
// the frame (3 ms).
#include "EditorScript.h"
#include "EditorSession.h"
#include "LoadedBundle.h"
#include "MainLoop.h"
#include "ManualLoopClock.h"
#include "RecordingCollection.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include <unistd.h>

#ifdef DRAVEL_BENCH_PRODUCT_BUNDLE
namespace {

using namespace dravelhost;

// The product editor opened once for the whole run, on preference folders of its own.
struct SurfaceBenchEditor {
    std::filesystem::path prefs;
    lumo::ManualLoopClock clock;
    lumo::MainLoop loop{&clock};
    CallLog log;
    LoadedBundle bundle;
    std::unique_ptr<RecordingCollection> collection;
    std::unique_ptr<EditorSession> session;
    bool ready = false;

    SurfaceBenchEditor()
    {
        prefs = std::filesystem::temp_directory_path() / ("dravel-surface-bench-" + std::to_string(::getpid()));
        std::filesystem::create_directories(prefs / "user");
        std::filesystem::create_directories(prefs / "local");
        ::setenv("LUMO_PREFS_USER", (prefs / "user").c_str(), 1);
        ::setenv("LUMO_PREFS_LOCAL", (prefs / "local").c_str(), 1);
        loop.bindToCurrentThread();
        loop.makeMain();
        if (!bundle.load(DRAVEL_BENCH_PRODUCT_BUNDLE)) {
            std::fprintf(stderr, "%s\n", bundle.error().c_str());
            return;
        }
        collection = std::make_unique<RecordingCollection>(log);
        if (bundle.entries().getEffectDescriptions(collection.get()) != 0)
            return;
        session = std::make_unique<EditorSession>(log, collection->description().effects.at(0), loop, &clock, nullptr);
        ready = session->open();
        if (!ready)
            std::fprintf(stderr, "editor did not open: %s\n", session->error().c_str());
        else
            session->advanceFrames(4);
    }
    ~SurfaceBenchEditor()
    {
        if (session != nullptr)
            session->close();
        session.reset();
        collection.reset();
        std::filesystem::remove_all(prefs);
    }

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

} // namespace
#endif
