#pragma once
// One channel of the anti-denormal node ("audio:modDenormNoise"): y = (x - 1e-11) + d with d 0
// or 2e-11 from the module's noise generator, so every sample moves by exactly +-1e-11 (within
// the rounding of x) and silence never decays into subnormal numbers downstream. Always a fresh
// block; the generator runs on across blocks and is seeded only by init.
#include "CAudioModule.h"

#include <cstdint>

namespace lumo {

class CModDenormNoiseModule : public CAudioModule {
public:
    // Takes the noise seed.
    long init() override;
    void process();

    uint32_t noiseState = 0;
};

} // namespace lumo
