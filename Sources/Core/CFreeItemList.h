#pragma once
// A free list of pooled records over blocks that double in size (at most 2^24 - 1 items with
// the default store). Items are taken and given back by two pointer assignments; blocks stay
// until the list goes, and no destructor of T is run. T carries `T* next`, which chains a free
// item; the owner may use it while the item is taken.
#include "CPyramidalBuffer.h"

#include <new>

namespace lumo {

template <class T, class Buffer = CPyramidalBuffer<T>>
class CFreeItemList {
public:
    CFreeItemList() = default;
    CFreeItemList(const CFreeItemList&) = delete;
    CFreeItemList& operator=(const CFreeItemList&) = delete;

    // The first free item, or null when every block of the table is in use and none is free.
    T* allocateItem()
    {
        if (freeHead == nullptr && !grow())
            return nullptr;
        T* item = freeHead;
        freeHead = item->next;
        return item;
    }

    void freeItem(T* item)
    {
        item->next = freeHead;
        freeHead = item;
    }

    Buffer& getBuffer() { return buffer; }

private:
    // One more block; its items enter the free list so that the highest number comes first.
    bool grow()
    {
        const int old = buffer.getLastIndex();
        if (old >= Buffer::MaxIndex || !buffer.growToBlockCount(getBitOccupancy(old + 1)))
            return false;
        for (int n = old + 1; n <= buffer.getLastIndex(); ++n) {
            T* item = ::new (static_cast<void*>(&buffer[n])) T;
            item->next = freeHead;
            freeHead = item;
        }
        return true;
    }

    Buffer buffer;
    T* freeHead = nullptr;
};

} // namespace lumo
