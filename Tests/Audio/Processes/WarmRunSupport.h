#pragma once
// Two runs the node tests share: warm sub-blocks counted for allocations and locks, and a burst
// followed by 30 s of silence with every block the sinks receive scanned for subnormal numbers.
#include "AllocationCounter.h"
#include "ModuleHarness.h"

#include <cmath>
#include <functional>

namespace lumo::moduletest {

struct CWarmCount {
    long allocations = 0; // allocations and frees
    long locks = 0;
};

// 3000 sub-blocks of lengths 1 + 37i mod 512 over in, change(i) called before sub-block i (it
// may set parameters), then the second half replayed: what the replayed sub-blocks allocate,
// free and lock. A replay meets only sizes and changes the pools have already served, so a
// count here is the node's own and never a pool meeting a new size for the first time.
inline CWarmCount countWarmSubBlocks(CModuleGraph& g, const CSignals& in, const std::function<void(int)>& change)
{
    CWarmCount count;
    int t = 0;
    for (int k = 0; k < 4500; ++k) {
        const int i = k < 3000 ? k : k - 1500;
        change(i);
        const int length = 1 + (i * 37) % 512;
        if (k >= 3000) {
            testsupport::AllocationCounter counter;
            g.step(in, t, length, false);
            count.allocations += counter.allocations() + counter.frees();
            count.locks += counter.locks();
        } else
            g.step(in, t, length, false);
        t = (t + length) % 40000;
    }
    return count;
}

inline bool isSubnormal(double v) { return std::fpclassify(v) == FP_SUBNORMAL; }

// 0.5 s of stereo noise, then silence up to 31 s, in 512-sample sub-blocks; the subnormal
// samples the sinks received. nonzero, when given, counts the samples that were not 0.
inline long subnormalsAfterBurst(CModuleGraph& g, int rate, long* nonzero = nullptr)
{
    const CSignals in = testSignals(CSignalKind::Noise, 2, rate / 2);
    long found = 0;
    g.observer = [&](const double* block, int length) {
        for (int i = 0; block != nullptr && i < length; ++i) {
            found += isSubnormal(block[i]) ? 1 : 0;
            if (nonzero != nullptr)
                *nonzero += block[i] != 0.0 ? 1 : 0;
        }
    };
    g.run(in, 512, 0, 31 * rate, false);
    g.observer = nullptr;
    return found;
}

} // namespace lumo::moduletest
