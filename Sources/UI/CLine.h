#pragma once
// One laid-out line (CTextWrapper::CLine). Its paragraph owns it; it and the links to its
// neighbours live until the next wrap or positions pass of its wrapper.
#include "CArray.h"
#include "CCharacter.h"

namespace lumo {

class CLine {
public:
    using CCharacter = lumo::CCharacter;

    CArray<CCharacter> characters;
    // advances[k]: how far the pen has moved from x before item k (the widths of the items
    // before it and the extra of their spaces); one entry more than there are items. Kept with
    // the items, so that finding a position or a pixel in a long line costs no walk along it.
    CArray<double> advances;
    // Bit s is set when an item of colour slot s, coloured without a name, has layers to draw;
    // namedColours when an item takes its colour by name. A frame reads these, not the items.
    int colourSlots = 0;
    bool namedColours = false;
    double height = 0;       // tallest item plus the wrapper's lineHeightModifier
    CLine* next = nullptr;   // across paragraphs; null for the last line
    int startIndex = 0;      // position in the displayed paragraph text
    int paragraph = 0;
    CLine* prev = nullptr;
    double x = 0;            // alignment offset
    double top = 0;
    double contentShift = 0; // added to every baseline when an inline image outgrows the text
    double width = 0;
    double spaceExtra = 0;   // after every space of a justified line
    // The width the line takes whole; more than width when an elided line ends in "..." where
    // it reached the room. What a view sizes itself to, so that a cut never narrows its room.
    double wholeWidth = 0;
};

} // namespace lumo
