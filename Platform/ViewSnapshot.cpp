/*
 * Builds pictures by painting back to front. composeView starts from the view's own surface and
 * blits each subview's finished picture over it, recursively; composeMainDisplay does the same
 * with the windows' content views on a surface of the display's size. Both place pictures through
 * topRow, and the write functions save the results as PNG.
 */
#include "ViewSnapshot.h"

#include "NativeView.h"
#include "NativeWindow.h"
#include "WindowSystem.h"

namespace lumo {

namespace {

void blitSurface(PixelSurface& target, const PixelSurface& source, int x, int y)
{
    target.blit(source.pixels(), source.width(), source.height(), source.stride(), x, y);
}

// Frames grow upward; surfaces go top-down. `upwardBottom` is the source's bottom edge above the
// target's bottom edge, in pixels.
int topRow(int targetHeight, int upwardBottom, int sourceHeight)
{
    // Example: a source 30 high with its bottom edge 10 above that of a target 100 high starts at
    // row 60.
    return targetHeight - upwardBottom - sourceHeight;
}

} // namespace

PixelSurface composeView(const NativeView& view)
{
    PixelSurface result = view.surface();
    for (const auto& child : view.subviews()) {
        const PixelSurface picture = composeView(*child);
        blitSurface(result, picture, toPixels(child->frame().x),
            topRow(result.height(), toPixels(child->frame().y), picture.height()));
    }
    return result;
}

PixelSurface composeMainDisplay(const WindowSystem& system)
{
    const NativeRect display = system.mainScreen().frame;
    PixelSurface result(display.isEmpty() ? 0 : toPixels(display.width), display.isEmpty() ? 0 : toPixels(display.height));
    const auto& ordered = system.orderedWindows();
    // The list runs front to back, so it is walked in reverse to paint front windows last.
    for (auto it = ordered.rbegin(); it != ordered.rend(); ++it) {
        const NativeWindow& window = **it;
        if (!window.contentView() || window.frame().isEmpty())
            continue;
        const PixelSurface picture = composeView(*window.contentView());
        // Subtracting the display's origin turns screen coordinates into positions on the picture.
        blitSurface(result, picture, toPixels(window.frame().x - display.x),
            topRow(result.height(), toPixels(window.frame().y - display.y), picture.height()));
    }
    return result;
}

bool writeViewSnapshot(const NativeView& view, const std::string& path, std::string* error)
{
    return composeView(view).writePng(path, error);
}

bool writeDisplaySnapshot(const WindowSystem& system, const std::string& path, std::string* error)
{
    return composeMainDisplay(system).writePng(path, error);
}

} // namespace lumo
