#pragma once
// The recycled store of spectrum bin blocks. A spectrum of 1024 samples or more has more bins
// than the framework pool's largest block, so a record's bins taken the ordinary way would
// reach the system allocator on the audio thread at every publication. The analyser takes
// them from here instead: one lock-free free list per bin count (frame lengths 64 to 65536,
// that is 33 to 32769 bins), whose blocks come back when the record that holds them is deleted
// or loaded over, wherever that happens.
//
// Stock is made off the audio thread only. An analyser declares on the audio thread how many
// blocks of its size it wants kept in stock (reserve, an atomic count); refill, run where
// visualisation data is requested, allocates up to that count and frees what is beyond it.
// When a list is empty on the audio thread takeBins answers null and the caller drops the
// record: stock runs dry only while nobody fetches the records, or before the first fetch.
//
// takeBins, recycleBins and reserve never allocate, never lock and may run on any thread;
// refill takes a lock of its own and allocates.
#include "AtomicLifo.h"
#include "CAudioVizData.h"
#include "CSyncObject.h"

#include <atomic>

namespace lumo {

class CAudioVizBinPool : public CAudioVizBinStore {
public:
    // Frame orders served: bin count 2^(order - 1) + 1.
    static constexpr int MinOrder = 6;
    static constexpr int MaxOrder = 16;
    static constexpr int SizeCount = MaxOrder - MinOrder + 1;

    CAudioVizBinPool() = default;
    // Frees the stock; every block taken must be back by then.
    ~CAudioVizBinPool() override;
    CAudioVizBinPool(const CAudioVizBinPool&) = delete;
    CAudioVizBinPool& operator=(const CAudioVizBinPool&) = delete;

    // The one store of the program or bundle (records travel between instances through export
    // slots); it lives until the program ends or the bundle is unloaded.
    static CAudioVizBinPool& global();

    // The size index of a bin count; -1 when the store does not serve it.
    static int sizeIndexOf(int binCount);
    // Whether bins of that count are too big for the framework pool and must come from here.
    static bool isLarge(int binCount);

    // A block of exactly capacity doubles, or null when none is spare or the size is not served.
    double* takeBins(int capacity) override;
    void recycleBins(double* bins, int capacity) override;

    // Adds delta (negative to give back) to the stock wanted for blocks of binCount.
    void reserve(int binCount, int delta);
    // Brings every list to the stock wanted; not on the audio thread.
    void refill();

    // Blocks on the list of binCount, and the stock wanted for it.
    int spare(int binCount) const;
    int wanted(int binCount) const;

private:
    struct Size {
        AtomicLifo free;
        std::atomic<int> spare{0};
        std::atomic<int> wanted{0};
    };

    Size sizes[SizeCount];
    CSyncObject refillLock;
};

} // namespace lumo
