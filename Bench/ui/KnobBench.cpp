// The knob's costs, with the knob image set the build makes, at visual scale 1.5:
//   BM_KnobValueChange    one knob's value changes (its handle's value is set and tells the knob,
//                         which redraws) and
//                         its window is drawn sector by sector; budget 0.25 ms.
//   BM_KnobsFrame         a frame of the editor's 20 knobs; budget 2.5 ms (a tenth of a 25 ms
//                         frame).
//   BM_PixmanKnobLayersReference
//                         pixman compositing the same three layers of every knob (each layer as
//                         the knob draws it, in its ramp's colours, extracted once as a
//                         premultiplied a8b8g8r8 image) OVER at the same points: the same pixels
//                         as the knobs' frame, to rounding. BM_KnobsFrame / this is the view
//                         layer's cost over the blending it asks for (below 2 is the target).
//   BM_KnobDragMove       one move of a relative drag through the knob, its controller, the
//                         handle and the bridge into the engine's parameter; budget 50 us.
// Compiled when the build's image sets are there; the reference when pixman is installed.
#include "BenchWindowSupport.h"
#include "CConsole.h"
#include "CHIDInfo.h"
#include "CImage.h"
#include "CImageSet.h"
#include "CImageSetObject.h"
#include "CKnob.h"
#include "CLinearBitmap.h"
#include "CUIParam.h"
#include "CUIParamController.h"
#include "CViewColors.h"
#include "EditorRigSupport.h"
#include "ErrorCodes.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#ifdef LUMO_BENCH_HAVE_PIXMAN
#include "PixmanLayerMask.h"
#endif

using namespace lumo;

namespace {

constexpr double Scale = 1.5;
constexpr int KnobCount = 20;
constexpr int KnobColumns = 5;
constexpr int Pitch = 80; // units
constexpr int WidthUnits = KnobColumns * Pitch;
constexpr int HeightUnits = KnobCount / KnobColumns * Pitch;
constexpr int WidthPixels = static_cast<int>(WidthUnits * Scale);
constexpr int HeightPixels = static_cast<int>(HeightUnits * Scale);

class KnobBenchConsole : public CConsole {
public:
    void echo(const char*) override {}
};

std::string builtKnobSet()
{
    return std::string(LUMO_GFX_DIR) + "/Imagesets/knob.is";
}

// A knob made as a description makes one: its handle and controller are children by the time its
// own children are initialised.
CKnob* makeBenchKnob(CObject* parent, const CObject::CAttributeMap& attrs,
                     std::initializer_list<std::pair<const char*, std::string>> paramAttrs)
{
    CObject* made = nullptr;
    if (isError(parent->addChild(made, CString(CKnob::Tag), CString("knob"), false)))
        return nullptr;
    auto* knob = dynamic_cast<CKnob*>(made);
    if (knob == nullptr || isError(knob->setAttributes(attrs, false)))
        return nullptr;
    long error = knob->init();
    if (error == 0)
        error = knob->initAttrs();
    if (error != 0) {
        std::fprintf(stderr, "%s", echoErrorChain(error).convertToASCII().getASCIIPtr());
        return nullptr;
    }
    benchrig::child(knob, CUIParam::Tag, "ui-param", paramAttrs);
    benchrig::child(knob, CUIParamController::Tag, "ui-param-controller",
                    {{"ui-param", "^ui-param"}, {"is-vertical", "true"}, {"sensitivity", "1.0"}});
    if (const long error = knob->initChilds()) {
        std::fprintf(stderr, "%s", echoErrorChain(error).convertToASCII().getASCIIPtr());
        return nullptr;
    }
    return knob;
}

CObject::CAttributeMap knobAttrs(int i, bool drawn = true)
{
    CObject::CAttributeMap attrs;
    const std::string border = "L" + std::to_string(i % KnobColumns * Pitch) + " T" + std::to_string(i / KnobColumns * Pitch);
    attrs[CString("placement")] = CString("overlay");
    attrs[CString("width")] = CString("74");
    attrs[CString("height")] = CString("74");
    attrs[CString("outer-border")] = CString(border.c_str());
    attrs[CString("center-x")] = CString("0.5");
    attrs[CString("center-y")] = CString("0.45");
    attrs[CString("inner-radius")] = CString("0.27");
    attrs[CString("outer-radius")] = CString("0.44");
    attrs[CString("zone-start")] = CString("0.89");
    attrs[CString("zone-end")] = CString("0.60");
    if (drawn) {
        attrs[CString("image-set")] = CString("shared::is.knob");
        attrs[CString("color")] = CString("Knob");
    }
    return attrs;
}

// The window of knobs: the bench tree at scale 1.5 with the built knob set as "is.knob" of the
// shared tree, each knob on a handle in simple mode.
class KnobWindow {
public:
    explicit KnobWindow(int count)
    {
        CConsole::attachConsole(&console);
        bench::CWindowClasses::add(CKnob::Tag, &CKnob::create, &CKnob::registerHandlers, knobHandlers);
        bench::CWindowClasses::add("imageset", &CImageSetObject::create, &CImageSetObject::registerHandlers,
                                   setHandlers);
        bench::CWindowClasses::add(CUIParam::Tag, &CUIParam::create, &CUIParam::registerHandlers, paramHandlers);
        bench::CWindowClasses::add(CUIParamController::Tag, &CUIParamController::create,
                                   &CUIParamController::registerHandlers, controllerHandlers);
        tree = std::make_unique<bench::CBenchTree>(WidthUnits, HeightUnits, classes.plainHandlers, Scale);
        root = static_cast<CView*>(tree->root);
        CObject* sets = nullptr;
        CObject* set = nullptr;
        CObject::CAttributeMap file;
        file[CString("file")] = CString(builtKnobSet().c_str());
        if (isError(CObject::SharedObject->addChild(sets, CString("core:object"), CString("is"), false)) ||
            isError(sets->createChild(set, CString("imageset"), CString("knob"), false, nullptr, &file)))
            return;
        for (int i = 0; i < count; ++i) {
            CKnob* knob = makeBenchKnob(root, knobAttrs(i),
                                        {{"is-simple-attr", "true"}, {"shared-attribute-value", "0.25"}});
            if (knob == nullptr)
                return;
            knobs.push_back(knob);
        }
        isError(root->updateDelayedOperations());
        frame = std::make_unique<bench::CBenchFrame>(root, WidthPixels, HeightPixels);
        ready = static_cast<int>(knobs.size()) == count && knobs.front()->getFrameImage() == nullptr &&
            knobs.front()->getRangeLast() == 84;
    }

    ~KnobWindow()
    {
        tree.reset();
        CConsole::attachConsole(nullptr);
    }

    bool isReady() const { return ready; }
    void drawFrame() { frame->draw(); }
    const CLinearBitmap& raster(int s) const { return frame->raster(s); }
    const std::vector<CKnob*>& getKnobs() const { return knobs; }

private:
    KnobBenchConsole console;
    bench::CWindowClasses classes;
    CObjectHandlers knobHandlers, setHandlers, paramHandlers, controllerHandlers;
    std::unique_ptr<bench::CBenchTree> tree;
    CView* root = nullptr;
    std::vector<CKnob*> knobs;
    std::unique_ptr<bench::CBenchFrame> frame;
    bool ready = false;
};

// A window of count knobs, or null after telling the benchmark why it is skipped.
std::unique_ptr<KnobWindow> knobWindow(benchmark::State& state, int count)
{
    if (!std::filesystem::exists(builtKnobSet())) {
        state.SkipWithError("no built knob image set");
        return nullptr;
    }
    auto window = std::make_unique<KnobWindow>(count);
    if (!window->isReady()) {
        state.SkipWithError("the knobs could not be made");
        return nullptr;
    }
    return window;
}

void BM_KnobValueChange(benchmark::State& state)
{
    auto made = knobWindow(state, 1);
    if (made == nullptr)
        return;
    KnobWindow& window = *made;
    CKnob* knob = window.getKnobs().front();
    CUIParam* param = knob->getParam();
    window.drawFrame();
    double value = 0.25;
    for (auto _ : state) {
        value = value == 0.25 ? 0.75 : 0.25;
        isError(param->setAttribute(CString("shared-attribute-value"), value, true));
        window.drawFrame();
        benchmark::DoNotOptimize(window.raster(0).getPixels());
        benchmark::ClobberMemory();
    }
    // The value shown last, which shows that the changes reached the knob.
    state.counters["shown"] = knob->getCachedValue();
}
BENCHMARK(BM_KnobValueChange)->Unit(benchmark::kMicrosecond);

void BM_KnobsFrame(benchmark::State& state)
{
    auto made = knobWindow(state, KnobCount);
    if (made == nullptr)
        return;
    KnobWindow& window = *made;
    for (auto _ : state) {
        window.drawFrame();
        benchmark::DoNotOptimize(window.raster(0).getPixels());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * KnobCount);
}
BENCHMARK(BM_KnobsFrame)->Unit(benchmark::kMillisecond);

#ifdef LUMO_BENCH_HAVE_PIXMAN
void BM_PixmanKnobLayersReference(benchmark::State& state)
{
    auto made = knobWindow(state, KnobCount);
    if (made == nullptr)
        return;
    KnobWindow& window = *made;
    // The frame the knobs show (value 0.25) and the base, as prepareDraw picks them.
    window.drawFrame();
    CKnob* first = window.getKnobs().front();
    CImageSet* set = first->getImageSet();
    CImage* frameImage = set->getImage(first->getRangeFirst() + CKnob::framePosition(0.25, 85));
    CImage* baseImage = set->getImage(first->getRangeFirst());
    // The layers hold shades (the body under its pointer, the track under the rim), so each is
    // composited in the colours the knob draws: the ramp of its colour slot, or the palette's
    // default where the slot is unresolved; a slot without a colour is not drawn.
    CViewColors* colours = first->getViewColors();
    if (colours == nullptr) {
        state.SkipWithError("the knob has no colours");
        return;
    }
    CImageLayer* layers[3] = {&frameImage->getLayer(0), &frameImage->getLayer(1), &baseImage->getLayer(2)};
    bench::PixmanLayerMask masks[3];
    for (int k = 0; k < 3; ++k) {
        const int slot = layers[k]->colorSlot;
        const CColor* ramp = colours->isSlotResolved(slot) ? colours->getSlotColor(slot)
                                                           : colours->getPaletteDefaultColor();
        if (ramp != nullptr)
            bench::extractPixmanLayerMask(*layers[k], Scale, 192, 32, masks[k], ramp);
    }
    std::vector<uint32_t> bits(static_cast<size_t>(WidthPixels) * HeightPixels, 0x282828);
    pixman_image_t* target =
        pixman_image_create_bits(PIXMAN_x8b8g8r8, WidthPixels, HeightPixels, bits.data(), WidthPixels * 4);
    auto compositeAll = [&] {
        for (CKnob* knob : window.getKnobs())
            for (int k = 0; k < 3; ++k)
                if (masks[k].image != nullptr)
                    pixman_image_composite32(PIXMAN_OP_OVER, masks[k].image, nullptr, target, 0, 0, 0, 0,
                                             knob->getImagePosition().x + masks[k].dx,
                                             knob->getImagePosition().y + masks[k].dy,
                                             masks[k].width, masks[k].height);
    };
    // Like work: one frame of each on the same background gives the same pixels to rounding.
    bench::fillWindowSectors(window, WidthPixels, HeightPixels, 0x28);
    window.drawFrame();
    compositeAll();
    state.counters["largest-difference"] = bench::largestWindowDifference(window, bits, WidthPixels, HeightPixels);
    std::fill(bits.begin(), bits.end(), 0x282828u);
    for (auto _ : state) {
        compositeAll();
        benchmark::DoNotOptimize(bits.data());
        benchmark::ClobberMemory();
    }
    pixman_image_unref(target);
    for (bench::PixmanLayerMask& mask : masks)
        if (mask.image != nullptr)
            pixman_image_unref(mask.image);
    state.SetItemsProcessed(state.iterations() * KnobCount);
}
BENCHMARK(BM_PixmanKnobLayersReference)->Unit(benchmark::kMillisecond);
#endif

// One knob on the rig's engine parameter, with the window manager and the settings at their
// shared defaults; a relative drag started by a press at its centre.
void BM_KnobDragMove(benchmark::State& state)
{
    benchrig::Rig rig(1, "0.5");
    benchrig::registerEditorCreators();
    static CObjectHandlers tables[3];
    static bool registered = false;
    if (!registered) {
        registered = true;
        CKnob::registerHandlers(tables[0]);
        CUIParamController::registerHandlers(tables[1]);
        CObject::Creators[CString(CKnob::Tag)] = {&CKnob::create, &tables[0]};
        CObject::Creators[CString(CUIParamController::Tag)] = {&CUIParamController::create, &tables[1]};
    }
    CObject* ui = rig.editors[0]->root->findObject(CString("ui"));
    auto* manager = dynamic_cast<CWindowSharedData*>(benchrig::child(ui, CWindowSharedData::Tag, "window-shared-data", {}));
    benchrig::child(ui, CGlobalSettings::Tag, "global-settings",
                    {{"drag-precision", "0.8"}, {"mouse-wheel-precision", "0.5"}, {"shift-key-precision", "0.5"}});
    benchrig::addDefaultPalette(ui);
    CObject* panel = benchrig::child(ui, CView::Tag, "panel", {{"is-root-view", "true"}});
    CKnob* knob = makeBenchKnob(panel, knobAttrs(0, false), {{"bridge", "ui.b0"}});
    if (knob == nullptr || manager == nullptr) {
        state.SkipWithError("the knob could not be made");
        return;
    }
    isError(static_cast<CView*>(panel)->updateDelayedOperations());
    CHIDInfo& hid = manager->getHIDInfo();
    auto pointerAt = [&](double y) {
        hid.x = hid.lastX = 100.0;
        hid.y = hid.lastY = y;
    };
    pointerAt(300.0);
    CObject::CAttributeMap press;
    press[CString("x")] = knob->getCenterX();
    press[CString("y")] = knob->getCenterY();
    isError(knob->onMousePress(press));
    CObject::CAttributeMap move;
    move[CString("x")] = knob->getCenterX();
    move[CString("button")] = 'L';
    double y = 300.0;
    for (auto _ : state) {
        y = y == 290.0 ? 280.0 : 290.0;
        pointerAt(y);
        move[CString("y")] = knob->getCenterY() + y - 300.0;
        isError(knob->onMouseMove(move));
    }
    state.counters["engine-value"] = rig.params[0]->getStorage().getElementValue(0, 0, -1.0);
    state.counters["drag-mode"] = knob->getDragMode();
    CObject::CAttributeMap release;
    isError(knob->onMouseRelease(release));
}
BENCHMARK(BM_KnobDragMove)->Unit(benchmark::kMicrosecond);

} // namespace
