#pragma once
// The pointer and keyboard state of the headless window system: where the pointer is (top-down
// from the main display's top-left, in points), which modifier keys and buttons are held, and
// the cursor. Input injection sets the state before it delivers an event and leaves it so, as
// a device would; warps, hides and shows are recorded for tests to read, since no cursor is
// drawn anywhere. Runs on the UI thread.
#include "NativePoint.h"
#include "PointerCall.h"

#include <cstdint>
#include <vector>

namespace lumo {

class PointerDevice {
public:
    NativePoint location() const { return location_; }
    std::uint32_t modifierFlags() const { return modifiers_; }
    // Bit n set: button n is held (0 left, 1 right, 2 and up the others).
    std::uint32_t buttons() const { return buttons_; }
    bool isButtonDown(int button) const;

    void setLocation(NativePoint location) { location_ = location; }
    void setModifierFlags(std::uint32_t flags) { modifiers_ = flags; }
    void setButtonDown(int button, bool down);

    // Puts the pointer somewhere without any event, as a program moving the cursor does.
    void warp(NativePoint location);
    // Whether moving the mouse moves the pointer; only recorded here.
    void setFollowsMouse(bool follows);
    bool followsMouse() const { return follows_; }

    // Hides nest: each hide needs one show. A show with nothing hidden is recorded and ignored.
    void hideCursor();
    void showCursor();
    bool isCursorVisible() const { return hideDepth_ == 0; }
    int cursorHideDepth() const { return hideDepth_; }

    const std::vector<PointerCall>& calls() const { return calls_; }
    void clearCalls() { calls_.clear(); }

    // Buttons above this number are not tracked.
    static constexpr int MaxButton = 31;

private:
    NativePoint location_;
    std::uint32_t modifiers_ = 0;
    std::uint32_t buttons_ = 0;
    bool follows_ = true;
    int hideDepth_ = 0;
    std::vector<PointerCall> calls_;
};

} // namespace lumo
