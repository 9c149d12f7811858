/*
 * Files listeners by filter id and delivers updates to them, while a registry in hashed buckets
 * records which notifiers exist. The constructor enters the notifier and the destructor takes it
 * out first, so that no new pin can succeed, then waits for the existing pins and finally clears
 * its listeners' pointers. Both maps serve as sets: their int values are always 0 and carry no
 * meaning.
 */
#include "CUpdateNotifier.h"
#include "StaticInitOrder.h"

#include "CArray.h"
#include "CSyncKeeper.h"
#include "CUpdateData.h"
#include "CUpdateListener.h"

#include <cstdint>
#include <sched.h>

namespace lumo {

// Built right after the worker-thread free list and before the resource list and the
// application-data stores, which are notifiers themselves; the buckets go before their mutexes.
LUMO_STATIC_ORDER(LUMO_ORDER_NOTIFIERS) CSyncObject CUpdateNotifier::NotifiersSync[CUpdateNotifier::BucketCount];
LUMO_STATIC_ORDER(LUMO_ORDER_NOTIFIERS) CMap<CUpdateNotifier*, int> CUpdateNotifier::Notifiers[CUpdateNotifier::BucketCount];

int CUpdateNotifier::bucketOf(const void* notifier)
{
    const uint64_t a = reinterpret_cast<uintptr_t>(notifier);
    // The low four bits are dropped and higher ones folded in; the mask keeps the index in 0 to
    // 63, matching BucketCount. Address 0x1230 gives 0x123 ^ 0x1 = 0x122, masked to 34.
    return static_cast<int>(((a >> 4) ^ (a >> 12) ^ (a >> 20) ^ (a >> 28)) & 63);
}

bool CUpdateNotifier::isLiving(const CUpdateNotifier* notifier)
{
    const int b = bucketOf(notifier);
    CSyncKeeper keeper(NotifiersSync[b]);
    return Notifiers[b].findNode(notifier) != nullptr;
}

bool CUpdateNotifier::pin(CUpdateNotifier* notifier)
{
    const int b = bucketOf(notifier);
    CSyncKeeper keeper(NotifiersSync[b]);
    if (Notifiers[b].findNode(notifier) == nullptr)
        return false;
    // Counted under the bucket mutex that the destructor needs for its erase: either the look-up
    // above fails, or the destructor sees this pin and waits for it.
    notifier->pins.fetch_add(1, std::memory_order_relaxed);
    return true;
}

CUpdateNotifier::CUpdateNotifier()
{
    const int b = bucketOf(this);
    CSyncKeeper keeper(NotifiersSync[b]);
    Notifiers[b][this] = 0;
}

CUpdateNotifier::~CUpdateNotifier()
{
    {
        const int b = bucketOf(this);
        CSyncKeeper keeper(NotifiersSync[b]);
        Notifiers[b].erase(this);
    }
    // Listeners that pinned us before we left the registry are detaching; let them finish.
    while (pins.load(std::memory_order_acquire) != 0)
        sched_yield();

    CSyncKeeper keeper(sync);
    for (auto f = listeners.begin(); f != listeners.end(); ++f)
        for (auto l = f.value().begin(); l != f.value().end(); ++l)
            l.key()->detachNotifier();
    listeners.clear();
}

long CUpdateNotifier::getFilter(const void* key)
{
    // A null key gives 0, the filter that sendUpdate uses for a null record.
    return static_cast<long>(reinterpret_cast<intptr_t>(key));
}

void CUpdateNotifier::sendUpdate(const CUpdateData* data)
{
    const long filter = data != nullptr ? data->filter : 0;
    // Held through all the calls, so a listener detaching on another thread waits until the
    // delivery is over.
    CSyncKeeper keeper(sync);
    auto* set = listeners.findNode(filter);
    if (set == nullptr)
        return;
    CArray<CUpdateListener*> snapshot;
    for (auto l = set->value.begin(); l != set->value.end(); ++l)
        snapshot.add(l.key());
    for (int i = 0; i < snapshot.getCount(); ++i) {
        // An earlier call may have detached this listener, or emptied and dropped the filter.
        set = listeners.findNode(filter);
        if (set == nullptr)
            return;
        // The snapshot pointer is only compared here, and is used for the call once it is known to
        // be still filed.
        if (set->value.findNode(snapshot[i]) != nullptr)
            snapshot[i]->onUpdate(data);
    }
}

void CUpdateNotifier::attachListener(CUpdateListener* listener, long filter)
{
    CSyncKeeper keeper(sync);
    listeners[filter][listener] = 0;
}

void CUpdateNotifier::detachListener(CUpdateListener* listener, long filter)
{
    CSyncKeeper keeper(sync);
    auto* set = listeners.findNode(filter);
    if (set == nullptr)
        return;
    set->value.erase(listener);
    if (set->value.isEmpty())
        listeners.erase(filter);
}

int CUpdateNotifier::getFilterCount()
{
    CSyncKeeper keeper(sync);
    return listeners.getCount();
}

int CUpdateNotifier::getListenerCount(long filter)
{
    CSyncKeeper keeper(sync);
    auto* set = listeners.findNode(filter);
    return set != nullptr ? set->value.getCount() : 0;
}

} // namespace lumo
