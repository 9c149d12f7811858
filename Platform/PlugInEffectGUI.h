#pragma once
// The base of a plug-in's editor object: keeps the controller, the instance and the host's view,
// and turns the host's calls into the editor's steps: CreateViewContents once at Initialize,
// CreateViewContainer when a view arrives, DeleteViewContainer when it goes (and before another
// one arrives, and at Uninitialize).
#include "HostEffectGUI.h"

namespace lumo {

class PlugInEffectGUI : public HostEffectGUI {
public:
    PlugInEffectGUI() = default;
    PlugInEffectGUI(const PlugInEffectGUI&) = delete;
    PlugInEffectGUI& operator=(const PlugInEffectGUI&) = delete;

    // BadArgument when either is null.
    HostResult Initialize(HostController* controller, HostEffectParameters* effect) override;
    HostResult Uninitialize() override;
    HostResult SetViewContainer(HostViewContainer* container) override;
    // A size of 0 by 0.
    HostResult GetViewSize(HostPoint* size) const override;
    // Ignores it.
    HostResult NotificationReceived(HostTypeId type, const void* data, uint32_t size) override;

    HostController* GetController() const { return controller; }
    HostEffectParameters* GetEffectParameters() const { return effect; }
    HostViewContainer* GetViewContainer() const { return viewContainer; }
    // The host's native view; null without a view.
    void* GetViewContainerPtr() const
    {
        return viewContainer != nullptr ? viewContainer->GetViewContainerPtr() : nullptr;
    }

protected:
    virtual void CreateViewContents() { }
    virtual void CreateViewContainer() { }
    virtual void DeleteViewContainer() { }

private:
    HostController* controller = nullptr;
    HostEffectParameters* effect = nullptr;
    HostViewContainer* viewContainer = nullptr;
};

} // namespace lumo
