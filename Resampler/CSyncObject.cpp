/*
 * Sets up a mutex that its holding thread can lock again without deadlocking.
 */
#include "CSyncObject.h"

namespace q4s {

CSyncObject::CSyncObject()
{
    pthread_mutexattr_t attr;
    pthread_mutexattr_init(&attr);
    pthread_mutexattr_settype(&attr, PTHREAD_MUTEX_RECURSIVE);
    pthread_mutex_init(&mutex, &attr);
    pthread_mutexattr_destroy(&attr);
}

CSyncObject::~CSyncObject()
{
    // Must be unlocked by now: destroying a held mutex is undefined.
    pthread_mutex_destroy(&mutex);
}

} // namespace q4s
