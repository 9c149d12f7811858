#pragma once
// Lays out paragraphs of marked-up text for the text views. So far this holds the item rules that
// list-driven views share: a separator line, and items shown disabled.
#include "CString.h"

namespace lumo {

class CTextWrapper {
public:
    // A list item beginning with this is shown disabled, without the prefix.
    static CString DisabledPrefix;
    // A list item equal to this is drawn as a rule.
    static CString SeparatorLine;

    // False for the separator line and for a disabled item; true otherwise (an empty item too).
    static bool getItemEnabled(const CString& item);
};

} // namespace lumo
