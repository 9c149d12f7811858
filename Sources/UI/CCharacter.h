#pragma once
// One drawable item of a laid-out line (CTextWrapper::CLine::CCharacter): a glyph of a style
// font or an inline image, with what drawing and the editor's hit-testing need.
namespace lumo {

class CImage;

struct CCharacter {
    int colourSlot = 0;            // 0 text colour, 1 and 2 from "C1" and "C2"
    CImage* image = nullptr;       // glyph or inline image
    int colourNameIndex = -1;      // into the paragraph's colourNames; -1 for none
    double width = 0;              // advance in view pixels
    bool usesTextColour = true;    // false for an inline image with a colour name
    bool isGlyph = true;
    bool isRule = false;           // the rule image and every item after it on its line
    bool isSpace = false;
    int textIndex = 0;             // position in the displayed text (the "[" of an image tag)
    double baseline = 0;           // origin below the line's top, before the line's contentShift
};

} // namespace lumo
