#pragma once
// A bitmap font: an image set whose image c is the glyph of code point c (one layer: advance
// and the top of the glyph relative to the baseline, in layer pixels), and three line metrics
// in view pixels at UI scale 1. Data-set id "font".
//
// Stream form: int32 version (1); the image set in its own stream form; int32 ascent, descent
// and top gap. A version other than 1 leaves the font as it was and succeeds.
#include "CImageSet.h"

namespace lumo {

class CFont : public CImageSet {
public:
    static constexpr int DataSetId = 0x746E6F66;

    int getDataSetId() override;
    long loadSetFromStream(CInputStream* stream) override;
    long storeSetToStream(COutputStream* stream) override;

    // The glyph of the code point, or null.
    const CImage* getGlyph(int codePoint) const { return getImage(codePoint); }
    // What the code point is drawn as: its own glyph; a space's for a space the font lacks; the
    // replacement character's for any other character the font lacks, so that no character of a
    // text vanishes without a sign. Null for a control character and for the zero-width space,
    // which is drawn as nothing.
    CImage* shownGlyph(int codePoint) const;

    static constexpr int ReplacementCodePoint = 0xFFFD;
    static constexpr int ZeroWidthSpace = 0x200B;

    int ascent = 0;  // above the baseline, to the top of accented capitals
    int descent = 0; // below the baseline
    int topGap = 0;  // the part of the ascent above the plain capitals
};

} // namespace lumo
