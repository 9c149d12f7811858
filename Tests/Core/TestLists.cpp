/*
 * Exercises two pools of reusable items: one links each item it hands out to the tail of a list,
 * the other hands items out and takes them back without a visible order. The tests compare
 * returned pointers with the addresses in the backing buffer, which pins down the hand-out order,
 * the growth by blocks and the null result of a full table. Small helpers turn a pointer into its
 * item number, read the values in list order and remove an item by value. Every test builds its
 * own list, so none depends on another.
 */
#include "CFreeItemList.h"
#include "CLinkedListTail.h"

#include <gtest/gtest.h>

#include <vector>

using namespace lumo;

namespace {

// The size of a graph node's delayed internal event.
struct CEvent {
    CEvent* next;
    int value;
    double when;
};
// An 8-byte pointer, a 4-byte int, 4 bytes of padding and an 8-byte double. The 768-byte block
// expected further down is 32 times this size.
static_assert(sizeof(CEvent) == 24);

struct CSubscriber {
    CSubscriber* next;
    int value;
};

// The smallest possible item, to reach the table limit with little memory.
struct CLink {
    CLink* next;
};

using CEventList = CLinkedListTail<CEvent>;

// The item number of a pointer handed out by the list.
int numberOf(CEventList& list, const CEvent* e)
{
    // The search covers the whole capacity, including items not handed out, and compares addresses
    // rather than values. A null pointer matches no item and gives -1.
    auto& store = list.getBuffer();
    for (int n = 0; n < store.getItemCapacity(); ++n)
        if (&store[n] == e)
            return n;
    return -1;
}

std::vector<int> valuesOf(const CEventList& list)
{
    std::vector<int> v;
    for (const CEvent* e = list.getHead(); e != nullptr; e = e->next)
        v.push_back(e->value);
    return v;
}

// Walks from the head and removes the item holding value, as the graph node does.
void removeValue(CEventList& list, int value)
{
    // The links run one way, so removal needs the item before; prev stays null when the match is
    // the head. The walk stops at the first match because a removed item's link can't be followed
    // any more. A value not in the list changes nothing.
    CEvent* prev = nullptr;
    for (CEvent* e = list.getHead(); e != nullptr; prev = e, e = e->next)
        if (e->value == value) {
            list.removeItem(prev, e);
            return;
        }
}

} // namespace

TEST(LinkedListTailTest, ItemsAreHandedOutFromTheHighestNumberOfEachNewBlock)
{
    struct Step {
        int call;
        int item;
        int blocks;
    };
    // Call c gets item 32b + 31 - (c - 1) % 32, where b = (c - 1) / 32. Call 34 has b = 1 and gets
    // 32 + 31 - 1 = 62; call 65 opens the third block and gets 64 + 31 = 95.
    const Step steps[] = {{1, 31, 1}, {2, 30, 1}, {3, 29, 1}, {32, 0, 1}, {33, 63, 2}, {34, 62, 2}, {64, 32, 2}, {65, 95, 3}};
    CEventList list;
    EXPECT_EQ(list.getBuffer().getBlockCount(), 0);
    int call = 0;
    for (const Step& s : steps) {
        CEvent* e = nullptr;
        // The count carries on from the previous step, so the calls in the table must ascend.
        // After the loop e is the item of call number s.call.
        while (call < s.call) {
            e = list.allocateItem();
            ASSERT_NE(e, nullptr);
            // The value is the zero-based call number: the first item holds 0, and after the 65
            // calls the list must read 0 to 64.
            e->value = call++;
        }
        SCOPED_TRACE(s.call);
        EXPECT_EQ(numberOf(list, e), s.item);
        EXPECT_EQ(list.getBuffer().getBlockCount(), s.blocks);
        EXPECT_EQ(list.getBuffer().getItemCapacity(), 32 * s.blocks);
        EXPECT_EQ(list.getTail(), e);
        EXPECT_EQ(e->next, nullptr);
    }
    // Blocks are one allocation of 32 items each: 768 bytes for a 24-byte event.
    EXPECT_EQ(CMemoryBlockPoolAllocator::tagOf(&list.getBuffer()[0]), CMemoryBlockPoolAllocator::sizeClass(768));
    std::vector<int> expected;
    for (int i = 0; i < call; ++i)
        expected.push_back(i);
    EXPECT_EQ(valuesOf(list), expected);
}

TEST(LinkedListTailTest, RemovingKeepsTheOrderAndMovesTheTail)
{
    CEventList list;
    for (int i = 0; i < 5; ++i)
        list.allocateItem()->value = i;
    removeValue(list, 2); // middle
    EXPECT_EQ(valuesOf(list), (std::vector<int>{0, 1, 3, 4}));
    // The tail has to fall back to the item before it; otherwise the next allocation would be
    // linked behind a removed item.
    removeValue(list, 4); // tail
    EXPECT_EQ(list.getTail()->value, 3);
    removeValue(list, 0); // head
    EXPECT_EQ(list.getHead()->value, 1);
    list.allocateItem()->value = 9; // appended after the new tail
    EXPECT_EQ(valuesOf(list), (std::vector<int>{1, 3, 9}));
    for (int v : {1, 3, 9})
        removeValue(list, v);
    EXPECT_TRUE(list.isEmpty());
    // A removed item is the next one handed out.
    CEvent* e = list.allocateItem();
    e->value = 7;
    // Allocating into an emptied list must set the head as well as the tail.
    EXPECT_EQ(list.getHead(), e);
    removeValue(list, 7);
    EXPECT_EQ(list.allocateItem(), e);
    EXPECT_EQ(list.getBuffer().getBlockCount(), 1);
}

TEST(LinkedListTailTest, AFullTableHandsOutNullUntilAnItemComesBack)
{
    CEventList list;
    std::vector<CEvent*> items;
    // The table is full at 32 blocks of 32 items, which is 1024.
    for (int i = 0; i < 1024; ++i) {
        CEvent* e = list.allocateItem();
        ASSERT_NE(e, nullptr) << i;
        e->value = i;
        items.push_back(e);
    }
    EXPECT_EQ(list.getBuffer().getBlockCount(), 32);
    // Asked twice, because a failed call must leave the list in a state where the next one fails
    // the same way.
    EXPECT_EQ(list.allocateItem(), nullptr);
    EXPECT_EQ(list.allocateItem(), nullptr);
    EXPECT_EQ(list.getBuffer().getBlockCount(), 32);
    EXPECT_EQ(list.getTail(), items.back()); // the list itself is unharmed
    EXPECT_EQ(valuesOf(list).size(), 1024u);
    // Values equal positions here, so 500 is the item at items[500], in the middle of the list.
    // Handed out again, it has the same address but now stands at the tail.
    removeValue(list, 500);
    CEvent* again = list.allocateItem();
    EXPECT_EQ(again, items[500]);
    EXPECT_EQ(list.getTail(), again);
}

TEST(FreeItemListTest, ItemsAreHandedOutFromBlocksThatDouble)
{
    struct Step {
        int call;
        int item;
        int blocks;
    };
    // Numbers start at 1 and block k holds items 2^k to 2^(k+1) - 1, handed out from the highest
    // down. Call 4 opens the block of items 4 to 7 and gets 7, call 7 gets 4, and call 8 opens the
    // next block with 15.
    const Step steps[] = {{1, 1, 1}, {2, 3, 2}, {3, 2, 2}, {4, 7, 3}, {5, 6, 3}, {7, 4, 3}, {8, 15, 4}, {16, 31, 5}};
    CFreeItemList<CSubscriber> list;
    int call = 0;
    for (const Step& s : steps) {
        CSubscriber* item = nullptr;
        while (call < s.call) {
            item = list.allocateItem();
            ASSERT_NE(item, nullptr);
            ++call;
        }
        SCOPED_TRACE(s.call);
        int number = -1;
        for (int n = 1; n <= list.getBuffer().getLastIndex(); ++n)
            if (&list.getBuffer()[n] == item)
                number = n;
        EXPECT_EQ(number, s.item);
        EXPECT_EQ(list.getBuffer().getBlockCount(), s.blocks);
        // The blocks add up to one less than a power of two: three blocks hold 1 + 2 + 4 = 7
        // items.
        EXPECT_EQ(list.getBuffer().getLastIndex(), (1 << s.blocks) - 1);
    }
    // Block k is one allocation of 2^k items.
    EXPECT_EQ(CMemoryBlockPoolAllocator::tagOf(&list.getBuffer()[8]), CMemoryBlockPoolAllocator::sizeClass(8 * sizeof(CSubscriber)));
}

TEST(FreeItemListTest, AGivenBackItemIsTakenNext)
{
    CFreeItemList<CSubscriber> list;
    CSubscriber* a = list.allocateItem();
    CSubscriber* b = list.allocateItem();
    // Freed as a, then b, they come back as b, then a: the last one returned is the first one
    // taken. The block count of 2 shows that no new block was opened for them.
    list.freeItem(a);
    list.freeItem(b);
    EXPECT_EQ(list.allocateItem(), b);
    EXPECT_EQ(list.allocateItem(), a);
    EXPECT_EQ(list.getBuffer().getBlockCount(), 2);
}

TEST(FreeItemListTest, ASmallTableHandsOutNullWhenFull)
{
    // Three blocks at most, so 1 + 2 + 4 = 7 items before the table is full.
    CFreeItemList<CSubscriber, CPyramidalBuffer<CSubscriber, 3>> list;
    std::vector<CSubscriber*> items;
    for (int i = 0; i < 7; ++i) {
        items.push_back(list.allocateItem());
        ASSERT_NE(items.back(), nullptr) << i;
    }
    EXPECT_EQ(list.allocateItem(), nullptr);
    EXPECT_EQ(list.getBuffer().getBlockCount(), 3);
    list.freeItem(items[2]);
    EXPECT_EQ(list.allocateItem(), items[2]);
    EXPECT_EQ(list.allocateItem(), nullptr);
}

TEST(FreeItemListTest, TheFullTwentyFourBlockTableHandsOutNullPastItsLastItem)
{
    CFreeItemList<CLink> list;
    // 24 blocks hold 2^24 - 1 = 16777215 items. With 8-byte links that is about 128 MiB.
    const int limit = (1 << 24) - 1;
    CLink* last = nullptr;
    for (int i = 0; i < limit; ++i) {
        last = list.allocateItem();
        if (last == nullptr) {
            FAIL() << "null after " << i << " items";
            return;
        }
    }
    EXPECT_EQ(list.getBuffer().getBlockCount(), 24);
    EXPECT_EQ(list.getBuffer().getLastIndex(), limit);
    EXPECT_EQ(last, &list.getBuffer()[1 << 23]); // the lowest item of the last block comes last
    EXPECT_EQ(list.allocateItem(), nullptr);
    EXPECT_EQ(list.getBuffer().getBlockCount(), 24);
    // One returned item makes room for exactly one allocation, even with no block left to open.
    list.freeItem(last);
    EXPECT_EQ(list.allocateItem(), last);
}
