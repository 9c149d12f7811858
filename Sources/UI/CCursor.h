#pragma once
// A text editor's cursor (CTextEditor::CCursor): the line it stands on (by the line's top), its
// position in that line's paragraph and its pixel x.
#include <cmath>

namespace lumo {

struct CCursor {
    // Tops and x compare within this.
    static constexpr double Epsilon = 2.220446049250313e-16;

    double top = -1;       // the line's top, which finds the line in the line map; -1 for none
    int pos = 0;           // character position in the paragraph's displayed text
    double x = 0;
    double preferredX = 0; // the x vertical movement keeps; not compared

    bool operator==(const CCursor& o) const
    {
        return std::fabs(top - o.top) <= Epsilon && std::fabs(x - o.x) <= Epsilon && pos == o.pos;
    }
    bool operator!=(const CCursor& o) const { return !(*this == o); }
};

} // namespace lumo
