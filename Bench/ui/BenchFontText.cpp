// A 60-character line of font.base (the font the build embeds) drawn into a sector raster at
// visual scale 1.0 and 1.5, beside FreeType rendering the same string at the same pixel size in
// the same run (FT_Load_Char with rendering, each glyph blended with the raster's 8-bit formula
// d + ((a (s - d)) >> 8)). Compiled when the build's fonts and FreeType are there.
#include "CColor.h"
#include "CFont.h"
#include "CLinearBitmap.h"
#include "CMemoryReaderStatic.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <fstream>
#include <sstream>
#include <string>

#ifdef LUMO_BENCH_HAVE_FREETYPE
#include <ft2build.h>
#include FT_FREETYPE_H
#endif

using namespace lumo;

namespace {

const char* const Line = "Drive 7.5 dB, Tone 62 %, Cabinet B - SM57 Off Axis, Gate -48";
static_assert(sizeof("Drive 7.5 dB, Tone 62 %, Cabinet B - SM57 Off Axis, Gate -48") == 61);
constexpr int SectorWidth = 640;
constexpr int SectorHeight = 48;
constexpr int Baseline = 34;

// The built font, loaded in place as the bundle loads it; null when the build has none.
CFont* builtFont()
{
    static std::string bytes;
    static CFont font;
    static bool loaded = [] {
        std::ifstream file(std::string(LUMO_GFX_DIR) + "/Fonts/base.fnt", std::ios::binary);
        std::ostringstream text;
        text << file.rdbuf();
        bytes = text.str();
        CMemoryReaderStatic reader(reinterpret_cast<const unsigned char*>(bytes.data()), static_cast<int>(bytes.size()));
        return !bytes.empty() && font.loadSetFromStream(&reader) == 0;
    }();
    return loaded ? &font : nullptr;
}

void BM_FontLine(benchmark::State& state)
{
    CFont* font = builtFont();
    if (font == nullptr) {
        state.SkipWithError("no built font");
        return;
    }
    const double scale = state.range(0) / 10.0;
    CLinearBitmap raster;
    raster.resize(SectorWidth, SectorHeight);
    CColor ramp;
    ramp.assignLinear(230, 230, 230);
    const CRectangleInt clip = {0, 0, SectorWidth, SectorHeight};
    for (auto _ : state) {
        double pen = 2;
        for (const char* c = Line; *c != 0; ++c) {
            CImageLayer& layer = font->getImage(static_cast<unsigned char>(*c))->getLayer(0);
            raster.drawImageLayer(&layer, static_cast<int>(std::lround(pen)), Baseline, clip, &ramp, 1.0, false, scale);
            pen += layer.primary.advance / layer.primary.scale * scale;
        }
        benchmark::DoNotOptimize(raster.getPixels());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * 60);
}
BENCHMARK(BM_FontLine)->Arg(10)->Arg(15);

#ifdef LUMO_BENCH_HAVE_FREETYPE
void BM_FreeTypeLine(benchmark::State& state)
{
    FT_Library library;
    FT_Face face;
    if (FT_Init_FreeType(&library) != 0 || FT_New_Face(library, LUMO_BENCH_FACE, 0, &face) != 0) {
        state.SkipWithError("no face");
        return;
    }
    // The font's 22 layer pixels at layer scale 1.5, drawn at the visual scale.
    const double scale = state.range(0) / 10.0;
    FT_Set_Char_Size(face, 0, static_cast<FT_F26Dot6>(std::lround(22.0 / 1.5 * scale * 64)), 72, 72);
    CLinearBitmap raster;
    raster.resize(SectorWidth, SectorHeight);
    for (auto _ : state) {
        int pen = 2 << 6;
        for (const char* c = Line; *c != 0; ++c) {
            if (FT_Load_Char(face, static_cast<unsigned char>(*c), FT_LOAD_RENDER) != 0)
                continue;
            const FT_GlyphSlot slot = face->glyph;
            const FT_Bitmap& bitmap = slot->bitmap;
            const int x0 = (pen >> 6) + slot->bitmap_left;
            const int y0 = Baseline - slot->bitmap_top;
            for (int y = 0; y < static_cast<int>(bitmap.rows); ++y) {
                const int py = y0 + y;
                if (py < 0 || py >= SectorHeight)
                    continue;
                for (int x = 0; x < static_cast<int>(bitmap.width); ++x) {
                    const int px = x0 + x;
                    if (px < 0 || px >= SectorWidth)
                        continue;
                    const int a = bitmap.buffer[y * bitmap.pitch + x];
                    unsigned char* d = raster.pixelAt(px, py);
                    for (int k = 0; k < 3; ++k)
                        d[k] = static_cast<unsigned char>(d[k] + ((a * (230 - d[k])) >> 8));
                }
            }
            pen += static_cast<int>(slot->advance.x);
        }
        benchmark::DoNotOptimize(raster.getPixels());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * 60);
    FT_Done_Face(face);
    FT_Done_FreeType(library);
}
BENCHMARK(BM_FreeTypeLine)->Arg(10)->Arg(15);
#endif

} // namespace
