#pragma once
// Root of the framework's classes: instances of every derived class live in the pool allocator.
#include "CMemoryBlockPoolAllocator.h"

#include <cstddef>

namespace lumo {

class CCheckedObject {
public:
    static void* operator new(size_t size) { return CMemoryBlockPoolAllocator::allocmem(size); }
    static void* operator new[](size_t size) { return CMemoryBlockPoolAllocator::allocmem(size); }
    static void operator delete(void* block)
    {
        if (block != nullptr)
            CMemoryBlockPoolAllocator::freemem_inner(block);
    }
    static void operator delete[](void* block)
    {
        if (block != nullptr)
            CMemoryBlockPoolAllocator::freemem_inner(block);
    }
    // Placement forms stay available to derived classes.
    static void* operator new(size_t, void* where) noexcept { return where; }
    static void operator delete(void*, void*) noexcept {}
};

} // namespace lumo
