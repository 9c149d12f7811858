// The recycled store of spectrum bins: the sizes it serves, stock made only by refill up to
// what is wanted, blocks coming back, surplus freed, records that give their bins back, and
// an audio-side taker running against a refilling thread.
#include "CAudioVizBinPool.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

namespace lumo {
namespace {

TEST(AudioVizBinPool, ServesTheBinCountsOfFrames64To65536)
{
    const struct {
        int bins, index;
        bool large;
    } cases[] = {
        { 33, 0, false },    { 65, 1, false },     { 257, 3, false },    { 513, 4, true },   { 1025, 5, true },
        { 32769, 10, true }, { 17, -1, false },    { 65537, -1, true },  { 1024, -1, true }, { 0, -1, false },
        { -5, -1, false },   { 1026, -1, true },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.bins);
        EXPECT_EQ(CAudioVizBinPool::sizeIndexOf(c.bins), c.index);
        EXPECT_EQ(CAudioVizBinPool::isLarge(c.bins), c.large);
    }
}

TEST(AudioVizBinPool, StockComesOnlyFromRefillAndSurplusGoes)
{
    CAudioVizBinPool pool;
    EXPECT_EQ(pool.takeBins(1025), nullptr);
    pool.reserve(1025, 3);
    EXPECT_EQ(pool.takeBins(1025), nullptr) << "reserving makes nothing";
    pool.refill();
    EXPECT_EQ(pool.spare(1025), 3);
    EXPECT_EQ(pool.spare(2049), 0);

    std::vector<double*> taken;
    while (double* bins = pool.takeBins(1025)) {
        bins[0] = 1.0;
        bins[1024] = 2.0;
        taken.push_back(bins);
    }
    ASSERT_EQ(taken.size(), 3u);
    EXPECT_EQ(pool.takeBins(2049), nullptr) << "a size is never served from another's list";
    EXPECT_EQ(pool.takeBins(1000), nullptr);
    pool.refill();
    EXPECT_EQ(pool.spare(1025), 3);
    for (double* bins : taken)
        pool.recycleBins(bins, 1025);
    EXPECT_EQ(pool.spare(1025), 6);
    // Twice the wanted stock stays; beyond that, and once nothing is wanted, blocks are freed.
    pool.refill();
    EXPECT_EQ(pool.spare(1025), 6);
    pool.reserve(1025, -2);
    pool.refill();
    EXPECT_EQ(pool.spare(1025), 2);
    pool.reserve(1025, -1);
    pool.refill();
    EXPECT_EQ(pool.spare(1025), 0);
    EXPECT_EQ(pool.wanted(1025), 0);
}

TEST(AudioVizBinPool, ARecordGivesItsBinsBackWhenDeleted)
{
    CAudioVizBinPool pool;
    pool.reserve(2049, 1);
    pool.refill();
    auto* record = new CAudioVizDataSpectrum;
    double* bins = pool.takeBins(2049);
    ASSERT_NE(bins, nullptr);
    record->adoptBins(bins, 2049, 2049, &pool);
    EXPECT_EQ(pool.spare(2049), 0);
    delete record;
    EXPECT_EQ(pool.spare(2049), 1);
    EXPECT_EQ(pool.takeBins(2049), bins);
    pool.recycleBins(bins, 2049);
    pool.reserve(2049, -1);
}


TEST(AudioVizBinPoolThreads, ATakerAndARefillerShareTheListsWithoutLosingABlock)
{
    CAudioVizBinPool pool;
    pool.reserve(4097, 4);
    pool.refill();
    std::atomic<bool> done{ false };
    long taken = 0;
    bool intact = true;
    std::thread taker([&] {
        // Takes up to three blocks at a time, writes them whole and gives them back.
        for (int round = 0; round < 20000; ++round) {
            double* held[3] = {};
            for (double*& bins : held) {
                bins = pool.takeBins(4097);
                if (bins != nullptr) {
                    bins[0] = round;
                    bins[4096] = -round;
                    ++taken;
                }
            }
            for (double* bins : held) {
                if (bins != nullptr) {
                    intact = intact && bins[0] == round && bins[4096] == -round;
                    pool.recycleBins(bins, 4097);
                }
            }
        }
        done = true;
    });
    while (!done)
        pool.refill();
    taker.join();
    EXPECT_TRUE(intact);
    EXPECT_GT(taken, 0);
    pool.refill();
    EXPECT_GE(pool.spare(4097), 4);
    EXPECT_LE(pool.spare(4097), 8);
    pool.reserve(4097, -4);
    pool.refill();
    EXPECT_EQ(pool.spare(4097), 0);
}

} // namespace
} // namespace lumo
