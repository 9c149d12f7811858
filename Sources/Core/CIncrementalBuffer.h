#pragma once
// Block store of CLinkedListTail: blocks of 2^Shift items, at most MaxBlocks of them. Item n
// lies in block n >> Shift. Items are never constructed or destroyed by the store.
#include "CLumoMemAllocator.h"

#include <cstdint>

namespace lumo {

template <class T, int Shift, int MaxBlocks, class Allocator = CLumoMemAllocator>
class CIncrementalBuffer {
public:
    static constexpr int BlockItems = 1 << Shift;
    static constexpr int MaxItems = BlockItems * MaxBlocks;

    CIncrementalBuffer() = default;
    CIncrementalBuffer(const CIncrementalBuffer&) = delete;
    CIncrementalBuffer& operator=(const CIncrementalBuffer&) = delete;
    ~CIncrementalBuffer()
    {
        for (int b = blockCount - 1; b >= 0; --b)
            Allocator::freemem(blocks[b]);
    }

    // Brings the store to n blocks (the last ones go first); false, with nothing changed,
    // when n exceeds the table.
    bool setBlockCount(int n)
    {
        if (n > MaxBlocks)
            return false;
        while (blockCount < n)
            blocks[blockCount++] = static_cast<T*>(Allocator::allocmem(sizeof(T) * BlockItems));
        while (blockCount > n)
            Allocator::freemem(blocks[--blockCount]);
        itemCapacity = blockCount * BlockItems;
        return true;
    }

    T& operator[](int n) { return blocks[n >> Shift][n & (BlockItems - 1)]; }
    int getItemCapacity() const { return itemCapacity; }
    int getBlockCount() const { return blockCount; }

private:
    int32_t itemCapacity = 0;
    int32_t blockCount = 0;
    T* blocks[MaxBlocks] = {};
};

} // namespace lumo
