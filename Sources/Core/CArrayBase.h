#pragma once
// An item count on top of a CBuffer; the item policy decides where items live and how they
// are made, copied, moved and destroyed (CArrayAllocator, CInitArrayAllocator,
// CStructArrayAllocator).
//
// Growth: appending to a full array makes the capacity 2n + 1; sizing (setItemCount,
// assignment) raises it in steps of c + c/2 + 1; nothing lowers it. No lock, no index check:
// the owner locks and stays in range.
#include "CBuffer.h"

#include <cstring>
#include <type_traits>

namespace lumo {

template <class T, int N, class Policy, class Allocator = CLumoMemAllocator>
class CArrayBase : public CCheckedObject {
public:
    using ItemType = T;
    using StorageType = typename Policy::StorageType;
    using Storage = CBuffer<StorageType, N, Allocator>;

    CArrayBase() = default;

    // Exactly other's count of items, copied in order.
    CArrayBase(const CArrayBase& other)
    {
        items.allocinit(other.count);
        copyItemsFrom(other);
    }

    explicit CArrayBase(int n) { setItemCount(n); }

    ~CArrayBase() { Policy::deallocateItems(items.getPtr(), count, 0); }

    // Replaces the items with copies of other's; assigning an array to itself changes nothing.
    CArrayBase& operator=(const CArrayBase& other)
    {
        if (&other == this)
            return *this;
        Policy::deallocateItems(items.getPtr(), count, 0);
        count = 0;
        items.updateCapacity(other.count); // no item left to move
        copyItemsFrom(other);
        return *this;
    }

    // Exchanges the items of the two arrays without copying or making any: blocks change hands
    // and inline slots move as bytes, so only for policies whose items may move that way.
    void swap(CArrayBase& other)
    {
        static_assert(Policy::RelocatesBytewise, "items that may not move as bytes cannot be swapped");
        if (&other == this)
            return;
        Storage held;
        held.moveFrom(items);
        items.moveFrom(other.items);
        other.items.moveFrom(held);
        const int32_t n = count;
        count = other.count;
        other.count = n;
    }

    T& operator[](int i) { return Policy::item(items.getPtr()[i]); }
    const T& operator[](int i) const { return Policy::item(items.getPtr()[i]); }

    T& add()
    {
        const int n = count;
        if (n == items.getCapacity()) [[unlikely]]
            grow(2 * n + 1);
        StorageType* p = items.getPtr();
        Policy::allocateItem(static_cast<void*>(p + n));
        count = n + 1;
        return Policy::item(p[n]);
    }

    template <class U>
    T& add(const U& v)
    {
        if constexpr (Policy::BytewiseCopy) {
            // Taken first: v may be an item of this very array, which growing moves.
            const T value(v);
            return append(value);
        } else {
            if constexpr (Policy::ItemsInPlace && std::is_same_v<U, T>) {
                if (count == items.getCapacity() && holdsItem(&v)) {
                    const T copy(v);
                    return append(copy);
                }
            }
            return append(v);
        }
    }

    template <class U>
    T& addUnique(const U& v)
    {
        const int i = find(v);
        if (i >= 0)
            return (*this)[i];
        return add(v);
    }

    // A default item at pos (0 to count); the items from pos on move up one slot.
    T& insert(int pos)
    {
        growForOne();
        StorageType* p = items.getPtr();
        if constexpr (Policy::RelocatesBytewise)
            std::memmove(static_cast<void*>(p + pos + 1), static_cast<const void*>(p + pos),
                         sizeof(StorageType) * static_cast<size_t>(count - pos));
        else
            for (int i = count; i > pos; --i)
                relocate(i - 1, slot(i));
        Policy::allocateItem(slot(pos));
        ++count;
        return Policy::item(p[pos]);
    }

    void erase(int pos)
    {
        Policy::deallocateItem(slot(pos));
        --count;
        StorageType* p = items.getPtr();
        if constexpr (Policy::RelocatesBytewise)
            std::memmove(static_cast<void*>(p + pos), static_cast<const void*>(p + pos + 1),
                         sizeof(StorageType) * static_cast<size_t>(count - pos));
        else
            for (int i = pos; i < count; ++i)
                relocate(i + 1, slot(i));
    }

    template <class U>
    void remove(const U& v)
    {
        const int i = find(v);
        if (i >= 0)
            erase(i);
    }

    template <class U>
    int find(const U& v) const
    {
        for (int i = 0; i < count; ++i)
            if ((*this)[i] == v)
                return i;
        return -1;
    }

    // Destroys every item, last first; the storage stays for later items.
    void clear()
    {
        Policy::deallocateItems(items.getPtr(), count, 0);
        count = 0;
    }

    // New CArray items are undefined, CInitArray items default-constructed, CStructArray items
    // value-initialised; surplus items are destroyed last first.
    void setItemCount(int n)
    {
        if (n > count) {
            if (items.getCapacity() < n)
                changeCapacity(Storage::sizedCapacity(items.getCapacity(), n));
            for (int i = count; i < n; ++i)
                Policy::allocateItem(slot(i));
        } else
            Policy::deallocateItems(items.getPtr(), count, n);
        count = n;
    }

    int getCount() const { return count; }
    int getCapacity() const { return items.getCapacity(); }
    bool isEmpty() const { return count == 0; }

    // Bulk access to the slots (pointers for a struct array).
    StorageType* getStorage() const { return items.getPtr(); }
    // Bulk access to the items of an in-place array.
    T* getItems() const
    {
        static_assert(Policy::ItemsInPlace, "struct-array items are not contiguous");
        return reinterpret_cast<T*>(items.getPtr());
    }
    Storage& getBuffer() { return items; }

    T* begin() const { return getItems(); }
    T* end() const { return getItems() + count; }

private:
    template <class U>
    T& append(const U& v)
    {
        const int n = count;
        if (n == items.getCapacity()) [[unlikely]]
            grow(2 * n + 1);
        StorageType* p = items.getPtr();
        Policy::allocateItem(static_cast<void*>(p + n), v);
        count = n + 1;
        return Policy::item(p[n]);
    }

    void* slot(int i) { return static_cast<void*>(items.getPtr() + i); }

    void growForOne()
    {
        if (count == items.getCapacity())
            grow(2 * count + 1);
    }

    [[gnu::noinline]] void grow(int capacity) { changeCapacity(capacity); }

    // The storage's capacity becomes n with the items kept. Items that may not move as bytes are
    // moved into a fresh block one by one.
    void changeCapacity(int n)
    {
        if constexpr (!Policy::RelocatesBytewise) {
            StorageType* old = items.getPtr();
            if (old != nullptr && count > 0 && (!items.isInline() || n > Storage::InlineCount)) {
                auto* block = static_cast<StorageType*>(Allocator::allocmem(sizeof(StorageType) * static_cast<unsigned long>(n)));
                for (int i = 0; i < count; ++i)
                    relocate(i, static_cast<void*>(block + i));
                items.attachBlock(block, n); // gives back the old block, if any
                return;
            }
        }
        items.increaseCapacity(n);
    }

    // Moves item i into the free slot to, leaving slot i free.
    void relocate(int i, void* to)
    {
        ::new (to) T(static_cast<T&&>(Policy::item(items.getPtr()[i])));
        Policy::deallocateItem(slot(i));
    }

    bool holdsItem(const void* p) const
    {
        const auto* first = reinterpret_cast<const unsigned char*>(items.getPtr());
        const auto* q = static_cast<const unsigned char*>(p);
        return first != nullptr && q >= first && q < first + sizeof(StorageType) * static_cast<size_t>(count);
    }

    void copyItemsFrom(const CArrayBase& other)
    {
        if constexpr (Policy::BytewiseCopy) {
            if (other.count > 0)
                std::memcpy(static_cast<void*>(items.getPtr()), static_cast<const void*>(other.items.getPtr()),
                            sizeof(StorageType) * static_cast<size_t>(other.count));
            count = other.count;
        } else
            for (int i = 0; i < other.count; ++i) {
                Policy::allocateItem(slot(count), other[i]);
                ++count;
            }
    }

    int32_t count = 0;
    Storage items;
};

} // namespace lumo
