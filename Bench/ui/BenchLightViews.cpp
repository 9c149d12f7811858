// The panel gradient (multiplier and RGB modes) and the global spotlight over a whole
// 1024 × 768 window, drawn sector by sector through drawAll on one thread as the renderer draws
// a full frame; and a 200-column waveform in column mode, 100 rows high, prepared and drawn per
// frame with one new slot. Reported: ms or µs per frame and ns per pixel (counter "ns/px").
// Budget: the spotlight over the whole window under 4 ms; its plain per-pixel form is the
// yardstick for the ratio.
#include "BenchWindowSupport.h"
#include "CConsole.h"
#include "CGradientBase.h"
#include "CSector.h"
#include "CSpotlightBase.h"
#include "CWaveform.h"
#include "CWindowSharedData.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

using namespace lumo;

namespace {

constexpr int LightViewsWidth = 1024;
constexpr int LightViewsHeight = 768;

class LightViewsQuietConsole : public CConsole {
public:
    void echo(const char*) override {}
};

// A window whose only view (made from the tag and attributes) covers it.
class LitWindow {
public:
    LitWindow(const char* tag, CObject* (*create)(), const CObject::CAttributeMap& attrs)
    {
        // The console is attached before anything that could log during setup. As the first member
        // declared it is also the last destroyed.
        CConsole::attachConsole(&console);
        CObject::registerHandlers(CObject::DefHandlers);
        CView::registerHandlers(viewHandlers);
        CObject::registerHandlers(plainHandlers);
        // The creator table is static and takes pointers to this window's own handler members, so
        // this object has to outlive whatever is created through these entries. Each LitWindow
        // writes the entries again with its own handlers before it builds its tree.
        CObject::Creators[CString(CView::Tag)] = CObject::CObjectCreator{&CView::create, &viewHandlers};
        CObject::Creators[CString(tag)] = CObject::CObjectCreator{create, &viewHandlers};
        CObject::Creators[CString(CWindowSharedData::Tag)] =
            CObject::CObjectCreator{&CWindowSharedData::create, &plainHandlers};
        benchTree = std::make_unique<bench::CBenchTree>(LightViewsWidth, LightViewsHeight, plainHandlers);
        auto* root = static_cast<CView*>(benchTree->root);
        // The caller's map is const, so a copy takes the additions. Placement and size are written
        // last and win over entries of the same name passed in, which keeps the view as large as
        // the window.
        CObject::CAttributeMap own = attrs;
        own[CString("placement")] = CString("overlay");
        own[CString("width")] = LightViewsWidth;
        own[CString("height")] = LightViewsHeight;
        isError(root->createChild(view, CString(tag), CString("light"), false, nullptr, &own));
        // Pending operations are run once here, outside the timed loops. Neither drawFrame nor the
        // reference benchmark runs them again, and the latter reads the layout rectangle directly.
        isError(root->updateDelayedOperations());
        // With 128-pixel sectors this gives 6 rows of 8, 48 sectors that cover 1024 × 768 exactly.
        // The division drops remainders, so a window size that is no multiple of the sector size
        // would leave a strip at the right or bottom undrawn. The literal 128s below have to
        // change together with SectorSize.
        for (int row = 0; row < LightViewsHeight / CSector::SectorSize; ++row)
            for (int column = 0; column < LightViewsWidth / CSector::SectorSize; ++column) {
                CSector* sector = nullptr;
                isError(CSector::create(sector));
                sector->getIndex() = CPointInt{column, row};
                // The area is in window pixels, the dirty area in the sector's own: column 3, row
                // 2 starts at (384, 256) but is dirty from (0, 0). Marking the whole sector makes
                // it a full-frame redraw.
                sector->getArea() = CRectangleInt{column * 128, row * 128, 128, 128};
                sector->getLocalDirtyArea() = CRectangleInt{0, 0, 128, 128};
                CLinearBitmap& raster = sector->getDrawingRaster();
                // The fill covers the stride, padding included, and happens only once. Later
                // frames blend onto the result of the frame before, not onto a fresh background.
                std::memset(raster.getPixels(), 120, static_cast<size_t>(raster.getStride()) * raster.getHeight());
                sector->setTargetRaster(&raster);
                sectors.emplace_back(sector);
            }
    }

    // The tree is released by hand while the console is still attached. Left to member
    // destruction, it would be torn down only after the console had been detached.
    ~LitWindow()
    {
        benchTree.reset();
        CConsole::attachConsole(nullptr);
    }

    void drawFrame()
    {
        // Counting starts at 1, and every sector of one pass is asked with the same number, so a
        // changed number marks a new frame. A sector for which the view answers false is not drawn
        // in that pass.
        ++frame;
        for (auto& sector : sectors)
            if (view->getIsPrepareDraw(frame))
                view->drawAll(*sector);
    }

    const unsigned char* pixels() const { return sectors[0]->getDrawingRaster().getPixels(); }
    const CView* getView() const { return view; }
    std::vector<std::unique_ptr<CSector>>& getSectors() { return sectors; }

private:
    LightViewsQuietConsole console;
    CObjectHandlers viewHandlers;
    CObjectHandlers plainHandlers;
    std::unique_ptr<bench::CBenchTree> benchTree;
    CView* view = nullptr;
    std::vector<std::unique_ptr<CSector>> sectors;
    int frame = 0;
};

void run(benchmark::State& state, LitWindow& window)
{
    for (auto _ : state) {
        window.drawFrame();
        benchmark::DoNotOptimize(window.pixels());
    }
    // The inverted rate is time divided by iterations times this value. The factor 1e-9 turns
    // seconds per pixel into nanoseconds: 4 ms over 786,432 pixels gives about 5.1.
    state.counters["ns/px"] = benchmark::Counter(static_cast<double>(LightViewsWidth) * LightViewsHeight * 1e-9,
                                                 benchmark::Counter::kIsIterationInvariantRate |
                                                     benchmark::Counter::kInvert);
}

void BM_GradientFullWindow(benchmark::State& state)
{
    CObject::CAttributeMap attrs;
    attrs[CString("mult-top")] = 1.0;
    attrs[CString("mult-center")] = 1.2;
    attrs[CString("mult-bottom")] = 1.0;
    attrs[CString("draw-opacity")] = 0.5;
    LitWindow window(CGradientBase::Tag, &CGradientBase::create, attrs);
    run(state, window);
}
BENCHMARK(BM_GradientFullWindow)->Unit(benchmark::kMillisecond);

void BM_GradientRgbFullWindow(benchmark::State& state)
{
    CObject::CAttributeMap attrs;
    attrs[CString("is-rgb-mode")] = CString("true");
    attrs[CString("color-center")] = 0xffffff;
    LitWindow window(CGradientBase::Tag, &CGradientBase::create, attrs);
    run(state, window);
}
BENCHMARK(BM_GradientRgbFullWindow)->Unit(benchmark::kMillisecond);

// The product's global light: centre 30 % and 20 % of the window, offsets −75 %, radius 300.
CObject::CAttributeMap productLight()
{
    // Both spotlight benchmarks take their attributes from here, so their figures compare the same
    // light. Values with a percent sign have to be passed as strings.
    CObject::CAttributeMap attrs;
    attrs[CString("brightness")] = 1.0;
    attrs[CString("use-window-size-center")] = CString("true");
    attrs[CString("center-x")] = CString("30%");
    attrs[CString("center-y")] = CString("20%");
    attrs[CString("offset-x")] = CString("-75%");
    attrs[CString("offset-y")] = CString("-75%");
    attrs[CString("radius")] = CString("300");
    return attrs;
}

void BM_SpotlightFullWindow(benchmark::State& state)
{
    LitWindow window(CSpotlightBase::Tag, &CSpotlightBase::create, productLight());
    run(state, window);
}
BENCHMARK(BM_SpotlightFullWindow)->Unit(benchmark::kMillisecond);

// The yardstick for the view's row kernels: the same light pixel by pixel, one square root, one
// division and three clamped blends at a time, as plain scalar code.
void BM_SpotlightFullWindowReference(benchmark::State& state)
{
    LitWindow window(CSpotlightBase::Tag, &CSpotlightBase::create, productLight());
    // The cast holds because the window was made with CSpotlightBase::create. The view only
    // supplies parameters here; its own drawing is never called.
    const auto* light = static_cast<const CSpotlightBase*>(window.getView());
    const CColor* colour = light->getSpotColor();
    // The negated comparison also rejects a NaN radius, and a zero radius would divide by zero in
    // the scale below.
    if (colour == nullptr || !(light->getRadius() > 0.0)) {
        state.SkipWithError("no light");
        return;
    }
    int target[3];
    colour->getRGB(target[0], target[1], target[2], 255);
    // Distances are scaled so that the radius maps to 1.5. With a radius of 300 the factor is
    // 0.005: 200 pixels away L is 1, at the radius it is 2.25.
    const double k = 1.5 / light->getRadius();
    // The strength is 15-bit fixed point, where 32768 stands for a complete blend; the shift by 15
    // in the blend undoes it.
    const double strength = colour->getOpacity() * light->getBrightness() * 32768.0;
    const CRectangle& total = light->getLayoutRect();
    for (auto _ : state) {
        for (auto& sector : window.getSectors()) {
            CLinearBitmap& raster = sector->getDrawingRaster();
            for (int y = 0; y < CSector::SectorSize; ++y)
                for (int x = 0; x < CSector::SectorSize; ++x) {
                    const double dx = (sector->getArea().x + x) - total.x - light->getCenterX();
                    const double dy = (sector->getArea().y + y) - total.y - light->getCenterY();
                    const double L = (k * std::sqrt(dx * dx + dy * dy)) * (k * std::sqrt(dx * dx + dy * dy));
                    // At the centre L is 0 and the quotient is A / A = 1. The numerator changes
                    // sign where L passes A, and far out the value fades roughly as −1/L³.
                    const double f = (CSpotlightBase::A - L) /
                                     (L * L * (CSpotlightBase::B + L * L) + (CSpotlightBase::C * L + CSpotlightBase::A));
                    // Clamping happens while the value is still a double, so the conversion to int
                    // cannot overflow and the product in the blend stays within 32 bits.
                    const int m = static_cast<int>(std::max(-32768.0, std::min(32768.0, std::trunc(f * strength))));
                    unsigned char* p = raster.pixelAt(x, y);
                    // Each channel moves towards the target by m / 32768 of the difference. From
                    // 120 to 255 with m = 16384 the step is 135 × 16384 >> 15 = 67, giving 187. A
                    // negative m moves away from the target: at −32768 the same pixel would reach
                    // −15, which the clamp turns into 0.
                    for (int c = 0; c < 3; ++c)
                        p[c] = static_cast<unsigned char>(std::clamp(p[c] + (((target[c] - p[c]) * m) >> 15), 0, 255));
                }
        }
        benchmark::DoNotOptimize(window.pixels());
    }
    state.counters["ns/px"] = benchmark::Counter(static_cast<double>(LightViewsWidth) * LightViewsHeight * 1e-9,
                                                 benchmark::Counter::kIsIterationInvariantRate |
                                                     benchmark::Counter::kInvert);
}
BENCHMARK(BM_SpotlightFullWindowReference)->Unit(benchmark::kMillisecond);

// Each frame scrolls by one 2-pixel step and adds the slot that scrolled in; the whole picture
// is rebuilt when silence is short, so the slots are kept busy all the way.
void BM_WaveformColumns(benchmark::State& state)
{
    CWaveform wave;
    wave.span = 2.0;
    wave.stepRate = 50.0;
    wave.silenceFrom = 1e9;
    const CRectangle rect(28, 14, 200, 100);
    // Slots 0.01 apart run from 0 to 1.99 and so fill the span of 2.0 that ends at the starting
    // time. The minimum cycles through 17 values from −0.5 to −0.1, so neighbouring columns differ
    // in position but not in height.
    for (int k = 0; k < 200; ++k) {
        CWaveform::CWaveformElement& e = wave.addSlot(k * 0.01).add();
        e.minimum = -0.5 + (k % 17) / 40.0;
        e.maximum = e.minimum + 0.3;
    }
    CLinearBitmap raster;
    // The rectangle ends at x = 228 and y = 114, inside the 256 × 128 raster, so nothing of the
    // picture is clipped.
    raster.resize(256, 128);
    CColor ramp;
    ramp.assignConstant(200);
    double now = 2.0;
    int k = 200;
    for (auto _ : state) {
        now += 0.02;
        CWaveform::CWaveformElement& e = wave.addSlot(k++ * 0.01).add();
        e.minimum = -0.4;
        e.maximum = 0.3;
        wave.prepareDraw(rect, true, now);
        wave.drawWaveform(rect, &raster, 0, 0, CRectangleInt{0, 0, 256, 128}, &ramp, 255, 1.0, &ramp, 128, nullptr,
                          true);
        benchmark::DoNotOptimize(raster.getPixels());
    }
    // Only the 200 × 100 pixels of the waveform count, not the whole raster: 20 µs per frame reads
    // as 1 ns per pixel.
    state.counters["ns/px"] = benchmark::Counter(200.0 * 100.0 * 1e-9, benchmark::Counter::kIsIterationInvariantRate |
                                                                          benchmark::Counter::kInvert);
}
BENCHMARK(BM_WaveformColumns)->Unit(benchmark::kMicrosecond);

} // namespace
