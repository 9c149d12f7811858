/*
 * Reads a stored preset list into records for display and then gives up the block it came from. A
 * caller prepares the key, obtains the block and passes it on; the block must not be null when it
 * is read.
 */
#include "StoreReadRelease.h"

#include "CMemoryArenaScope.h"
#include "CMemoryReader.h"

namespace lumo::storeread {

void prepare(CAppData& store, const CString& key)
{
    if (!key.isEmpty())
        store.walkAtNextReading(key);
}

void release(CAppData& store, const CString& key, CAppData::CSharedBlock& block)
{
    // The capacity is taken before the reset, since the block may be gone afterwards.
    const int room = block != nullptr ? block->getCapacity() : 0;
    block.reset();
    if (!key.isEmpty())
        store.letGo(key, room);
    CMemoryArenaScope::releaseFreeMemory();
}

long readForShowing(CAppData& store, const CString& key, CAppData::CSharedBlock& block,
                    CAudioPresetBank::CBankList& banks, CAudioPresetBank::CBankList& spare, const CShown& how,
                    CPresetManagerPick::CListPrints& prints)
{
    CMemoryReader reader(*block);
    long error = 0;
    {
        // The arena covers the import alone and ends before the block is released.
        CMemoryArenaScope arena;
        error = how.isNameCut ? CAudioPresetBank::importShownList(reader, banks, spare, how.keep)
                              : CAudioPresetBank::importList(reader, banks, spare, how.keep);
    }
    // The records hold no more than is shown: a pick tells presets apart by the prints of their
    // stored bytes.
    if (error == 0)
        prints.take(block->getPtr(), block->getCapacity());
    // Must come last: both the reader and the prints use the block's bytes.
    release(store, key, block);
    return error;
}

} // namespace lumo::storeread
