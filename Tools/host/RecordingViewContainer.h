#pragma once
// The host's view for an editor: the content view of a host window on the main screen of the
// host's headless window system (or, before a window is opened, an opaque handle), and the size
// the editor asked for; every call the editor makes is logged.
#include "CallLog.h"
#include "HostViewContainer.h"

#include <memory>

namespace lumo {
class NativeView;
class NativeWindow;
class WindowSystem;
} // namespace lumo

namespace dravelhost {

class RecordingViewContainer : public lumo::HostViewContainer {
public:
    explicit RecordingViewContainer(CallLog& log) : log(log) { }
    virtual ~RecordingViewContainer();

    void* GetViewContainerPtr() override;
    // Also resizes the host window, keeping its top-left corner.
    lumo::HostResult SetViewSize(const lumo::HostPoint& size) override;

    // A host window of the size at the main screen's top-left, shown; its content view is the
    // editor's parent from now on. A size that is no positive number gives no window.
    bool openWindow(const lumo::HostPoint& size);
    // Closes the host window (after the editor left it).
    void closeWindow();

    // What GetViewContainerPtr hands out: the host window's content view (a lumo::NativeView),
    // or, without a window, the address of a tag of this object.
    void* nativeView();
    lumo::NativeView* hostView() const;
    const std::shared_ptr<lumo::NativeWindow>& window() const { return hostWindow; }
    lumo::HostPoint size() const { return viewSize; }

    // The host program's window system, made current on first use.
    static lumo::WindowSystem& windowSystem();

private:
    CallLog& log;
    int nativeTag = 0;
    lumo::HostPoint viewSize;
    std::shared_ptr<lumo::NativeWindow> hostWindow;
};

} // namespace dravelhost
