#pragma once
// The names of the framework's named threads, by thread handle.
#include "CMap.h"
#include "CString.h"
#include "CSyncObject.h"

#include <pthread.h>

namespace lumo {

class CThreadList {
public:
    CThreadList() = delete;

    // Sets or replaces the name of a thread.
    static void registerThreadName(pthread_t thread, const CString& name);
    static void unregisterThreadName(pthread_t thread);
    // The name, or the empty string for a thread that has none.
    static CString getThreadName(pthread_t thread);

    static CSyncObject ThreadNamesSync;
    static CMap<pthread_t, CString> ThreadNames;
};

} // namespace lumo
