#pragma once
// Holds one object tree: resetting or destroying the keeper releases the held object with its
// subtree (listeners, children last to first, unlink from the parent, delete).
#include <cstddef>

namespace lumo {

template <class P>
class CObjectKeeper;

template <class T>
class CObjectKeeper<T*> {
public:
    CObjectKeeper() = default;
    explicit CObjectKeeper(T* p) : ptr(p) {}
    CObjectKeeper(const CObjectKeeper&) = delete;
    CObjectKeeper& operator=(const CObjectKeeper&) = delete;
    ~CObjectKeeper() { reset(); }

    // The keeper reads null while the former tree is being released.
    void reset()
    {
        T* old = ptr;
        ptr = nullptr;
        if (old != nullptr)
            old->release();
    }

    CObjectKeeper& operator=(T* p)
    {
        if (p != ptr) {
            reset();
            ptr = p;
        }
        return *this;
    }
    CObjectKeeper& operator=(std::nullptr_t)
    {
        reset();
        return *this;
    }

    // Hands the object on; nothing is released.
    T* detach()
    {
        T* p = ptr;
        ptr = nullptr;
        return p;
    }

    T* get() const { return ptr; }
    T* operator->() const { return ptr; }
    operator T*() const { return ptr; }
    bool isEmpty() const { return ptr == nullptr; }

private:
    T* ptr = nullptr;
};

} // namespace lumo
