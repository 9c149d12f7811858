#pragma once
// The parameter slots of the graph's modules and nodes, and the one way every module reads
// them. A slot is bound to the storage of the definition's "audio:param-alloc" child of the
// same index; a slot the definition does not declare reads the empty storage, and a slot never
// bound (no storage at all) reads the module's fallback, so no module dereferences a missing
// storage.
//
// Reading follows the storage's shape: group 0 for a single-group parameter, else the reader's
// channel group; element 0 for a single-element parameter, else the reader's element; the
// storage's own fallbacks (stored element, default element, first default) before the
// reader's.
//
// Values that a module rounds go through roundToIntSaturated (half away from zero, NaN 0).
#include "CAudioModule.h"
#include "CAudioParamStorage.h"

namespace lumo {

class CAudioProcessBase;

// One slot of a terminal module: the bound storage (not owned) and the flag the node raises
// when the slot's parameter changed.
struct CModSlot {
    const CAudioParamStorage* storage = nullptr;
    bool changed = false;
};

// The value of storage for a reader of that group and element; fallback without a storage.
inline double readParamSlot(const CAudioParamStorage* storage, int group, int element, double fallback)
{
    if (storage == nullptr)
        return fallback;
    const CAudioParamStorageInfo& shape = storage->getInfo();
    return storage->getElementValue(shape.isSingleGroup ? 0 : group, shape.isSingleElement ? 0 : element, fallback);
}

inline double readModuleSlot(const CAudioModule& module, const CModSlot& slot, double fallback)
{
    return readParamSlot(slot.storage, module.group, module.element, fallback);
}

// Binds slots 0 to count - 1 of a module, in order. The change-flag table is grown to count
// entries first when the definition declares fewer slots, so every slot has its entry (the new
// ones wait on the node's unused flag until bound).
void bindModuleSlots(CAudioModule& module, CModSlot* slots, int count);

} // namespace lumo
