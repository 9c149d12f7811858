#pragma once
// One display of the window system. Both rectangles are in screen points, growing upward from
// the main display's bottom-left corner; the visible frame leaves out what the desktop reserves
// (a menu bar, a dock) and is where windows are kept.
#include "NativeRect.h"

namespace lumo {

struct ScreenInfo {
    NativeRect frame;
    NativeRect visibleFrame;

    friend bool operator==(const ScreenInfo&, const ScreenInfo&) = default;
};

} // namespace lumo
