// The pool allocator against the system allocator on blocks of 16 to 4080 bytes, in the pattern
// the framework produces: a burst of allocations followed by frees in mixed order.
#include "CMemoryBlockPoolAllocator.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <random>
#include <vector>

namespace {

constexpr int Batch = 256;

struct Pattern {
    std::vector<unsigned long> sizes;
    std::vector<int> freeOrder;
};

Pattern makePattern(unsigned seed)
{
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

void BM_PoolAllocator(benchmark::State& state)
{
    run(state, [](unsigned long n) { return lumo::CMemoryBlockPoolAllocator::allocmem(n); },
        [](void* b) { lumo::CMemoryBlockPoolAllocator::freemem_inner(b); });
}

void BM_SystemMalloc(benchmark::State& state)
{
    run(state, [](unsigned long n) { return std::malloc(n); }, [](void* b) { std::free(b); });
}

} // namespace

BENCHMARK(BM_PoolAllocator)->Threads(1)->Threads(4)->UseRealTime();
BENCHMARK(BM_SystemMalloc)->Threads(1)->Threads(4)->UseRealTime();
