#include "SimdLevel.h"

#include <atomic>

namespace q4s {

namespace {

// -1 until first use: constant-initialised, so the level is valid whatever runs first
// during static start-up.
std::atomic<int> CurrentLevel{-1};

} // namespace

ESimdLevel getBestSimdLevel()
{
    __builtin_cpu_init(); // may run before the run-time's own constructors
    if (__builtin_cpu_supports("avx512f")) {
        return simdAvx512;
    }
    if (__builtin_cpu_supports("avx2")) {
        return simdAvx2;
    }
    return simdSse2;
}

ESimdLevel getSimdLevel()
{
    int v = CurrentLevel.load(std::memory_order_relaxed);
    if (v < 0) {
        v = getBestSimdLevel();
        CurrentLevel.store(v, std::memory_order_relaxed);
    }
    return static_cast<ESimdLevel>(v);
}

bool setSimdLevel(ESimdLevel level)
{
    if (level < simdSse2 || level > getBestSimdLevel()) {
        return false;
    }
    CurrentLevel.store(level, std::memory_order_relaxed);
    return true;
}

} // namespace q4s
