#include "CDSPBlockManager.h"

#include <cassert>
#include <cstdint>

namespace lumo {

CDSPBlockManager::~CDSPBlockManager()
{
    for (double*& head : freeLists) {
        for (double* block = head; block != nullptr;) {
            double* next = nextFree(block);
            CMemoryBlockPoolAllocator::freemem_inner(dspblk(block).header()->raw);
            block = next;
        }
        head = nullptr;
    }
}

int CDSPBlockManager::emptyRequest(int bytes)
{
    // Indexing the lists with a class below 0 would write in front of them; the request is
    // a caller's mistake, served as the smallest block.
    assert(bytes > 0 && "a sample block request of 0 bytes or fewer");
    (void)bytes;
    return 1;
}

dspblk CDSPBlockManager::allocNewBlock(int capacity, int sizeClass)
{
    void* raw = CMemoryBlockPoolAllocator::allocmem(static_cast<unsigned long>(capacity) + BlockOverhead);
    // Rounding down to 16 then skipping 48 bytes leaves 33 to 48 bytes for the header in front
    // and keeps the data inside the allocation.
    const uintptr_t start = (reinterpret_cast<uintptr_t>(raw) & ~uintptr_t(15)) + BlockOverhead;
    dspblk block(reinterpret_cast<double*>(start));
    CDSPBlockHeader* h = block.header();
    h->raw = raw;
    h->pool = this;
    h->sizeClass = sizeClass;
    h->capacity = capacity;
    h->refCount = 1;
    return block;
}

dspblk CDSPBlockManager::allocOversize(int bytes)
{
    // Only the first free oversize block is looked at: big enough, it serves; too small, it
    // makes way for one of the new size, so the list never fills with useless blocks.
    if (double* first = freeLists[OversizeClass]) {
        freeLists[OversizeClass] = nextFree(first);
        dspblk block(first);
        if (block.capacity() >= bytes)
            return block;
        CMemoryBlockPoolAllocator::freemem_inner(block.header()->raw);
    }
    return allocNewBlock(bytes, OversizeClass);
}

int CDSPBlockManager::freeCount(int sizeClass) const
{
    int n = 0;
    for (double* block = freeLists[sizeClass]; block != nullptr; block = nextFree(block))
        ++n;
    return n;
}

} // namespace lumo
