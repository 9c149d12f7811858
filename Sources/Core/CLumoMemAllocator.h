#pragma once
// Allocator policy of the string, buffer, array and map templates.
#include "CCheckedObject.h"

namespace lumo {

class CLumoMemAllocator : public CCheckedObject {
public:
    static void* allocmem(unsigned long size) { return CMemoryBlockPoolAllocator::allocmem(size); }
    static void* reallocmem(void* block, unsigned long size) { return CMemoryBlockPoolAllocator::reallocmem(block, size); }
    static void freemem(void* block)
    {
        if (block != nullptr)
            CMemoryBlockPoolAllocator::freemem_inner(block);
    }
};

} // namespace lumo
