#pragma once
// While one of these lives, the pool-sized requests of its thread are served from the store
// arena (CMemoryBlockArena) instead of the pools, so that the records a store is read into give
// their pages back once let go (releaseFreeMemory). Scopes nest. Never on the audio thread: the
// arena's takes may wait on its lock and reach the system.
#include "CMemoryBlockArena.h"

#include <atomic>
#include <cstddef>

namespace lumo {

class CMemoryArenaScope {
public:
    CMemoryArenaScope()
    {
        if (depth++ == 0)
            threadsInside.fetch_add(1, std::memory_order_relaxed);
    }
    ~CMemoryArenaScope()
    {
        if (--depth == 0)
            threadsInside.fetch_sub(1, std::memory_order_relaxed);
    }
    CMemoryArenaScope(const CMemoryArenaScope&) = delete;
    CMemoryArenaScope& operator=(const CMemoryArenaScope&) = delete;

    // The shared count is read first: a thread-local read in a loaded library is a call, and
    // most requests come while no thread is inside a scope.
    static bool isInside() { return threadsInside.load(std::memory_order_relaxed) != 0 && depth != 0; }

    // The process's store arena, which the pool allocator serves scopes from and frees into.
    static CMemoryBlockArena& arena() { return storeArena; }

    // Gives back to the system the pages of the store arena that hold no block in use, and what
    // the system allocator keeps free: called once a store's records are let go, before its
    // replacement is read. Returns the arena's bytes given back.
    static size_t releaseFreeMemory();

private:
    static CMemoryBlockArena storeArena;
    static inline std::atomic<int> threadsInside{0};
    static inline thread_local int depth = 0;
};

} // namespace lumo
