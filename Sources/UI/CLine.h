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
};

} // namespace lumo
