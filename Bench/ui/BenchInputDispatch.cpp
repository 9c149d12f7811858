// One pointer move through the whole input path: injected into the headless window system,
// routed to a content view through its tracking area, translated into a window input record
// and dispatched by the window renderer, with the hover chain and the hint in the status line
// changing on every move. Three registered windows of 200 views each lie side by side and the
// pointer visits views of all three in turn, so the hit test runs across windows and every
// move crosses into another window. The window manager resolves every view and window it
// refers to by full name at each use, by design. Reports µs per move.
#include "BenchWindowSupport.h"
#include "CConsole.h"
#include "CIntervalTimer.h"
#include "CNotifyServer.h"
#include "CStdEventBridge.h"
#include "CTimer.h"
#include "CUpdateTimer.h"
#include "CUpdateTimerGroup.h"
#include "CView.h"
#include "CWindowRenderer.h"
#include "CWindowSharedData.h"
#include "InputInjector.h"
#include "MainLoop.h"
#include "ManualLoopClock.h"
#include "WindowSystem.h"

#include <benchmark/benchmark.h>

#include <vector>

extern "C" const unsigned char lumo_bench_description_input[];
extern "C" const size_t lumo_bench_description_input_size;

using namespace lumo;

namespace {

class InputDispatchQuietConsole : public CConsole {
public:
    void echo(const char*) override {}
};

class Editor {
public:
    Editor()
    {
        CConsole::attachConsole(&console);
        loop.bindToCurrentThread();
        loop.makeMain();
        system.makeCurrent();
        shared = new CObject;
        shared->initRoot(nullptr);
        CObject::SharedObject = shared;
        bench::installPalette(shared, "bench", classes.plainHandlers);
        tree = new CObject;
        tree->initRoot(CNotifyServer::createRegistered());
        treeKeeper = tree;
        isError(tree->setAttribute(CString("VisualScale"), 1.0, true));
        CResourceReader::addMemoryResource(CString("bench-input.xml"), lumo_bench_description_input,
                                           static_cast<int>(lumo_bench_description_input_size));
        echoErrorChain(tree->loadXMLData(CString("bench-input.xml"), true));
        manager = dynamic_cast<CWindowSharedData*>(tree->findObject(CString("ui.window-shared-data")));
        // A point in the middle of a view of each window in turn, walking the grids.
        for (int i = 0; i < 60; ++i) {
            const int window = i % 3;
            const int view = (i * 37) % 200;
            points.push_back({20.0 + 450.0 * window + (view % 20) * 20.0 + 10.0, 100.0 + (view / 20) * 30.0 + 15.0});
        }
    }

    ~Editor()
    {
        treeKeeper.reset();
        CObject::SharedObject = nullptr;
        CResourceReader::MemoryResList.erase(CString("bench-input.xml"));
        CConsole::attachConsole(nullptr);
    }

    bool ok() const { return manager != nullptr && manager->getWindowNames().getCount() == 3; }

    InputDispatchQuietConsole console;
    ManualLoopClock clock;
    MainLoop loop{&clock};
    WindowSystem system;
    InputInjector inject{system};
    bench::CWindowClasses classes;
    CObject* shared = nullptr;
    CObject* tree = nullptr;
    CObjectKeeper<CObject*> treeKeeper;
    CWindowSharedData* manager = nullptr;
    std::vector<NativePoint> points;
};

void BM_PointerMoveAcrossThreeWindows(benchmark::State& state)
{
    Editor editor;
    if (!editor.ok()) {
        state.SkipWithError("the windows did not open");
        return;
    }
    size_t next = 0;
    for (auto _ : state) {
        const NativePoint& p = editor.points[next];
        editor.inject.moveTo(p.x, p.y);
        next = next + 1 == editor.points.size() ? 0 : next + 1;
    }
    // The moves reached the views: something is hovered.
    if (editor.manager->getHoverChain().isEmpty())
        state.SkipWithError("nothing was hovered");
    state.counters["us_per_move"] = benchmark::Counter(static_cast<double>(state.iterations()) * 1e-6,
                                                       benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_PointerMoveAcrossThreeWindows)->Unit(benchmark::kMicrosecond)->UseRealTime();

} // namespace
