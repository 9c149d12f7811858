#pragma once

#include "CString.h"

namespace lumo {

// A picture's alignment word along one axis: "center" 0, the far end's word (`end`) 1, anything
// else the near end, -1.
inline int pictureAlignmentOf(const CString& text, const char* end)
{
    if (text == "center")
        return 0;
    return text == end ? 1 : -1;
}

} // namespace lumo
