#pragma once
// The first cue point of each cue id, for the labels and regions that name it while a wave file
// is read: an open-addressed table over the ids (at most half full), so that a file with many
// cue points and labels loads in linear time without a node per entry.
#include "CBuffer.h"

#include <cstdint>

namespace lumo {

template <class Cue>
class CCueIdIndex {
public:
    // Keeps the first cue given for an id; later ones are not indexed.
    void addFirst(long long id, Cue* cue)
    {
        if (2 * (count + 1) > slots.getCapacity())
            rehash(slots.getCapacity() < 16 ? 16 : 2 * slots.getCapacity());
        Entry& entry = probe(id);
        if (entry.cue != nullptr)
            return;
        entry.id = id;
        entry.cue = cue;
        ++count;
    }

    Cue* find(long long id) const { return count == 0 ? nullptr : probe(id).cue; }

    void clear()
    {
        slots.freeData();
        count = 0;
    }

private:
    struct Entry {
        long long id;
        Cue* cue; // null: a free slot
    };

    Entry& probe(long long id) const
    {
        const int mask = slots.getCapacity() - 1;
        // Fibonacci hashing spreads ids that come in runs over the table.
        int at = static_cast<int>((static_cast<uint64_t>(id) * 0x9E3779B97F4A7C15ull) >> 32) & mask;
        Entry* entries = slots.getPtr();
        while (entries[at].cue != nullptr && entries[at].id != id)
            at = (at + 1) & mask;
        return entries[at];
    }

    void rehash(int capacity)
    {
        CBuffer<Entry, 0> old;
        old.moveFrom(slots);
        slots.allocinit(capacity);
        for (int i = 0; i < capacity; ++i)
            slots.getPtr()[i].cue = nullptr;
        for (int i = 0; i < old.getCapacity(); ++i)
            if (old.getPtr()[i].cue != nullptr)
                probe(old.getPtr()[i].id) = old.getPtr()[i];
    }

    CBuffer<Entry, 0> slots;
    int count = 0;
};

} // namespace lumo
