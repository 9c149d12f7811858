#include "CWindowRenderer.h"

#include "CViewInterface.h"
#include "NativeWindow.h"
#include "WindowSystem.h"

LUMO_SOURCE_FILE("Sources/UI/CWindowRenderer")

namespace lumo {

CObject* CWindowRenderer::create()
{
    return new CWindowRenderer;
}

CViewInterface* CWindowRenderer::getRootView() const
{
    return dynamic_cast<CViewInterface*>(getParent());
}

CObject* CWindowRenderer::getRootViewObject() const
{
    return getRootView() != nullptr ? getParent() : nullptr;
}

long CWindowRenderer::updateWindowOrigin(bool)
{
    return 0;
}

void CWindowRenderer::getWindowSize(double& width, double& height) const
{
    width = 0.0;
    height = 0.0;
    if (const CViewInterface* root = getRootView()) {
        width = root->getClipRect().width;
        height = root->getClipRect().height;
    }
}

bool CWindowRenderer::isBelowWindow(const CWindowRenderer* other) const
{
    const NativeWindow* mine = ownWindow.get();
    const NativeWindow* theirs = other != nullptr ? other->ownWindow.get() : nullptr;
    const WindowSystem* system = mine != nullptr ? mine->system() : nullptr;
    if (system == nullptr)
        return true;
    const std::int64_t myIndex = system->orderIndex(mine);
    const std::int64_t otherIndex = system->orderIndex(theirs);
    return myIndex == WindowSystem::NotFound || otherIndex == WindowSystem::NotFound || myIndex > otherIndex;
}

} // namespace lumo
