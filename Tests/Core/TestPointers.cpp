/*
 * Checks the ownership and value helpers: single-owner and counting keepers, the plain pointer
 * wrapper, the pair, the four-value double and the shared counted variable. The keeper tests watch
 * object lifetimes through globals that the probe's destructor updates, and the fixture resets
 * these before each test. The other lifetime tests use a local flag that the destructor sets.
 * Several checks also place the helpers in arrays, where they must survive growth, search and
 * removal.
 */
#include "CArray.h"
#include "CInitArray.h"
#include "CPair.h"
#include "CPtrKeeper.h"
#include "CPtrKeeperRef.h"
#include "CRefCountVariable.h"
#include "CSubDouble.h"
#include "cptr.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

using namespace lumo;

namespace {

// Declared early because the globals below point to it and its destructor in turn uses them.
struct CProbe;
// Counts probe destructors. It outlives each test, so a test outside the fixture must not rely on
// its value.
int Deleted = 0;
const CPtrKeeper<CProbe*>* Watched = nullptr;
// The marker 1 differs from null and from a real probe, so a null read later proves that the
// destructor ran and stored it. It must not be dereferenced.
const CProbe* SeenDuringDelete = reinterpret_cast<const CProbe*>(1);

struct CProbe : CCheckedObject {
    int id;
    explicit CProbe(int i = 0) : id(i) {}
    ~CProbe()
    {
        ++Deleted;
        // Reads the keeper in the middle of the delete, the one moment at which its state can be
        // observed from inside.
        if (Watched != nullptr)
            SeenDuringDelete = Watched->get();
    }
};

struct CBase : CCheckedObject {
    // Needed so that deleting through a CBase pointer reaches the derived destructor.
    virtual ~CBase() = default;
};
struct CDerived : CBase {
    explicit CDerived(bool* d) : destroyed(d) {}
    ~CDerived() override { *destroyed = true; }
    bool* destroyed;
    // Too long for a string's internal buffer, so skipping the destructor would also leak heap
    // memory.
    std::string payload = "a string needing its destructor to run, long enough for the heap";
};

struct CShared {
    // Starts at 0, since creating the object does not count as holding it; the keepers do the
    // counting.
    int32_t refCount = 0;
    bool* destroyed;
    explicit CShared(bool* d) : destroyed(d) {}
    ~CShared() { *destroyed = true; }
};

class KeeperTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        Deleted = 0;
        Watched = nullptr;
        SeenDuringDelete = reinterpret_cast<const CProbe*>(1);
    }
    // The watched keeper is a local of the test body, so the pointer would dangle afterwards.
    void TearDown() override { Watched = nullptr; }
};

} // namespace

TEST_F(KeeperTest, EmptyKeepersDeleteNothing)
{
    {
        CPtrKeeper<CProbe*> k;
        EXPECT_TRUE(k.isEmpty());
        k.reset();
        k = nullptr;
    }
    EXPECT_EQ(Deleted, 0);
}

// Follows the count: 1 when the scope ends, 2 when probe 3 replaces probe 2, and 3 when null
// replaces probe 3.
TEST_F(KeeperTest, DestructionResetAndAssignmentDeleteTheKeptObject)
{
    {
        CPtrKeeper<CProbe*> k(new CProbe(1));
        EXPECT_EQ(k->id, 1);
    }
    EXPECT_EQ(Deleted, 1);

    CPtrKeeper<CProbe*> k(new CProbe(2));
    k = new CProbe(3);
    EXPECT_EQ(Deleted, 2);
    EXPECT_EQ(k->id, 3);
    k = nullptr;
    EXPECT_EQ(Deleted, 3);
    EXPECT_EQ(k.get(), nullptr);
}

// The keeper must clear its pointer before deleting, so that code called from the destructor
// cannot reach an object that is half gone.
TEST_F(KeeperTest, TheKeeperReadsNullWhileItsObjectIsDeleted)
{
    CPtrKeeper<CProbe*> k(new CProbe(1));
    Watched = &k;
    k.reset();
    EXPECT_EQ(SeenDuringDelete, nullptr);
    k = new CProbe(2);
    // The previous check left null here; without the marker the next check would pass even if no
    // destructor ran.
    SeenDuringDelete = reinterpret_cast<const CProbe*>(1);
    k = new CProbe(3);
    // During an assignment the keeper reads null, not the new pointer, so the new one is stored
    // after the old object is gone.
    EXPECT_EQ(SeenDuringDelete, nullptr);
    EXPECT_EQ(k->id, 3);
}

TEST_F(KeeperTest, GivingTheKeeperItsOwnPointerKeepsTheObject)
{
    CProbe* p = new CProbe(7);
    CPtrKeeper<CProbe*> k(p);
    // Deleting the old object first would leave the keeper with a dangling pointer, so an equal
    // pointer has to be left alone.
    k = p;
    EXPECT_EQ(Deleted, 0);
    EXPECT_EQ(k.get(), p);
    EXPECT_EQ(k->id, 7); // still alive: the sanitizer build would catch a use after free
    CPtrKeeper<CProbe*>& same = k;
    // This is a move onto itself: clearing the source after taking its pointer would lose the
    // object.
    k = std::move(same);
    EXPECT_EQ(Deleted, 0);
    EXPECT_EQ(k->id, 7);
}

TEST_F(KeeperTest, DetachHandsTheObjectToAnotherKeeper)
{
    CPtrKeeper<CProbe*> a(new CProbe(4));
    CPtrKeeper<CProbe*> b;
    // detach empties the keeper without deleting, so the probe has one owner throughout.
    b = a.detach();
    EXPECT_TRUE(a.isEmpty());
    EXPECT_EQ(Deleted, 0);
    CPtrKeeper<CProbe*> c(std::move(b));
    EXPECT_TRUE(b.isEmpty());
    EXPECT_EQ(c->id, 4);
}

TEST_F(KeeperTest, APolymorphicObjectIsDeletedThroughItsVirtualDestructor)
{
    bool destroyed = false;
    {
        CPtrKeeper<CBase*> k(new CDerived(&destroyed));
    }
    EXPECT_TRUE(destroyed);
}

TEST_F(KeeperTest, KeepersLiveInInPlaceArraysAndMoveWithThem)
{
    {
        CInitArray<CPtrKeeper<CProbe*>> keepers;
        for (int i = 0; i < 10; ++i)
            keepers.add(new CProbe(i)); // grows out of the inline area twice
        // Adding without an argument constructs an empty keeper at index 10.
        keepers.add();
        EXPECT_TRUE(keepers[10].isEmpty());
        for (int i = 0; i < 10; ++i)
            EXPECT_EQ(keepers[i]->id, i);
        keepers.erase(3);
        EXPECT_EQ(Deleted, 1);
    }
    // One probe went with erase and nine go with the array; the empty keeper adds nothing.
    EXPECT_EQ(Deleted, 10);
}

TEST(KeeperRefTest, TheLastOfSeveralKeepersDeletesTheObject)
{
    bool destroyed = false;
    auto* shared = new CShared(&destroyed);
    EXPECT_EQ(shared->refCount, 0);
    {
        CPtrKeeperRef<CShared*> first(shared);
        EXPECT_EQ(shared->refCount, 1);
        {
            CPtrKeeperRef<CShared*> second(shared);
            EXPECT_EQ(shared->refCount, 2);
            CPtrKeeperRef<CShared*> third(second);
            EXPECT_EQ(shared->refCount, 3);
        }
        EXPECT_FALSE(destroyed);
        // The inner scope dropped second and third, taking the count from 3 back to 1.
        EXPECT_EQ(shared->refCount, 1);
    }
    EXPECT_TRUE(destroyed);
}

TEST(KeeperRefTest, AssignmentReleasesTheOldObjectAndIgnoresTheSameOne)
{
    bool aGone = false, bGone = false;
    auto* a = new CShared(&aGone);
    auto* b = new CShared(&bGone);
    CPtrKeeperRef<CShared*> k(a);
    k = a; // the only holder: releasing first would delete it
    EXPECT_FALSE(aGone);
    EXPECT_EQ(a->refCount, 1);
    CPtrKeeperRef<CShared*> other(b);
    k = other;
    EXPECT_TRUE(aGone);
    // Both other and k hold b now, while a lost its sole holder and was deleted.
    EXPECT_EQ(b->refCount, 2);
    other.reset();
    EXPECT_FALSE(bGone);
    k = static_cast<CShared*>(nullptr);
    EXPECT_TRUE(bGone);
    CPtrKeeperRef<CShared*> empty;
    empty.reset();
}

TEST(CptrTest, StartsNullAndComparesByAddress)
{
    // The probes live on the stack, so the wrapper must not delete what it points to.
    CProbe a(1), b(2);
    cptr<CProbe*> p;
    EXPECT_EQ(p.get(), nullptr);
    EXPECT_TRUE(p == nullptr);
    p = &a;
    cptr<CProbe*> q(&a);
    EXPECT_TRUE(p == q);
    EXPECT_TRUE(p == &a);
    EXPECT_TRUE(&a == p);
    EXPECT_FALSE(p == &b);
    CProbe* raw = p;
    EXPECT_EQ(raw, &a);
    EXPECT_EQ(p->id, 1);
    CInitArray<cptr<CProbe*>> items;
    items.setItemCount(3);
    EXPECT_EQ(items[2].get(), nullptr); // constructed in place: null
    items[1] = &b;
    EXPECT_EQ(items.find(&b), 1);
    CArray<cptr<void*>> untyped;
    untyped.add(static_cast<void*>(&a));
    EXPECT_EQ(untyped.find(static_cast<void*>(&a)), 0);
}

TEST(PairTest, MembersAreDefaultConstructedCopiedAndCompared)
{
    CPair<int, std::string> p;
    EXPECT_TRUE(p.second.empty());
    p.first = 3;
    p.second = "three";
    CPair<int, std::string> q(p);
    EXPECT_TRUE(q == p);
    // The copy has its own string, so p keeps "three".
    q.second = "drei";
    EXPECT_FALSE(q == p);
    EXPECT_EQ(p.second, "three");
    CArray<CPair<int, int>> pairs;
    pairs.add(CPair<int, int>(1, 2));
    pairs.add(CPair<int, int>(3, 4));
    EXPECT_EQ(pairs.find(CPair<int, int>(3, 4)), 1);
    // The inline area holds fewer items as they grow: four pairs of 8 bytes or, with 64-bit
    // pointers, two of 16, which is 32 bytes in both cases.
    EXPECT_EQ((CArray<CPair<int, int>>::Storage::InlineCount), 4);
    EXPECT_EQ((CArray<CPair<void*, int>>::Storage::InlineCount), 2);
}

TEST(SubDoubleTest, MainValueAndThreeSubValues)
{
    CSubDouble s(2.5);
    EXPECT_EQ(s[0], 2.5);
    EXPECT_EQ(s[1], 0.0);
    EXPECT_EQ(s[3], 0.0);
    // The conversion gives a reference to element 0, so writing through it changes the object
    // itself.
    double& main = s;
    main = 4.0;
    s[2] = -1.0;
    EXPECT_EQ(s[0], 4.0);
    EXPECT_EQ(static_cast<double>(s) + 1.0, 5.0);
    EXPECT_EQ(s[2], -1.0);
    CSubDouble zero;
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(zero[i], 0.0);
    // Four doubles of 8 bytes and nothing else, which fills an array's inline area with a single
    // item.
    EXPECT_EQ(sizeof(CSubDouble), 32u);
    EXPECT_EQ((CArray<CSubDouble>::Storage::InlineCount), 1);
}

TEST(RefCountVariableTest, HandlesShareOneValueUntilTheLastGoes)
{
    auto* first = new CRefCountVariable<bool>(false);
    auto* second = new CRefCountVariable<bool>(*first);
    EXPECT_EQ(first->getRefCount(), 2);
    second->lock();
    second->value() = true;
    second->unlock();
    // Dropping one handle lowers the count but leaves the value, which the other handle still
    // reads as true.
    delete second;
    EXPECT_EQ(first->getRefCount(), 1);
    EXPECT_TRUE(first->get());
    delete first; // frees the record: the sanitizer build checks nothing leaks
}

TEST(RefCountVariableTest, HandlesMayBeMadeAndReleasedOnManyThreadsAtOnce)
{
    constexpr int Threads = 4;
    constexpr int Rounds = 20000;
    CRefCountVariable<int> root(0);
    std::vector<std::thread> threads;
    for (int t = 0; t < Threads; ++t)
        threads.emplace_back([handle = CRefCountVariable<int>(root)]() mutable {
            for (int i = 0; i < Rounds; ++i) {
                // Making and dropping this handle happens outside the lock, so the count must
                // itself withstand four threads changing it at once.
                CRefCountVariable<int> local(handle);
                local.lock();
                // The increment is not atomic by itself; the lock is what brings the total to 4 *
                // 20000 = 80000.
                ++local.value();
                local.unlock();
            }
        });
    for (std::thread& t : threads)
        t.join();
    EXPECT_EQ(root.get(), Threads * Rounds);
    // The handles captured by the threads are gone after the joins, so just root's own remains.
    EXPECT_EQ(root.getRefCount(), 1); // every release counted, none lost
}
