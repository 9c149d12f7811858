#pragma once
// Bitmap fonts rendered with FreeType from the rows of Product/Gfx/fonts.txt: each glyph one
// coverage layer at layer scale 1.5, packed onto the font's page when the font is stored.
#include "GfxDescription.h"

#include <climits>
#include <string>
#include <vector>

namespace lumo {
class CFont;
}

namespace lumo::gfx {

// Layer pixels per view pixel of every generated set.
constexpr double LayerScale = 1.5;

enum class Hinting { Normal, Light, None };

struct FontRow {
    std::string name;     // resource stem: "base" makes "base.fnt"
    std::string faceFile; // the font file FreeType opens
    std::string style;    // what the face is, for people reading the table
    int pixelSize = 0;    // em size in layer pixels
    Hinting hinting = Hinting::Normal;
    int ascent = 0;       // the stated metrics, in view pixels
    int descent = 0;
    int topGap = 0;
};

// The 190 code points every font holds, ascending.
const std::vector<int>& fontCodePoints();

// The pictogram of the preset windows' delete buttons, the counterpart of the "+" beside them: the
// minus sign, held as a glyph of its own so that every other character (the grave accent among
// them) draws its own shape.
constexpr int DeleteCodePoint = 0x2212;

// The rows of fonts.txt.
long parseFontTable(const std::vector<DescriptionLine>& lines, const std::string& source, std::vector<FontRow>& rows);

// Renders every code point of the row into the font (replacing what it held) and sets the
// metrics; each non-empty glyph is registered for packing, an empty one (U+0020) is a 0 x 0
// layer that carries only its advance. A code point the face lacks is an error.
long renderFont(const FontRow& row, CFont& font);

// The capitals with a mark above or beside them (À to Ý but Æ, Ð, ×, Ø; Š, Ÿ, Ž).
bool isAccentedCapital(int codePoint);
// Letters among the code points, whose descenders the descent bounds.
bool isLetter(int codePoint);

// How far the glyphs reach, in layer pixels from the baseline (up positive for tops).
struct FontExtents {
    int lowestCapitalTop = INT_MAX;  // of A to Z
    int highestCapitalTop = INT_MIN;
    int highestAccentedTop = INT_MIN; // of the accented capitals
    int lowestBottom = 0;             // of the letters, as a depth below the baseline
    int deepestCodePoint = 0;         // the glyph that reaches lowestBottom
};
FontExtents measureFont(const CFont& font);

// What the stated metrics allow, as the font's users rely on it: accented capitals within the
// ascent, plain capitals at ascent - top gap (one pixel either way), nothing deeper than the
// descent plus one pixel. Empty when the extents hold, else the first fault.
std::string checkFontExtents(const FontExtents& extents, const FontRow& row);

} // namespace lumo::gfx
