#pragma once
// One paragraph of a text wrapper (CTextWrapper::CParagraph): the stored text and its lines.
#include "CLine.h"
#include "CString.h"
#include "CStructArray.h"

namespace lumo {

class CParagraph {
public:
    CStructArray<CString> colourNames; // of its inline images, referred to by their items
    double height = 0;                 // sum of its lines' heights
    bool isDisabled = false;           // the text began with the disabled prefix
    bool holdsBracket = false;         // the text laid out last held a "[" (mark-up or not)
    CStructArray<CLine> lines;
    double top = 0;                    // before the spacing gap
    CString text;                      // mark-up included, without the disabled prefix
};

} // namespace lumo
