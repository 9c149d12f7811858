#pragma once
// Typed storage of a given capacity: up to N bytes of elements live inside the object, more
// in one allocator block. There is no element count, and elements are never constructed,
// assigned or destroyed: they move as bytes. The byte form CBuffer<unsigned char, 48> is the
// framework's blob, its capacity being its length.
#include "CLumoMemAllocator.h"

#include <cstdint>
#include <cstring>

namespace lumo {

template <class T, int N, class Allocator = CLumoMemAllocator>
class CBuffer : public CCheckedObject {
public:
    // N bytes rounded up to whole elements, never less than one element.
    static constexpr int InlineCount = N <= 0 ? 1 : static_cast<int>((N + sizeof(T) - 1) / sizeof(T));

    CBuffer() = default;
    ~CBuffer() { freeBlock(); }

    // Buffers change hands through copy() and moveFrom(), which say what they cost.
    CBuffer(const CBuffer&) = delete;
    CBuffer& operator=(const CBuffer&) = delete;

    // Storage for n elements, content undefined and nothing copied. Any block held is given
    // back first.
    void allocinit(int n)
    {
        freeBlock();
        ptr = n <= InlineCount ? inlinePtr() : static_cast<T*>(Allocator::allocmem(bytesFor(n)));
        capacity = n;
    }

    // Capacity n with the content kept (as far as it fits). A block is always reallocated,
    // also to shrink it; the inline area is left only when n exceeds it, never re-entered.
    void increaseCapacity(int n)
    {
        if (ptr == nullptr) {
            allocinit(n);
            return;
        }
        if (!isInline())
            ptr = static_cast<T*>(Allocator::reallocmem(ptr, bytesFor(n)));
        else if (n > InlineCount) {
            T* block = static_cast<T*>(Allocator::allocmem(bytesFor(n)));
            std::memcpy(static_cast<void*>(block), inlinePtr(), bytesFor(capacity));
            ptr = block;
        }
        capacity = n;
    }

    // Makes the capacity at least n, growing c to c + c/2 + 1 until it suffices.
    void updateCapacity(int n)
    {
        if (capacity >= n)
            return;
        increaseCapacity(sizedCapacity(capacity, n));
    }

    // Gives the storage back and leaves the buffer empty, ready for allocinit().
    void freeData()
    {
        freeBlock();
        ptr = nullptr;
        capacity = 0;
    }

    // Takes over other's storage: a block changes hands, an inline blob is copied. other is
    // left without storage. Moving a buffer into itself changes nothing.
    void moveFrom(CBuffer& other)
    {
        if (&other == this)
            return;
        freeBlock();
        if (other.ptr != nullptr && other.isInline()) {
            std::memcpy(static_cast<void*>(inlineArea), other.inlineArea, bytesFor(other.capacity));
            ptr = inlinePtr();
        } else
            ptr = other.ptr;
        capacity = other.capacity;
        other.ptr = nullptr;
        other.capacity = 0;
    }

    // Replaces the storage with a copy of other's capacity elements.
    void copy(const CBuffer& other)
    {
        if (&other == this)
            return;
        allocinit(other.capacity);
        if (other.capacity > 0)
            std::memcpy(static_cast<void*>(ptr), other.ptr, bytesFor(other.capacity));
    }

    // Takes an allocator block from another owner, which no longer frees it.
    void attachBlock(T* block, int n)
    {
        freeBlock();
        ptr = block;
        capacity = n;
    }

    // Hands the block out to a new owner and leaves the buffer empty; null when the storage
    // is the inline area or none (use moveFrom() or copy() then).
    T* detachBlock()
    {
        if (ptr == nullptr || isInline())
            return nullptr;
        T* block = ptr;
        ptr = nullptr;
        capacity = 0;
        return block;
    }

    // Lowers the capacity without touching the storage (a blob shorter than its block).
    void setCapacity(int n) { capacity = n; }

    T* getPtr() const { return ptr; }
    int getCapacity() const { return capacity; }
    bool isInline() const { return ptr == inlinePtr(); }
    T& operator[](int i) { return ptr[i]; }
    const T& operator[](int i) const { return ptr[i]; }

    // The sizing growth of arrays and buffers.
    static int sizedCapacity(int c, int n)
    {
        while (c < n)
            c = c + c / 2 + 1;
        return c;
    }

private:
    static unsigned long bytesFor(int n) { return static_cast<unsigned long>(n) * sizeof(T); }
    T* inlinePtr() const { return reinterpret_cast<T*>(const_cast<unsigned char*>(inlineArea)); }
    void freeBlock()
    {
        if (ptr != nullptr && !isInline())
            Allocator::freemem(ptr);
    }

    T* ptr = nullptr;
    int32_t capacity = 0;
    alignas(T) unsigned char inlineArea[InlineCount * sizeof(T)];
};

} // namespace lumo
