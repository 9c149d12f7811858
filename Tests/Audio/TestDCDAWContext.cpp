// The execution context: pools by number, the filter workspace, kernel records and the order of
// tear-down.
#include "CDCDAWContext.h"

#include "AllocationCounter.h"

#include <gtest/gtest.h>

namespace lumo {
namespace {

using testsupport::AllocationCounter;

TEST(DCDAWContext, PoolIsMadeOnFirstRequestOnly)
{
    CDCDAWContext context;
    EXPECT_EQ(context.getBlockManagerSlotCount(), 0);
    // Asking for index 3 on a fresh context grows the slot table to 4 entries (index + 1) but
    // makes only that one pool; slots 0 to 2 stay empty.
    CDSPBlockManager* pool3 = context.getBlockManager(3);
    ASSERT_NE(pool3, nullptr);
    EXPECT_EQ(context.getBlockManagerSlotCount(), 4);
    for (int i = 0; i < 3; ++i)
        EXPECT_FALSE(context.hasBlockManager(i)) << i;
    EXPECT_TRUE(context.hasBlockManager(3));
    EXPECT_EQ(context.getBlockManager(3), pool3);

    // Slot 0 already exists, so this request fills it without growing the table, and the pointer
    // handed out earlier for pool 3 must stay valid.
    CDSPBlockManager* pool0 = context.getBlockManager(0);
    EXPECT_NE(pool0, pool3);
    EXPECT_EQ(context.getBlockManagerSlotCount(), 4);
    EXPECT_EQ(context.getBlockManager(3), pool3);
    // A negative index yields null and must leave the table at its size.
    EXPECT_EQ(context.getBlockManager(-1), nullptr);
    EXPECT_EQ(context.getBlockManagerSlotCount(), 4);
}

TEST(DCDAWContext, OneFilterWorkspacePerContext)
{
    // The second context tells a workspace kept per context from one shared by the whole process.
    CDCDAWContext context, other;
    cptr<CDCDAWFilterWorkspace*> first, second, foreign;
    context.getWorkspace(first);
    context.getWorkspace(second);
    other.getWorkspace(foreign);
    ASSERT_NE(first.get(), nullptr);
    EXPECT_EQ(first.get(), second.get());
    EXPECT_NE(first.get(), foreign.get());
    EXPECT_EQ(first->owner, &context);
    EXPECT_EQ(foreign->owner, &other);
    EXPECT_TRUE(first->descriptors.isEmpty());
    EXPECT_EQ(CDCDAWFilterWorkspace::WorkspaceKind, 65535);

    // A descriptor filled by the first user is found filled by the next.
    static const CDCDAWFunction kernel = { [](const CDCDAWSchedule&) {}, 3, 1, "DCDAW_test" };
    // Indexing makes entry 7 in a container that was empty, and the reference writes into it in
    // place; the lookup through the other pointer then has to find the same entry.
    CDCDAWFilterWorkspace::CFilterDescr& d = first->descriptors[7];
    d.processFunction = &kernel;
    d.stateBytes = 64;
    EXPECT_EQ(second->descriptors.find(7).value().processFunction, &kernel);
}

// Kernels of the tests: out = in * value over count samples, recording what the run saw.
struct Seen {
    int outCount = 0;
    int inCount = 0;
    bool dataMatches = false;
};
// A kernel gets nothing but the record, so what it saw leaves through this global. The test resets
// it before the run it looks at.
Seen gSeen;

void scaleKernel(const CDCDAWSchedule& s)
{
    // Counts are read inside the kernel because the references held by the record exist only while
    // it is scheduled.
    gSeen.outCount = s.blocks[0].refCount();
    gSeen.inCount = s.blocks[1].refCount();
    gSeen.dataMatches = s.data[0] == s.blocks[0].data() && s.data[1] == s.blocks[1].data();
    for (int i = 0; i < s.count; ++i)
        s.data[0][i] = s.data[1][i] * s.value;
}

void sumKernel(const CDCDAWSchedule& s)
{
    for (int i = 0; i < s.count; ++i)
        s.data[0][i] = s.data[1][i] + s.data[2][i];
}

const CDCDAWFunction ScaleFunction = { scaleKernel, 2, 1, "DCDAW_testscale" };
const CDCDAWFunction SumFunction = { sumKernel, 3, 1, "DCDAW_testsum" };

TEST(DCDAWContext, ScheduledKernelLeavesCountsAsTheyWere)
{
    CDCDAWContext context;
    CDSPBlockManager* pool = context.getBlockManager(0);
    dspblk out = pool->allocSamples(8);
    dspblk in = pool->allocSamples(8);
    in.addRef(); // a second holder of the input
    for (int i = 0; i < 8; ++i)
        in.data()[i] = i;

    EXPECT_EQ(context.getIdleScheduleCount(), 0);
    gSeen = Seen();
    context.scheduleFunctionVal1w1r(ScaleFunction, 8, 0.5, out, in);
    // One reference more than outside the run: the output goes from 1 to 2, and the input, which
    // has two holders, from 2 to 3. Afterwards both must be back, or blocks would leak or be freed
    // too early.
    EXPECT_EQ(gSeen.outCount, 2);
    EXPECT_EQ(gSeen.inCount, 3);
    EXPECT_TRUE(gSeen.dataMatches);
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(out.data()[i], i * 0.5) << i;
    EXPECT_EQ(out.refCount(), 1);
    EXPECT_EQ(in.refCount(), 2);
    EXPECT_EQ(context.getIdleScheduleCount(), 1);

    // The record is reused.
    context.scheduleFunctionVal1w1r(ScaleFunction, 8, 2.0, out, in);
    EXPECT_EQ(context.getIdleScheduleCount(), 1);
    EXPECT_EQ(out.data()[7], 14.0);

    // A release clears the handle it is called on: each holder gives up its own.
    dspblk secondHolder = in;
    // The count is 2 because of the addRef above, so two releases through two handles are needed
    // to bring it to zero.
    secondHolder.release();
    in.release();
    out.release();
}

TEST(DCDAWContext, FilledRecordRunsAndSetsItsCompletionFlags)
{
    CDCDAWContext context;
    CDSPBlockManager* pool = context.getBlockManager(0);
    CDSPBlockRef blocks[3];
    for (CDSPBlockRef& b : blocks)
        b.allocSamples(pool, 4);
    for (int i = 0; i < 4; ++i) {
        blocks[1].data()[i] = i;
        blocks[2].data()[i] = 10 * i;
    }
    unsigned char done = 0;
    // One flag is given and the other pointer is null, so the run has to accept a hook that is
    // only partly filled.
    CDCDAWCompletionHook hook = { { &done, nullptr } };
    CDCDAWSchedule* s = context.takeSchedule(SumFunction, 4, 0.0);
    EXPECT_EQ(s->completionHook, nullptr);
    // Block order is the kernel's argument order: 0 is the sum, 1 and 2 are the addends.
    for (int i = 0; i < 3; ++i)
        s->setBlock(i, blocks[i].get());
    s->completionHook = &hook;
    context.runSchedule(s);
    EXPECT_EQ(done, 1);
    // The record goes back to the idle list and will be reused, so it must not keep the pointer to
    // this local hook. The sum checked next is 3 + 30 = 33.
    EXPECT_EQ(s->completionHook, nullptr);
    EXPECT_EQ(blocks[0].data()[3], 33.0);
    for (CDSPBlockRef& b : blocks)
        EXPECT_EQ(b.get().refCount(), 1);
    EXPECT_EQ(context.getIdleScheduleCount(), 1);
}

TEST(DCDAWContext, TearDownFreesPoolsWorkspacesAndRecords)
{
    // Run under the sanitizer build: everything the context made is freed, nothing twice.
    auto* context = new CDCDAWContext;
    // Pools 2 and 0 leave slot 1 empty, so tear-down has to cope with a gap in the table.
    for (int index : { 2, 0 }) {
        CDSPBlockManager* pool = context->getBlockManager(index);
        for (int bytes : { 100, 5000, 40000 }) {
            dspblk b = pool->alloc(bytes);
            b.release();
        }
    }
    cptr<CDCDAWFilterWorkspace*> workspace;
    context->getWorkspace(workspace);
    workspace->descriptors[1].stateBytes = 16;
    // The two blocks of this record come from different pools.
    dspblk out = context->getBlockManager(0)->allocSamples(4);
    dspblk in = context->getBlockManager(2)->allocSamples(4);
    in.data()[0] = 1.0;
    context->scheduleFunctionVal1w1r(ScaleFunction, 1, 1.0, out, in);
    // Both blocks are given back while their pools still exist, since the delete below frees the
    // pools.
    out.release();
    in.release();
    delete context;
}

TEST(DCDAWContext, WarmContextRunsKernelsQuietly)
{
    LUMO_REQUIRE_ALLOCATION_COUNTER();
    CDCDAWContext context;
    auto block = [&] {
        CDSPBlockManager* pool = context.getBlockManager(0);
        cptr<CDCDAWFilterWorkspace*> workspace;
        context.getWorkspace(workspace);
        dspblk out = pool->allocSamples(512);
        dspblk in = pool->allocSamples(512);
        in.data()[0] = 1.0;
        context.scheduleFunctionVal1w1r(ScaleFunction, 512, 1.0, out, in);
        out.release();
        in.release();
    };
    // The first pass makes the pool, the workspace, the blocks and the record; the second,
    // identical pass is the one measured and must find all of them ready.
    block();
    AllocationCounter counter;
    block();
    const bool quiet = counter.isQuiet();
    EXPECT_TRUE(quiet) << counter.describe();
}

} // namespace
} // namespace lumo
