/*
 * Binds a module's slots in index order, after filling any gap in its change-flag table.
 */
#include "ModuleSlots.h"

#include "CAudioProcessTerminalBase.h"

namespace lumo {

void bindModuleSlots(CAudioModule& module, CModSlot* slots, int count)
{
    const int had = module.slotChangeFlags.getCount();
    if (had < count) {
        module.slotChangeFlags.setItemCount(count);
        // With 2 entries and a count of 5, entries 2 to 4 are set.
        for (int s = had; s < count; ++s)
            module.slotChangeFlags[s] = &module.node->dummyChangeFlag;
    }
    for (int s = 0; s < count; ++s)
        module.bindSlot(s, slots[s].changed, slots[s].storage);
}

} // namespace lumo
