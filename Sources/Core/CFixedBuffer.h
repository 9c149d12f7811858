#pragma once
// One allocator block of elements with no inline area and no capacity: its users know how
// many elements they asked for. Elements are never constructed or destroyed.
#include "CLumoMemAllocator.h"

namespace lumo {

template <class T, class Allocator = CLumoMemAllocator>
class CFixedBuffer : public CCheckedObject {
public:
    CFixedBuffer() = default;
    ~CFixedBuffer() { Allocator::freemem(ptr); }
    CFixedBuffer(const CFixedBuffer&) = delete;
    CFixedBuffer& operator=(const CFixedBuffer&) = delete;

    // Gives the held block back and takes a new one for n elements; the content is undefined.
    void alloc(int n)
    {
        Allocator::freemem(ptr);
        ptr = static_cast<T*>(Allocator::allocmem(static_cast<unsigned long>(n) * sizeof(T)));
    }

    void free()
    {
        Allocator::freemem(ptr);
        ptr = nullptr;
    }

    T* getPtr() const { return ptr; }
    T& operator[](int i) { return ptr[i]; }
    const T& operator[](int i) const { return ptr[i]; }

private:
    T* ptr = nullptr;
};

} // namespace lumo
