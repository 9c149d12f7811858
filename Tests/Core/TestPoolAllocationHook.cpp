// The pool allocator's hook sees every request, pool-sized or system-sized, with its size, and
// nothing once it is taken away.
#include "CMemoryBlockPoolAllocator.h"
#include "PoolAllocationHook.h"

#include <gtest/gtest.h>

#include <vector>

namespace lumo {
namespace {

std::vector<unsigned long>* seenSizes = nullptr;

void record(unsigned long size)
{
    if (seenSizes != nullptr)
        seenSizes->push_back(size);
}

TEST(PoolAllocationHook, SeesEveryRequestWhileSet)
{
    std::vector<unsigned long> sizes;
    sizes.reserve(16); // the hook must not allocate through the pool while it records
    seenSizes = &sizes;
    setPoolAllocationHook(record);
    void* small = CMemoryBlockPoolAllocator::allocmem(24);
    void* large = CMemoryBlockPoolAllocator::allocmem(100000);
    void* moved = CMemoryBlockPoolAllocator::reallocmem(small, 64);
    setPoolAllocationHook(nullptr);
    void* unseen = CMemoryBlockPoolAllocator::allocmem(32);
    seenSizes = nullptr;
    CMemoryBlockPoolAllocator::freemem_inner(moved);
    CMemoryBlockPoolAllocator::freemem_inner(large);
    CMemoryBlockPoolAllocator::freemem_inner(unseen);
    EXPECT_EQ(sizes, (std::vector<unsigned long>{24, 100000, 64}));
}

} // namespace
} // namespace lumo
