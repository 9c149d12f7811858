#pragma once
// Pooled, reference-counted sample blocks. A block is an array of doubles, 16-byte aligned,
// with a 32-byte header directly in front of it; holders pass the data pointer around and
// reach the header from it. A pool keeps one LIFO free list per size class:
//   classes 0..63: requests of 1..32768 bytes, capacity (class + 1) * 512 bytes;
//   class 64: requests above 32768 bytes, capacity exactly what was first asked for.
// Released blocks stay on their lists until the pool is destroyed, so once the pools are warm
// taking and releasing a block is a few pointer moves and never reaches the system allocator.
//
// Pools, blocks and counts belong to one thread (the graph's): counts are plain integers and
// nothing locks. A block goes back to the pool that made it, whoever releases it.
#include "CCheckedObject.h"

#include <cstdint>

namespace lumo {

class CDSPBlockManager;

// In front of every block's data.
struct CDSPBlockHeader {
    void* raw;                 // the framework allocation, freed when the pool goes
    CDSPBlockManager* pool;    // the pool whose lists take the block back
    int32_t sizeClass;         // 0..64
    int32_t capacity;          // bytes of data
    int32_t refCount;          // 1 while on a free list
};
static_assert(sizeof(CDSPBlockHeader) == 32, "the header fills the 32 bytes in front of the data");

// A plain handle to a block: its data pointer. It owns nothing; a holder that keeps one takes
// a reference (addRef) and gives it up (release) explicitly.
class dspblk {
public:
    dspblk() = default;
    explicit dspblk(double* blockData) : ptr(blockData) {}

    double* data() const { return ptr; }
    operator double*() const { return ptr; }
    bool isNull() const { return ptr == nullptr; }

    CDSPBlockHeader* header() const { return reinterpret_cast<CDSPBlockHeader*>(ptr) - 1; }
    int refCount() const { return header()->refCount; }
    int capacity() const { return header()->capacity; }
    int sizeClass() const { return header()->sizeClass; }
    CDSPBlockManager* pool() const { return header()->pool; }
    // Whole doubles the block holds.
    int sampleCapacity() const { return header()->capacity / static_cast<int>(sizeof(double)); }
    // Only the holder of the sole reference may write into a block.
    bool isShared() const { return header()->refCount > 1; }

    // One more reference; a null handle is ignored.
    void addRef() const
    {
        if (ptr != nullptr)
            ++header()->refCount;
    }
    // Gives up one reference and clears the handle; the last one puts the block back on the
    // front of its pool's list. A null handle is ignored.
    inline void release();

    friend bool operator==(const dspblk& a, const dspblk& b) { return a.ptr == b.ptr; }

private:
    double* ptr = nullptr;
};

class CDSPBlockManager : public CCheckedObject {
public:
    static constexpr int ClassBytes = 512;
    static constexpr int OversizeClass = 64;
    static constexpr int ClassCount = OversizeClass + 1;
    // Largest request the regular classes serve.
    static constexpr int LargestClassBytes = OversizeClass * ClassBytes;
    // Allocation size beyond the capacity: the header plus up to 16 bytes of alignment.
    static constexpr int BlockOverhead = 48;

    CDSPBlockManager() = default;
    // Frees every block on the lists; blocks still held must be gone already.
    ~CDSPBlockManager();
    CDSPBlockManager(const CDSPBlockManager&) = delete;
    CDSPBlockManager& operator=(const CDSPBlockManager&) = delete;

    // The class a request of `bytes` (at least 1) is served from.
    static constexpr int classOf(int bytes) { return bytes > LargestClassBytes ? OversizeClass : (bytes - 1) >> 9; }

    // A block of at least `bytes` bytes, count 1. A request below 1 byte has no size class: it
    // is served as a 1-byte request (and stops a debug build).
    dspblk alloc(int bytes)
    {
        if (bytes <= 0) [[unlikely]]
            bytes = emptyRequest(bytes);
        if (bytes <= LargestClassBytes) {
            const int c = (bytes - 1) >> 9;
            if (double* first = freeLists[c]) {
                freeLists[c] = nextFree(first);
                return dspblk(first);
            }
            return allocNewBlock(c * ClassBytes + ClassBytes, c);
        }
        return allocOversize(bytes);
    }
    dspblk allocSamples(int count) { return alloc(count * static_cast<int>(sizeof(double))); }

    // A new block of exactly `capacity` bytes in the given class, count 1.
    dspblk allocNewBlock(int capacity, int sizeClass);

    // The head of a class's free list (null when empty); for tests and statistics.
    dspblk firstFree(int sizeClass) const { return dspblk(freeLists[sizeClass]); }
    int freeCount(int sizeClass) const;

private:
    friend class dspblk;

    // The first data word of a free block links to the next free block of its list.
    static double* nextFree(double* block) { return *reinterpret_cast<double**>(block); }

    void pushFree(double* block, int sizeClass)
    {
        *reinterpret_cast<double**>(block) = freeLists[sizeClass];
        freeLists[sizeClass] = block;
    }

    dspblk allocOversize(int bytes);
    static int emptyRequest(int bytes);

    double* freeLists[ClassCount] = {};
};

inline void dspblk::release()
{
    if (ptr == nullptr)
        return;
    CDSPBlockHeader* h = header();
    if (h->refCount == 1)
        h->pool->pushFree(ptr, h->sizeClass);
    else
        --h->refCount;
    ptr = nullptr;
}

// An owning reference to one block (or none): destroying or resetting it releases the
// reference. Moves hand the reference on; copies are explicit (share()).
class CDSPBlockRef {
public:
    CDSPBlockRef() = default;
    // Takes over a reference the caller holds.
    explicit CDSPBlockRef(dspblk taken) : block(taken) {}
    CDSPBlockRef(CDSPBlockRef&& other) noexcept : block(other.detach()) {}
    CDSPBlockRef& operator=(CDSPBlockRef&& other) noexcept
    {
        if (&other != this)
            attach(other.detach());
        return *this;
    }
    CDSPBlockRef(const CDSPBlockRef&) = delete;
    CDSPBlockRef& operator=(const CDSPBlockRef&) = delete;
    ~CDSPBlockRef() { block.release(); }

    // Releases the block held, if any, and takes a fresh one of `count` doubles.
    double* allocSamples(CDSPBlockManager* manager, int count)
    {
        attach(manager->allocSamples(count));
        return block.data();
    }
    // Releases the block held and takes over a reference the caller holds.
    void attach(dspblk taken)
    {
        dspblk old = block;
        block = taken;
        old.release();
    }
    // Hands the reference to the caller and leaves this empty.
    dspblk detach()
    {
        const dspblk b = block;
        block = dspblk();
        return b;
    }
    void reset() { attach(dspblk()); }
    // Another reference to the same block, for a holder that keeps it.
    dspblk share() const
    {
        block.addRef();
        return block;
    }

    dspblk get() const { return block; }
    double* data() const { return block.data(); }
    bool isNull() const { return block.isNull(); }

private:
    dspblk block;
};

} // namespace lumo
