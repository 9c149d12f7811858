#pragma once
// Allocation base of the library's polymorphic classes: objects live on the system heap.
// A failed allocation yields a null pointer from the new-expression instead of throwing,
// so that builders can report an unusable object.
#include <cstddef>
#include <cstdlib>

namespace q4s {

class CStdClassAllocator {
public:
    static void* operator new(std::size_t size) noexcept { return std::malloc(size); }
    static void operator delete(void* p) noexcept { std::free(p); }
    static void* operator new[](std::size_t size) noexcept { return std::malloc(size); }
    static void operator delete[](void* p) noexcept { std::free(p); }
};

} // namespace q4s
