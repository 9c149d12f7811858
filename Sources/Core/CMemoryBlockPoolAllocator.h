#pragma once
// The process-wide allocator of the framework: 255 pools of 16, 32, ... 4080-byte blocks,
// and the system allocator above that. The byte before every block holds its class (0xFF for
// a system block), so a block is freed without being told its size.
#include "CMemoryBlockPool.h"

#include <cstddef>

// Built with LUMO_POOL_SYSTEM_ALLOC=1 (the sanitizer and fuzz builds), every request is a block
// of the system allocator of its class's size and tag: a leaked block is then a leak that the
// leak sanitizer sees, not a block inside a chunk the pools still reach.
#ifndef LUMO_POOL_SYSTEM_ALLOC
#define LUMO_POOL_SYSTEM_ALLOC 0
#endif

namespace lumo {

class CMemoryBlockPoolAllocator {
public:
    static constexpr int PoolCount = 255;
    static constexpr size_t LargestPoolBlock = 4080;
    static constexpr unsigned char SystemTag = 0xFF;
    static constexpr bool SystemAllocOnly = LUMO_POOL_SYSTEM_ALLOC != 0;

    CMemoryBlockPoolAllocator() = delete;

    static void init();
    static void* allocmem(unsigned long size);
    static void* reallocmem(void* block, unsigned long size);
    static void freemem_inner(void* block);

    // The class a request of size bytes is served from; PoolCount and above mean a system block.
    static constexpr unsigned long sizeClass(unsigned long size) { return size == 0 ? 0 : (size + 15) / 16 - 1; }
    static unsigned char tagOf(const void* block) { return static_cast<const unsigned char*>(block)[-1]; }
    static unsigned long usableSize(const void* block);

    // Bytes of every block handed out and not yet freed, a pool block counting its class's size
    // and a system block its requested size: what the framework holds, the same in every build,
    // whatever the free lists keep for later.
    static long long getBytesInUse();

    static CMemoryBlockPool Pools[PoolCount];
};

} // namespace lumo
