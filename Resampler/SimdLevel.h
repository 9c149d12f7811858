#pragma once
// The instruction set the library's inner loops (transform butterflies, interpolator sums)
// run with. The best one the processor has is chosen on first use; every level computes
// each value with the same operations in the same order, so all give the same bits and
// the choice only changes the speed. No level uses fused multiply-add.

namespace q4s {

enum ESimdLevel : int {
    simdSse2 = 0,   // any x86-64: two doubles per register
    simdAvx2 = 1,   // four doubles per register
    simdAvx512 = 2, // eight doubles per register
};

// The level in use.
ESimdLevel getSimdLevel();
// The widest level the processor supports.
ESimdLevel getBestSimdLevel();
// Chooses another level, for tests and measurements: false, and nothing changes, when the
// processor lacks it. Not to be called while another thread is resampling.
bool setSimdLevel(ESimdLevel level);

// The one of three builds of a kernel that matches the level in use.
template<class Fn>
Fn simdKernel(Fn sse2, Fn avx2, Fn avx512)
{
    switch (getSimdLevel()) {
    case simdAvx512:
        return avx512;
    case simdAvx2:
        return avx2;
    default:
        return sse2;
    }
}

} // namespace q4s
