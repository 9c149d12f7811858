// Sample-block traffic of one sub-block against malloc/free of the same byte sizes: 32 blocks of
// 64 to 4096 samples taken, each written once, then released in LIFO order or in a mixed order
// (a fixed shuffle, with some blocks given back and taken again midway).
//
// With its default settings glibc gives the freed top of the heap back to the system after
// every round and faults the pages in again on the next; the "Untrimmed" runs keep them (as a
// program tuned for audio would), which is the fairer reference.
#include "CDSPBlockManager.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdlib>
#include <malloc.h>
#include <random>
#include <vector>

using namespace lumo;

namespace {

constexpr int BlockCount = 32;

struct Traffic {
    std::vector<int> bytes;   // per block
    std::vector<int> release; // order of the releases in the mixed pattern
    Traffic()
    {
        std::mt19937 rng(7);
        std::uniform_int_distribution<int> samples(64, 4096);
        for (int i = 0; i < BlockCount; ++i)
            bytes.push_back(samples(rng) * 8);
        for (int i = 0; i < BlockCount; ++i)
            release.push_back(i);
        std::shuffle(release.begin(), release.end(), rng);
    }
};

const Traffic& traffic()
{
    static const Traffic t;
    return t;
}

// Both allocators run the same pattern through these two steps.
struct PoolAllocator {
    CDSPBlockManager pool;
    double* take(int bytes) { return pool.alloc(bytes).data(); }
    void give(double* p) { dspblk(p).release(); }
};

struct SystemAllocator {
    double* take(int bytes) { return static_cast<double*>(std::malloc(static_cast<size_t>(bytes))); }
    void give(double* p) { std::free(p); }
};

// The default trim threshold of glibc; setting it also stops the threshold from adapting, in
// both directions, for the rest of the process.
constexpr int DefaultTrimThreshold = 128 * 1024;

struct UntrimmedSystemAllocator : SystemAllocator {
    UntrimmedSystemAllocator() { mallopt(M_TRIM_THRESHOLD, 64 << 20); }
    ~UntrimmedSystemAllocator() { mallopt(M_TRIM_THRESHOLD, DefaultTrimThreshold); }
};

template <class A>
void runLifo(A& a, double** held)
{
    const Traffic& t = traffic();
    for (int i = 0; i < BlockCount; ++i) {
        held[i] = a.take(t.bytes[i]);
        held[i][0] = i;
    }
    benchmark::DoNotOptimize(held);
    for (int i = BlockCount - 1; i >= 0; --i)
        a.give(held[i]);
}

template <class A>
void runMixed(A& a, double** held)
{
    const Traffic& t = traffic();
    for (int i = 0; i < BlockCount; ++i) {
        held[i] = a.take(t.bytes[i]);
        held[i][0] = i;
        // Every fourth step gives back an earlier block and takes it again at another size.
        if (i % 4 == 3) {
            const int j = t.release[i] % (i + 1);
            a.give(held[j]);
            held[j] = a.take(t.bytes[(i + j) % BlockCount]);
            held[j][0] = j;
        }
    }
    benchmark::DoNotOptimize(held);
    for (int i : t.release)
        a.give(held[i]);
}

template <class A, void (*Run)(A&, double**)>
void BM_Blocks(benchmark::State& state)
{
    A allocator;
    double* held[BlockCount];
    Run(allocator, held); // warm-up: the pool's lists fill
    for (auto _ : state)
        Run(allocator, held);
    state.SetItemsProcessed(state.iterations() * BlockCount);
}

BENCHMARK(BM_Blocks<PoolAllocator, runLifo<PoolAllocator>>)->Name("BM_BlockPool_LIFO");
BENCHMARK(BM_Blocks<SystemAllocator, runLifo<SystemAllocator>>)->Name("BM_Malloc_LIFO");
BENCHMARK(BM_Blocks<UntrimmedSystemAllocator, runLifo<UntrimmedSystemAllocator>>)->Name("BM_MallocUntrimmed_LIFO");
BENCHMARK(BM_Blocks<PoolAllocator, runMixed<PoolAllocator>>)->Name("BM_BlockPool_Mixed");
BENCHMARK(BM_Blocks<SystemAllocator, runMixed<SystemAllocator>>)->Name("BM_Malloc_Mixed");
BENCHMARK(BM_Blocks<UntrimmedSystemAllocator, runMixed<UntrimmedSystemAllocator>>)->Name("BM_MallocUntrimmed_Mixed");

} // namespace
