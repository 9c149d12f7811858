/*
 * Stands in for the host side of an editor's parent view. The editor gets its parent from
 * GetViewContainerPtr and reports its size through SetViewSize, which also reshapes the window if
 * one is open. openWindow has to come before the editor asks for its parent, or the editor gets
 * the tag's address instead of a view.
 */
#include "RecordingViewContainer.h"

#include "NativeView.h"
#include "NativeWindow.h"
#include "WindowSystem.h"

#include <cmath>
#include <cstdio>

namespace dravelhost {

using namespace lumo;

namespace {

// Both sides must lie within 1 to 16384; NaN and infinities fail.
bool usableSize(const HostPoint& size)
{
    return std::isfinite(size.horizontal) && std::isfinite(size.vertical) && size.horizontal >= 1.0f &&
           size.vertical >= 1.0f && size.horizontal <= 16384.0f && size.vertical <= 16384.0f;
}

} // namespace

RecordingViewContainer::~RecordingViewContainer()
{
    closeWindow();
}

WindowSystem& RecordingViewContainer::windowSystem()
{
    // Built on the first call and kept until the process ends; a system that is already current
    // stays current.
    static WindowSystem system;
    if (WindowSystem::current() == nullptr)
        system.makeCurrent();
    return system;
}

bool RecordingViewContainer::openWindow(const HostPoint& size)
{
    // The old window goes even when the new size is then refused.
    closeWindow();
    if (!usableSize(size))
        return false;
    WindowSystem& system = windowSystem();
    const double width = size.horizontal, height = size.vertical;
    hostWindow = system.createWindow({0.0, system.flipY(height), width, height});
    hostWindow->orderFront();
    return true;
}

void RecordingViewContainer::closeWindow()
{
    if (hostWindow) {
        hostWindow->close();
        hostWindow.reset();
    }
}

NativeView* RecordingViewContainer::hostView() const
{
    return hostWindow ? hostWindow->contentView().get() : nullptr;
}

void* RecordingViewContainer::nativeView()
{
    if (NativeView* view = hostView())
        return view;
    return &nativeTag;
}

void* RecordingViewContainer::GetViewContainerPtr()
{
    log.add("View.GetViewContainerPtr()");
    return nativeView();
}

HostResult RecordingViewContainer::SetViewSize(const HostPoint& size)
{
    char line[96];
    std::snprintf(line, sizeof line, "View.SetViewSize(%g, %g)", static_cast<double>(size.horizontal),
                  static_cast<double>(size.vertical));
    log.add(line);
    if (!std::isfinite(size.horizontal) || !std::isfinite(size.vertical) || size.horizontal < 0.0f ||
        size.vertical < 0.0f)
        return HostResults::BadArgument;
    // A size of 0 x 0 is accepted and kept, but leaves the window as it is.
    viewSize = size;
    if (hostWindow && usableSize(size)) {
        const NativeRect frame = hostWindow->frame();
        // Frames are placed by their bottom edge: with y 500 and height 300 the top is 800, so a
        // new height of 200 moves y to 600.
        const double top = frame.y + frame.height;
        hostWindow->setFrame({frame.x, top - size.vertical, size.horizontal, size.vertical}, false);
    }
    return HostResults::Ok;
}

} // namespace dravelhost
