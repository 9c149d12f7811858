#pragma once
// A list appended at its tail over blocks of pooled records (at most 32 blocks of 32 items with
// the default store). Items are handed out from a free list and given back to it; blocks stay
// until the list goes, and no destructor of T is run. T carries `T* next`, which chains a free
// item in the free list and a listed item in the list.
#include "CIncrementalBuffer.h"

#include <new>

namespace lumo {

template <class T, class Buffer = CIncrementalBuffer<T, 5, 32>>
class CLinkedListTail {
public:
    CLinkedListTail() = default;
    CLinkedListTail(const CLinkedListTail&) = delete;
    CLinkedListTail& operator=(const CLinkedListTail&) = delete;

    // A free item appended at the tail with a null link; the caller fills in the rest. Null
    // when every block of the table is in use and no item is free: the caller drops its item.
    T* allocateItem()
    {
        if (freeHead == nullptr && !grow())
            return nullptr;
        T* item = freeHead;
        freeHead = item->next;
        if (head == nullptr)
            head = item;
        else
            tail->next = item;
        item->next = nullptr;
        tail = item;
        return item;
    }

    // Unlinks item, whose predecessor in the list is prev (null for the head), and gives it
    // back to the free list. The order of the other items is unchanged.
    void removeItem(T* prev, T* item)
    {
        T* following = item->next;
        if (prev == nullptr)
            head = following;
        else
            prev->next = following;
        if (following == nullptr)
            tail = prev;
        item->next = freeHead;
        freeHead = item;
    }

    T* getHead() const { return head; }
    // Meaningful only while the head is not null.
    T* getTail() const { return tail; }
    bool isEmpty() const { return head == nullptr; }
    Buffer& getBuffer() { return buffer; }

private:
    // One more block; its items enter the free list so that the highest number comes first.
    bool grow()
    {
        const int old = buffer.getItemCapacity();
        if (!buffer.setBlockCount((old + Buffer::BlockItems) / Buffer::BlockItems))
            return false;
        for (int n = old; n < buffer.getItemCapacity(); ++n) {
            T* item = ::new (static_cast<void*>(&buffer[n])) T;
            item->next = freeHead;
            freeHead = item;
        }
        return true;
    }

    Buffer buffer;
    T* freeHead = nullptr;
    T* head = nullptr;
    T* tail = nullptr;
};

} // namespace lumo
