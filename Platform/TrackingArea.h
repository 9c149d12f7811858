#pragma once
// A rectangle of a view, in the view's upward coordinates, inside which the pointer is followed.
// The option bits say what the view is told.
#include "NativeRect.h"

namespace lumo {

struct TrackingArea {
    static constexpr unsigned EnterExit = 0x01;      // Enter and Exit events when the pointer crosses the edge
    static constexpr unsigned Moves = 0x02;          // Move events while the pointer is inside
    static constexpr unsigned WhileAppActive = 0x40; // follow while the application is active (always, here)

    int id = 0; // unique within its view, never 0
    NativeRect rect;
    unsigned options = 0;
};

} // namespace lumo
