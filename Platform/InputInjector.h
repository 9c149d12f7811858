#pragma once
// Injects mouse and key input into a window system as a device would make it: the pointer
// state (position, held modifiers and buttons) is updated first and kept afterwards, then the
// event is routed. Positions are top-down from the main display's top-left, in points.
#include "NativeKeyEvent.h"
#include "NativePoint.h"

#include <cstdint>
#include <string>

namespace lumo {

class WindowSystem;

class InputInjector {
public:
    explicit InputInjector(WindowSystem& system) : system_(system) {}

    // The modifier keys held from now on (NativeModifiers bits); changing them sends nothing.
    void setModifiers(std::uint32_t flags);

    // A move, or a drag while a button is held.
    void moveTo(double x, double y);
    // Button 0 left, 1 right, 2 and up the others. The click count is the device's: 2 for the
    // second press of a double click.
    void press(int button, int clickCount = 1);
    void release(int button, int clickCount = 1);
    // Moves there, then presses and releases.
    void click(double x, double y, int button = 0, int clickCount = 1);
    void wheel(double deltaY);
    void key(std::uint16_t keyCode, const std::u16string& characters);

private:
    WindowSystem& system_;
};

} // namespace lumo
