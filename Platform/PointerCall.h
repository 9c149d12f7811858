#pragma once
// One call made on the pointer that a test may want to see: a warp, a change of whether the
// pointer follows the mouse, a hide or a show of the cursor.
#include "NativePoint.h"

namespace lumo {

struct PointerCall {
    enum Kind { Warp, FollowMouse, HideCursor, ShowCursor };

    Kind kind = Warp;
    NativePoint location; // Warp: where to, top-down
    bool follows = false; // FollowMouse: the new setting

    friend bool operator==(const PointerCall&, const PointerCall&) = default;
};

} // namespace lumo
