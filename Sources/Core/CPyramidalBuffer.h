#pragma once
// Block store of CFreeItemList: block k holds the 2^k items numbered 2^k to 2^(k+1) - 1, at
// most MaxBlocks blocks. Items are numbered from 1 and never constructed or destroyed here.
#include "CLumoMemAllocator.h"
#include "NumericHelpers.h"

#include <cstdint>

namespace lumo {

template <class T, int MaxBlocks = 24, class Allocator = CLumoMemAllocator>
class CPyramidalBuffer {
public:
    static_assert(MaxBlocks >= 1 && MaxBlocks <= 30);
    static constexpr int MaxIndex = (1 << MaxBlocks) - 1;

    CPyramidalBuffer() = default;
    CPyramidalBuffer(const CPyramidalBuffer&) = delete;
    CPyramidalBuffer& operator=(const CPyramidalBuffer&) = delete;
    ~CPyramidalBuffer()
    {
        while (blockCount > 0)
            Allocator::freemem(blocks[--blockCount]);
    }

    // Adds blocks up to n; false, with nothing changed, when n exceeds the table.
    bool growToBlockCount(int n)
    {
        if (n > MaxBlocks)
            return false;
        while (blockCount < n) {
            blocks[blockCount] = static_cast<T*>(Allocator::allocmem(sizeof(T) * (static_cast<unsigned long>(1) << blockCount)));
            ++blockCount;
        }
        lastIndex = (1 << blockCount) - 1;
        return true;
    }

    T& operator[](int n)
    {
        const int b = getBitOccupancy(n) - 1;
        return blocks[b][n - (1 << b)];
    }
    int getLastIndex() const { return lastIndex; }
    int getBlockCount() const { return blockCount; }

private:
    int32_t lastIndex = 0;
    int32_t blockCount = 0;
    T* blocks[MaxBlocks] = {};
};

} // namespace lumo
