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

// The four windows, with the log watched while they live.
class Desktop {
public:
    Desktop()
    {
        CConsole::Console = &console;
        for (int w = 0; w < Windows; ++w)
            windows.push_back(std::make_unique<Window>());
    }
    ~Desktop()
    {
        windows.clear();
        CConsole::Console = nullptr;
    }
    void drain(benchmark::State& state)
    {
        for (auto& w : windows)
            if (!w->drain())
                state.SkipWithError("drain failed");
    }
    void resize(double width, double height)
    {
        for (auto& w : windows)
            w->resize(width, height);
    }
    bool logged() const { return console.lines != 0; }

private:
    CountingConsole console;
    std::vector<std::unique_ptr<Window>> windows;
};

void layoutReport(benchmark::State& state, bool logged)
{
    if (logged)
        state.SkipWithError("the layout logged");
    state.counters["per_area"] =
        benchmark::Counter(Areas, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void BM_LayoutFirstDrain(benchmark::State& state)
{
    bool logged = false;
    for (auto _ : state) {
        state.PauseTiming();
        auto desktop = std::make_unique<Desktop>();
        state.ResumeTiming();
        desktop->drain(state);
        state.PauseTiming();
        logged = logged || desktop->logged();
        desktop.reset();
        state.ResumeTiming();
    }
    layoutReport(state, logged);
}
BENCHMARK(BM_LayoutFirstDrain)->Unit(benchmark::kMillisecond);

void BM_LayoutResize(benchmark::State& state)
{
    Desktop desktop;
    desktop.drain(state);
    bool wide = false;
    for (auto _ : state) {
        wide = !wide;
        desktop.resize(wide ? 1013 : 1000, wide ? 811 : 800);
        desktop.drain(state);
    }
    layoutReport(state, desktop.logged());
}
BENCHMARK(BM_LayoutResize)->Unit(benchmark::kMillisecond);

} // namespace
