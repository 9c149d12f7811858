#pragma once
// The saturation stage's holds (DSPSaturationBounds.h) worked out once per distinct setting: the
// bias, makeup, output gain and detector gain the update derived for a setting, kept for the next
// update of the same setting by any processor that shares the cache. The saturation node keeps one
// for its channels: a change reaches both channels with the same values, each channel's fresh
// module updates in turn, and a user who goes back and forth between two settings returns to one
// kept: each of these then costs a lookup instead of the holds' searches.
//
// A cache may be shared by processors on several threads, without a lock and without allocating:
// each entry is a sequence lock whose writer gives up where another writes it, and a reader that
// sees a write under way or finished while it read finds nothing, so that what it finds is one
// setting's results whole. A setting is found only where every value it
// is keyed by matches bit for bit, so that a setting found gives exactly what working it out gives.
// A lookup compares at most Entries keys, and a store writes one entry: bounded work for a change
// on the audio thread, whatever the setting.
#include <atomic>
#include <cstdint>

namespace lumo {

class CSaturationHoldCache {
public:
    static constexpr int Entries = 8;
    // What the holds read: the slots but the detector solo, in stored form, and the rate.
    static constexpr int KeyValues = 11;
    static constexpr int Results = 4;

    struct CHolds {
        double bias = 0.0, makeup = 0.0, outputGain = 1.0, detectorGain = 0.0;
    };

    constexpr CSaturationHoldCache() = default;
    CSaturationHoldCache(const CSaturationHoldCache&) = delete;
    CSaturationHoldCache& operator=(const CSaturationHoldCache&) = delete;

    // The holds kept for the key (KeyValues values), into holds; false, holds untouched, where
    // none is kept or an entry that might be the key's is being written.
    bool find(const double* key, CHolds& holds) const;
    // Keeps the holds for the key in the next entry round, unless another thread is writing it.
    void store(const double* key, const CHolds& holds);
    // Forgets every entry.
    void clear();

private:
    struct CEntry {
        // Being written (Writing set), holding a setting (Filled set), or empty; it only grows,
        // by Step a write, so that a reader sees any write begun while it read.
        std::atomic<uint64_t> sequence{ 0 };
        std::atomic<uint64_t> key[KeyValues] = {};
        std::atomic<uint64_t> results[Results] = {};
    };

    static constexpr uint64_t Writing = 1, Filled = 2, Step = 4;

    // The entry taken for writing, its sequence before; false where another thread writes it.
    static bool begin(CEntry& e, uint64_t& before);

    CEntry entries[Entries];
    std::atomic<uint32_t> nextEntry{ 0 };
};

} // namespace lumo
