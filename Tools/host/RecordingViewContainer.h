#pragma once
// The host's view for an editor: an opaque native handle and the size the editor asked for;
// every call is logged.
#include "CallLog.h"
#include "HostViewContainer.h"

namespace dravelhost {

class RecordingViewContainer : public lumo::HostViewContainer {
public:
    explicit RecordingViewContainer(CallLog& log) : log(log) { }
    virtual ~RecordingViewContainer() = default;

    void* GetViewContainerPtr() override;
    lumo::HostResult SetViewSize(const lumo::HostPoint& size) override;

    // What GetViewContainerPtr hands out: the address of a tag of this object, opaque to the
    // plug-in, until a window layer gives real views.
    void* nativeView() { return &nativeTag; }
    lumo::HostPoint size() const { return viewSize; }

private:
    CallLog& log;
    int nativeTag = 0;
    lumo::HostPoint viewSize;
};

} // namespace dravelhost
