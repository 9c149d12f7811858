#pragma once
// The two-level noise of the graph's denormal guard (anti-denormal node, muted gain, bypass
// silence): a 32-bit linear congruential generator whose bit 23 chooses between -1e-11 and
// +1e-11. The generator advances before each sample is drawn. Seeds come from
// CAudioEnv::takeSeed, one per module put to use.
#include <cstdint>

namespace lumo {

// The generator's next state (modulo 2^32).
inline uint32_t DSP_noiseStep(uint32_t state)
{
    return state * 30013u + 30011u;
}

// 0 or 2e-11: bit 23 of the state alone (0 or 2^23) times 2e-11 / 2^23.
inline double DSP_noiseLift(uint32_t state)
{
    return static_cast<double>(state & 0x800000u) * 2.384185791015625e-18;
}

// count samples of exactly -1e-11 or +1e-11 into out; state moves on by count steps.
inline void DSP_noiseFill(uint32_t& state, double* out, int count)
{
    uint32_t s = state;
    for (int i = 0; i < count; ++i) {
        s = DSP_noiseStep(s);
        out[i] = DSP_noiseLift(s) - 1e-11;
    }
    state = s;
}

// out[i] = (in[i] - 1e-11) + lift, the subtraction first; in and out may be the same array.
inline void DSP_noiseAdd(uint32_t& state, const double* in, double* out, int count)
{
    uint32_t s = state;
    for (int i = 0; i < count; ++i) {
        s = DSP_noiseStep(s);
        out[i] = (in[i] - 1e-11) + DSP_noiseLift(s);
    }
    state = s;
}

} // namespace lumo
