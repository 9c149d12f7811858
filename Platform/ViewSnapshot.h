#pragma once
// Pictures of what the headless window system shows: a view with its subviews, or the whole
// main display with every visible window, the front ones over the back ones. The parts nothing
// covers are black. Subviews are clipped to their superview, windows to the display.
#include "PixelSurface.h"

#include <string>

namespace lumo {

class NativeView;
class WindowSystem;

// The view's pixels with its subviews' drawn over them, last subview on top.
PixelSurface composeView(const NativeView& view);
// The main display: every visible window, back to front, at its place on the screen.
PixelSurface composeMainDisplay(const WindowSystem& system);

// Both write an RGB PNG; false, with a reason in `error` when given, when it cannot be written.
bool writeViewSnapshot(const NativeView& view, const std::string& path, std::string* error = nullptr);
bool writeDisplaySnapshot(const WindowSystem& system, const std::string& path, std::string* error = nullptr);

} // namespace lumo
