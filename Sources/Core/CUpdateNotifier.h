#pragma once
// The thread-safe observer's sending side. Listeners are filed per filter id; a process-wide
// registry of living notifiers (64 buckets, one mutex each) lets a listener find out whether
// its notifier still exists before it touches it.
//
// Lock order: a bucket mutex is held alone, for a registry look-up; a listener's mutex is the
// innermost lock, held only to read or write its notifier pointer; a notifier's mutex is held
// while it changes its map, clears its listeners or delivers. So a listener never holds its
// own mutex while it calls into a notifier. A listener that finds its notifier registered
// pins it, and the dying notifier, having left the registry, waits for the pins to go before
// it clears its listeners; a listener that finds it gone waits until the dying notifier has
// cleared its pointer. Either way a dying notifier never reaches a listener already freed.
#include "CCheckedObject.h"
#include "CMap.h"
#include "CSyncObject.h"

#include <atomic>

namespace lumo {

class CUpdateListener;
struct CUpdateData;

class CUpdateNotifier : public CCheckedObject {
public:
    static constexpr int BucketCount = 64;

    CUpdateNotifier();
    virtual ~CUpdateNotifier();
    CUpdateNotifier(const CUpdateNotifier&) = delete;
    CUpdateNotifier& operator=(const CUpdateNotifier&) = delete;

    // The filter id of a key; by default the key's address.
    virtual long getFilter(const void* key);

    // Calls every listener filed under the record's filter (0 for a null record), in ascending
    // order of their addresses, with the notifier's mutex held. Delivery runs over a snapshot
    // taken before the first call: a listener detached (or destroyed) by an earlier call of the
    // same delivery is skipped, one attached meanwhile waits for the next update.
    void sendUpdate(const CUpdateData* data);

    // Attaching twice under one filter keeps one entry. Detaching a listener that is not filed
    // there does nothing; an emptied filter leaves the map.
    void attachListener(CUpdateListener* listener, long filter);
    void detachListener(CUpdateListener* listener, long filter);

    int getFilterCount();
    int getListenerCount(long filter);

    static int bucketOf(const void* notifier);
    static bool isLiving(const CUpdateNotifier* notifier);

    // The registry: living notifiers per bucket, and the bucket mutexes.
    static CSyncObject NotifiersSync[BucketCount];
    static CMap<CUpdateNotifier*, int> Notifiers[BucketCount];

private:
    friend class CUpdateListener;

    // Pins the notifier when it is still registered; false when it is dying or gone.
    static bool pin(CUpdateNotifier* notifier);
    void unpin() { pins.fetch_sub(1, std::memory_order_release); }

    CSyncObject sync;
    CMap<long, CMap<CUpdateListener*, int>> listeners;
    std::atomic<int> pins{0};
};

} // namespace lumo
