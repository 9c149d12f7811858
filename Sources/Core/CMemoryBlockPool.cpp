/*
 * Refills one pool by carving blocks from malloc'ed chunks, which are linked through their first
 * bytes so that releaseChunks can walk and free them.
 */
#include "CMemoryBlockPool.h"

#include "Fatal.h"

#include <cstdlib>
#include <cstring>

namespace lumo {

CMemoryBlockPool::~CMemoryBlockPool()
{
    releaseChunks();
}

void CMemoryBlockPool::init(int size, unsigned char classTag)
{
    // Rounds size plus one byte up to a multiple of 16, since a block's last byte holds the next
    // block's tag: 15 gives 16, 16 gives 32.
    stride = ((size > 8 ? size : 8) + 16) & ~15;
    maxBlocksPerChunk = stride < 2048 ? 128 : 64;
    blocksInNextChunk = 1;
    tag = classTag;
}

void* CMemoryBlockPool::allocateBlocks()
{
    // A thread that misses the lock retries the free list instead of adding a second chunk.
    while (!lock.tryLock()) {
        if (void* block = freeList.pop())
            return block;
    }

    const int blocks = blocksInNextChunk;
    auto* chunk = static_cast<unsigned char*>(std::malloc(size_t(blocks) * size_t(stride) + ChunkOverhead));
    if (chunk == nullptr) {
        lock.unlock();
        fatalError("the system allocator refused a chunk for the pool allocator");
    }
    std::memcpy(chunk, &chunks, sizeof(void*));
    chunks = chunk;

    unsigned char* first = firstBlockAfter(chunk);
    first[-1] = tag;
    // Blocks go on the free list one at a time so that threads waiting for this pool can
    // take them while the chunk is still being filled.
    for (int k = 1; k < blocks; ++k) {
        unsigned char* block = first + size_t(k) * size_t(stride);
        block[-1] = tag;
        freeList.push(block);
    }
    if (blocksInNextChunk < maxBlocksPerChunk)
        blocksInNextChunk *= 2;

    lock.unlock();
    return first;
}

void CMemoryBlockPool::releaseChunks()
{
    while (chunks != nullptr) {
        void* previous;
        // The link lies inside the chunk, so it is read before the free.
        std::memcpy(&previous, chunks, sizeof(void*));
        std::free(chunks);
        chunks = previous;
    }
    // The list's entries pointed into the chunks just freed.
    freeList.reset();
}

} // namespace lumo
