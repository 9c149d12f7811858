#pragma once
// A key press as the window system hands it to the first responder of the key window.
#include <cstdint>
#include <string>

namespace lumo {

struct NativeKeyEvent {
    std::uint16_t keyCode = 0;       // the physical key
    std::u16string characters;       // what the key typed, in UTF-16; empty for a dead key
    std::uint32_t modifierFlags = 0; // NativeModifiers bits

    friend bool operator==(const NativeKeyEvent&, const NativeKeyEvent&) = default;
};

} // namespace lumo
