#pragma once
// A text editor's cursor (CTextEditor::CCursor): the line it stands on (by the line's top), its
// position in that line's paragraph and its pixel x.
#include "DoubleEpsilon.h"

#include <cmath>

namespace lumo {

struct CCursor {
    double top = -1;       // the line's top, which finds the line in the line map; -1 for none
    int pos = 0;           // character position in the paragraph's displayed text
    double x = 0;
    double preferredX = 0; // the x vertical movement keeps; not compared

    // Tops and x compare within DoubleEpsilon.
    bool operator==(const CCursor& o) const
    {
        return std::fabs(top - o.top) <= DoubleEpsilon && std::fabs(x - o.x) <= DoubleEpsilon && pos == o.pos;
    }
    bool operator!=(const CCursor& o) const { return !(*this == o); }
};

} // namespace lumo
