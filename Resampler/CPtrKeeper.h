#pragma once
// Owns one object through a pointer and deletes it on destruction (through the
// object's virtual deleting destructor when it has one).

namespace q4s {

template<class T>
class CPtrKeeper {
public:
    constexpr CPtrKeeper() = default;
    explicit CPtrKeeper(T p) : object(p) {}
    ~CPtrKeeper() { reset(); }
    CPtrKeeper(const CPtrKeeper&) = delete;
    CPtrKeeper& operator=(const CPtrKeeper&) = delete;

    // Replaces the held object, deleting the previous one.
    void assign(T p)
    {
        if (p == object) {
            return;
        }
        reset();
        object = p;
    }

    void reset()
    {
        T p = object;
        object = nullptr;
        delete p;
    }

    // Gives up ownership without deleting.
    T unkeep()
    {
        T p = object;
        object = nullptr;
        return p;
    }

    T get() const { return object; }
    T operator->() const { return object; }
    operator T() const { return object; }

private:
    T object = nullptr;
};

} // namespace q4s
