#pragma once
// The editor-wide input state the window manager keeps: the pointer in top-down screen points
// (the latest position and the one the last complete update took, which drags measure from),
// the buttons and modifier keys ("ctrl" is the Command key), and the views' cursor hiding.
// Zero-filled with the manager; the updates from platform events come with the input layer.

namespace lumo {

struct CHIDInfo {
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
