#include "CThreadList.h"

#include "CSyncKeeper.h"

namespace lumo {

// Before the worker-thread free list, whose threads unregister their names as they end.
__attribute__((init_priority(111))) CSyncObject CThreadList::ThreadNamesSync;
__attribute__((init_priority(111))) CMap<pthread_t, CString> CThreadList::ThreadNames;

void CThreadList::registerThreadName(pthread_t thread, const CString& name)
{
    CSyncKeeper keeper(ThreadNamesSync);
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
    auto* node = ThreadNames.findNode(thread);
    return node != nullptr ? node->value : CString::EmptyString;
}

} // namespace lumo
