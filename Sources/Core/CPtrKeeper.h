#pragma once
// The owning pointer: the kept object is deleted when the keeper is destroyed, reset or given
// another pointer. A pointer changes keepers by being detached from one and assigned to the
// other. One pointer in size; keepers may be moved as bytes inside in-place arrays.
#include <cstddef>

namespace lumo {

template <class P>
class CPtrKeeper;

template <class T>
class CPtrKeeper<T*> {
public:
    CPtrKeeper() = default;
    explicit CPtrKeeper(T* p) : ptr(p) {}
    CPtrKeeper(CPtrKeeper&& other) noexcept : ptr(other.detach()) {}
    CPtrKeeper(const CPtrKeeper&) = delete;
    CPtrKeeper& operator=(const CPtrKeeper&) = delete;
    ~CPtrKeeper() { delete ptr; }

    // The keeper reads null while the former object is being deleted.
    void reset()
    {
        T* old = ptr;
        ptr = nullptr;
        delete old;
    }

    // Deletes the kept object and keeps p; giving back the pointer already kept changes
    // nothing (deleting it would leave the keeper dangling).
    template <class U>
    CPtrKeeper& operator=(U* p)
    {
        if (p != ptr) {
            reset();
            ptr = p;
        }
        return *this;
    }
    CPtrKeeper& operator=(std::nullptr_t)
    {
        reset();
        return *this;
    }
    CPtrKeeper& operator=(CPtrKeeper&& other) noexcept
    {
        if (&other != this)
            *this = other.detach();
        return *this;
    }

    // Takes the pointer out, leaving the keeper empty; nothing is deleted.
    T* detach()
    {
        T* p = ptr;
        ptr = nullptr;
        return p;
    }

    T* get() const { return ptr; }
    T* operator->() const { return ptr; }
    T& operator*() const { return *ptr; }
    operator T*() const { return ptr; }
    bool isEmpty() const { return ptr == nullptr; }

private:
    T* ptr = nullptr;
};

} // namespace lumo
