#pragma once
// Item policy of CInitArray: items are constructed and destroyed in place in the storage. Items
// that may move as bytes (see IsBytewiseRelocatable) move with the storage; any other item, such
// as a string that points into its own inline buffer, is moved by construction and destruction.
#include <new>
#include <type_traits>

namespace lumo {

// Whether a T stays valid when its bytes move to another address. A type that is not trivially
// copyable yet holds no pointer into itself may say so by specialising this.
template <class T>
struct IsBytewiseRelocatable : std::is_trivially_copyable<T> {};

template <class T>
class CInitArrayAllocator {
public:
    using ItemType = T;
    static constexpr bool ItemsInPlace = true;
    static constexpr bool BytewiseCopy = false;
    // A type that can be neither moved nor copied can only live here moving as bytes.
    static constexpr bool RelocatesBytewise = IsBytewiseRelocatable<T>::value || !std::is_move_constructible_v<T>;

    // Room for exactly one T; the storage itself never constructs it.
    class StorageType {
    public:
        explicit StorageType(const T& v) : item(v) {}
        ~StorageType() { item.~T(); }
        StorageType(const StorageType&) = delete;
        StorageType& operator=(const StorageType&) = delete;
        union {
            T item;
        };
    };
    static_assert(sizeof(StorageType) == sizeof(T));

    static T& item(StorageType& slot) { return slot.item; }
    static const T& item(const StorageType& slot) { return slot.item; }

    static void allocateItem(void* slot)
    {
        if (slot != nullptr)
            ::new (slot) T();
    }
    template <class U>
    static void allocateItem(void* slot, const U& v)
    {
        if (slot != nullptr)
            ::new (slot) T(v);
    }
    static void deallocateItem(void* slot) { static_cast<T*>(slot)->~T(); }
    // Destroys items from - 1 down to to.
    static void deallocateItems(StorageType* items, int from, int to)
    {
        if constexpr (!std::is_trivially_destructible_v<T>)
            for (int i = from - 1; i >= to; --i)
                items[i].item.~T();
    }
};

} // namespace lumo
