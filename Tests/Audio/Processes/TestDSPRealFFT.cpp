// The real-FFT keeper: objects by order, LIFO reuse, refusals, and taking and giving back
// from several threads at once.
#include "CDSPRealFFT.h"

#include "CSyncKeeperNSC.h"

#include <gtest/gtest.h>

#include <atomic>
#include <set>
#include <thread>
#include <vector>

namespace lumo {
namespace {

TEST(DSPRealFFTKeeper, TwoUsersGetDistinctObjectsAndTheLastGivenBackComesFirst)
{
    CDSPRealFFTKeeper first, second;
    first.reset(CDSPRealFFTKeeper::acquire(11));
    second.reset(CDSPRealFFTKeeper::acquire(11));
    ASSERT_FALSE(first.isEmpty());
    ASSERT_FALSE(second.isEmpty());
    EXPECT_NE(first.get(), second.get());
    EXPECT_EQ(first->fftLen, 2048);
    EXPECT_EQ(second->fftLen, 2048);
    CDSPRealFFT* const last = second.get();
    first.reset();
    second.reset();
    CDSPRealFFTKeeper next;
    next.reset(CDSPRealFFTKeeper::acquire(11));
    EXPECT_EQ(next.get(), last);
}

TEST(DSPRealFFTKeeper, ObjectsHaveTheOrderAskedFor)
{
    // Spares of every order lie on the lists while each order is asked for.
    std::vector<CDSPRealFFT*> spares;
    for (int order = 0; order <= 16; ++order)
        spares.push_back(CDSPRealFFTKeeper::acquire(order));
    for (CDSPRealFFT* spare : spares)
        CDSPRealFFTKeeper::giveBack(spare);

    for (int order = 0; order <= 16; ++order) {
        CDSPRealFFTKeeper keeper;
        keeper.reset(CDSPRealFFTKeeper::acquire(order));
        ASSERT_FALSE(keeper.isEmpty()) << order;
        EXPECT_EQ(keeper->order, order);
        const int n = 1 << order;
        EXPECT_EQ(keeper->fftLen, n);
        EXPECT_EQ(keeper->scale, 1.0 / n);
        // The object transforms: forward then inverse multiplies by the length.
        std::vector<double> x(static_cast<size_t>(n)), y(static_cast<size_t>(n));
        for (int i = 0; i < n; ++i)
            x[static_cast<size_t>(i)] = (i * 7 % 13) - 6.0;
        keeper->forward(x.data(), y.data());
        keeper->inverse(y.data(), y.data());
        for (int i = 0; i < n; ++i)
            ASSERT_NEAR(y[static_cast<size_t>(i)] * keeper->scale, x[static_cast<size_t>(i)], 1e-12) << order << " " << i;
    }

    CDSPRealFFTKeeper order13;
    order13.reset(CDSPRealFFTKeeper::acquire(13));
    ASSERT_FALSE(order13.isEmpty());
    EXPECT_EQ(order13->fftLen, 8192);
    EXPECT_EQ(order13->scale, 0.0001220703125);
}

TEST(DSPRealFFTKeeper, OrdersWithoutObjectsGiveNull)
{
    // 27 to 30 have lists but the FFT layer stops at 26; the others have no list at all.
    for (int order : { -1, 27, 30, 31, 1000 })
        EXPECT_EQ(CDSPRealFFTKeeper::acquire(order), nullptr) << order;
    for (int order = 27; order < CDSPRealFFTKeeper::OrderCount; ++order)
        EXPECT_TRUE(CDSPRealFFTKeeper::FFTObjects[order].isEmpty()) << order;
}

TEST(DSPRealFFTKeeper, SeamStandsInForAFailedAllocation)
{
    CDSPRealFFTKeeper spare;
    spare.reset(CDSPRealFFTKeeper::acquire(9));
    spare.reset(); // a spare of order 9 is on the list
    CDSPRealFFTKeeper::SimulateNoObject = true;
    CDSPRealFFT* none = CDSPRealFFTKeeper::acquire(9);
    CDSPRealFFTKeeper::SimulateNoObject = false;
    EXPECT_EQ(none, nullptr);
    CDSPRealFFTKeeper again;
    again.reset(CDSPRealFFTKeeper::acquire(9));
    EXPECT_FALSE(again.isEmpty());
}

TEST(DSPRealFFTKeeper, ThreadsTakingAndGivingBackStayConsistent)
{
    const int orders[] = { 4, 6, 8 };
    std::atomic<int> wrongOrder{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&, t] {
            std::vector<double> frame(256);
            for (int i = 0; i < 500; ++i) {
                const int order = orders[(i + t) % 3];
                CDSPRealFFTKeeper keeper;
                keeper.reset(CDSPRealFFTKeeper::acquire(order));
                if (keeper.isEmpty() || keeper->order != order || keeper->fftLen != 1 << order) {
                    ++wrongOrder;
                    continue;
                }
                // The object is this thread's alone while held: transforming with it is safe.
                frame.assign(frame.size(), static_cast<double>(i));
                keeper->forward(frame.data(), frame.data());
            }
        });
    for (std::thread& t : threads)
        t.join();
    EXPECT_EQ(wrongOrder.load(), 0);

    // Every object lies on the list of its own order, once.
    CSyncKeeperNSC lock(CDSPRealFFTKeeper::StateSync.getMutex());
    std::set<const CDSPRealFFT*> seen;
    for (int order = 0; order < CDSPRealFFTKeeper::OrderCount; ++order)
        for (const CDSPRealFFT* o = CDSPRealFFTKeeper::FFTObjects[order].get(); o != nullptr; o = o->next.get()) {
            EXPECT_EQ(o->order, order);
            EXPECT_TRUE(seen.insert(o).second) << "object listed twice";
        }
    for (int order : orders) {
        int count = 0;
        for (const CDSPRealFFT* o = CDSPRealFFTKeeper::FFTObjects[order].get(); o != nullptr; o = o->next.get())
            ++count;
        EXPECT_GE(count, 1) << order;
    }
}

} // namespace
} // namespace lumo
