/*
 * Passes store updates on to the owning list, and drops its notifier on destruction.
 */
#include "CDynListPresetsListListener.h"

#include "CDynListPresets.h"

namespace lumo {

CDynListPresetsListListener::~CDynListPresetsListListener()
{
    setUpdateNotifier(nullptr, nullptr);
}

void CDynListPresetsListListener::onUpdate(const CUpdateData*)
{
    owner->postSharedBanksUpdate();
}

} // namespace lumo
