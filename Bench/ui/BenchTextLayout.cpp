// Paragraph layout: 200 paragraphs of 600 characters with some bold mark-up wrapped at 300
// pixels, all of them and then one changed by a typed letter, with the font the build embeds (DejaVu Sans rendered
// at 22 pixels, laid out at UI scale 1.5 where its advances are those of 22 pixels). Beside it in
// the same run, when installed, Pango's FreeType font map lays out the same texts as Pango
// mark-up in DejaVu Sans at 22 pixels with word wrapping at the same width. The jobs differ:
// Pango itemises, shapes and applies the Unicode line-breaking and bidirectional rules, the
// wrapper advances pre-rendered glyph widths and breaks at spaces.
#include "CTextWrapper.h"
#include "TextTestFont.h"

#include <benchmark/benchmark.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#ifdef LUMO_BENCH_HAVE_PANGO
#include <pango/pangoft2.h>
#endif

using namespace lumo;

namespace {

constexpr int ParagraphCount = 200;
constexpr int ParagraphLength = 600;
constexpr int WrapWidth = 300;
constexpr double UIScale = 1.5;
constexpr int PixelSize = 22;

// Deterministic words of 2 to 9 letters; every twelfth word bold. The open and close tags are
// given, so each side writes its own mark-up around the same words.
std::string paragraphText(int seed, const char* boldOn, const char* boldOff)
{
    unsigned state = 2463534242u + static_cast<unsigned>(seed) * 7919u;
    auto next = [&state] {
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        return state;
    };
    std::string text;
    int letters = 0;
    for (int word = 0; letters < ParagraphLength; ++word) {
        const bool bold = word % 12 == 5;
        if (word > 0 && letters < ParagraphLength) {
            text += ' ';
            ++letters;
        }
        if (bold)
            text += boldOn;
        const int length = 2 + static_cast<int>(next() % 8);
        for (int i = 0; i < length && letters < ParagraphLength; ++i, ++letters)
            text += static_cast<char>('a' + next() % 26);
        if (bold)
            text += boldOff;
    }
    return text;
}

// The paragraph edited, and the edit: one letter typed over near its middle, as a user types.
constexpr int Changed = ParagraphCount / 2;

std::string typedInto(std::string text)
{
    for (size_t i = text.size() / 2; i < text.size(); ++i)
        if (text[i] >= 'a' && text[i] <= 'z') {
            text[i] = text[i] == 'x' ? 'y' : 'x';
            break;
        }
    return text;
}

std::string gfx(const char* file)
{
    return std::string(LUMO_GFX_DIR) + "/" + file;
}

// The built fonts as a font object, made once; null when the build has none.
texttest::TextTestFont* builtFonts()
{
    static std::unique_ptr<texttest::TextTestFont> fonts = [] {
        std::unique_ptr<texttest::TextTestFont> made;
        if (!std::filesystem::exists(gfx("Fonts/base.fnt")))
            return made;
        texttest::TextSetFiles files;
        files.fonts[CFontObject::Regular] = gfx("Fonts/base.fnt");
        files.fonts[CFontObject::Bold] = gfx("Fonts/base_b.fnt");
        files.button = gfx("Imagesets/button.is");
        files.icons = gfx("Imagesets/checkbox.is");
        made = std::make_unique<texttest::TextTestFont>(files);
        if (!made->getFailure().empty())
            made.reset();
        return made;
    }();
    return fonts.get();
}

std::unique_ptr<CTextWrapper> laidOutWrapper(texttest::TextTestFont& fonts)
{
    auto wrapper = std::make_unique<CTextWrapper>(nullptr, UIScale);
    wrapper->setFontObject(fonts.getFontObject());
    wrapper->setTextAlignment(CTextWrapper::AlignLeft);
    wrapper->setIsWrapped(true);
    wrapper->setWrapWidth(WrapWidth);
    for (int i = 0; i < ParagraphCount; ++i)
        wrapper->addParagraph(CString(paragraphText(i, "[B]", "[/B]").c_str()));
    wrapper->update();
    return wrapper;
}

void BM_WrapperFullWrap(benchmark::State& state)
{
    texttest::TextTestFont* fonts = builtFonts();
    if (fonts == nullptr) {
        state.SkipWithError("no built font");
        return;
    }
    auto wrapper = laidOutWrapper(*fonts);
    for (auto _ : state) {
        wrapper->requireFullUpdate();
        wrapper->update();
        benchmark::DoNotOptimize(wrapper->textHeight);
    }
    state.SetItemsProcessed(state.iterations() * ParagraphCount * ParagraphLength);
    state.counters["lines"] = wrapper->lineMap.getCount();
}
BENCHMARK(BM_WrapperFullWrap)->Unit(benchmark::kMicrosecond);

void BM_WrapperOneParagraphChanged(benchmark::State& state)
{
    texttest::TextTestFont* fonts = builtFonts();
    if (fonts == nullptr) {
        state.SkipWithError("no built font");
        return;
    }
    auto wrapper = laidOutWrapper(*fonts);
    const CString texts[2] = {CString(paragraphText(Changed, "[B]", "[/B]").c_str()),
                              CString(typedInto(paragraphText(Changed, "[B]", "[/B]")).c_str())};
    int flip = 0;
    for (auto _ : state) {
        wrapper->changeParagraph(Changed, texts[flip ^= 1]);
        wrapper->update();
        benchmark::DoNotOptimize(wrapper->textHeight);
    }
    state.SetItemsProcessed(state.iterations() * ParagraphLength);
}
BENCHMARK(BM_WrapperOneParagraphChanged)->Unit(benchmark::kMicrosecond);

#ifdef LUMO_BENCH_HAVE_PANGO
struct PangoText {
    PangoText()
    {
        fontMap = pango_ft2_font_map_new();
        pango_ft2_font_map_set_resolution(PANGO_FT2_FONT_MAP(fontMap), 72, 72);
        context = pango_font_map_create_context(fontMap);
        font = pango_font_description_from_string("DejaVu Sans");
        pango_font_description_set_absolute_size(font, PixelSize * PANGO_SCALE);
        for (int i = 0; i < ParagraphCount; ++i) {
            PangoLayout* layout = pango_layout_new(context);
            pango_layout_set_font_description(layout, font);
            pango_layout_set_width(layout, WrapWidth * PANGO_SCALE);
            pango_layout_set_wrap(layout, PANGO_WRAP_WORD);
            pango_layout_set_markup(layout, paragraphText(i, "<b>", "</b>").c_str(), -1);
            lines += pango_layout_get_line_count(layout);
            layouts.push_back(layout);
        }
    }
    ~PangoText()
    {
        for (PangoLayout* layout : layouts)
            g_object_unref(layout);
        pango_font_description_free(font);
        g_object_unref(context);
        g_object_unref(fontMap);
    }

    PangoFontMap* fontMap;
    PangoContext* context;
    PangoFontDescription* font;
    std::vector<PangoLayout*> layouts;
    int lines = 0;
};

void BM_PangoFullWrap(benchmark::State& state)
{
    PangoText text;
    for (auto _ : state) {
        int lines = 0;
        for (PangoLayout* layout : text.layouts) {
            pango_layout_context_changed(layout);
            lines += pango_layout_get_line_count(layout);
        }
        benchmark::DoNotOptimize(lines);
    }
    state.SetItemsProcessed(state.iterations() * ParagraphCount * ParagraphLength);
    state.counters["lines"] = text.lines;
}
BENCHMARK(BM_PangoFullWrap)->Unit(benchmark::kMicrosecond);

void BM_PangoOneParagraphChanged(benchmark::State& state)
{
    PangoText text;
    const std::string texts[2] = {paragraphText(Changed, "<b>", "</b>"),
                                  typedInto(paragraphText(Changed, "<b>", "</b>"))};
    int flip = 0;
    for (auto _ : state) {
        PangoLayout* layout = text.layouts[Changed];
        pango_layout_set_markup(layout, texts[flip ^= 1].c_str(), -1);
        benchmark::DoNotOptimize(pango_layout_get_line_count(layout));
    }
    state.SetItemsProcessed(state.iterations() * ParagraphLength);
}
BENCHMARK(BM_PangoOneParagraphChanged)->Unit(benchmark::kMicrosecond);
#endif

} // namespace
