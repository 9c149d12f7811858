// The product's two lamp meters at their size and settings: the output meter (22 × 192, lamps of
// 4, -60..6 dB, peaks shown) and the gate meter (8 × 192, inverted and minimal, -9..0 dB), each
// with its range, scale ruler and listener, stereo records arriving at 40 fps.
//   BM_LevelMeterFrame/0    one frame: two records per meter delivered, then the panel's
//                           sectors prepared and painted; normal mode
//   BM_LevelMeterFrame/1    the same in density mode
//   BM_LevelMeterRecord     one record delivered to a meter's listener (the meter's value
//                           handling included), per record
// Budget: 0.1 ms per meter per frame (0.4 % of a 25 ms frame at 40 fps); no library does this
// job, so there is no reference beside it. The bench palette is empty: the meters' colours take
// its default ramp.
#include "BenchWindowSupport.h"
#include "CAudioVizData.h"
#include "CConsole.h"
#include "CLevelMeter.h"
#include "CLevelMeterListener.h"
#include "CMinMax.h"
#include "CRuler.h"
#include "CViewColors.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdlib>
#include <memory>

using namespace lumo;

namespace {

// Both numbers serve as the tree's size and as the frame's pixel size. The gate's panel covers x 0
// to 8 and the output's x 36 to 58, so 60 holds both, and 208 leaves 16 below the 192 high meters.
constexpr int LevelMeterBenchWidth = 60;
constexpr int LevelMeterBenchHeight = 208;

// Drops console text, so no time goes into printing while a benchmark runs.
class LevelMeterBenchConsole : public CConsole {
public:
    void echo(const char*) override {}
};

using LevelMeterBenchAttrs = std::initializer_list<std::pair<const char*, const char*>>;

// Owns one window with the two meters and feeds them by hand: a caller alternates deliverFrame and
// drawFrame, or calls deliver alone. It can be used as soon as it is constructed, since a failed
// build aborts the process.
class LevelMeterPanel {
public:
    explicit LevelMeterPanel(bool density)
    {
        CConsole::attachConsole(&console);
        CObject::registerHandlers(plainHandlers);
        CView::registerHandlers(viewHandlers);
        CRuler::registerHandlers(rulerHandlers);
        CMinMax::registerHandlers(rangeHandlers);
        CLevelMeter::registerHandlers(meterHandlers);
        CLevelMeterListener::registerHandlers(listenerHandlers);
        // Each row stores the address of one of this panel's own handler tables, so every new
        // panel writes the rows again. This has to come before makeMeter, which creates its
        // objects by tag.
        CObject::Creators[CString(CView::Tag)] = CObject::CObjectCreator{&CView::create, &viewHandlers};
        CObject::Creators[CString(CRuler::Tag)] = CObject::CObjectCreator{&CRuler::create, &rulerHandlers};
        CObject::Creators[CString(CMinMax::Tag)] = CObject::CObjectCreator{&CMinMax::create, &rangeHandlers};
        CObject::Creators[CString(CLevelMeter::Tag)] = CObject::CObjectCreator{&CLevelMeter::create, &meterHandlers};
        CObject::Creators[CString(CLevelMeterListener::Tag)] =
            CObject::CObjectCreator{&CLevelMeterListener::create, &listenerHandlers};
        CObject::Creators[CString(CWindowSharedData::Tag)] =
            CObject::CObjectCreator{&CWindowSharedData::create, &plainHandlers};
        CObject::Creators[CString("core:object")] = CObject::CObjectCreator{&CObject::create, &plainHandlers};
        tree = std::make_unique<bench::CBenchTree>(LevelMeterBenchWidth, LevelMeterBenchHeight, plainHandlers);
        root = static_cast<CView*>(tree->root);
        root->getViewColors()->setPalette(&palette);
        const char* dense = density ? "true" : "false";
        // The gate reads downwards from 0, so its red zone at -7 lies beyond its yellow one at
        // -4.5 in the negative direction, and its peaks combine by minimum. The output meter below
        // is the other way round: yellow from -12, red from 0, peaks by maximum.
        gate = makeMeter("gate", "0", 8, "-9", "0", "plugin.modMain.modDravel.modGate.modMeter",
                         {{"zone-yellow", "-4.5"}, {"zone-red", "-7"}, {"is-inverted", "true"}, {"is-minimal", "true"},
                          {"is-peak-shown", "false"}, {"combo-mode-peak", "min"}, {"is-density-mode", dense}});
        output = makeMeter("output", "36", 22, "-60", "6", "plugin.modMain.modMeterOut",
                           {{"zone-yellow", "-12"}, {"zone-red", "0"}, {"is-peak-shown", "true"},
                            {"combo-mode-peak", "max"}, {"is-density-mode", dense}});
        // The delayed operations run only when both meters were made, and before the frame is
        // built on the root. Any failure stops the program here rather than letting a benchmark
        // time an incomplete window.
        if (gate == nullptr || output == nullptr || isError(root->updateDelayedOperations()))
            std::abort();
        frame = std::make_unique<bench::CBenchFrame>(root, LevelMeterBenchWidth, LevelMeterBenchHeight);
        // A first frame lays the lamps out and makes their images.
        deliverFrame();
        // Drawing once here keeps that first-time work out of the timed loops.
        frame->draw();
    }

    ~LevelMeterPanel()
    {
        // The frame was built on the tree's root, so it goes first. The tree is reset by hand, not
        // left to member destruction, so that the console is still attached while the views are
        // torn down.
        frame.reset();
        tree.reset();
        CConsole::attachConsole(nullptr);
    }

    // Two channels' records for each meter, 25 ms after the last ones, the levels moving.
    void deliverFrame()
    {
        // The time is in seconds and is shared by the four records of this frame.
        time += 0.025;
        // The swing stays between 0.05 and 0.95 and repeats about every 84 frames. On the first
        // call time is 1.025, so swing is about 0.53: the output gets level 0.16 and peak 0.32,
        // the gate 0.71 for both.
        const double swing = 0.5 + 0.45 * std::sin(time * 3.0);
        for (int channel = 0; channel < 2; ++channel) {
            deliver(output, "plugin.modMain.modMeterOut", channel, 0.3 * swing, 0.6 * swing);
            deliver(gate, "plugin.modMain.modDravel.modGate.modMeter", channel, 0.5 + 0.4 * swing, 0.5 + 0.4 * swing);
        }
    }

    // Hands a record straight to the meter's listener, with no collector in between. The name
    // passed should be the viz-name that the meter and its listener were given in makeMeter.
    void deliver(CLevelMeter* meter, const char* name, int channel, double level, double peak)
    {
        // One record object serves every delivery. These four fields are overwritten each time, so
        // a pointer to it describes a delivery only until the next one.
        record.channel = channel;
        record.level = level;
        record.peak = peak;
        record.time = time;
        meter->getFirstListener()->onData(CString(name), &record);
    }

    void drawFrame() { frame->draw(); }
    const CLinearBitmap& raster() const { return frame->raster(0); }
    int queueEntries() const { return output->getDrawQueue().getCount() + gate->getDrawQueue().getCount(); }

    // Both meters belong to the tree; these pointers are valid only until it is reset.
    CLevelMeter* output = nullptr;
    CLevelMeter* gate = nullptr;
    double time = 1.0;

private:
    // A panel at left with its range, its hidden scale ruler and the meter with its listener.
    CLevelMeter* makeMeter(const char* name, const char* left, int width, const char* min, const char* max,
                           const char* vizName, LevelMeterBenchAttrs own)
    {
        // The attribute list holds bare character pointers, so this string must stay alive until
        // make has returned.
        const std::string w = std::to_string(width);
        CObject* panel = make(root, CView::Tag, name,
                              {{"placement", "overlay"}, {"width", w.c_str()}, {"height", "192"},
                               {"outer-border", (std::string("L") + left + " T0").c_str()}});
        if (panel == nullptr)
            return nullptr;
        make(panel, CMinMax::Tag, "range", {{"min", min}, {"max", max}, {"is-log", "false"}, {"scale-power", "1"}});
        // The caret names refer to siblings in this panel. The ruler names the meter, which is
        // added only afterwards, and the meter in turn names the range and this ruler.
        make(panel, CRuler::Tag, "ruler-scale",
             {{"placement", "left"}, {"width", "1"}, {"height", "full"}, {"min-max", "^range"},
              {"ruled-view", "^meter"}, {"ruler-stepping", "1/3/6 3/6/12 6/12/24"}, {"label-format", "%.0f"},
              {"hairline-lengths", "2 3 4 5"}, {"is-show-labels", "false"}, {"is-hidden", "true"}});
        CObject::CAttributeMap attrs;
        for (const auto& [key, value] : LevelMeterBenchAttrs{
                 {"placement", "overlay"}, {"width", "full"}, {"height", "full"}, {"is-vertical", "true"},
                 {"lamp-size", "4"}, {"color", "LevelMeter"}, {"min-max", "^range"}, {"ruler-scale", "^ruler-scale"},
                 {"is-update-ruler-scale", "true"}, {"combo-mode", "sum"}, {"use-channel-routing", "false"},
                 {"group-selector", "ui.no-selector"}, {"out-format", "%0.1f"}, {"viz-name", vizName}})
            attrs[CString(key)] = CString(value);
        // The meter's own attributes are written last, so one that repeats a shared key would
        // replace the shared value.
        for (const auto& [key, value] : own)
            attrs[CString(key)] = CString(value);
        // The meter is built in separate steps, not with createChild, so that its listener can be
        // added after initAttrs and is already a child when initChilds runs.
        CObject* meter = nullptr;
        if (isError(panel->addChild(meter, CString(CLevelMeter::Tag), CString("meter"), false)))
            return nullptr;
        for (auto it = attrs.begin(); it != attrs.end(); ++it)
            isError(meter->setAttribute(it.key(), it.value(), false));
        if (isError(meter->init()) || isError(meter->initAttrs()))
            return nullptr;
        CObject::CAttributeMap listenerAttrs;
        listenerAttrs[CString("viz-name")] = CString(vizName);
        listenerAttrs[CString("group-selector")] = CString("ui.no-selector");
        listenerAttrs[CString("init-band-count")] = CString("1");
        CObject* listener = nullptr;
        if (isError(meter->createChild(listener, CString(CLevelMeterListener::Tag), CString("listener"), false, nullptr,
                                       &listenerAttrs)) ||
            isError(meter->initChilds()))
            return nullptr;
        // A null result, here or from the returns above, makes the constructor abort.
        return dynamic_cast<CLevelMeter*>(meter);
    }

    CObject* make(CObject* parent, const char* tag, const char* name, LevelMeterBenchAttrs attrs)
    {
        CObject::CAttributeMap map;
        for (const auto& [key, value] : attrs)
            map[CString(key)] = CString(value);
        CObject* made = nullptr;
        if (isError(parent->createChild(made, CString(tag), CString(name), false, nullptr, &map)))
            return nullptr;
        return made;
    }

    // The root's colours point at the palette and the creator rows at the tables. The destructor's
    // body resets the tree while all of these members still exist.
    LevelMeterBenchConsole console;
    CPalette palette;
    CObjectHandlers plainHandlers;
    CObjectHandlers viewHandlers;
    CObjectHandlers rulerHandlers;
    CObjectHandlers rangeHandlers;
    CObjectHandlers meterHandlers;
    CObjectHandlers listenerHandlers;
    std::unique_ptr<bench::CBenchTree> tree;
    CView* root = nullptr;
    std::unique_ptr<bench::CBenchFrame> frame;
    CAudioVizDataMeter record;
};

void BM_LevelMeterFrame(benchmark::State& state)
{
    // The panel is built before the loop, so its cost is not timed.
    LevelMeterPanel panel(state.range(0) != 0);
    for (auto _ : state) {
        panel.deliverFrame();
        panel.drawFrame();
        benchmark::DoNotOptimize(panel.raster().getPixels());
    }
    // The budget is per meter while the time reported is per frame, so divide by this counter: two
    // meters at 0.1 ms each allow 200 us per iteration.
    state.counters["meters"] = 2;
    state.counters["queue"] = panel.queueEntries();
}
BENCHMARK(BM_LevelMeterFrame)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

void BM_LevelMeterRecord(benchmark::State& state)
{
    LevelMeterPanel panel(false);
    int channel = 0;
    for (auto _ : state) {
        // Half a frame's time per record: the channels alternate, so each one still gets a record
        // every 25 ms.
        panel.time += 0.0125;
        panel.deliver(panel.output, "plugin.modMain.modMeterOut", channel, 0.25, 0.5);
        // Switches 0 to 1 and back, so successive records go to different channels. Nothing is
        // drawn in this loop, which leaves the delivery alone to be timed.
        channel ^= 1;
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_LevelMeterRecord)->Unit(benchmark::kNanosecond);

} // namespace
