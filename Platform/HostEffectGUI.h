#pragma once
// An instance's editor as the host drives it: made by the registered factory, joined to its
// instance (Initialize), given a view and later none (SetViewContainer), asked for its size,
// and told the instance's notifications. Main thread only; the host ends it with
// Uninitialize and delete, before the instance.
#include "HostController.h"
#include "HostEffectParameters.h"
#include "HostTypes.h"
#include "HostViewContainer.h"

#include <cstdint>

namespace lumo {

class HostEffectGUI {
public:
    virtual ~HostEffectGUI() = default;

    virtual HostResult Initialize(HostController* controller, HostEffectParameters* effect) = 0;
    virtual HostResult Uninitialize() = 0;
    // A view to build into, or null to take the editor out of the one it has.
    virtual HostResult SetViewContainer(HostViewContainer* container) = 0;
    virtual HostResult GetViewSize(HostPoint* size) const = 0;
    virtual HostResult NotificationReceived(HostTypeId type, const void* data, uint32_t size) = 0;
};

} // namespace lumo
