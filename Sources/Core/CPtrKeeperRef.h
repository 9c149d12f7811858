#pragma once
// A shared pointer whose count lives in the kept object: T's first member is `int32_t
// refCount`, 0 in a new object. Every keeper holding the object accounts for one; the last one
// released deletes it. Counts are plain integers: the keepers of one object are made and
// released on one thread at a time.
#include <cstddef>

namespace lumo {

template <class P>
class CPtrKeeperRef;

template <class T>
class CPtrKeeperRef<T*> {
public:
    CPtrKeeperRef() = default;
    explicit CPtrKeeperRef(T* p) : ptr(p) { addRef(); }
    CPtrKeeperRef(const CPtrKeeperRef& other) : ptr(other.ptr) { addRef(); }
    ~CPtrKeeperRef() { release(); }

    // Releases the held object and keeps p; the object already held stays as it is.
    CPtrKeeperRef& operator=(T* p)
    {
        if (p != ptr) {
            release();
            ptr = p;
            addRef();
        }
        return *this;
    }
    CPtrKeeperRef& operator=(const CPtrKeeperRef& other) { return *this = other.ptr; }

    void reset() { *this = static_cast<T*>(nullptr); }

    T* get() const { return ptr; }
    T* operator->() const { return ptr; }
    T& operator*() const { return *ptr; }
    operator T*() const { return ptr; }

private:
    void addRef()
    {
        if (ptr != nullptr)
            ++ptr->refCount;
    }
    // The last keeper deletes the object without lowering its count first.
    void release()
    {
        if (ptr == nullptr)
            return;
        if (ptr->refCount == 1)
            destroy(ptr);
        else
            --ptr->refCount;
        ptr = nullptr;
    }

    // Out of line: keepers sharing an object look alike to the compiler, which would otherwise
    // take the count read of the next release for a use after this delete.
    [[gnu::noinline]] static void destroy(T* p) { delete p; }

    T* ptr = nullptr;
};

} // namespace lumo
