// Combination accumulator: sums, averages and maxima of 1 to 7 blocks against a left-to-right
// fold computed here, which blocks are fresh and which are shared, and reference counts that
// balance once the result is released.
#include "CModUtilBuf.h"

#include "AllocationCounter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <vector>

namespace lumo {
namespace {

using testsupport::AllocationCounter;

// 37 doubles make 296 bytes, the size from which the tests below derive the pool's size class.
constexpr int Length = 37;

enum class Mode { Sum, Avg, Max };

const char* modeName(Mode m)
{
    return m == Mode::Sum ? "sum" : m == Mode::Avg ? "avg" : "max";
}

// Source blocks from their own pool, so that the accumulator's pool shows only its own blocks.
struct Sources {
    // Declared before the handles, so it outlives them: the destructor body releases every block
    // while the pool still exists.
    CDSPBlockManager pool;
    std::vector<dspblk> blocks;

    Sources(int count, unsigned seed)
    {
        std::mt19937 rng(seed);
        std::uniform_real_distribution<double> d(-4.0, 4.0);
        for (int i = 0; i < count; ++i) {
            dspblk b = pool.allocSamples(Length);
            for (int j = 0; j < Length; ++j)
                b.data()[j] = d(rng);
            // Copying a handle takes no reference. The vector's copy stands for the block's single
            // reference, which the destructor gives back.
            blocks.push_back(b);
        }
    }
    ~Sources()
    {
        for (dspblk& b : blocks)
            b.release();
    }

    // Needs at least one source, since the fold starts from blocks[0].
    double expected(Mode m, int j) const
    {
        double r = blocks[0].data()[j];
        // Order matters because floating-point addition is not associative, and the results are
        // compared for exact equality.
        for (size_t i = 1; i < blocks.size(); ++i) {
            const double v = blocks[i].data()[j];
            r = m == Mode::Max ? std::max(r, v) : r + v;
        }
        // Multiplies by the reciprocal, as combine() does through finalizeMul; dividing by 3, for
        // instance, could round differently in the last bit.
        return m == Mode::Avg ? r * (1.0 / static_cast<double>(blocks.size())) : r;
    }
};

// The caller owns one reference to the returned block and must release it, unless the result is
// null.
dspblk combine(Mode m, CDSPBlockManager* pool, int length, const std::vector<dspblk>& blocks)
{
    if (m == Mode::Max) {
        CModUtilBuf<CModUtilMaxOp> acc(pool, length);
        for (dspblk b : blocks)
            acc.add(b);
        return acc.finalize();
    }
    CModUtilBuf<CModUtilSumOp> acc(pool, length);
    for (dspblk b : blocks)
        acc.add(b);
    // With no sources the factor is 1.0 / 0.0, infinity, yet the result is still expected to be
    // null.
    return m == Mode::Avg ? acc.finalizeMul(1.0 / static_cast<double>(blocks.size())) : acc.finalize();
}

struct FoldCase {
    Mode mode;
    int sources;
    // Read from the free list at the end, so a block given back and taken again counts once. A sum
    // of 5 uses two: one for the first four, one for that fold plus the fifth. An average of 4
    // also uses two, since the scaled result goes to a block other than the fold's.
    int freshBlocks; // blocks the accumulator took in all
    bool shared;     // the result is the single source's own block
};

TEST(ModUtilBuf, FoldsFourAtATimeAndSharesWhatPassesUnchanged)
{
    const FoldCase cases[] = {
        { Mode::Sum, 1, 0, true },  { Mode::Sum, 2, 1, false }, { Mode::Sum, 3, 1, false },
        { Mode::Sum, 4, 1, false }, { Mode::Sum, 5, 2, false }, { Mode::Sum, 7, 2, false },
        { Mode::Max, 1, 0, true },  { Mode::Max, 2, 1, false }, { Mode::Max, 3, 1, false },
        { Mode::Max, 4, 1, false }, { Mode::Max, 5, 2, false }, { Mode::Avg, 1, 1, false },
        { Mode::Avg, 2, 1, false }, { Mode::Avg, 3, 1, false }, { Mode::Avg, 4, 2, false },
        { Mode::Avg, 5, 2, false }, { Mode::Avg, 7, 2, false },
    };
    const int sizeClass = CDSPBlockManager::classOf(Length * 8);
    for (const FoldCase& c : cases) {
        SCOPED_TRACE(testing::Message() << modeName(c.mode) << " of " << c.sources);
        Sources src(c.sources, 100 + c.sources);
        // A new pool for each case, so its free count starts at zero and shows this combination
        // alone.
        CDSPBlockManager pool;
        dspblk r = combine(c.mode, &pool, Length, src.blocks);
        ASSERT_FALSE(r.isNull());
        // A shared block carries two references, the one held by src and the one held by the
        // result.
        EXPECT_EQ(r.refCount(), c.shared ? 2 : 1);
        EXPECT_EQ(r == src.blocks[0], c.shared);
        EXPECT_EQ(r.pool(), c.shared ? &src.pool : &pool);
        for (int j = 0; j < Length; ++j)
            ASSERT_EQ(r.data()[j], src.expected(c.mode, j)) << j;
        // Only the result is still out; intermediate folds went back.
        EXPECT_EQ(pool.freeCount(sizeClass), c.freshBlocks - (c.shared ? 0 : 1));
        // A fresh result returns to this pool: a sum of 5 goes from one free block to two. A
        // shared result only drops its extra reference, so the count here stays 0.
        r.release();
        EXPECT_EQ(pool.freeCount(sizeClass), c.freshBlocks);
        for (dspblk b : src.blocks)
            EXPECT_EQ(b.refCount(), 1);
    }
}

TEST(ModUtilBuf, PendingBlocksAreBorrowedUntilTheFourthFolds)
{
    Sources src(5, 7);
    CDSPBlockManager pool;
    // Destroyed before the pool and the sources, so the fold it still holds goes back to a pool
    // that exists.
    CModUtilBuf<CModUtilSumOp> acc(&pool, Length);
    for (int i = 0; i < 3; ++i) {
        acc.add(src.blocks[static_cast<size_t>(i)]);
        EXPECT_EQ(acc.getPendingCount(), i + 1);
        EXPECT_FALSE(acc.getOwnsFirst());
    }
    acc.add(src.blocks[3]);
    // The fold replaces the four sources as the first pending entry, which is why the count drops
    // from 4 to 1 and the first entry is now owned.
    EXPECT_EQ(acc.getPendingCount(), 1);
    EXPECT_TRUE(acc.getOwnsFirst());
    for (dspblk b : src.blocks)
        EXPECT_EQ(b.refCount(), 1) << "no reference taken to a source";
    acc.add(src.blocks[4]);
    EXPECT_EQ(acc.getPendingCount(), 2);
}

TEST(ModUtilBuf, AnUnfinishedCombinationGivesItsFoldBack)
{
    Sources src(4, 9);
    CDSPBlockManager pool;
    {
        CModUtilBuf<CModUtilMaxOp> acc(&pool, Length);
        for (dspblk b : src.blocks)
            acc.add(b);
        // The fourth add has folded, but the accumulator still holds that block, so nothing is
        // free until the scope ends.
        EXPECT_EQ(pool.freeCount(CDSPBlockManager::classOf(Length * 8)), 0);
    }
    EXPECT_EQ(pool.freeCount(CDSPBlockManager::classOf(Length * 8)), 1);
}

TEST(ModUtilBuf, NothingAddedOrAnEmptyLengthTakesNoBlock)
{
    CDSPBlockManager pool;
    for (Mode m : { Mode::Sum, Mode::Avg, Mode::Max }) {
        SCOPED_TRACE(modeName(m));
        EXPECT_TRUE(combine(m, &pool, Length, {}).isNull());
        Sources src(5, 11);
        // One source would otherwise be shared, two to four fit in one fold and five need a
        // second; a zero length must give null on each of these paths.
        for (int n = 1; n <= 5; ++n)
            EXPECT_TRUE(combine(m, &pool, 0, std::vector<dspblk>(src.blocks.begin(), src.blocks.begin() + n)).isNull())
                << n << " sources";
        // Checks all classes, because a block taken for a zero length could fall in another class
        // than the one for Length.
        for (int c = 0; c < CDSPBlockManager::ClassCount; ++c)
            EXPECT_EQ(pool.freeCount(c), 0) << "class " << c;
        for (dspblk b : src.blocks)
            EXPECT_EQ(b.refCount(), 1);
    }
}

TEST(ModUtilBuf, NoAllocationOrLockPerBlockAfterWarmUp)
{
    LUMO_REQUIRE_ALLOCATION_COUNTER();
    Sources src(6, 13);
    CDSPBlockManager pool;
    auto round = [&] {
        for (Mode m : { Mode::Sum, Mode::Avg, Mode::Max }) {
            // Six sources cover both steps: a fold at the fourth add, then a final one over that
            // fold and the last two.
            dspblk r = combine(m, &pool, Length, src.blocks);
            // Without this release the pool would have to supply new blocks in later rounds.
            r.release();
        }
    };
    // The first round fills the pool, so it must run before the counter is created.
    round();
    AllocationCounter counter;
    for (int i = 0; i < 50; ++i)
        round();
    EXPECT_TRUE(counter.isQuiet()) << counter.describe();
}

} // namespace
} // namespace lumo
