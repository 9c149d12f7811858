#pragma once
// Blocks of the pool allocator's classes carved from 64 KB slabs of one reserved address range,
// for what a thread builds while it reads a store (CMemoryArenaScope). The pools keep every
// chunk they ever took, so a store of many small records, once let go, would leave its memory
// with them, unusable by the large blocks its replacement needs; a slab whose blocks are all free
// again gives its pages back to the system (releaseFreeSlabs), and stays mapped, so that a pop
// racing on a free list never reads unmapped memory.
//
// Blocks are taken under a spin lock by the threads inside a scope (never the audio thread);
// any thread may free one (a lock-free push). A block is tagged with its class like a pool block,
// so its size and its freeing work the same way; the allocator tells the two apart by address.
#include "AtomicLifo.h"
#include "SpinLock.h"

#include <atomic>
#include <cstddef>
#include <cstdint>

namespace lumo {

class CMemoryBlockArena {
public:
    static constexpr size_t SlabBytes = 64 * 1024;
    static constexpr size_t ReservedBytes = size_t(1) << 30;
    static constexpr int SlabCount = static_cast<int>(ReservedBytes / SlabBytes);
    static constexpr int ClassCount = 255;
    // Where the first block of a slab starts: room for its tag byte, blocks 16-byte aligned.
    static constexpr size_t SlabLead = 16;

    constexpr CMemoryBlockArena() = default;
    CMemoryBlockArena(const CMemoryBlockArena&) = delete;
    CMemoryBlockArena& operator=(const CMemoryBlockArena&) = delete;

    // A block of class classIndex (16 * (classIndex + 1) bytes, 16-byte aligned, its class in
    // the byte before it), or null when the range is full or the system refused to reserve it:
    // the caller then takes the block from the pools.
    void* take(unsigned classIndex);

    bool contains(const void* block) const
    {
        const uintptr_t start = base.load(std::memory_order_relaxed);
        return start != 0 && reinterpret_cast<uintptr_t>(block) - start < ReservedBytes;
    }

    void giveBack(void* block, unsigned char classIndex) { freeLists[classIndex].push(block); }

    // Gives back to the system the pages of every slab whose blocks are all free, and keeps the
    // slabs for later takes. Blocks freed while this runs stay for the next release. Returns the
    // bytes given back.
    size_t releaseFreeSlabs();

    // Slabs holding at least one block carved and not given back by a release.
    int getSlabsInUse() const { return slabsInUse.load(std::memory_order_relaxed); }

private:
    struct Slab {
        int32_t nextFree;     // the next slab of the free-slab stack, plus one
        int32_t nextMet;      // the next slab met by the release under way, plus one
        uint16_t carved;      // blocks carved so far
        uint16_t freeSeen;    // blocks found on the free list by the release under way
        unsigned char classIndex;
        bool isFree;          // on the free-slab stack
    };

    bool reserve();
    int newSlab(unsigned classIndex);
    void dropFreePages();
    unsigned char* slabStart(int slab) const { return reinterpret_cast<unsigned char*>(base.load(std::memory_order_relaxed) + size_t(slab) * SlabBytes); }
    int slabOf(const void* block) const { return static_cast<int>((reinterpret_cast<uintptr_t>(block) - base.load(std::memory_order_relaxed)) / SlabBytes); }

    SpinLock lock;
    bool isReserveRefused = false;
    std::atomic<uintptr_t> base{0};
    Slab* slabs = nullptr;
    int slabsTouched = 0;          // slabs ever handed to a class (the range's bump)
    int freeSlabs = 0;             // top of the free-slab stack, plus one
    std::atomic<int> slabsInUse{0};
    int currentSlab[ClassCount] = {}; // the slab each class carves from, plus one
    AtomicLifo freeLists[ClassCount];
};

} // namespace lumo
