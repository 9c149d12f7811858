// The equalizer's two rulers at the product's size (a 464 × 232 panel: the gain scale -18..18 dB
// on the left, 30 pixels wide, the frequency scale 20..16000 Hz, logarithmic, 20 pixels high
// along the bottom), with the product's stepping, sizes and tick lengths.
//   BM_RulerLayoutPass  both rulers re-laid: range read, labels and hairlines computed and
//                       titled, anchors snapped, "hairlines-update" sent (label views are not
//                       made here: the bench tree holds no label template)
//   BM_RulerDrawFrame   one frame of the panel's sectors with both rulers' ticks
// Budget: a pass and a frame each well under 0.25 ms (1 % of a 25 ms frame at 40 fps). The bench
// palette is empty, so the ticks take its default ramp (and the palette logs the missing name).
#include "BenchWindowSupport.h"
#include "CConsole.h"
#include "CMinMax.h"
#include "CPalette.h"
#include "CRuler.h"
#include "CViewArea.h"
#include "CViewColors.h"

#include <benchmark/benchmark.h>

#include <memory>

using namespace lumo;

namespace {

constexpr int RulerWidth = 464;
constexpr int RulerHeight = 232;

// Swallows what is echoed, so that messages such as the palette's missing name write nothing
// during the timed loops.
class RulerBenchConsole : public CConsole {
public:
    void echo(const char*) override {}
};

// A panel with both rulers, laid out once by the constructor and ready to draw. The benchmarks
// then repeat either the layout or the drawing on it. Failures while building or laying out abort,
// as a time taken from a half-built panel would mean nothing.
class RulerPanel {
public:
    RulerPanel()
    {
        CConsole::attachConsole(&console);
        CObject::registerHandlers(plainHandlers);
        CView::registerHandlers(viewHandlers);
        CRuler::registerHandlers(rulerHandlers);
        CMinMax::registerHandlers(rangeHandlers);
        // The creators point at this panel's own handler tables, so every new panel sets the
        // entries again instead of registering once per process.
        CObject::Creators[CString(CView::Tag)] = CObject::CObjectCreator{&CView::create, &viewHandlers};
        CObject::Creators[CString(CRuler::Tag)] = CObject::CObjectCreator{&CRuler::create, &rulerHandlers};
        CObject::Creators[CString(CMinMax::Tag)] = CObject::CObjectCreator{&CMinMax::create, &rangeHandlers};
        CObject::Creators[CString(CWindowSharedData::Tag)] =
            CObject::CObjectCreator{&CWindowSharedData::create, &plainHandlers};
        tree = std::make_unique<bench::CBenchTree>(RulerWidth, RulerHeight, plainHandlers);
        root = static_cast<CView*>(tree->root);
        root->getViewColors()->setPalette(&palette);
        // The ranges get the names that the rulers' "min-max" attributes refer to: renaming one
        // here means changing the ruler's attribute as well.
        make(CMinMax::Tag, "min-max-gain", {{"min", "-18"}, {"max", "18"}, {"scale-power", "1"}});
        make(CMinMax::Tag, "min-max-freq", {{"min", "20"}, {"max", "16000"}, {"is-log", "true"}, {"scale-power", "1"}});
        gain = static_cast<CRuler*>(make(CRuler::Tag, "ruler-gain",
                                         withCommon({{"placement", "left"}, {"width", "30"}, {"height", "full"},
                                                     {"min-max", "^min-max-gain"}, {"label-size", "13.0"},
                                                     {"ruler-size", "30"}})));
        freq = static_cast<CRuler*>(make(CRuler::Tag, "ruler-freq",
                                         withCommon({{"placement", "bottom"}, {"width", "full"}, {"height", "20"},
                                                     {"min-max", "^min-max-freq"}, {"label-size", "20"},
                                                     {"ruler-size", "20"}})));
        // Both rulers name this view in "ruled-view". It is made after them but before the delayed
        // operations below, so it is in the tree when the first layout runs.
        make(CView::Tag, "eq-area", {{"placement", "full"}, {"width", "full"}, {"height", "full"}});
        // A failed creation comes back as null and stays null through the static_cast, so one test
        // here covers both rulers.
        if (gain == nullptr || freq == nullptr || isError(root->updateDelayedOperations()))
            std::abort();
        frame = std::make_unique<bench::CBenchFrame>(root, RulerWidth, RulerHeight);
    }

    // The frame was built on the tree's root, so it goes first. The tree is taken down explicitly,
    // as members would otherwise be destroyed only after this body, when the console is already
    // detached.
    ~RulerPanel()
    {
        frame.reset();
        tree.reset();
        CConsole::attachConsole(nullptr);
    }

    // The two requests only mark the rulers; the work is done by the single run of the root's
    // delayed operations, so one pass covers both.
    void layoutPass()
    {
        gain->requestLayoutUpdate();
        freq->requestLayoutUpdate();
        if (isError(root->updateDelayedOperations()))
            std::abort();
    }

    void drawFrame() { frame->draw(); }
    const CLinearBitmap& raster() const { return frame->raster(0); }
    // Sums the points of every level over both rulers, so the figure is for the whole panel.
    int hairlineCount() const
    {
        int n = 0;
        for (const CRuler* ruler : {gain, freq})
            for (const auto& level : ruler->getHairlinePoints())
                n += level.second.getCount();
        return n;
    }

private:
    using Attrs = std::initializer_list<std::pair<const char*, const char*>>;

    // Merges a ruler's own attributes with those both rulers share.
    static CObject::CAttributeMap withCommon(Attrs own)
    {
        CObject::CAttributeMap attrs;
        const Attrs common = {{"ruled-view", "^eq-area"},
                              {"ruler-stepping", "0.5/1/3 1/3/6 3/6/12 6/12/24"},
                              {"label-format", "%.0f"},
                              {"label-shift", "3"},
                              {"label-font-height", "14"},
                              {"hairline-lengths", "4 5 6 8"},
                              {"is-show-hairlines", "true"},
                              {"is-show-labels", "false"},
                              {"color", "RulerLabel"}};
        for (const auto& [key, value] : common)
            attrs[CString(key)] = CString(value);
        // Written after the shared ones, so an own value wins when a key is in both lists. At
        // present no key is.
        for (const auto& [key, value] : own)
            attrs[CString(key)] = CString(value);
        return attrs;
    }

    // Takes a braced list of pairs, copies it into an attribute map and passes it to the overload
    // below. The rulers' maps from withCommon go to that overload directly.
    CObject* make(const char* tag, const char* name, Attrs attrs)
    {
        CObject::CAttributeMap map;
        for (const auto& [key, value] : attrs)
            map[CString(key)] = CString(value);
        return make(tag, name, map);
    }

    // Makes a child directly under the root and returns null on error, leaving it to the caller to
    // check.
    CObject* make(const char* tag, const char* name, const CObject::CAttributeMap& attrs)
    {
        CObject* made = nullptr;
        if (isError(root->createChild(made, CString(tag), CString(name), false, nullptr, &attrs)))
            return nullptr;
        return made;
    }

    // Members are destroyed in reverse order, so the console, the palette and the handler tables
    // are declared before the tree that uses them, and the frame after it.
    RulerBenchConsole console;
    CPalette palette;
    CObjectHandlers plainHandlers;
    CObjectHandlers viewHandlers;
    CObjectHandlers rulerHandlers;
    CObjectHandlers rangeHandlers;
    std::unique_ptr<bench::CBenchTree> tree;
    CView* root = nullptr;
    CRuler* gain = nullptr;
    CRuler* freq = nullptr;
    std::unique_ptr<bench::CBenchFrame> frame;
};

// The panel is built outside the loop, so neither its creation nor its first layout is timed. The
// hairlines are counted after the last pass, to set the time against the amount of work.
void BM_RulerLayoutPass(benchmark::State& state)
{
    RulerPanel panel;
    for (auto _ : state)
        panel.layoutPass();
    state.counters["hairlines"] = panel.hairlineCount();
}
BENCHMARK(BM_RulerLayoutPass)->Unit(benchmark::kMicrosecond);

// No layout is requested between frames, so the loop times drawing alone. Handing the first
// raster's pixels to DoNotOptimize keeps the compiler from treating the drawing's result as
// unused.
void BM_RulerDrawFrame(benchmark::State& state)
{
    RulerPanel panel;
    for (auto _ : state) {
        panel.drawFrame();
        benchmark::DoNotOptimize(panel.raster().getPixels());
    }
}
BENCHMARK(BM_RulerDrawFrame)->Unit(benchmark::kMicrosecond);

} // namespace
