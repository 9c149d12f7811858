#pragma once
// Lock-free LIFO of memory blocks linked through their first 8 bytes. The head is a pointer
// with a generation count beside it, swapped together by one 16-byte compare-and-swap, so a
// pop that raced with a pop-push of the same block fails instead of corrupting the list (ABA).
// The compare-and-swap is the inline cmpxchg16b instruction: no lock hidden in libatomic.
//
// A pop reads the link of a block another thread may have popped meanwhile; that is safe only
// because blocks handed out by the allocator stay mapped for the life of the process.
#include <cstdint>

// That one read races by design with the new owner's writes to the block: the generation count
// rejects the stale value. Under ThreadSanitizer it sits in a function of its own that is not
// instrumented, so the compare-and-swap around it stays visible to the sanitizer.
#if defined(__SANITIZE_THREAD__)
#define LUMO_LIFO_LINK_READ __attribute__((noinline, no_sanitize("thread")))
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
#define LUMO_LIFO_LINK_READ __attribute__((noinline, no_sanitize("thread")))
#endif
#endif
#ifndef LUMO_LIFO_LINK_READ
#define LUMO_LIFO_LINK_READ
#endif

#if !defined(__x86_64__)
#error "AtomicLifo needs a 16-byte compare-and-swap; only x86-64 is supported"
#endif

namespace lumo {

class AtomicLifo {
public:
    constexpr AtomicLifo() = default;
    AtomicLifo(const AtomicLifo&) = delete;
    AtomicLifo& operator=(const AtomicLifo&) = delete;

    void push(void* block)
    {
        Head old = load();
        for (;;) {
            __atomic_store_n(static_cast<void**>(block), old.top, __ATOMIC_RELAXED);
            const Head next{block, old.generation + 1};
            if (compareExchange(old, next))
                return;
        }
    }

    void* pop()
    {
        Head old = load();
        for (;;) {
            if (old.top == nullptr)
                return nullptr;
            void* link = readLink(old.top);
            const Head next{link, old.generation + 1};
            if (compareExchange(old, next))
                return old.top;
        }
    }

    bool isEmpty() const { return __atomic_load_n(&head_.top, __ATOMIC_ACQUIRE) == nullptr; }

    // Not thread-safe: for start-up and tear-down only.
    void reset() { head_ = Head{}; }

private:
    struct alignas(16) Head {
        void* top = nullptr;
        uint64_t generation = 0;
    };
    using Word = unsigned __int128;

    LUMO_LIFO_LINK_READ static void* readLink(void* block)
    {
        return __atomic_load_n(static_cast<void**>(block), __ATOMIC_RELAXED);
    }

    // The two halves may be read apart; the compare-and-swap catches a torn read.
    Head load() const
    {
        Head h;
        h.generation = __atomic_load_n(&head_.generation, __ATOMIC_ACQUIRE);
        h.top = __atomic_load_n(&head_.top, __ATOMIC_ACQUIRE);
        return h;
    }

    // On failure, expected receives the current head.
    bool compareExchange(Head& expected, const Head& desired)
    {
        Word exp = toWord(expected);
        const Word des = toWord(desired);
        const Word seen = __sync_val_compare_and_swap(reinterpret_cast<Word*>(&head_), exp, des);
        if (seen == exp)
            return true;
        expected = fromWord(seen);
        return false;
    }

    static Word toWord(const Head& h)
    {
        return static_cast<Word>(reinterpret_cast<uintptr_t>(h.top)) | (static_cast<Word>(h.generation) << 64);
    }
    static Head fromWord(Word w)
    {
        return Head{reinterpret_cast<void*>(static_cast<uintptr_t>(w)), static_cast<uint64_t>(w >> 64)};
    }

    Head head_;
};

static_assert(sizeof(AtomicLifo) == 16);

} // namespace lumo
