#pragma once
// An array on the system heap whose size is set once per allocation; contents are not
// preserved when it is reallocated.
#include <cstddef>
#include <cstdlib>

namespace q4s {

template<class T>
class CFixedBuffer {
public:
    constexpr CFixedBuffer() = default;
    ~CFixedBuffer() { std::free(data); }
    CFixedBuffer(const CFixedBuffer&) = delete;
    CFixedBuffer& operator=(const CFixedBuffer&) = delete;

    // Frees the old array and allocates count elements; false when the allocation failed
    // (the buffer is then empty).
    bool alloc(int count)
    {
        free();
        if (count <= 0) {
            return count == 0;
        }
        data = static_cast<T*>(std::malloc(static_cast<std::size_t>(count) * sizeof(T)));
        if (data == nullptr) {
            return false;
        }
        length = count;
        return true;
    }

    void free()
    {
        std::free(data);
        data = nullptr;
        length = 0;
    }

    int getCount() const { return length; }
    T* get() const { return data; }
    operator T*() const { return data; }

private:
    T* data = nullptr;
    int length = 0;
};

} // namespace q4s
