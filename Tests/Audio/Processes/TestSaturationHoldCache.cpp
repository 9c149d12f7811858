// The saturation update's hold cache: a setting is found only with every value it is keyed by the
// same, bit for bit, the last Entries settings stored are found, and readers and writers on
// several threads only ever find what was stored for the key they ask for.
#include "CSaturationHoldCache.h"

#include <gtest/gtest.h>

#include <atomic>
#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <thread>
#include <vector>

namespace lumo {
namespace {

using CKey = std::vector<double>;
using CHolds = CSaturationHoldCache::CHolds;

CKey keyOf(double seed)
{
    CKey k(CSaturationHoldCache::KeyValues);
    for (int i = 0; i < CSaturationHoldCache::KeyValues; ++i)
        k[static_cast<size_t>(i)] = seed + 0.25 * i;
    return k;
}

// Holds that tell which key they were stored for.
CHolds holdsOf(double seed) { return { seed, -2.0 * seed, 1.0 + seed, 3.0 * seed }; }

bool sameHolds(const CHolds& a, const CHolds& b)
{
    return std::bit_cast<uint64_t>(a.bias) == std::bit_cast<uint64_t>(b.bias)
        && std::bit_cast<uint64_t>(a.makeup) == std::bit_cast<uint64_t>(b.makeup)
        && std::bit_cast<uint64_t>(a.outputGain) == std::bit_cast<uint64_t>(b.outputGain)
        && std::bit_cast<uint64_t>(a.detectorGain) == std::bit_cast<uint64_t>(b.detectorGain);
}

TEST(SaturationHoldCache, FindsASettingOnlyWithEveryValueTheSameBitForBit)
{
    CSaturationHoldCache cache;
    CHolds found;
    const CKey key = keyOf(1.0);
    EXPECT_FALSE(cache.find(key.data(), found)) << "an empty cache";
    cache.store(key.data(), holdsOf(1.0));
    ASSERT_TRUE(cache.find(key.data(), found));
    EXPECT_TRUE(sameHolds(found, holdsOf(1.0)));

    // Each value moved by one unit in the last place, to -0 from 0, and to NaN: not found.
    for (int i = 0; i < CSaturationHoldCache::KeyValues; ++i) {
        for (const double other : { std::nextafter(key[static_cast<size_t>(i)], 1e300),
                 std::nextafter(key[static_cast<size_t>(i)], -1e300), std::numeric_limits<double>::quiet_NaN() }) {
            CKey changed = key;
            changed[static_cast<size_t>(i)] = other;
            CHolds untouched = holdsOf(9.0);
            EXPECT_FALSE(cache.find(changed.data(), untouched)) << "value " << i << " as " << other;
            EXPECT_TRUE(sameHolds(untouched, holdsOf(9.0))) << "a miss leaves the holds as they were";
        }
    }
    CKey zero(CSaturationHoldCache::KeyValues, 0.0), negativeZero(CSaturationHoldCache::KeyValues, 0.0);
    negativeZero[3] = -0.0;
    cache.store(zero.data(), holdsOf(0.5));
    EXPECT_FALSE(cache.find(negativeZero.data(), found));
    // A NaN stored is found as the same NaN, whose update gives the same results again.
    CKey nan = keyOf(2.0);
    nan[4] = std::numeric_limits<double>::quiet_NaN();
    cache.store(nan.data(), holdsOf(2.0));
    ASSERT_TRUE(cache.find(nan.data(), found));
    EXPECT_TRUE(sameHolds(found, holdsOf(2.0)));
}

TEST(SaturationHoldCache, KeepsTheLastSettingsStoredAndForgetsAllOnClear)
{
    CSaturationHoldCache cache;
    const int stored = 3 * CSaturationHoldCache::Entries + 1;
    for (int i = 0; i < stored; ++i)
        cache.store(keyOf(i).data(), holdsOf(i));
    CHolds found;
    for (int i = 0; i < stored; ++i) {
        const bool kept = i >= stored - CSaturationHoldCache::Entries;
        ASSERT_EQ(cache.find(keyOf(i).data(), found), kept) << "setting " << i;
        if (kept) {
            EXPECT_TRUE(sameHolds(found, holdsOf(i))) << "setting " << i;
        }
    }
    cache.clear();
    for (int i = 0; i < stored; ++i)
        EXPECT_FALSE(cache.find(keyOf(i).data(), found)) << "setting " << i << " after clear";
    cache.store(keyOf(1.0).data(), holdsOf(1.0));
    EXPECT_TRUE(cache.find(keyOf(1.0).data(), found)) << "stored again after clear";
}

TEST(SaturationHoldCacheThreads, ReadersAndWritersOnSeveralThreadsFindOnlyWhatWasStoredForTheirKey)
{
    CSaturationHoldCache cache;
    // More settings than entries, asked for in an order of each thread's own, so that entries are
    // found, replaced and written by two threads at once.
    constexpr int Threads = 4, Rounds = 20000, Keys = CSaturationHoldCache::Entries + 4;
    std::atomic<int> wrong { 0 }, hits { 0 };
    std::vector<std::thread> threads;
    for (int t = 0; t < Threads; ++t)
        threads.emplace_back([&, t] {
            uint32_t state = 12345u + 977u * static_cast<uint32_t>(t);
            for (int r = 0; r < Rounds; ++r) {
                state = state * 1664525u + 1013904223u;
                const double seed = (state >> 8) % Keys;
                const CKey key = keyOf(seed);
                CHolds found;
                if (cache.find(key.data(), found)) {
                    hits.fetch_add(1, std::memory_order_relaxed);
                    if (!sameHolds(found, holdsOf(seed)))
                        wrong.fetch_add(1, std::memory_order_relaxed);
                } else
                    cache.store(key.data(), holdsOf(seed));
            }
        });
    for (std::thread& t : threads)
        t.join();
    EXPECT_EQ(wrong.load(), 0);
    EXPECT_GT(hits.load(), 0) << "the threads shared settings, some of which were kept";
}

} // namespace
} // namespace lumo
