#include "CSaturationHoldCache.h"

#include <bit>

namespace lumo {

static_assert(std::atomic<uint64_t>::is_always_lock_free, "the audio thread never waits on an entry");

namespace {

uint64_t bits(double x) { return std::bit_cast<uint64_t>(x); }
double value(uint64_t x) { return std::bit_cast<double>(x); }

} // namespace

bool CSaturationHoldCache::find(const double* key, CHolds& holds) const
{
    for (const CEntry& e : entries) {
        const uint64_t before = e.sequence.load(std::memory_order_acquire);
        if ((before & Writing) != 0 || (before & Filled) == 0)
            continue;
        // Each value read with acquire: one that a write stored carries that write's mark (Writing)
        // to the check below, which then finds the sequence moved and nothing kept.
        bool match = true;
        for (int i = 0; i < KeyValues && match; ++i)
            match = e.key[i].load(std::memory_order_acquire) == bits(key[i]);
        if (!match)
            continue;
        uint64_t r[Results];
        for (int i = 0; i < Results; ++i)
            r[i] = e.results[i].load(std::memory_order_acquire);
        // What was read belongs to one write only if no write began since.
        if (e.sequence.load(std::memory_order_relaxed) != before)
            continue;
        holds = { value(r[0]), value(r[1]), value(r[2]), value(r[3]) };
        return true;
    }
    return false;
}

bool CSaturationHoldCache::begin(CEntry& e, uint64_t& before)
{
    before = e.sequence.load(std::memory_order_relaxed);
    if ((before & Writing) != 0
        || !e.sequence.compare_exchange_strong(before, before | Writing, std::memory_order_acquire,
            std::memory_order_relaxed))
        return false;
    return true;
}

void CSaturationHoldCache::store(const double* key, const CHolds& holds)
{
    CEntry& e = entries[nextEntry.fetch_add(1, std::memory_order_relaxed) % Entries];
    uint64_t before = 0;
    if (!begin(e, before))
        return; // another thread writes it: this setting is worked out again next time
    // Released, so that a reader that sees any of them sees the entry's sequence marked as being
    // written (the acquire above keeps them after the mark).
    for (int i = 0; i < KeyValues; ++i)
        e.key[i].store(bits(key[i]), std::memory_order_release);
    const double r[Results] = { holds.bias, holds.makeup, holds.outputGain, holds.detectorGain };
    for (int i = 0; i < Results; ++i)
        e.results[i].store(bits(r[i]), std::memory_order_release);
    e.sequence.store((before & ~(Writing | Filled)) + Step + Filled, std::memory_order_release);
}

void CSaturationHoldCache::clear()
{
    for (CEntry& e : entries) {
        uint64_t before = 0;
        if (begin(e, before))
            e.sequence.store((before & ~(Writing | Filled)) + Step, std::memory_order_release);
    }
}

} // namespace lumo
