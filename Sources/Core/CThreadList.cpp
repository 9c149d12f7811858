/*
 * Keeps a process-wide map from thread handles to names. Threads that start and end change it
 * while others look names up, so each function holds the same lock for its whole run.
 */
#include "CThreadList.h"
#include "StaticInitOrder.h"

#include "CSyncKeeper.h"

namespace lumo {

// Before the worker-thread free list, whose threads unregister their names as they end.
LUMO_STATIC_ORDER(LUMO_ORDER_THREAD_NAMES) CSyncObject CThreadList::ThreadNamesSync;
LUMO_STATIC_ORDER(LUMO_ORDER_THREAD_NAMES) CMap<pthread_t, CString> CThreadList::ThreadNames;

void CThreadList::registerThreadName(pthread_t thread, const CString& name)
{
    CSyncKeeper keeper(ThreadNamesSync);
    // A handle already listed gets the new name in place of the old.
    ThreadNames[thread] = name;
}

void CThreadList::unregisterThreadName(pthread_t thread)
{
    CSyncKeeper keeper(ThreadNamesSync);
    ThreadNames.erase(thread);
}

CString CThreadList::getThreadName(pthread_t thread)
{
    CSyncKeeper keeper(ThreadNamesSync);
    // Looked up with findNode so that asking about an unlisted thread adds no entry; the result is
    // built before the lock is released.
    auto* node = ThreadNames.findNode(thread);
    return node != nullptr ? node->value : CString::EmptyString;
}

} // namespace lumo
