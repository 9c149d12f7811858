#pragma once
// Whole numbers typed or stored as text (list indices, remembered selections): strict, so that no
// text can overflow the result or pass for a number with something after it.
#include "CString.h"

namespace lumo {

// A decimal integer of at most nine digits after an optional "-", and nothing else. On false the
// value is left as it was.
bool parseWholeNumber(const CString& text, int& value);

} // namespace lumo
