/*
 * Runs the steps of an editor's life in a fixed order and calls the virtual hooks that a derived
 * editor fills in.
 */
#include "PlugInEffectGUI.h"

namespace lumo {

HostResult PlugInEffectGUI::Initialize(HostController* hostController, HostEffectParameters* instance)
{
    if (hostController == nullptr || instance == nullptr)
        return HostResults::BadArgument;
    controller = hostController;
    effect = instance;
    // Called once both pointers are stored, so an override can already use them.
    CreateViewContents();
    return HostResults::Ok;
}

HostResult PlugInEffectGUI::Uninitialize()
{
    // The view goes first, while controller and effect are still set for DeleteViewContainer.
    SetViewContainer(nullptr);
    controller = nullptr;
    effect = nullptr;
    return HostResults::Ok;
}

HostResult PlugInEffectGUI::SetViewContainer(HostViewContainer* container)
{
    if (container == viewContainer)
        return HostResults::Ok;
    if (viewContainer != nullptr) {
        // When view A gives way to B, this hook still sees A, and CreateViewContainer then sees B.
        DeleteViewContainer();
        viewContainer = nullptr;
    }
    if (container != nullptr) {
        viewContainer = container;
        CreateViewContainer();
    }
    return HostResults::Ok;
}

HostResult PlugInEffectGUI::GetViewSize(HostPoint* size) const
{
    if (size == nullptr)
        return HostResults::BadArgument;
    *size = HostPoint();
    return HostResults::Ok;
}

HostResult PlugInEffectGUI::NotificationReceived(HostTypeId, const void*, uint32_t)
{
    return HostResults::Ok;
}

} // namespace lumo
