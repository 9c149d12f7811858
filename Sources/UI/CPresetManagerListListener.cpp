/*
 * Forwards each update to its owner until destroyed.
 */
#include "CPresetManagerListListener.h"

#include "CPresetManager.h"

namespace lumo {

CPresetManagerListListener::~CPresetManagerListListener()
{
    // Detaches while virtual calls still reach this class, before base destruction.
    setUpdateNotifier(nullptr, nullptr);
}

void CPresetManagerListListener::onUpdate(const CUpdateData*)
{
    owner->postSharedBanksUpdate();
}

} // namespace lumo
