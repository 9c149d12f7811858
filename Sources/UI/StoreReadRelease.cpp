#include "StoreReadRelease.h"

#include "CMemoryArenaScope.h"

namespace lumo::storeread {

void prepare(CAppData& store, const CString& key)
{
    if (!key.isEmpty())
        store.walkAtNextReading(key);
}

void release(CAppData& store, const CString& key, CAppData::CSharedBlock& block)
{
    const int room = block != nullptr ? block->getCapacity() : 0;
    block.reset();
    if (!key.isEmpty())
        store.letGo(key, room);
    CMemoryArenaScope::releaseFreeMemory();
}

} // namespace lumo::storeread
