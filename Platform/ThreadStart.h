#pragma once
// Where the framework's threads are started: pthread_create, unless a test has put another
// start routine in place to see how callers handle a start that fails.
#include <pthread.h>

namespace lumo {

using ThreadStartRoutine = int (*)(pthread_t* thread, const pthread_attr_t* attrs, void* (*body)(void*),
                                   void* argument);

// As pthread_create: 0, or the error number of a failed start.
int startThread(pthread_t* thread, const pthread_attr_t* attrs, void* (*body)(void*), void* argument);

// Puts routine in place (null: pthread_create again) and returns the one it replaces.
ThreadStartRoutine replaceThreadStart(ThreadStartRoutine routine);

} // namespace lumo
