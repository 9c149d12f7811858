/*
 * Drives an update notifier with listeners that record what reaches them, from the filter a key
 * maps to up to races between threads. A listener joins through setUpdateNotifier, which turns a
 * key into a filter id, and sendUpdate then calls onUpdate on the listeners of the record's
 * filter. The fixture in the middle changes the listener set from hooks that run inside a
 * delivery. The stress tests at the end destroy, move and attach listeners while another thread
 * sends. Each listener class here detaches in its own destructor, before its members go.
 */
#include "COwnedUpdateListener.h"
#include "CString.h"
#include "CUpdateData.h"
#include "CUpdateListener.h"
#include "CUpdateNotifier.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <functional>
#include <memory>
#include <thread>
#include <vector>

using namespace lumo;

namespace {

// Records what it hears; an optional hook runs inside the delivery.
class RecordingListener : public CUpdateListener {
public:
    explicit RecordingListener(std::vector<const RecordingListener*>* order = nullptr) : order(order) {}
    // Detaches while this class is still whole. Once this body has ended the hook and the other
    // members are destroyed, so a delivery arriving later would run onUpdate on dead members.
    ~RecordingListener() override { setUpdateNotifier(nullptr, nullptr); }

    void onUpdate(const CUpdateData* data) override
    {
        ++calls;
        lastData = data;
        if (order != nullptr)
            order->push_back(this);
        // Runs last, so the call is already counted and placed in the order when a hook detaches
        // listeners or sends again.
        if (hook)
            hook();
    }

    int calls = 0;
    // Only the pointer is kept, so it may be followed only while the sender's record still exists.
    const CUpdateData* lastData = nullptr;
    std::vector<const RecordingListener*>* order;
    std::function<void()> hook;
};

// Maps the text of a key to small ids of its own, as the stores do.
class NamedNotifier : public CUpdateNotifier {
public:
    long getFilter(const void* key) override
    {
        // Keys of this notifier must point to a CString, since the key is dereferenced; a number
        // dressed up by keyOf would not do here. Any text other than "alpha" gets id 2.
        const auto* name = static_cast<const CString*>(key);
        return *name == CString("alpha") ? 1 : 2;
    }
};

CUpdateData updateFor(long filter, const void* sender = nullptr)
{
    CUpdateData data;
    data.sender = sender;
    data.filter = filter;
    return data;
}

// The key whose address gives the filter id `id` with the default getFilter.
const void* keyOf(long id)
{
    // The result is a number in pointer form and must not be dereferenced. keyOf(10) yields filter
    // id 10, and a null key stands for id 0.
    return reinterpret_cast<const void*>(id);
}

} // namespace

TEST(UpdateNotifier, BucketMixesFourShiftedCopiesOfTheAddress)
{
    EXPECT_EQ(CUpdateNotifier::bucketOf(reinterpret_cast<const void*>(0x1230)), 34);
    // This address has only bit 28 set and still lands in bucket 1, not in bucket 0 like null, so
    // high address bits take part in the mix.
    EXPECT_EQ(CUpdateNotifier::bucketOf(reinterpret_cast<const void*>(0x10000000)), 1);
    EXPECT_EQ(CUpdateNotifier::bucketOf(nullptr), 0);
}

TEST(UpdateNotifier, NotifierIsRegisteredExactlyWhileItLives)
{
    const CUpdateNotifier* address;
    {
        CUpdateNotifier notifier;
        address = &notifier;
        EXPECT_TRUE(CUpdateNotifier::isLiving(&notifier));
    }
    // The object is gone by now, so the question is put with its bare address.
    EXPECT_FALSE(CUpdateNotifier::isLiving(address));
}

TEST(UpdateNotifier, UpdatesReachOnlyTheListenersOfTheirFilter)
{
    CUpdateNotifier notifier;
    RecordingListener onA, onB, onZero;
    onA.setUpdateNotifier(&notifier, keyOf(10));
    onB.setUpdateNotifier(&notifier, keyOf(20));
    // A null key is a valid one: with the default getFilter it attaches the listener to filter 0,
    // which the null record below reaches.
    onZero.setUpdateNotifier(&notifier, nullptr);
    EXPECT_EQ(onA.getFilterId(), 10);

    const int sender = 0;
    const CUpdateData a = updateFor(10, &sender);
    notifier.sendUpdate(&a);
    EXPECT_EQ(onA.calls, 1);
    EXPECT_EQ(onA.lastData, &a);
    EXPECT_EQ(onA.lastData->sender, &sender);
    EXPECT_EQ(onB.calls, 0);
    EXPECT_EQ(onZero.calls, 0);

    // Nobody listens to filter 30, so this send must leave the counts as they were.
    const CUpdateData unused = updateFor(30);
    notifier.sendUpdate(&unused);
    notifier.sendUpdate(nullptr); // a null record goes to filter 0
    EXPECT_EQ(onA.calls, 1);
    EXPECT_EQ(onB.calls, 0);
    EXPECT_EQ(onZero.calls, 1);
    EXPECT_EQ(onZero.lastData, nullptr);
}

TEST(UpdateNotifier, SubclassChoosesTheFilterOfAKey)
{
    NamedNotifier notifier;
    RecordingListener alpha, beta;
    const CString alphaKey("alpha"), betaKey("beta");
    alpha.setUpdateNotifier(&notifier, &alphaKey);
    beta.setUpdateNotifier(&notifier, &betaKey);
    // The id comes from the overriding getFilter, which compares the text. With the default one it
    // would be the address of the CString.
    EXPECT_EQ(alpha.getFilterId(), 1);
    EXPECT_EQ(beta.getFilterId(), 2);
    const CUpdateData data = updateFor(2);
    notifier.sendUpdate(&data);
    EXPECT_EQ(alpha.calls, 0);
    EXPECT_EQ(beta.calls, 1);
}

TEST(UpdateNotifier, DeliveryFollowsListenerAddresses)
{
    CUpdateNotifier notifier;
    std::vector<const RecordingListener*> order;
    std::vector<std::unique_ptr<RecordingListener>> listeners;
    for (int i = 0; i < 6; ++i) {
        listeners.push_back(std::make_unique<RecordingListener>(&order));
        listeners.back()->setUpdateNotifier(&notifier, keyOf(5));
    }
    const CUpdateData data = updateFor(5);
    notifier.sendUpdate(&data);
    ASSERT_EQ(order.size(), 6u);
    // The strict comparison also rules out a listener that was called twice in a row. Heap
    // addresses need not rise in order of creation, so the order of attaching would not be enough
    // to pass.
    for (size_t i = 1; i < order.size(); ++i)
        EXPECT_LT(reinterpret_cast<uintptr_t>(order[i - 1]), reinterpret_cast<uintptr_t>(order[i]));
}

TEST(UpdateNotifier, AttachingTwiceKeepsOneEntryAndEmptyFiltersLeaveTheMap)
{
    CUpdateNotifier notifier;
    RecordingListener listener;
    listener.setUpdateNotifier(&notifier, keyOf(7));
    // Repeats the pair that setUpdateNotifier has just entered; the count for filter 7 stays at 1.
    notifier.attachListener(&listener, 7);
    EXPECT_EQ(notifier.getListenerCount(7), 1);
    {
        RecordingListener other;
        other.setUpdateNotifier(&notifier, keyOf(8));
        // Filters 7 and 8 have one listener each here, which makes two entries.
        EXPECT_EQ(notifier.getFilterCount(), 2);
    }
    // The destroyed listener took its filter with it.
    EXPECT_EQ(notifier.getFilterCount(), 1);
    EXPECT_EQ(notifier.getListenerCount(8), 0);
    notifier.detachListener(&listener, 99); // an unknown filter is no fault
    EXPECT_EQ(notifier.getListenerCount(7), 1);
}

TEST(UpdateNotifier, MovingAListenerLeavesItsFormerNotifier)
{
    CUpdateNotifier first, second;
    RecordingListener listener;
    listener.setUpdateNotifier(&first, keyOf(1));
    listener.setUpdateNotifier(&second, keyOf(2));
    EXPECT_EQ(listener.getNotifier(), &second);
    // The first notifier lost its only listener, so filter 1 has gone from it as well.
    EXPECT_EQ(first.getFilterCount(), 0);
    EXPECT_EQ(second.getListenerCount(2), 1);

    // A null notifier means detach, even though a key is passed along with it.
    listener.setUpdateNotifier(nullptr, keyOf(2));
    EXPECT_EQ(listener.getNotifier(), nullptr);
    EXPECT_EQ(second.getFilterCount(), 0);
    const CUpdateData data = updateFor(2);
    second.sendUpdate(&data);
    EXPECT_EQ(listener.calls, 0);
}

TEST(UpdateNotifier, DyingNotifierClearsItsListeners)
{
    // Declared outside the block so that it outlives the notifier; the reverse order of death is
    // what the other tests have.
    RecordingListener listener;
    {
        CUpdateNotifier notifier;
        listener.setUpdateNotifier(&notifier, keyOf(3));
        EXPECT_EQ(listener.getNotifier(), &notifier);
    }
    EXPECT_EQ(listener.getNotifier(), nullptr);
    // Destroying the listener now must not reach the freed notifier (ASan would tell).
}

TEST(UpdateNotifier, OwnedListenerKnowsItsOwner)
{
    struct Owner {
        int heard = 0;
    };
    struct Listener : COwnedUpdateListener<Owner> {
        using COwnedUpdateListener::COwnedUpdateListener;
        ~Listener() override { setUpdateNotifier(nullptr, nullptr); }
        void onUpdate(const CUpdateData*) override { ++owner->heard; }
    };
    // Declared before the listener, and so destroyed after it, because onUpdate writes through the
    // owner pointer.
    Owner owner;
    CUpdateNotifier notifier;
    Listener listener(&owner);
    EXPECT_EQ(listener.getOwner(), &owner);
    listener.setUpdateNotifier(&notifier, keyOf(4));
    const CUpdateData data = updateFor(4);
    notifier.sendUpdate(&data);
    EXPECT_EQ(owner.heard, 1);
}

// Listeners that change the listener set from inside a delivery.
class UpdateDeliveryChanges : public ::testing::Test {
protected:
    void SetUp() override
    {
        for (int i = 0; i < 4; ++i) {
            listeners.push_back(std::make_unique<RecordingListener>(&order));
            listeners.back()->setUpdateNotifier(&notifier, keyOf(9));
        }
        // Delivery order is by address; sort ours the same way.
        std::sort(listeners.begin(), listeners.end(),
                  [](const auto& a, const auto& b) { return a.get() < b.get(); });
    }

    void send()
    {
        const CUpdateData data = updateFor(9);
        notifier.sendUpdate(&data);
    }

    // Members are destroyed in reverse order, so the listeners go first and detach from a notifier
    // that still lives.
    CUpdateNotifier notifier;
    std::vector<const RecordingListener*> order;
    // After SetUp the index is the rank in the delivery: listeners[0] hears an update first and
    // listeners[3] last.
    std::vector<std::unique_ptr<RecordingListener>> listeners;
};

TEST_F(UpdateDeliveryChanges, ListenerDetachingItselfLetsTheOthersHearTheUpdate)
{
    RecordingListener* first = listeners[0].get();
    first->hook = [first] { first->setUpdateNotifier(nullptr, nullptr); };
    send();
    EXPECT_EQ(order.size(), 4u);
    send();
    EXPECT_EQ(first->calls, 1);
    // Four calls from the first send and three from the second, in which the detached listener has
    // no part.
    EXPECT_EQ(order.size(), 7u);
}

TEST_F(UpdateDeliveryChanges, ListenerDestroyedByAnEarlierOneIsSkipped)
{
    const RecordingListener* doomed = listeners[2].get();
    // The reset runs the destructor of rank 2 while rank 0 is being served, so the delivery must
    // notice the loss before it gets there. Ranks 0, 1 and 3 remain, which gives three calls.
    listeners[0]->hook = [this] { listeners[2].reset(); };
    send();
    ASSERT_EQ(order.size(), 3u);
    for (const RecordingListener* heard : order)
        EXPECT_NE(heard, doomed);
}

TEST_F(UpdateDeliveryChanges, LastListenerDetachingEveryoneEndsTheDelivery)
{
    // Rank 0 removes all four listeners, itself included, so filter 9 leaves the map while its own
    // delivery is still under way.
    listeners[0]->hook = [this] {
        for (auto& l : listeners)
            l->setUpdateNotifier(nullptr, nullptr);
    };
    send();
    EXPECT_EQ(order.size(), 1u);
    EXPECT_EQ(notifier.getFilterCount(), 0);
}

TEST_F(UpdateDeliveryChanges, ListenerAttachedDuringDeliveryHearsTheNextUpdate)
{
    RecordingListener late;
    listeners[0]->hook = [this, &late] {
        late.setUpdateNotifier(&notifier, keyOf(9));
        listeners[0]->hook = nullptr;
    };
    send();
    // A listener attached in mid-delivery has to wait, wherever its address falls in the order.
    EXPECT_EQ(late.calls, 0);
    send();
    EXPECT_EQ(late.calls, 1);
}

TEST_F(UpdateDeliveryChanges, ListenerMaySendAgainFromItsUpdate)
{
    int depth = 0;
    // The depth check ends the recursion. The outer send reaches rank 3 with depth 1 and sends
    // again; the inner one reaches it with depth 2 and stops, so 4 + 4 = 8 calls are recorded.
    listeners[3]->hook = [this, &depth] {
        if (++depth == 1)
            send();
    };
    send();
    EXPECT_EQ(order.size(), 8u);
}

// A listener that marks its own death in a table outside itself, so that a call reaching it
// after its destructor has returned is counted instead of going unnoticed.
class MortalListener : public CUpdateListener {
public:
    MortalListener(std::atomic<int>* dead, std::atomic<int>* callsAfterDeath)
        : dead(dead), callsAfterDeath(callsAfterDeath)
    {
    }
    ~MortalListener() override
    {
        // Detaching has to come before the mark. The other way round, a delivery still rightly in
        // progress would be counted as a call after death.
        setUpdateNotifier(nullptr, nullptr);
        dead->store(1);
    }
    void onUpdate(const CUpdateData*) override
    {
        if (dead->load() != 0)
            callsAfterDeath->fetch_add(1);
        heard.fetch_add(1);
    }

    std::atomic<int>* dead;
    std::atomic<int>* callsAfterDeath;
    std::atomic<int> heard{0};
};

// Listeners die on one thread while their notifier sends and then dies on another.
TEST(UpdateNotifierStress, ListenersAndNotifierDieConcurrently)
{
    constexpr int Rounds = 300;
    constexpr int ListenerCount = 8;
    constexpr int Updates = 20;
    for (int round = 0; round < Rounds; ++round) {
        auto* notifier = new CUpdateNotifier;
        // One slot for each doomed listener and a last one for the survivor, declared here so that
        // the marks outlast the listeners.
        std::atomic<int> dead[ListenerCount + 1] = {};
        std::atomic<int> callsAfterDeath{0};
        std::vector<MortalListener*> listeners;
        for (int i = 0; i < ListenerCount; ++i) {
            listeners.push_back(new MortalListener(&dead[i], &callsAfterDeath));
            // The null key puts the listeners on filter 0, where sendUpdate(nullptr) delivers.
            listeners.back()->setUpdateNotifier(notifier, nullptr);
        }
        // Lives through the round: it hears every update and is left detached.
        MortalListener survivor(&dead[ListenerCount], &callsAfterDeath);
        survivor.setUpdateNotifier(notifier, nullptr);
        std::atomic<int> ready{0};
        // Each thread counts itself in and spins until both are there, so the deletions and the
        // sends start together and have a chance to overlap.
        auto waitForBoth = [&ready] {
            ready.fetch_add(1);
            while (ready.load() < 2)
                std::this_thread::yield();
        };
        std::thread killListeners([&] {
            waitForBoth();
            for (MortalListener* l : listeners)
                delete l;
        });
        std::thread sendAndDie([&] {
            waitForBoth();
            for (int i = 0; i < Updates; ++i)
                notifier->sendUpdate(nullptr);
            // Deleted by the sending thread after its last send, so no send can meet a dead
            // notifier. Listeners on the other thread may still be detaching at this moment.
            delete notifier;
        });
        killListeners.join();
        sendAndDie.join();
        ASSERT_EQ(callsAfterDeath.load(), 0) << "round " << round;
        ASSERT_FALSE(CUpdateNotifier::isLiving(notifier)) << "round " << round;
        ASSERT_EQ(survivor.getNotifier(), nullptr) << "round " << round;
        // Exactly 20 calls in a round: the deaths of its neighbours may neither cost the survivor
        // an update nor bring it one twice.
        ASSERT_EQ(survivor.heard.load(), Updates) << "round " << round;
    }
}

// Listeners come and go on two threads while a third keeps sending.
TEST(UpdateNotifierStress, AttachDetachAndDeliveryRunTogether)
{
    CUpdateNotifier notifier;
    std::atomic<bool> stop{false};
    // Not compared with any number, since how many updates a short-lived listener hears depends on
    // timing.
    std::atomic<long> heard{0};
    struct Counting : CUpdateListener {
        explicit Counting(std::atomic<long>* heard) : heard(heard) {}
        ~Counting() override { setUpdateNotifier(nullptr, nullptr); }
        void onUpdate(const CUpdateData*) override { heard->fetch_add(1); }
        std::atomic<long>* heard;
    };
    auto churn = [&] {
        for (int i = 0; i < 2000; ++i) {
            Counting listener(&heard);
            listener.setUpdateNotifier(&notifier, keyOf(i % 2));
            // Every third listener moves to the other filter: i = 3 attaches to filter 1 and then
            // moves to 0, while i = 4 stays on 0.
            if (i % 3 == 0)
                listener.setUpdateNotifier(&notifier, keyOf(1 - i % 2));
        }
    };
    std::thread sender([&] {
        const CUpdateData zero = updateFor(0), one = updateFor(1);
        while (!stop.load()) {
            notifier.sendUpdate(&zero);
            notifier.sendUpdate(&one);
        }
    });
    std::thread a(churn), b(churn);
    a.join();
    b.join();
    // Set only after both churning threads have ended, so that sending goes on for as long as
    // listeners come and go.
    stop.store(true);
    sender.join();
    EXPECT_EQ(notifier.getFilterCount(), 0);
}
