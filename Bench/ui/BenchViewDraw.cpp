// A 1024 × 768 window of 1,000 views (a fifth translucent, one in twenty morphing) drawn sector
// by sector through drawAll, as the renderer draws a full frame on one thread: every view of each
// of the 48 sectors, in z-order, prepared once per frame. Reported: the time of one full frame
// in ms (budget: 4 ms, a quarter of a 60 fps frame).
//
// Reference: the same rectangles, translucent copies and morph blends drawn straight with the
// raster over the same clipped areas, without views, clip regions, states or the sector map, so
// the ratio is the cost of the view layer over the raster work it asks for (ours/reference,
// below 1 is faster).
#include "BenchWindowSupport.h"
#include "CConsole.h"
#include "CLinearBitmap.h"
#include "CObject.h"
#include "CPalette.h"
#include "CSector.h"
#include "CSectorMap.h"
#include "CView.h"
#include "CViewColors.h"
#include "CViewState.h"
#include "CWindowSharedData.h"
#include "ErrorCodes.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <random>
#include <string>
#include <vector>

using namespace lumo;

namespace {

constexpr int ViewDrawWidth = 1024;
constexpr int ViewDrawHeight = 768;
constexpr int ViewCount = 1000;

class ViewDrawQuietConsole : public CConsole {
public:
    void echo(const char*) override {}
};

// Fills its full area with one ramp per look.
class CFillView : public CView {
public:
    static CObject* create() { return new CFillView; }
    void draw(const CSector& sector) const override
    {
        drawFilledRect(sector, getFullAreaIndex(), &looks[getDrawLook(sector)], 255);
    }
    CColor looks[2];
};

struct ViewSpec {
    int x, y, w, h;
    bool translucent;
    bool morphing;
};

std::vector<ViewSpec> makeSpecs()
{
    std::mt19937 random(7);
    std::vector<ViewSpec> specs;
    for (int i = 0; i < ViewCount; ++i) {
        const int w = 16 + static_cast<int>(random() % 112);
        const int h = 12 + static_cast<int>(random() % 80);
        specs.push_back({static_cast<int>(random() % (ViewDrawWidth - w)), static_cast<int>(random() % (ViewDrawHeight - h)), w, h,
                         i % 5 == 0, i % 20 == 1});
    }
    return specs;
}

// The window: a tree with the window manager and a root view holding the views.
class Window {
public:
    explicit Window(const std::vector<ViewSpec>& specs)
    {
        CConsole::attachConsole(&console);
        CObject::registerHandlers(CObject::DefHandlers);
        CView::registerHandlers(viewHandlers);
        CObject::registerHandlers(plainHandlers);
        CObject::Creators[CString(CView::Tag)] = CObject::CObjectCreator{&CView::create, &viewHandlers};
        CObject::Creators[CString("bench:fill-view")] = CObject::CObjectCreator{&CFillView::create, &viewHandlers};
        CObject::Creators[CString(CViewState::Tag)] = CObject::CObjectCreator{&CViewState::create, &plainHandlers};
        CObject::Creators[CString(CWindowSharedData::Tag)] =
            CObject::CObjectCreator{&CWindowSharedData::create, &plainHandlers};
        benchTree = std::make_unique<bench::CBenchTree>(ViewDrawWidth, ViewDrawHeight, plainHandlers);
        root = static_cast<CView*>(benchTree->root);
        // A palette, as every window has one; its colours do not matter here.
        root->getViewColors()->setPalette(&palette);
        for (size_t i = 0; i < specs.size(); ++i) {
            const ViewSpec& s = specs[i];
            CObject::CAttributeMap attrs;
            attrs[CString("placement")] = CString("overlay");
            attrs[CString("width")] = s.w;
            attrs[CString("height")] = s.h;
            attrs[CString("outer-border")] = CString(("L" + std::to_string(s.x) + " T" + std::to_string(s.y)).c_str());
            if (s.translucent)
                attrs[CString("opacity")] = 0.5;
            if (s.morphing)
                attrs[CString("color-state")] = CString("Base");
            CFillView* view = nullptr;
            isError(root->createChild(view, CString("bench:fill-view"), CString("v"), false, nullptr, &attrs));
            view->looks[0].assignLinear(static_cast<int>(i * 37 % 256), static_cast<int>(i * 11 % 256), 90);
            view->looks[1].assignLinear(200, static_cast<int>(i * 5 % 256), static_cast<int>(i * 13 % 256));
            if (s.morphing) {
                CObject::CAttributeMap state;
                state[CString("state-name")] = CString("hover");
                state[CString("state-attrs")] = CString("color-state");
                state[CString("color-state")] = CString("Hover");
                state[CString("morph-duration")] = 1.0;
                CObject* made = nullptr;
                isError(view->createChild(made, CString(CViewState::Tag), CString("hover"), false, nullptr, &state));
                isError(view->setState(CString("hover"), false));
                view->getStateData()->morphTransition.blendFactor = 0.5;
            }
        }
        isError(root->updateDelayedOperations());
        frame = std::make_unique<bench::CBenchFrame>(root, ViewDrawWidth, ViewDrawHeight);
    }

    ~Window()
    {
        benchTree.reset();
        CConsole::attachConsole(nullptr);
    }

    void drawFrame() { frame->draw(); }

    const CLinearBitmap& raster(int s) const { return frame->raster(s); }

private:
    ViewDrawQuietConsole console;
    CPalette palette;
    CObjectHandlers viewHandlers;
    CObjectHandlers plainHandlers;
    std::unique_ptr<bench::CBenchTree> benchTree;
    CView* root = nullptr;
    std::unique_ptr<bench::CBenchFrame> frame;
};

void BM_ViewDrawFullFrame(benchmark::State& state)
{
    Window window(makeSpecs());
    for (auto _ : state) {
        window.drawFrame();
        benchmark::DoNotOptimize(window.raster(0).getPixels());
    }
}
BENCHMARK(BM_ViewDrawFullFrame)->Unit(benchmark::kMillisecond);

// The same work straight on the raster: per sector, each rectangle in z-order clipped to it,
// translucent ones through a scratch copy, morphing ones as two weighted looks.
void BM_RasterDrawFullFrameReference(benchmark::State& state)
{
    const std::vector<ViewSpec> specs = makeSpecs();
    std::vector<CColor> looks(specs.size() * 2);
    for (size_t i = 0; i < specs.size(); ++i) {
        looks[2 * i].assignLinear(static_cast<int>(i * 37 % 256), static_cast<int>(i * 11 % 256), 90);
        looks[2 * i + 1].assignLinear(200, static_cast<int>(i * 5 % 256), static_cast<int>(i * 13 % 256));
    }
    CLinearBitmap target, translucency, lookA, lookB;
    for (CLinearBitmap* r : {&target, &translucency, &lookA, &lookB})
        r->resize(128, 128);
    for (auto _ : state) {
        for (int row = 0; row < ViewDrawHeight / 128; ++row)
            for (int column = 0; column < ViewDrawWidth / 128; ++column)
                for (size_t i = 0; i < specs.size(); ++i) {
                    const ViewSpec& s = specs[i];
                    const int left = std::max(s.x - column * 128, 0), right = std::min(s.x + s.w - column * 128, 128);
                    const int top = std::max(s.y - row * 128, 0), bottom = std::min(s.y + s.h - row * 128, 128);
                    if (left >= right || top >= bottom)
                        continue;
                    const CRectangleInt area{left, top, right - left, bottom - top};
                    CLinearBitmap* working = &target;
                    if (s.translucent) {
                        translucency.copyFromArea(target, area);
                        working = &translucency;
                    }
                    if (s.morphing) {
                        lookA.copyFromArea(*working, area);
                        lookA.drawFilledRect(area, &looks[2 * i], 255, 1.0);
                        working->mergeFromArea(lookA, 0.5, area);
                        lookB.copyFromArea(*working, area);
                        lookB.drawFilledRect(area, &looks[2 * i + 1], 255, 1.0);
                        working->mergeFromArea(lookB, 0.5, area);
                    } else
                        working->drawFilledRect(area, &looks[2 * i], 255, 1.0);
                    if (s.translucent)
                        target.mergeFromArea(translucency, 0.5, area);
                }
        benchmark::DoNotOptimize(target.getPixels());
    }
}
BENCHMARK(BM_RasterDrawFullFrameReference)->Unit(benchmark::kMillisecond);

} // namespace
