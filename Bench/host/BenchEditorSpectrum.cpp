// One frame of the product's spectrum container with both views live, on a product instance
// through the host library (manual clock, headless window system, temporary preference
// folders): each view is handed a record of 2049 bins (a 4096-sample analysis), rebuilds its
// curve at 1/3-octave smoothing across the equalizer's 324 columns and paints it into the
// sectors over its area. The records are handed over through the probe bundle's entry point
// rather than by the engine, which sends the second spectrum only once it is switched on.
//   BM_SpectrumContainerFrame   per frame, both views
// Budget: 1 ms per frame (4 % of a 25 ms frame at 40 fps). No library does this job: no
// reference runs beside it.
#include "EditorSession.h"
#include "LoadedBundle.h"
#include "MainLoop.h"
#include "ManualLoopClock.h"
#include "RecordingCollection.h"

#ifdef DRAVEL_BENCH_PRODUCT_PROBE_BUNDLE
#include "bundle/MeterProbe.h"
#endif

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <unistd.h>

#ifdef DRAVEL_BENCH_PRODUCT_PROBE_BUNDLE
namespace {

using namespace dravelhost;

// The smoothing index of 1/3 octave.
constexpr int SpectrumFrameThirdOctave = 4;

struct SpectrumFrameBenchEditor {
    std::filesystem::path prefs;
    lumo::ManualLoopClock clock;
    lumo::MainLoop loop{&clock};
    CallLog log;
    LoadedBundle bundle;
    std::unique_ptr<RecordingCollection> collection;
    std::unique_ptr<EditorSession> session;
    DravelSpectrumFrameProc frame = nullptr;
    bool ready = false;

    SpectrumFrameBenchEditor()
    {
        prefs = std::filesystem::temp_directory_path() / ("dravel-spectrum-bench-" + std::to_string(::getpid()));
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
        frame = reinterpret_cast<DravelSpectrumFrameProc>(bundle.symbol(DRAVEL_SPECTRUM_FRAME));
        collection = std::make_unique<RecordingCollection>(log);
        if (frame == nullptr || bundle.entries().getEffectDescriptions(collection.get()) != 0)
            return;
        session = std::make_unique<EditorSession>(log, collection->description().effects.at(0), loop, &clock, nullptr);
        ready = session->open();
        if (!ready)
            std::fprintf(stderr, "editor did not open: %s\n", session->error().c_str());
        else
            session->advanceFrames(4);
    }
    ~SpectrumFrameBenchEditor()
    {
        if (session != nullptr)
            session->close();
        session.reset();
        collection.reset();
        std::filesystem::remove_all(prefs);
    }
};

SpectrumFrameBenchEditor& spectrumFrameBenchEditor()
{
    static SpectrumFrameBenchEditor editor;
    return editor;
}

void BM_SpectrumContainerFrame(benchmark::State& state)
{
    SpectrumFrameBenchEditor& e = spectrumFrameBenchEditor();
    if (!e.ready) {
        state.SkipWithError("editor not open");
        return;
    }
    // A guitar-like falling spectrum with a little ripple, changing every frame.
    std::vector<double> bins(2049);
    int points = 0;
    long long n = 0;
    for (auto _ : state) {
        const double wobble = 1.0 + 0.1 * std::sin(0.1 * static_cast<double>(++n));
        for (size_t b = 0; b < bins.size(); ++b)
            bins[b] = wobble * 0.1 / (1.0 + 0.01 * static_cast<double>(b)) * (1.0 + 0.2 * std::sin(0.7 * b));
        points = e.frame(e.session->instance()->editor(), bins.data(), static_cast<int>(bins.size()),
                         SpectrumFrameThirdOctave);
        if (points < 0) {
            state.SkipWithError("no spectrum views");
            return;
        }
    }
    state.counters["points"] = points;
}
BENCHMARK(BM_SpectrumContainerFrame)->Unit(benchmark::kMicrosecond);

} // namespace
#endif
