/*
 * Puts counting wrappers in front of the C library's allocation and lock functions and of operator
 * new and delete. A wrapper bumps a counter of the calling thread and forwards the call: memory
 * calls go to the __libc_ entry points, lock calls to an address that dlsym finds. An
 * AllocationCounter keeps the values seen at its last restart and reports the difference, so it
 * must be read on the thread that restarted it.
 */
#include "AllocationCounter.h"

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define LUMO_COUNT_ALLOCATIONS 0
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer) || __has_feature(memory_sanitizer)
// The feature test needs an #if of its own: a compiler without __has_feature could not parse it
// beside the defined() check.
#define LUMO_COUNT_ALLOCATIONS 0
#endif
#endif
#ifndef LUMO_COUNT_ALLOCATIONS
#define LUMO_COUNT_ALLOCATIONS 1
#endif

#if LUMO_COUNT_ALLOCATIONS
#include <atomic>
#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <dlfcn.h>
#include <malloc.h>
#include <new>
#include <pthread.h>
#endif

namespace lumo::testsupport {

namespace {
// Plain thread-locals of the executable: reaching them allocates nothing, so the replaced
// allocator itself may count in them.
thread_local long tAllocations = 0;
thread_local long tFrees = 0;
thread_local long tLocks = 0;
} // namespace

// Fixed at compile time. When false, the thread's counters stay at zero, so a quiet check would
// pass without having measured anything.
bool AllocationCounter::isActive()
{
    return LUMO_COUNT_ALLOCATIONS != 0;
}

// Takes a baseline and leaves the running counters alone, so several counters on one thread do not
// disturb each other. Restarted at 120 allocations and read at 122, this one reports 2.
void AllocationCounter::restart()
{
    startAllocations = tAllocations;
    startFrees = tFrees;
    startLocks = tLocks;
}

long AllocationCounter::allocations() const
{
    return tAllocations - startAllocations;
}

long AllocationCounter::frees() const
{
    return tFrees - startFrees;
}

long AllocationCounter::locks() const
{
    return tLocks - startLocks;
}

std::string AllocationCounter::describe() const
{
    // Read before the text is built, which allocates.
    const long a = allocations(), f = frees(), l = locks();
    return std::to_string(a) + " allocations, " + std::to_string(f) + " frees, " + std::to_string(l) + " locks";
}

#if LUMO_COUNT_ALLOCATIONS
namespace {

inline void countAllocation()
{
    ++tAllocations;
}

inline void countFree(void* p)
{
    if (p != nullptr)
        ++tFrees;
}

inline void countLock()
{
    ++tLocks;
}

// The next definition of a function after this executable's (the C library's), looked up once.
template <class F>
F nextFunction(std::atomic<void*>& cache, const char* name)
{
    // Relaxed order is enough: threads that race here look up and store the same address, and
    // nothing else is published with it.
    void* f = cache.load(std::memory_order_relaxed);
    if (f == nullptr) {
        f = dlsym(RTLD_NEXT, name);
        if (f == nullptr)
            std::abort();
        cache.store(f, std::memory_order_relaxed);
    }
    return reinterpret_cast<F>(f);
}

} // namespace
#endif

} // namespace lumo::testsupport

#if LUMO_COUNT_ALLOCATIONS
using lumo::testsupport::countAllocation;
using lumo::testsupport::countFree;
using lumo::testsupport::countLock;

// The C library's own entry points, which the replacements forward to.
extern "C" {
// Called directly, not found through dlsym, since dlsym may itself allocate and would then
// re-enter the wrapper that is looking up its target.
void* __libc_malloc(size_t size);
void* __libc_calloc(size_t count, size_t size);
void* __libc_realloc(void* p, size_t size);
void __libc_free(void* p);
void* __libc_memalign(size_t alignment, size_t size);
void* __libc_valloc(size_t size);
void* __libc_pvalloc(size_t size);

void* malloc(size_t size) noexcept
{
    countAllocation();
    return __libc_malloc(size);
}

void* calloc(size_t count, size_t size) noexcept
{
    countAllocation();
    return __libc_calloc(count, size);
}

// Counts as one allocation and no free, whether the block moves, stays in place or the call fails.
void* realloc(void* p, size_t size) noexcept
{
    countAllocation();
    return __libc_realloc(p, size);
}

void* reallocarray(void* p, size_t count, size_t size) noexcept
{
    // Dividing avoids the overflow it tests for: with 64-bit sizes, a count of 2^61 and a size of
    // 16 are refused here, uncounted. Other requests are counted once, by realloc.
    if (size != 0 && count > SIZE_MAX / size) {
        errno = ENOMEM;
        return nullptr;
    }
    return realloc(p, count * size);
}

void free(void* p) noexcept
{
    countFree(p);
    __libc_free(p);
}

void* memalign(size_t alignment, size_t size) noexcept
{
    countAllocation();
    return __libc_memalign(alignment, size);
}

void* aligned_alloc(size_t alignment, size_t size) noexcept
{
    countAllocation();
    return __libc_memalign(alignment, size);
}

int posix_memalign(void** out, size_t alignment, size_t size) noexcept
{
    // The alignment must be a power of two and a multiple of the pointer size. With 8-byte
    // pointers, 4 fails the first test and 24 the second (24 & 23 is 16). Errors are returned and
    // leave the output pointer untouched.
    if (alignment % sizeof(void*) != 0 || (alignment & (alignment - 1)) != 0 || alignment == 0)
        return EINVAL;
    countAllocation();
    void* p = __libc_memalign(alignment, size);
    if (p == nullptr)
        return ENOMEM;
    *out = p;
    return 0;
}

void* valloc(size_t size) noexcept
{
    countAllocation();
    return __libc_valloc(size);
}

void* pvalloc(size_t size) noexcept
{
    countAllocation();
    return __libc_pvalloc(size);
}

// Each expansion has its own cache, constant-initialised so that no guard runs on first use. The
// count comes before the call, so a try-lock that fails is counted too.
#define LUMO_COUNTED_LOCK(name, type)                                                                         \
    int name(type* lock) noexcept                                                                              \
    {                                                                                                          \
        static std::atomic<void*> real{nullptr};                                                               \
        countLock();                                                                                           \
        return lumo::testsupport::nextFunction<int (*)(type*)>(real, #name)(lock);                             \
    }

LUMO_COUNTED_LOCK(pthread_mutex_lock, pthread_mutex_t)
LUMO_COUNTED_LOCK(pthread_mutex_trylock, pthread_mutex_t)
LUMO_COUNTED_LOCK(pthread_rwlock_rdlock, pthread_rwlock_t)
LUMO_COUNTED_LOCK(pthread_rwlock_wrlock, pthread_rwlock_t)
LUMO_COUNTED_LOCK(pthread_rwlock_tryrdlock, pthread_rwlock_t)
LUMO_COUNTED_LOCK(pthread_rwlock_trywrlock, pthread_rwlock_t)
#undef LUMO_COUNTED_LOCK

int pthread_mutex_timedlock(pthread_mutex_t* mutex, const struct timespec* deadline) noexcept
{
    static std::atomic<void*> real{nullptr};
    countLock();
    using F = int (*)(pthread_mutex_t*, const struct timespec*);
    return lumo::testsupport::nextFunction<F>(real, "pthread_mutex_timedlock")(mutex, deadline);
}
} // extern "C"

namespace {

// Goes straight to __libc_malloc, because the malloc above would count the request a second time.
// A size of 0 becomes 1, since malloc(0) may return null and operator new may not.
void* countedNew(size_t size)
{
    countAllocation();
    void* p = __libc_malloc(size != 0 ? size : 1);
    if (p == nullptr)
        throw std::bad_alloc();
    return p;
}

void* countedNew(size_t size, std::align_val_t alignment)
{
    countAllocation();
    // Raises small alignments to the pointer size: 4 becomes 8 where pointers have 8 bytes.
    const size_t a = static_cast<size_t>(alignment) < sizeof(void*) ? sizeof(void*) : static_cast<size_t>(alignment);
    void* p = __libc_memalign(a, size != 0 ? size : 1);
    if (p == nullptr)
        throw std::bad_alloc();
    return p;
}

// Serves both plain and aligned blocks, as __libc_free takes either kind.
void countedDelete(void* p) noexcept
{
    countFree(p);
    __libc_free(p);
}

} // namespace

void* operator new(size_t size)
{
    return countedNew(size);
}
void* operator new[](size_t size)
{
    return countedNew(size);
}
void* operator new(size_t size, const std::nothrow_t&) noexcept
{
    // The throwing form does the work, so a failed request is counted here as well.
    try {
        return countedNew(size);
    } catch (...) {
        return nullptr;
    }
}
void* operator new[](size_t size, const std::nothrow_t&) noexcept
{
    try {
        return countedNew(size);
    } catch (...) {
        return nullptr;
    }
}
void* operator new(size_t size, std::align_val_t alignment)
{
    return countedNew(size, alignment);
}
void* operator new[](size_t size, std::align_val_t alignment)
{
    return countedNew(size, alignment);
}
void* operator new(size_t size, std::align_val_t alignment, const std::nothrow_t&) noexcept
{
    try {
        return countedNew(size, alignment);
    } catch (...) {
        return nullptr;
    }
}
void* operator new[](size_t size, std::align_val_t alignment, const std::nothrow_t&) noexcept
{
    try {
        return countedNew(size, alignment);
    } catch (...) {
        return nullptr;
    }
}

void operator delete(void* p) noexcept
{
    countedDelete(p);
}
void operator delete[](void* p) noexcept
{
    countedDelete(p);
}
void operator delete(void* p, size_t) noexcept
{
    countedDelete(p);
}
void operator delete[](void* p, size_t) noexcept
{
    countedDelete(p);
}
// The language calls the nothrow forms itself when a constructor throws after a nothrow new.
void operator delete(void* p, const std::nothrow_t&) noexcept
{
    countedDelete(p);
}
void operator delete[](void* p, const std::nothrow_t&) noexcept
{
    countedDelete(p);
}
void operator delete(void* p, std::align_val_t) noexcept
{
    countedDelete(p);
}
void operator delete[](void* p, std::align_val_t) noexcept
{
    countedDelete(p);
}
void operator delete(void* p, size_t, std::align_val_t) noexcept
{
    countedDelete(p);
}
void operator delete[](void* p, size_t, std::align_val_t) noexcept
{
    countedDelete(p);
}
void operator delete(void* p, std::align_val_t, const std::nothrow_t&) noexcept
{
    countedDelete(p);
}
void operator delete[](void* p, std::align_val_t, const std::nothrow_t&) noexcept
{
    countedDelete(p);
}
#endif
