#pragma once
// A point of the window system, in points. Screen points and view points grow upward; the
// pointer position grows downward from the main display's top-left (see WindowSystem).

namespace lumo {

struct NativePoint {
    double x = 0.0;
    double y = 0.0;

    friend bool operator==(const NativePoint&, const NativePoint&) = default;
};

} // namespace lumo
