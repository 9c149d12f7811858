#pragma once
// Item policy of CStructArray: every item is an object of its own made with new (a pool block
// for the framework's classes), the storage holding pointers. Items keep their address while
// they are in the array; only the pointers move.

namespace lumo {

template <class T>
class CStructArrayAllocator {
public:
    using ItemType = T;
    using StorageType = T*;
    static constexpr bool ItemsInPlace = false;
    static constexpr bool BytewiseCopy = false;
    static constexpr bool RelocatesBytewise = true;

    static T& item(StorageType& slot) { return *slot; }
    static const T& item(const StorageType& slot) { return *slot; }

    // A plain record starts all zero.
    static void allocateItem(void* slot) { *static_cast<T**>(slot) = new T(); }
    template <class U>
    static void allocateItem(void* slot, const U& v)
    {
        *static_cast<T**>(slot) = new T(v);
    }
    // Deletes the item the slot points to; the slot keeps its now stale pointer.
    static void deallocateItem(void* slot) { delete *static_cast<T**>(slot); }
    static void deallocateItems(StorageType* items, int from, int to)
    {
        for (int i = from - 1; i >= to; --i)
            delete items[i];
    }
};

} // namespace lumo
