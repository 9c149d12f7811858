// The layout engine on 10,000 areas: panels with borders, each holding 100 inline children over
// 10 rows, inside windows whose roots flow the panels in rows. Measured: the first drain after
// the tree is built (every arrangement, evaluation and report), and a resize of the roots
// (re-evaluation of what depends on their size and the reports it causes). Figures per area.
//
// One window holds at most 65,535 layout variables, 25 per area, so the 10,000 areas are split
// over four windows of 25 panels each; a resize changes all four in one go, as a frame would.
#include "CConsole.h"
#include "CViewArea.h"
#include "CViewAreaUpdateHandler.h"
#include "ErrorCodes.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

using namespace lumo;

namespace {

constexpr int Windows = 4;
constexpr int PanelsPerWindow = 25;
constexpr int PanelsPerRow = 5;
constexpr int ChildrenPerPanel = 100;
constexpr int ChildrenPerRow = 10;
constexpr int Areas = Windows * PanelsPerWindow * ChildrenPerPanel;

// What a view does with a report: keep the rectangles.
class StoringHandler : public CViewAreaUpdateHandler {
public:
    long handleViewAreaUpdate(const CRectangle& t, const CRectangle& c) override
    {
        total = t;
        clip = c;
        return 0;
    }
    CRectangle total;
    CRectangle clip;
};

// Counts log lines: a layout that needed one (a refused variable, a recursion too deep) is no
// measurement.
class CountingConsole : public CConsole {
public:
    void echo(const char*) override { ++lines; }
    int lines = 0;
};

class Window {
public:
    Window()
    {
        handlers.reserve(1 + PanelsPerWindow * (1 + ChildrenPerPanel));
        root = make(nullptr);
        root->setSizeXManual(1000);
        root->setSizeYManual(800);
        for (int p = 0; p < PanelsPerWindow; ++p) {
            CViewArea* panel = make(root);
            panel->setPlacement(CViewArea::PlacementInline);
            panel->setNewInlineRow(p % PanelsPerRow == 0);
            panel->setSizeXPercent(0.2);
            panel->setSizeYPercent(0.2);
            for (auto set : { &CViewArea::setOuterBorderLeft, &CViewArea::setOuterBorderRight,
                     &CViewArea::setOuterBorderTop, &CViewArea::setOuterBorderBottom })
                (panel->*set)(2);
            for (auto set : { &CViewArea::setInnerBorderLeft, &CViewArea::setInnerBorderRight,
                     &CViewArea::setInnerBorderTop, &CViewArea::setInnerBorderBottom })
                (panel->*set)(4);
            for (int c = 0; c < ChildrenPerPanel; ++c) {
                CViewArea* child = make(panel);
                child->setPlacement(CViewArea::PlacementInline);
                child->setNewInlineRow(c % ChildrenPerRow == 0);
                child->setSizeXManual(12);
                child->setSizeYManual(9);
                child->setOuterBorderLeft(1);
                child->setOuterBorderRight(1);
            }
        }
    }
    ~Window()
    {
        for (auto it = areas.rbegin(); it != areas.rend(); ++it)
            delete *it;
    }
    Window(const Window&) = delete;
    Window& operator=(const Window&) = delete;

    bool drain()
    {
        return !isError(root->updateDelayedOperations());
    }
    void resize(double width, double height)
    {
        root->setSizeXManual(width);
        root->setSizeYManual(height);
    }

private:
    CViewArea* make(CViewArea* parent)
    {
        handlers.push_back(std::make_unique<StoringHandler>());
        areas.push_back(new CViewArea(handlers.back().get(), parent, false, 1.0));
        return areas.back();
    }

    std::vector<std::unique_ptr<StoringHandler>> handlers;
    std::vector<CViewArea*> areas;
    CViewArea* root = nullptr;
};

void perArea(benchmark::State& state)
{
    state.counters["per_area"] =
        benchmark::Counter(Areas, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void BM_LayoutFirstDrain(benchmark::State& state)
{
    CountingConsole console;
    CConsole::Console = &console;
    for (auto _ : state) {
        state.PauseTiming();
        std::vector<std::unique_ptr<Window>> windows;
        for (int w = 0; w < Windows; ++w)
            windows.push_back(std::make_unique<Window>());
        state.ResumeTiming();
        for (auto& w : windows)
            if (!w->drain())
                state.SkipWithError("drain failed");
        state.PauseTiming();
        windows.clear();
        state.ResumeTiming();
    }
    CConsole::Console = nullptr;
    if (console.lines != 0)
        state.SkipWithError("the layout logged");
    perArea(state);
}
BENCHMARK(BM_LayoutFirstDrain)->Unit(benchmark::kMillisecond);

void BM_LayoutResize(benchmark::State& state)
{
    CountingConsole console;
    CConsole::Console = &console;
    std::vector<std::unique_ptr<Window>> windows;
    for (int w = 0; w < Windows; ++w) {
        windows.push_back(std::make_unique<Window>());
        windows.back()->drain();
    }
    bool wide = false;
    for (auto _ : state) {
        wide = !wide;
        for (auto& w : windows) {
            w->resize(wide ? 1013 : 1000, wide ? 811 : 800);
            if (!w->drain())
                state.SkipWithError("drain failed");
        }
    }
    windows.clear();
    CConsole::Console = nullptr;
    if (console.lines != 0)
        state.SkipWithError("the layout logged");
    perArea(state);
}
BENCHMARK(BM_LayoutResize)->Unit(benchmark::kMillisecond);

} // namespace
