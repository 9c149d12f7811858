/*
 * Links a listener to one notifier at a time and undoes the link even while that notifier is being
 * destroyed on another thread. Joining and leaving both pin the notifier first, which holds its
 * destructor back until the listener set is changed. The listener's own mutex is released before
 * each call into the notifier.
 */
#include "CUpdateListener.h"

#include "CSyncKeeper.h"
#include "CUpdateNotifier.h"

#include <sched.h>

namespace lumo {

CUpdateListener::~CUpdateListener()
{
    leaveNotifier();
}

void CUpdateListener::leaveNotifier()
{
    CUpdateNotifier* current;
    long id;
    {
        CSyncKeeper keeper(sync);
        current = notifier;
        id = filterId;
    }
    if (current == nullptr)
        return;
    if (CUpdateNotifier::pin(current)) {
        current->detachListener(this, id);
        {
            CSyncKeeper keeper(sync);
            notifier = nullptr;
        }
        current->unpin();
        return;
    }
    // The notifier has left the registry and still lists us: wait until it has cleared our
    // pointer, after which it never touches us again.
    for (;;) {
        {
            CSyncKeeper keeper(sync);
            if (notifier != current)
                return;
        }
        sched_yield();
    }
}

void CUpdateListener::setUpdateNotifier(CUpdateNotifier* newNotifier, const void* key)
{
    leaveNotifier();
    if (newNotifier == nullptr || !CUpdateNotifier::pin(newNotifier))
        return;
    const long id = newNotifier->getFilter(key);
    newNotifier->attachListener(this, id);
    {
        // Stored while the pin is still held: a dying notifier clears this pointer only after
        // unpin, so this store cannot overwrite its null.
        CSyncKeeper keeper(sync);
        notifier = newNotifier;
        filterId = id;
    }
    newNotifier->unpin();
}

void CUpdateListener::detachNotifier()
{
    CSyncKeeper keeper(sync);
    notifier = nullptr;
}

CUpdateNotifier* CUpdateListener::getNotifier()
{
    CSyncKeeper keeper(sync);
    return notifier;
}

long CUpdateListener::getFilterId()
{
    CSyncKeeper keeper(sync);
    return filterId;
}

} // namespace lumo
