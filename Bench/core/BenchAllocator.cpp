// The pool allocator against the system allocator (malloc / free) on blocks of 16 to 4080
// bytes, in the ways a plug-in's threads use memory:
//   Mixed            each thread a burst of allocations of mixed sizes, then frees in mixed
//                    order (1 and 4 threads, each with its own sequence);
//   OneClass         every thread on the same size class at once (64-byte blocks), the
//                    contended case of one free list (1, 2 and 4 threads);
//   ProducerConsumer one thread allocates and hands each block to another thread, which
//                    frees it (2 threads, a lock-free single-producer queue between them).
// Compare a BM_Pool* figure with the BM_System* figure of the same case and thread count:
// pool time / system time below 1 means the pool is faster, above 1 slower. With threads,
// real time is the wall time of the whole group, and items/s counts the blocks of all.
//
// The store arena: BM_PoolBefore* run the pool path without the arena's two tests (a thread
// inside a scope on taking, an address inside the arena on freeing), so BM_Pool* / BM_PoolBefore*
// of one run is what those tests cost every request; BM_ArenaMixed takes the same blocks inside a
// scope; BM_ArenaRelease gives back a store's worth of small records (its argument, in blocks).
#include "CMemoryArenaScope.h"
#include "CMemoryBlockPoolAllocator.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <random>
#include <thread>
#include <vector>

namespace {

constexpr int Batch = 256;

struct Pattern {
    std::vector<unsigned long> sizes;
    std::vector<int> freeOrder;
};

Pattern makePattern(unsigned seed)
{
    Pattern made;
    std::mt19937 rng(seed);
    for (int i = 0; i < Batch; ++i)
        made.sizes.push_back(16 + rng() % (4080 - 16 + 1));
    for (int i = 0; i < Batch; ++i)
        made.freeOrder.push_back(i);
    std::shuffle(made.freeOrder.begin(), made.freeOrder.end(), rng);
    return made;
}

// Each thread gets its own sequence: threads in lockstep on one sequence would all hit the same
// size class at the same moment, which no real workload does.
const Pattern& pattern(int thread)
{
    static const std::vector<Pattern> patterns = [] {
        std::vector<Pattern> all;
        for (int t = 0; t < 16; ++t)
            all.push_back(makePattern(42 + t));
        return all;
    }();
    return patterns[thread % patterns.size()];
}

template <class Alloc, class Free>
void run(benchmark::State& state, Alloc alloc, Free release)
{
    const Pattern& p = pattern(state.thread_index());
    void* blocks[Batch];
    for (auto _ : state) {
        for (int i = 0; i < Batch; ++i) {
            blocks[i] = alloc(p.sizes[i]);
            static_cast<char*>(blocks[i])[0] = 1;
        }
        benchmark::ClobberMemory();
        for (int i = 0; i < Batch; ++i)
            release(blocks[p.freeOrder[i]]);
    }
    state.SetItemsProcessed(state.iterations() * Batch);
}

void* poolAlloc(unsigned long n)
{
    return lumo::CMemoryBlockPoolAllocator::allocmem(n);
}

void poolFree(void* b)
{
    lumo::CMemoryBlockPoolAllocator::freemem_inner(b);
}

// The pool path as it stood before the arena (pool classes only, as the patterns ask).
void* poolAllocBefore(unsigned long n)
{
    lumo::CMemoryBlockPool& pool = lumo::CMemoryBlockPoolAllocator::Pools[lumo::CMemoryBlockPoolAllocator::sizeClass(n)];
    pool.countTaken();
    if (void* block = pool.takeFree())
        return block;
    return pool.allocateBlocks();
}

void poolFreeBefore(void* b)
{
    lumo::CMemoryBlockPool& pool = lumo::CMemoryBlockPoolAllocator::Pools[lumo::CMemoryBlockPoolAllocator::tagOf(b)];
    pool.countGivenBack();
    pool.giveBack(b);
}

void* systemAlloc(unsigned long n)
{
    return std::malloc(n);
}

void systemFree(void* b)
{
    std::free(b);
}

void BM_PoolMixed(benchmark::State& state)
{
    run(state, poolAlloc, poolFree);
}

void BM_PoolBeforeMixed(benchmark::State& state)
{
    run(state, poolAllocBefore, poolFreeBefore);
}

void BM_ArenaMixed(benchmark::State& state)
{
    lumo::CMemoryArenaScope scope;
    run(state, poolAlloc, poolFree);
}

// A store's records (sizes of the mixed pattern, repeated) taken inside a scope and freed, then
// given back: the time of the release alone.
void BM_ArenaRelease(benchmark::State& state)
{
    const Pattern& p = pattern(0);
    std::vector<void*> blocks(static_cast<size_t>(state.range(0)));
    size_t given = 0;
    for (auto _ : state) {
        state.PauseTiming();
        {
            lumo::CMemoryArenaScope scope;
            for (size_t i = 0; i < blocks.size(); ++i) {
                blocks[i] = poolAlloc(p.sizes[i % Batch] % 512);
                static_cast<char*>(blocks[i])[0] = 1;
            }
        }
        for (void* b : blocks)
            poolFree(b);
        state.ResumeTiming();
        given = lumo::CMemoryArenaScope::releaseFreeMemory();
    }
    state.counters["MB"] = static_cast<double>(given) / (1 << 20);
}

void BM_SystemMixed(benchmark::State& state)
{
    run(state, systemAlloc, systemFree);
}

// Every thread allocates and frees blocks of one size class: all of them on one free list.
template <class Alloc, class Free>
void runOneClass(benchmark::State& state, Alloc alloc, Free release)
{
    constexpr unsigned long Size = 64;
    void* blocks[Batch];
    for (auto _ : state) {
        for (int i = 0; i < Batch; ++i) {
            blocks[i] = alloc(Size);
            static_cast<char*>(blocks[i])[0] = 1;
        }
        benchmark::ClobberMemory();
        for (int i = 0; i < Batch; ++i)
            release(blocks[i]);
    }
    state.SetItemsProcessed(state.iterations() * Batch);
}

void BM_PoolOneClass(benchmark::State& state)
{
    runOneClass(state, poolAlloc, poolFree);
}

void BM_PoolBeforeOneClass(benchmark::State& state)
{
    runOneClass(state, poolAllocBefore, poolFreeBefore);
}

void BM_SystemOneClass(benchmark::State& state)
{
    runOneClass(state, systemAlloc, systemFree);
}

// A bounded single-producer, single-consumer queue of blocks.
class CBlockQueue {
public:
    bool push(void* b)
    {
        const unsigned t = tail.load(std::memory_order_relaxed);
        if (t - head.load(std::memory_order_acquire) == Capacity)
            return false;
        slots[t % Capacity] = b;
        tail.store(t + 1, std::memory_order_release);
        return true;
    }
    void* pop()
    {
        const unsigned h = head.load(std::memory_order_relaxed);
        if (h == tail.load(std::memory_order_acquire))
            return nullptr;
        void* b = slots[h % Capacity];
        head.store(h + 1, std::memory_order_release);
        return b;
    }

private:
    static constexpr unsigned Capacity = 1024;
    void* slots[Capacity];
    alignas(64) std::atomic<unsigned> head{0};
    alignas(64) std::atomic<unsigned> tail{0};
};

// Thread 0 allocates the mixed sizes and queues every block; thread 1 frees them in the order
// they come. Both run the same number of batches, so the queue is empty at the end.
template <class Alloc, class Free>
void runProducerConsumer(benchmark::State& state, CBlockQueue& queue, Alloc alloc, Free release)
{
    const Pattern& p = pattern(0);
    const bool producer = state.thread_index() == 0;
    for (auto _ : state) {
        for (int i = 0; i < Batch; ++i) {
            if (producer) {
                void* b = alloc(p.sizes[i]);
                static_cast<char*>(b)[0] = 1;
                while (!queue.push(b))
                    std::this_thread::yield();
            } else {
                void* b;
                while ((b = queue.pop()) == nullptr)
                    std::this_thread::yield();
                release(b);
            }
        }
    }
    state.SetItemsProcessed(state.iterations() * Batch);
}

void BM_PoolProducerConsumer(benchmark::State& state)
{
    static CBlockQueue queue;
    runProducerConsumer(state, queue, poolAlloc, poolFree);
}

void BM_SystemProducerConsumer(benchmark::State& state)
{
    static CBlockQueue queue;
    runProducerConsumer(state, queue, systemAlloc, systemFree);
}

} // namespace

BENCHMARK(BM_PoolMixed)->Threads(1)->Threads(4)->UseRealTime();
BENCHMARK(BM_PoolBeforeMixed)->Threads(1)->Threads(4)->UseRealTime();
BENCHMARK(BM_ArenaMixed)->Threads(1)->Threads(4)->UseRealTime();
BENCHMARK(BM_ArenaRelease)->Arg(1 << 20)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_SystemMixed)->Threads(1)->Threads(4)->UseRealTime();
BENCHMARK(BM_PoolOneClass)->Threads(1)->Threads(2)->Threads(4)->UseRealTime();
BENCHMARK(BM_PoolBeforeOneClass)->Threads(1)->Threads(2)->Threads(4)->UseRealTime();
BENCHMARK(BM_SystemOneClass)->Threads(1)->Threads(2)->Threads(4)->UseRealTime();
BENCHMARK(BM_PoolProducerConsumer)->Threads(2)->UseRealTime();
BENCHMARK(BM_SystemProducerConsumer)->Threads(2)->UseRealTime();
