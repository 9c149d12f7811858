// 260 captions of the editor's length (labels of 4 to 22 characters) in the font the build
// makes, at visual scale 1.5, drawn sector by sector through drawAll as the renderer draws a
// full frame on one thread, each caption prepared once per frame. Reported: the time of one
// frame in ms (budget: 2.5 ms, a tenth of a 25 ms frame).
//
// Reference: pixman compositing the same glyph masks (each glyph as the caption draws it,
// extracted once as an A8 mask) in the captions' colour OVER at the same points of a
// window-sized image, each cut to its caption's area as the caption's clip cuts it: the same
// pixels as our frame to rounding (the run reports the largest difference). The ratio is the
// cost of the caption and the view layer over the blending it asks for (ours/reference, below 1
// is faster). Compiled when the build's fonts are there; the reference when pixman is installed.
#include "BenchWindowSupport.h"
#include "CCaption.h"
#include "CConsole.h"
#include "CFont.h"
#include "CFontObject.h"
#include "CImage.h"
#include "CLinearBitmap.h"
#include "CViewArea.h"
#include "CRectangleShort.h"
#include "CViewColors.h"
#include "ErrorCodes.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#ifdef LUMO_BENCH_HAVE_PIXMAN
#include "PixmanLayerMask.h"
#endif

using namespace lumo;

namespace {

constexpr double Scale = 1.5;
constexpr int CaptionCount = 260;
constexpr int CaptionColumns = 5;
constexpr int ColumnWidth = 140; // units
constexpr int RowHeight = 12;    // units
constexpr int WidthUnits = CaptionColumns * ColumnWidth;
constexpr int HeightUnits = (CaptionCount + CaptionColumns - 1) / CaptionColumns * RowHeight;
constexpr int WidthPixels = static_cast<int>(WidthUnits * Scale);
constexpr int HeightPixels = static_cast<int>(HeightUnits * Scale);

const char* const Titles[] = {"Drive",       "Tone",          "Output gain",   "Input gain",    "Gate",
                              "Threshold",   "Release (ms)",  "Cabinet",       "Reverb",        "Bypass",
                              "Mix",         "Cab D - SM57 Edge", "Low cut",   "High cut",      "Presence",
                              "Amplifier mode", "A/B",        "Copy",          "Load impulse...", "Internal"};

class CaptionQuietConsole : public CConsole {
public:
    void echo(const char*) override {}
};

std::string builtFontFile()
{
    return std::string(LUMO_GFX_DIR) + "/Fonts/base.fnt";
}

// The window of captions: the bench tree at scale 1.5 with the built font as "font.base" of the
// shared tree, and the captions in a grid.
class CaptionWindow {
public:
    CaptionWindow()
    {
        CConsole::attachConsole(&console);
        bench::CWindowClasses::add(CCaption::Tag, &CCaption::create, &CCaption::registerHandlers, captionHandlers);
        bench::CWindowClasses::add("font", &CFontObject::create, &CFontObject::registerHandlers, fontHandlers);
        tree = std::make_unique<bench::CBenchTree>(WidthUnits, HeightUnits, classes.plainHandlers, Scale);
        root = static_cast<CView*>(tree->root);
        root->getViewColors()->setPalette(&palette);
        CObject* shared = CObject::SharedObject.get();
        CObject* fonts = nullptr;
        CObject* base = nullptr;
        CObject* regular = nullptr;
        CObject::CAttributeMap style;
        style[CString("is-font-style")] = CString("true");
        style[CString("file")] = CString(builtFontFile().c_str());
        if (isError(shared->addChild(fonts, CString("core:object"), CString("font"), false)) ||
            isError(fonts->addChild(base, CString("font"), CString("base"), false)) ||
            isError(base->createChild(regular, CString("core:object"), CString("regular"), false, nullptr, &style)) ||
            isError(base->initChilds()))
            return;
        for (int i = 0; i < CaptionCount; ++i) {
            CObject::CAttributeMap attrs;
            attrs[CString("placement")] = CString("overlay");
            attrs[CString("width")] = CString("compact");
            attrs[CString("height")] = CString("compact");
            attrs[CString("outer-border")] = CString(("L" + std::to_string(i % CaptionColumns * ColumnWidth) + " T" +
                                                      std::to_string(i / CaptionColumns * RowHeight))
                                                         .c_str());
            attrs[CString("font-name")] = CString("shared::font.base");
            attrs[CString("text-color")] = CString("Default");
            attrs[CString("title")] = CString(Titles[i % std::size(Titles)]);
            CCaption* caption = nullptr;
            if (isError(root->createChild(caption, CString(CCaption::Tag), CString("c"), false, nullptr, &attrs)))
                return;
            captions.push_back(caption);
        }
        isError(root->updateDelayedOperations());
        frame = std::make_unique<bench::CBenchFrame>(root, WidthPixels, HeightPixels);
        ready = captions.size() == CaptionCount;
    }

    ~CaptionWindow()
    {
        tree.reset();
        CConsole::attachConsole(nullptr);
    }

    bool isReady() const { return ready; }

    void drawFrame() { frame->draw(); }

    const CLinearBitmap& raster(int s) const { return frame->raster(s); }
    const std::vector<CCaption*>& getCaptions() const { return captions; }
    const CColor* defaultRamp() const
    {
        return root->getViewColors() != nullptr ? root->getViewColors()->getPaletteDefaultColor() : nullptr;
    }
    CFont* getFont() const
    {
        return captions.empty() ? nullptr : captions.front()->getFontObject()->getFont(CFontObject::Regular);
    }

private:
    CaptionQuietConsole console;
    bench::CWindowClasses classes;
    CObjectHandlers captionHandlers;
    CObjectHandlers fontHandlers;
    CPalette palette;
    std::unique_ptr<bench::CBenchTree> tree;
    CView* root = nullptr;
    std::vector<CCaption*> captions;
    std::unique_ptr<bench::CBenchFrame> frame;
    bool ready = false;
};

void BM_CaptionsFrame(benchmark::State& state)
{
    if (!std::filesystem::exists(builtFontFile())) {
        state.SkipWithError("no built font");
        return;
    }
    CaptionWindow window;
    if (!window.isReady()) {
        state.SkipWithError("the captions could not be made");
        return;
    }
    for (auto _ : state) {
        window.drawFrame();
        benchmark::DoNotOptimize(window.raster(0).getPixels());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * CaptionCount);
}
BENCHMARK(BM_CaptionsFrame)->Unit(benchmark::kMillisecond);

#ifdef LUMO_BENCH_HAVE_PIXMAN
// A glyph as the caption draws it: its coverage, and where it lies from the caption's point.
using GlyphMask = bench::PixmanLayerMask;

void extractMask(CImageLayer& layer, GlyphMask& mask)
{
    bench::extractPixmanLayerMask(layer, Scale, 96, 32, mask);
}

void BM_PixmanCaptionGlyphsReference(benchmark::State& state)
{
    if (!std::filesystem::exists(builtFontFile())) {
        state.SkipWithError("no built font");
        return;
    }
    CaptionWindow window;
    CFont* font = window.getFont();
    if (!window.isReady() || font == nullptr) {
        state.SkipWithError("the captions could not be made");
        return;
    }
    // Every glyph's point as the caption puts it: left and top aligned, pen advancing by the
    // rounded advance, baseline centred in the line.
    std::map<int, GlyphMask> masks;
    // Each glyph cut to its caption's area, as the caption's clip region cuts it.
    struct Placed {
        const GlyphMask* mask;
        int x, y;                  // where the cut box lands
        int maskX, maskY;          // and where it lies in the mask
        int width, height;
    };
    std::vector<Placed> glyphs;
    const double ascent = std::round(font->ascent * Scale);
    for (CCaption* caption : window.getCaptions()) {
        const CRectangle& area = caption->getLayoutRect();
        CRectangleShort clip;
        clip.importRound(area);
        const double compactHeight = caption->getViewArea()->getValue(CViewArea::CompactSizeY);
        const double descent = std::round(font->descent * Scale);
        const int baseline = captionSnap(area.y + ascent + (compactHeight - ascent - descent) * 0.5);
        double pen = area.x;
        const CString& title = caption->getTitle();
        for (int i = 0; i < title.getLength(); ++i) {
            CImage* image = font->getImage(title[i]);
            if (image == nullptr || image->getLayerCount() == 0)
                continue;
            CImageLayer& layer = image->getLayer(0);
            GlyphMask& mask = masks[title[i]];
            if (mask.image == nullptr && mask.width == 0)
                extractMask(layer, mask);
            if (mask.image != nullptr) {
                const int x = captionSnap(pen) + mask.dx, y = baseline + mask.dy;
                const int left = std::max(x, int{clip.x}), top = std::max(y, int{clip.y});
                const int right = std::min(x + mask.width, clip.x + clip.width);
                const int bottom = std::min(y + mask.height, clip.y + clip.height);
                if (right > left && bottom > top)
                    glyphs.push_back({&mask, left, top, left - x, top - y, right - left, bottom - top});
            }
            pen += captionGlyphAdvance(layer.primary, Scale);
        }
    }
    std::vector<uint32_t> bits(static_cast<size_t>(WidthPixels * HeightPixels), 0);
    pixman_image_t* target =
        pixman_image_create_bits(PIXMAN_x8b8g8r8, WidthPixels, HeightPixels, bits.data(), WidthPixels * 4);
    // The captions' text colour: not in the bench palette, so the palette's default ramp.
    int red = 0, green = 0, blue = 0;
    if (const CColor* ramp = window.defaultRamp())
        ramp->getRGB(red, green, blue, 255);
    const pixman_color_t colour{static_cast<uint16_t>(red * 257), static_cast<uint16_t>(green * 257),
                                static_cast<uint16_t>(blue * 257), 0xFFFF};
    pixman_image_t* solid = pixman_image_create_solid_fill(&colour);
    auto compositeAll = [&] {
        for (const Placed& g : glyphs)
            pixman_image_composite32(PIXMAN_OP_OVER, solid, g.mask->image, target, 0, 0, g.maskX, g.maskY, g.x,
                                     g.y, g.width, g.height);
    };
    // Like work: one frame of each on a black window gives the same pixels to rounding.
    bench::fillWindowSectors(window, WidthPixels, HeightPixels, 0);
    window.drawFrame();
    compositeAll();
    state.counters["largest-difference"] = bench::largestWindowDifference(window, bits, WidthPixels, HeightPixels);
    std::fill(bits.begin(), bits.end(), 0u);
    for (auto _ : state) {
        compositeAll();
        benchmark::DoNotOptimize(bits.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * CaptionCount);
    state.counters["glyphs"] = static_cast<double>(glyphs.size());
    pixman_image_unref(solid);
    pixman_image_unref(target);
    for (auto& [code, mask] : masks)
        if (mask.image != nullptr)
            pixman_image_unref(mask.image);
}
BENCHMARK(BM_PixmanCaptionGlyphsReference)->Unit(benchmark::kMillisecond);
#endif

} // namespace
