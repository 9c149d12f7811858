/*
 * Reads font table rows, renders each row's face through FreeType into a CFont, and measures the
 * glyphs to check them against the row's metrics. parseFontTable gives the rows, renderFont fills
 * a font from one of them, and measureFont and checkFontExtents then compare the finished glyphs
 * with that row. Rendering and measuring walk the same fontCodePoints list. Heights are compared
 * in layer pixels, that is, row metrics times LayerScale.
 */
#include "FontRender.h"

#include "CFont.h"
#include "CString.h"
#include "ToolMain.h"
#include "ErrorCodes.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <climits>

LUMO_SOURCE_FILE("Tools/gfx/FontRender")

namespace lumo::gfx {

namespace {

// Closes what it opened, whichever way rendering ends.
class FreeTypeFace {
public:
    // The face goes first: FT_Done_FreeType also destroys the faces of its library, so closing a
    // face after it would touch freed memory.
    ~FreeTypeFace()
    {
        if (face != nullptr)
            FT_Done_Face(face);
        if (library != nullptr)
            FT_Done_FreeType(library);
    }
    FT_Library library = nullptr;
    FT_Face face = nullptr;
};

// FT_LOAD_RENDER makes FT_Load_Glyph rasterise at once, so the glyph slot holds a finished bitmap
// after each load.
FT_Int32 loadFlags(Hinting hinting)
{
    switch (hinting) {
    case Hinting::Light:
        return FT_LOAD_RENDER | FT_LOAD_TARGET_LIGHT;
    case Hinting::None:
        return FT_LOAD_RENDER | FT_LOAD_NO_HINTING;
    case Hinting::Normal:
        break;
    }
    return FT_LOAD_RENDER | FT_LOAD_TARGET_NORMAL;
}

} // namespace

const std::vector<int>& fontCodePoints()
{
    // Built on the first call and kept for the life of the program, so the returned reference
    // stays valid.
    static const std::vector<int> points = [] {
        std::vector<int> p;
        auto span = [&p](int first, int last) {
            for (int c = first; c <= last; ++c)
                p.push_back(c);
        };
        span(0x20, 0x7E);
        for (int c : {0xA1, 0xAA, 0xB5, 0xB7, 0xBA})
            p.push_back(c);
        // The gaps between this span and the next two leave out 0xD7 and 0xF7, the multiplication
        // and division signs.
        span(0xBF, 0xD6);
        span(0xD8, 0xF6);
        span(0xF8, 0xFF);
        for (int c : {0x131, 0x141, 0x142, 0x152, 0x153, 0x160, 0x161, 0x178, 0x17D, 0x17E, 0x192, 0x2DB, 0x393,
                      0x398, 0x3A3, 0x3A6, 0x3A9, 0x3B1, 0x3B4, 0x3B5, 0x3BC, 0x3C0, 0x3C3, 0x3C4, 0x3C6, 0x2206})
            p.push_back(c);
        p.push_back(DeleteCodePoint);
        // The replacement character: a byte of a stored name that is no letter shows as it.
        p.push_back(0xFFFD);
        return p;
    }();
    return points;
}

// Fields are name, face file, style, pixel size, hinting, ascent, descent and top gap. On an
// error, rows holds the rows accepted before the bad one.
long parseFontTable(const std::vector<DescriptionLine>& lines, const std::string& source, std::vector<FontRow>& rows)
{
    rows.clear();
    for (const DescriptionLine& line : lines) {
        const std::vector<std::string>& t = line.tokens;
        if (t.size() != 8)
            return descriptionError(source, line, "a font row has 8 fields");
        FontRow row;
        row.name = t[0];
        row.faceFile = t[1];
        row.style = t[2];
        if (!parseInt(t[3], row.pixelSize) || row.pixelSize < 4 || row.pixelSize > 200)
            return descriptionError(source, line, "pixel size must be 4 to 200");
        if (t[4] == "normal")
            row.hinting = Hinting::Normal;
        else if (t[4] == "light")
            row.hinting = Hinting::Light;
        else if (t[4] == "none")
            row.hinting = Hinting::None;
        else
            return descriptionError(source, line, "hinting must be normal, light or none");
        // A top gap below the ascent keeps the capital height, ascent minus top gap, above zero:
        // 12 and 3 give 9.
        if (!parseInt(t[5], row.ascent) || !parseInt(t[6], row.descent) || !parseInt(t[7], row.topGap) ||
            row.ascent <= 0 || row.descent < 0 || row.topGap < 0 || row.topGap >= row.ascent)
            return descriptionError(source, line, "metrics must be ascent > top gap >= 0 and descent >= 0");
        for (const FontRow& other : rows)
            if (other.name == row.name)
                return descriptionError(source, line, "font " + row.name + " is listed twice");
        rows.push_back(row);
    }
    return 0;
}

// The font is emptied first and gets its metrics only at the end, so after an error it may hold
// some glyphs and must not be used as complete.
long renderFont(const FontRow& row, CFont& font)
{
    font.reset();
    FreeTypeFace ft;
    if (FT_Init_FreeType(&ft.library) != 0)
        return LUMO_ERROR(0, getFullName(), "@lumostr_FontRender_Init FreeType does not start.");
    if (FT_New_Face(ft.library, row.faceFile.c_str(), 0, &ft.face) != 0)
        return LUMO_ERROR(0, getFullName(), "@lumostr_FontRender_Face Cannot open face %1.", generators::textOf(row.faceFile));
    // A width of 0 tells FreeType to use the same value as the height.
    if (FT_Set_Pixel_Sizes(ft.face, 0, static_cast<FT_UInt>(row.pixelSize)) != 0)
        return LUMO_ERROR(0, getFullName(), "@lumostr_FontRender_Size Face %1 has no size %2.", generators::textOf(row.faceFile),
                          CString::itos(row.pixelSize));
    std::vector<unsigned char> source;
    for (int codePoint : fontCodePoints()) {
        // Index 0 is FreeType's answer for a character the face lacks. One such character fails
        // the whole font, so a font that renders has a glyph for every listed code point.
        const FT_UInt index = FT_Get_Char_Index(ft.face, static_cast<FT_ULong>(codePoint));
        if (index == 0 || FT_Load_Glyph(ft.face, index, loadFlags(row.hinting)) != 0)
            return LUMO_ERROR(0, getFullName(), "@lumostr_FontRender_Glyph Face %1 has no glyph for code point %2.",
                              generators::textOf(row.faceFile), CString::itos(codePoint));
        // The replacement character stands in a row for a letter the font lacks: from the
        // capitals' top to the descent, as letters keep to, never reaching into the row above.
        const int capital = static_cast<int>((row.ascent - row.topGap) * LayerScale);
        const int depth = static_cast<int>(row.descent * LayerScale);
        const bool fitted = codePoint == CFont::ReplacementCodePoint;
        // Tries one pixel size less each time until the bitmap fits or size 4 has been tried. If
        // capital is 9 and depth 3, a bitmap of 15 rows is reloaded smaller until it has at most
        // 12. Each load overwrites the slot, so the condition sees the new height.
        for (int size = row.pixelSize - 1; fitted && size >= 4 && static_cast<int>(ft.face->glyph->bitmap.rows) > capital + depth;
             --size)
            if (FT_Set_Pixel_Sizes(ft.face, 0, static_cast<FT_UInt>(size)) != 0 ||
                FT_Load_Glyph(ft.face, index, loadFlags(row.hinting)) != 0)
                return LUMO_ERROR(0, getFullName(), "@lumostr_FontRender_Glyph Face %1 has no glyph for code point %2.",
                                  generators::textOf(row.faceFile), CString::itos(codePoint));
        // Read only after the fitting loop, because the slot describes the glyph loaded last;
        // bitmap and advance then belong to the same size.
        const FT_GlyphSlot slot = ft.face->glyph;
        const FT_Bitmap& bitmap = slot->bitmap;
        const int width = static_cast<int>(bitmap.width);
        const int height = static_cast<int>(bitmap.rows);
        // FreeType gives the advance in 64ths of a pixel, so 640 means 10 pixels.
        const double advance = slot->advance.x / 64.0;
        // The layer takes four bytes per source pixel with the coverage last; a glyph is
        // coverage only.
        bool empty = width == 0 || height == 0;
        // The vector is reused between glyphs; assign sizes it anew and clears what the previous
        // glyph left, so the three colour bytes stay 0.
        source.assign(static_cast<size_t>(width) * height * 4, 0);
        if (!empty) {
            if (bitmap.pixel_mode != FT_PIXEL_MODE_GRAY)
                return LUMO_ERROR(0, getFullName(), "@lumostr_FontRender_Mode Glyph %1 is not a grey bitmap.",
                                  CString::itos(codePoint));
            bool anyInk = false;
            for (int y = 0; y < height; ++y)
                for (int x = 0; x < width; ++x) {
                    // pitch is the byte step from one bitmap row to the next and can be larger
                    // than the width, whereas the target rows are packed.
                    const unsigned char coverage = bitmap.buffer[y * bitmap.pitch + x];
                    source[(static_cast<size_t>(y) * width + x) * 4 + 3] = coverage;
                    anyInk = anyInk || coverage != 0;
                }
            // A bitmap without any ink is treated like one without size: the glyph keeps only its
            // advance.
            empty = !anyInk;
        }
        int glyphTop = slot->bitmap_top;
        // First lowers the top to the capitals' height, then raises it if the bottom would pass
        // the descent. With capital 9, depth 3, height 11 and a top of 12, min gives 9 and height
        // - depth is 8, so the top is 9 and the bottom lies 2 below the baseline.
        if (fitted)
            glyphTop = std::max(std::min(glyphTop, capital), height - depth);
        CImage* image = font.createImage(codePoint);
        CImageLayer& layer = image->addLayer();
        // Layer offsets grow downwards while bitmap_top counts upwards from the baseline, hence
        // the minus sign. An empty glyph is still compiled, so that a space moves the text on by
        // its advance.
        const long error = empty ? layer.compile(0, nullptr, 0, 0, 32, 0, 0, 0, 0, advance, 1, LayerScale, true, 0)
                                 : layer.compile(0, source.data(), width, height, 32, slot->bitmap_left,
                                                 -glyphTop, 0, 0, advance, 1, LayerScale, true, 0);
        if (error != 0)
            return LUMO_ERROR_PASS(error, getFullName());
        // Fitting may have left the face at a smaller size, which would carry over to the next
        // code point.
        if (fitted && FT_Set_Pixel_Sizes(ft.face, 0, static_cast<FT_UInt>(row.pixelSize)) != 0)
            return LUMO_ERROR(0, getFullName(), "@lumostr_FontRender_Size Face %1 has no size %2.",
                              generators::textOf(row.faceFile), CString::itos(row.pixelSize));
    }
    font.ascent = row.ascent;
    font.descent = row.descent;
    font.topGap = row.topGap;
    return 0;
}

// Takes in 0xC0 to 0xDD apart from the AE ligature, Eth, the multiplication sign and O with
// stroke, which carry no accent above, and adds S and Z with caron and Y with diaeresis.
bool isAccentedCapital(int c)
{
    return (c >= 0xC0 && c <= 0xDD && c != 0xC6 && c != 0xD0 && c != 0xD7 && c != 0xD8) || c == 0x160 ||
           c == 0x178 || c == 0x17D;
}

// Meant for code points from fontCodePoints: from 0xC0 upwards all but four signs count as
// letters. That includes the Greek ones and 0xFFFD, so the replacement character's depth is
// measured too.
bool isLetter(int c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == 0xAA || c == 0xB5 || c == 0xBA ||
           (c >= 0xC0 && c != 0xD7 && c != 0xF7 && c != 0x2DB && c != 0x2206);
}


FontExtents measureFont(const CFont& font)
{
    FontExtents e;
    for (int c : fontCodePoints()) {
        const CImage* glyph = font.getGlyph(c);
        if (glyph == nullptr || glyph->getLayerCount() < 1)
            continue;
        const CImageLayer& layer = glyph->getLayer(0);
        // Stored sets draw from their variant; a loaded one from the primary record.
        const CImageLayerData& r = layer.variants.getCount() > 0 ? layer.variants.begin().value() : layer.primary;
        // A glyph without pixels, such as the space, has no extent and would otherwise enter the
        // figures with its bare offset.
        if (r.width == 0 || r.height == 0)
            continue;
        // offsetY is negative above the baseline: an offset of -9 with height 12 gives top 9 and
        // bottom 3.
        const int top = -r.offsetY;
        const int bottom = r.offsetY + r.height;
        if (c >= 'A' && c <= 'Z') {
            e.lowestCapitalTop = std::min(e.lowestCapitalTop, top);
            e.highestCapitalTop = std::max(e.highestCapitalTop, top);
        }
        if (isAccentedCapital(c))
            e.highestAccentedTop = std::max(e.highestAccentedTop, top);
        // Descenders are those of letters: DejaVu sets the underscore and the bar deeper.
        if (isLetter(c) && bottom > e.lowestBottom) {
            // Only a strictly deeper glyph gets here, so among equals the first code point is the
            // one reported.
            e.lowestBottom = bottom;
            e.deepestCodePoint = c;
        }
    }
    return e;
}

// Returns an empty string if the glyphs fit the row, otherwise a message for the first check that
// fails.
std::string checkFontExtents(const FontExtents& e, const FontRow& row)
{
    const double ascent = row.ascent * LayerScale;
    const double capital = (row.ascent - row.topGap) * LayerScale;
    // Bottoms may pass the descent by one layer pixel, and capitals may miss their height by one
    // either way, so a height of 9 accepts 8 to 10. Accented capitals get no such allowance.
    const double depth = row.descent * LayerScale + 1;
    if (e.highestAccentedTop > ascent)
        return "accented capitals reach " + std::to_string(e.highestAccentedTop) + " px, above the ascent";
    if (e.lowestCapitalTop < capital - 1 || e.highestCapitalTop > capital + 1)
        return "capitals end at " + std::to_string(e.lowestCapitalTop) + " to " + std::to_string(e.highestCapitalTop) +
               " px, not at " + std::to_string(capital) + " +- 1";
    if (e.lowestBottom > depth)
        return "glyphs reach " + std::to_string(e.lowestBottom) + " px below the baseline (code point " +
               std::to_string(e.deepestCodePoint) + "), beyond the descent";
    return std::string();
}

} // namespace lumo::gfx
