// The framework's map and array against the standard containers on the same data: the map
// against std::map (insertion, lookup, erasure, iteration; integer and string keys), and
// appending to CArray against push_back on std::vector (see appendItems for the footing).
#include "CArray.h"
#include "CMap.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <map>
#if __has_include(<boost/container/small_vector.hpp>)
#include <boost/container/small_vector.hpp>
#define LUMO_BENCH_HAVE_SMALL_VECTOR 1
#endif
#include <numeric>
#include <random>
#include <string>
#include <vector>

using namespace lumo;

namespace {

// Keys 0 to n - 1 in a fixed shuffled order.
const std::vector<int>& shuffledKeys(int n)
{
    static std::map<int, std::vector<int>> cache;
    std::vector<int>& keys = cache[n];
    if (keys.empty()) {
        keys.resize(n);
        std::iota(keys.begin(), keys.end(), 0);
        std::shuffle(keys.begin(), keys.end(), std::mt19937(12345));
    }
    return keys;
}

// Names like the framework's attribute and object names: a few words joined by hyphens.
const std::vector<std::string>& names(int n)
{
    static std::map<int, std::vector<std::string>> cache;
    std::vector<std::string>& out = cache[n];
    if (out.empty()) {
        static const char* const words[] = {"view", "param", "text", "color", "area", "listen", "update", "value"};
        for (int i : shuffledKeys(n))
            out.push_back(std::string(words[i % 8]) + "-" + words[(i / 8) % 8] + "-" + std::to_string(i));
    }
    return out;
}

template <class Map>
void insertAll(Map& m, const std::vector<int>& keys)
{
    for (int k : keys)
        m[k] = k;
}

void BM_MapInsert_CMap(benchmark::State& state)
{
    const auto& keys = shuffledKeys(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        CMap<int, int> m;
        insertAll(m, keys);
        benchmark::DoNotOptimize(m.root);
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

void BM_MapInsert_StdMap(benchmark::State& state)
{
    const auto& keys = shuffledKeys(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        std::map<int, int> m;
        insertAll(m, keys);
        benchmark::DoNotOptimize(m.begin());
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

void BM_MapFind_CMap(benchmark::State& state)
{
    const auto& keys = shuffledKeys(static_cast<int>(state.range(0)));
    CMap<int, int> m;
    insertAll(m, keys);
    for (auto _ : state) {
        long sum = 0;
        for (int k : keys)
            sum += m.findNode(k)->value;
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

void BM_MapFind_StdMap(benchmark::State& state)
{
    const auto& keys = shuffledKeys(static_cast<int>(state.range(0)));
    std::map<int, int> m;
    insertAll(m, keys);
    for (auto _ : state) {
        long sum = 0;
        for (int k : keys)
            sum += m.find(k)->second;
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

void BM_MapInsertErase_CMap(benchmark::State& state)
{
    const auto& keys = shuffledKeys(static_cast<int>(state.range(0)));
    CMap<int, int> m;
    for (auto _ : state) {
        insertAll(m, keys);
        for (int k : keys)
            m.erase(k);
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

void BM_MapInsertErase_StdMap(benchmark::State& state)
{
    const auto& keys = shuffledKeys(static_cast<int>(state.range(0)));
    std::map<int, int> m;
    for (auto _ : state) {
        insertAll(m, keys);
        for (int k : keys)
            m.erase(k);
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

void BM_MapIterate_CMap(benchmark::State& state)
{
    CMap<int, int> m;
    insertAll(m, shuffledKeys(static_cast<int>(state.range(0))));
    for (auto _ : state) {
        long sum = 0;
        for (auto it = m.begin(); it != m.end(); ++it)
            sum += it.value();
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

void BM_MapIterate_StdMap(benchmark::State& state)
{
    std::map<int, int> m;
    insertAll(m, shuffledKeys(static_cast<int>(state.range(0))));
    for (auto _ : state) {
        long sum = 0;
        for (const auto& [k, v] : m)
            sum += v;
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

void BM_MapFindString_CMap(benchmark::State& state)
{
    const auto& keys = names(static_cast<int>(state.range(0)));
    CMap<CString, int> m;
    std::vector<CString> probes;
    for (const std::string& k : keys) {
        m[k.c_str()] = 1;
        probes.emplace_back(k.c_str());
    }
    for (auto _ : state) {
        long sum = 0;
        for (const CString& k : probes)
            sum += m.findNode(k)->value;
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

void BM_MapFindString_StdMap(benchmark::State& state)
{
    const auto& keys = names(static_cast<int>(state.range(0)));
    std::map<std::string, int> m;
    for (const std::string& k : keys)
        m[k] = 1;
    for (auto _ : state) {
        long sum = 0;
        for (const std::string& k : keys)
            sum += m.find(k)->second;
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

// Appending: both containers stand on the same footing. Each is a local whose address
// escapes (benchmark::DoNotOptimize(&container)) before the first append and after the
// last, so the compiler keeps both in memory and can hoist nothing of either out of the
// loop; otherwise the ratio depends on how it happens to place the two in this file.
//
// CArray keeps its first items inline (32 bytes: 8 ints or 4 pointers); std::vector has no
// inline storage. Up to that count (the 3-item case) CArray against std::vector is inline
// storage (no allocation at all) against one allocation, not one way of appending against
// another: the label says so. The like-for-like reference there is boost's small_vector with
// the same inline room (BM_ArrayAppend_SmallVector, built when boost is installed). Beyond
// the inline count all of them grow on the heap.
template<class Container, class Append>
void appendItems(benchmark::State& state, Append append)
{
    const int n = static_cast<int>(state.range(0));
    for (auto _ : state) {
        Container c;
        benchmark::DoNotOptimize(&c);
        for (int i = 0; i < n; ++i)
            append(c, i);
        benchmark::DoNotOptimize(&c);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * n);
}

template<class T>
void labelInline(benchmark::State& state)
{
    using Storage = typename CArray<T>::Storage;
    if (state.range(0) <= Storage::InlineCount)
        state.SetLabel("inline storage: CArray and small_vector have it, std::vector has none");
}

void BM_ArrayAppend_CArray(benchmark::State& state)
{
    labelInline<int>(state);
    appendItems<CArray<int>>(state, [](CArray<int>& a, int i) { a.add(i); });
}

void BM_ArrayAppend_StdVector(benchmark::State& state)
{
    labelInline<int>(state);
    appendItems<std::vector<int>>(state, [](std::vector<int>& v, int i) { v.push_back(i); });
}

#ifdef LUMO_BENCH_HAVE_SMALL_VECTOR
void BM_ArrayAppend_SmallVector(benchmark::State& state)
{
    labelInline<int>(state);
    using SmallVector = boost::container::small_vector<int, CArray<int>::Storage::InlineCount>;
    appendItems<SmallVector>(state, [](SmallVector& v, int i) { v.push_back(i); });
}
#endif

void BM_ArrayAppendPointers_CArray(benchmark::State& state)
{
    appendItems<CArray<void*>>(state, [](CArray<void*>& a, int) { a.add(static_cast<void*>(&a)); });
}

void BM_ArrayAppendPointers_StdVector(benchmark::State& state)
{
    appendItems<std::vector<void*>>(state, [](std::vector<void*>& v, int) { v.push_back(static_cast<void*>(&v)); });
}

} // namespace

BENCHMARK(BM_MapInsert_CMap)->Arg(64)->Arg(4096)->Arg(100000);
BENCHMARK(BM_MapInsert_StdMap)->Arg(64)->Arg(4096)->Arg(100000);
BENCHMARK(BM_MapFind_CMap)->Arg(64)->Arg(4096)->Arg(100000);
BENCHMARK(BM_MapFind_StdMap)->Arg(64)->Arg(4096)->Arg(100000);
BENCHMARK(BM_MapInsertErase_CMap)->Arg(64)->Arg(4096);
BENCHMARK(BM_MapInsertErase_StdMap)->Arg(64)->Arg(4096);
BENCHMARK(BM_MapIterate_CMap)->Arg(4096);
BENCHMARK(BM_MapIterate_StdMap)->Arg(4096);
BENCHMARK(BM_MapFindString_CMap)->Arg(64)->Arg(4096);
BENCHMARK(BM_MapFindString_StdMap)->Arg(64)->Arg(4096);
BENCHMARK(BM_ArrayAppend_CArray)->Arg(3)->Arg(16)->Arg(1000)->Arg(100000);
BENCHMARK(BM_ArrayAppend_StdVector)->Arg(3)->Arg(16)->Arg(1000)->Arg(100000);
#ifdef LUMO_BENCH_HAVE_SMALL_VECTOR
BENCHMARK(BM_ArrayAppend_SmallVector)->Arg(3)->Arg(16)->Arg(1000)->Arg(100000);
#endif
BENCHMARK(BM_ArrayAppendPointers_CArray)->Arg(1000);
BENCHMARK(BM_ArrayAppendPointers_StdVector)->Arg(1000);
