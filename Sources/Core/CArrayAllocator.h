#pragma once
// Item policy of CArray: items are plain values in the storage, copied as bytes and never
// constructed or destroyed. A default item holds whatever its slot held.
#include <new>
#include <type_traits>

namespace lumo {

template <class T>
class CArrayAllocator {
public:
    static_assert(std::is_trivially_copyable_v<T>, "CArray items move as bytes; use CInitArray or CStructArray");

    using ItemType = T;
    using StorageType = T;
    static constexpr bool ItemsInPlace = true;
    static constexpr bool BytewiseCopy = true;
    static constexpr bool RelocatesBytewise = true;

    static T& item(StorageType& slot) { return slot; }
    static const T& item(const StorageType& slot) { return slot; }

    static void allocateItem(void*) {}
    // A byte copy of the value (T is trivially copyable), converted first when U is not T.
    template <class U>
    static void allocateItem(void* slot, const U& v)
    {
        ::new (slot) T(v);
    }
    static void deallocateItem(void*) {}
    static void deallocateItems(StorageType*, int, int) {}
};

} // namespace lumo
