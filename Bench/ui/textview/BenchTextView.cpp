// A popup list as the editor shows a preset list: a scrollable text view 120 × 190 filled from a
// 2,000-item dynamic list over the synthetic test font, in the text view tests' window (300 × 200,
// renderer with 0 workers). Two figures, in ms per iteration:
//   BM_TextViewFill   the list announces its items, the view rebuilds its paragraphs and lays out;
//   BM_TextViewFrame  one wheel step (the view drops focus and re-hovers, and hands the step to
//                     the real scroller bar of its vertical scroller, which moves it by a tenth of
//                     the window) and the frame rendered and painted.
// Target: a frame under 4 ms. No library does this job, so there is no side-by-side reference.
//
// The rig is the text view tests' fixture run outside gtest's runner.
#include "CScrollerBar.h"
#include "TextViewBenchRig.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>

using namespace lumo;

namespace {

constexpr int Items = 2000;

class TextViewRig : public TextViewBenchRig {
public:
    TextViewRig()
    {
        if (!opened)
            return;
        source = makeDynList();
        view = makeTextView("test:tv-list", "list",
                            {{"text-source", "ui.list"}, {"is-scrollable", "true"}, {"height", "190"}});
        if (view == nullptr || source == nullptr)
            return;
        // The scroller as the editor's list popups have it: a track along the view holding the bar.
        registerCreator(CScrollerBar::Tag, &CScrollerBar::create, &CScrollerBar::registerHandlers);
        CObject* track = makeObject(view, "test:input-view", "scroller-v",
                                    {{"placement", "overlay"}, {"width", "10"}, {"height", "190"}, {"scrolled-view", "^"}});
        if (track == nullptr)
            return;
        bar = dynamic_cast<CScrollerBar*>(makeObject(track, CScrollerBar::Tag, "bar",
                                                     {{"placement", "overlay"}, {"width", "full"}, {"height", "full"},
                                                      {"is-vertical", "true"}, {"scroll-step-size", "0.1"}}));
        if (bar == nullptr)
            return;
        for (int i = 0; i < Items; ++i)
            source->lists[0].emplace_back("Preset " + std::to_string(i), i % 97 == 5, i % 50 == 0 ? 1 : -1);
        source->lists[1] = {{"Sub"}};
        ok = fill() == 0;
    }

    long fill()
    {
        if (const long error = source->announce())
            return error;
        layout();
        return bar->updateScroller();
    }

    // One wheel step at (x, y) inside the view, then the frame; at the end of the list the bar
    // goes back to the start.
    long frame(double x, double y)
    {
        if (bar->getOffset() + bar->getRatio() >= 1.0)
            if (const long error = bar->setScrollOffset(0.0, true, true))
                return error;
        CObject::CAttributeMap wheel = params({{"x", x}, {"y", y}, {"delta", -1}});
        if (const long error = view->onMouseWheel(wheel))
            return error;
        layout();
        auto* renderer = rendererOf(window);
        renderPass(renderer);
        paint(renderer);
        return 0;
    }

    int paragraphs() { return view->getEditor()->getParagraphCount(); }

    textviewtest::CFixtureDynList* source = nullptr;
    textviewtest::CRecordingTextView* view = nullptr;
    CScrollerBar* bar = nullptr;
    bool ok = false;
};

void BM_TextViewFill(benchmark::State& state)
{
    TextViewRig rig;
    if (!rig.ok) {
        state.SkipWithError("the text view rig did not open");
        return;
    }
    for (auto _ : state)
        if (rig.fill() != 0) {
            state.SkipWithError("fill failed");
            break;
        }
    state.counters["paragraphs"] = rig.paragraphs();
}
BENCHMARK(BM_TextViewFill)->Unit(benchmark::kMillisecond);

void BM_TextViewFrame(benchmark::State& state)
{
    TextViewRig rig;
    if (!rig.ok) {
        state.SkipWithError("the text view rig did not open");
        return;
    }
    const double start = rig.bar->getOffset();
    for (auto _ : state)
        if (rig.frame(30, 60) != 0) {
            state.SkipWithError("frame failed");
            break;
        }
    state.counters["paragraphs"] = rig.paragraphs();
    // The share of the list the view shows: far below 1 when the view scrolls.
    state.counters["ratio"] = rig.view->getViewArea()->getValue(CViewArea::VirtualRatioY);
    // Non-zero: the bar moved the list.
    state.counters["moved"] = rig.bar->getOffset() != start ? 1 : 0;
}
BENCHMARK(BM_TextViewFrame)->Unit(benchmark::kMillisecond);

} // namespace
