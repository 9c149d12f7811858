#pragma once
// One size class of the pool allocator: fixed-size blocks carved from chunks that grow
// 1, 2, 4, ... blocks per refill, handed out and taken back through a lock-free free list.
#include "AtomicLifo.h"
#include "SpinLock.h"

#include <atomic>
#include <cstdint>

namespace lumo {

// One cache line per pool: threads working on different classes never share a line.
class alignas(64) CMemoryBlockPool {
public:
    constexpr CMemoryBlockPool() = default;
    CMemoryBlockPool(const CMemoryBlockPool&) = delete;
    CMemoryBlockPool& operator=(const CMemoryBlockPool&) = delete;
    ~CMemoryBlockPool();

    // Sets the geometry; leaves the lock, the free list and the chunk list alone.
    void init(int size, unsigned char tag);

    void* takeFree() { return freeList.pop(); }
    void giveBack(void* block) { freeList.push(block); }

    // The blocks of this class handed out and not freed: the free list hides them from the
    // system allocator's figures, so a test that looks for memory kept by a path counts here.
    // Relaxed: read only while the users are quiet.
    void countTaken() { blocksInUse.fetch_add(1, std::memory_order_relaxed); }
    void countGivenBack() { blocksInUse.fetch_sub(1, std::memory_order_relaxed); }
    long long getBlocksInUse() const { return blocksInUse.load(std::memory_order_relaxed); }

    // Adds a chunk and returns its first block, or a block another thread freed meanwhile.
    void* allocateBlocks();

    // Frees every chunk, most recent first.
    void releaseChunks();

    int getStride() const { return stride; }
    int getMaxBlocksPerChunk() const { return maxBlocksPerChunk; }
    int getBlocksInNextChunk() const { return blocksInNextChunk; }
    unsigned char getTag() const { return tag; }

    // Bytes of bookkeeping in front of a chunk's blocks: the chunk link plus room to align.
    static constexpr int ChunkOverhead = 24;

private:
    SpinLock lock;
    int32_t maxBlocksPerChunk = 0;
    int32_t stride = 0;
    unsigned char tag = 0;
    AtomicLifo freeList;
    int32_t blocksInNextChunk = 0;
    void* chunks = nullptr;
    std::atomic<long long> blocksInUse{0};
};

// The first multiple of 16 at least 10 bytes past start: leaves room for a system block's
// header and for the tag byte of a pool block.
inline unsigned char* firstBlockAfter(void* start)
{
    const uintptr_t p = reinterpret_cast<uintptr_t>(start) + 10;
    return reinterpret_cast<unsigned char*>((p + 15) & ~uintptr_t(15));
}

} // namespace lumo
