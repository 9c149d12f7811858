/*
 * Passes a stored-list change on to the owning selector as a posted update, and clears its
 * notifier when destroyed.
 */
#include "CQuickPresetSelectorListListener.h"

#include "CQuickPresetSelector.h"

namespace lumo {

CQuickPresetSelectorListListener::~CQuickPresetSelectorListListener()
{
    setUpdateNotifier(nullptr, nullptr);
}

void CQuickPresetSelectorListListener::onUpdate(const CUpdateData*)
{
    owner->postSharedBanksUpdate();
}

} // namespace lumo
