#pragma once
// The host's view into which an editor draws.
#include "HostTypes.h"

namespace lumo {

class HostViewContainer {
public:
    // The host's native view, opaque to the plug-in's host side.
    virtual void* GetViewContainerPtr() = 0;
    virtual HostResult SetViewSize(const HostPoint& size) = 0;

protected:
    ~HostViewContainer() = default;
};

} // namespace lumo
