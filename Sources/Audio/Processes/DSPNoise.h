#pragma once
// The two-level noise of the graph's denormal guard (anti-denormal node, muted gain, bypass
// silence): a 32-bit linear congruential generator whose bit 23 chooses between -1e-11 and
// +1e-11. The generator advances before each sample is drawn. Seeds come from
// CAudioEnv::takeSeed, one per module put to use.
//
// The block loops run four interleaved copies of the generator, each stepping four states at
// once (a^4, c(a^3 + a^2 + a + 1)), so that the sequence is the plain one but the multiplies
// do not wait on each other; the two possible values come from a table (bit 23 as the index),
// computed with the same operations, so the results are the same bits as the plain formulas.
#include <cstdint>

namespace lumo {

inline constexpr uint32_t NoiseMul = 30013u;
inline constexpr uint32_t NoiseAdd = 30011u;

// The generator's next state (modulo 2^32).
inline uint32_t DSP_noiseStep(uint32_t state)
{
    return state * NoiseMul + NoiseAdd;
}

// 0 or 2e-11: bit 23 of the state alone (0 or 2^23) times 2e-11 / 2^23.
inline double DSP_noiseLift(uint32_t state)
{
    return static_cast<double>(state & 0x800000u) * 2.384185791015625e-18;
}

namespace noisedetail {

inline constexpr double Lift[2] = { 0.0, 8388608.0 * 2.384185791015625e-18 };
inline constexpr double Level[2] = { 0.0 - 1e-11, Lift[1] - 1e-11 };

inline int bit23(uint32_t state)
{
    return static_cast<int>((state >> 23) & 1u);
}

inline constexpr uint32_t Mul4 = NoiseMul * NoiseMul * NoiseMul * NoiseMul;
inline constexpr uint32_t Add4 = NoiseAdd * (NoiseMul * NoiseMul * NoiseMul + NoiseMul * NoiseMul + NoiseMul + 1u);

// Runs the generator over count samples, calling f(i, bit 23 of the new state).
template <class F>
inline void run(uint32_t& state, int count, F&& f)
{
    int i = 0;
    uint32_t s = state;
    // Four named lanes: kept in registers, where an array would go through memory.
    uint32_t l0 = DSP_noiseStep(s);
    uint32_t l1 = DSP_noiseStep(l0);
    uint32_t l2 = DSP_noiseStep(l1);
    uint32_t l3 = DSP_noiseStep(l2);
    for (; i + 4 <= count; i += 4) {
        f(i, bit23(l0));
        f(i + 1, bit23(l1));
        f(i + 2, bit23(l2));
        f(i + 3, bit23(l3));
        s = l3;
        l0 = l0 * Mul4 + Add4;
        l1 = l1 * Mul4 + Add4;
        l2 = l2 * Mul4 + Add4;
        l3 = l3 * Mul4 + Add4;
    }
    for (; i < count; ++i) {
        s = DSP_noiseStep(s);
        f(i, bit23(s));
    }
    state = s;
}

} // namespace noisedetail

// count samples of exactly -1e-11 or +1e-11 into out; state moves on by count steps.
inline void DSP_noiseFill(uint32_t& state, double* out, int count)
{
    noisedetail::run(state, count, [out](int i, int bit) { out[i] = noisedetail::Level[bit]; });
}

// out[i] = (in[i] - 1e-11) + lift, the subtraction first; in and out may be the same array.
inline void DSP_noiseAdd(uint32_t& state, const double* in, double* out, int count)
{
    noisedetail::run(state, count, [in, out](int i, int bit) { out[i] = (in[i] - 1e-11) + noisedetail::Lift[bit]; });
}

} // namespace lumo
