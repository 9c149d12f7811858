#include "CMemoryBlockArena.h"

#include <sys/mman.h>

namespace lumo {

namespace {
size_t strideOf(unsigned classIndex)
{
    return size_t(classIndex + 1) * 16 + 16;
}

void* mapReserved(size_t bytes)
{
    // Address space only: pages are paid for when first written.
    void* at = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    return at == MAP_FAILED ? nullptr : at;
}
} // namespace

bool CMemoryBlockArena::reserve()
{
    if (isReserveRefused)
        return false;
    void* range = mapReserved(ReservedBytes);
    void* table = range != nullptr ? mapReserved(sizeof(Slab) * SlabCount) : nullptr;
    if (table == nullptr) {
        // A process under an address-space limit keeps to the pools.
        if (range != nullptr)
            munmap(range, ReservedBytes);
        isReserveRefused = true;
        return false;
    }
    // Slabs are given back 64 KB at a time: a huge page under them would be split at each.
    madvise(range, ReservedBytes, MADV_NOHUGEPAGE);
    slabs = static_cast<Slab*>(table);
    base.store(reinterpret_cast<uintptr_t>(range), std::memory_order_release);
    return true;
}

int CMemoryBlockArena::newSlab(unsigned classIndex)
{
    int slab;
    if (freeSlabs != 0) {
        slab = freeSlabs - 1;
        freeSlabs = slabs[slab].nextFree;
    } else if (slabsTouched < SlabCount) {
        slab = slabsTouched++;
    } else {
        return -1;
    }
    slabs[slab] = Slab{0, 0, 0, 0, static_cast<unsigned char>(classIndex), false};
    slabsInUse.fetch_add(1, std::memory_order_relaxed);
    return slab;
}

void* CMemoryBlockArena::take(unsigned classIndex)
{
    lock.lock();
    if (void* block = freeLists[classIndex].pop()) {
        lock.unlock();
        return block;
    }
    if (base.load(std::memory_order_relaxed) == 0 && !reserve()) {
        lock.unlock();
        return nullptr;
    }
    const size_t stride = strideOf(classIndex);
    const size_t perSlab = (SlabBytes - SlabLead) / stride;
    int slab = currentSlab[classIndex] - 1;
    if (slab < 0 || slabs[slab].carved == perSlab) {
        slab = newSlab(classIndex);
        if (slab < 0) {
            lock.unlock();
            return nullptr;
        }
        currentSlab[classIndex] = slab + 1;
    }
    unsigned char* block = slabStart(slab) + SlabLead + slabs[slab].carved * stride;
    block[-1] = static_cast<unsigned char>(classIndex);
    ++slabs[slab].carved;
    lock.unlock();
    return block;
}

size_t CMemoryBlockArena::releaseFreeSlabs()
{
    lock.lock();
    size_t given = 0;
    if (base.load(std::memory_order_relaxed) == 0) {
        lock.unlock();
        return given;
    }
    for (unsigned c = 0; c < ClassCount; ++c) {
        // Every free block of the class is taken off its list and counted against its slab; the
        // takers wait on the lock, and a block freed meanwhile keeps its slab for next time.
        void* chain = nullptr;
        int met = 0;
        while (void* block = freeLists[c].pop()) {
            *static_cast<void**>(block) = chain;
            chain = block;
            const int slab = slabOf(block);
            if (slabs[slab].freeSeen++ == 0) {
                slabs[slab].nextMet = met;
                met = slab + 1;
            }
        }
        // A slab is given back only when every block it carved is in hand: none can be in use.
        for (void* block = chain; block != nullptr;) {
            void* next = *static_cast<void**>(block);
            const Slab& owner = slabs[slabOf(block)];
            if (owner.freeSeen != owner.carved)
                freeLists[c].push(block);
            block = next;
        }
        while (met != 0) {
            const int slab = met - 1;
            Slab& s = slabs[slab];
            met = s.nextMet;
            if (s.freeSeen == s.carved) {
                s.isFree = true;
                if (currentSlab[c] == slab + 1)
                    currentSlab[c] = 0;
                s.carved = 0;
                s.nextFree = freeSlabs;
                freeSlabs = slab + 1;
                slabsInUse.fetch_sub(1, std::memory_order_relaxed);
                given += SlabBytes;
            }
            s.freeSeen = 0;
        }
    }
    if (given != 0)
        dropFreePages();
    lock.unlock();
    return given;
}

void CMemoryBlockArena::dropFreePages()
{
    // One call a run of free slabs, those given back before among them (their pages are gone
    // already): a call costs far more than the pages it drops. The pages read as zeros from now
    // on, still mapped, so a pop racing on a stale link reads harmlessly and fails its
    // compare-and-swap.
    for (int first = 0; first < slabsTouched;) {
        if (!slabs[first].isFree) {
            ++first;
            continue;
        }
        int end = first + 1;
        while (end < slabsTouched && slabs[end].isFree)
            ++end;
        madvise(slabStart(first), size_t(end - first) * SlabBytes, MADV_DONTNEED);
        first = end;
    }
}

} // namespace lumo
