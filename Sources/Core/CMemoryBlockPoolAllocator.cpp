#include "CMemoryBlockPoolAllocator.h"
#include "CMemoryArenaScope.h"
#include "PoolAllocationHook.h"
#include "StaticInitOrder.h"

#include "Fatal.h"

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace lumo {

// The pools are constant-initialised (all zero) and set up by the first user-priority static
// initialiser, so every static object of the framework, whatever its file, finds them ready;
// being the first constructed, they are the last destroyed.
LUMO_STATIC_ORDER(LUMO_ORDER_POOLS) CMemoryBlockPool CMemoryBlockPoolAllocator::Pools[CMemoryBlockPoolAllocator::PoolCount];

namespace {
struct CMemoryBlockPoolAllocatorInit {
    CMemoryBlockPoolAllocatorInit() { CMemoryBlockPoolAllocator::init(); }
};
LUMO_STATIC_ORDER(LUMO_ORDER_POOLS) CMemoryBlockPoolAllocatorInit MemoryBlockPoolAllocatorInit;

// Header of a system block, in the 10 bytes before it: the distance back to the start of the
// allocation (one byte), the requested size (8 bytes, unaligned), the tag.
constexpr int SystemHeaderBytes = 25;

void* allocSystemBlock(unsigned long size, unsigned char tag)
{
    if (size > SIZE_MAX - SystemHeaderBytes)
        fatalError("a memory request too large to represent");
    auto* start = static_cast<unsigned char*>(std::malloc(size + SystemHeaderBytes));
    if (start == nullptr)
        fatalError("the system allocator refused a large block");
    for (unsigned char i = 0; i < 16; ++i)
        start[i] = i;
    unsigned char* block = firstBlockAfter(start);
    const uint64_t size64 = size;
    std::memcpy(block - 9, &size64, sizeof size64);
    block[-1] = tag;
    return block;
}
} // namespace

// Constant-initialised, so it is valid before any static constructor runs.
static std::atomic<PoolAllocationHook> allocationHook{nullptr};
// Requested bytes of the system blocks above the largest class still in use (getBytesInUse).
static std::atomic<long long> largeBlockBytes{0};

void setPoolAllocationHook(PoolAllocationHook hook)
{
    allocationHook.store(hook, std::memory_order_relaxed);
}

void CMemoryBlockPoolAllocator::init()
{
    for (int i = 0; i < PoolCount; ++i)
        Pools[i].init(16 * i + 16, static_cast<unsigned char>(i));
}

void* CMemoryBlockPoolAllocator::allocmem(unsigned long size)
{
    if (PoolAllocationHook hook = allocationHook.load(std::memory_order_relaxed))
        hook(size);
    const unsigned long c = sizeClass(size);
    if (size > LargestPoolBlock) {
        void* block = allocSystemBlock(size, SystemTag);
        largeBlockBytes.fetch_add(static_cast<long long>(size), std::memory_order_relaxed);
        return block;
    }
    CMemoryBlockPool& pool = Pools[c];
    pool.countTaken();
    // The block is as large as the class's, which usableSize reports from the tag.
    if constexpr (SystemAllocOnly)
        return allocSystemBlock((c + 1) * 16, static_cast<unsigned char>(c));
    if (CMemoryArenaScope::isInside())
        if (void* block = CMemoryArenaScope::arena().take(static_cast<unsigned>(c)))
            return block;
    if (void* block = pool.takeFree())
        return block;
    return pool.allocateBlocks();
}

long long CMemoryBlockPoolAllocator::getBytesInUse()
{
    long long bytes = largeBlockBytes.load(std::memory_order_relaxed);
    for (int i = 0; i < PoolCount; ++i)
        bytes += Pools[i].getBlocksInUse() * 16 * (i + 1);
    return bytes;
}

unsigned long CMemoryBlockPoolAllocator::usableSize(const void* block)
{
    const unsigned char tag = tagOf(block);
    if (tag != SystemTag)
        return (unsigned long)(tag + 1) * 16;
    uint64_t size;
    std::memcpy(&size, static_cast<const unsigned char*>(block) - 9, sizeof size);
    return size;
}

void* CMemoryBlockPoolAllocator::reallocmem(void* block, unsigned long size)
{
    if (block == nullptr)
        return allocmem(size);
    const unsigned long oldSize = usableSize(block);
    void* moved = allocmem(size);
    std::memcpy(moved, block, oldSize < size ? oldSize : size);
    freemem_inner(block);
    return moved;
}

void CMemoryBlockPoolAllocator::freemem_inner(void* block)
{
    auto* bytes = static_cast<unsigned char*>(block);
    const unsigned char tag = bytes[-1];
    if (tag != SystemTag) {
        Pools[tag].countGivenBack();
        if constexpr (!SystemAllocOnly) {
            if (CMemoryArenaScope::arena().contains(block))
                CMemoryArenaScope::arena().giveBack(block, tag);
            else
                Pools[tag].giveBack(block);
            return;
        }
    } else {
        largeBlockBytes.fetch_sub(static_cast<long long>(usableSize(block)), std::memory_order_relaxed);
    }
    unsigned char* offsetByte = bytes - 10;
    std::free(offsetByte - *offsetByte);
}

} // namespace lumo
