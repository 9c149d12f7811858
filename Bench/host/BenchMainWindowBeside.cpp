// The main window's full redraw beside the same redraw of a reference build of the product:
// BM_MainWindowRedrawBeside loads the probed product bundle of this tree and the one named by
// $DRAVEL_BENCH_REFERENCE_PROBE_BUNDLE (the same target built from another commit), opens the
// main window of each at scale 1 and 1.5 with the look switches ("Flat panels", "Spotlight",
// "Textures") at their defaults (on) and all off, and times one full redraw of each in turn on
// one thread ("num-threads" 0), alternating which goes first. The time reported is ours;
// "ours_ms" and "reference_ms" are the mean redraw of each, "ratio" ours/reference (below 1 is
// faster). Target: ratio <= 1.10 in all four cases. Without the variable only ours is timed.
// The reference is built as this tree builds it, for example:
//   git worktree add ../ref-1151268 1151268 && cd ../ref-1151268 &&
//   cmake -S . -B build -G Ninja && cmake --build build --target DravelProductProbe
//   DRAVEL_BENCH_REFERENCE_PROBE_BUNDLE=../ref-1151268/build/Tests/Host/bundles/
//     DravelProductProbe.bundle/DravelProductProbe.so build/Bench/host_bench
//     --benchmark_filter=BM_MainWindowRedrawBeside
//
// The switches are stored in each bundle's own preference folder before the bundle is loaded,
// so that both read them as a user's earlier choice; each case of the switches loads the two
// bundles afresh, as a loaded bundle keeps what it read.
#include "HostedInstance.h"
#include "ProductBenchEditor.h"

#ifdef DRAVEL_BENCH_PRODUCT_PROBE_BUNDLE
#include "bundle/BenchProbe.h"
#include "bundle/ProductProbe.h"
#endif

#include "CAppDataGlobal.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <unistd.h>

#ifdef DRAVEL_BENCH_PRODUCT_PROBE_BUNDLE
namespace {

using namespace dravelhost;

constexpr const char* BesideScales[] = {"1.0", "1.5"};
constexpr const char* LookSwitchKeys[] = {"ui-flat-panels", "ui-spotlight", "ui-textures"};
constexpr const char* LookNames[] = {"defaults", "all off"};

// One bundle with its look stored beforehand, an instance, and the main window open at a scale.
struct BesideEditor {
    std::unique_ptr<bench::ProductBenchBundle> bundle;
    std::unique_ptr<HostedInstance> instance;
    std::unique_ptr<EditorSession> session;

    int look = 0;

    // tag names the preference folder; look 1 stores every switch off there first.
    BesideEditor(const char* tag, const char* path, int wantedLook) : look(wantedLook)
    {
        const std::filesystem::path user = std::filesystem::temp_directory_path()
                                           / ("dravel-" + std::string(tag) + "-bench-" + std::to_string(::getpid()))
                                           / "user";
        std::filesystem::create_directories(user);
        ::setenv("LUMO_PREFS_USER", user.c_str(), 1);
        // This process's own store writes the files the bundle reads; nothing of it stays cached.
        lumo::AppDataGlobal.reset();
        if (look == 1)
            for (const char* key : LookSwitchKeys)
                lumo::AppDataGlobal.setString(lumo::CString(key), lumo::CString("false"), nullptr);
        lumo::AppDataGlobal.reset();
        bundle = std::make_unique<bench::ProductBenchBundle>(tag, path);
        if (!bundle->loaded || bundle->effect().components.empty())
            return;
        const RecordedComponent& component =
            bundle->effect().components[bundle->effect().components.size() > 1 ? 1 : 0];
        instance = std::make_unique<HostedInstance>(bundle->log, bundle->effect(), component, 48000.0f);
        if (!instance->create())
            instance.reset();
    }
    ~BesideEditor()
    {
        close();
        instance.reset();
        bundle.reset();
    }
    BesideEditor(const BesideEditor&) = delete;
    BesideEditor& operator=(const BesideEditor&) = delete;

    void close()
    {
        if (session == nullptr)
            return;
        session->close();
        session.reset();
    }
    // Whether the open editor's style holds the switches as stored.
    bool holdsLook()
    {
        auto attr = bundle->entry<DravelProductAttrProc>(DRAVEL_PRODUCT_ATTR);
        char text[16];
        for (const char* key : LookSwitchKeys)
            if (attr == nullptr || !attr(session->instance()->editor(), "ui.style", key, text, sizeof text)
                || std::string(text) != (look == 1 ? "false" : "true"))
                return false;
        return true;
    }
    // The main window at that scale, settled, drawing on one thread, its look as stored; false
    // when it does not open.
    bool open(const char* scale)
    {
        close();
        auto store = bundle->entry<DravelBenchStoreScaleProc>(DRAVEL_BENCH_STORE_SCALE);
        auto threads = bundle->entry<DravelBenchThreadsProc>(DRAVEL_BENCH_THREADS);
        if (instance == nullptr || store == nullptr || threads == nullptr || !store(scale))
            return false;
        bundle->loop.bindToCurrentThread();
        bundle->loop.makeMain();
        session = std::make_unique<EditorSession>(bundle->log, bundle->effect(), bundle->loop, &bundle->clock, nullptr);
        session->useInstance(*instance);
        if (!session->open()) {
            session.reset();
            return false;
        }
        session->advanceFrames(4);
        return holdsLook() && threads(session->instance()->editor(), 0);
    }
    // One full redraw; its state when given.
    bool redraw(DravelBenchWindowState* state)
    {
        auto full = bundle->entry<DravelBenchFullRedrawProc>(DRAVEL_BENCH_FULL_REDRAW);
        return full != nullptr && full(session->instance()->editor(), state);
    }
};

// The editors of the look last asked for, ours and the reference's (when there is one).
struct BesidePair {
    int look = -1;
    std::unique_ptr<BesideEditor> ours, reference;

    void release()
    {
        reference.reset();
        ours.reset();
    }
    void at(int wanted)
    {
        if (look == wanted)
            return;
        release();
        look = wanted;
        ours = std::make_unique<BesideEditor>("beside-ours", DRAVEL_BENCH_PRODUCT_PROBE_BUNDLE, wanted);
        if (const char* path = std::getenv("DRAVEL_BENCH_REFERENCE_PROBE_BUNDLE"); path != nullptr && *path != '\0')
            reference = std::make_unique<BesideEditor>("beside-reference", path, wanted);
        // At exit the editors close before the statics of the bundles just loaded end, which
        // were registered after anything registered earlier.
        std::atexit([] { besidePair().release(); });
    }
    static BesidePair& besidePair()
    {
        // Never destroyed as a static: the exit handler above releases what it holds in time.
        static BesidePair* pair = new BesidePair;
        return *pair;
    }
};

// Whether a full redraw drew every sector of the window.
bool drewWholeWindow(const DravelBenchWindowState& state)
{
    return state.found == 1 && state.sectors == ((state.width + 127) / 128) * ((state.height + 127) / 128);
}

void BM_MainWindowRedrawBeside(benchmark::State& state)
{
    const char* scale = BesideScales[state.range(0)];
    const int look = static_cast<int>(state.range(1));
    BesidePair& pair = BesidePair::besidePair();
    pair.at(look);
    if (pair.ours == nullptr || !pair.ours->open(scale)) {
        state.SkipWithError("our product editor did not open with the stored look");
        return;
    }
    BesideEditor* reference = pair.reference.get();
    if (reference != nullptr && !reference->open(scale)) {
        state.SkipWithError("the reference editor did not open with the stored look");
        return;
    }
    DravelBenchWindowState ours, theirs;
    if (!pair.ours->redraw(&ours) || !drewWholeWindow(ours)
        || (reference != nullptr && (!reference->redraw(&theirs) || !drewWholeWindow(theirs)))) {
        state.SkipWithError("a full redraw did not draw the whole window");
        return;
    }
    if (reference != nullptr && (theirs.width != ours.width || theirs.height != ours.height)) {
        state.SkipWithError("the two windows differ in size");
        return;
    }
    using Clock = std::chrono::steady_clock;
    auto timed = [](BesideEditor& editor) {
        const Clock::time_point start = Clock::now();
        editor.redraw(nullptr);
        return std::chrono::duration<double>(Clock::now() - start).count();
    };
    double oursTotal = 0, referenceTotal = 0;
    bool oursFirst = true;
    for (auto _ : state) {
        double mine = 0;
        if (reference != nullptr && !oursFirst) {
            referenceTotal += timed(*reference);
            mine = timed(*pair.ours);
        } else {
            mine = timed(*pair.ours);
            if (reference != nullptr)
                referenceTotal += timed(*reference);
        }
        oursTotal += mine;
        oursFirst = !oursFirst;
        state.SetIterationTime(mine);
    }
    const double n = static_cast<double>(state.iterations());
    state.counters["ours_ms"] = oursTotal / n * 1e3;
    if (reference != nullptr && referenceTotal > 0) {
        state.counters["reference_ms"] = referenceTotal / n * 1e3;
        state.counters["ratio"] = oursTotal / referenceTotal;
    }
    state.counters["width"] = ours.width;
    state.SetLabel(std::string(LookNames[look]) + (reference != nullptr ? "" : ", no reference"));
    pair.ours->close();
    if (reference != nullptr)
        reference->close();
}
BENCHMARK(BM_MainWindowRedrawBeside)
    ->ArgNames({"scale15", "alloff"})
    ->Args({0, 0})
    ->Args({1, 0})
    ->Args({0, 1})
    ->Args({1, 1})
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

} // namespace
#endif
