#pragma once
// A plain pointer that is not owned and starts null: the usual item of in-place arrays and a
// common map key (compared by address).
#include <cstddef>

namespace lumo {

template <class P>
class cptr;

template <class T>
class cptr<T*> {
public:
    cptr() = default;
    cptr(T* p) : ptr(p) {}
    cptr& operator=(T* p)
    {
        ptr = p;
        return *this;
    }

    operator T*() const { return ptr; }
    T* operator->() const { return ptr; }
    T* get() const { return ptr; }

    friend bool operator==(const cptr& a, const cptr& b) { return a.ptr == b.ptr; }
    friend bool operator==(const cptr& a, T* b) { return a.ptr == b; }
    friend bool operator==(const cptr& a, std::nullptr_t) { return a.ptr == nullptr; }

private:
    T* ptr = nullptr;
};

} // namespace lumo
