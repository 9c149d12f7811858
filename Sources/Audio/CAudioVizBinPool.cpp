#include "CAudioVizBinPool.h"

#include "CMemoryBlockPoolAllocator.h"
#include "CSyncKeeperNSC.h"
#include "StaticInitOrder.h"

namespace lumo {

namespace {

int binCountOf(int sizeIndex)
{
    return (1 << (sizeIndex + CAudioVizBinPool::MinOrder - 1)) + 1;
}

double* newBlock(int binCount)
{
    return static_cast<double*>(CMemoryBlockPoolAllocator::allocmem(static_cast<unsigned long>(binCount) * sizeof(double)));
}

} // namespace

CAudioVizBinPool::~CAudioVizBinPool()
{
    for (Size& size : sizes)
        while (void* block = size.free.pop())
            CMemoryBlockPoolAllocator::freemem_inner(block);
}

namespace {

// Made before and destroyed after the export slots, whose records give their bins back while
// the program or bundle unloads; a heap store would be lost each time a bundle is unloaded.
LUMO_STATIC_ORDER(LUMO_ORDER_VIZ_BIN_POOL) CAudioVizBinPool GlobalPool;

} // namespace

CAudioVizBinPool& CAudioVizBinPool::global()
{
    return GlobalPool;
}

int CAudioVizBinPool::sizeIndexOf(int binCount)
{
    const int half = binCount - 1;
    if (half < (1 << (MinOrder - 1)) || half > (1 << (MaxOrder - 1)) || (half & (half - 1)) != 0)
        return -1;
    return __builtin_ctz(static_cast<unsigned>(half)) - (MinOrder - 1);
}

bool CAudioVizBinPool::isLarge(int binCount)
{
    return binCount > 0 && static_cast<unsigned long>(binCount) * sizeof(double) > CMemoryBlockPoolAllocator::LargestPoolBlock;
}

double* CAudioVizBinPool::takeBins(int capacity)
{
    const int index = sizeIndexOf(capacity);
    if (index < 0)
        return nullptr;
    void* block = sizes[index].free.pop();
    if (block != nullptr)
        sizes[index].spare.fetch_sub(1, std::memory_order_relaxed);
    return static_cast<double*>(block);
}

void CAudioVizBinPool::recycleBins(double* bins, int capacity)
{
    if (bins == nullptr)
        return;
    const int index = sizeIndexOf(capacity);
    if (index < 0) {
        // Not one of ours: nothing else can take it back.
        CMemoryBlockPoolAllocator::freemem_inner(bins);
        return;
    }
    sizes[index].free.push(bins);
    sizes[index].spare.fetch_add(1, std::memory_order_relaxed);
}

void CAudioVizBinPool::reserve(int binCount, int delta)
{
    const int index = sizeIndexOf(binCount);
    if (index >= 0 && delta != 0)
        sizes[index].wanted.fetch_add(delta, std::memory_order_relaxed);
}

void CAudioVizBinPool::refill()
{
    CSyncKeeperNSC lock(refillLock.getMutex());
    for (int index = 0; index < SizeCount; ++index) {
        Size& size = sizes[index];
        const int wantedNow = size.wanted.load(std::memory_order_relaxed);
        while (size.spare.load(std::memory_order_relaxed) < wantedNow) {
            double* block = newBlock(binCountOf(index));
            if (block == nullptr)
                break;
            recycleBins(block, binCountOf(index));
        }
        // Surplus left by analysers that went or shrank. Blocks that were in records while the
        // stock was topped up come back on top of it: up to twice the stock stays, so a steady
        // flow of records does not make and free blocks at every request.
        const int kept = wantedNow > 0 ? 2 * wantedNow : 0;
        while (size.spare.load(std::memory_order_relaxed) > kept) {
            double* block = takeBins(binCountOf(index));
            if (block == nullptr)
                break;
            CMemoryBlockPoolAllocator::freemem_inner(block);
        }
    }
}

int CAudioVizBinPool::spare(int binCount) const
{
    const int index = sizeIndexOf(binCount);
    return index < 0 ? 0 : sizes[index].spare.load(std::memory_order_relaxed);
}

int CAudioVizBinPool::wanted(int binCount) const
{
    const int index = sizeIndexOf(binCount);
    return index < 0 ? 0 : sizes[index].wanted.load(std::memory_order_relaxed);
}

} // namespace lumo
