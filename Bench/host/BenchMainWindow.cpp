// The whole main window of a product instance (the probed product bundle, host library, manual
// clock, headless windows, temporary preference folders):
// - BM_MainWindowFullRedraw: every view invalidated, then one frame rendered (prepare and every
//   sector), at scale 1 and 1.5, with no worker ("num-threads" 0) and the product's 2. Budgets:
//   with 2 workers 6.25 ms at 1 and 12.5 ms at 1.5 (a quarter and a half of the 25 ms frame at
//   40 fps); on one thread 5 ms at 1 and 10 ms at 1.5.
// - BM_MainWindowLiveFrame: one frame (timers, meters, both spectra, the graph, rendering and
//   painting) after a frame's worth of moving audio is processed and a band's gain changed.
//   Budget 5 ms.
// - BM_MainWindowOpenToFirstPaint: the editor opened on a running instance until its first frame
//   is painted. Reported, no budget.
// - BM_MainWindowBlits / BM_MainWindowBlitsPixman: the image layer draws (blits) one full redraw
//   makes, recorded and replayed onto a cleared window raster: ours through the raster's layer
//   drawing, pixman compositing each blit with OVER in the same clip. A blit ours draws one to
//   one goes to pixman as its pixels (coloured beforehand, as the caption and knob references
//   take their masks); one ours resamples (every page layer at UI scale 1: the layers are made
//   at 1.5) goes as the layer's page pixels, premultiplied and coloured through the same ramp,
//   with a transform of the same step and offset, PIXMAN_FILTER_BILINEAR and the blit's
//   strength as a solid mask, so that pixman resamples as ours does. Target: ours no slower than
//   2× pixman. "maxdiff" is the largest channel difference between the two rasters, "differing"
//   the share of pixels differing by more than 2: the check that both do like work. Resampled,
//   the two part at anti-aliased edges (about 4.5 % of the window's pixels, up to 32): ours
//   interpolates a layer's colour with weights that leave its coverage out, so a clear page
//   pixel's colour reaches the edge, where pixman's premultiplied pixels carry none. With the
//   colour weighted by coverage ours comes within 3 of pixman (7-bit weights against 8).
// The other figures have no reference doing like work: they are read against their budgets.
#include "EditorScript.h"
#include "HostedInstance.h"
#include "ProductBenchEditor.h"

#ifdef DRAVEL_BENCH_PRODUCT_PROBE_BUNDLE
#include "bundle/BenchProbe.h"
#include "bundle/SurfaceProbe.h"
#endif

#include <benchmark/benchmark.h>

#ifdef LUMO_BENCH_HAVE_PIXMAN
#include <pixman.h>
#endif

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>


#ifdef DRAVEL_BENCH_PRODUCT_PROBE_BUNDLE
namespace {

using namespace dravelhost;

constexpr const char* MainWindowScales[] = {"1.0", "1.5"};

// The probed product loaded once for the run, on preference folders of its own, with at most
// one editor open at a time at the scale last asked for.
struct MainWindowBenchEditor : bench::ProductBenchBundle {
    // The instance every editor opens on, made once: opening an editor does not make one.
    std::unique_ptr<HostedInstance> instance;
    std::unique_ptr<EditorSession> session;
    std::string openScale;

    MainWindowBenchEditor() : ProductBenchBundle("main-window", DRAVEL_BENCH_PRODUCT_PROBE_BUNDLE)
    {
        if (!loaded || effect().components.empty()) {
            loaded = false;
            return;
        }
        // The stereo component when there is one, as the editor session takes it.
        const RecordedComponent& component = effect().components[effect().components.size() > 1 ? 1 : 0];
        instance = std::make_unique<HostedInstance>(log, effect(), component, 48000.0f);
        loaded = instance->create();
    }
    ~MainWindowBenchEditor()
    {
        close();
        instance.reset();
    }


    // A new editor at the stored scale; the old one, if any, is closed first. False when the
    // bundle has no entry point or the editor does not open.
    bool open(const char* scale)
    {
        close();
        auto store = entry<DravelBenchStoreScaleProc>(DRAVEL_BENCH_STORE_SCALE);
        if (!loaded || store == nullptr || !store(scale))
            return false;
        // The manual clock is the main loop's: the benchmark makes it the current one again, as
        // another benchmark's editor may have taken it over.
        loop.bindToCurrentThread();
        loop.makeMain();
        session = std::make_unique<EditorSession>(log, effect(), loop, &clock, nullptr);
        session->useInstance(*instance);
        if (!session->open()) {
            session.reset();
            return false;
        }
        openScale = scale;
        return true;
    }
    // Closes the editor and stores scale 1 again, so that editors of other benchmarks open at it.
    void close()
    {
        if (session == nullptr)
            return;
        session->close();
        session.reset();
        openScale.clear();
        if (auto store = entry<DravelBenchStoreScaleProc>(DRAVEL_BENCH_STORE_SCALE))
            store(MainWindowScales[0]);
    }
    // The editor at that scale, opened when another one (or none) is open, settled.
    bool at(const char* scale)
    {
        if (session != nullptr && openScale == scale)
            return true;
        if (!open(scale))
            return false;
        session->advanceFrames(4);
        return true;
    }
    lumo::HostEffectGUI* gui() { return session->instance()->editor(); }
    bool window(DravelBenchWindowState& state)
    {
        auto read = entry<DravelBenchWindowProc>(DRAVEL_BENCH_WINDOW);
        return read != nullptr && read(gui(), &state) && state.found == 1;
    }
};

MainWindowBenchEditor& mainWindowBenchEditor()
{
    static MainWindowBenchEditor editor;
    return editor;
}

void BM_MainWindowFullRedraw(benchmark::State& state)
{
    MainWindowBenchEditor& editor = mainWindowBenchEditor();
    const char* scale = MainWindowScales[state.range(0)];
    const int threads = static_cast<int>(state.range(1));
    if (!editor.at(scale)) {
        state.SkipWithError("the product editor did not open");
        return;
    }
    auto setThreads = editor.entry<DravelBenchThreadsProc>(DRAVEL_BENCH_THREADS);
    auto redraw = editor.entry<DravelBenchFullRedrawProc>(DRAVEL_BENCH_FULL_REDRAW);
    DravelBenchWindowState window;
    if (setThreads == nullptr || redraw == nullptr || !setThreads(editor.gui(), threads) ||
        !redraw(editor.gui(), &window) || window.threads != threads) {
        state.SkipWithError("the bundle has no full redraw");
        return;
    }
    // Every sector of the window is drawn, or the figure measures less than a full redraw.
    const int columns = (window.width + 127) / 128, rows = (window.height + 127) / 128;
    if (window.sectors != columns * rows) {
        const std::string why = "a full redraw drew " + std::to_string(window.sectors) + " of " +
                                std::to_string(columns * rows) + " sectors";
        state.SkipWithError(why.c_str());
        return;
    }
    for (auto _ : state)
        redraw(editor.gui(), nullptr);
    state.counters["sectors"] = window.sectors;
    state.counters["width"] = window.width;
    state.counters["height"] = window.height;
    // The product's own count back.
    setThreads(editor.gui(), 2);
}
BENCHMARK(BM_MainWindowFullRedraw)
    ->ArgNames({"scale15", "threads"})
    ->Args({0, 0})
    ->Args({0, 2})
    ->Args({1, 0})
    ->Args({1, 2})
    ->Unit(benchmark::kMillisecond);

// A frame's worth of moving audio: a sine gliding over 80 .. 5000 Hz whose level swings with a
// slow wobble, so that both spectra and the meters change from frame to frame.
struct MainWindowLiveAudio {
    double phase = 0.0;
    long long sample = 0;
    std::vector<float> left = std::vector<float>(512), right = std::vector<float>(512);
    std::vector<float> outLeft = std::vector<float>(512), outRight = std::vector<float>(512);

    bool play(HostedInstance& instance, double rate)
    {
        const int perFrame = static_cast<int>(std::lround(rate * 0.025));
        float* inputs[] = {left.data(), right.data()};
        float* outputs[] = {outLeft.data(), outRight.data()};
        for (int done = 0; done < perFrame;) {
            const int n = std::min(512, perFrame - done);
            for (int i = 0; i < n; ++i, ++sample) {
                const double t = static_cast<double>(sample) / rate;
                const double frequency = 80.0 * std::pow(62.5, 0.5 + 0.5 * std::sin(2.0 * M_PI * 0.3 * t));
                phase += 2.0 * M_PI * frequency / rate;
                const double level = 0.05 + 0.45 * (0.5 + 0.5 * std::sin(2.0 * M_PI * 1.7 * t));
                left[static_cast<size_t>(i)] = static_cast<float>(level * std::sin(phase));
                right[static_cast<size_t>(i)] = static_cast<float>(level * std::sin(1.5 * phase));
            }
            if (!instance.process(inputs, outputs, n))
                return false;
            done += n;
        }
        return true;
    }
};

void BM_MainWindowLiveFrame(benchmark::State& state)
{
    MainWindowBenchEditor& editor = mainWindowBenchEditor();
    if (!editor.at(MainWindowScales[0])) {
        state.SkipWithError("the product editor did not open");
        return;
    }
    auto write = editor.entry<DravelSurfaceWriteProc>(DRAVEL_SURFACE_WRITE);
    float rate = 0.0f;
    if (write == nullptr || editor.session->instance()->GetSampleRate(&rate) != lumo::HostResults::Ok || rate <= 0.0f) {
        state.SkipWithError("the bundle has no surface entry points or the instance no rate");
        return;
    }
    // Five peaking bands, so that the graph has curves to move.
    constexpr int bands = 5;
    bool ready = write(editor.gui(), "count", 0, bands);
    for (int i = 0; ready && i < bands; ++i)
        ready = write(editor.gui(), "freq", i, 60.0 * std::pow(150.0, i / (bands - 1.0))) &&
                write(editor.gui(), "gain", i, 1.4125) && write(editor.gui(), "mode", i, 1.0);
    MainWindowLiveAudio audio;
    // Warm-up: the spectra and meters fill.
    for (int f = 0; ready && f < 40; ++f) {
        ready = audio.play(*editor.session->instance(), rate);
        editor.session->advanceFrames(1);
    }
    if (!ready) {
        state.SkipWithError("the bands or the audio were refused");
        return;
    }
    const double gains[] = {1.4125, 0.7079};
    int k = 0;
    long long sectors = 0;
    DravelBenchWindowState window;
    for (auto _ : state) {
        state.PauseTiming();
        audio.play(*editor.session->instance(), rate);
        write(editor.gui(), "gain", 1, gains[k]);
        k ^= 1;
        state.ResumeTiming();
        editor.session->advanceFrames(1);
        state.PauseTiming();
        if (editor.window(window))
            sectors += window.sectors;
        state.ResumeTiming();
    }
    // The sectors drawn per frame: a live frame that draws nothing measures nothing.
    state.counters["sectors"] =
        benchmark::Counter(static_cast<double>(sectors), benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_MainWindowLiveFrame)->Unit(benchmark::kMillisecond);

void BM_MainWindowOpenToFirstPaint(benchmark::State& state)
{
    MainWindowBenchEditor& editor = mainWindowBenchEditor();
    const char* scale = MainWindowScales[state.range(0)];
    int frames = 0;
    for (auto _ : state) {
        state.PauseTiming();
        editor.close();
        state.ResumeTiming();
        if (!editor.open(scale)) {
            state.SkipWithError("the product editor did not open");
            break;
        }
        // Frames advance until the renderer has drawn its first one; the paint follows in the
        // same step.
        DravelBenchWindowState window;
        for (frames = 0; frames < 8 && (!editor.window(window) || window.frameNumber < 1); ++frames)
            editor.session->advanceFrames(1);
    }
    state.counters["frames"] = frames;
    editor.close();
}
BENCHMARK(BM_MainWindowOpenToFirstPaint)
    ->ArgName("scale15")
    ->Arg(0)
    ->Arg(1)
    ->Iterations(10)
    ->Unit(benchmark::kMillisecond);

// ---- Recorded blits ----
// A recording of one full redraw's blits at a scale, released before its editor closes.
struct MainWindowBlitRecording {
    MainWindowBenchEditor& editor;
    DravelBenchBlits* blits = nullptr;
    int count = 0, width = 0, height = 0;
    DravelBenchReplayBlitsProc replay = nullptr;

    MainWindowBlitRecording(MainWindowBenchEditor& owner, const char* scale) : editor(owner)
    {
        auto record = editor.entry<DravelBenchRecordBlitsProc>(DRAVEL_BENCH_RECORD_BLITS);
        replay = editor.entry<DravelBenchReplayBlitsProc>(DRAVEL_BENCH_REPLAY_BLITS);
        if (record != nullptr && replay != nullptr && editor.at(scale))
            blits = record(editor.gui(), &count, &width, &height);
    }
    ~MainWindowBlitRecording()
    {
        if (auto release = editor.entry<DravelBenchReleaseBlitsProc>(DRAVEL_BENCH_RELEASE_BLITS))
            release(blits);
    }
    MainWindowBlitRecording(const MainWindowBlitRecording&) = delete;
    MainWindowBlitRecording& operator=(const MainWindowBlitRecording&) = delete;
    bool ready() const { return blits != nullptr && count > 0; }
};

void BM_MainWindowBlits(benchmark::State& state)
{
    MainWindowBlitRecording recording(mainWindowBenchEditor(), MainWindowScales[state.range(0)]);
    if (!recording.ready()) {
        state.SkipWithError("no blits were recorded");
        return;
    }
    for (auto _ : state)
        benchmark::DoNotOptimize(recording.replay(recording.blits, 1));
    state.counters["blits"] = recording.count;
}
BENCHMARK(BM_MainWindowBlits)->ArgName("scale15")->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

#ifdef LUMO_BENCH_HAVE_PIXMAN
// Each recorded blit as a premultiplied pixman image, composited into the box at (x, y); a
// resampled one with its transform and filter set and, below full strength, a solid mask.
struct MainWindowPixmanBlit {
    int x = 0, y = 0, width = 0, height = 0;
    std::vector<std::uint32_t> bits;
    pixman_image_t* image = nullptr;
    pixman_image_t* mask = nullptr;
    bool resampled = false;
};

// The blit's layer pixels with the raster's sampling, when the raster resamples it. False when
// the blit is drawn one to one (or has no source entry point).
bool mainWindowPixmanSource(MainWindowPixmanBlit& b, DravelBenchBlitSourceProc read, DravelBenchBlits* blits, int i)
{
    DravelBenchLayerSource source;
    if (read == nullptr || !read(blits, i, &source) || source.filtered == 0)
        return false;
    b.resampled = true;
    b.x = source.x;
    b.y = source.y;
    b.width = source.width;
    b.height = source.height;
    b.bits.resize(static_cast<size_t>(source.sourceWidth) * source.sourceHeight);
    source.pixels = reinterpret_cast<unsigned char*>(b.bits.data());
    read(blits, i, &source);
    b.image = pixman_image_create_bits(PIXMAN_a8b8g8r8, source.sourceWidth, source.sourceHeight, b.bits.data(),
                                       source.sourceWidth * 4);
    // Destination and source coordinates are both window pixels (src_x = dest_x), so the
    // transform maps a window pixel's centre straight onto the raster's sample position.
    pixman_transform_t transform;
    pixman_transform_init_identity(&transform);
    transform.matrix[0][0] = pixman_double_to_fixed(source.step);
    transform.matrix[1][1] = pixman_double_to_fixed(source.step);
    transform.matrix[0][2] = pixman_double_to_fixed(source.tx);
    transform.matrix[1][2] = pixman_double_to_fixed(source.ty);
    pixman_image_set_transform(b.image, &transform);
    pixman_image_set_filter(b.image, PIXMAN_FILTER_BILINEAR, nullptr, 0);
    // The page's margins repeat the layer's edge pixels; padding does the same past them.
    pixman_image_set_repeat(b.image, PIXMAN_REPEAT_PAD);
    if (source.strength < 64) {
        const pixman_color_t alpha{0, 0, 0, static_cast<std::uint16_t>(source.strength * 65535 / 64)};
        b.mask = pixman_image_create_solid_fill(&alpha);
    }
    return true;
}

void BM_MainWindowBlitsPixman(benchmark::State& state)
{
    MainWindowBlitRecording recording(mainWindowBenchEditor(), MainWindowScales[state.range(0)]);
    auto picture = recording.editor.entry<DravelBenchBlitImageProc>(DRAVEL_BENCH_BLIT_IMAGE);
    auto source = recording.editor.entry<DravelBenchBlitSourceProc>(DRAVEL_BENCH_BLIT_SOURCE);
    if (!recording.ready() || picture == nullptr || source == nullptr) {
        state.SkipWithError("no blits were recorded");
        return;
    }
    std::vector<MainWindowPixmanBlit> blits(static_cast<size_t>(recording.count));
    for (int i = 0; i < recording.count; ++i) {
        MainWindowPixmanBlit& b = blits[static_cast<size_t>(i)];
        if (mainWindowPixmanSource(b, source, recording.blits, i))
            continue;
        DravelBenchBlitPixels pixels;
        if (!picture(recording.blits, i, &pixels)) {
            state.SkipWithError("a blit has no pixels");
            return;
        }
        b.x = pixels.x;
        b.y = pixels.y;
        b.width = pixels.width;
        b.height = pixels.height;
        if (b.width == 0 || b.height == 0)
            continue;
        b.bits.resize(static_cast<size_t>(b.width) * b.height);
        pixels.pixels = reinterpret_cast<unsigned char*>(b.bits.data());
        picture(recording.blits, i, &pixels);
        // R, G, B, A bytes in memory: pixman's a8b8g8r8 on a little-endian machine.
        b.image = pixman_image_create_bits(PIXMAN_a8b8g8r8, b.width, b.height, b.bits.data(), b.width * 4);
    }
    const int w = recording.width, h = recording.height;
    std::vector<std::uint32_t> target(static_cast<size_t>(w) * h);
    pixman_image_t* window = pixman_image_create_bits(PIXMAN_x8b8g8r8, w, h, target.data(), w * 4);
    auto frame = [&] {
        std::memset(target.data(), 0, target.size() * 4);
        for (const MainWindowPixmanBlit& b : blits)
            if (b.image != nullptr)
                pixman_image_composite32(PIXMAN_OP_OVER, b.image, b.mask, window, b.resampled ? b.x : 0,
                                         b.resampled ? b.y : 0, 0, 0, b.x, b.y, b.width, b.height);
    };
    // Like work: both rasters after one pass.
    frame();
    const unsigned char* ours = recording.replay(recording.blits, 1);
    int maxDiff = 0;
    long long differing = 0;
    const auto* theirs = reinterpret_cast<const unsigned char*>(target.data());
    for (size_t p = 0; p < target.size(); ++p) {
        int worst = 0;
        for (int c = 0; c < 3; ++c)
            worst = std::max(worst, std::abs(ours[p * 4 + c] - theirs[p * 4 + c]));
        maxDiff = std::max(maxDiff, worst);
        differing += worst > 2 ? 1 : 0;
    }
    for (auto _ : state) {
        frame();
        benchmark::ClobberMemory();
    }
    state.counters["blits"] = recording.count;
    // Blits that change no pixel (clipped away by their sector): pixman is spared them.
    state.counters["empty"] = static_cast<double>(
        std::count_if(blits.begin(), blits.end(), [](const MainWindowPixmanBlit& b) { return b.image == nullptr; }));
    state.counters["resampled"] = static_cast<double>(
        std::count_if(blits.begin(), blits.end(), [](const MainWindowPixmanBlit& b) { return b.resampled; }));
    state.counters["maxdiff"] = maxDiff;
    state.counters["differing"] = static_cast<double>(differing) / static_cast<double>(target.size());
    pixman_image_unref(window);
    for (MainWindowPixmanBlit& b : blits) {
        if (b.image != nullptr)
            pixman_image_unref(b.image);
        if (b.mask != nullptr)
            pixman_image_unref(b.mask);
    }
}
BENCHMARK(BM_MainWindowBlitsPixman)->ArgName("scale15")->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);
#endif
// ---- end of recorded blits ----

} // namespace
#endif
