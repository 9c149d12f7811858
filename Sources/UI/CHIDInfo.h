#pragma once
// The editor-wide input state the window manager keeps: the pointer in top-down screen points
// (the latest position and the one the last complete update took, which drags measure from),
// the buttons and modifier keys ("ctrl" is the Command key), and the views' cursor hiding.
// Zero-filled with the manager; mouse and key events and the device state update it.
#include "CAttribute.h"
#include "CMap.h"
#include "CString.h"

namespace lumo {

class WindowSystem;

struct CHIDInfo {
    // From the device as it is now: the pointer (with updatePosition), the modifier keys and the
    // buttons; with both flags the last position follows too. Without a window system only
    // the flags are cleared.
    void updateFromCurrentState(bool updatePosition, bool updateLastPosition);
    void updateFromCurrentState(const WindowSystem* system, bool updatePosition, bool updateLastPosition);
    // The modifier keys of a window input record ("is-alt", "is-ctrl", "is-shift"; missing or
    // unreadable is false).
    void updateFromKeyEvent(CMap<CString, CAttribute>& params);
    // A mouse record: position, buttons, modifier keys; the last position follows.
    void updateFromMouseEvent(CMap<CString, CAttribute>& params);

    double x = 0.0;
    double y = 0.0;
    double lastX = 0.0;
    double lastY = 0.0;
    int cursorHideCount = 0;
    bool isAlt = false;
    bool isCtrl = false;
    bool cursorHidden = false;
    bool isButtonL = false;
    bool isButtonR = false;
    bool isShift = false;
};

} // namespace lumo
