/*
 * Checks three array templates against exact expectations of capacity, item order, addresses and
 * object lifetime. CArray holds plain items without constructing them, CInitArray constructs items
 * in its own storage, and CStructArray keeps each item as a separate object behind a pointer. The
 * item types defined first write their constructions, copies, moves and destructions to the shared
 * Events list or count live objects in SelfAlive. Tests on the ArrayPolicyTest fixture start with
 * an empty list and read it with take(), which also empties it, so an expected sequence covers
 * just the steps since the previous call.
 */
#include "CArray.h"
#include "CInitArray.h"
#include "CString.h"
#include "CStructArray.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

#include <string>
#include <vector>

using namespace lumo;

namespace {

// An item of exactly the given size, for probing how many items of odd sizes fit inline.
template <int Size>
struct CBytes {
    unsigned char b[Size];
};

enum EColour { Red, Green };

// Records every construction, copy and destruction, so the policies' work can be compared
// with what they promise. Holds no pointer to itself, so its bytes may move.
std::vector<std::string> Events;

struct CTracked {
    int id;
    // The id -1 marks items made without a value, so they can be told apart in the log.
    CTracked() : id(-1) { Events.push_back("make"); }
    // Not explicit, so that add(1) can build the item straight from the number with no temporary.
    CTracked(int i) : id(i) { Events.push_back("make " + std::to_string(i)); }
    CTracked(const CTracked& o) : id(o.id) { Events.push_back("copy " + std::to_string(o.id)); }
    // Without assignment, an array that shifted or replaced items by assigning them would not
    // compile. It has to construct, destroy or move bytes.
    CTracked& operator=(const CTracked&) = delete;
    ~CTracked() { Events.push_back("drop " + std::to_string(id)); }
    bool operator==(int i) const { return id == i; }
};

} // namespace

// Allows CInitArray to move these items as bytes. The specialisation has to stand outside the
// unnamed namespace and before the array is first used with this type, or the general rule would
// already have been chosen.
template <>
struct lumo::IsBytewiseRelocatable<CTracked> : std::true_type {};

namespace {

// Points into itself, as a string with its text inline does: its bytes must not move. Records
// its moves, and counts the items alive.
int SelfAlive = 0;

struct CSelfRef {
    char text[8];
    // Points at this object's own text. After a plain byte move it would still point at the old
    // place.
    const char* data;
    CSelfRef() : CSelfRef(0) {}
    CSelfRef(int i) : text{}, data(text)
    {
        // The array was zero-filled, so one letter leaves a terminated string: 0 gives "a", 1
        // gives "b".
        text[0] = static_cast<char>('a' + i);
        ++SelfAlive;
    }
    // Copies the characters but leaves data at this object's own text; copying the pointer would
    // tie the new item to the old one.
    CSelfRef(const CSelfRef& o) : text{}, data(text)
    {
        std::memcpy(text, o.text, sizeof(text));
        ++SelfAlive;
        Events.push_back(std::string("copy ") + o.data);
    }
    CSelfRef(CSelfRef&& o) noexcept : text{}, data(text)
    {
        std::memcpy(text, o.text, sizeof(text));
        // Marks the source as emptied, so an array that went on reading a moved-from item would
        // show a dash in the texts compared. The source still counts as alive until it is
        // destroyed.
        o.text[0] = '-';
        ++SelfAlive;
        Events.push_back(std::string("move ") + data);
    }
    CSelfRef& operator=(const CSelfRef&) = delete;
    ~CSelfRef() { --SelfAlive; }
    bool isIntact() const { return data == text; }
};
// Guards the tests that depend on it: if the general rule took this type as movable by bytes, they
// would not exercise the move constructor.
static_assert(!lumo::IsBytewiseRelocatable<CSelfRef>::value);

// The same as a framework class, which lives in pool blocks.
struct CPooledTracked : CCheckedObject {
    int id = 0;
    // Makes the object larger than a pointer, and its last element shows whether a new item was
    // zeroed.
    int payload[5] = {};
    CPooledTracked() { Events.push_back("make"); }
    CPooledTracked(int i) : id(i) { Events.push_back("make " + std::to_string(i)); }
    // Takes over the id alone; the payload starts at zero again.
    CPooledTracked(const CPooledTracked& o) : CCheckedObject(), id(o.id) { Events.push_back("copy " + std::to_string(o.id)); }
    ~CPooledTracked() { Events.push_back("drop " + std::to_string(id)); }
    bool operator==(int i) const { return id == i; }
};

// No constructors at all, so its starting contents depend entirely on how the array creates it.
struct CRecord {
    int a;
    double b;
    void* c;
};

class ArrayPolicyTest : public ::testing::Test {
protected:
    // The list is global and also collects what earlier tests destroyed at their end, so it has to
    // be emptied first.
    void SetUp() override { Events.clear(); }
    std::vector<std::string> take()
    {
        std::vector<std::string> e;
        // Swapping hands the recorded events over and leaves an empty list in one step.
        e.swap(Events);
        return e;
    }
    using V = std::vector<std::string>;
};

template <class A>
std::vector<int> idsOf(const A& a)
{
    std::vector<int> ids;
    for (int i = 0; i < a.getCount(); ++i)
        ids.push_back(a[i].id);
    return ids;
}

} // namespace

TEST(ArrayTest, InlineCapacityDependsOnTheStorageItemSize)
{
    // The expected counts match 32 bytes divided by the item size, rounded up: 12-byte items give
    // 3, 24-byte items 2 and 40-byte items still 1. CStructArray stores pointers, so its count is
    // 4 whatever the item's size.
    EXPECT_EQ((CArray<void*>::Storage::InlineCount), 4);
    EXPECT_EQ((CArray<double>::Storage::InlineCount), 4);
    EXPECT_EQ((CArray<int>::Storage::InlineCount), 8);
    EXPECT_EQ((CArray<float>::Storage::InlineCount), 8);
    EXPECT_EQ((CArray<EColour>::Storage::InlineCount), 8);
    EXPECT_EQ((CArray<bool>::Storage::InlineCount), 32);
    EXPECT_EQ((CArray<CBytes<16>>::Storage::InlineCount), 2);
    EXPECT_EQ((CArray<CBytes<24>>::Storage::InlineCount), 2);
    EXPECT_EQ((CArray<CBytes<12>>::Storage::InlineCount), 3);
    EXPECT_EQ((CArray<CBytes<32>>::Storage::InlineCount), 1);
    EXPECT_EQ((CArray<CBytes<40>>::Storage::InlineCount), 1);
    EXPECT_EQ((CInitArray<CTracked>::Storage::InlineCount), 8);
    EXPECT_EQ((CStructArray<CBytes<200>>::Storage::InlineCount), 4);
    EXPECT_EQ((CStructArray<char>::Storage::InlineCount), 4);
}

TEST(ArrayTest, AppendGrowthIsTwiceTheCountPlusOne)
{
    struct Step {
        int items;
        int capacity;
        bool inlineArea;
    };
    // Each growth goes to 2 * count + 1: 0 to 1, 1 to 3, 3 to 7, 7 to 15. Four doubles fit inline,
    // so capacity 3 stays there and 7 needs a block.
    const Step doubles[] = {{1, 1, true}, {2, 3, true}, {3, 3, true}, {4, 7, false},
                            {7, 7, false}, {8, 15, false}, {16, 31, false}, {32, 63, false}};
    CArray<double> d;
    int added = 0;
    for (const Step& s : doubles) {
        // The counter runs on from step to step, so one array passes through all the sizes.
        while (added < s.items)
            d.add(static_cast<double>(added++));
        SCOPED_TRACE(s.items);
        EXPECT_EQ(d.getCapacity(), s.capacity);
        EXPECT_EQ(d.getBuffer().isInline(), s.inlineArea);
    }
    for (int i = 0; i < added; ++i)
        ASSERT_EQ(d[i], i); // items survive every move

    // With 32 inline places the bools stay inline up to capacity 31; the 32nd item asks for 63 and
    // moves them to a block.
    const Step bools[] = {{1, 1, true}, {2, 3, true}, {4, 7, true}, {8, 15, true},
                          {16, 31, true}, {31, 31, true}, {32, 63, false}};
    CArray<bool> b;
    added = 0;
    for (const Step& s : bools) {
        while (added < s.items)
            b.add((added++ % 3) == 0);
        SCOPED_TRACE(s.items);
        EXPECT_EQ(b.getCapacity(), s.capacity);
        EXPECT_EQ(b.getBuffer().isInline(), s.inlineArea);
    }
    for (int i = 0; i < added; ++i)
        ASSERT_EQ(b[i], (i % 3) == 0);

    CArray<double> one;
    one.add(1.0);
    one.add(2.0);
    one.add(3.0);
    one.add(4.0);
    // Adding the fourth item raised the capacity from 3 to 7, so the block must belong to the size
    // class of seven doubles, not of the four in use.
    EXPECT_EQ(CMemoryBlockPoolAllocator::tagOf(one.getItems()), CMemoryBlockPoolAllocator::sizeClass(7 * sizeof(double)));
}

TEST(ArrayTest, SizingGrowthFollowsCPlusHalfCPlusOne)
{
    struct Case {
        int n;
        int capacity;
    };
    // Growth repeats C + C/2 + 1 with integer division until the wanted count fits: 0, 1, 2, 4, 7,
    // 11, 17, 26, 40 and so on. A count of 5 therefore passes 4 and ends at 7, and 12 ends at 17.
    const Case cases[] = {{0, 0}, {1, 1}, {2, 2}, {3, 4}, {4, 4}, {5, 7}, {8, 11}, {12, 17}, {18, 26},
                          {27, 40}, {41, 61}, {62, 92}, {93, 139}, {140, 209}, {209, 209}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.n);
        CArray<int> a;
        a.setItemCount(c.n);
        EXPECT_EQ(a.getCount(), c.n);
        EXPECT_EQ(a.getCapacity(), c.capacity);
        // The sizing constructor has to follow the same rule as setItemCount on an empty array.
        CArray<int> sized(c.n);
        EXPECT_EQ(sized.getCapacity(), c.capacity);
    }
    CArray<int> a;
    a.setItemCount(10);
    EXPECT_EQ(a.getCapacity(), 11);
    a.setItemCount(3);
    EXPECT_EQ(a.getCapacity(), 11); // nothing lowers the capacity
    a.clear();
    EXPECT_EQ(a.getCapacity(), 11);
}

TEST(ArrayTest, AssignmentGrowsFromTheCurrentCapacityAndCopyIsExact)
{
    CArray<int> five;
    for (int i = 0; i < 5; ++i)
        five.add(i * 10);
    struct Case {
        int startCapacity;
        int capacity;
    };
    // For five items: 3 grows to 3 + 1 + 1 = 5, 2 goes over 4 to 7, 20 is already enough and
    // stays, and 0 goes over 1, 2 and 4 to 7.
    for (const Case c : {Case{3, 5}, Case{2, 7}, Case{20, 20}, Case{0, 7}}) {
        SCOPED_TRACE(c.startCapacity);
        CArray<int> a;
        if (c.startCapacity > 0)
            a.getBuffer().increaseCapacity(c.startCapacity);
        a = five;
        EXPECT_EQ(a.getCapacity(), c.capacity);
        ASSERT_EQ(a.getCount(), 5);
        for (int i = 0; i < 5; ++i)
            EXPECT_EQ(a[i], i * 10);
    }
    CArray<int> copy(five);
    // The copy constructor takes exactly the count and skips the growth steps, unlike assignment
    // to an empty array, which ends at 7.
    EXPECT_EQ(copy.getCapacity(), 5);
    EXPECT_EQ(copy[4], 40);
    CArray<int> empty;
    CArray<int> emptyCopy(empty);
    EXPECT_EQ(emptyCopy.getCapacity(), 0);
    EXPECT_TRUE(emptyCopy.getBuffer().isInline());
}

TEST(ArrayTest, FindRemoveAndAddUniqueUseTheFirstEqualItem)
{
    CArray<int> a;
    EXPECT_EQ(a.find(3), -1);
    for (int v : {5, 3, 7, 3, 9})
        a.add(v);
    EXPECT_EQ(a.find(3), 1);
    EXPECT_EQ(a.find(4), -1);
    int& existing = a.addUnique(7);
    // The reference leads to the item already there, not to a new one.
    EXPECT_EQ(&existing, &a[2]);
    EXPECT_EQ(a.getCount(), 5);
    a.addUnique(11);
    EXPECT_EQ(a.getCount(), 6);
    EXPECT_EQ(a[5], 11);
    // Takes out the 3 at index 1; the later 3 stays and moves down one place.
    a.remove(3);
    EXPECT_EQ(std::vector<int>(a.begin(), a.end()), (std::vector<int>{5, 7, 3, 9, 11}));
    // Removing a value that is not there changes nothing.
    a.remove(42);
    EXPECT_EQ(a.getCount(), 5);

    int x = 0, y = 0;
    CArray<int*> pointers;
    pointers.add(&x);
    pointers.add(&y);
    // Both numbers are 0, so a match at index 1 proves that the addresses are compared and not
    // what they point to.
    EXPECT_EQ(pointers.find(&y), 1);
}

TEST(ArrayTest, InsertAndEraseShiftTheFollowingItems)
{
    CArray<int> a;
    a.add(1);
    a.add(2);
    a.add(3); // full at capacity 3
    // insert opens a place and returns a reference to it, to be filled by the caller. The array is
    // full, so this also grows it from 3 to 2 * 3 + 1 = 7.
    a.insert(0) = 0;
    EXPECT_EQ(a.getCapacity(), 7);
    a.insert(a.getCount()) = 4; // appends
    a.insert(2) = 99;
    EXPECT_EQ(std::vector<int>(a.begin(), a.end()), (std::vector<int>{0, 1, 99, 2, 3, 4}));
    // Each erase shifts the rest down, so the next index refers to the new order: 99 goes first,
    // then the leading 0, then the final 4.
    a.erase(2);
    a.erase(0);
    a.erase(a.getCount() - 1);
    EXPECT_EQ(std::vector<int>(a.begin(), a.end()), (std::vector<int>{1, 2, 3}));
}

TEST(ArrayTest, AddingAnItemOfTheArrayItselfSurvivesGrowth)
{
    CArray<CRecord> a;
    a.add(CRecord{1, 2.5, nullptr});
    // The argument refers to the array's own storage, which this very call replaces. The item has
    // to be read before the old place is given up.
    a.add(a[0]); // grows from 1 to 3 while reading item 0
    a.add(a[1]);
    a.add(a[2]); // grows from 3 to 7, out of the inline area
    ASSERT_EQ(a.getCount(), 4);
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(a[i].a, 1);
        EXPECT_EQ(a[i].b, 2.5);
    }
    // Not on the fixture, so the log is emptied by hand before and after.
    Events.clear();
    {
        CInitArray<CTracked> t;
        t.add(7);
        t.add(t[0]);
        t.add(t[0]);
        t.add(t[2]);
        EXPECT_EQ(idsOf(t), (std::vector<int>{7, 7, 7, 7}));
    }
    Events.clear();
}

TEST(ArrayTest, SelfAssignmentKeepsTheItems)
{
    CArray<int> a;
    for (int i = 0; i < 5; ++i)
        a.add(i);
    CArray<int>& same = a;
    // An assignment that first emptied the target would destroy its own source, so the array has
    // to notice that both sides are the same object.
    a = same;
    EXPECT_EQ(std::vector<int>(a.begin(), a.end()), (std::vector<int>{0, 1, 2, 3, 4}));

    Events.clear();
    CInitArray<CTracked> t;
    t.add(1);
    t.add(2);
    CStructArray<CTracked> s;
    s.add(3);
    CTracked* address = &s[0];
    // Drops the records of building the arrays, leaving room for events of the two assignments
    // alone.
    Events.clear();
    CInitArray<CTracked>& tSame = t;
    CStructArray<CTracked>& sSame = s;
    t = tSame;
    s = sSame;
    EXPECT_TRUE(Events.empty()); // nothing destroyed, nothing copied
    EXPECT_EQ(idsOf(t), (std::vector<int>{1, 2}));
    EXPECT_EQ(&s[0], address);
}

TEST_F(ArrayPolicyTest, InitArrayConstructsAndDestroysInPlaceLastFirst)
{
    {
        CInitArray<CTracked> a;
        a.add(1);
        a.add();
        a.add(CTracked(3)); // a temporary: made, copied in, dropped
        // A number is built in its place with one "make", while an existing object costs a copy as
        // well as its own life.
        EXPECT_EQ(take(), (V{"make 1", "make", "make 3", "copy 3", "drop 3"}));
        a.setItemCount(5);
        EXPECT_EQ(take(), (V{"make", "make"}));
        a.setItemCount(2);
        // Shrinking goes from the end: the two default items, then 3.
        EXPECT_EQ(take(), (V{"drop -1", "drop -1", "drop 3"}));
        a.insert(1);
        a[1].id = 9;
        a.erase(0);
        // After the insert the items are 1, 9, -1. Erasing the first drops just that one; the
        // others shift as bytes and leave no trace in the log.
        EXPECT_EQ(take(), (V{"make", "drop 1"}));
        EXPECT_EQ(idsOf(a), (std::vector<int>{9, -1}));
        CInitArray<CTracked> b(a);
        EXPECT_EQ(take(), (V{"copy 9", "copy -1"}));
        b.add(4);
        a = b;
        // The target drops its old items, last first, and then copies the source from first to
        // last. The leading "make 4" belongs to b.
        EXPECT_EQ(take(), (V{"make 4", "drop -1", "drop 9", "copy 9", "copy -1", "copy 4"}));
        a.clear();
        EXPECT_EQ(take(), (V{"drop 4", "drop -1", "drop 9"}));
    }
    EXPECT_EQ(take(), (V{"drop 4", "drop -1", "drop 9"})); // b's items, last first
}

TEST_F(ArrayPolicyTest, InitArrayItemsMoveAsBytesWhenTheStorageGrows)
{
    CInitArray<CTracked> a;
    for (int i = 0; i < 20; ++i)
        a.add(i);
    std::vector<std::string> expected;
    for (int i = 0; i < 20; ++i)
        expected.push_back("make " + std::to_string(i));
    EXPECT_EQ(take(), expected); // no copies and no drops while leaving the inline area
    for (int i = 0; i < 20; ++i)
        EXPECT_EQ(a[i].id, i);
}

// Items that point into themselves are moved by construction, never as bytes: when the storage
// grows (inline area and block), when items are inserted and erased, and when sizing.
TEST_F(ArrayPolicyTest, InitArrayMovesItemsThatPointIntoThemselvesOneByOne)
{
    // Checks each item's inner pointer while joining the texts, so an item moved as bytes is
    // caught even if its letter still looks right.
    auto texts = [](const CInitArray<CSelfRef>& a) {
        std::string t;
        for (int i = 0; i < a.getCount(); ++i) {
            EXPECT_TRUE(a[i].isIntact()) << i;
            t += a[i].data;
        }
        return t;
    };
    {
        CInitArray<CSelfRef> a;
        a.add(0);
        EXPECT_TRUE(a.getBuffer().isInline());
        a.add(1); // out of the inline area
        EXPECT_FALSE(a.getBuffer().isInline());
        EXPECT_EQ(take(), (V{"move a"}));
        for (int i = 2; i < 12; ++i)
            a.add(i); // through two reallocations of the block
        EXPECT_EQ(texts(a), "abcdefghijkl");
        EXPECT_EQ(take().size(), 3u + 7u); // every item moved at the growths from 3 and from 7
        // Traced on a to l: z goes in after a, erasing index 4 removes d, the insert at the end
        // makes a default "a", and erasing index 0 removes the first a. That leaves zbcefghijkla.
        a.insert(1).text[0] = 'z';
        a.erase(4);
        a.insert(a.getCount());
        a.erase(0);
        EXPECT_EQ(texts(a), "zbcefghijkla");
        a.setItemCount(40); // sizing growth
        // Shrinks far below the capacity, so the following copy deals with 3 items in a large
        // block.
        a.setItemCount(3);
        EXPECT_EQ(texts(a), "zbc");
        CInitArray<CSelfRef> b(a);
        b.add(b[0]); // an item of the array itself, which growing moves
        EXPECT_EQ(texts(b), "zbcz");
        a = b;
        EXPECT_EQ(texts(a), "zbcz");
        // Four items in each array. A higher number would mean that sources of moves were left
        // undestroyed, a lower one that some were destroyed twice.
        EXPECT_EQ(SelfAlive, 8);
    }
    EXPECT_EQ(SelfAlive, 0);
    Events.clear();
}

// The framework's string points into its own inline buffer while its text is short.
TEST(ArrayTest, InitArrayOfStringsSurvivesGrowthInsertAndErase)
{
    // One text of 37 characters among short ones, so items with inline text and items without it
    // are moved side by side.
    const char* const words[] = {"one", "two", "three", "a text too long for the inline buffer", "five",
                                 "six", "seven", "eight", "nine", "ten"};
    CInitArray<CString> a;
    std::vector<std::string> expected;
    for (const char* w : words) {
        a.add(CString(w));
        expected.push_back(w);
    }
    // The new place already holds an empty string, and the text is assigned to it. The vector goes
    // through the same steps and supplies the expected result.
    a.insert(0) = "zero";
    expected.insert(expected.begin(), "zero");
    a.erase(2);
    expected.erase(expected.begin() + 2);
    a.insert(5) = "inserted";
    expected.insert(expected.begin() + 5, "inserted");
    a.erase(a.getCount() - 1);
    expected.pop_back();
    ASSERT_EQ(a.getCount(), static_cast<int>(expected.size()));
    for (int i = 0; i < a.getCount(); ++i) {
        EXPECT_EQ(std::string(a[i].convertToASCII().getASCIIPtr()), expected[static_cast<size_t>(i)]) << i;
        // Up to 26 characters stay inside the string object, so moving the items must not change
        // which of them are inline.
        EXPECT_EQ(a[i].isInlineData(), expected[static_cast<size_t>(i)].size() < 27) << i;
    }
}

TEST_F(ArrayPolicyTest, StructArrayItemsAreSeparateObjectsThatKeepTheirAddress)
{
    CStructArray<CPooledTracked> a;
    std::vector<CPooledTracked*> addresses;
    for (int i = 0; i < 10; ++i)
        addresses.push_back(&a.add(i));
    // Ten items by way of 1, 3, 7 and 15.
    EXPECT_EQ(a.getCapacity(), 15);
    for (int i = 0; i < 10; ++i)
        EXPECT_EQ(&a[i], addresses[i]) << i; // growth moved only the pointers
    // Every item is a pool block of its own size.
    EXPECT_EQ(CMemoryBlockPoolAllocator::tagOf(&a[3]), CMemoryBlockPoolAllocator::sizeClass(sizeof(CPooledTracked)));

    CPooledTracked& inserted = a.insert(2);
    EXPECT_EQ(inserted.id, 0); // value-initialised
    EXPECT_EQ(inserted.payload[4], 0);
    // Throws away the records so far; the result is not needed.
    take();
    a.erase(5); // the item made as 4
    EXPECT_EQ(take(), (V{"drop 4"}));
    const int expectedOrder[] = {0, 1, 0, 2, 3, 5, 6, 7, 8, 9};
    // The index at which each item was first added; -1 stands for the inserted item, which has no
    // earlier address to compare.
    const int oldIndex[] = {0, 1, -1, 2, 3, 5, 6, 7, 8, 9};
    ASSERT_EQ(a.getCount(), 10);
    for (int i = 0; i < 10; ++i) {
        EXPECT_EQ(a[i].id, expectedOrder[i]);
        if (oldIndex[i] >= 0) {
            EXPECT_EQ(&a[i], addresses[oldIndex[i]]) << i;
        }
    }
    // The item is compared with the number through its operator==, and just the matching object is
    // destroyed.
    a.remove(7);
    EXPECT_EQ(take(), (V{"drop 7"}));
    a.setItemCount(7);
    EXPECT_EQ(take(), (V{"drop 9", "drop 8"}));
    CStructArray<CPooledTracked> copy;
    copy = a;
    EXPECT_EQ(take(), (V{"copy 0", "copy 1", "copy 0", "copy 2", "copy 3", "copy 5", "copy 6"}));
    // Assignment makes new objects; sharing the pointers would destroy the items twice.
    EXPECT_NE(&copy[0], &a[0]);
}

// A swap hands the items over without making, copying or dropping one, whichever of the two
// arrays keeps its slots inline and whichever in a block; struct-array items keep their address.
TEST_F(ArrayPolicyTest, SwapExchangesItemsInlineOrInABlockWithoutCopies)
{
    struct Case {
        const char* name;
        int left;
        int right;
    };
    // Four pointers fit inline, so up to 3 items stay inline at capacity 3, while 6 or more need a
    // block. The pairs cover each combination, along with empty arrays.
    const Case cases[] = {
        {"both inline", 2, 3},      {"inline and block", 2, 10}, {"block and inline", 9, 1},
        {"both blocks", 12, 7},     {"one empty", 0, 6},         {"both empty", 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        {
            CStructArray<CPooledTracked> a;
            CStructArray<CPooledTracked> b;
            for (int i = 0; i < c.left; ++i)
                a.add(i);
            // Ids from 100 upwards tell the two origins apart after the swap.
            for (int i = 0; i < c.right; ++i)
                b.add(100 + i);
            std::vector<CPooledTracked*> fromA;
            std::vector<CPooledTracked*> fromB;
            for (int i = 0; i < a.getCount(); ++i)
                fromA.push_back(&a[i]);
            for (int i = 0; i < b.getCount(); ++i)
                fromB.push_back(&b[i]);
            const int capacityA = a.getCapacity();
            const int capacityB = b.getCapacity();
            // Discards the "make" entries, so that an empty log after the swap proves nothing was
            // made, copied or dropped.
            take();
            a.swap(b);
            EXPECT_EQ(take(), V{});
            ASSERT_EQ(a.getCount(), c.right);
            ASSERT_EQ(b.getCount(), c.left);
            // The capacity travels with the storage; an array that kept its old number would write
            // past an inline area or waste a block.
            EXPECT_EQ(a.getCapacity(), capacityB);
            EXPECT_EQ(b.getCapacity(), capacityA);
            for (int i = 0; i < c.right; ++i) {
                EXPECT_EQ(&a[i], fromB[i]) << i;
                EXPECT_EQ(a[i].id, 100 + i);
            }
            for (int i = 0; i < c.left; ++i)
                EXPECT_EQ(&b[i], fromA[i]) << i;
            // Both stay usable: growth after the swap moves what each now holds.
            a.add(-5);
            // In "both inline" the three items now in a fill its capacity of 3, so its add above
            // had to grow storage that it received through the swap.
            b.add(-6);
            EXPECT_EQ(a[c.right].id, -5);
            EXPECT_EQ(b[c.left].id, -6);
            if (c.left > 0) {
                EXPECT_EQ(b[0].id, 0);
            }
            // Clears the two new "make" entries, leaving just the destructions at the end of the
            // block to be checked.
            take();
        }
        // Each item is dropped once, by its new owner.
        std::vector<std::string> drops = take();
        std::vector<std::string> expected{"drop -5", "drop -6"};
        for (int i = 0; i < c.left; ++i)
            expected.push_back("drop " + std::to_string(i));
        for (int i = 0; i < c.right; ++i)
            expected.push_back("drop " + std::to_string(100 + i));
        // Sorted because the test asks that each item is dropped once, not in which order. A
        // double or forgotten drop still shows.
        std::sort(drops.begin(), drops.end());
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(drops, expected);
    }

    CInitArray<CTracked> x;
    CInitArray<CTracked> y;
    for (int i = 0; i < 20; ++i)
        x.add(i);
    y.add(7);
    take();
    x.swap(y);
    // Swapping an array with itself must leave it as it is.
    x.swap(x);
    EXPECT_EQ(take(), V{});
    EXPECT_EQ(idsOf(x), (std::vector<int>{7}));
    ASSERT_EQ(y.getCount(), 20);
    EXPECT_EQ(y[19].id, 19);
}

TEST_F(ArrayPolicyTest, StructArrayItemsMayBePlainTypesOnTheGlobalHeap)
{
    {
        CStructArray<CTracked> a;
        a.add(1);
        a.add();
        a.setItemCount(3);
        EXPECT_EQ(a[2].id, -1);
        CStructArray<CRecord> records;
        records.setItemCount(2);
        EXPECT_EQ(records[1].a, 0); // a plain record starts all zero
        EXPECT_EQ(records[1].b, 0.0);
        EXPECT_EQ(records[1].c, nullptr);
        // Replacing one item in its slot, the way owners do it.
        CStructArrayAllocator<CTracked>::deallocateItem(&a.getStorage()[1]);
        CStructArrayAllocator<CTracked>::allocateItem(&a.getStorage()[1], CTracked(5));
        EXPECT_EQ(idsOf(a), (std::vector<int>{1, 5, -1}));
        take();
    }
    // The item put in by hand is destroyed by the array like its neighbours, last first. The
    // records array logs nothing.
    EXPECT_EQ(take(), (V{"drop -1", "drop 5", "drop 1"}));
}

TEST_F(ArrayPolicyTest, PlainArrayNeverConstructsOrDestroys)
{
    struct CLoud {
        int v;
    };
    CArray<CLoud> a;
    a.add(CLoud{1});
    // Goes beyond the inline places and back to one item, which for plain types changes little
    // more than the count.
    a.setItemCount(9);
    a.setItemCount(1);
    a.clear();
    a.add(CLoud{2});
    EXPECT_EQ(a[0].v, 2);
    // A clear followed by an add reuses the storage without allocating.
    CArray<int> big;
    for (int i = 0; i < 100; ++i)
        big.add(i);
    int* storage = big.getItems();
    big.clear();
    big.add(5);
    // The same address proves that clear kept the block and that the new item went into it.
    EXPECT_EQ(big.getItems(), storage);
    // A hundred items by way of 1, 3, 7, 15, 31, 63 and 127.
    EXPECT_EQ(big.getCapacity(), 127);
}

TEST(ArrayTest, StringItemsAreMadeFromCharacterArraysAndComparedByCode)
{
    CStructArray<CString> names;
    names.add("alpha");
    names.add(CString(L"beta"));
    names.add("gamma");
    names.add("beta");
    EXPECT_EQ(names.find("beta"), 1); // an 8-bit text finds the wide item with the same codes
    EXPECT_EQ(names.find(CString("gamma")), 2);
    EXPECT_EQ(names.find("delta"), -1);
    // Remembered by address to show that the removal below shifts pointers and leaves the string
    // object where it is.
    CString* gamma = &names[2];
    names.remove("beta");
    EXPECT_EQ(names.getCount(), 3);
    EXPECT_EQ(&names[1], gamma);
    // The first "beta" was removed and the second one, added last, has moved to index 2.
    EXPECT_TRUE(names[2] == "beta");
    // Already present, so the count stays at 3.
    names.addUnique("alpha");
    EXPECT_EQ(names.getCount(), 3);
    CStructArray<CString> copy(names);
    EXPECT_TRUE(copy[0] == "alpha");
    // The copy owns its own string objects, so changing or destroying one array leaves the other
    // untouched.
    EXPECT_NE(&copy[0], &names[0]);
}
