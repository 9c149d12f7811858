// The editor's main window at its size, 480 × 646 (24 sectors), rendered by its window renderer
// into a content view embedded in a host view, and painted: a full redraw of opaque fills with
// "num-threads" 0 and 2, and one 32 × 32 dynamic view changing inside one sector. Each reports
// frames per second and ns per window pixel; the reference is memcpy of the 480 × 646 raster in
// the same run (ours/reference per pixel, below 1 is faster).
//
// Targets: a full redraw costs at most 10× the memcpy per pixel with 0 workers; the small
// region runs at least 20× more frames per second than the full redraw.
#include "BenchWindowSupport.h"
#include "CConsole.h"
#include "CIntervalTimer.h"
#include "CNotifyServer.h"
#include "CObject.h"
#include "CPalette.h"
#include "CPaletteObject.h"
#include "CResourceReader.h"
#include "CStdEventBridge.h"
#include "CTimer.h"
#include "CUpdateTimer.h"
#include "CUpdateTimerGroup.h"
#include "CView.h"
#include "CViewColors.h"
#include "CWindowRenderer.h"
#include "CWindowSharedData.h"
#include "CEditorContentView.h"
#include "ErrorCodes.h"
#include "MainLoop.h"
#include "ManualLoopClock.h"
#include "NativeView.h"

#include <benchmark/benchmark.h>

#include <cstring>
#include <memory>
#include <vector>

extern "C" const unsigned char lumo_bench_description_window[];
extern "C" const size_t lumo_bench_description_window_size;

using namespace lumo;

namespace {

constexpr int WindowRenderWidth = 480;
constexpr int WindowRenderHeight = 646;
constexpr double Pixels = static_cast<double>(WindowRenderWidth) * WindowRenderHeight;

class WindowRenderQuietConsole : public CConsole {
public:
    void echo(const char*) override {}
};

// Fills its full area with one opaque colour of its own.
class CFillView : public CView {
public:
    static CObject* create() { return new CFillView; }
    long init() override
    {
        if (long error = CView::init())
            return error;
        static int serial = 0;
        ++serial;
        look.assignLinear(serial * 37 % 256, serial * 11 % 256, 90 + serial % 100);
        return 0;
    }
    void draw(const CSector& sector) const override { drawFilledRect(sector, getFullAreaIndex(), &look, shade); }
    CColor look;
    int shade = 255;
};

// The holder of the window's fixed palette.
class CBenchPaletteObject : public CPaletteObject {
public:
    static CObject* create() { return new CBenchPaletteObject; }
};

class Editor {
public:
    Editor()
    {
        CConsole::attachConsole(&console);
        loop.bindToCurrentThread();
        loop.makeMain();
        bench::CWindowClasses::add("bench:fill-view", &CFillView::create, &CView::registerHandlers,
                                   classes.viewHandlers);
        bench::CWindowClasses::add("bench:palette-object", &CBenchPaletteObject::create, &CObject::registerHandlers,
                                   classes.plainHandlers);
        shared = new CObject;
        shared->initRoot(nullptr);
        CObject::SharedObject = shared;
        // The palette the window names, "pal.bench" of the shared tree.
        loadPalette();
        CResourceReader::addMemoryResource(CString("plt/bench"), paletteBytes.data(),
                                           static_cast<int>(paletteBytes.size()));
        CObject* palettes = nullptr;
        CObject* holder = nullptr;
        isError(shared->addChild(palettes, CString("core:object"), CString("pal"), false));
        isError(palettes->addChild(holder, CString("bench:palette-object"), CString("bench"), false));
        CAttribute file;
        file = CString("plt/bench");
        isError(static_cast<CPaletteObject*>(holder)->attrFile(file));
        host = std::make_shared<NativeView>(NativeRect{0.0, 0.0, WindowRenderWidth, WindowRenderHeight});
        tree = new CObject;
        tree->initRoot(CNotifyServer::createRegistered());
        treeKeeper = tree;
        isError(tree->setAttribute(CString("VisualScale"), 1.0, true));
        isError(tree->setAttribute(CString("ParentWindow"), static_cast<void*>(host.get()), true));
        CResourceReader::addMemoryResource(CString("bench-window.xml"), lumo_bench_description_window,
                                           static_cast<int>(lumo_bench_description_window_size));
        echoErrorChain(tree->loadXMLData(CString("bench-window.xml"), true));
        root = dynamic_cast<CView*>(tree->findObject(CString("ui.main-window")));
        renderer = dynamic_cast<CWindowRenderer*>(tree->findObject(CString("ui.main-window.window-renderer")));
        meter = dynamic_cast<CFillView*>(tree->findObject(CString("ui.main-window.meter")));
    }

    // The colours every view resolves per frame, so that no frame logs a missing one.
    void loadPalette()
    {
        auto i32 = [this](int32_t v) {
            for (int i = 0; i < 4; ++i)
                paletteBytes.push_back(static_cast<unsigned char>(static_cast<uint32_t>(v) >> (8 * i)));
        };
        i32(1);
        const char* names[] = {"Default", "Disabled", "DisabledText", "Panel"};
        i32(4);
        for (const char* name : names) {
            i32(static_cast<int32_t>(std::strlen(name)));
            paletteBytes.insert(paletteBytes.end(), name, name + std::strlen(name));
            const double opacity = 1.0;
            unsigned char raw[8];
            std::memcpy(raw, &opacity, 8);
            paletteBytes.insert(paletteBytes.end(), raw, raw + 8);
            paletteBytes.insert(paletteBytes.end(), CColor::TableBytes, 90);
        }
        i32(0);
    }

    ~Editor()
    {
        treeKeeper.reset();
        CObject::SharedObject = nullptr;
        CResourceReader::MemoryResList.erase(CString("bench-window.xml"));
        CResourceReader::MemoryResList.erase(CString("plt/bench"));
        CConsole::attachConsole(nullptr);
    }

    bool ok() const { return renderer != nullptr && meter != nullptr && renderer->getContentView() != nullptr; }

    // One render tick and the paint of what it invalidated.
    void frame()
    {
        isError(renderer->render());
        renderer->getContentView()->display();
    }

    WindowRenderQuietConsole console;
    ManualLoopClock clock;
    MainLoop loop{&clock};
    bench::CWindowClasses classes;
    CObject* shared = nullptr;
    CObject* tree = nullptr;
    CObjectKeeper<CObject*> treeKeeper;
    std::shared_ptr<NativeView> host;
    std::vector<unsigned char> paletteBytes;
    CView* root = nullptr;
    CWindowRenderer* renderer = nullptr;
    CFillView* meter = nullptr;
};

void setRate(benchmark::State& state)
{
    state.counters["fps"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
    state.counters["ns_per_px"] = benchmark::Counter(static_cast<double>(state.iterations()) * Pixels * 1e-9,
                                                     benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void BM_FullRedraw(benchmark::State& state)
{
    Editor editor;
    if (!editor.ok()) {
        state.SkipWithError("the window did not open");
        return;
    }
    isError(editor.renderer->setAttribute(CString("num-threads"), static_cast<int>(state.range(0)), true));
    for (auto _ : state) {
        editor.root->redrawAll();
        editor.root->redrawAllChilds();
        editor.frame();
    }
    setRate(state);
}
BENCHMARK(BM_FullRedraw)->Arg(0)->Arg(2)->Unit(benchmark::kMicrosecond)->UseRealTime();

void BM_SmallDynamicRegion(benchmark::State& state)
{
    Editor editor;
    if (!editor.ok()) {
        state.SkipWithError("the window did not open");
        return;
    }
    isError(editor.renderer->setAttribute(CString("num-threads"), 2, true));
    for (auto _ : state) {
        editor.meter->shade = 255 - editor.meter->shade;
        editor.meter->redrawAll();
        editor.frame();
    }
    setRate(state);
}
BENCHMARK(BM_SmallDynamicRegion)->Unit(benchmark::kMicrosecond)->UseRealTime();

// The reference: one copy of the window's raster.
void BM_MemcpyWindowRaster(benchmark::State& state)
{
    std::vector<unsigned char> from(static_cast<size_t>(WindowRenderWidth) * WindowRenderHeight * 4, 7);
    std::vector<unsigned char> to(from.size());
    for (auto _ : state) {
        std::memcpy(to.data(), from.data(), from.size());
        benchmark::DoNotOptimize(to.data());
        benchmark::ClobberMemory();
    }
    setRate(state);
}
BENCHMARK(BM_MemcpyWindowRaster)->Unit(benchmark::kMicrosecond)->UseRealTime();

} // namespace
