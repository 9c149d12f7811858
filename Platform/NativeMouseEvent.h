#pragma once
// A mouse event as the window system hands it to a view. The routing fills in where it goes;
// the rest is what the input device reported.
#include "NativePoint.h"

#include <cstdint>

namespace lumo {

enum class MouseEventKind {
    Press,
    Release,
    Drag,  // a move while a button is held, sent to the view that took the press
    Move,  // a move with no button held, sent through tracking areas
    Enter, // the pointer came into a tracking area
    Exit,  // the pointer left a tracking area
    Wheel,
};

struct NativeMouseEvent {
    MouseEventKind kind = MouseEventKind::Move;
    int button = 0;                 // 0 left, 1 right, 2 and up the others; for a drag, the lowest held
    int clickCount = 0;             // presses and releases
    std::uint32_t modifierFlags = 0; // NativeModifiers bits
    double deltaY = 0.0;            // wheel: positive away from the user
    NativePoint screenLocation;     // top-down from the main display's top-left
    NativePoint locationInView;     // upward, in the receiving view's coordinates
    int trackingArea = 0;           // Enter, Exit and Move: the id of the area concerned
};

} // namespace lumo
