#pragma once
// One paragraph of a text wrapper (CTextWrapper::CParagraph): the stored text and its lines.
#include "CLine.h"
#include "CString.h"
#include "CStructArray.h"

namespace lumo {

// Its extent (height, width, line count) is kept whether or not its lines are: a paragraph
// outside the part of the text being looked at is measured, not laid out, and gets its lines
// only when it comes into view or something asks for them.
class CParagraph {
public:
    CStructArray<CString> colourNames; // of its inline images, referred to by their items
    double height = 0;                 // sum of its lines' heights
    bool isDisabled = false;           // the text began with the disabled prefix
    bool holdsBracket = false;         // the text laid out last held a "[" (mark-up or not)
    bool isLaidOut = false;            // lines and colourNames hold the layout of the text as it is
    CStructArray<CLine> lines;
    double top = 0;                    // before the spacing gap
    double width = 0;                  // of its widest line
    double startY = 0;                 // where its first line starts, before rounding and centring
    int lineCount = 0;                 // its lines, laid out or not
    CString text;                      // mark-up included, without the disabled prefix
};

} // namespace lumo
